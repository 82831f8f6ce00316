// libZOpError.so: the suite's error dialog.
#include "companions/ErrorReport.h"
#include "companions/ZCompanionContract.h"
#include "platform/gui/HostChannel.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <exception>
#include <memory>

extern "C" {

// Builds the report first and then picks the outlet, dialog or log. Exceptions are caught here
// because they must not cross the C interface into the caller.
ZCOMPANION_EXPORT void PGnMostrarError(ZCompanionWindow form, ZCompanionText title, ZWideChar kind,
                                       int32_t /*reserved*/, const ZCompanionError *error)
{
    try {
        // A smaller structSize means the caller's structure lacks fields read below; class name
        // and message are then left empty.
        const bool hasError = error && error->structSize >= sizeof(ZCompanionError);
        const TErrorReport report = ErrorReportNow(
            WideCharsToQString(title), QChar(kind),
            hasError ? WideCharsToQString(error->className) : QString(),
            hasError ? WideCharsToQString(error->message) : QString());
        // The cast gives null both without an application object and with one that has no widgets.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            // No screen to show it on: the report goes to the log.
            qWarning("%s", qUtf8Printable(ErrorReportText(report)));
            return;
        }
        QWidget *owner = HostChannel::windowById(form);
        // A null owner gives a dialog without a parent. The pointer deletes the dialog once exec
        // returns.
        std::unique_ptr<QDialog> dialog(CreateErrorDialog(report, owner ? owner->window() : nullptr));
        dialog->exec();
    } catch (const std::exception &e) {
        qWarning("PGnMostrarError: %s", e.what());
    } catch (...) {
        qWarning("PGnMostrarError: unknown error");
    }
}

} // extern "C"
