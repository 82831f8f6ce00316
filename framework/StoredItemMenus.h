#pragma once
// The submenus of "Herramientas" that list the reports, graphs and merges
// stored for a screen: the statement that reads each kind, the caption of a
// stored item and the number read back from a caption.

#include <QString>

enum class TStoredMenu { Reportes, Graficas, CombinacionWord };

namespace StoredItemMenus {

// " SELECT * FROM GN_DREPO  WHERE FOR_DREP = :P_FOR_DREP ", ...
QString Consulta(TStoredMenu kind);
// "P_FOR_DREP", ...
QString Parametro(TStoredMenu kind);
// "RMT_DREP", ...
QString ColumnaNumero(TStoredMenu kind);
// "NOM_DREP", ...
QString ColumnaNombre(TStoredMenu kind);

// "&" + number + " " + name: "&12 Resumen".
QString Rotulo(const QString &numero, const QString &nombre);

// The number of a caption: the text up to the first blank, trimmed, with the
// "&" taken out (the text before and after it joined, each trimmed), read as
// an integer. EConvertError when that is not an integer.
int NumeroDeRotulo(const QString &rotulo);

} // namespace StoredItemMenus
