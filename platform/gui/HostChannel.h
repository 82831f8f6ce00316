#pragma once
// Messages between the module and the host's main window: a message is a custom
// event of type QEvent::User + its number, carrying the window id of the form
// that sends it, delivered to the host's widget found by window id. The host's
// window is also found by its class name.

#include <QEvent>
#include <QString>

class QWidget;

namespace HostMessage {
constexpr int UserBase = 0x0400;
// The screen was launched from the host's menu and accepted the launch token.
constexpr int Launched = UserBase + 5;
// The screen was opened on given records by another screen.
constexpr int Linked = UserBase + 6;
// The screen refused to run and asks the application to end (the standard
// quit request). A module that is a library of its own has its own
// application object, so it forwards that object's termination request to
// the host's window (TZApplication::Handle) with this message, sent at once,
// carrying the screen's window id (0 while the load that refused is still
// running). A load whose start-up sent it gives no window. The host closes
// the screen (unloads it) and stays: its window is the suite's, from which
// the user logs in again.
constexpr int Terminate = UserBase + 7;
// The host asks the screen whether it may close, before it unloads it (the
// user opens the screen again from the host's menu, or closes the host). Sent
// by the host to the screen's form (HostChannel::query). A screen with a
// record being edited asks the user to save it, discard it or go back; it
// replies CloseRefused when the user chose to go back (or the record could
// not be saved), and the host then leaves the host and the screen as they
// were. Any other reply (a screen that does not know the message replies
// nothing: 0) lets the host go on.
constexpr int CloseQuery = UserBase + 8;
constexpr quintptr CloseRefused = 1;
} // namespace HostMessage

class THostMessageEvent : public QEvent {
public:
    THostMessageEvent(int message, quintptr windowId, quintptr parameter = 0);

    static QEvent::Type typeFor(int message);
    // The message number when `event` is a host message, else -1.
    static int messageOf(const QEvent *event);

    int message() const { return m_message; }
    quintptr windowId() const { return m_windowId; }
    quintptr parameter() const { return m_parameter; }
    // The receiver's answer to a message that asks (like a window message's
    // result); 0 until the receiver sets one.
    quintptr reply() const { return m_reply; }
    void setReply(quintptr reply) { m_reply = reply; }

private:
    int m_message;
    quintptr m_windowId;
    quintptr m_parameter;
    quintptr m_reply = 0;
};

namespace HostChannel {

// The widget whose window id is `windowId`; null when there is none.
QWidget *windowById(quintptr windowId);
// The first visible-or-not top-level widget whose class name (as the meta-object
// gives it) or objectName equals `className`; null when there is none.
QWidget *findWindowByClass(const QString &className);
// The window id of a widget (its native window is created if needed).
quintptr windowIdOf(QWidget *widget);

// Delivers the message at once (like sending a window message). False when no
// window has that id.
bool send(quintptr targetWindowId, int message, quintptr windowId, quintptr parameter = 0);
// Queues the message for the event loop. False when no window has that id.
bool post(quintptr targetWindowId, int message, quintptr windowId, quintptr parameter = 0);
// Delivers the message at once to `target` and returns the receiver's reply
// (0 when `target` is null or did not reply).
quintptr query(QWidget *target, int message, quintptr windowId, quintptr parameter = 0);

} // namespace HostChannel
