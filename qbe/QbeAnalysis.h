#pragma once
// What query by example learns from a dataset: the analysis of its command
// text (first table, alias, joins, the contracts and employees tables, the
// select list) and the list of field records offered in the criteria grid.

#include "qbe/QbeTypes.h"

namespace qbe {

// Analyses a command text. The FROM part (from the first "FROM", in any case,
// up to a "WHERE", in any case) gives the first table's name or alias, whether
// several tables are listed and whether BI_EMPLE or NM_CONTR appear; with
// several tables, the select list gives FCampos (the last word of each item,
// the column's alias when it has one). A text without FROM gives an empty
// result.
QbeStatementInfo AnalizarSQL(const QString &commandText);

// Options of the field-list build, from the launcher.
struct QbeBuildOptions {
    bool refrescar = false; // the launcher re-analyses on every run: COD_EMPR is offered
    bool auditor = false;   // the audit columns ACT_USUA, ACT_HORA, ACT_ESTA are offered
};

// Builds the field records for the dataset's fields, in field order. Updates
// `excluirCampos` first: "CAS_CONT" is added (once) when the dataset has no
// visible CAS_CONT field, and removed when it has one. Names in `excluirCampos`
// compare without case. With FExJoin a field's name is the select-list item
// at the field's position; a position the select list does not reach gives
// the plain field name, and so does every field when the select list holds a
// "*" (its columns cannot be counted).
QbeFieldRecords ConstruirCampos(const QList<QbeDatasetField> &fields, const QbeStatementInfo &info,
                                QStringList &excluirCampos, const QbeBuildOptions &options);

} // namespace qbe
