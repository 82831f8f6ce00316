/*
 * Sends a note by mail and tells the user when that fails. Enviar first gathers everything: server
 * settings, the sender's row, the readable attachments, the body and the recipients. Only then
 * does it make the one sending call and turn its result into a prompt. Both queries share the
 * caller's dataset, so each helper closes it before setting its own statement and again after
 * reading.
 */
#include "notes/AlertMail.h"

#include "data/USClientDataSet.h"
#include "notes/NotesSql.h"
#include "notes/SmtpTransfer.h"
#include "platform/DataRoot.h"
#include "platform/IniFiles.h"
#include "platform/Prompt.h"

#include <QFileInfo>

namespace AlertMail {
namespace {

struct TRemitente {
    QString nombre;
    QString buzon;
    QString clave;
};

// A user without a row gives three empty texts, which Enviar treats like a user who has no mailbox
// set up.
TRemitente LeerRemitente(SClientDataSet &q, const QString &usuario)
{
    TRemitente r;
    q.Close();
    q.SetCommandText(NotesSql::Remitente());
    q.ParamByName(QStringLiteral("P_COD_USUA")).SetAsString(usuario);
    try {
        q.Open();
        if (!q.IsEmpty()) {
            r.nombre = q.FieldByName(QStringLiteral("NOM_USUA")).AsString().trimmed();
            r.buzon = q.FieldByName(QStringLiteral("USU_MBOX")).AsString().trimmed();
            r.clave = q.FieldByName(QStringLiteral("PAS_MBOX")).AsString().trimmed();
        }
    } catch (...) {
        // An error while opening or reading closes the dataset too, then goes on to the handler in
        // Enviar.
        q.Close();
        throw;
    }
    // The rows (the password with them) do not stay in the dataset.
    q.Close();
    return r;
}

// The mailbox column may hold several addresses. No row gives an empty list.
QStringList LeerDestinatarios(SClientDataSet &q, const QString &usuarioAlterno)
{
    q.Close();
    q.SetCommandText(NotesSql::Destinatario());
    q.ParamByName(QStringLiteral("P_COD_USUA")).SetAsString(usuarioAlterno);
    q.Open();
    const QString lista = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("usu_mbox")).AsString();
    q.Close();
    return AlertMailText::Direcciones(lista);
}

} // namespace

void Enviar(SClientDataSet &temporal, const TEntrada &entrada)
{
    AlertMailText::TMailSettings settings;
    TRemitente remitente;
    SmtpTransfer::TMensaje mensaje;
    try {
        settings = AlertMailText::LeerSettings(TIniFile(MapWindowsPath(QStringLiteral("C:\\ZELTA\\Version\\Textos.ini"))));
        remitente = LeerRemitente(temporal, entrada.usuario);
        // Ends quietly only when both are missing; with just one of them the mail is still
        // attempted.
        if (remitente.buzon.isEmpty() && remitente.clave.isEmpty())
            return;
        // A copy, because `entrada` is const and `disponible` is decided here. This must come
        // before the body is built: Cuerpo reads the flag to say which files were left out.
        QList<AlertMailText::TArchivoCorreo> archivos = entrada.archivos;
        for (AlertMailText::TArchivoCorreo &a : archivos) {
            const QFileInfo info(a.ruta);
            a.disponible = info.isFile() && info.isReadable();
            if (a.disponible)
                mensaje.adjuntos << a.ruta;
        }
        mensaje.remitente = remitente.buzon;
        mensaje.nombreRemitente = remitente.nombre;
        mensaje.asunto = entrada.nota.tema;
        mensaje.cuerpo = AlertMailText::Cuerpo(entrada.nota, archivos).join(QStringLiteral("\r\n"));
        mensaje.destinatarios = LeerDestinatarios(temporal, entrada.usuarioAlterno);
    } catch (const Exception &e) {
        // This path returns before the fill that follows the sending, so the password is
        // overwritten here as well.
        remitente.clave.fill(QChar(u'\0'));
        Prompt::show(e.message());
        return;
    }
    const SmtpTransfer::TResultado r =
        SmtpTransfer::EnviarSinBloquear(settings, remitente.buzon, remitente.clave, mensaje);
    remitente.clave.fill(QChar(u'\0'));
    // Success shows nothing. A failed connection names the server; a failed sending uses the
    // caller's caption and gives the type of the error.
    switch (r.estado) {
    case SmtpTransfer::TResultado::Enviado:
        break;
    case SmtpTransfer::TResultado::SinConexion:
        Prompt::show(AlertMailText::MensajeSinConexion(settings.servidor, r.error));
        break;
    case SmtpTransfer::TResultado::ErrorEnvio:
        Prompt::message(entrada.tituloForma, AlertMailText::MensajeErrorEnvio(r.tipoError, r.error),
                        TMsgDlgType::Error);
        break;
    }
}

} // namespace AlertMail
