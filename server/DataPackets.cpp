/*
 * Builds data packets in two stages: layout matches the result's column names with the schema and
 * yields the fields plus one plan per field, then each value is converted by its plan. Fields and
 * plans share their index, and a row's values follow the same order, which the later steps rely
 * on. Columns without a schema column get their type only after the last row is in, from the
 * values themselves. The row and byte limits are checked while rows arrive, so an oversized result
 * stops early. In the other direction, toDb prepares a client's value for a column.
 */
#include "server/DataPackets.h"

#include "platform/Exceptions.h"
#include "server/Providers.h"

#include <QSqlField>
#include <QSqlRecord>

namespace DataPackets {
namespace {

constexpr qint64 kMsPerDay = 86400000;

char16_t code(QChar c) { return c.unicode(); }
// Going through uchar keeps a byte of 0x80 or more from being sign-extended where char is signed:
// 0xC3 becomes 0x00C3, not 0xFFC3.
char16_t code(char c) { return char16_t(uchar(c)); }

// Reads n decimal digits. ok is only ever cleared here, never set, so a caller can pass one flag
// through several calls and test it once at the end.
template <typename Char>
int digits(const Char *p, int n, bool &ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = code(p[i]);
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The canonical forms and PostgreSQL's with a fraction of a second, read
// straight into a stamp; false for any other text.
template <typename Char>
bool canonicalStamp(const Char *p, int n, qint64 &stamp)
{
    bool ok = true;
    // Lengths 21 to 26 leave one to six digits after the point at index 19. The length is tested
    // first, so p[19] is not read in a shorter text.
    const bool fraction = n > 20 && n <= 26 && p[19] == Char('.');
    // The length test also guards p[4] and p[7]: a short or empty text fails before they are read.
    if (!((n == 10 || n == 19 || fraction) && p[4] == Char('-') && p[7] == Char('-')))
        return false;
    const int y = digits(p, 4, ok), mo = digits(p + 5, 2, ok), d = digits(p + 8, 2, ok);
    int h = 0, mi = 0, s = 0, ms = 0;
    if (n >= 19) {
        ok = ok && (p[10] == Char(' ') || p[10] == Char('T')) && p[13] == Char(':') && p[16] == Char(':');
        h = digits(p + 11, 2, ok);
        mi = digits(p + 14, 2, ok);
        s = digits(p + 17, 2, ok);
    }
    if (fraction) {
        // Milliseconds of up to six digits of fraction (PostgreSQL's microseconds).
        const int shown = std::min(n - 20, 3);
        // Scales a short fraction up and cuts a long one: ".5" gives 5, then 50, then 500 ms,
        // while ".123456" gives 123 without rounding.
        ms = digits(p + 20, shown, ok);
        for (int i = shown; i < 3; ++i)
            ms *= 10;
        // The result is dropped on purpose: this pass only clears ok when a digit beyond the third
        // is not one.
        digits(p + 20, n - 20, ok);
    }
    if (!ok || !QDate::isValid(y, mo, d) || h >= 24 || mi >= 60 || s >= 60)
        return false;
    // Milliseconds since the start of Julian day 0, with the clock time taken as written.
    // 12:30:15.25 adds 45015 * 1000 + 250 = 45015250 to the day's part. The time part stays below
    // 86400000 and so fits an int; the day's part needs the 64 bits of kMsPerDay.
    stamp = QDate(y, mo, d).toJulianDay() * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + ms;
    return true;
}

Variant parsedDateTime(const QString &text)
{
    const QDateTime dt = SqlDialect::parseDateTime(text);
    // An unreadable date is kept as its text, so the value is not lost, and a DateTime field can
    // therefore hold a text variant.
    return dt.isValid() ? Variant(dt) : Variant(text);
}

} // namespace

Variant dateTimeOfText(const QString &text)
{
    qint64 stamp = 0;
    // On failure the stamp is left untouched and the slower parser gets the text.
    if (canonicalStamp(text.constData(), int(text.size()), stamp))
        return Variant::fromDateTimeStamp(stamp);
    return parsedDateTime(text);
}

Variant dateTimeOfText(const char *utf8, int length)
{
    qint64 stamp = 0;
    if (canonicalStamp(utf8, length, stamp))
        return Variant::fromDateTimeStamp(stamp);
    return parsedDateTime(QString::fromUtf8(utf8, length));
}

namespace {

Variant ofColumn(const QVariant &v, ColType type)
{
    // Must come before the switch: toInt() on a null gives 0, which would turn a missing number
    // into a real one.
    if (v.isNull())
        return Variant();
    switch (type) {
    case ColType::SmallInt:
        return Variant(qint16(v.toInt()));
    case ColType::Integer:
    case ColType::Identity:
        return Variant(v.toInt());
    case ColType::Float:
        return Variant(v.toDouble());
    case ColType::DateTime:
        // A date may arrive as text or as a date value, depending on the source; only text needs
        // parsing.
        if (v.typeId() == QMetaType::QString)
            return dateTimeOfText(v.toString());
        return Variant::fromQVariant(v);
    case ColType::Blob:
        return Variant(v.toByteArray());
    case ColType::Text:
    case ColType::Memo:
        return Variant(v.toString());
    }
    return Variant::fromQVariant(v);
}

// The type of an actual value decides. The result column's declared type is asked only when t
// settles nothing, as when every value was null, and string is the last resort.
TFieldType fieldTypeOfVariant(Variant::Type t, QMetaType::Type meta)
{
    switch (t) {
    case Variant::Type::Boolean: return TFieldType::ftBoolean;
    case Variant::Type::Int16: return TFieldType::ftSmallint;
    case Variant::Type::Int32: return TFieldType::ftInteger;
    case Variant::Type::Int64: return TFieldType::ftLargeint;
    case Variant::Type::Double: return TFieldType::ftFloat;
    case Variant::Type::DateTime: return TFieldType::ftDateTime;
    case Variant::Type::Bytes: return TFieldType::ftBlob;
    case Variant::Type::Text: return TFieldType::ftString;
    default: break;
    }
    switch (meta) {
    case QMetaType::Short: return TFieldType::ftSmallint;
    case QMetaType::Int: return TFieldType::ftInteger;
    case QMetaType::LongLong: return TFieldType::ftLargeint;
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QDateTime: case QMetaType::QDate: return TFieldType::ftDateTime;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    case QMetaType::Bool: return TFieldType::ftBoolean;
    default: return TFieldType::ftString;
    }
}

} // namespace

TFieldType fieldTypeOf(ColType type)
{
    switch (type) {
    case ColType::Text: return TFieldType::ftString;
    case ColType::Memo: return TFieldType::ftMemo;
    case ColType::SmallInt: return TFieldType::ftSmallint;
    case ColType::Integer: case ColType::Identity: return TFieldType::ftInteger;
    case ColType::Float: return TFieldType::ftFloat;
    case ColType::DateTime: return TFieldType::ftDateTime;
    case ColType::Blob: return TFieldType::ftBlob;
    }
    return TFieldType::ftUnknown;
}

DataPacket layout(const QStringList &names, const std::vector<QMetaType::Type> &metas, const QStringList &tables,
                  const QString &keyTable, std::vector<ColumnPlan> &plans)
{
    DataPacket packet;
    plans.clear();
    std::vector<const Schema::Table *> schemaTables;
    // Names that the schema does not know are skipped, and the order of the others is kept because
    // the first match wins below.
    for (const QString &t : tables)
        if (const Schema::Table *st = Schema::table(t))
            schemaTables.push_back(st);
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i).toUpper();
        // Skipping here leaves the column out of both lists, so a field's index can differ from
        // its result column's; plan.source keeps the latter. With the first of three columns
        // hidden, field 0 has source 1.
        if (Providers::isHiddenColumn(name))
            continue;
        ColumnPlan plan;
        plan.source = i;
        // metas may be shorter than names; a column beyond its end has an unknown type.
        plan.meta = std::size_t(i) < metas.size() ? metas[std::size_t(i)] : QMetaType::UnknownType;
        FieldDef def;
        def.name = name;
        for (const Schema::Table *t : schemaTables)
            if (const Schema::Column *c = Schema::column(*t, name)) {
                plan.column = c;
                def.type = fieldTypeOf(c->type);
                def.size = c->type == ColType::Text ? c->size : 0;
                // A column described by another table, such as a joined one, keeps its type and
                // size but none of these flags. An identity column is read-only and not required,
                // so a new row may leave it empty.
                if (t->name.compare(keyTable, Qt::CaseInsensitive) == 0) {
                    def.required = c->required && c->type != ColType::Identity;
                    def.key = t->key.contains(c->name);
                    def.readOnly = c->type == ColType::Identity;
                }
                break;
            }
        plans.push_back(plan);
        packet.fields.push_back(def);
    }
    return packet;
}

