/*
 * Converts a graph's definition to and from JSON and reduces a table of rows to one number per
 * category. Serie resolves the two field names to columns, gathers the rows in a single pass and
 * then derives the final values. The enum values serve as stored integers and as positions in the
 * caption lists, so their order ties all these parts together.
 */
#include "companions/ZOprGrafica/GraphData.h"

#include "platform/Exceptions.h"

#include <QJsonArray>

#include <algorithm>

QJsonObject TGraphDefinition::toJson() const
{
    // The type and the calculation are saved as numbers; reordering the enums would change the
    // meaning of graphs already stored.
    return QJsonObject{{QStringLiteral("titulo"), titulo},
                       {QStringLiteral("tipo"), int(tipo)},
                       {QStringLiteral("categoria"), categoria},
                       {QStringLiteral("valor"), valor},
                       {QStringLiteral("agregado"), int(agregado)},
                       {QStringLiteral("campos"), QJsonArray::fromStringList(campos)},
                       {QStringLiteral("titulos"), QJsonArray::fromStringList(titulos)}};
}

TGraphDefinition TGraphDefinition::fromJson(const QJsonObject &json)
{
    TGraphDefinition d;
    d.titulo = json.value(QStringLiteral("titulo")).toString();
    // Out-of-range numbers are pulled to the nearest valid one, so 9 becomes 2, Torta. A missing
    // key reads as 0, Barras.
    d.tipo = Tipo(std::clamp(json.value(QStringLiteral("tipo")).toInt(), 0, 2));
    d.categoria = json.value(QStringLiteral("categoria")).toString();
    d.valor = json.value(QStringLiteral("valor")).toString();
    d.agregado = Agregado(std::clamp(json.value(QStringLiteral("agregado")).toInt(), 0, 4));
    d.campos = json.value(QStringLiteral("campos")).toVariant().toStringList();
    d.titulos = json.value(QStringLiteral("titulos")).toVariant().toStringList();
    return d;
}

namespace GraphData {

// The order must follow the enum, because the editor casts the chosen position straight to Tipo.
// The same holds for Agregados.
QStringList Tipos()
{
    return {QStringLiteral("Barras"), QStringLiteral("Líneas"), QStringLiteral("Torta")};
}

QStringList Agregados()
{
    return {QStringLiteral("Suma"), QStringLiteral("Cuenta"), QStringLiteral("Promedio"), QStringLiteral("Máximo"),
            QStringLiteral("Mínimo")};
}

QList<QPair<QString, double>> Serie(const TGraphDefinition &def, const TCompanionTable &tabla)
{
    const int cat = tabla.Columna(def.categoria);
    const int val = tabla.Columna(def.valor);
    // The value column may be missing when counting; it then stays at -1 and the rows add 0.0.
    if (cat < 0 || (val < 0 && def.agregado != TGraphDefinition::Cuenta))
        throw Exception(QStringLiteral("La consulta de la pantalla ya no trae el campo %1 de la gráfica \"%2\". "
                                       "Edite la gráfica y elija sus campos de nuevo.")
                            .arg(cat < 0 ? def.categoria : def.valor, def.titulo));
    QStringList categorias;
    QList<double> acumulado;
    QList<int> cuenta;
    for (const QStringList &fila : tabla.filas) {
        QString c = fila.value(cat).trimmed();
        if (c.isEmpty())
            c = QStringLiteral("(vacío)");
        qsizetype i = categorias.indexOf(c);
        const double v = val >= 0 ? TCompanionTable::Numero(fila.value(val)) : 0.0;
        // The first value starts the accumulator instead of 0, so the maximum of -5 and -3 is -3.
        // The count starts at 0 because the increment below covers new and known categories alike.
        if (i < 0) {
            categorias << c;
            acumulado << v;
            cuenta << 0;
            i = categorias.size() - 1;
        } else {
            switch (def.agregado) {
            case TGraphDefinition::Maximo:
                acumulado[i] = std::max(acumulado[i], v);
                break;
            case TGraphDefinition::Minimo:
                acumulado[i] = std::min(acumulado[i], v);
                break;
            default:
                acumulado[i] += v;
            }
        }
        ++cuenta[i];
    }
    QList<QPair<QString, double>> serie;
    // For A 10, B 4, A 20, category A gives 30 as Suma, 2 as Cuenta and 15 as Promedio. The
    // division is never by zero, as a category exists only once a row has brought it.
    for (qsizetype i = 0; i < categorias.size(); ++i) {
        double y = acumulado[i];
        if (def.agregado == TGraphDefinition::Cuenta)
            y = cuenta[i];
        else if (def.agregado == TGraphDefinition::Promedio)
            y = acumulado[i] / cuenta[i];
        serie.append({categorias[i], y});
    }
    return serie;
}

} // namespace GraphData
