/*
 * Drives a form derived from TfrmFormaMaestro through its own menu actions and checks what comes
 * out: the URLs asked for, the about box's texts, the arguments a script received, the grid's
 * colours and the settings file. Before every test row init() resets the help rows, the files and
 * the session globals; the test then calls start() for a new dataset and form, and cleanup()
 * destroys them. Handler errors collect in m_errores, which cleanup() requires to be empty, so a
 * test that provokes one has to clear it. Scripted answers must be in place before the action that
 * opens the dialog.
 */
#pragma once
// The master form's help document, about box, calculator and grid colours,
// on a form that started against the real server core, one body for each
// engine: tst_masterform_helpcolours.cpp on the embedded demo database,
// tst_pg_masterform_helpcolours.cpp on a PostgreSQL database of its own. Nothing is opened or started on the desktop: the desktop's
// "open" is replaced by a recorder, the calculator is a script of the test.
#include "DemoDatabase.h"
#include "ModalDriver.h"
#include "ScriptedPrompt.h"

#include "controls/UZeltaDBgrid.h"
#include "dialogs/UGnAcerc.h"
#include "framework/HelpDocument.h"
#include "framework/NotesButton.h"
#include "framework/SessionValues.h"
#include "framework/Ugnnorma.h"
#include "platform/Application.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "platform/gui/Shell.h"
#include "qbe/ZDBQBE.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace HelpColoursTests {

// The mixed case matters: a help row looks the screen up as "zazoredo", and the about box is
// expected to show the code in lower case.
const QString kModulo = QStringLiteral("ZAzOredo");

// Gives the master form one dataset to work on. The form only borrows the dataset, which therefore
// has to outlive it.
class TestForm : public TfrmFormaMaestro {
public:
    explicit TestForm(SClientDataSet *main) : m_main(main) { setObjectName(QStringLiteral("FrmPrueba")); }
    // The connection, dataset, module code and title are all set before the base FormCreate runs,
    // so the base code already finds them in place.
    void FormCreate(QObject *sender) override
    {
        m_main->SetRemoteServer(&DCOMCnction);
        dtsFrm.SetDataSet(m_main);
        DBQbe1->SetDataset(m_main);
        gStCodModulo = kModulo;
        // The about box test expects "Sindicatos" as its caption, the part of this title after the
        // dash.
        NotasZelta->TituloForma = QStringLiteral("Bienestar de Personal - Sindicatos");
        TfrmFormaMaestro::FormCreate(sender);
    }

private:
    // Not owned: start() creates the dataset first and cleanup() destroys it last.
    SClientDataSet *m_main;
};

// Sets up the dataset by hand before it reaches the form. The command text selects all columns,
// but only three fields are declared here, two of them with a display label.
inline void declareUnionFields(SClientDataSet &ds)
{
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
    ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger).SetDisplayLabel(QStringLiteral("Código"));
    ds.AddField(QStringLiteral("CIU_SIND"), TFieldType::ftString, 50).SetDisplayLabel(QStringLiteral("Ciudad"));
}

// Replaces the desktop's "open" for the life of the object, recording what it got.
class RecordingOpener {
public:
    // The recorder captures this, so the object must stay where it is while installed. Returning
    // true tells the caller that the document was opened.
    RecordingOpener()
    {
        m_previous = Shell::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // Putting the previous opener back in the destructor also covers a test that returns early
    // from a failed check.
    ~RecordingOpener() { Shell::setOpener(std::move(m_previous)); }
    QList<QUrl> opened;

private:
    Shell::Opener m_previous;
};

} // namespace HelpColoursTests

using namespace HelpColoursTests;

class TestMasterFormHelpColours : public QObject {
    Q_OBJECT
public:
    explicit TestMasterFormHelpColours(bool postgres) : m_pg(postgres) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void helpOpensTheScreensDocument_data();
    void helpOpensTheScreensDocument();
    void aboutBoxShowsTheSession_data();
    void aboutBoxShowsTheSession();
    void calculator_data();
    void calculator();
    void colourCommands_data();
    void colourCommands();
    void coloursNotSavedOnNo();
    void unwritableColourSettingsAreReportedAndTheFormCloses();
    void cleanupTestCase();

private:
    void exec(const QString &sql);
    void session();
    void start();
    // Needs m_demo, so it can be called only once initTestCase() has created the data root.
    QString textos() const { return m_demo->root().file(QStringLiteral("Version/Textos.ini")); }

