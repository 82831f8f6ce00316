// The remote application server end to end in one process: the gRPC service
// over the real server core (embedded database with the demo data) on
// 127.0.0.1, reached through SDCOMConnection's remote transport, with and
// without TLS; refusals, bad input, dropped connections and two editors.

#include "RpcFixture.h"

#include "appserver.grpc.pb.h"
#include "data/USDCOMConnection.h"
#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "rpc/RemoteTransport.h"
#include "rpc/RpcProtocol.h"
#include "rpc/RpcService.h"
#include "rpc/WireConvert.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/LocalComponent.h"
#include "server/Sessions.h"
#include "TempRoot.h"

#include <grpcpp/grpcpp.h>

#include <QSqlQuery>

#include <mutex>

using namespace RpcFixture;

namespace {

// Read by both sides of the tests: the services are given these as the class they serve, and the
// clients ask for the same class unless a test passes another name on purpose.
const QString kRemoteProgId = QString::fromLatin1(LocalComponent::kRemoteProgId);
const QString kRemoteClassId = QString::fromLatin1(LocalComponent::kRemoteClassId);

// Collects the lines the services' log callbacks deliver. The mutex lets a callback append while
// the test thread reads or clears, so a test may look at the log with its services still running.
class Log {
public:
    void add(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines << line;
    }
    // Returns a copy taken under the lock, so a test can filter it, remove lines from it and
    // iterate over it while new lines arrive.
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    // Mutable because `lines()` is const and still has to lock.
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace

// The slots share two running services, one database file and one log. What an editing test writes
// stays in the file for the tests after it, so those tests work on different tables (BP_SINDR,
// BP_SINDV, BP_SINDC). A new test that edits should not depend on values another one may have
// changed.
class TstRpcRemote : public QObject {
    Q_OBJECT

    TempRoot m_root;
    // The one database file behind the services built by `newService()`. `scalar()` opens it as
    // well, to look at the stored rows without going through a service.
    QString m_dbFile;
    QTemporaryDir m_certDir;
    // Declared before the two services, so it is destroyed after them: their log callback holds
    // `this` and writes here.
    Log m_log;
    std::unique_ptr<RpcService> m_plain;
    std::unique_ptr<RpcService> m_tls;
    // The ports the system chose for the two services; 0 until `initTestCase()` has started them.
    int m_plainPort = 0;
    int m_tlsPort = 0;

    // Kept small so that the oversized request of the bad request test needs no more than about
    // 256 KB of text.
    static constexpr int kMaxRequestBytes = 256 * 1024;

    // Builds a service that is not listening yet; the caller starts it and keeps it alive. A proxy
    // list that `add()` answers with a non-empty result gives a null pointer, so a caller that
    // passes its own list has to check before using the service.
    std::unique_ptr<RpcService> newService(const LoginThrottleSettings &logins = {},
                                           const QString &trustedProxies = QString())
    {
        RpcServiceOptions o;
        o.logins = logins;
        if (!o.trustedProxies.add({trustedProxies}).isEmpty())
            return nullptr;
        o.serverName = kRemoteProgId;
        o.serverGuid = kRemoteClassId;
        o.maxRequestBytes = kMaxRequestBytes;
        o.log = [this](const QString &line) { m_log.add(line); };
        // The factory captures a copy of the path instead of `this`. Each core it makes opens a
        // database handle of its own on the same file, which is how separate services come to see
        // each other's changes.
        const QString file = m_dbFile;
        return std::make_unique<RpcService>(
            [file] { return std::make_unique<AppServerCore>(Database::openEmbedded(file)); }, o);
    }

    TlsIdentity tlsIdentity() const
    {
        // `server.pem` plays two parts: it is the certificate the TLS service presents, and the
        // file the tests hand to `trust()` as the client's CA. That is why a certificate made by
        // another `makeCertificate()` call is not accepted.
        return TlsIdentity{readAll(m_certDir.filePath(QStringLiteral("server.pem"))),
                           readAll(m_certDir.filePath(QStringLiteral("server.key")))};
    }

    // The trust root the clients of this test use (none: plain).
    void trust(const QString &caFile)
    {
        // The setting takes effect when a connection opens, so call this before `Open()`. A
        // connection already open keeps what it has: `twoClientsEditTheSameRow()` opens a plain
        // one, changes the file and then opens a TLS one.
        m_root.write(QStringLiteral("appclient.ini"),
                     caFile.isEmpty() ? QByteArray() : ("[Remote]\nCaFile=" + caFile.toUtf8() + "\n"));
    }

