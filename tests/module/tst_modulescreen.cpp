// The unions screen as the host gets it: libDArOzoru.so loaded by file with
// its own copy of every static layer, the screen made by its load entry on
// the embedded demo database, and the master form's record operations and
// quick filters driven through the screen's widgets, found by their names
// (only Qt's own classes are shared with the library). What the screen wrote
// is read back with plain SQL.

#include "ModalDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <QScopeGuard>

#include <functional>
#include <memory>

namespace {

// Popups other than menus give null, which is what allows the saved filter test to cast the result
// straight to QMenu.
QWidget *activePopup()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QWidget *activeModal()
{
    return QApplication::activeModalWidget();
}

} // namespace

// The tests run in this order on one screen. The saved filter leaves the grid sorted with 903
// first, and the copy test starts from that row.
class TestModuleScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void savedFilterFromTheScreensFile();
    void pasteAfterCopyAddsAUnion();
    void columnSumOfANumberAndRefusalOfText();
    void auditDateFilterSelectsTheStampedDays();

private:
    // A missing widget is named in the log before the null goes back, so a failed lookup can be
    // traced to its name.
    template <class T>
    T *child(const char *name) const
    {
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    QTableView *grid() const { return child<QTableView>("DBGFrm"); }
    // The grid's column titled so, or -1.
    int columnTitled(const QString &title) const
    {
        // The lookup uses the title the user sees, not the field's name, so a renamed column title
        // must be changed in the tests too.
        QAbstractItemModel *m = grid()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }
    QStringList column(const QString &title) const
    {
        QStringList out;
        const int c = columnTitled(title);
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, c).data().toString();
        return out;
    }
    // The table view, the focus in the given column of the first row.
    void focusGrid(const QString &title)
    {
        // The button is clicked only when the grid is hidden, because a click while it is visible
        // could switch the view away.
        if (!grid()->isVisible())
            child<QToolButton>("SpeedButton1")->click();
        QVERIFY(grid()->isVisible());
        m_form->activateWindow();
        // Keyboard focus takes effect only in an active window, so the activation has to be
        // complete before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(m_form->window()));
        grid()->setFocus();
        const int c = columnTitled(title);
        QVERIFY2(c >= 0, qPrintable(title));
        // The column matters as much as the row: the sum works on the column that holds the
        // current cell.
        grid()->setCurrentIndex(grid()->model()->index(0, c));
        QCoreApplication::processEvents();
    }
    // The text of the message box or error dialog the action opens (closed).
    QString shownBy(QAction *action)
    {
        // While this is set the watchdog stays idle. Otherwise its timer could close the box first
        // and report it as unexpected.
        m_expecting = true;
        // The guard resets the flag on both ways out, including the one where nothing was shown.
        const auto done = qScopeGuard([this] { m_expecting = false; });
        QString text;
        bool found = false;
        // The handler is prepared before the trigger, since a modal box may keep trigger() from
        // returning until something closes it.
        whenShown(activeModal, [&text](QWidget *w) {
            // A QMessageBox is also a QDialog, so it has to be tested first or its text would be
            // looked for in a label.
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                text = box->text();
                box->accept();
            } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
                if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("LblMensaje")))
                    text = label->text();
                dialog->reject();
            }
        }, &found);
        action->trigger();
        // The handler writes to locals of this method, so the method waits for it here before it
        // reads the text.
        if (!QTest::qWaitFor([&found] { return found; }))
            return QStringLiteral("<nothing was shown>");
        return text;
    }
    QSqlQuery sql(const QString &text, const ServerSql::Params &params = {})
    {
        return ServerSql::run(m_db, text, params);
    }

    std::unique_ptr<TempRoot> m_root;
    // Dialogs no test asked for are closed, their texts kept for cleanup().
    QTimer m_watchdog;
    bool m_expecting = false;
    QStringList m_unexpected;
    ScreenLibrary m_screen;
    QWidget *m_form = nullptr;
    // This is the test's own connection, separate from the library's, so it reads what was really
    // stored and not what the screen displays.
    QSqlDatabase m_db;
};

