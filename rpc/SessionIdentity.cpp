/*
 * Works out which client connection a call belongs to, so that a session can be bound to it.
 * TrustedProxies::add turns configured text into subnets, and clientIdentity asks contains whether
 * the direct peer lies in one of them; only then do the forwarded address and port count.
 * Addresses read from peers, proxies and single-host entries pass through canonical, so the
 * different spellings of one host compare equal.
 */
#include "rpc/SessionIdentity.h"

#include "rpc/SessionLimits.h"

namespace {

std::string peerText(const QHostAddress &host)
{
    if (host.protocol() == QAbstractSocket::IPv6Protocol)
        return "ipv6:[" + host.toString().toStdString() + "]";
    return "ipv4:" + host.toString().toStdString();
}

// A host as a peer names it: v4-mapped IPv6 addresses as their IPv4 address,
// so that one client has one identity whichever way the proxy writes it.
QHostAddress canonical(const QHostAddress &host)
{
    bool isV4 = false;
    const quint32 v4 = host.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    // The scope is dropped, so fe80::1%eth0 and fe80::1 give the same identity.
    QHostAddress plain(host);
    plain.setScopeId(QString());
    return plain;
}

} // namespace

// Returns the first entry that does not parse, or an empty string when all were taken. Entries
// before the bad one stay added.
QString TrustedProxies::add(const QStringList &items)
{
    for (const QString &item : items) {
        for (const QString &part : item.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString text = part.trimmed();
            if (text.isEmpty())
                continue;
            if (text.contains(QLatin1Char('/'))) {
                const QPair<QHostAddress, int> network = QHostAddress::parseSubnet(text);
                if (network.first.isNull())
                    return text;
                m_networks << network;
                continue;
            }
            const QHostAddress host(text);
            if (host.isNull())
                return text;
            const QHostAddress single = canonical(host);
            // A single host becomes a subnet of full length, 32 or 128 bits, so contains needs
            // just one kind of test.
            m_networks << qMakePair(single, single.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32);
        }
    }
    return QString();
}

bool TrustedProxies::contains(const std::string &peerAddress) const
{
    const QHostAddress host = hostOfPeerAddress(peerAddress);
    if (host.isNull())
        return false;
    for (const auto &[network, length] : m_networks)
        if (canonical(host).isInSubnet(network, length))
            return true;
    return false;
}

QHostAddress hostOfPeerAddress(const std::string &peerAddress)
{
    // For "ipv6:[::1]", 10 characters, mid(6, 3) leaves "::1". Other forms, such as unix sockets,
    // give a null address, which contains never matches.
    QString text = QString::fromStdString(peerAddress);
    if (text.startsWith(QLatin1String("ipv4:")))
        text = text.mid(5);
    else if (text.startsWith(QLatin1String("ipv6:[")) && text.endsWith(QLatin1Char(']')))
        text = text.mid(6, text.size() - 7);
    else
        return QHostAddress();
    const QHostAddress host(text);
    return host.isNull() ? host : canonical(host);
}

ClientIdentity clientIdentity(const std::string &peer, const std::optional<std::string> &forwardedAddress,
                              const std::optional<std::string> &forwardedPort, const TrustedProxies &proxies)
{
    ClientIdentity identity;
    const std::string address = peerAddress(peer);
    // A trusted proxy's machine may run clients of its own (a monitor, the
    // administrator): a call that names no client is its own peer's.
    if (!proxies.contains(address) || (!forwardedAddress && !forwardedPort)) {
        identity.valid = !peer.empty();
        identity.connection = peer;
        identity.address = address;
        return identity;
    }
    // Set before the checks below, so a rejected identity still shows that it came through a
    // proxy.
    identity.proxied = true;
    if (!forwardedAddress || !forwardedPort)
        return identity;   // half a name is a proxy's fault, never the client's connection
    const QHostAddress host(QString::fromStdString(*forwardedAddress).trimmed());
    bool ok = false;
    const int port = QString::fromStdString(*forwardedPort).trimmed().toInt(&ok);
    if (host.isNull() || !ok || port < 1 || port > 65535)
        return identity;
    identity.valid = true;
    identity.address = peerText(canonical(host));
    identity.connection = identity.address + ":" + std::to_string(port);
    return identity;
}
