/*
 * Takes a login through validation, the server's answer, the handshake and the module's load. Each
 * refusal ends Launch early with a text in the result, before any token or key exists.
 * LoginRefusal runs only the login part and turns an Exception into text, where Launch lets it
 * through.
 */
#include "host/ModuleLaunch.h"

#include "host/HostLogin.h"
#include "host/HostProfile.h"
#include "host/LaunchHandshake.h"
#include "platform/Exceptions.h"

#ifndef ZELTA_HOST_VERSION
#define ZELTA_HOST_VERSION "0.0"
#endif
#ifndef ZELTA_HOST_DATE
#define ZELTA_HOST_DATE ""
#endif

namespace ModuleLaunch {

QString VersionFecha()
{
    // Adjacent literals are joined by the compiler, so both macros must be string literals; the
    // defaults give "0.0;".
    return QStringLiteral(ZELTA_HOST_VERSION ";" ZELTA_HOST_DATE);
}

namespace {
QString refusalText(const THostLoginResult &acceso)
{
    return QStringLiteral("Error al iniciar sesión: ") + acceso.mensaje;
}
} // namespace

QString LoginRefusal(const TLoginData &login)
{
    const QString invalid = LoginData::Validate(login);
    if (!invalid.isEmpty())
        return invalid;
    try {
        HostLogin::PrepararServidor();
        const THostLoginResult acceso = HostLogin::Login(login, QString::fromLatin1(kModulo));
        return acceso.aceptado ? QString() : refusalText(acceso);
    } catch (const Exception &e) {
        return e.message();
    }
}

TLaunchResult Launch(TModuleHost &module, const TLoginData &login, quintptr hostWindow)
{
    TLaunchResult result;
    result.error = LoginData::Validate(login);
    if (!result.error.isEmpty())
        return result;

    const QString modulo = QString::fromLatin1(kModulo);
    HostLogin::PrepararServidor();
    const THostLoginResult acceso = HostLogin::Login(login, modulo);
    if (!acceso.aceptado) {
        result.error = refusalText(acceso);
        return result;
    }
    // An accepted login can still be blocked, and the server's own text is preferred over the
    // general one.
    if (acceso.bloqueado) {
        result.error = acceso.textoBloqueo.isEmpty()
                           ? QStringLiteral("Verifique Permisos de Usuarios y Empresas. Bloqueado Acceso!")
                           : acceso.textoBloqueo;
        return result;
    }

    // One number for both the profile and the HANDLE value of the key, so it is made once and
    // passed to each.
    const QString numero = HostProfile::NewHandshakeNumber();
    result.perfil = HostProfile::Build(acceso.derechos, numero);

    TLaunchTexts texts;
    texts.protocolo = login.protocolo.trimmed();
    texts.login = HostLogin::DatoLogin();
    texts.servidor = login.remoto() ? login.servidor.trimmed() : QString();
    texts.usuario = login.usuario.trimmed();
    // Passed as typed, unlike the trimmed user, since blanks can be part of a password.
    texts.clave = login.clave;
    texts.perfil = result.perfil;
    texts.versionFecha = VersionFecha();

    // Token and key must be in place before Load, because the screen looks for them while it
    // starts. If any of the steps throws, what was left so far is withdrawn and the error goes on
    // to the caller.
    try {
        LaunchHandshake::LeaveToken(LaunchHandshake::NewToken());
        LaunchHandshake::WriteKey(modulo, numero, hostWindow);
        result.ventana = module.Load(hostWindow, texts);
    } catch (...) {
        LaunchHandshake::Withdraw(modulo);
        throw;
    }
    // A load can also fail without throwing, so this path has to withdraw as well.
    if (result.ventana == 0) {
        result.error = module.LastError();
        LaunchHandshake::Withdraw(modulo);
    }
    return result;
}

} // namespace ModuleLaunch
