// The master form's exports: Excel (of the screen's query or of its own export
// query), the desktop database, tab-separated text and the XML data packet.
#include "framework/Exports.h"

#include "dialogs/ExcelExportRules.h"
#include "dialogs/UGnExcex.h"
#include "framework/SessionValues.h"
#include "framework/TextExportRules.h"
#include "framework/Ugnnorma.h"
#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/SessionParams.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSaveFile>
#include <QToolButton>

#include <memory>

using namespace TextExportRules;

// Not owned here: ExpExcelOnCalcFields borrows it and tests it for null on each call, so whoever
// sets it must keep the object alive while an export runs.
IArbolNomina *gDtmArbolNomina = nullptr;

namespace {

// A screen cursor for the length of a block.
class TCursor {
public:
    explicit TCursor(Qt::CursorShape forma) { QApplication::setOverrideCursor(QCursor(forma)); }
    ~TCursor() { Restaurar(); }
    void Restaurar()
    {
        // Qt keeps override cursors on a stack. The flag makes this object pop its own cursor
        // once, so an early call followed by the destructor does not remove one set by an outer
        // block.
        if (m_puesto) {
            QApplication::restoreOverrideCursor();
            m_puesto = false;
        }
    }

private:
    bool m_puesto = true;
};

void EscribirArchivo(const QString &archivo, const QByteArray &contenido)
{
    // QSaveFile writes to a temporary file that commit() puts in place of the target, so a failed
    // write leaves an existing file as it was. A short write counts as a failure too.
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size() || !f.commit())
        throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo \"%1\": %2. Elija otra carpeta o "
                                             "revise el espacio del disco.")
                                  .arg(archivo, f.errorString()));
}

} // namespace

void TfrmFormaMaestro::EnlazarExportaciones()
{
    // The connections below capture this local by value because it is gone by the time a click
    // arrives. The emitter is passed both to the handler and to the guard.
    const auto enlazar = [this](QObject *emisor, void (TfrmFormaMaestro::*handler)(QObject *)) {
        Application().guard([&] { (this->*handler)(emisor); }, emisor);
    };
    connect(SpExportaExcel, &QToolButton::clicked, this, [this, enlazar] { enlazar(SpExportaExcel, &TfrmFormaMaestro::SpBExcelClick); });
    connect(spAccessExport, &QToolButton::clicked, this,
            [this, enlazar] { enlazar(spAccessExport, &TfrmFormaMaestro::spAccessExportClick); });
    // The Excel and desktop-database items join the menu at show time.
    connect(Exportar1, &QMenu::triggered, this, [this, enlazar](QAction *action) {
        if (!action)
            return;
        // Actions are told apart by pointer when the menu fires, so an item added after this
        // connection is still recognised. Another action in the menu does nothing here.
        if (action == ExportaraExcel1)
            enlazar(action, &TfrmFormaMaestro::SpBExcelClick);
        else if (action == ExportaraMSAccess1)
            enlazar(action, &TfrmFormaMaestro::spAccessExportClick);
        else if (action == Texto1)
            enlazar(action, &TfrmFormaMaestro::Texto1Click);
        else if (action == MnuIExportXML)
            enlazar(action, &TfrmFormaMaestro::MnuIExportXMLClick);
    });
}

TDataSet &TfrmFormaMaestro::DatasetAExportar()
{
    // Callers get a reference to an open dataset with at least one record, or an exception.
    // Texto1Click and MnuIExportXMLClick do not come through here and accept an open dataset
    // without records.
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        throw Exception(SinRegistrosSeleccionados());
    return *ds;
}

