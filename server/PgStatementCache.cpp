#include "server/PgStatementCache.h"

#include <QAtomicInt>
#include <QObject>
#include <QSqlDriver>
#include <cstring>
#include <libpq-fe.h>

namespace {

// The cache rides on the connection's driver, so that it goes when the
// connection is removed. A process may hold this code twice (a host and the
// module it loads): each copy keeps its own under a name of its own.
class Holder : public QObject {
public:
    explicit Holder(QObject *driver) : QObject(driver) { setObjectName(holderName()); }
    PgStatementCache cache;

    static QString holderName()
    {
        static const QString name = QStringLiteral("zelta-prepared-%1").arg(quintptr(&cacheCounter()), 0, 16);
        return name;
    }
    static QAtomicInt &cacheCounter()
    {
        static QAtomicInt counter;
        return counter;
    }
};

} // namespace

PgStatementCache::PgStatementCache(int capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

PgStatementCache &PgStatementCache::of(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    // Only this copy's holder bears its name.
    auto *holder = static_cast<Holder *>(driver->findChild<QObject *>(Holder::holderName(), Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new Holder(driver);
    return holder->cache;
}

QByteArray PgStatementCache::keyOf(const QByteArray &sql, const unsigned *types, int count)
{
    QByteArray key = sql;
    key += '\0';
    for (int i = 0; i < count; ++i)
        key += QByteArray::number(types[i]) + ',';
    return key;
}

PgStatementCache::Use PgStatementCache::use(const QByteArray &key)
{
    const auto found = m_byKey.constFind(key);
    if (found != m_byKey.constEnd()) {
        m_order.splice(m_order.begin(), m_order, found.value());
        return {m_order.front().name, false};
    }
    const QByteArray name = QByteArrayLiteral("zelta_s") + QByteArray::number(Holder::cacheCounter().fetchAndAddRelaxed(1) + 1);
    m_order.push_front({key, name});
    m_byKey.insert(key, m_order.begin());
    while (int(m_order.size()) > m_capacity) {
        m_dropped << m_order.back().name;
        m_byKey.remove(m_order.back().key);
        m_order.pop_back();
    }
    return {name, true};
}

void PgStatementCache::forget(const QByteArray &key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return;
    m_order.erase(found.value());
    m_byKey.erase(found);
}

void PgStatementCache::settle(const QByteArray &key, const Use &use, const pg_result *prepared,
                              const pg_result *executed)
{
    auto ok = [](const pg_result *r) {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    };
    if (use.prepare && !ok(prepared)) {
        forget(key);
        return;
    }
    if (outdated(executed)) {
        forget(key);
        m_dropped << use.name;
    }
}

bool PgStatementCache::outdated(const pg_result *executed)
{
    const char *state = executed ? PQresultErrorField(executed, PG_DIAG_SQLSTATE) : nullptr;
    // "Feature not supported" from a statement that ran before: its cached
    // plan no longer fits (the message is in the server's language).
    return state && std::strcmp(state, "0A000") == 0;
}

QList<QByteArray> PgStatementCache::takeDropped()
{
    QList<QByteArray> out;
    out.swap(m_dropped);
    return out;
}

void PgStatementCache::follow(pg_conn *connection)
{
    const int backend = connection ? PQbackendPID(connection) : 0;
    if (backend == m_backend)
        return;
    m_backend = backend;
    m_order.clear();
    m_byKey.clear();
    m_dropped.clear();
}
