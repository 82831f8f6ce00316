// The host's login dialog, driven through its widgets.
#include "host/FrmLogin.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Drives TFrmLogin through its own widgets: keystrokes, clicks and combo choices go in, and the
// outcome is read from login(), result(), the message label and the visible state. A slot ending
// in _data fills a table, and Qt Test runs the slot of the same name once for each row. Every test
// builds its own dialog, so no typed text or result passes from one case to the next. The dialog
// is shown with show() and not exec(), so a test keeps control while it is open.
class TstFrmLogin : public QObject {
    Q_OBJECT
private slots:
    void fieldsAndDefaults();
    void typedLoginIsReturned_data();
    void typedLoginIsReturned();
    void refusesWhatCannotBeSent_data();
    void refusesWhatCannotBeSent();
    void companyTakesDigitsOnly();
    void cancelReturnsRejected();
    void setLoginShowsItBack();
    void refusedPasswordKeepsTheDialogOpen();
};

void TstFrmLogin::fieldsAndDefaults()
{
    TFrmLogin dlg;
    // The fields are looked up by object name, so a changed object name fails here even where the
    // public member still compiles. The accessible name has to be filled too.
    for (const char *name : {"EdtUsuario", "EdtClave", "EdtEmpresa", "EdtServidor"}) {
        auto *e = dlg.findChild<QLineEdit *>(QLatin1String(name));
        QVERIFY2(e, name);
        QVERIFY2(!e->accessibleName().isEmpty(), name);
    }
    QVERIFY(dlg.findChild<QComboBox *>(QStringLiteral("CmbProtocolo")));
    QCOMPARE(dlg.EdtClave->echoMode(), QLineEdit::Password);
    // The local component on the embedded database, with no server to name.
    QCOMPARE(dlg.login().protocolo, QStringLiteral("LOCAL"));
    QVERIFY(!dlg.EdtServidor->isEnabled());
    // findData picks the entry by the data stored with it, so captions and their order may change
    // freely. The server field must follow the choice both ways: off for LOCAL, on for DCOM, off
    // again for LOCAL.
    dlg.CmbProtocolo->setCurrentIndex(dlg.CmbProtocolo->findData(QStringLiteral("DCOM")));
    QVERIFY(dlg.EdtServidor->isEnabled());
    dlg.CmbProtocolo->setCurrentIndex(dlg.CmbProtocolo->findData(QStringLiteral("LOCAL")));
    QVERIFY(!dlg.EdtServidor->isEnabled());
}

void TstFrmLogin::typedLoginIsReturned_data()
{
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("servidorEnviado");
    QTest::newRow("local") << "LOCAL" << "" << "";
    QTest::newRow("remote") << "DCOM" << "appsrv:50051" << "appsrv:50051";
}

void TstFrmLogin::typedLoginIsReturned()
{
    QFETCH(QString, protocolo);
    QFETCH(QString, servidor);
    QFETCH(QString, servidorEnviado);
    TFrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The blanks around the name must be gone from login(): " operador " comes back as "operador".
    QTest::keyClicks(dlg.EdtUsuario, QStringLiteral(" operador "));
    QTest::keyClicks(dlg.EdtClave, QStringLiteral(" s3creta "));
    QTest::keyClicks(dlg.EdtEmpresa, QStringLiteral("2"));
    // The protocol is chosen before the server is typed. Under LOCAL, the starting choice, the
    // server field is disabled, and a disabled field takes no keys.
    dlg.CmbProtocolo->setCurrentIndex(dlg.CmbProtocolo->findData(protocolo));
    QTest::keyClicks(dlg.EdtServidor, servidor);
    // click() runs the dialog's handlers before it returns, so the result can be read on the next
    // line without waiting.
    dlg.BtnsLogin->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const TLoginData l = dlg.login();
    QCOMPARE(l.usuario, QStringLiteral("operador"));
    // The password is taken as typed, blanks included.
    QCOMPARE(l.clave, QStringLiteral(" s3creta "));
    QCOMPARE(l.empresa, QStringLiteral("2"));
    QCOMPARE(l.protocolo, protocolo);
    QCOMPARE(l.servidor, servidorEnviado);
}

