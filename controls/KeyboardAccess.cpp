/*
 * Lets a field open the button beside it from the keyboard. OpenFromField installs a
 * TOpenerKeyFilter on the field; the filter passes key presses to IsOpenerKey and clicks the
 * button on a match. The tooltip is built separately, from OpenerKeys through HintWithKeys and
 * KeyText, so OpenerKeys and IsOpenerKey have to be changed together or the hint will name keys
 * that do nothing.
 */
#include "controls/KeyboardAccess.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace KeyboardAccess {

QList<QKeySequence> OpenerKeys()
{
    return {QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Down)};
}

bool IsOpenerKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Arrows on the numeric keypad carry the keypad flag, so it is dropped and Alt with the
    // keypad's Down also opens. The other modifiers must match exactly: Alt+F4 and Ctrl+F4 give
    // false and keep their usual meaning.
    const Qt::KeyboardModifiers relevant = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_F4)
        return relevant == Qt::NoModifier;
    if (key == Qt::Key_Down)
        return relevant == Qt::AltModifier;
    return false;
}

namespace {

QString KeyName(int key)
{
    // Return and the keypad's Enter share one word, so the text does not tell them apart. Unlisted
    // keys take Qt's portable name: F10 stays "F10".
    switch (key) {
    case Qt::Key_Insert: return QStringLiteral("Insert");
    case Qt::Key_Delete: return QStringLiteral("Supr");
    case Qt::Key_Return: return QStringLiteral("Intro");
    case Qt::Key_Enter: return QStringLiteral("Intro");
    case Qt::Key_Escape: return QStringLiteral("Esc");
    case Qt::Key_PageDown: return QStringLiteral("AvPág");
    case Qt::Key_PageUp: return QStringLiteral("RePág");
    case Qt::Key_Home: return QStringLiteral("Inicio");
    case Qt::Key_End: return QStringLiteral("Fin");
    case Qt::Key_Down: return QStringLiteral("Flecha abajo");
    case Qt::Key_Up: return QStringLiteral("Flecha arriba");
    case Qt::Key_Left: return QStringLiteral("Flecha izquierda");
    case Qt::Key_Right: return QStringLiteral("Flecha derecha");
    case Qt::Key_Space: return QStringLiteral("Espacio");
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backspace: return QStringLiteral("Retroceso");
    default: return QKeySequence(key).toString(QKeySequence::PortableText);
    }
}

QString ChordText(QKeyCombination chord)
{
    // The modifiers come out in this fixed order, whatever order the sequence was built in: Shift,
    // Ctrl and Delete give "Ctrl+Mayús+Supr".
    QString text;
    const Qt::KeyboardModifiers m = chord.keyboardModifiers();
    if (m & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (m & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (m & Qt::ShiftModifier)
        text += QStringLiteral("Mayús+");
    return text + KeyName(chord.key());
}

} // namespace

QString KeyText(const QKeySequence &keys)
{
    QStringList chords;
    for (int i = 0; i < keys.count(); ++i)
        chords << ChordText(keys[i]);
    return chords.join(QStringLiteral(", "));
}

QString HintWithKeys(const QString &hint, const QList<QKeySequence> &keys)
{
    QStringList texts;
    // Empty sequences are skipped so that they leave no stray " o " between the texts.
    for (const QKeySequence &k : keys)
        if (!k.isEmpty())
            texts << KeyText(k);
    if (texts.isEmpty())
        return hint;
    const QString key = texts.join(QStringLiteral(" o "));
    return hint.isEmpty() ? key : hint + QStringLiteral(" (") + key + QLatin1Char(')');
}

QList<QKeySequence> NavigatorKeys(TNavigateBtn button)
{
    // Keys an edit field or a grid keeps for itself (Ctrl+Insert copies,
    // Ctrl+Supr deletes a word or a grid's row, the arrows and pages move in
    // a grid) are left to them.
    switch (button) {
    case nbInsert: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case nbDelete: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)};
    case nbPost: return {QKeySequence(Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::Key_Return)};
    case nbCancel: return {QKeySequence(Qt::Key_Escape)};
    case nbRefresh: return {QKeySequence(Qt::Key_F5)};
    default: return {};
    }
}

void OpenFromField(QWidget *field, QAbstractButton *button)
{
    if (!field || !button)
        return;
    // The constructor makes the field the filter's parent, so the filter is deleted with the
    // field. Call this once per pair: a second call would append the keys to the tooltip again.
    field->installEventFilter(new TOpenerKeyFilter(field, button));
    // The texts are read now, so the button's tooltip or accessible name must be set before this
    // call.
    const QString hint = button->toolTip().isEmpty() ? button->accessibleName() : button->toolTip();
    button->setToolTip(HintWithKeys(hint, OpenerKeys()));
}

} // namespace KeyboardAccess

TOpenerKeyFilter::TOpenerKeyFilter(QObject *field, QAbstractButton *button) : QObject(field), m_button(button) {}

bool TOpenerKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (KeyboardAccess::IsOpenerKey(key->key(), key->modifiers())) {
            // The key is consumed even when the button is disabled or gone, so the field does not
            // act on it. The click may destroy the field and this filter with it, so no member is
            // read afterwards.
            if (m_button && m_button->isEnabled())
                m_button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
