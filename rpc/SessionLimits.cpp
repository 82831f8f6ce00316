/*
 * Compares a client's session counts with the limits, narrowest scope first, and strips the port
 * from a gRPC peer so that sessions can be counted by address.
 */
#include "rpc/SessionLimits.h"

QString sessionRefusal(const SessionLimits &limits, const SessionCounts &counts)
{
    // The counts leave out the session being asked for, so reaching a limit already refuses: with
    // maxPerConnection at 4, the fifth is turned away.
    if (counts.onConnection >= limits.maxPerConnection)
        return QStringLiteral("Esta conexión ya abrió %1 sesiones con el servidor de aplicaciones, el máximo. "
                              "Cierre el programa y vuelva a entrar.")
            .arg(limits.maxPerConnection);
    if (counts.fromAddress >= limits.maxPerAddress)
        return QStringLiteral("Este equipo ya tiene %1 sesiones abiertas con el servidor de aplicaciones, el máximo. "
                              "Cierre alguno de sus programas y vuelva a intentarlo.")
            .arg(limits.maxPerAddress);
    if (counts.total >= limits.maxSessions)
        return QStringLiteral("El servidor de aplicaciones ya atiende %1 sesiones, el máximo. Vuelva a intentarlo "
                              "en unos minutos o avise al administrador.")
            .arg(limits.maxSessions);
    return QString();
}

std::string peerAddress(const std::string &peer)
{
    const std::size_t colon = peer.rfind(':');
    const std::size_t scheme = peer.find(':');
    if (colon == std::string::npos || colon == scheme)
        return peer;
    const std::string port = peer.substr(colon + 1);
    // A port is digits only: "ipv6:[::1]" splits at its last colon into "1]", which is none, so it
    // is returned whole.
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
        return peer;
    return peer.substr(0, colon);
}
