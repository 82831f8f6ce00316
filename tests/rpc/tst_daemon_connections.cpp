// zelta-appserver's connections, on the embedded engine and plain text on
// 127.0.0.1: past --max-connections a client is told why and gets in once
// another one leaves; a daemon that ran out of descriptors (under prlimit)
// serves again once the sockets that took them are closed; and it runs with
// the allocator's thread caches off.

#include "RpcFixture.h"

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "server/LocalComponent.h"
#include "TempRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace RpcFixture;

class TstDaemonConnections : public QObject {
    Q_OBJECT

    TempRoot m_root;
    QTemporaryDir m_dir;

    QStringList daemonArgs() const
    {
        return {QStringLiteral("--database"), QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("zelta.db")),
                QStringLiteral("--port"), QStringLiteral("0")};
    }

    static std::unique_ptr<RemoteAppServer> client(const Daemon &daemon)
    {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = daemon.port();
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        o.connectTimeoutMs = 5000;
        return std::make_unique<RemoteAppServer>(o);
    }

    // Logs in as ADMIN and reads union 1; empty text when it worked, else
    // the error.
    static QString logInAndRead(RemoteAppServer &server)
    {
        try {
            server.connect();
            if (login(server, QStringLiteral("ADMIN"), DemoData::demoPassword()) != 0)
                return QStringLiteral("login refused");
            const DataPacket p = server.GetRecords(QStringLiteral("DtsPBpSindi"), QString(), unionParams(1, 1));
            return p.rows.size() == 1 ? QString() : QStringLiteral("%1 rows").arg(p.rows.size());
        } catch (const Exception &e) {
            return e.message();
        }
    }

    // logInAndRead tried until it works, at most `ms`: each try logs in anew
    // (over a connection of its own), so none is made once one got in.
    static QString logInAndReadWithin(RemoteAppServer &server, int ms)
    {
        QString answer;
        QElapsedTimer waited;
        waited.start();
        while (!(answer = logInAndRead(server)).isEmpty() && waited.elapsed() < ms)
            QTest::qWait(100);
        return answer;
    }

    // A connected TCP socket to the daemon that never says a word.
    static int silentSocket(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static int openDescriptors(qint64 pid)
    {
        return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        LocalComponent::RegisterServerClasses();
        // The database and its demo data, made once.
        QProcess setup;
        setup.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelta-appserver"),
                    daemonArgs() << QStringLiteral("--demo") << QStringLiteral("--setup-only"));
        QVERIFY(setup.waitForFinished(120000));
        QCOMPARE(setup.exitCode(), 0);
    }

    // The daemon ran itself again at start with the thread caches off, in
    // the same process, and serves.
    void theDaemonRunsWithoutThreadCaches()
    {
        Daemon daemon;
        const QString error = daemon.start(daemonArgs());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(daemon.pid()));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QVERIFY(environment.readAll().split('\0').contains("GLIBC_TUNABLES=glibc.malloc.tcache_count=0"));
        auto user = client(daemon);
        QCOMPARE(logInAndRead(*user), QString());
    }

    // Two clients fill a limit of two connections; a third one is told the
    // limit in Spanish, and gets in once one of the two has left.
    void pastTheLimitAClientIsToldAndWaitsItsTurn()
    {
        Daemon daemon;
        const QString error = daemon.start(daemonArgs() << QStringLiteral("--max-connections") << QStringLiteral("2"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto first = client(daemon);
        auto second = client(daemon);
        const QString firstIn = logInAndRead(*first);
        QVERIFY2(firstIn.isEmpty(), qPrintable(firstIn + QLatin1Char('\n') + QString::fromUtf8(daemon.log())));
        const QString secondIn = logInAndRead(*second);
        QVERIFY2(secondIn.isEmpty(), qPrintable(secondIn + QLatin1Char('\n') + QString::fromUtf8(daemon.log())));
        auto third = client(daemon);
        const QString refusal = logInAndRead(*third);
        QVERIFY2(refusal.contains(QStringLiteral("El servidor de aplicaciones ya atiende 2 conexiones, el máximo")),
                 qPrintable(refusal));
        // The two inside go on working.
        QCOMPARE(int(second->GetRecords(QStringLiteral("DtsPBpSindi"), QString(), unionParams(1, 1)).rows.size()), 1);
        first->disconnect();
        const QString answer = logInAndReadWithin(*third, 10000);
        QVERIFY2(answer.isEmpty(), qPrintable(answer));
        QVERIFY(daemon.log().contains(" Activate ZAzOredo.ZAzOredoDmr session 0 "));
        QVERIFY(daemon.log().contains(" connection limit"));
    }

    // Under a limit of 64 descriptors, silent sockets take every descriptor
    // the daemon has left (while they are open a client cannot get in);
    // once they are closed, a client logs in and works, and the daemon's
    // descriptors are back to what they were.
    void descriptorsRunOutAndTheDaemonRecovers()
    {
        const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
        if (prlimit.isEmpty())
            QSKIP("prlimit (util-linux) is not installed");
        Daemon daemon;
        const QString error = daemon.start(daemonArgs(), {prlimit, QStringLiteral("--nofile=64:64"), QStringLiteral("--")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        {
            auto warmUp = client(daemon);
            QCOMPARE(logInAndRead(*warmUp), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(daemon.log().contains("ended (connection closed)"), 10000);
        const int idle = openDescriptors(daemon.pid());
        QVERIFY2(idle > 0 && idle < 64, qPrintable(QString::number(idle)));

        std::vector<int> silent;
        for (int i = 0; i < 150; ++i) {
            const int fd = silentSocket(daemon.port());
            if (fd >= 0)
                silent.push_back(fd);
        }
        QVERIFY(silent.size() > 64);
        QTRY_VERIFY_WITH_TIMEOUT(daemon.log().contains("Out of descriptors"), 10000);
        QVERIFY(openDescriptors(daemon.pid()) >= 62);
        {
            auto shutOut = client(daemon);
            QVERIFY(!logInAndRead(*shutOut).isEmpty());
        }
        for (const int fd : silent)
            ::close(fd);

        auto user = client(daemon);
        const QString answer = logInAndReadWithin(*user, 15000);
        QVERIFY2(answer.isEmpty(), qPrintable(answer));
        VariantArray none;
        QCOMPARE(user->Call(QStringLiteral("BuscarFechaServidor"), none).type(), Variant::Type::DateTime);
        QVERIFY(daemon.log().contains("Accepting connections again"));
        user.reset();
        QTRY_VERIFY_WITH_TIMEOUT(openDescriptors(daemon.pid()) <= idle, 10000);
        QVERIFY(daemon.running());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstDaemonConnections test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_daemon_connections.moc"
