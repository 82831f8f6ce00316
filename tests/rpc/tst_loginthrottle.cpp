// Failed logins slowed, then blocked, per user and per address, for a while.

#include "rpc/LoginThrottle.h"

#include <QtTest>

class TstLoginThrottle : public QObject {
    Q_OBJECT

    // 2 free failures, 100 ms more each, at most 150 ms; blocked at 5 for
    // 60 s; failures counted over 120 s.
    static LoginThrottleSettings settings() { return LoginThrottleSettings{2, 100, 150, 5, 60, 120}; }

private slots:
    void failuresSlowThenBlock_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("laterMs");   // the attempt, after the last failure
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("none") << 0 << qint64(0) << false << 0;
        QTest::newRow("free ones") << 2 << qint64(0) << false << 0;
        QTest::newRow("one over") << 3 << qint64(0) << false << 100;
        QTest::newRow("delay capped") << 4 << qint64(0) << false << 150;
        QTest::newRow("blocked") << 5 << qint64(0) << true << 150;
        QTest::newRow("still blocked") << 5 << qint64(59000) << true << 150;
        QTest::newRow("block over, window over") << 5 << qint64(125000) << false << 0;
        QTest::newRow("window over") << 4 << qint64(121000) << false << 0;
    }
    void failuresSlowThenBlock()
    {
        QFETCH(int, failures);
        QFETCH(qint64, laterMs);
        QFETCH(bool, blocked);
        QFETCH(int, delayMs);
        LoginThrottle t(settings());
        for (int i = 0; i < failures; ++i)
            t.failed(QStringLiteral("ADMIN"), QStringLiteral("ipv4:10.0.0.1"), 1000 + i);
        const LoginThrottle::Verdict v = t.check(QStringLiteral("ADMIN"), QStringLiteral("ipv4:10.0.0.2"),
                                                 1000 + failures + laterMs);
        QCOMPARE(v.blocked, blocked);
        QCOMPARE(v.delayMs, delayMs);
    }

    // Guessing many users from one address blocks the address; one user's
    // guesses from many addresses block the user (in any letter case).
    void userAndAddressCountApart()
    {
        LoginThrottle t(settings());
        for (int i = 0; i < 5; ++i)
            t.failed(QStringLiteral("U%1").arg(i), QStringLiteral("ipv4:10.0.0.9"), 1000);
        QVERIFY(t.check(QStringLiteral("OTRO"), QStringLiteral("ipv4:10.0.0.9"), 1001).blocked);
        QVERIFY(!t.check(QStringLiteral("OTRO"), QStringLiteral("ipv4:10.0.0.8"), 1001).blocked);
        for (int i = 0; i < 5; ++i)
            t.failed(QStringLiteral("admin"), QStringLiteral("ipv4:10.1.0.%1").arg(i), 1000);
        QVERIFY(t.check(QStringLiteral(" ADMIN"), QStringLiteral("ipv4:10.2.0.1"), 1001).blocked);
    }

    void successClearsTheUser()
    {
        LoginThrottle t(settings());
        for (int i = 0; i < 4; ++i)
            t.failed(QStringLiteral("ADMIN"), QStringLiteral("ipv4:10.0.0.1"), 1000);
        t.succeeded(QStringLiteral("ADMIN"));
        QCOMPARE(t.check(QStringLiteral("ADMIN"), QStringLiteral("ipv4:10.0.0.2"), 1001).delayMs, 0);
        // The address keeps its count.
        QCOMPARE(t.check(QStringLiteral("X"), QStringLiteral("ipv4:10.0.0.1"), 1001).delayMs, 150);
    }
};

QTEST_GUILESS_MAIN(TstLoginThrottle)
#include "tst_loginthrottle.moc"
