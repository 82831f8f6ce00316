/*
 * Carries numbered messages between widgets as Qt custom events. send and query build the event on
 * the stack and deliver it before they return, which is how query can read the reply the receiver
 * wrote into it; post queues a heap event and gets no reply. All three turn down a number outside
 * Qt's user event range before an event is built.
 */
#include "platform/gui/HostChannel.h"

#include <QApplication>
#include <QWidget>

THostMessageEvent::THostMessageEvent(int message, quintptr windowId, quintptr parameter)
    : QEvent(typeFor(message)), m_message(message), m_windowId(windowId), m_parameter(parameter)
{
}

QEvent::Type THostMessageEvent::typeFor(int message)
{
    return QEvent::Type(QEvent::User + message);
}

int THostMessageEvent::messageOf(const QEvent *event)
{
    if (!event || event->type() < QEvent::User || event->type() > QEvent::MaxUser)
        return -1;
    // The type range alone does not prove a host message, since other code may define user events
    // too; the cast settles it.
    if (const auto *m = dynamic_cast<const THostMessageEvent *>(event))
        return m->message();
    return -1;
}

namespace HostChannel {

QWidget *windowById(quintptr windowId)
{
    if (windowId == 0)
        return nullptr;
    // QWidget::find knows the widgets of this process, so a window id from another process gives
    // null.
    return QWidget::find(WId(windowId));
}

QWidget *findWindowByClass(const QString &className)
{
    if (className.isEmpty())
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (QLatin1String(w->metaObject()->className()) == className || w->objectName() == className)
            return w;
    }
    return nullptr;
}

quintptr windowIdOf(QWidget *widget)
{
    return widget ? quintptr(widget->winId()) : 0;
}

namespace {
bool validMessage(int message)
{
    // User is 1000 and MaxUser 65535, so the numbers 0 to 64535 fit. HostMessage::Launched, 1029,
    // becomes event type 2029.
    return message >= 0 && QEvent::User + message <= QEvent::MaxUser;
}
} // namespace

bool send(quintptr targetWindowId, int message, quintptr windowId, quintptr parameter)
{
    QWidget *target = windowById(targetWindowId);
    if (!target || !validMessage(message))
        return false;
    THostMessageEvent event(message, windowId, parameter);
    QCoreApplication::sendEvent(target, &event);
    return true;
}

bool post(quintptr targetWindowId, int message, quintptr windowId, quintptr parameter)
{
    QWidget *target = windowById(targetWindowId);
    if (!target || !validMessage(message))
        return false;
    // The event queue takes ownership and deletes the event after delivery, so it must come from
    // new and not be touched afterwards.
    QCoreApplication::postEvent(target, new THostMessageEvent(message, windowId, parameter));
    return true;
}

quintptr query(QWidget *target, int message, quintptr windowId, quintptr parameter)
{
    if (!target || !validMessage(message))
        return 0;
    THostMessageEvent event(message, windowId, parameter);
    QCoreApplication::sendEvent(target, &event);
    return event.reply();
}

} // namespace HostChannel
