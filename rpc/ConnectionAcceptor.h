#pragma once
// The application server's listening sockets and the thread that accepts
// their connections, then hands each one to the gRPC server. Accepting here
// rather than in gRPC lets the daemon count its connections (ConnectionLimit)
// and go on accepting after the process ran out of descriptors: while none
// is left, a waiting connection is closed at once through a descriptor kept
// in reserve (or waits in the backlog), and accepting goes on as soon as
// descriptors are free again.

#include "rpc/ConnectionLimit.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ConnectionAcceptor {
public:
    // Takes the accepted socket (non-blocking, close-on-exec) and its
    // listening socket; it owns the socket from then on.
    using HandOver = std::function<void(int listenerFd, int fd)>;
    using Log = std::function<void(const QString &)>;

    ConnectionAcceptor() = default;
    ~ConnectionAcceptor();
    ConnectionAcceptor(const ConnectionAcceptor &) = delete;
    ConnectionAcceptor &operator=(const ConnectionAcceptor &) = delete;

    // Binds every address of "host:port" or "[v6-host]:port" (port 0: a
    // free one, the same on every address) without sharing the port with
    // another process, and listens. Empty text on success, else why not.
    QString listen(const QString &address);
    int port() const { return m_port; }

    // Accepts on its own thread until stop(): each connection goes through
    // `limit` (when given) and then to `handOver`, or is closed.
    void start(HandOver handOver, ConnectionLimit *limit, Log log);
    // Stops accepting and closes the listening sockets. Safe to call more
    // than once.
    void stop();

    // The descriptor's socket as the limit tells it apart.
    static SocketIdentity identify(int fd);
    static bool stillOpen(const SocketIdentity &socket);

private:
    void loop();
    // Accepts what is waiting on `listener`; false when it must wait a little
    // before trying again (out of descriptors or of memory).
    bool acceptWaiting(int listener);
    void admit(int listener, int fd, const std::string &peer);
    void closeListeners();

    std::vector<int> m_listeners;
    int m_port = 0;
    int m_wake = -1;      // an eventfd: stop() wakes the thread through it
    int m_reserve = -1;   // /dev/null, given up to refuse a connection when descriptors run out
    std::atomic<bool> m_stopping{false};
    bool m_exhausted = false;
    bool m_overLimit = false;
    HandOver m_handOver;
    ConnectionLimit *m_limit = nullptr;
    Log m_log;
    std::thread m_thread;
};

// The gRPC peer text of a socket address ("ipv4:10.0.0.5:41234",
// "ipv6:[::1]:41234"; an IPv4 address mapped into IPv6 as IPv4).
std::string peerOfAddress(const void *sockaddr, unsigned length);

// Raises the soft limit of open descriptors to the hard one; the new soft
// limit (or the old one, when it could not be raised).
long raiseDescriptorLimit();
