// The master form's start-up, rights and company selection, against the real
// server core created in-process on the embedded demo database.

#include "ScriptedPrompt.h"
#include "TempRoot.h"

#include "controls/ZsCmCod.h"
#include "data/DataSetModel.h"
#include "framework/DBTextControls.h"
#include "notes/ZNotas.h"
#include "framework/SessionValues.h"
#include "framework/Ugnnorma.h"
#include "platform/Application.h"
#include "platform/OsInfo.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "platform/gui/HostChannel.h"
#include "qbe/ZDBQBE.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "companions/LaunchToken.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Module code of the test screen. TestForm hands it to the form, and the handshake tests build
// their registry key from it, so both sides must use this constant.
const QString kModulo = QStringLiteral("ZAzOredo");
// The refusal of a start that needs the menu's token and has none, compared word for word.
const QString kInicioToken = QStringLiteral(
    "No ha ejecutado el programa a través del Menú ZELTA HCM o el tiempo de sesión ha sido superado.");

// The real server core, with a login status the test may force (the demo
// server never asks for the menu's token by itself).
class TestServer : public IAppServer {
public:
    // Registers itself in last because the server is created by the factory when a form connects;
    // a test has no other way to reach the session and the recorded calls.
    explicit TestServer(std::unique_ptr<AppServerCore> core) : m_core(std::move(core)) { last = this; }
    // Clears last just when it still points here. When a second form has connected in the
    // meantime, last belongs to the newer server and must survive the end of the older one.
    ~TestServer() override
    {
        if (last == this)
            last = nullptr;
    }
    DataPacket GetRecords(const QString &p, const QString &c, const ParamList &params) override
    {
        return m_core->GetRecords(p, c, params);
    }
    ReconcileErrors ApplyUpdates(const QString &p, const QString &c, const Delta &d, int maxErrors) override
    {
        return m_core->ApplyUpdates(p, c, d, maxErrors);
    }
    // Records the name before passing the call on, so a call that throws is listed too. A forced
    // status replaces the result after the core has done its real login, so the session is filled
    // in as usual and just the answer the form sees changes.
    Variant Call(const QString &method, VariantArray &args) override
    {
        calls << method;
        Variant result = m_core->Call(method, args);
        if (method == QLatin1String("ProgramLogin") && forcedStatus >= 0)
            result = forcedStatus;
        return result;
    }
    const Session &session() const { return m_core->session(); }

    static inline TestServer *last = nullptr;
    // -1 leaves the server's own status alone. The value is static because it must be set before
    // the server exists, so init() has to reset it between tests.
    static inline int forcedStatus = -1;
    QStringList calls;

private:
    std::unique_ptr<AppServerCore> m_core;
};

// A screen as the unions form builds it: its main dataset lives outside the
// form (in the data module), and it points the form at it before the start-up.
class TestForm : public TfrmFormaMaestro {
public:
    // main may be null. The tests of error handlers and companion libraries use such a form and
    // call its methods without running the start-up.
    explicit TestForm(SClientDataSet *main) : m_main(main) { setObjectName(QStringLiteral("FrmPrueba")); }
    // The dataset, the module code and the title are set before the base class runs, because its
    // start-up logs in, looks for the module's registry key and opens the dataset through DBQbe1.
    // Calling the base first would leave it without them.
    void FormCreate(QObject *sender) override
    {
        if (m_main) {
            m_main->SetRemoteServer(&DCOMCnction);
            dtsFrm.SetDataSet(m_main);
            DBQbe1->SetDataset(m_main);
        }
        gStCodModulo = kModulo;
        NotasZelta->TituloForma = QStringLiteral("Sindicatos");
        TfrmFormaMaestro::FormCreate(sender);
    }

private:
    // Not owned. The tests declare the dataset before the form, so that it is destroyed after it.
    SClientDataSet *m_main;
};

// A navigator of a class derived from the suite's: the rights leave it alone.
class DerivedNavigator : public TZNavegador {
    Q_OBJECT
public:
    using TZNavegador::TZNavegador;
};

// The host's window: records the messages the screen sends it.
class HostWindow : public QWidget {
public:
    // Message number and window id, in order of arrival. The tests compare the id with that of the
    // form that should have sent it.
    QList<QPair<int, quintptr>> messages;

protected:
    // messageOf gives a negative number for an event that is not a host message; those go on to
    // QWidget so that the window keeps behaving normally. Host messages are recorded and end here.
    bool event(QEvent *e) override
    {
        const int m = THostMessageEvent::messageOf(e);
        if (m >= 0) {
            messages << qMakePair(m, static_cast<THostMessageEvent *>(e)->windowId());
            return true;
        }
        return QWidget::event(e);
    }
};

// Declares the fields by hand, as a data module would. The titles the tests expect come from here:
// COD_EMPR gets no display label and appears under its own name, while RMT_SIND appears as Código.
void declareUnionFields(SClientDataSet &ds)
{
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
    ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger).SetDisplayLabel(QStringLiteral("Código"));
    ds.AddField(QStringLiteral("TIP_ENTI"), TFieldType::ftString, 3).SetDisplayLabel(QStringLiteral("Tipo Entidad"));
    ds.AddField(QStringLiteral("CIU_SIND"), TFieldType::ftString, 50).SetDisplayLabel(QStringLiteral("Ciudad"));
    // The audit fields are declared but hidden, so an ordinary user's grid does not show them.
    // ACT_HORA is a date and time, the other two are texts, and just ACT_USUA is given a size, 8.
    for (const char *audit : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"}) {
        TField &f = ds.AddField(QLatin1String(audit),
                                QLatin1String(audit) == QLatin1String("ACT_HORA") ? TFieldType::ftDateTime
                                                                                  : TFieldType::ftString,
                                QLatin1String(audit) == QLatin1String("ACT_USUA") ? 8 : 0);
        f.SetVisible(false);
    }
}

// Meant to run from a timer while a modal dialog holds the caller. It reads the details first and
// then rejects the dialog, which lets the blocked call return. Without a dialog it returns a
// marker text that no expected detail matches.
QString dialogDetails()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog)
        return QStringLiteral("<no dialog>");
    const QString text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemDetalle"))->toPlainText();
    dialog->reject();
    return text;
}

} // namespace

// Runs the form against a real server core on one embedded database shared by the tests. init()
// puts back the rows, registry keys and globals that tests change, session() plays the host's part
// by filling the session globals, and start() shows the form, which runs its start-up. A test that
// needs another user, profile or condition changes it between init() and start(). TestServer sits
// between form and core, so tests can read the session and the order of calls.
class TestMasterForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void successfulStart();
    void startFailures_data();
    void startFailures();
    void registryTokenServesOneLaunch();
    void handshake_data();
    void handshake();
    void handshakeKeyWithoutHandle();
    void linkedLaunchOpensTheGivenRecords();
    void rights_data();
    void rights();
    void rightsReachNavigatorsOfTheRecordPanel();
    void gridPaintsTheRowColours();
    void deletingAsksOnce_data();
    void deletingAsksOnce();
    void gridPopupIsTheGridMenu();
    void auditorColumnsFollowTheFieldColumns_data();
    void auditorColumnsFollowTheFieldColumns();
    void companyChangeRequeriesEmpty();
    void companyZeroHidesInsert();
    void errorsReachTheErrorLibrary_data();
    void errorsReachTheErrorLibrary();
    void outOfMemoryIsRaisedAgain();
    void missingErrorLibrary();
    void missingCompanionLibraryRaisesItsMessage_data();
    void missingCompanionLibraryRaisesItsMessage();
    void companionWithoutTheEntryIsSkipped();
    void storedItemCaptionWithoutNumber();
    void hintsAndTabKey();
    void destroyedFormGivesTheDatasetItsHandlersBack();
    void auditorOfAnEarlierSessionDoesNotStay();
    void closeQueryAsksForTheRecordBeingEdited_data();
    void closeQueryAsksForTheRecordBeingEdited();
    void sizeLimitsAndClosing();

private:
    void exec(const QString &sql);
    void session(const QString &usuario, const QString &perfil);
    // Shows the form; the start-up's error text, empty when it finished.
    QString start(TestForm &form);
    QString initials(int company);

    // Two more unions of company 1 beside the demo one (init removes them).
    void addUnions();

    std::unique_ptr<TempRoot> m_root;
    QSqlDatabase m_db;
};

void TestMasterForm::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_db = Database::openEmbedded();
    LocalComponent::RegisterServerClasses();
    // The factory runs when a form connects, not here, so every connection gets a new TestServer
    // over a newly opened core. It is registered under the identity the form asks for, which makes
    // the connection stay in this process.
    RegisterInProcessServer(StringToGUID(QString::fromUtf16(ServerIdentity::GuidNet)), [] {
        return std::unique_ptr<IAppServer>(new TestServer(AppServerCore::open(ServerSettings::load())));
    });
}

