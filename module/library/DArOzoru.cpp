// Start-up of the module when it is the shared library the host loads: the
// module's own prompt service and reconcile dialog show Qt dialogs, Qt's own
// texts read in Spanish (the host's application is shared: one translator for
// both), and companion libraries are looked up in the folder this library was
// loaded from. (The layers inside are static: the host's prompt service and
// reconcile dialog, if it has any, are other objects than these.)
#include "controls/UReconcileDialog.h"
#include "module/EntryGuard.h"
#include "platform/Libraries.h"
#include "platform/Prompt.h"
#include "platform/gui/QtPrompt.h"
#include "platform/gui/QtTranslations.h"

#include <QApplication>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

QString folderOfThisLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&folderOfThisLibrary), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

void startLibrary()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (!Prompt::installed())
            QtPrompt::installAsCurrent();
        // A row the server refuses is shown to the user and comes back for
        // correcting, instead of failing for want of a dialog.
        TQtReconcileDialog::installUnlessInstalled();
    }
    QtTranslations::installSpanish();
    Libraries::setModuleFolder(folderOfThisLibrary());
}

const bool installed = (EntryGuard::setLibraryStartup(startLibrary), true);

} // namespace
