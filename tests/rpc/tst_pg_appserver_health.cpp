// zelta-appserver's health service and its --check, on a database of the test
// cluster of its own: serving while the database answers, not serving while
// it refuses connections (and the daemon's own are ended), serving again once
// it is back; the configuration check on good and bad settings.

#include "RpcFixture.h"

#include "PgAdmin.h"
#include "TempRoot.h"

#include "health.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

using namespace RpcFixture;
using grpc::health::v1::Health;
using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;

// Runs one daemon on a scratch database and asks for its health over gRPC while access to that
// database is cut and given back. The --check rows start a separate process each, against the same
// database, an empty one or files in the temporary directory. initTestCase has to come first: it
// creates the databases, the two certificates and the daemon, whose --create-schema gives the main
// database the schema that the good rows need.
class TstPgAppserverHealth : public QObject {
    Q_OBJECT

    TempRoot m_root;
    QTemporaryDir m_dir;
    Daemon m_daemon;
    // Both stay empty when initTestCase skips, and cleanupTestCase relies on that to know there is
    // nothing to drop.
    QString m_db, m_emptyDb;

    static QString url(const QString &db)
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"), db);
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<Health::Stub> stub() const
    {
        return Health::NewStub(grpc::CreateChannel(m_daemon.computerName().toStdString(),
                                                   grpc::InsecureChannelCredentials()));
    }

    // The status, or -1 when the call itself failed.
    int check() const
    {
        // A ClientContext serves a single call, so each check makes its own. The request names no
        // service, which in the gRPC health protocol asks about the server as a whole.
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        HealthCheckRequest request;
        HealthCheckResponse response;
        const grpc::Status status = stub()->Check(&context, request, &response);
        // No status in the protocol is negative, so -1 cannot be mistaken for an answer.
        return status.ok() ? int(response.status()) : -1;
    }

    // Asks until the answer is `wanted`, at most `ms`.
    bool waitFor(int wanted, int ms) const
    {
        QElapsedTimer timer;
        timer.start();
        // The clock is read only between questions, so the wait can run over by one check and one
        // pause: with 15000 ms, a last check begun just before the end may take its full 5 s.
        while (timer.elapsed() < ms) {
            if (check() == wanted)
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    void cutAccess(bool cut)
    {
        // This refuses new connections only; those already open live on. It goes before the
        // termination below, so that a connection ended there cannot simply be opened again.
        RunPgAdmin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(m_db, cut ? "false" : "true"));
        if (cut)
            RunPgAdmin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                           .arg(m_db));
    }

