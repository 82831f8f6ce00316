#include "module/ModuleLifecycle.h"

#include "framework/SessionValues.h"
#include "module/LaunchText.h"
#include "module/ModuleObjects.h"
#include "platform/Application.h"
#include "platform/MasterFormSizing.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "platform/gui/HostChannel.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// The objects are held through guarded pointers: the host may delete the form
// itself (with the window it was embedded in), and the module must then find
// nothing rather than a dangling object.
struct TModuleState {
    QPointer<QObject> dtmBpSindi;
    QPointer<QWidget> frmBpSindi;
    QPointer<QObject> captura;

    // The master-form reference: the unions form, or the plain master form of
    // FormCreate.
    IMasterFormSizing *frmMaestro = nullptr;
    QPointer<QWidget> frmMaestroWidget;
    // The window id the load returned (0 while loading or unloaded): the
    // screen named in the messages to the host.
    quintptr ventana = 0;

    // Objects the application keeps beyond one load: plain master forms, and
    // the objects of a load that another load replaced without an unload. They
    // live until the process ends.
    std::vector<QPointer<QObject>> applicationOwned;
};

TModuleState &state()
{
    static TModuleState s;
    return s;
}

void keepForApplication(QObject *object)
{
    if (object)
        state().applicationOwned.emplace_back(object);
}

template <class T>
void destroy(QPointer<T> &object)
{
    delete object.data();
    object = nullptr;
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

// The application object the screen's layers reach is the module's own (its
// layers are static libraries inside it), so its termination request (the
// standard quit request: a screen that refuses to run) would reach
// nobody: it goes on to the host's window as HostMessage::Terminate. Sent at
// once, so that a host hears it before the load it happened in returns.
void forwardTerminationToHost()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&Application(), &TZApplication::terminateRequested, &Application(), [] {
        HostChannel::send(Application().Handle, HostMessage::Terminate, state().ventana);
    });
}

} // namespace

namespace Module {

quintptr Load(const TLoadArguments &arguments)
{
    forwardTerminationToHost();
    // A refusal of an earlier start-up does not end this one.
    Application().clearTermination();
    storeSessionParameters(arguments);

    // A load after a load without an unload: the earlier objects stay with the
    // application, the references move to the new ones.
    TModuleState &s = state();
    keepForApplication(s.frmBpSindi);
    keepForApplication(s.captura);
    keepForApplication(s.dtmBpSindi);
    s.frmBpSindi = nullptr;
    s.captura = nullptr;
    s.dtmBpSindi = nullptr;
    s.frmMaestro = nullptr;
    s.frmMaestroWidget = nullptr;
    s.ventana = 0;

    // 7. Data module first: the form's datasets and controls refer to it.
    const TModuleFactories &factories = ModuleFactories();
    if (factories.DataModule)
        s.dtmBpSindi = factories.DataModule().release();
    if (factories.UnionsForm)
        s.frmBpSindi = factories.UnionsForm().release();
    if (factories.CaptureDialog)
        s.captura = factories.CaptureDialog().release();

    // 8. A start-up that refused to run (and asked the host to close the
    // screen) gives no window: the host must not embed it.
    if (!s.frmBpSindi || Application().Terminated())
        return 0;
    setFrmMaestro(s.frmBpSindi);
    s.ventana = HostChannel::windowIdOf(s.frmBpSindi);
    return s.ventana;
}

void Unload()
{
    TModuleState &s = state();
    if (s.frmBpSindi) {
        s.frmBpSindi->close();
        destroy(s.frmBpSindi);
    }
    destroy(s.captura);
    destroy(s.dtmBpSindi);
    s.frmMaestro = nullptr;
    s.frmMaestroWidget = nullptr;
    s.ventana = 0;
    // The session values belong to the screen that was loaded: the
    // next load starts from nothing, whoever logs in.
    ClearSessionValues();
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
    QWidget *form = factories.MasterForm().release();
    keepForApplication(form);
    setFrmMaestro(form);
    return form;
}

QObject *DtmBpSindi() { return state().dtmBpSindi; }
QWidget *FrmBpSindi() { return state().frmBpSindi; }
QObject *Captura() { return state().captura; }
IMasterFormSizing *FrmMaestro() { return currentFrmMaestro(); }

} // namespace Module
