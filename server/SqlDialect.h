#pragma once
// The two database engines the server runs on, and how values travel between
// the server and each of them.
//
// Dates. PostgreSQL keeps date-times as `timestamp` (without time zone).
// SQLite has no date type: a date-time is stored as text in one canonical
// form, "yyyy-MM-dd" when its time of day is midnight and
// "yyyy-MM-dd HH:mm:ss" otherwise (the schema refuses any other form). With
// that rule text order equals time order, and a date written as
// 'yyyy-mm-dd' in a condition (FEC_CONS > '2000-01-01',
// FEC_INGR = '2015-03-01', BETWEEN '2000-01-01' AND '2000-12-31') selects the
// same rows on both engines. That pattern is what the login answer reports
// as the server's date format.

#include <QDateTime>
#include <QString>
#include <QVariant>

class QSqlDatabase;

enum class Engine { Postgres, Sqlite };

// Logical column types of the schema; each engine renders them its own way.
enum class ColType {
    Text,     // varchar(n): compared with LIKE / UPPER ... LIKE
    Memo,     // long text
    SmallInt, // 16-bit
    Integer,  // 32-bit
    Float,    // 64-bit floating point
    DateTime,
    Blob,
    Identity, // integer numbered by the database itself
};

namespace SqlDialect {

// Date format reported to clients (the module's short-date pattern syntax),
// understood by both engines in quoted literals of the query conditions.
inline constexpr const char *kServerDateFormat = "yyyy-mm-dd";
// The same as a Qt pattern, for the server's own formatting.
inline constexpr const char *kDateQtFormat = "yyyy-MM-dd";
inline constexpr const char *kDateTimeQtFormat = "yyyy-MM-dd HH:mm:ss";

// "PG" or "SQLITE", as reported in the login answer.
QString engineName(Engine engine);
// The Qt SQL driver of the engine: "QPSQL" or "QSQLITE".
QString driverName(Engine engine);
// The engine of an open connection, by its driver; throws EDatabaseError for
// any other driver.
Engine engineOf(const QSqlDatabase &db);

// Canonical text of a date-time for SQL literals and SQLite storage
// (seconds precision; milliseconds are dropped).
QString dateTimeText(const QDateTime &value);
// Parses the canonical forms (and the ISO form with a 'T'); invalid on failure.
QDateTime parseDateTime(const QString &text);

// A value to bind for a column of the given type: date-times become the
// canonical text (both engines: PostgreSQL reads it as a timestamp literal,
// avoiding the driver's conversion to UTC), integers and floats become
// numbers, null stays null.
QVariant toDb(const QVariant &value, ColType type, Engine engine);
// A value read from the database for a column of the given type: SQLite's
// date texts become QDateTime, numbers become their Qt types.
QVariant fromDb(const QVariant &value, ColType type);

} // namespace SqlDialect
