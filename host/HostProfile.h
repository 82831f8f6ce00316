#pragma once
// The profile string the host hands to a screen: the company code, the user's
// type letter ("C", "D" or "A"), nine rights ("S"/"N": modify, insert,
// delete, query, print, group update record by record, group update of the
// whole query, group delete record by record, group delete of the whole query)
// and the handshake number the host also writes under the screen's registry
// key, so the screen can tell the host launched it.

#include <QString>

// Who the user is for one program, as the application server answers the login.
struct TUserRights {
    QString empresa;       // company code
    QString tipoUsuario;   // "C", "D" or "A"
    QString derechos;      // nine "S"/"N" flags
};

namespace HostProfile {

// The profile the server answers at login (company digits, letter, nine
// flags, nothing after them) taken apart. A text without a type letter
// after its digits gives empty fields.
TUserRights FromServerProfile(const QString &perfil);

// company + letter + nine flags + handshake number. Rights that are not nine
// "S"/"N" flags (in either case) become "NNNNNNNNN": a malformed answer grants
// nothing. The number must be decimal digits (at most 20); EConvertError
// otherwise.
QString Build(const TUserRights &rights, const QString &numero);

// A fresh handshake number: a positive 32-bit integer as decimal text (the
// registry keeps it as an integer value).
QString NewHandshakeNumber();

} // namespace HostProfile
