#pragma once
// The module's application object: one per process, reached through Application().
// It holds what the suite keeps on its application: the current company in `Tag`,
// the title, the main-window handle (the host's window), the current hint, the
// hint and exception events, and the termination request. Every UI handler runs
// through guard(), so errors while the user works reach the exception event.

#include "platform/Exceptions.h"

#include <QObject>
#include <QString>
#include <functional>

using TNotifyEvent = std::function<void(QObject *sender)>;
using TExceptionEvent = std::function<void(QObject *sender, const Exception &error)>;

class TZApplication : public QObject {
    Q_OBJECT
public:
    // The current company code (every part of the module reads it here).
    int Tag = 0;
    QString Title;
    // Window id of the main window the module's windows belong to (the host's).
    quintptr Handle = 0;
    quintptr MainFormHandle() const { return Handle; }

    // Events; plain members, so a form can keep the one that was there and chain it.
    TNotifyEvent OnHint;           // sender: the application object
    TExceptionEvent OnException;   // sender: whoever ran the failing handler (may be null)

    const QString &Hint() const { return m_hint; }
    // A new hint fires OnHint; setting the same hint again does not.
    void setHint(const QString &hint);

    // Runs `handler`; an error it raises is handed to handleException() and does
    // not escape. Returns true when the handler finished without an error.
    template <class F>
    bool guard(F &&handler, QObject *sender = nullptr) noexcept
    {
        try {
            handler();
            return true;
        } catch (...) {
            handleCurrentException(sender);
            return false;
        }
    }

    // Reports the exception being handled (call only inside a catch block):
    // EAbort is dropped silently; an Exception goes to OnException as it is; a
    // std::bad_alloc as EOutOfMemory; another std::exception, and anything else,
    // as an Exception with its text. Without OnException the message is shown
    // through the prompt service. Never throws.
    void handleCurrentException(QObject *sender = nullptr) noexcept;
    // Shows an error the way the application does when no exception event is set.
    void showException(const Exception &error) noexcept;

    // The standard quit request: sets Terminated and tells whoever listens.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // A host that outlives a module's quit request clears it before the next load.
    void clearTermination() { m_terminated = false; }

signals:
    void terminateRequested();

private:
    QString m_hint;
    bool m_terminated = false;
};

// The process-wide application object.
TZApplication &Application();
