/*
 * Pairs each grid colour with its key and text, then writes the pairs one at a time to the
 * settings file. Saving loops over that same list, so a pair added there is written with no
 * further change.
 */
#include "framework/GridColourSettings.h"

#include "platform/DataRoot.h"
#include "platform/IniFiles.h"

namespace GridColourSettings {

QList<QPair<QString, QString>> Entradas(TColor colorFilaA, TColor colorFilaB, TColor colorFoco)
{
    return {{QStringLiteral("ColorFilaA"), ColorToString(colorFilaA)},
            {QStringLiteral("ColorFilaB"), ColorToString(colorFilaB)},
            {QStringLiteral("ColorFoco"), ColorToString(colorFoco)}};
}

void Guardar(TColor colorFilaA, TColor colorFilaB, TColor colorFoco)
{
    TIniFile ini(MapWindowsPathForWrite(QLatin1String(kArchivo)));
    for (const auto &[clave, valor] : Entradas(colorFilaA, colorFilaB, colorFoco))
        ini.WriteString(QLatin1String(kSeccion), clave, valor);
}

} // namespace GridColourSettings
