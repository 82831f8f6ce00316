#pragma once
// A stored graph: its definition, and the series it makes of a table of rows.

#include "companions/kit/CompanionTable.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TGraphDefinition {
    enum Tipo { Barras, Lineas, Torta };
    enum Agregado { Suma, Cuenta, Promedio, Maximo, Minimo };
    QString titulo;
    Tipo tipo = Barras;
    QString categoria;   // the field whose values are the categories
    QString valor;       // the field aggregated per category (not needed to count)
    Agregado agregado = Suma;
    QStringList campos, titulos;   // what the screen offered

    QJsonObject toJson() const;
    static TGraphDefinition fromJson(const QJsonObject &json);
};

namespace GraphData {

// "Barras", "Líneas", "Torta" / "Suma", "Cuenta", "Promedio", "Máximo", "Mínimo".
QStringList Tipos();
QStringList Agregados();

// One value per category, the categories in order of first appearance; a row
// without a category counts under "(vacío)". Exception when the category
// field (or the value field, but for counting) is not among the rows' fields.
QList<QPair<QString, double>> Serie(const TGraphDefinition &def, const TCompanionTable &tabla);

} // namespace GraphData
