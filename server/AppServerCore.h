#pragma once
// The application server for one client session over one database
// connection: the providers, the methods and the session's state. Every call
// that fails raises Exception (or a subclass) with the server's text and
// leaves the server ready for the next call.

#include "data/AppServer.h"
#include "server/Interruptible.h"
#include "server/ServerSettings.h"
#include "server/Sessions.h"
#include "server/SqlDialect.h"
#include "server/StatementCancel.h"

#include <QSqlDatabase>
#include <functional>
#include <memory>

namespace DeltaApply {
class ECommitInDoubt;
}

class AppServerCore : public IAppServer, public Interruptible {
public:
    // Opens the owner's connection again, as the first one was opened.
    using Connector = std::function<QSqlDatabase()>;
    // Told false when the session finds its database connection lost or
    // cannot open it again, true when it has opened it again.
    using LinkObserver = std::function<void(bool reachable)>;

    // Takes over the open connection and closes it when destroyed. On
    // PostgreSQL the session's statement_timeout is set from the limits, and
    // the connection serves the login and the server's bookkeeping with the
    // rights of its role (the schema's owner), while the session's reads,
    // applies and statements run on a second connection, logged in as the
    // schema's session role (PgSessionConnection.h), when the owner may
    // create it.
    //
    // With a connector, a session whose PostgreSQL connections the database
    // closed (a restart, a terminated backend) opens them again at its next
    // call, logged in as before (the session's record for row-level security
    // written again): the call in flight when they broke fails with a plain
    // message, and an apply whose commit's answer was lost is answered by
    // what the database holds.
    explicit AppServerCore(QSqlDatabase db, ServerLimits limits = {}, Connector reconnect = {});
    ~AppServerCore() override;
    AppServerCore(const AppServerCore &) = delete;
    AppServerCore &operator=(const AppServerCore &) = delete;

    // A core on the database the settings name.
    static std::unique_ptr<AppServerCore> open(const ServerSettings &settings);

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override;
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override;
    Variant Call(const QString &method, VariantArray &args) override;

    // From any thread: cancels the statement running and fails every later
    // call (the server stops).
    void interrupt() noexcept override;
    void setLinkObserver(LinkObserver observer) { m_observer = std::move(observer); }

    const Session &session() const { return m_session; }
    QSqlDatabase &database() { return m_db; }
    // The connection the session's own statements run on.
    QSqlDatabase &sessionDatabase() { return m_sessionDb.isValid() ? m_sessionDb : m_db; }

private:
    void requireLogin(const QString &what) const;
    // Records who works on the session connection (PostgreSQL's row-level
    // security reads it), or forgets it.
    void recordSession();
    DataPacket readRecords(const QString &provider, const QString &commandText, const ParamList &params);
    // The history provider's rows for the session's companies.
    DataPacket readHistory(const ParamList &params);
    // The session connection as the owner's connection gives it, or none.
    void openSessionConnection();
    // Runs a call: the connections opened again first when they were lost,
    // a failure on a connection found broken told in plain words.
    template <class Work>
    auto guarded(Work &&work) -> decltype(work());
    bool linkBroken() const;
    void linkLost();
    void restoreConnections();
    ReconcileErrors resolveCommit(const DeltaApply::ECommitInDoubt &doubt);
    void closeConnections();

    QSqlDatabase m_db;
    QSqlDatabase m_sessionDb; // invalid: m_db serves the session too
    Engine m_engine;
    ServerLimits m_limits;
    Session m_session;
    Connector m_reconnect;
    LinkObserver m_observer;
    bool m_hadSessionConnection = false;
    bool m_lost = false;   // the connections are to be opened again
    StatementCancel m_cancel;
};
