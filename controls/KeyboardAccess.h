#pragma once
// Keyboard access to the controls that a mouse would otherwise be needed for:
// the lookup and date buttons beside a field open from the field itself (F4
// or Alt+Down), and the texts that tell the user which key does what (the
// key names as the users' keyboards print them, the hint with its key).

#include "controls/NavigatorRules.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QAbstractButton>
class QWidget;

namespace KeyboardAccess {

// The keys that open a field's lookup or calendar, as the tooltips show them.
QList<QKeySequence> OpenerKeys();
// True for the keys that open a field's lookup or calendar: F4, Alt+Down.
bool IsOpenerKey(int key, Qt::KeyboardModifiers modifiers);

// A key sequence in the words of a Spanish keyboard ("Ctrl+Supr", "Intro").
QString KeyText(const QKeySequence &keys);
// A hint followed by its keys in brackets ("Grabar (F10 o Ctrl+Intro)");
// the hint alone without keys.
QString HintWithKeys(const QString &hint, const QList<QKeySequence> &keys);

// The keys of a screen's record navigator: Ctrl+N new, Ctrl+Mayús+Supr
// delete, F10 and Ctrl+Intro save, Esc cancel, F5 refresh. Empty for the
// other buttons.
QList<QKeySequence> NavigatorKeys(TNavigateBtn button);

// Makes `button` open from `field`: the opener keys on the field click the
// button (when it is enabled), and the button's tooltip names the key. The
// filter belongs to the field.
void OpenFromField(QWidget *field, QAbstractButton *button);

} // namespace KeyboardAccess

// The event filter behind OpenFromField.
class TOpenerKeyFilter : public QObject {
    Q_OBJECT
public:
    TOpenerKeyFilter(QObject *field, QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The button may go before the field (or close the screen when pressed).
    QPointer<QAbstractButton> m_button;
};
