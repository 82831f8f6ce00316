/*
 * Implements the tagged value that carries field data between datasets and the server, with small
 * lookups for field types, packets and update kinds. Numbers, Booleans and date-times sit in the
 * union itself, while text, bytes and arrays are a pointer to a counted block that copies share.
 * Construction takes a reference through adopt(), reading wraps the block again through rebuild(),
 * and release() gives it up through drop(). These three must agree on alignment and on where the
 * characters start. A null pointer under type Text or Bytes means an empty value, which is
 * distinct from type Null.
 */
#include "data/AppServer.h"

#include "platform/Exceptions.h"

#include <QAtomicInt>
#include <QTime>
#include <QStringList>
#include <QVariantList>

#include <limits>

// Text and bytes are held by their Qt array header: the Variant owns one
// reference and rebuilds the QString/QByteArray around it when read, so a
// cell costs 16 bytes plus the characters, and reading it copies nothing.
// Only buffers whose characters start right after the header are adopted;
// anything else (raw or static data, a string cut at its front) is copied
// into a fresh buffer first.
namespace {

template <class T>
constexpr qsizetype kAlign = alignof(typename QTypedArrayData<T>::AlignmentDummy);

// Takes one reference for the Variant and returns the bare header; s drops its own reference on
// leaving. Empty input yields a null pointer and size 0, so readers must check the pointer before
// calling rebuild().
template <class T, class S>
void *adopt(S s, qint32 &size)
{
    if (s.isEmpty()) {
        size = 0;
        return nullptr;
    }
    // The length is kept in a 32-bit member, so anything longer is refused here instead of being
    // cut by the cast below.
    if (s.size() > std::numeric_limits<qint32>::max())
        throw EOutOfMemory(QStringLiteral("Value too large for a field"));
    auto &dp = s.data_ptr();
    // Only the header pointer is stored and rebuild() recomputes the start of the characters from
    // it, so a buffer that has no header or begins further in must be copied first.
    if (!dp.d_ptr() || dp.data() != QTypedArrayData<T>::dataStart(dp.d_ptr(), kAlign<T>))
        s = S(s.constData(), s.size());
    QArrayData *d = s.data_ptr().d_ptr();
    d->ref();
    size = qint32(s.size());
    return d;
}

template <class T>
QArrayDataPointer<T> rebuild(void *p, qint32 size)
{
    auto *d = static_cast<QTypedArrayData<T> *>(p);
    // QArrayDataPointer takes over a reference without counting it and gives it back when
    // destroyed, so one is added here to keep the Variant's own intact.
    d->ref();
    return QArrayDataPointer<T>(d, QTypedArrayData<T>::dataStart(d, kAlign<T>), size);
}

template <class T>
void drop(void *p)
{
    auto *d = static_cast<QTypedArrayData<T> *>(p);
    // deref() returns false when the last reference has gone, and the caller is then the one that
    // frees the block.
    if (!d->deref())
        QTypedArrayData<T>::deallocate(d);
}

struct ArrayBlock {
    QAtomicInt ref{1};
    VariantArray items;
};

// toArray() returns a reference, so the empty result has to be an object that outlives the call.
const VariantArray &emptyArray()
{
    static const VariantArray empty;
    return empty;
}

constexpr qint64 kMsPerDay = 86400000;
// The day a bare time of day belongs to (day zero of the suite's date-times).
const QDate kTimeDay(1899, 12, 30);

} // namespace

// m_size is initialised after the union: the buffer is adopted in the body.
Variant::Variant(const QString &v) : m_p(nullptr), m_type(Type::Text)
{
    m_p = adopt<char16_t>(v, m_size);
}

Variant::Variant(const char *utf8) : Variant(QString::fromUtf8(utf8)) {}

Variant::Variant(const QByteArray &v) : m_p(nullptr), m_type(Type::Bytes)
{
    m_p = adopt<char>(v, m_size);
}

// An invalid date-time leaves the type at its default, Null, so it reads back as null and not as
// some odd day.
Variant::Variant(const QDateTime &v) : m_i(0)
{
    if (v.isValid()) {
        m_i = stampOf(v);
        m_type = Type::DateTime;
    }
}

