#pragma once
// Launching the unions screen from the host, in order: check the login with
// the server and learn the user's rights, leave the launch token, write the
// handshake key, build the profile string, and call the module's load.

#include "host/LoginData.h"
#include "host/ModuleHost.h"

#include <QString>
#include <QtGlobal>

struct TLaunchResult {
    quintptr ventana = 0;   // the screen's window id; 0 when it did not start
    QString error;          // why, as the user is told
    QString perfil;         // the profile string handed to the load
};

namespace ModuleLaunch {

// The module code of the unions screen.
inline constexpr char kModulo[] = "ZAzOredo";

// "version;date" of this host, handed to the load.
QString VersionFecha();

// Why the server will not let `login` in, as the user is told: the fields
// that cannot be sent, the server's refusal of user or password, or the
// connection's error. Empty when the login is accepted (a user accepted but
// blocked is told so by the launch).
QString LoginRefusal(const TLoginData &login);

// Launches the screen for `login` into `hostWindow` through `module`. A
// refused login, a blocked user or a failed load come back as the result's
// error (the token and the handshake key a failed load left are taken away
// again); connection errors are raised.
TLaunchResult Launch(TModuleHost &module, const TLoginData &login, quintptr hostWindow);

} // namespace ModuleLaunch
