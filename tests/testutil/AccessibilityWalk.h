#pragma once
// A walk over a widget tree through Qt's accessibility interface: every
// interactive widget (buttons, check boxes, radio buttons, edits, combos,
// spin boxes, item views, tab bars) that a user can reach must give a
// screen reader a name and the role its kind calls for; a table also names
// its columns and a tab bar its tabs. The answer lists what is missing, one
// line per widget ("FrmBpSindi/DBERMT_SIND (QLineEdit): sin nombre"), empty
// when nothing is.

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace AccessibilityWalk {

// The role a widget of this kind must report; QAccessible::NoRole for the
// widgets the walk does not check.
QAccessible::Role ExpectedRole(const QWidget *widget);

// The problems of `root` and of its descendants. Hidden widgets (those a
// user cannot reach; the pages of tabs not in front are reached) and the inner parts of Qt's compound widgets (the edit
// of a combo or spin box, a tab bar's scroll buttons) are left out.
QStringList Problems(QWidget *root);

} // namespace AccessibilityWalk
