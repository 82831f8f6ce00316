/*
 * Loads the screen's library and looks up its entries by name. The first missing entry throws, so
 * a caller gets a full table or none.
 */
#include "host/ModuleExports.h"

#include "platform/Exceptions.h"
#include "platform/Libraries.h"

namespace ModuleExports {
namespace {

// Fn has to match the signature the library exports under this name, as the lookup goes by name
// alone.
template <class Fn>
Fn entry(Libraries::THandle lib, const QString &suiteName, const char *name)
{
    Fn fn = Libraries::resolveAs<Fn>(lib, name);
    if (!fn)
        throw Exception(QStringLiteral("La librería %1 no tiene la entrada %2.")
                            .arg(suiteName, QLatin1String(name)));
    return fn;
}

} // namespace

TModuleExports Resolve(const QString &suiteName)
{
    Libraries::THandle lib = Libraries::load(suiteName);
    TModuleExports e;
    e.ZOpLoadDllW = entry<ZOpLoadDllWFn>(lib, suiteName, "ZOpLoadDllW");
    e.ZOpUnLoadDll = entry<ZOpUnLoadDllFn>(lib, suiteName, "ZOpUnLoadDll");
    e.CambiarTamanoW = entry<ZOpCambiarTamanoWFn>(lib, suiteName, "CambiarTamanoW");
    return e;
}

} // namespace ModuleExports
