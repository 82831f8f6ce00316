#pragma once
// The SQL work of the server's methods and providers that does not depend on
// the client contract: running one client statement safely with typed
// parameters, the server time, sequence numbers, statements sent for
// execution, and the loading of a union's associates.

#include "server/SqlDialect.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace PgClientSql {
struct SessionSettings;
}

namespace ServerSql {

// Named parameter values, as a client sends them.
using Params = QList<QPair<QString, QVariant>>;

// Throws EDatabaseError when the text holds control characters outside its
// literals (CommandText.h) or more than one statement: a ";" outside quoted
// text, quoted names and comments must only be followed by blanks or
// comments.
void requireSingleStatement(const QString &sql);
// The names after a colon in the text (outside quotes and comments; "::"
// casts are not names), in order of first appearance, upper case.
QStringList parameterNames(const QString &sql);

// The text with each parameter name replaced by "$n", n numbering the names
// in order of first appearance (the same name, the same number); `names`
// gets those names, upper case.
QString numberedParameters(const QString &sql, QStringList &names);
// The value of the parameter `name` among the client's values (by name,
// ignoring case and a leading colon; null when none is given), typed by
// `typedValue`.
QVariant valueFor(const QString &name, const Params &params);

// A parameter's value as the database must see it, by the prefix of its name:
// PSM_ and PIN_ integers, PFL_ floating point, PST_ text (a number passed for
// a text parameter becomes its plain decimal text, so a contract number sent
// as 12 matches the text '12'). Date-times become the canonical date text.
// Any other name keeps its value. Throws EConvertError for a value that is
// not of the prefix's kind.
QVariant typedValue(const QString &name, const QVariant &value);

// Prepares the statement (one statement only), binds the parameters that the
// text names (by name, ignoring case; a name without a value binds null) and
// executes it. The query is forward-only. Throws EDatabaseError with the
// database's message.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const Params &params = {});

// The database server's current local date and time (seconds precision).
QDateTime serverTime(QSqlDatabase &db);

// The next free number of an integer column, counted in GN_CORMT for
// (company, table, column): the counter moves on by one and the new value is
// returned; without a counter row one is created from the column's maximum.
// Returns -1, leaving the counter as it was, when the number is already used
// in the table. Table and column must be of the schema (EDatabaseError
// otherwise).
int nextNumber(QSqlDatabase &db, int company, const QString &table, const QString &column);

struct ExecResult {
    int status = 0; // 0 done, 1 failed
    QString message;
};
// Runs the statements of the array in one transaction. Each element is a
// statement; a statement that names a parameter (":P_ACT_HORA", ":ACTHORA")
// takes the next element as its value. Only INSERT, UPDATE and DELETE are
// accepted, one statement per element; "DELETE <table> WHERE ..." is run as
// "DELETE FROM <table> WHERE ...". Any failure rolls everything back.
// `guard`, when given, tells why a statement may not run (empty: it may);
// a refused statement fails the whole array with that message before any
// statement runs.
// On PostgreSQL, `pg` names the session's settings and the statements go
// through PgClientSql (one statement per request by the protocol).
ExecResult executeStatements(QSqlDatabase &db, const QVariantList &statements,
                             const std::function<QString(const QString &sql)> &guard = {},
                             const PgClientSql::SessionSettings *pg = nullptr);

struct LoadResult {
    bool ok = false;
    QString message;
    int added = 0;         // associates inserted
    int withoutBranch = 0; // members whose contract matches no branch's section
};
// Adds as associates of the union (company, union number) the employees with
// an active contract ("A") registered with the entity `entity` under the types
// SIN, COR, CPS, CPP or INT, each in the regional branch whose section is the
// first section-capable node of the contract's tree (in node order) that the
// contract's position matches. An employee who is already an associate of the
// union is never added again, and an employee is added once even with several
// matching contracts (the lowest contract number). One transaction.
LoadResult loadAssociates(QSqlDatabase &db, int company, int entity, int unionNumber, const QString &user);

} // namespace ServerSql
