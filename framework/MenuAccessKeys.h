#pragma once
// The access keys of the form's menu bar come first: when a control of the
// form (a page tab, say "&Asociados") has the same Alt+letter as a menu
// ("&Archivo"), the key opens the menu, as on the platform the screens were
// first drawn for. Owned by the form; watches the application's shortcut
// events for as long as it lives.

#include <QObject>
#include <QPointer>

class QAction;
class QKeySequence;
class QMenuBar;
class QWidget;

class TMenuAccessKeys : public QObject {
    Q_OBJECT
public:
    TMenuAccessKeys(QWidget *form, QMenuBar *menuBar);
    ~TMenuAccessKeys() override;

    // The menu of the bar whose access key is `keys` (Alt + its marked
    // letter), or null.
    QAction *MenuFor(const QKeySequence &keys) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    QPointer<QMenuBar> m_menuBar;
};
