// zelta-appserver with a certificate made by openssl serves its workflow
// service over TLS too: a session logged in over gRPC gets its token, and the
// module's SOAP client, given the authority in appclient.ini, calls the
// service and fetches a case document over https; plain http gets nothing.
#include "../rpc/RpcFixture.h"

#include "data/USDCOMConnection.h"
#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "workflow/SoapTransport.h"
#include "workflow/wfservice.h"

#include "TempRoot.h"

#include <QTcpServer>

using namespace RpcFixture;

// Runs zelta-appserver as a child process with a TLS certificate and talks to it as a client
// would. Setup writes the certificate and client settings, starts the daemon and reads its ports
// from its output. The test then logs in over the remote connection, asks it for a workflow token
// and uses that token for SOAP calls and a document download. The daemon and the client each have
// a data root of their own.
class TestWfDaemonTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void workflowOverTls();

private:
    TempRoot m_root;
    // Declared before m_daemon, so on destruction the process goes first and its folder
    // afterwards.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    int m_port = 0;
    int m_wfPort = 0;
};

void TestWfDaemonTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString certError = makeCertificate(m_dir.path());
    QVERIFY2(certError.isEmpty(), qPrintable(certError));
    const QString cert = m_dir.filePath(QStringLiteral("server.pem"));
    // The client trusts the server's own certificate as its authority, set separately for the
    // remote connection and for the workflow service.
    m_root.write(QStringLiteral("appclient.ini"),
                 "[Remote]\nCaFile=" + cert.toUtf8() + "\n[Workflow]\nTimeoutMs=20000\nCaFile=" + cert.toUtf8() + "\n");
    LocalComponent::RegisterServerClasses();
    InstallRemoteTransport();

    // Listening without a port number lets the system pick a free one. The probe must be closed
    // before the daemon starts, or the daemon could not bind that port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_wfPort = probe.serverPort();
    probe.close();
    const QString appserver = QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The daemon's data root is the test's folder, which is why the generated document can later
    // be read from disk there.
    env.insert(QStringLiteral("ZELTA_ROOT"), m_dir.path());
    m_daemon.setProcessEnvironment(env);
    m_daemon.setStandardErrorFile(m_dir.filePath(QStringLiteral("appserver.log")));
    m_daemon.start(appserver, {"--database", "sqlite:" + m_dir.filePath("zelta.db"), "--demo", "--port", "0",
                               "--workflow-port", QString::number(m_wfPort), "--cert", cert, "--key",
                               m_dir.filePath("server.key")});
    QVERIFY(m_daemon.waitForStarted(10000));
    QByteArray out;
    // Output may arrive in pieces, so reading goes on until the workflow line is there and the
    // text ends with a line break. The 120 seconds apply to each wait, not to the whole start.
    while (!out.contains("workflow on") || !out.endsWith('\n')) {
        QVERIFY2(m_daemon.waitForReadyRead(120000), "the daemon named no ports");
        out += m_daemon.readAllStandardOutput();
    }
    // The daemon was started with port 0, so the real port is known only from this line, and its
    // "tls" suffix must be there as well.
    const auto m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+) tls")).match(QString::fromLatin1(out));
    QVERIFY2(m.hasMatch(), out.constData());
    m_port = m.captured(1).toInt();
    QVERIFY2(out.contains(QByteArray("workflow on 127.0.0.1:") + QByteArray::number(m_wfPort) + " tls"), out.constData());
}

void TestWfDaemonTls::cleanupTestCase()
{
    // Asks the daemon to stop and kills it only after 15 seconds. The state check covers a setup
    // that failed before the start.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(15000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

void TestWfDaemonTls::workflowOverTls()
{
    SDCOMConnection conn;
    conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
    conn.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(m_port));
    conn.Open();
    QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
    VariantArray none;
    const QString token = conn.AppServer().Call(QStringLiteral("TokenFlujo"), none).toString();
    QVERIFY(!token.isEmpty());
    // The SOAP client takes the token from this shared setting, so it is set before the first
    // service call and cleared at the end.
    SetWfSessionToken(token);

    const QString https = QStringLiteral("https://127.0.0.1:%1/WSWF/").arg(m_wfPort);
    auto service = CrearServiceSoap(false, https + "Service.asmx");
    QCOMPARE(service->getSiguientesProcesosTarea(1, 5, 1, 0, 0), QStringLiteral("1|2|3|Devolver,3|2|2|Aprobar"));
    service->generarDocumento(1, 1, 4321, 1500);
    const QByteArray pdf = SoapTransport::GetDocument(QUrl(https + "Documentos/Acto_N_1500.pdf"),
                                                      TWfServiceSettings::Read(), token);
    QVERIFY(pdf.startsWith("%PDF-1.4"));
    // The download must equal the daemon's file byte for byte; on disk it lies in a subfolder "1"
    // that the address does not name.
    QCOMPARE(pdf, readAll(m_dir.filePath("WSWF/Documentos/1/Acto_N_1500.pdf")));

    const QString http = QStringLiteral("http://127.0.0.1:%1/WSWF/Service.asmx").arg(m_wfPort);
    try {
        CrearServiceSoap(false, http)->existsDocumento(1);
        QFAIL("the daemon answered plain http");
    } catch (const ESoapError &e) {
        // Checking the text makes sure the call failed over the address scheme and not through
        // some other SOAP error.
        QVERIFY2(e.message().contains(QStringLiteral("la dirección debe empezar por https://")), qPrintable(e.message()));
    }
    SetWfSessionToken(QString());
}

QTEST_GUILESS_MAIN(TestWfDaemonTls)
#include "tst_wfdaemontls.moc"
