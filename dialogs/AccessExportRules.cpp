/*
 * Maps field types to the column definitions of an exported table and to the way their values are
 * copied. DefinicionColumna yields one definition per field, and TextoCreateTable joins the
 * collected ones into the statement.
 */
#include "dialogs/AccessExportRules.h"

namespace AccessRules {

std::optional<QString> DefinicionColumna(const QString &nombre, TFieldType tipo, int tamano)
{
    switch (tipo) {
    case TFieldType::ftString:
        // Only text columns use tamano; the other types ignore it.
        return nombre + QStringLiteral(" VARCHAR (") + QString::number(tamano) + u')';
    case TFieldType::ftSmallint:
        return nombre + QStringLiteral(" SMALLINT");
    case TFieldType::ftInteger:
        return nombre + QStringLiteral(" INTEGER");
    case TFieldType::ftFloat:
        return nombre + QStringLiteral(" DOUBLE");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return nombre + QStringLiteral(" DATETIME");
    case TFieldType::ftBlob:
        return nombre + QStringLiteral(" LONGBINARY");
    case TFieldType::ftMemo:
        return nombre + QStringLiteral(" MEMO");
    default:
        // An empty optional lets the caller tell an unsupported type from a definition.
        return std::nullopt;
    }
}

QString TextoCreateTable(const QString &tabla, const QStringList &definiciones)
{
    return QStringLiteral("CREATE TABLE ") + tabla + QStringLiteral(" (") + definiciones.join(u',') + u')';
}

TCopia CopiaDe(TFieldType tipo)
{
    switch (tipo) {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return TCopia::FechaHora;
    case TFieldType::ftFloat:
        return TCopia::Real;
    // This also covers types DefinicionColumna refuses, so a result here does not mean the column
    // can exist.
    default:
        return TCopia::Valor;
    }
}

QString TextoEspera() { return QStringLiteral("Exportando MS Access, espere por favor."); }

} // namespace AccessRules
