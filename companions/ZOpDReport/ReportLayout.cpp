/*
 * Turns a stored report definition and a table of rows into an HTML page, and that page into a PDF
 * file. EscribirPdf calls Html, lets a text document lay the result out, and then checks the file
 * on disk. Html resolves the field names to column indexes once, and from then on two parallel
 * lists, one of indexes and one of flags for summed columns, drive the heading, the rows and the
 * totals. The definition goes to and from JSON under the same six keys in both directions. No
 * state is kept between calls.
 */
#include "companions/ZOpDReport/ReportLayout.h"

#include "platform/Exceptions.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

QJsonArray lista(const QStringList &l)
{
    return QJsonArray::fromStringList(l);
}

// A value that is missing or is not an array gives an empty list. An element that is not a string
// becomes an empty text but keeps its place, so parallel lists such as campos and titulos stay
// aligned.
QStringList lista(const QJsonValue &v)
{
    QStringList l;
    for (const QJsonValue &x : v.toArray())
        l << x.toString();
    return l;
}

// The texts go in through one arg call, so a "%1" inside a cell is not taken for a placeholder.
// For example, "a<b" as a number gives <td align="right">a&lt;b</td>.
QString celda(const QString &texto, bool numero, const char *tag = "td")
{
    return QStringLiteral("<%1%2>%3</%1>")
        .arg(QLatin1String(tag), numero ? QStringLiteral(" align=\"right\"") : QString(), texto.toHtmlEscaped());
}

} // namespace

QJsonObject TReportDefinition::toJson() const
{
    return QJsonObject{{QStringLiteral("titulo"), titulo},   {QStringLiteral("columnas"), lista(columnas)},
                       {QStringLiteral("grupo"), grupo},     {QStringLiteral("totales"), lista(totales)},
                       {QStringLiteral("campos"), lista(campos)}, {QStringLiteral("titulos"), lista(titulos)}};
}

// Keys that are absent leave empty members and raise no error; AbrirReporteDinamico relies on this
// to put in the default title and columns.
TReportDefinition TReportDefinition::fromJson(const QJsonObject &json)
{
    TReportDefinition d;
    d.titulo = json.value(QStringLiteral("titulo")).toString();
    d.columnas = lista(json.value(QStringLiteral("columnas")));
    d.grupo = json.value(QStringLiteral("grupo")).toString();
    d.totales = lista(json.value(QStringLiteral("totales")));
    d.campos = lista(json.value(QStringLiteral("campos")));
    d.titulos = lista(json.value(QStringLiteral("titulos")));
    return d;
}

