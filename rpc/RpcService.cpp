#include "rpc/RpcService.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"
#include "rpc/CallsInFlight.h"
#include "rpc/ConnectionAcceptor.h"
#include "rpc/ErrorDisclosure.h"
#include "rpc/InternalError.h"
#include "rpc/LogText.h"
#include "rpc/RpcProtocol.h"
#include "server/ConnectionLoss.h"
#include "server/Interruptible.h"
#include "server/Sessions.h"
#include "rpc/WireConvert.h"

#include "appserver.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/resource_quota.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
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

// The server of a session could not be made (its database refused it): a
// fault of the daemon's, not an answer of the server.
class SessionOpenFailure : public std::runtime_error {
public:
    explicit SessionOpenFailure(const QString &detail) : std::runtime_error(detail.toStdString()) {}
};

// A call of a session whose work was interrupted at the stop.
struct SessionInterrupted {};

// The thread of one session: it makes the session's IAppServer, runs its
// calls one at a time and destroys it, so the server's database connection
// is only ever used from the thread that opened it.
class SessionWorker {
public:
    explicit SessionWorker(AppServerFactory factory) : m_factory(std::move(factory))
    {
        m_thread = std::thread([this] { loop(); });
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
        std::packaged_task<R()> task([this, &f] {
            if (m_interrupted)
                throw SessionInterrupted();
            return f(server());
        });
        std::future<R> result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.emplace_back([&task] { task(); });
        }
        m_wake.notify_one();
        return result.get();
    }

    // Stops the session's work for good (the server stops): the call
    // running is interrupted when the session's server can be (true), and
    // every later call fails at once.
    bool interrupt()
    {
        std::lock_guard lock(m_interruptMutex);
        m_interrupted = true;
        if (!m_interruptible)
            return false;
        m_interruptible->interrupt();
        return true;
    }
    bool interrupted() const { return m_interrupted; }

private:
    // The session's server, made (and its database connection opened) at
    // the session's first call, which is its login: a session that never
    // logs in costs no database connection.
    IAppServer &server()
    {
        if (!m_server) {
            try {
                m_server = m_factory();
            } catch (const Exception &e) {
                throw SessionOpenFailure(e.message());
            }
            if (!m_server)
                throw SessionOpenFailure(QStringLiteral("The application server could not be created"));
            std::lock_guard lock(m_interruptMutex);
            m_interruptible = dynamic_cast<Interruptible *>(m_server.get());
            if (m_interrupted && m_interruptible)
                m_interruptible->interrupt();
        }
        return *m_server;
    }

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
        {
            std::lock_guard lock(m_interruptMutex);
            m_interruptible = nullptr;
        }
        m_server.reset();
    }

    AppServerFactory m_factory;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<IAppServer> m_server;
    std::mutex m_interruptMutex;
    Interruptible *m_interruptible = nullptr;   // m_server, when it can be interrupted
    std::atomic<bool> m_interrupted{false};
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

struct RpcSession {
    int id = 0;
    std::string peer;      // the client's connection (ClientIdentity), which the token is bound to
    std::string address;   // the same without its port
    std::unique_ptr<SessionWorker> worker;
    std::atomic<qint64> lastUsed{0};
    std::atomic<bool> loggedIn{false};   // after a ProgramLogin the server accepted
};

qint64 nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

struct RpcService::Impl final : zelta::rpc::AppServer::WithCallbackMethod_Watch<zelta::rpc::AppServer::Service> {
    // The open Watch of one session. It keeps itself alive until gRPC is
    // done with it; whoever ends it first (the client's cancel, the session's
    // end, the stop) finishes it, once.
    class WatchReactor final : public grpc::ServerWriteReactor<zelta::rpc::WatchReply> {
    public:
        WatchReactor(Impl *impl, std::string token) : m_impl(impl), m_token(std::move(token)) {}

        static std::shared_ptr<WatchReactor> make(Impl *impl, const std::string &token)
        {
            auto r = std::make_shared<WatchReactor>(impl, token);
            r->m_self = r;
            return r;
        }

