#pragma once
// The table the desktop-database export creates: one column definition per
// field type, and the CREATE TABLE text.

#include "data/AppServer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace AccessRules {

// "NOM_SIND VARCHAR (40)", "COD_EMPR SMALLINT", ...; nothing for the types the
// table cannot hold (Boolean, currency, BCD, time, 64-bit integers, ...).
std::optional<QString> DefinicionColumna(const QString &nombre, TFieldType tipo, int tamano);

// "CREATE TABLE <tabla> (<def>,<def>,...)".
QString TextoCreateTable(const QString &tabla, const QStringList &definiciones);

// How a column of the new table takes a field's value.
enum class TCopia { FechaHora, Real, Valor };
TCopia CopiaDe(TFieldType tipo);

QString TextoEspera();    // "Exportando MS Access, espere por favor."

} // namespace AccessRules
