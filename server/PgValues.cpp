/*
 * Turns the text libpq returns for one field into a Variant. ColumnValues::next takes the fields
 * of one column row by row and passes them to value(), which picks a direct parse from the pair of
 * result type and schema column. A pair without one, or a text the direct parse turns down, falls
 * through to generalValue(), which goes by way of qvariantOf() and DataPackets::value(). Callers
 * handle SQL nulls themselves, since a length of 0 is read here as an empty text.
 */
#include "server/PgValues.h"

#include "server/DataPackets.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstring>
#include <libpq-fe.h>

namespace PgValues {
namespace {

// A plain decimal integer as PostgreSQL writes one ("-12"); false for
// anything else or a value beyond 64 bits.
bool integerOf(const char *text, int length, qint64 &out)
{
    // At most 18 digits are taken, so v stays below 10^18 and cannot overflow. A 19-digit number
    // is turned down even when it would fit, and value() then sends it the general way. A lone "-"
    // fails too: i is 1, which is already the length.
    int i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        i = 1;
    if (i >= length || length - i > 18)
        return false;
    qint64 v = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

// The numeric cases wrap the bytes with fromRawData, which does not copy them; that holds because
// the conversion ends before the call returns.
QVariant qvariantOf(const char *text, int length, unsigned type)
{
    switch (type) {
    case kBool: return QVariant(length > 0 && text[0] == 't');
    case kInt2: return QVariant::fromValue(qint16(QByteArray::fromRawData(text, length).toShort()));
    case kInt4: return QVariant(QByteArray::fromRawData(text, length).toInt());
    case kInt8: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kFloat4: case kFloat8: case kNumeric: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kBytea: {
        size_t size = 0;
        // PQunescapeBytea reads up to the terminating zero, not up to `length`, and allocates its
        // result. The bytes are therefore copied into `out` before PQfreemem releases them.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

bool isText(unsigned type) { return type == kText || type == kVarchar || type == kBpchar; }
bool isInteger(unsigned type) { return type == kInt2 || type == kInt4; }

} // namespace

QMetaType::Type metaOf(unsigned type)
{
    switch (type) {
    case kBool: return QMetaType::Bool;
    case kInt2: return QMetaType::Short;
    case kInt4: return QMetaType::Int;
    case kInt8: return QMetaType::LongLong;
    case kFloat4: case kFloat8: case kNumeric: return QMetaType::Double;
    case kDate: case kTimestamp: case kTimestampTz: return QMetaType::QDateTime;
    case kBytea: return QMetaType::QByteArray;
    default: return QMetaType::QString;
    }
}

Variant generalValue(const char *text, int length, unsigned type, const Schema::Column *column)
{
    // Without a schema column there is nothing to tell DataPackets::value that the text is a date,
    // so it is parsed here.
    if (!column && (type == kTimestamp || type == kDate))
        return DataPackets::dateTimeOfText(QString::fromLatin1(text, length));
    DataPackets::ColumnPlan plan;
    plan.column = column;
    return DataPackets::value(qvariantOf(text, length, type), plan);
}

Variant value(const char *text, int length, unsigned type, const Schema::Column *column)
{
    qint64 n = 0;
    // Without a column the kind is a mere placeholder; the `!column` branch returns before the
    // switch on kind.
    const ColType kind = column ? column->type : ColType::Text;
    if (!column || kind == ColType::Text || kind == ColType::Memo) {
        if (isText(type))
            return Variant(QString::fromUtf8(text, length));
    }
    if (!column) {
        switch (type) {
        case kInt2:
            // The narrowing casts lose nothing, as the database already keeps an int2 or int4
            // result within that range.
            if (integerOf(text, length, n))
                return Variant(qint16(n));
            break;
        case kInt4:
            if (integerOf(text, length, n))
                return Variant(int(n));
            break;
        case kInt8:
            if (integerOf(text, length, n))
                return Variant(n);
            break;
        case kFloat4: case kFloat8: case kNumeric:
            return Variant(QByteArray::fromRawData(text, length).toDouble());
        case kTimestamp: case kDate:
            return DataPackets::dateTimeOfText(text, length);
        case kBool:
            return Variant(length > 0 && text[0] == 't');
        default:
            break;
        }
        return generalValue(text, length, type, column);
    }
    switch (kind) {
    case ColType::Integer:
    case ColType::Identity:
        // An int8 result under an Integer column is left to the general way, because it may not
        // fit an int. For the same reason SmallInt below accepts int2 alone.
        if (isInteger(type) && integerOf(text, length, n))
            return Variant(int(n));
        break;
    case ColType::SmallInt:
        if (type == kInt2 && integerOf(text, length, n))
            return Variant(qint16(n));
        break;
    case ColType::Float:
        if (type == kFloat8 || type == kFloat4 || type == kNumeric)
            return Variant(QByteArray::fromRawData(text, length).toDouble());
        break;
    case ColType::DateTime:
        // A time stamp with its zone keeps the general way: its text ends in
        // the offset, which the canonical forms do not read.
        if (type == kTimestamp || type == kDate)
            return DataPackets::dateTimeOfText(text, length);
        break;
    default:
        break;
    }
    return generalValue(text, length, type, column);
}

Variant ColumnValues::next(const char *text, int length)
{
    // Short texts only: a long one seldom repeats and is costly to compare.
    constexpr int kLongest = 64;
    if (!isText(m_type) || length > kLongest)
        return value(text, length, m_type, m_column);
    // m_haveLast matters for an empty first text: it would equal the still empty m_lastText and
    // return a Variant that was never set. For the rows "A", "A", "B", "A", value() runs three
    // times, because one text is remembered.
    if (m_haveLast && m_lastText.size() == length && std::memcmp(m_lastText.constData(), text, std::size_t(length)) == 0)
        return m_last;
    m_last = value(text, length, m_type, m_column);
    // A deep copy, since the bytes at `text` belong to the libpq result and not to this object.
    m_lastText = QByteArray(text, length);
    m_haveLast = true;
    return m_last;
}

} // namespace PgValues
