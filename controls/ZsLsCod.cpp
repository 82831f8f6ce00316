/*
 * Keeps a list widget's rows and a parallel list of codes in step by index: the selection becomes
 * sorted row numbers, which then pick the codes.
 */
#include "controls/ZsLsCod.h"

#include "controls/CodeList.h"

#include <algorithm>

TZsListCodigo::TZsListCodigo(QWidget *parent) : QListWidget(parent)
{
    setAccessibleName(tr("Lista de códigos"));
}

QStringList TZsListCodigo::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << item(i)->text();
    return items;
}

void TZsListCodigo::SetItems(const QStringList &items)
{
    clear();
    addItems(items);
}

QList<int> TZsListCodigo::SelectedIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // std::unique drops only neighbouring repeats, so the sort has to come first.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QStringList TZsListCodigo::CodigosSeleccionados() const
{
    return CodesAt(FCodigos, SelectedIndexes());
}