    bool m_pg;
    std::unique_ptr<DemoDatabase> m_demo;
    QSqlDatabase m_db;
    // Declared before m_form on purpose: members are destroyed in reverse order, so the form goes
    // before the dataset it points to.
    std::unique_ptr<SClientDataSet> m_qry;
    std::unique_ptr<TestForm> m_form;
    // PATH as it was before the tests; calculator() replaces it and cleanup() puts it back.
    QByteArray m_path;
    // Errors raised in handlers, as "class: message", filled by the OnException hook that start()
    // installs.
    QStringList m_errores;
};

// The two engines need a different order. On PostgreSQL a form has to start once, because its
// connection creates the schema, and only then does the test open its own connection. The embedded
// database is opened first and the server classes are registered after it.
inline void TestMasterFormHelpColours::initTestCase()
{
    // Skips before anything is created, so m_demo stays null and m_db closed; cleanupTestCase()
    // copes with both.
    if (m_pg && !DemoDatabase::postgresReady())
        QSKIP(DemoDatabase::kSkipMessage);
    m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_helpcolours"));
    if (m_pg) {
        // The first connection makes the schema and the demo data.
        LocalComponent::RegisterServerClasses();
        session();
        start();
        // The form used for the set-up goes first, then the dataset it points to; each test builds
        // its own pair later.
        m_form.reset();
        m_qry.reset();
        m_db = Database::openPostgres(m_demo->url());
    } else {
        m_db = Database::openEmbedded();
        LocalComponent::RegisterServerClasses();
    }
    QVERIFY(m_db.isOpen());
    m_path = qgetenv("PATH");
}

inline void TestMasterFormHelpColours::cleanupTestCase()
{
    // The connection may never have been opened, when initTestCase() skipped or failed. It is
    // closed before m_demo, which holds the database's data root, goes away.
    if (m_db.isOpen())
        Database::close(m_db);
    m_demo.reset();
}

// Runs a statement on the test's own connection, apart from the form's dataset. A failure is
// reported with the driver's text and the statement, but it ends only this helper, not the test
// that called it.
inline void TestMasterFormHelpColours::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
}

// Qt Test calls this before each data row, not once per test function, so one row never sees the
// files or settings of another.
inline void TestMasterFormHelpColours::init()
{
    // There is no WHERE, so every screen that has a row gets the same document. A code without a
    // row, such as "ZSinFila", still finds nothing.
    exec(QStringLiteral("UPDATE GN_PROGR SET RTF_HELP = 'Bienestar/Sindicatos.html'"));
    for (const char *f : {"Version/Textos.ini", "Version/help.ini", "zdblocal/errayuda.html"})
        QFile::remove(m_demo->root().file(QLatin1String(f)));
    // The row about a document that cannot be found depends on this folder being gone.
    QDir(m_demo->root().file(QStringLiteral("Ayuda"))).removeRecursively();
    m_errores.clear();
    session();
}

// Brings the process-wide session values to a known state, as a login would leave them. It must
// run before a form is created; init() does so for the tests and initTestCase() for its set-up
// form.
inline void TestMasterFormHelpColours::session()
{
    TRegistry().DeleteKey(QStringLiteral("SOFTWARE"));
    Application().clearTermination();
    ResetFormatSettings();
    // Clearing comes before the assignments below, which it would otherwise undo.
    ClearSessionValues();
    ServerIdentity::Assign();
    gHAdmon = 0;
    gStProtocolo = QStringLiteral("LOCAL");
    gStLogin = QStringLiteral("host-login");
    gStServidor = QStringLiteral("srv-app");
    gStUsuario = QStringLiteral("ADMIN");
    gStClave = DemoData::demoPassword();
    gStPerfil = QStringLiteral("1DSSSSSSSSS");
    gStCondicion.clear();
    // This version and the date below come back as label texts in the about box test.
    gStVersionCliente = QStringLiteral("5.2.1");
    gStFechaCliente = QStringLiteral("2015-01-31");
}

// Runs after every data row, also after a failed one.
inline void TestMasterFormHelpColours::cleanup()
{
    // An unexpected handler error fails the row here even when its own checks passed.
    QCOMPARE(m_errores, QStringList());
    // The form holds a plain pointer to the dataset, so it has to go first.
    m_form.reset();
    m_qry.reset();
    qputenv("PATH", m_path);
}

