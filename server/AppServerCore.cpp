/*
 * Serves one client session: reads through providers, applies of changed rows and method calls.
 * Their database work runs through one wrapper, which refuses cancelled sessions, reopens lost
 * PostgreSQL connections first and reports a link broken midway in plain words. Client statements
 * run on the session connection when there is one, while the owner's connection keeps the
 * session's record and answers for doubtful commits. The lost flag links one call to the next: it
 * is set when a break is noticed and cleared only by a complete reopen.
 */
#include "server/AppServerCore.h"

#include "platform/Exceptions.h"
#include "server/AuditTrail.h"
#include "server/ConnectionLoss.h"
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

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcCore, "zelta.server.core")

namespace {

// An unknown name raises here, so callers get a reference and need no null check of their own.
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

// The engine is read from m_db, because the parameter has been moved from by then; m_db must
// therefore stay declared before m_engine.
AppServerCore::AppServerCore(QSqlDatabase db, ServerLimits limits, Connector reconnect)
    : m_db(std::move(db)), m_engine(SqlDialect::engineOf(m_db)), m_limits(limits), m_reconnect(std::move(reconnect))
{
    m_session.id = Session::nextId();
    // The destructor does not run for an object whose constructor throws, so the connections taken
    // over are closed here before the exception goes on.
    try {
        openSessionConnection();
    } catch (...) {
        closeConnections();
        throw;
    }
    // Kept for restoreConnections, which must bring back the same arrangement of connections.
    m_hadSessionConnection = m_sessionDb.isValid();
}

AppServerCore::~AppServerCore()
{
    // Both connections are needed here, the session one to tell its backend process and the
    // owner's to end the record, so this comes before the closing. A lost link is not tried.
    if (m_sessionDb.isValid() && !m_lost) {
        try {
            PgPrivileges::endSession(m_db, PgPrivileges::backendPid(m_sessionDb));
        } catch (const Exception &) {
            // A record left behind is replaced when a session connection on
            // the same backend process logs in, and no other role may use it.
        }
    }
    closeConnections();
}

void AppServerCore::openSessionConnection()
{
    if (m_engine == Engine::Postgres) {
        QSqlQuery q(m_db);
        // A negative limit is sent as 0, which PostgreSQL takes as no timeout.
        if (!q.exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, m_limits.statementTimeoutMs))))
            throw EDatabaseError(q.lastError().text());
        m_sessionDb = PgSessionConnection::open(m_db, m_limits.statementTimeoutMs);
    }
    // Either connection may be the one running a statement when interrupt() comes, so both are
    // watched.
    m_cancel.watch(m_db);
    if (m_sessionDb.isValid())
        m_cancel.watch(m_sessionDb);
}

void AppServerCore::closeConnections()
{
    // The watch ends before the closing, since interrupt() may come from another thread while the
    // connections go away.
    m_cancel.forget();
    if (m_sessionDb.isValid())
        Database::close(m_sessionDb);
    Database::close(m_db);
}

void AppServerCore::interrupt() noexcept
{
    m_cancel.cancel();
}

// SQLite never counts as broken, so its sessions never enter the reopening. On PostgreSQL m_lost
// keeps the answer true after a failed reopen, whatever the closed connections then report.
bool AppServerCore::linkBroken() const
{
    return m_engine == Engine::Postgres &&
           (m_lost || ConnectionLoss::broken(m_db) || (m_sessionDb.isValid() && ConnectionLoss::broken(m_sessionDb)));
}

// Repeated calls for the same loss log it once, but tell the observer each time.
void AppServerCore::linkLost()
{
    if (!m_lost)
        qCWarning(lcCore, "session %d: the database closed its connection", m_session.id);
    m_lost = true;
    if (m_observer)
        m_observer(false);
}