    // Gives a connection that is set up but not open, so that a test can put its own checks around
    // `Open()`. The port travels inside the computer name, and nothing here says whether TLS is
    // used: `trust()` decides that.
    std::unique_ptr<SDCOMConnection> connection(int port, const QString &progId = kRemoteProgId)
    {
        auto c = std::make_unique<SDCOMConnection>();
        c->SetServerName(progId);
        c->SetComputerName(QStringLiteral("127.0.0.1:%1").arg(port));
        return c;
    }

    // Reads the first column of the first row straight from the file, so a check sees what was
    // stored and not what a client dataset believes. A failing statement and an empty result both
    // give an invalid QVariant, which turns into an empty string or 0 when converted.
    QVariant scalar(const QString &sql)
    {
        QSqlDatabase db = Database::openEmbedded(m_dbFile);
        QVariant v;
        {
            // The inner block destroys the query before the handle is closed; a Qt query still
            // alive would keep the connection in use.
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
        Database::close(db);
        return v;
    }

    // A client without the SDCOMConnection layers, for tests that need the bare status code or
    // must craft the message themselves. It is plain text, so it fits the services started without
    // a TLS identity.
    static std::unique_ptr<zelta::rpc::AppServer::Stub> rawStub(int port)
    {
        grpc::ChannelArguments args;
        // gRPC lets channels to the same target share one TCP connection through a global pool.
        // With a local pool each stub gets a connection of its own; without it two stubs could
        // look like one peer, and the tests that replay a token from another connection would
        // prove nothing.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        return zelta::rpc::AppServer::NewStub(grpc::CreateCustomChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials(), args));
    }

    // Opens a session and returns its token, or an empty string when the call failed, so the
    // caller checks for empty. The session belongs to this stub's connection, and no login has
    // been made in it.
    static std::string activate(zelta::rpc::AppServer::Stub &stub)
    {
        zelta::rpc::ActivateRequest request;
        request.set_server_name(kRemoteProgId.toStdString());
        zelta::rpc::ActivateReply reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        const grpc::Status status = stub.Activate(&context, request, &reply);
        return status.ok() ? reply.session() : std::string();
    }

    // The client a proxy names in front of a call ("address:port"; empty:
    // none); `only` the address, as a faulty proxy would.
    static void nameClient(grpc::ClientContext &context, const QString &client, bool addressOnly = false)
    {
        if (client.isEmpty())
            return;
        // Splits at the last colon, so colons inside the address itself would stay with the
        // address. For a name ending in ":40001" the address is what stands before that colon and
        // the port is "40001".
        const qsizetype colon = client.lastIndexOf(QLatin1Char(':'));
        context.AddMetadata(RpcProtocol::kClientAddressKey, client.left(colon).toStdString());
        if (!addressOnly)
            context.AddMetadata(RpcProtocol::kClientPortKey, client.mid(colon + 1).toStdString());
    }

    static grpc::Status activateAs(zelta::rpc::AppServer::Stub &stub, const QString &client, std::string &token,
                                   bool addressOnly = false)
    {
        zelta::rpc::ActivateRequest request;
        request.set_server_name(kRemoteProgId.toStdString());
        zelta::rpc::ActivateReply reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        nameClient(context, client, addressOnly);
        const grpc::Status status = stub.Activate(&context, request, &reply);
        // Overwritten whatever the outcome, so look at the returned status before using the token,
        // and pass another variable when an earlier token is still needed.
        token = reply.session();
        return status;
    }

    // ProgramLogin of `user` with the demo password in the session, as the
    // client the proxy names: the call's status and the login's result.
    static grpc::StatusCode loginAs(zelta::rpc::AppServer::Stub &stub, const QString &client,
                                    const std::string &session, const QString &user, int *result = nullptr,
                                    bool addressOnly = false)
    {
        // The message is built by hand, but the arguments go through the same `WireConvert`
        // functions that read the reply, so only the session and the named client differ from an
        // ordinary login.
        zelta::rpc::CallRequest request;
        request.set_session(session);
        request.set_method("ProgramLogin");
        WireConvert::writeValues(loginArgs(user, DemoData::demoPassword()), *request.mutable_args());
        zelta::rpc::CallReply reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        nameClient(context, client, addressOnly);
        const grpc::Status status = stub.Call(&context, request, &reply);
        // Two answers are kept apart here. A refused login is still a successful call, with result
        // 1; result 0 means logged in. When the call itself is refused `*result` is left alone, so
        // a caller that starts it at -1 can tell that no login was answered.
        if (status.ok() && result)
            *result = WireConvert::readValues(reply.result()).at(0).toInt();
        return status.error_code();
    }

    // A probe for how far a token gets: UNAUTHENTICATED when no session has it, PERMISSION_DENIED
    // when it belongs to another connection, and INTERNAL when the session was reached but is not
    // logged in.
    static grpc::StatusCode callTime(zelta::rpc::AppServer::Stub &stub, const std::string &session)
    {
        zelta::rpc::CallRequest request;
        request.set_session(session);
        request.set_method("BuscarFechaServidor");
        zelta::rpc::CallReply reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        return stub.Call(&context, request, &reply).error_code();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certDir.isValid());
        const QString certError = makeCertificate(m_certDir.path());
        QVERIFY2(certError.isEmpty(), qPrintable(certError));
        m_dbFile = m_root.file(QStringLiteral("zdblocal/zelta.db"));
        // Done once, before either service exists, so neither of them has to create the tables
        // while the other may be opening the same file.
        QSqlDatabase db = Database::openEmbedded(m_dbFile);   // schema and demo data
        Database::close(db);
        // Both registrations come before the first SDCOMConnection is opened, since that
        // connection reaches the services through the remote transport installed here.
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        m_plain = newService();
        // Port 0 lets the system pick a free port and `start()` returns the one taken, so test
        // runs side by side do not collide. The check below treats a result of 0 or less as a
        // failed start.
        m_plainPort = m_plain->start(QStringLiteral("127.0.0.1:0"));
        m_tls = newService();
        m_tlsPort = m_tls->start(QStringLiteral("127.0.0.1:0"), tlsIdentity());
        QVERIFY(m_plainPort > 0 && m_tlsPort > 0);
    }

