#pragma once
// Drives the modal dialogs a program opens while a test waits in its modal
// loops: every dialog that comes up is recorded (its class, object name, title
// and text) and handed to the next step queued for it. A dialog nobody queued a
// step for is recorded, rejected and reported as unexpected, so a test never
// hangs on a question it did not foresee. Works for dialogs of a library loaded
// by file, which the test can only reach through Qt's own classes.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>


class ModalDriver : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString className;
        QString objectName;
        QString title;
        QString text;   // a message box's text; empty for other dialogs
    };
    using Step = std::function<void(QDialog &)>;

    ModalDriver();
    ~ModalDriver() override;

    // The next dialog shown gets `step`; `what` names it in failures.
    ModalDriver &then(const QString &what, Step step);
    // Presses the standard button of the next dialog, a message box.
    ModalDriver &answer(int standardButton);
    // Clicks the button named `objectName` in the next dialog.
    ModalDriver &click(const QString &objectName);

    const QList<Seen> &seen() const { return m_seen; }
    int pending() const { return int(m_steps.size()); }
    const QStringList &unexpected() const { return m_unexpected; }
    // A one-line account of every dialog seen, for failure messages.
    QString describe() const;

    // What is done with a dialog nobody queued a step for (it is recorded as
    // unexpected either way); by default it is rejected.
    void setUnexpectedStep(Step step) { m_unexpectedStep = std::move(step); }

    // Whether every queued step ran; reports what was seen when not.
    bool done() const { return m_steps.isEmpty() && m_unexpected.isEmpty(); }

private:
    void poll();

    QTimer m_timer;
    QList<QPair<QString, Step>> m_steps;
    QList<Seen> m_seen;
    QStringList m_unexpected;
    QList<QPointer<QDialog>> m_open;   // handled and not finished yet
    Step m_unexpectedStep;
};
