/*
 * Shows a dataset as a Qt table by listening to its data source through a link. Changes of state
 * or of the data rebuild the row count and the visible columns; scrolling and changes to a record
 * only send signals for the current row. Cell texts are not stored: data() asks the fields each
 * time, aimed at the record wanted. Edits go the other way, from setData() through the link into
 * edit mode and then into the field. While a record is being inserted, model rows and record
 * indexes differ, and recordOf() translates between them.
 */
#include "data/DataSetModel.h"

#include "platform/Exceptions.h"

// Passes the link's notifications on to the model. Entering or leaving edit mode needs a full
// rebuild too, because an insertion adds a row and its end takes it away.
class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel &model) : m_model(model) {}

protected:
    void ActiveChanged() override { m_model.rebuild(); }
    void DataSetChanged() override { m_model.rebuild(); }
    void EditingChanged() override { m_model.rebuild(); }
    void DataSetScrolled() override { emit m_model.currentRowChanged(m_model.currentRow()); }
    void RecordChanged(TField *) override { m_model.recordChanged(); }

private:
    TDataSetModel &m_model;
};

// The link receives the model while it is still being built, which works because it only keeps the
// reference.
TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this)) {}

// Defined here because unique_ptr needs the complete Link type to delete it, and the header only
// declares it.
TDataSetModel::~TDataSetModel() = default;

TDataSource *TDataSetModel::DataSource() const
{
    return m_link->DataSource();
}

void TDataSetModel::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    // The link reports only a change between active and inactive. Moving from one open source to
    // another would otherwise leave the old dataset's fields in m_columns.
    rebuild();
}

void TDataSetModel::rebuild()
{
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    TDataSet *ds = m_link->DataSet();
    if (ds && m_link->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Field(i).Visible())
                m_columns.push_back(&ds->Field(i));
        // The record being inserted is not yet in RecordCount: with 5 records the table has 6 rows
        // during an insertion.
        m_rows = ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
    }
    endResetModel();
    // Sent after the reset has ended, so that receivers already see the new rows.
    emit currentRowChanged(currentRow());
}

void TDataSetModel::recordChanged()
{
    const int row = currentRow();
    // Refreshes the whole row, whichever field changed. Without columns the last index would be
    // -1, so nothing is sent.
    if (row >= 0 && !m_columns.empty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TDataSetModel::currentRow() const
{
    TDataSet *ds = m_link->DataSet();
    if (!ds || !m_link->Active() || m_rows == 0)
        return -1;
    if (ds->State() == dsInsert)
        return ds->InsertPosition();
    return ds->CurrentIndex();
}

// Needs a dataset; both callers have checked for one. With an insertion at position 2, rows 0 and
// 1 are records 0 and 1, row 2 gives -1, and row 3 is record 2.
int TDataSetModel::recordOf(int row) const
{
    TDataSet *ds = m_link->DataSet();
    if (ds->State() == dsInsert) {
        const int pos = ds->InsertPosition();
        if (row == pos)
            return -1;
        return row > pos ? row - 1 : row;
    }
    return row;
}

TField *TDataSetModel::fieldAt(int column) const
{
    return column >= 0 && std::size_t(column) < m_columns.size() ? m_columns[std::size_t(column)] : nullptr;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    TField *field = fieldAt(index.column());
    TDataSet *ds = m_link->DataSet();
    if (!field || !ds)
        return QVariant();
    const int record = recordOf(index.row());
    // True for the inserted row, or for the record under edit. Those cells read the fields
    // directly, to show the values being typed.
    const bool editing = (ds->State() == dsEdit || ds->State() == dsInsert) && (record < 0 || (record == ds->CurrentIndex() && ds->State() == dsEdit));
    try {
        if (editing)
            return role == Qt::DisplayRole ? field->DisplayText() : field->Text();
        // The reader must exist before the field is asked, and it lives until the text has been
        // made.
        TDataSet::RecordReader reader(*ds, record);
        return role == Qt::DisplayRole ? field->DisplayText() : field->Text();
    } catch (const Exception &e) {
        // A field that fails shows its message in the cell, so the exception does not travel into
        // the view's painting code.
        return e.message();
    }
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = fieldAt(index.column());
    TDataSet *ds = m_link->DataSet();
    if (role != Qt::EditRole || !field || !ds || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_lastError.clear();
    m_lastFailure = nullptr;
    try {
        const int record = recordOf(index.row());
        // The field writes to the current record, so the dataset moves first. SetRecNo counts from
        // 1: record 4 is number 5. The inserted record, -1, is already current.
        if (record >= 0 && record != ds->CurrentIndex())
            ds->SetRecNo(record + 1);
        if (!m_link->Edit())
            return false;
        field->SetText(value.toString());
    } catch (const EAbort &) {
        // Both error members were cleared above, so a silent stop reports nothing.
        return false;
    } catch (const Exception &e) {
        m_lastError = e.message();
        m_lastFailure = std::current_exception();
        return false;
    }
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        TField *field = fieldAt(section);
        return field ? QVariant(field->DisplayLabel()) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField *field = fieldAt(index.column());
    TDataSet *ds = m_link->DataSet();
    TDataSource *src = m_link->DataSource();
    // A dataset that is only being browsed gives editable cells just when the source may start an
    // edit by itself.
    if (field && ds && src && ds->CanModify() && !field->ReadOnly() && field->FieldKind() == fkData
        && (src->AutoEdit() || ds->State() == dsEdit || ds->State() == dsInsert))
        f |= Qt::ItemIsEditable;
    return f;
}
