#include "workflow/UWfPanelInfo.h"

#include "data/DBClient.h"
#include "data/DataSource.h"
#include "platform/Application.h"
#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/PrivateFiles.h"
#include "platform/Prompt.h"
#include "platform/SysUtils.h"
#include "platform/gui/Shell.h"
#include "workflow/SoapTransport.h"
#include "workflow/UWfArchivos.h"
#include "workflow/UWfObserva.h"
#include "workflow/wfservice.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSinDestino = QStringLiteral("No Ha Seleccionado Un Destino Para La Tarea");

bool NuloOCero(const Variant &v)
{
    return v.isNull() || v.toDouble() == 0;
}

bool Editando(const TDataSet *ds)
{
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

QLineEdit *Edicion(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setGeometry(geometry);
    return e;
}

QPushButton *Boton(QWidget *parent, const QString &text, const char *name, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

QLabel *Etiqueta(QWidget *parent, const QString &text, const char *name, const QPoint &at)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    l->adjustSize();
    return l;
}

}  // namespace

TFrameWorkFlow::TFrameWorkFlow(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameWorkFlow"));
    resize(719, 113);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PnlWorkFlow = new QFrame(this);
    PnlWorkFlow->setObjectName(QStringLiteral("PnlWorkFlow"));
    PnlWorkFlow->setFixedHeight(113);
    layout->addWidget(PnlWorkFlow);
    layout->addStretch();
    PnlInterno = new QFrame(PnlWorkFlow);
    PnlInterno->setObjectName(QStringLiteral("PnlInterno"));
    PnlInterno->setFrameShape(QFrame::Panel);
    PnlInterno->setFrameShadow(QFrame::Sunken);
    PnlInterno->setGeometry(4, 4, 711, 105);

    LblWorkFlow = Etiqueta(PnlInterno, QStringLiteral("WorkFlow"), "LblWorkFlow", {10, 12});
    LblProceso = Etiqueta(PnlInterno, QStringLiteral("Proceso Actual"), "LblProceso", {10, 42});
    LblDestino = Etiqueta(PnlInterno, QStringLiteral("Destino"), "LblDestino", {10, 72});
    WEdtCodFluj = Edicion(PnlInterno, "WEdtCodFluj", {110, 8, 50, 24});
    WEdtNomFluj = Edicion(PnlInterno, "WEdtNomFluj", {165, 8, 330, 24});
    WEdtCodProc = Edicion(PnlInterno, "WEdtCodProc", {110, 38, 50, 24});
    WEdtNomProc = Edicion(PnlInterno, "WEdtNomProc", {165, 38, 330, 24});
    LblWorkFlow->setBuddy(WEdtCodFluj);
    LblProceso->setBuddy(WEdtCodProc);
    WEdtCodFluj->setAccessibleName(QStringLiteral("Código WorkFlow"));
    WEdtNomFluj->setAccessibleName(QStringLiteral("Nombre WorkFlow"));
    WEdtCodProc->setAccessibleName(QStringLiteral("Código Proceso Actual"));
    WEdtNomProc->setAccessibleName(QStringLiteral("Nombre Proceso Actual"));
    WCBProNext = new QComboBox(PnlInterno);
    WCBProNext->setObjectName(QStringLiteral("WCBProNext"));
    WCBProNext->setEditable(false);
    WCBProNext->setAccessibleName(QStringLiteral("Destino"));
    LblDestino->setBuddy(WCBProNext);
    WCBProNext->setGeometry(110, 68, 385, 24);
    WBtnAplica = Boton(PnlInterno, QStringLiteral("Aplicar"), "WBtnAplica", {505, 67, 200, 26});
    WBtnVerObs = Boton(PnlInterno, QStringLiteral("Ver Observación"), "WBtnVerObs", {505, 7, 200, 26});
    WBtnAdjuntos = Boton(PnlInterno, QStringLiteral("Adjuntos"), "WBtnAdjuntos", {505, 37, 95, 26});
    WBtnVerDocu = Boton(PnlInterno, QStringLiteral("Ver Documento"), "WBtnVerDocu", {605, 37, 100, 26});

    const auto enlazar = [this](QPushButton *b, void (TFrameWorkFlow::*handler)(QObject *)) {
        connect(b, &QPushButton::clicked, this,
                [this, b, handler] { Application().guard([&] { (this->*handler)(b); }, b); });
    };
    enlazar(WBtnAplica, &TFrameWorkFlow::WBtnAplicaClick);
    enlazar(WBtnVerObs, &TFrameWorkFlow::WBtnVerObsClick);
    enlazar(WBtnAdjuntos, &TFrameWorkFlow::WBtnAdjuntosClick);
    enlazar(WBtnVerDocu, &TFrameWorkFlow::WBtnVerDocuClick);
    EjecutarDialogo = [](QDialog &d) { return d.exec(); };
}

