#include "module/ModuleObjects.h"

// The screen's layers register their objects here as they are linked into the
// module: none of them is part of the build yet.
TModuleFactories LinkedModuleFactories()
{
    return {};
}
