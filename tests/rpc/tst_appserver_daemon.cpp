// zelta-appserver as a process on 127.0.0.1: TLS from its certificate and
// key, the module's connection reaching it, a stop between a post and its
// apply, refusal of bad options (plain text on the network, a port in use, a
// password file without end), an Activate flood refused while a user logs in,
// sessions that end with their client, and its log without values.

#include "RpcFixture.h"

#include "appserver.grpc.pb.h"

#include "data/USDCOMConnection.h"
#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "TempRoot.h"

#include <grpcpp/grpcpp.h>

#include <sys/stat.h>

#include <future>

using namespace RpcFixture;

class TstAppserverDaemon : public QObject {
    Q_OBJECT

    TempRoot m_root;
    QTemporaryDir m_dir;
    Daemon m_daemon;

    QStringList daemonArgs() const
    {
        return {QStringLiteral("--database"), QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("zelta.db")),
                QStringLiteral("--cert"), m_dir.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                m_dir.filePath(QStringLiteral("server.key"))};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString certError = makeCertificate(m_dir.path());
        QVERIFY2(certError.isEmpty(), qPrintable(certError));
        m_root.write(QStringLiteral("appclient.ini"),
                     "[Remote]\nCaFile=" + m_dir.filePath(QStringLiteral("server.pem")).toUtf8() + "\n");
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        QStringList args = daemonArgs();
        args << QStringLiteral("--port") << QStringLiteral("0");
        const QString error = m_daemon.start(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void postStopRestartApply()
    {
        SDCOMConnection conn;
        conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        conn.SetComputerName(m_daemon.computerName());
        conn.Open();
        QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        auto ds = dataset(conn, QStringLiteral("DtsPBpSindr"), QString(), unionParams(1, 1));
        QVERIFY(ds->RecordCount() > 0);
        const Variant branch = ds->FieldByName(QStringLiteral("RMT_REGI")).Value();
        ds->Edit();
        ds->FieldByName(QStringLiteral("DIR_REGI")).SetAsString(QStringLiteral("CARRERA 7 # 12-34"));
        ds->Post();

        m_daemon.stop();
        try {
            ds->ApplyUpdates(0);
            QFAIL("applied without a server");
        } catch (const Exception &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")),
                     qPrintable(e.message()));
        }
        QCOMPARE(ds->ChangeCount(), 1);

        QStringList args = daemonArgs();
        args << QStringLiteral("--port") << QString::number(m_daemon.port());
        const QString error = m_daemon.start(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);

        // A fresh connection reads the change back.
        SDCOMConnection reader;
        reader.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        reader.SetComputerName(m_daemon.computerName());
        reader.Open();
        QCOMPARE(login(reader.AppServer(), QStringLiteral("OPERADOR"), DemoData::demoPassword()), 0);
        auto check = dataset(reader, QStringLiteral("DtsPBpSindr"), QString(), unionParams(1, 1));
        QVERIFY(check->Locate(QStringLiteral("RMT_REGI"), branch));
        QCOMPARE(check->FieldByName(QStringLiteral("DIR_REGI")).AsString(), QStringLiteral("CARRERA 7 # 12-34"));
    }

    void logHasOneLinePerRequestAndNoSecrets()
    {
        const QString log = QString::fromUtf8(m_daemon.log());
        QVERIFY2(log.contains(QStringLiteral(" Call ProgramLogin session ")), qPrintable(log.right(2000)));
        QVERIFY(log.contains(QStringLiteral(" GetRecords DtsPBpSindr session ")));
        QVERIFY(log.contains(QStringLiteral(" ApplyUpdates DtsPBpSindr session ")));
        QVERIFY(!log.contains(DemoData::demoPassword()));
        QVERIFY(!log.contains(QStringLiteral("CARRERA")));
    }

