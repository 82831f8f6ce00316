/*
 * Offers the two windows of a stored graph: a modal editor that changes its definition, and a
 * window that draws a series already computed. The editor's lists come from the fields kept in the
 * definition, so it needs no rows. Drawing takes the definition for title, type and legend and the
 * series for the points; the two are expected to belong together, as nothing here recomputes the
 * values.
 */
#include "companions/ZOprGrafica/GraphWindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPieSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace GraphWindow {
namespace {

// Shows the field's title but carries its name as item data, which is what the definition stores.
// A field with no title shows its name.
QComboBox *camposCombo(QWidget *padre, const char *nombre, const TGraphDefinition &def, const QString &actual,
                       bool conNinguno)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    if (conNinguno)
        c->addItem(QStringLiteral("(ninguno)"), QString());
    for (int i = 0; i < def.campos.size(); ++i)
        c->addItem(def.titulos.value(i, def.campos[i]), def.campos[i]);
    // findData gives -1 for a field no longer offered, and the first entry is taken then:
    // "(ninguno)" where there is one, otherwise the first field. An empty list stays without a
    // selection, which the editor's check catches.
    c->setCurrentIndex(std::max(0, c->findData(actual)));
    return c;
}

// Builds a chart with no owner; the caller has to hand it over, as Mostrar does by giving it to
// the view.
QChart *grafica(const TGraphDefinition &def, const QList<QPair<QString, double>> &serie)
{
    auto *chart = new QChart;
    chart->setTitle(def.titulo);
    QStringList categorias;
    for (const auto &p : serie)
        categorias << p.first;
    double maximo = 0;
    for (const auto &p : serie)
        maximo = std::max(maximo, p.second);
    // A pie has no axes, so it returns before they are created.
    if (def.tipo == TGraphDefinition::Torta) {
        auto *pie = new QPieSeries;
        for (const auto &p : serie)
            pie->append(p.first, p.second)->setLabelVisible(true);
        chart->addSeries(pie);
        return chart;
    }
    const QString nombre = GraphData::Agregados().value(int(def.agregado));
    auto *ejeX = new QBarCategoryAxis;
    ejeX->append(categorias);
    auto *ejeY = new QValueAxis;
    // Leaves a tenth of free space above the highest point: a maximum of 200 gives an axis up to
    // 220. With no positive value the axis ends at 1, since a range from 0 to 0 could not be
    // drawn.
    ejeY->setRange(0, maximo > 0 ? maximo * 1.1 : 1);
    chart->addAxis(ejeX, Qt::AlignBottom);
    chart->addAxis(ejeY, Qt::AlignLeft);
    if (def.tipo == TGraphDefinition::Barras) {
        auto *set = new QBarSet(nombre);
        for (const auto &p : serie)
            *set << p.second;
        auto *barras = new QBarSeries;
        barras->append(set);
        chart->addSeries(barras);
        // Axes attach only to a series that is already in the chart, so addSeries has to come
        // first.
        barras->attachAxis(ejeX);
        barras->attachAxis(ejeY);
    } else {
        auto *linea = new QLineSeries;
        linea->setName(nombre);
        // The position in the series serves as x, because the category axis places its labels at
        // 0, 1, 2 and so on.
        for (qsizetype i = 0; i < serie.size(); ++i)
            linea->append(double(i), serie[i].second);
        chart->addSeries(linea);
        linea->attachAxis(ejeX);
        linea->attachAxis(ejeY);
    }
    return chart;
}

} // namespace

