// The sessions of the gRPC service over a small stand-in server: the limits on
// sessions per connection, per address and in all, the idle sweep that needs
// no other client, faults told with a reference instead of their text, and
// the drain of calls in flight at stop.

#include "appserver.grpc.pb.h"
#include "platform/Exceptions.h"
#include "rpc/RpcService.h"

#include <grpcpp/grpcpp.h>

#include <QRegularExpression>
#include <QtTest>

#include <future>
#include <mutex>
#include <thread>

namespace {

const char *const kProgId = "Zelta.SessionTest";

// "Slow" takes 1.5 s, "Fault" fails the way an unexpected fault does, any
// other method answers at once.
class StandInServer : public IAppServer {
public:
    DataPacket GetRecords(const QString &, const QString &, const ParamList &) override { return {}; }
    ReconcileErrors ApplyUpdates(const QString &, const QString &, const Delta &, int) override { return {}; }
    Variant Call(const QString &method, VariantArray &) override
    {
        if (method == QLatin1String("Slow"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (method == QLatin1String("Fault"))
            throw std::runtime_error("SELECT COD_USUA FROM GN_USUAR WHERE x = '\n'");
        if (method == QLatin1String("DatabaseFault"))
            throw EDatabaseError(QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE x = '\n'"));
        return Variant(7);
    }
};

struct Log {
    void add(const QString &line)
    {
        std::lock_guard lock(mutex);
        lines << line;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    QString all() const
    {
        std::lock_guard lock(mutex);
        return lines.join(QLatin1Char('\n'));
    }
    mutable std::mutex mutex;
    QStringList lines;
};

std::unique_ptr<zelta::rpc::AppServer::Stub> stubOn(int port)
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return zelta::rpc::AppServer::NewStub(grpc::CreateCustomChannel(
        QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials(), args));
}

grpc::Status activate(zelta::rpc::AppServer::Stub &stub, std::string *token = nullptr)
{
    zelta::rpc::ActivateRequest request;
    request.set_server_name(kProgId);
    zelta::rpc::ActivateReply reply;
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    const grpc::Status status = stub.Activate(&context, request, &reply);
    if (token)
        *token = reply.session();
    return status;
}

grpc::Status call(zelta::rpc::AppServer::Stub &stub, const std::string &token, const char *method)
{
    zelta::rpc::CallRequest request;
    request.set_session(token);
    request.set_method(method);
    zelta::rpc::CallReply reply;
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    return stub.Call(&context, request, &reply);
}

// The session's watch, open until the client cancels it or the server ends it.
struct Watch {
    Watch(zelta::rpc::AppServer::Stub &stub, const std::string &token)
    {
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        zelta::rpc::WatchRequest request;
        request.set_session(token);
        reader = stub.Watch(&context, request);
    }
    // The watch's end as the server gave it (waits for it).
    grpc::Status finish()
    {
        zelta::rpc::WatchReply reply;
        while (reader->Read(&reply)) {
        }
        return reader->Finish();
    }
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientReader<zelta::rpc::WatchReply>> reader;
};

} // namespace

class TstRpcSessions : public QObject {
    Q_OBJECT

    Log m_log;

    std::unique_ptr<RpcService> service(RpcServiceOptions o, AppServerFactory factory = {})
    {
        o.serverName = QString::fromLatin1(kProgId);
        o.serverGuid = QStringLiteral("{6F1D0C52-6A43-4F0B-9C55-2B7E8F1A0D11}");
        o.log = [this](const QString &line) { m_log.add(line); };
        if (!factory)
            factory = [] { return std::make_unique<StandInServer>(); };
        auto s = std::make_unique<RpcService>(std::move(factory), o);
        s->start(QStringLiteral("127.0.0.1:0"));
        return s;
    }

private slots:
    // One connection that keeps activating gets its limit and then a clear
    // refusal; a client on another connection is served all along.
    void activateFloodOnOneConnectionIsRefused()
    {
        RpcServiceOptions o;
        o.limits = SessionLimits{50, 50, 3};
        auto s = service(o);
        auto flood = stubOn(s->port());
        auto user = stubOn(s->port());
        int opened = 0;
        for (int i = 0; i < 20; ++i) {
            const grpc::Status status = activate(*flood);
            if (status.ok()) {
                ++opened;
                continue;
            }
            QCOMPARE(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
            QVERIFY2(QString::fromStdString(status.error_message()).contains(QStringLiteral("Esta conexión ya abrió 3")),
                     status.error_message().c_str());
        }
        QCOMPARE(opened, 3);
        QCOMPARE(s->sessionCount(), 3);
        std::string token;
        QVERIFY(activate(*user, &token).ok());
        QVERIFY(call(*user, token, "Ping").ok());
        QVERIFY(m_log.all().contains(QStringLiteral(" Activate Zelta.SessionTest session 0 ")));
    }

    void sessionsLimitedPerAddressAndInAll_data()
    {
        QTest::addColumn<int>("maxSessions");
        QTest::addColumn<int>("maxPerAddress");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("in all") << 2 << 10 << "ya atiende 2 sesiones";
        QTest::newRow("per address") << 10 << 2 << "Este equipo ya tiene 2 sesiones";
    }
    void sessionsLimitedPerAddressAndInAll()
    {
        QFETCH(int, maxSessions);
        QFETCH(int, maxPerAddress);
        QFETCH(QString, refusal);
        RpcServiceOptions o;
        o.limits = SessionLimits{maxSessions, maxPerAddress, 4};
        auto s = service(o);
        auto a = stubOn(s->port());
        auto b = stubOn(s->port());
        auto c = stubOn(s->port());
        QVERIFY(activate(*a).ok());
        QVERIFY(activate(*b).ok());
        const grpc::Status third = activate(*c);
        QCOMPARE(third.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
        QVERIFY2(QString::fromStdString(third.error_message()).contains(refusal), third.error_message().c_str());
    }

    // With no other client calling, an idle session still ends; its slot is
    // free again.
    void idleSessionsEndWithoutAnotherClient()
    {
        RpcServiceOptions o;
        o.sessionIdleSeconds = 1;
        o.limits = SessionLimits{1, 1, 1};
        auto s = service(o);
        auto stub = stubOn(s->port());
        std::string token;
        QVERIFY(activate(*stub, &token).ok());
        QCOMPARE(s->sessionCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(s->sessionCount(), 0, 5000);
        QCOMPARE(call(*stub, token, "Ping").error_code(), grpc::StatusCode::UNAUTHENTICATED);
        QVERIFY(activate(*stub).ok());
    }

    // The client gets a reference, the log the detail; no SQL reaches the
    // client, no line break the log.
    void faultsAreToldWithAReference_data()
    {
        QTest::addColumn<bool>("atActivate");
        QTest::newRow("opening the database connection") << true;
        QTest::newRow("in a call") << false;
        QTest::newRow("a database error before the login") << false;
    }
    void faultsAreToldWithAReference()
    {
        QFETCH(bool, atActivate);
        AppServerFactory factory;
        if (atActivate)
            factory = []() -> std::unique_ptr<IAppServer> {
                throw EDatabaseError(QStringLiteral("FATAL: password authentication failed for user \"zelta\"\n"
                                                    "SELECT 1"));
            };
        auto s = service(RpcServiceOptions{}, factory);
        auto stub = stubOn(s->port());
        std::string token;
        // The database connection is opened at the first call: a refusal of
        // the database shows there, not at Activate.
        QVERIFY(activate(*stub, &token).ok());
        const char *method = atActivate                                              ? "Ping"
                             : QTest::currentDataTag() == QByteArray("in a call") ? "Fault"
                                                                                  : "DatabaseFault";
        const grpc::Status status = call(*stub, token, method);
        QCOMPARE(status.error_code(), grpc::StatusCode::INTERNAL);
        const QString message = QString::fromStdString(status.error_message());
        QVERIFY2(!message.contains(QStringLiteral("SELECT")) && !message.contains(QStringLiteral("zelta")),
                 qPrintable(message));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("referencia (\\d+)")).match(message);
        QVERIFY2(m.hasMatch(), qPrintable(message));
        const QString log = m_log.all();
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("error reference %1: ([^\\n]*)").arg(m.captured(1))).match(log);
        QVERIFY2(line.hasMatch(), qPrintable(log));
        QVERIFY(line.captured(1).contains(QStringLiteral("SELECT")));
        QVERIFY(line.captured(1).contains(QStringLiteral("\\x0a")));
    }

    // The session lasts while its watch is open, however idle, and ends when
    // the client ends the watch.
    void sessionEndsWithItsWatch()
    {
        auto s = service(RpcServiceOptions{});
        auto stub = stubOn(s->port());
        std::string token;
        QVERIFY(activate(*stub, &token).ok());
        auto watch = std::make_unique<Watch>(*stub, token);
        QVERIFY(call(*stub, token, "Ping").ok());
        QCOMPARE(s->sessionCount(), 1);
        watch->context.TryCancel();
        QCOMPARE(watch->finish().error_code(), grpc::StatusCode::CANCELLED);
        QTRY_COMPARE_WITH_TIMEOUT(s->sessionCount(), 0, 5000);
        QCOMPARE(call(*stub, token, "Ping").error_code(), grpc::StatusCode::UNAUTHENTICATED);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.all().contains(QStringLiteral("ended (connection closed), 0 open")), 5000);
    }

    // Only the session's own connection watches it, once.
    void watchesOfOtherSessionsAreRefused()
    {
        m_log.clear();
        auto s = service(RpcServiceOptions{});
        auto owner = stubOn(s->port());
        auto other = stubOn(s->port());
        std::string token;
        QVERIFY(activate(*owner, &token).ok());
        Watch first(*owner, token);
        // The first watch is the session's once the server has seen it.
        QTRY_VERIFY_WITH_TIMEOUT(m_log.all().contains(QRegularExpression(QStringLiteral(" Watch - session \\d+ .* ok"))),
                                 5000);
        QCOMPARE(Watch(*other, std::string(32, 'x')).finish().error_code(), grpc::StatusCode::UNAUTHENTICATED);
        QCOMPARE(Watch(*other, token).finish().error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(Watch(*owner, token).finish().error_code(), grpc::StatusCode::ALREADY_EXISTS);
        QCOMPARE(s->sessionCount(), 1);
        first.context.TryCancel();
    }

    // A session ended idle finishes its watch; a stop finishes the watches at
    // once instead of draining them.
    void theServerEndsWatches()
    {
        RpcServiceOptions o;
        o.sessionIdleSeconds = 1;
        o.drainSeconds = 30;
        auto s = service(o);
        auto stub = stubOn(s->port());
        std::string idle, kept;
        QVERIFY(activate(*stub, &idle).ok());
        Watch idleWatch(*stub, idle);
        QVERIFY(idleWatch.finish().ok());   // after a second or two, by the sweep
        QVERIFY(activate(*stub, &kept).ok());
        Watch keptWatch(*stub, kept);
        QVERIFY(call(*stub, kept, "Ping").ok());
        QElapsedTimer timer;
        timer.start();
        s->stop();
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(keptWatch.finish().error_code(), grpc::StatusCode::UNAVAILABLE);
    }

    // A stop lets a call in flight answer within the drain limit; without a
    // drain it is cut off.
    void stopDrainsCallsInFlight_data()
    {
        QTest::addColumn<int>("drainSeconds");
        QTest::addColumn<bool>("answered");
        QTest::newRow("drained") << 10 << true;
        QTest::newRow("no drain") << 0 << false;
    }
    void stopDrainsCallsInFlight()
    {
        QFETCH(int, drainSeconds);
        QFETCH(bool, answered);
        RpcServiceOptions o;
        o.drainSeconds = drainSeconds;
        auto s = service(o);
        auto stub = stubOn(s->port());
        std::string token;
        QVERIFY(activate(*stub, &token).ok());
        auto slow = std::async(std::launch::async, [&] { return call(*stub, token, "Slow"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the call is on the session's thread
        QCOMPARE(slow.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        QElapsedTimer timer;
        timer.start();
        s->stop();
        const grpc::Status status = slow.get();
        QCOMPARE(status.ok(), answered);
        QVERIFY(timer.elapsed() < 5000);
        // After the stop nothing is accepted.
        QVERIFY(!activate(*stubOn(s->port())).ok());
    }
};

QTEST_GUILESS_MAIN(TstRpcSessions)
#include "tst_rpc_sessions.moc"
