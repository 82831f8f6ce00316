#pragma once
// The entries of the screen's library that the host calls, resolved by name.
// A table of plain function pointers, so tests can put their own in.

#include "module/VOdOvidu.h"

#include <QString>

struct TModuleExports {
    ZOpLoadDllWFn ZOpLoadDllW = nullptr;
    ZOpUnLoadDllFn ZOpUnLoadDll = nullptr;
    ZOpCambiarTamanoWFn CambiarTamanoW = nullptr;

    bool complete() const { return ZOpLoadDllW && ZOpUnLoadDll && CambiarTamanoW; }
};

namespace ModuleExports {

// The screen's library of the unions module.
inline constexpr char kBiblioteca[] = "DArOzoru.dll";

// Loads the library by its suite file name (lib<Name>.so beside the program)
// and resolves the entries. EOutOfResources naming the library when it cannot
// be loaded; Exception naming the entry when one is missing.
TModuleExports Resolve(const QString &suiteName = QString::fromLatin1(kBiblioteca));

} // namespace ModuleExports
