/*
 * Works out how a note's alert columns follow its alert flag, and the first reason it cannot be
 * saved, from the values passed in alone.
 */
#include "notes/AlertRule.h"

namespace AlertRule {

namespace {
// Blank text counts as missing; a number does not, even when it is 0.
bool vacio(const Variant &v)
{
    return v.isNull() || (v.isText() && v.toString().trimmed().isEmpty());
}
} // namespace

TAlertColumns AlCambiarAlerta(const QString &aleNota, const TAlertColumns &actuales)
{
    // Starting from the current values is what keeps the date when an alert starts.
    TAlertColumns r = actuales;
    r.cumAler = Variant(QStringLiteral("N"));
    r.corAler = Variant(QStringLiteral("N"));
    if (aleNota == QLatin1String("N")) {
        r.fecAler = Variant();
        r.priAler = Variant();
        r.mosNota = Variant(QStringLiteral("N"));
    } else {
        r.priAler = Variant(QStringLiteral("1"));
        r.mosNota = Variant(QStringLiteral("S"));
    }
    return r;
}

bool ControlesDeAlertaHabilitados(const Variant &aleNota)
{
    return Marcado(aleNota);
}

// The subject is required of every note, the date and priority only of an alert.
QString MotivoParaNoGuardar(const TNotaAGuardar &nota)
{
    if (Marcado(nota.aleNota)) {
        if (vacio(nota.fecAler))
            return QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!");
        if (vacio(nota.priAler))
            return QStringLiteral("No Existe Prioridad de Alerta!!");
    }
    if (vacio(nota.temNota))
        return QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!");
    return QString();
}

} // namespace AlertRule
