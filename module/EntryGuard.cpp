/*
 * Turns exceptions into a text held as a property of the application object, so entries need not
 * let them out. The same path serves the start-up action, which runs at most once. Without an
 * application object, texts are dropped and reads give an empty one.
 */
#include "module/EntryGuard.h"

#include "module/VOdOvidu.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QVariant>
#include <exception>
#include <new>

namespace EntryGuard {

namespace {
void setLastError(const QString &text)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(ZOP_LAST_ERROR_PROPERTY, text);
}

// Built on first use, so an action can be installed even during static initialisation.
std::function<void()> &startup()
{
    static std::function<void()> fn;
    return fn;
}
} // namespace

void clearLastError()
{
    setLastError(QString());
}

QString lastError()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return app->property(ZOP_LAST_ERROR_PROPERTY).toString();
    return {};
}

void recordCurrentException(const char *entry) noexcept
{
    try {
        QString text;
        try {
            // Rethrows the exception in flight to recover its type; with none in flight this would
            // end the process. The outer try catches failures of the recording itself, which
            // noexcept would turn into termination.
            throw;
        } catch (const Exception &e) {
            text = e.message();
        } catch (const std::bad_alloc &) {
            text = QStringLiteral("Out of memory");
        } catch (const std::exception &e) {
            text = QString::fromLocal8Bit(e.what());
        } catch (...) {
            text = QStringLiteral("Unknown error");
        }
        qWarning("%s: %s", entry, qUtf8Printable(text));
        setLastError(text);
    } catch (...) {
        // Nothing more can be done without letting an error out.
    }
}

void setLibraryStartup(std::function<void()> fn)
{
    startup() = std::move(fn);
}

void runLibraryStartup() noexcept
{
    static bool done = false;
    if (done)
        return;
    // Set before the action runs, so a failed start-up is not retried. An action installed after
    // this point does not run.
    done = true;
    try {
        if (startup())
            startup()();
    } catch (...) {
        recordCurrentException("library start-up");
    }
}

} // namespace EntryGuard
