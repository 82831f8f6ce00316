#pragma once
// The alert mail of a note: the note goes from the current user's mailbox to
// the mailbox of its alternate user, with the note's files attached, through
// the SMTP server of Textos.ini. Every failure ends in a message to the user;
// nothing is raised to the caller and nothing is kept about the mail.

#include "notes/AlertMailText.h"

#include <QList>
#include <QString>

class SClientDataSet;

namespace AlertMail {

struct TEntrada {
    AlertMailText::TNotaCorreo nota;
    QList<AlertMailText::TArchivoCorreo> archivos;   // path and description, as loaded
    QString usuario;          // the sender's user code
    QString usuarioAlterno;   // USU_ALTE
    QString tituloForma;      // caption of the send-failure box
};

// Reads the sender and the recipient through `temporal` (a dataset on the
// ad-hoc provider), then sends. The mailbox password is read for the login
// only: it is neither kept in the dataset nor shown.
void Enviar(SClientDataSet &temporal, const TEntrada &entrada);

} // namespace AlertMail
