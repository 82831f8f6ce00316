/*
 * Turns button presses into actions on the linked dataset, and the dataset's state back into
 * enabled buttons. A mouse click and a usable shortcut both end in the button's clicked signal,
 * which runs BtnClick inside the application's guard. In the other direction, m_link reports
 * changes to UpdateButtons, which asks EnabledButtons what can be pressed now. Visibility is a
 * separate bit set, and LayoutButtons spreads the visible buttons over the width. The button's
 * TNavigateBtn value is the shared index into buttons, names and hints.
 */
#include "controls/UZNavegador.h"

#include "controls/KeyboardAccess.h"
#include "controls/ResourceIcons.h"
#include "controls/UZeltaDBgrid.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace {
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 18;

// Indexed by TNavigateBtn, so the order has to follow the enum; a swapped pair would give two
// buttons each other's object name.
const char *const kObjectNames[kNavigatorButtonCount] = {
    "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete",
    "nbEdit", "nbPost", "nbCancel", "nbRefresh", "nbApplyUpdates", "nbCancelUpdates"};
} // namespace

TZNavegador::TZNavegador(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Navegador"));
    for (int i = 0; i < kNavigatorButtonCount; ++i) {
        const auto b = TNavigateBtn(i);
        auto *button = new QToolButton(this);
        // Stored before ApplyHint runs, because that looks the button up in this array.
        m_buttons[std::size_t(i)] = button;
        button->setObjectName(QString::fromLatin1(kObjectNames[i]));
        button->setEnabled(true);
        button->setGeometry(kButtonWidth * i, 0, kButtonWidth, kButtonHeight);
        QIcon picture = ZeltaIcon(QStringLiteral("dbn_") + NavigatorButtonName(b));
        if (picture.isNull()) {
            // No picture of our own: the platform's stays.
            picture = style()->standardIcon(b == nbApplyUpdates ? QStyle::SP_DialogApplyButton
                                                                : QStyle::SP_DialogResetButton);
        }
        button->setIcon(picture);
        // Keeps a mouse click from taking the focus, so the grid or field being worked on retains
        // it.
        button->setFocusPolicy(Qt::TabFocus);
        ApplyHint(b);
        // BtnClick passes dataset errors on, so it runs under guard and not bare in a Qt signal
        // handler.
        connect(button, &QToolButton::clicked, this,
                [this, b] { Application().guard([this, b] { BtnClick(b); }, m_buttons[std::size_t(b)]); });
    }
    m_link.changed = [this] { UpdateButtons(); };
    resize(sizeHint());
    // Called directly because a widget not yet shown gets no resize event until it is.
    LayoutButtons();
    UpdateButtons();
}

TZNavegador::~TZNavegador()
{
    // Cleared first, so that a notification sent while detaching cannot call UpdateButtons on a
    // navigator being destroyed.
    m_link.changed = nullptr;
    m_link.SetDataSource(nullptr);
}

void TZNavegador::SetVisibleButtons(TNavButtonSet buttons)
{
    m_visible = buttons & nbsAll;
    LayoutButtons();
    // The size hint depends on the number of visible buttons, so a surrounding layout has to be
    // told to ask again.
    updateGeometry();
}

void TZNavegador::SetButtonVisible(TNavigateBtn button, bool visible)
{
    SetVisibleButtons(visible ? (m_visible | NavButton(button)) : (m_visible & ~NavButton(button)));
}

void TZNavegador::SetFlat(bool flat)
{
    m_flat = flat;
    for (QToolButton *b : m_buttons)
        b->setAutoRaise(flat);
}

QStringList TZNavegador::Hints() const
{
    QStringList hints;
    for (int i = 0; i < kNavigatorButtonCount; ++i) {
        // value() is empty past the end of the list, so with a single hint set, the first button
        // shows it and the other eleven keep their defaults.
        const QString own = m_hints.value(i);
        hints << (own.isEmpty() ? NavigatorDefaultHint(TNavigateBtn(i)) : own);
    }
    return hints;
}

