/*
 * Sorts the errors that escape UI handlers and brings them to the user, and keeps the process-wide
 * hint and quit state. guard() calls handleCurrentException(), which finds the error's type;
 * report() then gives it to OnException or, without one, to showException(). If even the prompt
 * fails, the error ends in the log.
 */
#include "platform/Application.h"

#include "platform/Prompt.h"

#include <QtGlobal>
#include <exception>
#include <new>

TZApplication &Application()
{
    static TZApplication instance;
    return instance;
}

void TZApplication::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    // Stored before the event fires, so a handler sees the new text in Hint(), and one that sets
    // the same hint again does not recurse.
    m_hint = hint;
    if (OnHint)
        OnHint(this);
}

void TZApplication::Terminate()
{
    // Set before the signal, so directly connected slots already see Terminated() as true.
    m_terminated = true;
    emit terminateRequested();
}

// An exception leaving a noexcept function ends the process, so a failing prompt is caught here
// and logged with the first error.
void TZApplication::showException(const Exception &error) noexcept
{
    try {
        Prompt::message(Title, error.message(), TMsgDlgType::Error, mbOK);
    } catch (const std::exception &e) {
        qCritical("%s: %s (and it could not be shown: %s)", error.className(), error.what(),
                  e.what());
    } catch (...) {
        qCritical("%s: %s (and it could not be shown)", error.className(), error.what());
    }
}

namespace {
// Hands one error to the exception event, or shows it when there is none. An error
// raised by the event itself is shown instead, so nothing leaves the guard.
void report(TZApplication &app, QObject *sender, const Exception &error) noexcept
{
    if (!app.OnException) {
        app.showException(error);
        return;
    }
    try {
        app.OnException(sender, error);
    } catch (const EAbort &) {
    } catch (const Exception &again) {
        app.showException(again);
    } catch (const std::bad_alloc &) {
        app.showException(EOutOfMemory(QStringLiteral("Out of memory")));
    } catch (const std::exception &again) {
        app.showException(Exception(QString::fromLocal8Bit(again.what())));
    } catch (...) {
        app.showException(Exception(QStringLiteral("Unknown error in the exception handler")));
    }
}
} // namespace

void TZApplication::handleCurrentException(QObject *sender) noexcept
{
    // A bare `throw` with no exception in flight would call std::terminate.
    if (!std::current_exception())
        return;
    try {
        // Rethrown so that its real type picks the clause. EAbort must stand before its base
        // Exception, and std::exception after both Exception and std::bad_alloc, which derive from
        // it.
        throw;
    } catch (const EAbort &) {
        // The silent abort: the operation stops, nobody is told.
    } catch (const Exception &e) {
        report(*this, sender, e);
    } catch (const std::bad_alloc &) {
        report(*this, sender, EOutOfMemory(QStringLiteral("Out of memory")));
    } catch (const std::exception &e) {
        report(*this, sender, Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(*this, sender, Exception(QStringLiteral("Unknown error")));
    }
}
