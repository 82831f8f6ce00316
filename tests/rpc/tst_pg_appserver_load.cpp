// zelta-appserver on PostgreSQL under load: 50 concurrent sessions, each 200
// mixed requests (a union with its six details, then one edit applied), over
// loopback. Every session also bumps one shared counter row, so editors
// collide: a collision must come back as a reconcile error, and the counter
// must end at exactly the number of applies the server accepted (no lost
// update). Prints requests per second and the 99th-percentile latency. The
// sessions' database connections end with their clients; an Activate flood
// opens none.

#include "MixedWork.h"
#include "RpcFixture.h"

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "server/Database.h"
#include "server/LocalComponent.h"

#include "appserver.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QSqlQuery>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace RpcFixture;

namespace {

constexpr int kSessions = 50;
constexpr int kRequestsPerSession = 200;
constexpr int kRequestsPerRound = kMixedRequestsPerRound;
constexpr int kRounds = kRequestsPerSession / kRequestsPerRound;
static_assert(kRounds * kRequestsPerRound == kRequestsPerSession);

} // namespace

class TstPgAppserverLoad : public QObject {
    Q_OBJECT

    Daemon m_daemon;
    bool m_failed = false;
    QString m_url;
    QString m_appName;

    // The daemon's connections to the cluster, as the cluster counts them.
    int m_perSession = 0;

    int daemonConnections() const
    {
        QSqlDatabase db = Database::openPostgres(m_url);
        int n = -1;
        {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = '%1'")
                           .arg(m_appName)) &&
                q.next())
                n = q.value(0).toInt();
        }
        Database::close(db);
        return n;
    }

    RemoteOptions options() const
    {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = m_daemon.port();
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        return o;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        const QString schema = QStringLiteral("zt_load_%1").arg(QCoreApplication::applicationPid());
        m_url = url;
        m_appName = schema;
        const QString error = m_daemon.start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"),
                                              url + QStringLiteral("?application_name=") + m_appName,
                                              QStringLiteral("--pg-schema"), schema, QStringLiteral("--large"),
                                              QString::number(kSessions + 1)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void fiftySessionsLoseNoUpdate()
    {
        const RemoteOptions o = options();
        RemoteAppServer probe(o);
        probe.connect();
        QCOMPARE(login(probe, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        // A logged-in session's database connections (the bookkeeping one and,
        // where the daemon's role may create it, the session role's), counted
        // while the probe is the only session.
        m_perSession = daemonConnections();
        QVERIFY(m_perSession >= 1);
        auto counter = [&] {
            const DataPacket p = probe.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(1), {});
            return p.rows.at(0)[std::size_t(p.indexOf(QStringLiteral("RES_CREA")))].toString().toInt();
        };
        const int before = counter();

        std::vector<MixedResult> results(kSessions);
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < kSessions; ++i)
            threads.emplace_back([&o, &results, &answered, i] {
                mixedWork(o, i, kRounds, results[std::size_t(i)], answered);
            });
        for (std::thread &t : threads)
            t.join();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;

        std::vector<qint64> latencies;
        int shared = 0, conflicts = 0;
        for (int i = 0; i < kSessions; ++i) {
            const MixedResult &r = results[std::size_t(i)];
            QVERIFY2(r.error.isEmpty(), qPrintable(QStringLiteral("session %1: %2").arg(i).arg(r.error)));
            // One daemon that keeps running loses no call.
            QCOMPARE(r.lostCalls, 0);
            QCOMPARE(int(r.latenciesNs.size()), kRequestsPerSession);
            latencies.insert(latencies.end(), r.latenciesNs.begin(), r.latenciesNs.end());
            shared += r.sharedApplied;
            conflicts += r.conflicts;
            // Each session's own row holds the number of its applies.
            const DataPacket own = probe.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(i + 2), {});
            QCOMPARE(own.rows.at(0)[std::size_t(own.indexOf(QStringLiteral("RES_CREA")))].toString(),
                     QString::number(r.ownApplies));
        }
        // Every accepted bump of the shared counter is in it, and no other.
        const int lost = before + shared - counter();
        QCOMPARE(lost, 0);
        QVERIFY(shared > 0);

        std::sort(latencies.begin(), latencies.end());
        const double p99 = double(latencies[std::size_t(double(latencies.size()) * 0.99)]) / 1e6;
        const double p50 = double(latencies[latencies.size() / 2]) / 1e6;
        qInfo().noquote() << QStringLiteral("load: %1 sessions x %2 requests in %3 s: %4 requests/s, p50 %5 ms, "
                                            "p99 %6 ms, shared applies %7, conflicts %8, lost updates %9")
                                 .arg(kSessions)
                                 .arg(kRequestsPerSession)
                                 .arg(seconds, 0, 'f', 2)
                                 .arg(double(latencies.size()) / seconds, 0, 'f', 0)
                                 .arg(p50, 0, 'f', 2)
                                 .arg(p99, 0, 'f', 2)
                                 .arg(shared)
                                 .arg(conflicts)
                                 .arg(lost);
        QVERIFY(m_daemon.running());
        // The 50 clients are gone, and so are their database connections:
        // only the probe's are left.
        QTRY_COMPARE_WITH_TIMEOUT(daemonConnections(), m_perSession, 10000);
    }

    // Sessions that never log in cost no database connection, and a session
    // whose client goes away gives its connection back.
    void connectionsFollowTheClients()
    {
        QTRY_COMPARE_WITH_TIMEOUT(daemonConnections(), 0, 10000);
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        auto stub = zelta::rpc::AppServer::NewStub(grpc::CreateCustomChannel(
            QStringLiteral("127.0.0.1:%1").arg(m_daemon.port()).toStdString(), grpc::InsecureChannelCredentials(),
            args));
        int refused = 0;
        for (int i = 0; i < 30; ++i) {
            zelta::rpc::ActivateRequest request;
            request.set_server_name(LocalComponent::kRemoteProgId);
            zelta::rpc::ActivateReply reply;
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            const grpc::Status status = stub->Activate(&context, request, &reply);
            refused += status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED ? 1 : 0;
        }
        QVERIFY(refused >= 20);
        QCOMPARE(daemonConnections(), 0);
        {
            RemoteAppServer user(options());
            user.connect();
            QCOMPARE(login(user, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
            const int connections = daemonConnections();
            QVERIFY(connections >= 1);
            if (m_perSession > 0)
                QCOMPARE(connections, m_perSession);
        }
        QTRY_COMPARE_WITH_TIMEOUT(daemonConnections(), 0, 10000);
        QVERIFY(m_daemon.log().contains("ended (connection closed)"));
    }

    void cleanup()
    {
        m_failed = m_failed || QTest::currentTestFailed();
    }

    void cleanupTestCase()
    {
        const QByteArray log = m_daemon.stop();
        if (m_failed)
            qWarning().noquote() << "zelta-appserver's log ends with:\n" << log.right(4000);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstPgAppserverLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pg_appserver_load.moc"
