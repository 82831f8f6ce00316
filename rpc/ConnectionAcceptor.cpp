/*
 * Listens on the addresses a name resolves to and accepts connections on a thread of its own.
 * listen opens the sockets, start launches the loop, and the loop polls the listeners and passes
 * each accepted descriptor through the connection limit to the hand-over function. When
 * descriptors run out the loop pauses instead of spinning, and a spare descriptor is used to turn
 * waiting clients away. listen has to come before start, because the loop reads the listener list
 * without a lock; stop joins the thread before it closes anything.
 */
#include "rpc/ConnectionAcceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "host:port" or "[host]:port" split; false when the port is missing.
bool splitAddress(const QString &address, QString &host, QString &port)
{
    if (address.startsWith(QLatin1Char('['))) {
        // For "[h]:80" the match is at 2, so the host is the 1 character from position 1 and the
        // port is the text from position 4, "80".
        const qsizetype close = address.indexOf(QLatin1String("]:"));
        if (close < 0)
            return false;
        host = address.mid(1, close - 1);
        port = address.mid(close + 2);
    } else {
        // The last colon separates the port, so colons inside an unbracketed host stay with the
        // host.
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        host = address.left(colon);
        port = address.mid(colon + 1);
    }
    return !port.isEmpty();
}

void setPort(sockaddr *address, int port)
{
    if (address->sa_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(address)->sin_port = htons(quint16(port));
    else if (address->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(address)->sin6_port = htons(quint16(port));
}

// Asks the socket itself, since binding to port 0 lets the kernel choose. Returns 0 when the port
// cannot be read.
int boundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return 0;
}

} // namespace

// The length is checked before the family's structure is read; a short address or another family
// gives an empty string.
std::string peerOfAddress(const void *sockaddrData, unsigned length)
{
    const auto *address = static_cast<const sockaddr *>(sockaddrData);
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto *v4 = static_cast<const sockaddr_in *>(sockaddrData);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return std::string("ipv4:") + text + ':' + std::to_string(ntohs(v4->sin_port));
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto *v6 = static_cast<const sockaddr_in6 *>(sockaddrData);
        // An IPv4 client that arrives on an IPv6 socket is written as "ipv4:" from the last four
        // address bytes, so it reads the same whichever listener took it.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
            return std::string("ipv4:") + text + ':' + std::to_string(ntohs(v6->sin6_port));
        }
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return std::string("ipv6:[") + text + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return std::string();
}

// Raises the soft limit to the hard one, which needs no privilege, and returns the limit in force.
// With soft 1024 and hard 4096 it returns 4096, or 1024 if the change is refused; -1 means the
// limit could not be read.
long raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return long(raised.rlim_cur);
    }
    return long(limit.rlim_cur);
}

// A descriptor number is reused after a close, so device and inode are kept with it to tell this
// socket from a later one. Both are 0 when fstat fails.
SocketIdentity ConnectionAcceptor::identify(int fd)
{
    struct stat s {};
    if (fstat(fd, &s) != 0)
        return SocketIdentity{fd, 0, 0};
    return SocketIdentity{fd, std::uint64_t(s.st_dev), std::uint64_t(s.st_ino)};
}

bool ConnectionAcceptor::stillOpen(const SocketIdentity &socket)
{
    struct stat s {};
    return fstat(socket.fd, &s) == 0 && S_ISSOCK(s.st_mode) && std::uint64_t(s.st_dev) == socket.device &&
           std::uint64_t(s.st_ino) == socket.inode;
}

// A std::thread still joinable at destruction ends the program, so the thread is joined first.
ConnectionAcceptor::~ConnectionAcceptor()
{
    stop();
}

// Returns an empty string on success and the error text otherwise. It is all or nothing: one
// address that fails closes the listeners already opened.
QString ConnectionAcceptor::listen(const QString &address)
{
    m_port = 0;
    QString host, port;
    if (!splitAddress(address, host, port))
        return QStringLiteral("the address has no port");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const QByteArray hostText = host.toUtf8();
    const QByteArray portText = port.toUtf8();
    // An empty host, as in ":80", becomes null, which together with AI_PASSIVE asks for the
    // wildcard addresses.
    const int resolved = getaddrinfo(hostText.isEmpty() ? nullptr : hostText.constData(), portText.constData(), &hints,
                                     &found);
    if (resolved != 0)
        return QString::fromLocal8Bit(gai_strerror(resolved));
    // A bit set: 2 for IPv6, 1 for anything else, so 3 means the name gave both.
    int families = 0;
    for (addrinfo *a = found; a; a = a->ai_next)
        families |= a->ai_family == AF_INET6 ? 2 : 1;
    QString error;
    for (addrinfo *a = found; a && error.isEmpty(); a = a->ai_next) {
        // Non-blocking, because acceptWaiting accepts until nothing is left; a blocking accept
        // there would hold the thread where the wake-up cannot reach it.
        const int fd = socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = systemError(errno);
            break;
        }
        // Another listener on the port makes bind fail (the address reused
        // only from connections of this port still closing, never the port
        // shared with a listener).
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (a->ai_family == AF_INET6) {
            // An IPv6 address alone also takes IPv4 (the wildcard "::"); next
            // to IPv4 addresses of the same name it keeps to IPv6.
            const int v6only = families == 3 ? 1 : 0;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        }
        // The first listener settles the port and the others follow it. With port 0 requested and
        // 40000 chosen by the kernel, the next address is bound to 40000 too.
        if (m_port != 0)
            setPort(a->ai_addr, m_port);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            error = systemError(errno);
            ::close(fd);
            break;
        }
        m_port = boundPort(fd);
        m_listeners.push_back(fd);
    }
    freeaddrinfo(found);
    if (error.isEmpty() && m_listeners.empty())
        error = QStringLiteral("no address to listen on");
    if (!error.isEmpty()) {
        closeListeners();
        m_port = 0;
    }
    return error;
}

