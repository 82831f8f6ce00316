#pragma once
// What a client's statement may touch on the embedded engine, enforced by
// SQLite itself while it compiles the statement (its authorizer), and whether
// a compiled statement only reads.
//
// Every connection the server opens carries the authorizer; it judges only
// while a client's text is being compiled and run (`ClientTextScope`, on the
// calling thread), so the server's own work (the login reading the password
// hash, set-up, transactions) is never refused. For a client's text:
//   - GN_USUAR.PAS_HASH reads as null, whatever the expression (the mailbox
//     secret PAS_MBOX stays readable: the alert mail reads its own user's,
//     and an authorizer cannot tell rows apart);
//   - the users, their companies and their rights (GN_USUAR, GN_UEMPR,
//     GN_UPROG) are never changed;
//   - GN_LOGBO takes new rows and keeps them: no update, no delete;
//   - the server's history (GN_HISTO) takes rows only from its own triggers
//     and is neither read, changed nor deleted by the text itself; the
//     connection's session table of those triggers (ZELTA_SESION) is never
//     written;
//   - no schema change, ATTACH, DETACH, PRAGMA, transaction or savepoint,
//     and no extension loading.

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

namespace SqliteGuard {

// The authorizer's answer for one action of a client's text, by SQLite's
// action code and its two detail arguments (table and column, pragma name,
// function name; null allowed) and the trigger the action runs in (null
// outside one): SQLITE_OK, SQLITE_IGNORE or SQLITE_DENY.
int decide(int action, const char *detail1, const char *detail2, const char *trigger = nullptr);

// Installs the authorizer on an open SQLite connection (nothing for another
// driver).
void install(QSqlDatabase &db);

// While alive, statements compiled and run on this thread are a client's
// text, judged by `decide`.
class ClientTextScope {
public:
    ClientTextScope();
    ~ClientTextScope();
    ClientTextScope(const ClientTextScope &) = delete;
    ClientTextScope &operator=(const ClientTextScope &) = delete;

private:
    bool m_outer;
};

// Whether the prepared statement of an SQLite query leaves the database as it
// is (sqlite3_stmt_readonly). True for a query of another driver.
bool preparedReadsOnly(const QSqlQuery &query);

} // namespace SqliteGuard
