#pragma once
// One value of a PostgreSQL text result, read into the packet's variant
// straight from libpq's bytes: integers and dates parsed by our own code
// (no time-zone lookup, no conversion through QVariant), by the type the
// database gives the result column and the schema column that describes it.
// A pair of types with no short way (a computed value named like a schema
// column of another type) takes the general way, with the same result it
// always had.

#include "data/AppServer.h"
#include "server/Schema.h"

#include <QByteArray>
#include <QMetaType>

namespace PgValues {

// Type numbers of PostgreSQL's catalogue (pg_type.oid) that the server reads
// or binds.
enum Type : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
    kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// The Qt type that a result column of the type stands for.
QMetaType::Type metaOf(unsigned type);

// A non-null value (`text`, `length` bytes, as libpq gives it) of a result
// column of type `type`, described by `column` (null: no schema column).
Variant value(const char *text, int length, unsigned type, const Schema::Column *column);
// The same through a QVariant of the column's Qt type: the way every value
// went before, kept for the pairs `value` has no short way for.
Variant generalValue(const char *text, int length, unsigned type, const Schema::Column *column);

// The values of one result column, row after row: a text equal to the row
// before's shares its characters (a user, a state letter or a code repeated
// down a column is then allocated once).
class ColumnValues {
public:
    ColumnValues(unsigned type, const Schema::Column *column) : m_type(type), m_column(column) {}
    Variant next(const char *text, int length);

private:
    unsigned m_type;
    const Schema::Column *m_column;
    QByteArray m_lastText;
    Variant m_last;
    bool m_haveLast = false;
};

} // namespace PgValues