Variant value(const QVariant &v, const ColumnPlan &plan)
{
    return plan.column ? ofColumn(v, plan.column->type) : Variant::fromQVariant(v);
}

void requireRoom(const DataPacket &packet, int maxRows)
{
    // Called before a row is added: with maxRows 100 the hundredth row passes, since 99 are held,
    // and the next one throws.
    if (maxRows > 0 && int(packet.rows.size()) >= maxRows)
        throw EDatabaseError(QStringLiteral("La consulta devuelve más de %1 registros, lo más que el servidor "
                                            "envía de una vez: acote la consulta")
                                 .arg(maxRows));
}

void ByteBudget::add(qint64 bytes)
{
    m_used += bytes;
    // A total equal to the limit is still accepted.
    if (m_max > 0 && m_used > m_max)
        throw EDatabaseError(QStringLiteral("La consulta devuelve más de %1 bytes, lo más que el servidor envía de una "
                                            "vez; acótela con más condiciones o menos columnas")
                                 .arg(m_max));
}

qint64 ByteBudget::sizeOf(const Variant &value)
{
    // A null counts as 1, so a result full of nulls still uses up the budget.
    if (value.isNull())
        return 1;
    if (value.isText())
        return value.toString().size();
    if (value.type() == Variant::Type::Bytes)
        return value.toByteArray().size();
    return 8;
}

