#include "module/ModuleObjects.h"

#include "framework/Ugnnorma.h"
#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "unions/BpSindiModule.h"

// The screen's layers linked into the module: the unions data module, form
// and capture dialog, and the plain master form of PFormCreate.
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
    // Not shown: its start-up runs when its owner shows it.
    f.MasterForm = [] { return std::unique_ptr<QWidget>(std::make_unique<TfrmFormaMaestro>()); };
    return f;
}
