// The health monitor: the first result is always reported, later ones only
// when they change; a probe that throws counts as not serving; stop() ends the
// loop without waiting for the interval, probeNow() does not wait for it
// either, and the probe ends on the monitor's thread.

#include "rpc/HealthMonitor.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

class TstHealthMonitor : public QObject {
    Q_OBJECT

private slots:
    void reportsChangesOnly_data()
    {
        QTest::addColumn<QString>("probes");    // one letter per probe: S serving, N not, X throws
        QTest::addColumn<QString>("reported");  // what the report saw, in order
        QTest::newRow("steady") << "SSSS" << "S";
        QTest::newRow("down and back") << "SSNNNS" << "SNS";
        QTest::newRow("starts down") << "NNS" << "NS";
        QTest::newRow("a throw is down") << "SXXS" << "SNS";
        QTest::newRow("throw then down") << "XNS" << "NS";
    }

    void reportsChangesOnly()
    {
        QFETCH(QString, probes);
        QFETCH(QString, reported);
        std::mutex m;
        QString seen;
        std::atomic<int> calls{0};
        const QString script = probes;
        HealthMonitor monitor(
            [&]() -> bool {
                const int i = calls++;
                const QChar c = script.at(std::min<int>(i, int(script.size()) - 1));
                if (c == QLatin1Char('X'))
                    throw std::runtime_error("probe failed");
                return c == QLatin1Char('S');
            },
            [&](bool serving) {
                std::lock_guard lock(m);
                seen += serving ? QLatin1Char('S') : QLatin1Char('N');
            },
            std::chrono::milliseconds(5));
        monitor.start();
        QTRY_VERIFY_WITH_TIMEOUT(calls.load() > probes.size() + 2, 5000);
        monitor.stop();
        std::lock_guard lock(m);
        QCOMPARE(seen, reported);
    }

    void stopDoesNotWaitForTheInterval()
    {
        std::atomic<int> calls{0};
        HealthMonitor monitor([&] { return ++calls > 0; }, [](bool) {}, std::chrono::hours(1));
        monitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 5000);
        QElapsedTimer timer;
        timer.start();
        monitor.stop();
        QVERIFY(timer.elapsed() < 2000);
        monitor.stop();   // a second stop is harmless
        QCOMPARE(calls.load(), 1);
    }

    // Asked to probe now, the monitor does not wait out its interval: a
    // session that found the database gone has it reported at once.
    void probeNowReportsBeforeTheInterval()
    {
        std::atomic<bool> up{true};
        std::atomic<int> calls{0};
        std::mutex m;
        QString seen;
        HealthMonitor monitor(
            [&] {
                ++calls;
                return up.load();
            },
            [&](bool serving) {
                std::lock_guard lock(m);
                seen += serving ? QLatin1Char('S') : QLatin1Char('N');
            },
            std::chrono::hours(1));
        monitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 5000);
        up = false;
        monitor.probeNow();
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 2, 2000);
        up = true;
        monitor.probeNow();
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 3, 2000);
        monitor.stop();
        std::lock_guard lock(m);
        QCOMPARE(seen, QStringLiteral("SNS"));
    }

    void probeEndsOnItsThread()
    {
        // What the probe holds is released on the thread that used it.
        struct Holder {
            std::thread::id *endedOn;
            ~Holder() { *endedOn = std::this_thread::get_id(); }
        };
        std::thread::id usedOn, endedOn;
        {
            std::shared_ptr<Holder> holder(new Holder{&endedOn});
            HealthMonitor monitor(
                [holder, &usedOn] {
                    usedOn = std::this_thread::get_id();
                    return true;
                },
                [](bool) {}, std::chrono::milliseconds(5));
            holder.reset();
            monitor.start();
            QTest::qWait(30);
            monitor.stop();
        }
        QVERIFY(usedOn != std::thread::id());
        QVERIFY(usedOn != std::this_thread::get_id());
        QCOMPARE(endedOn, usedOn);
    }
};

QTEST_GUILESS_MAIN(TstHealthMonitor)
#include "tst_healthmonitor.moc"
