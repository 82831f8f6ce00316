/*
 * Builds and applies the PostgreSQL rights that confine a session's statements to one user and
 * that user's companies. Set-up creates a login role, bookkeeping tables, functions that read them
 * with the owner's rights, and row policies that call those functions. At login the owner writes
 * rows under the session's backend process number, and the policies find them through
 * pg_backend_pid(), so the session supplies nothing itself. Set-up must therefore come before a
 * session is registered, and registering before its statements can see company rows. Role and
 * schema names enter the SQL as text, after a pattern check.
 */
#include "server/PgPrivileges.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "server/AuditTrail.h"
#include "server/PgClientSql.h"
#include "server/Schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <libpq-fe.h>

namespace PgPrivileges {
namespace {

// Tables the owner keeps for itself.
const char *const kSessionTable = "GN_SESIO";        // backend process -> user
const char *const kSessionCompanyTable = "GN_SESEM"; // backend process -> companies

QString requirePlain(const QString &name)
{
    // One leading character plus at most 62 more makes 63, the longest identifier PostgreSQL
    // keeps. Capitals are refused because the names go unquoted and the server would fold them to
    // lower case.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid role or schema name: %1").arg(name));
    return name;
}

// Values bind to the "?" marks by position, starting at 0. The returned query stands before its
// first row, so a caller that reads must call next().
QSqlQuery exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    // Statements that create or grant cannot be prepared: they carry no values.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            StatementError::raise(q.lastError().text(), sql);
        return q;
    }
    if (!q.prepare(sql))
        StatementError::raise(q.lastError().text(), sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        StatementError::raise(q.lastError().text(), sql);
    return q;
}

// Commits when the work returns; any exception from it rolls back and travels on unchanged, so
// callers see the original database message.
template <typename F>
void inTransaction(QSqlDatabase &db, F &&work)
{
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
}

} // namespace

// The input and the finished name are both checked. The suffix adds seven characters, so a schema
// name of 56 gives a role of 63, and one of 57 throws.
QString sessionRoleFor(const QString &schema)
{
    return requirePlain(requirePlain(schema) + QStringLiteral("_sesion"));
}

QString viewSchemaFor(const QString &schema)
{
    return requirePlain(requirePlain(schema) + QStringLiteral("_vistas"));
}

// "ventas" gives "ventas_vistas, ventas": an unqualified GN_USUAR resolves to the view, and names
// absent from the first schema fall through to the second.
QString sessionSearchPath(const QString &schema)
{
    return viewSchemaFor(schema) + QStringLiteral(", ") + requirePlain(schema);
}

