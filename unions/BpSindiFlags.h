#pragma once
// The one-letter flags of the union tables as the user sees and types them.
// Stored values are single letters; the screen shows and takes words.

#include "data/AppServer.h"

#include <QString>

class TField;

namespace BpSindiFlags {

// EST_VIGE: "A" is "Activo", "I" is "Inactivo", anything else shows empty.
QString EstadoTexto(const QString &stored);
// Exactly "Activo" or "Inactivo" (case counts); anything else stores null.
Variant EstadoValor(const QString &entered);

// MAN_FUEF, MAN_FUER: "S" is "Si", "N" is "No", anything else shows empty.
QString SiNoTexto(const QString &stored);
// MAN_FUEF: the first letter, upper-cased, must be S or N; anything else
// (an empty text included) is refused with "Valor del Campo Fuero Fundador
// No Válido".
Variant FueroFundadorValor(const QString &entered);
// MAN_FUER: the first letter, upper-cased, whatever it is; empty stores null.
Variant FueroValor(const QString &entered);

// Installs the display and entry texts on a field.
void EnlazarEstado(TField &field);
void EnlazarFueroFundador(TField &field);
void EnlazarFuero(TField &field);

} // namespace BpSindiFlags
