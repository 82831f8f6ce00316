// The module's C entry points: each turns its arguments into Qt types, runs the
// module's lifecycle, and keeps every error on this side (EntryGuard).
#include "module/VOdOvidu.h"

#include "module/EntryGuard.h"
#include "module/ModuleLifecycle.h"
#include "platform/SessionParams.h"

namespace {

// The one body behind both load entries: `toText` is the converter that fits the caller's kind of
// string, and `entry` is the name recorded with an error. The conversions stand inside the try as
// well, because the function is noexcept and an exception leaving it would end the process. A
// result of 0 means either a load without a form or a failed one; the last error tells them apart.
template <class ToText, class Str>
ZOpWindowHandle load(const char *entry, ZOpWindowHandle host, ToText toText, Str protocolo,
                     Str login, Str servidor, Str usuario, Str clave, Str perfil, Str condicion,
                     Str versionFecha) noexcept
{
    // Comes before the load because the start-up the shared library registers sets up the prompt
    // service, the reconcile dialog and the module folder, which the new objects may need.
    EntryGuard::runLibraryStartup();
    EntryGuard::clearLastError();
    try {
        TLoadArguments a;
        a.host = host;
        a.protocolo = toText(protocolo);
        a.login = toText(login);
        a.servidor = toText(servidor);
        a.usuario = toText(usuario);
        a.clave = toText(clave);
        a.perfil = toText(perfil);
        a.condicion = toText(condicion);
        a.versionFecha = toText(versionFecha);
        return Module::Load(a);
    } catch (...) {
        EntryGuard::recordCurrentException(entry);
        return 0;
    }
}

// Allocates a new string at each call, since the caller frees what it gets.
ZWideStr newText(const char16_t *text) noexcept
{
    return WideStrAlloc(text);
}

} // namespace

extern "C" {

ZOpWindowHandle ZOpLoadDll(ZOpWindowHandle host, ZWideStr protocolo, ZWideStr login,
                           ZWideStr servidor, ZWideStr usuario, ZWideStr clave, ZWideStr perfil,
                           ZWideStr condicion, ZWideStr versionFecha)
{
    return load("ZOpLoadDll", host, WideStrToQString, protocolo, login, servidor, usuario, clave,
                perfil, condicion, versionFecha);
}

// Differs from ZOpLoadDll in the converter alone, so both must keep the same order of arguments:
// all eight texts have one type and a swap would still compile.
ZOpWindowHandle ZOpLoadDllW(ZOpWindowHandle host, const ZWideChar *protocolo,
                            const ZWideChar *login, const ZWideChar *servidor,
                            const ZWideChar *usuario, const ZWideChar *clave,
                            const ZWideChar *perfil, const ZWideChar *condicion,
                            const ZWideChar *versionFecha)
{
    return load("ZOpLoadDllW", host, WideCharsToQString, protocolo, login, servidor, usuario,
                clave, perfil, condicion, versionFecha);
}

void ZOpUnLoadDll(void)
{
    try {
        Module::Unload();
    } catch (...) {
        EntryGuard::recordCurrentException("ZOpUnLoadDll");
    }
}

ZWideStr getServerGuidNet(void)
{
    return newText(ServerIdentity::GuidNet);
}

ZWideStr getServerNameNet(void)
{
    return newText(ServerIdentity::NameNet);
}

ZWideStr getServerPublicT(void)
{
    return newText(ServerIdentity::PublicKeyToken);
}

// Hands out the address of the module's own constant, which holds only while the library stays
// loaded. A null `text` is ignored.
void getServerGuidNetW(const ZWideChar **text)
{
    if (text)
        *text = ServerIdentity::GuidNet;
}

void getServerNameNetW(const ZWideChar **text)
{
    if (text)
        *text = ServerIdentity::NameNet;
}

void getServerPublicTW(const ZWideChar **text)
{
    if (text)
        *text = ServerIdentity::PublicKeyToken;
}

void CambiarAltura(int32_t Alto)
{
    try {
        Module::CambiarAltura(Alto);
    } catch (...) {
        EntryGuard::recordCurrentException("CambiarAltura");
    }
}

// Height comes first and width second, here and in the text form; both are plain integers, so the
// compiler does not notice a swap.
void CambiarTamano(int32_t Alto, int32_t Ancho)
{
    try {
        Module::CambiarTamano(Alto, Ancho);
    } catch (...) {
        EntryGuard::recordCurrentException("CambiarTamano");
    }
}

void CambiarTamanoW(const ZWideChar *Alto, const ZWideChar *Ancho)
{
    EntryGuard::clearLastError();
    try {
        Module::CambiarTamano(WideCharsToQString(Alto), WideCharsToQString(Ancho));
    } catch (...) {
        EntryGuard::recordCurrentException("CambiarTamanoW");
    }
}

// The pointer is a QWidget* turned into void*, so the caller must cast it back to exactly
// QWidget*: that class has two bases, and a cast straight to another one could give a wrong
// address.
void *PFormCreate(ZOpWindowHandle host)
{
    EntryGuard::runLibraryStartup();
    EntryGuard::clearLastError();
    try {
        return Module::FormCreate(host);
    } catch (...) {
        EntryGuard::recordCurrentException("PFormCreate");
        return nullptr;
    }
}

} // extern "C"