Variant::Variant(const QDate &v) : m_i(0)
{
    if (v.isValid()) {
        m_i = v.toJulianDay() * kMsPerDay;
        m_type = Type::DateTime;
    }
}

Variant::Variant(const VariantArray &items) : m_p(new ArrayBlock{1, items}), m_type(Type::Array) {}

// Copying m_i copies the whole union, whichever member is in use. The type must be set before
// isShared() is asked.
Variant::Variant(const Variant &other) noexcept : m_i(other.m_i), m_size(other.m_size), m_type(other.m_type)
{
    if (isShared())
        retain();
}

Variant &Variant::operator=(const Variant &other) noexcept
{
    if (this != &other) {
        if (other.isShared())
            other.retain();
        if (isShared())
            release();
        m_i = other.m_i;
        m_size = other.m_size;
        m_type = other.m_type;
    }
    return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept
{
    if (this != &other) {
        if (isShared())
            release();
        m_i = other.m_i;
        m_size = other.m_size;
        m_type = other.m_type;
        // The reference moved along with the pointer. Making the source Null stops its destructor
        // from releasing the same block again.
        other.m_type = Type::Null;
        other.m_i = 0;
    }
    return *this;
}

void Variant::retain() const noexcept
{
    if (!m_p)
        return;
    if (m_type == Type::Array)
        static_cast<ArrayBlock *>(m_p)->ref.ref();
    else
        static_cast<QArrayData *>(m_p)->ref();
}

// Gives up the reference held through m_p but leaves m_type alone, so a caller must overwrite the
// value or be destroying it. Text and bytes are freed with the element type they were allocated
// with, hence the separate cases.
void Variant::release() noexcept
{
    if (m_p) {
        switch (m_type) {
        case Type::Text:
            drop<char16_t>(m_p);
            break;
        case Type::Bytes:
            drop<char>(m_p);
            break;
        case Type::Array: {
            auto *b = static_cast<ArrayBlock *>(m_p);
            if (!b->ref.deref())
                delete b;
            break;
        }
        default:
            break;
        }
    }
    m_p = nullptr;
}

// Takes the date and clock time as they read, with no zone conversion. 06:00 on Julian day 2415019
// gives 2415019 * 86400000 + 21600000.
qint64 Variant::stampOf(const QDateTime &value)
{
    return value.date().toJulianDay() * kMsPerDay + value.time().msecsSinceStartOfDay();
}

Variant Variant::fromDateTimeStamp(qint64 stamp) noexcept
{
    Variant v;
    v.m_i = stamp;
    v.m_type = Type::DateTime;
    return v;
}

// Text is tried as the words true and false, then as an integer: "2" is true, "0" is false and
// "yes" raises from toInt64(). Date-times, bytes and arrays raise.
bool Variant::toBool() const
{
    switch (m_type) {
    case Type::Null:
        return false;
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return m_i != 0;
    case Type::Double:
        return m_d != 0.0;
    case Type::Text: {
        const QString t = toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return toInt64() != 0;
    }
    default:
        throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Boolean)")
                                .arg(debugText()));
    }
}

// Goes through the 64-bit conversion so that a value such as 3000000000 raises here instead of
// wrapping in the cast.
int Variant::toInt() const
{
    const qint64 v = toInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    return int(v);
}

// A Double is rounded, so 2.5 gives 3, but text must be a whole number: "2.5" and empty text both
// raise.
qint64 Variant::toInt64() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return m_i;
    case Type::Double:
        return qRound64(m_d);
    case Type::Text: {
        const QString t = toString();
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(t));
        return v;
    }
    default:
        throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                                .arg(debugText()));
    }
}

// For date-times this is the inverse of the Double case in toDateTime(): 06:00 on 1899-12-30 gives
// 0.25, and noon one day later gives 1.5.
double Variant::toDouble() const
{
    switch (m_type) {
    case Type::Null:
        return 0.0;
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return double(m_i);
    case Type::Double:
        return m_d;
    case Type::DateTime:
        // Days since day zero, the fraction being the time of day.
        return double(m_i - kTimeDay.toJulianDay() * kMsPerDay) / double(kMsPerDay);
    case Type::Text: {
        const QString t = toString();
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(t));
        return v;
    }
    default:
        throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                                .arg(debugText()));
    }
}

