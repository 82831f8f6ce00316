/*
 * Carries the client's calls to the application server over one gRPC channel and keeps a server
 * session behind them. connect() activates the session and opens its Watch; GetRecords(),
 * ApplyUpdates() and Call() then fill a request and pass it to invoke(), which adds the session,
 * sets the deadline and turns a failed status into an exception. A dropped connection marks the
 * session lost, and the next call activates a new one and replays the recorded set-up calls. Impl
 * holds this state without a lock, so calls on one object must not overlap.
 */
#include "rpc/RemoteAppServer.h"

#include "platform/DataRoot.h"
#include "platform/IniFiles.h"
#include "rpc/RpcProtocol.h"
#include "rpc/WireConvert.h"

#include "appserver.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <climits>
#include <thread>

namespace {

using grpc::StatusCode;

// Statuses that end the connection on this side: the caller drops the channel instead of raising
// the server's own error.
bool isConnectionFailure(StatusCode code)
{
    return code == StatusCode::UNAVAILABLE || code == StatusCode::DEADLINE_EXCEEDED || code == StatusCode::CANCELLED;
}

// The session is gone on the server's side (expired, or the connection was
// replaced): the server refused the call before running it.
bool isSessionLost(StatusCode code)
{
    return code == StatusCode::UNAUTHENTICATED || code == StatusCode::PERMISSION_DENIED;
}

char errorKind(const grpc::ClientContext &context)
{
    const auto &trailers = context.GetServerTrailingMetadata();
    const auto it = trailers.find(RpcProtocol::kErrorKindKey);
    // The server names the kind of its error in one character; without that trailer, or with one
    // of another length, the kind is 'G'.
    if (it == trailers.end() || it->second.size() != 1)
        return 'G';
    return it->second.data()[0];
}

// The order in which restore() repeats the calls, and the index into the names and into
// Impl::setup.
enum SetupCall { scSetAppserver, scProgramLogin, scAsignaEmpresa, kSetupCalls };

int setupCallOf(const QString &method)
{
    static const char *const names[kSetupCalls] = {"Set_Appserver", "ProgramLogin", "AsignaEmpresa"};
    for (int i = 0; i < kSetupCalls; ++i)
        if (method.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Both outputs are written along the way, so use them only when it returns. "pc1" takes the
// default port, "pc1:8000" port 8000 and "[::1]:8000" host ::1; "pc1:" fails because an empty port
// is no number, and a bare "::1" because its first colon leaves no host.
void RemoteOptions::parseComputerName(const QString &computerName, QString &host, int &port)
{
    const QString text = computerName.trimmed();
    const auto invalid = [&] {
        return EConvertError(QStringLiteral("'%1' is not a valid computer name").arg(computerName));
    };
    QString portText;
    bool hasPort = false;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw invalid();
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                throw invalid();
            hasPort = true;
            portText = rest.mid(1);
        }
    } else {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = colon < 0 ? text : text.left(colon);
        hasPort = colon >= 0;
        portText = text.mid(colon + 1);
    }
    if (host.isEmpty())
        throw invalid();
    port = RpcProtocol::kDefaultPort;
    if (hasPort) {
        bool ok = false;
        const int value = portText.toInt(&ok);
        if (!ok || value < 1 || value > 65535)
            throw EConvertError(QStringLiteral("'%1' is not a valid port of computer %2").arg(portText, host));
        port = value;
    }
}

RemoteOptions RemoteOptions::configured(const QString &computerName, const QString &serverName,
                                        const QString &serverGuid)
{
    RemoteOptions options;
    parseComputerName(computerName, options.host, options.port);
    options.serverName = serverName;
    options.serverGuid = serverGuid;
    const TIniFile ini(QDir(ZeltaRoot()).filePath(QStringLiteral("appclient.ini")));
    const QString section = QStringLiteral("Remote");
    // The environment variable wins over the ini file; with neither, no trust root is loaded and
    // openChannel() connects without TLS.
    QString caFile = qEnvironmentVariable("ZELTA_APPSERVER_CA");
    if (caFile.isEmpty())
        caFile = ini.ReadString(section, QStringLiteral("CaFile"));
    if (!caFile.isEmpty()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            throw EOutOfResources(QStringLiteral("Cannot read the trust root %1: %2").arg(caFile, file.errorString()));
        options.rootCertificatesPem = file.readAll();
        // An empty file must not pass, because an empty root means no TLS to openChannel().
        if (options.rootCertificatesPem.isEmpty())
            throw EOutOfResources(QStringLiteral("The trust root %1 is empty").arg(caFile));
    }
    options.tlsTargetName = ini.ReadString(section, QStringLiteral("TlsName"));
    // The values already in options serve as defaults for keys the file lacks.
    options.connectTimeoutMs = ini.ReadInteger(section, QStringLiteral("ConnectTimeoutMs"), options.connectTimeoutMs);
    options.callTimeoutMs = ini.ReadInteger(section, QStringLiteral("CallTimeoutMs"), options.callTimeoutMs);
    return options;
}

QString RemoteOptions::target() const
{
    // An IPv6 host needs its brackets back, or its colons would run into the port's: ::1 and 8000
    // give [::1]:8000.
    const QString h = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port > 0 ? port : RpcProtocol::kDefaultPort);
}

