// The master form's workflow linkage: the current record's flow, process and
// case, the workflow panel under the status bar, the current process's field
// modes, fixed values and file permissions, and the launch on a workflow task.
#include "framework/Ugnnorma.h"

#include "framework/SessionValues.h"
#include "framework/WorkflowRules.h"
#include "platform/Application.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "workflow/UWfPanelInfo.h"
#include "workflow/SoapEnvelope.h"
#include "workflow/wfservice.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using TFila = std::vector<Variant>;

// The rows of a scratch query, the named columns of each.
std::vector<TFila> Filas(TClientDataSet &cds, const QString &sql, const QStringList &columns)
{
    // Each row keeps its values in the order of `columns`, so callers read them by position. The
    // rows are copied out before the dataset is closed, which lets the next query reuse the same
    // scratch dataset without touching an earlier result.
    std::vector<TFila> out;
    cds.Close();
    cds.SetCommandText(sql);
    cds.Open();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        TFila fila;
        for (const QString &c : columns)
            fila.push_back(cds.FieldByName(c).Value());
        out.push_back(std::move(fila));
    }
    cds.Close();
    return out;
}

// A case number of 0 counts as no case, the same as null.
bool NuloOCero(const Variant &v)
{
    return v.isNull() || v.toDouble() == 0;
}

