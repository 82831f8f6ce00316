// Who a call comes from: the connection of a direct client, or the client's
// connection that a trusted proxy names; the proxy's entries are believed from
// a trusted proxy only.

#include "rpc/SessionIdentity.h"

#include <QtTest>

#include <optional>
#include <string>

// Feeds clientIdentity() a transport peer string and the two optional proxy entries, and checks
// the identity that comes back. A TrustedProxies list decides first whether the peer may speak for
// someone else; only then do the entries replace the peer's own address. Qt Test runs each private
// slot, and a slot ending in _data fills the table for the slot of the same name, which then runs
// once per row. Every test builds its own list, so no state passes between them.
class TstSessionIdentity : public QObject {
    Q_OBJECT

private slots:
    void identityOfACall_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("address");   // the proxy's entry; "-": none
        QTest::addColumn<QString>("port");      // the proxy's entry; "-": none
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("clientAddress");
        // Trusted below: 127.0.0.1 and the network 10.1.0.0/16.
        QTest::newRow("direct client") << "ipv4:192.168.5.9:40001" << "-" << "-" << true << false
                                       << "ipv4:192.168.5.9:40001" << "ipv4:192.168.5.9";
        QTest::newRow("direct client's own entries are ignored")
            << "ipv4:192.168.5.9:40001" << "10.9.9.9" << "5000" << true << false << "ipv4:192.168.5.9:40001"
            << "ipv4:192.168.5.9";
        QTest::newRow("direct IPv6 client") << "ipv6:[fe80::1]:40001" << "-" << "-" << true << false
                                            << "ipv6:[fe80::1]:40001" << "ipv6:[fe80::1]";
        QTest::newRow("proxy names the client") << "ipv4:127.0.0.1:51000" << "192.168.5.9" << "40001" << true
                                                << true << "ipv4:192.168.5.9:40001" << "ipv4:192.168.5.9";
        QTest::newRow("proxy on a trusted network") << "ipv4:10.1.7.3:51000" << "192.168.5.9" << "40001" << true
                                                    << true << "ipv4:192.168.5.9:40001" << "ipv4:192.168.5.9";
        QTest::newRow("proxy over IPv4-mapped IPv6") << "ipv6:[::ffff:127.0.0.1]:51000" << "::ffff:192.168.5.9"
                                                     << "40001" << true << true << "ipv4:192.168.5.9:40001"
                                                     << "ipv4:192.168.5.9";
        // The entry comes without brackets; the result gains them, so that the port can be told
        // from the address.
        QTest::newRow("proxy names an IPv6 client") << "ipv4:127.0.0.1:51000" << "2001:db8::7" << "443" << true
                                                    << true << "ipv6:[2001:db8::7]:443" << "ipv6:[2001:db8::7]";
        // A trusted peer that sends neither entry is treated as a direct client, not as a faulty
        // proxy.
        QTest::newRow("a client on the proxy's machine") << "ipv4:127.0.0.1:51000" << "-" << "-" << true << false
                                                         << "ipv4:127.0.0.1:51000" << "ipv4:127.0.0.1";
        // One entry without the other makes the call invalid. It does not fall back to the proxy's
        // own address, which would lump its clients together.
        QTest::newRow("proxy without the port") << "ipv4:127.0.0.1:51000" << "192.168.5.9" << "-" << false << true
                                                << "" << "";
        QTest::newRow("proxy without the address") << "ipv4:127.0.0.1:51000" << "-" << "40001" << false << true
                                                   << "" << "";
        QTest::newRow("proxy with a name, not an address")
            << "ipv4:127.0.0.1:51000" << "client.example" << "40001" << false << true << "" << "";
        // Ports end at 65535.
        QTest::newRow("proxy with a port out of range")
            << "ipv4:127.0.0.1:51000" << "192.168.5.9" << "70000" << false << true << "" << "";
        // Leading digits are not enough; the whole text has to be a number.
        QTest::newRow("proxy with a port that is not a number")
            << "ipv4:127.0.0.1:51000" << "192.168.5.9" << "40001; x" << false << true << "" << "";
        QTest::newRow("another address of the network is no proxy")
            << "ipv4:10.2.0.1:51000" << "192.168.5.9" << "40001" << true << false << "ipv4:10.2.0.1:51000"
            << "ipv4:10.2.0.1";
        // A socket path has no port, so connection and address are the same text.
        QTest::newRow("a Unix socket is no proxy") << "unix:/run/zelta.sock" << "192.168.5.9" << "40001" << true
                                                   << false << "unix:/run/zelta.sock" << "unix:/run/zelta.sock";
        QTest::newRow("no peer") << "" << "-" << "-" << false << false << "" << "";
    }
    void identityOfACall()
    {
        QFETCH(QString, peer);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, valid);
        QFETCH(bool, proxied);
        QFETCH(QString, connection);
        QFETCH(QString, clientAddress);
        TrustedProxies proxies;
        // add() returns the item it refused, so an empty result means the whole comma-separated
        // list was taken.
        QCOMPARE(proxies.add({QStringLiteral("127.0.0.1, 10.1.0.0/16")}), QString());
        const auto entry = [](const QString &v) {
            return v == QLatin1String("-") ? std::nullopt : std::optional<std::string>(v.toStdString());
        };
        const ClientIdentity identity = clientIdentity(peer.toStdString(), entry(address), entry(port), proxies);
        QCOMPARE(identity.valid, valid);
        QCOMPARE(identity.proxied, proxied);
        // For an invalid identity only the two flags are checked; the empty texts in those rows
        // are placeholders.
        if (valid) {
            QCOMPARE(QString::fromStdString(identity.connection), connection);
            QCOMPARE(QString::fromStdString(identity.address), clientAddress);
        }
    }

    void trustedProxiesRefuseWhatIsNoAddress_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("refused");
        QTest::newRow("addresses and networks") << QStringList{"127.0.0.1", "::1", "10.0.0.0/8,192.168.1.0/24"}
                                                << QString();
        // Blank items are passed over without a refusal, as a trailing comma in a setting would
        // need.
        QTest::newRow("empty items") << QStringList{"", " , "} << QString();
        QTest::newRow("a host name") << QStringList{"127.0.0.1", "proxy.example"} << "proxy.example";
        // An IPv4 prefix has at most 32 bits.
        QTest::newRow("a bad network") << QStringList{"10.0.0.0/40"} << "10.0.0.0/40";
    }
    void trustedProxiesRefuseWhatIsNoAddress()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, refused);
        TrustedProxies proxies;
        QCOMPARE(proxies.add(items), refused);
    }

    void noProxyIsTrustedByDefault()
    {
        const TrustedProxies none;
        QVERIFY(none.isEmpty());
        // Even the loopback address has to be listed before its entries count.
        const ClientIdentity identity =
            clientIdentity("ipv4:127.0.0.1:51000", std::string("10.0.0.1"), std::string("5000"), none);
        QVERIFY(!identity.proxied);
        QCOMPARE(QString::fromStdString(identity.connection), QStringLiteral("ipv4:127.0.0.1:51000"));
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstSessionIdentity)
#include "tst_sessionidentity.moc"