// QVERIFY2 returns from this method alone. After a failed statement the test is marked as failed,
// but the caller goes on with its next line.
void TestMasterForm::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
}

// Runs before every test and every data row. The database, the registry and the session globals
// outlive a test, so whatever one of them changes must be put back here; a new test that alters
// another table needs its own line.
void TestMasterForm::init()
{
    // The demo users as the demo data made them.
    exec(QStringLiteral("UPDATE GN_USUAR SET EST_USUA = 'A'"));
    exec(QStringLiteral("UPDATE GN_USUAR SET TIP_USUA = 'C' WHERE COD_USUA = 'OPERADOR'"));
    // In the order used by rights_data() this is SSNSSSNSN, the row of the demo operator: no
    // delete right and no general group rights.
    exec(QStringLiteral("UPDATE GN_UPROG SET PER_MODI='S', PER_ADIC='S', PER_BORR='N', PER_CONS='S', PER_IMPR='S', "
                        "PER_ACRE='S', PER_ACGE='N', PER_BORE='S', PER_BOGE='N' WHERE COD_USUA = 'OPERADOR'"));
    // Deletes before inserting, so ADMIN ends with exactly companies 1 and 2, whether the previous
    // test removed the rows or added company 0.
    exec(QStringLiteral("DELETE FROM GN_UEMPR WHERE COD_USUA = 'ADMIN'"));
    exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('ADMIN', 1), ('ADMIN', 2)"));
    exec(QStringLiteral("DELETE FROM GN_EMPRE WHERE COD_EMPR = 0"));
    // Removes the unions 901 and 902 of addUnions() and keeps the demo union.
    exec(QStringLiteral("DELETE FROM BP_SINDI WHERE RMT_SIND >= 900"));
    TRegistry reg;
    reg.DeleteKey(QStringLiteral("SOFTWARE"));
    reg.DeleteKey(QStringLiteral("DuRuzOdudAzi"));
    // Empties the library's token, so that one left by an earlier test cannot let a later start
    // through.
    LaunchToken::Leave(QString());
    TestServer::forcedStatus = -1;
    Application().clearTermination();
    Application().Title = QStringLiteral("Zelta Sindicatos");
    ResetFormatSettings();
    ClearSessionValues();
    // The default session: ADMIN, company 1, user type D. Tests that need another one call
    // session() again before they start the form.
    session(QStringLiteral("ADMIN"), QStringLiteral("1DSSSSSSSSS"));
}

// A refused start leaves the application marked as terminated, and that mark outlives the form.
// Clearing it here as well covers the last test, after which init() does not run.
void TestMasterForm::cleanup()
{
    Application().clearTermination();
}

// Fills the globals a host sets before it loads a screen, so it must be called before start(). It
// also clears the condition and the host's window, which makes a plain launch the default; a
// linked launch sets gStCondicion afterwards.
void TestMasterForm::session(const QString &usuario, const QString &perfil)
{
    ServerIdentity::Assign();
    gHAdmon = 0;
    gStProtocolo = QStringLiteral("LOCAL");
    gStLogin = QStringLiteral("host-login");
    gStServidor = QStringLiteral("srv-app");
    gStUsuario = usuario;
    gStClave = DemoData::demoPassword();
    // The profile is the company number, the user-type letter and the rights: "1DSSSSSSSSS" means
    // company 1 and type D. The handshake tests append the launch number to it.
    gStPerfil = perfil;
    gStCondicion.clear();
}

