/*
 * Keeps the application's hint in step with the mouse through one event filter on the
 * QApplication, which sees events before the widgets do. Enter, Leave and StatusTip events each
 * end in a setHint call, with the text taken from the event or from the widget and its ancestors.
 * Install needs the QApplication to exist already.
 */
#include "platform/gui/ApplicationHints.h"

#include "platform/Application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QWidget>

namespace {

class HintFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            if (auto *w = qobject_cast<QWidget *>(watched))
                Application().setHint(ApplicationHints::HintUnder(w));
            break;
        case QEvent::Leave:
            // Into the widget around it, or out of the application's windows;
            // an Enter follows when the mouse went into another widget.
            if (auto *w = qobject_cast<QWidget *>(watched))
                Application().setHint(w->isWindow() ? QString() : ApplicationHints::HintUnder(w->parentWidget()));
            break;
        case QEvent::StatusTip:
            Application().setHint(static_cast<QStatusTipEvent *>(event)->tip());
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver; the filter just listens.
        return false;
    }
};

QPointer<HintFollower> &follower()
{
    // The application owns the filter as its child. The QPointer turns null when that child is
    // deleted, so Install can set up a new one for a later QApplication.
    static QPointer<HintFollower> instance;
    return instance;
}

} // namespace

namespace ApplicationHints {

QString HintOf(const QWidget *widget)
{
    if (!widget)
        return QString();
    QString hint = widget->statusTip();
    if (hint.isEmpty())
        hint = widget->toolTip();
    // "Save|Saves the record" gives "Saves the record". "Save|" gives an empty hint, so HintUnder
    // goes on to the parent.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar >= 0 ? hint.mid(bar + 1) : hint;
}

QString HintUnder(const QWidget *widget)
{
    // The walk ends at the window, so a dialog does not pick up the hint of the window that owns
    // it.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString hint = HintOf(w);
        if (!hint.isEmpty())
            return hint;
    }
    return QString();
}

void Install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || follower())
        return;
    follower() = new HintFollower(app);
    app->installEventFilter(follower());
}

} // namespace ApplicationHints