void ConnectionAcceptor::start(HandOver handOver, ConnectionLimit *limit, Log log)
{
    m_handOver = std::move(handOver);
    m_limit = limit;
    m_log = std::move(log);
    // The wake-up, the reserve and the cleared flag must be in place before the thread starts,
    // since the loop uses them at once.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_stopping = false;
    m_thread = std::thread([this] { loop(); });
}

void ConnectionAcceptor::stop()
{
    if (m_thread.joinable()) {
        // The flag is set before the write, so the woken loop finds it set. Without an eventfd the
        // loop sees it within its 100 ms poll timeout.
        m_stopping = true;
        const std::uint64_t one = 1;
        if (m_wake >= 0 && ::write(m_wake, &one, sizeof one) < 0)
            m_log(QStringLiteral("The acceptor's thread is stopped without its wake-up: %1").arg(systemError(errno)));
        m_thread.join();
    }
    closeListeners();
    // Set to -1 after closing, so a second stop, such as the destructor's, closes nothing twice.
    for (int *fd : {&m_wake, &m_reserve}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ConnectionAcceptor::closeListeners()
{
    for (const int fd : m_listeners)
        ::close(fd);
    m_listeners.clear();
}

void ConnectionAcceptor::loop()
{
    bool waiting = false;   // out of descriptors: listeners looked at again after a pause
    for (;;) {
        std::vector<pollfd> polled;
        polled.push_back(pollfd{m_wake, POLLIN, 0});
        // While paused the listeners are polled for no events; a connection still queued would
        // otherwise end the poll at once and the loop would spin.
        for (const int fd : m_listeners)
            polled.push_back(pollfd{fd, short(waiting ? 0 : POLLIN), 0});
        const int ready = poll(polled.data(), nfds_t(polled.size()), waiting || m_wake < 0 ? 100 : -1);
        if (m_stopping)
            return;
        if (ready < 0 && errno != EINTR)
            waiting = true;
        const bool retry = waiting;
        waiting = false;
        // Index 0 is the wake-up descriptor. After a pause each listener is tried without looking
        // at revents, which were not asked for.
        for (std::size_t i = 1; i < polled.size(); ++i)
            if (retry || (polled[i].revents & POLLIN))
                waiting = !acceptWaiting(polled[i].fd) || waiting;
    }
}

// Returns true when the listener has no more connections waiting and false when the loop should
// pause before trying again.
bool ConnectionAcceptor::acceptWaiting(int listener)
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listener, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (m_exhausted) {
                m_exhausted = false;
                m_log(QStringLiteral("Accepting connections again: descriptors are free"));
            }
            admit(listener, fd, peerOfAddress(&address, length));
            continue;
        }
        const int error = errno;
        switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return true;
        // These end one attempt or one connection and leave the listener usable, so the next is
        // tried at once.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
            continue;
        case EMFILE:
        case ENFILE:
            // Logged once per shortage; the flag is cleared by the next connection accepted
            // normally.
            if (!m_exhausted) {
                m_exhausted = true;
                m_log(QStringLiteral("Out of descriptors (%1): new connections are closed until some are free")
                          .arg(systemError(error)));
            }
            // The reserve makes room to take the waiting connection and close
            // it, so that its client is told at once instead of waiting.
            if (m_reserve >= 0) {
                ::close(m_reserve);
                const int refused = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (refused >= 0)
                    ::close(refused);
                m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                // Goes on refusing only if a connection was taken and the reserve is back.
                // Otherwise the loop pauses, and the reserve may stay at -1.
                if (refused >= 0 && m_reserve >= 0)
                    continue;
            }
            return false;
        default:
            if (!m_exhausted) {
                m_exhausted = true;
                m_log(QStringLiteral("Cannot accept connections (%1): trying again").arg(systemError(error)));
            }
            return false;
        }
    }
}

// Decides the fate of one accepted descriptor: it is closed here when the limit says so, otherwise
// it goes to m_handOver and is not touched again. A null m_limit lets each connection through.
void ConnectionAcceptor::admit(int listener, int fd, const std::string &peer)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (m_limit && m_limit->accepted(identify(fd), peer) == ConnectionLimit::Verdict::Close) {
        ::close(fd);
        if (!m_overLimit) {
            m_overLimit = true;
            m_log(QStringLiteral("%1 connections open, the limit and its margin: new connections are closed")
                      .arg(m_limit->maxConnections() + m_limit->margin()));
        }
        return;
    }
    // The all-clear waits for the limit itself, not the margin. With a limit of 100 and a margin
    // of 10 the first message names 110, and this one comes once fewer than 100 are open, so the
    // log does not flicker between them.
    if (m_overLimit && m_limit && m_limit->open() < m_limit->maxConnections()) {
        m_overLimit = false;
        m_log(QStringLiteral("Below the limit of %1 connections again").arg(m_limit->maxConnections()));
    }
    m_handOver(listener, fd);
}
