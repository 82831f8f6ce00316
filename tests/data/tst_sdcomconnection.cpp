// SDCOMConnection: the coupled identities, opening and closing, the transports
// and the composed connection error.
#include "MemoryAppServer.h"
#include "TempRoot.h"
#include "data/USDCOMConnection.h"
#include "platform/Registry.h"

#include <QtTest>

#include <stdexcept>

namespace {

// Two pairs of program id and class id, entered in the registry by init. The class ids are written
// with braces and in upper case because the getters return them in that form, and the tests
// compare the strings directly.
const QString kLocalProg = QStringLiteral("ZAzOredoBD.ZAzOredo");
const QString kLocalClass = QStringLiteral("{F82C7D96-527C-48B0-B461-C2494B4D34EF}");
const QString kRemoteProg = QStringLiteral("ZAzOredo.ZAzOredoDmr");
const QString kRemoteClass = QStringLiteral("{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}");
const QChar CR(13);

// A transport over a server object of the test.
class FakeTransport : public IAppServerTransport {
public:
    explicit FakeTransport(IAppServer &server) : m_server(server) {}
    IAppServer &Server() override { return m_server; }

private:
    // Held by reference and not owned. The server is a member of the test class, so it outlives
    // the connections, which are local to the test functions.
    IAppServer &m_server;
};

// Builds the expected error text. Line breaks are single CR characters, and a doubled CR leaves a
// blank line. The "Server Name: " line stays even when the name is empty, as in the cases without
// an identity.
QString composed(const QString &computer, const QString &serverName, const QString &message)
{
    return QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!") + CR + CR +
           QStringLiteral("ComputerName: ") + computer + CR + QStringLiteral("Server Name: ") + serverName + CR + CR +
           QStringLiteral("Error message:") + CR + message;
}

} // namespace

class TestSDCOMConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<TempRoot> m_root;
    // Supplies tables to the in-process servers and takes no calls itself. The remote object below
    // is different: the fake transport hands out m_remote directly.
    MemoryAppServer m_local;
    MemoryAppServer m_remote;
    // Collects what the remote factory was asked for. An empty list proves that a connection
    // stayed in-process.
    QList<ServerActivation> m_activations;

