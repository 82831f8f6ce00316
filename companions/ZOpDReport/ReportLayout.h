#pragma once
// A dynamic report: its definition as stored, and the page it makes of a
// table of rows.

#include "companions/kit/CompanionTable.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

struct TReportDefinition {
    QString titulo;
    QStringList columnas;   // the fields shown, in this order
    QString grupo;          // the field the rows are grouped by; empty: none
    QStringList totales;    // numeric fields summed per group and overall
    // Every field the screen offered when the report was made, with its title
    // (edited later without the screen's rows at hand).
    QStringList campos, titulos;

    QJsonObject toJson() const;
    static TReportDefinition fromJson(const QJsonObject &json);
};

namespace ReportLayout {

// The page as HTML: the title, a table of the chosen columns (under the
// screen's titles) with the rows in their order, grouped by the group
// field's value in order of first appearance, each group followed by its
// subtotals, and the overall totals last. A chosen field the rows lack is
// left out.
QString Html(const TReportDefinition &def, const TCompanionTable &tabla);

// A total as the report prints it: two decimals, "," for thousands, "." for decimals.
QString Total(double valor);

// Writes the page as a PDF file. Exception when it cannot be written.
void EscribirPdf(const TReportDefinition &def, const TCompanionTable &tabla, const QString &archivo);

} // namespace ReportLayout