// An empty result means that nothing was thrown, not that the user got in. A blocked user is told
// in a message and the application is terminated, yet this still returns an empty text, so callers
// check Terminated() or the dataset as well.
QString TestMasterForm::start(TestForm &form)
{
    try {
        form.show();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// Reads the initials straight from the database, past the form and its server, so the label is
// compared with an independent value. An unknown company gives an empty text, and so would an
// empty label; successfulStart() therefore also checks that the label has text.
QString TestMasterForm::initials(int company)
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT INI_EMPR FROM GN_EMPRE WHERE COD_EMPR = %1").arg(company));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

// Follows one good start from login to menus and checks what each stage leaves behind: the session
// and its globals, the company list, the date format, the empty main dataset, the status bar and
// the menus. A change to the start-up normally shows here first.
void TestMasterForm::successfulStart()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QVERIFY(form.isVisible());
    QVERIFY(!Application().Terminated());

    // Login and session values.
    QVERIFY(form.DCOMCnction.Connected());
    QVERIFY(TestServer::last);
    QVERIFY(TestServer::last->session().loggedIn);
    // The server must learn where it is called from before the login, so the order of these first
    // two calls counts. Later calls are not fixed here.
    QCOMPARE(TestServer::last->calls.mid(0, 2), QStringList({"Set_Appserver", "ProgramLogin"}));
    QCOMPARE(TestServer::last->session().protocol, QStringLiteral("LOCAL"));
    // The session is told the configured server name, while the connection's own computer name
    // below stays empty, because the server runs in this process.
    QCOMPARE(TestServer::last->session().serverComputer, QStringLiteral("srv-app"));
    QCOMPARE(form.DCOMCnction.ComputerName(), QString());
    QCOMPARE(form.DCOMCnction.ServerNameNet(), QString::fromUtf16(ServerIdentity::NameNet));
    QCOMPARE(form.DCOMCnction.PublicKeyToken(), QString::fromUtf16(ServerIdentity::PublicKeyToken));
    QCOMPARE(gStUsuarioWindows, OsInfo::userName());
    QCOMPARE(gStIpCliente, OsInfo::firstIpv4Address());
    QCOMPARE(gStEmpresa, QStringLiteral("1"));
    QCOMPARE(gStEmpresaInicial, QStringLiteral("1"));
    QCOMPARE(gStTipoUsuario, QStringLiteral("D"));
    QCOMPARE(gStPerfil, QStringLiteral("1DSSSSSSSSS"));
    QCOMPARE(gStMotor, QStringLiteral("SQLITE"));
    QCOMPARE(gStBaseDatos, QStringLiteral("zelta.db"));
    QCOMPARE(gStPermModificar + gStPermAdicionar + gStPermBorrar + gStPermConsultar + gStPermImprimir,
             QStringLiteral("SSSSS"));
    QVERIFY(!gBoAuditor);
    QCOMPARE(int(gVrPortapapeles.size()), 2);
    QVERIFY(form.Bandera);
    QVERIFY(form.GBoUseWorkFlowW);
    QCOMPARE(form.gStSvrVersion, QStringLiteral("1.0"));
    QVERIFY(!form.gStSvrDate.isEmpty());

    // Companies, in the server's order, the profile's one selected.
    QCOMPARE(form.cmbEmpresa->Codigos(), QStringList({"1", "2"}));
    QCOMPARE(form.cmbEmpresa->count(), 2);
    QCOMPARE(form.cmbEmpresa->CodigoSeleccionado(), QStringLiteral("1"));
    QCOMPARE(Application().Tag, 1);
    QCOMPARE(TestServer::last->session().company, 1);
    QVERIFY(TestServer::last->calls.contains(QStringLiteral("AsignaEmpresa")));

    // Date format of the server for the whole module and its query buttons.
    QCOMPARE(FormatSettings().ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
    QVERIFY(form.DBQbe1->PermiteFiltro());
    QCOMPARE(form.DBQbe1->FormatoFecha(), QStringLiteral("yyyy-mm-dd"));

    // First opening: the main dataset is open and empty.
    QVERIFY(qry.Active());
    QCOMPARE(qry.RecordCount(), 0);
    // The condition 1=0 matches no row, so the dataset is active and has its fields but brings no
    // records until the user asks for them.
    QVERIFY2(qry.CommandText().contains(QStringLiteral("1=0")), qPrintable(qry.CommandText()));
    QCOMPARE(gStSqlBase, qry.CommandText());
    QVERIFY(form.DBQbe1->FInicializo());
    QCOMPARE(form.ZDtstLgFrm.DataSet(), &qry);
    QCOMPARE(form.ZDtstLgFrm.Usuario(), QStringLiteral("ADMIN"));

    // Status bar and database information.
    QCOMPARE(form.pnlUsuario->text(), gStUsuarioWindows + QStringLiteral(":ADMIN"));
    QCOMPARE(form.pnlPrograma->text(), kModulo);
    QCOMPARE(form.dbtEmpresa->text(), initials(1));
    QVERIFY(!form.dbtEmpresa->text().isEmpty());
    // The server shown is the name of the machine running the test, not the srv-app of
    // gStServidor.
    QCOMPARE(form.InfoBde->text(), QStringLiteral("    Motor :SQLITE  Base :zelta.db  Servidor : ") +
                                       QSysInfo::machineHostName() + QStringLiteral("     Protocolo: LOCAL"));
    QCOMPARE(form.pnlMotor->palette().color(QPalette::Window), QColor(128, 0, 128));
    QCOMPARE(form.Panel4->palette().color(QPalette::Window), TfrmFormaMaestro::StatusPanelColor(true));

    // Toolbar and menus.
    QCOMPARE(form.ZNvgdrFrm->VisibleButtons(), nbsFull);
    QVERIFY(!form.ZNvgdrFrm->ConfirmDelete());
    QVERIFY(form.DBQbe1->isEnabled());
    QVERIFY(form.BorradoenGrupo1->menuAction()->isVisible());
    QVERIFY(form.ActualizacionenGrupo1->menuAction()->isVisible());
    // Separators are written as "-" so that their places are compared along with the captions.
    QStringList herramientas;
    for (QAction *a : form.Herramientas1->actions())
        herramientas << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(herramientas, QStringList({"&Correo", "-", "&Reportes", "&Graficas", "Combinacion con &Word", "-",
                                        "&Sumatoria Columna", "Calculadora"}));
    QStringList exportar;
    for (QAction *a : form.Exportar1->actions())
        exportar << a->text();
    QCOMPARE(exportar, QStringList({"Texto", "XML", "&Exportar a Excel", "Exportar a MS Acces&s"}));
    QVERIFY(!form.Calculadora1->isVisible());
    QVERIFY(!form.N5->isVisible());
    // Five colour entries, a separator and then the shown columns sorted by title. Sorting by
    // character code would put COD_EMPR before Ciudad, because a capital O comes before a small i.
    // The hidden audit fields have no entry.
    QStringList popup;
    for (QAction *a : form.PpMGrilla->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The column titles as a user reads them, not by character code.
    QCOMPARE(popup, QStringList({"Color Foco", "Desactivar Colores", "Colores Default", "Color Fila A",
                                 "Color Fila B", "-", "Ciudad", "COD_EMPR", "Código", "Tipo Entidad"}));
    QVERIFY(form.EdtFecIfil && form.EdtFecFfil && form.SpFecFiltr);
    QCOMPARE(form.EdtFecIfil->parentWidget(), form.PnlFecFilt);

    // Set this variable to a file path to save a picture of the started form. The pending events
    // are handled first so that the new size is laid out before the grab.
    if (qEnvironmentVariableIsSet("ZELTA_SCREENSHOT")) {
        form.resize(1100, 600);
        QApplication::processEvents();
        form.grab().save(qEnvironmentVariable("ZELTA_SCREENSHOT"));
    }
}

// The rows cover three endings: the start throws and the form stays hidden; it shows a message and
// opens without companies, sometimes terminating the application; or it finishes. The last column
// tells the third from the others.
void TestMasterForm::startFailures_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("perfil");
    QTest::addColumn<QString>("clave");          // empty: the demo password
    QTest::addColumn<int>("status");             // forced login status, -1: the server's
    QTest::addColumn<QString>("tokenLibreria");
    QTest::addColumn<QString>("sql");            // run on the database before the start
    QTest::addColumn<QString>("error");          // the start-up's error
    QTest::addColumn<QString>("prompt");         // the message shown, empty: none
    QTest::addColumn<bool>("terminated");
    QTest::addColumn<bool>("companies");         // the company list was filled

    QTest::newRow("wrong password")
        << "ADMIN" << "1DSSSSSSSSS" << "otra" << -1 << "" << ""
        << "Error al iniciar sesión: Usuario o clave incorrectos" << "" << false << false;
    QTest::newRow("no user-type letter")
        << "ADMIN" << "5X" << "" << -1 << "" << "" << "Tipo de Usuario Invalido" << "" << false << false;
    QTest::newRow("status 2 without any token")
        << "ADMIN" << "1DSSSSSSSSS" << "" << 2 << "" << "" << kInicioToken << "" << false << false;
    // Status 2 asks for the menu's token. The row before has none and is refused; here the library
    // holds one and the same login goes through.
    QTest::newRow("status 2 with the library's token")
        << "ADMIN" << "1DSSSSSSSSS" << "" << 2 << "tok-menu" << "" << "" << "" << false << true;
    QTest::newRow("status 0 needs no token")
        << "ADMIN" << "1DSSSSSSSSS" << "" << 0 << "" << "" << "" << "" << false << true;
    QTest::newRow("blocked access")
        << "ADMIN" << "1DSSSSSSSSS" << "" << -1 << "" << "UPDATE GN_USUAR SET EST_USUA = 'I' WHERE COD_USUA = 'ADMIN'"
        << "" << "Zelta\rEl usuario ADMIN está inactivo" << true << false;
    QTest::newRow("no user code")
        << "" << "1DSSSSSSSSS" << "" << 0 << "" << "" << "" << "Zelta\rNo Existe Usuario de Conexión a Zelta!!"
        << true << false;
    // With no company rows for the user the login itself succeeds. The message is shown, nothing
    // is thrown and the application is not terminated, but the list stays empty and the data is
    // not opened.
    QTest::newRow("company system not found")
        << "ADMIN" << "1DSSSSSSSSS" << "" << -1 << "" << "DELETE FROM GN_UEMPR WHERE COD_USUA = 'ADMIN'"
        << "" << "No encontró el archivo del sistema de empresas. Verifique!!!" << false << false;
}

void TestMasterForm::startFailures()
{
    QFETCH(QString, usuario);
    QFETCH(QString, perfil);
    QFETCH(QString, clave);
    QFETCH(int, status);
    QFETCH(QString, tokenLibreria);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QFETCH(QString, prompt);
    QFETCH(bool, terminated);
    QFETCH(bool, companies);

    session(usuario, perfil);
    if (!clave.isEmpty())
        gStClave = clave;
    TestServer::forcedStatus = status;
    LaunchToken::Leave(tokenLibreria);
    if (!sql.isEmpty())
        exec(sql);

    ScopedScriptedPrompt prompts;
    // The answer has to be scripted before the form is shown, since the message appears during the
    // start-up.
    if (!prompt.isEmpty())
        prompts->expectMessage(mbOK, prompt);
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), error);
    if (!prompt.isEmpty()) {
        QCOMPARE(prompts->records().size(), 1);
        QCOMPARE(prompts->last().text, prompt);
        QCOMPARE(prompts->last().type, TMsgDlgType::Error);
        if (terminated && !usuario.isEmpty())
            QCOMPARE(prompts->last().caption, QStringLiteral("Sindicatos"));
    }
    QCOMPARE(Application().Terminated(), terminated);
    // Visibility follows the thrown error alone. A start that ends with a message leaves the form
    // visible, even when the application is marked as terminated.
    QCOMPARE(form.isVisible(), error.isEmpty());
    QCOMPARE(form.cmbEmpresa->count() > 0, companies);
    // The data opens only after a start that reached the company list.
    QCOMPARE(qry.Active(), companies);
    QCOMPARE(form.InfoBde->text().isEmpty(), !companies);
    QCOMPARE(form.Correo2 != nullptr, companies);
    // The library's token serves one start.
    QCOMPARE(LaunchToken::Take(), QString());
}

// With status 2 and no token in the library, the start falls back on the one in the registry. It
// is emptied once used, so the second form finds nothing and is refused.
void TestMasterForm::registryTokenServesOneLaunch()
{
    TestServer::forcedStatus = 2;
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), true));
        reg.WriteString(QStringLiteral("CusVerZ"), QStringLiteral("tok-registro"));
    }
    {
        SClientDataSet qry;
        declareUnionFields(qry);
        TestForm form(&qry);
        QCOMPARE(start(form), QString());
        QVERIFY(qry.Active());
    }
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("CusVerZ")), QString());
    // A second launch without a new token is refused.
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm again(&qry);
    QCOMPARE(start(again), kInicioToken);
}

// The number at the end of the profile must equal the HANDLE value in the registry. It is compared
// as a number: "0004242" and the twenty-digit form both match 4242, whatever their length.
void TestMasterForm::handshake_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QString>("numero");   // the handshake number of the profile
    QTest::addColumn<bool>("launched");
    QTest::newRow("HANDLE equal to the profile's number") << 4242 << "4242" << true;
    QTest::newRow("HANDLE of another launch") << 4243 << "4242" << false;
    QTest::newRow("the number with leading zeros") << 4242 << "0004242" << true;
    QTest::newRow("twenty digits") << 4242 << "00000000000000004242" << true;
}

