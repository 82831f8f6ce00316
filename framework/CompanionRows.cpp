/*
 * Copies an open dataset into a plain table of texts. A first pass over the fields picks the
 * columns; a second walks the records and reads just those columns. The walk moves the dataset's
 * own cursor, so controls are switched off meanwhile and the starting record is restored at the
 * end.
 */
#include "framework/CompanionRows.h"

#include "data/DB.h"

namespace {

bool numerico(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

bool conTexto(TFieldType t)
{
    return t != TFieldType::ftBlob && t != TFieldType::ftGraphic;
}

} // namespace

TCompanionTable CompanionRows(TDataSet *ds)
{
    TCompanionTable t;
    if (!ds || !ds->Active())
        return t;
    // Positions of the chosen fields; each row is read through this list, so its texts line up
    // with the titles.
    QList<int> campos;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField &f = ds->Field(i);
        if (!f.Visible() || !conTexto(f.DataType()))
            continue;
        campos << i;
        t.campos << f.FieldName();
        t.titulos << f.DisplayLabel();
        t.numericos << numerico(f.DataType());
    }
    if (ds->IsEmpty())
        return t;
    // The walk would leave the record being edited, so it is refused before the cursor moves.
    if (ds->State() != dsBrowse)
        throw EDatabaseError(QStringLiteral("Guarde o cancele el registro que está editando y vuelva a intentarlo."));
    const int actual = ds->RecNo();
    ds->DisableControls();
    struct Back {
        TDataSet *ds;
        int recNo;
        // A destructor does this so that the record and the controls come back even if reading a
        // row raises.
        ~Back()
        {
            ds->SetRecNo(recNo);
            ds->EnableControls();
        }
    } back{ds, actual};
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList fila;
        for (int i : campos)
            fila << ds->Field(i).AsString();
        t.filas << fila;
    }
    // RecNo counts from 1 and the table's rows from 0: record 3 is row 2.
    t.actual = actual - 1;
    return t;
}
