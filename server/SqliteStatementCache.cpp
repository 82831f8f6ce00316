/*
 * Keeps compiled statements per SQLite connection in a list ordered by last use, with a hash from
 * key to list position. Reads and the applies' queries share the list and its bound, so either
 * kind can push out the other. The cache owns what it holds: pointers it hands out last only until
 * their entry is evicted, replaced, forgotten or cleared.
 */
#include "server/SqliteStatementCache.h"

#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

namespace {

// The cache rides on the connection's driver. A process may hold this code
// twice (a host and the module it loads): each copy keeps its own under a
// name of its own.
class Holder : public QObject {
public:
    // As a child of the driver the holder is deleted with it, but only after the driver's own
    // destructor has run. The statements must be gone by then, which is what `release` is for.
    explicit Holder(QObject *driver) : QObject(driver) { setObjectName(holderName()); }
    SqliteStatementCache cache;

    static QString holderName()
    {
        // The address of this static differs between two loaded copies of the code, which makes
        // the name differ too.
        static int anchor;
        static const QString name = QStringLiteral("zelta-sqlite-prepared-%1").arg(quintptr(&anchor), 0, 16);
        return name;
    }
};

Holder *holderOf(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    if (!driver)
        return nullptr;
    return static_cast<Holder *>(driver->findChild<QObject *>(Holder::holderName(), Qt::FindDirectChildrenOnly));
}

} // namespace

// At least one entry must fit: with a bound of 0, `add` would evict the entry just added and
// `query` would then read the front of an empty list.
SqliteStatementCache::SqliteStatementCache(int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

SqliteStatementCache::~SqliteStatementCache() { clear(); }

SqliteStatementCache &SqliteStatementCache::of(const QSqlDatabase &db)
{
    Holder *holder = holderOf(db);
    if (!holder)
        holder = new Holder(db.driver());
    return holder->cache;
}

void SqliteStatementCache::release(const QSqlDatabase &db)
{
    if (Holder *holder = holderOf(db))
        holder->cache.clear();
}

// An entry does not finalize its `read` when destroyed, so this must run before it is taken off
// the list.
void SqliteStatementCache::finalize(Entry &entry)
{
    if (entry.read)
        sqlite3_finalize(entry.read);
    entry.read = nullptr;
    entry.query.reset();
}

void SqliteStatementCache::clear()
{
    for (Entry &e : m_order)
        finalize(e);
    m_order.clear();
    m_byKey.clear();
}

void SqliteStatementCache::touch(std::list<Entry>::iterator it)
{
    // Splicing moves the node without invalidating iterators, so the positions held in `m_byKey`
    // stay right.
    if (it != m_order.begin())
        m_order.splice(m_order.begin(), m_order, it);
}

void SqliteStatementCache::add(Entry entry)
{
    // An older entry under the same key is finalized first; otherwise it would stay in the list
    // with no hash entry leading to it.
    forget(entry.key);
    m_order.push_front(std::move(entry));
    m_byKey.insert(m_order.front().key, m_order.begin());
    while (int(m_order.size()) > m_capacity) {
        m_byKey.remove(m_order.back().key);
        finalize(m_order.back());
        m_order.pop_back();
    }
}

// The key is the full one, with its leading letter: "A" and the SQL for an apply's query.
void SqliteStatementCache::forget(const QByteArray &key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return;
    finalize(*found.value());
    m_order.erase(found.value());
    m_byKey.erase(found);
}

sqlite3_stmt *SqliteStatementCache::read(const QByteArray &key)
{
    const auto found = m_byKey.constFind(key);
    if (found == m_byKey.constEnd() || !found.value()->read)
        return nullptr;
    touch(found.value());
    sqlite3_stmt *statement = found.value()->read;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
}

void SqliteStatementCache::keepRead(const QByteArray &key, sqlite3_stmt *statement)
{
    Entry e;
    e.key = key;
    e.read = statement;
    add(std::move(e));
}

QSqlQuery *SqliteStatementCache::query(QSqlDatabase &db, const QString &sql, QString &error)
{
    // The "A" keeps these apart from the "C" and "S" keys of SqliteRead, so a read and a query of
    // the same text do not replace each other.
    const QByteArray key = QByteArrayLiteral("A") + sql.toUtf8();
    const auto found = m_byKey.constFind(key);
    if (found != m_byKey.constEnd() && found.value()->query) {
        touch(found.value());
        return found.value()->query.get();
    }
    auto q = std::make_unique<QSqlQuery>(db);
    if (!q->prepare(sql)) {
        error = q->lastError().databaseText().trimmed();
        if (error.isEmpty())
            error = q->lastError().text().trimmed();
        // A failed prepare is not kept, so the next call tries again.
        return nullptr;
    }
    Entry e;
    e.key = key;
    e.query = std::move(q);
    add(std::move(e));
    return m_order.front().query.get();
}