void TestMasterForm::handshake()
{
    QFETCH(int, handle);
    QFETCH(QString, numero);
    QFETCH(bool, launched);
    HostWindow host;
    const quintptr hostId = HostChannel::windowIdOf(&host);
    // The id is stored below through an int. An id above 0x7fffffff would change on the way, and
    // the comparison with gHAdmon would then fail for the wrong reason.
    QVERIFY(hostId != 0 && hostId <= 0x7fffffff);
    const QString key = QStringLiteral("SOFTWARE\\ZELTA\\") + kModulo;
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(key, true));
        reg.WriteInteger(QStringLiteral("HANDLE"), handle);
        reg.WriteInteger(QStringLiteral("ADMON"), int(hostId));
    }
    session(QStringLiteral("ADMIN"), QStringLiteral("1DSSSSSSSSS") + numero);
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    // The host's window is taken over in every row, also when the numbers differ; just the launch
    // message depends on the match.
    QCOMPARE(gHAdmon, hostId);
    if (launched) {
        QCOMPARE(host.messages.size(), 1);
        QCOMPARE(host.messages[0].first, HostMessage::Launched);
        QCOMPARE(host.messages[0].second, HostChannel::windowIdOf(&form));
    } else {
        QVERIFY(host.messages.isEmpty());
    }
    // The start deletes the key whether or not the numbers matched, so the values of one launch
    // cannot serve the next.
    QVERIFY(!TRegistry().KeyExists(key));
    QVERIFY(qry.Active());
}

// The key exists but lacks HANDLE. That is an error, unlike a missing key, which is a plain
// launch: the start throws, the form stays hidden and no company is loaded.
void TestMasterForm::handshakeKeyWithoutHandle()
{
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\ZELTA\\") + kModulo, true));
        reg.WriteInteger(QStringLiteral("ADMON"), 7);
    }
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QVERIFY(!start(form).isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.cmbEmpresa->count(), 0);
}

void TestMasterForm::linkedLaunchOpensTheGivenRecords()
{
    HostWindow admon;
    // gHAdmon is 0 in this session, so the object name is what lets the form find the window to
    // notify.
    admon.setObjectName(QStringLiteral("TFrmAdmon"));
    // Connector and condition are separated by a bar. The query below shows the result: the
    // company's filter, then AND, then this condition.
    gStCondicion = QStringLiteral("AND|RMT_SIND = %1").arg(DemoData::kUnion);
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    // The mark of a linked launch is down again once the records are open, so later queries work
    // as in a plain launch.
    QVERIFY(!gBoVinculo);
    QCOMPARE(qry.CommandText().simplified(),
             QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(DemoData::kUnion));
    QCOMPARE(qry.RecordCount(), 1);
    QCOMPARE(admon.messages.size(), 1);
    QCOMPARE(admon.messages[0].first, HostMessage::Linked);
    QCOMPARE(admon.messages[0].second, HostChannel::windowIdOf(&form));
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\ZELTA"), false));
    // The value is the application's title as init() set it.
    QCOMPARE(reg.ReadString(QStringLiteral("VINCULOS")), QStringLiteral("Zelta Sindicatos"));
    // Opened on given records: the server was not told a company change.
    QVERIFY(!TestServer::last->calls.contains(QStringLiteral("AsignaEmpresa")));
}

// The nine letters of flags are modify, insert, delete, query, print, and then record and general
// rights for group update and for group delete. The group operation's menu appears when either of
// its two rights is given.
void TestMasterForm::rights_data()
{
    QTest::addColumn<QString>("tipo");       // GN_USUAR.TIP_USUA of OPERADOR
    QTest::addColumn<QString>("flags");      // GN_UPROG's nine rights
    QTest::addColumn<uint>("navigator");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("autoEdit");
    QTest::addColumn<QString>("groups");     // delete: group, record, general; update: group, record, general
    QTest::addColumn<bool>("auditor");

    // The browse buttons alone, without insert, edit, delete, post or cancel.
    const TNavButtonSet noChanges = nbsMove;
    QTest::newRow("C, all rights") << "C" << "SSSSSSSSS" << nbsFull << true << true << false << true << "111111"
                                   << false;
    // Record rights S and general rights N for both operations give 110 twice: the group menu and
    // the record log are shown, the general log is not.
    QTest::newRow("C, demo operator") << "C" << "SSNSSSNSN" << (nbsFull & ~NavButton(nbDelete)) << true << true
                                      << false << true << "110110" << false;
    QTest::newRow("C, browse only") << "C" << "NNNSNNNNN" << noChanges << true << false << true << false
                                    << "000000" << false;
    // Without the query right the modify and print rights given in the row have no effect: the
    // edit button is missing and printing is off. Insert and delete remain, with post and cancel
    // to finish them, so the dataset is not read-only.
    QTest::newRow("C, no query takes modify and print")
        << "C" << "SSSNSNNNN"
        << (NavButton(nbInsert) | NavButton(nbDelete) | NavButton(nbPost) | NavButton(nbCancel)) << false << false
        << false << false << "000000" << false;
    QTest::newRow("C, nothing") << "C" << "NNNNNNNNN" << nbsNone << false << false << true << false << "000000"
                                << false;
    // For type D the record, query and print rights are complete although their letters are N. The
    // group rights still follow the letters: the general logs show and the record logs do not.
    QTest::newRow("D, general group rights only") << "D" << "NNNNNNSNS" << nbsFull << true << true << false << true
                                                  << "101101" << false;
    // Type A overrides a full set of letters: the auditor can browse, query and print, but not
    // change anything, and sees the audit columns.
    QTest::newRow("A, auditor") << "A" << "SSSSSSSSS" << noChanges << true << true << true << false << "000000"
                                << true;
}

void TestMasterForm::rights()
{
    QFETCH(QString, tipo);
    QFETCH(QString, flags);
    QFETCH(TNavButtonSet, navigator);
    QFETCH(bool, query);
    QFETCH(bool, print);
    QFETCH(bool, readOnly);
    QFETCH(bool, autoEdit);
    QFETCH(QString, groups);
    QFETCH(bool, auditor);

    exec(QStringLiteral("UPDATE GN_USUAR SET TIP_USUA = '%1' WHERE COD_USUA = 'OPERADOR'").arg(tipo));
    // Must stay in the order of the letters in rights_data(), since the letter at position i goes
    // to the column at position i.
    const char *cols[] = {"PER_MODI", "PER_ADIC", "PER_BORR", "PER_CONS", "PER_IMPR",
                          "PER_ACRE", "PER_ACGE", "PER_BORE", "PER_BOGE"};
    QStringList set;
    for (int i = 0; i < 9; ++i)
        set << QStringLiteral("%1 = '%2'").arg(QLatin1String(cols[i])).arg(flags.at(i));
    exec(QStringLiteral("UPDATE GN_UPROG SET %1 WHERE COD_USUA = 'OPERADOR'").arg(set.join(QStringLiteral(", "))));
    // The host's profile names the type; the server's profile gives the rights.
    session(QStringLiteral("OPERADOR"), QStringLiteral("1") + tipo + QStringLiteral("NNNNNNNNN"));

    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(form.ZNvgdrFrm->VisibleButtons(), navigator);
    QCOMPARE(form.DBQbe1->isEnabled(), query);
    for (QWidget *w : std::initializer_list<QWidget *>{form.spbReporte, form.spbPreview, form.SpdBttnGraph,
                                                       form.SpdBttnReportes, form.SpExportaExcel, form.spAccessExport})
        QVERIFY2(w->isEnabled() == print, qPrintable(w->objectName()));
    QCOMPARE(form.PresentacionPreliminar1->isEnabled(), print);
    QCOMPARE(form.Imprimir1->isEnabled(), print);
    QCOMPARE(form.ExportaraExcel1->isEnabled(), print);
    QCOMPARE(form.Reportes1->menuAction()->isEnabled(), print);
    QCOMPARE(form.Graficas1->menuAction()->isEnabled(), print);
    // Mail and merges are not bound to the print right.
    QVERIFY(form.SpdBttnCorreo->isEnabled());
    QVERIFY(form.SpBAyuda->isEnabled());
    QVERIFY(form.CombinacionWord1->menuAction()->isEnabled());
    QCOMPARE(qry.ReadOnly(), readOnly);
    // The screen opens empty: typing starts no edit until there are records,
    // and then only with the modify right.
    QCOMPARE(form.dtsFrm.AutoEdit(), false);
    // An empty condition queries the whole company, which brings the demo union and lets AutoEdit
    // take its final value.
    form.DBQbe1->Kquery(QString());
    QVERIFY(qry.RecordCount() > 0);
    QCOMPARE(form.dtsFrm.AutoEdit(), autoEdit);
    // Built in the order of the groups column: delete menu, record log, general log, then the same
    // three for update.
    QString shown;
    for (QAction *a : {form.BorradoenGrupo1->menuAction(), form.LogRegistro1, form.LogGeneral1,
                       form.ActualizacionenGrupo1->menuAction(), form.LogRegistro2, form.LogGeneral2})
        shown += a->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shown, groups);
    QCOMPARE(gBoAuditor, auditor);
    QCOMPARE(form.DBQbe1->FAuditor(), auditor);
    // An auditor's grid shows the audit columns.
    const QStringList titles = form.TitulosGrilla();
    QCOMPARE(titles.contains(QStringLiteral("ACT_USUA")) && titles.contains(QStringLiteral("ACT_HORA")) &&
                 titles.contains(QStringLiteral("ACT_ESTA")),
             auditor);
}

