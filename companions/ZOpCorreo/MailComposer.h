#pragma once
// The dialog in which a mail about a screen's query is written.

#include <QString>

class QWidget;

namespace MailComposer {

struct TCorreo {
    QString para;      // addresses separated by "," or ";"
    QString asunto;
    QString texto;
};

// Edits `correo`; false when the user cancels. `adjunto` names what goes
// attached. The dialog is "DlgCorreo" with "EdtPara", "EdtAsunto" and
// "MemTexto".
bool Redactar(QWidget *padre, const QString &adjunto, TCorreo &correo);

} // namespace MailComposer
