/*
 * Looks up the user's mailbox through the screen's connection and sends a message from it with the
 * settings read from Textos.ini. Enviar overwrites the sender fields of the message it is given,
 * then turns a result other than Enviado into an exception whose text is meant for the user. It
 * takes the message by value, so the caller's copy keeps its own sender.
 */
#include "companions/kit/CompanionMail.h"

#include "data/DBClient.h"
#include "notes/AlertMailText.h"
#include "notes/NotesSql.h"
#include "platform/DataRoot.h"
#include "platform/IniFiles.h"

namespace CompanionMail {

TRemitente LeerRemitente(TCustomRemoteServer &conn, const QString &usuario)
{
    TClientDataSet q;
    q.SetRemoteServer(&conn);
    q.SetProviderName(QStringLiteral("DtsPTemporal"));
    q.SetCommandText(NotesSql::Remitente());
    q.ParamByName(QStringLiteral("P_COD_USUA")).SetAsString(usuario);
    q.Open();
    // A user without a row leaves the three fields empty, which Enviar then reports in the same
    // way as a blank mailbox.
    TRemitente r;
    if (!q.IsEmpty()) {
        r.nombre = q.FieldByName(QStringLiteral("NOM_USUA")).AsString().trimmed();
        r.buzon = q.FieldByName(QStringLiteral("USU_MBOX")).AsString().trimmed();
        r.clave = q.FieldByName(QStringLiteral("PAS_MBOX")).AsString().trimmed();
    }
    // The password does not stay in the rows.
    q.Close();
    return r;
}

void Enviar(TCustomRemoteServer &conn, const QString &usuario, SmtpTransfer::TMensaje mensaje)
{
    // Read again for each mail, so a change in the ini file applies from the next one.
    const AlertMailText::TMailSettings settings =
        AlertMailText::LeerSettings(TIniFile(MapWindowsPath(QStringLiteral("C:\\ZELTA\\Version\\Textos.ini"))));
    TRemitente remitente = LeerRemitente(conn, usuario);
    if (remitente.buzon.isEmpty())
        throw Exception(QStringLiteral("Su usuario no tiene buzón de correo. Pida al administrador que lo registre "
                                       "en los usuarios y vuelva a intentarlo."));
    mensaje.remitente = remitente.buzon;
    mensaje.nombreRemitente = remitente.nombre;
    const SmtpTransfer::TResultado r =
        SmtpTransfer::EnviarSinBloquear(settings, remitente.buzon, remitente.clave, mensaje);
    // This has to come before the switch, whose cases all return or throw.
    remitente.clave.fill(QChar(u'\0'));
    switch (r.estado) {
    case SmtpTransfer::TResultado::Enviado:
        return;
    case SmtpTransfer::TResultado::SinConexion:
        throw Exception(AlertMailText::MensajeSinConexion(settings.servidor, r.error));
    case SmtpTransfer::TResultado::ErrorEnvio:
        throw Exception(AlertMailText::MensajeErrorEnvio(r.tipoError, r.error));
    }
}

} // namespace CompanionMail
