#include "server/workflow/WfDocuments.h"

#include <QDir>
#include <QFileInfo>

namespace WfDocuments {

QString PathPrefix()
{
    return QStringLiteral("/WSWF/Documentos/");
}

QString CompanyFolder(const QString &root, int company)
{
    return QDir(root).filePath(QString::number(company));
}

QString NameInPath(const QString &path)
{
    return path.startsWith(PathPrefix()) ? path.mid(PathPrefix().size()) : QString();
}

bool IsDocumentName(const QString &name)
{
    if (name.size() < 5 || name.size() > 200 || name.startsWith(QLatin1Char('.')))
        return false;
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                           || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!plain)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

TLocated Locate(const QString &root, int company, const QString &name)
{
    if (!IsDocumentName(name))
        return {TLookup::BadName, {}};
    const QString folder = CompanyFolder(root, company);
    const QFileInfo file(QDir(folder).filePath(name));
    if (!file.exists())
        return {TLookup::Missing, {}};
    // The real places, links followed: the file must stay in the folder.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realFile = file.canonicalFilePath();
    if (realFolder.isEmpty() || realFile.isEmpty() || !realFile.startsWith(realFolder + QLatin1Char('/')))
        return {TLookup::BadName, {}};
    if (!QFileInfo(realFile).isFile())
        return {TLookup::Missing, {}};
    return {TLookup::Found, realFile};
}

}  // namespace WfDocuments
