#include "framework/MenuAccessKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcutEvent>

TMenuAccessKeys::TMenuAccessKeys(QWidget *form, QMenuBar *menuBar)
    : QObject(form), m_form(form), m_menuBar(menuBar)
{
    qApp->installEventFilter(this);
}

TMenuAccessKeys::~TMenuAccessKeys()
{
    qApp->removeEventFilter(this);
}

QAction *TMenuAccessKeys::MenuFor(const QKeySequence &keys) const
{
    if (!m_menuBar || keys.isEmpty())
        return nullptr;
    const auto actions = m_menuBar->actions();
    for (QAction *a : actions) {
        if (a->isVisible() && a->isEnabled() && a->menu() && QKeySequence::mnemonic(a->text()) == keys)
            return a;
    }
    return nullptr;
}

bool TMenuAccessKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Two owners of one Alt+letter share it in turns; the menu bar's turn is
    // handled by the menu bar itself, every other owner's turn opens the menu.
    if (event->type() != QEvent::Shortcut || watched == m_menuBar || !m_menuBar || !m_menuBar->isVisible())
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !m_form->isAncestorOf(w) || w->window() != m_menuBar->window())
        return false;
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    QAction *menu = MenuFor(shortcut->key());
    if (!menu)
        return false;
    m_menuBar->setActiveAction(menu);
    return true;
}