void TZNavegador::SetHints(const QStringList &hints)
{
    m_hints = hints;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        ApplyHint(TNavigateBtn(i));
}

void TZNavegador::SetShowHint(bool v)
{
    m_showHint = v;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        ApplyHint(TNavigateBtn(i));
}

void TZNavegador::ApplyHint(TNavigateBtn button)
{
    const QString hint = Hints().at(button);
    QToolButton *b = Button(button);
    const QString shown = m_shortcuts ? KeyboardAccess::HintWithKeys(hint, KeyboardAccess::NavigatorKeys(button)) : hint;
    b->setToolTip(m_showHint ? shown : QString());
    // Takes the plain hint even when tooltips are off, so a screen reader can still name the
    // button.
    b->setAccessibleName(hint);
}

// The shortcuts belong to `scope`, and each call adds a new set. Call it once per window: two
// shortcuts on the same keys are ambiguous to Qt, which then does not emit activated for them.
void TZNavegador::EnableShortcuts(QWidget *scope)
{
    m_shortcuts = true;
    for (int i = 0; i < kNavigatorButtonCount; ++i) {
        const auto b = TNavigateBtn(i);
        for (const QKeySequence &keys : KeyboardAccess::NavigatorKeys(b)) {
            auto *shortcut = new QShortcut(keys, scope);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, b, keys, shortcut] {
                QToolButton *button = Button(b);
                QWidget *focus = QApplication::focusWidget();
                bool inGrid = false;
                TZeltaDBgrid *grid = nullptr;
                // Climbs from the focused widget to the nearest item view, so an open cell editor
                // counts as being in its grid. `grid` is null when that view is not a
                // TZeltaDBgrid.
                for (QWidget *w = focus; w && !inGrid; w = w->parentWidget()) {
                    inGrid = qobject_cast<QAbstractItemView *>(w) != nullptr;
                    grid = qobject_cast<TZeltaDBgrid *>(w);
                }
                // A row being edited in a grid of another dataset (a detail's)
                // is saved by the grid itself.
                TDataSet *rows = grid ? grid->DataSet() : nullptr;
                const bool rowOfAnother = rows && rows != m_link.DataSet()
                                          && (rows->State() == dsEdit || rows->State() == dsInsert);
                // Example: the focus is in a detail grid whose row is in dsInsert, and this
                // navigator serves the master. The Post key makes rowOfAnother true, so the master
                // is not posted and the key travels on to the grid.
                const bool usable = button->isVisible() && button->isEnabled() && !(b == nbCancel && inGrid)
                                    && !(b == nbPost && rowOfAnother);
                if (usable) {
                    button->click();
                } else if (focus) {
                    // Not ours now: the focused widget gets the key it was
                    // denied. A key sent by the program meets the shortcuts
                    // again, so this one steps aside meanwhile.
                    const QKeyCombination chord = keys[0];
                    QKeyEvent press(QEvent::KeyPress, chord.key(), chord.keyboardModifiers());
                    shortcut->setEnabled(false);
                    // Delivered synchronously, so the event can live on the stack and the shortcut
                    // can be enabled again right after.
                    QCoreApplication::sendEvent(focus, &press);
                    shortcut->setEnabled(true);
                }
            });
        }
        ApplyHint(b);
    }
}

TNavButtonSet TZNavegador::EnabledButtons() const
{
    NavigatorState s;
    s.enabled = isEnabled();
    s.active = m_link.Active();
    // Without an active dataset the position and editing facts keep their defaults. Pending
    // updates are looked up for a TClientDataSet, as ChangeCount belongs to that type.
    if (TDataSet *ds = m_link.DataSet(); ds && s.active) {
        s.bof = ds->Bof();
        s.eof = ds->Eof();
        s.canModify = ds->CanModify();
        s.editing = m_link.Editing();
        if (const auto *cds = dynamic_cast<const TClientDataSet *>(ds))
            s.updatesPending = cds->ChangeCount() > 0;
    }
    // The screen's own exclusions are taken out last, so no dataset state can bring such a button
    // back.
    return NavigatorEnabledButtons(s) & ~m_disabled;
}

