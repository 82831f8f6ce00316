#pragma once
// A Qt table model over a data source, for the grids: one row per record
// (plus the record being inserted, at the place it will take), one column per
// visible field, display texts for showing, edit texts for editing, and edits
// written through the fields.

#include "data/DataSource.h"

#include <QAbstractTableModel>

#include <exception>
#include <vector>

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);

    // Row of the current record (the inserted one while inserting); -1 when none.
    int currentRow() const;
    TField *fieldAt(int column) const;
    // Message of the last edit that the field refused.
    const QString &lastError() const { return m_lastError; }
    // The refusal itself, of the error class the field raised (null when the
    // last edit was taken, or stopped silently).
    const std::exception_ptr &lastFailure() const { return m_lastFailure; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentRowChanged(int row);

private:
    class Link;
    friend class Link;
    void rebuild();
    void recordChanged();
    // Record index for a model row, or -1 for the inserted record.
    int recordOf(int row) const;

    std::unique_ptr<Link> m_link;
    std::vector<TField *> m_columns;
    int m_rows = 0;
    QString m_lastError;
    std::exception_ptr m_lastFailure;
};
