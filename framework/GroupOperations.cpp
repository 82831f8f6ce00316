// The master form's group delete and group update ("Borrado en Grupo" and
// "Actualizacion en Grupo" of the "Edición" menu): record by record on the
// main dataset, each record through the dataset's usual events and audit
// log, with a closing report of what was done; or for the whole query in one
// statement that the application server executes, with a row in GN_LOGBO.

#include "framework/Ugnnorma.h"

#include "dialogs/UGnEspera.h"
#include "dialogs/UGnUpdate.h"
#include "framework/GroupOperationText.h"
#include "framework/NotesButton.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/SessionParams.h"
#include "qbe/ZDBQBE.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>

namespace {

namespace Texto = GroupOperationText;

// Keeps a dataset's controls disabled for as long as it lives.
class ControlesQuietos {
public:
    explicit ControlesQuietos(TDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlesQuietos() { m_ds.EnableControls(); }
    ControlesQuietos(const ControlesQuietos &) = delete;
    ControlesQuietos &operator=(const ControlesQuietos &) = delete;

private:
    TDataSet &m_ds;
};

// While it lives, a row the server rejects during a group run is taken back
// on the client and its message kept: the run stops at that record and the
// report tells why, instead of asking about every record.
class RechazosDelGrupo {
public:
    explicit RechazosDelGrupo(TDataSet &ds) : m_ds(dynamic_cast<TClientDataSet *>(&ds))
    {
        if (!m_ds)
            return;
        m_anterior = m_ds->OnReconcileError;
        m_ds->OnReconcileError = [this](TClientDataSet &, EReconcileError &e, TUpdateKind, TReconcileAction &action) {
            if (m_mensaje.isEmpty())
                m_mensaje = e.message();
            action = raCancel;
        };
    }
    ~RechazosDelGrupo()
    {
        if (m_ds)
            m_ds->OnReconcileError = m_anterior;
    }
    RechazosDelGrupo(const RechazosDelGrupo &) = delete;
    RechazosDelGrupo &operator=(const RechazosDelGrupo &) = delete;

    // The message of a rejection since the last call, taken once.
    QString Tomar() { return std::exchange(m_mensaje, QString()); }

private:
    TClientDataSet *m_ds;
    TReconcileErrorEvent m_anterior;
    QString m_mensaje;
};

// The record named by its key fields, or else by its first field a group
// update could change.
QString DescribirRegistro(const TDataSet &ds)
{
    QList<QPair<QString, QString>> campos;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Field(i).IsKey())
            campos.append({ds.Field(i).DisplayLabel(), ds.Field(i).AsString()});
    for (int i = 0; i < ds.FieldCount() && campos.isEmpty(); ++i) {
        const TField &f = ds.Field(i);
        if (f.FieldKind() == fkData && !GroupUpdateText::CampoExcluido(f.FieldName()))
            campos.append({f.DisplayLabel(), f.AsString()});
    }
    return Texto::DescripcionRegistro(campos);
}

// One record of a record-by-record run: `paso` on the current record, then
// the rejection the server sent back for it, if any. True when the run goes
// on; false when it stops there, `r` telling why: the user cancelled
// (detenido), or the record failed with its message.
template <typename Paso>
bool PasoDelGrupo(TDataSet &ds, RechazosDelGrupo &rechazos, Texto::TResultado &r, Paso paso)
{
    const QString registro = DescribirRegistro(ds);
    QString error;
    try {
        paso();
        error = rechazos.Tomar();
    } catch (const EAbort &) {
        r.detenido = true;
        return false;
    } catch (const Exception &e) {
        error = e.message();
    }
    if (!error.isEmpty()) {
        r.fallido = r.hechos + 1;
        r.registro = registro;
        r.mensaje = error;
        return false;
    }
    ++r.hechos;
    return true;
}

} // namespace

void TfrmFormaMaestro::ConectarOperacionesGrupo()
{
    const auto menu = [this](QAction *a, void (TfrmFormaMaestro::*handler)(QObject *)) {
        connect(a, &QAction::triggered, this, [this, a, handler] {
            Application().guard([&] { (this->*handler)(a); }, this);
        });
    };
    menu(LogRegistro1, &TfrmFormaMaestro::LogRegistro1Click);
    menu(LogGeneral1, &TfrmFormaMaestro::LogGeneral1Click);
    menu(LogRegistro2, &TfrmFormaMaestro::LogRegistro2Click);
    menu(LogGeneral2, &TfrmFormaMaestro::LogGeneral2Click);
}

