#pragma once
// The database schema: one table of column definitions, rendered to the DDL of
// each engine, so PostgreSQL and SQLite cannot drift apart.
//
// Identifiers are never quoted: PostgreSQL folds them to lower case, so the
// suite's statements may name tables and columns in any case. Result column
// names come back lower case from PostgreSQL and as written from SQLite:
// callers compare them without case (or use `Schema::column`).
//
// On SQLite the schema adds CHECK constraints that hold values to what
// PostgreSQL would accept (text widths, integer and float storage, the
// canonical date-time text of SqlDialect.h), so an error shows up on the
// embedded engine too.

#include "server/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <vector>

class QSqlDatabase;

namespace Schema {

struct Column {
    QString name;
    ColType type = ColType::Text;
    int size = 0;          // characters, for Text
    bool required = false; // NOT NULL
};

struct Table {
    QString name;
    std::vector<Column> columns;
    QStringList key; // primary key, in order
};

// A detail table owned by a parent table: the detail's rows whose `sharedKey`
// columns equal those of a parent row belong to that row, and go with it when
// it is deleted. The shared columns are key columns of both tables; a detail
// that owns details of its own shares with them at least the columns it
// shares with its parent, so a row's whole tree is found by its key.
struct Detail {
    QString owner;
    QString table;
    QStringList sharedKey;
};

// A row that names a row of another table: the row's `columns` equal the
// `parentColumns` (the parent's key) of one row of `parent`. A row whose
// columns are not all set names nothing. The database keeps these whole (a
// foreign key): a row cannot name a missing row, and a row that others name
// cannot be deleted.
struct Reference {
    QString table;
    QStringList columns;
    QString parent;
    QStringList parentColumns;
};

// Every table of the server, in creation order.
const std::vector<Table> &tables();
// A table or column by name, ignoring case; null when there is none.
const Table *table(const QString &name);
const Column *column(const Table &table, const QString &name);
const Column *column(const QString &table, const QString &name);

// Every ownership between tables.
const std::vector<Detail> &details();
// The details a table owns, in the order of `details()` (none for most tables).
std::vector<const Detail *> detailsOf(const QString &owner);

// Every reference between tables; those from a table, those to a parent.
const std::vector<Reference> &references();
std::vector<const Reference *> referencesFrom(const QString &table);
std::vector<const Reference *> referencesTo(const QString &parent);

// DDL of one table, and of the whole schema (tables, then indexes).
QString createTableSql(const Table &table, Engine engine);
QStringList createStatements(Engine engine);

// Creates every table (in one transaction); throws EDatabaseError with the
// failing statement and the database's message. Turns on `enforceReferences`
// for the connection first.
void createSchema(QSqlDatabase &db, Engine engine);
// SQLite checks foreign keys only on connections that ask for it, outside a
// transaction: every connection to the embedded database calls this once
// opened. Nothing to do on PostgreSQL.
void enforceReferences(QSqlDatabase &db);
// Drops every table of the schema that exists.
void dropSchema(QSqlDatabase &db, Engine engine);
// Names (upper case) of the tables present in the connection's current
// schema (PostgreSQL: the first schema of the search path).
QStringList existingTables(const QSqlDatabase &db);
// PostgreSQL only: creates the schema `name` when missing and makes it the
// connection's search path, so that several users of one database (test
// programs, tenants) keep their tables apart.
void usePrivateSchema(QSqlDatabase &db, const QString &name);
// True when the schema's tables are all present.
bool schemaExists(const QSqlDatabase &db);

} // namespace Schema
