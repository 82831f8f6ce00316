// The whole-query group update as the host gets it: libDArOzoru.so loaded by
// file with its own copy of every static layer, the unions screen made by its
// load entry on the embedded demo database, the selection made by a saved
// filter, and the menu entry, the group-update dialog and the confirmation
// driven through their widgets, found by their names. What reached the
// database is read back with plain SQL.

#include "ModalDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Changes the city of every union a saved filter selects, then checks that only those rows changed
// and that the log has one entry for it. The setup writes the filter, starts the screen and adds
// rows through the test's own database connection. Each popup or dialog gets its driver through
// whenShown before the step that opens it, and modalNamed and messageBox tell whenShown whether
// the active modal widget is the expected one. Flags set along the way show that each driver had
// its turn before the results are counted.
QWidget *modalNamed(const char *name)
{
    QWidget *w = QApplication::activeModalWidget();
    return w && w->objectName() == QLatin1String(name) ? w : nullptr;
}

// The cast gives null for any other modal widget, such as the group-update dialog that is still
// open beneath the question.
QWidget *messageBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

} // namespace

class TestModuleGroupUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeQueryUpdateThroughTheLibrary();

private:
    // Runs on the test's own connection, so the checks do not depend on what the screen shows.
    QSqlQuery sql(const QString &text) { return ServerSql::run(m_db, text); }
    int count(const QString &text)
    {
        QSqlQuery q = sql(text);
        // A query without a row gives -1, which cannot be mistaken for a count of 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TempRoot> m_root;
    ScreenLibrary m_screen;
    // Found by its window id, not created here; not to be used after m_screen.unload().
    QWidget *m_form = nullptr;
    QSqlDatabase m_db;
};

void TestModuleGroupUpdate::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    // The unions inserted below set no FEC_CONS, yet the filter is expected to find all three, so
    // the yyyy-mm-dd line must not count as a criterion. CIU_SIND is the one that selects.
    m_root->write(QStringLiteral("Consultas/TFrmBpSindi/Ciudad Florencia.zqb"),
                  "[SQL]\nCIU_SIND=Florencia\nFEC_CONS=yyyy-mm-dd\n[ORDER]\n0=RMT_SIND - DESC\n");
    const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
    QVERIFY2(handle != 0, qPrintable(m_screen.error()));
    m_form = QWidget::find(WId(handle));
    QVERIFY(m_form);
    m_form->resize(1150, 720);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));

    m_db = Database::openEmbedded();
    QVERIFY(m_db.isOpen());
    // Three unions of company 1 in Florencia, and one of company 2.
    for (const auto &[empresa, numero] : {std::pair{1, 901}, std::pair{1, 902}, std::pair{1, 903}, std::pair{2, 901}})
        sql(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                           "COD_ENTI, CIU_SIND) VALUES ('ADMIN', '2024-05-02 09:00:00', 'A', %1, %2, 'SIN', 7, "
                           "'Florencia')")
                .arg(empresa)
                .arg(numero));
}

// The screen goes first, then the test's connection, and the data root last, once nothing uses its
// files. Qt Test also calls this when initTestCase failed, perhaps before the database was opened,
// hence the check.
void TestModuleGroupUpdate::cleanupTestCase()
{
    m_screen.unload();
    if (m_db.isOpen())
        Database::close(m_db);
    m_root.reset();
}

void TestModuleGroupUpdate::wholeQueryUpdateThroughTheLibrary()
{
    // The saved filter selects the three unions of company 1.
    auto *filtro = m_form->findChild<QToolButton *>(QStringLiteral("TBtnFiltro"));
    QVERIFY(filtro);
    bool found = false;
    // With no entry of that text no action is made active here, and the row count below shows that
    // the filter was not applied.
    whenShown([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
              [](QWidget *w) {
                  auto *menu = static_cast<QMenu *>(w);
                  for (QAction *a : menu->actions())
                      if (a->text() == QLatin1String("Ciudad Florencia"))
                          menu->setActiveAction(a);
                  QTest::keyClick(menu, Qt::Key_Return);
              },
              &found);
    filtro->click();
    QTRY_VERIFY(found);
    auto *grid = m_form->findChild<QTableView *>(QStringLiteral("DBGFrm"));
    QVERIFY(grid);
    // Four inserted rows are in Florencia, but the one of company 2 must stay out, although its
    // number 901 is also used in company 1.
    QCOMPARE(grid->model()->rowCount(), 3);

    QString pregunta;
    bool dialogo = false;
    bool confirmado = false;
    whenShown([] { return modalNamed("FrmGnUpdate"); },
              [&](QWidget *w) {
                  auto *g = w->findChild<QTableWidget *>(QStringLiteral("StrngGrdUpdate"));
                  QVERIFY(g);
                  // Column 1 holds the field's name and column 3 takes its new value; the other
                  // fields are left as they are, so the logged statement starts with CIU_SIND
                  // alone.
                  for (int r = 0; r < g->rowCount(); ++r)
                      if (g->item(r, 1)->text() == QLatin1String("CIU_SIND"))
                          g->item(r, 3)->setText(QStringLiteral("Neiva"));
                  // Armed before BtnSi is clicked, because the question opens within that click
                  // and has to be answered before it can return.
                  whenShown(messageBox,
                            [&](QWidget *b) {
                                auto *box = static_cast<QMessageBox *>(b);
                                pregunta = box->text();
                                box->button(QMessageBox::Ok)->click();
                            },
                            &confirmado);
                  w->findChild<QPushButton *>(QStringLiteral("BtnSi"))->click();
              },
              &dialogo);
    // Triggered directly, without opening its menu, so its visibility is checked first, as a user
    // could not reach a hidden entry.
    auto *entrada = m_form->findChild<QAction *>(QStringLiteral("LogGeneral2"));
    QVERIFY(entrada && entrada->isVisible());
    entrada->trigger();
    QTRY_VERIFY(dialogo);
    QTRY_VERIFY(confirmado);
    QCOMPARE(pregunta, QStringLiteral("Realmente Desea Actualizar Toda La Selección?"));

    // The rows were inserted with ACT_ESTA 'A', so 'M' shows that the update also marked them as
    // modified.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 1 AND CIU_SIND = 'Neiva' AND "
                                  "ACT_ESTA = 'M' AND ACT_USUA = 'ADMIN'")),
             3);
    // The row of company 2 had the same city and must keep it: the update stays within the
    // company.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDI WHERE COD_EMPR = 2 AND CIU_SIND = 'Florencia'")), 1);
    // One log entry for the whole update, not one for each of the three rows. Doubled quotes stand
    // for single ones inside an SQL text, so the entry reads CIU_SIND = 'Neiva', and the final %
    // accepts whatever follows.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE OPE_LOGB = 'E' AND TAB_LOGB = 'BP_SINDI' AND "
                                  "DES_LOGB LIKE 'Update BP_SINDI set  CIU_SIND = ''Neiva''%'")),
             1);
    // The screen's dataset is closed afterwards.
    QCOMPARE(grid->model()->rowCount(), 0);
}

QTEST_MAIN(TestModuleGroupUpdate)
#include "tst_modulegroupupdate.moc"