void typeComputedColumns(DataPacket &packet, const std::vector<ColumnPlan> &plans)
{
    // Columns of no table: typed by their values (the first non-null one).
    const std::size_t width = plans.size();
    for (std::size_t f = 0; f < width; ++f) {
        if (plans[f].column)
            continue;
        Variant::Type seen = Variant::Type::Null;
        int longest = 0;
        // Runs through all rows even once the type is known, because the longest text may come
        // last.
        for (const Row &r : packet.rows) {
            const Variant &v = r[f];
            if (v.isNull())
                continue;
            if (seen == Variant::Type::Null)
                seen = v.type();
            if (v.isText())
                longest = std::max(longest, int(v.toString().size()));
        }
        FieldDef &def = packet.fields[f];
        def.type = fieldTypeOfVariant(seen, plans[f].meta);
        // The size is at least 1, also when there are no rows or all texts are empty.
        if (def.type == TFieldType::ftString)
            def.size = std::max(longest, 1);
    }
}

DataPacket read(QSqlQuery &query, const QStringList &tables, const QString &keyTable, int maxRows, qint64 maxBytes)
{
    ByteBudget budget(maxBytes);
    const QSqlRecord rec = query.record();
    QStringList names;
    std::vector<QMetaType::Type> metas;
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        metas.push_back(QMetaType::Type(rec.field(i).metaType().id()));
    }
    std::vector<ColumnPlan> plans;
    DataPacket packet = layout(names, metas, tables, keyTable, plans);
    const std::size_t width = plans.size();
    while (query.next()) {
        requireRoom(packet, maxRows);
        Row row;
        row.reserve(width);
        for (const ColumnPlan &p : plans) {
            row.push_back(value(query.value(p.source), p));
            // Counting value by value stops an oversized row before the rest of its columns are
            // converted.
            budget.add(ByteBudget::sizeOf(row.back()));
        }
        packet.rows.push_back(std::move(row));
    }
    typeComputedColumns(packet, plans);
    return packet;
}

QVariant toDb(const Variant &value, const Schema::Column &column, Engine engine)
{
    if (value.isNull())
        return QVariant();
    // Dates are written as text here. A DateTime column whose value is not a date variant, for
    // example text that could not be parsed, takes the general conversion below.
    if (column.type == ColType::DateTime && value.type() == Variant::Type::DateTime)
        return SqlDialect::dateTimeText(value.toDateTime());
    return SqlDialect::toDb(value.toQVariant(), column.type, engine);
}

} // namespace DataPackets