void TestModuleScreen::initTestCase()
{
    m_watchdog.setInterval(200);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        QWidget *w = activeModal();
        if (m_expecting || !w)
            return;
        auto *label = w->findChild<QLabel *>(QStringLiteral("LblMensaje"));
        // The text is taken from the error dialog's label if there is one, then from a message
        // box, and otherwise the object's name is kept.
        m_unexpected << (label ? label->text() : qobject_cast<QMessageBox *>(w) ? static_cast<QMessageBox *>(w)->text()
                                                                                : w->objectName());
        // Closing the dialog lets a blocked call return, so the run goes on and cleanup() can
        // report the failure.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
    });
    m_watchdog.start();
    m_root = std::make_unique<TempRoot>();
    // The file is in place before the screen starts. It asks for the city Cali with the union
    // number descending, and its base name is the text of the menu entry.
    m_root->write(QStringLiteral("Consultas/TFrmBpSindi/Ciudad Cali.zqb"),
                  "[SQL]\nCIU_SIND=Cali\nFEC_CONS=yyyy-mm-dd\n[ORDER]\n0=RMT_SIND - DESC\n");
    const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
    QVERIFY2(handle != 0, qPrintable(m_screen.error()));
    // The handle is a window id of this same process, so Qt can turn it back into the widget.
    m_form = QWidget::find(WId(handle));
    QVERIFY(m_form);
    QCOMPARE(m_form->objectName(), QStringLiteral("FrmBpSindi"));
    m_form->resize(1150, 720);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));

    // Three unions of the test, stamped around the first of March 2024.
    m_db = Database::openEmbedded();
    QVERIFY(m_db.isOpen());
    // The stamps sit on both edges of one day, so a date filter that is wrong by a single second
    // at either end picks the wrong unions.
    const QList<QPair<int, QDateTime>> stamps{{901, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
                                              {902, QDateTime(QDate(2024, 3, 1), QTime(8, 0))},
                                              {903, QDateTime(QDate(2024, 3, 2), QTime(0, 0))}};
    // The rows are added after the screen has started, so the grid first meets them when the saved
    // filter runs its query.
    for (const auto &[numero, hora] : stamps)
        sql(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                           "COD_ENTI, CIU_SIND) VALUES ('ADMIN', :P_HORA, 'A', 1, :PIN_SIND, 'SIN', 7, 'Cali')"),
            {{QStringLiteral("P_HORA"), hora}, {QStringLiteral("PIN_SIND"), numero}});
}

void TestModuleScreen::cleanupTestCase()
{
    // The screen is unloaded before the test's connection closes and the folder is removed, as it
    // may still use its files until then.
    m_screen.unload();
    if (m_db.isOpen())
        Database::close(m_db);
    m_root.reset();
}

void TestModuleScreen::cleanup()
{
    QCoreApplication::processEvents();
    // A dialog closed by the watchdog fails the test here with the dialog's own text, so it cannot
    // pass unnoticed.
    QVERIFY2(m_unexpected.isEmpty(), qPrintable(m_unexpected.join(QLatin1Char('\n'))));
}

void TestModuleScreen::savedFilterFromTheScreensFile()
{
    auto *button = child<QToolButton>("TBtnFiltro");
    QVERIFY(button);
    QStringList entries;
    bool found = false;
    // The handler is set before the click because an open menu may hold click() until it is
    // closed.
    whenShown(activePopup, [&entries](QWidget *w) {
        auto *menu = static_cast<QMenu *>(w);
        QAction *wanted = nullptr;
        for (QAction *a : menu->actions()) {
            entries << a->text();
            if (a->text() == QLatin1String("Ciudad Cali"))
                wanted = a;
        }
        // Without the wanted entry the menu still has to be closed, or the click might never
        // return; the comparison of the entries then reports what was there.
        if (!wanted) {
            menu->close();
            return;
        }
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
    }, &found);
    button->click();
    QTRY_VERIFY(found);
    QCOMPARE(entries, QStringList{QStringLiteral("Ciudad Cali")});
    // The numbers come in descending order, which shows that the file's order was applied as well
    // as its city.
    QCOMPARE(column(QStringLiteral("Código")), (QStringList{"903", "902", "901"}));
    QCOMPARE(child<QLabel>("Panel4")->text(), QStringLiteral("3"));
}

