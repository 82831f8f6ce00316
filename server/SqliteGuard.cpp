#include "server/SqliteGuard.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <cstring>
#include <sqlite3.h>

namespace SqliteGuard {
namespace {

thread_local bool tClientText = false;

// SQLite keeps its memory statistics behind one process-wide mutex, taken on
// every allocation; the daemon's sessions, each on a connection of its own,
// would queue on it. Set before any connection is opened (at load).
[[maybe_unused]] const bool gMemoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

bool is(const char *name, const char *wanted) { return name && sqlite3_stricmp(name, wanted) == 0; }

bool isAccountTable(const char *table)
{
    return is(table, "GN_USUAR") || is(table, "GN_UEMPR") || is(table, "GN_UPROG");
}

bool isHistoryTable(const char *table) { return is(table, "GN_HISTO"); }
bool isAuditSessionTable(const char *table) { return is(table, "ZELTA_SESION"); }

// The history's own triggers, created by the server on its connections (a
// client's text creates none).
bool isHistoryTrigger(const char *trigger) { return trigger && sqlite3_strnicmp(trigger, "zelta_hist_", 11) == 0; }

int authorize(void *, int action, const char *detail1, const char *detail2, const char *, const char *trigger)
{
    return tClientText ? decide(action, detail1, detail2, trigger) : SQLITE_OK;
}

} // namespace

int decide(int action, const char *detail1, const char *detail2, const char *trigger)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (is(detail1, "GN_USUAR") && is(detail2, "PAS_HASH"))
            return SQLITE_IGNORE;
        // The history is read through its provider only, by the server's text.
        if (isHistoryTable(detail1) && !isHistoryTrigger(trigger))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_INSERT:
        if (isHistoryTable(detail1))
            return isHistoryTrigger(trigger) ? SQLITE_OK : SQLITE_DENY;
        return isAccountTable(detail1) || isAuditSessionTable(detail1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return isAccountTable(detail1) || is(detail1, "GN_LOGBO") || isHistoryTable(detail1) ||
                       isAuditSessionTable(detail1)
                   ? SQLITE_DENY
                   : SQLITE_OK;
    case SQLITE_FUNCTION:
        return is(detail2, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    default:
        // Schema changes, ATTACH, DETACH, PRAGMA, transactions, savepoints,
        // ANALYZE, REINDEX and whatever a later SQLite adds.
        return SQLITE_DENY;
    }
}

void install(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_set_authorizer(connection, authorize, nullptr);
}

ClientTextScope::ClientTextScope() : m_outer(tClientText) { tClientText = true; }

ClientTextScope::~ClientTextScope() { tClientText = m_outer; }

bool preparedReadsOnly(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return true;
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    return !statement || sqlite3_stmt_readonly(statement) != 0;
}

} // namespace SqliteGuard
