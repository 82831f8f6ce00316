// The master form's start-up with the "DCOM" protocol: the screen reaches the
// application server over gRPC on 127.0.0.1 (the service in this process,
// over the real server core on the embedded demo database), logs in, gets its
// companies and opens its main dataset, exactly as with the local component.

#include "ScriptedPrompt.h"
#include "TempRoot.h"

#include "controls/ZsCmCod.h"
#include "framework/SessionValues.h"
#include "framework/Ugnnorma.h"
#include "platform/Application.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"
#include "rpc/RemoteTransport.h"
#include "rpc/RpcService.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QSysInfo>
#include <QtTest>

namespace {

// A screen whose main dataset lives outside the form, as the data module's.
class RemoteForm : public TfrmFormaMaestro {
public:
    // The dataset is borrowed, not owned. It must outlive the form, which the tests ensure by
    // declaring it before the form so that it is destroyed after it.
    explicit RemoteForm(SClientDataSet *main) : m_main(main) { setObjectName(QStringLiteral("FrmRemota")); }
    void FormCreate(QObject *sender) override
    {
        // The connection, the data source and the query bar must know the outside dataset before
        // the inherited FormCreate runs, because that call carries out the start-up and works with
        // the links set here. Linking afterwards would leave the start-up without its main
        // dataset.
        m_main->SetRemoteServer(&DCOMCnction);
        dtsFrm.SetDataSet(m_main);
        DBQbe1->SetDataset(m_main);
        gStCodModulo = QStringLiteral("ZAzOredo");
        TfrmFormaMaestro::FormCreate(sender);
    }

private:
    SClientDataSet *m_main;
};

} // namespace

// One service and one port serve all the tests, while the session values are process-wide globals.
// A test therefore calls session() first, declares its dataset, builds the form and then shows it.
// Showing the form is what logs in and opens the data, so start-up errors come out of show().
class TestMasterFormRemote : public QObject {
    Q_OBJECT

    std::unique_ptr<TempRoot> m_root;
    // Declared after m_root so that it is destroyed before it: the service goes while the
    // temporary root still exists.
    std::unique_ptr<RpcService> m_service;
    int m_port = 0;

    // Fills the globals that the start-up reads in place of a login screen. It needs the port from
    // initTestCase(), and the password is the one value that differs between tests. The profile
    // "1DSSSSSSSSS" reads as company 1, user type D and nine rights flags set.
    void session(const QString &clave)
    {
        ServerIdentity::Assign();
        gHAdmon = 0;
        gStProtocolo = QStringLiteral("DCOM");
        gStLogin = QStringLiteral("host-login");
        gStServidor = QStringLiteral("127.0.0.1:%1").arg(m_port);
        gStUsuario = QStringLiteral("ADMIN");
        gStClave = clave;
        gStPerfil = QStringLiteral("1DSSSSSSSSS");
        gStCondicion.clear();
    }

    static void declareMain(SClientDataSet &ds)
    {
        ds.SetName(QStringLiteral("QryBpSindi"));
        ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
        ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
    }

private slots:
    void initTestCase()
    {
        m_root = std::make_unique<TempRoot>();
        const QString file = Database::embeddedPath();
        {
            // Create the embedded database with its demo data once.
            QSqlDatabase db = Database::openEmbedded(file);
            // This connection serves only to create the file. The service's factory opens its own
            // connections to it later.
            Database::close(db);
        }
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        RpcServiceOptions o;
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        o.serverGuid = QString::fromLatin1(LocalComponent::kRemoteClassId);
        o.log = [](const QString &) {};
        // The factory captures the path by value because the service keeps it and can call it
        // after this function has returned, when a reference to the local would dangle.
        m_service = std::make_unique<RpcService>(
            [file] { return std::make_unique<AppServerCore>(Database::openEmbedded(file)); }, o);
        // Port 0 lets the system choose a free port, and start() returns the chosen one, so runs
        // side by side do not compete for a fixed number. When the check below fails, QtTest runs
        // none of the test functions.
        m_port = m_service->start(QStringLiteral("127.0.0.1:0"));
        QVERIFY(m_port > 0);
    }

    void cleanupTestCase()
    {
        // QtTest calls this function even after a failed initTestCase(), so the service may not
        // have been created.
        if (m_service)
            m_service->stop();
    }

    // Runs before each test and wipes the process-wide state, so a date format or session value
    // left by an earlier login cannot make a later check pass. session() has to come after it,
    // inside the test.
    void init()
    {
        Application().clearTermination();
        Application().Title = QStringLiteral("Zelta Sindicatos");
        ResetFormatSettings();
        ClearSessionValues();
    }

