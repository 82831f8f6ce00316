/*
 * Holds the audit-date filter's decisions as plain functions without state. A typed key is
 * accepted or refused, two days become a half-open time range, and the alias shapes the WHERE and
 * ORDER BY texts. The range's two ends are meant for the P_FEC_INIC and P_FEC_FINA placeholders.
 */
#include "framework/AuditDateFilterText.h"

#include "platform/Exceptions.h"

namespace AuditDateFilterText {

QString FormatoNoValidoAlSalir()
{
    return QStringLiteral("Formato de Fecha no Válido");
}

QString FormatoNoValidoAlFiltrar()
{
    return QStringLiteral("Formato de Fecha no válido");
}

QString FechasInconsistentes()
{
    return QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final");
}

bool TeclaAceptada(QChar key, const TFormatSettings &fs)
{
    const char16_t c = key.unicode();
    if ((c >= u'0' && c <= u'9') || c == 8 || c == 9 || c == 13 || c == 7)
        return true;
    // With the format "yyyy-mm-dd", "-" passes through the last test while "y" is refused as a
    // letter; "/" passes only when it is the separator itself.
    if (!fs.DateSeparator.isNull() && key == fs.DateSeparator)
        return true;
    // "/" in the format stands for the date separator; any other sign is a
    // separator of its own.
    return !key.isLetterOrNumber() && key != QLatin1Char('/') && key != QLatin1Char('\'')
           && key != QLatin1Char('"') && !key.isSpace() && fs.ShortDateFormat.contains(key);
}

TRango Rango(const QDate &inicio, const QDate &fin)
{
    if (fin < inicio)
        throw Exception(FechasInconsistentes());
    // 1 March to 3 March gives 1 March 00:00 to 4 March 00:00, so a record stamped on the 3rd at
    // 23:59:59 is still inside.
    return {QDateTime(inicio, QTime(0, 0)), QDateTime(fin.addDays(1), QTime(0, 0))};
}

QString Condicion(const QString &alias)
{
    if (alias.isEmpty())
        return QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :P_FEC_INIC AND ACT_HORA < :P_FEC_FINA");
    const QString a = alias + QLatin1Char('.');
    return QStringLiteral("WHERE ") + a + QStringLiteral("COD_EMPR = :P_COD_EMPR AND ") + a
           + QStringLiteral("ACT_HORA >= :P_FEC_INIC AND ") + a + QStringLiteral("ACT_HORA < :P_FEC_FINA");
}

QString Orden(const QString &alias)
{
    return alias.isEmpty() ? QStringLiteral("ORDER BY ACT_HORA") : QStringLiteral("ORDER BY ") + alias
                                                                         + QStringLiteral(".ACT_HORA");
}

} // namespace AuditDateFilterText