// Works on the widgets and writes to def only after the dialog is accepted, so false means the
// definition is unchanged. The offered fields and their titles are left as they were either way.
bool Editar(QWidget *padre, TGraphDefinition &def)
{
    QDialog dlg(padre);
    dlg.setObjectName(QStringLiteral("DlgGrafica"));
    dlg.setWindowTitle(QStringLiteral("Cubo / Gráficas"));
    auto *form = new QFormLayout(&dlg);
    auto *titulo = new QLineEdit(def.titulo, &dlg);
    titulo->setObjectName(QStringLiteral("EdtTitulo"));
    form->addRow(QStringLiteral("Título"), titulo);
    auto *tipo = new QComboBox(&dlg);
    tipo->setObjectName(QStringLiteral("CmbTipo"));
    tipo->addItems(GraphData::Tipos());
    tipo->setCurrentIndex(int(def.tipo));
    form->addRow(QStringLiteral("Tipo"), tipo);
    auto *categoria = camposCombo(&dlg, "CmbCategoria", def, def.categoria, false);
    form->addRow(QStringLiteral("Categoría"), categoria);
    auto *valor = camposCombo(&dlg, "CmbValor", def, def.valor, true);
    form->addRow(QStringLiteral("Valor"), valor);
    auto *agregado = new QComboBox(&dlg);
    agregado->setObjectName(QStringLiteral("CmbAgregado"));
    agregado->addItems(GraphData::Agregados());
    agregado->setCurrentIndex(int(def.agregado));
    form->addRow(QStringLiteral("Cálculo"), agregado);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Guardar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Replaces a direct link to accept: with a title, category or needed value missing, it warns
    // and returns, and the dialog stays open with what was typed. Capturing by reference holds
    // because exec below runs within this function.
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, [&] {
        const bool cuenta = agregado->currentIndex() == int(TGraphDefinition::Cuenta);
        if (titulo->text().trimmed().isEmpty() || categoria->currentIndex() < 0 ||
            (!cuenta && valor->currentData().toString().isEmpty())) {
            QMessageBox::warning(&dlg, dlg.windowTitle(),
                                 QStringLiteral("Escriba el \"Título\", elija la \"Categoría\" y, salvo para "
                                                "contar, el \"Valor\"."));
            return;
        }
        dlg.accept();
    });
    form->addRow(botones);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    def.titulo = titulo->text().trimmed();
    def.tipo = TGraphDefinition::Tipo(tipo->currentIndex());
    def.categoria = categoria->currentData().toString();
    // "(ninguno)" yields an empty name, which the check above lets through just for Cuenta.
    def.valor = valor->currentData().toString();
    def.agregado = TGraphDefinition::Agregado(agregado->currentIndex());
    return true;
}

// The window has no parent and deletes itself on closing, so the returned pointer is good only
// until then.
QWidget *Mostrar(const TGraphDefinition &def, const QList<QPair<QString, double>> &serie)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("FrmGrafica"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(def.titulo);
    auto *l = new QVBoxLayout(w);
    // The view takes ownership of the chart, and w of the view, so closing the window frees all of
    // it.
    auto *vista = new QChartView(grafica(def, serie), w);
    vista->setObjectName(QStringLiteral("ChartView"));
    vista->setRenderHint(QPainter::Antialiasing);
    l->addWidget(vista, 1);
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    auto *guardar = new QPushButton(QStringLiteral("Guardar PNG"), w);
    guardar->setObjectName(QStringLiteral("BtnGuardarPng"));
    QObject::connect(guardar, &QPushButton::clicked, w, [w, vista] {
        QString archivo = QFileDialog::getSaveFileName(w, QStringLiteral("Guardar gráfica"), w->windowTitle() + QStringLiteral(".png"),
                                                       QStringLiteral("Imagen PNG (*.png)"));
        if (archivo.isEmpty())
            return;
        // A name typed without the extension gets it, so "ventas" is saved as "ventas.png";
        // "ventas.PNG" is left alone.
        if (!archivo.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
            archivo += QStringLiteral(".png");
        // The picture is the view as drawn at its present size, so enlarging the window first
        // gives a larger image.
        if (!vista->grab().save(archivo, "PNG"))
            QMessageBox::warning(w, w->windowTitle(),
                                 QStringLiteral("No se pudo guardar %1. Elija otra carpeta.").arg(archivo));
    });
    fila->addWidget(guardar);
    l->addLayout(fila);
    w->resize(720, 480);
    w->show();
    return w;
}

} // namespace GraphWindow