void TfrmFormaMaestro::SpBExcelClick(QObject *)
{
    // Without an export query the dialog works straight on the screen's dataset. With one, the
    // query runs in CdsTmpExpExcel, its fields and data are copied to a temporary dataset that
    // also gets the level columns, and the dialog works on that copy.
    TDataSet &principal = DatasetAExportar();
    if (gStSqlExcel.trimmed().isEmpty()) {
        TFrmExcelex dialogo(this);
        dialogo.PStGn_CamposExp(&principal, gStTipoUsuario);
        return;
    }

    // Declared outside the try so that the dataset outlives the catch blocks, which null
    // CdsExpExcel before the object it points to is destroyed.
    std::unique_ptr<TClientDataSet> exportar;
    try {
        TCursor cursor(Qt::BusyCursor);
        exportar = std::make_unique<TClientDataSet>();
        exportar->SetName(gStCodModulo);
        CdsExpExcel = exportar.get();
        CdsTmpExpExcel.Close();

        const auto *cliente = dynamic_cast<const TClientDataSet *>(&principal);
        CdsTmpExpExcel.SetCommandText(ConsultaExportacion(gStSqlExcel, cliente ? cliente->CommandText() : QString()));
        if (cliente) {
            const TParams &origen = cliente->Params();
            TParams &destino = CdsTmpExpExcel.Params();
            // Parameters are paired by position, not by name, so the export query must take them
            // in the order of the screen's query. Surplus ones on either side are not touched.
            for (int i = 0; i < origen.Count() && i < destino.Count(); ++i) {
                if (origen[i].DataType() == TFieldType::ftDate)
                    destino[i].SetAsDateTime(origen[i].AsDateTime());
                else {
                    // The source type is copied only where the target has none yet; a type already
                    // known is not overwritten here.
                    if (destino[i].DataType() == TFieldType::ftUnknown)
                        destino[i].SetDataType(origen[i].DataType());
                    destino[i].SetValue(origen[i].Value());
                }
            }
        }
        CdsTmpExpExcel.Open();
        if (CdsTmpExpExcel.IsEmpty())
            throw Exception(SinRegistrosEncontrados());

        bool memo = false;
        bool binario = false;
        for (int i = 0; i < CdsTmpExpExcel.FieldCount(); ++i) {
            memo = memo || ExcelRules::EsMemo(CdsTmpExpExcel.Field(i).DataType());
            binario = binario || ExcelRules::EsBinario(CdsTmpExpExcel.Field(i).DataType());
        }
        // An empty text lets the export go on; otherwise the text is the message shown to the
        // user.
        const QString rechazo = ExcelRules::RechazoCamposGrandes(memo, binario);
        if (!rechazo.isEmpty())
            throw Exception(rechazo);

        int niveles = 0;
        for (int i = 0; i < CdsTmpExpExcel.FieldCount(); ++i) {
            const TField &f = CdsTmpExpExcel.Field(i);
            TField &copia = exportar->AddField(f.FieldName(), f.DataType(), f.Size());
            copia.SetDisplayLabel(f.FieldName());
            copia.SetDisplayWidth(f.DisplayWidth());
            const int nivel = NivelDeColumna(f.FieldName());
            if (nivel == 0)
                continue;
            // Bit n stands for level n: columns of levels 1 and 3 give 2 + 8 = 10, and levels 1 to
            // 7 together give 254, the 0xFE tested below.
            niveles |= 1 << nivel;
            if (!exportar->FindField(NombreNivel(nivel)))
                exportar->AddField(NombreNivel(nivel), TFieldType::ftString, 90, fkCalculated)
                    .SetDisplayLabel(TituloNivel(nivel));
            if (nivel == 7 && !exportar->FindField(CodigosNiveles()))
                exportar->AddField(CodigosNiveles(), TFieldType::ftString, 20, fkCalculated)
                    .SetDisplayLabel(TituloCodigosNiveles());
        }
        // With one level missing, say level 3, the value is 0xF6 and no handler is set, so the
        // tree is not asked. The handler goes in before SetData brings the records.
        if (niveles == 0xFE)
            exportar->OnCalcFields = [this](TDataSet &ds) { ExpExcelOnCalcFields(ds); };

        exportar->SetData(CdsTmpExpExcel.Data());
        for (int i = 0; i < exportar->FieldCount(); ++i) {
            TField &f = exportar->Field(i);
            // The calculated level columns are not looked up in the screen's dataset. A data
            // column must exist there, or the export stops.
            if (f.FieldKind() != fkData)
                continue;
            const TField *propio = principal.FindField(f.FieldName());
            if (!propio)
                throw Exception(EstructuraDistinta());
            // Replaces the field name set as label above with the screen's own caption.
            f.SetDisplayLabel(propio->DisplayLabel());
            f.SetVisible(propio->Visible());
        }
        // Restored before the dialog is created, so that the user does not work in it under a busy
        // cursor.
        cursor.Restaurar();
        TFrmExcelex dialogo(this);
        dialogo.PStGn_CamposExp(exportar.get(), gStTipoUsuario);
    } catch (const EAbort &) {
        // Clauses are tried in order, so EAbort is caught first and goes on unchanged, while the
        // next clause wraps the message of other exceptions with ErrorExcel.
        CdsExpExcel = nullptr;
        throw;
    } catch (const Exception &e) {
        CdsExpExcel = nullptr;
        throw Exception(ErrorExcel(e.message()));
    }
    CdsExpExcel = nullptr;
}

