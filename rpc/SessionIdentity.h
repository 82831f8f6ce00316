#pragma once
// Who a call of the application server comes from, so that a session token
// serves only the client it was issued to.
//
// A client that reaches the daemon directly is its gRPC peer: the connection
// ("ipv4:10.0.0.5:41234"). Behind a reverse proxy every call comes from the
// proxy, so a peer whose address is one of the trusted proxies speaks for the
// client: it names the client's own connection to the proxy in two metadata
// entries (RpcProtocol::kClientAddressKey and kClientPortKey). Those entries
// are believed from a trusted proxy only; from anyone else they are ignored.
// A call from a trusted proxy's address without them is a client on that
// machine, known by its own connection; one with only one of them, or with
// what is not an address and a port, is refused.

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class TrustedProxies {
public:
    // Addresses ("127.0.0.1", "::1") or networks ("10.0.0.0/24"), each item
    // possibly a comma-separated list. Empty text on success, else the
    // item that is neither.
    QString add(const QStringList &items);
    bool isEmpty() const { return m_networks.isEmpty(); }
    // Whether a peer address without its port ("ipv4:10.0.0.5",
    // "ipv6:[::1]") is one of them.
    bool contains(const std::string &peerAddress) const;

private:
    QList<QPair<QHostAddress, int>> m_networks;
};

struct ClientIdentity {
    bool valid = false;
    bool proxied = false;        // named by a trusted proxy
    std::string connection;      // "ipv4:A:P" / "ipv6:[A]:P": what a session is bound to
    std::string address;         // the same without the port: what the per-address limits count
};

// The identity of a call from `peer` (gRPC's peer text) with the proxy's two
// entries when the call carried them.
ClientIdentity clientIdentity(const std::string &peer, const std::optional<std::string> &forwardedAddress,
                              const std::optional<std::string> &forwardedPort, const TrustedProxies &proxies);

// The host part of a peer address: "ipv4:10.0.0.5" gives 10.0.0.5,
// "ipv6:[::1]" gives ::1; a null address for anything else (a Unix socket).
QHostAddress hostOfPeerAddress(const std::string &peerAddress);
