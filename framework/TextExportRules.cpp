/*
 * Holds the export decisions as functions of their arguments alone, without widgets or datasets,
 * so the form asks here what to write and which message to show.
 */
#include "framework/TextExportRules.h"

namespace TextExportRules {

bool CampoExportable(const QString &nombre, TFieldKind clase, bool auditor)
{
    if (clase != fkData)
        return false;
    if (auditor)
        return true;
    // An auditor has already left with true, so these names are held back only from other users.
    for (const char *auditoria : {"act_usua", "act_hora", "act_esta"})
        if (nombre.compare(QLatin1String(auditoria), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QString Linea(const QStringList &valores)
{
    return valores.join(u'\t');
}

QString ParteWhere(const QString &sql)
{
    const int en = int(sql.toUpper().indexOf(QLatin1String("WHERE")));
    // A query without the word gives an empty part, and ConsultaExportacion() then returns the
    // SELECT with just a trailing blank.
    return en < 0 ? QString() : sql.mid(en).trimmed();
}

QString ConsultaExportacion(const QString &sqlExcel, const QString &sqlPrincipal)
{
    return sqlExcel + u' ' + ParteWhere(sqlPrincipal);
}

int NivelDeColumna(const QString &nombre)
{
    const QString n = nombre.toUpper();
    // The length is tested first because n[7] needs eight characters: "cod_niv3" gives 3, while
    // "COD_NIV8" and "COD_NIV10" give 0.
    if (n.size() == 8 && n.startsWith(QLatin1String("COD_NIV")) && n[7] >= u'1' && n[7] <= u'7')
        return n[7].digitValue();
    return 0;
}

QString NombreNivel(int nivel) { return QStringLiteral("DtfNmbNiv%1").arg(nivel); }
QString TituloNivel(int nivel) { return QStringLiteral("Nombre Nivel %1").arg(nivel); }
QString CodigosNiveles() { return QStringLiteral("DtfCodNiveles"); }
QString TituloCodigosNiveles() { return QStringLiteral("Códigos de Nivel"); }

QString TextoCodigosNiveles(const QList<int> &codigos)
{
    static const int kAncho[] = {2, 3, 2, 2, 3, 3};   // levels 2 to 7
    QString texto;
    // Codes 1, 12 and 3 give "01", "012" and "03", joined as "0101203". A code wider than its
    // place is not cut, and codes after the sixth are ignored.
    for (int i = 0; i < codigos.size() && i < 6; ++i)
        texto += QString::number(codigos[i]).rightJustified(kAncho[i], u'0');
    return texto;
}

QString SinRegistrosSeleccionados() { return QStringLiteral("No ha seleccionado registros para Exportar."); }
QString SinRegistrosEncontrados() { return QStringLiteral("No se han encontrado registros para exportar."); }
QString EstructuraDistinta()
{
    return QStringLiteral("La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor.");
}
QString ArbolNoAsignado()
{
    return QStringLiteral("El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor.");
}
QString ErrorExcel(const QString &mensaje) { return QStringLiteral("Error al Exportar a Excel: ") + mensaje; }

} // namespace TextExportRules
