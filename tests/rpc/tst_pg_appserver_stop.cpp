// zelta-appserver stopped (SIGTERM) while an apply of many thousand rows is
// under way, on a database of the test cluster of its own. With a drain
// longer than the apply, the apply commits and its answer reaches the client
// before the daemon ends; with a shorter one, the apply is cancelled and
// rolled back, the client is told so, and the rows sent again to the next
// daemon are applied once, without a duplicate key. Either way the client's
// answer is what the database holds.

#include "PgDaemonDatabase.h"
#include "RpcFixture.h"

#include "data/USDCOMConnection.h"
#include "platform/Exceptions.h"
#include "rpc/RemoteTransport.h"
#include "server/ConnectionLoss.h"
#include "server/LocalComponent.h"
#include "TempRoot.h"

#include <future>

#include <unistd.h>

using namespace RpcFixture;

namespace {

// About 2.5 s of work on a test machine; the positions' numbers are small
// integers, so two cases fit.
constexpr int kRows = 15000;

} // namespace

class TstPgAppserverStop : public QObject {
    Q_OBJECT

    TempRoot m_root;
    std::unique_ptr<PgDaemonDatabase> m_db;
    Daemon m_daemon;
    int m_range = 1000;   // the positions' numbers of the next case

    QString startDaemon(int drainSeconds, bool demo = false)
    {
        QStringList args{QStringLiteral("--database"), m_db->url(), QStringLiteral("--drain-seconds"),
                         QString::number(drainSeconds)};
        if (demo)
            args << QStringLiteral("--demo");
        return m_daemon.start(args);
    }

    qint64 positions(const QString &name) const { return m_db->positions(name); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("needs the PostgreSQL test cluster (scripts/test.sh)");
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        m_db = std::make_unique<PgDaemonDatabase>(QStringLiteral("zelta_stop_%1").arg(getpid()));
        const QString error = startDaemon(30, true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_daemon.stop();
        m_db.reset();
    }

    void stopDuringALongApply_data()
    {
        QTest::addColumn<int>("drainSeconds");
        QTest::addColumn<bool>("committed");
        QTest::newRow("drain shorter than the apply") << 1 << false;
        QTest::newRow("drain longer than the apply") << 120 << true;
    }
    void stopDuringALongApply()
    {
        QFETCH(int, drainSeconds);
        QFETCH(bool, committed);
        m_daemon.stop();
        QString error = startDaemon(drainSeconds);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString name = QStringLiteral("VOCAL %1").arg(drainSeconds);
        SDCOMConnection connection;
        connection.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        connection.SetComputerName(m_daemon.computerName());
        connection.Open();
        QCOMPARE(login(connection.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        auto ds = dataset(connection, QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        appendPositions(*ds, m_range, kRows, name);
        m_range += kRows;

        QElapsedTimer timer;
        timer.start();
        auto apply = std::async(std::launch::async, [&]() -> QString {
            try {
                ds->ApplyUpdates(0);
            } catch (const Exception &e) {
                return e.message();
            }
            return QString();
        });
        QVERIFY2(PgDaemonDatabase::waitUntil([&] { return m_db->applyUnderWay(); }, 30000), "the apply never began");
        const qint64 signalled = timer.elapsed();
        m_daemon.signalStop();
        const QString failure = apply.get();
        const qint64 answered = timer.elapsed();
        QVERIFY2(m_daemon.waitForExit(180000), "the daemon did not end");
        qInfo("drain %d s, %d rows: SIGTERM %lld ms into the apply, answer after %lld ms (%s), daemon ended after "
              "%lld ms",
              drainSeconds, kRows, signalled, answered, failure.isEmpty() ? "applied" : "failed",
              qint64(timer.elapsed()));

        // The answer is what the database holds.
        QCOMPARE(failure.isEmpty(), committed);
        QCOMPARE(positions(name), committed ? kRows : 0);
        QCOMPARE(ds->ChangeCount(), committed ? 0 : kRows);
        if (committed)
            return;
        QVERIFY2(failure.contains(ConnectionLoss::cancelledMessage()), qPrintable(failure));
        QVERIFY2(m_daemon.log().contains(" ApplyUpdates DtsPBpSindc session "), m_daemon.log().right(2000).constData());

        // Sent again to the next daemon: applied once, nothing refused.
        error = startDaemon(30);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(positions(name), kRows);
    }
};

QTEST_GUILESS_MAIN(TstPgAppserverStop)
#include "tst_pg_appserver_stop.moc"
