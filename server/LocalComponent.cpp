/*
 * Fills in the registry entries for the local and the remote server, then ties the local class to
 * a factory that loads the settings and opens a server core at each creation.
 */
#include "server/LocalComponent.h"

#include "data/USDCOMConnection.h"
#include "platform/Registry.h"
#include "server/AppServerCore.h"

namespace LocalComponent {

void RegisterServerClasses()
{
    const QString progIds[] = {QString::fromLatin1(kProgId), QString::fromLatin1(kRemoteProgId)};
    const QString classIds[] = {QString::fromLatin1(kClassId), QString::fromLatin1(kRemoteClassId)};
    // A pair missing in either direction is registered again whole.
    for (int i = 0; i < 2; ++i)
        if (ProgIDToClassID(progIds[i]).isEmpty() || ClassIDToProgID(classIds[i]).isEmpty())
            RegisterClass(progIds[i], StringToGUID(classIds[i]));
    RegisterInProcessServer(StringToGUID(QString::fromLatin1(kClassId)), [] {
        return std::unique_ptr<IAppServer>(AppServerCore::open(ServerSettings::load()));
    });
}

} // namespace LocalComponent
