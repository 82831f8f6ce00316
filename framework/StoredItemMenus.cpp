/*
 * Maps each kind of stored item to a table and a four-letter suffix, builds the query, parameter
 * and column names from that pair, and turns captions into numbers and back.
 */
#include "framework/StoredItemMenus.h"

#include "platform/SysUtils.h"

namespace StoredItemMenus {
namespace {

struct TKindInfo {
    const char *tabla;
    const char *sufijo;
};

TKindInfo info(TStoredMenu kind)
{
    switch (kind) {
    case TStoredMenu::Reportes:
        return {"GN_DREPO", "DREP"};
    case TStoredMenu::Graficas:
        return {"GN_DGRAF", "DGRA"};
    case TStoredMenu::CombinacionWord:
        return {"GN_CWORD", "CWOR"};
    }
    return {"", ""};
}

} // namespace

QString Consulta(TStoredMenu kind)
{
    const TKindInfo i = info(kind);
    // The suffix fills both %2 places, so the parameter in the text has the name Parametro() gives
    // for the same kind.
    return QStringLiteral(" SELECT * FROM %1  WHERE FOR_%2 = :P_FOR_%2 ")
        .arg(QLatin1String(i.tabla), QLatin1String(i.sufijo));
}

QString Parametro(TStoredMenu kind)
{
    return QStringLiteral("P_FOR_") + QLatin1String(info(kind).sufijo);
}

QString ColumnaNumero(TStoredMenu kind)
{
    return QStringLiteral("RMT_") + QLatin1String(info(kind).sufijo);
}

QString ColumnaNombre(TStoredMenu kind)
{
    return QStringLiteral("NOM_") + QLatin1String(info(kind).sufijo);
}

QString Rotulo(const QString &numero, const QString &nombre)
{
    return QLatin1Char('&') + numero + QLatin1Char(' ') + nombre;
}

int NumeroDeRotulo(const QString &rotulo)
{
    const qsizetype blanco = rotulo.indexOf(QLatin1Char(' '));
    QString parte = (blanco < 0 ? rotulo : rotulo.left(blanco)).trimmed();
    const qsizetype amp = parte.indexOf(QLatin1Char('&'));
    // "&12 Resumen" is cut to "&12" and gives 12; "1&2 Resumen" also gives 12, because the parts
    // on both sides of the mark are joined.
    if (amp >= 0)
        parte = parte.left(amp).trimmed() + parte.mid(amp + 1).trimmed();
    return StrToInt(parte);
}

} // namespace StoredItemMenus
