// The unions screen without a mouse, as the host gets it (libDArOzoru.so
// loaded by file with its own copy of every static layer): a union with its
// objectives, a branch with a section, two positions, an associate, a period
// and its national and regional directors is entered, saved, edited and
// deleted with key events alone, sent to the widget that has the focus. The
// focus moves with Tab, the pages with Ctrl+Tab, the lists and calendars open
// with F4 or Alt+Down and their dialogs close with Enter. What reached the
// database is read back with plain SQL.

#include "KeyboardDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace KeyboardDriver;

// A step of the scenario; the test stops at the first that fails.
#define STEP(...)                                                                                                      \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed() || !m_unexpected.isEmpty())                                                     \
            return;                                                                                                    \
    } while (false)

class TestModuleKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void userKeepsAUnionWithTheKeyboardAlone();

private:
    template <class T = QWidget>
    T *child(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }
    QSqlQuery sql(const QString &text) { return ServerSql::run(m_db, text, {}); }
    int count(const QString &text)
    {
        QSqlQuery q = sql(text);
        return q.next() ? q.value(0).toInt() : -1;
    }
    QVariant scalar(const QString &text)
    {
        QSqlQuery q = sql(text);
        return q.next() ? q.value(0) : QVariant();
    }
    // Tab until the widget has the focus; the test stops when it never does.
    void reach(const char *name)
    {
        QWidget *w = child(name);
        QVERIFY2(w, name);
        QString path;
        QVERIFY2(tabTo(w, &path), qPrintable(path));
    }
    // Ctrl+Tab until the page of the tab widget is in front.
    void turnTo(QTabWidget *tabs, const char *page)
    {
        for (int i = 0; i < tabs->count() && tabs->currentWidget()->objectName() != QLatin1String(page); ++i) {
            key(Qt::Key_Tab, Qt::ControlModifier);
        }
        QCOMPARE(tabs->currentWidget()->objectName(), QLatin1String(page));
    }
    // The grid's current column moved to the one titled so, with Tab.
    void cellTitled(QTableView *grid, const QString &title)
    {
        for (int i = 0; i < grid->model()->columnCount() + 1; ++i) {
            const QModelIndex current = grid->currentIndex();
            if (current.isValid()
                && grid->model()->headerData(current.column(), Qt::Horizontal).toString().trimmed() == title) {
                // The editor of the cell before is closed by then.
                QVERIFY2(holds(grid, QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
                return;
            }
            key(Qt::Key_Tab);
        }
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QFAIL(qPrintable(QStringLiteral("no column %1 reached in %2 (at %3, focus on %4)")
                             .arg(title, titles.join(QStringLiteral(", ")))
                             .arg(grid->currentIndex().column())
                             .arg(nameOf(QApplication::focusWidget()))));
    }
    // Presses `opener` and answers the list it opens: `inside` runs in the
    // dialog (its keys only), then Enter takes the row.
    void pickFromList(const char *titulo, std::function<void()> inside = {}, Qt::Key opener = Qt::Key_F4)
    {
        bool seen = false;
        QString caption;
        whenModal(QStringLiteral("Captura"), [&](QWidget &d) {
            caption = d.windowTitle();
            // The list has the focus first.
            QVERIFY2(qobject_cast<QAbstractItemView *>(QApplication::focusWidget()),
                     qPrintable(nameOf(QApplication::focusWidget())));
            QTRY_VERIFY(d.findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount() > 0);
            if (inside)
                inside();
            key(Qt::Key_Return);
        }, &seen);
        key(opener, opener == Qt::Key_Down ? Qt::AltModifier : Qt::NoModifier);
        QVERIFY2(seen, titulo);
        QCOMPARE(caption, QString::fromUtf8(titulo));
    }
    // In the open list: Tab to the incremental search, type the text.
    static void search(const QString &text)
    {
        QWidget *box = QApplication::activeModalWidget()->findChild<QWidget *>(QStringLiteral("edtBusqueda"));
        QString path;
        QVERIFY2(tabTo(box, &path), qPrintable(path));
        type(text);
    }
    // Answers the next message box with Enter; its text.
    QString answerBox(std::function<void()> opens)
    {
        bool seen = false;
        QString text;
        whenModal(QString(), [&](QWidget &w) {
            text = static_cast<QMessageBox &>(w).text();
            key(Qt::Key_Return);
        }, &seen);
        opens();
        return seen ? text : QStringLiteral("<no message>");
    }

    // Windows no step waited for are closed, their texts kept for cleanup().
    QTimer m_watchdog;
    QStringList m_unexpected;
    std::unique_ptr<TempRoot> m_root;
    ScreenLibrary m_screen;
    QWidget *m_form = nullptr;
    QSqlDatabase m_db;
};

void TestModuleKeyboard::initTestCase()
{
    m_watchdog.setInterval(200);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || isAwaited(w))
            return;
        auto *label = w->findChild<QLabel *>(QStringLiteral("LblMensaje"));
        auto *box = qobject_cast<QMessageBox *>(w);
        m_unexpected << (label ? label->text() : box ? box->text() : w->objectName() + QStringLiteral(": ") + w->windowTitle());
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
    });
    m_watchdog.start();
    m_root = std::make_unique<TempRoot>();
    const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
    QVERIFY2(handle != 0, qPrintable(m_screen.error()));
    m_form = QWidget::find(WId(handle));
    QVERIFY(m_form);
    m_form->resize(1200, 760);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_db = Database::openEmbedded();
    QVERIFY(m_db.isOpen());
}

