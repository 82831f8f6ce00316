/*
 * Polls for the active modal dialog with a timer, since a test blocked in a dialog's modal loop
 * still gets timer events. A newly shown dialog is noted in m_seen, marked open in m_open and
 * given the first step of m_steps; with none left it goes to the unexpected step or is rejected.
 * Steps have to be queued before the call that opens the dialogs, in the order they will appear.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

ModalDriver::ModalDriver()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

ModalDriver &ModalDriver::then(const QString &what, Step step)
{
    m_steps.append({what, std::move(step)});
    return *this;
}

ModalDriver &ModalDriver::answer(int standardButton)
{
    return then(QStringLiteral("answer %1").arg(standardButton), [this, standardButton](QDialog &d) {
        auto *box = qobject_cast<QMessageBox *>(&d);
        QAbstractButton *b = box ? box->button(QMessageBox::StandardButton(standardButton)) : nullptr;
        if (b) {
            b->click();
            return;
        }
        // Rejected even so, or the test would stay in the dialog's loop; done() then reports
        // false.
        m_unexpected << QStringLiteral("no button %1 in \"%2\"").arg(standardButton).arg(d.windowTitle());
        d.reject();
    });
}

ModalDriver &ModalDriver::click(const QString &objectName)
{
    return then(QStringLiteral("click %1").arg(objectName), [this, objectName](QDialog &d) {
        if (auto *b = d.findChild<QAbstractButton *>(objectName)) {
            b->click();
            return;
        }
        m_unexpected << QStringLiteral("no button %1 in \"%2\"").arg(objectName, d.windowTitle());
        d.reject();
    });
}

QString ModalDriver::describe() const
{
    QStringList lines;
    for (const Seen &s : m_seen)
        lines << QStringLiteral("%1 %2 \"%3\" %4").arg(s.className, s.objectName, s.title, s.text);
    return lines.join(QStringLiteral("; "));
}

void ModalDriver::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    // A dialog handled already comes back on top when a box it opened closes:
    // the same showing, not a new dialog. It counts again once it has finished.
    m_open.removeAll(QPointer<QDialog>());
    if (m_open.contains(dialog))
        return;
    m_open.append(dialog);
    // Once finished, the same dialog object may be shown again and take a further step; the
    // single-shot connection keeps repeated showings from piling up handlers.
    connect(dialog, &QDialog::finished, this, [this, dialog] { m_open.removeAll(dialog); },
            Qt::SingleShotConnection);
    Seen s{QString::fromLatin1(dialog->metaObject()->className()), dialog->objectName(), dialog->windowTitle(),
           QString()};
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        s.text = box->text();
    m_seen.append(s);
    if (m_steps.isEmpty()) {
        m_unexpected << QStringLiteral("unexpected dialog: %1 \"%2\" %3").arg(s.className, s.title, s.text);
        if (m_unexpectedStep)
            QTimer::singleShot(0, dialog, [dialog, fn = m_unexpectedStep] { fn(*dialog); });
        else
            dialog->reject();
        return;
    }
    // Taken off the queue before it runs, so a dialog opened by this step gets the next one. With
    // the dialog as context, the call is dropped if the dialog is destroyed first.
    const auto step = m_steps.takeFirst();
    // The step runs once the dialog's loop is running, outside this timer.
    QTimer::singleShot(0, dialog, [dialog, fn = step.second] { fn(*dialog); });
}
