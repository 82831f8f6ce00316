#pragma once
// The saved-query filter's rules apart from the widgets: which lines of a
// saved query's "SQL" section are criteria, the condition each criterion gives
// by the type of its field, the WHERE clause they make for the current
// company, and the ORDER BY of the "ORDER" section.

#include "data/DB.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace SavedFilterText {

// The name and the value of one "name=value" line.
using TLinea = QPair<QString, QString>;
// Splits "name=value" lines at their first "="; lines without one are left out.
QList<TLinea> Lineas(const QStringList &sectionValues);

// A value that is a date prompt, not a criterion: "yyyy/mm/dd", or any text
// holding "yyyy", "/yy" or "yy/".
bool EsPatronFecha(const QString &value);

// A value that is a comparison of its own ("<", ">" first): it needs no field.
bool EsComparacion(const QString &value);

// The condition of one criterion. `fieldType` is the type of the field named
// (read only when the value is not a comparison of its own). Values written
// between quotes have their own quotes doubled.
QString Condicion(const QString &name, const QString &value, TFieldType fieldType);

// The WHERE clause of a saved query's criteria: "Where COD_EMPR = <company>
// and " before the first condition ("Where cod_empr = " when the screen's SQL
// is not in upper case), " and " between them; the company condition alone
// without criteria. Date prompts are skipped. `typeOf` gives the type of a field by name (it raises
// for a name the dataset does not have).
QString Condiciones(const QList<TLinea> &criterios, const std::function<TFieldType(const QString &)> &typeOf,
                    bool sqlMayusculas, int empresa);

// "ORDER BY " and one "column direction" per entry ("COD_EMPL - DESC"), joined
// by ","; empty without entries.
QString Orden(const QStringList &entradas);

} // namespace SavedFilterText