TFrameWorkFlow::~TFrameWorkFlow() = default;

int TFrameWorkFlow::Empresa() const
{
    return Application().Tag;
}

TDataSet *TFrameWorkFlow::Registro() const
{
    return Datasource ? Datasource->DataSet() : nullptr;
}

QString TFrameWorkFlow::TituloMensajes() const
{
    if (!Titulo.isEmpty())
        return Titulo;
    return window() ? window()->windowTitle() : QString();
}

Variant TFrameWorkFlow::Consultar(const QString &sql, const QString &column)
{
    if (!Temporal)
        throw Exception(QStringLiteral("El panel de flujo de trabajo no tiene conjunto de datos temporal."));
    Temporal->Close();
    Temporal->SetCommandText(sql);
    Temporal->Open();
    Variant v;
    if (!Temporal->IsEmpty())
        v = Temporal->FieldByName(column).Value();
    Temporal->Close();
    return v;
}

void TFrameWorkFlow::EjecutarSQL(const VariantArray &statements)
{
    if (!Connection)
        throw Exception(QStringLiteral("El panel de flujo de trabajo no tiene conexión con el servidor."));
    VariantArray args{Variant(statements), Variant(VariantArray{}), Variant()};
    const Variant r = Connection->GetServer().Call(QStringLiteral("EjecutarSQL"), args);
    if (r.toInt() != 0)
        throw EDatabaseError(args[2].toString());
}

QString TFrameWorkFlow::Endpoint()
{
    if (UrlWebService.trimmed().isEmpty())
        UrlWebService = Consultar(WfText::SqlEndpoint(Empresa()), QStringLiteral("WES_URLU")).toString();
    return UrlWebService;
}

std::unique_ptr<ServiceSoap> TFrameWorkFlow::Servicio()
{
    return CrearServiceSoap(false, Endpoint());
}

double TFrameWorkFlow::EmpleadoUsuario()
{
    const Variant empl = Consultar(WfText::SqlEmpleadoUsuario(Usuario), QStringLiteral("COD_EMPL"));
    if (!empl.isNull())
        return empl.toDouble();
    if (!Empleado.isNull())
        return Empleado.toDouble();
    return 0;
}

void TFrameWorkFlow::WFCargarProcesos(int pCodFluj)
{
    const QString answer =
        Servicio()->getSiguientesProcesosTarea(Empresa(), EmpleadoUsuario(), CasCont.isNull() ? 0 : CasCont.toInt(),
                                               pCodFluj, 0);
    const WfText::TDestinos d = WfText::LeerDestinos(answer);
    WCBProNext->clear();
    WCBProNext->addItems(d.Captions);
    WCBProNext->setCurrentIndex(-1);
    FWFProcEsta = d.ProcEsta;
}

std::pair<QString, QString> TFrameWorkFlow::DestinoSeleccionado() const
{
    const int i = WCBProNext->currentIndex();
    if (i < 0 || i >= FWFProcEsta.size())
        throw Exception(kSinDestino);
    return WfText::PartirProcEsta(FWFProcEsta.at(i));
}

void TFrameWorkFlow::WBtnAplicaClick(QObject *)
{
    TDataSet *ds = Registro();
    const bool editaba = Editando(ds);

    FWFNewCasCont = Variant();
    if (!CodFluj.isNull() && ds && ds->FindField(QStringLiteral("CAS_CONT"))) {
        const auto [proc, esta] = DestinoSeleccionado();
        if (WfText::EsNumerico(proc))
            Validar(QStringLiteral("B"));
        if (NuloOCero(CasCont)) {
            VariantArray args{Variant(VariantArray{Variant(0), Variant("WF_NTARE"), Variant("CAS_CONT")})};
            const Variant nuevo = Connection->GetServer().Call(QStringLiteral("GenerarRMT"), args);
            if (nuevo.toInt64() == -1)
                throw Exception(QStringLiteral("Registro duplicado en WF_NTARE, por favor revise la asignación de "
                                               "secuenciales en GN_CORMT."));
            FWFNewCasCont = nuevo;
            TField &casRegistro = ds->FieldByName(QStringLiteral("CAS_CONT"));
            if (ExisteFlujo) {
                if (casRegistro.IsNull())
                    throw Exception(QStringLiteral("El Flujo Seleccionado es de Registro Anterior, pero el Registro "
                                                   "Anterior No Posee Secuencial de WorkFlow"));
                EjecutarSQL({Variant(WfText::SqlBorrarEncadenado(nuevo.toInt64()))});
                VariantArray fecha;
                const Variant ahora = Connection->GetServer().Call(QStringLiteral("BuscarFechaServidor"), fecha);
                EjecutarSQL({Variant(WfText::SqlEncadenar(Usuario, casRegistro.AsLargeInt(), nuevo.toInt64())), ahora});
            } else {
                if (!Editando(ds))
                    ds->Edit();
                casRegistro.SetValue(nuevo);
            }
        }
    }
    // The record is posted when it was being edited, and also when the new case
    // number put it into edit mode: the first task needs it saved.
    if (editaba || Editando(ds))
        ds->Post();

    if (CodFluj.isNull())
        return;
    const auto [proc, esta] = DestinoSeleccionado();
    if (!FWFNewCasCont.isNull())
        CrearPrimeraTarea(proc, esta);
    else
        MoverCaso(proc, esta);
    if (WfText::EsNumerico(proc)) {
        Validar(QStringLiteral("A"));
        AsegurarDocumento();
    }
}

