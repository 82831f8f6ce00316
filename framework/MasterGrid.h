#pragma once
// The master form's table view over its data source: a plain table view on
// the dataset model, with the colours the form keeps for it. It stands where
// the suite's data grid goes and keeps the grid's colour settings and its
// column-appending entry, so the form does not change when that grid arrives.

#include "data/DataSetModel.h"

#include <QColor>
#include <QStringList>
#include <QTableView>

class TMasterGrid : public QTableView {
    Q_OBJECT
public:
    explicit TMasterGrid(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return m_model->DataSource(); }
    void SetDataSource(TDataSource *source) { m_model->SetDataSource(source); }
    TDataSetModel *Model() const { return m_model; }

    // Column titles in column order.
    QStringList ColumnTitles() const;
    // Shows the column of a field the grid hides (the field is made visible);
    // nothing when the dataset has no such field or shows it already.
    void AppendColumn(const QString &fieldName);

    QColor ColorFilaA = QColor(251, 251, 251);
    QColor ColorFilaB = QColor(255, 255, 225);
    QColor ColorFoco = QColor(0, 128, 255);

private:
    TDataSetModel *m_model;
};
