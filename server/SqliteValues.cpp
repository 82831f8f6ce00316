/*
 * Converts the cells of an SQLite row into the packet's variants. `value` takes a direct path when
 * the storage class suits the schema column and otherwise falls back to `general`, which builds
 * Qt's QVariant and lets DataPackets convert it. `ColumnValues` sits on top and reuses the
 * previous row's result for repeated short texts, so one object must serve a single column of a
 * single result.
 */
#include "server/SqliteValues.h"

#include "server/DataPackets.h"

#include <QString>
#include <cstring>
#include <sqlite3.h>

namespace SqliteValues {
namespace {

const char *textOf(sqlite3_stmt *st, int col, int &length)
{
    // The text is asked for before its length, because the length is that of the form last
    // fetched. The pointer belongs to SQLite and lasts only until the statement moves on.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    length = sqlite3_column_bytes(st, col);
    return text;
}

Variant general(sqlite3_stmt *st, int col, const Schema::Column *column)
{
    DataPackets::ColumnPlan plan;
    plan.column = column;
    return DataPackets::value(qtValue(st, col), plan);
}

} // namespace

QVariant qtValue(sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(st, col));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(st, col)));
    }
    default: {
        int length = 0;
        const char *text = textOf(st, col, length);
        return QVariant(QString::fromUtf8(text, length));
    }
    }
}

// A declared type wins over what is stored, and one not listed, such as "varchar(30)", gives
// QString. "numeric(10,2)" is matched by its start, the others whole.
QMetaType::Type metaOf(const char *declaredType, int firstStorage)
{
    if (declaredType && *declaredType) {
        const QString type = QString::fromUtf8(declaredType).toLower();
        if (type == QLatin1String("integer") || type == QLatin1String("int"))
            return QMetaType::Int;
        if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real") ||
            type.startsWith(QLatin1String("numeric")))
            return QMetaType::Double;
        if (type == QLatin1String("blob"))
            return QMetaType::QByteArray;
        if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
            return QMetaType::Bool;
        return QMetaType::QString;
    }
    switch (firstStorage) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    // Reached with -1 (no row) or a NULL in the first row: nothing tells the type yet.
    default: return QMetaType::UnknownType;
    }
}

Variant value(sqlite3_stmt *st, int col, const Schema::Column *column)
{
    const int storage = sqlite3_column_type(st, col);
    if (storage == SQLITE_NULL)
        return Variant();
    // Without a schema column the storage class alone decides; the Text given here is a filler, as
    // each branch tests `column` first.
    const ColType kind = column ? column->type : ColType::Text;
    switch (storage) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(st, col);
        if (!column)
            return Variant(n);
        if (kind == ColType::Integer || kind == ColType::Identity)
            return Variant(int(n));
        if (kind == ColType::SmallInt)
            return Variant(qint16(int(n)));
        if (kind == ColType::Float)
            return Variant(double(n));
        // Leaving the switch means the column expects something else, for example a 5 stored in a
        // text column; `general` then converts it.
        break;
    }
    case SQLITE_FLOAT:
        if (!column || kind == ColType::Float)
            return Variant(sqlite3_column_double(st, col));
        break;
    case SQLITE_TEXT: {
        int length = 0;
        const char *text = textOf(st, col, length);
        if (!column || kind == ColType::Text || kind == ColType::Memo)
            return Variant(QString::fromUtf8(text, length));
        if (kind == ColType::DateTime)
            return DataPackets::dateTimeOfText(text, length);
        break;
    }
    case SQLITE_BLOB:
        if (!column || kind == ColType::Blob)
            return Variant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                      sqlite3_column_bytes(st, col)));
        break;
    default:
        break;
    }
    return general(st, col, column);
}

Variant ColumnValues::next(sqlite3_stmt *st, int col)
{
    constexpr int kLongest = 64;
    if (sqlite3_column_type(st, col) != SQLITE_TEXT)
        return value(st, col, m_column);
    int length = 0;
    const char *text = textOf(st, col, length);
    // Long texts and non-texts leave the remembered value alone: after "A", NULL, "A" the third
    // row still matches the first.
    if (length > kLongest)
        return value(st, col, m_column);
    // Equal bytes in the same column give an equal value, so a repeated date is not parsed again.
    // `m_haveLast` matters for an empty text in the first row, which would otherwise match the
    // empty `m_lastText` and return an unset variant.
    if (m_haveLast && m_lastText.size() == length && std::memcmp(m_lastText.constData(), text, std::size_t(length)) == 0)
        return m_last;
    m_last = value(st, col, m_column);
    // Copied, since the characters are SQLite's and go with the next step.
    m_lastText = QByteArray(text, length);
    m_haveLast = true;
    return m_last;
}

} // namespace SqliteValues
