/*
 * Shows a modal dialog for writing a mail and copies the result back to the caller's TCorreo. The
 * fields start with the values in correo, the attachment appears only as a label, and nothing is
 * sent from here. Accepting requires at least one address in "Para".
 */
#include "companions/ZOpCorreo/MailComposer.h"

#include "notes/AlertMailText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace MailComposer {

bool Redactar(QWidget *padre, const QString &adjunto, TCorreo &correo)
{
    QDialog dlg(padre);
    dlg.setObjectName(QStringLiteral("DlgCorreo"));
    dlg.setWindowTitle(QStringLiteral("Correo Electrónico"));
    auto *form = new QFormLayout(&dlg);
    auto *para = new QLineEdit(correo.para, &dlg);
    para->setObjectName(QStringLiteral("EdtPara"));
    form->addRow(QStringLiteral("Para"), para);
    auto *asunto = new QLineEdit(correo.asunto, &dlg);
    asunto->setObjectName(QStringLiteral("EdtAsunto"));
    form->addRow(QStringLiteral("Asunto"), asunto);
    auto *texto = new QPlainTextEdit(correo.texto, &dlg);
    texto->setObjectName(QStringLiteral("MemTexto"));
    form->addRow(QStringLiteral("Texto"), texto);
    form->addRow(QStringLiteral("Adjunto"), new QLabel(adjunto, &dlg));
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Enviar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Capturing by reference works because exec below keeps this function, and so its locals,
    // alive while the dialog is open.
    QObject::connect(botones, &QDialogButtonBox::accepted, &dlg, [&] {
        if (AlertMailText::Direcciones(para->text()).isEmpty()) {
            QMessageBox::warning(&dlg, dlg.windowTitle(), QStringLiteral("Escriba en \"Para\" al menos una dirección de correo."));
            // Returning without accept keeps the dialog open with what the user has typed.
            return;
        }
        dlg.accept();
    });
    form->addRow(botones);
    // On cancel correo is left as it came in.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Only the outer spaces of the one-line fields are trimmed; the body keeps its spacing and
    // line breaks.
    correo.para = para->text().trimmed();
    correo.asunto = asunto->text().trimmed();
    correo.texto = texto->toPlainText();
    return true;
}

} // namespace MailComposer