void TestModuleScreen::pasteAfterCopyAddsAUnion()
{
    focusGrid(QStringLiteral("Código"));
    QCOMPARE(grid()->model()->index(0, columnTitled(QStringLiteral("Código"))).data().toString(),
             QStringLiteral("903"));
    // The first button copies the current union and the second pastes it as a new row, so the grid
    // grows from three rows to four before anything is saved.
    child<QToolButton>("SpeedButton2")->click();
    child<QToolButton>("SpeedButton4")->click();
    QCOMPARE(grid()->model()->rowCount(), 4);
    auto *post = child<QWidget>("ZNvgdrFrm")->findChild<QToolButton *>(QStringLiteral("nbPost"));
    // The post button is enabled only while a change is pending, so its state shows first the
    // unsaved row and then the completed save.
    QVERIFY(post && post->isEnabled());
    post->click();
    QVERIFY(!post->isEnabled());

    // The new union gets the number after the highest one, 903 + 1 = 904, and the other fields
    // must match the copied row.
    QSqlQuery q = sql(QStringLiteral("SELECT TIP_ENTI, COD_ENTI, CIU_SIND, ACT_USUA, ACT_ESTA FROM BP_SINDI WHERE "
                                     "COD_EMPR = 1 AND RMT_SIND = 904"));
    QVERIFY(q.next());
    // Trimming keeps the comparison independent of blanks that may pad a fixed-width column.
    QCOMPARE(q.value(0).toString().trimmed(), QStringLiteral("SIN"));
    QCOMPARE(q.value(1).toInt(), 7);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Cali"));
    QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("ADMIN"));
    QCOMPARE(q.value(4).toString().trimmed(), QStringLiteral("A"));
    // The extra union is removed so that the later tests find only the three stamped ones.
    sql(QStringLiteral("DELETE FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = 904"));
}

void TestModuleScreen::columnSumOfANumberAndRefusalOfText()
{
    auto *sum = m_form->findChild<QAction *>(QStringLiteral("SumatoriaColumna1"));
    QVERIFY(sum);
    focusGrid(QStringLiteral("Código"));
    const int rows = grid()->model()->rowCount();
    QVERIFY(rows >= 3);
    // The expected value comes from the database: the three unions give 901 + 902 + 903 = 2706.
    // Dots and commas are stripped from the shown text, so "2.706" and "2,706" both match.
    QSqlQuery total = sql(QStringLiteral("SELECT SUM(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1 AND CIU_SIND = 'Cali'"));
    QVERIFY(total.next());
    // The thousands as the library's number format marks them.
    QCOMPARE(shownBy(sum).remove(QLatin1Char('.')).remove(QLatin1Char(',')),
             QStringLiteral("Código : ") + QString::number(total.value(0).toLongLong()));
    // A text column must be refused with a message, not summed as zero.
    focusGrid(QStringLiteral("Ciudad"));
    QCOMPARE(shownBy(sum), QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
}

void TestModuleScreen::auditDateFilterSelectsTheStampedDays()
{
    auto *desde = child<QLineEdit>("EdtFecIfil");
    auto *hasta = child<QLineEdit>("EdtFecFfil");
    QVERIFY(desde && hasta);
    // Each call goes through the whole cycle: open the date fields, type both dates, apply.
    // Applying hides the fields again, so the next call can start in the same way.
    const auto filtrar = [&](const char *from, const char *to) {
        child<QToolButton>("SpFiltroFecha")->click();
        QVERIFY(desde->isVisible());
        for (const auto &[field, text] : {std::pair{desde, from}, std::pair{hasta, to}}) {
            field->setFocus();
            // The old date is selected so that typing replaces it; otherwise the second call would
            // add to what the first one left.
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(text));
            // The text is read back because the field could alter or reject keys, and the filter
            // would then run on another date.
            QCOMPARE(field->text(), QLatin1String(text));
        }
        child<QToolButton>("SpFecFiltr")->click();
        QVERIFY(!desde->isVisible());
    };
    // 901 was stamped the second before, 903 at midnight after the day.
    filtrar("2024-03-01", "2024-03-01");
    QCOMPARE(column(QStringLiteral("Código")), QStringList{QStringLiteral("902")});
    // The end date counts as a whole day: 903, stamped at midnight on the second, now belongs. The
    // ascending order shows that the saved filter's descending one no longer applies.
    filtrar("2024-03-01", "2024-03-02");
    QCOMPARE(column(QStringLiteral("Código")), (QStringList{"902", "903"}));
}

QTEST_MAIN(TestModuleScreen)
#include "tst_modulescreen.moc"
