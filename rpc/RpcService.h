#pragma once
// The application server on the network: a gRPC server that carries the three
// calls of IAppServer for many clients at once.
//
// A client first activates the class it wants (program id and/or class id);
// a service that serves another class refuses. Activation opens a session: a
// new IAppServer made by the factory, and a random session token bound to the
// client's connection (behind a trusted proxy, the client's connection to the
// proxy, as the proxy names it). Every later call carries the token; a token
// that the service did not issue, that expired, or that arrives over another
// connection is refused. Each session runs on its own thread (its database
// connection belongs to it) and its calls run one at a time, in order.
//
// One log line per request: peer, call, provider or method, session number,
// duration and outcome; never a value, a command text or a password.
//
// Sessions unused for sessionIdleSeconds are ended by a sweep that runs on
// its own timer. Activate is refused (RESOURCE_EXHAUSTED) past the limits on
// sessions in all, per client address and per connection, and over a
// connection beyond the limit on connections (ConnectionLimit). A fault that is not
// the server's own answer reaches the client as a generic message with a
// reference number that the log gives beside the detail.

#include "data/AppServer.h"
#include "rpc/LoginThrottle.h"
#include "rpc/SessionIdentity.h"
#include "rpc/SessionLimits.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

using AppServerFactory = std::function<std::unique_ptr<IAppServer>()>;

struct RpcServiceOptions {
    QString serverName;                // program id served
    QString serverGuid;                // class id served (braced GUID)
    int maxRequestBytes = 64 << 20;    // larger requests are refused before they are read
    int sessionIdleSeconds = 3600;     // sessions unused that long are ended (swept on a timer)
    SessionLimits limits;              // sessions at once; more Activates are refused
    int maxConnections = 500;          // client connections served at once (ConnectionLimit)
    int drainSeconds = 30;             // at stop, how long calls in flight may go on
    LoginThrottleSettings logins;      // failed logins slowed, then refused for a while
    TrustedProxies trustedProxies;     // peers that name the client's connection (SessionIdentity.h)
    std::function<void(const QString &)> log;  // one line per request; default qInfo
};

// A server certificate chain and its private key, in PEM. Both empty: no TLS.
struct TlsIdentity {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    bool enabled() const { return !certificatePem.isEmpty() || !privateKeyPem.isEmpty(); }
};

class RpcService {
public:
    RpcService(AppServerFactory factory, RpcServiceOptions options);
    ~RpcService();
    RpcService(const RpcService &) = delete;
    RpcService &operator=(const RpcService &) = delete;

    // Listens on "host:port" (port 0 takes a free one) and returns the port.
    // Raises Exception when the address cannot be bound or the TLS identity
    // is incomplete.
    int start(const QString &address, const TlsIdentity &tls = {});
    int port() const;
    // Stops listening, lets running calls end (up to drainSeconds) and
    // closes every session. Safe to call more than once.
    void stop();
    // Blocks until stop() was called (from another thread).
    void wait();

    int sessionCount() const;

    // The answer of the standard health service (grpc.health.v1.Health, for
    // every service name) while listening; it starts as serving.
    void setServing(bool serving);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