    void startsThroughTheRemoteServer()
    {
        session(DemoData::demoPassword());
        SClientDataSet qry;
        declareMain(qry);
        RemoteForm form(&qry);
        form.show();
        QVERIFY(form.isVisible());
        QVERIFY(form.DCOMCnction.Connected());
        QCOMPARE(form.DCOMCnction.ComputerName(), gStServidor);
        // The whole start-up shares a single server session. The service is common to all tests,
        // so this count would also include sessions left open by others; this test is declared
        // first and QtTest runs the slots in that order.
        QCOMPARE(m_service->sessionCount(), 1);

        QCOMPARE(gStMotor, QStringLiteral("SQLITE"));
        QCOMPARE(gStTipoUsuario, QStringLiteral("D"));
        QCOMPARE(form.cmbEmpresa->CodigoSeleccionado(), QStringLiteral("1"));
        QCOMPARE(Application().Tag, 1);
        QCOMPARE(FormatSettings().ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
        QVERIFY(qry.Active());
        // The start-up leaves the dataset open but without rows. That makes the later check for
        // more than zero records proof that the query itself fetched them.
        QCOMPARE(qry.RecordCount(), 0);
        QVERIFY(form.InfoBde->text().endsWith(QStringLiteral("     Protocolo: DCOM")));

        // The screen's query runs on the remote server: the demo union is there.
        form.DBQbe1->Kquery(QString());
        QVERIFY(qry.Active());
        QVERIFY(qry.RecordCount() > 0);
        QCOMPARE(qry.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);
        form.close();
    }

    // The audit dates travel to the daemon as date-time parameters.
    void auditDateFilterOverTheWire()
    {
        session(DemoData::demoPassword());
        SClientDataSet qry;
        declareMain(qry);
        qry.SetSMainTable(QStringLiteral("BP_SINDI"));
        RemoteForm form(&qry);
        form.show();
        // Works the filter through the form's own controls in a user's order: the first button,
        // then both dates, then the button that applies them. The dates must be set between the
        // two clicks.
        const auto filtrar = [&](const QString &desde, const QString &hasta) {
            form.SpFiltroFecha->click();
            form.EdtFecIfil->setText(desde);
            form.EdtFecFfil->setText(hasta);
            form.SpFecFiltr->click();
        };
        // The demo union was stamped on 2024-01-15 at 08:30.
        filtrar(QStringLiteral("2024-01-15"), QStringLiteral("2024-01-15"));
        QVERIFY(qry.Active());
        // Both ends are the same day and the record is stamped at 08:30, so the end of the range
        // has to cover the whole day. An upper limit of 2024-01-15 00:00 would find nothing.
        QCOMPARE(qry.RecordCount(), 1);
        QCOMPARE(qry.FieldByName(QStringLiteral("RMT_SIND")).AsInteger(), 1);
        QCOMPARE(qry.ParamByName(QStringLiteral("P_FEC_INIC")).DataType(), TFieldType::ftDateTime);
        // The day before must find nothing, which shows that the widened end does not reach 08:30
        // of the next day and that the filter is really applied.
        filtrar(QStringLiteral("2024-01-14"), QStringLiteral("2024-01-14"));
        QCOMPARE(qry.RecordCount(), 0);
        form.close();
    }

    void wrongPasswordShowsTheServersMessage()
    {
        session(QStringLiteral("otra-clave"));
        SClientDataSet qry;
        declareMain(qry);
        RemoteForm form(&qry);
        try {
            form.show();
            // QFAIL records the failure and leaves the function; it does not raise an Exception
            // that the handler below could take for the expected one.
            QFAIL("the start-up accepted a wrong password");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
        }
        // A refused login must leave the form hidden and the dataset closed, not a half-started
        // screen.
        QVERIFY(!form.isVisible());
        QVERIFY(!qry.Active());
    }

    void unreachableServerGivesTheComposedMessage()
    {
        session(DemoData::demoPassword());
        // A port nobody listens on: the service's own, once it is stopped.
        auto other = std::make_unique<RpcService>(
            [] { return std::unique_ptr<IAppServer>(); }, RpcServiceOptions{});
        // The factory may return null because no client connects to this service; it is started
        // just to obtain a port number from the system.
        const int freePort = other->start(QStringLiteral("127.0.0.1:0"));
        other->stop();
        // Replaces the address that session() had pointed at the running service. It must happen
        // before show(), when the form connects.
        gStServidor = QStringLiteral("127.0.0.1:%1").arg(freePort);
        SClientDataSet qry;
        declareMain(qry);
        RemoteForm form(&qry);
        try {
            form.show();
            QFAIL("the start-up reached a server that is not there");
        } catch (const Exception &e) {
            // Only the head of the message is compared, up to the address; the text after it is
            // left open. On a mismatch the full message is printed.
            QVERIFY2(e.message().startsWith(QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\r"
                                                           "ComputerName: 127.0.0.1:%1").arg(freePort)),
                     qPrintable(e.message()));
        }
        QVERIFY(!qry.Active());
    }
};

// The form is made of widgets and needs a QApplication, which this macro creates. The included moc
// file is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMasterFormRemote)
#include "tst_masterform_remote.moc"