void TstFrmLogin::refusesWhatCannotBeSent_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("mensaje");
    // Each row leaves out one thing. The last column is a word to be found in the message, so the
    // rest of its wording is free.
    QTest::newRow("no user") << "" << "1" << "LOCAL" << "usuario";
    QTest::newRow("no company") << "ADMIN" << "" << "LOCAL" << "empresa";
    QTest::newRow("remote without its server") << "ADMIN" << "1" << "DCOM" << "servidor";
}

void TstFrmLogin::refusesWhatCannotBeSent()
{
    QFETCH(QString, usuario);
    QFETCH(QString, empresa);
    QFETCH(QString, protocolo);
    QFETCH(QString, mensaje);
    TFrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClicks(dlg.EdtUsuario, usuario);
    QTest::keyClicks(dlg.EdtEmpresa, empresa);
    dlg.CmbProtocolo->setCurrentIndex(dlg.CmbProtocolo->findData(protocolo));
    // Return in a field reaches the dialog, which presses its default button. The refusal must
    // hold on this path as well as on a click.
    QTest::keyClick(dlg.EdtUsuario, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    // A QDialog's result is Rejected before anybody answers, so this line alone would not show a
    // refusal; the visibility check above it does.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY2(dlg.LblMensaje->text().contains(mensaje), qPrintable(dlg.LblMensaje->text()));
}

void TstFrmLogin::companyTakesDigitsOnly()
{
    TFrmLogin dlg;
    // The keys arrive one at a time: "a" and "-" are dropped and the digits around them join, so
    // "1a2-" leaves "12".
    QTest::keyClicks(dlg.EdtEmpresa, QStringLiteral("1a2-"));
    QCOMPARE(dlg.EdtEmpresa->text(), QStringLiteral("12"));
}

void TstFrmLogin::cancelReturnsRejected()
{
    TFrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // QDialog turns Escape into reject(), which hides the dialog. The hidden window is what tells
    // a cancel from a dialog still waiting.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstFrmLogin::setLoginShowsItBack()
{
    TFrmLogin dlg;
    // The values go in by position: user, password, company, protocol, server.
    const TLoginData l{"AUDITOR", "", "1", "DCOM", "10.0.0.5:50051"};
    dlg.setLogin(l);
    QCOMPARE(dlg.EdtUsuario->text(), QStringLiteral("AUDITOR"));
    QCOMPARE(dlg.CmbProtocolo->currentData().toString(), QStringLiteral("DCOM"));
    // Filling the dialog from code must apply the same enabling rule as a choice made by hand.
    QVERIFY(dlg.EdtServidor->isEnabled());
    QCOMPARE(dlg.login().servidor, QStringLiteral("10.0.0.5:50051"));
}

QTEST_MAIN(TstFrmLogin)
#include "tst_frmlogin.moc"

// The check runs while the dialog is open: a refusal leaves it open with the
// reason and the password ready to be typed again; an accepted try closes it.
void TstFrmLogin::refusedPasswordKeepsTheDialogOpen()
{
    TFrmLogin dlg;
    QStringList checked;
    // The check answers with an empty string to accept and with the reason to refuse. It also
    // notes each password it is given, so the test can count the tries.
    dlg.setCheck([&checked](const TLoginData &l) {
        checked << l.clave;
        return l.clave == QLatin1String("buena") ? QString()
                                                 : QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos");
    });
    dlg.setLogin({"ADMIN", "", "1", "LOCAL", ""});
    dlg.show();
    dlg.activateWindow();
    // An active window is needed here, not just an exposed one: QApplication::focusWidget() gives
    // nothing while no window of the program is active.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.EdtClave->setFocus();
    QTest::keyClicks(dlg.EdtClave, QStringLiteral("mala"));
    dlg.BtnsLogin->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(checked, QStringList{QStringLiteral("mala")});
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.LblMensaje->text(), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.EdtClave));
    // The wrong password is selected: typing replaces it.
    QTest::keyClicks(dlg.EdtClave, QStringLiteral("buena"));
    QCOMPARE(dlg.EdtClave->text(), QStringLiteral("buena"));
    QTest::keyClick(dlg.EdtClave, Qt::Key_Return);
    // One call for each try, in order: the refused "mala" first, then the accepted "buena".
    QCOMPARE(checked, QStringList({QStringLiteral("mala"), QStringLiteral("buena")}));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.login().clave, QStringLiteral("buena"));
}
