/*
 * Drives a single loaded screen through a chain of tests that share its form, its demo database
 * and one checking connection. The setup creates the database, loads the module and then opens the
 * connection; the teardown undoes this in reverse. A modal dialog blocks the call that opens it,
 * so a test first arms a driver for the dialog and then does the click or key that opens it.
 * Lookups are tested either with a recorder in place of the capture dialog or with the real
 * dialog. Qt Test runs the slots in declaration order, and the start-up test relies on that: it
 * expects a union list that nothing has queried yet.
 */
#pragma once
// The unions screen end to end, one body for each engine: tst_frmbpsindi.cpp
// on the embedded SQLite file, tst_pg_frmbpsindi.cpp with the server settings
// pointing at PostgreSQL. The screen is started by the module's load (data
// module, form, capture dialog) on the local server component; the user's
// picks go through the real capture dialog, the query by example and the
// calendar, driven once their modal loops run. What reaches the database is
// read back with plain SQL on a connection of the test's own.

#include "AccessibilityWalk.h"
#include "ScriptedPrompt.h"
#include "DemoDatabase.h"
#include "DemoLogin.h"

#include "controls/CaptureService.h"
#include "controls/UDateInfo.h"
#include "controls/UReconcileDialog.h"
#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/ZPField.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsCmCod.h"
#include "controls/ZsFecha.h"
#include "notes/UNotas.h"
#include "notes/ZNotas.h"
#include "framework/SessionValues.h"
#include "module/ModuleLifecycle.h"
#include "module/ModuleObjects.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"
#include "tests/qbe/QbeDialogDriver.h"
#include "unions/DBEditControls.h"
#include "unions/DLLUFORM.h"
#include "unions/UBpSindi.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// Runs `drive` on the next modal dialog of class T once its loop runs; the
// dialog is closed if `drive` leaves it open, and the test fails.
template <class T>
void whenModal(std::function<void(T &)> drive)
{
    // Shared by the copies of the polling function that the timers hold, so the count goes on from
    // one try to the next. A plain local would be gone by then, since whenModal returns before the
    // first try runs.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, drive] {
        // Only the active modal widget is looked at, and only if it is a T. Another kind of dialog
        // on top counts as not there yet and polling goes on, which is how a test can wait for a
        // second dialog that follows a first one.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            drive(*dialog);
            // An open dialog would keep the caller's click blocked in the modal loop, for example
            // when a failed check inside drive returned before the accept button was pressed.
            // Rejecting it lets the test go on to its end, already marked as failed.
            if (dialog->isVisible()) {
                QTest::qFail("the dialog is still open after the test drove it", __FILE__, __LINE__);
                dialog->reject();
            }
            return;
        }
        // Three hundred tries, 10 ms apart, give the dialog about three seconds to appear. After
        // that the test fails and no further timer is set.
        if (++*tries > 300) {
            QTest::qFail("the expected dialog did not open", __FILE__, __LINE__);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // Nothing runs yet: the first try waits for an event loop, normally the dialog's own. Call
    // whenModal before the action that opens the dialog; placed after it, the action would block
    // with nobody to answer.
    QTimer::singleShot(0, *poll);
}

