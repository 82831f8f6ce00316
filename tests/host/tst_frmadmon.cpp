// The host's main window: its menu, the unions entry, the screens' messages,
// and the launch of the unions screen (through a stand-in for the module's
// entries) against the local server component on the embedded demo database.
#include "FakeModule.h"
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "companions/ZCompanionContract.h"
#include "host/FrmAdmon.h"
#include "host/FrmLogin.h"
#include "platform/Libraries.h"
#include "platform/Registry.h"
#include "platform/gui/HostChannel.h"
#include "server/DemoData.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

// FakeModule's record is reset before and after each test function and data row, so counts such as
// loads and unloads start from 0. Tests keep their window on the stack, except for unloadsOnClose,
// so it is gone by the time cleanup deletes a form left over.
class TstFrmAdmon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { FakeModule::reset(); }
    void cleanup() { FakeModule::reset(); }

    void windowAndMenu();
    void demoLaunchHandsTheSessionToTheScreen();
    void embedsTheScreenAndForwardsItsSize();
    void unloadsOnClose();
    void loadFailureIsShownWithItsText_data();
    void loadFailureIsShownWithItsText();
    void wrongPasswordShowsTheServersMessage();
    void terminationRequestClosesTheScreenAndStays();
    void sindicatosAsksForTheLogin();
    void menuLoginStaysOpenOnAWrongPassword();
    void salirClosesTheWindow();
    void answersTheScreensMessages_data();
    void answersTheScreensMessages();
};