// The rights are handed down to navigators the screen places in the record panel, together with
// their data sources and datasets. The user has no change rights here, so the plain navigator must
// drop to browsing while the derived one keeps its buttons, its AutoEdit and a writable dataset.
void TestMasterForm::rightsReachNavigatorsOfTheRecordPanel()
{
    exec(QStringLiteral("UPDATE GN_UPROG SET PER_MODI='N', PER_ADIC='N', PER_BORR='N' WHERE COD_USUA = 'OPERADOR'"));
    session(QStringLiteral("OPERADOR"), QStringLiteral("1CNNNNNNNNN"));
    SClientDataSet qry;
    declareUnionFields(qry);
    SClientDataSet detalle;
    detalle.SetName(QStringLiteral("QryDetalle"));
    TDataSource dtsDetalle(&detalle);
    SClientDataSet otro;
    TDataSource dtsOtro(&otro);

    TestForm form(&qry);
    // A navigator nested two containers deep, and one of a derived class.
    auto *box = new QWidget(form.ScBFrm->widget());
    // The nested widgets are made before the start because the rights are applied during it, and
    // their depth shows that the search goes below direct children.
    auto *inner = new QWidget(box);
    auto *nav = new TZNavegador(inner);
    nav->SetDataSource(&dtsDetalle);
    nav->SetVisibleButtons(nbsFull);
    auto *derived = new DerivedNavigator(inner);
    derived->SetDataSource(&dtsOtro);
    derived->SetVisibleButtons(nbsFull);

    QCOMPARE(start(form), QString());
    QCOMPARE(nav->VisibleButtons(), nbsMove);
    QVERIFY(!dtsDetalle.AutoEdit());
    QVERIFY(detalle.ReadOnly());
    QCOMPARE(derived->VisibleButtons(), nbsFull);
    QVERIFY(dtsOtro.AutoEdit());
    QVERIFY(!otro.ReadOnly());
    delete box;
}

// Copies the demo union's row with a new number and city, which gives 901 in Cali and 902 in
// Medellín. The other values come from the original, so the copies satisfy the same constraints.
// Queries over RMT_SIND > 0 then return three records.
void TestMasterForm::addUnions()
{
    const QStringList ciudades{QStringLiteral("Cali"), QStringLiteral("Medellín")};
    for (int i = 0; i < ciudades.size(); ++i)
        exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                            "COD_ENTI, CIU_SIND) SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, %1, TIP_ENTI, "
                            "COD_ENTI, '%2' FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %3")
                 .arg(901 + i)
                 .arg(ciudades.at(i))
                 .arg(DemoData::kUnion));
}

// Deleting a record of the main dataset asks "Eliminar Registro ?" once
// (the navigator's own question is off): Cancel keeps it, OK deletes it.
void TestMasterForm::deletingAsksOnce_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");   // records of the query afterwards
    QTest::newRow("cancel keeps the record") << int(mbCancel) << 3;
    QTest::newRow("ok deletes it") << int(mbOK) << 2;
}

void TestMasterForm::deletingAsksOnce()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    addUnions();
    HostWindow admon;
    admon.setObjectName(QStringLiteral("TFrmAdmon"));
    // A condition that fits the three unions makes the start open on records at once, where a
    // plain launch would open empty.
    gStCondicion = QStringLiteral("AND|RMT_SIND > 0");
    SClientDataSet qry;
    declareUnionFields(qry);
    qry.SetSMainTable(QStringLiteral("BP_SINDI"));   // the audit log writes the delete
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(qry.RecordCount(), 3);
    // Deletes one of the added unions, so the demo union stays for the following tests.
    QVERIFY(qry.Locate(QStringLiteral("RMT_SIND"), Variant(902)));

    ScopedScriptedPrompt prompts;
    prompts->expectQuestion(TMsgDlgBtn(answer), QStringLiteral("Eliminar Registro ?"));
    // The user's click: the silent abort of a refusal ends in the click's guard;
    // any other error would reach the application's handler.
    QStringList errores;
    Application().OnException = [&errores](QObject *, const Exception &e) { errores << e.message(); };
    // Clicks the real button, so the navigator's own question would also show if it were on, and
    // the single recorded prompt proves that it is off.
    form.ZNvgdrFrm->Button(nbDelete)->click();
    QVERIFY2(errores.isEmpty(), qPrintable(errores.join(QLatin1Char('\n'))));
    QCOMPARE(prompts->records().size(), 1);
    QCOMPARE(prompts->last().caption, QStringLiteral("Confirmación"));
    QCOMPARE(prompts->last().buttons, TMsgDlgButtons(mbOK | mbCancel));
    QCOMPARE(qry.RecordCount(), left);
    // Asks the database itself: the delete must have reached the server and not just the client's
    // copy of the records.
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 902")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), answer == mbOK ? 0 : 1);
}

// The table view's colours after a start on given records: the current
// record in the focus colour, the others by the parity of their number.
void TestMasterForm::gridPaintsTheRowColours()
{
    addUnions();
    HostWindow admon;
    admon.setObjectName(QStringLiteral("TFrmAdmon"));
    gStCondicion = QStringLiteral("AND|RMT_SIND > 0");
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(qry.RecordCount(), 3);
    form.resize(1100, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TZeltaDBgrid *grid = form.DBGFrm;
    QVERIFY(grid->isVisible());
    QCOMPARE(grid->DataSet(), &qry);
    QCOMPARE(grid->model()->rowCount(), 3);

    // The same design colours as in the grid settings: FBFBFB is 251 three times, and FF8000 read
    // from the lowest byte is red 0, green 128, blue 255. The second row colour comes from the
    // palette's tooltip background.
    const QColor filaA(251, 251, 251);
    const QColor filaB = grid->palette().color(QPalette::ToolTipBase);
    const QColor foco(0, 128, 255);
    // If a theme made both row colours equal, the checks below could not tell the rows apart.
    QVERIFY(filaA != filaB);
    // A point of a cell away from its text (the city is left-aligned and short).
    const int ciudad = grid->Columns().FindColumn(QStringLiteral("CIU_SIND"))->Index();
    // The cell's rectangle is relative to the viewport while the picture holds the whole grid with
    // its headers, so the point has to be mapped. It is taken 4 pixels in from the right edge.
    const auto pixel = [grid, ciudad](const QImage &image, int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, ciudad));
        return image.pixelColor(grid->viewport()->mapTo(grid, QPoint(r.right() - 4, r.center().y())));
    };
    QImage image = grid->grab().toImage();
    // Row 0 is the current record. Row 1 is record 2, even, in colour B, and row 2 is record 3,
    // odd, in colour A.
    QCOMPARE(pixel(image, 0), foco);
    QCOMPARE(pixel(image, 1), filaB);
    QCOMPARE(pixel(image, 2), filaA);

    // Moving in the main dataset moves the focus row.
    qry.Next();
    QApplication::processEvents();
    image = grid->grab().toImage();
    // Record 1 has lost the focus and is odd, so it takes colour A. Record 2 now shows the focus
    // colour in place of B.
    QCOMPARE(pixel(image, 0), filaA);
    QCOMPARE(pixel(image, 1), foco);
    QCOMPARE(pixel(image, 2), filaA);

    if (qEnvironmentVariableIsSet("ZELTA_SCREENSHOT")) {
        QApplication::processEvents();
        form.grab().save(qEnvironmentVariable("ZELTA_SCREENSHOT"));
    }
}

