// zelta-appserver when its database goes away and comes back, on a database
// of the test cluster of its own: every connection of the database ended (as
// a restart of the database server ends them), with new ones refused for a
// while. The sessions keep their login and work again once the database is
// back; a change left in a client dataset's log by the failed apply is
// applied once; an apply under way when its connection ends keeps nothing
// and is applied whole, once, when sent again; the health service says the
// database is unavailable meanwhile.

#include "PgDaemonDatabase.h"
#include "RpcFixture.h"

#include "data/USDCOMConnection.h"
#include "platform/Exceptions.h"
#include "rpc/RemoteTransport.h"
#include "server/ConnectionLoss.h"
#include "server/LocalComponent.h"
#include "TempRoot.h"

#include "health.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <future>

#include <unistd.h>

using namespace RpcFixture;
using grpc::health::v1::Health;
using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;

namespace {

// A session of the real client stack, logged in.
struct ClientSession {
    SDCOMConnection connection;
    bool open(const QString &computerName, const QString &user)
    {
        connection.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        connection.SetComputerName(computerName);
        connection.Open();
        return login(connection.AppServer(), user, DemoData::demoPassword()) == 0;
    }
    // The union's row count through the session (throws as the client does).
    int unionRows()
    {
        return int(connection.AppServer()
                       .GetRecords(QStringLiteral("DtsPBpSindi"),
                                   QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 1"), {})
                       .rows.size());
    }
};

// The message of what `f` raised; empty when it raised nothing.
template <class F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return QString();
}

bool plainSpanish(const QString &message)
{
    return message == ConnectionLoss::lostMessage() || message == ConnectionLoss::unavailableMessage();
}

} // namespace

class TstPgAppserverReconnect : public QObject {
    Q_OBJECT

    TempRoot m_root;
    std::unique_ptr<PgDaemonDatabase> m_db;
    Daemon m_daemon;

    int health() const
    {
        auto stub = Health::NewStub(
            grpc::CreateChannel(m_daemon.computerName().toStdString(), grpc::InsecureChannelCredentials()));
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        HealthCheckResponse response;
        const grpc::Status status = stub->Check(&context, HealthCheckRequest(), &response);
        return status.ok() ? int(response.status()) : -1;
    }

    int activations() const { return int(m_daemon.log().count(" Activate ")); }

    qint64 positions(const QString &name) const { return m_db->positions(name); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("needs the PostgreSQL test cluster (scripts/test.sh)");
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        m_db = std::make_unique<PgDaemonDatabase>(QStringLiteral("zelta_reconnect_%1").arg(getpid()));
        const QString error = m_daemon.start(
            {QStringLiteral("--database"), m_db->url(), QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_daemon.stop();
        m_db.reset();
    }

    // Four sessions working; the database goes away; an apply fails in plain
    // words and keeps its change in the log; the health service says not
    // serving; the database comes back: every session works without logging
    // in again, and the change is applied once.
    void sessionsWorkAgainAfterTheDatabaseIsBack()
    {
        std::vector<std::unique_ptr<ClientSession>> sessions;
        for (const char *user : {"ADMIN", "OPERADOR", "ADMIN", "AUDITOR"}) {
            sessions.push_back(std::make_unique<ClientSession>());
            QVERIFY(sessions.back()->open(m_daemon.computerName(), QString::fromLatin1(user)));
            QCOMPARE(sessions.back()->unionRows(), 1);
        }
        auto ds = dataset(sessions[0]->connection, QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        appendPositions(*ds, 9001, 1, QStringLiteral("TESORERO AUXILIAR"));
        QCOMPARE(ds->ChangeCount(), 1);
        QCOMPARE(health(), int(HealthCheckResponse::SERVING));
        const int activated = activations();

        m_db->endConnections(true);
        const QString failure = failureOf([&] { ds->ApplyUpdates(0); });
        QVERIFY2(plainSpanish(failure), qPrintable(failure));
        QCOMPARE(ds->ChangeCount(), 1);
        // A read fails the same way, and the health service agrees at once
        // (the probe looks again when a session finds the database gone).
        const QString readFailure = failureOf([&] { sessions[1]->unionRows(); });
        QVERIFY2(plainSpanish(readFailure), qPrintable(readFailure));
        QVERIFY(PgDaemonDatabase::waitUntil([&] { return health() == int(HealthCheckResponse::NOT_SERVING); }, 1500));

        m_db->allow();
        QCOMPARE(positions(QStringLiteral("TESORERO AUXILIAR")), 0);
        for (auto &s : sessions) {
            int rows = -1;
            const QString why = failureOf([&] { rows = s->unionRows(); });
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(rows, 1);
        }
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(positions(QStringLiteral("TESORERO AUXILIAR")), 1);
        // The sessions were the same all along: nobody activated again.
        QCOMPARE(activations(), activated);
        QVERIFY(PgDaemonDatabase::waitUntil([&] { return health() == int(HealthCheckResponse::SERVING); }, 3000));
        // Row-level security holds on the new connections: a session of
        // company 1 sees nothing of company 2.
        const DataPacket other = sessions[1]->connection.AppServer().GetRecords(
            QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM NM_ENTID WHERE COD_EMPR = 2"), {});
        QCOMPARE(int(other.rows.size()), 0);
        QVERIFY(m_db->number(QStringLiteral("SELECT count(*) FROM NM_ENTID WHERE COD_EMPR = 2")) > 0);
    }

    // An apply under way when every connection of the database ends (while
    // the database keeps accepting new ones): it fails in plain words, the
    // database holds nothing of it, and sent again it is applied whole, once.
    void applyUnderWayWhenItsConnectionEnds()
    {
        constexpr int kRows = 8000;
        ClientSession session;
        QVERIFY(session.open(m_daemon.computerName(), QStringLiteral("ADMIN")));
        auto ds = dataset(session.connection, QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        appendPositions(*ds, 10000, kRows, QStringLiteral("VOCAL DE ZONA"));

        QElapsedTimer timer;
        timer.start();
        auto apply = std::async(std::launch::async, [&] { return failureOf([&] { ds->ApplyUpdates(0); }); });
        QVERIFY2(PgDaemonDatabase::waitUntil([&] { return m_db->applyUnderWay(); }, 20000), "the apply never began");
        const qint64 begun = timer.elapsed();
        m_db->endConnections();
        const QString failure = apply.get();
        qInfo("apply of %d rows: writing after %lld ms, its connection ended; answered after %lld ms", kRows, begun,
              qint64(timer.elapsed()));
        QVERIFY2(failure == ConnectionLoss::lostMessage(), qPrintable(failure));
        QCOMPARE(ds->ChangeCount(), kRows);
        QCOMPARE(positions(QStringLiteral("VOCAL DE ZONA")), 0);

        timer.restart();
        QCOMPARE(ds->ApplyUpdates(0), 0);
        qInfo("sent again: applied in %lld ms", qint64(timer.elapsed()));
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(positions(QStringLiteral("VOCAL DE ZONA")), kRows);
        const QByteArray log = m_daemon.log();
        QVERIFY2(log.contains("database connection opened again"), log.right(3000).constData());
        QVERIFY(!log.contains("duplicate key"));
    }
};

QTEST_GUILESS_MAIN(TstPgAppserverReconnect)
#include "tst_pg_appserver_reconnect.moc"
