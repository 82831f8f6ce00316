// The count of client connections: which are served, which are only told
// the refusal, which are closed at once, and how closed sockets are
// forgotten; the gRPC peer text of a socket address.

#include "rpc/ConnectionAcceptor.h"
#include "rpc/ConnectionLimit.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <map>

class TstConnectionLimit : public QObject {
    Q_OBJECT

    // The descriptors the fake system holds open, with the inode of the
    // socket each one holds (a new one for every connection).
    std::map<int, std::uint64_t> m_open;
    std::uint64_t m_lastInode = 0;

    ConnectionLimit limit(int max)
    {
        return ConnectionLimit(max, [this](const SocketIdentity &s) {
            const auto it = m_open.find(s.fd);
            return it != m_open.end() && it->second == s.inode;
        });
    }

    ConnectionLimit::Verdict connect(ConnectionLimit &l, int fd)
    {
        m_open[fd] = ++m_lastInode;
        return l.accepted(SocketIdentity{fd, 1, m_lastInode}, peer(fd));
    }

    static std::string peer(int fd) { return "ipv4:127.0.0.1:" + std::to_string(40000 + fd); }

private slots:
    void init()
    {
        m_open.clear();
        m_lastInode = 0;
    }

    // Connections are opened (+fd) and closed (-fd) in order; then each
    // listed connection is asked whether it may open a session.
    void connectionsServedInTheOrderTheyCame_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<QList<int>>("served");   // asked after the events
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<int>("open");
        QTest::newRow("under the limit") << 3 << QList<int>{1, 2} << QList<int>{1, 2} << QList<int>{} << 2;
        QTest::newRow("the one past the limit is told")
            << 2 << QList<int>{1, 2, 3} << QList<int>{1, 2} << QList<int>{3} << 3;
        QTest::newRow("an earlier one closes: the next one is served")
            << 2 << QList<int>{1, 2, 3, 4, -1} << QList<int>{2, 3} << QList<int>{4} << 3;
        QTest::newRow("a descriptor taken again by a new connection")
            << 1 << QList<int>{1, 1} << QList<int>{1} << QList<int>{} << 1;
        QTest::newRow("a peer never counted is served") << 1 << QList<int>{1, 2} << QList<int>{99} << QList<int>{2} << 2;
    }
    void connectionsServedInTheOrderTheyCame()
    {
        QFETCH(int, max);
        QFETCH(QList<int>, events);
        QFETCH(QList<int>, served);
        QFETCH(QList<int>, refused);
        QFETCH(int, open);
        ConnectionLimit l = limit(max);
        for (const int e : events) {
            if (e > 0)
                QCOMPARE(connect(l, e), ConnectionLimit::Verdict::Serve);
            else
                m_open.erase(-e);
        }
        for (const int fd : served)
            QVERIFY2(l.mayServe(peer(fd)), peer(fd).c_str());
        for (const int fd : refused)
            QVERIFY2(!l.mayServe(peer(fd)), peer(fd).c_str());
        QCOMPARE(l.open(), open);
    }

    // Past the limit and its margin a connection is closed at once and not
    // counted; once some close, new ones are counted again.
    void pastTheMarginConnectionsAreClosed()
    {
        ConnectionLimit l = limit(20);
        QCOMPARE(l.margin(), 4);
        for (int fd = 1; fd <= 24; ++fd)
            QCOMPARE(connect(l, fd), ConnectionLimit::Verdict::Serve);
        QCOMPARE(connect(l, 25), ConnectionLimit::Verdict::Close);
        m_open.erase(25);
        QCOMPARE(l.open(), 24);
        m_open.erase(3);
        QCOMPARE(connect(l, 26), ConnectionLimit::Verdict::Serve);
        QVERIFY(l.mayServe(peer(21)));    // 20 before it once 3 closed: the 20th served
        QVERIFY(!l.mayServe(peer(22)));
        QCOMPARE(limit(1000).margin(), 100);
    }

    void refusalNamesTheLimit()
    {
        const QString text = connectionRefusal(250);
        QVERIFY2(text.contains(QStringLiteral("ya atiende 250 conexiones, el máximo")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Vuelva a intentarlo")));
    }

    void peerTextIsGrpcs_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("peer");
        QTest::newRow("ipv4") << int(AF_INET) << "10.0.0.5" << 41234 << "ipv4:10.0.0.5:41234";
        QTest::newRow("ipv6 loopback") << int(AF_INET6) << "::1" << 5 << "ipv6:[::1]:5";
        QTest::newRow("ipv6") << int(AF_INET6) << "fe80::1:2" << 65535 << "ipv6:[fe80::1:2]:65535";
        QTest::newRow("ipv4 mapped into ipv6") << int(AF_INET6) << "::ffff:192.0.2.7" << 80 << "ipv4:192.0.2.7:80";
    }
    void peerTextIsGrpcs()
    {
        QFETCH(int, family);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, peer);
        sockaddr_storage s{};
        unsigned length = 0;
        if (family == AF_INET) {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&s);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(quint16(port));
            QCOMPARE(inet_pton(AF_INET, address.toLatin1().constData(), &v4->sin_addr), 1);
            length = sizeof(sockaddr_in);
        } else {
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&s);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(quint16(port));
            QCOMPARE(inet_pton(AF_INET6, address.toLatin1().constData(), &v6->sin6_addr), 1);
            length = sizeof(sockaddr_in6);
        }
        QCOMPARE(QString::fromStdString(peerOfAddress(&s, length)), peer);
        QCOMPARE(QString::fromStdString(peerOfAddress(&s, 2)), QString());   // too short to be an address
    }
};

QTEST_GUILESS_MAIN(TstConnectionLimit)
#include "tst_connectionlimit.moc"
