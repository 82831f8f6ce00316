/*
 * Makes owner-only folders and files, and replaces content by writing a temporary file and
 * renaming it over the target. ReplaceFileContent and RemoveStaleTemporaries both find the real
 * file through writtenFile, so they work in the same folder. The cleanup recognises leftovers by
 * the form temporaryNameFor gives, so the two must change together. Failures to create or write
 * are thrown as EOutOfResources with the text of errno.
 */
#include "platform/PrivateFiles.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

const QString kTemporarySuffix = QStringLiteral(".tmp");

// "<name>.<16 hex digits>.tmp" beside the file.
QString temporaryNameFor(const QString &file)
{
    // The number is padded to 16 lowercase digits: 255 gives "x.ini.00000000000000ff.tmp" for
    // "x.ini". The file name is joined outside arg, so a "%1" in it is left alone.
    return file + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
         + kTemporarySuffix;
}

// The file a replacement writes: a symbolic link's target, so the link stays.
QString writtenFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isSymLink())
        return file;
    // The canonical path is empty when the link's target does not exist; the link's own name is
    // used then.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? file : target;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal only causes a retry, and a result of 0 counts as failure so the loop cannot spin.
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

} // namespace

void CreatePrivateFolder(const QString &folder)
{
    // Cleaning drops a trailing slash, which would otherwise make the folder look like its own
    // parent and end the recursion below too early.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean)
        CreatePrivateFolder(parent);
    const QByteArray path = QFile::encodeName(clean);
    if (::mkdir(path.constData(), kFolderMode) != 0) {
        if (errno == EEXIST && QFileInfo(clean).isDir())
            return; // made by another process meanwhile
        throw EOutOfResources(QStringLiteral("No se pudo crear la carpeta %1: %2").arg(clean, systemError()));
    }
    // The umask may have taken bits the owner needs.
    ::chmod(path.constData(), kFolderMode);
}

void CreatePrivateFile(const QString &file)
{
    CreatePrivateFolder(QFileInfo(file).absolutePath());
    // O_EXCL makes the existence test and the creation one step, so a file another process makes
    // first is never truncated.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw EOutOfResources(QStringLiteral("No se pudo crear el archivo %1: %2").arg(file, systemError()));
    }
    ::fchmod(fd, kFileMode);
    ::close(fd);
}

void ReplaceFileContent(const QString &named, const QByteArray &bytes)
{
    const QString file = writtenFile(named);
    const QString temporary = temporaryNameFor(file);
    const QByteArray tempPath = QFile::encodeName(temporary);
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0)
        throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(file, systemError()));
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete content.
    bool ok = ::fchmod(fd, kFileMode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The error text is taken here because close and unlink may overwrite errno.
    const QString error = ok ? QString() : systemError();
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tempPath.constData(), QFile::encodeName(file).constData()) == 0)
        return;
    const QString why = error.isEmpty() ? systemError() : error;
    ::unlink(tempPath.constData());
    throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(file, why));
}

void RemoveStaleTemporaries(const QString &named)
{
    const QFileInfo info(writtenFile(named));
    QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QStringList leftovers = dir.entryList({prefix + QStringLiteral("*") + kTemporarySuffix},
                                                QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        // Only the names this unit gives: 16 hex digits between the dots.
        const QStringView middle = QStringView(name).sliced(prefix.size(), name.size() - prefix.size()
                                                                              - kTemporarySuffix.size());
        // The pattern guarantees both prefix and suffix, so the slice length is never negative.
        // For "x.ini", a file "x.ini.old.tmp" is kept, its middle being 3 characters long.
        bool hex = middle.size() == 16;
        for (QChar c : middle)
            hex = hex && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
        if (hex)
            dir.remove(name);
    }
}
