/*
 * Builds the SQL and the Spanish messages of the group operations from plain values, touching
 * neither widgets nor datasets. Queries are split into lines and handed to GroupUpdateText, whose
 * parsed parts drive both the check for several tables and the delete statement. The handlers run
 * that statement and then pass it back here to find the table for the log row. Record-by-record
 * runs instead fill a TResultado that becomes the closing report. The functions keep no state
 * between calls.
 */
#include "framework/GroupOperationText.h"

#include "dialogs/GroupUpdateText.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace GroupOperationText {
namespace {
// Separates the parts of a message with a lone carriage return, not a line feed, so code that
// compares or splits these texts must look for that character.
const QString CR = QStringLiteral("\r");

QStringList Lineas(const QString &commandText)
{
    return commandText.split(QLatin1Char('\n'));
}
} // namespace

QString SinPermisoBorrado() { return QStringLiteral("Usuario No Tiene Permiso De Borrado"); }
QString SinPermisoActualizacion() { return QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"); }
QString PreguntaBorradoRegistros() { return QStringLiteral("Realmente Desea Borrar Toda La Selección ?"); }
QString PreguntaBorradoGeneral() { return QStringLiteral("Realmente Desea Borrar Toda La Selección?"); }
QString PreguntaActualizacion() { return QStringLiteral("Realmente Desea Actualizar Toda La Selección?"); }
QString UnaSolaTabla() { return QStringLiteral("La consulta principal debe ser de una única tabla."); }

QString ErrorBorrado(const QString &serverText)
{
    return QStringLiteral("Error al borrar los Registros seleccionados: ") + CR + serverText;
}

QString ErrorActualizacion(const QString &serverText)
{
    return QStringLiteral("Error al actualizar los Registros seleccionados: ") + CR + serverText;
}

QString ActualizacionNoPosible(const QString &serverText, const QString &errorText)
{
    return QStringLiteral("No fue posible actualizar la selección: ") + CR + serverText + CR + errorText;
}

bool VariasTablas(const QString &commandText)
{
    // Only a comma counts here; SqlBorrado also tests for a JOIN.
    return GroupUpdateText::LeerConsulta(Lineas(commandText)).desde.contains(QLatin1Char(','));
}

QStringList SqlBorrado(const QString &commandText, bool suiteDataSet)
{
    QStringList l{QStringLiteral(" DELETE ")};
    // With no query to read, the caller gets the bare verb and no table.
    if (!suiteDataSet)
        return l;
    const GroupUpdateText::TConsulta q = GroupUpdateText::LeerConsulta(Lineas(commandText));
    // Refused before any text is built, so a caller never receives a statement for a query over
    // two tables.
    if (q.desde.contains(QLatin1Char(',')) || q.tieneJoin)
        throw Exception(UnaSolaTabla());
    // Trimming drops the blank after the table name when the query has no condition.
    l << (q.tabla + QLatin1Char(' ') + GroupUpdateText::QuitarAlias(q.condicion, q.alias)).trimmed();
    return l;
}

QString TablaDeSentencia(const QString &statement)
{
    // The lookahead accepts FROM only as a whole word: in "DELETE FROMAS" the optional part is
    // skipped and FROMAS is the table. The blanks may include line breaks, so " DELETE " followed
    // by a second line "clientes" gives CLIENTES.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:UPDATE|DELETE(?:\\s+FROM(?![A-Za-z0-9_$]))?)\\s+([A-Za-z0-9_$.]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString Informe(const TResultado &r)
{
    const QString hecho = r.borrado ? QStringLiteral("eliminados") : QStringLiteral("actualizados");
    const QString operacion = r.borrado ? QStringLiteral("Borrado en grupo") : QStringLiteral("Actualización en grupo");
    // "Borrado" is masculine, "Actualización" feminine.
    const QString o = r.borrado ? QStringLiteral("o") : QStringLiteral("a");
    const QString cuenta = QStringLiteral("%1 de %2 registros %3.").arg(r.hechos).arg(r.total).arg(hecho);
    // A failure is reported ahead of a stop by the user. With hechos 3, total 10 and fallido 4, a
    // delete reads "Borrado en grupo detenido: 3 de 10 registros eliminados.", then names record 4
    // and its error.
    if (r.fallido > 0) {
        const QString verbo = r.borrado ? QStringLiteral("eliminar") : QStringLiteral("actualizar");
        QString texto = operacion + QStringLiteral(" detenid") + o + QStringLiteral(": ") + cuenta + CR + CR +
                        QStringLiteral("No se pudo %1 el registro %2").arg(verbo).arg(r.fallido);
        if (!r.registro.isEmpty())
            texto += QStringLiteral(" (") + r.registro + QLatin1Char(')');
        texto += QLatin1Char(':') + CR + r.mensaje;
        // When the failed record is the last one, nothing was left unprocessed and the advice is
        // omitted.
        if (r.fallido < r.total)
            texto += CR + CR +
                     QStringLiteral("Los registros siguientes no se procesaron: corrija el registro %1 y repita la "
                                    "operación sobre la selección.")
                         .arg(r.fallido);
        return texto;
    }
    if (r.detenido)
        return operacion + QStringLiteral(" detenid") + o + QStringLiteral(" por el usuario: ") + cuenta;
    return operacion + QStringLiteral(" terminad") + o + QStringLiteral(": ") + cuenta;
}

QString DescripcionRegistro(const QList<QPair<QString, QString>> &campos)
{
    QStringList partes;
    for (const auto &c : campos)
        partes << c.first + QStringLiteral(" = ") + c.second;
    return partes.join(QStringLiteral(", "));
}

} // namespace GroupOperationText
