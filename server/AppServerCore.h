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
    // PostgreSQL the session's statement_timeout is set from the limits.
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

private:
    void requireLogin(const QString &what) const;

    QSqlDatabase m_db;
    Engine m_engine;
    ServerLimits m_limits;
    Session m_session;
};
