#pragma once
// Opening the server's databases. Every call opens its own connection under a
// unique QSqlDatabase connection name; `close` removes it again.

#include "server/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>

namespace Database {

// The embedded database file: $ZELTA_ROOT/zdblocal/zelta.db.
QString embeddedPath();

// Opens the embedded SQLite database at `path` (default: embeddedPath()),
// creating the folder, the schema and the demo data when the file is new or
// has no tables. Throws EDatabaseError.
QSqlDatabase openEmbedded(const QString &path = QString());

// Opens PostgreSQL from a URL "postgresql://user@host:port/database"
// (optional query options: sslmode, connect_timeout, application_name,
// sslrootcert, sslcert, sslkey). The password is never part of the URL (a URL
// carrying one is refused): it is `password` when given (read by the caller
// from a settings file), else libpq takes PGPASSWORD or ~/.pgpass. Empty
// parts fall back to libpq's PGHOST, PGPORT, PGUSER, PGDATABASE. The session
// time zone is set to this machine's, so the server's local time is the
// application server's. Throws EDatabaseError.
QSqlDatabase openPostgres(const QString &url, const QString &password = QString());

// Creates the schema and the demo data when the database has no tables yet.
// Returns true when it did.
bool ensureDemoDatabase(QSqlDatabase &db);

// Closes the connection and removes its name.
void close(QSqlDatabase &db);

} // namespace Database
