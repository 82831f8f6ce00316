/*
 * Builds the login form and turns its fields into a TLoginData and back. Pressing the accept
 * button runs two gates in order: the check of the fields, then the optional check installed with
 * setCheck. The dialog closes as accepted only when both give an empty text; either refusal is
 * shown in LblMensaje and leaves the dialog open. The protocol travels as the data of the combo
 * item, not as its visible text.
 */
#include "host/FrmLogin.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit *edit(QWidget *parent, const char *name, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(accessible);
    return e;
}

} // namespace

TFrmLogin::TFrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Zelta - Ingreso"));

    EdtUsuario = edit(this, "EdtUsuario", QStringLiteral("Usuario"));
    EdtClave = edit(this, "EdtClave", QStringLiteral("Clave"));
    EdtClave->setEchoMode(QLineEdit::Password);
    EdtEmpresa = edit(this, "EdtEmpresa", QStringLiteral("Empresa"));
    // The validator lets through zero to five typed digits, so an empty company is not stopped
    // here.
    EdtEmpresa->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), EdtEmpresa));
    CmbProtocolo = new QComboBox(this);
    CmbProtocolo->setObjectName(QStringLiteral("CmbProtocolo"));
    CmbProtocolo->setAccessibleName(QStringLiteral("Protocolo"));
    CmbProtocolo->addItem(QStringLiteral("Servidor local (base embebida)"), QString::fromLatin1(LoginData::kProtocoloLocal));
    CmbProtocolo->addItem(QStringLiteral("Servidor de aplicaciones remoto"), QString::fromLatin1(LoginData::kProtocoloRemoto));
    EdtServidor = edit(this, "EdtServidor", QStringLiteral("Servidor"));
    EdtServidor->setPlaceholderText(QStringLiteral("equipo:puerto"));
    LblMensaje = new QLabel(this);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblMensaje->setStyleSheet(QStringLiteral("color: darkred"));
    LblMensaje->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Usuario:"), EdtUsuario);
    form->addRow(QStringLiteral("&Clave:"), EdtClave);
    form->addRow(QStringLiteral("&Empresa:"), EdtEmpresa);
    form->addRow(QStringLiteral("&Protocolo:"), CmbProtocolo);
    form->addRow(QStringLiteral("&Servidor:"), EdtServidor);

    BtnsLogin = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BtnsLogin->setObjectName(QStringLiteral("BtnsLogin"));
    BtnsLogin->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Ingresar"));
    BtnsLogin->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ca&ncelar"));
    connect(BtnsLogin, &QDialogButtonBox::accepted, this, &TFrmLogin::accept);
    connect(BtnsLogin, &QDialogButtonBox::rejected, this, &TFrmLogin::reject);
    // Connected after the items are added: the first addItem moves the index from -1 to 0, which
    // would otherwise call the slot before EdtServidor exists.
    connect(CmbProtocolo, &QComboBox::currentIndexChanged, this, &TFrmLogin::protocoloChange);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LblMensaje);
    layout->addWidget(BtnsLogin);

    setLogin(LoginData::Initial());
}

void TFrmLogin::setLogin(const TLoginData &login)
{
    EdtUsuario->setText(login.usuario);
    EdtClave->setText(login.clave);
    EdtEmpresa->setText(login.empresa);
    // The indexes follow the order of the addItem calls in the constructor: 0 is local, 1 is
    // remote.
    const int index = login.remoto() ? 1 : 0;
    CmbProtocolo->setCurrentIndex(index);
    EdtServidor->setText(login.servidor);
    LblMensaje->clear();
    // Called directly because setCurrentIndex emits nothing when the index stays the same, and the
    // server field must match the protocol in that case too.
    protocoloChange();
}

TLoginData TFrmLogin::login() const
{
    TLoginData login;
    login.usuario = EdtUsuario->text().trimmed();
    // Unlike the text fields around it, the password is taken untrimmed, since spaces may belong
    // to it.
    login.clave = EdtClave->text();
    login.empresa = EdtEmpresa->text().trimmed();
    login.protocolo = CmbProtocolo->currentData().toString();
    // Text left in the server field while the local protocol is chosen is dropped here, though the
    // field keeps showing it.
    login.servidor = login.remoto() ? EdtServidor->text().trimmed() : QString();
    return login;
}

bool TFrmLogin::canAccept()
{
    const QString why = LoginData::Validate(login());
    // Also wipes an earlier refusal, as valid fields give an empty text.
    LblMensaje->setText(why);
    return why.isEmpty();
}

void TFrmLogin::setCheck(TLoginCheck check)
{
    m_check = std::move(check);
}

void TFrmLogin::accept()
{
    if (!canAccept())
        return;
    if (m_check) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString why;
        try {
            why = m_check(login());
        } catch (...) {
            // Override cursors stack, so each set needs its own restore; without this one the wait
            // cursor would stay after an exception.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        if (!why.isEmpty()) {
            LblMensaje->setText(why);
            EdtClave->selectAll();
            EdtClave->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::accept();
}

void TFrmLogin::protocoloChange()
{
    const bool remoto = CmbProtocolo->currentData().toString() == QLatin1String(LoginData::kProtocoloRemoto);
    EdtServidor->setEnabled(remoto);
}
