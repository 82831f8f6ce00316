// "Sumatoria Columna": the sum of the current column of the main dataset,
// computed by the database over the screen's own query (so over every record
// the query selects, not only the rows loaded) through the scratch dataset.

#include "framework/Ugnnorma.h"

#include "framework/ColumnSumText.h"
#include "platform/Prompt.h"

void TfrmFormaMaestro::SumatoriaColumna1Click(QObject *)
{
    auto *ds = dynamic_cast<TClientDataSet *>(dtsFrm.DataSet());
    if (!ds || !ds->Active() || ds->RecordCount() == 0)
        return;
    TField *field = CampoActivo();
    // A column of another dataset (a detail grid) is not a column of the
    // main query: there is nothing to sum it over.
    if (!field || field->DataSet() != ds || field->FieldKind() != fkData)
        return;
    if (!ColumnSumText::Summable(field->DataType()))
        throw Exception(ColumnSumText::NotApplicableMessage());

    CdsTemporal.Close();
    CdsTemporal.SetCommandText(ColumnSumText::SumSql(ds->CommandText(), field->FieldName()));
    // The query may carry parameters (the audit-date filter's): the sum runs
    // with the values the main dataset was opened with.
    for (int i = 0; i < CdsTemporal.Params().Count(); ++i) {
        TParam &p = CdsTemporal.Params()[i];
        if (const TParam *own = ds->Params().FindParam(p.Name())) {
            p.SetDataType(own->DataType());
            p.SetValue(own->Value());
        }
    }
    CdsTemporal.Open();
    const Variant suma = CdsTemporal.FieldCount() > 0 && !CdsTemporal.IsEmpty() ? CdsTemporal.Field(0).Value()
                                                                                 : Variant();
    if (!suma.isNull())
        Prompt::show(ColumnSumText::SumMessage(field->DisplayLabel(), suma.toDouble()));
}
