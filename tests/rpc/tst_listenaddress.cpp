// Which --listen values keep the daemon to this machine.

#include "rpc/ListenAddress.h"

#include <QtTest>

// Feeds a table of listen values to IsLoopbackListen and compares each answer with the flag in its
// row, one named result per row.
class TstListenAddress : public QObject {
    Q_OBJECT
private slots:
    void loopback_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("another 127 address") << "127.10.20.30" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("localhost, any case") << "LocalHost" << true;
        QTest::newRow("blanks around") << " 127.0.0.1 " << true;
        QTest::newRow("every IPv4 interface") << "0.0.0.0" << false;
        QTest::newRow("every IPv6 interface") << "::" << false;
        QTest::newRow("a LAN address") << "192.168.1.10" << false;
        QTest::newRow("IPv4-mapped LAN address") << "::ffff:10.0.0.1" << false;
        QTest::newRow("128 is not loopback") << "128.0.0.1" << false;
        QTest::newRow("a host name") << "appserver.example" << false;
        QTest::newRow("a name that starts like localhost") << "localhost.example" << false;
        // An empty value counts as not loopback.
        QTest::newRow("empty") << "" << false;
    }
    void loopback()
    {
        QFETCH(QString, listen);
        QFETCH(bool, loopback);
        QCOMPARE(IsLoopbackListen(listen), loopback);
    }
};

QTEST_GUILESS_MAIN(TstListenAddress)
#include "tst_listenaddress.moc"
