#pragma once
// The grid colours a user chose, as the settings file keeps them: file
// Textos.ini, section "GRILLA", one key per colour, each colour as its name
// ("clInfoBk") or, when it has none, as a hexadecimal number ("$00FBFBFB").

#include "controls/UZeltaDBgrid.h"

#include <QList>
#include <QPair>
#include <QString>

namespace GridColourSettings {

inline constexpr char kArchivo[] = "C:\\ZELTA\\Version\\Textos.ini";
inline constexpr char kSeccion[] = "GRILLA";

// Key and text of each colour, in the order they are written: "ColorFilaA",
// "ColorFilaB", "ColorFoco".
QList<QPair<QString, QString>> Entradas(TColor colorFilaA, TColor colorFilaB, TColor colorFoco);

// Writes the entries into the settings file under the data root, keeping
// every other line of it. EOutOfResources when it cannot be written.
void Guardar(TColor colorFilaA, TColor colorFilaB, TColor colorFoco);

} // namespace GridColourSettings