bool Editando(const TDataSet *ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// A whole number held as a double is written without decimals: 12.0 gives "12", while 12.5 goes
// through toString. SetCasCont puts these texts in the panel and reads them back with StrToInt64,
// so codes need the plain integer form. Null gives an empty text.
QString Texto(const Variant &v)
{
    if (v.isNull())
        return {};
    if (v.type() == Variant::Type::Double && v.toDouble() == double(qint64(v.toDouble())))
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

// A control the field modes changed keeps its earlier state in this property,
// so that the next record (another process, or no workflow at all) finds the
// screen as it was.
const char *const kEstadoPrevio = "zeltaWfEstadoPrevio";

// The visit covers all top-level windows of the application and the widgets below them, not just
// this form. Field modes therefore reach controls of any open window whose object name matches.
template <class F>
void CadaControl(F &&visit)
{
    for (QWidget *forma : QApplication::topLevelWidgets()) {
        visit(forma);
        for (QWidget *control : forma->findChildren<QWidget *>())
            visit(control);
    }
}

// Only controls that carry the saved state are touched. For a grid that state is its read-only
// flag, for another control its enabled flag, so this branch must match the one in ModosCampo.
void RestaurarModosCampo()
{
    CadaControl([](QWidget *control) {
        const QVariant previo = control->property(kEstadoPrevio);
        if (!previo.isValid())
            return;
        if (auto *grid = qobject_cast<TZeltaDBgrid *>(control))
            grid->SetReadOnly(previo.toBool());
        else
            control->setEnabled(previo.toBool());
        // Setting an invalid QVariant removes the property, so a second restore leaves the control
        // alone.
        control->setProperty(kEstadoPrevio, QVariant());
    });
}

}  // namespace

// While the flow has REG_EXIS "S", the case comes from FWFNewCasCont and FCasCont is not
// consulted.
Variant TfrmFormaMaestro::GetCasCont() const
{
    if (FWFRegExis.toBool())
        return FWFNewCasCont.isNull() ? Variant() : FWFNewCasCont;
    return FCasCont;
}

// FWFRegExis follows the flow: true only if the query's first row says "S", false for a null flow
// or one without rows. CondicionLanzamiento relies on this flag being fresh right after the call.
void TfrmFormaMaestro::SetCodFluj(const Variant &value)
{
    FCodFluj = value;
    if (value.isNull()) {
        FWFRegExis = Variant(false);
        return;
    }
    const auto filas = Filas(CdsTemporal, WfLinkage::SqlRegExis(value.toInt64()), {QStringLiteral("REG_EXIS")});
    FWFRegExis = Variant(!filas.empty() && filas[0][0].toString() == QLatin1String("S"));
}

// The flag is read again only when both process and flow are known. Setting a null process, as
// SetCasCont does before it loads a task, clears the process and leaves FWFRegExis as it was.
void TfrmFormaMaestro::SetCodProc(const Variant &value)
{
    FCodProc = value;
    if (!value.isNull() && !FCodFluj.isNull()) {
        const auto filas = Filas(CdsTemporal, WfLinkage::SqlRegExis(FCodFluj.toInt64()), {QStringLiteral("REG_EXIS")});
        FWFRegExis = Variant(!filas.empty() && filas[0][0].toString() == QLatin1String("S"));
    }
}

void TfrmFormaMaestro::CrearPanelFlujo()
{
    // The panel is built once and then reused. FrameWorkFlow is a QPointer, so it turns null if
    // the panel is destroyed and the next call builds another.
    if (FrameWorkFlow)
        return;
    FrameWorkFlow = new TFrameWorkFlow(this);
    if (gDtsDetalle) {
        FrameWorkFlow->Datasource = gDtsDetalle;
        FrameWorkFlow->gBoEsDeta = true;
    } else {
        FrameWorkFlow->Datasource = &dtsFrm;
    }
    FrameWorkFlow->Connection = &DCOMCnction;
    FrameWorkFlow->Usuario = gStUsuario;
    FrameWorkFlow->Temporal = &CdsTemporal;
    FrameWorkFlow->Titulo = windowTitle();
    // The workflow service does the work of this session: it asks for the
    // token the application server gives a logged-in session.
    try {
        VariantArray sinArgumentos;
        SetWfSessionToken(DCOMCnction.AppServer().Call(QStringLiteral("TokenFlujo"), sinArgumentos).toString());
    } catch (const Exception &) {
        SetWfSessionToken(QString());   // a server without the method: calls go without a token
    }
    // The height includes the top margin of 5 set below, which leaves 113 for the contents.
    FrameWorkFlow->setFixedHeight(113 + 5);
    FrameWorkFlow->setContentsMargins(0, 5, 0, 0);
    if (auto *root = qobject_cast<QVBoxLayout *>(layout()))
        root->insertWidget(root->indexOf(PnlStatus) + 1, FrameWorkFlow);
    // The panel stays hidden until SetCasCont has filled it.
    FrameWorkFlow->hide();
}

void TfrmFormaMaestro::CargarDestinosFlujo(int codFluj)
{
    // The destinations come from the workflow service. While the user moves
    // through the records an unreachable service does not stop the screen:
    // the panel shows why its list is empty, and "Aplicar" asks for a
    // destination.
    QComboBox *destinos = FrameWorkFlow->WCBProNext;
    // The texts of an earlier failure are removed first, otherwise they would remain after a load
    // that succeeds.
    destinos->setToolTip(QString());
    destinos->setPlaceholderText(QString());
    try {
        FrameWorkFlow->WFCargarProcesos(codFluj);
    } catch (const ESoapError &e) {
        // The list and FWFProcEsta are emptied together, so no destinations of the previous
        // record's flow remain. Only ESoapError is handled here; other exceptions go on to the
        // caller.
        FrameWorkFlow->WCBProNext->clear();
        FrameWorkFlow->FWFProcEsta.clear();
        destinos->setPlaceholderText(QStringLiteral("Servicio de flujo de trabajo no disponible"));
        destinos->setToolTip(e.message());
    }
}

// The steps depend on their order: the previous record's field modes are undone, the case is
// settled and the process cleared, then the panel is filled from the case's task or the flow's
// start. File permissions come last because they read the flow and process from the panel's texts.
void TfrmFormaMaestro::SetCasCont(const Variant &value)
{
    RestaurarModosCampo();
    FCasCont = value;
    if (FWFRegExis.toBool())
        FCasCont = FWFNewCasCont.isNull() ? Variant() : FWFNewCasCont;
    SetCodProc(Variant());

    const QStringList tarea{QStringLiteral("COD_FLUJ"), QStringLiteral("COD_PROC"), QStringLiteral("NOM_FLUJ"),
                            QStringLiteral("NOM_PROC"), QStringLiteral("OBS_ERVA")};
    // The indexes follow the order of `tarea`. The panel must exist before this runs, so
    // CrearPanelFlujo is called first in both branches.
    const auto llenarTarea = [this](const TFila &f) {
        FrameWorkFlow->Observaciones = f[4].toString();
        FrameWorkFlow->WEdtCodFluj->setText(Texto(f[0]));
        FrameWorkFlow->WEdtNomFluj->setText(f[2].toString());
        FrameWorkFlow->WEdtCodProc->setText(Texto(f[1]));
        FrameWorkFlow->WEdtNomProc->setText(f[3].toString());
    };
    const auto propiedades = [this] {
        FrameWorkFlow->CasCont = FCasCont;
        FrameWorkFlow->ExisteFlujo = FWFRegExis.toBool();
        FrameWorkFlow->Empleado = FWFCodEmpl;
        FrameWorkFlow->CodFluj = FCodFluj;
    };

    // With a flow set, the panel is shown whether or not a task is found. A case loads its current
    // task; without one (null or 0) the flow's starting process is loaded.
    if (!FCodFluj.isNull()) {
        if (FrameWorkFlow)
            FrameWorkFlow->hide();
        CrearPanelFlujo();
        Variant flujo, proceso;
        if (!NuloOCero(FCasCont)) {
            const auto filas = Filas(CdsTemporal, WfLinkage::SqlTareaActual(FCasCont.toInt64()), tarea);
            FrameWorkFlow->Observaciones.clear();
            if (!filas.empty()) {
                llenarTarea(filas[0]);
                flujo = filas[0][0];
                proceso = filas[0][1];
            }
        } else {
            // This query has its own column order, with the flow name at 1 and the process in
            // COD_PROO at 2, so llenarTarea cannot be used on its rows.
            const auto filas = Filas(CdsTemporal, WfLinkage::SqlInicioFlujo(FCodFluj.toInt64()),
                                     {QStringLiteral("COD_FLUJ"), QStringLiteral("NOM_FLUJ"), QStringLiteral("COD_PROO"),
                                      QStringLiteral("NOM_PROC")});
            if (!filas.empty()) {
                FrameWorkFlow->WEdtCodFluj->setText(Texto(filas[0][0]));
                FrameWorkFlow->WEdtNomFluj->setText(filas[0][1].toString());
                FrameWorkFlow->WEdtCodProc->setText(Texto(filas[0][2]));
                FrameWorkFlow->WEdtNomProc->setText(filas[0][3].toString());
                flujo = filas[0][0];
                proceso = filas[0][2];
            }
        }
        propiedades();
        if (!flujo.isNull() && !proceso.isNull())
            ModosCampo(flujo.toInt64(), proceso.toInt64());
        // The process is taken from the panel's text, and an empty or non-numeric text leaves
        // FCodProc null. The panel gets its CodProc only afterwards, since SetCodProc(Variant())
        // cleared it above.
        if (WfLinkage::EsNumerico(FrameWorkFlow->WEdtCodProc->text()))
            SetCodProc(Variant(StrToInt64(FrameWorkFlow->WEdtCodProc->text())));
        FrameWorkFlow->CodProc = FCodProc;
        CargarDestinosFlujo(FCodFluj.toInt());
        FrameWorkFlow->show();
    } else {
        if (FrameWorkFlow)
            FrameWorkFlow->hide();
        // Without a flow on the form, the case alone decides: the panel appears only if the case
        // has a current task, and the flow for its destinations comes from that row.
        if (!NuloOCero(value)) {
            const auto filas = Filas(CdsTemporal, WfLinkage::SqlTareaActual(value.toInt64()), tarea);
            if (!filas.empty()) {
                CrearPanelFlujo();
                llenarTarea(filas[0]);
                propiedades();
                CargarDestinosFlujo(filas[0][0].toInt());
                ModosCampo(StrToInt64(FrameWorkFlow->WEdtCodFluj->text()),
                           StrToInt64(FrameWorkFlow->WEdtCodProc->text()));
                FrameWorkFlow->show();
                SetCodProc(Variant(StrToInt64(FrameWorkFlow->WEdtCodProc->text())));
                FrameWorkFlow->CodProc = FCodProc;
            }
        }
    }

    if (FrameWorkFlow && WfLinkage::EsNumerico(FrameWorkFlow->WEdtCodFluj->text())
        && WfLinkage::EsNumerico(FrameWorkFlow->WEdtCodProc->text())) {
        // PermisosArchivo also sets FWFVerFile, so it must run before the attachments button is
        // shown or hidden.
        const bool documento = PermisosArchivo(StrToInt64(FrameWorkFlow->WEdtCodFluj->text()),
                                               StrToInt64(FrameWorkFlow->WEdtCodProc->text()));
        FrameWorkFlow->WBtnVerDocu->setVisible(documento);
        FrameWorkFlow->WBtnAdjuntos->setVisible(FWFVerFile);
    }
}

// Only the first row counts. Without rows all four permissions become false, so nothing carries
// over from the previous process. The result tells whether the process has a document type.
bool TfrmFormaMaestro::PermisosArchivo(qint64 codFluj, qint64 codProc)
{
    const auto filas = Filas(CdsTemporal, WfLinkage::SqlPermisos(codFluj, codProc),
                             {QStringLiteral("COD_TDOC"), QStringLiteral("VER_FILE"), QStringLiteral("LEC_FILE"),
                              QStringLiteral("CAR_FILE"), QStringLiteral("ELI_FILE")});
    const auto si = [&](int i) { return !filas.empty() && filas[0][i].toString() == QLatin1String("S"); };
    FWFVerFile = si(1);
    FWFLecFile = si(2);
    FWFCarFile = si(3);
    FWFEliFile = si(4);
    return !filas.empty() && !filas[0][0].isNull();
}

void TfrmFormaMaestro::ModosCampo(qint64 codFluj, qint64 codProc)
{
    const auto filas = Filas(CdsTemporal, WfLinkage::SqlModosCampo(codFluj, codProc),
                             {QStringLiteral("COD_CAMP"), QStringLiteral("MOD_DATO")});
    // Restoring comes before the early return, so a process without modes frees the controls. It
    // also comes before new states are saved, otherwise an already changed state would be kept as
    // the original.
    RestaurarModosCampo();
    if (filas.empty())
        return;
    CadaControl([&](QWidget *control) {
        for (const TFila &f : filas) {
            if (!WfLinkage::NombraControl(control->objectName(), f[0].toString()))
                continue;
            const bool lectura = f[1].toString() == QLatin1String("L");
            auto *grid = qobject_cast<TZeltaDBgrid *>(control);
            // WA_ForceDisabled tells whether the control itself was disabled. isEnabled() would
            // also be false under a disabled parent, and restoring that would leave the control
            // disabled on its own.
            control->setProperty(kEstadoPrevio, grid ? grid->ReadOnly() : !control->testAttribute(Qt::WA_ForceDisabled));
            if (grid)
                grid->SetReadOnly(lectura);
            else
                control->setEnabled(!lectura);
            // The first row that names the control wins; the return ends the visit of this control
            // only.
            return;
        }
    });
}

// Fixed values are written only while the record is in edit or insert state. A case above 0 takes
// its own values; otherwise flow and process must both be known, and COD_EMPL is filled from
// FWFCodEmpl first.
void TfrmFormaMaestro::ValoresFijos()
{
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds || !Editando(ds))
        return;
    const QStringList columnas{QStringLiteral("COD_CAMP"), QStringLiteral("CAL_VRMT"), QStringLiteral("CAM_VRMT")};
    std::vector<TFila> filas;
    if (!FCasCont.isNull() && FCasCont.toDouble() > 0) {
        filas = Filas(CdsTemporal, WfLinkage::SqlValoresFijosCaso(FCasCont.toInt64()), columnas);
    } else if (!FCodFluj.isNull() && !FCodProc.isNull()) {
        if (TField *empl = ds->FindField(QStringLiteral("COD_EMPL")))
            empl->SetValue(FWFCodEmpl);
        filas = Filas(CdsTemporal, WfLinkage::SqlValoresFijosProceso(FCodFluj.toInt64(), FCodProc.toInt64()), columnas);
    } else {
        return;
    }
    for (const TFila &f : filas) {
        // Only rows marked "F" with a non-empty value are applied, and fields the dataset lacks
        // are skipped.
        if (f[1].toString() != QLatin1String("F") || f[2].toString().isEmpty())
            continue;
        if (TField *campo = ds->FindField(f[0].toString().trimmed()))
            campo->SetValue(f[2]);
    }
}

