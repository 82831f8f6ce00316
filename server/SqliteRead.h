#pragma once
// A read on the embedded engine through the sqlite3 C API on the server's
// own connection: one statement, compiled (for a client's text, under the
// authorizer of SqliteGuard.h) and refused unless it only reads, its named
// parameters bound by ServerSql's rules, its rows read into a packet by our
// own conversion (SqliteValues.h) with DataPackets' layout and limits.

#include "data/AppServer.h"
#include "server/ServerSql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace SqliteRead {

enum class Origin { Server, Client };

// Whether the connection is SQLite's, reachable through the C API.
bool available(const QSqlDatabase &db);

// Throws EDatabaseError with the engine's message and the statement, when
// the text holds more than one statement or a statement that changes data,
// or when the answer passes `maxRows` rows or `maxBytes` bytes (0: no limit).
DataPacket read(QSqlDatabase &db, const QString &sql, const ServerSql::Params &params, const QStringList &tables,
                const QString &keyTable, int maxRows, qint64 maxBytes, Origin origin);

} // namespace SqliteRead
