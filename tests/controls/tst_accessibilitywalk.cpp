// The accessibility walk the screen tests use: a small window with one
// widget of each kind, named and unnamed, and what the walk reports of it;
// the grid's columns by their titles, the tabs by their captions, and the
// date and navigator buttons of the controls by their names.

#include "AccessibilityWalk.h"

#include "controls/UZNavegador.h"
#include "controls/ZsFecha.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

class TestAccessibilityWalk : public QObject {
    Q_OBJECT

private slots:
    void rolesByKind();
    void reportsWhatIsMissing();
    void controlsAreNamed();
};

// The last two cases matter as much as the others: a label and a plain container have no expected
// role.
void TestAccessibilityWalk::rolesByKind()
{
    QWidget parent;
    // Each widget is a child of parent, which deletes them at the end of the test.
    const std::pair<QWidget *, QAccessible::Role> cases[] = {
        {new QPushButton(&parent), QAccessible::Button},
        {new QToolButton(&parent), QAccessible::Button},
        {new QCheckBox(&parent), QAccessible::CheckBox},
        {new QLineEdit(&parent), QAccessible::EditableText},
        {new QComboBox(&parent), QAccessible::ComboBox},
        {new QTableView(&parent), QAccessible::Table},
        {new QLabel(&parent), QAccessible::NoRole},
        {new QWidget(&parent), QAccessible::NoRole},
    };
    for (const auto &[w, role] : cases)
        QCOMPARE(AccessibilityWalk::ExpectedRole(w), role);
}

// Puts named and nameless widgets side by side, expects exactly the nameless ones in the report,
// then names those and expects an empty one.
void TestAccessibilityWalk::reportsWhatIsMissing()
{
    QWidget window;
    window.setObjectName(QStringLiteral("Ventana"));
    auto *layout = new QVBoxLayout(&window);

    auto *named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("Nombrado"));
    auto *label = new QLabel(QStringLiteral("&Nombre"), &window);
    // The line edit gets its accessible name from the label it is buddy of, so it needs none of
    // its own.
    label->setBuddy(named);
    auto *unnamed = new QLineEdit(&window);
    unnamed->setObjectName(QStringLiteral("SinNombre"));
    auto *icon = new QToolButton(&window);
    icon->setObjectName(QStringLiteral("Icono"));
    auto *hinted = new QToolButton(&window);
    hinted->setObjectName(QStringLiteral("ConNombre"));
    hinted->setAccessibleName(QStringLiteral("Buscar"));
    auto *hidden = new QPushButton(&window);
    hidden->setObjectName(QStringLiteral("Oculto"));
    // Has no name either, but is hidden outright, so the walk leaves it out; the check box on the
    // tab behind is reported all the same.
    hidden->hide();

    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderItem(0, new QStandardItem(QStringLiteral("Código")));
    auto *grid = new QTableView(&window);
    grid->setObjectName(QStringLiteral("Grilla"));
    grid->setAccessibleName(QStringLiteral("Regionales"));
    grid->setModel(&model);
    // Set to an empty item on purpose: a column without a header item would show its number, "2",
    // as the title.
    model.setHorizontalHeaderItem(1, new QStandardItem(QString()));

    auto *tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("Pestanas"));
    auto *front = new QWidget;
    auto *back = new QWidget;
    tabs->addTab(front, QStringLiteral("&Uno"));
    // addTab takes ownership of both pages. The empty caption is the one the report must point
    // out.
    tabs->addTab(back, QString());
    // A widget on the page behind is still reached.
    auto *behind = new QCheckBox(back);
    behind->setObjectName(QStringLiteral("Detras"));

    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(named), static_cast<QWidget *>(unnamed),
                       static_cast<QWidget *>(icon), static_cast<QWidget *>(hinted), static_cast<QWidget *>(hidden),
                       static_cast<QWidget *>(grid), static_cast<QWidget *>(tabs)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList problems = AccessibilityWalk::Problems(&window);
    // Sorted so that the comparison does not depend on the order in which the walk visits the
    // widgets.
    problems.sort();
    // The path is made of object names from the window down, with the class name standing in for a
    // widget without one, as the page "QWidget" shows. Columns and tabs are counted from zero. The
    // parts named qt_tabwidget_ are the tab widget's own children.
    const QStringList expected{
        QStringLiteral("Ventana/Grilla (QTableView): columna 1 sin título"),
        QStringLiteral("Ventana/Icono (QToolButton): sin nombre"),
            QStringLiteral("Ventana/Pestanas/qt_tabwidget_stackedwidget/QWidget/Detras (QCheckBox): sin nombre"),
        QStringLiteral("Ventana/Pestanas/qt_tabwidget_tabbar (QTabBar): pestaña 1 sin nombre"),
        QStringLiteral("Ventana/SinNombre (QLineEdit): sin nombre"),
    };
    QCOMPARE(problems, expected);

    // Fixed, the window is clean.
    unnamed->setAccessibleName(QStringLiteral("Apellido"));
    icon->setAccessibleName(QStringLiteral("Calendario"));
    model.setHorizontalHeaderItem(1, new QStandardItem(QStringLiteral("Nombre")));
    tabs->setTabText(1, QStringLiteral("&Dos"));
    // A check box is named by its own text, so this is enough without an accessible name.
    behind->setText(QStringLiteral("Activo"));
    QCOMPARE(AccessibilityWalk::Problems(&window), QStringList());
}

// Both controls are made of smaller widgets, and the test names none of them: an empty report
// means that the controls named their inner parts themselves.
void TestAccessibilityWalk::controlsAreNamed()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new TZsFecha(&window));
    layout->addWidget(new TZNavegador(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(AccessibilityWalk::Problems(&window), QStringList());
}

QTEST_MAIN(TestAccessibilityWalk)
#include "tst_accessibilitywalk.moc"