// All or nothing: either the connections are open and the session recorded, or they are closed and
// ELinkFailure is raised. Callers run linkLost() first, so after a failure m_lost is still set and
// the next call tries again.
void AppServerCore::restoreConnections()
{
    closeConnections();
    try {
        m_db = m_reconnect();
        openSessionConnection();
        // Without this check sessionDatabase() would fall back to m_db, and the client's
        // statements would run with the owner's rights.
        if (m_hadSessionConnection && !m_sessionDb.isValid())
            throw EDatabaseError(QStringLiteral("The session connection could not be opened again"));
        // Who works on the new session connection, for row-level security
        // and the history.
        if (m_session.loggedIn)
            recordSession();
    } catch (const Exception &e) {
        qCWarning(lcCore, "session %d: the database connection cannot be opened again: %s", m_session.id,
                  qPrintable(e.message()));
        // The failure may have come half way, with m_db already open, so whatever was opened is
        // closed again.
        closeConnections();
        if (m_observer)
            m_observer(false);
        throw ConnectionLoss::ELinkFailure(ConnectionLoss::unavailableMessage());
    }
    // Cleared only after the session is recorded, since that step can still fail.
    m_lost = false;
    qCInfo(lcCore, "session %d: database connection opened again", m_session.id);
    if (m_observer)
        m_observer(true);
}

// The work runs at most once per call. A break found beforehand is mended first; one that happens
// during the work is only reported, and the next call reopens the connections.
template <class Work>
auto AppServerCore::guarded(Work &&work) -> decltype(work())
{
    // Asked before the link is looked at, so a session that was interrupted opens no new
    // connections.
    if (m_cancel.cancelled())
        throw ConnectionLoss::ELinkFailure(ConnectionLoss::cancelledMessage());
    if (linkBroken()) {
        linkLost();
        if (!m_reconnect)
            throw ConnectionLoss::ELinkFailure(ConnectionLoss::unavailableMessage());
        restoreConnections();
    }
    try {
        return work();
    } catch (const ConnectionLoss::ELinkFailure &) {
        // Already in plain words. It must not reach the next handler, which would replace the
        // "commit unknown" message of resolveCommit with the one for a lost link.
        throw;
    } catch (const Exception &) {
        // An interrupt makes the running statement fail, so the failure is told as a cancellation
        // and not as a database error.
        if (m_cancel.cancelled())
            throw ConnectionLoss::ELinkFailure(ConnectionLoss::cancelledMessage());
        // On a working link the failure keeps its own type and text, for example that of a missing
        // login.
        if (!linkBroken())
            throw;
        linkLost();
        throw ConnectionLoss::ELinkFailure(ConnectionLoss::lostMessage());
    }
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
    // This also ends the SQLite path, where a session connection is never opened.
    if (!m_sessionDb.isValid())
        return;
    // The process number is that of the session connection, although the record is written through
    // m_db: the history triggers look the user up by the backend that runs the client's statement.
    const int pid = PgPrivileges::backendPid(m_sessionDb);
    if (m_session.loggedIn)
        PgPrivileges::registerSession(m_db, pid, m_session.user, m_session.companies, m_session.clientAddress);
    else
        PgPrivileges::endSession(m_db, pid);
}

std::unique_ptr<AppServerCore> AppServerCore::open(const ServerSettings &settings)
{
    // The connector holds its own copy of the settings, because a reopen can come long after the
    // caller's object is gone.
    return std::make_unique<AppServerCore>(settings.openDatabase(), settings.limits,
                                           [settings] { return settings.openDatabase(); });
}

void AppServerCore::requireLogin(const QString &what) const
{
    if (!m_session.loggedIn)
        throw Exception(QStringLiteral("%1: no session; log in with ProgramLogin first").arg(what));
}

DataPacket AppServerCore::GetRecords(const QString &providerName, const QString &commandText, const ParamList &params)
{
    return guarded([&] { return readRecords(providerName, commandText, params); });
}

