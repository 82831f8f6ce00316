// The dialogs of the unions screen as a user without a mouse and with a
// screen reader meets them, inside the loaded library (libDArOzoru.so with
// its own copy of every static layer): each opens with keys (its menu item,
// the key of its field, its button), starts with the focus on its first
// field, has a default button for Enter and closes with Escape, goes from
// field to field with Tab in the order of its layout, and gives every
// interactive widget a name and the role of its kind. The menus show their
// shortcuts and the toolbar's tooltips name them.

#include "AccessibilityWalk.h"
#include "KeyboardDriver.h"
#include "ScreenLibrary.h"
#include "TempRoot.h"
#include "server/DemoData.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace KeyboardDriver;

namespace {

// How a dialog of the table is opened: the keys a user presses.
using Opener = std::function<void(QWidget &form)>;

// The menu's key (Alt and its letter), then Down until the item is the
// active one, Enter. A submenu on the way opens with Right.
void menuItem(QKeyCombination opener, const QStringList &path)
{
    key(opener.key(), opener.keyboardModifiers());
    for (int level = 0; level < path.size(); ++level) {
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        bool found = false;
        for (int i = 0; i < menu->actions().size() + 1 && !found; ++i) {
            found = menu->activeAction() && menu->activeAction()->objectName() == path.at(level);
            if (!found)
                QTest::keyClick(menu, Qt::Key_Down);
        }
        QVERIFY2(found, qPrintable(path.at(level)));
        QTest::keyClick(menu, level + 1 < path.size() ? Qt::Key_Right : Qt::Key_Return);
    }
}

// Tab until the named widget of the form has the focus, then a key. The
// record panel comes in front first ("Edición" > "Tabla"), as a query puts
// the table view in its place.
void fromField(QWidget &form, const char *field, Qt::Key k)
{
    QWidget *w = form.findChild<QWidget *>(QLatin1String(field));
    QVERIFY2(w, field);
    if (!w->isVisible())
        menuItem(Qt::ALT | Qt::Key_E, {QStringLiteral("Tabla1")});
    QVERIFY2(w->isVisible(), field);
    QString path;
    QVERIFY2(tabTo(w, &path), qPrintable(path));
    key(k);
}

// The Tab order from the focused widget round to it again (at most 60 stops).
QWidgetList tabChain()
{
    QWidgetList chain;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
        QWidget *w = QApplication::focusWidget();
        if (i > 0 && w == start)
            break;
        chain << w;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    return chain;
}

// The steps of the chain that go back up, or left on the same line, in the
// window: a chain in the order of the layout has one, where it comes round.
// Saves a picture of the widget when ZELTA_SCREENSHOT_DIR names a folder.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QStringList againstTheLayout(const QWidgetList &chain)
{
    QStringList back;
    for (int i = 1; i < chain.size(); ++i) {
        const QWidget *a = chain.at(i - 1);
        const QWidget *b = chain.at(i);
        const QRect ra(a->mapTo(a->window(), QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(b->window(), QPoint(0, 0)), b->size());
        const bool sameLine = rb.top() < ra.bottom() && ra.top() < rb.bottom();
        // Down the page, right along a line, or on to the next column.
        const bool forward = sameLine ? rb.left() >= ra.left() : rb.top() >= ra.top() || rb.left() >= ra.right();
        if (!forward)
            back << nameOf(a) + QStringLiteral(" > ") + nameOf(b);
    }
    return back;
}

} // namespace

class TestModuleDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void dialogsAnswerTheKeyboard_data();
    void dialogsAnswerTheKeyboard();
    void menusShowTheirKeys_data();
    void menusShowTheirKeys();
    void menuKeysWork();

private:
    std::unique_ptr<TempRoot> m_root;
    ScreenLibrary m_screen;
    QWidget *m_form = nullptr;
};

void TestModuleDialogs::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    const ZOpWindowHandle handle = m_screen.start(DemoData::demoPassword());
    QVERIFY2(handle != 0, qPrintable(m_screen.error()));
    m_form = QWidget::find(WId(handle));
    QVERIFY(m_form);
    m_form->resize(1200, 760);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // The company's unions, from the query by example without criteria.
    bool qbe = false, todos = false;
    whenModal(QStringLiteral("ZQBE"), [&](QWidget &) {
        whenModal(QString(), [](QWidget &) { key(Qt::Key_Return); }, &todos);
        key(Qt::Key_Return);
    }, &qbe);
    menuItem(Qt::ALT | Qt::Key_E, {QStringLiteral("QBE1")});
    QVERIFY(qbe && todos);
}

void TestModuleDialogs::cleanupTestCase()
{
    m_screen.unload();
    m_root.reset();
}

