// The unions screen on a workflow case: the module loaded on the demo
// database, launched on the demo union, with the workflow service played by
// the spyne peer. The union's case reaches the master form through the data
// module, which shows and fills the panel; "Aplicar" moves the case.
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "WfPeer.h"

#include "framework/SessionValues.h"
#include "module/ModuleLifecycle.h"
#include "module/ModuleObjects.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "unions/DBEditControls.h"
#include "unions/DLLUFORM.h"
#include "unions/UBpSindi.h"
#include "workflow/UWfArchivos.h"
#include "workflow/UWfObserva.h"
#include "workflow/UWfPanelInfo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

// Both tests share one loaded module and one peer. Their order matters: the second moves the case,
// while the first expects it still at "Revisión Jurídica".
class TestWfUnions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void panelOnTheUnionsCase();
    void aplicarMovesTheCase();

private:
    // The form is dereferenced unchecked, so call this only between the module's load and its
    // unload.
    TFrmBpSindi &form() { return *qobject_cast<TFrmBpSindi *>(Module::FrmBpSindi()); }
    // A picture for a look, when ZELTA_SCREENSHOT_DIR names a folder.
    static void grab(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Pending layout and paint events are handled first, so that the picture shows the current
        // state.
        QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    std::unique_ptr<TempRoot> m_root;
    TWfPeer m_peer;
};

// The order counts: the root and its settings come first, then the peer, whose address must be in
// the database before the module is loaded.
void TestWfUnions::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_root->write("appclient.ini", "[Workflow]\nTimeoutMs=10000\n");
    QVERIFY(m_peer.Start());
    {
        QSqlDatabase db = Database::openEmbedded();
        // This is the row that SqlEndpoint reads, with TIP_SERV 'W', so the panel's calls go to
        // the peer.
        ServerSql::run(db, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = '%1' WHERE TIP_SERV = 'W'").arg(m_peer.Url()));
        Database::close(db);
    }
    // These settings belong to the whole process, so they are reset before the load.
    Application().clearTermination();
    ClearSessionValues();
    ResetFormatSettings();
    TLoadArguments a;
    a.protocolo = QStringLiteral("LOCAL");
    a.login = QStringLiteral("host-login");
    a.servidor = QStringLiteral("srv-app");
    a.usuario = QStringLiteral("ADMIN");
    a.clave = DemoData::demoPassword();
    a.perfil = QStringLiteral("1DSSSSSSSSS");
    // The condition narrows the screen to the demo union, whose case the tests expect.
    a.condicion = QStringLiteral("AND|RMT_SIND = %1").arg(DemoData::kUnion);
    a.versionFecha = QStringLiteral("1.0;2024-01-31");
    // A result of zero means that the load failed.
    QVERIFY(Module::Load(a) != 0);
    form().resize(1150, 840);
    QVERIFY(QTest::qWaitForWindowExposed(&form()));
}

void TestWfUnions::cleanupTestCase()
{
    // The module is unloaded while the temporary root it was started with still exists.
    Module::Unload();
    m_root.reset();
}

void TestWfUnions::panelOnTheUnionsCase()
{
    TFrmBpSindi &f = form();
    QVERIFY(f.FrameWorkFlow);
    TFrameWorkFlow &p = *f.FrameWorkFlow;
    QVERIFY(p.isVisible());
    QCOMPARE(p.CasCont.toInt(), 1);
    QCOMPARE(p.WEdtNomFluj->text(), QStringLiteral("Reconocimiento de Sindicato"));
    QCOMPARE(p.WEdtNomProc->text(), QStringLiteral("Revisión Jurídica"));
    QCOMPARE(p.WCBProNext->count(), 2);
    QCOMPARE(p.WCBProNext->itemText(0), QStringLiteral("Enviar a revisión"));
    // Process 2 keeps the resolution read-only.
    QVERIFY(!f.DBERES_CREA->isEnabled());
    p.WCBProNext->setCurrentIndex(0);
    grab(&f, QStringLiteral("unions-workflow-panel"));

    int shown = 0;
    // This stands in for running the dialog modally, which would wait for a user. It counts the
    // dialog, shows it for the pictures and accepts it. It refers to the local counter, so a later
    // test must set its own handler before clicking, as aplicarMovesTheCase does.
    p.EjecutarDialogo = [&](QDialog &d) {
        ++shown;
        d.show();
        if (qobject_cast<TFrmWfObserva *>(&d))
            grab(&d, QStringLiteral("workflow-observaciones"));
        if (auto *a = qobject_cast<TFrmWfArchivos *>(&d)) {
            a->LVFile->setCurrentItem(a->LVFile->topLevelItem(0));
            grab(&d, QStringLiteral("workflow-adjuntos"));
        }
        d.hide();
        return int(QDialog::Accepted);
    };
    p.WBtnVerObs->click();
    p.WBtnAdjuntos->click();
    // The first click brought the count to 1 and the second left it there; once the flow is set to
    // 1, the same button brings it to 2.
    QCOMPARE(shown, 1);  // without a flow set, "Adjuntos" opens nothing
    p.CodFluj = Variant(1);
    p.WBtnAdjuntos->click();
    QCOMPARE(shown, 2);
    p.CodFluj = Variant();
}

void TestWfUnions::aplicarMovesTheCase()
{
    TFrameWorkFlow &p = *form().FrameWorkFlow;
    p.CodFluj = Variant(1);
    p.WCBProNext->setCurrentIndex(0);
    // The observation dialog gets its text before being accepted; other dialogs are accepted
    // untouched.
    p.EjecutarDialogo = [](QDialog &d) {
        if (auto *o = qobject_cast<TFrmWfObserva *>(&d))
            o->MmObserva->setPlainText(QStringLiteral("Aprobado"));
        return int(QDialog::Accepted);
    };
    QStringList errores;
    // An exception raised during the click is reported here, so it is collected and checked
    // afterwards. The handler refers to a local list and has to be removed before the function
    // ends.
    Application().OnException = [&](QObject *, const Exception &e) { errores << e.message(); };
    // The peer has already recorded earlier calls; only those from this index on belong to the
    // click.
    const int before = m_peer.Count();
    p.WBtnAplica->click();
    Application().OnException = nullptr;
    QVERIFY2(errores.isEmpty(), qPrintable(errores.join('\n')));
    QStringList ops;
    const auto all = m_peer.Requests();
    for (int i = before; i < all.size(); ++i)
        ops << all[i].value("op").toString();
    // The order is part of the check: the list of validations and its two functions come before
    // the transition. Then the next processes are read, the validations run again, and the
    // document is generated, looked up and registered.
    QCOMPARE(ops, (QStringList{"getValidacionesQuenda", "validarFuncionString", "validarFuncionString",
                               "setTransicion", "getSiguientesProcesosTarea",
                               "getValidacionesQuenda", "validarFuncionString", "validarFuncionString",
                               "genDocumento", "existsDocumento", "newDocumento"}));
    p.CodFluj = Variant();
}

// Real widgets are shown, so this needs the full application with a window system, unlike a test
// of plain values.
QTEST_MAIN(TestWfUnions)
#include "tst_wfunions.moc"
