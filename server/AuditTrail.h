#pragma once
// The server's audit trail: every insert, update and delete of a business
// table (one with the audit columns and a company) leaves a row in GN_HISTO,
// written by the database itself in the statement's transaction, whatever
// path made the change.
//
// A history row holds the table, the row's key as text ("COL=value|COL=value"
// in the order of the table's key, so the rows a record owns are those whose
// key begins with the record's key and "|"), the operation (I, U, D), the row
// before and after as JSON objects keyed by the upper-case column names, the
// user and client address of the session, the time and the company. The
// JSON's column names come in the engine's case (lower on PostgreSQL, as
// result columns do): compare them without case.
//
//   - PostgreSQL: a trigger function per table, security definer, owned by
//     the schema's owner, reads the session's user and address from the rows
//     the owner writes for the connection's backend process (GN_SESIO); the
//     session role may only read history, and only its companies' rows.
//   - SQLite: temporary triggers the server creates on each of its
//     connections read the user and address from a temporary table only the
//     server writes; the authorizer refuses a client's text any write to
//     either table and any read of the history.

#include "server/Schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace AuditTrail {

inline constexpr const char *kTable = "GN_HISTO";
inline constexpr const char *kSessionTable = "ZELTA_SESION"; // SQLite, temporary
inline constexpr const char *kTriggerPrefix = "zelta_hist_"; // SQLite trigger names
inline constexpr const char *kProvider = "DtsPGnHisto";

// Whether changes of the table are recorded.
bool isAudited(const Schema::Table &table);
// Every recorded table, in schema order.
std::vector<const Schema::Table *> auditedTables();

// The key text of a row, from its key values in the order of the table's key
// (numbers as the triggers render them).
QString keyText(const Schema::Table &table, const QList<QVariant> &keyValues);

// SQLite: the statements that create the temporary session table and the
// three temporary triggers of each recorded table on one connection.
QStringList sqliteStatements();
// PostgreSQL: the owner's statements that create the trigger function and the
// triggers of schema `schema` (they can be run again).
QStringList postgresStatements(const QString &schema);

// SQLite: creates the session table and the triggers on a connection the
// server opened (nothing for another driver, or when the schema is missing).
void attachSqlite(QSqlDatabase &db);
// SQLite: who works on this connection from now on (empty: the server's own
// work).
void setSqliteSession(QSqlDatabase &db, const QString &user, const QString &address);

// The history provider's query: the rows of one table (empty: any) whose key
// is `key` or begins with it and "|" (empty: any), limited to `companies`,
// newest first. Values bound by position: see historyParams.
QString historySql(const QList<int> &companies, bool byTable, bool byKey);

} // namespace AuditTrail