// A right click on the cells, the titles or the indicator opens the grid's
// popup where the pointer is.
void TestMasterForm::gridPopupIsTheGridMenu()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    form.resize(900, 500);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TZeltaDBgrid *grid = form.DBGFrm;
    // Cells, titles and indicator are separate widgets with viewports of their own, so a menu
    // attached to the cells alone would miss the other two.
    for (QWidget *area : {grid->viewport(), grid->horizontalHeader()->viewport(), grid->verticalHeader()->viewport()}) {
        const QPoint at(5, 5);
        const QPoint global = area->mapToGlobal(at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(area, &event);
        QTRY_VERIFY2(form.PpMGrilla->isVisible(), qPrintable(area->parentWidget()->metaObject()->className()));
        QCOMPARE(form.PpMGrilla->pos(), global);
        // Hidden before the next area is tried; otherwise the visibility check would pass on the
        // menu left open by the previous one.
        form.PpMGrilla->hide();
    }
}

void TestMasterForm::auditorColumnsFollowTheFieldColumns_data()
{
    QTest::addColumn<bool>("auditFieldsShown");
    QTest::newRow("audit fields hidden by the screen") << false;
    QTest::newRow("audit fields shown by the screen") << true;
}

// An auditor's grid keeps the columns of the fields and ends with one column
// for each audit field, showing its values.
void TestMasterForm::auditorColumnsFollowTheFieldColumns()
{
    QFETCH(bool, auditFieldsShown);
    exec(QStringLiteral("UPDATE GN_USUAR SET TIP_USUA = 'A' WHERE COD_USUA = 'OPERADOR'"));
    session(QStringLiteral("OPERADOR"), QStringLiteral("1ANNNNNNNNN"));
    SClientDataSet qry;
    declareUnionFields(qry);
    if (auditFieldsShown)
        for (const char *f : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"})
            qry.FieldByName(QLatin1String(f)).SetVisible(true);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QVERIFY(gBoAuditor);
    const QStringList titles{"COD_EMPR", "Código", "Tipo Entidad", "Ciudad", "ACT_USUA", "ACT_HORA", "ACT_ESTA"};
    QCOMPARE(form.TitulosGrilla(), titles);
    QStringList popup;
    for (QAction *a : form.PpMGrilla->actions())
        popup << a->text();
    for (const QString &t : titles)
        QVERIFY2(popup.contains(t), qPrintable(t));

    // With the company's records, every column shows its field's value.
    form.DBQbe1->Kquery(QString());
    QVERIFY(qry.RecordCount() > 0);
    QCOMPARE(form.TitulosGrilla(), titles);
    qry.First();
    const QAbstractItemModel *model = form.DBGFrm->model();
    QCOMPARE(model->columnCount(), titles.size());
    // Starts at the city and goes on through the three audit columns. An empty expected value is
    // rejected, because a column bound to no field would be empty too and the comparison would
    // pass.
    for (int c = 3; c < titles.size(); ++c) {
        const QString expected = qry.FieldByName(form.DBGFrm->Columns()[c].FieldName()).DisplayText();
        QVERIFY2(!expected.isEmpty(), qPrintable(titles.at(c)));
        QCOMPARE(model->data(model->index(0, c)).toString(), expected);
    }
}

// Moves from company 1 to 2 and back. Each change must tell the server, empty the dataset and
// refresh the status bar, since records of the previous company must not stay on screen.
void TestMasterForm::companyChangeRequeriesEmpty()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    // The whole query of company 1 holds the demo union.
    form.DBQbe1->Kquery(QString());
    QVERIFY(qry.RecordCount() > 0);

    // Finds the position from the code rather than assuming the order of the list. Setting the
    // index is what triggers the form's change of company.
    form.cmbEmpresa->setCurrentIndex(form.cmbEmpresa->Codigos().indexOf(QStringLiteral("2")));
    QCOMPARE(gStEmpresa, QStringLiteral("2"));
    QCOMPARE(Application().Tag, 2);
    QCOMPARE(TestServer::last->session().company, 2);
    QVERIFY(qry.Active());
    QCOMPARE(qry.RecordCount(), 0);
    QVERIFY(qry.CommandText().contains(QStringLiteral("1=0")));
    QCOMPARE(gStSqlBase, qry.CommandText());
    QCOMPARE(form.dbtEmpresa->text(), initials(2));
    // The panels use one colour for the company the session started with and another for any other
    // one. Company 2 gives the second, and returning to 1 below brings the first back.
    for (QWidget *w : std::initializer_list<QWidget *>{form.Panel4, form.PD, form.pnlUsuario, form.pnlPrograma,
                                                       form.pnlEmpresa})
        QCOMPARE(w->palette().color(QPalette::Window), TfrmFormaMaestro::StatusPanelColor(false));

    // Fills the dataset again, so that the zero records after going back come from the change and
    // not from the earlier one.
    form.DBQbe1->Kquery(QString());
    form.cmbEmpresa->setCurrentIndex(form.cmbEmpresa->Codigos().indexOf(QStringLiteral("1")));
    QCOMPARE(qry.RecordCount(), 0);
    QCOMPARE(TestServer::last->session().company, 1);
    QCOMPARE(form.Panel4->palette().color(QPalette::Window), TfrmFormaMaestro::StatusPanelColor(true));
    QCOMPARE(form.dbtEmpresa->text(), initials(1));
}

// Company 0 stands for all companies, as its row here says. Its query carries no company filter,
// and inserting is blocked while it is selected because the new record would have no company of
// its own.
void TestMasterForm::companyZeroHidesInsert()
{
    exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) "
                        "VALUES (0, 'TODAS', 'Todas las empresas', 0, 1)"));
    exec(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('ADMIN', 0)"));
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(form.cmbEmpresa->Codigos(), QStringList({"0", "1", "2"}));
    QCOMPARE(form.cmbEmpresa->CodigoSeleccionado(), QStringLiteral("1"));

    // The list is in the order 0, 1, 2, so index 0 is company 0 and index 2 below is company 2.
    form.cmbEmpresa->setCurrentIndex(0);
    QVERIFY(!form.ZNvgdrFrm->ButtonVisible(nbInsert));
    // The navigator's Tag is 1 while inserting is blocked by company 0 and returns to 0 with a
    // real company.
    QCOMPARE(form.ZNvgdrFrm->Tag, 1);
    QCOMPARE(Application().Tag, 0);
    QCOMPARE(gStEmpresa, QStringLiteral("1"));   // the working company stays
    QCOMPARE(TestServer::last->session().company, 0);
    QVERIFY2(qry.CommandText().contains(QStringLiteral("WHERE 1=0")), qPrintable(qry.CommandText()));
    QVERIFY(!qry.CommandText().contains(QStringLiteral("COD_EMPR")));
    QCOMPARE(qry.RecordCount(), 0);
    QCOMPARE(form.dbtEmpresa->text(), QStringLiteral("TODAS"));

    form.cmbEmpresa->setCurrentIndex(2);
    QVERIFY(form.ZNvgdrFrm->ButtonVisible(nbInsert));
    QCOMPARE(form.ZNvgdrFrm->Tag, 0);
    QCOMPARE(gStEmpresa, QStringLiteral("2"));
    QCOMPARE(qry.RecordCount(), 0);
}

void TestMasterForm::errorsReachTheErrorLibrary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("database") << "D" << "Tipo: D";
    QTest::newRow("conversion") << "C" << "Tipo: C";
    QTest::newRow("resources") << "R" << "Tipo: R";
    QTest::newRow("general") << "X" << "Tipo: X";
    QTest::newRow("no exception object") << "G" << "Tipo: G";
}

// Passes one error of each kind to the form's handler and reads the dialog of the error library.
// The kind is told by the exception's type, and a null pointer must be accepted as kind G.
void TestMasterForm::errorsReachTheErrorLibrary()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);
    TestForm form(nullptr);
    form.NotasZelta->TituloForma = QStringLiteral("Sindicatos");
    QString details;
    // Has to be queued before AppException is called: that call blocks in the modal dialog, and
    // the timer, fired by the dialog's event loop, reads the details and closes it.
    QTimer::singleShot(0, [&] { details = dialogDetails(); });
    const EDatabaseError d(QStringLiteral("Campo requerido"));
    const EConvertError c(QStringLiteral("'x' is not a valid integer value"));
    const EOutOfResources r(QStringLiteral("sin recursos"));
    const Exception x(QStringLiteral("otro"));
    const Exception *error = kind == QLatin1String("D") ? &d
                             : kind == QLatin1String("C") ? static_cast<const Exception *>(&c)
                             : kind == QLatin1String("R") ? static_cast<const Exception *>(&r)
                             : kind == QLatin1String("X") ? &x
                                                          : nullptr;
    form.AppException(&form, error);
    // Exactly one line may carry the kind, which rules out a report that lists several.
    QVERIFY2(details.split(QLatin1Char('\n')).filter(line).size() == 1, qPrintable(details));
    QVERIFY(details.contains(QStringLiteral("Pantalla: Sindicatos")));
    QVERIFY(form.gHZOpError());
    if (error)
        QVERIFY(details.contains(error->message()));
}

