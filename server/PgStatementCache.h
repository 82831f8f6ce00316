#pragma once
// The statements a session's PostgreSQL connection keeps prepared across
// calls: the least recently used ones are dropped once more than a bound are
// kept, and all of them go with the connection. A statement is known by its
// text as sent and the types of its parameters; its name is the server's own
// ("zelta_s" and a number), never made from the text.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <list>

struct pg_conn;
struct pg_result;

class PgStatementCache {
public:
    static constexpr int kCapacity = 64;
    explicit PgStatementCache(int capacity = kCapacity);

    // The cache of the connection, made at its first use; it lives as long
    // as the connection's driver. A connection that was opened again (another
    // backend process behind it) starts with nothing prepared.
    static PgStatementCache &of(const QSqlDatabase &db);

    struct Use {
        QByteArray name;
        bool prepare = false; // not prepared yet: prepare it under `name` first
    };
    // The statement for `key`, now the most recently used.
    Use use(const QByteArray &key);
    // Forgets a statement whose preparation failed or was skipped, or whose
    // execution failed (it is prepared again at its next use).
    void forget(const QByteArray &key);
    // After the round trip that used `key`: a preparation that failed or
    // was skipped (an earlier statement failed) is forgotten; a prepared
    // statement the database can no longer run as prepared (its tables'
    // columns changed) is dropped.
    void settle(const QByteArray &key, const Use &use, const pg_result *prepared, const pg_result *executed);
    // The names of the statements dropped from the cache, to deallocate.
    QList<QByteArray> takeDropped();
    // A name whose deallocation did not run, to send again.
    void dropLater(const QByteArray &name) { m_dropped << name; }
    int size() const { return int(m_order.size()); }
    // The backend process the statements were prepared on: another one means
    // none of them exists there.
    void follow(pg_conn *connection);

    // Whether a prepared statement failed because its tables changed since
    // it was prepared ("cached plan must not change result type").
    static bool outdated(const pg_result *executed);
    // The key of a statement: its text and its parameters' type numbers.
    static QByteArray keyOf(const QByteArray &sql, const unsigned *types, int count);

private:
    struct Entry {
        QByteArray key, name;
    };
    int m_capacity;
    std::list<Entry> m_order; // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_byKey;
    QList<QByteArray> m_dropped;
    int m_backend = 0;
};
