// The calls in flight at a stop: past the drain limit the calls still running
// are stopped, and so is every call that comes later until the service starts
// again; a call that ended is not stopped; a shutdown that ends within the
// limit stops nothing.

#include "rpc/CallsInFlight.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TstCallsInFlight : public QObject {
    Q_OBJECT

private slots:
    void stopAllReachesRunningAndLaterCalls()
    {
        CallsInFlight calls;
        int ended = 0, running = 0, later = 0, afterReset = 0;
        { const CallsInFlight::Entry e = calls.enter([&] { ++ended; }); }
        const CallsInFlight::Entry r = calls.enter([&] { ++running; });
        calls.stopAll();
        { const CallsInFlight::Entry l = calls.enter([&] { ++later; }); }
        calls.reset();
        { const CallsInFlight::Entry a = calls.enter([&] { ++afterReset; }); }
        QCOMPARE(ended, 0);
        QCOMPARE(running, 1);
        QCOMPARE(later, 1);
        QCOMPARE(afterReset, 0);
    }

    void drainStopsOnlyPastItsLimit_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("shutdownMs");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("ends within the limit") << 2000 << 50 << false;
        QTest::newRow("outlives the limit") << 50 << 600 << true;
        QTest::newRow("no drain at all") << 0 << 300 << true;
    }
    void drainStopsOnlyPastItsLimit()
    {
        QFETCH(int, limitMs);
        QFETCH(int, shutdownMs);
        QFETCH(bool, stopped);
        CallsInFlight calls;
        std::atomic<bool> wasStopped{false};
        const CallsInFlight::Entry running = calls.enter([&] { wasStopped = true; });
        QElapsedTimer timer;
        timer.start();
        calls.drain(std::chrono::milliseconds(limitMs),
                    [&] { std::this_thread::sleep_for(std::chrono::milliseconds(shutdownMs)); });
        QCOMPARE(wasStopped.load(), stopped);
        // The drain ends with the shutdown, not with its limit.
        QVERIFY2(timer.elapsed() < shutdownMs + 500, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TstCallsInFlight)
#include "tst_callsinflight.moc"