// Builds the dataset, then the form over it, and shows the form. Tests that need the settings file
// to exist beforehand write it before this call; the others change things afterwards to see them
// picked up at the click.
inline void TestMasterFormHelpColours::start()
{
    m_qry = std::make_unique<SClientDataSet>();
    declareUnionFields(*m_qry);
    m_form = std::make_unique<TestForm>(m_qry.get());
    m_form->show();
    QVERIFY(m_form->isVisible());
    // The action that calculator() triggers; without it that test would dereference null.
    QVERIFY(m_form->zzz1);
    // Errors of the handlers are the test's to see (the error library would show a dialog).
    Application().OnException = [this](QObject *, const Exception &e) {
        // The class name comes first so that a test can match the kind of error with startsWith().
        m_errores << QLatin1String(e.className()) + QStringLiteral(": ") + e.message();
    };
}

inline void TestMasterFormHelpColours::helpOpensTheScreensDocument_data()
{
    QTest::addColumn<QString>("helpIni");      // content of help.ini, empty: no file
    QTest::addColumn<QString>("sql");          // run before the click
    QTest::addColumn<QString>("modulo");       // module code at the click
    QTest::addColumn<QString>("documento");    // created under the data root, empty: none
    QTest::addColumn<QString>("abierto");      // what the desktop is asked to open; <root>: the data root
    QTest::addColumn<bool>("paginaError");

    // init() has set RTF_HELP to 'Bienestar/Sindicatos.html'; with no help.ini the path is the
    // data root, "Ayuda" and that value.
    QTest::newRow("local folder, the demo's document")
        << "" << "" << "ZAzOredo" << "Ayuda/Bienestar/Sindicatos.html"
        << "file://<root>/Ayuda/Bienestar/Sindicatos.html" << false;
    QTest::newRow("module code in another case")
        << "" << "" << "zazoredo" << "Ayuda/Bienestar/Sindicatos.html"
        << "file://<root>/Ayuda/Bienestar/Sindicatos.html" << false;
    QTest::newRow("shared folder of the help server")
        << "[AYUDAS]\nServidorWeb=\\\\srv\\docs\n" << "UPDATE GN_PROGR SET RTF_HELP = 'BPSINDI.htm'" << "ZAzOredo"
        << "" << "smb://srv/docs/Ayudas/BPSINDI.htm" << false;
    // RTF_HELP still names a document, but none is created. Neither an opening nor the error page
    // may follow, which sets this case apart from an empty RTF_HELP.
    QTest::newRow("a document the desktop cannot find: nothing, no message")
        << "" << "" << "ZAzOredo" << "" << "" << false;
    QTest::newRow("empty rtf_help: the error page")
        << "" << "UPDATE GN_PROGR SET RTF_HELP = ''" << "ZAzOredo" << ""
        << "file://<root>/zdblocal/errayuda.html" << true;
    // A help server is configured here, yet the error page is still the local one under zdblocal.
    QTest::newRow("null rtf_help: the error page")
        << "[AYUDAS]\nServidorWeb=/srv/ayuda\n" << "UPDATE GN_PROGR SET RTF_HELP = NULL" << "ZAzOredo" << ""
        << "file://<root>/zdblocal/errayuda.html" << true;
    QTest::newRow("no row for the screen: the error page")
        << "" << "" << "ZSinFila" << "" << "file://<root>/zdblocal/errayuda.html" << true;
}

inline void TestMasterFormHelpColours::helpOpensTheScreensDocument()
{
    QFETCH(QString, helpIni);
    QFETCH(QString, sql);
    QFETCH(QString, modulo);
    QFETCH(QString, documento);
    QFETCH(QString, abierto);
    QFETCH(bool, paginaError);
    start();
    // Written after the form has started, so the row passes only if the help command reads
    // help.ini at the click.
    if (!helpIni.isEmpty())
        m_demo->root().write(QStringLiteral("Version/help.ini"), helpIni.toUtf8());
    if (!sql.isEmpty())
        exec(sql);
    if (!documento.isEmpty())
        m_demo->root().write(documento, "<html>ayuda</html>");
    // A page left by an earlier request is replaced.
    m_demo->root().write(QStringLiteral("zdblocal/errayuda.html"), "anterior");
    // FormCreate() set the code to kModulo, so the row's own value has to be assigned after
    // start().
    gStCodModulo = modulo;

    ScopedScriptedPrompt prompt;   // no message at all
    RecordingOpener opener;
    m_form->Ayuda1->trigger();
    abierto.replace(QStringLiteral("<root>"), m_demo->root().path());
    QCOMPARE(opener.opened, abierto.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(abierto)});
    // "anterior" must survive whenever a document was opened or nothing happened; only the error
    // rows may overwrite it.
    QCOMPARE(m_demo->root().read(QStringLiteral("zdblocal/errayuda.html")),
                    paginaError ? HelpDocument::PaginaError() : QByteArray("anterior"));
    // The form's temporary dataset must be closed again after the lookup, also when no row was
    // found.
    QVERIFY(!m_form->CdsTemporal.Active());
}

