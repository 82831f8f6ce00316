/*
 * Passes a launch token from one process to the next through a single file under the data root.
 * Leave writes or removes the file, and Take claims it by renaming it before reading.
 */
#include "companions/LaunchToken.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

namespace LaunchToken {

QString StoreFile()
{
    return QDir(ZeltaRoot()).filePath(QStringLiteral("Sesion/ZOpParams.token"));
}

void Leave(const QString &token)
{
    const QString file = StoreFile();
    if (token.isEmpty()) {
        QFile::remove(file);
        return;
    }
    EnsureFolderOf(file);
    // QSaveFile replaces the target only on commit, so Take cannot meet a half-written token.
    // Permissions are narrowed before the token is written.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(token.toUtf8()) < 0 || !out.commit())
        throw EOutOfResources(QStringLiteral("Cannot write the launch token %1: %2")
                                  .arg(file, out.errorString()));
}

QString Take()
{
    const QString file = StoreFile();
    // Renaming is the one atomic step: whoever renames the file owns the token.
    const QString taken = file + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    // The rename fails when no token was left or another start took it first.
    if (!QFile::rename(file, taken))
        return {};
    QFile in(taken);
    QString token;
    if (in.open(QIODevice::ReadOnly))
        token = QString::fromUtf8(in.readAll());
    in.close();
    QFile::remove(taken);
    return token;
}

} // namespace LaunchToken