// Returns 0 when there is no dependent case, either because no row came back or because its number
// is null.
qint64 TfrmFormaMaestro::CasoDependiente(qint64 caso)
{
    const auto filas = Filas(CdsTemporal, WfLinkage::SqlCasoDependiente(caso), {QStringLiteral("CAS_CONT")});
    return filas.empty() || filas[0][0].isNull() ? 0 : filas[0][0].toInt64();
}

QString TfrmFormaMaestro::CondicionRegistro(const QString &c, bool &encontrado)
{
    std::vector<WfLinkage::TValorRegistro> valores;
    for (const TFila &f : Filas(CdsTemporal, WfLinkage::SqlValoresRegistro(FCodFluj.toInt64()),
                                {QStringLiteral("COD_CAMP"), QStringLiteral("TIP_VALO"), QStringLiteral("VAL_VALO")}))
        valores.push_back({f[0].toString(), f[1].toString(), f[2].toString()});
    encontrado = !valores.empty();
    return WfLinkage::CondicionRegistro(c, valores);
}

QString TfrmFormaMaestro::CondicionLanzamiento(const QString &condicion)
{
    if (!condicion.contains(QLatin1String("COD_FLUJ=")))
        return WfLinkage::Aplicable(condicion);
    const WfLinkage::TMarcas marcas = WfLinkage::LeerMarcas(condicion);
    // SetCodFluj must come first, because it sets the FWFRegExis that chooses the branch below and
    // the flow that CondicionRegistro queries.
    if (marcas.CodFluj)
        SetCodFluj(Variant(*marcas.CodFluj));
    if (marcas.CodEmpl)
        FWFCodEmpl = Variant(double(*marcas.CodEmpl));
    if (FWFRegExis.toBool()) {
        // With CAS_CONT=0 there is no case to look up, so the condition is built from the flow's
        // stored values. Otherwise the case number in the condition is exchanged for its dependent
        // case.
        if (marcas.Cortada.contains(QLatin1String("CAS_CONT=0"))) {
            bool encontrado = false;
            return CondicionRegistro(marcas.Completa, encontrado);
        }
        const qint64 dependiente = CasoDependiente(StrToInt64(WfLinkage::CasoDeCondicion(marcas.Completa)));
        return WfLinkage::Aplicable(WfLinkage::CondicionDependiente(marcas.Completa, dependiente));
    }
    return WfLinkage::Aplicable(marcas.Cortada);
}