namespace ReportLayout {

// The locale is fixed so that the desktop's settings do not change the output: 1234.5 gives
// "1,234.50".
QString Total(double valor)
{
    return QLocale(QLocale::English).toString(valor, 'f', 2);
}

QString Html(const TReportDefinition &def, const TCompanionTable &tabla)
{
    QList<int> cols;
    for (const QString &c : def.columnas)
        if (const int i = tabla.Columna(c); i >= 0)
            cols << i;
    // Runs parallel to cols: suma[k] tells whether the column at cols[k] is summed. A field in
    // totales that is not among the shown columns therefore has no total.
    QList<bool> suma;
    for (int i : cols)
        suma << def.totales.contains(tabla.campos[i], Qt::CaseInsensitive);
    const bool hayTotales = suma.contains(true);
    // A group field that the rows lack also ends up negative, and the report is then printed
    // ungrouped.
    const int grupo = def.grupo.isEmpty() ? -1 : tabla.Columna(def.grupo);

    QString html = QStringLiteral("<html><body><h2>%1</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "width=\"100%\"><tr>")
                       .arg(def.titulo.toHtmlEscaped());
    for (int i : cols)
        html += celda(tabla.titulos.value(i, tabla.campos[i]), false, "th");
    html += QStringLiteral("</tr>");

    // valores needs one entry per shown column. With suma {false, true, false} the row is label,
    // number, empty cell; when every column is summed enRotulo is -1, no k matches it and the
    // label is not printed.
    const auto filaTotales = [&](const QString &rotulo, const QList<double> &valores) {
        // The label goes in the first column that is not summed.
        const qsizetype enRotulo = suma.indexOf(false);
        QString f = QStringLiteral("<tr>");
        for (int k = 0; k < cols.size(); ++k) {
            if (suma[k])
                f += QStringLiteral("<td align=\"right\"><b>%1</b></td>").arg(Total(valores[k]));
            else
                f += k == enRotulo ? QStringLiteral("<td><b>%1</b></td>").arg(rotulo.toHtmlEscaped())
                                   : QStringLiteral("<td></td>");
        }
        return f + QStringLiteral("</tr>");
    };
    // fila.value gives an empty text when the row is shorter than the heading, where an index
    // would be out of range.
    const auto sumar = [&](QList<double> &valores, const QStringList &fila) {
        for (int k = 0; k < cols.size(); ++k)
            if (suma[k])
                valores[k] += TCompanionTable::Numero(fila.value(cols[k]));
    };

    // The groups in order of first appearance, each with its rows.
    QStringList claves;
    // miembros[g] holds the row indexes of claves[g], so both lists must grow together. Group
    // values A, B, A give claves {A, B} and miembros {{0, 2}, {1}}.
    QList<QList<int>> miembros;
    for (int r = 0; r < tabla.filas.size(); ++r) {
        // Without grouping every row has the empty key, which makes a single group in the original
        // row order.
        const QString clave = grupo >= 0 ? tabla.filas[r].value(grupo) : QString();
        qsizetype g = claves.indexOf(clave);
        if (g < 0) {
            claves << clave;
            miembros << QList<int>();
            g = claves.size() - 1;
        }
        miembros[g] << r;
    }
    QList<double> general(cols.size(), 0.0);
    for (qsizetype g = 0; g < claves.size(); ++g) {
        if (grupo >= 0)
            html += QStringLiteral("<tr><td colspan=\"%1\"><b>%2: %3</b></td></tr>")
                        .arg(cols.size())
                        .arg(tabla.titulos.value(grupo).toHtmlEscaped(), claves[g].toHtmlEscaped());
        // The subtotal starts again at zero for each group, while general runs on through all of
        // them.
        QList<double> parcial(cols.size(), 0.0);
        for (int r : miembros[g]) {
            html += QStringLiteral("<tr>");
            for (int k = 0; k < cols.size(); ++k)
                html += celda(tabla.filas[r].value(cols[k]), tabla.numericos.value(cols[k]));
            html += QStringLiteral("</tr>");
            sumar(parcial, tabla.filas[r]);
            sumar(general, tabla.filas[r]);
        }
        // Ungrouped, this row would only repeat the overall total, so it is left out.
        if (grupo >= 0 && hayTotales)
            html += filaTotales(QStringLiteral("Subtotal"), parcial);
    }
    if (hayTotales)
        html += filaTotales(QStringLiteral("Total"), general);
    html += QStringLiteral("</table><p>%1 registros</p></body></html>").arg(tabla.filas.size());
    return html;
}

// The inner block matters: the document and the writer are destroyed at its end, so the PDF is
// finished before its size is looked at.
void EscribirPdf(const TReportDefinition &def, const TCompanionTable &tabla, const QString &archivo)
{
    {
        QPdfWriter pdf(archivo);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setTitle(def.titulo);
        pdf.setCreator(QStringLiteral("Zelta"));
        // The page laid out at screen resolution, so the text has its usual size.
        pdf.setResolution(96);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QTextDocument doc;
        doc.setHtml(Html(def, tabla));
        // Must come after the resolution and the margins, because width and height give the
        // printable area in pixels that those two determine. An explicit page size also makes the
        // document paginated, so print uses these pages as they are.
        doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
        doc.print(&pdf);
    }
    // Neither setHtml nor print returns a result, so the file itself tells of a failure: absent or
    // empty counts as not written.
    if (!QFileInfo(archivo).isFile() || QFileInfo(archivo).size() == 0)
        throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1. Revise el espacio libre y los "
                                             "permisos de la carpeta.")
                                  .arg(archivo));
}

} // namespace ReportLayout
