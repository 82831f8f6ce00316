// The whole launch in one process: the host's menu entry through the module's
// own entry points (linked in, not loaded), a master form as the screen, the
// local server component on the embedded demo database. What the host leaves
// (token, handshake key, profile) must be what the screen's start-up accepts.
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "controls/ZsCmCod.h"
#include "notes/ZNotas.h"
#include "framework/Ugnnorma.h"
#include "qbe/ZDBQBE.h"
#include "host/FrmAdmon.h"
#include "module/ModuleObjects.h"
#include "module/VOdOvidu.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/gui/HostChannel.h"

#include "data/USClientDataSet.h"

#include <QStatusBar>
#include <QtTest>

namespace {

// The data module: it holds the screen's main dataset.
class TestDataModule : public QObject {
public:
    TestDataModule()
    {
        setObjectName(QStringLiteral("DtmBpSindi"));
        qry.SetName(QStringLiteral("QryBpSindi"));
        qry.SetProviderName(QStringLiteral("DtsPBpSindi"));
        qry.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
        qry.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
        qry.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger);
        qry.AddField(QStringLiteral("CIU_SIND"), TFieldType::ftString, 50);
    }
    SClientDataSet qry;
};

TestDataModule *dataModule = nullptr;

// The screen: a master form on the data module's dataset.
class TestScreen : public TfrmFormaMaestro {
public:
    TestScreen() { setObjectName(QStringLiteral("FrmBpSindi")); }
    void FormCreate(QObject *sender) override
    {
        dataModule->qry.SetRemoteServer(&DCOMCnction);
        dtsFrm.SetDataSet(&dataModule->qry);
        DBQbe1->SetDataset(&dataModule->qry);
        gStCodModulo = QStringLiteral("ZAzOredo");
        NotasZelta->TituloForma = QStringLiteral("Sindicatos");
        TfrmFormaMaestro::FormCreate(sender);
    }
};

TModuleExports linkedEntries()
{
    TModuleExports e;
    e.ZOpLoadDllW = ::ZOpLoadDllW;
    e.ZOpUnLoadDll = ::ZOpUnLoadDll;
    e.CambiarTamanoW = ::CambiarTamanoW;
    return e;
}

} // namespace

class TstLaunchMasterForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { ResetModuleFactories(); }
    void demoLaunchShowsTheScreenInsideTheHost();

private:
    TempRoot m_root;
};

void TstLaunchMasterForm::initTestCase()
{
    TModuleFactories f;
    f.DataModule = [] {
        auto dm = std::make_unique<TestDataModule>();
        dataModule = dm.get();
        return std::unique_ptr<QObject>(std::move(dm));
    };
    f.UnionsForm = [] {
        auto form = std::make_unique<TestScreen>();
        form->show();
        return std::unique_ptr<QWidget>(std::move(form));
    };
    SetModuleFactories(std::move(f));
    Application().Title = QStringLiteral("Zelta Sindicatos");
}

void TstLaunchMasterForm::demoLaunchShowsTheScreenInsideTheHost()
{
    // The screen's start-up must not ask or tell the user anything.
    ScopedScriptedPrompt prompt;
    TFrmAdmon frm;
    frm.setExportsProvider(linkedEntries);
    frm.resize(1200, 760);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QList<QPair<int, quintptr>> messages;
    connect(&frm, &TFrmAdmon::hostMessageReceived, this,
            [&messages](int m, quintptr w) { messages.append({m, w}); });

    QVERIFY(frm.LanzarDemo());
    auto *screen = qobject_cast<TfrmFormaMaestro *>(frm.Pantalla());
    QVERIFY(screen);
    QVERIFY(!Application().Terminated());
    // The handshake: the screen found the host's number and told the host.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].first, int(HostMessage::Launched));
    QCOMPARE(messages[0].second, HostChannel::windowIdOf(screen));
    QVERIFY(!TRegistry().KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo")));
    // The server's profile replaced the host's (without its number).
    QCOMPARE(gStPerfil, QStringLiteral("1DSSSSSSSSS"));
    QCOMPARE(screen->cmbEmpresa->count(), 2);

    // Embedded, and limited to the host's area.
    QCOMPARE(screen->parentWidget(), frm.PnlModulo());
    QVERIFY(screen->isVisible());
    QTRY_COMPARE(screen->maximumHeight(), frm.PnlModulo()->height() - 18);
    QCOMPARE(screen->maximumWidth(), frm.PnlModulo()->width() - 2);
    frm.resize(1000, 700);
    QTRY_COMPARE(screen->maximumHeight(), frm.PnlModulo()->height() - 18);
    QCOMPARE(screen->maximumWidth(), frm.PnlModulo()->width() - 2);

    // Closing the host unloads the screen.
    QPointer<QWidget> guard = screen;
    frm.close();
    QVERIFY(!guard);
    QVERIFY(!frm.ModuloCargado());
    QVERIFY(prompt->verifyConsumed());
}

QTEST_MAIN(TstLaunchMasterForm)
#include "tst_launchmasterform.moc"