void TfrmFormaMaestro::ExpExcelOnCalcFields(TDataSet &DataSet)
{
    if (!gDtmArbolNomina)
        throw Exception(ArbolNoAsignado());
    const TField *nodo = DataSet.FindField(QStringLiteral("RMT_NIVE"));
    // A query without RMT_NIVE passes node 0, and a company code that is not a number also becomes
    // 0, as toInt() returns on failure.
    gDtmArbolNomina->LlenarNiveles(DCOMCnction, DataSet, nodo ? nodo->AsInteger() : 0, gStEmpresa.toInt());
}

void TfrmFormaMaestro::spAccessExportClick(QObject *)
{
    // The export query plays no part here: the screen's dataset is used even when gStSqlExcel is
    // set.
    TDataSet &principal = DatasetAExportar();
    TFrmExcelex dialogo(this);
    dialogo.AccessExport(&principal, gStTipoUsuario);
}

void TfrmFormaMaestro::Texto1Click(QObject *)
{
    Exportar.DefaultExt = QStringLiteral("txt");
    const QString archivo = Prompt::current().saveFileName(Exportar.Title, QStringLiteral("Texto (*.txt)|*.txt"),
                                                           Exportar.DefaultExt, QString());
    if (archivo.isEmpty())
        return;
    QStringList lineas;
    TDataSet *ds = dtsFrm.DataSet();
    if (ds && ds->Active()) {
        TCursor cursor(Qt::WaitCursor);
        ds->DisableControls();
        // The walk moves the screen's own dataset, so the record number is kept to go back to, and
        // controls stay disabled so they do not follow each step.
        const int posicion = ds->RecNo();
        try {
            // The columns are chosen once; each pointer then reads the value of whichever record
            // is current.
            std::vector<const TField *> campos;
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const TField &f = ds->Field(i);
                if (CampoExportable(f.FieldName(), f.FieldKind(), gBoAuditor))
                    campos.push_back(&f);
            }
            ds->First();
            while (!ds->Eof()) {
                QStringList valores;
                for (const TField *f : campos)
                    valores << f->AsString();
                lineas << Linea(valores);
                ds->Next();
            }
        } catch (...) {
            // The same steps as on the normal way out: position first, then controls, so that they
            // wake on the record the user left.
            if (posicion > 0)
                ds->SetRecNo(posicion);
            ds->EnableControls();
            throw;
        }
        if (posicion > 0)
            ds->SetRecNo(posicion);
        ds->EnableControls();
    }
    // The text is written in the system's locale encoding, so the same data can give different
    // bytes on two machines.
    EscribirArchivo(archivo, TStrings::TextOf(lineas).toLocal8Bit());
}

void TfrmFormaMaestro::MnuIExportXMLClick(QObject *)
{
    const QString archivo = Prompt::current().saveFileName(
        Exportar.Title, QStringLiteral("Archivos XML (*.xml)|*.xml"), QStringLiteral("xml"), QString());
    if (archivo.isEmpty())
        return;
    // The cast gives null for a missing dataset and for one that is not a TClientDataSet, so both
    // are refused with the message for a closed one.
    auto *ds = dynamic_cast<TClientDataSet *>(dtsFrm.DataSet());
    if (!ds || !ds->Active())
        throw Exception(SinRegistrosSeleccionados());
    TCursor cursor(Qt::WaitCursor);
    EscribirArchivo(archivo, ds->SaveToXml());
}