inline void TestMasterFormHelpColours::aboutBoxShowsTheSession_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("click on the product picture") << "ImgZelta";
    QTest::newRow("menu ? / Acerca de Zelta") << "AcercadeZelta1";
}

inline void TestMasterFormHelpColours::aboutBoxShowsTheSession()
{
    QFETCH(QString, como);
    start();
    // Makes sure the later comparison with the server's date is not one empty text against
    // another.
    QVERIFY(!m_form->gStSvrDate.isEmpty());
    // Set by the test itself, so that the last check can show that the box's run removed it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList seen;
    QWidget *owner = nullptr;
    // Registered before the click, because the box is modal and the click returns only after it
    // closes. The lambda may capture locals by reference since it runs within that call.
    whenModal<TFrmGnAcerc>([&](TFrmGnAcerc &d) {
        owner = d.parentWidget();
        // The order of the labels here is the order of the expected list below.
        for (QLabel *l : {d.LblCaption, d.lblArchivo, d.LblFechaCliente, d.nVersionCliente, d.LblFechaServidor,
                          d.nVersionServidor})
            seen << l->text();
        // The amount of memory differs between machines, so only its " KB" ending is checked,
        // recorded as "1".
        seen << QString::number(d.LblMemoriaTotal->text().endsWith(QStringLiteral(" KB")));
        // Optional: a picture of the box is saved only when this variable names a folder.
        const QString shots = qEnvironmentVariable("ZELTA_SHOT_DIR");
        if (!shots.isEmpty())
            d.grab().save(shots + QStringLiteral("/about-box-master-form.png"));
        // Closing the box ends the modal loop; without it the click below would not return.
        QTest::mouseClick(d.BtnCerrar, Qt::LeftButton);
    });
    if (como == QLatin1String("ImgZelta"))
        QTest::mouseClick(m_form->ImgZelta, Qt::LeftButton);
    else
        m_form->AcercadeZelta1->trigger();
    QCOMPARE(seen, QStringList({"Sindicatos", "zazoredo", "2015-01-31", "5.2.1", m_form->gStSvrDate,
                                m_form->gStSvrVersion, "1"}));
    QCOMPARE(owner, m_form.get());
    // The box is freed and the cursor is back to normal.
    QVERIFY(!m_form->findChild<TFrmGnAcerc *>());
    QVERIFY(!QApplication::overrideCursor());
}

inline void TestMasterFormHelpColours::calculator_data()
{
    QTest::addColumn<QString>("ajuste");      // Calculadora= ; <script> stands for the test's program
    QTest::addColumn<bool>("pathVacio");      // nothing on the PATH
    QTest::addColumn<QString>("mensaje");     // the warning shown, empty: none
    QTest::addColumn<QString>("argumentos");  // what the program got, empty: not started

    // The quotes keep "científica simple" together, so three arguments arrive, shown joined by
    // "|". PATH leads nowhere here, so the program has to be started by its full path.
    QTest::newRow("the configured program with its arguments")
        << "<script> --modo \"científica simple\" -x" << true << "" << "--modo|científica simple|-x";
    // With no setting, the script is found by its name, gnome-calculator, in the first folder of
    // PATH.
    QTest::newRow("a calculator on the PATH") << "" << false << "" << "sin argumentos";
    QTest::newRow("none anywhere") << "" << true << "No se encontró una calculadora en este equipo." << "";
    // PATH does hold a calculator in this row, yet a configured program that is missing gives the
    // warning and not a fallback.
    QTest::newRow("configured program missing")
        << "/no/existe/calculadora" << false << "No fue posible iniciar la calculadora \"/no/existe/calculadora\""
        << "";
}

