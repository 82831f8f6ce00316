/*
 * Lets one thread stop the statements another is running. `watch` records a connection's cancel
 * handle or pointer, `cancel` raises the flag and interrupts each one recorded, and `forget` drops
 * them. The mutex keeps a handle from being freed while `cancel` uses it.
 */
#include "server/StatementCancel.h"

#include "server/PgClientSql.h"

#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

StatementCancel::~StatementCancel()
{
    forget();
}

void StatementCancel::watch(const QSqlDatabase &db)
{
    std::lock_guard lock(m_mutex);
    if (PGconn *c = PgClientSql::connectionOf(db)) {
        if (PGcancel *handle = PQgetCancel(c))
            m_postgres.push_back(handle);
        return;
    }
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
            m_sqlite.push_back(connection);
}

void StatementCancel::forget()
{
    std::lock_guard lock(m_mutex);
    for (PGcancel *handle : m_postgres)
        PQfreeCancel(handle);
    m_postgres.clear();
    // SQLite connections are borrowed pointers, so `forget` must come before they close; the
    // PostgreSQL handles are owned and freed above.
    m_sqlite.clear();
}

void StatementCancel::cancel() noexcept
{
    // The flag first: work that is between two statements sees it before
    // its next one, work inside a statement gets the cancel.
    m_cancelled = true;
    std::lock_guard lock(m_mutex);
    char error[256];
    for (PGcancel *handle : m_postgres)
        PQcancel(handle, error, int(sizeof error));
    for (sqlite3 *connection : m_sqlite)
        sqlite3_interrupt(connection);
}