private slots:
    // Runs before each test function and each data row, so a factory or an onCall handler replaced
    // by one test is put back for the next.
    void init()
    {
        m_root = std::make_unique<TempRoot>();
        RegisterClass(kLocalProg, StringToGUID(kLocalClass));
        RegisterClass(kRemoteProg, StringToGUID(kRemoteClass));
        // Registers a factory for the local class alone. The remote class is known to the registry
        // but has no in-process component, and that difference sends it to the remote transport.
        RegisterInProcessServer(StringToGUID(kLocalClass), [this] {
            // A fresh object per connection, sharing the test's tables.
            auto s = std::make_unique<MemoryAppServer>();
            // The tables are assigned when the factory runs, so a test has to fill m_local before
            // its connection opens.
            s->tables = m_local.tables;
            // The prefix tells which server answered: a call to X returns "local:X" here and
            // "remote:X" from the other object.
            s->onCall = [](const QString &m, VariantArray &) { return Variant(QStringLiteral("local:") + m); };
            return std::unique_ptr<IAppServer>(std::move(s));
        });
        m_activations.clear();
        m_remote.onCall = [](const QString &m, VariantArray &) { return Variant(QStringLiteral("remote:") + m); };
        // The factory belongs to the class and not to one connection, so it serves every
        // SDCOMConnection a test creates and has to be removed in cleanup.
        SDCOMConnection::SetRemoteTransportFactory([this](const ServerActivation &a) {
            m_activations << a;
            return std::unique_ptr<IAppServerTransport>(std::make_unique<FakeTransport>(m_remote));
        });
    }
    void cleanup()
    {
        // Both registrations hold lambdas that capture this, so they are withdrawn before the next
        // test sets up its own. An empty function stands for no remote transport.
        SDCOMConnection::SetRemoteTransportFactory({});
        UnregisterInProcessServer(StringToGUID(kLocalClass));
        m_root.reset();
    }

    void netGuidReadsBackBracedUpperOrEmpty_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("lower case") << "{f82c7d96-527c-48b0-b461-c2494b4d34ef}" << kLocalClass;
        QTest::newRow("zero GUID") << "{00000000-0000-0000-0000-000000000000}" << "";
        // Zeros in the first three groups are enough for the value to read back as empty, even
        // though the last two groups are filled in.
        QTest::newRow("zero first three groups") << "{00000000-0000-0000-B461-C2494B4D34EF}" << "";
    }
    void netGuidReadsBackBracedUpperOrEmpty()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        SDCOMConnection c;
        c.SetServerGUIDNet(written);
        QCOMPARE(c.ServerGUIDNet(), read);
    }

    void malformedGuidIsAConversionError()
    {
        SDCOMConnection c;
        // The first value is cut short and has no braces, while the second has braces around text
        // that is not hexadecimal. Both must fail in the setter, before any connection is tried.
        QVERIFY_THROWS_EXCEPTION(EConvertError, c.SetServerGUIDNet(QStringLiteral("F82C7D96-527C")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, c.SetServerGUID(QStringLiteral("{nonsense}")));
    }

    // Each pair follows the class registry, independently of the other pair.
    void pairsAreCoupledThroughTheRegistry()
    {
        SDCOMConnection c;
        // The lower-case form must find the same registry entry, so the lookup does not depend on
        // the case of the digits. Writing the class id fills in ServerNameNet, while ServerName,
        // of the other pair, stays empty.
        c.SetServerGUIDNet(kLocalClass.toLower());
        QCOMPARE(c.ServerNameNet(), kLocalProg);
        QCOMPARE(c.ServerName(), QString());
        // A class id the registry does not know leaves the name as it was.
        c.SetServerGUIDNet(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        QCOMPARE(c.ServerNameNet(), kLocalProg);
        // An unknown program id clears the class id and keeps the name.
        c.SetServerNameNet(QStringLiteral("Nadie.Registrado"));
        QCOMPARE(c.ServerGUIDNet(), QString());
        QCOMPARE(c.ServerNameNet(), QStringLiteral("Nadie.Registrado"));
        c.SetServerNameNet(kLocalProg);
        QCOMPARE(c.ServerGUIDNet(), kLocalClass);

        // Now the other pair: the program id brings its class id, and ServerGUIDNet keeps the
        // local class. Writing ServerGUID afterwards replaces the name in turn.
        c.SetServerName(kRemoteProg);
        QCOMPARE(c.ServerGUID(), kRemoteClass);
        QCOMPARE(c.ServerGUIDNet(), kLocalClass);
        c.SetServerGUID(kLocalClass);
        QCOMPARE(c.ServerName(), kLocalProg);
        QCOMPARE(c.ServerNameNet(), kLocalProg);
        c.SetPublicKeyToken(QStringLiteral("9d4e27ca63b1f58e"));
        QCOMPARE(c.PublicKeyToken(), QStringLiteral("9d4e27ca63b1f58e"));
    }

    // Changing the identity closes the connection; not while loading, and
    // not when ServerNameNet is written with the value it has.
    void identityChangesClose_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("ComputerName") << "ComputerName" << "srv1" << false << false;
        // This is the value the connection already has, and it still closes. The same goes for
        // ServerGUIDNet below; the exception for an unchanged value is made for ServerNameNet.
        QTest::newRow("ServerGUID") << "ServerGUID" << kLocalClass << false << false;
        QTest::newRow("ServerName") << "ServerName" << kRemoteProg << false << false;
        QTest::newRow("ServerGUIDNet") << "ServerGUIDNet" << kLocalClass << false << false;
        QTest::newRow("ServerNameNet") << "ServerNameNet" << "Otro.Servidor" << false << false;
        QTest::newRow("ServerNameNet unchanged") << "ServerNameNet" << kLocalProg << false << true;
        QTest::newRow("ServerGUIDNet while loading") << "ServerGUIDNet" << kRemoteClass << true << true;
        QTest::newRow("ServerNameNet while loading") << "ServerNameNet" << "Otro.Servidor" << true << true;
        QTest::newRow("ComputerName while loading") << "ComputerName" << "srv1" << true << true;
        // The token is stored without closing anything, even outside loading.
        QTest::newRow("PublicKeyToken") << "PublicKeyToken" << "0123456789abcdef" << false << true;
    }
    void identityChangesClose()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(bool, loading);
        QFETCH(bool, staysOpen);
        SDCOMConnection c;
        // Both pairs name the local component and no computer is set, so the connection opens
        // in-process and each row starts from the same open state.
        c.SetServerNameNet(kLocalProg);
        c.SetServerGUID(kLocalClass);
        c.SetConnected(true);
        QVERIFY(c.Connected());
        // Set after connecting, so that it affects the write that follows and not the opening.
        c.SetLoading(loading);
        if (property == QLatin1String("ComputerName"))
            c.SetComputerName(value);
        else if (property == QLatin1String("ServerGUID"))
            c.SetServerGUID(value);
        else if (property == QLatin1String("ServerName"))
            c.SetServerName(value);
        else if (property == QLatin1String("ServerGUIDNet"))
            c.SetServerGUIDNet(value);
        else if (property == QLatin1String("ServerNameNet"))
            c.SetServerNameNet(value);
        else
            c.SetPublicKeyToken(value);
        QCOMPARE(c.Connected(), staysOpen);
    }

    // With ComputerName empty the local component is created in-process.
    void localConnectionCreatesTheComponent()
    {
        SDCOMConnection c;
        c.SetServerName(kLocalProg);
        QVERIFY(!c.Connected());
        // Asking for the server on a closed connection raises an error; AppServer does not open it
        // by itself.
        QVERIFY_THROWS_EXCEPTION(Exception, c.AppServer());
        c.SetConnected(true);
        VariantArray none;
        QCOMPARE(c.AppServer().Call(QStringLiteral("BuscarFechaServidor"), none).toString(),
                 QStringLiteral("local:BuscarFechaServidor"));
        // The remote factory was not called, so the answer really came from the in-process
        // component.
        QVERIFY(m_activations.isEmpty());
        c.SetConnected(false);
        QVERIFY(!c.Connected());
        // The class id alone is enough too.
        SDCOMConnection byGuid;
        // No name is written here: the class id identifies the component by itself.
        byGuid.SetServerGUID(kLocalClass);
        byGuid.Open();
        QVERIFY(byGuid.Connected());
    }

    // With a computer, or for a class without a local component, the remote
    // transport is asked for the server.
    void remoteTransport_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("classId");
        QTest::newRow("named computer") << "appsrv:7443" << kRemoteProg << kRemoteClass;
        // A computer name takes precedence: the class has an in-process component, yet the remote
        // transport is used.
        QTest::newRow("local component on another computer") << "appsrv" << kLocalProg << kLocalClass;
        // With no computer and no in-process component the remote transport is still tried, and it
        // receives the empty computer name unchanged.
        QTest::newRow("remote class on this machine") << "" << kRemoteProg << kRemoteClass;
    }
    void remoteTransport()
    {
        QFETCH(QString, computer);
        QFETCH(QString, progId);
        QFETCH(QString, classId);
        SDCOMConnection c;
        c.SetComputerName(computer);
        c.SetServerName(progId);
        c.Open();
        VariantArray none;
        QCOMPARE(c.AppServer().Call(QStringLiteral("X"), none).toString(), QStringLiteral("remote:X"));
        // One opening makes one activation, and the call above did not cause another.
        QCOMPARE(m_activations.size(), 1);
        QCOMPARE(m_activations[0].computerName, computer);
        QCOMPARE(m_activations[0].progId, progId);
        // The test wrote just the program id. The class id in the request was found through the
        // registry.
        QCOMPARE(GUIDToString(m_activations[0].classId), classId);
    }

    // Real failures reach the caller as the composed message, which ends with
    // the original text.
    void composedConnectionError_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("remoteFails");
        QTest::addColumn<QString>("message");
        const QString missing =
            QStringLiteral("Cannot connect, DCOMCnction must contain a valid ServerName or ServerGUID");
        // An empty computer name appears as LocalMachine in the message. The next row shows that a
        // name made of spaces is treated the same way.
        QTest::newRow("no identity, empty computer") << "" << "" << false
                                                     << composed(QStringLiteral("LocalMachine"), QString(), missing);
        QTest::newRow("no identity, blank computer") << "   " << "" << false
                                                     << composed(QStringLiteral("LocalMachine"), QString(), missing);
        // The name is kept although the registry does not know it, so the message can show it
        // twice: as the server name and inside the original error.
        QTest::newRow("unknown program id")
            << "" << "ZAzOredoBD.Nadie" << false
            << composed(QStringLiteral("LocalMachine"), QStringLiteral("ZAzOredoBD.Nadie"),
                        QStringLiteral("Invalid class string: ZAzOredoBD.Nadie is not a registered program id"));
        QTest::newRow("server not there")
            << "appsrv:1" << kRemoteProg << true
            << composed(QStringLiteral("appsrv:1"), kRemoteProg, QStringLiteral("Connection refused"));
    }
    void composedConnectionError()
    {
        QFETCH(QString, computer);
        QFETCH(QString, serverName);
        QFETCH(bool, remoteFails);
        QFETCH(QString, message);
        // Replaces the factory from init for this row. A database error from the transport has to
        // arrive wrapped, with its own text as the last line of the message.
        if (remoteFails)
            SDCOMConnection::SetRemoteTransportFactory([](const ServerActivation &) -> std::unique_ptr<IAppServerTransport> {
                throw EDatabaseError(QStringLiteral("Connection refused"));
            });
        SDCOMConnection c;
        c.SetComputerName(computer);
        c.SetServerName(serverName);
        try {
            c.SetConnected(true);
            QFAIL("connected");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.kind(), 'G');
        }
        // A failed opening must leave the connection closed, not half open.
        QVERIFY(!c.Connected());
    }

    void noRemoteTransport()
    {
        // Removes the factory that init installed, so there is nothing left to reach the computer
        // with. The reason at the end of the message names that computer.
        SDCOMConnection::SetRemoteTransportFactory({});
        SDCOMConnection c;
        c.SetComputerName(QStringLiteral("appsrv"));
        c.SetServerName(kRemoteProg);
        try {
            c.Open();
            QFAIL("connected");
        } catch (const Exception &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!")));
            QVERIFY(e.message().endsWith(QStringLiteral("No remote transport is available to reach appsrv")));
        }
    }

    // Errors that are not of the general error class pass unchanged.
    void otherErrorsPassThrough()
    {
        // The factory throws a standard exception, which Open must hand on with its type intact
        // and not turn into the composed message.
        SDCOMConnection::SetRemoteTransportFactory([](const ServerActivation &) -> std::unique_ptr<IAppServerTransport> {
            throw std::runtime_error("out of sockets");
        });
        SDCOMConnection c;
        c.SetComputerName(QStringLiteral("appsrv"));
        c.SetServerName(kRemoteProg);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.Open());
    }

    // A link lost during a call reaches the caller as the composed message;
    // the server's own errors pass unchanged.
    void lostLinkDuringACallIsComposed()
    {
        // The return type is spelled out because both paths throw: without a return statement it
        // would be deduced as void, which does not fit the handler.
        m_remote.onCall = [](const QString &m, VariantArray &) -> Variant {
            if (m == QLatin1String("Caida"))
                throw EServerLinkLost(QStringLiteral("The connection to appsrv:7000 was lost"));
            throw Exception(QStringLiteral("Metodo desconocido: ") + m);
        };
        SDCOMConnection c;
        c.SetComputerName(QStringLiteral("appsrv:7000"));
        c.SetServerName(kRemoteProg);
        c.Open();
        VariantArray none;
        try {
            c.AppServer().Call(QStringLiteral("Caida"), none);
            QFAIL("the lost link was not reported");
        } catch (const EServerLinkLost &e) {
            // Getting here means that the raw link error reached the caller. This handler stands
            // before the general one so that the failure is reported as such and not as a
            // difference in the text.
            QFAIL(qPrintable(QStringLiteral("lost link not composed: ") + e.message()));
        } catch (const Exception &e) {
            QCOMPARE(e.message(), composed(QStringLiteral("appsrv:7000"), kRemoteProg,
                                           QStringLiteral("The connection to appsrv:7000 was lost")));
        }
        try {
            // Goes through GetServer instead of AppServer and takes the other branch of the
            // handler: an error of the server itself must keep its text without the composed
            // heading.
            c.GetServer().Call(QStringLiteral("Otro"), none);
            QFAIL("the server's error was lost");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Metodo desconocido: Otro"));
        }
    }

    void closingNeverComposes()
    {
        SDCOMConnection c;
        c.SetServerName(kLocalProg);
        c.Open();
        c.Close();
        // Closing a connection that is already closed does nothing and raises nothing.
        c.Close();
        QVERIFY(!c.Connected());
    }

    // A client dataset that names the connection opens it on first use.
    void datasetOpensTheConnection()
    {
        // Filled before anything opens, because the in-process server receives its tables when it
        // is created.
        MemoryAppServer::Table &t = m_local.table(QStringLiteral("DtsPBpSindc"));
        t.fields = {FieldDef{QStringLiteral("RMT_CARG"), TFieldType::ftSmallint, 0, true, false, true},
                    FieldDef{QStringLiteral("NOM_CARG"), TFieldType::ftString, 150}};
        t.rows = {{Variant(qint16(1)), Variant("PRESIDENTE")}};
        SDCOMConnection c;
        c.SetServerName(kLocalProg);
        TClientDataSet ds;
        // The connection is declared before the dataset and so is destroyed after it, which keeps
        // this pointer valid for the dataset's whole life.
        ds.SetRemoteServer(&c);
        ds.SetProviderName(QStringLiteral("DtsPBpSindc"));
        // The test never opens c itself: opening the dataset does it, and the row then comes from
        // the in-process server.
        ds.Open();
        QVERIFY(c.Connected());
        QCOMPARE(ds.FieldByName(QStringLiteral("NOM_CARG")).AsString(), QStringLiteral("PRESIDENTE"));
    }
};

// Starts the tests without a GUI application. The moc include after it is required because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSDCOMConnection)
#include "tst_sdcomconnection.moc"
