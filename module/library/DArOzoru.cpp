// Start-up of the module when it is the shared library the host loads: the
// module's own prompt service shows Qt dialogs, Qt's own texts read in
// Spanish (the host's application is shared: one translator for both), and
// companion libraries are looked up in the folder this library was loaded from.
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
    if (!Prompt::installed() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QtPrompt::installAsCurrent();
    QtTranslations::installSpanish();
    Libraries::setModuleFolder(folderOfThisLibrary());
}

const bool installed = (EntryGuard::setLibraryStartup(startLibrary), true);

} // namespace
