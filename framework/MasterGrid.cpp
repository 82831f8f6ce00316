/*
 * Shows a dataset as a table selected by whole rows, through a model the view creates and owns as
 * its child. Column titles and columns shown later both come from that model.
 */
#include "framework/MasterGrid.h"

#include <QHeaderView>

TMasterGrid::TMasterGrid(QWidget *parent) : QTableView(parent), m_model(new TDataSetModel(this))
{
    setModel(m_model);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    // Fixed sections keep the screen order equal to the model order that ColumnTitles walks.
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(true);
    verticalHeader()->setDefaultSectionSize(20);
}

QStringList TMasterGrid::ColumnTitles() const
{
    QStringList titles;
    for (int c = 0; c < m_model->columnCount(); ++c)
        titles << m_model->headerData(c, Qt::Horizontal).toString();
    return titles;
}

void TMasterGrid::AppendColumn(const QString &fieldName)
{
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    TField *f = ds ? ds->FindField(fieldName) : nullptr;
    if (!f || f->Visible())
        return;
    f->SetVisible(true);
    // The model builds its columns when the source tells it the layout changed.
    TDataSource *source = DataSource();
    // The field is already visible when the source is reattached. The source is held in a local
    // because DataSource() reads it from the model being detached.
    SetDataSource(nullptr);
    SetDataSource(source);
}
