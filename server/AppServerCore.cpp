#include "server/AppServerCore.h"

#include "platform/Exceptions.h"
#include "server/AuditTrail.h"
#include "server/DataPackets.h"
#include "server/Database.h"
#include "server/DeltaApply.h"
#include "server/Methods.h"
#include "server/PgClientSql.h"
#include "server/PgPrivileges.h"
#include "server/PgSessionConnection.h"
#include "server/Providers.h"
#include "server/ServerSql.h"
#include "server/SessionRights.h"
#include "server/SqliteRead.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const Providers::Provider &provider(const QString &name)
{
    const Providers::Provider *p = Providers::find(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Provider '%1' not found").arg(name));
    return *p;
}

ServerSql::Params paramsOf(const ParamList &list)
{
    ServerSql::Params out;
    out.reserve(qsizetype(list.size()));
    for (const ParamValue &p : list)
        out.append({p.name, p.value.toQVariant()});
    return out;
}

} // namespace

AppServerCore::AppServerCore(QSqlDatabase db, ServerLimits limits)
    : m_db(std::move(db)), m_engine(SqlDialect::engineOf(m_db)), m_limits(limits)
{
    m_session.id = Session::nextId();
    if (m_engine == Engine::Postgres) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, m_limits.statementTimeoutMs)))) {
            const QString message = q.lastError().text();
            q = QSqlQuery();
            Database::close(m_db);
            throw EDatabaseError(message);
        }
        try {
            m_sessionDb = PgSessionConnection::open(m_db, m_limits.statementTimeoutMs);
        } catch (...) {
            q = QSqlQuery();
            Database::close(m_db);
            throw;
        }
    }
}

AppServerCore::~AppServerCore()
{
    if (m_sessionDb.isValid()) {
        try {
            PgPrivileges::endSession(m_db, PgPrivileges::backendPid(m_sessionDb));
        } catch (const Exception &) {
            // A record left behind is replaced when a session connection on
            // the same backend process logs in, and no other role may use it.
        }
        Database::close(m_sessionDb);
    }
    Database::close(m_db);
}

void AppServerCore::recordSession()
{
    if (m_engine == Engine::Sqlite) {
        // What the history's triggers of this connection record as who and
        // from where.
        if (m_session.loggedIn)
            AuditTrail::setSqliteSession(m_db, m_session.user, m_session.clientAddress);
        else
            AuditTrail::setSqliteSession(m_db, {}, {});
    }
    if (!m_sessionDb.isValid())
        return;
    const int pid = PgPrivileges::backendPid(m_sessionDb);
    if (m_session.loggedIn)
        PgPrivileges::registerSession(m_db, pid, m_session.user, m_session.companies, m_session.clientAddress);
    else
        PgPrivileges::endSession(m_db, pid);
}

std::unique_ptr<AppServerCore> AppServerCore::open(const ServerSettings &settings)
{
    return std::make_unique<AppServerCore>(settings.openDatabase(), settings.limits);
}

void AppServerCore::requireLogin(const QString &what) const
{
    if (!m_session.loggedIn)
        throw Exception(QStringLiteral("%1: no session; log in with ProgramLogin first").arg(what));
}

DataPacket AppServerCore::GetRecords(const QString &providerName, const QString &commandText, const ParamList &params)
{
    requireLogin(providerName);
    const Providers::Provider &p = provider(providerName);
    if (p.name == QLatin1String(AuditTrail::kProvider))
        return readHistory(params);
    const QString sql = Providers::readSql(p, commandText, m_limits.maxCommandLength);
    QStringList tables = Providers::tablesNamed(sql);
    QString keyTable = p.table;
    if (keyTable.isEmpty() && tables.size() == 1)
        keyTable = tables.first();
    if (!keyTable.isEmpty()) {
        tables.removeAll(keyTable);
        tables.prepend(keyTable);
    }

    // Reading never writes: on PostgreSQL the query runs in a read-only
    // transaction of its own (a function called by a SELECT cannot change
    // data either), on SQLite only a statement that reads is run.
    if (m_engine == Engine::Postgres) {
        ServerSql::requireSingleStatement(sql);
        return PgClientSql::read(sessionDatabase(), {sql, paramsOf(params)}, tables, keyTable,
                                 m_limits.maxRowsPerPacket, m_limits.statementTimeoutMs, m_limits.maxBytesPerPacket);
    }
    return SqliteRead::read(m_db, sql, paramsOf(params), tables, keyTable, m_limits.maxRowsPerPacket,
                            m_limits.maxBytesPerPacket, SqliteRead::Origin::Client);
}

DataPacket AppServerCore::readHistory(const ParamList &params)
{
    // The server's own text over the session's companies: on SQLite the
    // authorizer keeps a client's text off the history altogether.
    bool byTable = false, byKey = false;
    for (const ParamValue &v : params) {
        byTable = byTable || v.name.compare(QLatin1String("PST_TAB_HIST"), Qt::CaseInsensitive) == 0;
        byKey = byKey || v.name.compare(QLatin1String("PST_CLA_HIST"), Qt::CaseInsensitive) == 0;
    }
    const QString sql = AuditTrail::historySql(m_session.companies, byTable, byKey);
    const QStringList tables{QString::fromLatin1(AuditTrail::kTable)};
    if (m_engine == Engine::Postgres)
        return PgClientSql::read(sessionDatabase(), {sql, paramsOf(params)}, tables, tables.first(),
                                 m_limits.maxRowsPerPacket, m_limits.statementTimeoutMs, m_limits.maxBytesPerPacket);
    return SqliteRead::read(m_db, sql, paramsOf(params), tables, tables.first(), m_limits.maxRowsPerPacket,
                            m_limits.maxBytesPerPacket, SqliteRead::Origin::Server);
}

ReconcileErrors AppServerCore::ApplyUpdates(const QString &providerName, const QString &commandText,
                                            const Delta &delta, int maxErrors)
{
    requireLogin(providerName);
    const Providers::Provider &p = provider(providerName);
    if (m_limits.maxCommandLength > 0 && commandText.size() > m_limits.maxCommandLength)
        throw EDatabaseError(QStringLiteral("%1: the command text is longer than %2 characters")
                                 .arg(providerName).arg(m_limits.maxCommandLength));
    const QString table = Providers::applyTable(p, commandText);
    if (m_limits.maxDeltaRows > 0 && int(delta.rows.size()) > m_limits.maxDeltaRows)
        throw EDatabaseError(QStringLiteral("%1: more than %2 changed rows in one apply")
                                 .arg(providerName).arg(m_limits.maxDeltaRows));
    const Schema::Table &target = *Schema::table(table);
    const Session &session = m_session;
    return DeltaApply::apply(sessionDatabase(), target, delta, maxErrors, [&](const DeltaRow &row) {
        return Rights::rowRefusal(session.rights, session.user, session.companies, target, delta, row);
    });
}

Variant AppServerCore::Call(const QString &method, VariantArray &args)
{
    Methods::Context ctx{m_db, m_session, m_limits, sessionDatabase()};
    const bool wasLoggedIn = m_session.loggedIn;
    const QString user = m_session.user;
    Variant result = Methods::call(ctx, method, args);
    if (m_session.loggedIn != wasLoggedIn || m_session.user != user)
        recordSession();
    return result;
}
