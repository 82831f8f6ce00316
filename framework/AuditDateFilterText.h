#pragma once
// The audit-date filter's rules apart from the widgets: which keys a date
// field takes, the range a pair of typed dates stands for, and the condition
// and order that select the current company's records stamped in it. The
// dates and the company travel as parameters (P_FEC_INIC, P_FEC_FINA,
// P_COD_EMPR), never inside the text.

#include "platform/SysUtils.h"

#include <QChar>
#include <QDate>
#include <QString>

namespace AuditDateFilterText {

// The errors of the filter, as the user reads them.
QString FormatoNoValidoAlSalir();     // leaving a field
QString FormatoNoValidoAlFiltrar();   // running the filter
QString FechasInconsistentes();

// A key a date field takes: the digits, backspace, Tab, Enter, the bell
// character, the date separator of the settings and the separators the short
// date format spells out ("-" in "yyyy-mm-dd").
bool TeclaAceptada(QChar key, const TFormatSettings &fs = FormatSettings());

// The range of the filter: from the start day at 00:00 up to, not including,
// 00:00 of the day after the end day (the whole end day).
struct TRango {
    QDateTime desde;
    QDateTime hasta;
};
// Raises Exception(FechasInconsistentes()) when the end comes before the start.
TRango Rango(const QDate &inicio, const QDate &fin);

// The WHERE clause on the company and the audit time, qualified by the alias
// when the query gives its main table one.
QString Condicion(const QString &alias);
// "ORDER BY ACT_HORA", qualified the same way.
QString Orden(const QString &alias);

} // namespace AuditDateFilterText