inline void TestMasterFormHelpColours::calculator()
{
    QFETCH(QString, ajuste);
    QFETCH(bool, pathVacio);
    QFETCH(QString, mensaje);
    QFETCH(QString, argumentos);
    start();
    // A stand-in calculator that writes down its arguments.
    QTemporaryDir bin;
    const QString salida = bin.filePath(QStringLiteral("salida.txt"));
    const QString script = bin.filePath(QStringLiteral("gnome-calculator"));
    {
        // The inner block closes the file before the script is started; Linux refuses to execute a
        // file that is still open for writing.
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The output goes to a .tmp file that is then renamed, so once salida.txt exists it is
        // complete. mv has its full path because PATH may lead nowhere. Setting IFS to "|" makes
        // "$*" join the arguments with that sign.
        f.write(QStringLiteral("#!/bin/sh\nif [ $# -eq 0 ]; then echo 'sin argumentos'; else (IFS='|'; echo \"$*\"); "
                               "fi > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                    .arg(salida)
                    .toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The folder "vacio" is never created, so a search along PATH finds nothing. Otherwise the
    // script's folder comes first, ahead of any calculator installed on the machine.
    qputenv("PATH", pathVacio ? QFile::encodeName(bin.filePath(QStringLiteral("vacio")))
                              : QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    if (!ajuste.isEmpty()) {
        ajuste.replace(QStringLiteral("<script>"), script);
        // Stored after the form has started, so the command has to read the setting when it is
        // triggered.
        TIniFile(textos()).WriteString(QStringLiteral("HERRAMIENTAS"), QStringLiteral("Calculadora"), ajuste);
    }
    ScopedScriptedPrompt prompt;
    if (!mensaje.isEmpty())
        prompt->expectMessage(mbOK, mensaje);
    m_form->zzz1->trigger();
    if (!mensaje.isEmpty()) {
        QCOMPARE(prompt->records().size(), 1);
        QCOMPARE(prompt->last().type, TMsgDlgType::Warning);
        QVERIFY(prompt->last().text.contains(QStringLiteral("Calculadora")));
    }
    if (argumentos.isEmpty()) {
        // A program starts asynchronously, so a short wait gives a wrongly started one time to
        // leave its file.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(salida));
        return;
    }
    // The script runs in its own process; the check polls for its file for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(salida), 15000);
    QFile out(salida);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()).trimmed(), argumentos);
}

inline void TestMasterFormHelpColours::colourCommands_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QColor>("elegido");   // the colour dialog's answer; invalid: cancelled, none: not asked
    QTest::addColumn<bool>("pregunta");    // the dialog is shown
    QTest::addColumn<uint>("filaA");
    QTest::addColumn<uint>("filaB");
    QTest::addColumn<uint>("foco");
    QTest::addColumn<QString>("grilla");   // the section written on close, empty: nothing written

    // Colours hold red in the lowest byte: 16514043 is 0xFBFBFB and 16744448 is 0xFF8000, that is
    // blue 255, green 128, red 0.
    const uint a = 16514043u, b = uint(clInfoBk), f = 16744448u;   // the form's design
    // Red 10, green 20, blue 30 become 0x1E140A, with the bytes in reverse. A colour without a
    // name is written as "$" and eight hex digits.
    QTest::newRow("Color Fila A") << "ColorFilaA1" << QColor(10, 20, 30) << true << 0x1E140Au << b << f
                                  << "ColorFilaA=$001E140A|ColorFilaB=clInfoBk|ColorFoco=$00FF8000";
    // White has a name, so the file gets clWhite and not a number.
    QTest::newRow("Color Fila B") << "ColorFilaB1" << QColor(255, 255, 255) << true << a << uint(clWhite) << f
                                  << "ColorFilaA=$00FBFBFB|ColorFilaB=clWhite|ColorFoco=$00FF8000";
    QTest::newRow("Color Foco") << "ColorFoco1" << QColor(255, 0, 0) << true << a << b << 0x0000FFu
                                << "ColorFilaA=$00FBFBFB|ColorFilaB=clInfoBk|ColorFoco=clRed";
    // An invalid QColor stands for a cancelled dialog. The modified flag stays false, so closing
    // asks nothing and writes no section.
    QTest::newRow("Color Foco cancelled: nothing changes, no question")
        << "ColorFoco1" << QColor() << true << a << b << f << "";
    // Row A takes the colour of row B, which makes the rows look alike; the focus colour is kept.
    QTest::newRow("Desactivar Colores") << "DesactivarColores1" << QColor() << false << b << b << f
                                        << "ColorFilaA=clInfoBk|ColorFilaB=clInfoBk|ColorFoco=$00FF8000";
    QTest::newRow("Colores Default") << "ColoresDefault1" << QColor() << false << uint(clWhite) << b
                                     << uint(clHighlight)
                                     << "ColorFilaA=clWhite|ColorFilaB=clInfoBk|ColorFoco=clHighlight";
}

inline void TestMasterFormHelpColours::colourCommands()
{
    QFETCH(QString, entrada);
    QFETCH(QColor, elegido);
    QFETCH(bool, pregunta);
    QFETCH(uint, filaA);
    QFETCH(uint, filaB);
    QFETCH(uint, foco);
    QFETCH(QString, grilla);
    // The settings file already holds other settings; they stay.
    m_demo->root().write(QStringLiteral("Version/Textos.ini"), "[CORREO]\nServidor=smtp.empresa.co\n");
    start();
    // The flag has to start false, or the later check could pass on a value left by an earlier
    // form.
    QVERIFY(!gBoColoresModificados);

    ScopedScriptedPrompt prompt;
    if (pregunta)
        prompt->expectColor(elegido);
    // Looked up by object name in the grid's popup menu, so each data row names its command as
    // text.
    QAction *action = m_form->PpMGrilla->findChild<QAction *>(entrada);
    QVERIFY(action);
    action->trigger();
    const TZeltaDBgrid *grid = m_form->DBGFrm;
    QCOMPARE(QList<uint>({grid->ColorFilaA(), grid->ColorFilaB(), grid->ColorFoco()}),
             QList<uint>({filaA, filaB, foco}));
    // The flag decides whether closing asks to save, so it must be set exactly in the rows that
    // expect a section.
    QCOMPARE(gBoColoresModificados, !grilla.isEmpty());
    if (pregunta)
        QCOMPARE(prompt->last().kind, PromptRecord::Color);

    // Closing asks about the changed colours only, and saves them on Yes.
    if (!grilla.isEmpty())
        prompt->expectQuestion(mbYes, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    m_form->close();
    // Every scripted answer must have been used, which shows that the question really came up when
    // the form closed.
    QVERIFY(prompt->verifyConsumed());
    const TIniFile ini(textos());
    QCOMPARE(ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("Servidor")), QStringLiteral("smtp.empresa.co"));
    // All three colours are written even when only one changed; with nothing saved the section
    // reads as empty.
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("GRILLA")).join(QLatin1Char('|')), grilla);
    if (grilla.isEmpty())
        return;
    // Read back, the texts are the grid's colours.
    QCOMPARE(QList<uint>({StringToColor(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFilaA"))),
                          StringToColor(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFilaB"))),
                          StringToColor(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("ColorFoco")))}),
             QList<uint>({filaA, filaB, foco}));
}

