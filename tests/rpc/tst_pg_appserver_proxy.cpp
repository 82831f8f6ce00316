// zelta-appserver behind nginx on PostgreSQL: the same 50 sessions of mixed
// work against one daemon directly, one daemon behind nginx and two daemons
// behind nginx (clients routed by their route key), in one run, with the
// throughput, the latencies and the gain of the second daemon printed. Then
// the failover: one of the two daemons stopped while the sessions work; every
// session finishes without logging in again, no update is lost, and the
// collisions on the shared row are still reconcile errors. A change posted
// while no daemon answers stays in the change log and is applied once when a
// daemon is back. Through nginx a token serves only the client connection it
// was issued to, whatever a client claims to be.

#include "MixedWork.h"
#include "NginxProxy.h"

#include "data/USDCOMConnection.h"
#include "rpc/RemoteTransport.h"
#include "rpc/RpcProtocol.h"
#include "rpc/WireConvert.h"
#include "server/LocalComponent.h"
#include "TempRoot.h"

#include "appserver.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QElapsedTimer>

using namespace RpcFixture;

namespace {

constexpr int kSessions = 50;
constexpr int kRounds = 25;   // 200 requests per session

} // namespace

class TstPgAppserverProxy : public QObject {
    Q_OBJECT

    TempRoot m_root;
    Daemon m_a;
    Daemon m_b;
    NginxProxy m_nginx;
    QList<ProxyFront> m_fronts;   // "zelta_one" (daemon A), "zelta_two" (A and B)
    QString m_url;
    QString m_schema;
    bool m_failed = false;
    int m_cpusEach = 0;   // processors of each daemon; 0: not bounded

    // `port` 0: a free one.
    QStringList daemonArgs(bool createData, int port = 0) const
    {
        QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--database"), m_url,
                         QStringLiteral("--pg-schema"), m_schema, QStringLiteral("--trusted-proxy"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--drain-seconds"), QStringLiteral("5"),
                         QStringLiteral("--workflow-port"), QStringLiteral("0")};
        if (createData)
            args << QStringLiteral("--large") << QString::number(kSessions + 1);
        return args;
    }

    RemoteOptions direct(int port) const
    {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = port;
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        return o;
    }

    RemoteOptions proxied(const ProxyFront &front) const
    {
        RemoteOptions o = direct(front.port);
        o.rootCertificatesPem = readAll(m_nginx.caFile());
        return o;
    }

    const ProxyFront &front(const char *name) const
    {
        return *std::find_if(m_fronts.begin(), m_fronts.end(),
                             [name](const ProxyFront &f) { return f.name == QLatin1String(name); });
    }

