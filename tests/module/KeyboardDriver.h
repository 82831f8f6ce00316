#pragma once
// Driving a screen as a user without a mouse does: every key goes to the
// widget that has the focus (or to the active window), as the keyboard sends
// it; the focus moves only with Tab, and a dialog is met once its own loop
// runs. Only Qt's own classes are used, so that a screen inside a library
// loaded by file (with its own copy of our layers) is driven the same way.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace KeyboardDriver {

// The windows that were active at the keys, the latest last.
inline QList<QPointer<QWidget>> &activeWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Where a key goes now. When a dialog closes, the offscreen platform makes no
// window active; a desktop's window manager gives the focus back to the
// window before it, and so does this.
inline QWidget *target()
{
    QList<QPointer<QWidget>> &windows = activeWindows();
    // A modal window open takes the keys before any other.
    if (QWidget *modal = QApplication::activeModalWidget();
        modal && modal->isVisible() && QApplication::activeWindow() != modal) {
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal))
            return nullptr;
    }
    while (!QApplication::activeWindow() && !windows.isEmpty()) {
        QPointer<QWidget> before = windows.takeLast();
        if (!before || !before->isVisible())
            continue;
        before->activateWindow();
        if (!QTest::qWaitForWindowActive(before))
            return nullptr;
    }
    if (QWidget *active = QApplication::activeWindow()) {
        windows.removeAll(active);
        windows.append(active);
    }
    if (QWidget *w = QApplication::focusWidget())
        return w;
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

inline QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(nada)");
    QString name = w->objectName();
    for (const QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName() + QStringLiteral("/") + QString::fromLatin1(w->metaObject()->className());
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

inline void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = target();
    QVERIFY2(w, "no widget takes the keys");
    QTest::keyClick(w, k, modifiers);
    QCoreApplication::processEvents();
}

// Types a text key by key into whatever has the focus at each key (the first
// key of a grid's cell opens its editor, which takes the rest); letters
// outside ASCII as a keyboard with them sends them.
inline void type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *w = target();
        QVERIFY2(w, "no widget takes the keys");
        if (ch.unicode() < 128) {
            QTest::keyClick(w, ch.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
        QCoreApplication::processEvents();
    }
}

inline bool holds(const QWidget *wanted, const QWidget *focus)
{
    return focus && wanted && (focus == wanted || wanted->isAncestorOf(focus));
}

// Presses Tab (Shift+Tab when `back`) until `wanted` or a widget inside it has
// the focus; the widgets passed are told when it is never reached.
inline bool tabTo(QWidget *wanted, QString *path, bool back = false, int most = 120)
{
    QStringList passed;
    for (int i = 0; i <= most; ++i) {
        target();
        QWidget *focus = QApplication::focusWidget();
        if (holds(wanted, focus))
            return true;
        passed << nameOf(focus) + (focus ? QStringLiteral("@") + focus->window()->objectName() : QString())
                      + QStringLiteral("[%1]").arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                                 : QStringLiteral("-"));
        QWidget *to = target();
        if (!to)
            break;
        QTest::keyClick(to, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    if (path)
        *path = QStringLiteral("%1 not reached: %2").arg(nameOf(wanted), passed.join(QStringLiteral(" > ")));
    return false;
}

// The names of the modal windows a test waits for now ("" for a message box).
inline QStringList &awaited()
{
    static QStringList names;
    return names;
}

inline bool isAwaited(const QWidget *w)
{
    return awaited().contains(qobject_cast<const QMessageBox *>(w) ? QString() : w->objectName());
}

// Runs `drive` on the next modal window named `name` (a dialog's objectName;
// empty: a message box) once its loop runs. `seen` tells it came; a window
// that `drive` leaves open is closed.
inline void whenModal(const QString &name, std::function<void(QWidget &)> drive, bool *seen)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *seen = false;
    awaited().append(name);
    *poll = [=] {
        QWidget *w = QApplication::activeModalWidget();
        const bool wanted = w && (name.isEmpty() ? qobject_cast<QMessageBox *>(w) != nullptr : w->objectName() == name);
        if (wanted && w->isVisible()) {
            *seen = true;
            // The keys go to the window once it is active, as a user's do.
            if (!QTest::qWaitFor([w] { return holds(w, QApplication::focusWidget()); }, 500)) {
                w->activateWindow();
                if (!QTest::qWaitFor([w] { return holds(w, QApplication::focusWidget()); }))
                    QTest::qFail("the dialog never took the focus", __FILE__, __LINE__);
            }
            drive(*w);
            awaited().removeOne(name);
            if (w->isVisible()) {
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            }
            return;
        }
        if (++*tries < 500)
            QTimer::singleShot(10, *poll);
        else
            awaited().removeOne(name);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace KeyboardDriver
