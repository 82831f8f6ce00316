#pragma once
// The alert columns of a note and the checks a note passes before it is
// saved, as plain values.

#include "data/AppServer.h"

#include <QString>

namespace AlertRule {

// The alert columns of a note.
struct TAlertColumns {
    Variant cumAler;   // CUM_ALER
    Variant fecAler;   // FEC_ALER
    Variant priAler;   // PRI_ALER
    Variant corAler;   // COR_ALER
    Variant mosNota;   // MOS_NOTA
};

// The alert columns after ALE_NOTA took a new, non-null value: "N" clears
// the alert (no date, no priority, not fulfilled, no mail, not shown); any
// other value starts one (medium priority, not fulfilled, no mail, shown,
// the date kept).
TAlertColumns AlCambiarAlerta(const QString &aleNota, const TAlertColumns &actuales);

// Whether the alert controls are available: only while the note is an alert.
bool ControlesDeAlertaHabilitados(const Variant &aleNota);

// The note's values the checks before saving look at.
struct TNotaAGuardar {
    Variant aleNota;
    Variant fecAler;
    Variant priAler;
    Variant temNota;
};
// The first reason the note cannot be saved, in the order the user fixes
// them (the alert's date, its priority, the subject); empty when it can.
QString MotivoParaNoGuardar(const TNotaAGuardar &nota);

// "S" checked, anything else unchecked.
inline bool Marcado(const Variant &v) { return v.toString() == QLatin1String("S"); }
inline QString SiNo(bool checked) { return checked ? QStringLiteral("S") : QStringLiteral("N"); }

} // namespace AlertRule