    // The shared counter as the database has it.
    int counter(const RemoteOptions &o) const
    {
        RemoteAppServer probe(o);
        probe.connect();
        if (login(probe, QStringLiteral("ADMIN"), DemoData::demoPassword()) != 0)
            return -1;
        return resCrea(probe.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(1), {}));
    }

    // Every session's work at once; `midway` runs (on this thread) once half
    // of all calls are answered. Checks that every session finished, lost no
    // update and kept its own row.
    RunFigures run(const RemoteOptions &o, std::vector<MixedResult> &results, const std::function<void()> &midway = {})
    {
        const int before = counter(o);
        results.assign(kSessions, MixedResult());
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < kSessions; ++i)
            threads.emplace_back([&o, &results, &answered, i] {
                mixedWork(o, i, kRounds, results[std::size_t(i)], answered);
            });
        if (midway) {
            const int half = kSessions * kRounds * kMixedRequestsPerRound / 2;
            while (answered.load() < half && wall.elapsed() < 120000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            midway();
        }
        for (std::thread &t : threads)
            t.join();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        int shared = 0;
        for (int i = 0; i < kSessions; ++i) {
            const MixedResult &r = results[std::size_t(i)];
            if (!r.error.isEmpty()) {
                QTest::qFail(qPrintable(QStringLiteral("session %1: %2").arg(i).arg(r.error)), __FILE__, __LINE__);
                return {};
            }
            if (int(r.latenciesNs.size()) != kRounds * kMixedRequestsPerRound) {
                QTest::qFail(qPrintable(QStringLiteral("session %1 answered %2 calls").arg(i).arg(r.latenciesNs.size())),
                             __FILE__, __LINE__);
                return {};
            }
            shared += r.sharedApplied;
        }
        // Every accepted bump of the shared counter is in it, and no other;
        // each session's own row holds the number of its applies.
        const int lost = before + shared - counter(o);
        if (lost != 0 || shared == 0) {
            QTest::qFail(qPrintable(QStringLiteral("lost updates %1, shared applies %2").arg(lost).arg(shared)),
                         __FILE__, __LINE__);
            return {};
        }
        RemoteAppServer probe(o);
        probe.connect();
        login(probe, QStringLiteral("ADMIN"), DemoData::demoPassword());
        for (int i = 0; i < kSessions; ++i) {
            const int own = resCrea(probe.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(i + 2), {}));
            if (own != results[std::size_t(i)].ownApplies) {
                QTest::qFail(qPrintable(QStringLiteral("session %1: own row %2, applies %3")
                                            .arg(i)
                                            .arg(own)
                                            .arg(results[std::size_t(i)].ownApplies)),
                             __FILE__, __LINE__);
                return {};
            }
        }
        return figuresOf(results, seconds);
    }

    static QString line(const char *what, const RunFigures &f)
    {
        return QStringLiteral("%1: %2 sessions x %3 requests in %4 s: %5 requests/s, p50 %6 ms, p99 %7 ms")
            .arg(QLatin1String(what))
            .arg(kSessions)
            .arg(kRounds * kMixedRequestsPerRound)
            .arg(f.seconds, 0, 'f', 2)
            .arg(f.perSecond, 0, 'f', 0)
            .arg(f.p50Ms, 0, 'f', 2)
            .arg(f.p99Ms, 0, 'f', 2);
    }

    static int countLines(const QByteArray &log, const QByteArray &call)
    {
        int n = 0;
        for (const QByteArray &l : log.split('\n'))
            n += l.contains(" " + call + " ") && l.endsWith(" ok") ? 1 : 0;
        return n;
    }

    // A raw connection through the front "zelta_two", routed as `route`.
    std::unique_ptr<zelta::rpc::AppServer::Stub> rawStub() const
    {
        grpc::ChannelArguments args;
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = readAll(m_nginx.caFile()).toStdString();
        return zelta::rpc::AppServer::NewStub(grpc::CreateCustomChannel(
            QStringLiteral("127.0.0.1:%1").arg(front("zelta_two").port).toStdString(), grpc::SslCredentials(ssl),
            args));
    }

    static std::unique_ptr<grpc::ClientContext> context(const std::string &route,
                                                        const std::pair<std::string, std::string> &claim = {})
    {
        auto c = std::make_unique<grpc::ClientContext>();
        c->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        c->AddMetadata(RpcProtocol::kRouteKey, route);
        if (!claim.first.empty()) {
            c->AddMetadata(RpcProtocol::kClientAddressKey, claim.first);
            c->AddMetadata(RpcProtocol::kClientPortKey, claim.second);
        }
        return c;
    }

    static grpc::StatusCode loginThrough(zelta::rpc::AppServer::Stub &stub, const std::string &route,
                                  const std::string &token, const std::pair<std::string, std::string> &claim = {})
    {
        zelta::rpc::CallRequest request;
        request.set_session(token);
        request.set_method("ProgramLogin");
        WireConvert::writeValues(loginArgs(QStringLiteral("ADMIN"), DemoData::demoPassword()), *request.mutable_args());
        zelta::rpc::CallReply reply;
        return stub.Call(context(route, claim).get(), request, &reply).error_code();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        m_url = QStringLiteral("postgresql://%1@%2:%3/%4")
                    .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                         qEnvironmentVariable("PGDATABASE"));
        m_schema = QStringLiteral("zt_proxy_%1").arg(QCoreApplication::applicationPid());
        // On a machine of enough processors each daemon gets two of its own,
        // as if on a machine of its own: the work then keeps one daemon's
        // processors busy, and what a second daemon adds shows.
        if (std::thread::hardware_concurrency() >= 8) {
            m_a.setCpus({0, 1});
            m_b.setCpus({2, 3});
            m_cpusEach = 2;
        }
        QString error = m_a.start(daemonArgs(true));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_b.start(daemonArgs(false));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_fronts = {ProxyFront{QStringLiteral("zelta_one"), {m_a.port()}, 0},
                    ProxyFront{QStringLiteral("zelta_two"), {m_a.port(), m_b.port()}, 0}};
        error = m_nginx.start(m_fronts);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
    }

    // One daemon directly, one behind nginx, two behind nginx, in this run.
    void throughputOfOneAndTwoDaemons()
    {
        std::vector<MixedResult> results;
        const RunFigures one = run(direct(m_a.port()), results);
        QVERIFY(one.perSecond > 0);
        const RunFigures oneProxied = run(proxied(front("zelta_one")), results);
        QVERIFY(oneProxied.perSecond > 0);
        const RunFigures two = run(proxied(front("zelta_two")), results);
        QVERIFY(two.perSecond > 0);
        int conflicts = 0;
        for (const MixedResult &r : results)
            conflicts += r.conflicts;
        QVERIFY(conflicts > 0);
        // Both daemons had sessions of the last run.
        QVERIFY(countLines(m_b.log(), "Activate") > 0);
        qInfo().noquote() << line("one daemon, direct", one);
        qInfo().noquote() << line("one daemon behind nginx", oneProxied);
        qInfo().noquote() << line("two daemons behind nginx", two);
        qInfo().noquote() << QStringLiteral("two daemons / one daemon behind nginx: %1 x; one daemon behind nginx / "
                                            "direct: %2 x (%3 processors, each daemon on %4)")
                                 .arg(two.perSecond / oneProxied.perSecond, 0, 'f', 2)
                                 .arg(oneProxied.perSecond / one.perSecond, 0, 'f', 2)
                                 .arg(std::thread::hardware_concurrency())
                                 .arg(m_cpusEach > 0 ? QString::number(m_cpusEach) : QStringLiteral("all"));
    }

    // Daemon A stopped (SIGTERM) halfway: its sessions go on on B without a
    // new login by the user, each losing at most the call in flight.
    void failoverFinishesEverySession()
    {
        std::vector<MixedResult> results;
        const int onABefore = countLines(m_a.log(), "Activate");
        const int onBBefore = countLines(m_b.log(), "Activate");
        int onA = 0;
        const RunFigures f = run(proxied(front("zelta_two")), results, [&] {
            onA = countLines(m_a.log(), "Activate") - onABefore;
            m_a.stop();
        });
        QVERIFY(f.perSecond > 0);
        QVERIFY(!m_a.running());
        QVERIFY(onA > 0);
        int lost = 0, conflicts = 0;
        for (int i = 0; i < kSessions; ++i) {
            const MixedResult &r = results[std::size_t(i)];
            QVERIFY2(r.lostCalls <= 1, qPrintable(QStringLiteral("session %1 lost %2 calls").arg(i).arg(r.lostCalls)));
            lost += r.lostCalls;
            conflicts += r.conflicts;
        }
        QVERIFY(conflicts > 0);
        // The sessions of A were opened again on B by their clients: beyond
        // the 50 sessions and the run's three probes.
        const int restored = onA + countLines(m_b.log(), "Activate") - onBBefore - kSessions - 3;
        QVERIFY2(restored > 0, qPrintable(QString::number(restored)));
        qInfo().noquote() << line("failover, daemon A stopped halfway", f)
                          << QStringLiteral("; sessions restored on B %1, calls lost %2, conflicts %3, lost updates 0")
                                 .arg(restored)
                                 .arg(lost)
                                 .arg(conflicts);
    }

    // With no daemon answering, the change stays in the change log; once a
    // daemon is back the next apply sends it, once, and the user does not
    // log in again.
    void changeKeptWhileNoDaemonAnswers()
    {
        QVERIFY(!m_a.running());
        m_root.write(QStringLiteral("appclient.ini"), "[Remote]\nCaFile=" + m_nginx.caFile().toUtf8() + "\n");
        SDCOMConnection conn;
        conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        conn.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(front("zelta_two").port));
        conn.Open();
        QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        auto ds = dataset(conn, QStringLiteral("DtsPBpSindi"), unionSql(kSessions + 1));
        QCOMPARE(ds->RecordCount(), 1);
        const int was = ds->FieldByName(QStringLiteral("RES_CREA")).AsString().toInt();
        ds->Edit();
        ds->FieldByName(QStringLiteral("RES_CREA")).SetAsString(QString::number(was + 1));
        ds->Post();
        m_b.stop();
        QVERIFY_THROWS_EXCEPTION(Exception, ds->ApplyUpdates(0));
        QCOMPARE(ds->ChangeCount(), 1);
        QString error = m_a.start(daemonArgs(false, m_a.port()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const int loginsOnA = countLines(m_a.log(), "ProgramLogin");
        // nginx tries A again once its failure has timed out.
        QElapsedTimer wait;
        wait.start();
        int errors = -1;
        while (errors != 0 && wait.elapsed() < 20000) {
            try {
                errors = ds->ApplyUpdates(0);
            } catch (const Exception &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
        QCOMPARE(errors, 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QVERIFY(countLines(m_a.log(), "ProgramLogin") > loginsOnA);   // the client's restore
        RemoteAppServer probe(direct(m_a.port()));
        probe.connect();
        QCOMPARE(login(probe, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        QCOMPARE(resCrea(probe.GetRecords(QStringLiteral("DtsPBpSindi"), unionSql(kSessions + 1), {})), was + 1);
        error = m_b.start(daemonArgs(false, m_b.port()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A token is good only on the client connection it was issued to: not on
    // another connection through nginx, even one that claims to be the
    // owner's (nginx puts the truth in place of the claim); the owner's own
    // claims change nothing.
    void tokenUselessToAnotherClient()
    {
        QVERIFY(m_a.running() && m_b.running());
        const std::string route = "replay-test";   // both connections reach one daemon
        const std::pair<std::string, std::string> claim{"10.0.0.9", "4000"};
        auto owner = rawStub();
        zelta::rpc::ActivateRequest request;
        request.set_server_name(LocalComponent::kRemoteProgId);
        zelta::rpc::ActivateReply reply;
        QVERIFY(owner->Activate(context(route, claim).get(), request, &reply).ok());
        const std::string token = reply.session();
        QVERIFY(!token.empty());
        auto other = rawStub();
        QCOMPARE(loginThrough(*other, route, token), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(loginThrough(*other, route, token, claim), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(loginThrough(*owner, route, token), grpc::StatusCode::OK);
        QCOMPARE(loginThrough(*owner, route, token, {"10.0.0.10", "4001"}), grpc::StatusCode::OK);
        QCOMPARE(loginThrough(*other, route, std::string(32, 'x')), grpc::StatusCode::UNAUTHENTICATED);
    }

    // The client's end (its watch cancelled, as when the program closes)
    // reaches the daemon through nginx: the session ends and its token is
    // refused from then on.
    void sessionEndsWithItsClientThroughNginx()
    {
        const std::string route = "logout-test";
        auto owner = rawStub();
        zelta::rpc::ActivateRequest request;
        request.set_server_name(LocalComponent::kRemoteProgId);
        zelta::rpc::ActivateReply reply;
        QVERIFY(owner->Activate(context(route).get(), request, &reply).ok());
        const std::string token = reply.session();
        zelta::rpc::WatchRequest watch;
        watch.set_session(token);
        const std::unique_ptr<grpc::ClientContext> watchContext = context(route);
        const auto reader = owner->Watch(watchContext.get(), watch);
        QCOMPARE(loginThrough(*owner, route, token), grpc::StatusCode::OK);
        watchContext->TryCancel();
        reader->Finish();
        QTRY_COMPARE_WITH_TIMEOUT(loginThrough(*owner, route, token), grpc::StatusCode::UNAUTHENTICATED, 10000);
    }

    void cleanup()
    {
        m_failed = m_failed || QTest::currentTestFailed();
    }

    void cleanupTestCase()
    {
        m_nginx.stop();
        const QByteArray a = m_a.stop();
        const QByteArray b = m_b.stop();
        if (m_failed)
            qWarning().noquote() << "nginx:\n" << m_nginx.log().right(3000) << "\ndaemon A:\n" << a.right(3000)
                                 << "\ndaemon B:\n" << b.right(3000);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstPgAppserverProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pg_appserver_proxy.moc"