void TstFrmAdmon::windowAndMenu()
{
    TFrmAdmon frm;
    QCOMPARE(QLatin1String(frm.metaObject()->className()), QLatin1String("TFrmAdmon"));
    QCOMPARE(frm.objectName(), QStringLiteral("FrmAdmon"));
    QCOMPARE(frm.windowTitle(), QStringLiteral("Zelta - Administración"));
    auto *menu = frm.findChild<QMenu *>(QStringLiteral("MnuBienestar"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Bienestar"));
    QCOMPARE(frm.menuBar()->actions().constFirst(), menu->menuAction());
    auto *sindicatos = frm.findChild<QAction *>(QStringLiteral("MnuSindicatos"));
    QVERIFY(sindicatos);
    QCOMPARE(sindicatos->text(), QStringLiteral("&Sindicatos"));
    QVERIFY(menu->actions().contains(sindicatos));
    auto *salir = frm.findChild<QAction *>(QStringLiteral("MnuSalir"));
    QVERIFY(salir);
    // Alt+S is "Sindicatos"'s, Alt+L leaves.
    QCOMPARE(salir->text(), QStringLiteral("Sa&lir"));
    QVERIFY(menu->actions().contains(salir));
}

namespace {

// One data root for the whole test: the demo database is created once.
TempRoot *root = nullptr;

// The key under which the screen's start-up finds HANDLE and ADMON; tests also check that it is
// gone after a failed start.
const QString kClave = QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo");

// GetParams of the parameters library, as the screen calls it.
QString takeToken()
{
    auto get = Libraries::resolveAs<ZGetParamsFn>(Libraries::load(QStringLiteral("ZOpParams.dll")), "GetParams");
    ZWideStr token = nullptr;
    if (get)
        get(&token);
    // Converted before the wide string is freed, which is the caller's job here.
    const QString text = WideStrToQString(token);
    WideStrFree(token);
    return text;
}

// What the screen finds when its start-up runs inside the load.
struct TSeen {
    QString token;
    bool key = false;
    int handle = 0;
    quintptr admon = 0;
};

// Call it before the launch: the hook it installs runs inside load and fills the static record, so
// the pointer returned shows results only after the launch. Clearing the record first keeps an
// earlier test's values out.
TSeen *watchLoad()
{
    static TSeen seen;
    seen = TSeen();
    FakeModule::state().duringLoad = [] {
        seen.token = takeToken();
        TRegistry reg;
        seen.key = reg.OpenKey(kClave, false);
        if (seen.key) {
            seen.handle = reg.ReadInteger(QStringLiteral("HANDLE"));
            // Going through quint32 stops a negative stored integer from being sign-extended to 64
            // bits: -2 becomes 4294967294, which can match a window id cut to 32 bits.
            seen.admon = quintptr(quint32(reg.ReadInteger(QStringLiteral("ADMON"))));
        }
    };
    return &seen;
}

void useFake(TFrmAdmon &frm)
{
    // Must be set before a launch for the fake entries to be the ones called.
    frm.setExportsProvider(FakeModule::exports);
}

} // namespace

void TstFrmAdmon::initTestCase()
{
    root = new TempRoot;
}

void TstFrmAdmon::demoLaunchHandsTheSessionToTheScreen()
{
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    const TSeen *seen = watchLoad();
    QVERIFY(frm.LanzarDemo());

    const FakeModule::TState &s = FakeModule::state();
    QCOMPARE(s.loads, 1);
    QCOMPARE(s.host, HostChannel::windowIdOf(&frm));
    QCOMPARE(s.texts.size(), 8);
    // The indexes follow load's parameters: 0 protocol, 2 server, 3 user, 4 password, 5 profile, 6
    // condition, 7 version and date. Server and condition stay empty in the demo launch.
    QCOMPARE(s.texts[0], QStringLiteral("LOCAL"));
    QCOMPARE(s.texts[2], QString());
    QCOMPARE(s.texts[3], QStringLiteral("ADMIN"));
    QCOMPARE(s.texts[4], DemoData::demoPassword());
    QCOMPARE(s.texts[6], QString());
    QVERIFY2(s.texts[7].contains(QLatin1Char(';')), qPrintable(s.texts[7]));
    // The demo administrator is a delegate with every right on the unions
    // program; the handshake number is the one under the module's key.
    QVERIFY(seen->key);
    // With a handle of 42 the profile would read 1DSSSSSSSSS42. The handle is the one read during
    // the load, so both sides must come from the same launch.
    QCOMPARE(s.texts[5], QStringLiteral("1DSSSSSSSSS") + QString::number(seen->handle));
    QCOMPARE(seen->admon, quintptr(quint32(HostChannel::windowIdOf(&frm))));
    QVERIFY(!seen->token.isEmpty());
}

void TstFrmAdmon::embedsTheScreenAndForwardsItsSize()
{
    TFrmAdmon frm;
    useFake(frm);
    frm.resize(900, 600);
    frm.show();
    // The panel has its laid-out size only once the window is up, and the size forwarded is
    // compared with it.
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QVERIFY(frm.LanzarDemo());
    QWidget *form = FakeModule::state().form;
    QVERIFY(form);
    QCOMPARE(frm.Pantalla(), form);
    // load showed the form as a window of its own; after embedding it is a child of the panel and
    // no longer a window.
    QCOMPARE(form->parentWidget(), frm.PnlModulo());
    QVERIFY(form->isVisible());
    QVERIFY(!form->isWindow());
    // Embedding tells the screen the size it has.
    QVERIFY(!FakeModule::state().sizes.isEmpty());
    // Height first, as in CambiarTamanoW. A function rather than a value, because the panel's size
    // changes with the resize below.
    const auto expected = [&frm] {
        return QPair<QString, QString>(QString::number(frm.PnlModulo()->height()),
                                       QString::number(frm.PnlModulo()->width()));
    };
    QCOMPARE(FakeModule::state().sizes.last(), expected());

    frm.resize(1200, 750);
    // The resize may reach the panel through later events, so both sides are evaluated again until
    // they agree or the wait runs out.
    QTRY_COMPARE(FakeModule::state().sizes.last(), expected());
    QCOMPARE(frm.PnlModulo()->width(), 1200);
}

void TstFrmAdmon::unloadsOnClose()
{
    // On the heap so that the test can destroy the window after the close and check that the
    // destructor doesn't unload a second time.
    auto *frm = new TFrmAdmon;
    useFake(*frm);
    frm->show();
    QVERIFY(frm->LanzarDemo());
    // Turns null when unload deletes the form, which shows it is gone without touching freed
    // memory.
    QPointer<QWidget> form = FakeModule::state().form;
    frm->close();
    QCOMPARE(FakeModule::state().unloads, 1);
    QVERIFY(!form);
    QCOMPARE(frm->Pantalla(), nullptr);
    QVERIFY(!frm->ModuloCargado());
    // Counted after the close: destroying the window must not send a size to a module already
    // unloaded.
    const int sizes = int(FakeModule::state().sizes.size());
    delete frm;
    QCOMPARE(FakeModule::state().unloads, 1);
    QCOMPARE(int(FakeModule::state().sizes.size()), sizes);
}

void TstFrmAdmon::loadFailureIsShownWithItsText_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("screen refused the profile") << "Tipo de Usuario Invalido" << "Tipo de Usuario Invalido";
    // With no text from the module the host shows its own message.
    QTest::newRow("no screen in the module") << "" << "El módulo no abrió ninguna pantalla.";
}

void TstFrmAdmon::loadFailureIsShownWithItsText()
{
    QFETCH(QString, error);
    QFETCH(QString, shown);
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    FakeModule::state().giveForm = false;
    FakeModule::state().error = error;
    // In place before the launch, so the error message is answered by the script instead of
    // waiting for a user.
    ScopedScriptedPrompt prompt;
    prompt->expectMessage(mbOK, shown);
    QVERIFY(!frm.LanzarDemo());
    QCOMPARE(prompt->records().size(), 1);
    QCOMPARE(prompt->last().text, shown);
    QCOMPARE(prompt->last().type, TMsgDlgType::Error);
    QCOMPARE(frm.Pantalla(), nullptr);
    QVERIFY(frm.isVisible());
    // Nothing the failed start left behind serves a later one.
    QCOMPARE(takeToken(), QString());
    QVERIFY(!TRegistry().KeyExists(kClave));
    frm.close();
    // Exactly one unload by the time the window has closed, although the load gave no form: a
    // failed load needs its unload too.
    QCOMPARE(FakeModule::state().unloads, 1);
}

void TstFrmAdmon::wrongPasswordShowsTheServersMessage()
{
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    TLoginData login = LoginData::Demo();
    login.clave += QStringLiteral("-no");
    ScopedScriptedPrompt prompt;
    prompt->expectMessage(mbOK, QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
    QVERIFY(!frm.Lanzar(login));
    QCOMPARE(prompt->last().text, QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
    // The server is asked before the module is loaded, so a refused login doesn't reach load.
    QCOMPARE(FakeModule::state().loads, 0);
    QVERIFY(!TRegistry().KeyExists(kClave));
}

void TstFrmAdmon::terminationRequestClosesTheScreenAndStays()
{
    // A screen that refuses to run while the user works: the host unloads
    // it, and its own window stays for the next login.
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QVERIFY(frm.LanzarDemo());
    const quintptr form = HostChannel::windowIdOf(FakeModule::state().form);
    QVERIFY(HostChannel::send(HostChannel::windowIdOf(&frm), HostMessage::Terminate, form));
    // Not inside the screen's own call: once it is over.
    QCOMPARE(FakeModule::state().unloads, 0);
    // The wait runs the event loop, where the postponed unload happens; deleting the form during
    // the send would remove it while its own code may still be running.
    QTRY_COMPARE(FakeModule::state().unloads, 1);
    QCOMPARE(frm.Pantalla(), nullptr);
    QVERIFY(!frm.ModuloCargado());
    QVERIFY(frm.isVisible());
    QCOMPARE(frm.lastHostMessage(), int(HostMessage::Terminate));
    QVERIFY2(frm.statusBar()->currentMessage().contains(QStringLiteral("no pudo iniciar")),
             qPrintable(frm.statusBar()->currentMessage()));
    // The user logs in again.
    QVERIFY(frm.LanzarDemo());
    QCOMPARE(FakeModule::state().loads, 2);
}

void TstFrmAdmon::sindicatosAsksForTheLogin()
{
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    int asked = 0;
    // Empty stands for a cancelled login. The provider captures it by reference, so the assignment
    // below changes what the next trigger gets.
    std::optional<TLoginData> answer;
    frm.setLoginProvider([&] {
        ++asked;
        return answer;
    });
    QAction *sindicatos = frm.findChild<QAction *>(QStringLiteral("MnuSindicatos"));
    sindicatos->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(FakeModule::state().loads, 0);

    answer = LoginData::Demo();
    sindicatos->trigger();
    QCOMPARE(FakeModule::state().loads, 1);
    QVERIFY(frm.Pantalla());
    // Launching again unloads the screen shown before.
    sindicatos->trigger();
    QCOMPARE(FakeModule::state().loads, 2);
    QCOMPARE(FakeModule::state().unloads, 1);
}

// The menu's own login dialog asks the server while it is open: a wrong
// password is told there, and nothing is loaded until the right one.
void TstFrmAdmon::menuLoginStaysOpenOnAWrongPassword()
{
    TFrmAdmon frm;
    useFake(frm);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    bool driven = false;
    // A failed QVERIFY or QCOMPARE returns only from this lambda, so driven is set last and
    // checked by the test to show that the steps ran to the end.
    const auto drive = [&driven](TFrmLogin *dlg) {
        QVERIFY(dlg);
        const TLoginData demo = LoginData::Demo();
        dlg->setLogin({demo.usuario, demo.clave + QStringLiteral("-no"), demo.empresa, demo.protocolo, QString()});
        dlg->BtnsLogin->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->LblMensaje->text(), QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos"));
        // After the refusal the focus is back on the password, ready to be typed again.
        QCOMPARE(dlg->focusWidget(), static_cast<QWidget *>(dlg->EdtClave));
        QCOMPARE(FakeModule::state().loads, 0);
        dlg->EdtClave->setText(demo.clave);
        dlg->BtnsLogin->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dlg->isVisible());
        driven = true;
    };
    // Queued before the trigger, which blocks in the dialog's modal loop; the timer fires inside
    // that loop.
    QTimer::singleShot(0, &frm, [drive] {
        auto *dlg = qobject_cast<TFrmLogin *>(QApplication::activeModalWidget());
        drive(dlg);
        // After a failed check the dialog may still be open, and without this reject the trigger
        // would not return.
        if (dlg && dlg->isVisible())
            dlg->reject();
    });
    ScopedScriptedPrompt prompt;
    frm.findChild<QAction *>(QStringLiteral("MnuSindicatos"))->trigger();
    QVERIFY(driven);
    // No message box came up: the refusal was told in the dialog itself.
    QCOMPARE(prompt->records().size(), 0);
    QCOMPARE(FakeModule::state().loads, 1);
    QVERIFY(frm.Pantalla());
}

void TstFrmAdmon::salirClosesTheWindow()
{
    TFrmAdmon frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.findChild<QAction *>(QStringLiteral("MnuSalir"))->trigger();
    QVERIFY(!frm.isVisible());
}

// A screen finds the host by its class name and sends it its messages.
void TstFrmAdmon::answersTheScreensMessages_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("status");
    QTest::newRow("launched from the menu") << int(HostMessage::Launched) << "menú";
    QTest::newRow("opened by another screen") << int(HostMessage::Linked) << "otra pantalla";
}

void TstFrmAdmon::answersTheScreensMessages()
{
    QFETCH(int, message);
    QFETCH(QString, status);
    TFrmAdmon frm;
    frm.show();
    // Not shown; it only lends a window id to act as the sender.
    QWidget screen;
    QWidget *host = HostChannel::findWindowByClass(QStringLiteral("TFrmAdmon"));
    QCOMPARE(host, &frm);
    QSignalSpy spy(&frm, &TFrmAdmon::hostMessageReceived);
    // Delivered within the call, so the checks below need no wait.
    QVERIFY(HostChannel::send(HostChannel::windowIdOf(host), message, HostChannel::windowIdOf(&screen)));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(frm.lastHostMessage(), message);
    QCOMPARE(frm.lastHostMessageWindow(), HostChannel::windowIdOf(&screen));
    QVERIFY2(frm.statusBar()->currentMessage().contains(status), qPrintable(frm.statusBar()->currentMessage()));
}

// The tests open real widgets, so they need an application object with a GUI.
QTEST_MAIN(TstFrmAdmon)
#include "tst_frmadmon.moc"
