#include "workflow/WfServiceSettings.h"

#include "platform/DataRoot.h"
#include "platform/IniFiles.h"

#include <QDir>

QString TWfServiceSettings::DefaultNamespace()
{
    return QStringLiteral("urn:zelta:wswf/");
}

QString TWfServiceSettings::DefaultServerAddress()
{
    return QStringLiteral("http://127.0.0.1:50432/");
}

TWfServiceSettings TWfServiceSettings::Read()
{
    const TIniFile ini(QDir(ZeltaRoot()).filePath(QStringLiteral("appclient.ini")));
    const QString section = QStringLiteral("Workflow");
    TWfServiceSettings s;
    s.Namespace = ini.ReadString(section, QStringLiteral("Namespace"), DefaultNamespace());
    if (s.Namespace.isEmpty())
        s.Namespace = DefaultNamespace();
    s.DefaultServer = ini.ReadString(section, QStringLiteral("DefaultServer"), DefaultServerAddress());
    if (s.DefaultServer.isEmpty())
        s.DefaultServer = DefaultServerAddress();
    s.CaFile = qEnvironmentVariable("ZELTA_WORKFLOW_CA");
    if (s.CaFile.isEmpty())
        s.CaFile = ini.ReadString(section, QStringLiteral("CaFile"));
    s.TimeoutMs = ini.ReadInteger(section, QStringLiteral("TimeoutMs"), 60000);
    if (s.TimeoutMs <= 0)
        s.TimeoutMs = 60000;
    return s;
}
