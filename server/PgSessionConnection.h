#pragma once
// The connection a session's statements run on, on PostgreSQL: logged in as
// the schema's session role (PgPrivileges.h), next to the owner's connection
// that serves the login and the server's bookkeeping.
//
// The first session of a process sets up the role and its rights on the
// owner's connection and gives the role a fresh random password, kept in
// this process's memory only; when another process has changed it since,
// the next connection sets a new one.

#include <QSqlDatabase>
#include <QString>

namespace PgSessionConnection {

// The session role of the owner connection's database and schema:
// "<database>_<schema>_sesion", lower case. Empty when the names make no
// plain role name.
QString roleFor(const QString &database, const QString &schema);

// A connection as the session role to the owner's database, with the
// session's search path (PgPrivileges::sessionSearchPath), the owner's time
// zone and the statement time limit. Returns an invalid
// QSqlDatabase, leaving the owner's connection to serve everything (and
// logs a warning), when the owner may not create or change roles
// (CREATEROLE) or schemas, or the role's rights cannot be granted (the
// tables belong to another role); throws
// EDatabaseError when the connection cannot be opened.
QSqlDatabase open(QSqlDatabase &owner, int statementTimeoutMs);

} // namespace PgSessionConnection
