#pragma once
// A client's SQL on PostgreSQL, sent through libpq's extended query protocol
// on the server's own connection: one statement per request is the
// protocol's rule, values travel apart from the text, and each request runs
// in a transaction of its own that sets the statement time limit
// (SET LOCAL), all in one round trip (pipeline mode). Values are read as text
// and converted by our own code (no time-zone lookup).
//
// A read ends with a rollback, so nothing it sets (a setting changed with
// set_config, SET, a role) outlives it. Executed statements are committed;
// after them the session's role, time limit and search path are set back
// in the same round trip.

#include "data/AppServer.h"
#include "server/ServerSql.h"

#include <QSqlDatabase>
#include <QString>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <vector>

struct pg_conn; // libpq's PGconn
class PgStatementCache;

namespace PgClientSql {

// Whether the connection is PostgreSQL's, reachable through libpq.
bool available(const QSqlDatabase &db);
// libpq's connection behind a connection of Qt's PostgreSQL driver; null for
// any other driver or a connection that was never opened.
pg_conn *connectionOf(const QSqlDatabase &db);

struct Request {
    QString sql;              // named parameters (":NAME") as the client writes them
    ServerSql::Params params; // their values
};

// The session's settings that executed statements must not change for the
// requests after them.
struct SessionSettings {
    int statementTimeoutMs = 0; // 0: none
    QString searchPath;
};

// Runs a read in a read-only transaction and returns its rows as a packet
// (DataPackets' layout rules). Throws EDatabaseError with the database's
// message, when the statement gives no rows (it is no query), or when the
// answer passes `maxRows` rows or `maxBytes` bytes of values (0: no limit).
DataPacket read(QSqlDatabase &db, const Request &request, const QStringList &tables, const QString &keyTable,
                int maxRows, int statementTimeoutMs, qint64 maxBytes = 0);

// Runs the statements in one transaction; any failure rolls everything back
// and throws EDatabaseError with the database's message and the statement.
void execute(QSqlDatabase &db, const std::vector<Request> &statements, const SessionSettings &settings);

// One statement of a row of an apply: "?" marks its values.
struct RowStatement {
    QString sql;
    QVariantList values;
    QString errorPrefix;      // put before the database's message ("TABLE: ")
    bool mustFindOne = false; // the statement must change exactly one row
};

// The rows of an apply inside the connection's open transaction, each in a
// savepoint of its own and in one round trip: the previous row's savepoint
// is released or rolled back, the row's savepoint taken and its statements
// sent together (pipeline mode). Each statement text is prepared once per
// session and kept for its next applies (PgStatementCache.h). A failing statement ends the row's
// statements; its message is the database's, as the Qt driver words it (the
// text, then the SQLSTATE in parentheses).
class RowPipeline {
public:
    explicit RowPipeline(QSqlDatabase &db);
    // Empty when the row applied, else its message (`notFound` when a
    // statement that must change one row changed none or several). Throws
    // EDatabaseError when the connection fails.
    QString row(const std::vector<RowStatement> &statements, const QString &notFound);
    // Undoes a failed row's statements at once (otherwise the next row's
    // round trip does it), so that the transaction can be read again: the
    // refusal's explanation looks rows up before the next row is sent.
    void undoFailedRow();
    // Leaves the transaction fit to commit (the last row's savepoint undone
    // when it failed).
    void finish();

private:
    void *m_connection;
    PgStatementCache *m_cache; // the session's prepared statements
    bool m_undoPending = false;
    bool m_releasePending = false;
};

// The connection's current search path (for SessionSettings).
QString searchPath(QSqlDatabase &db);

} // namespace PgClientSql
