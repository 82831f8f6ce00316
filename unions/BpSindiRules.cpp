/*
 * Builds two user-facing texts from plain values: why a validity period is refused, and which
 * detail failed to load.
 */
#include "unions/BpSindiRules.h"

#include "platform/SysUtils.h"

#include <QDateTime>

namespace BpSindiRules {

QString FechasVigencia(const Variant &inicial, const Variant &final)
{
    if (inicial.isNull() || final.isNull())
        return QString();
    // A period runs over whole days.
    if (final.toDateTime().date() >= inicial.toDateTime().date())
        return QString();
    // A period from 10 March 18:00 to 10 March 08:00 passes, as both dates are equal; one ending
    // on 9 March gets this text.
    return QStringLiteral("La Fecha Final de la vigencia (%1) es anterior a su Fecha Inicial (%2): "
                          "corrija una de las dos fechas.")
        .arg(DateToStr(final.toDateTime().date()), DateToStr(inicial.toDateTime().date()));
}

QString CargaDetalle(const QString &dataset, const QString &provider, const QString &message)
{
    return QStringLiteral("%1 (%2): %3").arg(dataset, provider, message);
}

} // namespace BpSindiRules