void TfrmFormaMaestro::IniciarRegistroFlujo(const QString &aplicada)
{
    TDataSet *ds = dtsFrm.DataSet();
    if (!ds || !ds->Active())
        return;
    // A record is started only without a case and with FWFRegExis false. A dataset that already
    // has rows also needs a flow; an empty one gets the new record even without it.
    if (!NuloOCero(FCasCont) || FWFRegExis.toBool() || (!ds->IsEmpty() && FCodFluj.isNull()))
        return;
    ds->Insert();
    if (TField *usuario = ds->FindField(QStringLiteral("ACT_USUA")))
        usuario->SetValue(Variant(gStUsuario));
    // ValoresFijos needs the insert state set above. The condition's pairs are written after it,
    // so they win when both name the same field.
    ValoresFijos();
    for (const auto &[campo, valor] : WfLinkage::Pares(aplicada)) {
        // Only names of exactly eight characters, such as COD_EMPL, are taken as fields; other
        // pairs are passed over.
        if (campo.trimmed().size() != 8)
            continue;
        TField *f = ds->FindField(campo.trimmed());
        if (!f)
            continue;
        // Text fields take the value as written; for the other types it goes through StrToFloat,
        // so "12" is stored as 12.0.
        const TFieldType t = f->DataType();
        if (t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString
            || t == TFieldType::ftMemo)
            f->SetValue(Variant(valor));
        else
            f->SetValue(Variant(StrToFloat(valor)));
    }
}

void TfrmFormaMaestro::MostrarAdmonTareas(QObject *)
{
    // QWidget::find knows only widgets of this process and gives null for other handles, in which
    // case nothing happens.
    if (QWidget *admon = QWidget::find(WId(gHAdmon))) {
        admon->showNormal();
        admon->activateWindow();
        admon->setFocus();
    }
}