    // Options the daemon refuses before it listens.
    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("certificate without key") << QStringList{QStringLiteral("--cert"), QStringLiteral("/x.pem")}
                                                 << "both --cert and --key";
        QTest::newRow("password on the command line") << QStringList{QStringLiteral("--password"),
                                                                     QStringLiteral("secreto")}
                                                      << "Unknown option";
        QTest::newRow("bad port") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")} << "Invalid --port";
        QTest::newRow("password in the URL")
            << QStringList{QStringLiteral("--database"), QStringLiteral("postgresql://u:secreto@127.0.0.1:1/db")}
            << "must not carry a password";
        QTest::newRow("plain text on every interface")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0")} << "No se escucha en 0.0.0.0 sin TLS";
        QTest::newRow("plain text on every IPv6 interface")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("::")} << "añada --insecure";
        QTest::newRow("plain text on a host name")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("appserver.example")} << "--cert y --key";
        // --insecure passes the check; the address is none of this machine's,
        // so nothing listens on the network even for a moment.
        QTest::newRow("insecure on purpose, address not here")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("192.0.2.1"), QStringLiteral("--insecure"),
                           QStringLiteral("--database"), QStringLiteral("sqlite:") + m_dir.filePath("zelta.db")}
            << "no puede escuchar en 192.0.2.1";
        QTest::newRow("password file without end")
            << QStringList{QStringLiteral("--database"), QStringLiteral("postgresql://u@127.0.0.1:1/db"),
                           QStringLiteral("--password-file"), QStringLiteral("/dev/zero")}
            << "primera línea pasa de 4096 bytes";
        QTest::newRow("trusted proxy by name")
            << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1,proxy.example")}
            << "--trusted-proxy: proxy.example no es una dirección ni una red";
        QTest::newRow("password file missing")
            << QStringList{QStringLiteral("--password-file"), m_dir.filePath("no-such-file")}
            << "No se puede abrir el archivo de contraseña";
    }
    void badOptionsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    // A second daemon on the port of the first one stops at start; the first
    // one goes on serving its clients.
    void portInUseIsRefused()
    {
        QVERIFY(m_daemon.running());
        QStringList args = daemonArgs();
        args << QStringLiteral("--port") << QString::number(m_daemon.port());
        QProcess second;
        second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver"), args);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("otro programa usa ese puerto")), qPrintable(err));
        QVERIFY(second.readAllStandardOutput().isEmpty());
        SDCOMConnection conn;
        conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
        conn.SetComputerName(m_daemon.computerName());
        conn.Open();
        QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
    }

    // A password file that is a pipe nobody writes keeps the daemon waiting
    // at start, but a stop signal still ends it.
    void passwordPipeWaitStops()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("password.fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver"),
                {QStringLiteral("--database"), QStringLiteral("postgresql://u@127.0.0.1:1/db"),
                 QStringLiteral("--password-file"), fifo});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(!p.waitForFinished(300)); // waiting for a writer
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by the signal
    }

    // A loopback address starts without a certificate.
    void plainOnLoopbackStarts()
    {
        Daemon plain;
        const QString error = plain.start({QStringLiteral("--database"),
                                           QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("zelta.db")),
                                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        plain.stop();
    }

    // One connection that keeps activating is refused past its limit while
    // a user on another connection logs in and works; the user's session
    // ends when the user's connection does.
    void activateFloodRefusedWhileAUserLogsIn()
    {
        Daemon plain;
        const QString error = plain.start(daemonArgs() << QStringLiteral("--port") << QStringLiteral("0")
                                                       << QStringLiteral("--max-sessions-per-connection")
                                                       << QStringLiteral("2"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = readAll(m_dir.filePath(QStringLiteral("server.pem"))).toStdString();
        auto flood = std::async(std::launch::async, [port = plain.port(), ssl] {
            grpc::ChannelArguments args;
            args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
            auto stub = zelta::rpc::AppServer::NewStub(grpc::CreateCustomChannel(
                QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::SslCredentials(ssl), args));
            QStringList refusals;
            for (int i = 0; i < 200; ++i) {
                zelta::rpc::ActivateRequest request;
                request.set_server_name(LocalComponent::kRemoteProgId);
                zelta::rpc::ActivateReply reply;
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
                const grpc::Status status = stub->Activate(&context, request, &reply);
                if (status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
                    refusals << QString::fromStdString(status.error_message());
            }
            return refusals;
        });
        {
            SDCOMConnection conn;
            conn.SetServerName(QString::fromLatin1(LocalComponent::kRemoteProgId));
            conn.SetComputerName(plain.computerName());
            conn.Open();
            QCOMPARE(login(conn.AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
            auto ds = dataset(conn, QStringLiteral("DtsPBpSindr"), QString(), unionParams(1, 1));
            QVERIFY(ds->RecordCount() > 0);
        }
        const QStringList refusals = flood.get();
        QCOMPARE(refusals.size(), 198);
        QVERIFY2(refusals.first().contains(QStringLiteral("Esta conexión ya abrió 2 sesiones")),
                 qPrintable(refusals.first()));
        QTRY_VERIFY_WITH_TIMEOUT(plain.log().contains("ended (connection closed)"), 10000);
        plain.stop();
    }

    void cleanupTestCase()
    {
        m_daemon.stop();
        SDCOMConnection::SetRemoteTransportFactory({});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstAppserverDaemon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appserver_daemon.moc"
