#pragma once
// How many client connections the application server holds at once. Every
// accepted connection is counted until its socket is gone. The first
// `maxConnections` of those alive, in the order they came, are served; a
// connection behind them is kept only to be told why (its Activate is refused
// with refusalMessage) and is served once enough of the earlier ones have
// closed. Past the limit and a margin of a tenth more, a new connection is
// closed at once, so that a flood of sockets cannot use up the descriptors
// that the sessions and their databases need.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Which socket a descriptor held when it was counted: the number alone may be
// taken again by another file once the server closed it.
struct SocketIdentity {
    int fd = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SocketIdentity &) const = default;
};

class ConnectionLimit {
public:
    enum class Verdict { Serve, Close };

    // Whether the descriptor still holds the socket it held when counted.
    using StillOpen = std::function<bool(const SocketIdentity &)>;

    ConnectionLimit(int maxConnections, StillOpen stillOpen);

    int maxConnections() const { return m_max; }
    // How many connections beyond the limit are kept to be told the refusal.
    int margin() const;

    // A new connection from `peer` ("ipv4:127.0.0.1:41234"): counted and
    // handed to the server, or to be closed at once (not counted).
    Verdict accepted(const SocketIdentity &socket, const std::string &peer);

    // Whether a session may open over the connection of `peer`: false while
    // `maxConnections` connections that came before it are still open. A
    // peer that was never counted is not refused.
    bool mayServe(const std::string &peer);

    // The connections counted and still open.
    int open();

private:
    void forgetClosed();   // with m_mutex held

    struct Entry {
        SocketIdentity socket;
        std::string peer;
    };
    const int m_max;
    StillOpen m_stillOpen;
    std::mutex m_mutex;
    std::uint64_t m_next = 0;
    std::map<std::uint64_t, Entry> m_entries;   // by arrival
};

// The client's message when its connection is beyond the limit.
QString connectionRefusal(int maxConnections);
