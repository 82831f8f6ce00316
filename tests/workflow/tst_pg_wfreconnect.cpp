// The workflow service of zelta-appserver on PostgreSQL, on a database of the
// test cluster of its own, after the database ended every connection (as a
// restart of the database server does): the next call opens the service's
// connection again and answers as before.
#include "../rpc/PgDaemonDatabase.h"
#include "../rpc/RpcFixture.h"

#include "data/USDCOMConnection.h"
#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "workflow/wfservice.h"

#include "TempRoot.h"

#include <QTcpServer>

#include <unistd.h>

using namespace RpcFixture;

class TestPgWfReconnect : public QObject {
    Q_OBJECT

    TempRoot m_root;
    std::unique_ptr<PgDaemonDatabase> m_db;
    Daemon m_daemon;
    int m_wfPort = 0;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("needs the PostgreSQL test cluster (scripts/test.sh)");
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_wfPort = probe.serverPort();
        probe.close();
        m_db = std::make_unique<PgDaemonDatabase>(QStringLiteral("zelta_wfreconnect_%1").arg(getpid()));
        const QString error = m_daemon.start({QStringLiteral("--database"), m_db->url(), QStringLiteral("--demo"),
                                              QStringLiteral("--port"), QStringLiteral("0"),
                                              QStringLiteral("--workflow-port"), QString::number(m_wfPort)});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        SetWfSessionToken(QString());
        m_daemon.stop();
        m_db.reset();
    }

    void answersAgainAfterTheDatabaseEndedItsConnection()
    {
        SDCOMConnection conn;
        conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        conn.SetComputerName(m_daemon.computerName());
        conn.Open();
        QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        VariantArray none;
        SetWfSessionToken(conn.AppServer().Call(QStringLiteral("TokenFlujo"), none).toString());
        auto service = CrearServiceSoap(false, QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(m_wfPort));
        const QString steps = service->getSiguientesProcesosTarea(1, 5, 1, 0, 0);
        QCOMPARE(steps, QStringLiteral("1|2|3|Devolver,3|2|2|Aprobar"));

        m_db->endConnections();
        // Once the ended connections' sockets are closed.
        QTest::qWait(300);
        QCOMPARE(service->getSiguientesProcesosTarea(1, 5, 1, 0, 0), steps);
    }
};

QTEST_GUILESS_MAIN(TestPgWfReconnect)
#include "tst_pg_wfreconnect.moc"
