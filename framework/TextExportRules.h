#pragma once
// The master form's text and Excel-query exports as plain rules: which fields
// a text line carries, the line itself, the WHERE part of a query, the
// organisation-level columns and the export query's checks.

#include "data/DB.h"

#include <QString>
#include <QStringList>

namespace TextExportRules {

// A calculated or lookup field never goes out; a data field does, except the
// audit columns (act_usua, act_hora, act_esta, in whatever case the screen's
// SQL writes them), which go out only for an auditor.
bool CampoExportable(const QString &nombre, TFieldKind clase, bool auditor);

// One record's line: the values joined by a tab, no quoting.
QString Linea(const QStringList &valores);

// The WHERE part of a query: from its first "WHERE" (in any case) to the end,
// trimmed; empty when there is none.
QString ParteWhere(const QString &sql);
// The export query: its SELECT part, a blank and the WHERE part of the screen's.
QString ConsultaExportacion(const QString &sqlExcel, const QString &sqlPrincipal);

// The level of an organisation-level column COD_NIV1 to COD_NIV7 (any case), 0 for others.
int NivelDeColumna(const QString &nombre);
// The calculated columns of the levels.
QString NombreNivel(int nivel);        // "DtfNmbNiv" + level
QString TituloNivel(int nivel);        // "Nombre Nivel " + level
QString CodigosNiveles();              // "DtfCodNiveles"
QString TituloCodigosNiveles();        // "Códigos de Nivel"
// The level codes of levels 2 to 7 joined: widths 3 for levels 3, 6 and 7 and
// 2 for levels 2, 4 and 5, left-padded with "0".
QString TextoCodigosNiveles(const QList<int> &codigosNivel2a7);

QString SinRegistrosSeleccionados();   // "No ha seleccionado registros para Exportar."
QString SinRegistrosEncontrados();     // "No se han encontrado registros para exportar."
QString EstructuraDistinta();          // "La estructura de Dataset de exportación no es igual ..."
QString ArbolNoAsignado();             // "El DataModule del Árbol de Nómina no ha sido asignado. ..."
QString ErrorExcel(const QString &mensaje);   // "Error al Exportar a Excel: " + mensaje

} // namespace TextExportRules