        void end(const Status &status)
        {
            bool expected = false;
            if (m_finished.compare_exchange_strong(expected, true))
                Finish(status);
        }

        void OnCancel() override
        {
            if (m_registered)
                m_impl->endSession(m_token, "connection closed");
            end(Status::CANCELLED);
        }

        void OnDone() override
        {
            m_impl->forgetWatch(m_token, this);
            std::shared_ptr<WatchReactor> last = std::move(m_self);   // may be the last owner
        }

        bool m_registered = false;

    private:
        Impl *m_impl;
        std::string m_token;
        std::atomic<bool> m_finished{false};
        std::shared_ptr<WatchReactor> m_self;
    };

    AppServerFactory factory;
    RpcServiceOptions options;
    std::unique_ptr<ConnectionLimit> connections;
    ConnectionAcceptor acceptor;
    std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> handOver;
    std::unique_ptr<grpc::Server> server;
    int boundPort = 0;
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool isStopped = false;

    mutable std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<RpcSession>> sessions;
    int lastSessionId = 0;
    // Sessions being opened (their database connection on its way) count
    // against the limits as if they were open.
    std::vector<std::pair<std::string, std::string>> opening;   // peer, address

    std::unique_ptr<LoginThrottle> throttle;
    std::mutex refusalMutex;
    VariantArray lastRefusalAnswer;   // what a wrong password got, for a blocked login

    // ProgramLogin through the throttle: an attempt of a blocked user or
    // address gets the answer of a wrong password without being checked;
    // after a few failures every answer waits a little longer.
    Variant throttledLogin(RpcSession &session, const std::string &peer, const QString &method,
                           VariantArray &args)
    {
        QString user;
        if (!args.empty() && args[0].isArray() && args[0].toArray().size() > 1)
            user = args[0].toArray()[1].toString();
        const std::string address = peerAddress(peer);
        const QString from = QString::fromStdString(address);
        const auto nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        const LoginThrottle::Verdict verdict = throttle->check(user, from, nowMs());
        if (verdict.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(verdict.delayMs));
        if (verdict.blocked && args.size() >= 3) {
            log(QStringLiteral("%1 login of %2 refused: too many failed logins")
                    .arg(logText(peer), logText(user.toStdString())));
            {
                std::lock_guard lock(refusalMutex);
                args[1] = lastRefusalAnswer.empty() ? Variant(VariantArray(Sessions::kAnswerSize)) : Variant(lastRefusalAnswer);
            }
            args[2] = Variant(QString::fromUtf8(Sessions::kLoginRefused));
            return Variant(1);
        }
        const Variant result = runOnServer(*session.worker, [&](IAppServer &s) { return s.Call(method, args); });
        if (result.toInt() == 0) {
            session.loggedIn = true;
            throttle->succeeded(user);
        } else {
            throttle->failed(user, from, nowMs());
            if (args.size() >= 2 && args[1].isArray()) {
                std::lock_guard lock(refusalMutex);
                lastRefusalAnswer = args[1].toArray();
            }
        }
        return result;
    }

    // The open watches, by session token (lock after sessionsMutex).
    std::mutex watchMutex;
    std::map<std::string, std::shared_ptr<WatchReactor>> watches;
    bool watchesClosed = false;

    // Sessions ended from gRPC's threads, destroyed (their thread joined,
    // their database connection closed) on the sweeper's thread.
    std::vector<std::shared_ptr<RpcSession>> retired;

    // The calls running, for the drain limit at the stop.
    CallsInFlight calls;

    // The idle sweep.
    std::thread sweeper;
    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool sweepStop = false;

    void log(const QString &line) const
    {
        if (options.log)
            options.log(line);
        else
            qInfo().noquote() << line;
    }

