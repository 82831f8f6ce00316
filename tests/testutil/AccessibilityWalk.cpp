/*
 * Checks a widget tree as a screen reader would meet it and returns a line of text for each
 * shortfall. Problems() gathers the root and its descendants, and ExpectedRole() decides which
 * kinds are checked at all. Reachable() and IsInnerPart() then drop the widgets a user cannot get
 * to or that answer through an owner. What is left is compared with what Qt's accessibility
 * interface reports, and PathOf() labels each finding. No state is kept between calls.
 */
#include "AccessibilityWalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace AccessibilityWalk {

namespace {

// Climbs from the widget to the root, prepending each step, so the path reads from the root down.
// A widget without an object name appears by its class: an unnamed QLineEdit directly in a root
// named Form gives "Form/QLineEdit (QLineEdit)".
QString PathOf(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
        // Tested after the prepend, so that the root's own name is part of the path.
        if (w == root)
            break;
    }
    return parts.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(widget->metaObject()->className())
           + QLatin1Char(')');
}

// The inner parts of a compound widget, which answer through their owner.
bool IsInnerPart(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return false;
    // Only the direct parent counts here, while the loop below climbs through all ancestors and
    // does not stop at the walk's root.
    if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent)
        || qobject_cast<const QTabBar *>(parent))
        return true;
    // Editors a view opens in its cells are announced through the cell.
    for (const QWidget *w = parent; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}

// Shown, or on a page a user reaches by turning to it (a tab not in front).
bool Reachable(const QWidget *widget, const QWidget *root)
{
    // isHidden() is used rather than isVisible(), which would be false for everything in a window
    // not yet shown. The root itself is not tested. A stacked widget hides its pages that are not
    // current, hence the exception for its direct children.
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    }
    return true;
}

QString RoleName(QAccessible::Role role)
{
    return QString::number(int(role), 16).prepend(QStringLiteral("0x"));
}

} // namespace

// The order of the tests matters: check boxes, radio buttons, tool buttons and push buttons all
// derive from QAbstractButton, so the general test has to follow them. Subclasses match through
// their base, and a null widget ends as NoRole.
QAccessible::Role ExpectedRole(const QWidget *widget)
{
    if (qobject_cast<const QCheckBox *>(widget))
        return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton *>(widget))
        return QAccessible::RadioButton;
    if (auto *tool = qobject_cast<const QToolButton *>(widget)) {
        // InstantPopup gives ButtonMenu; MenuButtonPopup gives ButtonDropDown, and so does a
        // DelayedPopup button that has a menu.
        if (tool->menu() || tool->popupMode() != QToolButton::DelayedPopup)
            return tool->popupMode() == QToolButton::InstantPopup ? QAccessible::ButtonMenu
                                                                  : QAccessible::ButtonDropDown;
        return QAccessible::Button;
    }
    if (auto *push = qobject_cast<const QPushButton *>(widget))
        return push->menu() ? QAccessible::ButtonMenu : QAccessible::Button;
    if (qobject_cast<const QAbstractButton *>(widget))
        return QAccessible::Button;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget))
        return QAccessible::EditableText;
    if (qobject_cast<const QComboBox *>(widget))
        return QAccessible::ComboBox;
    if (qobject_cast<const QAbstractSpinBox *>(widget))
        return QAccessible::SpinBox;
    if (qobject_cast<const QTableView *>(widget))
        return QAccessible::Table;
    if (qobject_cast<const QTreeView *>(widget))
        return QAccessible::Tree;
    if (qobject_cast<const QListView *>(widget))
        return QAccessible::List;
    if (qobject_cast<const QTabBar *>(widget))
        return QAccessible::PageTabList;
    return QAccessible::NoRole;
}

QStringList Problems(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    // findChildren() searches recursively but leaves out the root, which is therefore added in
    // front.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        const QAccessible::Role expected = ExpectedRole(w);
        if (expected == QAccessible::NoRole || !Reachable(w, root) || IsInnerPart(w))
            continue;
        const QString path = PathOf(w, root);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || !iface->isValid()) {
            problems << path + QStringLiteral(": sin interfaz accesible");
            continue;
        }
        // A wrong role does not end the checks, so one widget can add several lines.
        if (iface->role() != expected)
            problems << path + QStringLiteral(": papel ") + RoleName(iface->role()) + QStringLiteral(" en vez de ")
                            + RoleName(expected);
        // A tab bar is told by its tabs, each named below.
        if (expected != QAccessible::PageTabList && iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << path + QStringLiteral(": sin nombre");
        if (QAccessibleTableInterface *table = iface->tableInterface()) {
            // Columns are counted from 0 in the message too; hidden ones are passed over only for
            // a QTableView.
            for (int c = 0; c < table->columnCount(); ++c) {
                if (auto *view = qobject_cast<QTableView *>(w); view && view->isColumnHidden(c))
                    continue;
                if (table->columnDescription(c).trimmed().isEmpty())
                    problems << path + QStringLiteral(": columna %1 sin título").arg(c);
            }
        }
        if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int t = 0; t < tabs->count(); ++t) {
                // The first count() children of a tab bar's interface are its tabs, in order.
                QAccessibleInterface *tab = iface->child(t);
                if (!tab || tab->role() != QAccessible::PageTab || tab->text(QAccessible::Name).trimmed().isEmpty())
                    problems << path + QStringLiteral(": pestaña %1 sin nombre").arg(t);
            }
        }
    }
    return problems;
}

} // namespace AccessibilityWalk
