// The host's main window: its menu, the unions entry, and the screens' messages.
#include "ScriptedPrompt.h"
#include "host/FrmAdmon.h"
#include "platform/gui/HostChannel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

class TstFrmAdmon : public QObject {
    Q_OBJECT
private slots:
    void windowAndMenu();
    void sindicatosSaysTheModuleIsMissing();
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
    QCOMPARE(salir->text(), QStringLiteral("&Salir"));
    QVERIFY(menu->actions().contains(salir));
}

void TstFrmAdmon::sindicatosSaysTheModuleIsMissing()
{
    TFrmAdmon frm;
    frm.show();
    ScopedScriptedPrompt prompt;
    prompt->expectMessage(mbOK, QStringLiteral("Sindicatos"));
    frm.findChild<QAction *>(QStringLiteral("MnuSindicatos"))->trigger();
    QCOMPARE(prompt->records().size(), 1);
    QCOMPARE(prompt->last().type, TMsgDlgType::Information);
    QVERIFY(frm.isVisible());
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
    QWidget screen;
    QWidget *host = HostChannel::findWindowByClass(QStringLiteral("TFrmAdmon"));
    QCOMPARE(host, &frm);
    QSignalSpy spy(&frm, &TFrmAdmon::hostMessageReceived);
    QVERIFY(HostChannel::send(HostChannel::windowIdOf(host), message, HostChannel::windowIdOf(&screen)));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(frm.lastHostMessage(), message);
    QCOMPARE(frm.lastHostMessageWindow(), HostChannel::windowIdOf(&screen));
    QVERIFY2(frm.statusBar()->currentMessage().contains(status), qPrintable(frm.statusBar()->currentMessage()));
}

QTEST_MAIN(TstFrmAdmon)
#include "tst_frmadmon.moc"