DataPacket AppServerCore::readRecords(const QString &providerName, const QString &commandText, const ParamList &params)
{
    requireLogin(providerName);
    const Providers::Provider &p = provider(providerName);
    // The history provider leaves here before the command text is looked at, so a client's text
    // has no effect on it.
    if (p.name == QLatin1String(AuditTrail::kProvider))
        return readHistory(params);
    const QString sql = Providers::readSql(p, commandText, m_limits.maxCommandLength);
    QStringList tables = Providers::tablesNamed(sql);
    // The key table is the provider's own or, when it has none, the only table the text names.
    // With two tables and no provider table it stays empty.
    QString keyTable = p.table;
    if (keyTable.isEmpty() && tables.size() == 1)
        keyTable = tables.first();
    if (!keyTable.isEmpty()) {
        // The key table goes first, once: tables A, B with key table B become B, A. One that the
        // text does not name is added.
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
    // Only the presence of these two names shapes the query; the values travel with the
    // parameters.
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
    // The checks up to the guarded call need no connection, so a refused request does not cause a
    // reopen.
    requireLogin(providerName);
    const Providers::Provider &p = provider(providerName);
    // A limit of 0 means none, and the limit itself is still allowed: with 100, a text of 100
    // characters passes and one of 101 is refused. The row limit below works the same way.
    if (m_limits.maxCommandLength > 0 && commandText.size() > m_limits.maxCommandLength)
        throw EDatabaseError(QStringLiteral("%1: the command text is longer than %2 characters")
                                 .arg(providerName).arg(m_limits.maxCommandLength));
    const QString table = Providers::applyTable(p, commandText);
    if (m_limits.maxDeltaRows > 0 && int(delta.rows.size()) > m_limits.maxDeltaRows)
        throw EDatabaseError(QStringLiteral("%1: more than %2 changed rows in one apply")
                                 .arg(providerName).arg(m_limits.maxDeltaRows));
    // Relies on applyTable returning a table the schema knows.
    const Schema::Table &target = *Schema::table(table);
    const Session &session = m_session;
    DeltaApply::Control control;
    // Given as a question and not as a value, since an interrupt can come from another thread
    // during the apply.
    control.stop = [this] { return m_cancel.cancelled(); };
    // A doubtful commit can be settled only on a new connection, so this needs both PostgreSQL and
    // a connector.
    control.resolveCommit = m_engine == Engine::Postgres && m_reconnect;
    return guarded([&] {
        try {
            return DeltaApply::apply(
                sessionDatabase(), target, delta, maxErrors,
                [&](const DeltaRow &row) {
                    return Rights::rowRefusal(session.rights, session.user, session.companies, target, delta, row);
                },
                control);
        } catch (const DeltaApply::ECommitInDoubt &doubt) {
            // Still inside the guarded work: an ELinkFailure raised here passes unchanged, and a
            // refused commit keeps its database error.
            return resolveCommit(doubt);
        }
    });
}

ReconcileErrors AppServerCore::resolveCommit(const DeltaApply::ECommitInDoubt &doubt)
{
    // A commit refused by the database on a working connection is a plain
    // failure; one whose answer went with the connection is asked about on
    // a new one.
    if (!linkBroken())
        throw EDatabaseError(doubt.message());
    // Marks the loss before the reopen, so a failed attempt leaves the flag set for the next call.
    linkLost();
    try {
        restoreConnections();
    } catch (const Exception &) {
        // The reopen's own message would say only that the database is unavailable; the client
        // must learn that its changes may or may not be stored.
        throw ConnectionLoss::ELinkFailure(ConnectionLoss::commitUnknownMessage());
    }
    switch (ConnectionLoss::outcomeOf(m_db, doubt.transaction())) {
    case ConnectionLoss::Outcome::Committed:
        qCInfo(lcCore, "session %d: an apply whose answer was lost had committed", m_session.id);
        // The errors gathered before the commit are returned as if its answer had arrived.
        return doubt.errors();
    case ConnectionLoss::Outcome::RolledBack:
        // Nothing was stored, so this is told like any other call the break cut short.
        throw ConnectionLoss::ELinkFailure(ConnectionLoss::lostMessage());
    case ConnectionLoss::Outcome::Unknown:
        break;
    }
    throw ConnectionLoss::ELinkFailure(ConnectionLoss::commitUnknownMessage());
}

Variant AppServerCore::Call(const QString &method, VariantArray &args)
{
    return guarded([&] {
        Methods::Context ctx{m_db, m_session, m_limits, sessionDatabase()};
        // Taken before the method runs, because it may log the session in or out.
        const bool wasLoggedIn = m_session.loggedIn;
        const QString user = m_session.user;
        Variant result = Methods::call(ctx, method, args);
        // The name is compared too: a login as user B straight after user A leaves loggedIn true,
        // yet the record must change.
        if (m_session.loggedIn != wasLoggedIn || m_session.user != user)
            recordSession();
        return result;
    });
}