void TfrmFormaMaestro::ListarCamposActualizables()
{
    ReiniciarCursor();
    if (TDataSet *ds = MainDataSet()) {
        TFrmGnUpdate dialogo(this);
        dialogo.PLsGn_LiberarEstructura(Lista);
        dialogo.PLsGn_GenerarEstructura(*ds, Lista, DBQbe1->SQLUpperCase());
    }
    ReiniciarCursor();
}

// ---------------------------------------------------------------------------
// Group delete.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::GenerarSqlBorrado(QStringList &L)
{
    const auto *s = dynamic_cast<const SClientDataSet *>(MainDataSet());
    L << Texto::SqlBorrado(s ? s->CommandText() : QString(), s != nullptr);
}

void TfrmFormaMaestro::LogRegistro1Click(QObject *)
{
    if (gStPermBorrar == QLatin1String("N")) {
        Prompt::message(QString(), Texto::SinPermisoBorrado(), TMsgDlgType::Warning, mbOK);
        return;
    }
    if (Prompt::message(QString(), Texto::PreguntaBorradoRegistros(), TMsgDlgType::Confirmation, mbNo | mbOK) != mbOK)
        return;
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds || !ds->Active())
        return;
    Texto::TResultado r;
    r.borrado = true;
    r.total = ds->RecordCount();
    {
        RechazosDelGrupo rechazos(*ds);
        // The whole selection, from its first record; each delete asks
        // "Eliminar Registro ?" and writes its audit row.
        ds->First();
        while (!ds->IsEmpty())
            if (!PasoDelGrupo(*ds, rechazos, r, [ds] { ds->Delete(); }))
                break;
        // What the server did not delete shows again.
        if (r.fallido > 0)
            if (auto *cds = dynamic_cast<TClientDataSet *>(ds); cds && cds->ChangeCount() > 0)
                cds->CancelUpdates();
    }
    Prompt::message(NotasZelta->TituloForma, Texto::Informe(r),
                    r.fallido > 0 ? TMsgDlgType::Warning : TMsgDlgType::Information, mbOK);
}

void TfrmFormaMaestro::LogGeneral1Click(QObject *)
{
    const QString titulo = NotasZelta->TituloForma;
    if (gStPermBorrar == QLatin1String("N")) {
        Prompt::message(titulo, Texto::SinPermisoBorrado(), TMsgDlgType::Warning, mbOK);
        return;
    }
    QStringList L;
    GenerarSqlBorrado(L);
    if (Prompt::message(titulo, Texto::PreguntaBorradoGeneral(), TMsgDlgType::Confirmation, mbYes | mbNo) != mbYes)
        return;
    const QString sentencia = L.join(QLatin1Char('\n')).trimmed();
    QString error;
    int estado = 0;
    {
        const auto espera = TFrmEspera::Mostrar(QStringLiteral("Borrando la selección, espere un momento por favor."), this);
        estado = EjecutarSentenciaGrupo(VariantArray{sentencia}, error);
    }
    if (estado == 1)
        throw Exception(Texto::ErrorBorrado(error));
    RegistrarOperacionGrupo(sentencia, QStringLiteral("D"));
    if (TDataSet *ds = dtsFrm.DataSet())
        ds->Close();
}

