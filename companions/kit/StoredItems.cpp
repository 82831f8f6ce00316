/*
 * Reads and writes the stored items of the three kinds with one set of functions, deriving table
 * and column names from the kind. Each operation builds a TConsulta, which prepares a query
 * limited to one module; the caller sets any further parameter and opens it. Changes are made on
 * the opened rows and reach the server only with ApplyUpdates, where a result other than 0 is
 * raised as EDatabaseError.
 */
#include "companions/kit/StoredItems.h"

#include "data/DBClient.h"

#include <QDateTime>
#include <QJsonDocument>

namespace StoredItems {
namespace {

// These endings must match the real columns of the tables named in Tabla; a new kind needs a case
// in both.
const char *sufijo(TStoredKind kind)
{
    switch (kind) {
    case TStoredKind::Reporte:
        return "DREP";
    case TStoredKind::Grafica:
        return "DGRA";
    case TStoredKind::Combinacion:
        return "CWOR";
    }
    return "";
}

// The scratch provider runs the statement and applies the changes to the
// one table it reads.
struct TConsulta {
    TClientDataSet ds;
    TConsulta(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, const QString &condicion)
    {
        ds.SetRemoteServer(&conn);
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        // For Grafica with no extra condition this gives SELECT * FROM GN_DGRAF WHERE FOR_DGRA =
        // :P_FOR_DGRA ORDER BY RMT_DGRA. Only names fixed in the code go into the text; the module
        // travels as a parameter.
        ds.SetCommandText(QStringLiteral("SELECT * FROM %1 WHERE %2 = :P_%2%3 ORDER BY %4")
                              .arg(Tabla(kind), Columna(kind, "FOR"), condicion, Columna(kind, "RMT")));
        ds.ParamByName(QStringLiteral("P_") + Columna(kind, "FOR")).SetAsString(modulo);
    }
};

QString condicionNumero(TStoredKind kind)
{
    // The leading space matters, as the text is joined straight onto the module's parameter name.
    // Whoever uses this condition must set the P_ parameter for RMT before Open.
    return QStringLiteral(" AND %1 = :P_%1").arg(Columna(kind, "RMT"));
}

} // namespace

QString Tabla(TStoredKind kind)
{
    switch (kind) {
    case TStoredKind::Reporte:
        return QStringLiteral("GN_DREPO");
    case TStoredKind::Grafica:
        return QStringLiteral("GN_DGRAF");
    case TStoredKind::Combinacion:
        return QStringLiteral("GN_CWORD");
    }
    return QString();
}

QString Columna(TStoredKind kind, const char *prefijo)
{
    return QString::fromLatin1(prefijo) + QLatin1Char('_') + QLatin1String(sufijo(kind));
}

QList<TStoredItem> Listar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo)
{
    TConsulta q(conn, kind, modulo, QString());
    q.ds.Open();
    QList<TStoredItem> items;
    for (q.ds.First(); !q.ds.Eof(); q.ds.Next()) {
        TStoredItem item;
        item.numero = q.ds.FieldByName(Columna(kind, "RMT")).AsInteger();
        item.nombre = q.ds.FieldByName(Columna(kind, "NOM")).AsString().trimmed();
        // The query and definition stay empty in these items, so one that is to be edited must be
        // fetched with Leer first.
        items << item;
    }
    return items;
}

bool Leer(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, int numero, TStoredItem &item)
{
    TConsulta q(conn, kind, modulo, condicionNumero(kind));
    q.ds.ParamByName(QStringLiteral("P_") + Columna(kind, "RMT")).SetAsInteger(numero);
    q.ds.Open();
    // On false the caller's item is left untouched.
    if (q.ds.IsEmpty())
        return false;
    item.numero = numero;
    item.nombre = q.ds.FieldByName(Columna(kind, "NOM")).AsString().trimmed();
    item.sql = q.ds.FieldByName(Columna(kind, "SQL")).AsString();
    // Bytes that are not a JSON object give an empty definition, not an error.
    item.definicion = QJsonDocument::fromJson(q.ds.FieldByName(Columna(kind, "DEF")).AsBytes()).object();
    return true;
}

void Guardar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, const QString &usuario,
             TStoredItem &item)
{
    TConsulta q(conn, kind, modulo, QString());
    q.ds.Open();
    int siguiente = 1;
    bool existe = false;
    for (q.ds.First(); !q.ds.Eof(); q.ds.Next()) {
        const int n = q.ds.FieldByName(Columna(kind, "RMT")).AsInteger();
        // Gaps are not reused: with 1, 2 and 5 stored, the next number is 6. An empty table gives
        // 1.
        siguiente = std::max(siguiente, n + 1);
        if (item.numero > 0 && n == item.numero) {
            existe = true;
            // Stopping here leaves the cursor on the matching row, which is the one Edit changes.
            break;
        }
    }
    if (existe) {
        q.ds.Edit();
    } else {
        // A positive number that was not found keeps its value and is added as a new row.
        if (item.numero <= 0)
            item.numero = siguiente;
        q.ds.Append();
        q.ds.FieldByName(Columna(kind, "FOR")).SetAsString(modulo);
        q.ds.FieldByName(Columna(kind, "RMT")).SetAsInteger(item.numero);
    }
    q.ds.FieldByName(Columna(kind, "NOM")).SetAsString(item.nombre);
    q.ds.FieldByName(Columna(kind, "SQL")).SetAsString(item.sql);
    q.ds.FieldByName(Columna(kind, "DEF")).SetAsBytes(QJsonDocument(item.definicion).toJson(QJsonDocument::Compact));
    if (!usuario.isEmpty())
        q.ds.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(usuario.left(8));
    q.ds.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(QDateTime::currentDateTime());
    q.ds.Post();
    if (q.ds.ApplyUpdates(0) != 0)
        throw EDatabaseError(QStringLiteral("No se pudo guardar \"%1\" en %2.").arg(item.nombre, Tabla(kind)));
}

bool Eliminar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, int numero)
{
    TConsulta q(conn, kind, modulo, condicionNumero(kind));
    q.ds.ParamByName(QStringLiteral("P_") + Columna(kind, "RMT")).SetAsInteger(numero);
    q.ds.Open();
    if (q.ds.IsEmpty())
        return false;
    // The query matched both module and number, so the cursor is already on the row to remove.
    q.ds.Delete();
    if (q.ds.ApplyUpdates(0) != 0)
        throw EDatabaseError(QStringLiteral("No se pudo eliminar el número %1 de %2.").arg(numero).arg(Tabla(kind)));
    return true;
}

} // namespace StoredItems
