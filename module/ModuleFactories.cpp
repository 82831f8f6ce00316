#include "module/ModuleObjects.h"

#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "unions/BpSindiModule.h"

// The screen's layers linked into the module: the unions data module, form
// and capture dialog.
TModuleFactories LinkedModuleFactories()
{
    TModuleFactories f;
    f.DataModule = [] {
        // The screen's connection lives in this image, which keeps its own class
        // registry and transports: both server classes are made known here.
        LocalComponent::RegisterServerClasses();
        InstallRemoteTransport();
        return BpSindiModule::CrearDtmBpSindi();
    };
    f.UnionsForm = [] { return BpSindiModule::CrearFrmBpSindi(); };
    f.CaptureDialog = [] { return BpSindiModule::CrearCaptura(); };
    return f;
}
