#pragma once
// The link between one data-aware control and one field of a data source:
// tells the control when to show the record, when editing starts and stops,
// and asks it for its value before the record is posted.

#include "data/DataSource.h"

#include <QChar>
#include <QString>
#include <functional>

class TFieldDataLink : public TDataLink {
public:
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The field in the open dataset; null when the dataset is closed or has no such field.
    TField *Field() const;

    // A read-only link never puts the dataset into editing.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    // The control may change the field: the link is not read-only and the
    // field and its dataset accept changes.
    bool CanModify() const;
    // Puts the dataset into editing when the link may modify it and the data
    // source allows it; true when the dataset is editing.
    bool Edit();

    // The control's value differs from the field's since the last show.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Shows the record again (drops the control's pending value).
    void Reset();
    // Writes the control's pending value into the field now (leaving the control).
    void UpdateRecord();

    // The record (or this field) changed: show it.
    std::function<void()> OnDataChange;
    // Editing started or stopped.
    std::function<void()> OnEditingChange;
    // Write the control's value into Field().
    std::function<void()> OnUpdateData;
    // The dataset opened or closed.
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void DataSetChanged() override { RecordChanged(nullptr); }
    void RecordChanged(TField *field) override;
    void UpdateData() override;

private:
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_modified = false;
};

// Whether a character typed into a control may become part of the field's
// text: numbers take digits and signs (floating point also the decimal
// separator and an exponent); other fields take every character.
bool IsValidFieldChar(const TField &field, QChar ch);

// Controls that own a field data link answer with it, so that containers
// (grids of replicated records) can find the link of a child control.
class IDataLinkControl {
public:
    virtual ~IDataLinkControl() = default;
    virtual TFieldDataLink *ControlDataLink() = 0;
};
// The data link of a control, or null when it has none.
TFieldDataLink *FindControlDataLink(class QObject *control);

// A container that shows one record several times over and fixes the data
// source of the controls inside it.
class IDataSourceFixingContainer {
public:
    virtual ~IDataSourceFixingContainer() = default;
};
// True when some ancestor of the widget is such a container.
bool InsideDataSourceFixingContainer(const class QWidget *widget);
