// Messages to the host's window and finding it by class name.
#include "platform/gui/HostChannel.h"

#include <QApplication>
#include <QMainWindow>
#include <QtTest>

namespace {
// Checks numbered messages sent to a window known only by an integer id, and the search for a
// top-level window by name. TFrmProbeHost catches such messages in event() and appends their
// fields to received, which the slots compare with what was sent. A send fills that list before it
// returns, a post only once the event loop runs. Both answer false when the id belongs to no
// living window.
struct Received {
    int message;
    quintptr windowId;
    quintptr parameter;
};

class TFrmProbeHost : public QMainWindow {
    Q_OBJECT
public:
    QList<Received> received;
    bool event(QEvent *e) override
    {
        // messageOf gives -1 for other events, so this test must come before the cast, which does
        // no check of its own.
        if (THostMessageEvent::messageOf(e) >= 0) {
            const auto *m = static_cast<THostMessageEvent *>(e);
            // The fields are copied because the event does not outlive its delivery.
            received.append({m->message(), m->windowId(), m->parameter()});
            return true;
        }
        // Everything else must reach the base class, or the window would no longer handle showing,
        // painting or closing.
        return QMainWindow::event(e);
    }
};
} // namespace

class TstHostChannel : public QObject {
    Q_OBJECT
private slots:
    void sendDeliversAtOnce();
    void postDeliversFromTheLoop();
    void unknownWindowIsFalse();
    void findByClassName();
    void plainEventsAreNoHostMessages();
};

void TstHostChannel::sendDeliversAtOnce()
{
    TFrmProbeHost host;
    QWidget form;
    const quintptr hostId = HostChannel::windowIdOf(&host);
    const quintptr formId = HostChannel::windowIdOf(&form);
    QVERIFY(hostId != 0 && formId != 0 && hostId != formId);
    QCOMPARE(HostChannel::windowById(hostId), &host);

    QVERIFY(HostChannel::send(hostId, HostMessage::Launched, formId));
    QCOMPARE(host.received.size(), 1);
    // The plain number pins the value of HostMessage::Launched, so renumbering the constant fails
    // here.
    QCOMPARE(host.received[0].message, 1029);
    QCOMPARE(host.received[0].windowId, formId);
    // The call left out the last argument, which then arrives as 0.
    QCOMPARE(host.received[0].parameter, quintptr(0));
}

void TstHostChannel::postDeliversFromTheLoop()
{
    TFrmProbeHost host;
    const quintptr hostId = HostChannel::windowIdOf(&host);
    QVERIFY(HostChannel::post(hostId, HostMessage::Linked, 77, 5));
    QVERIFY(host.received.isEmpty());
    // QTRY_COMPARE runs the event loop while it waits. A plain QCOMPARE would still see an empty
    // list.
    QTRY_COMPARE(host.received.size(), 1);
    QCOMPARE(host.received[0].message, 1030);
    QCOMPARE(host.received[0].windowId, quintptr(77));
    QCOMPARE(host.received[0].parameter, quintptr(5));
}

void TstHostChannel::unknownWindowIsFalse()
{
    quintptr goneId = 0;
    {
        QWidget gone;
        // The id is taken while the widget lives. The end of the block destroys the widget and
        // leaves a stale id.
        goneId = HostChannel::windowIdOf(&gone);
    }
    QVERIFY(!HostChannel::windowById(goneId));
    QVERIFY(!HostChannel::send(goneId, HostMessage::Launched, 1));
    QVERIFY(!HostChannel::post(goneId, HostMessage::Launched, 1));
    QVERIFY(!HostChannel::send(0, HostMessage::Launched, 1));
    TFrmProbeHost host;
    // The event type is QEvent::User plus the message: 1000 + 65535 is 66535, above the highest
    // type of 65535.
    QVERIFY(!HostChannel::send(HostChannel::windowIdOf(&host), QEvent::MaxUser, 1)); // out of range
}

void TstHostChannel::findByClassName()
{
    // With no such window yet the search finds nothing, which also shows that the hosts of earlier
    // slots are gone.
    QVERIFY(!HostChannel::findWindowByClass(QStringLiteral("TFrmProbeHost")));
    TFrmProbeHost host;
    QWidget named;
    named.setObjectName(QStringLiteral("FrmAdmonProbe"));
    QWidget child(&host);
    child.setObjectName(QStringLiteral("ChildProbe"));
    QCOMPARE(HostChannel::findWindowByClass(QStringLiteral("TFrmProbeHost")), &host);
    QCOMPARE(HostChannel::findWindowByClass(QStringLiteral("FrmAdmonProbe")), &named);
    QVERIFY(!HostChannel::findWindowByClass(QStringLiteral("ChildProbe"))); // not a top-level window
    QVERIFY(!HostChannel::findWindowByClass(QStringLiteral("tfrmprobehost"))); // exact name only
    QVERIFY(!HostChannel::findWindowByClass(QString()));
}

void TstHostChannel::plainEventsAreNoHostMessages()
{
    // This event has the type of a Launched message, 1000 + 1029 = 2029, but is a plain QEvent.
    // The type number alone must not make it a host message.
    QEvent user(QEvent::Type(QEvent::User + HostMessage::Launched));
    QEvent show(QEvent::Show);
    QCOMPARE(THostMessageEvent::messageOf(&user), -1);
    QCOMPARE(THostMessageEvent::messageOf(&show), -1);
    THostMessageEvent m(HostMessage::Linked, 3);
    QCOMPARE(THostMessageEvent::messageOf(&m), HostMessage::Linked);
    QCOMPARE(m.type(), QEvent::Type(QEvent::User + 1030));
}

QTEST_MAIN(TstHostChannel)
#include "tst_hostchannel.moc"
