#pragma once
// A mail sent from the current user's mailbox with the alert mail's client
// and its settings (section CORREO of Textos.ini).

#include "notes/SmtpTransfer.h"

#include <QString>

class TCustomRemoteServer;

namespace CompanionMail {

struct TRemitente {
    QString nombre;
    QString buzon;
    QString clave;
};

// The user's name and mailbox (GN_USUAR), read through the connection.
TRemitente LeerRemitente(TCustomRemoteServer &conn, const QString &usuario);

// Sends `mensaje` from the user's mailbox. Exception with a message for the
// user when the user has no mailbox, the server cannot be reached or the mail
// is refused.
void Enviar(TCustomRemoteServer &conn, const QString &usuario, SmtpTransfer::TMensaje mensaje);

} // namespace CompanionMail