void TestModuleDialogs::dialogsAnswerTheKeyboard_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("dialog");     // its objectName; empty: a message box
    QTest::addColumn<QString>("first");      // the widget with the focus when it opens
    QTest::addColumn<QString>("byDefault");  // the button Enter presses

    QTest::newRow("query by example") << Opener([](QWidget &) { menuItem(Qt::ALT | Qt::Key_E, {"QBE1"}); })
                                      << "ZQBE" << "Edit1" << "BtnAceptar";
    QTest::newRow("entities' list") << Opener([](QWidget &f) { fromField(f, "DBETIP_ENTI", Qt::Key_F4); })
                                    << "Captura" << "DBGrid1" << "BtnAceptar";
    QTest::newRow("calendar") << Opener([](QWidget &f) { fromField(f, "DBEFEC_CONS", Qt::Key_F4); }) << "ZeltaDate"
                              << "qt_calendar_calendarview" << "BtnAceptar";
    QTest::newRow("notes") << Opener([](QWidget &f) { fromField(f, "ZNotas1", Qt::Key_Space); }) << "FrmNotas"
                           << "DBRGTIP_ALER" << "";
    QTest::newRow("group update")
        << Opener([](QWidget &) { menuItem(Qt::ALT | Qt::Key_E, {"ActualizacionenGrupo1", "LogRegistro2"}); })
        << "FrmGnUpdate" << "StrngGrdUpdate" << "BtnSi";
    QTest::newRow("export fields") << Opener([](QWidget &) { menuItem(Qt::ALT | Qt::Key_X, {"ExportaraMSAccess1"}); })
                                   << "FrmExcelex" << "" << "BtnAceptar";
    QTest::newRow("about") << Opener([](QWidget &) { menuItem(Qt::CTRL | Qt::Key_F1, {"AcercadeZelta1"}); }) << "FrmGnAcerc"
                           << "" << "BtnCerrar";
    QTest::newRow("delete question")
        << Opener([](QWidget &) { key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); }) << "" << ""
        << "";
}

void TestModuleDialogs::dialogsAnswerTheKeyboard()
{
    QFETCH(Opener, open);
    QFETCH(QString, dialog);
    QFETCH(QString, first);
    QFETCH(QString, byDefault);

    QString focus, defaults, caption;
    QAccessible::Role role = QAccessible::NoRole;
    QStringList problems, order;
    bool closed = false, seen = false;
    whenModal(dialog, [&](QWidget &d) {
        caption = d.windowTitle();
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&d))
            role = iface->role();
        focus = nameOf(QApplication::focusWidget());
        QStringList named;
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible())
                named << b->objectName() + QLatin1Char(':') + b->text();
        defaults = named.join(QLatin1Char(','));
        problems = AccessibilityWalk::Problems(&d);
        shot(&d, QStringLiteral("dialogo-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        order = againstTheLayout(tabChain());
        key(Qt::Key_Escape);
        closed = !d.isVisible();
    }, &seen);
    open(*m_form);
    QTRY_VERIFY2(seen, qPrintable(dialog));
    QVERIFY2(closed, "Escape left it open");
    if (!first.isEmpty())
        QVERIFY2(focus.startsWith(first), qPrintable(focus));
    if (!byDefault.isEmpty())
        QVERIFY2(defaults.startsWith(byDefault + QLatin1Char(':')), qPrintable(defaults));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY2(order.size() <= 1, qPrintable(order.join(QLatin1Char('\n'))));
    // A message box is an alert for a screen reader, which reads it out as it opens.
    if (dialog.isEmpty())
        QCOMPARE(role, QAccessible::AlertMessage);
}

void TestModuleDialogs::menusShowTheirKeys_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("button");    // the toolbar's button that does the same, if any
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("query by example") << "QBE1" << QKeySequence(Qt::CTRL | Qt::Key_B) << "DBQbe1"
                                      << "Query By Example (Ctrl+B)";
    QTest::newRow("copy the record") << "spCopiar" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)
                                     << "SpeedButton2" << "Copiar Registro (Ctrl+Mayús+C)";
    QTest::newRow("paste it") << "SpbPegar" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V) << "SpeedButton4"
                              << "Pegar Registro (Ctrl+Mayús+V)";
    QTest::newRow("table or form") << "Tabla1" << QKeySequence(Qt::CTRL | Qt::Key_T) << "" << "";
    QTest::newRow("help") << "Ayuda1" << QKeySequence(Qt::Key_F1) << "" << "";
}

void TestModuleDialogs::menusShowTheirKeys()
{
    QFETCH(QString, item);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, button);
    QFETCH(QString, tooltip);
    auto *action = m_form->findChild<QAction *>(item);
    QVERIFY(action);
    // A menu writes an item's shortcut beside it.
    QCOMPARE(action->shortcut(), keys);
    QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
    if (button.isEmpty())
        return;
    auto *b = m_form->findChild<QAbstractButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), tooltip);
    // The screen reader hears the plain hint.
    QVERIFY2(!b->accessibleName().isEmpty() && !b->accessibleName().contains(QLatin1Char('(')),
             qPrintable(b->accessibleName()));
}

// The keys do what the items do: Ctrl+T puts the record panel in front and
// back, Ctrl+B opens the query by example.
void TestModuleDialogs::menuKeysWork()
{
    // The "Edición" menu with its keys beside the items.
    key(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    shot(QApplication::activePopupWidget(), QStringLiteral("menu-edicion"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    QWidget *panel = m_form->findChild<QWidget *>(QStringLiteral("ScBFrm"));
    QVERIFY(panel);
    const bool before = panel->isVisible();
    key(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(panel->isVisible(), !before);
    key(Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(panel->isVisible(), before);
    bool qbe = false;
    whenModal(QStringLiteral("ZQBE"), [](QWidget &) { key(Qt::Key_Escape); }, &qbe);
    key(Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(qbe);
}

QTEST_MAIN(TestModuleDialogs)
#include "tst_moduledialogs.moc"
