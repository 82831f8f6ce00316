/*
 * Binds a control to a field by name and passes dataset events on through optional callbacks. The
 * field is looked up at each call, not kept, so Field turns null once the dataset closes.
 * m_modified steers the writing: the control sets it after typing, RecordChanged drops it before
 * showing, and UpdateData writes only while it is set.
 */
#include "controls/FieldDataLink.h"

#include "platform/SysUtils.h"

#include <QWidget>

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    // Another field may have other rights and another value, so the control hears of both; a
    // pending value is dropped.
    EditingChanged();
    RecordChanged(nullptr);
}

TField *TFieldDataLink::Field() const
{
    TDataSet *ds = DataSet();
    if (!Active() || !ds || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

void TFieldDataLink::SetReadOnly(bool v)
{
    if (v == m_readOnly)
        return;
    m_readOnly = v;
    EditingChanged();
}

bool TFieldDataLink::CanModify() const
{
    const TField *f = Field();
    return !m_readOnly && f && !f->ReadOnly() && f->FieldKind() == fkData && f->DataSet()->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateRecord()
{
    if (Active() && Editing())
        UpdateData();
}

void TFieldDataLink::ActiveChanged()
{
    if (OnActiveChange)
        OnActiveChange();
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // Null stands for the whole record. A change in another field stops here, so a pending value
    // survives it.
    if (field && field != Field())
        return;
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified)
        return;
    if (Field() && OnUpdateData)
        OnUpdateData();
    // Not reached when OnUpdateData throws, so a refused value stays pending.
    m_modified = false;
}

bool IsValidFieldChar(const TField &field, QChar ch)
{
    const bool digitOrSign = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('+') ||
                             ch == QLatin1Char('-');
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
        return digitOrSign;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return digitOrSign || ch == FormatSettings().DecimalSeparator || ch == QLatin1Char('E') ||
               ch == QLatin1Char('e');
    default:
        return true;
    }
}

TFieldDataLink *FindControlDataLink(QObject *control)
{
    // A cross-cast from the QObject side to the interface; a null control gives null.
    auto *c = dynamic_cast<IDataLinkControl *>(control);
    return c ? c->ControlDataLink() : nullptr;
}

bool InsideDataSourceFixingContainer(const QWidget *widget)
{
    // The search starts at the parent, so a container does not count as being inside itself.
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (dynamic_cast<const IDataSourceFixingContainer *>(w))
            return true;
    return false;
}
