#pragma once
// One mail handed to an SMTP server: connect (TLS from the start or by
// STARTTLS, the server's certificate always verified), log in unless told
// not to, send the text and the attached files, disconnect. Runs on any
// thread; it touches no widget.

#include "notes/AlertMailText.h"

#include <QString>
#include <QStringList>

namespace SmtpTransfer {

struct TMensaje {
    QString remitente;         // address
    QString nombreRemitente;   // display name
    QStringList destinatarios;
    QString asunto;
    QString cuerpo;            // lines joined by CR LF
    QStringList adjuntos;      // paths of files that exist
};

struct TResultado {
    enum Estado { Enviado, SinConexion, ErrorEnvio } estado = Enviado;
    QString tipoError;   // class of the failure, for the send-failure message
    QString error;       // what went wrong, in the transfer's words
};

// The login's password is read from `clave` and not kept.
TResultado Enviar(const AlertMailText::TMailSettings &settings, const QString &usuario, const QString &clave,
                  const TMensaje &mensaje);

} // namespace SmtpTransfer

namespace SmtpTransfer {
// Enviar on a worker thread; the caller's thread keeps handling its events
// (painting, timers) until the transfer ends, but takes no input meanwhile
// when the caller disabled its window.
TResultado EnviarSinBloquear(const AlertMailText::TMailSettings &settings, const QString &usuario,
                             const QString &clave, const TMensaje &mensaje);
} // namespace SmtpTransfer