// The connection and what is needed to rebuild it: drop() clears the channel, stub, Watch and
// session, while the options, route and set-up calls survive for restore().
struct RemoteAppServer::Impl {
    RemoteOptions options;
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<zelta::rpc::AppServer::Stub> stub;
    std::string session;
    // This client's key for a proxy that spreads clients over several
    // daemons (RpcProtocol::kRouteKey): random, and kept across restores so
    // that a restored session lands where the proxy sends the client.
    std::string route;
    // The open Watch of the session: the daemon keeps the session while it
    // is open and ends it (closing its database connection) when it ends.
    std::unique_ptr<grpc::ClientContext> watchContext;
    std::unique_ptr<grpc::ClientReader<zelta::rpc::WatchReply>> watch;
    bool lost = false;   // the connection dropped: the next call connects again
    // The set-up calls that succeeded in this session, as they were sent.
    std::optional<VariantArray> setup[kSetupCalls];

    std::chrono::system_clock::time_point deadline(int ms) const
    {
        // At least 1 ms ahead, so a zero or negative setting does not give a deadline already
        // past.
        return std::chrono::system_clock::now() + std::chrono::milliseconds(std::max(ms, 1));
    }

    Impl()
    {
        quint32 words[4];
        // Four 32-bit words make 16 random bytes, sent as 32 hex digits.
        QRandomGenerator::system()->fillRange(words);
        route = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toStdString();
    }

    // gRPC allows a context for one call only, so each try needs its own. A timeout of 0 sets no
    // deadline: Watch must stay open as long as the session, and activate() sets its own.
    std::unique_ptr<grpc::ClientContext> newContext(int timeoutMs) const
    {
        auto context = std::make_unique<grpc::ClientContext>();
        if (timeoutMs > 0)
            context->set_deadline(deadline(timeoutMs));
        context->AddMetadata(RpcProtocol::kRouteKey, route);
        return context;
    }

    [[noreturn]] void connectionError(const grpc::Status &status, bool connecting)
    {
        const QString detail = QString::fromStdString(status.error_message());
        drop();
        // A failed first connection leaves the object unconnected, while a loss later on makes the
        // next call restore the session.
        lost = !connecting;
        if (connecting)
            throw ERemoteConnection(QStringLiteral("The application server at %1 cannot be reached: %2")
                                        .arg(options.target(), detail));
        throw ERemoteConnection(QStringLiteral("The connection to the application server at %1 was lost: %2")
                                    .arg(options.target(), detail));
    }

    ~Impl() { drop(); }

    void endWatch()
    {
        if (!watch)
            return;
        // Finish() blocks until the stream has ended, so it is cancelled first. The reader goes
        // before the context it uses.
        watchContext->TryCancel();
        watch->Finish();
        watch.reset();
        watchContext.reset();
    }

    void drop()
    {
        endWatch();
        stub.reset();
        channel.reset();
        session.clear();
    }