void TFrameWorkFlow::CrearPrimeraTarea(const QString &proc, const QString &esta)
{
    TDataSet *ds = Registro();
    if (Editando(ds))
        throw Exception(QStringLiteral("El Registro No Ha Sido Guardado. Guarde El Registro Para Aplicar el WorkFlow"));
    if (WCBProNext->currentIndex() < 0)
        throw Exception(kSinDestino);
    TFrmWfObserva dlg(this);
    EjecutarDialogo(dlg);
    double codEmpl = 0;
    QString nroCont;
    if (ds) {
        if (TField *f = ds->FindField(QStringLiteral("COD_EMPL")); f && !f->IsNull())
            codEmpl = f->AsFloat();
        if (TField *f = ds->FindField(QStringLiteral("NRO_CONT")); f && !f->IsNull())
            nroCont = f->AsString();
    }
    Servicio()->newTarea(FWFNewCasCont.toInt(), EmpleadoUsuario(), CodFluj.toInt(), StrToInt(proc), StrToInt(esta),
                         dlg.Observaciones(), Empresa(), codEmpl, nroCont);
    if (gBoEsDeta) {
        WCBProNext->setCurrentIndex(-1);
    } else {
        if (CasCont.isNull())
            CasCont = FWFNewCasCont;
        WFCargarProcesos(CodFluj.isNull() ? 0 : CodFluj.toInt());
        m_aplicarBloqueado = true;
        WBtnAplica->setEnabled(false);
    }
    Prompt::message(TituloMensajes(), QStringLiteral("Su tarea ha sido registrada"), TMsgDlgType::Information);
}

void TFrameWorkFlow::MoverCaso(const QString &proc, const QString &esta)
{
    if (Editando(Registro()))
        throw Exception(QStringLiteral("El Registro No Ha Sido Guardado. Guarde El Registro Para Aplicar el WorkFlow"));
    if (WCBProNext->currentIndex() < 0)
        throw Exception(kSinDestino);
    TFrmWfObserva dlg(this);
    if (EjecutarDialogo(dlg) != QDialog::Accepted)
        return;
    const int caso = CasCont.isNull() ? 0 : CasCont.toInt();
    if (proc != QLatin1String("A"))
        Servicio()->setTransicion(caso, EmpleadoUsuario(), StrToInt(proc), StrToInt(esta), dlg.Observaciones());
    else
        Servicio()->setTransicion(caso, EmpleadoUsuario(), 0, 0, dlg.Observaciones());
    WFCargarProcesos(CodFluj.isNull() ? 0 : CodFluj.toInt());
}

std::optional<WfText::TCampo> TFrameWorkFlow::Campo(const QString &name) const
{
    TDataSet *ds = Registro();
    TField *f = ds ? ds->FindField(name.trimmed()) : nullptr;
    if (!f || name.trimmed().isEmpty())
        return std::nullopt;
    WfText::TCampo c;
    switch (f->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: c.Clase = WfText::TClaseCampo::Fecha; break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: c.Clase = WfText::TClaseCampo::Flotante; break;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: c.Clase = WfText::TClaseCampo::Entero; break;
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString: c.Clase = WfText::TClaseCampo::Texto; break;
    default: c.Clase = WfText::TClaseCampo::Otro; break;
    }
    c.Nulo = f->IsNull();
    if (!c.Nulo) {
        if (c.Clase == WfText::TClaseCampo::Fecha)
            c.Fecha = f->AsDateTime();
        c.Texto = f->AsString();
    }
    return c;
}

