#pragma once
// The host's own login to the application server: it checks the user's
// password and learns the user's rights on one program before any screen is
// loaded (the screen logs in again on its own connection). The connection is
// closed again before the call returns.

#include "host/HostProfile.h"
#include "host/LoginData.h"

#include <QString>

struct THostLoginResult {
    bool aceptado = false;     // the server accepted user and password
    QString mensaje;           // the server's refusal text
    bool bloqueado = false;    // accepted, but the server blocks the user's access
    QString textoBloqueo;      // the server's text for it
    TUserRights derechos;      // from the profile of the answer
};

namespace HostLogin {

// Makes the server classes known to the class registry when they are missing
// and the local component and the remote transport available in this program.
void PrepararServidor();

// The login datum the host sends first (the operating-system user name).
QString DatoLogin();

// Logs `login` in for the program `modulo`. Connection errors raise the
// connection's Exception; a refusal is an answer, not an error.
THostLoginResult Login(const TLoginData &login, const QString &modulo);

} // namespace HostLogin
