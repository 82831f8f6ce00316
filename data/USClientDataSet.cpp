#include "data/USClientDataSet.h"

#include "data/ReconcileDialog.h"

SClientDataSet::SClientDataSet()
{
    OnReconcileError = [this](TClientDataSet &ds, EReconcileError &e, TUpdateKind kind, TReconcileAction &action) {
        OrvelReconcileError(ds, e, kind, action);
    };
    m_sql.OnChange = [this] { SetCommandText(m_sql.Text()); };
}

void SClientDataSet::SetCommandText(const QString &text)
{
    TClientDataSet::SetCommandText(text);
    Close();
    if (m_sql.Text() != text)
        m_sql.SetText(text);
}

void SClientDataSet::SetSQL(const QStringList &lines)
{
    if (TStrings::TextOf(lines) == m_sql.Text())
        return;
    Close();
    m_sql.BeginUpdate();
    m_sql.Assign(lines);
    m_sql.EndUpdate();
    if (CommandText() != m_sql.Text())
        SetCommandText(m_sql.Text());
}

void SClientDataSet::Loaded()
{
    if (!CommandText().isEmpty() && CommandText() != m_sql.Text())
        m_sql.SetText(CommandText());
}

void SClientDataSet::Post()
{
    TClientDataSet::Post();
    // The post's own handlers may have applied the change already (a data
    // module that needs the row on the server before its details). When the
    // server refused it, the reconcile handling has told the user and put the
    // row back into editing for correcting: applying again now would post the
    // row as it is and report the same refusal once more.
    if (State() == dsEdit || State() == dsInsert)
        return;
    AutoApplyChanges();
}

void SClientDataSet::InternalDelete()
{
    TClientDataSet::InternalDelete();
    AutoApplyChanges();
}

void SClientDataSet::AutoApplyChanges()
{
    if (!m_autoApply || ChangeCount() == 0)
        return;
    try {
        ApplyUpdates(-1);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(Name() + QStringLiteral(": ") + e.message());
    }
}

void SClientDataSet::OrvelReconcileError(TClientDataSet &dataSet, EReconcileError &error, TUpdateKind updateKind,
                                         TReconcileAction &action)
{
    ReconcileRequest request;
    request.kind = updateKind;
    request.message = error.message();
    request.fields = error.Fields();
    for (const FieldDef &f : request.fields) {
        const TField *field = dataSet.FindField(f.name);
        request.labels << (field ? field->DisplayLabel() : f.name);
    }
    request.original = error.OldValues();
    request.current = error.NewValues();
    TReconcileAction chosen = action;
    if (!ReconcileDialog::current().Execute(request, chosen))
        chosen = raAbort;
    action = chosen;
    // The user corrects the row in place (a deleted row has nothing to edit).
    if (action != raCancel && error.RecordIndex() >= 0)
        dataSet.Edit();
}

void SClientDataSet::ZeltaReconcileError(TClientDataSet &, EReconcileError &error, TUpdateKind, TReconcileAction &)
{
    throw EDatabaseError(error.message());
}