    void openChannel()
    {
        grpc::ChannelArguments args;
        // A connection of our own: the session is bound to it.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        // Keeps gRPC from closing a quiet connection, which would end the session bound to it.
        args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, INT_MAX);
        // -1 lifts gRPC's size limits on this side; the server may still refuse a request as too
        // large.
        args.SetMaxReceiveMessageSize(-1);
        args.SetMaxSendMessageSize(-1);
        std::shared_ptr<grpc::ChannelCredentials> credentials;
        if (!options.rootCertificatesPem.isEmpty()) {
            grpc::SslCredentialsOptions ssl;
            ssl.pem_root_certs = options.rootCertificatesPem.toStdString();
            credentials = grpc::SslCredentials(ssl);
            // The certificate is then checked against this name instead of the host's.
            if (!options.tlsTargetName.isEmpty())
                args.SetSslTargetNameOverride(options.tlsTargetName.toStdString());
        } else {
            credentials = grpc::InsecureChannelCredentials();
        }
        channel = grpc::CreateCustomChannel(options.target().toStdString(), credentials, args);
        stub = zelta::rpc::AppServer::NewStub(channel);
    }

    void activate()
    {
        zelta::rpc::ActivateRequest request;
        request.set_server_name(options.serverName.toStdString());
        request.set_server_guid(options.serverGuid.toStdString());
        zelta::rpc::ActivateReply reply;
        // Declared outside the loop because errorKind() reads the last try's trailers after it.
        std::unique_ptr<grpc::ClientContext> context;
        grpc::Status status;
        // A connection attempt can fail for a passing reason (a busy listener,
        // a socket the system could not give at once): a few quick tries on a
        // fresh channel before the server counts as unreachable.
        constexpr int kTries = 3;
        // One deadline covers all tries and their pauses of 100 and 200 ms; a pause that would
        // reach it is not begun.
        const auto giveUp = deadline(options.connectTimeoutMs);
        for (int attempt = 1;; ++attempt) {
            drop();
            openChannel();
            context = newContext(0);
            context->set_deadline(giveUp);
            status = stub->Activate(context.get(), request, &reply);
            if (status.ok() || status.error_code() != grpc::StatusCode::UNAVAILABLE || attempt == kTries ||
                std::chrono::system_clock::now() + std::chrono::milliseconds(100 * attempt) >= giveUp)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        }
        if (!status.ok()) {
            if (isConnectionFailure(status.error_code()))
                connectionError(status, true);
            // The server answered and refused, so its own error is raised in the kind it gave.
            drop();
            RpcProtocol::raise(errorKind(*context), QString::fromStdString(status.error_message()));
        }
        session = reply.session();
        lost = false;
        zelta::rpc::WatchRequest watchRequest;
        watchRequest.set_session(session);
        watchContext = newContext(0);
        watch = stub->Watch(watchContext.get(), watchRequest);
    }

    // A new session on a new connection with the set-up of the old one.
    void restore()
    {
        // This clears lost, so the replayed calls pass ensureSession() without restoring again.
        activate();
        for (int i = 0; i < kSetupCalls; ++i) {
            if (!setup[i])
                continue;
            // A copy, because callOnce() overwrites its arguments with the server's.
            VariantArray args = *setup[i];
            static const char *const names[kSetupCalls] = {"Set_Appserver", "ProgramLogin", "AsignaEmpresa"};
            const Variant result = callOnce(QLatin1String(names[i]), args);
            // A result of 1 is a refused login, with the reason in the third argument. The
            // recorded call is forgotten so that it is not replayed again.
            if (i == scProgramLogin && result.toInt() == 1) {
                setup[scProgramLogin].reset();
                throw Exception(args.size() > 2 ? args[2].toString() : QStringLiteral("Login refused"));
            }
        }
    }

    void ensureSession()
    {
        // Not connected, or disconnected on purpose; only a lost connection is restored unasked.
        if (!stub && !lost)
            throw ERemoteConnection(
                QStringLiteral("Not connected to the application server at %1").arg(options.target()));
        if (lost) {
            try {
                restore();
            } catch (const ERemoteConnection &) {
                // A failed activate() has cleared lost through connectionError(); set again, it
                // lets the next call try once more instead of reporting that there is no
                // connection.
                lost = true;
                throw;
            }
        }
    }

    // One round trip; on a refused session the session is restored and the
    // call made once more (the server did not run it).
    template <class Request, class Reply, class Rpc>
    void invoke(Request &request, Reply &reply, Rpc rpc)
    {
        ensureSession();
        for (int attempt = 0;; ++attempt) {
            // Set on each try, since restore() brings a new session.
            request.set_session(session);
            const std::unique_ptr<grpc::ClientContext> context = newContext(options.callTimeoutMs);
            const grpc::Status status = (stub.get()->*rpc)(context.get(), request, &reply);
            if (status.ok())
                return;
            const StatusCode code = status.error_code();
            if (isSessionLost(code) && attempt == 0) {
                restore();
                reply.Clear();
                continue;
            }
            // Not repeated, because the server may have run the call before the connection failed.
            if (isConnectionFailure(code))
                connectionError(status, false);
            QString message = QString::fromStdString(status.error_message());
            if (code == StatusCode::RESOURCE_EXHAUSTED)
                message = QStringLiteral("The request is larger than the application server accepts (%1)").arg(message);
            RpcProtocol::raise(errorKind(*context), message);
        }
    }

    Variant callOnce(const QString &method, VariantArray &args)
    {
        zelta::rpc::CallRequest request;
        request.set_method(method.toStdString());
        WireConvert::writeValues(args, *request.mutable_args());
        zelta::rpc::CallReply reply;
        invoke(request, reply, &zelta::rpc::AppServer::Stub::Call);
        VariantArray result = WireConvert::readValues(reply.result());
        if (result.size() != 1)
            throw EConvertError(QStringLiteral("Malformed message: a call's result is not one value"));
        // Replaced only once the result has proved to be one value, so a malformed one leaves the
        // caller's arguments as they were.
        args = WireConvert::readValues(reply.args());
        return result.front();
    }
};