QString Variant::toString() const
{
    switch (m_type) {
    case Type::Null:
        return QString();
    case Type::Boolean:
        return m_i ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return QString::number(m_i);
    case Type::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
        return QString::number(m_d, 'g', 15);
    case Type::Text:
        // Empty text has no buffer to rebuild. It returns an empty but non-null QString, unlike
        // the null QString that a Null value gives.
        if (!m_p)
            return QString::fromLatin1("", 0);
        return QString(rebuild<char16_t>(m_p, m_size));
    case Type::DateTime: {
        const QDateTime dt = toDateTime();
        // Milliseconds are written only when there are some, so whole seconds keep the shorter ISO
        // form. toDateTime() reads both forms back.
        return dt.time().msec() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                : dt.toString(Qt::ISODate);
    }
    case Type::Bytes:
        return QString::fromUtf8(toByteArray());
    case Type::Array:
        break;
    }
    throw EConvertError(QStringLiteral("Could not convert variant of type (Array) into type (String)"));
}

// Among the numeric types only Double is taken as a day count; integers and Booleans raise.
QDateTime Variant::toDateTime() const
{
    switch (m_type) {
    case Type::Null:
        return QDateTime();
    case Type::DateTime: {
        qint64 day = m_i / kMsPerDay;
        qint64 ms = m_i % kMsPerDay;
        // Division truncates toward zero, so a stamp before day 0 leaves a negative remainder. A
        // stamp of -1 gives day 0 and ms -1, corrected to day -1 and ms 86399999.
        if (ms < 0) {
            ms += kMsPerDay;
            --day;
        }
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
    }
    case Type::Double: {
        const qint64 stamp = kTimeDay.toJulianDay() * kMsPerDay + qRound64(m_d * double(kMsPerDay));
        return fromDateTimeStamp(stamp).toDateTime();
    }
    case Type::Text: {
        const QString t = toString().trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        // Text with a date alone is accepted as midnight of that day.
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(t));
        return dt;
    }
    default:
        throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Date)")
                                .arg(debugText()));
    }
}

// Types other than Null and Bytes go through toString() and come out as UTF-8, so an array raises
// here as it does there.
QByteArray Variant::toByteArray() const
{
    switch (m_type) {
    case Type::Null:
        return QByteArray();
    case Type::Bytes:
        if (!m_p)
            return QByteArray("", 0);
        return QByteArray(rebuild<char>(m_p, m_size));
    case Type::Text:
        return toString().toUtf8();
    default:
        return toString().toUtf8();
    }
}

// The reference points into the shared block and stays valid only while some Variant still holds
// that block.
const VariantArray &Variant::toArray() const
{
    if (m_type == Type::Array && m_p)
        return static_cast<ArrayBlock *>(m_p)->items;
    return emptyArray();
}

// Null is settled first, then numbers by value across types, so Int16 5 equals Int64 5 and Double
// 5.0. Boolean does not count as numeric, so true and 1 differ.
bool operator==(const Variant &a, const Variant &b)
{
    using T = Variant::Type;
    if (a.m_type == T::Null || b.m_type == T::Null)
        return a.m_type == b.m_type;
    if (a.isNumeric() && b.isNumeric()) {
        if (a.m_type == T::Double || b.m_type == T::Double)
            return a.toDouble() == b.toDouble();
        return a.m_i == b.m_i;
    }
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case T::Boolean:
    case T::DateTime:
        return a.m_i == b.m_i;
    case T::Text:
    case T::Bytes:
        if (a.m_size != b.m_size)
            return false;
        // Equal pointers with equal sizes mean the same characters, as buffers are read from their
        // start. This also settles two empty values, whose pointers are both null.
        if (a.m_p == b.m_p)
            return true;
        return a.m_type == T::Text ? a.toString() == b.toString() : a.toByteArray() == b.toByteArray();
    case T::Array:
        return a.toArray() == b.toArray();
    default:
        return false;
    }
}

