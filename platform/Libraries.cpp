/*
 * Maps suite library names to shared-object names and loads them through QLibrary, keeping each
 * loaded library in one process-wide registry. load wraps tryLoad and turns a null handle into an
 * exception, while tryLoad and isLoaded both key the registry by the name sharedObjectName gives.
 * One mutex guards the map and the module folder. setModuleFolder must run before the first load
 * that depends on that folder, because a registered library is not looked up again.
 */
#include "platform/Libraries.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace Libraries {

namespace {
struct Registry {
    QMutex mutex;
    QString moduleFolder;
    // Keyed by the shared-object name; never emptied: libraries stay loaded.
    std::map<QString, std::unique_ptr<QLibrary>> loaded;
};

Registry &registry()
{
    // Deliberately leaked: the libraries must outlive every static that may
    // still call into them while the process ends.
    static Registry *r = new Registry;
    return *r;
}

QStringList searchFolders(const QString &moduleFolder)
{
    QStringList folders;
    // applicationDirPath needs the application object, so until one exists the program's folder is
    // left out.
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
    if (!moduleFolder.isEmpty() && !folders.contains(moduleFolder))
        folders.append(moduleFolder);
    return folders;
}
} // namespace

QString sharedObjectName(const QString &suiteName)
{
    QString name = suiteName.trimmed();
    static const QRegularExpression soForm(QStringLiteral("^lib.+\\.so(\\.[0-9]+)*$"));
    // The ending is cut before the other form is tried, so "libX.dll" becomes "liblibX.so", while
    // "libX.so.6" is returned unchanged.
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    else if (soForm.match(name).hasMatch())
        return name;
    return QStringLiteral("lib") + name + QStringLiteral(".so");
}

void setModuleFolder(const QString &folder)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.moduleFolder = folder;
}

QString moduleFolder()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.moduleFolder;
}

THandle tryLoad(const QString &suiteName, QString *error)
{
    const QString soName = sharedObjectName(suiteName);
    // An empty name or a bare ".dll" comes out as "lib.so". A separator would let the name point
    // outside the folders searched.
    if (soName.contains(QLatin1Char('/')) || soName.contains(QLatin1Char('\\'))
        || soName == QLatin1String("lib.so")) {
        if (error)
            *error = QStringLiteral("Cannot load library %1: not a library name").arg(suiteName);
        return nullptr;
    }
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (auto it = r.loaded.find(soName); it != r.loaded.end())
        return it->second.get();

    auto lib = std::make_unique<QLibrary>();
    QString fileName = soName; // the system's library path, by default
    for (const QString &folder : searchFolders(r.moduleFolder)) {
        const QString candidate = QDir(folder).filePath(soName);
        // The first folder holding the file wins; if that file then fails to load, the later
        // folders are not tried.
        if (QFileInfo(candidate).isFile()) {
            fileName = candidate;
            break;
        }
    }
    lib->setFileName(fileName);
    if (!lib->load()) {
        if (error)
            *error = QStringLiteral("Cannot load library %1 (%2): %3")
                         .arg(suiteName, soName, lib->errorString());
        return nullptr;
    }
    THandle handle = lib.get();
    // Only a successful load is registered, so a failed one can be tried again. The handle is
    // taken beforehand because the move leaves lib null.
    r.loaded.emplace(soName, std::move(lib));
    return handle;
}

THandle load(const QString &suiteName)
{
    QString error;
    THandle handle = tryLoad(suiteName, &error);
    if (!handle)
        throw EOutOfResources(error);
    return handle;
}

bool isLoaded(const QString &suiteName)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.loaded.count(sharedObjectName(suiteName)) != 0;
}

QFunctionPointer resolve(THandle library, const char *entry)
{
    if (!library || !entry)
        return nullptr;
    return library->resolve(entry);
}

} // namespace Libraries
