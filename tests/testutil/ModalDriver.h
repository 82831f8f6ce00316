#pragma once
// Driving a popup or a modal dialog from inside its own event loop: the test
// arms the driver, then does what opens the window; the driver polls for it
// (every 10 ms, about 3 seconds) and runs the test's code on it. Inline, for
// the widget tests only.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Runs `drive` on the first widget `find` gives, once its own event loop
// runs; `found` tells whether it came.
inline void whenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> drive, bool *found)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *found = false;
    *poll = [=] {
        if (QWidget *w = find()) {
            *found = true;
            drive(w);
            return;
        }
        if (++*tries < 300)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Runs `drive` on the next modal dialog of class T (named `name`, any name
// when empty) once its loop runs; a dialog that `drive` leaves open is closed
// and the test fails.
template <class T>
void whenModal(std::function<void(T &)> drive, const QString &name = QString())
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, drive, name] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog && (name.isEmpty() || dialog->objectName() == name)) {
            drive(*dialog);
            if (dialog->isVisible()) {
                QTest::qFail("the dialog is still open after the test drove it", __FILE__, __LINE__);
                dialog->reject();
            }
            return;
        }
        if (++*tries > 300)
            return;
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
