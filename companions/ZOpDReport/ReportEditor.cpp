/*
 * Edits a dynamic report definition in a modal dialog: title, columns with their order, grouping
 * field and totals. listaMarcable turns the fields of def into a list of tickable items, mover
 * shifts a column up or down, and marcados reads the ticked fields back in list order. Editar
 * joins them and writes to def only after the user accepts valid input.
 */
#include "companions/ZOpDReport/ReportEditor.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ReportEditor {
namespace {

QListWidget *listaMarcable(QWidget *padre, const char *nombre, const TReportDefinition &def,
                           const QStringList &marcados, bool enOrden)
{
    auto *lista = new QListWidget(padre);
    lista->setObjectName(QLatin1String(nombre));
    // orden holds indexes into def.campos in display order. With enOrden the ticked fields come
    // first in their saved order, then the rest: fields A, B, C with C, A ticked give 2, 0, 1.
    // Saved names that are no longer among the fields are dropped.
    QList<int> orden;
    if (enOrden)
        for (const QString &c : marcados)
            if (const qsizetype i = def.campos.indexOf(c); i >= 0)
                orden << int(i);
    for (int i = 0; i < def.campos.size(); ++i)
        if (!orden.contains(i))
            orden << i;
    for (int i : orden) {
        // The item shows the title, or the field name when the title list is too short; the field
        // name itself travels in UserRole, which marcados reads.
        auto *item = new QListWidgetItem(def.titulos.value(i, def.campos[i]), lista);
        item->setData(Qt::UserRole, def.campos[i]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(marcados.contains(def.campos[i]) ? Qt::Checked : Qt::Unchecked);
    }
    return lista;
}

// The result follows the order of the rows, which is how moving a column changes the saved order.
QStringList marcados(const QListWidget *lista)
{
    QStringList l;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            l << lista->item(i)->data(Qt::UserRole).toString();
    return l;
}

void mover(QListWidget *lista, int paso)
{
    const int fila = lista->currentRow();
    const int destino = fila + paso;
    // Nothing happens without a selected row or at either end: row 0 moved by -1 would go to -1.
    if (fila < 0 || destino < 0 || destino >= lista->count())
        return;
    // takeItem hands over the item without deleting it, so its tick and field name survive the
    // move. Selecting the new row afterwards lets repeated clicks carry the same column further.
    QListWidgetItem *item = lista->takeItem(fila);
    lista->insertItem(destino, item);
    lista->setCurrentRow(destino);
}

} // namespace

bool Editar(QWidget *padre, TReportDefinition &def)
{
    QDialog dlg(padre);
    dlg.setObjectName(QStringLiteral("DlgReporteDinamico"));
    dlg.setWindowTitle(QStringLiteral("Reporte Dinámico"));
    auto *form = new QFormLayout(&dlg);
    auto *titulo = new QLineEdit(def.titulo, &dlg);
    titulo->setObjectName(QStringLiteral("EdtTitulo"));
    form->addRow(QStringLiteral("Título"), titulo);

    auto *columnas = listaMarcable(&dlg, "LstColumnas", def, def.columnas, true);
    auto *subir = new QPushButton(QStringLiteral("Subir"), &dlg);
    auto *bajar = new QPushButton(QStringLiteral("Bajar"), &dlg);
    QObject::connect(subir, &QPushButton::clicked, &dlg, [columnas] { mover(columnas, -1); });
    QObject::connect(bajar, &QPushButton::clicked, &dlg, [columnas] { mover(columnas, 1); });
    auto *bloque = new QHBoxLayout;
    bloque->addWidget(columnas, 1);
    auto *flechas = new QVBoxLayout;
    flechas->addWidget(subir);
    flechas->addWidget(bajar);
    flechas->addStretch(1);
    bloque->addLayout(flechas);
    form->addRow(QStringLiteral("Columnas"), bloque);

    auto *grupo = new QComboBox(&dlg);
    grupo->setObjectName(QStringLiteral("CmbGrupo"));
    grupo->addItem(QStringLiteral("(sin agrupar)"), QString());
    for (int i = 0; i < def.campos.size(); ++i)
        grupo->addItem(def.titulos.value(i, def.campos[i]), def.campos[i]);
    // findData gives -1 for a grouping field that is not among the entries; the lower limit of 0
    // then selects "(sin agrupar)".
    grupo->setCurrentIndex(std::max(0, grupo->findData(def.grupo)));
    form->addRow(QStringLiteral("Agrupar por"), grupo);

    // Totals stay in field order, since their order is not editable here.
    auto *totales = listaMarcable(&dlg, "LstTotales", def, def.totales, false);
    form->addRow(QStringLiteral("Totales"), totales);

    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Guardar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, [&] {
        // A blank title or no ticked column keeps the dialog open; grouping and totals are
        // optional.
        if (titulo->text().trimmed().isEmpty() || marcados(columnas).isEmpty()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(),
                                 QStringLiteral("Escriba el \"Título\" y marque al menos una de las \"Columnas\"."));
            return;
        }
        dlg.accept();
    });
    form->addRow(botones);
    // Cancelling leaves def untouched, moved columns included.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    def.titulo = titulo->text().trimmed();
    def.columnas = marcados(columnas);
    def.grupo = grupo->currentData().toString();
    def.totales = marcados(totales);
    return true;
}

} // namespace ReportEditor