void TZNavegador::SetDisabledButtons(TNavButtonSet buttons)
{
    if (buttons == m_disabled)
        return;
    m_disabled = buttons;
    UpdateButtons();
}

void TZNavegador::UpdateButtons()
{
    const TNavButtonSet on = EnabledButtons();
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        m_buttons[std::size_t(i)]->setEnabled((on & NavButton(TNavigateBtn(i))) != 0);
}

QSize TZNavegador::sizeHint() const
{
    int shown = 0;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        if (m_visible & NavButton(TNavigateBtn(i)))
            ++shown;
    // Counting at least one button keeps the width above zero when none is visible. Three visible
    // buttons give 72 by 18.
    return QSize(kButtonWidth * std::max(shown, 1), kButtonHeight);
}

void TZNavegador::LayoutButtons()
{
    std::vector<QToolButton *> shown;
    for (int i = 0; i < kNavigatorButtonCount; ++i) {
        const bool visible = (m_visible & NavButton(TNavigateBtn(i))) != 0;
        m_buttons[std::size_t(i)]->setVisible(visible);
        if (visible)
            shown.push_back(m_buttons[std::size_t(i)]);
    }
    // Also keeps the division below from dividing by zero.
    if (shown.empty())
        return;
    // The visible buttons share the width; the first ones take the remainder.
    const int n = int(shown.size());
    // With a width of 250 and 12 buttons, w is 20 and extra is 10: the first ten buttons get 21
    // and the last two 20, which fills the 250 exactly.
    const int w = width() / n;
    int extra = width() - w * n;
    int x = 0;
    for (QToolButton *b : shown) {
        const int bw = w + (extra > 0 ? 1 : 0);
        if (extra > 0)
            --extra;
        b->setGeometry(x, 0, bw, height());
        x += bw;
    }
}

void TZNavegador::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}

void TZNavegador::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // EnabledButtons takes the navigator's own enabled state into account, so a change of it calls
    // for a new pass.
    if (event->type() == QEvent::EnabledChange)
        UpdateButtons();
}

void TZNavegador::keyPressEvent(QKeyEvent *event)
{
    // Left and Right move between the buttons that can be pressed.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    int current = -1;
    for (int i = 0; i < kNavigatorButtonCount; ++i)
        if (m_buttons[std::size_t(i)]->hasFocus())
            current = i;
    if (step == 0 || current < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Hidden and disabled buttons are stepped over, and there is no wrapping: Left from the third
    // button with the second disabled lands on the first, and Left from there leaves the focus in
    // place.
    for (int i = current + step; i >= 0 && i < kNavigatorButtonCount; i += step) {
        QToolButton *b = m_buttons[std::size_t(i)];
        if (b->isVisible() && b->isEnabled()) {
            b->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    event->accept();
}

// Without a dataset nothing runs, not even the hooks. BeforeAction comes before the delete
// question, so it also sees a deletion the user then declines. A declined deletion or a dataset
// error leaves early, skipping both UpdateButtons and OnClick.
void TZNavegador::BtnClick(TNavigateBtn button)
{
    TDataSet *ds = m_link.DataSet();
    if (!ds)
        return;
    if (BeforeAction)
        BeforeAction(*this, button);
    switch (button) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        if (m_confirmDelete &&
            !Prompt::okCancel(QStringLiteral("Confirmación"), QStringLiteral("Borrar Registro ?")))
            return;
        ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    case nbApplyUpdates:
        // Another kind of dataset is left untouched, yet the button still counts as pressed and
        // OnClick follows.
        if (auto *cds = dynamic_cast<TClientDataSet *>(ds))
            cds->ApplyUpdates(0);
        break;
    case nbCancelUpdates:
        if (auto *cds = dynamic_cast<TClientDataSet *>(ds))
            cds->CancelUpdates();
        break;
    }
    UpdateButtons();
    if (OnClick)
        OnClick(*this, button);
}