void TFrameWorkFlow::Validar(const QString &evento)
{
    TDataSet *ds = Registro();
    if (!ds || !WfText::EsNumerico(WEdtCodFluj->text()) || !WfText::EsNumerico(WEdtCodProc->text()))
        return;
    const QString lista =
        Servicio()->getValidacionesQuenda(StrToInt(WEdtCodFluj->text()), StrToInt(WEdtCodProc->text()), evento);
    for (const WfText::TValidacion &v : WfText::LeerValidaciones(lista)) {
        ArrayOfString parametros;
        for (const QString &name : v.Parametros)
            parametros.Items << WfText::RenderParametro(
                name, [this](const QString &n) { return Campo(n); }, FormatSettings().DateSeparator);
        double codEmpl = 0;
        if (TField *f = ds->FindField(QStringLiteral("COD_EMPL")); f && !f->IsNull())
            codEmpl = f->AsFloat();
        const int codigo = StrToInt(v.Codigo.trimmed());
        if (Servicio()->validarFuncionString(codEmpl, codigo, parametros))
            continue;
        const QString mensaje = Consultar(WfText::SqlMensajeValidacion(CodFluj.toInt64(), CodProc.toInt64(), codigo),
                                          QStringLiteral("MEN_VALI"))
                                    .toString();
        if (mensaje.trimmed().isEmpty())
            throw Exception(QStringLiteral("Validaciones de WorkFlow: No hay mensaje para la validación [%1]")
                                .arg(v.Codigo));
        throw Exception(mensaje);
    }
}

void TFrameWorkFlow::AsegurarDocumento()
{
    const int caso = CasCont.isNull() ? 0 : CasCont.toInt();
    if (Servicio()->genDocumento(StrToInt(WEdtCodFluj->text()), StrToInt(WEdtCodProc->text()))
        && !Servicio()->existsDocumento(caso))
        Servicio()->newDocumento(caso, EmpleadoUsuario());
}

void TFrameWorkFlow::WBtnVerDocuClick(QObject *)
{
    if (Empleado.isNull())
        return;
    const int caso = CasCont.isNull() ? 0 : CasCont.toInt();
    const double solicitante = Consultar(WfText::SqlSolicitante(caso), QStringLiteral("COD_EMPL")).toDouble();
    Servicio()->generarDocumento(caso, Empresa(), Empleado.toDouble(), solicitante);
    const QString carpeta = Consultar(WfText::SqlUbicacionDocumentos(), QStringLiteral("WUE_URLU")).toString();
    const WfText::TDocumento documento = WfText::DocumentoActo(carpeta, FloatToStr(solicitante));
    if (!documento.DelServicio) {
        Shell::open(documento.Direccion);
        return;
    }
    // The service gives it only to the session: it is fetched here, with the
    // token and the service's authority, and the copy is opened.
    const QByteArray pdf =
        SoapTransport::GetDocument(QUrl(documento.Direccion), TWfServiceSettings::Read(), WfSessionToken());
    const QString copia = QDir(ZeltaRoot()).filePath(QStringLiteral("zdblocal/Documentos/") + documento.Nombre);
    CreatePrivateFolder(QFileInfo(copia).absolutePath());
    ReplaceFileContent(copia, pdf);
    Shell::open(copia);
}

void TFrameWorkFlow::WBtnVerObsClick(QObject *)
{
    TFrmWfObserva dlg(this);
    dlg.MostrarSoloLectura(Observaciones);
    EjecutarDialogo(dlg);
}

void TFrameWorkFlow::WBtnAdjuntosClick(QObject *)
{
    if (CodFluj.isNull() || CodProc.isNull())
        return;
    if (!Temporal)
        return;
    Temporal->Close();
    Temporal->SetCommandText(WfText::SqlAdjuntos(Empresa(), CasCont.isNull() ? 0 : CasCont.toInt64()));
    Temporal->Open();
    std::vector<WfText::TAdjunto> filas;
    for (Temporal->First(); !Temporal->Eof(); Temporal->Next())
        filas.push_back({Temporal->FieldByName(QStringLiteral("NOM_PRAR")).AsString(),
                         Temporal->FieldByName(QStringLiteral("NOM_ARCH")).AsString(),
                         Temporal->FieldByName(QStringLiteral("RMT_ARCH")).AsString()});
    Temporal->Close();
    TFrmWfArchivos dlg(this);
    dlg.CargarDatos(WfText::DatosAdjuntos(filas));
    EjecutarDialogo(dlg);
}
