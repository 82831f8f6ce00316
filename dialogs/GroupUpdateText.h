#pragma once
// The group update's rules apart from the dialog: which fields of the main
// dataset a group update may change and how each is typed, the checks of the
// values typed for them, the list of assignments the record-by-record update
// applies, and the UPDATE statement over the screen's query for the
// whole-query update. The helpers that read the query's text (keywords and
// quoted text, the table's alias, the final ORDER BY) serve the group delete
// as well.

#include "data/AppServer.h"

#include <QString>
#include <QStringList>

#include <vector>

// One field a group update may change: its name, display label, type letter
// ("S" text, "N" number, "D" date-time, empty for any other type) and the
// value typed for it (empty until the user types one).
struct TArregloCampos {
    QString Campo;
    QString Etiqueta;
    QString Tipo;
    QString Valor;
};
using TListaCampos = std::vector<TArregloCampos>;

namespace GroupUpdateText {

// The type letter of a field type.
QString TipoDeCampo(TFieldType type);
// The company and the audit columns never appear in the list: they change
// only through the audit assignments of the statement. Names compare without
// letter case, as the database compares them.
bool CampoExcluido(const QString &fieldName);

// "Zelta " + year + " - Actualización en Grupo."
QString Titulo(int year);
// "Si" without any value typed.
QString SinModificaciones();

// A number as the statement may carry it: digits with an optional sign and
// one decimal point ("12", "-3", "12.5", ".5").
bool EsNumero(const QString &value);
// Why a typed value cannot be taken; empty when every typed value is good.
// A value for a number field must be a number; a field without a type letter
// takes no value. `fila` receives the row of the first refused value.
QString ValorRechazado(const TListaCampos &campos, int *fila = nullptr);

// The assignments of the typed values, "CAMPO=valor" (name and value
// trimmed) separated by commas. An assignment whose value holds a comma or a
// double quote is written between double quotes, inner quotes doubled, so it
// reads back whole.
QString TextoCambios(const TListaCampos &campos);
struct TCambio {
    QString campo;
    QString valor;
};
// The assignments of a changes text, in order: each entry's name is the text
// before its first "=", trimmed; entries without a name are left out.
std::vector<TCambio> LeerCambios(const QString &texto);

// A text as an SQL literal: between single quotes, inner quotes doubled.
QString Literal(const QString &text);
// The set clause of the typed values: "set " before the first, ", " before
// every further one, then " CAMPO = valor", text and date-time values as
// literals and numbers as typed (both trimmed). Empty when nothing was typed.
QString ClausulaSet(const TListaCampos &campos);

// The query's pieces the statements are built from.
struct TConsulta {
    QString tabla;      // the table after FROM
    QString alias;      // its alias, empty when it has none
    QString desde;      // the whole text between FROM and WHERE, trimmed
    QString condicion;  // from WHERE to the end, less the final ORDER BY; empty without WHERE
    bool tieneJoin = false;
};
// Reads a query whose lines are joined with one blank each, trimmed.
// Keywords are found as whole words outside quoted text, in any letter case.
TConsulta LeerConsulta(const QStringList &lineas);

// The condition without the qualification of its columns by the alias: each
// "alias." that starts a name outside quoted text is removed (any letter case).
QString QuitarAlias(const QString &condicion, const QString &alias);
// The text without its last ORDER BY clause outside quotes and parentheses.
QString SinOrden(const QString &text);

// The whole-query UPDATE: "Update " + table, the set clause followed by the
// audit assignments (the user, the server time as :P_ACT_HORA, "M"), and the
// condition without the alias. Empty when the set clause is empty.
QString SentenciaUpdate(const QStringList &lineasConsulta, const QString &clausulaSet, const QString &usuario);

} // namespace GroupUpdateText