    // The client a call comes from: its connection, or the one a trusted
    // proxy names.
    ClientIdentity identityOf(const grpc::ServerContextBase *context) const
    {
        const auto &metadata = context->client_metadata();
        const auto entry = [&metadata](const char *key) -> std::optional<std::string> {
            const auto it = metadata.find(key);
            if (it == metadata.end())
                return std::nullopt;
            return std::string(it->second.data(), it->second.size());
        };
        return clientIdentity(context->peer(), entry(RpcProtocol::kClientAddressKey),
                              entry(RpcProtocol::kClientPortKey), options.trustedProxies);
    }

    // Who a log line names: behind a proxy, the client and the proxy's
    // connection it came over.
    std::string logPeer(const grpc::ServerContextBase *context) const
    {
        const ClientIdentity client = identityOf(context);
        if (!client.proxied)
            return context->peer();
        return (client.valid ? client.connection : std::string("(unnamed client)")) + " via " + context->peer();
    }

    void logRequest(grpc::ServerContextBase *context, const char *call, const std::string &target, int session,
                    const QElapsedTimer &timer, const char *outcome) const
    {
        log(QStringLiteral("%1 %2 %3 session %4 %5 ms %6")
                .arg(QString::fromStdString(logPeer(context)), QLatin1String(call), logText(target))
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
                .arg(logText(request.server_name()), options.serverName);
        if (!normalGuid(guid).isEmpty() && normalGuid(guid) != normalGuid(options.serverGuid))
            return QStringLiteral("Class not registered: %1 (this application server serves %2)")
                .arg(logText(request.server_guid()), options.serverGuid);
        return QString();
    }

    // Every few seconds (at most half the idle limit) until stopped.
    void sweepLoop()
    {
        const auto interval =
            std::chrono::milliseconds(std::clamp(options.sessionIdleSeconds * 500, 200, 30000));
        std::unique_lock lock(sweepMutex);
        while (!sweepStop) {
            sweepWake.wait_for(lock, interval, [this] { return sweepStop || !retired.empty(); });
            std::vector<std::shared_ptr<RpcSession>> done;
            done.swap(retired);
            lock.unlock();
            done.clear();
            endIdleSessions();
            lock.lock();
        }
    }

    // Ends the session of `token`, if still open, and finishes its watch.
    void endSession(const std::string &token, const char *why)
    {
        std::shared_ptr<RpcSession> session;
        int open = 0;
        {
            std::lock_guard lock(sessionsMutex);
            const auto it = sessions.find(token);
            if (it == sessions.end())
                return;
            session = std::move(it->second);
            sessions.erase(it);
            open = int(sessions.size());
        }
        log(QStringLiteral("%1 session %2 ended (%3), %4 open")
                .arg(logText(session->peer))
                .arg(session->id)
                .arg(QLatin1String(why))
                .arg(open));
        endWatch(token, Status::OK);
        {
            std::lock_guard lock(sweepMutex);
            retired.push_back(std::move(session));
        }
        sweepWake.notify_all();
    }

    void endWatch(const std::string &token, const Status &status)
    {
        std::shared_ptr<WatchReactor> watch;
        {
            std::lock_guard lock(watchMutex);
            const auto it = watches.find(token);
            if (it == watches.end())
                return;
            watch = it->second;
        }
        watch->end(status);
    }

    void forgetWatch(const std::string &token, WatchReactor *reactor)
    {
        std::lock_guard lock(watchMutex);
        const auto it = watches.find(token);
        if (it != watches.end() && it->second.get() == reactor)
            watches.erase(it);
    }

    // At stop: every watch finished, none opened any more, so that the
    // server's shutdown waits only for real calls.
    void closeWatches()
    {
        std::vector<std::shared_ptr<WatchReactor>> open;
        {
            std::lock_guard lock(watchMutex);
            watchesClosed = true;
            for (const auto &[token, watch] : watches)
                open.push_back(watch);
        }
        for (const auto &watch : open)
            watch->end(Status(StatusCode::UNAVAILABLE, "El servidor de aplicaciones se detiene."));
    }

    grpc::ServerWriteReactor<zelta::rpc::WatchReply> *Watch(grpc::CallbackServerContext *context,
                                                            const zelta::rpc::WatchRequest *request) override
    {
        QElapsedTimer timer;
        timer.start();
        const std::shared_ptr<WatchReactor> reactor = WatchReactor::make(this, request->session());
        Status refusal;
        int id = 0;
        {
            std::lock_guard lock(sessionsMutex);
            const auto it = sessions.find(request->session());
            if (it == sessions.end()) {
                refusal = Status(StatusCode::UNAUTHENTICATED, "No session with the application server: the session "
                                                              "is unknown or has expired");
            } else if (it->second->peer != identityOf(context).connection) {
                refusal = Status(StatusCode::PERMISSION_DENIED, "The session belongs to another connection");
            } else {
                id = it->second->id;
                std::lock_guard watchLock(watchMutex);
                if (watchesClosed)
                    refusal = Status(StatusCode::UNAVAILABLE, "El servidor de aplicaciones se detiene.");
                else if (!watches.emplace(request->session(), reactor).second)
                    refusal = Status(StatusCode::ALREADY_EXISTS, "The session is watched already");
                else
                    reactor->m_registered = true;
            }
        }
        logRequest(context, "Watch", std::string(), id, timer, refusal.ok() ? "ok" : "refused");
        if (!refusal.ok())
            reactor->end(refusal);
        return reactor.get();
    }

    // The counts that the limits weigh for a new session of `peer`; called
    // with sessionsMutex held.
    SessionCounts countsFor(const std::string &peer, const std::string &address) const
    {
        SessionCounts counts;
        auto add = [&](const std::string &p, const std::string &a) {
            ++counts.total;
            counts.fromAddress += a == address ? 1 : 0;
            counts.onConnection += p == peer ? 1 : 0;
        };
        for (const auto &[token, session] : sessions)
            add(session->peer, session->address);
        for (const auto &[p, a] : opening)
            add(p, a);
        return counts;
    }

    void doneOpening(const std::string &peer)
    {
        std::lock_guard lock(sessionsMutex);
        const auto it = std::find_if(opening.begin(), opening.end(), [&](const auto &o) { return o.first == peer; });
        if (it != opening.end())
            opening.erase(it);
    }

    // The client's answer to a fault that is not the server's own: a
    // reference, the detail in the log.
    Status internalFailure(ServerContext *context, const char *call, const QString &detail) const
    {
        const quint64 reference = newErrorReference();
        log(QStringLiteral("%1 %2 error reference %3: %4")
                .arg(logText(context->peer()), QLatin1String(call))
                .arg(reference)
                .arg(logText(detail.toStdString(), 2000)));
        return failure(context, StatusCode::INTERNAL, internalErrorMessage(reference));
    }

    void endIdleSessions()
    {
        std::vector<std::pair<std::string, std::shared_ptr<RpcSession>>> ended;
        {
            std::lock_guard lock(sessionsMutex);
            const qint64 limit = nowSeconds() - options.sessionIdleSeconds;
            for (auto it = sessions.begin(); it != sessions.end();) {
                if (it->second->lastUsed.load() < limit) {
                    ended.emplace_back(it->first, std::move(it->second));
                    it = sessions.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto &[token, session] : ended) {
            log(QStringLiteral("%1 session %2 ended (idle)").arg(logText(session->peer)).arg(session->id));
            endWatch(token, Status::OK);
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
        const ClientIdentity client = identityOf(context);
        if (!client.valid) {
            logRequest(context, "Activate", target, 0, timer, "refused");
            return failure(context, StatusCode::PERMISSION_DENIED,
                           QStringLiteral("El proxy ante el servidor de aplicaciones no dio la dirección y el puerto "
                                          "del cliente. Avise al administrador: el proxy debe enviar "
                                          "Zelta-Client-Address y Zelta-Client-Port en cada llamada."));
        }
        if (!connections->mayServe(context->peer())) {
            logRequest(context, "Activate", target, 0, timer, "connection limit");
            return failure(context, StatusCode::RESOURCE_EXHAUSTED, connectionRefusal(options.maxConnections));
        }
        auto session = std::make_shared<RpcSession>();
        session->peer = client.connection;
        session->address = client.address;
        {
            std::lock_guard lock(sessionsMutex);
            const QString limit = sessionRefusal(options.limits, countsFor(session->peer, session->address));
            if (!limit.isEmpty()) {
                logRequest(context, "Activate", target, 0, timer, "limit");
                return failure(context, StatusCode::RESOURCE_EXHAUSTED, limit);
            }
            opening.emplace_back(session->peer, session->address);
        }
        // Before a login, nothing of the database's or the server's own words
        // goes back: the client gets a reference to the log line.
        try {
            session->worker = std::make_unique<SessionWorker>(factory);   // its server comes at the first call
        } catch (const Exception &e) {
            doneOpening(session->peer);
            logRequest(context, "Activate", target, 0, timer, "error");
            return internalFailure(context, "Activate", e.message());
        } catch (const std::exception &e) {
            doneOpening(session->peer);
            logRequest(context, "Activate", target, 0, timer, "error");
            return internalFailure(context, "Activate", QString::fromUtf8(e.what()));
        }
        session->lastUsed = nowSeconds();
        std::string token(32, '\0');
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(token.data()),
                                             reinterpret_cast<quint32 *>(token.data() + token.size()));
        {
            std::lock_guard lock(sessionsMutex);
            const auto it = std::find_if(opening.begin(), opening.end(),
                                         [&](const auto &o) { return o.first == session->peer; });
            if (it != opening.end())
                opening.erase(it);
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
        std::shared_ptr<RpcSession> session;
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
        if (session->peer != identityOf(context).connection) {
            logRequest(context, call, target, session->id, timer, "refused");
            return failure(context, StatusCode::PERMISSION_DENIED,
                           QStringLiteral("The session belongs to another connection"));
        }
        session->lastUsed = nowSeconds();
        const char *outcome = "ok";
        Status status;
        try {
            // Past the drain limit a session whose server can be
            // interrupted has its work cancelled (its transaction rolled
            // back) and answers that it failed; any other call is cut off.
            const CallsInFlight::Entry running = calls.enter([context, session] {
                if (!session->worker->interrupt())
                    context->TryCancel();
            });
            try {
                status = work(*session);
            } catch (...) {
                // Whatever the interrupted work raised, the client learns
                // that the stop ended it.
                if (session->worker->interrupted())
                    throw SessionInterrupted();
                throw;
            }
        } catch (const SessionInterrupted &) {
            outcome = "stopped";
            status = failure(context, StatusCode::UNAVAILABLE, ConnectionLoss::cancelledMessage());
        } catch (const EConvertError &e) {
            // The request itself did not read as a valid message.
            outcome = "invalid";
            status = failure(context, StatusCode::INVALID_ARGUMENT, e.message(), e.kind());
        } catch (const Exception &e) {
            outcome = "error";
            // The database's words reach the client, never the server's
            // statement they were said of.
            status = toldToClient(e, session->loggedIn)
                         ? failure(context, StatusCode::UNKNOWN, StatementError::withoutStatement(e.message()), e.kind())
                         : internalFailure(context, call, e.message());
        } catch (const std::exception &e) {
            outcome = "error";
            status = internalFailure(context, call, QString::fromUtf8(e.what()));
        }
        session->lastUsed = nowSeconds();
        logRequest(context, call, target, session->id, timer, outcome);
        return status;
    }

    Status GetRecords(ServerContext *context, const zelta::rpc::GetRecordsRequest *request,
                      zelta::rpc::GetRecordsReply *reply) override
    {
        return serve(context, "GetRecords", request->provider(), request->session(), [&](RpcSession &session) {
            SessionWorker &worker = *session.worker;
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
        return serve(context, "ApplyUpdates", request->provider(), request->session(), [&](RpcSession &session) {
            SessionWorker &worker = *session.worker;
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
        return serve(context, "Call", request->method(), request->session(), [&](RpcSession &session) {
            SessionWorker &worker = *session.worker;
            VariantArray args = WireConvert::readValues(request->args());
            const QString method = QString::fromStdString(request->method());
            const Variant result =
                method.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0
                    ? throttledLogin(session, session.peer, method, args)
                    : runOnServer(worker, [&](IAppServer &s) { return s.Call(method, args); });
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
    d->throttle = std::make_unique<LoginThrottle>(d->options.logins);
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
    // The daemon accepts its connections itself (a port another process
    // listens on is refused, not shared with it) and hands them to gRPC.
    const QString listenError = d->acceptor.listen(address);
    d->boundPort = d->acceptor.port();
    d->handOver = builder.experimental().AddExternalConnectionAcceptor(
        grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, credentials);
    // A socket that says nothing is dropped before it holds a descriptor long.
    builder.AddChannelArgument(GRPC_ARG_SERVER_HANDSHAKE_TIMEOUT_MS, 20 * 1000);
    builder.RegisterService(d.get());
    builder.SetMaxReceiveMessageSize(d->options.maxRequestBytes);
    builder.SetMaxSendMessageSize(-1);
    // Dead peers are found by pings; a client may not ping more often than
    // the server does.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 60 * 1000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20 * 1000);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 30 * 1000);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, 16);
    // Every session has a thread of its own beside gRPC's; the quota bounds
    // gRPC's threads so that a flood of calls is refused instead of growing
    // the process without end.
    grpc::ResourceQuota quota("zelta-appserver");
    quota.SetMaxThreads(std::max(64, d->options.limits.maxSessions + 16));
    builder.SetResourceQuota(quota);
    d->server = listenError.isEmpty() ? builder.BuildAndStart() : nullptr;
    if (!d->server || d->boundPort == 0) {
        if (!listenError.isEmpty())
            d->log(QStringLiteral("Cannot listen on %1: %2").arg(address, listenError));
        d->server.reset();
        d->acceptor.stop();
        d->handOver.reset();
        throw Exception(QStringLiteral("El servidor de aplicaciones no puede escuchar en %1: otro programa usa ese "
                                       "puerto, o la dirección no es de esta máquina. Elija otro puerto o detenga "
                                       "el programa que lo usa.")
                            .arg(address));
    }
    {
        std::lock_guard lock(d->stopMutex);
        d->isStopped = false;
    }
    {
        std::lock_guard lock(d->sweepMutex);
        d->sweepStop = false;
    }
    {
        std::lock_guard lock(d->watchMutex);
        d->watchesClosed = false;
    }
    d->calls.reset();
    d->sweeper = std::thread([this] { d->sweepLoop(); });
    d->connections = std::make_unique<ConnectionLimit>(d->options.maxConnections, &ConnectionAcceptor::stillOpen);
    d->acceptor.start(
        [this](int listener, int fd) {
            grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters connection;
            connection.listener_fd = listener;
            connection.fd = fd;
            d->handOver->HandleNewConnection(&connection);
        },
        d->connections.get(), [this](const QString &line) { d->log(line); });
    return d->boundPort;
}

int RpcService::port() const
{
    return d->boundPort;
}

void RpcService::stop()
{
    d->closeWatches();
    d->acceptor.stop();
    if (d->server) {
        // New calls are refused at once; calls in flight have the drain limit
        // to end with their own answer. Past it they are stopped, and those
        // whose database work was cancelled have a few seconds more to tell
        // their clients so.
        static constexpr auto kAnswerGrace = std::chrono::seconds(5);
        const auto drain = std::chrono::seconds(d->options.drainSeconds);
        d->calls.drain(drain, [this, drain] {
            d->server->Shutdown(std::chrono::system_clock::now() + drain + kAnswerGrace);
            d->server->Wait();
        });
        d->server.reset();
    }
    if (d->sweeper.joinable()) {
        {
            std::lock_guard lock(d->sweepMutex);
            d->sweepStop = true;
        }
        d->sweepWake.notify_all();
        d->sweeper.join();
    }
    std::map<std::string, std::shared_ptr<RpcSession>> ended;
    {
        std::lock_guard lock(d->sessionsMutex);
        ended.swap(d->sessions);
    }
    ended.clear();
    d->retired.clear();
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
