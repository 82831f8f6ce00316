#pragma once
// What the module's load creates, and how. Each layer that provides one of the
// screen's objects fills its factory in LinkedModuleFactories()
// (ModuleFactories.cpp); a factory left empty means that object is not part of
// this build, and the load goes on without it.

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

struct TModuleFactories {
    // The unions data module (DtmBpSindi); created first.
    std::function<std::unique_ptr<QObject>()> DataModule;
    // The unions form (FrmBpSindi). It is visible from its creation, so the
    // factory shows it and its start-up runs inside the call. The form must
    // implement IMasterFormSizing for the resize entries to reach it.
    std::function<std::unique_ptr<QWidget>()> UnionsForm;
    // The capture dialog (Captura); created last.
    std::function<std::unique_ptr<QObject>()> CaptureDialog;
    // A plain master form, for PFormCreate.
    std::function<std::unique_ptr<QWidget>()> MasterForm;
};

// The factories of the layers linked into this build.
TModuleFactories LinkedModuleFactories();

// The factories the load uses: LinkedModuleFactories() until replaced.
const TModuleFactories &ModuleFactories();
// Replaces the factories (tests); the next load uses them.
void SetModuleFactories(TModuleFactories factories);
// Back to LinkedModuleFactories().
void ResetModuleFactories();
