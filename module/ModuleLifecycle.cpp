#include "module/ModuleLifecycle.h"

#include "module/LaunchText.h"
#include "module/ModuleObjects.h"
#include "platform/Application.h"
#include "platform/MasterFormSizing.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "platform/gui/HostChannel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

struct TModuleState {
    std::unique_ptr<QObject> dtmBpSindi;
    std::unique_ptr<QWidget> frmBpSindi;
    std::unique_ptr<QObject> captura;

    // The master-form reference: the unions form, or the plain master form of
    // FormCreate. The pointer guards against a form the host deleted itself.
    IMasterFormSizing *frmMaestro = nullptr;
    QPointer<QWidget> frmMaestroWidget;

    // Objects the application owns beyond one load: plain master forms, and
    // the objects of a load that another load replaced without an unload.
    std::vector<std::unique_ptr<QObject>> applicationOwned;

    ~TModuleState()
    {
        // Widgets cannot outlive the application object: once it is gone (the
        // process is ending) they are left to the system instead.
        if (!QCoreApplication::instance()) {
            for (auto &object : applicationOwned)
                (void)object.release();
            (void)frmBpSindi.release();
            (void)captura.release();
            (void)dtmBpSindi.release();
        }
    }
};

TModuleState &state()
{
    static TModuleState s;
    return s;
}

void keepForApplication(std::unique_ptr<QObject> object)
{
    if (object)
        state().applicationOwned.push_back(std::move(object));
}

void setFrmMaestro(QWidget *form)
{
    TModuleState &s = state();
    s.frmMaestro = dynamic_cast<IMasterFormSizing *>(form);
    s.frmMaestroWidget = s.frmMaestro ? form : nullptr;
}

IMasterFormSizing *currentFrmMaestro()
{
    TModuleState &s = state();
    if (!s.frmMaestroWidget)
        s.frmMaestro = nullptr;
    return s.frmMaestro;
}

void storeSessionParameters(const TLoadArguments &a)
{
    // 1. The host's window, also the main window of the application object.
    gHAdmon = a.host;
    Application().Handle = a.host;
    // 2. In the order the screen's start-up expects them.
    gStServidor = a.servidor;
    gStUsuario = a.usuario;
    gStClave = a.clave;
    gStPerfil = a.perfil;
    gStCondicion = a.condicion;
    gStLogin = a.login;
    // 3. Only a condition with something in it is reduced.
    if (!RecortarBlancos(gStCondicion).isEmpty())
        gStCondicion = ExtraerCondicion(gStCondicion);
    // 4.
    gStProtocolo = a.protocolo;
    // 5.
    ServerIdentity::Assign();
    // 6.
    const VersionCliente version = SepararVersion(a.versionFecha);
    gStVersionCliente = version.version;
    gStFechaCliente = version.fecha;
}

} // namespace

namespace Module {

quintptr Load(const TLoadArguments &arguments)
{
    storeSessionParameters(arguments);

    // A load after a load without an unload: the earlier objects stay with the
    // application, the references move to the new ones.
    TModuleState &s = state();
    keepForApplication(std::move(s.frmBpSindi));
    keepForApplication(std::move(s.captura));
    keepForApplication(std::move(s.dtmBpSindi));
    s.frmMaestro = nullptr;
    s.frmMaestroWidget = nullptr;

    // 7. Data module first: the form's datasets and controls refer to it.
    const TModuleFactories &factories = ModuleFactories();
    if (factories.DataModule)
        s.dtmBpSindi = factories.DataModule();
    if (factories.UnionsForm)
        s.frmBpSindi = factories.UnionsForm();
    if (factories.CaptureDialog)
        s.captura = factories.CaptureDialog();

    // 8.
    if (!s.frmBpSindi)
        return 0;
    setFrmMaestro(s.frmBpSindi.get());
    return HostChannel::windowIdOf(s.frmBpSindi.get());
}

void Unload()
{
    TModuleState &s = state();
    if (s.frmBpSindi) {
        s.frmBpSindi->close();
        s.frmBpSindi.reset();
    }
    s.captura.reset();
    s.dtmBpSindi.reset();
    s.frmMaestro = nullptr;
    s.frmMaestroWidget = nullptr;
}

void CambiarAltura(int Alto)
{
    if (IMasterFormSizing *form = currentFrmMaestro())
        form->CambiarAltura(Alto);
}

void CambiarTamano(int Alto, int Ancho)
{
    if (IMasterFormSizing *form = currentFrmMaestro())
        form->CambiarTamano(Alto, Ancho);
}

void CambiarTamano(const QString &Alto, const QString &Ancho)
{
    const int alto = StrToInt(Alto);
    const int ancho = StrToInt(Ancho);
    CambiarTamano(alto, ancho);
}

QWidget *FormCreate(quintptr host)
{
    Application().Handle = host;
    const TModuleFactories &factories = ModuleFactories();
    if (!factories.MasterForm)
        return nullptr;
    std::unique_ptr<QWidget> form = factories.MasterForm();
    QWidget *raw = form.get();
    keepForApplication(std::move(form));
    setFrmMaestro(raw);
    return raw;
}

QObject *DtmBpSindi() { return state().dtmBpSindi.get(); }
QWidget *FrmBpSindi() { return state().frmBpSindi.get(); }
QObject *Captura() { return state().captura.get(); }
IMasterFormSizing *FrmMaestro() { return currentFrmMaestro(); }

} // namespace Module
