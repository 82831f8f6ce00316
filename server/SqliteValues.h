#pragma once
// One value of an SQLite result row, read into the packet's variant straight
// from the sqlite3 C API: UTF-8 text without the UTF-16 round trip of Qt's
// driver, numbers as the engine stores them, dates parsed by our own code.
// A value of a storage class its schema column does not expect (a number in a
// text column, a text in a numeric one) goes the general way, through the
// QVariant Qt's driver would give, with the result it always had.

#include "data/AppServer.h"
#include "server/Schema.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

struct sqlite3_stmt;

namespace SqliteValues {

// The value of column `col` of the statement's current row, described by
// `column` (null: no schema column).
Variant value(sqlite3_stmt *statement, int col, const Schema::Column *column);
// The value as Qt's SQLite driver gives it (null text for NULL, 64-bit
// integers, doubles, text, bytes).
QVariant qtValue(sqlite3_stmt *statement, int col);
// The Qt type Qt's driver gives a result column: by its declared type, else
// by the storage class of its first value (`firstStorage`: SQLITE_INTEGER,
// ..., or -1 when there is no row).
QMetaType::Type metaOf(const char *declaredType, int firstStorage);

// The values of one result column, row after row: a short text equal to the
// row before's shares its characters.
class ColumnValues {
public:
    explicit ColumnValues(const Schema::Column *column) : m_column(column) {}
    Variant next(sqlite3_stmt *statement, int col);

private:
    const Schema::Column *m_column;
    QByteArray m_lastText;
    Variant m_last;
    bool m_haveLast = false;
};

} // namespace SqliteValues
