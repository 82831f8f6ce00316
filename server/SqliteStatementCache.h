#pragma once
// The statements a session's SQLite connection keeps compiled across calls:
// its reads (sqlite3 statements) and its applies' statements (queries of the
// driver). Each is known by a key the caller makes from its text (and, for a
// read, whether the text is a client's, which the authorizer judged when it
// was compiled); the least recently used go once more than a bound are kept,
// and all of them go before the connection closes (Database::close calls
// release), so that the engine can close the file.

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <list>
#include <memory>

struct sqlite3_stmt;

class SqliteStatementCache {
public:
    static constexpr int kCapacity = 64;
    explicit SqliteStatementCache(int capacity = kCapacity);
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;

    // The cache of an open SQLite connection, made at its first use.
    static SqliteStatementCache &of(const QSqlDatabase &db);
    // Finalizes every kept statement of the connection (nothing when none).
    static void release(const QSqlDatabase &db);

    // The compiled read of `key`, reset and unbound, now the most recently
    // used; null when none is kept.
    sqlite3_stmt *read(const QByteArray &key);
    // Keeps a compiled read (the cache finalizes it).
    void keepRead(const QByteArray &key, sqlite3_stmt *statement);
    // The apply's query of `sql` on `db`, prepared at its first use and kept;
    // null, with the engine's words in `error`, when it does not prepare.
    QSqlQuery *query(QSqlDatabase &db, const QString &sql, QString &error);
    // Forgets a statement (after it failed in a way that may have left it
    // unusable).
    void forget(const QByteArray &key);

    int size() const { return int(m_order.size()); }
    void clear();

private:
    struct Entry {
        QByteArray key;
        sqlite3_stmt *read = nullptr;
        std::unique_ptr<QSqlQuery> query;
    };
    void touch(std::list<Entry>::iterator it);
    void add(Entry entry);
    static void finalize(Entry &entry);

    int m_capacity;
    std::list<Entry> m_order; // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_byKey;
};