inline void TestMasterFormHelpColours::coloursNotSavedOnNo()
{
    start();
    ScopedScriptedPrompt prompt;
    m_form->ColoresDefault1->trigger();
    // Scripted only after the command, which asks nothing itself; the question belongs to close().
    prompt->expectQuestion(mbNo, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    m_form->close();
    // init() removed the file, so its absence shows that answering No wrote nothing.
    QVERIFY(!QFile::exists(textos()));
}

inline void TestMasterFormHelpColours::unwritableColourSettingsAreReportedAndTheFormCloses()
{
    // The form starts normally; only the save on closing meets the obstacle.
    start();
    // A folder where the settings file should be: it cannot be written.
    QVERIFY(QDir().mkpath(textos()));
    ScopedScriptedPrompt prompt;
    m_form->DesactivarColores1->trigger();
    prompt->expectQuestion(mbYes, QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
    // The close must be accepted although the save failed, so a settings problem cannot keep the
    // user in the form.
    QVERIFY(m_form->close());
    QCOMPARE(m_errores.size(), 1);
    QVERIFY2(m_errores.constFirst().startsWith(QStringLiteral("EOutOfResources")), qPrintable(m_errores.constFirst()));
    // The error was expected; left in the list it would fail the row in cleanup().
    m_errores.clear();
    QVERIFY(!m_form->isVisible());
    // init() deletes this path with QFile::remove, which does not remove a folder, so the test has
    // to clear it itself.
    QDir(textos()).removeRecursively();
}