// The order of the list matters: the functions read the tables created before them, and the view
// and the policies call the functions.
QStringList grantStatements(const QString &schemaName, const QString &roleName)
{
    const QString s = requirePlain(schemaName), r = requirePlain(roleName);
    QStringList out;
    out << QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(s)
        << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r);
    // An existing table is left as it stands by IF NOT EXISTS, so DIR_SESI is added by a separate
    // statement that also reaches tables created without it.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (PID_SESI INTEGER PRIMARY KEY, COD_USUA VARCHAR(8) NOT NULL)")
               .arg(s, QLatin1String(kSessionTable))
        << QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN IF NOT EXISTS DIR_SESI VARCHAR(255)")
               .arg(s, QLatin1String(kSessionTable))
        << QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (PID_SESI INTEGER NOT NULL, COD_EMPR SMALLINT NOT NULL, "
                          "PRIMARY KEY (PID_SESI, COD_EMPR))")
               .arg(s, QLatin1String(kSessionCompanyTable));
    // What the policies read: the rows the owner wrote for this backend.
    const QString definer = QStringLiteral("LANGUAGE sql STABLE SECURITY DEFINER SET search_path = %1, pg_temp").arg(s);
    // array_agg over no rows gives NULL; coalesce turns that into an empty array, so an
    // unregistered backend holds no company. The fixed search_path, with pg_temp last, keeps a
    // caller's temporary tables from standing in for the owner's.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION %1.zelta_empresas_sesion() RETURNS smallint[] %2 AS $f$ "
                          "SELECT coalesce(array_agg(COD_EMPR), '{}'::smallint[]) FROM %1.%3 "
                          "WHERE PID_SESI = pg_catalog.pg_backend_pid() $f$")
               .arg(s, definer, QLatin1String(kSessionCompanyTable))
        << QStringLiteral("CREATE OR REPLACE FUNCTION %1.zelta_usuario_sesion() RETURNS varchar %2 AS $f$ "
                          "SELECT COD_USUA FROM %1.%3 WHERE PID_SESI = pg_catalog.pg_backend_pid() $f$")
               .arg(s, definer, QLatin1String(kSessionTable))
        << QStringLiteral("CREATE OR REPLACE FUNCTION %1.zelta_clave_correo() RETURNS varchar %2 AS $f$ "
                          "SELECT PAS_MBOX FROM %1.GN_USUAR WHERE COD_USUA = %1.zelta_usuario_sesion() $f$")
               .arg(s, definer);
    // PostgreSQL lets PUBLIC execute a new function by default, so that right is taken away before
    // the role alone receives it.
    for (const char *f : {"zelta_empresas_sesion", "zelta_usuario_sesion", "zelta_clave_correo"})
        out << QStringLiteral("REVOKE ALL ON FUNCTION %1.%2() FROM PUBLIC").arg(s, QLatin1String(f))
            << QStringLiteral("GRANT EXECUTE ON FUNCTION %1.%2() TO %3").arg(s, QLatin1String(f), r);

    const QString byCompany = QStringLiteral("COD_EMPR = ANY (%1.zelta_empresas_sesion())").arg(s);
    const QString byUser = QStringLiteral("COD_USUA = %1.zelta_usuario_sesion()").arg(s);
    for (const Schema::Table &t : Schema::tables()) {
        const QString table = s + QLatin1Char('.') + t.name;
        // Starting from no rights makes a second run withdraw a grant that the branches below no
        // longer give.
        out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table, r);
        QString policy;
        if (t.name == QLatin1String("GN_USUAR")) {
            // The session reads the users through the view of the same name
            // in the views' schema, first in its search path: no password
            // hash, and the mailbox secret of its own user only.
            const QString views = viewSchemaFor(s);
            QStringList columns;
            for (const Schema::Column &c : t.columns) {
                if (c.name == QLatin1String("PAS_HASH"))
                    continue;
                // The column keeps its name in the view, but the CASE has no ELSE, so it is NULL
                // on other users' rows.
                columns << (c.name == QLatin1String("PAS_MBOX")
                                ? QStringLiteral("CASE WHEN COD_USUA = %1.zelta_usuario_sesion() THEN PAS_MBOX END "
                                                 "AS PAS_MBOX")
                                      .arg(s)
                                : c.name);
            }
            // The view is dropped and created because CREATE OR REPLACE VIEW cannot remove or
            // reorder columns. Dropping it loses its grant, hence the new GRANT SELECT. It reads
            // the table with its owner's rights, so the role needs none on the table.
            out << QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(views)
                << QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(views)
                << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(views, r)
                << QStringLiteral("DROP VIEW IF EXISTS %1.GN_USUAR").arg(views)
                << QStringLiteral("CREATE VIEW %1.GN_USUAR AS SELECT %2 FROM %3")
                       .arg(views, columns.join(QStringLiteral(", ")), table)
                << QStringLiteral("GRANT SELECT ON %1.GN_USUAR TO %2").arg(views, r);
        } else if (t.name == QLatin1String("GN_UEMPR") || t.name == QLatin1String("GN_UPROG")) {
            out << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, r);
            // Setting the policy here keeps the company rule below from applying: users see their
            // own rows in these tables for whatever company.
            policy = byUser;
        } else if (t.name == QLatin1String("GN_LOGBO")) {
            out << QStringLiteral("GRANT SELECT, INSERT ON %1 TO %2").arg(table, r);
        } else if (t.name == QLatin1String("GN_CORMT") || t.name == QLatin1String(AuditTrail::kTable)) {
            // The history takes rows only from the owner's trigger function.
            out << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, r);
        } else {
            out << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, r);
        }
        const Schema::Column *company = Schema::column(t, QStringLiteral("COD_EMPR"));
        // A required COD_EMPR must be among the session's companies; with companies 1 and 3, a row
        // of 2 is hidden. Where the column is optional, rows with NULL belong to no company and
        // stay visible. Tables without the column get no policy.
        if (policy.isEmpty() && company && t.name != QLatin1String("GN_USUAR"))
            policy = company->required ? byCompany : QStringLiteral("(COD_EMPR IS NULL OR %1)").arg(byCompany);
        if (policy.isEmpty())
            continue;
        // USING filters the rows that are read, updated or deleted, and WITH CHECK tests those
        // written, so an update cannot move a row to a company the session lacks. The table's
        // owner is exempt unless row security is forced.
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table)
            << QStringLiteral("DROP POLICY IF EXISTS zelta_sesion ON %1").arg(table)
            << QStringLiteral("CREATE POLICY zelta_sesion ON %1 TO %2 USING (%3) WITH CHECK (%3)").arg(table, r, policy);
    }
    out << AuditTrail::postgresStatements(s);
    // ALL SEQUENCES covers only those that exist when it runs, so a sequence added later needs
    // another run.
    out << QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r);
    return out;
}