// This error is thrown on to the caller instead of being shown. The temporary object lives until
// the end of the full expression, so the pointer is valid during the call.
void TestMasterForm::outOfMemoryIsRaisedAgain()
{
    TestForm form(nullptr);
    bool shown = false;
    // Notes whether a dialog is open when the timer fires, and closes it if so, so that a wrongly
    // shown dialog fails the test instead of blocking it. The processEvents call below gives the
    // timer its turn when there was none.
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; dialogDetails(); });
    QVERIFY_THROWS_EXCEPTION(EOutOfMemory, form.AppException(&form, std::make_unique<EOutOfMemory>(
                                                                        QStringLiteral("memoria")).get()));
    QApplication::processEvents();
    QVERIFY(!shown);
}

void TestMasterForm::missingErrorLibrary()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    // Replaces the name of the error library alone, so the start itself runs with the usual
    // companions.
    form.SetCompanionFileNames([](TCompanion c) {
        return c == TCompanion::Error ? QStringLiteral("ZOpNoExiste.dll") : CompanionFileName(c);
    });
    QCOMPARE(start(form), QString());
    // An error while the user works reaches the form's handler, which cannot
    // load the library: the application shows the loader's message instead.
    ScopedScriptedPrompt prompts;
    // The message names the usual file, ZOpError.dll, although the file looked for is
    // ZOpNoExiste.dll: the text is fixed and does not follow the replaced name.
    prompts->expectMessage(mbOK, QStringLiteral("No se ha sido posible cargar la librería de Errores: ZOpError.dll."));
    Application().guard([] { throw EDatabaseError(QStringLiteral("Campo requerido")); });
    QCOMPARE(prompts->records().size(), 1);
    QCOMPARE(prompts->last().text, QStringLiteral("No se ha sido posible cargar la librería de Errores: ZOpError.dll."));
}

// The number of a row is the position of its handler in the array of
// missingCompanionLibraryRaisesItsMessage(), from 0 to 10. A row inserted in the middle shifts the
// others and needs the same change there.
void TestMasterForm::missingCompanionLibraryRaisesItsMessage_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("message");
    const QString reportes = QStringLiteral("No se ha sido posible cargar la librería de reportes dinámicos: ZOpDReport.dll.");
    const QString graficas = QStringLiteral("No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll.");
    const QString word = QStringLiteral("No se ha sido posible cargar la librería Combinación con Word: ZOpGnFunci.dll.");
    QTest::newRow("report manager") << 0 << QStringLiteral("No se ha sido posible cargar la librería de Reportes: ZOpManRepo.dll.");
    QTest::newRow("create report") << 1 << reportes;
    QTest::newRow("delete report") << 2 << reportes;
    QTest::newRow("edit report") << 3 << reportes;
    QTest::newRow("create graph") << 4 << graficas;
    QTest::newRow("delete graph") << 5 << graficas;
    QTest::newRow("edit graph") << 6 << graficas;
    QTest::newRow("create merge") << 7 << word;
    QTest::newRow("delete merge") << 8 << word;
    QTest::newRow("edit merge") << 9 << word;
    QTest::newRow("mail") << 10 << QStringLiteral("No se ha sido posible cargar la librería de Correos: ZOpCorreo.dll.");
}

void TestMasterForm::missingCompanionLibraryRaisesItsMessage()
{
    QFETCH(int, operation);
    QFETCH(QString, message);
    TestForm form(nullptr);
    // Gives each companion a file name that does not exist, so whichever library a handler needs,
    // the loading fails.
    form.SetCompanionFileNames([](TCompanion c) { return QStringLiteral("ZOpAusente%1.dll").arg(int(c)); });
    using Handler = void (TfrmFormaMaestro::*)(QObject *);
    // The order must match the rows: report manager, then create, delete and edit for reports,
    // graphs and merges, then mail. SpBAyudaClick is at 7 and belongs to the Word merge.
    const Handler handlers[] = {&TfrmFormaMaestro::GenerarReportes1Click, &TfrmFormaMaestro::SpdBttnReportesClick,
                                &TfrmFormaMaestro::EliminarReportesDinamicos1Click,
                                &TfrmFormaMaestro::EditarReporteDinamicos1Click, &TfrmFormaMaestro::SpdBttnGraphClick,
                                &TfrmFormaMaestro::Eliminar2Click, &TfrmFormaMaestro::EditarGraficaDinamicaClick,
                                &TfrmFormaMaestro::SpBAyudaClick, &TfrmFormaMaestro::EliminarCombinacionWord1Click,
                                &TfrmFormaMaestro::EditarCombinacionWord1Click, &TfrmFormaMaestro::SpdBttnCorreoClick};
    // The test sets a wait cursor of its own. The check at the end therefore holds just when the
    // handler clears the override cursors completely, not when it takes back a single one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        (form.*handlers[operation])(&form);
        QFAIL("no error raised");
    } catch (const EOutOfResources &e) {
        QCOMPARE(e.message(), message);
    }
    // The screen cursor is back to the default after the error too.
    QVERIFY(!QApplication::overrideCursor());
}

// A library that loads but lacks the wanted function is passed over in silence: the handlers must
// neither throw nor change the menu. This differs from a missing file, which raises an error.
void TestMasterForm::companionWithoutTheEntryIsSkipped()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    // The launch-token library stands in for libraries that lack every entry.
    form.SetCompanionFileNames([](TCompanion c) {
        return c == TCompanion::Params || c == TCompanion::Error ? CompanionFileName(c) : CompanionFileName(TCompanion::Params);
    });
    QCOMPARE(start(form), QString());
    const int antes = int(form.Reportes1->actions().size());
    form.SpdBttnReportesClick(&form);
    form.EditarReporteDinamicos1Click(&form);
    form.SpdBttnGraphClick(&form);
    form.SpdBttnCorreoClick(&form);
    form.GenerarReportes1Click(&form);
    // The handles are set, which shows that the files were loaded and that it was the missing
    // function that stopped the operation.
    QVERIFY(form.gHZOpDReport());
    QVERIFY(form.gHZOprGrafica());
    QCOMPARE(int(form.Reportes1->actions().size()), antes);

    // The submenus from the stored items: a kind with none keeps only its
    // three entries, without a separator.
    exec(QStringLiteral("DELETE FROM GN_DGRAF"));
    // The stored item carries the module's code, by which the form finds its own reports; its
    // caption is made from number and name, giving "&12 Resumen".
    exec(QStringLiteral("INSERT INTO GN_DREPO (FOR_DREP, RMT_DREP, NOM_DREP) VALUES ('%1', 12, 'Resumen')")
             .arg(gStCodModulo));
    form.ConstruirSubmenusDinamicos();
    QStringList graficas, reportes;
    for (QAction *a : form.Graficas1->actions())
        graficas << (a->isSeparator() ? QStringLiteral("-") : a->text());
    for (QAction *a : form.Reportes1->actions())
        reportes << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(graficas, (QStringList{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"), QStringLiteral("E&ditar")}));
    QCOMPARE(reportes.mid(0, 4), (QStringList{QStringLiteral("&Insertar"), QStringLiteral("&Eliminar"),
                                              QStringLiteral("E&ditar"), QStringLiteral("-")}));
    QVERIFY2(reportes.contains(QStringLiteral("&12 Resumen")), qPrintable(reportes.join(QLatin1Char('|'))));
}

// The click handlers get the item's number back from its caption. "&Resumen" has none, so the
// conversion must fail with an error rather than run some other item.
void TestMasterForm::storedItemCaptionWithoutNumber()
{
    TestForm form(nullptr);
    QAction item(QStringLiteral("&Resumen"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.ClickReporteDinamico(&item));
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.ClickGraficaDinamica(&item));
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.ClickCombinacionWord(&item));
}

// Covers two paths to the status bar, events of the controls the form watches and the
// application's hint, and then the Tab key. An empty hint or leaving a control brings the default
// caption back.
void TestMasterForm::hintsAndTabKey()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    auto *area = form.ScBFrm->widget();
    // The panel needs two fields in a layout so that Tab has somewhere to go; they are made before
    // the start, like the controls of a real screen.
    auto *layout = new QVBoxLayout(area);
    auto *first = new QLineEdit(area);
    auto *second = new QLineEdit(area);
    layout->addWidget(first);
    layout->addWidget(second);
    QCOMPARE(start(form), QString());

    // Hints: the application's hint event, and entering and leaving a control.
    Application().setHint(QStringLiteral("Ayuda de prueba"));
    QCOMPARE(form.PD->text(), QStringLiteral("Ayuda de prueba"));
    Application().setHint(QString());
    QCOMPARE(form.PD->text(), TfrmFormaMaestro::DefaultHintCaption());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.SpExportaExcel, &enter);
    QCOMPARE(form.PD->text(), QStringLiteral("Exportar Excel"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.SpExportaExcel, &leave);
    QCOMPARE(form.PD->text(), TfrmFormaMaestro::DefaultHintCaption());
    QVERIFY(!form.ZNvgdrFrm->Button(nbInsert)->toolTip().isEmpty());
    QApplication::sendEvent(form.ZNvgdrFrm->Button(nbInsert), &enter);
    QCOMPARE(form.PD->text(), form.ZNvgdrFrm->Button(nbInsert)->toolTip());
    // A control of the screen's own, which the form does not watch: its hint
    // reaches the status bar through the application's hint.
    second->setStatusTip(QStringLiteral("Nombre del sindicato"));
    QApplication::sendEvent(second, &enter);
    QCOMPARE(Application().Hint(), QStringLiteral("Nombre del sindicato"));
    QCOMPARE(form.PD->text(), QStringLiteral("Nombre del sindicato"));
    QApplication::sendEvent(second, &leave);
    QCOMPARE(form.PD->text(), TfrmFormaMaestro::DefaultHintCaption());

    // Tab in the record panel moves on; in the grid it is left to the grid.
    form.ScBFrm->show();
    form.DBGFrm->hide();
    form.activateWindow();
    // Focus can be checked just in an active window; without waiting for it, focusWidget() could
    // still be null.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), first);

    form.ScBFrm->hide();
    form.DBGFrm->show();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    form.DBGFrm->setFocus();
    QCOMPARE(QApplication::focusWidget(), form.DBGFrm);
    // False means that the form did not take the key, so the grid receives the Tab and can move
    // between its own cells.
    QVERIFY(!form.FormKeyPress(&form, &tab));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    first->show();
    QVERIFY(!form.FormKeyPress(&form, &other));
}