// Types a text key by key, letters outside ASCII included.
inline void teclear(QWidget *w, const QString &typed)
{
    for (const QChar ch : typed) {
        // QTest::keyClick takes a plain ASCII character. In "formación" the letters up to "i" go
        // that way, while "ó" (code 243) is sent below as a press and a release that carry the
        // letter as their text.
        if (ch.unicode() < 128) {
            QTest::keyClick(w, ch.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Stands in for the capture dialog: records what each button handed over.
class RecordingCapture : public ICaptureService {
public:
    // One request as the button made it. Variables holds the columns to take from the chosen row
    // and destino the fields that receive them, matched by position: COD_EMPL against AUT_EMPL
    // means the employee's code goes into the authoriser.
    struct Pick {
        QString button;
        QString dataSet;
        QStringList sql;
        QString titulo;
        QStringList titulos;
        QStringList variables;
        QStringList destino;
        int tag = 0;
    };
    QList<Pick> picks;
    bool CapturarZPField(TZPField &b) override
    {
        // The dataset is kept by name, so a test can compare it with its table of expected values.
        // A button whose dataset is not a TClientDataSet is recorded with an empty name instead of
        // failing here.
        auto *ds = dynamic_cast<TClientDataSet *>(b.DataSet());
        picks << Pick{b.objectName(), ds ? ds->Name() : QString(), b.SQL(), b.Titulo(), b.Titulos(),
                      b.Variables(), b.Destino(), b.Tag};
        // Nothing is chosen and no field is written: the recorder only notes the request and
        // answers false. The ellipsis test can therefore demand that no dataset is left in edit or
        // insert state afterwards.
        return false;
    }
};

class FrmBpSindiTests : public QObject {
    Q_OBJECT
public:
    // The flag picks the engine for the whole run: it decides whether the run may be skipped, how
    // the demo database is created and how the checking connection is opened. The test bodies are
    // otherwise the same.
    explicit FrmBpSindiTests(bool postgres) : m_pg(postgres) {}

private:
    bool m_pg;
    // Must outlive both the loaded module and m_check, because both work on this database.
    // cleanupTestCase releases it last for that reason.
    std::unique_ptr<DemoDatabase> m_demo;
    // A connection apart from the screen's, so a check sees what the screen has stored in the
    // database and not what its datasets still hold in memory.
    QSqlDatabase m_check;

    // --- the database, seen by the test --------------------------------------------------

    QSqlQuery sql(const QString &text, const ServerSql::Params &params = {})
    {
        return ServerSql::run(m_check, text, params);
    }
    QVariant scalar(const QString &text, const ServerSql::Params &params = {})
    {
        QSqlQuery q = sql(text, params);
        // No row gives an invalid QVariant, which count turns into 0. SQL's MAX over no rows gives
        // a row with NULL, which also becomes 0, so MAX plus one yields 1 for the first branch,
        // position or period of a new union.
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &text) { return scalar(text).toInt(); }
    // Dates are converted through SqlDialect, so the checks compare a QDateTime and need not know
    // how the engine in use returns the column.
    static QDateTime fecha(const QVariant &v) { return SqlDialect::fromDb(v, ColType::DateTime).toDateTime(); }

    // --- the screen -------------------------------------------------------------------

    static TFrmBpSindi &form() { return *qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()); }
    // Like form(), this dereferences the loaded screen, so it may be called only between the load
    // in initTestCase and the unload in cleanupTestCase.
    static TDtmBpSindi &dtm() { return form().Dtm; }
    static QString text(TDataSet &ds, const char *field) { return ds.FieldByName(QLatin1String(field)).AsString(); }
    static Variant value(TDataSet &ds, const char *field) { return ds.FieldByName(QLatin1String(field)).Value(); }

    // Finds the column by its field name, matching case, and not by position, so the tests survive
    // a change in column order. The answer is -1 when the grid has no such column, and callers
    // that use it as an index check for that first.
    static int columnOf(TZeltaDBgrid *grid, const char *field)
    {
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns()[i].FieldName() == QLatin1String(field))
                return i;
        return -1;
    }
    // The row of the dataset's current record in the grid.
    static int currentRow(TZeltaDBgrid *grid)
    {
        // Pending events are handled first, so that an insert or a scroll made just before has
        // reached the grid's current index. A grid without a current cell reports row -1, for
        // which row 0 is used.
        QCoreApplication::processEvents();
        const int row = grid->currentIndex().row();
        return row < 0 ? 0 : row;
    }
    // Types into a cell of the current row as a user does: the first key opens
    // the editor, Return writes the text into the field.
    static void typeIn(TZeltaDBgrid *grid, const char *field, const QString &typed)
    {
        // The text must not be empty, because its first character is what opens the editor. A
        // failed check in this helper returns to the calling test, which goes on with the failure
        // already recorded.
        const int column = columnOf(grid, field);
        QVERIFY2(column >= 0, field);
        grid->window()->activateWindow();
        // Qt reports a focus widget only for the active window. Without this wait the lookup of
        // the editor below could find nothing, although the cell had opened.
        QVERIFY(QTest::qWaitForWindowActive(grid->window()));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(currentRow(grid), column));
        // The text is split between two widgets: for "Acta 12" the grid receives "A" and opens its
        // editor, and the editor then receives "cta 12". Sending the whole text to the grid would
        // not follow the focus into the editor.
        QTest::keyClicks(grid, typed.left(1));
        QWidget *editor = QApplication::focusWidget();
        // If the key opened no editor, the message tells which widget had the focus, which cell
        // was current and what state the dataset was in, as those are the usual things needed to
        // see why a cell refused the key.
        QVERIFY2(qobject_cast<QLineEdit *>(editor),
                 qPrintable(QStringLiteral("%1: focus on %2, current %3,%4, state %5")
                                .arg(QLatin1String(field), editor ? editor->objectName() + QLatin1Char(' ')
                                                                        + QLatin1String(editor->metaObject()->className())
                                                                  : QStringLiteral("nothing"))
                                .arg(grid->currentIndex().row())
                                .arg(grid->currentIndex().column())
                                .arg(int(grid->DataSet()->State()))));
        QTest::keyClicks(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Chooses a word of a column's pick list in the current row, as a user
    // does: the first key opens the list's editor, Return writes the choice.
    static void pick(TZeltaDBgrid *grid, const char *field, const QString &item)
    {
        const int column = columnOf(grid, field);
        QVERIFY2(column >= 0, field);
        grid->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid->window()));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(currentRow(grid), column));
        // F2 opens the editor without changing the value, where a letter could already select an
        // entry of the list.
        QTest::keyClick(grid, Qt::Key_F2);
        QComboBox *box = nullptr;
        // The focus may sit on a child of the combo box and not on the box itself, so the search
        // climbs the parents until it meets one. Reaching the top without a combo box leaves box
        // null and the check below fails.
        for (QWidget *w = QApplication::focusWidget(); w && !box; w = w->parentWidget())
            box = qobject_cast<QComboBox *>(w);
        QVERIFY2(box, field);
        // The word is looked up by its text in the list, the one the user reads. A missing word
        // gives -1 and stops here, before an empty choice could be written to the field.
        const int at = box->findText(item);
        QVERIFY2(at >= 0, qPrintable(item));
        box->setCurrentIndex(at);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Clicks the ellipsis of a column of the current row.
    static void ellipsis(TZeltaDBgrid *grid, const char *field)
    {
        const int column = columnOf(grid, field);
        QVERIFY2(column >= 0, field);
        grid->setFocus();
        // EditButtonClick takes no argument and works on the current cell, so the cell has to be
        // set first. If the column opens a dialog, the call returns only once that dialog closes,
        // so the driver must be armed before ellipsis is called.
        grid->setCurrentIndex(grid->model()->index(currentRow(grid), column));
        grid->EditButtonClick();
    }
    static void typeIn(TDBEdit *edit, const QString &typed)
    {
        // Selecting all makes the typed text replace what the field held. No key follows to commit
        // it: the tests go on to another field or to the navigator's post, as a user would.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }

    // In the capture dialog: finds a row by typing into the incremental search
    // over the column titled `titulo`, checks it is the wanted one, accepts it.
    static void elegir(TCaptura &c, const QString &titulo, const QString &buscado, const char *campo,
                       const QString &esperado)
    {
        // The column is found by its title in the combo box, so the same helper serves lists with
        // different columns. The title must match exactly: employees are found by "Identificación"
        // in one list and by "Código" in another.
        const int indice = int(c.CmbCampos->Items().indexOf(titulo));
        QVERIFY2(indice >= 0, qPrintable(titulo));
        c.CmbCampos->setCurrentIndex(indice);
        QTest::keyClicks(c.edtBusqueda, buscado);
        // Accepting takes the record the search stopped on, so that record is compared first. The
        // search text can be just a beginning in another case: "pres" must land on "Presidente".
        QCOMPARE(c.CdsTmp.FieldByName(QLatin1String(campo)).AsString(), esperado);
        QVERIFY(c.BtnAceptar->isEnabled());
        c.BtnAceptar->click();
    }

    // Chooses a day in the calendar the date button opens.
    static void elegirDia(const QDate &day)
    {
        // This only arms the answer and returns at once, so it must stand before the click or the
        // ellipsis that opens the calendar. The day is captured by value, because the driver runs
        // after this function has ended.
        whenModal<TZeltaDate>([day](TZeltaDate &d) {
            d.MnthClndrZelta->setSelectedDate(day);
            d.BtnAceptar->click();
        });
    }

    QString grab(QWidget *w, const QString &name)
    {
        // Pictures are taken only if this environment variable names a folder; otherwise an empty
        // path is returned and nothing is drawn or saved, so a normal run does not depend on it.
        const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return QString();
        // Lets pending layout and paint events finish, so the picture shows the state the test has
        // just reached.
        QCoreApplication::processEvents();
        const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
        w->grab().save(path);
        return path;
    }

    // Opens the company's unions and moves to the demo union.
    void abrirUniones()
    {
        // The screen starts with no unions listed, so tests that need rows run the query first.
        // Union 1 then becomes the current one, and the detail lists and the lookup texts expected
        // by the tests depend on that: they contain RMT_SIND = 1.
        form().DBQbe1->Kquery(QString());
        QVERIFY(dtm().QryBpSindi.Locate(QStringLiteral("RMT_SIND"), Variant(1)));
    }

private slots:
    void initTestCase()
    {
        // Only the PostgreSQL run can be skipped, and it is decided before anything is created. A
        // skip in initTestCase keeps the test functions from running, so none of them meets a form
        // that was never loaded.
        if (m_pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        // Comes before the load, because the module connects to the database while it starts.
        m_demo = std::make_unique<DemoDatabase>(m_pg, QStringLiteral("zt_frmbpsindi"));
        // The computer name ends up in the audit row of a deleted union. The last check of
        // userKeepsAUnionEndToEnd expects this very text in EQU_LOGB, so both have to change
        // together.
        qputenv("COMPUTERNAME", "EQUIPO-SINDICATOS");
        // The termination flag, the session values and the format settings belong to the process
        // and not to the form. They are reset before the load so the screen starts from known
        // values; the period dates typed later as 2024-01-01 depend on the format.
        Application().clearTermination();
        ClearSessionValues();
        ResetFormatSettings();

        const TLoadArguments a = DemoLogin::ScreenArguments();
        const quintptr window = Module::Load(a);
        QVERIFY(window != 0);
        QVERIFY(Module::DtmBpSindi());
        QVERIFY(qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()));
        QVERIFY(qobject_cast<TCaptura *>(Module::Captura()));

        // The checking connection follows the same engine choice as the demo database, so that
        // both sides look at the same data.
        m_check = m_pg ? Database::openPostgres(m_demo->url()) : Database::openEmbedded();
        QVERIFY(m_check.isOpen());
        form().resize(1150, 720);
        // The window must be on the screen before tests ask for visibility, cell rectangles or
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }

    void cleanupTestCase()
    {
        // The order matters: the module goes first because its datasets use the database, then the
        // test's connection, and the demo database last. The connection is closed only if it was
        // opened, since a skipped or failed setup may have stopped before that.
        Module::Unload();
        QVERIFY(!Module::FrmBpSindi());
        if (m_check.isOpen())
            Database::close(m_check);
        m_demo.reset();
    }

    void cleanup()
    {
        // Runs after each test and after each row of a data table. A test that stops at a failed
        // check may leave the union being edited, and since the form is shared, the next test
        // would start in that state. Detail datasets are cancelled by the tests that edit them.
        TDataSet &sindi = dtm().QryBpSindi;
        if (sindi.Active() && (sindi.State() == dsEdit || sindi.State() == dsInsert))
            sindi.Cancel();
    }

    // --- start-up -----------------------------------------------------------------------

    void loadStartsTheScreenOnTheUnionsData()
    {
        TFrmBpSindi &f = form();
        QVERIFY(f.isVisible());
        QVERIFY(!Application().Terminated());
        QCOMPARE(f.windowTitle(), QStringLiteral("GESTION ADMON. REC. HUMANOS - Bienestar de Personal - Sindicatos"));
        QCOMPARE(gStCodModulo, QStringLiteral("ZAzOredo"));
        QCOMPARE(f.pnlPrograma->text(), QStringLiteral("ZAzOredo"));
        QCOMPARE(f.gStCodUsua, QStringLiteral("ADMIN"));
        QCOMPARE(f.ZNotas1->Usuario, QStringLiteral("ADMIN"));
        QCOMPARE(f.dtsFrm.DataSet(), &dtm().QryBpSindi);
        QCOMPARE(f.DBQbe1->Dataset(), &dtm().QryBpSindi);
        QCOMPARE(dtm().RemoteServer(), &f.DCOMCnction);
        QVERIFY(f.DCOMCnction.Connected());
        // The first opening is empty, with the company filter.
        QVERIFY(dtm().QryBpSindi.Active());
        // Holds only while no test has queried the unions, so this test has to stay ahead of those
        // that call abrirUniones.
        QCOMPARE(dtm().QryBpSindi.RecordCount(), 0);
        QVERIFY2(dtm().QryBpSindi.CommandText().contains(QStringLiteral("COD_EMPR = 1")),
                 qPrintable(dtm().QryBpSindi.CommandText()));
        // The capture dialog serves the lookup buttons.
        QCOMPARE(CaptureService::Current(), static_cast<ICaptureService *>(qobject_cast<TCaptura *>(Module::Captura())));

        // The titles are compared with their access key marks and in order.
        // menuAccessKeysComeFirst uses both facts: page 0 is its starting point, and "&Asociados"
        // shares a key with a menu.
        QStringList tabs;
        for (int i = 0; i < f.PageControl1->count(); ++i)
            tabs << f.PageControl1->tabText(i);
        QCOMPARE(tabs, QStringList({"&Objetivos y Logo", "&Regionales", "&Cargos", "&Asociados", "&Vigencias"}));
        QCOMPARE(f.PageControl2->tabText(0), QStringLiteral("Directivos &Nacionales"));
        QCOMPARE(f.PageControl2->tabText(1), QStringLiteral("Directivos &Regionales"));
        QVERIFY(f.ScBFrm->isVisible());
        // isVisible is also false for a widget on a page that is not shown, while isHidden is true
        // only if the widget itself was hidden. The grid of periods sits on a page behind the
        // first one, so the next line has to ask isHidden to learn something about the grid.
        QVERIFY(!f.PnlProgres->isVisible());
        QVERIFY(f.DBGrid7->isHidden());

        // Navigators: post and cancel for the objectives, delete, post and
        // cancel for the logo, the full set elsewhere.
        QCOMPARE(f.ZNvgObjetivos->VisibleButtons(), NavButton(nbPost) | NavButton(nbCancel));
        QCOMPARE(f.ZNvgLogo->VisibleButtons(), NavButton(nbDelete) | NavButton(nbPost) | NavButton(nbCancel));
        for (TZNavegador *n : {f.ZNvgRegionales, f.ZNvgSeccionales, f.ZNvgCargos, f.ZNvgAsociados, f.ZNvgVigencias,
                               f.ZNvgNacionales, f.ZNvgDirRegionales})
            QCOMPARE(n->VisibleButtons(), nbsFull);

        // Every lookup button runs on the form's connection; only the members'
        // list opens the query by example first.
        QCOMPARE(f.LookupButtons().size(), 14);
        for (TZPField *b : f.LookupButtons()) {
            QCOMPARE(b->Servidor(), static_cast<TCustomRemoteServer *>(&f.DCOMCnction));
            QCOMPARE(b->DataBaseName(), QStringLiteral("DBZelta"));
            QCOMPARE(b->Tag, b == f.ZPField1 ? 1 : 0);
        }
    }

    // --- the lists of the lookup buttons ---------------------------------------------------

    void lookupListsRunOnTheServer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("destino");
        QTest::addColumn<QString>("sql");   // the lines joined by "|"

        // Texts used by several buttons are written once. The company and union numbers stand in
        // them as literals, so they match only with company 1 open and union 1 current, the state
        // abrirUniones leaves.
        const QString activos = QStringLiteral(
            "SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, A.COD_INTE|FROM BI_EMPLE A, NM_CONTR B |WHERE "
            "A.COD_EMPR = B.COD_EMPR|  AND A.COD_EMPL = B.COD_EMPL|  AND A.COD_EMPR = 1|  AND B.IND_ACTI = 'A'");
        const QString nodos = QStringLiteral(
            "SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, B.NOM_NIVE|FROM GN_ANIVE A, GN_NIVEL B, GN_INFSC C|WHERE "
            "A.COD_EMPR = B.COD_EMPR|  AND A.COD_ARBO = B.COD_ARBO|  AND A.IDE_ARBO = B.IDE_ARBO|  AND A.NUM_NIVE = "
            "B.NUM_NIVE|  AND A.COD_NIVE = B.COD_NIVE|  AND A.IDE_NIVE = B.IDE_NIVE|  AND B.COD_EMPR = C.COD_EMPR|  "
            "AND B.COD_ARBO = C.COD_ARBO|  AND B.IDE_ARBO = C.IDE_ARBO|  AND B.NUM_NIVE = C.NUM_NIVE|  AND "
            "B.COD_NIVE = C.COD_NIVE|  AND A.COD_EMPR = 1");
        const QString asociados = QStringLiteral(
            "SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL|FROM BI_EMPLE A, BP_SINDA B|WHERE A.COD_EMPR = B.COD_EMPR|  AND "
            "A.COD_EMPL = B.COD_EMPL|  AND A.COD_EMPR = 1");
        const QString regionales =
            QStringLiteral("SELECT RMT_REGI, NOM_REGI|FROM BP_SINDR|WHERE COD_EMPR = 1|  AND RMT_SIND = 1");
        const QString cargos =
            QStringLiteral("SELECT RMT_CARG, NOM_CARG|FROM BP_SINDC|WHERE COD_EMPR = 1|  AND RMT_SIND = 1");
        // Lists of columns to take and of fields to fill, paired by position. The tree lists show
        // the case where names differ: RMT_ANIV of the chosen node is stored in RMT_NIVE.
        const QStringList codEmpl{"COD_EMPL"}, autEmpl{"AUT_EMPL"}, nodo{"COD_ARBO", "IDE_ARBO", "RMT_ANIV"},
            nodoDestino{"COD_ARBO", "IDE_ARBO", "RMT_NIVE"}, regi{"RMT_REGI"}, carg{"RMT_CARG"};

        QTest::newRow("ZPFNmTmarc") << "ZPFNmTmarc" << "QryBpSindi" << "Entidades"
                                    << QStringList{"TIP_ENTI", "COD_ENTI"} << QStringList{"TIP_ENTI", "COD_ENTI"}
                                    << "SELECT TIP_ENTI, COD_ENTI, NOM_ENTI, OBS_ERVA FROM NM_ENTID WHERE COD_EMPR = 1 "
                                       "  AND TIP_ENTI IN ('SIN')   AND COD_SUCU = 0";
        QTest::newRow("ZPFldCOD_EMPL") << "ZPFldCOD_EMPL" << "QryBpSindi" << "Empleados Activos" << codEmpl << codEmpl
                                       << activos;
        QTest::newRow("ZPFldAUT_EMPL") << "ZPFldAUT_EMPL" << "QryBpSindi" << "Empleados Activos" << codEmpl << autEmpl
                                       << activos;
        QTest::newRow("ZPField10") << "ZPField10" << "QryBpSindr" << "Empleados Activos" << codEmpl << codEmpl
                                   << activos;
        QTest::newRow("ZPField11") << "ZPField11" << "QryBpSindr" << "Empleados Activos" << codEmpl << autEmpl
                                   << activos;
        QTest::newRow("ZPField9") << "ZPField9" << "QryBpSinds" << "Empleados Activos" << nodo << nodoDestino << nodos;
        // The only list that joins the members' accounts. It shows employees with an active
        // contract and an account for entity 1, which is why its text also depends on the current
        // union's entity.
        QTest::newRow("ZPField1")
            << "ZPField1" << "QryBpSinda" << "Empleados Activos" << QStringList{"COD_EMPL", "NRO_CONT"}
            << QStringList{"COD_EMPL", "NRO_CONT"}
            << QStringLiteral(
                   "SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, C.NOM_CARG, B.FEC_INGR|FROM BI_EMPLE A, "
                   "NM_CUENT D, NM_CONTR B |  LEFT OUTER JOIN BI_CARGO C|    ON (B.COD_EMPR = C.COD_EMPR|    AND "
                   "B.COD_CARG = C.COD_CARG)|WHERE A.COD_EMPR = B.COD_EMPR|  AND A.COD_EMPL = B.COD_EMPL|  AND "
                   "B.COD_EMPR = D.COD_EMPR |  AND B.COD_EMPL = D.COD_EMPL |  AND B.NRO_CONT = D.NRO_CONT |  AND "
                   "A.COD_EMPR = 1|  AND B.IND_ACTI = 'A'|  AND D.TIP_ENTI IN ('SIN', 'COR', 'CPS', 'CPP', 'INT') |  "
                   "AND D.COD_ENTI = 1");
        QTest::newRow("ZPField2") << "ZPField2" << "QryBpSinda" << "Regional o Seccional" << regi << regi << regionales;
        QTest::newRow("ZPField8") << "ZPField8" << "QryBpSinda" << "Empleados Activos" << nodo << nodoDestino << nodos;
        QTest::newRow("ZPField3") << "ZPField3" << "QryBpSindn" << "Asociados" << codEmpl << codEmpl << asociados;
        QTest::newRow("ZPField4") << "ZPField4" << "QryBpSindn" << "Cargos" << carg << carg << cargos;
        QTest::newRow("ZPField5") << "ZPField5" << "QryBpSinde" << "Asociados" << codEmpl << codEmpl << asociados;
        QTest::newRow("ZPField6") << "ZPField6" << "QryBpSinde" << "Cargos" << carg << carg << cargos;
        QTest::newRow("ZPField7") << "ZPField7" << "QryBpSinde" << "Regionales" << regi << regi << regionales;
    }
    void lookupListsRunOnTheServer()
    {
        QFETCH(QString, button);
        QFETCH(QString, dataSet);
        QFETCH(QString, titulo);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, destino);
        QFETCH(QString, sql);
        abrirUniones();
        auto *b = form().findChild<TZPField *>(button);
        QVERIFY(b);

        RecordingCapture recorder;
        CaptureService::Register(&recorder);
        b->Click();
        // The real dialog is put back before the first check. The recorder lives on this
        // function's stack and a failed check returns at once, which would otherwise leave the
        // service pointing at an object that no longer exists.
        CaptureService::Register(qobject_cast<TCaptura *>(Module::Captura()));
        QCOMPARE(recorder.picks.size(), 1);
        const RecordingCapture::Pick &p = recorder.picks[0];
        QCOMPARE(p.button, button);
        QCOMPARE(p.dataSet, dataSet);
        QCOMPARE(p.titulo, titulo);
        QCOMPARE(p.variables, variables);
        QCOMPARE(p.destino, destino);
        QCOMPARE(p.sql.join(QLatin1Char('|')), sql);

        // The list runs on the server, has a title per column and holds rows
        // for the demo union; the columns taken exist in it.
        const DataPacket packet =
            form().DCOMCnction.AppServer().GetRecords(QStringLiteral("DtsPTemporal"), p.sql.join(QLatin1Char('\n')), {});
        // The titles are matched to the query's columns by position, so a column added to the SQL
        // without a title, or the other way round, is caught here.
        QCOMPARE(int(packet.fields.size()), int(p.titulos.size()));
        QVERIFY2(!packet.rows.empty(), qPrintable(button));
        // Each column the button takes must be part of the result. Names are compared without
        // regard to case, because the engines may return them in different case.
        for (const QString &v : variables) {
            bool found = false;
            for (const FieldDef &d : packet.fields)
                found = found || d.name.compare(v, Qt::CaseInsensitive) == 0;
            QVERIFY2(found, qPrintable(v));
        }
    }

    // --- the ellipsis buttons of the grids ----------------------------------------------------

    void ellipsisClicksItsHiddenButton_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");   // a lookup button, or a date button (ZsFecha...)
        QTest::newRow("associate") << "DBGrid1" << "COD_EMPL" << "ZPField1";
        QTest::newRow("associate's section") << "DBGrid1" << "RMT_NIVE" << "ZPField8";
        QTest::newRow("associate's branch") << "DBGrid1" << "RMT_REGI" << "ZPField2";
        QTest::newRow("founder protection end") << "DBGrid1" << "FFI_FUEF" << "ZsFecha8";
        QTest::newRow("branch validator") << "DBGrid2" << "COD_EMPL" << "ZPField10";
        QTest::newRow("branch authoriser") << "DBGrid2" << "AUT_EMPL" << "ZPField11";
        QTest::newRow("section") << "DBGrid6" << "RMT_NIVE" << "ZPField9";
        QTest::newRow("national director") << "DBGrid3" << "COD_EMPL" << "ZPField3";
        QTest::newRow("national position") << "DBGrid3" << "RMT_CARG" << "ZPField4";
        QTest::newRow("national appointment") << "DBGrid3" << "FEC_NOMB" << "ZsFecha4";
        QTest::newRow("national taking office") << "DBGrid3" << "FEC_POSE" << "ZsFecha5";
        QTest::newRow("regional director") << "DBGrid5" << "COD_EMPL" << "ZPField5";
        QTest::newRow("regional position") << "DBGrid5" << "RMT_CARG" << "ZPField6";
        QTest::newRow("regional branch") << "DBGrid5" << "RMT_REGI" << "ZPField7";
        QTest::newRow("regional appointment") << "DBGrid5" << "FEC_NOMB" << "ZsFecha6";
        QTest::newRow("regional taking office") << "DBGrid5" << "FEC_POSE" << "ZsFecha7";
        QTest::newRow("period start") << "DBGrid7" << "FEC_INIC" << "ZsFecha1";
        QTest::newRow("period end") << "DBGrid7" << "FEC_FINA" << "ZsFecha3";
        QTest::newRow("period number: nothing") << "DBGrid7" << "RMT_VIGE" << "";
    }
    // Checks the path in two steps: first the table that maps a grid and a field to a button, then
    // a real ellipsis click that must reach that button and no other. An empty button name means
    // that the click must do nothing.
    void ellipsisClicksItsHiddenButton()
    {
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(QString, button);
        abrirUniones();
        dtm().QryBpSindv.Last();   // the period with directors of both kinds
        auto *g = form().findChild<TZeltaDBgrid *>(grid);
        QVERIFY(g);
        // The mapping is static and needs no form, so a wrong entry is reported here by name,
        // before dialogs come into play.
        QCOMPARE(TFrmBpSindi::EllipsisDestino(grid, field), button);

        RecordingCapture recorder;
        CaptureService::Register(&recorder);
        auto *fecha = button.startsWith(QLatin1String("ZsFecha")) ? form().findChild<TZsFecha *>(button) : nullptr;
        bool calendario = false;
        if (fecha) {
            // The date is cleared first, and closing the calendar without a choice must leave
            // "Unknown". A date kept from an earlier row of the table would otherwise hide whether
            // the closing changed it.
            fecha->SetFecha(QString());
            whenModal<TZeltaDate>([&](TZeltaDate &d) {
                calendario = true;
                d.BtnCerrar->click();
            });
        }
        ellipsis(g, field.toLatin1().constData());
        CaptureService::Register(qobject_cast<TCaptura *>(Module::Captura()));
        if (button.isEmpty()) {
            QVERIFY(recorder.picks.isEmpty());
        } else if (fecha) {
            QVERIFY(calendario);
            QCOMPARE(fecha->Fecha(), QStringLiteral("Unknown"));
            QVERIFY(recorder.picks.isEmpty());
        } else {
            QCOMPARE(recorder.picks.size(), 1);
            QCOMPARE(recorder.picks[0].button, button);
        }
        // An ellipsis that ends without a choice must not leave a half-started edit behind, so
        // each table dataset is checked. The name in the message tells which one was left open.
        for (TDataSet *ds : dtm().DatasetsDeTabla())
            QVERIFY2(ds->State() != dsEdit && ds->State() != dsInsert, qPrintable(ds->Name()));
    }

    // --- keyboard ------------------------------------------------------------------------------

    // F4 in a grid's cell presses what its ellipsis would: the same table as the mouse's.
    void ellipsisOpensFromTheKeyboard_data() { ellipsisClicksItsHiddenButton_data(); }
    // Differs from the mouse test in where the key goes: F4 is sent to the open cell editor, which
    // has the focus while a user types, and it has to get from there to the grid's button.
    void ellipsisOpensFromTheKeyboard()
    {
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(QString, button);
        abrirUniones();
        dtm().QryBpSindv.Last();
        auto *g = form().findChild<TZeltaDBgrid *>(grid);
        QVERIFY(g);
        const int column = columnOf(g, field.toLatin1().constData());
        QVERIFY(column >= 0);
        g->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(g->window()));
        g->setFocus();
        g->setCurrentIndex(g->model()->index(currentRow(g), column));
        QTest::keyClick(g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));

        RecordingCapture recorder;
        CaptureService::Register(&recorder);
        auto *fecha = button.startsWith(QLatin1String("ZsFecha")) ? form().findChild<TZsFecha *>(button) : nullptr;
        bool calendario = false;
        if (fecha) {
            fecha->SetFecha(QString());
            whenModal<TZeltaDate>([&](TZeltaDate &d) {
                calendario = true;
                QTest::keyClick(&d, Qt::Key_Escape);
            });
        }
        // For a date column this call blocks until the calendar closes, and the Escape armed above
        // closes it. For a lookup column the recorder answers at once.
        QTest::keyClick(editor, Qt::Key_F4);
        CaptureService::Register(qobject_cast<TCaptura *>(Module::Captura()));
        if (button.isEmpty()) {
            QVERIFY(recorder.picks.isEmpty());
            QVERIFY(!calendario);
        } else if (fecha) {
            QVERIFY(calendario);
            QCOMPARE(fecha->Fecha(), QStringLiteral("Unknown"));
        } else {
            QCOMPARE(recorder.picks.size(), 1);
            QCOMPARE(recorder.picks[0].button, button);
        }
        // The cell editor may still be open; Escape closes it without writing its text. An open
        // editor can also have put a dataset into edit state, so here the datasets are cancelled,
        // where the mouse test demands that they are untouched.
        if (QWidget *still = QApplication::focusWidget(); qobject_cast<QLineEdit *>(still))
            QTest::keyClick(still, Qt::Key_Escape);
        for (TDataSet *ds : dtm().DatasetsDeTabla())
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
    }

    // The record panel's lookup and date buttons open from the fields they
    // fill, with F4 or Alt+Down, and their tooltips say so.
    void fieldsOpenTheirButtons_data()
    {
        // Two different fields may lead to one button, as the entity's type and code do. The
        // altDown column spreads the two key combinations over the rows instead of trying both on
        // each field.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("altDown");
        QTest::newRow("entity type") << "DBETIP_ENTI" << "ZPFNmTmarc" << false;
        QTest::newRow("entity code, Alt+Down") << "DBECOD_ENTI" << "ZPFNmTmarc" << true;
        QTest::newRow("national validator") << "DBECOD_EMPL" << "ZPFldCOD_EMPL" << false;
        QTest::newRow("authoriser, Alt+Down") << "DBEAUT_EMPL" << "ZPFldAUT_EMPL" << true;
        QTest::newRow("founding date") << "DBEFEC_CONS" << "ZsFecha2" << false;
        QTest::newRow("period start") << "DBEFEC_INIC" << "ZsFecha1" << true;
        QTest::newRow("period end") << "DBEFEC_FINA" << "ZsFecha3" << false;
    }
    void fieldsOpenTheirButtons()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(bool, altDown);
        abrirUniones();
        auto *edit = form().findChild<QWidget *>(field);
        // Searched as a plain QAbstractButton because the table mixes lookup buttons and date
        // buttons. The cast to TZsFecha further down then decides which of the two outcomes is
        // expected.
        auto *boton = form().findChild<QAbstractButton *>(button);
        QVERIFY(edit);
        QVERIFY(boton);
        QVERIFY2(boton->toolTip().endsWith(QStringLiteral(" (F4 o Alt+Flecha abajo)")), qPrintable(boton->toolTip()));

        RecordingCapture recorder;
        CaptureService::Register(&recorder);
        auto *fecha = qobject_cast<TZsFecha *>(boton);
        bool calendario = false;
        if (fecha) {
            fecha->SetFecha(QString());
            whenModal<TZeltaDate>([&](TZeltaDate &d) {
                calendario = true;
                QTest::keyClick(&d, Qt::Key_Escape);
            });
        }
        form().window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form().window()));
        edit->setFocus();
        if (altDown)
            QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        else
            QTest::keyClick(edit, Qt::Key_F4);
        // Restored before the checks, for the reason that the recorder is a local object and a
        // failed check leaves the function.
        CaptureService::Register(qobject_cast<TCaptura *>(Module::Captura()));
        if (fecha) {
            QVERIFY(calendario);
            QVERIFY(recorder.picks.isEmpty());
        } else {
            QCOMPARE(recorder.picks.size(), 1);
            QCOMPARE(recorder.picks[0].button, button);
        }
        for (TDataSet *ds : dtm().DatasetsDeTabla())
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
    }

    // Every interactive widget of the screen gives a screen reader its name and role.
    void screenSpeaksToAScreenReader()
    {
        abrirUniones();
        const QStringList problems = AccessibilityWalk::Problems(&form());
        // Each problem is printed on its own line and the test fails once at the end, so a single
        // run shows the whole list and not just the first entry.
        for (const QString &p : problems)
            qWarning("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, listed above").arg(problems.size())));
    }

    // The menus' access keys win over the page tabs' ("&Archivo" and
    // "&Asociados" share Alt+A); the record panel's labels carry none.
    void menuAccessKeysComeFirst_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+A") << int(Qt::Key_A) << "Archivo1";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "Edicion1";
    }
    void menuAccessKeysComeFirst()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        TFrmBpSindi &f = form();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Starts with page 0 and the focus inside it, the situation in which a tab could take the
        // key. "&Asociados" is page 3, so if the tabs won Alt+A the index checked below would be 3
        // instead of 0.
        f.PageControl1->setCurrentIndex(0);
        f.PageControl1->currentWidget()->setFocus();
        auto *expected = f.findChild<QMenu *>(menu);
        QVERIFY(expected);
        QTest::keyClick(&f, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(expected->isVisible());
        QCOMPARE(f.PageControl1->currentIndex(), 0);
        // The menu is closed and the test waits until no popup is left, because an open popup
        // would receive the keys of the next row.
        expected->hide();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        const QStringList sinTecla = {QStringLiteral("Entidad"), QStringLiteral("Fecha Constitución"),
                                      QStringLiteral("Fecha Inicial"), QStringLiteral("Fecha Final"),
                                      QStringLiteral("Estado")};
        QStringList vistas;
        // A label is recognised with its access key mark removed but recorded with its text as it
        // is. "&Estado" would be recognised as "Estado" and then differ in the comparison, so a
        // mark that comes back is reported. Only labels with a buddy count, as those are the ones
        // tied to a field.
        for (QLabel *l : f.findChildren<QLabel *>()) {
            QString sinMarca = l->text();
            sinMarca.remove(QLatin1Char('&'));
            if (sinTecla.contains(sinMarca) && l->buddy())
                vistas << l->text();
        }
        // Both lists are sorted, since the order in which child widgets are found says nothing
        // about the screen.
        vistas.sort();
        QStringList esperadas = sinTecla;
        esperadas.sort();
        QCOMPARE(vistas, esperadas);
    }

    // --- messages of the detail datasets -------------------------------------------------------

    // A detail field is named in its messages by its column's title.
    void detailMessagesNameTheColumns()
    {
        abrirUniones();
        SClientDataSet &cargos = dtm().QryBpSindc;
        // The new row is posted empty, so the first required field stops it. If no exception came,
        // requerido would stay empty and the comparison would fail, so the missing refusal is
        // noticed too.
        cargos.Append();
        QString requerido;
        try {
            cargos.Post();
        } catch (const EDatabaseError &e) {
            requerido = e.message();
        }
        // A refused post leaves the row in insert state. It is cancelled before the text is
        // compared, so that a failed comparison does not pass the open row on to the next test.
        if (cargos.State() != dsBrowse)
            cargos.Cancel();
        QCOMPARE(requerido, QStringLiteral("QryBpSindc: El campo \"Nombre Cargo\" es obligatorio: escriba un valor."));

        SClientDataSet &vigencias = dtm().QryBpSindv;
        QVERIFY(vigencias.RecordCount() > 0);
        vigencias.Edit();
        QString fecha;
        try {
            // February has no day 31, so the text has the form of a date but cannot be converted.
            // It is refused when the field is set, with EConvertError, and no post is needed.
            vigencias.FieldByName(QStringLiteral("FEC_INIC")).SetText(QStringLiteral("31/02/2020"));
        } catch (const EConvertError &e) {
            fecha = e.message();
        }
        vigencias.Cancel();
        QVERIFY2(fecha.startsWith(QStringLiteral("\"31/02/2020\" no es una fecha válida para el campo \"Fecha "
                                                  "Inicial\": escríbala como ")),
                 qPrintable(fecha));
    }

    // --- a director the database refuses -------------------------------------------------------

    // A new national director the database refuses, told in the reconcile
    // dialog in Spanish: the reason names the field by its label, the
    // fields are listed by their labels, and the user gives up on the row.
    void refusedDirectorIsToldInSpanish_data()
    {
        // With false, the row gets just the employee and the position, and the message must name
        // the missing appointment date. With true, all the values are present but the employee and
        // position repeat an existing director, so the refusal comes from the key.
        QTest::addColumn<bool>("complete");   // all the required values, the key of an existing director
        QTest::addColumn<QString>("reason");
        QTest::newRow("appointment date missing")
            << false << "Falta el valor de Fecha Nombramiento: escríbalo y guarde de nuevo.";
        QTest::newRow("same employee in the same position")
            << true << "Ya existe un registro con la misma clave (Código Empleado %1, Código Cargo %2): cambie esos "
                       "valores y guarde de nuevo.";
    }
    void refusedDirectorIsToldInSpanish()
    {
        QFETCH(bool, complete);
        QFETCH(QString, reason);
        abrirUniones();
        TFrmBpSindi &f = form();
        SClientDataSet &directores = dtm().QryBpSindn;
        f.PageControl1->setCurrentWidget(f.TabSheet2);
        f.PageControl2->setCurrentWidget(f.TSNacionales);
        QVERIFY(directores.RecordCount() > 0);
        // The first director supplies the key that is going to be repeated. Its values are read
        // from the data and put into the expected message as %1 and %2, so the test does not
        // depend on which director the demo lists first.
        directores.First();
        const Variant empleado = value(directores, "COD_EMPL");
        const Variant cargo = value(directores, "RMT_CARG");
        const int filas = directores.RecordCount();
        if (complete)
            reason = reason.arg(empleado.toString(), cargo.toString());

        // The dialog is installed just for the post and taken out right after it, before the
        // checks, since a failed check would leave the function with the dialog still installed.
        ReconcileDialog::install(std::make_shared<TQtReconcileDialog>());
        f.ZNvgNacionales->BtnClick(nbInsert);
        directores.FieldByName(QStringLiteral("COD_EMPL")).SetValue(empleado);
        directores.FieldByName(QStringLiteral("RMT_CARG")).SetValue(cargo);
        if (complete) {
            directores.FieldByName(QStringLiteral("FEC_NOMB")).SetValue(Variant(QDateTime(QDate(2024, 1, 2), QTime())));
            directores.FieldByName(QStringLiteral("RES_NOMB")).SetValue(Variant("Acta 1"));
            directores.FieldByName(QStringLiteral("FEC_POSE")).SetValue(Variant(QDateTime(QDate(2024, 1, 3), QTime())));
            directores.FieldByName(QStringLiteral("RES_POSE")).SetValue(Variant("Res. 1"));
        }
        // The driver copies what it sees into these variables and the checks follow once the
        // dialog is closed. A failed check inside the driver would leave only the driver, before
        // the option that gives up the row was chosen.
        QString caption, kind, motivo, instruccion, pregunta, campo, columna;
        QStringList titulos, opciones, botones;
        bool visto = false;
        whenModal<TReconcileErrorForm>([&](TReconcileErrorForm &d) {
            visto = true;
            caption = d.windowTitle();
            kind = d.findChild<QLabel *>(QStringLiteral("UpdateType"))->text();
            motivo = d.findChild<QPlainTextEdit *>(QStringLiteral("ErrorMsg"))->toPlainText();
            instruccion = d.findChild<QLabel *>(QStringLiteral("Instruction"))->text();
            pregunta = d.findChild<QGroupBox *>(QStringLiteral("ActionGroup"))->title();
            auto *valores = d.findChild<QTableWidget *>(QStringLiteral("UpdateData"));
            for (int c = 0; c < valores->columnCount(); ++c)
                titulos << valores->horizontalHeaderItem(c)->text();
            // The value table shows the field's label, and its tooltip holds the column name. The
            // row is found by the column name, so the label can be checked as a result.
            for (int r = 0; r < valores->rowCount(); ++r)
                if (valores->item(r, 0)->toolTip() == QLatin1String("FEC_NOMB")) {
                    campo = valores->item(r, 0)->text();
                    columna = valores->item(r, 0)->toolTip();
                }
            for (QRadioButton *b : d.findChildren<QRadioButton *>())
                opciones << b->text();
            auto *caja = d.findChild<QDialogButtonBox *>(QStringLiteral("Buttons"));
            for (QAbstractButton *b : caja->buttons())
                botones << b->text();
            // One picture is enough: it is taken for the missing date on the embedded engine, so
            // the other runs do not write over the same file.
            if (!complete && !m_pg) {
                const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
                if (!dir.isEmpty())
                    d.grab().save(QDir(dir).filePath(QStringLiteral("reconcile-director-refused-dialog.png")));
            }
            // Picks the option that gives up the row and confirms it with OK. The dialog's own
            // Cancel button is a different control, so the choice goes through the radio button.
            d.findChild<QRadioButton *>(QStringLiteral("rbCancel"))->click();
            caja->button(QDialogButtonBox::Ok)->click();
        });
        f.ZNvgNacionales->BtnClick(nbPost);
        ReconcileDialog::install(nullptr);

        QVERIFY(visto);
        QCOMPARE(caption, QStringLiteral("Update Error"));
        QCOMPARE(kind, QStringLiteral("Tipo de cambio: Nuevo registro"));
        QCOMPARE(motivo, reason);
        QVERIFY2(instruccion.contains(QStringLiteral("guárdelo de nuevo, o escoja Cancelar")), qPrintable(instruccion));
        QCOMPARE(pregunta, QStringLiteral("¿Qué desea hacer?"));
        QCOMPARE(titulos, QStringList({QStringLiteral("Campo"), QStringLiteral("Valor nuevo"),
                                       QStringLiteral("Valor original")}));
        QCOMPARE(campo, QStringLiteral("Fecha Nombramiento"));
        QCOMPARE(columna, QStringLiteral("FEC_NOMB"));
        QCOMPARE(opciones, QStringList({QStringLiteral("&Omitir"), QStringLiteral("&Cancelar"), QStringLiteral("Co&rregir"),
                                        QStringLiteral("Ac&tualizar"), QStringLiteral("Co&mbinar")}));
        // The platform's style decides the order of the buttons in a dialog button box, so they
        // are compared sorted.
        botones.sort();
        QCOMPARE(botones, QStringList({QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
        // Cancelled: the row is gone from the screen and was never stored.
        QCOMPARE(directores.State(), dsBrowse);
        // The count returns to the value taken before the insert, so the refused row has left the
        // screen's dataset. The SQL below then checks the table for the text the complete row
        // carried.
        QCOMPARE(directores.RecordCount(), filas);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                      "RES_NOMB = 'Acta 1'")),
                 0);
    }

    // --- loading associates -----------------------------------------------------------------

    void refusedLoadShowsTheServersMessage()
    {
        abrirUniones();
        TFrmBpSindi &f = form();
        const int antes = dtm().QryBpSinda.RecordCount();
        QVERIFY(antes > 0);
        // A user without the company: the server refuses and says why.
        const QString empresa = gStEmpresa;
        // The company is a global value, so it is changed just around the click and put back
        // before the checks. A failed check in between would leave the tests that follow working
        // for company 7.
        gStEmpresa = QStringLiteral("7");
        ScopedScriptedPrompt prompt;
        // The expected message is announced before the click, as the prompt is asked while the
        // click is still running.
        prompt->expectMessage(mbOK, QStringLiteral("Cli: "));
        f.BtnCargarAsociados->click();
        gStEmpresa = empresa;
        QCOMPARE(prompt->records().size(), 1);
        QCOMPARE(prompt->last().text, QStringLiteral("Cli: El usuario ADMIN no tiene acceso a la empresa 7"));
        QCOMPARE(prompt->last().type, TMsgDlgType::Error);
        // A refused load must leave the list as it was, and the progress panel must be hidden
        // again on the error path as well as after a normal end.
        QCOMPARE(dtm().QryBpSinda.RecordCount(), antes);
        QVERIFY(f.PnlProgres->isHidden());
        // An error on the client side is shown the same way.
        gStEmpresa = QStringLiteral("x");
        prompt->expectMessage(mbOK, QStringLiteral("Cli: "));
        f.BtnCargarAsociados->click();
        gStEmpresa = empresa;
        // The prompt keeps its records through the test, so the second error makes two in all. It
        // also shows that the first failure did not disable the button.
        QCOMPARE(prompt->records().size(), 2);
        QCOMPARE(prompt->last().type, TMsgDlgType::Error);
        QVERIFY(f.PnlProgres->isHidden());
    }

    // --- the whole screen, as a user works it -------------------------------------------------

    void userKeepsAUnionEndToEnd();

    // --- notes ---------------------------------------------------------------------------------

    void notesButtonsShowTheNotesOfTheUnionAndTheScreen();
};

