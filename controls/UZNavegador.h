#pragma once
// TZNavegador: the record navigator. Twelve buttons (first, prior, next, last,
// insert, delete, edit, post, cancel, refresh, apply updates, cancel updates)
// that move through and change the dataset of a data source, with the suite's
// own pictures. Forms choose the visible buttons, the flat look and the hints.

#include "controls/NavigatorRules.h"
#include "data/DataSource.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QToolButton;

class TZNavegador : public QWidget {
    Q_OBJECT
public:
    explicit TZNavegador(QWidget *parent = nullptr);
    ~TZNavegador() override;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }

    TNavButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TNavButtonSet buttons);
    bool ButtonVisible(TNavigateBtn button) const { return (m_visible & NavButton(button)) != 0; }
    void SetButtonVisible(TNavigateBtn button, bool visible);

    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    // One hint per button in button order; a missing or empty entry keeps the
    // button's default hint.
    QStringList Hints() const;
    void SetHints(const QStringList &hints);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool v);
    // Delete asks "Borrar Registro ?" first (OK / Cancel).
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool v) { m_confirmDelete = v; }

    QToolButton *Button(TNavigateBtn button) const { return m_buttons[std::size_t(button)]; }
    // The buttons that can be pressed now.
    TNavButtonSet EnabledButtons() const;
    // Buttons the screen keeps disabled whatever the dataset's state.
    TNavButtonSet DisabledButtons() const { return m_disabled; }
    void SetDisabledButtons(TNavButtonSet buttons);

    // Gives the buttons their keys (KeyboardAccess::NavigatorKeys) within
    // `scope`'s window, and names them in the tooltips. A key pressed while
    // its button cannot be used, or Esc while a grid has the focus, goes on
    // to the widget with the focus.
    void EnableShortcuts(QWidget *scope);

    // What pressing a button does to the dataset. Raises the dataset's errors.
    void BtnClick(TNavigateBtn button);

    // Free for the form (the master form keeps a flag here).
    int Tag = 0;
    // Before and after a button's action.
    std::function<void(TZNavegador &, TNavigateBtn)> BeforeAction;
    std::function<void(TZNavegador &, TNavigateBtn)> OnClick;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Link : public TDataLink {
    public:
        std::function<void()> changed;

    protected:
        void ActiveChanged() override { notify(); }
        void EditingChanged() override { notify(); }
        void DataSetChanged() override { notify(); }
        void RecordChanged(TField *) override { notify(); }

    private:
        void notify()
        {
            if (changed)
                changed();
        }
    };

    void UpdateButtons();
    void LayoutButtons();
    void ApplyHint(TNavigateBtn button);

    Link m_link;
    std::array<QToolButton *, kNavigatorButtonCount> m_buttons{};
    QStringList m_hints;
    TNavButtonSet m_visible = nbsDefault;
    bool m_flat = false;
    bool m_showHint = true;
    bool m_shortcuts = false;
    bool m_confirmDelete = true;
    TNavButtonSet m_disabled = nbsNone;
};