// Follows the end of a form's life: its size limits, a close with a connection, a close without
// one and the destruction. The form is on the heap so that the last step can happen inside the
// test.
void TestMasterForm::sizeLimitsAndClosing()
{
    SClientDataSet qry;
    declareUnionFields(qry);
    auto form = std::make_unique<TestForm>(&qry);
    QCOMPARE(start(*form), QString());
    // The limits are a little below the given size: 600 high gives 582, which is 18 less, and 800
    // wide gives 798, which is 2 less.
    form->CambiarAltura(600);
    QCOMPARE(form->maximumHeight(), 582);
    form->CambiarTamano(600, 800);
    QCOMPARE(form->maximumSize(), QSize(798, 582));

    // Closing asks about changed colours, then tells the server the program is left.
    ScopedScriptedPrompt prompts;
    gBoColoresModificados = true;
    prompts->expectQuestion(mbNo, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    // Kept because the session is read again after close(), which logs out but does not destroy
    // the form or its server.
    TestServer *server = TestServer::last;
    QVERIFY(server->session().loggedIn);
    form->close();
    QVERIFY(server->calls.contains(QStringLiteral("ActualizarSalidas")));
    QVERIFY(!server->session().loggedIn);

    // Without a connection the call fails, and closing goes on all the same.
    gBoColoresModificados = false;
    // Cuts the connection first, so the call that reports the exit cannot succeed. FormClose is
    // called directly and must return without throwing.
    form->DCOMCnction.Close();
    form->FormClose(form.get());
    form.reset();
    // The destroyed form leaves the application's events.
    QVERIFY(!Application().OnException);
    QVERIFY(!Application().OnHint);
}

// The form and its audit log put their own handlers over the dataset's while they live. When they
// go, the original must be back, or the next delete would call into destroyed objects.
void TestMasterForm::destroyedFormGivesTheDatasetItsHandlersBack()
{
    // The data module's dataset outlives the form (and its audit log, which
    // chained its handlers over the form's).
    SClientDataSet qry;
    declareUnionFields(qry);
    int own = 0;
    // Set before the form is created, so that it is the handler the form finds and later has to
    // restore.
    qry.BeforeDelete = [&own](TDataSet &) { ++own; };
    {
        auto form = std::make_unique<TestForm>(&qry);
        QCOMPARE(start(*form), QString());
        QVERIFY(qry.Active());
    }
    // Only the dataset's own handler is left: no question of the form, no
    // log of a destroyed audit log.
    ScopedScriptedPrompt prompt;
    // Calls the handler as the dataset would before a delete. The count must be 1: zero would mean
    // the handler was lost. No prompt is scripted, and none may be recorded.
    qry.BeforeDelete(qry);
    QCOMPARE(own, 1);
    QVERIFY(prompt->records().isEmpty());
}

// The auditor's flag is a global and outlives the form. The first block leaves it set, and the
// second start, as a type D user, has to clear it and build a grid without audit columns.
void TestMasterForm::auditorOfAnEarlierSessionDoesNotStay()
{
    {
        session(QStringLiteral("AUDITOR"), QStringLiteral("1A"));
        SClientDataSet qry;
        declareUnionFields(qry);
        TestForm form(&qry);
        QCOMPARE(start(form), QString());
        QVERIFY(gBoAuditor);
    }
    // No unload in between (a host that loads the screen twice): the next
    // start-up sets the flag again, the other way.
    session(QStringLiteral("ADMIN"), QStringLiteral("1DSSSSSSSSS"));
    SClientDataSet qry;
    declareUnionFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QVERIFY(!gBoAuditor);
    QCOMPARE(gStTipoUsuario, QStringLiteral("D"));
    QVERIFY(!form.DBGFrm->Columns().FindColumn(QStringLiteral("act_usua")));
}

// The union's city is Tunja in the database and Sogamoso in the edit. The saved column tells which
// one survives: just the answer Yes writes the new city, and just Cancel keeps the screen open.
void TestMasterForm::closeQueryAsksForTheRecordBeingEdited_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<QString>("saved");   // the city in the database afterwards
    QTest::newRow("nothing being edited: nobody is asked") << false << int(mbOK) << true << "Tunja";
    QTest::newRow("save") << true << int(mbYes) << true << "Sogamoso";
    QTest::newRow("discard") << true << int(mbNo) << true << "Tunja";
    QTest::newRow("go back") << true << int(mbCancel) << false << "Tunja";
}

// Plays the host asking whether the screen may close. With an edit under way the user is asked
// once, and the answer decides the reply, the state of the dataset and what reaches the database.
void TestMasterForm::closeQueryAsksForTheRecordBeingEdited()
{
    QFETCH(bool, editing);
    QFETCH(int, answer);
    QFETCH(bool, mayClose);
    QFETCH(QString, saved);
    exec(QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = 'Tunja' WHERE COD_EMPR = 1 AND RMT_SIND = %1")
             .arg(DemoData::kUnion));
    SClientDataSet qry;
    declareUnionFields(qry);
    qry.SetSMainTable(QStringLiteral("BP_SINDI"));
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    form.DBQbe1->Kquery(QString());
    QVERIFY(qry.Locate(QStringLiteral("RMT_SIND"), Variant(DemoData::kUnion)));
    if (editing) {
        qry.Edit();
        qry.FieldByName(QStringLiteral("CIU_SIND")).SetAsString(QStringLiteral("Sogamoso"));
    }
    ScopedScriptedPrompt prompt;
    if (editing)
        prompt->expectQuestion(TMsgDlgBtn(answer), QStringLiteral("¿Desea guardar los cambios del registro?"));
    // The question travels as an event whose reply is read after sendEvent returns, so the form
    // has to settle it, including the user's answer, before it returns.
    THostMessageEvent ask(HostMessage::CloseQuery, 0);
    QApplication::sendEvent(&form, &ask);
    QCOMPARE(ask.reply() != HostMessage::CloseRefused, mayClose);
    QCOMPARE(prompt->records().size(), editing ? 1 : 0);
    if (editing) {
        QCOMPARE(prompt->last().buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
        QCOMPARE(prompt->last().caption, QStringLiteral("Sindicatos"));
    }
    // Going back leaves the record in edit with its changes; the other rows end in browse, also
    // the one where nothing was being edited.
    QCOMPARE(qry.State(), answer == mbCancel ? dsEdit : dsBrowse);
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1")
                       .arg(DemoData::kUnion)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), saved);
    // After the Cancel row the record is still in edit. It is dropped here so that no open edit is
    // left when the form and the dataset are destroyed.
    if (qry.State() == dsEdit)
        qry.Cancel();
}

// Creates a full QApplication, which the forms, menus and dialogs of these tests need.
QTEST_MAIN(TestMasterForm)
#include "tst_masterform.moc"
