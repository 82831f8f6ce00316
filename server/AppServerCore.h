#pragma once
// The application server for one client session over one database
// connection: the providers, the methods and the session's state. Every call
// that fails raises Exception (or a subclass) with the server's text and
// leaves the server ready for the next call.

#include "data/AppServer.h"
#include "server/ServerSettings.h"
#include "server/Sessions.h"
#include "server/SqlDialect.h"

#include <QSqlDatabase>
#include <memory>

class AppServerCore : public IAppServer {
public:
    // Takes over the open connection and closes it when destroyed. On
    // PostgreSQL the session's statement_timeout is set from the limits, and
    // the connection serves the login and the server's bookkeeping with the
    // rights of its role (the schema's owner), while the session's reads,
    // applies and statements run on a second connection, logged in as the
    // schema's session role (PgSessionConnection.h), when the owner may
    // create it.
    explicit AppServerCore(QSqlDatabase db, ServerLimits limits = {});
    ~AppServerCore() override;
    AppServerCore(const AppServerCore &) = delete;
    AppServerCore &operator=(const AppServerCore &) = delete;

    // A core on the database the settings name.
    static std::unique_ptr<AppServerCore> open(const ServerSettings &settings);

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override;
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override;
    Variant Call(const QString &method, VariantArray &args) override;

    const Session &session() const { return m_session; }
    QSqlDatabase &database() { return m_db; }
    // The connection the session's own statements run on.
    QSqlDatabase &sessionDatabase() { return m_sessionDb.isValid() ? m_sessionDb : m_db; }

private:
    void requireLogin(const QString &what) const;
    // Records who works on the session connection (PostgreSQL's row-level
    // security reads it), or forgets it.
    void recordSession();
    // The history provider's rows for the session's companies.
    DataPacket readHistory(const ParamList &params);

    QSqlDatabase m_db;
    QSqlDatabase m_sessionDb; // invalid: m_db serves the session too
    Engine m_engine;
    ServerLimits m_limits;
    Session m_session;
};
