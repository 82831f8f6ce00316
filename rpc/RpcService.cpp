#include "rpc/RpcService.h"

#include "platform/Exceptions.h"
#include "rpc/RpcProtocol.h"
#include "rpc/WireConvert.h"

#include "appserver.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/health_check_service_interface.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using grpc::ServerContext;
using grpc::Status;
using grpc::StatusCode;

// The thread of one session: it makes the session's IAppServer, runs its
// calls one at a time and destroys it, so the server's database connection
// is only ever used from the thread that opened it.
class SessionWorker {
public:
    explicit SessionWorker(const AppServerFactory &factory)
    {
        std::promise<void> ready;
        std::future<void> made = ready.get_future();
        m_thread = std::thread([this, &factory, &ready] {
            try {
                m_server = factory();
                if (!m_server)
                    throw Exception(QStringLiteral("The application server could not be created"));
            } catch (...) {
                ready.set_exception(std::current_exception());
                return;
            }
            ready.set_value();
            loop();
        });
        try {
            made.get();
        } catch (...) {
            m_thread.join();
            throw;
        }
    }

    ~SessionWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Runs f(server) on the session's thread and returns its result (or
    // raises its exception) here.
    template <class F>
    auto run(F &&f) -> decltype(f(std::declval<IAppServer &>()))
    {
        using R = decltype(f(std::declval<IAppServer &>()));
        std::packaged_task<R()> task([this, &f] { return f(*m_server); });
        std::future<R> result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.emplace_back([&task] { task(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
        m_server.reset();
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<IAppServer> m_server;
};

// A conversion error raised by the server's own work is the server's answer,
// not a malformed request: it travels with its class letter and status
// UNKNOWN, like every other error of the server.
class ServerConvertError : public Exception {
public:
    using Exception::Exception;
    char kind() const override { return 'C'; }
};

template <class F>
auto runOnServer(SessionWorker &worker, F &&f)
{
    try {
        return worker.run(std::forward<F>(f));
    } catch (const EConvertError &e) {
        throw ServerConvertError(e.message());
    }
}

struct Session {
    int id = 0;
    std::string peer;
    std::unique_ptr<SessionWorker> worker;
    std::atomic<qint64> lastUsed{0};
};

qint64 nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Client-given names as they may appear in the log: printable, bounded.
QString logName(const std::string &raw)
{
    QString name = QString::fromUtf8(raw.data(), qsizetype(std::min<std::size_t>(raw.size(), 64)));
    for (QChar &c : name)
        if (!c.isPrint() || c.isSpace())
            c = QLatin1Char('?');
    return name.isEmpty() ? QStringLiteral("-") : name;
}

QString normalGuid(QString guid)
{
    guid = guid.trimmed().toUpper();
    if (guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')))
        guid = guid.mid(1, guid.size() - 2);
    return guid;
}

Status failure(ServerContext *context, StatusCode code, const QString &message, char kind = 'G')
{
    context->AddTrailingMetadata(RpcProtocol::kErrorKindKey, std::string(1, kind));
    return Status(code, message.toStdString());
}

} // namespace

struct RpcService::Impl final : zelta::rpc::AppServer::Service {
    AppServerFactory factory;
    RpcServiceOptions options;
    std::unique_ptr<grpc::Server> server;
    int boundPort = 0;
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool isStopped = false;

    mutable std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    int lastSessionId = 0;

    void log(const QString &line) const
    {
        if (options.log)
            options.log(line);
        else
            qInfo().noquote() << line;
    }

    void logRequest(ServerContext *context, const char *call, const std::string &target, int session,
                    const QElapsedTimer &timer, const char *outcome) const
    {
        log(QStringLiteral("%1 %2 %3 session %4 %5 ms %6")
                .arg(QString::fromStdString(context->peer()), QLatin1String(call), logName(target))
                .arg(session)
                .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1)
                .arg(QLatin1String(outcome)));
    }

    // Which of the client's names does not match the class served; empty when
    // the client asks for this class.
    QString classRefusal(const zelta::rpc::ActivateRequest &request) const
    {
        const QString name = QString::fromStdString(request.server_name()).trimmed();
        const QString guid = QString::fromStdString(request.server_guid());
        if (name.isEmpty() && normalGuid(guid).isEmpty())
            return QStringLiteral("Class not registered: no ServerName or ServerGUID given");
        if (!name.isEmpty() && name.compare(options.serverName, Qt::CaseInsensitive) != 0)
            return QStringLiteral("Class not registered: %1 (this application server serves %2)")
                .arg(logName(request.server_name()), options.serverName);
        if (!normalGuid(guid).isEmpty() && normalGuid(guid) != normalGuid(options.serverGuid))
            return QStringLiteral("Class not registered: %1 (this application server serves %2)")
                .arg(logName(request.server_guid()), options.serverGuid);
        return QString();
    }

    void endIdleSessions()
    {
        std::vector<std::shared_ptr<Session>> ended;
        {
            std::lock_guard lock(sessionsMutex);
            const qint64 limit = nowSeconds() - options.sessionIdleSeconds;
            for (auto it = sessions.begin(); it != sessions.end();) {
                if (it->second->lastUsed.load() < limit) {
                    ended.push_back(std::move(it->second));
                    it = sessions.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Workers are joined here, outside the lock.
    }

    Status Activate(ServerContext *context, const zelta::rpc::ActivateRequest *request,
                    zelta::rpc::ActivateReply *reply) override
    {
        QElapsedTimer timer;
        timer.start();
        const std::string &target = request->server_name().empty() ? request->server_guid() : request->server_name();
        const QString refusal = classRefusal(*request);
        if (!refusal.isEmpty()) {
            logRequest(context, "Activate", target, 0, timer, "refused");
            return failure(context, StatusCode::NOT_FOUND, refusal);
        }
        endIdleSessions();
        auto session = std::make_shared<Session>();
        try {
            session->worker = std::make_unique<SessionWorker>(factory);
        } catch (const Exception &e) {
            logRequest(context, "Activate", target, 0, timer, "error");
            return failure(context, StatusCode::FAILED_PRECONDITION, e.message(), e.kind());
        } catch (const std::exception &e) {
            logRequest(context, "Activate", target, 0, timer, "error");
            return failure(context, StatusCode::INTERNAL, QString::fromUtf8(e.what()));
        }
        session->peer = context->peer();
        session->lastUsed = nowSeconds();
        std::string token(32, '\0');
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(token.data()),
                                             reinterpret_cast<quint32 *>(token.data() + token.size()));
        {
            std::lock_guard lock(sessionsMutex);
            session->id = ++lastSessionId;
            sessions.emplace(token, session);
        }
        reply->set_session(token);
        reply->set_server_name(options.serverName.toStdString());
        reply->set_server_guid(options.serverGuid.toStdString());
        logRequest(context, "Activate", target, session->id, timer, "ok");
        return Status::OK;
    }

    // Finds the caller's session, runs `work` on it and logs the request.
    // `work` gets the session's server and returns the reply's status.
    template <class Work>
    Status serve(ServerContext *context, const char *call, const std::string &target, const std::string &token,
                 Work &&work)
    {
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<Session> session;
        {
            std::lock_guard lock(sessionsMutex);
            const auto it = sessions.find(token);
            if (it != sessions.end())
                session = it->second;
        }
        if (!session) {
            logRequest(context, call, target, 0, timer, "refused");
            return failure(context, StatusCode::UNAUTHENTICATED,
                           QStringLiteral("No session with the application server: the session is unknown or has "
                                          "expired"));
        }
        if (session->peer != context->peer()) {
            logRequest(context, call, target, session->id, timer, "refused");
            return failure(context, StatusCode::PERMISSION_DENIED,
                           QStringLiteral("The session belongs to another connection"));
        }
        session->lastUsed = nowSeconds();
        const char *outcome = "ok";
        Status status;
        try {
            status = work(*session->worker);
        } catch (const EConvertError &e) {
            // The request itself did not read as a valid message.
            outcome = "invalid";
            status = failure(context, StatusCode::INVALID_ARGUMENT, e.message(), e.kind());
        } catch (const Exception &e) {
            outcome = "error";
            status = failure(context, StatusCode::UNKNOWN, e.message(), e.kind());
        } catch (const std::exception &e) {
            outcome = "error";
            status = failure(context, StatusCode::INTERNAL, QString::fromUtf8(e.what()));
        }
        session->lastUsed = nowSeconds();
        logRequest(context, call, target, session->id, timer, outcome);
        return status;
    }

    Status GetRecords(ServerContext *context, const zelta::rpc::GetRecordsRequest *request,
                      zelta::rpc::GetRecordsReply *reply) override
    {
        return serve(context, "GetRecords", request->provider(), request->session(), [&](SessionWorker &worker) {
            const ParamList params = WireConvert::readParams(request->params(), request->param_values());
            const QString provider = QString::fromStdString(request->provider());
            const QString command = QString::fromStdString(request->command_text());
            const DataPacket packet = runOnServer(worker, [&](IAppServer &s) {
                return s.GetRecords(provider, command, params);
            });
            WireConvert::writePacket(packet, *reply->mutable_packet());
            return Status::OK;
        });
    }

    Status ApplyUpdates(ServerContext *context, const zelta::rpc::ApplyUpdatesRequest *request,
                        zelta::rpc::ApplyUpdatesReply *reply) override
    {
        return serve(context, "ApplyUpdates", request->provider(), request->session(), [&](SessionWorker &worker) {
            const Delta delta = WireConvert::readDelta(request->delta());
            const QString provider = QString::fromStdString(request->provider());
            const QString command = QString::fromStdString(request->command_text());
            const int maxErrors = request->max_errors();
            const ReconcileErrors errors = runOnServer(worker, [&](IAppServer &s) {
                return s.ApplyUpdates(provider, command, delta, maxErrors);
            });
            WireConvert::writeErrors(errors, *reply->mutable_errors());
            return Status::OK;
        });
    }

    Status Call(ServerContext *context, const zelta::rpc::CallRequest *request, zelta::rpc::CallReply *reply) override
    {
        return serve(context, "Call", request->method(), request->session(), [&](SessionWorker &worker) {
            VariantArray args = WireConvert::readValues(request->args());
            const QString method = QString::fromStdString(request->method());
            const Variant result = runOnServer(worker, [&](IAppServer &s) { return s.Call(method, args); });
            WireConvert::writeValues(&result, 1, *reply->mutable_result());
            WireConvert::writeValues(args, *reply->mutable_args());
            return Status::OK;
        });
    }

};

RpcService::RpcService(AppServerFactory factory, RpcServiceOptions options) : d(std::make_unique<Impl>())
{
    d->factory = std::move(factory);
    d->options = std::move(options);
}

RpcService::~RpcService()
{
    stop();
}

int RpcService::start(const QString &address, const TlsIdentity &tls)
{
    if (d->server)
        throw Exception(QStringLiteral("The application server is already listening"));
    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (tls.enabled()) {
        if (tls.certificatePem.isEmpty() || tls.privateKeyPem.isEmpty())
            throw Exception(QStringLiteral("TLS needs both a certificate and its private key"));
        grpc::SslServerCredentialsOptions ssl;
        ssl.pem_key_cert_pairs.push_back({tls.privateKeyPem.toStdString(), tls.certificatePem.toStdString()});
        credentials = grpc::SslServerCredentials(ssl);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }
    // The standard health service, for proxies and monitoring (setServing).
    grpc::EnableDefaultHealthCheckService(true);
    grpc::ServerBuilder builder;
    // A port another process listens on is refused, not shared with it.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address.toStdString(), credentials, &d->boundPort);
    builder.RegisterService(d.get());
    builder.SetMaxReceiveMessageSize(d->options.maxRequestBytes);
    builder.SetMaxSendMessageSize(-1);
    d->server = builder.BuildAndStart();
    if (!d->server || d->boundPort == 0) {
        d->server.reset();
        throw Exception(QStringLiteral("El servidor de aplicaciones no puede escuchar en %1: otro programa usa ese "
                                       "puerto, o la dirección no es de esta máquina. Elija otro puerto o detenga "
                                       "el programa que lo usa.")
                            .arg(address));
    }
    {
        std::lock_guard lock(d->stopMutex);
        d->isStopped = false;
    }
    return d->boundPort;
}

int RpcService::port() const
{
    return d->boundPort;
}

void RpcService::stop()
{
    if (d->server) {
        d->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        d->server->Wait();
        d->server.reset();
    }
    std::map<std::string, std::shared_ptr<Session>> ended;
    {
        std::lock_guard lock(d->sessionsMutex);
        ended.swap(d->sessions);
    }
    ended.clear();
    {
        std::lock_guard lock(d->stopMutex);
        d->isStopped = true;
    }
    d->stopped.notify_all();
}

void RpcService::wait()
{
    std::unique_lock lock(d->stopMutex);
    d->stopped.wait(lock, [this] { return d->isStopped; });
}

void RpcService::setServing(bool serving)
{
    if (d->server && d->server->GetHealthCheckService())
        d->server->GetHealthCheckService()->SetServingStatus(serving);
}

int RpcService::sessionCount() const
{
    std::lock_guard lock(d->sessionsMutex);
    return int(d->sessions.size());
}