// Keeps the stored width of integers, so a 16-bit value leaves as qint16. Arrays are converted
// item by item through this same method.
QVariant Variant::toQVariant() const
{
    switch (m_type) {
    case Type::Null:
        return QVariant();
    case Type::Boolean:
        return QVariant(m_i != 0);
    case Type::Int16:
        return QVariant::fromValue(qint16(m_i));
    case Type::Int32:
        return QVariant(int(m_i));
    case Type::Int64:
        return QVariant(qlonglong(m_i));
    case Type::Double:
        return QVariant(m_d);
    case Type::Text:
        return QVariant(toString());
    case Type::DateTime:
        return QVariant(toDateTime());
    case Type::Bytes:
        return QVariant(toByteArray());
    case Type::Array: {
        QVariantList list;
        for (const Variant &v : toArray())
            list.append(v.toQVariant());
        return list;
    }
    }
    return QVariant();
}

// The source's type picks the stored type. An invalid date inside a valid QVariant still ends up
// Null, through the date constructors.
Variant Variant::fromQVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Variant();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(qint16(v.toInt()));
    case QMetaType::Int:
        return Variant(v.toInt());
    // A 32-bit unsigned value can exceed int, so it is widened to 64 bits along with the long
    // types.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Variant(qint64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QString:
        return Variant(v.toString());
    case QMetaType::QDateTime:
        return Variant(v.toDateTime());
    case QMetaType::QDate:
        return Variant(v.toDate());
    case QMetaType::QTime:
        // A bare time is placed on kTimeDay, so that two times compare by time of day alone.
        return Variant(QDateTime(kTimeDay, v.toTime()));
    case QMetaType::QByteArray:
        return Variant(v.toByteArray());
    case QMetaType::QVariantList: {
        VariantArray items;
        for (const QVariant &item : v.toList())
            items.push_back(fromQVariant(item));
        return Variant(items);
    }
    default:
        // Other types survive as their text when Qt can convert them, and otherwise become Null.
        if (v.canConvert<QString>())
            return Variant(v.toString());
        return Variant();
    }
}

// Unlike toString(), this tells null from empty text ('') and shows arrays instead of raising, so
// the conversion errors above can use it for any value.
QString Variant::debugText() const
{
    switch (m_type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return m_i ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Text:
        return QLatin1Char('\'') + toString() + QLatin1Char('\'');
    case Type::Bytes:
        return QStringLiteral("0x") + QString::fromLatin1(toByteArray().toHex());
    case Type::Array: {
        QStringList parts;
        for (const Variant &v : toArray())
            parts << v.debugText();
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    default:
        return toString();
    }
}

// TField::Coerce stores values in these same types, so a change here has to be matched there.
Variant::Type VariantTypeOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
        return Variant::Type::Text;
    case TFieldType::ftSmallint:
        return Variant::Type::Int16;
    case TFieldType::ftInteger:
    // An unsigned 16-bit field reaches 65535, beyond Int16's 32767, so it is carried as Int32.
    case TFieldType::ftWord:
        return Variant::Type::Int32;
    case TFieldType::ftLargeint:
        return Variant::Type::Int64;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Variant::Type::Double;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Variant::Type::DateTime;
    case TFieldType::ftBoolean:
        return Variant::Type::Boolean;
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return Variant::Type::Bytes;
    case TFieldType::ftUnknown:
        break;
    }
    return Variant::Type::Null;
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enumerator's value, so the names must stay in the order of TFieldType. A
    // value past the end gives "ftUnknown".
    static const char *const names[] = {"ftUnknown", "ftString", "ftFixedChar", "ftWideString", "ftSmallint",
                                        "ftInteger", "ftLargeint", "ftWord", "ftFloat", "ftCurrency", "ftBCD",
                                        "ftDate", "ftTime", "ftDateTime", "ftBoolean", "ftMemo", "ftBlob",
                                        "ftGraphic"};
    const auto i = std::size_t(type);
    return i < std::size(names) ? QString::fromLatin1(names[i]) : QStringLiteral("ftUnknown");
}

int DataPacket::indexOf(const QString &name) const
{
    // The search is linear and the first match wins if a name occurs twice.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString UpdateKindName(TUpdateKind kind)
{
    switch (kind) {
    case TUpdateKind::ukModify:
        return QStringLiteral("Modified");
    case TUpdateKind::ukInsert:
        return QStringLiteral("Inserted");
    case TUpdateKind::ukDelete:
        return QStringLiteral("Deleted");
    }
    return QString();
}
