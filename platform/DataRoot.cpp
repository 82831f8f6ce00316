/*
 * Turns the suite's Windows paths into paths under one local root. MapWindowsPath works on the
 * text alone: it splits the path, refuses what would climb out and puts ZeltaRoot() in place of
 * the leading Zelta folder. The variant for writing also creates the parent folder.
 */
#include "platform/DataRoot.h"

#include "platform/Exceptions.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The sub-folders of the root the suite names, in the spelling kept on disk.
const QStringList &knownFolders()
{
    static const QStringList folders = {QStringLiteral("Version"), QStringLiteral("Consultas"),
                                        QStringLiteral("zdblocal")};
    return folders;
}

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("The path '%1' %2").arg(path, why));
}

} // namespace

QString ZeltaRoot()
{
    QString root = qEnvironmentVariable("ZELTA_ROOT");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.zelta");
    // A relative ZELTA_ROOT is taken from the current directory. The cleaned form lets callers
    // append "/" and compare prefixes.
    return QDir::cleanPath(QDir(root).absolutePath());
}

QString MapWindowsPath(const QString &windowsPath)
{
    if (windowsPath.trimmed().isEmpty())
        refuse(windowsPath, QStringLiteral("is empty"));
    if (windowsPath.contains(QChar(0)))
        refuse(windowsPath, QStringLiteral("holds a NUL character"));

    QString p = windowsPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only an ASCII letter counts as a drive, and a path without one is accepted too.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128)
        p.remove(0, 2);

    QStringList parts;
    // Empty parts are skipped, so doubled and trailing slashes vanish: "c:\Zelta\\consultas\.\A\"
    // gives Zelta, consultas, A and ends as <root>/Consultas/A.
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // Refused even where the result would stay inside, as in "Version\..\Consultas".
        if (part == QLatin1String(".."))
            refuse(windowsPath, QStringLiteral("leaves the data folder"));
        parts << part;
    }
    if (parts.isEmpty() || parts.first().compare(QLatin1String("zelta"), Qt::CaseInsensitive) != 0)
        refuse(windowsPath, QStringLiteral("is not under the Zelta folder"));
    parts.removeFirst();

    if (!parts.isEmpty()) {
        // Only the first folder below Zelta is respelled; where file names are case-sensitive,
        // "version" and "Version" would otherwise be two folders.
        for (const QString &known : knownFolders()) {
            if (parts.first().compare(known, Qt::CaseInsensitive) == 0) {
                parts.first() = known;
                break;
            }
        }
    }
    const QString root = ZeltaRoot();
    return parts.isEmpty() ? root : root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

void EnsureFolderOf(const QString &localFile)
{
    CreatePrivateFolder(QFileInfo(localFile).absolutePath());
}

QString MapWindowsPathForWrite(const QString &windowsPath)
{
    const QString local = MapWindowsPath(windowsPath);
    EnsureFolderOf(local);
    return local;
}
