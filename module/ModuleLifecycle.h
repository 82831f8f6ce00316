#pragma once
// The module's life as the host drives it: load, size, unload, and the plain
// master form. These are the C++ side of the entry points (VOdOvidu.h); they
// raise errors, which the entry points turn into their empty results.

#include <QString>
#include <QtGlobal>

class QObject;
class QWidget;
class IMasterFormSizing;

// The load's arguments in the host's order.
struct TLoadArguments {
    quintptr host = 0;      // 1: window of the host suite
    QString protocolo;      // 2
    QString login;          // 3
    QString servidor;       // 4
    QString usuario;        // 5
    QString clave;          // 6
    QString perfil;         // 7
    QString condicion;      // 8
    QString versionFecha;   // 9: "version;date"
};

namespace Module {

// Stores the session parameters, creates the data module, the unions form and
// the capture dialog (those this build carries, in that order) and returns the
// form's window id; 0 when the build carries no unions form. An error raised
// while the objects are created ends the load; what was created before it
// stays until Unload. A start-up that requested termination of the
// application (it refused to run) also gives 0: that request, from any part of
// the screen, goes to the host's window as HostMessage::Terminate (sent at
// once, with the screen's window id once the load gave it, 0 before).
quintptr Load(const TLoadArguments &arguments);

// Closes and destroys the unions form, then the capture dialog, then the data
// module, forgets the master form and empties the session values of the
// master form (framework/SessionValues.h). A second call finds nothing to do.
void Unload();

// Forward the host's sizes to the master form; nothing while there is none.
void CambiarAltura(int Alto);
void CambiarTamano(int Alto, int Ancho);
// Both texts are converted first (EConvertError for a text that is not a whole
// number), so a bad text changes nothing.
void CambiarTamano(const QString &Alto, const QString &Ancho);

// Makes `host` the application's main window and creates a plain master form,
// which becomes the master-form reference. Null when the build carries no
// master form. The form stays for as long as the module is loaded.
QWidget *FormCreate(quintptr host);

// The objects of the current load (null when absent).
QObject *DtmBpSindi();
QWidget *FrmBpSindi();
QObject *Captura();
// The form the resize entries reach.
IMasterFormSizing *FrmMaestro();

} // namespace Module