// ---------------------------------------------------------------------------
// Group update.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::LogRegistro2Click(QObject *)
{
    TClientDataSet *ds = MainDataSet();
    if (gStPermModificar == QLatin1String("N") || (ds && Texto::VariasTablas(ds->CommandText()))) {
        Prompt::message(NotasZelta->TituloForma, Texto::SinPermisoActualizacion(), TMsgDlgType::Warning, mbOK);
        return;
    }
    if (!ds || !ds->Active())
        return;
    const auto cursor = qScopeGuard([this] { ReiniciarCursor(); });
    QString cambios;
    {
        TFrmGnUpdate dialogo(this);
        if (!dialogo.FboGn_EstructurarCambios(Lista, cambios, DBQbe1->SQLUpperCase()))
            return;
    }
    if (Prompt::message(NotasZelta->TituloForma, Texto::PreguntaActualizacion(), TMsgDlgType::Confirmation,
                        mbOK | mbCancel) != mbOK)
        return;
    const std::vector<GroupUpdateText::TCambio> entradas = GroupUpdateText::LeerCambios(cambios);
    if (entradas.empty())
        return;

    QCoreApplication::processEvents();
    Texto::TResultado r;
    r.total = ds->RecordCount();
    {
        const auto espera =
            TFrmEspera::Mostrar(QStringLiteral("Actualizando la selección, espere un momento por favor."), this);
        const ControlesQuietos quietos(*ds);
        RechazosDelGrupo rechazos(*ds);
        ds->First();
        const auto actualizar = [ds, &entradas] {
            ds->Edit();
            for (const GroupUpdateText::TCambio &c : entradas)
                ds->FieldByName(c.campo).SetAsString(c.valor);
            ds->Post();
        };
        while (!ds->Eof() && PasoDelGrupo(*ds, rechazos, r, actualizar))
            ds->Next();
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
    }
    ds->Close();
    Prompt::message(NotasZelta->TituloForma, Texto::Informe(r),
                    r.fallido > 0 ? TMsgDlgType::Warning : TMsgDlgType::Information, mbOK);
}

void TfrmFormaMaestro::LogGeneral2Click(QObject *)
{
    const QString titulo = NotasZelta->TituloForma;
    if (gStPermModificar == QLatin1String("N")) {
        Prompt::message(titulo, Texto::SinPermisoActualizacion(), TMsgDlgType::Warning, mbOK);
        return;
    }
    TClientDataSet *ds = MainDataSet();
    if (!ds)
        return;
    const auto cursor = qScopeGuard([this] { ReiniciarCursor(); });
    QString sql;
    {
        TFrmGnUpdate dialogo(this);
        if (!dialogo.FboGn_EstructurarUpdate(Lista, QStringList(), *ds, sql, gStUsuario, DBQbe1->SQLUpperCase()))
            return;
    }
    if (Prompt::message(titulo, Texto::PreguntaActualizacion(), TMsgDlgType::Confirmation, mbOK | mbCancel) != mbOK)
        return;
    const QString sentencia = sql.trimmed();
    QString error;
    try {
        const auto espera =
            TFrmEspera::Mostrar(QStringLiteral("Actualizando la selección, espere un momento por favor."), this);
        if (EjecutarSentenciaGrupo(VariantArray{sentencia, Variant(HoraServidor())}, error) == 1)
            throw Exception(Texto::ErrorActualizacion(error));
        RegistrarOperacionGrupo(sentencia, QStringLiteral("E"));
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(Texto::ActualizacionNoPosible(error, e.message()));
    }
    ds->Close();
}

// ---------------------------------------------------------------------------
// The server's part and the log.
// ---------------------------------------------------------------------------
int TfrmFormaMaestro::EjecutarSentenciaGrupo(const VariantArray &sentencias, QString &error)
{
    VariantArray args{Variant(sentencias), Variant(VariantArray{}), QString()};
    const int estado = DCOMCnction.AppServer().Call(QStringLiteral("EjecutarSQL"), args).toInt();
    error = args[2].toString();
    return estado;
}

void TfrmFormaMaestro::RegistrarOperacionGrupo(const QString &sentencia, const QString &operacion)
{
    const QString tabla = Texto::TablaDeSentencia(sentencia);
    if (tabla.isEmpty())
        return;
    // A log row that cannot be written leaves the operation done.
    try {
        const QDateTime hora = HoraServidor();
        CdsTemporal.Close();
        CdsTemporal.SetCommandText(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
        CdsTemporal.Open();
        CdsTemporal.Append();
        const Variant valores[] = {operacion, gStUsuario, Variant(hora), tabla, sentencia};
        for (int i = 0; i < 5 && i < CdsTemporal.FieldCount(); ++i)
            CdsTemporal.Field(i).SetValue(valores[i]);
        CdsTemporal.Post();
        CdsTemporal.ApplyUpdates(-1);
    } catch (const Exception &) {
    }
    try {
        if (CdsTemporal.State() == dsInsert || CdsTemporal.State() == dsEdit)
            CdsTemporal.Cancel();
        CdsTemporal.Close();
    } catch (const Exception &) {
    }
}