void TestModuleKeyboard::cleanupTestCase()
{
    m_screen.unload();
    if (m_db.isOpen())
        Database::close(m_db);
    m_root.reset();
}

void TestModuleKeyboard::cleanup()
{
    QCoreApplication::processEvents();
    QVERIFY2(m_unexpected.isEmpty(), qPrintable(m_unexpected.join(QLatin1Char('\n'))));
}

void TestModuleKeyboard::userKeepsAUnionWithTheKeyboardAlone()
{
    const int numero = count(QStringLiteral("SELECT MAX(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1")) + 1;
    const QString enSindicato = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(numero);
    const QString valida = QString::number(
        scalar(QStringLiteral("SELECT MIN(A.COD_EMPL) FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR "
                              "AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = 1 AND B.IND_ACTI = 'A'"))
            .toLongLong());
    QVERIFY(valida != QLatin1String("0"));
    auto *pages = child<QTabWidget>("PageControl1");
    auto *directores = child<QTabWidget>("PageControl2");
    QVERIFY(pages && directores);

    // --- the union's header ------------------------------------------------------------
    STEP(key(Qt::Key_N, Qt::ControlModifier));
    STEP(reach("DBETIP_ENTI"));
    STEP(pickFromList("Entidades"));
    QCOMPARE(child<QLineEdit>("DBETIP_ENTI")->text(), QStringLiteral("SIN"));
    QVERIFY(!child<QLineEdit>("DtfNmbEntid")->text().isEmpty());

    // The founding date from the calendar: a month back from today.
    STEP(reach("DBEFEC_CONS"));
    bool calendar = false;
    whenModal(QStringLiteral("ZeltaDate"), [](QWidget &) {
        key(Qt::Key_PageUp);
        key(Qt::Key_Return);
    }, &calendar);
    STEP(key(Qt::Key_F4));
    QVERIFY(calendar);
    const QDate fundada = QDate::currentDate().addMonths(-1);

    // The objectives' memo: Tab goes on to the next field.
    STEP(reach("DBMSIN_OBJE"));
    STEP(type(QStringLiteral("Defender los derechos y la formación de los trabajadores.")));
    STEP(reach("DBERES_CREA"));
    STEP(type(QStringLiteral("res. 123 de 2015")));
    STEP(reach("DBEAUT_FUNC"));
    STEP(type(QStringLiteral("aut-77")));
    STEP(reach("DBECOD_EMPL"));
    STEP(pickFromList("Empleados Activos", [&] { search(valida); }));
    QCOMPARE(child<QLineEdit>("DBECOD_EMPL")->text(), valida);
    STEP(reach("DBEAUT_EMPL"));
    // Alt+Down opens it too; Down takes the second employee.
    STEP(pickFromList("Empleados Activos", [] { key(Qt::Key_Down); }, Qt::Key_Down));
    const QString autoriza = child<QLineEdit>("DBEAUT_EMPL")->text();
    QVERIFY(!autoriza.isEmpty() && autoriza != valida);
    STEP(key(Qt::Key_F10));
    {
        QSqlQuery q = sql(QStringLiteral("SELECT TIP_ENTI, COD_ENTI, FEC_CONS, RES_CREA, AUT_FUNC, COD_EMPL, AUT_EMPL "
                                         "FROM BP_SINDI") + enSindicato);
        QVERIFY2(q.next(), "the union was not saved");
        QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("SIN"));
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(SqlDialect::fromDb(q.value(2), ColType::DateTime).toDateTime().date(), fundada);
        QCOMPARE(q.value(3).toString(), QStringLiteral("RES. 123 DE 2015"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("AUT-77"));
        QCOMPARE(QString::number(q.value(5).toLongLong()), valida);
        QCOMPARE(QString::number(q.value(6).toLongLong()), autoriza);
        QCOMPARE(scalar(QStringLiteral("SELECT SIN_OBJE FROM BP_SINDO") + enSindicato).toString(),
                 QStringLiteral("Defender los derechos y la formación de los trabajadores."));
    }

    // --- a branch and its section ------------------------------------------------------------
    STEP(reach("PageControl1"));
    STEP(turnTo(pages, "TabSheet4"));
    STEP(reach("DBGrid2"));
    auto *ramas = child<QTableView>("DBGrid2");
    STEP(key(Qt::Key_Insert));
    STEP(cellTitled(ramas, QStringLiteral("Nombre Regional")));
    STEP(type(QStringLiteral("Regional Andina")));
    STEP(key(Qt::Key_Tab));
    STEP(cellTitled(ramas, QStringLiteral("Identif. Empleado que Valida")));
    STEP(pickFromList("Empleados Activos", [&] { search(valida); }));
    STEP(cellTitled(ramas, QStringLiteral("Identif. Empleado que Autoriza")));
    STEP(pickFromList("Empleados Activos", [&] { search(autoriza); }));
    STEP(key(Qt::Key_F10));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDR") + enSindicato
                   + QStringLiteral(" AND NOM_REGI = 'Regional Andina' AND COD_EMPL = %1 AND AUT_EMPL = %2")
                         .arg(valida, autoriza)),
             1);
    const int regional = count(QStringLiteral("SELECT RMT_REGI FROM BP_SINDR") + enSindicato);

    // Tab past the branches' last cell reaches the sections.
    auto *secciones = child<QTableView>("DBGrid6");
    STEP(reach("DBGrid6"));
    STEP(key(Qt::Key_Insert));
    STEP(cellTitled(secciones, QStringLiteral("Seccional")));
    STEP(pickFromList("Empleados Activos"));
    STEP(key(Qt::Key_F10));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDS") + enSindicato
                   + QStringLiteral(" AND RMT_REGI = %1 AND RMT_NIVE IS NOT NULL").arg(regional)),
             1);

    // --- positions ------------------------------------------------------------------------------
    STEP(turnTo(pages, "TabSheet6"));
    STEP(reach("DBGrid4"));
    auto *cargos = child<QTableView>("DBGrid4");
    for (const QString &nombre : {QStringLiteral("Presidente"), QStringLiteral("Tesorero")}) {
        STEP(key(Qt::Key_Insert));
        STEP(cellTitled(cargos, QStringLiteral("Nombre Cargo")));
        STEP(type(nombre));
        STEP(key(Qt::Key_F10));
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDC") + enSindicato
                   + QStringLiteral(" AND NOM_CARG IN ('Presidente', 'Tesorero')")),
             2);

    // --- an associate: the members' list asks for criteria first ----------------------------------
    STEP(turnTo(pages, "TabSheet1"));
    STEP(reach("DBGrid1"));
    auto *asociados = child<QTableView>("DBGrid1");
    STEP(key(Qt::Key_Insert));
    STEP(cellTitled(asociados, QStringLiteral("Código Empleado")));
    bool criterios = false;
    // No criteria: the dialog asks whether all of them, Enter says yes.
    bool todos = false;
    QString pregunta;
    whenModal(QStringLiteral("ZQBE"), [&](QWidget &) {
        whenModal(QString(), [&](QWidget &box) {
            pregunta = static_cast<QMessageBox &>(box).text();
            key(Qt::Key_Return);
        }, &todos);
        key(Qt::Key_Return);
    }, &criterios);
    STEP(pickFromList("Empleados Activos"));
    QVERIFY(criterios);
    QVERIFY(todos);
    QCOMPARE(pregunta, QStringLiteral("Consulta Todos los Registros ?"));
    STEP(cellTitled(asociados, QStringLiteral("Código Regional")));
    STEP(pickFromList("Regional o Seccional"));
    STEP(key(Qt::Key_F10));
    const QString miembro = QString::number(
        scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM BP_SINDA") + enSindicato).toLongLong());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDA") + enSindicato
                   + QStringLiteral(" AND RMT_REGI = %1 AND EST_VIGE = 'A' AND NRO_CONT IS NOT NULL").arg(regional)),
             1);

    // --- a period and its directors ------------------------------------------------------------------
    STEP(turnTo(pages, "TabSheet2"));
    STEP(reach("ZNvgVigencias"));
    // The period's navigator: Tab to its insert button, Space presses it.
    {
        QWidget *insertar = child("ZNvgVigencias")->findChild<QWidget *>(QStringLiteral("nbInsert"));
        QString path;
        QVERIFY2(tabTo(insertar, &path), qPrintable(path));
        STEP(key(Qt::Key_Space));
    }
    STEP(reach("DBEFEC_INIC"));
    STEP(type(QStringLiteral("2024-01-01")));
    STEP(reach("DBEFEC_FINA"));
    STEP(type(QStringLiteral("2027-12-31")));
    {
        QWidget *grabar = child("ZNvgVigencias")->findChild<QWidget *>(QStringLiteral("nbPost"));
        QString path;
        QVERIFY2(tabTo(grabar, &path), qPrintable(path));
        STEP(key(Qt::Key_Space));
    }
    const int vigencia = count(QStringLiteral("SELECT RMT_VIGE FROM BP_SINDV") + enSindicato
                               + QStringLiteral(" AND EST_VIGE = 'A'"));
    QVERIFY2(vigencia > 0, "the period was not saved");

    STEP(reach("DBGrid3"));
    auto *nacionales = child<QTableView>("DBGrid3");
    STEP(key(Qt::Key_Insert));
    STEP(cellTitled(nacionales, QStringLiteral("Código Empleado")));
    STEP(pickFromList("Asociados", [&] { search(miembro); }));
    STEP(cellTitled(nacionales, QStringLiteral("Código Cargo")));
    STEP(pickFromList("Cargos"));
    STEP(cellTitled(nacionales, QStringLiteral("Fecha Nombramiento")));
    STEP(type(QStringLiteral("2024-01-02")));
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("Acta 12")));
    STEP(key(Qt::Key_Tab));
    // The taking of office from the cell's calendar: the day after the appointment.
    bool dia = false;
    whenModal(QStringLiteral("ZeltaDate"), [](QWidget &) { key(Qt::Key_Return); }, &dia);
    STEP(cellTitled(nacionales, QStringLiteral("Fecha Posesión")));
    STEP(key(Qt::Key_F4));
    QVERIFY(dia);
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("Res. 45")));
    STEP(key(Qt::Key_F10));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDN") + enSindicato
                   + QStringLiteral(" AND RMT_VIGE = %1 AND COD_EMPL = %2 AND RES_NOMB = 'Acta 12' AND RES_POSE = "
                                    "'Res. 45' AND FEC_POSE IS NOT NULL")
                         .arg(vigencia)
                         .arg(miembro)),
             1);

    STEP(turnTo(directores, "TSRegionales"));
    STEP(reach("DBGrid5"));
    auto *regionales = child<QTableView>("DBGrid5");
    STEP(key(Qt::Key_Insert));
    STEP(cellTitled(regionales, QStringLiteral("Código Empleado")));
    STEP(pickFromList("Asociados", [&] { search(miembro); }));
    STEP(cellTitled(regionales, QStringLiteral("Sec. Regional")));
    STEP(pickFromList("Regionales"));
    STEP(cellTitled(regionales, QStringLiteral("Código Cargo")));
    STEP(pickFromList("Cargos", [] { key(Qt::Key_Down); }));
    // The pick list of the cell: Alt+Down opens it, Down and Enter choose "No".
    STEP(cellTitled(regionales, QStringLiteral("Maneja Fuero")));
    STEP(key(Qt::Key_Down, Qt::AltModifier));
    QTRY_VERIFY(QApplication::activePopupWidget());
    STEP(key(Qt::Key_Down));
    STEP(key(Qt::Key_Return));
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("2024-02-01")));
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("Acta 13")));
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("2024-02-02")));
    STEP(key(Qt::Key_Tab));
    STEP(type(QStringLiteral("Res. 46")));
    STEP(key(Qt::Key_F10));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDE") + enSindicato
                   + QStringLiteral(" AND RMT_VIGE = %1 AND RMT_REGI = %2 AND COD_EMPL = %3 AND MAN_FUER = 'N' AND "
                                    "RES_POSE = 'Res. 46' AND RMT_CARG = (SELECT MAX(RMT_CARG) FROM BP_SINDC")
                         .arg(vigencia)
                         .arg(regional)
                         .arg(miembro)
                   + enSindicato + QStringLiteral(")")),
             1);

    // --- the union edited: back to the first page with Alt and its letter ------------------------------
    STEP(key(Qt::Key_O, Qt::AltModifier));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TSObjetivo"));
    STEP(reach("DBEAUT_FUNC"));
    STEP(key(Qt::Key_End));
    STEP(type(QStringLiteral("-B")));
    STEP(key(Qt::Key_Return, Qt::ControlModifier));
    QCOMPARE(scalar(QStringLiteral("SELECT AUT_FUNC FROM BP_SINDI") + enSindicato).toString(), QStringLiteral("AUT-77-B"));

    // --- and deleted, the question answered with Enter ---------------------------------------------------
    const QString eliminar =
        answerBox([] { key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); });
    QCOMPARE(eliminar, QStringLiteral("Eliminar Registro ?"));
    for (const char *tabla : {"BP_SINDI", "BP_SINDO", "BP_SINDR", "BP_SINDS", "BP_SINDC", "BP_SINDA", "BP_SINDV",
                              "BP_SINDN", "BP_SINDE"})
        QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla) + enSindicato) == 0, tabla);
}

QTEST_MAIN(TestModuleKeyboard)
#include "tst_modulekeyboard.moc"