void setUp(QSqlDatabase &owner, const QString &schema, const QString &sessionRole)
{
    // Built before the transaction opens, so a name that fails the check throws with nothing
    // begun.
    const QStringList grants = grantStatements(schema, sessionRole);
    inTransaction(owner, [&] {
        QSqlQuery exists = exec(owner, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {sessionRole});
        // The role must exist before the grants name it. CREATE ROLE is transactional in
        // PostgreSQL, so a failing grant undoes it too.
        if (!exists.next())
            exec(owner, QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT "
                                       "NOREPLICATION NOBYPASSRLS")
                            .arg(requirePlain(sessionRole)));
        for (const QString &sql : grants)
            exec(owner, sql);
    });
}

void setSessionPassword(QSqlDatabase &owner, const QString &sessionRole, const QString &password)
{
    PGconn *c = PgClientSql::connectionOf(owner);
    if (!c)
        throw EDatabaseError(QStringLiteral("The owner's connection is not PostgreSQL's"));
    const QByteArray role = requirePlain(sessionRole).toUtf8();
    // libpq computes the verifier on this side, so the password itself is never in the statement.
    // ALTER ROLE takes no bound values, hence the escaped literal below.
    char *verifier = PQencryptPasswordConn(c, password.toUtf8().constData(), role.constData(), "scram-sha-256");
    if (!verifier)
        throw EDatabaseError(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    char *literal = PQescapeLiteral(c, verifier, std::strlen(verifier));
    // Both strings are allocated by libpq and must go back through PQfreemem; this one is released
    // before the check, so the throw leaks nothing.
    PQfreemem(verifier);
    if (!literal)
        throw EDatabaseError(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    const QString sql = QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(QString::fromUtf8(role), QString::fromUtf8(literal));
    PQfreemem(literal);
    exec(owner, sql);
}

void registerSession(QSqlDatabase &owner, int pid, const QString &user, const QList<int> &companies,
                     const QString &address)
{
    inTransaction(owner, [&] {
        // Process numbers are reused, so rows left by an earlier backend would give this one their
        // companies or break the primary key. The table names carry no schema: the owner's search
        // path must lead to it.
        exec(owner, QStringLiteral("DELETE FROM %1 WHERE PID_SESI = ?").arg(QLatin1String(kSessionCompanyTable)), {pid});
        exec(owner, QStringLiteral("DELETE FROM %1 WHERE PID_SESI = ?").arg(QLatin1String(kSessionTable)), {pid});
        // An empty address is stored as NULL, and a longer one is cut to the 255 characters
        // DIR_SESI holds.
        exec(owner,
             QStringLiteral("INSERT INTO %1 (PID_SESI, COD_USUA, DIR_SESI) VALUES (?, ?, ?)").arg(QLatin1String(kSessionTable)),
             {pid, user, address.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(address.left(255))});
        // A company listed twice breaks the primary key and rolls the whole registration back. An
        // empty list registers the user with no company.
        for (int company : companies)
            exec(owner,
                 QStringLiteral("INSERT INTO %1 (PID_SESI, COD_EMPR) VALUES (?, ?)").arg(QLatin1String(kSessionCompanyTable)),
                 {pid, company});
    });
}

// Deleting both sets of rows in one transaction means no other connection sees a user without the
// companies or the reverse. A number with no rows is no error.
void endSession(QSqlDatabase &owner, int pid)
{
    inTransaction(owner, [&] {
        exec(owner, QStringLiteral("DELETE FROM %1 WHERE PID_SESI = ?").arg(QLatin1String(kSessionCompanyTable)), {pid});
        exec(owner, QStringLiteral("DELETE FROM %1 WHERE PID_SESI = ?").arg(QLatin1String(kSessionTable)), {pid});
    });
}

int backendPid(const QSqlDatabase &db)
{
    PGconn *c = PgClientSql::connectionOf(db);
    return c ? PQbackendPID(c) : 0;
}

} // namespace PgPrivileges