// The record's notes button looks again whenever the union moves or is
// posted; the master form's button shows the screen's notes.
inline void FrmBpSindiTests::notesButtonsShowTheNotesOfTheUnionAndTheScreen()
{
    TFrmBpSindi &f = form();
    TDtmBpSindi &d = dtm();
    ScopedScriptedPrompt prompt;
    // The demo's generic note of the screen.
    QVERIFY(f.NotasZelta->MuestraNotas());
    QCOMPARE(f.NotasZelta->Forma, QStringLiteral("FrmBpSindi"));
    QCOMPARE(f.ZNotas1->Forma, QStringLiteral("FrmBpSindi"));
    QCOMPARE(f.ZNotas1->Campo, QStringLiteral("RMT_SIND"));
    QCOMPARE(f.ZNotas1->DataSet(), static_cast<TDataSet *>(&d.QryBpSindi));
    abrirUniones();
    QVERIFY(f.ZNotas1->MuestraNotas());
    grab(&f, QStringLiteral("sindicatos-notas-con-notas"));
    grab(f.PnlSindicato, QStringLiteral("sindicatos-notas-con-notas-panel"));

    // The union's note, opened from the button.
    int notas = -1;
    // Filled in by the driver. The count starts at -1, so a dialog that never opened cannot be
    // mistaken for one that showed no notes.
    QString titulo;
    whenModal<TFrmNotas>([&](TFrmNotas &n) {
        notas = n.QryGnNotas.RecordCount();
        titulo = n.windowTitle();
        // Closed with reject, so that looking at the notes changes nothing.
        n.reject();
    });
    f.ZNotas1->click();
    QCOMPARE(notas, 1);
    QCOMPARE(titulo, f.ZNotas1->TituloForma + QStringLiteral("-") +
                         d.QryBpSindi.FieldByName(QStringLiteral("RMT_SIND")).DisplayLabel() + QStringLiteral("-1"));

    // The note moves to another union: posting the union looks again.
    sql(QStringLiteral("UPDATE GN_NOTAS SET CON_CAMP = '1001' WHERE FOR_NOTA = 'FrmBpSindi' AND CAM_NOTA = 'RMT_SIND' "
                       "AND CON_CAMP = '1'"));
    // The SQL changed the table behind the screen's back, and the button still shows its earlier
    // answer. This fixes the rule that it looks again on a move or a post and does not follow the
    // table by itself.
    QVERIFY(f.ZNotas1->MuestraNotas());
    // Edit and Post without a change in between: the post alone has to trigger the new look. The
    // note now belongs to union 1001, so none is left for union 1.
    d.QryBpSindi.Edit();
    d.QryBpSindi.Post();
    QVERIFY(!f.ZNotas1->MuestraNotas());
    grab(&f, QStringLiteral("sindicatos-notas-sin-notas"));
    grab(f.PnlSindicato, QStringLiteral("sindicatos-notas-sin-notas-panel"));
    sql(QStringLiteral("UPDATE GN_NOTAS SET CON_CAMP = '1' WHERE FOR_NOTA = 'FrmBpSindi' AND CON_CAMP = '1001'"));
    // With the note given back to union 1, a move makes the button look again. The check relies on
    // union 1 being the first row of the list.
    d.QryBpSindi.First();
    QVERIFY(f.ZNotas1->MuestraNotas());
}

