#pragma once
// Least privilege on PostgreSQL: the daemon's own role owns the schema and
// serves set-up, logins and the server's bookkeeping; each session's
// statements run on a connection that logs in as the session role, which
//   - is no superuser and creates nothing (no CREATE on the schema);
//   - reads the users (GN_USUAR) only through a view of the same name in
//     the views' schema ("<schema>_vistas", first in the session's search
//     path) that has no PAS_HASH and shows PAS_MBOX of the session's own
//     user only (also `zelta_clave_correo()`); the table itself is closed to
//     it, so no expression and no whole-row value reaches them;
//   - reads of the rights tables (GN_UEMPR, GN_UPROG) only its own user's
//     rows and changes none of them, nor the users;
//   - inserts into GN_LOGBO and never changes or deletes its rows;
//   - reads the history (GN_HISTO) of its companies, which only the owner's
//     trigger function writes;
//   - reads the numbering counters (GN_CORMT) but leaves them to the owner;
//   - sees and changes only rows of the companies it holds: row-level
//     security on every table with COD_EMPR, keyed by the rows the owner
//     writes at login for the session connection's backend process
//     (GN_SESIO, GN_SESEM), which the session role cannot read or write and
//     reads only through security-definer functions.
// The owner needs no superuser: CREATEROLE is enough to create the session
// role.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace PgPrivileges {

// The session role of a schema: the schema's name followed by "_sesion".
// Throws EDatabaseError for a name that is not a plain lower-case identifier.
QString sessionRoleFor(const QString &schema);

// The schema of the views the session reads in place of tables, and the
// search path of a session connection (the views' schema, then the schema).
QString viewSchemaFor(const QString &schema);
QString sessionSearchPath(const QString &schema);

// The owner's statements that give the session role its rights on the
// schema's tables (run after the tables exist; they can be run again).
QStringList grantStatements(const QString &schema, const QString &sessionRole);

// Creates the session role when missing and runs the grant statements, in one
// transaction, on the owner's connection. Throws EDatabaseError.
void setUp(QSqlDatabase &owner, const QString &schema, const QString &sessionRole);

// Sets the session role's password; only its SCRAM verifier travels and is
// stored. Throws EDatabaseError.
void setSessionPassword(QSqlDatabase &owner, const QString &sessionRole, const QString &password);

// Records, on the owner's connection, who works on the session connection
// whose backend process is `backendPid`, from which client address, and the
// companies he holds (the history's triggers read the user and the address);
// any earlier record of that process goes. Throws EDatabaseError.
void registerSession(QSqlDatabase &owner, int backendPid, const QString &user, const QList<int> &companies,
                     const QString &address = {});
// Forgets the session connection's record.
void endSession(QSqlDatabase &owner, int backendPid);

// The backend process of a PostgreSQL connection (0 when it has none).
int backendPid(const QSqlDatabase &db);

} // namespace PgPrivileges