    // Qt Test runs this before each test function and each data row, so a CA file set by one of
    // them does not turn the next one's plain connections into TLS.
    void init() { trust(QString()); }

    void loginOpenEditApply_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    // Takes one edit the whole way: login, open the dataset, change a field, apply, then read the
    // row from the file. It runs once for each transport, with the same steps after the connection
    // is chosen.
    void loginOpenEditApply()
    {
        QFETCH(bool, tls);
        if (tls)
            trust(m_certDir.filePath(QStringLiteral("server.pem")));
        auto conn = connection(tls ? m_tlsPort : m_plainPort);
        conn->Open();
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        auto ds = dataset(*conn, QStringLiteral("DtsPBpSindr"), QString(), unionParams(1, 1));
        QVERIFY(ds->RecordCount() > 0);
        // The key is remembered before the edit, so that the check at the end reads the very row
        // that was changed.
        const int branch = ds->FieldByName(QStringLiteral("RMT_REGI")).AsInteger();
        // Each row writes a different city: the second run could otherwise pass on the value the
        // first one left behind. Both contain a letter outside ASCII, so the comparison also
        // covers the text encoding through the wire and the database.
        const QString city = tls ? QStringLiteral("MEDELLÍN TLS") : QStringLiteral("CALI ñ");
        ds->Edit();
        ds->FieldByName(QStringLiteral("CIU_REGI")).SetAsString(city);
        ds->Post();
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT CIU_REGI FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                       "RMT_REGI = %1")
                            .arg(branch))
                     .toString(),
                 city);
        // A method with a date-time result.
        VariantArray none;
        const Variant now = conn->AppServer().Call(QStringLiteral("BuscarFechaServidor"), none);
        QCOMPARE(now.type(), Variant::Type::DateTime);
        // Server and test share one machine and one clock, so the two minutes only have to cover
        // the time the call takes.
        QVERIFY(qAbs(now.toDateTime().secsTo(QDateTime::currentDateTime())) < 120);
    }

    void callsBeforeLoginAndAfterAWrongPasswordAreRefused()
    {
        auto conn = connection(m_plainPort);
        conn->Open();
        try {
            // If this call were served, `QFAIL` would leave the test; the handler below therefore
            // sees what the call itself raised.
            conn->AppServer().GetRecords(QStringLiteral("DtsPBpSindi"), QStringLiteral("SELECT * FROM BP_SINDI"), {});
            QFAIL("served before the login");
        } catch (const Exception &e) {
            // The server's own words on it stay in the log.
            QVERIFY2(e.message().contains(QStringLiteral("(referencia ")), qPrintable(e.message()));
        }
        QString message;
        // A wrong password is an answer, not an exception: the call returns 1 and fills the
        // message. The session stays open but not logged in, which the last check shows by having
        // the next call raise.
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), QStringLiteral("not-the-password"), &message), 1);
        QCOMPARE(message, QStringLiteral("Usuario o clave incorrectos"));
        VariantArray none;
        QVERIFY_THROWS_EXCEPTION(Exception, conn->AppServer().Call(QStringLiteral("BuscarFechaServidor"), none));
    }

    // The daemon serves the remote class only; the composed message of the
    // connection carries its refusal.
    void anotherClassIsRefused_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("guid");
        // Each row fills in one of the two identifiers and leaves the other empty, so the refusal
        // by name and the refusal by class id are tested separately.
        QTest::newRow("the local component's program id") << QString::fromLatin1(LocalComponent::kProgId) << QString();
        QTest::newRow("another class id") << QString() << QStringLiteral("{00000000-1111-2222-3333-444444444444}");
    }
    void anotherClassIsRefused()
    {
        QFETCH(QString, progId);
        QFETCH(QString, guid);
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = m_plainPort;
        o.serverName = progId;
        o.serverGuid = guid;
        // Uses the transport's client directly, because SDCOMConnection would wrap the error in
        // its composed message and hide its class.
        RemoteAppServer client(o);
        try {
            client.connect();
            QFAIL("another class was activated");
        } catch (const ERemoteConnection &e) {
            // Caught apart from the general case: the server was reached and said no, so a caller
            // must not see this as a lost link.
            QFAIL(qPrintable(QStringLiteral("refusal taken for a connection error: ") + e.message()));
        } catch (const Exception &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Class not registered")), qPrintable(e.message()));
        }
        QVERIFY(!client.connected());

        // Through the connection: the composed message.
        if (!progId.isEmpty()) {
            auto conn = connection(m_plainPort, progId);
            try {
                conn->Open();
                QFAIL("another program id was activated");
            } catch (const Exception &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")),
                         qPrintable(e.message()));
                QVERIFY(e.message().contains(QStringLiteral("Class not registered")));
            }
        }
    }

    void sessionTokensAreBoundToTheirConnection()
    {
        auto a = rawStub(m_plainPort);
        auto b = rawStub(m_plainPort);
        const std::string token = activate(*a);
        QVERIFY(!token.empty());
        // The token is genuine but comes over another connection, which gives PERMISSION_DENIED.
        // The two calls after it use tokens that no session has and get UNAUTHENTICATED, so the
        // two refusals stay distinct.
        QCOMPARE(callTime(*b, token), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(callTime(*b, std::string(32, 'x')), grpc::StatusCode::UNAUTHENTICATED);
        QCOMPARE(callTime(*b, std::string()), grpc::StatusCode::UNAUTHENTICATED);
        // The owner still reaches its session (not logged in: the server's
        // refusal, told by reference).
        QCOMPARE(callTime(*a, token), grpc::StatusCode::INTERNAL);
    }

    void malformedMessagesAreRefusedAndTheSessionGoesOn()
    {
        auto stub = rawStub(m_plainPort);
        const std::string token = activate(*stub);
        zelta::rpc::CallRequest request;
        request.set_session(token);
        request.set_method("ProgramLogin");
        // Written straight into the message, because `WireConvert::writeValues()` starts from real
        // values and so cannot be asked for a type without its value.
        request.mutable_args()->set_types(std::string(1, '\x03'));   // an integer without its payload
        zelta::rpc::CallReply reply;
        grpc::ClientContext context;
        const grpc::Status status = stub->Call(&context, request, &reply);
        QCOMPARE(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
        QVERIFY2(QString::fromStdString(status.error_message()).contains(QStringLiteral("Malformed")),
                 status.error_message().c_str());
        QCOMPARE(callTime(*stub, token), grpc::StatusCode::INTERNAL);   // served, refused before login
    }

    // Each bad request gets a clear error and the same session serves the next.
    void badRequestsAreAnsweredAndServingGoesOn_data()
    {
        // `kind` picks the client call: "get" uses `name` as the provider and `text` as the
        // command, "call" uses `name` as the method with `argCount` arguments. `expected` is a
        // piece of text the error message must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("argCount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("malformed SQL") << "get" << "DtsPTemporal" << "SELEC * FROM BP_SINDI" << 0 << "SELECT";
        QTest::newRow("unknown column") << "get" << "DtsPTemporal" << "SELECT NO_SUCH FROM BP_SINDI" << 0 << "";
        QTest::newRow("unknown provider") << "get" << "DtsPNadie" << "SELECT 1" << 0 << "Provider 'DtsPNadie' not found";
        // The server's inner faults come as a reference to its log.
        QTest::newRow("unknown method") << "call" << "BorrarTodo" << "" << 0 << "(referencia ";
        QTest::newRow("wrong argument count") << "call" << "BuscarFechaServidor" << "" << 2 << "(referencia ";
        QTest::newRow("oversized request") << "get" << "DtsPTemporal" << "huge" << 0 << "larger than";
    }
    void badRequestsAreAnsweredAndServingGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, argCount);
        QFETCH(QString, expected);
        auto conn = connection(m_plainPort);
        conn->Open();
        IAppServer &server = conn->AppServer();
        QCOMPARE(login(server, QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        // The data row carries only a marker. The real text is built here with 262144 letters,
        // which is already the limit, so the statement around them takes the request over it.
        if (text == QLatin1String("huge"))
            text = QStringLiteral("SELECT * FROM BP_SINDI WHERE DIR_SIND = '%1'")
                       .arg(QString(kMaxRequestBytes, QLatin1Char('x')));
        try {
            if (kind == QLatin1String("get")) {
                server.GetRecords(name, text, {});
            } else {
                // The parentheses matter: they ask for `argCount` copies of `Variant(1)`. A count
                // of 2 gives two integers for a method that is called without any elsewhere in
                // these tests, and 0 gives an empty list.
                VariantArray args(std::size_t(argCount), Variant(1));
                server.Call(name, args);
            }
            QFAIL("the bad request was served");
        } catch (const ERemoteConnection &e) {
            QFAIL(qPrintable(QStringLiteral("taken for a connection error: ") + e.message()));
        } catch (const Exception &e) {
            // An empty `expected` is contained in whatever message comes, so for such a row the
            // first half of the condition is the real check: the error must say something.
            QVERIFY2(!e.message().isEmpty() && e.message().contains(expected), qPrintable(e.message()));
        }
        VariantArray none;
        // Needs a live, logged-in session, so a date-time answer here shows that the bad request
        // cost the client neither its connection nor its login.
        QCOMPARE(server.Call(QStringLiteral("BuscarFechaServidor"), none).type(), Variant::Type::DateTime);
    }

    void serverErrorsKeepTheirClass()
    {
        auto conn = connection(m_plainPort);
        conn->Open();
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        // The data test above looks at the text for this same provider name; here the type counts.
        // The error crosses the wire and must be raised on the client as `EDatabaseError`, so that
        // handlers written for it still match.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, conn->AppServer().GetRecords(QStringLiteral("DtsPNadie"), {}, {}));
    }

    // The two editors go through different services, which share nothing here but the database
    // file and the log. The second editor's conflict therefore has to show from the stored row and
    // not from anything one service remembers about its sessions.
    void twoClientsEditTheSameRow()
    {
        auto first = connection(m_plainPort);
        auto second = connection(m_tlsPort);
        first->Open();
        trust(m_certDir.filePath(QStringLiteral("server.pem")));
        second->Open();
        QCOMPARE(login(first->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        QCOMPARE(login(second->AppServer(), QStringLiteral("OPERADOR"), DemoData::demoPassword()), 0);
        auto a = dataset(*first, QStringLiteral("DtsPBpSindv"), QString(), unionParams(1, 1));
        // Both datasets are loaded before either one writes. That leaves the second holding the
        // old value once the first has applied, which is the situation under test.
        auto b = dataset(*second, QStringLiteral("DtsPBpSindv"), QString(), unionParams(1, 1));
        QVERIFY(a->RecordCount() > 0);
        const Variant period = a->FieldByName(QStringLiteral("RMT_VIGE")).Value();
        QVERIFY(b->Locate(QStringLiteral("RMT_VIGE"), period));
        const QString before = a->FieldByName(QStringLiteral("EST_VIGE")).AsString();
        // Always differs from the stored value: "A" becomes "I" and anything else becomes "A". The
        // first editor thus makes a real change, and the "X" written by the second differs from it
        // too.
        const QString mine = before == QLatin1String("A") ? QStringLiteral("I") : QStringLiteral("A");

        a->Edit();
        a->FieldByName(QStringLiteral("EST_VIGE")).SetAsString(mine);
        a->Post();
        QCOMPARE(a->ApplyUpdates(-1), 0);

        QStringList messages;
        // Called for the row that could not be applied. The message is kept for the checks below,
        // and `raCancel` gives up the second editor's change instead of trying to force it over
        // the first one's.
        b->OnReconcileError = [&](TClientDataSet &, EReconcileError &e, TUpdateKind, TReconcileAction &action) {
            messages << e.message();
            action = raCancel;
        };
        b->Edit();
        b->FieldByName(QStringLiteral("EST_VIGE")).SetAsString(QStringLiteral("X"));
        b->Post();
        // With -1 no number of errors stops the apply, and the result is the count of rows
        // refused: 1 for the single conflicting edit.
        QCOMPARE(b->ApplyUpdates(-1), 1);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("Otro usuario")), qPrintable(messages[0]));
        QCOMPARE(scalar(QStringLiteral("SELECT EST_VIGE FROM BP_SINDV WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                       "RMT_VIGE = %1")
                            .arg(period.toInt()))
                     .toString(),
                 mine);
    }

    // Stopped between the post and the apply: the connection error, the change
    // kept in the log; once the server is back the next apply sends it.
    void serverStoppedBetweenPostAndApply()
    {
        // A service of its own, because stopping one of the shared services would break the tests
        // that follow. The port is kept, since the restarted service has to listen where the
        // client already points.
        auto service = newService();
        const int port = service->start(QStringLiteral("127.0.0.1:0"));
        auto conn = connection(port);
        conn->Open();
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        auto ds = dataset(*conn, QStringLiteral("DtsPBpSindc"), QString(), unionParams(1, 1));
        QVERIFY(ds->RecordCount() > 0);
        const int position = ds->FieldByName(QStringLiteral("RMT_CARG")).AsInteger();
        ds->Edit();
        ds->FieldByName(QStringLiteral("NOM_CARG")).SetAsString(QStringLiteral("PRESIDENTA"));
        ds->Post();

        service->stop();
        // The lost link reaches the user as the connection's composed message.
        const auto applyFailsWithComposedMessage = [&] {
            try {
                ds->ApplyUpdates(0);
                QFAIL("applied without a server");
            } catch (const ERemoteConnection &e) {
                // Above SDCOMConnection a lost link must arrive as the composed message. Seeing
                // `ERemoteConnection` here would mean that the transport's own error came through
                // unwrapped.
                QFAIL(qPrintable(QStringLiteral("lost link not composed: ") + e.message()));
            } catch (const Exception &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(e.message()));
            }
        };
        applyFailsWithComposedMessage();
        QCOMPARE(ds->ChangeCount(), 1);
        // Still down: the next attempt fails the same way and keeps the change.
        applyFailsWithComposedMessage();
        QCOMPARE(ds->ChangeCount(), 1);

        service = newService();
        // The old service is already stopped, so its port can be taken again. The check insists on
        // the same number because the open dataset's connection still names it.
        QCOMPARE(service->start(QStringLiteral("127.0.0.1:%1").arg(port)), port);
        // Neither `Open()` nor `login()` is called again: the client stack has to get back into
        // the new service by itself before the kept change can be sent.
        QCOMPARE(ds->ApplyUpdates(0), 0);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                       "RMT_CARG = %1")
                            .arg(position))
                     .toString(),
                 QStringLiteral("PRESIDENTA"));
    }

    void unreachableServerGivesTheComposedMessage_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("nobody listens") << "closed";
        QTest::newRow("untrusted certificate") << "untrusted";
        QTest::newRow("TLS client, plain server") << "plain";
    }
    void unreachableServerGivesTheComposedMessage()
    {
        QFETCH(QString, why);
        int port = m_tlsPort;
        QTemporaryDir otherCa;
        if (why == QLatin1String("closed")) {
            auto service = newService();
            // Starting and stopping a service yields a port that was just free and where nobody
            // listens any more, which is safer than a fixed number that might be in use.
            port = service->start(QStringLiteral("127.0.0.1:0"));
            service->stop();
        } else if (why == QLatin1String("untrusted")) {
            QVERIFY(makeCertificate(otherCa.path()).isEmpty());
            // The client does use TLS, but with a CA from a different `makeCertificate()` run, so
            // it is the check of the server's certificate that fails.
            trust(otherCa.filePath(QStringLiteral("server.pem")));
        } else {
            // Naming a CA file makes the client speak TLS, here to the service that was started
            // without an identity.
            trust(m_certDir.filePath(QStringLiteral("server.pem")));
            port = m_plainPort;
        }
        auto conn = connection(port);
        const QChar cr(13);
        try {
            conn->Open();
            QFAIL("connected");
        } catch (const Exception &e) {
            // The composed message separates its parts with carriage returns (character 13) and
            // not line feeds. Only the beginning is compared, as the text after it may differ
            // between the three causes.
            const QString expected = QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!") + cr + cr +
                                     QStringLiteral("ComputerName: 127.0.0.1:%1").arg(port) + cr +
                                     QStringLiteral("Server Name: ") + kRemoteProgId + cr + cr +
                                     QStringLiteral("Error message:") + cr +
                                     QStringLiteral("The application server at 127.0.0.1:%1 cannot be reached").arg(port);
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        }
        QVERIFY(!conn->Connected());
    }

    void everyCallHasADeadline()
    {
        RpcServiceOptions o;
        o.serverName = kRemoteProgId;
        o.log = [](const QString &) {};
        class Slow : public IAppServer {
        public:
            DataPacket GetRecords(const QString &, const QString &, const ParamList &) override { return {}; }
            ReconcileErrors ApplyUpdates(const QString &, const QString &, const Delta &, int) override { return {}; }
            Variant Call(const QString &, VariantArray &) override
            {
                QThread::msleep(1500);
                return Variant();
            }
        };
        RpcService slow([] { return std::make_unique<Slow>(); }, o);
        RemoteOptions r;
        r.host = QStringLiteral("127.0.0.1");
        r.port = slow.start(QStringLiteral("127.0.0.1:0"));
        r.serverName = kRemoteProgId;
        // The client may wait 200 ms while the answer takes 1500 ms. Returning in under 1400 ms
        // shows that the client gave up at its own limit and did not sit out the call.
        r.callTimeoutMs = 200;
        RemoteAppServer client(r);
        client.connect();
        VariantArray none;
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(ERemoteConnection, client.Call(QStringLiteral("Lento"), none));
        QVERIFY(timer.elapsed() < 1400);
    }

    // One line per request with call, provider or method, duration and
    // outcome; never a password or a value of the command text.
    void oneLogLinePerRequestWithoutValues()
    {
        // Drops what earlier tests logged, so that the exact counts below cover this one
        // connection.
        m_log.clear();
        auto conn = connection(m_plainPort);
        conn->Open();
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
        conn->AppServer().GetRecords(QStringLiteral("DtsPTemporal"),
                                     QStringLiteral("SELECT * FROM BP_SINDI WHERE DIR_SIND = 'CALLE SECRETA 123'"), {});
        QVERIFY_THROWS_EXCEPTION(Exception, conn->AppServer().GetRecords(QStringLiteral("DtsPNadie"), {}, {}));
        // The session's watch has its line too, in whatever order it came.
        QStringList lines = m_log.lines();
        // `removeIf()` returns how many lines it took out, so this both checks that there is
        // exactly one watch line and leaves the request lines in call order: the activation, the
        // login and two reads.
        QCOMPARE(lines.removeIf([](const QString &l) { return l.contains(QStringLiteral(" Watch - session ")); }), 1);
        QCOMPARE(lines.size(), 4);
        // The groups are the call, the provider or method, the session number and the outcome. A
        // line with "GetRecords DtsPNadie session 7 1.3 ms error" after the address gives
        // "GetRecords", "DtsPNadie", "7" and "error". Names must hold no blanks, or the shape no
        // longer matches.
        const QRegularExpression shape(
            QStringLiteral("^ipv4:127\\.0\\.0\\.1:\\d+ (\\w+) (\\S+) session (\\d+) \\d+\\.\\d ms (ok|error)$"));
        const QStringList expected{QStringLiteral("Activate ") + kRemoteProgId, QStringLiteral("Call ProgramLogin"),
                                   QStringLiteral("GetRecords DtsPTemporal"), QStringLiteral("GetRecords DtsPNadie")};
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = shape.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1) + QLatin1Char(' ') + m.captured(2), expected[i]);
            // Index 3 is the read from the provider that does not exist, the one call here that
            // fails.
            QCOMPARE(m.captured(4), i == 3 ? QStringLiteral("error") : QStringLiteral("ok"));
            QVERIFY(!lines[i].contains(DemoData::demoPassword()));
            QVERIFY(!lines[i].contains(QStringLiteral("SECRETA")));
        }
    }

    // After three wrong passwords from this address even the right one gets
    // the wrong password's answer for a while; the forged user name stays on
    // one log line.
    void failedLoginsBlockTheAddress()
    {
        // Has its own service because the failures would otherwise count against this address in
        // the shared one, which later tests log in to and whose untouched count is checked at the
        // end.
        auto service = newService(LoginThrottleSettings{1, 50, 100, 3, 60, 900});
        const int port = service->start(QStringLiteral("127.0.0.1:0"));
        m_log.clear();
        auto conn = connection(port);
        conn->Open();
        QString message;
        for (int i = 0; i < 3; ++i) {
            // The line break in the user name would start a second log line if written as it is.
            // The log must show it as `\x0a`, and the blank as `\x20`, so the name cannot pass for
            // further fields either.
            QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN\n2026 ok"), QStringLiteral("mala"), &message), 1);
            QCOMPARE(message, QString::fromUtf8(Sessions::kLoginRefused));
        }
        QElapsedTimer timer;
        timer.start();
        // The right password gets the same result and the same words as a wrong one, so the client
        // cannot learn from the answer that it guessed correctly while blocked.
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword(), &message), 1);
        QVERIFY(timer.elapsed() >= 90);   // slowed as well
        QCOMPARE(message, QString::fromUtf8(Sessions::kLoginRefused));
        QCOMPARE(login(conn->AppServer(), QStringLiteral("ADMIN\n2026 ok"), QStringLiteral("mala")), 1);
        const QStringList lines = m_log.lines();
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const QString &l) { return l.contains(QStringLiteral("ADMIN\\x0a2026\\x20ok")); }));
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const QString &l) { return l.contains(QStringLiteral("too many failed logins")); }));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        // Another server (another address's count) lets the right password in.
        auto other = connection(m_plainPort);
        other->Open();
        QCOMPARE(login(other->AppServer(), QStringLiteral("ADMIN"), DemoData::demoPassword()), 0);
    }

    // Behind a trusted proxy a session belongs to the client's connection the
    // proxy names: the same token named as another client, another port of
    // the same client, or not named at all is refused; a peer that is no
    // trusted proxy names nobody; failed logins count against the named
    // client's address, not the proxy's.
    void proxiedSessionsAreBoundToTheClientsConnection()
    {
        auto proxied = newService(LoginThrottleSettings{1, 0, 0, 2, 60, 900}, QStringLiteral("127.0.0.1"));
        // The list of proxies is this test's own, so a null result from `newService()` has to be
        // caught before the service is started.
        QVERIFY(proxied);
        // This one stub plays the proxy throughout: the calls share its real connection and differ
        // only in the client they name.
        auto proxy = rawStub(proxied->start(QStringLiteral("127.0.0.1:0")));
        const QString client = QStringLiteral("10.0.0.5:40001");
        std::string token;
        m_log.clear();
        QVERIFY(activateAs(*proxy, client, token).ok());
        // The log names the client, and the proxy it came through.
        const QStringList activated = m_log.lines().filter(QStringLiteral(" Activate "));
        QCOMPARE(activated.size(), 1);
        QVERIFY2(activated[0].startsWith(QStringLiteral("ipv4:10.0.0.5:40001 via ipv4:127.0.0.1:")),
                 qPrintable(activated[0]));
        // The replays run in order on one token, with the rightful client last. Its success shows
        // that the refused attempts before it did not end the session.
        const struct {
            const char *as;
            bool addressOnly;
            grpc::StatusCode code;
        } replays[] = {
            {"10.0.0.6:40001", false, grpc::StatusCode::PERMISSION_DENIED},   // another client
            {"10.0.0.5:40002", false, grpc::StatusCode::PERMISSION_DENIED},   // another connection of it
            {"", false, grpc::StatusCode::PERMISSION_DENIED},                 // the proxy's own connection
            {"10.0.0.5:40001", true, grpc::StatusCode::PERMISSION_DENIED},    // half a name
            {"10.0.0.5:40001", false, grpc::StatusCode::OK},                  // the client itself
        };
        for (const auto &replay : replays) {
            int result = -1;
            QCOMPARE(loginAs(*proxy, QLatin1String(replay.as), token, QStringLiteral("ADMIN"), &result,
                             replay.addressOnly),
                     replay.code);
            if (replay.code == grpc::StatusCode::OK)
                QCOMPARE(result, 0);
        }
        // A half-given name is already refused at activation. A separate variable takes the token,
        // so the one under test is not overwritten.
        std::string refused;
        QCOMPARE(activateAs(*proxy, client, refused, true).error_code(), grpc::StatusCode::PERMISSION_DENIED);

        // Two failed logins from 10.0.0.5 block that address only.
        for (int i = 0; i < 2; ++i) {
            // Each failed login comes from a new session on a new port (41000, then 41001). The
            // two can only add up if the count is kept by address and not by session or
            // connection.
            std::string t;
            QVERIFY(activateAs(*proxy, QStringLiteral("10.0.0.5:%1").arg(41000 + i), t).ok());
            int result = -1;
            QCOMPARE(loginAs(*proxy, QStringLiteral("10.0.0.5:%1").arg(41000 + i), t, QStringLiteral("NADIE"), &result),
                     grpc::StatusCode::OK);
            QCOMPARE(result, 1);
        }
        // The right password now fails from the counted address, even on a fresh port, and works
        // from another address through the same proxy connection. If failures were counted against
        // the proxy, both would be refused.
        const struct {
            const char *as;
            int result;
        } afterwards[] = {{"10.0.0.5:42000", 1}, {"10.0.0.7:42000", 0}};
        for (const auto &attempt : afterwards) {
            std::string t;
            QVERIFY(activateAs(*proxy, QLatin1String(attempt.as), t).ok());
            int result = -1;
            QCOMPARE(loginAs(*proxy, QLatin1String(attempt.as), t, QStringLiteral("ADMIN"), &result),
                     grpc::StatusCode::OK);
            QCOMPARE(result, attempt.result);
        }

        // A service that trusts no proxy ignores the names: a second
        // connection naming the same client is another connection.
        auto direct = rawStub(m_plainPort);
        auto forger = rawStub(m_plainPort);
        QVERIFY(activateAs(*direct, client, token).ok());
        QCOMPARE(loginAs(*forger, client, token, QStringLiteral("ADMIN")), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(loginAs(*direct, client, token, QStringLiteral("ADMIN")), grpc::StatusCode::OK);
    }

    void cleanupTestCase()
    {
        // The services go first, while the log and the certificate folder they were set up with
        // still exist; resetting a pointer that was never filled does nothing.
        m_plain.reset();
        m_tls.reset();
        // The transport factory is held by the class and not by this object, so it is taken out by
        // hand to undo `InstallRemoteTransport()`.
        SDCOMConnection::SetRemoteTransportFactory({});
    }
};

// The test object is created after the application object and destroyed before it, so its members
// do not outlive the Qt application. `qExec()` returns 0 when the tests passed, which becomes the
// exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstRpcRemote test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rpc_remote.moc"
