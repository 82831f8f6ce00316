#pragma once
// The session parameters the host hands to the module's load entry, and the
// fixed identity of the application server. They are module-wide: written by
// the load entry, read by the master form and the screens, and kept for as long
// as the module is loaded (the next load overwrites them).
//
// They live here, below every layer, because the master form (framework) and
// the unions screen read them while the load entry (module) writes them.

#include <QString>
#include <QtGlobal>

// Window id of the host suite's main window.
extern quintptr gHAdmon;
// Connection protocol: "DCOM" selects the remote server, anything else the
// local server component.
extern QString gStProtocolo;
// The host's login datum, sent unchanged as the first value of the login.
extern QString gStLogin;
// Computer name of the application server.
extern QString gStServidor;
// User code, and the value that accompanies it.
extern QString gStUsuario;
extern QString gStClave;
// Profile string: company digits, user-type letter, nine rights, handshake number.
extern QString gStPerfil;
// Launch condition, already reduced to its "AND ..." token by the load entry.
extern QString gStCondicion;
// Client version and date, split from "version;date".
extern QString gStVersionCliente;
extern QString gStFechaCliente;

// Fixed identity of the application server, assigned by every load.
extern QString gStServerGuid;
extern QString gStServerName;
extern QString gStServerGuidNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;

// Module code, set by the screen ("ZAzOredo" for the unions screen).
extern QString gStCodModulo;

namespace ServerIdentity {
// Class id and program id of the remote application server.
inline constexpr char16_t Guid[] = u"{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}";
inline constexpr char16_t Name[] = u"ZAzOredo.ZAzOredoDmr";
// Class id, program id and public key token of the local server component.
inline constexpr char16_t GuidNet[] = u"{F82C7D96-527C-48B0-B461-C2494B4D34EF}";
inline constexpr char16_t NameNet[] = u"ZAzOredoBD.ZAzOredo";
inline constexpr char16_t PublicKeyToken[] = u"9d4e27ca63b1f58e";

// Writes the five values above into their module-wide variables.
void Assign();
} // namespace ServerIdentity
