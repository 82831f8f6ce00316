#pragma once
// The host's login: user, password and company, and how the application
// server is reached (the local component on the embedded database, or the
// remote server at "host:port" under "DCOM").

#include "host/LoginData.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    void setLogin(const TLoginData &login);
    TLoginData login() const;

    // Asks whoever opened the dialog whether the login is let in: the
    // answer is empty when it is, else the reason, shown in LblMensaje while
    // the dialog stays open with the password field ready for typing again.
    using TLoginCheck = std::function<QString(const TLoginData &)>;
    void setCheck(TLoginCheck check);

    // Checks the fields; when they cannot be sent, LblMensaje says why.
    bool canAccept();
    void accept() override;

    QLineEdit *EdtUsuario = nullptr;
    QLineEdit *EdtClave = nullptr;
    QLineEdit *EdtEmpresa = nullptr;
    QComboBox *CmbProtocolo = nullptr;
    QLineEdit *EdtServidor = nullptr;
    QLabel *LblMensaje = nullptr;
    QDialogButtonBox *BtnsLogin = nullptr;

private:
    void protocoloChange();

    TLoginCheck m_check;
};