// A user inserts a union and everything around it, then deletes it.
inline void FrmBpSindiTests::userKeepsAUnionEndToEnd()
{
    TFrmBpSindi &f = form();
    TDtmBpSindi &d = dtm();
    ScopedScriptedPrompt prompt;
    abrirUniones();
    QString shot = grab(&f, QStringLiteral("sindicatos-inicio"));

    // What the test will pick, found with plain SQL.
    QSqlQuery activos = sql(QStringLiteral(
        "SELECT A.COD_EMPL FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL "
        "AND A.COD_EMPR = 1 AND B.IND_ACTI = 'A' ORDER BY A.COD_EMPL"));
    QVERIFY(activos.next());
    const double valida = activos.value(0).toDouble();
    QVERIFY(activos.next());
    const double autoriza = activos.value(0).toDouble();
    // Assigning an empty query releases the statement. An unfinished SELECT can hold a read lock
    // on SQLite and get in the way of the screen's own writes; the query for the section is
    // released for the same reason.
    activos = QSqlQuery();
    // MIN over no rows gives NULL, which becomes 0, and the check below stops the test there. The
    // employee needs an account with entity SIN 1, the one chosen for the new union, or the
    // members' list would not offer it.
    const double miembro = scalar(QStringLiteral(
        "SELECT MIN(B.COD_EMPL) FROM NM_CUENT D, NM_CONTR B WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = "
        "D.COD_EMPL AND B.NRO_CONT = D.NRO_CONT AND B.COD_EMPR = 1 AND B.IND_ACTI = 'A' AND D.TIP_ENTI = 'SIN' AND "
        "D.COD_ENTI = 1")).toDouble();
    QVERIFY(miembro > 0);
    // The section: the node that holds most associates of the demo union.
    QSqlQuery nodo = sql(QStringLiteral("SELECT COD_ARBO, IDE_ARBO, RMT_NIVE, COUNT(*) FROM BP_SINDA WHERE COD_EMPR = 1 "
                                        "AND RMT_SIND = 1 GROUP BY COD_ARBO, IDE_ARBO, RMT_NIVE ORDER BY 4 DESC"));
    // The rows are sorted by their count, largest first, so the first one is the node with most
    // associates. A section with many people makes it likely that the load further down has
    // somebody to add.
    QVERIFY(nodo.next());
    const int arbol = nodo.value(0).toInt();
    const QString ideArbol = nodo.value(1).toString().trimmed();
    const int seccion = nodo.value(2).toInt();
    nodo = QSqlQuery();
    // The number the screen is expected to give the new union: if the highest in company 1 is 4,
    // the new one must be 5. Branches, positions and periods are expected to follow the same rule
    // within the union.
    const int numero = count(QStringLiteral("SELECT MAX(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1")) + 1;
    // A ready tail for the queries below. It starts with a blank because it is appended directly
    // to a table name, and further conditions are appended to it in turn.
    const QString enSindicato = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(numero);
    const int regional =
        count(QStringLiteral("SELECT MAX(RMT_REGI) FROM BP_SINDR WHERE RMT_SIND = %1").arg(numero)) + 1;
    const int cargo = count(QStringLiteral("SELECT MAX(RMT_CARG) FROM BP_SINDC WHERE RMT_SIND = %1").arg(numero)) + 1;
    const int vigencia =
        count(QStringLiteral("SELECT MAX(RMT_VIGE) FROM BP_SINDV WHERE RMT_SIND = %1").arg(numero)) + 1;
    // The stored change time must not be earlier than this. The five seconds allow for a time
    // stored with less precision: a test started at 10:00:10 accepts stamps from 10:00:05 on.
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(-5);

    // --- the union's header -----------------------------------------------------------------
    f.ZNvgdrFrm->BtnClick(nbInsert);
    QCOMPARE(d.QryBpSindi.State(), dsInsert);
    QString nombreEntidad;
    whenModal<TCaptura>([&](TCaptura &c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Entidades"));
        // One entity is expected in the list, so the test can accept the current row without
        // searching. Its name is kept to compare it with the one the form shows after the pick.
        QCOMPARE(c.CdsTmp.RecordCount(), 1);
        nombreEntidad = c.CdsTmp.FieldByName(QStringLiteral("NOM_ENTI")).AsString();
        shot = grab(&c, QStringLiteral("sindicatos-captura"));
        c.BtnAceptar->click();
    });
    QTest::mouseClick(f.ZPFNmTmarc, Qt::LeftButton);
    QCOMPARE(text(d.QryBpSindi, "TIP_ENTI"), QStringLiteral("SIN"));
    QCOMPARE(value(d.QryBpSindi, "COD_ENTI").toInt(), 1);
    QVERIFY(!nombreEntidad.isEmpty());
    QCOMPARE(f.DtfNmbEntid->text(), nombreEntidad);
    QCOMPARE(f.DBETIP_ENTI->text(), QStringLiteral("SIN"));

    // Arms the calendar; the click on the next line opens it and returns when the day has been
    // accepted.
    elegirDia(QDate(2015, 6, 20));
    QTest::mouseClick(f.ZsFecha2, Qt::LeftButton);
    QCOMPARE(value(d.QryBpSindi, "FEC_CONS").toDateTime().date(), QDate(2015, 6, 20));

    f.PageControl1->setCurrentWidget(f.TSObjetivo);
    typeIn(f.DBERES_CREA, QStringLiteral("res. 123 de 2015"));
    // The edit turns letters into capitals while they are typed, so the stored value and the audit
    // text at the end of the test are in capitals too. Text typed into the grids, such as
    // "Regional Andina", keeps its case.
    QCOMPARE(f.DBERES_CREA->text(), QStringLiteral("RES. 123 DE 2015"));
    typeIn(f.DBEAUT_FUNC, QStringLiteral("aut-77"));
    whenModal<TCaptura>([&](TCaptura &c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Empleados Activos"));
        elegir(c, QStringLiteral("Identificación"), FloatToStr(valida), "COD_EMPL", FloatToStr(valida));
    });
    QTest::mouseClick(f.ZPFldCOD_EMPL, Qt::LeftButton);
    QCOMPARE(value(d.QryBpSindi, "COD_EMPL").toDouble(), valida);
    QVERIFY(!f.DtfNmbEmple->text().isEmpty());
    // The authoriser by value, taken with a double click on its row.
    whenModal<TCaptura>([&](TCaptura &c) {
        // The other way through the capture dialog: a value in its own box and a button that runs
        // the search, where elegir uses the incremental search.
        c.CmbCampos->setCurrentIndex(0);
        c.edtValor->setText(FloatToStr(autoriza));
        c.SpeedButton1->click();
        QCOMPARE(c.CdsTmp.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), autoriza);
        // The click point is taken from the grid after the search, since the result may have moved
        // the current row. It goes to the viewport, which is the widget that receives mouse events
        // in a Qt item view.
        const QRect cell = c.DBGrid1->visualRect(c.DBGrid1->currentIndex());
        QTest::mouseDClick(c.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    });
    QTest::mouseClick(f.ZPFldAUT_EMPL, Qt::LeftButton);
    QCOMPARE(value(d.QryBpSindi, "AUT_EMPL").toDouble(), autoriza);

    const QString objetivos = QStringLiteral("Defender los derechos y la formación de los trabajadores.");
    f.DBMSIN_OBJE->setFocus();
    teclear(f.DBMSIN_OBJE, objetivos);
    // The first key must start the detail row by itself, although the union it belongs to has not
    // been posted and has no number yet.
    QCOMPARE(d.QryBpSindo.State(), dsInsert);
    // Small and not square on purpose of the check: 12 by 8 read back from the database shows that
    // width and height kept their places and that the stored bytes are a readable image.
    QImage logo(12, 8, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    QApplication::clipboard()->setImage(logo);
    f.DBISIN_LOGO->setFocus();
    QTest::keyClick(f.DBISIN_LOGO, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(d.QryBpSindl.State(), dsInsert);
    shot = grab(&f, QStringLiteral("sindicatos-objetivos"));

    // One post on the union has to store its objectives and its logo as well. The queries below
    // look for both rows under the number the union has just received.
    f.ZNvgdrFrm->BtnClick(nbPost);
    QCOMPARE(d.QryBpSindi.State(), dsBrowse);
    QCOMPARE(value(d.QryBpSindi, "RMT_SIND").toInt(), numero);
    {
        QSqlQuery q = sql(QStringLiteral("SELECT TIP_ENTI, COD_ENTI, FEC_CONS, RES_CREA, AUT_FUNC, COD_EMPL, AUT_EMPL, "
                                         "ACT_USUA, ACT_ESTA, ACT_HORA, CAS_CONT, DIR_SIND, CIU_SIND FROM BP_SINDI")
                          + enSindicato);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("SIN"));
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(fecha(q.value(2)).date(), QDate(2015, 6, 20));
        QCOMPARE(q.value(3).toString(), QStringLiteral("RES. 123 DE 2015"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("AUT-77"));
        QCOMPARE(q.value(5).toDouble(), valida);
        QCOMPARE(q.value(6).toDouble(), autoriza);
        QCOMPARE(q.value(7).toString().trimmed(), QStringLiteral("ADMIN"));
        QCOMPARE(q.value(8).toString().trimmed(), QStringLiteral("A"));
        QVERIFY(fecha(q.value(9)) >= inicio);
        // Columns the user did not fill must be stored as NULL and not as zero or empty text.
        for (int i = 10; i <= 12; ++i)
            QVERIFY(q.value(i).isNull());
        QVERIFY(!q.next());
        q = sql(QStringLiteral("SELECT SIN_OBJE, ACT_USUA, ACT_ESTA FROM BP_SINDO") + enSindicato);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), objetivos);
        QCOMPARE(q.value(1).toString().trimmed(), QStringLiteral("ADMIN"));
        QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("A"));
        q = sql(QStringLiteral("SELECT SIN_LOGO FROM BP_SINDL") + enSindicato);
        QVERIFY(q.next());
        QCOMPARE(QImage::fromData(q.value(0).toByteArray()).size(), QSize(12, 8));
    }

    // --- a branch with a section -------------------------------------------------------------
    f.PageControl1->setCurrentWidget(f.TabSheet4);
    f.ZNvgRegionales->BtnClick(nbInsert);
    typeIn(f.DBGrid2, "NOM_REGI", QStringLiteral("Regional Andina"));
    whenModal<TCaptura>([&](TCaptura &c) {
        elegir(c, QStringLiteral("Identificación"), FloatToStr(valida), "COD_EMPL", FloatToStr(valida));
    });
    ellipsis(f.DBGrid2, "COD_EMPL");
    whenModal<TCaptura>([&](TCaptura &c) {
        elegir(c, QStringLiteral("Identificación"), FloatToStr(autoriza), "COD_EMPL", FloatToStr(autoriza));
    });
    ellipsis(f.DBGrid2, "AUT_EMPL");
    QCOMPARE(value(d.QryBpSindr, "AUT_EMPL").toDouble(), autoriza);
    // The branch is posted before its section is inserted, because the section's row carries the
    // branch number that the post assigns.
    f.ZNvgRegionales->BtnClick(nbPost);
    QCOMPARE(value(d.QryBpSindr, "RMT_REGI").toInt(), regional);
    QVERIFY(!text(d.QryBpSindr, "DtfNmbEmple").isEmpty());

    f.ZNvgSeccionales->BtnClick(nbInsert);
    whenModal<TCaptura>([&](TCaptura &c) {
        bool encontrado = false;
        // The loop head has no step: the cursor moves only while the node has not been found, so
        // it rests on the match, and that is the record the accept button takes. Three values are
        // compared because together they identify the node.
        for (c.CdsTmp.First(); !c.CdsTmp.Eof() && !encontrado; ) {
            encontrado = c.CdsTmp.FieldByName(QStringLiteral("COD_ARBO")).AsInteger() == arbol
                         && c.CdsTmp.FieldByName(QStringLiteral("IDE_ARBO")).AsString().trimmed() == ideArbol
                         && c.CdsTmp.FieldByName(QStringLiteral("RMT_ANIV")).AsInteger() == seccion;
            if (!encontrado)
                c.CdsTmp.Next();
        }
        QVERIFY(encontrado);
        c.BtnAceptar->click();
    });
    ellipsis(f.DBGrid6, "RMT_NIVE");
    f.ZNvgSeccionales->BtnClick(nbPost);
    QVERIFY(!text(d.QryBpSinds, "DtfNmbSecci").isEmpty());
    // The names and the stamps of user and state are part of the condition, so a count of 1
    // confirms the whole row at once. The user never typed the stamps; the program has to supply
    // them.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDR") + enSindicato
                   + QStringLiteral(" AND RMT_REGI = %1 AND NOM_REGI = 'Regional Andina' AND ACT_USUA = 'ADMIN' AND "
                                    "ACT_ESTA = 'A'").arg(regional)),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDS") + enSindicato
                   + QStringLiteral(" AND RMT_REGI = %1 AND COD_ARBO = %2 AND IDE_ARBO = '%3' AND RMT_NIVE = %4 AND "
                                    "ACT_USUA = 'ADMIN'").arg(regional).arg(arbol).arg(ideArbol).arg(seccion)),
             1);
    shot = grab(&f, QStringLiteral("sindicatos-regionales"));

    // --- positions --------------------------------------------------------------------------
    f.PageControl1->setCurrentWidget(f.TabSheet6);
    // Each position is posted before the next one is inserted, so they receive consecutive
    // numbers: for a new union without others, 1 for Presidente and 2 for Tesorero. The directors
    // below use both numbers.
    for (const QString &nombre : {QStringLiteral("Presidente"), QStringLiteral("Tesorero")}) {
        f.ZNvgCargos->BtnClick(nbInsert);
        typeIn(f.DBGrid4, "NOM_CARG", nombre);
        f.ZNvgCargos->BtnClick(nbPost);
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC") + enSindicato
                   + QStringLiteral(" AND ((RMT_CARG = %1 AND NOM_CARG = 'Presidente') OR (RMT_CARG = %2 AND "
                                    "NOM_CARG = 'Tesorero'))").arg(cargo).arg(cargo + 1)),
             2);
    shot = grab(&f, QStringLiteral("sindicatos-cargos"));

    // --- associates: one by hand, the others loaded by the server -----------------------------------
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.ZNvgAsociados->BtnClick(nbInsert);
    QString contrato;
    bool vioQbe = false;
    // One ellipsis click brings two dialogs in turn. The first driver fills in the query by
    // example and accepts it, then arms the driver for the capture dialog, which opens while the
    // same click is still being handled.
    whenModal<TZQBE>([&](TZQBE &q) {
        vioQbe = true;
        const int fila = gridRowOf(q, QStringLiteral("A.COD_EMPL"));
        QVERIFY(fila >= 0);
        QVERIFY(typeInto(q.StringGrid1, fila, 1, FloatToStr(miembro)));
        q.BtnAceptar->click();
        whenModal<TCaptura>([&](TCaptura &c) {
            QVERIFY(c.CdsTmp.RecordCount() >= 1);
            QCOMPARE(c.CdsTmp.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), miembro);
            contrato = c.CdsTmp.FieldByName(QStringLiteral("NRO_CONT")).AsString();
            c.BtnAceptar->click();
        });
    });
    ellipsis(f.DBGrid1, "COD_EMPL");
    // The flag shows that the query by example really came first, as the fields checked next could
    // also have been filled by the capture dialog alone.
    QVERIFY(vioQbe);
    QCOMPARE(value(d.QryBpSinda, "COD_EMPL").toDouble(), miembro);
    QCOMPARE(text(d.QryBpSinda, "NRO_CONT"), contrato);
    // The branch list holds the current union's branches only.
    whenModal<TCaptura>([&](TCaptura &c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Regional o Seccional"));
        // The new union has just one branch, so a second row would mean that the list takes in
        // branches of other unions.
        QCOMPARE(c.CdsTmp.RecordCount(), 1);
        QCOMPARE(c.CdsTmp.FieldByName(QStringLiteral("NOM_REGI")).AsString(), QStringLiteral("Regional Andina"));
        c.BtnAceptar->click();
    });
    ellipsis(f.DBGrid1, "RMT_REGI");
    QCOMPARE(value(d.QryBpSinda, "RMT_REGI").toInt(), regional);
    f.ZNvgAsociados->BtnClick(nbPost);
    // EST_VIGE and MAN_FUEF were not touched in the grid, so this also checks the values a new
    // associate starts with.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA") + enSindicato
                   + QStringLiteral(" AND COD_EMPL = %1 AND NRO_CONT = '%2' AND RMT_REGI = %3 AND EST_VIGE = 'A' AND "
                                    "MAN_FUEF = 'N' AND ACT_USUA = 'ADMIN' AND ACT_ESTA = 'A'")
                         .arg(FloatToStr(miembro), contrato).arg(regional)),
             1);

    prompt->expectMessage(mbOK, QStringLiteral("Carga Terminada"));
    f.BtnCargarAsociados->click();
    QCOMPARE(prompt->last().text, QStringLiteral("Carga Terminada"));
    QVERIFY(f.PnlProgres->isHidden());
    // The total is read from the database and not fixed, since it depends on the demo data. It
    // must be above 1, because the associate entered by hand is already one.
    const int asociados = count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA") + enSindicato);
    QVERIFY2(asociados > 1, "the load added nobody");
    QCOMPARE(d.QryBpSinda.RecordCount(), asociados);
    // The load meets an employee who is already an associate and must pass over that one, leaving
    // a single row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA") + enSindicato
                   + QStringLiteral(" AND COD_EMPL = %1").arg(FloatToStr(miembro))),
             1);
    // Loaded associates get the branch and its section; the one entered by hand was given a branch
    // but no section, so it does not match. With 8 associates in all, 7 rows must be found.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA") + enSindicato
                   + QStringLiteral(" AND RMT_REGI = %1 AND COD_ARBO = %2 AND RMT_NIVE = %3 AND ACT_USUA = 'ADMIN' "
                                    "AND EST_VIGE = 'A' AND MAN_FUEF = 'N'").arg(regional).arg(arbol).arg(seccion)),
             asociados - 1);
    shot = grab(&f, QStringLiteral("sindicatos-asociados"));

    // --- a period with its directors -------------------------------------------------------------
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.ZNvgVigencias->BtnClick(nbInsert);
    typeIn(f.DBEFEC_INIC, QStringLiteral("2024-01-01"));
    typeIn(f.DBEFEC_FINA, QStringLiteral("2027-12-31"));
    // The state was not chosen by the user: a new period starts as active, shown as "Activo" and
    // stored as A, which the query below reads back.
    QCOMPARE(f.DBCEST_VIGE->currentText(), QStringLiteral("Activo"));
    f.ZNvgVigencias->BtnClick(nbPost);
    QCOMPARE(value(d.QryBpSindv, "RMT_VIGE").toInt(), vigencia);
    {
        QSqlQuery q = sql(QStringLiteral("SELECT FEC_INIC, FEC_FINA, EST_VIGE, ACT_USUA FROM BP_SINDV") + enSindicato);
        QVERIFY(q.next());
        QCOMPARE(fecha(q.value(0)).date(), QDate(2024, 1, 1));
        QCOMPARE(fecha(q.value(1)).date(), QDate(2027, 12, 31));
        QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("A"));
        QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("ADMIN"));
    }
    // The periods as a table and back: the button, then a double click.
    QTest::mouseClick(f.SpdFormaTabla, Qt::LeftButton);
    QVERIFY(f.DBGrid7->isVisible());
    QVERIFY(f.PnlVigencia->isHidden());
    QCOMPARE(f.DBGrid7->model()->rowCount(), 1);
    shot = grab(&f, QStringLiteral("sindicatos-vigencias-tabla"));
    // The cell's rectangle is valid only while the table is shown, so it is taken here, before the
    // double click that switches back to the panel.
    const QRect celda = f.DBGrid7->visualRect(f.DBGrid7->model()->index(0, 0));
    QTest::mouseDClick(f.DBGrid7->viewport(), Qt::LeftButton, {}, celda.center());
    QVERIFY(f.DBGrid7->isHidden());
    QVERIFY(f.PnlVigencia->isVisible());

    f.PageControl2->setCurrentWidget(f.TSNacionales);
    f.ZNvgNacionales->BtnClick(nbInsert);
    whenModal<TCaptura>([&](TCaptura &c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Asociados"));
        elegir(c, QStringLiteral("Código"), FloatToStr(miembro), "COD_EMPL", FloatToStr(miembro));
    });
    ellipsis(f.DBGrid3, "COD_EMPL");
    whenModal<TCaptura>([&](TCaptura &c) {
        // The two positions inserted above and no others, so the list is limited to this union.
        // Typing "pres" then has to find the right one of the two.
        QCOMPARE(c.CdsTmp.RecordCount(), 2);
        elegir(c, QStringLiteral("Nombre"), QStringLiteral("pres"), "NOM_CARG", QStringLiteral("Presidente"));
    });
    ellipsis(f.DBGrid3, "RMT_CARG");
    QCOMPARE(text(d.QryBpSindn, "DtfNmbCargo"), QStringLiteral("Presidente"));
    // Each calendar answer serves one opening, so it is armed anew before each of the two date
    // columns.
    elegirDia(QDate(2024, 1, 2));
    ellipsis(f.DBGrid3, "FEC_NOMB");
    typeIn(f.DBGrid3, "RES_NOMB", QStringLiteral("Acta 12"));
    elegirDia(QDate(2024, 1, 3));
    ellipsis(f.DBGrid3, "FEC_POSE");
    typeIn(f.DBGrid3, "RES_POSE", QStringLiteral("Res. 45"));
    f.ZNvgNacionales->BtnClick(nbPost);
    {
        QSqlQuery q = sql(QStringLiteral("SELECT COD_EMPL, RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE, "
                                         "ACT_USUA, ACT_ESTA FROM BP_SINDN")
                          + enSindicato + QStringLiteral(" AND RMT_VIGE = %1").arg(vigencia));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), miembro);
        QCOMPARE(q.value(1).toInt(), cargo);
        // The test does not set this column, so S is its starting value. The regional director
        // further down is changed to "No" through the pick list and must be stored as N.
        QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("S"));
        QCOMPARE(fecha(q.value(3)).date(), QDate(2024, 1, 2));
        QCOMPARE(q.value(4).toString(), QStringLiteral("Acta 12"));
        QCOMPARE(fecha(q.value(5)).date(), QDate(2024, 1, 3));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Res. 45"));
        QCOMPARE(q.value(7).toString().trimmed(), QStringLiteral("ADMIN"));
        QCOMPARE(q.value(8).toString().trimmed(), QStringLiteral("A"));
        QVERIFY(!q.next());
    }
    shot = grab(&f, QStringLiteral("sindicatos-vigencias"));

    f.PageControl2->setCurrentWidget(f.TSRegionales);
    f.ZNvgDirRegionales->BtnClick(nbInsert);
    whenModal<TCaptura>([&](TCaptura &c) {
        elegir(c, QStringLiteral("Código"), FloatToStr(miembro), "COD_EMPL", FloatToStr(miembro));
    });
    ellipsis(f.DBGrid5, "COD_EMPL");
    whenModal<TCaptura>([&](TCaptura &c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Regionales"));
        QCOMPARE(c.CdsTmp.RecordCount(), 1);
        c.BtnAceptar->click();
    });
    ellipsis(f.DBGrid5, "RMT_REGI");
    whenModal<TCaptura>([&](TCaptura &c) {
        elegir(c, QStringLiteral("Nombre"), QStringLiteral("Tes"), "NOM_CARG", QStringLiteral("Tesorero"));
    });
    // The branch is chosen before the position here, the other way round from the grid's usual
    // reading order of employee and position; each pick fills its own field in the same unposted
    // row.
    ellipsis(f.DBGrid5, "RMT_CARG");
    QCOMPARE(text(d.QryBpSinde, "DtfNmbRegio"), QStringLiteral("Regional Andina"));
    pick(f.DBGrid5, "MAN_FUER", QStringLiteral("No"));
    QCOMPARE(text(d.QryBpSinde, "MAN_FUER"), QStringLiteral("N"));
    f.ZNvgDirRegionales->BtnClick(nbPost);
    // The position number is the second one, Tesorero, where the national director holds the
    // first. A position written to the wrong director would therefore show up.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDE") + enSindicato
                   + QStringLiteral(" AND RMT_VIGE = %1 AND RMT_REGI = %2 AND COD_EMPL = %3 AND RMT_CARG = %4 AND "
                                    "MAN_FUER = 'N' AND ACT_USUA = 'ADMIN' AND ACT_ESTA = 'A'")
                         .arg(vigencia).arg(regional).arg(FloatToStr(miembro)).arg(cargo + 1)),
             1);
    shot = grab(&f, QStringLiteral("sindicatos-directivos-regionales"));

    // --- deleting the union ---------------------------------------------------------------------
    // The master form asks once; the union goes with the rows it owns and
    // leaves its audit row.
    const int antes = int(prompt->records().size());
    // The answer has to be ready before the delete starts. The count of records before and after
    // shows that the question came exactly once, even though rows in several tables go.
    prompt->expectQuestion(mbOK, QStringLiteral("Eliminar Registro ?"));
    f.ZNvgdrFrm->BtnClick(nbDelete);
    QCOMPARE(int(prompt->records().size()), antes + 1);
    QCOMPARE(prompt->last().text, QStringLiteral("Eliminar Registro ?"));
    // The union's own table and those of its details, each filled earlier in this test. A table
    // that still holds rows is named in the failure message.
    for (const char *tabla : {"BP_SINDI", "BP_SINDO", "BP_SINDL", "BP_SINDR", "BP_SINDS", "BP_SINDC", "BP_SINDA",
                              "BP_SINDV", "BP_SINDN", "BP_SINDE"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla) + enSindicato) == 0, tabla);
    // The pattern ends the number with a line break, so union 2 matches "Código = 2" but not
    // "Código = 25". The outer percent signs are SQL wildcards; arg replaces only %1, because the
    // others are not followed by a digit.
    QSqlQuery log = sql(QStringLiteral("SELECT USU_LOGB, EQU_LOGB, DES_LOGB FROM GN_LOGBO WHERE OPE_LOGB = 'D' "
                                       "AND TAB_LOGB = 'BP_SINDI' AND DES_LOGB LIKE :PST_K"),
                        {{QStringLiteral("PST_K"), QStringLiteral("%Código = %1\r\n%").arg(numero)}});
    QVERIFY(log.next());
    QCOMPARE(log.value(0).toString().trimmed(), QStringLiteral("ADMIN"));
    QCOMPARE(log.value(1).toString().trimmed(), QStringLiteral("EQUIPO-SINDICATOS"));
    QVERIFY(log.value(2).toString().contains(QStringLiteral("Resolución Creación = RES. 123 DE 2015")));
    // Deleting the union must leave one audit row, however many detail rows went with it.
    QVERIFY(!log.next());
    Q_UNUSED(shot);
}