    struct CheckRun {
        // Stays -1 when the program did not start, ran out of time or crashed.
        int exitCode = -1;
        QString out;
    };
    CheckRun runCheck(const QStringList &args) const
    {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver"));
        p.setArguments(QStringList{QStringLiteral("--check")} + args);
        p.start();
        CheckRun run;
        // False also when the program could not be started, not only after 60 s. The run then goes
        // back with no output, so the caller's text comparison fails.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return run;
        }
        // The exit code means nothing after a crash, hence the test of the exit status first.
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Both streams are joined, so a row need not say on which one its message appears.
        run.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips every test of the class, but cleanupTestCase still runs.
        if (qEnvironmentVariableIsEmpty("ZELTA_TEST_PG"))
            QSKIP("needs the PostgreSQL test cluster (scripts/test.sh)");
        QVERIFY(m_dir.isValid());
        // The process id keeps runs that share a cluster from using each other's databases.
        m_db = QStringLiteral("zelta_health_%1").arg(getpid());
        m_emptyDb = m_db + QStringLiteral("_empty");
        RunPgAdmin(QStringLiteral("CREATE DATABASE ") + m_db);
        RunPgAdmin(QStringLiteral("CREATE DATABASE ") + m_emptyDb);
        QString error = makeCertificate(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The second makeCertificate call writes to the same two names, so the first pair is moved
        // aside. Afterwards a.pem and a.key belong together, while server.key belongs to another
        // certificate, as the mismatch row needs.
        QVERIFY(QFile::rename(file(QStringLiteral("server.pem")), file(QStringLiteral("a.pem"))));
        QVERIFY(QFile::rename(file(QStringLiteral("server.key")), file(QStringLiteral("a.key"))));
        error = makeCertificate(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_daemon.start({QStringLiteral("--database"), url(m_db), QStringLiteral("--create-schema"),
                                QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_daemon.stop();
        // FORCE ends connections that are still open, which would otherwise make the drop fail; IF
        // EXISTS covers a setup that stopped before creating both.
        if (!m_db.isEmpty()) {
            RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_db));
            RunPgAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_emptyDb));
        }
    }

    void servingWhileTheDatabaseAnswers()
    {
        QCOMPARE(check(), int(HealthCheckResponse::SERVING));

        // A watcher hears the change without asking again.
        grpc::ClientContext watching;
        // The deadline covers the whole stream: if no change arrives, Read returns false after 30
        // s instead of blocking for good.
        watching.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        auto s = stub();
        auto stream = s->Watch(&watching, HealthCheckRequest());
        HealthCheckResponse seen;
        // The first message is the current status, read before the cut so that the next one can
        // only be the change.
        QVERIFY(stream->Read(&seen));
        QCOMPARE(seen.status(), HealthCheckResponse::SERVING);

        cutAccess(true);
        QVERIFY(stream->Read(&seen));
        QCOMPARE(seen.status(), HealthCheckResponse::NOT_SERVING);
        QCOMPARE(check(), int(HealthCheckResponse::NOT_SERVING));
        watching.TryCancel();

        // Access has to be open again for the checkOption rows too, which run after this test on
        // the same database.
        cutAccess(false);
        QVERIFY2(waitFor(HealthCheckResponse::SERVING, 15000), "still not serving after the database came back");
        const QByteArray log = m_daemon.log();
        // The two texts are told apart by the word after the colon: "Health: not serving" does not
        // contain "Health: serving", so both lines must be in the log.
        QVERIFY2(log.contains("Health: not serving") && log.contains("Health: serving"), log.constData());
    }

    void checkOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QString good = url(m_db);
        QTest::newRow("all well, plain") << QStringList{QStringLiteral("--database"), good} << 0
                                         << "Configuración correcta";
        QTest::newRow("all well, TLS")
            << QStringList{QStringLiteral("--database"), good, QStringLiteral("--cert"), file("a.pem"),
                           QStringLiteral("--key"), file("a.key")}
            << 0 << "Configuración correcta";
        QTest::newRow("no such database")
            << QStringList{QStringLiteral("--database"), url(m_db + QStringLiteral("_none"))} << 1 << "no responde";
        // This database exists and answers, but the daemon never worked on it, so only the schema
        // is lacking.
        QTest::newRow("no schema") << QStringList{QStringLiteral("--database"), url(m_emptyDb)} << 1
                                   << "no tiene el esquema";
        QTest::newRow("embedded file not there")
            << QStringList{QStringLiteral("--database"), QStringLiteral("sqlite:") + file("none.db")} << 1
            << "no existe el archivo";
        QTest::newRow("key of another certificate")
            << QStringList{QStringLiteral("--database"), good, QStringLiteral("--cert"), file("a.pem"),
                           QStringLiteral("--key"), file("server.key")}
            << 1 << "no corresponde al certificado";
        // The key file is there and only the certificate is missing, so the message has to name
        // the certificate.
        QTest::newRow("certificate not readable")
            << QStringList{QStringLiteral("--database"), good, QStringLiteral("--cert"), file("none.pem"),
                           QStringLiteral("--key"), file("a.key")}
            << 1 << "No se puede leer el certificado";
    }

    void checkOption()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const CheckRun run = runCheck(args);
        // Compared before the exit code, so that a failing row prints what the program said.
        QVERIFY2(run.out.contains(said), qPrintable(run.out));
        QCOMPARE(run.exitCode, exitCode);
        // --check never creates anything.
        QVERIFY(!QFile::exists(file("none.db")));
    }
};

QTEST_GUILESS_MAIN(TstPgAppserverHealth)
#include "tst_pg_appserver_health.moc"
