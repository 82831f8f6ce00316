/*
 * Logs a user in over a connection that is local to the call and turns the server's answer into a
 * THostLoginResult. Login picks the server identity by protocol, opens the connection and then
 * sends one ProgramLogin request, whose reply comes back in the same argument array.
 */
#include "host/HostLogin.h"

#include "data/USDCOMConnection.h"
#include "platform/OsInfo.h"
#include "platform/SessionParams.h"
#include "rpc/RemoteTransport.h"
#include "server/LocalComponent.h"
#include "server/Sessions.h"

namespace HostLogin {

void PrepararServidor()
{
    LocalComponent::RegisterServerClasses();
    InstallRemoteTransport();
}

QString DatoLogin()
{
    try {
        return OsInfo::userName();
    } catch (const Exception &) {
        // A system user name that cannot be read gives an empty datum, so it does not stop the
        // login.
        return QString();
    }
}

THostLoginResult Login(const TLoginData &login, const QString &modulo)
{
    // The same identities the screen's connection uses for the protocol.
    SDCOMConnection conexion(QStringLiteral("HostCnction"));
    if (login.remoto()) {
        conexion.SetComputerName(login.servidor.trimmed());
        conexion.SetServerGUID(QString::fromUtf16(ServerIdentity::Guid));
        conexion.SetServerName(QString::fromUtf16(ServerIdentity::Name));
    } else {
        conexion.SetComputerName(QString());
        conexion.SetServerGUID(QString::fromUtf16(ServerIdentity::GuidNet));
        conexion.SetServerName(QString::fromUtf16(ServerIdentity::NameNet));
    }
    conexion.Open();
    IAppServer &servidor = conexion.AppServer();
    // Only the local component is told the protocol and server, after Open and before the login
    // call.
    if (!login.remoto()) {
        VariantArray args{login.protocolo, login.servidor};
        servidor.Call(QStringLiteral("Set_Appserver"), args);
    }

    VariantArray request(Sessions::kRequestSize);
    request[Sessions::rqLogin] = DatoLogin();
    request[Sessions::rqUser] = login.usuario.trimmed();
    request[Sessions::rqPassword] = login.clave;
    request[Sessions::rqUserType] = QString();
    request[Sessions::rqCompany] = login.empresa.trimmed().toInt();
    request[Sessions::rqModule] = modulo;
    request[Sessions::rqAddress] = OsInfo::firstIpv4Address();
    request[Sessions::rqProtocol] = login.protocolo;
    // Slots 1 and 2 start empty and are read after the call, as the answer array and the refusal
    // text.
    VariantArray args{Variant(request), Variant(VariantArray{}), QString()};
    const int status = servidor.Call(QStringLiteral("ProgramLogin"), args).toInt();

    THostLoginResult r;
    if (status == 1) {
        r.mensaje = args[2].toString();
        return r;
    }
    r.aceptado = true;
    const VariantArray &answer = args[1].toArray();
    // An answer too short to hold a profile leaves the login accepted, but with empty rights and
    // no block.
    if (answer.size() > std::size_t(Sessions::anProfile)) {
        r.bloqueado = answer[Sessions::anBlocked].toBool();
        r.textoBloqueo = answer[Sessions::anBlockedText].toString();
        r.derechos = HostProfile::FromServerProfile(answer[Sessions::anProfile].toString());
    }
    return r;
}

} // namespace HostLogin