RemoteAppServer::RemoteAppServer(RemoteOptions options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    if (d->options.port <= 0)
        d->options.port = RpcProtocol::kDefaultPort;
}

RemoteAppServer::~RemoteAppServer() = default;

void RemoteAppServer::connect()
{
    // Calls recorded for an earlier connection must not be replayed into this one.
    for (auto &call : d->setup)
        call.reset();
    d->activate();
}

void RemoteAppServer::disconnect()
{
    d->drop();
    // Otherwise the next call would reconnect by itself.
    d->lost = false;
    for (auto &call : d->setup)
        call.reset();
}

bool RemoteAppServer::connected() const
{
    // True for a lost connection too, as the next call tries to restore it.
    return d->stub != nullptr || d->lost;
}

const RemoteOptions &RemoteAppServer::options() const
{
    return d->options;
}

DataPacket RemoteAppServer::GetRecords(const QString &provider, const QString &commandText, const ParamList &params)
{
    zelta::rpc::GetRecordsRequest request;
    request.set_provider(provider.toStdString());
    request.set_command_text(commandText.toStdString());
    WireConvert::writeParams(params, *request.mutable_params(), *request.mutable_param_values());
    zelta::rpc::GetRecordsReply reply;
    d->invoke(request, reply, &zelta::rpc::AppServer::Stub::GetRecords);
    return WireConvert::readPacket(reply.packet());
}

ReconcileErrors RemoteAppServer::ApplyUpdates(const QString &provider, const QString &commandText,
                                              const Delta &delta, int maxErrors)
{
    zelta::rpc::ApplyUpdatesRequest request;
    request.set_provider(provider.toStdString());
    request.set_command_text(commandText.toStdString());
    WireConvert::writeDelta(delta, *request.mutable_delta());
    request.set_max_errors(maxErrors);
    zelta::rpc::ApplyUpdatesReply reply;
    d->invoke(request, reply, &zelta::rpc::AppServer::Stub::ApplyUpdates);
    return WireConvert::readErrors(reply.errors());
}

Variant RemoteAppServer::Call(const QString &method, VariantArray &args)
{
    const int setupCall = setupCallOf(method);
    // Copied before the call, which replaces args with the server's; a replay needs them as sent.
    const VariantArray sent = setupCall >= 0 ? args : VariantArray();
    const Variant result = d->callOnce(method, args);
    // A call that throws never gets here and leaves the record as it was. A refused login erases
    // the earlier one, and any other set-up result replaces the record of its call.
    if (setupCall == scProgramLogin && result.toInt() == 1)
        d->setup[scProgramLogin].reset();
    else if (setupCall >= 0)
        d->setup[setupCall] = sent;
    return result;
}
