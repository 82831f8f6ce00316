#pragma once
// Stops a session's database work from another thread, for good: `cancel`
// asks PostgreSQL to cancel the statement each watched connection runs
// (libpq's cancel request) and interrupts SQLite's, and from then on
// `cancelled` is true, so that the session's work stops before its next
// statement instead of going on (an apply rolls back).
//
// The session's own thread names the connections it works on (`watch`, after
// opening them) and forgets them before it closes them; `cancel` may come
// from any thread at any time.

#include <QSqlDatabase>

#include <atomic>
#include <mutex>
#include <vector>

struct pg_cancel;
struct sqlite3;

class StatementCancel {
public:
    StatementCancel() = default;
    ~StatementCancel();
    StatementCancel(const StatementCancel &) = delete;
    StatementCancel &operator=(const StatementCancel &) = delete;

    // Adds an open connection (PostgreSQL or SQLite; others are left alone).
    void watch(const QSqlDatabase &db);
    // Forgets every connection.
    void forget();

    void cancel() noexcept;
    bool cancelled() const noexcept { return m_cancelled.load(); }

private:
    std::mutex m_mutex;
    std::vector<pg_cancel *> m_postgres;
    std::vector<sqlite3 *> m_sqlite;
    std::atomic<bool> m_cancelled{false};
};
