#pragma once
// Libraries loaded by the suite's file names: "ZOpError.dll" is the shared
// object libZOpError.so. A library is looked up beside the running program,
// then in the module's folder, then on the system's library path. Once loaded it
// stays loaded for the life of the process, and loading the same name again
// gives the same handle.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

class QLibrary;

namespace Libraries {

// A loaded library; null means "not loaded". Owned by the process-wide registry.
using THandle = QLibrary *;

// "ZOpError.dll" (".dll" in any case) -> "libZOpError.so"; a name already in
// that form ("libX.so", "libX.so.6") is kept; any other gets "lib" and ".so".
QString sharedObjectName(const QString &suiteName);

// The folder of the module that loads the libraries (searched after the
// program's own folder); empty until set.
void setModuleFolder(const QString &folder);
QString moduleFolder();

// Loads the library, or gives the handle it already has. EOutOfResources
// naming the library when it cannot be loaded.
THandle load(const QString &suiteName);
// Same, but null instead of the error (for libraries that are optional).
THandle tryLoad(const QString &suiteName, QString *error = nullptr);
// Whether a library of that name is loaded already.
bool isLoaded(const QString &suiteName);

// The address of an entry with C linkage; null when `library` is null or has no
// such entry.
QFunctionPointer resolve(THandle library, const char *entry);
template <class Fn>
Fn resolveAs(THandle library, const char *entry)
{
    return reinterpret_cast<Fn>(resolve(library, entry));
}

} // namespace Libraries
