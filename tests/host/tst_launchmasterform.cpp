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
#include "server/Database.h"
#include "module/ModuleObjects.h"
#include "module/VOdOvidu.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/SessionParams.h"
#include "platform/gui/HostChannel.h"

#include "data/USClientDataSet.h"

#include <QAction>
#include <QSqlQuery>
#include <QStatusBar>
#include <QtTest>

namespace {

// The data module: it holds the screen's main dataset.
class TestDataModule : public QObject {
public:
    // The dataset is described in code: main table, provider, query and the three fields declared
    // by hand. The rows come later, through the remote server that the screen attaches in
    // FormCreate.
    TestDataModule()
    {
        setObjectName(QStringLiteral("DtmBpSindi"));
        qry.SetName(QStringLiteral("QryBpSindi"));
        qry.SetSMainTable(QStringLiteral("BP_SINDI"));
        qry.SetProviderName(QStringLiteral("DtsPBpSindi"));
        qry.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
        qry.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
        qry.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger);
        qry.AddField(QStringLiteral("CIU_SIND"), TFieldType::ftString, 50);
    }
    SClientDataSet qry;
};

// Points to the data module of the latest launch without owning it. It is valid only while that
// module is loaded, so the tests copy what they need before an unload.
TestDataModule *dataModule = nullptr;

// The screen: a master form on the data module's dataset.
class TestScreen : public TfrmFormaMaestro {
public:
    TestScreen() { setObjectName(QStringLiteral("FrmBpSindi")); }
    // The server connection, dataset, module code and title are set before the base FormCreate, so
    // that the start-up there finds them in place. The module code is the name under which the
    // handshake key is looked for.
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

// Fills the host's table of entry points with functions linked into this program. A test hands it
// over with setExportsProvider before the launch, so the host has no library to load.
TModuleExports linkedEntries()
{
    TModuleExports e;
    e.ZOpLoadDllW = ::ZOpLoadDllW;
    e.ZOpUnLoadDll = ::ZOpUnLoadDll;
    e.CambiarTamanoW = ::CambiarTamanoW;
    return e;
}

} // namespace

// Follows a launch from end to end: LanzarDemo logs in and calls the entry points, the factories
// make the data module and the screen, and the screen reports back to the host. The factories and
// the database under m_root are shared by all the tests, while each one has its own host window.
// The second test leaves the database as it found it for the next row.
class TstLaunchMasterForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { ResetModuleFactories(); }
    void demoLaunchShowsTheScreenInsideTheHost();
    void recordBeingEditedIsAskedFor_data();
    void recordBeingEditedIsAskedFor();

private:
    TempRoot m_root;
};

// The factories are registered once, and each launch calls them for a new data module and a new
// screen. cleanupTestCase removes them again.
void TstLaunchMasterForm::initTestCase()
{
    TModuleFactories f;
    f.DataModule = [] {
        auto dm = std::make_unique<TestDataModule>();
        // The plain pointer is taken before the move, which leaves dm empty.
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
    // The provider has to be in place before LanzarDemo, which asks for the entry points.
    frm.setExportsProvider(linkedEntries);
    frm.resize(1200, 760);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QList<QPair<int, quintptr>> messages;
    // Connected before the launch, because the message arrives while LanzarDemo is still running.
    connect(&frm, &TFrmAdmon::hostMessageReceived, this,
            [&messages](int m, quintptr w) { messages.append({m, w}); });

    QVERIFY(frm.LanzarDemo());
    auto *screen = qobject_cast<TfrmFormaMaestro *>(frm.Pantalla());
    QVERIFY(screen);
    QVERIFY(!Application().Terminated());
    // The handshake: the screen found the host's number and told the host.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].first, int(HostMessage::Launched));
    // The message carries the window id of the very screen the host now shows.
    QCOMPARE(messages[0].second, HostChannel::windowIdOf(screen));
    // The handshake key is gone once the launch is over, so its number cannot serve a second
    // start.
    QVERIFY(!TRegistry().KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo")));
    // The server's profile replaced the host's (without its number).
    QCOMPARE(gStPerfil, QStringLiteral("1DSSSSSSSSS"));
    QCOMPARE(screen->cmbEmpresa->count(), 2);

    // Embedded, and limited to the host's area.
    QCOMPARE(screen->parentWidget(), frm.PnlModulo());
    QVERIFY(screen->isVisible());
    // The limits are the panel's size less 18 in height and 2 in width. The height is waited for,
    // since the layout settles through the event loop; the width is compared after it.
    QTRY_COMPARE(screen->maximumHeight(), frm.PnlModulo()->height() - 18);
    QCOMPARE(screen->maximumWidth(), frm.PnlModulo()->width() - 2);
    // A smaller host window must shrink the limits too, which shows they are not set just once at
    // launch.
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

void TstLaunchMasterForm::recordBeingEditedIsAskedFor_data()
{
    QTest::addColumn<bool>("closing");   // the host closes; else the menu opens the screen again
    QTest::addColumn<int>("answer");
    QTest::newRow("reopen, save") << false << int(mbYes);
    QTest::newRow("reopen, discard") << false << int(mbNo);
    QTest::newRow("reopen, go back") << false << int(mbCancel);
    QTest::newRow("close, save") << true << int(mbYes);
    QTest::newRow("close, discard") << true << int(mbNo);
    QTest::newRow("close, go back") << true << int(mbCancel);
}

void TstLaunchMasterForm::recordBeingEditedIsAskedFor()
{
    QFETCH(bool, closing);
    QFETCH(int, answer);
    TFrmAdmon frm;
    frm.setExportsProvider(linkedEntries);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QVERIFY(frm.LanzarDemo());
    auto *screen = qobject_cast<TfrmFormaMaestro *>(frm.Pantalla());
    QVERIFY(screen);
    // The query with no condition brings the rows in; the edit below needs a current record.
    screen->DBQbe1->Kquery(QString());
    SClientDataSet &qry = dataModule->qry;
    QVERIFY(qry.RecordCount() > 0);
    // The old city and the record's number are read now, because the dataset is gone once the
    // module is unloaded. They serve to check the table and to put it back.
    const QString before = qry.FieldByName(QStringLiteral("CIU_SIND")).AsString();
    const int union_ = qry.FieldByName(QStringLiteral("RMT_SIND")).AsInteger();
    qry.Edit();
    qry.FieldByName(QStringLiteral("CIU_SIND")).SetAsString(QStringLiteral("Sogamoso"));

    int logins = 0;
    // Replaced after the first launch, this provider counts its calls and returns no login, as a
    // user who gives up would. A reopening therefore gets as far as the login and stops without a
    // second screen.
    frm.setLoginProvider([&logins]() -> std::optional<TLoginData> {
        ++logins;
        return std::nullopt;
    });
    QPointer<QWidget> guard = screen;
    {
        ScopedScriptedPrompt prompt;
        prompt->expectQuestion(TMsgDlgBtn(answer), QStringLiteral("¿Desea guardar los cambios del registro?"));
        // Closing the host and choosing the menu entry again both have to lead to the same
        // question.
        if (closing)
            frm.close();
        else
            frm.findChild<QAction *>(QStringLiteral("MnuSindicatos"))->trigger();
        // One question and no more, with all three answers on offer.
        QCOMPARE(prompt->records().size(), 1);
        QCOMPARE(prompt->last().buttons, TMsgDlgButtons(mbYes | mbNo | mbCancel));
    }
    if (answer == mbCancel) {
        // Back to the record: the host and the screen as they were.
        QVERIFY(frm.isVisible());
        QCOMPARE(logins, 0);
        QCOMPARE(frm.Pantalla(), screen);
        QCOMPARE(qry.State(), dsEdit);
        QCOMPARE(qry.FieldByName(QStringLiteral("CIU_SIND")).AsString(), QStringLiteral("Sogamoso"));
        // The edit is dropped before the module is closed, so that CerrarModulo finds no changes
        // to ask about; the scripted prompt is already gone.
        qry.Cancel();
        frm.CerrarModulo();
        return;
    }
    // Saving and discarding both unload the screen. After that the host stays visible only when
    // the menu was used, and only then is a login asked for, once.
    QVERIFY(!guard);
    QVERIFY(!frm.ModuloCargado());
    QCOMPARE(frm.isVisible(), !closing);
    QCOMPARE(logins, closing ? 0 : 1);
    // The table is read over a connection of its own, so the check sees what was really stored and
    // not what the dataset held.
    QSqlDatabase db = Database::openEmbedded();
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT CIU_SIND FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(union_)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), answer == mbYes ? QStringLiteral("Sogamoso") : before);
    // The old city is written back after a save. Otherwise the next row would read "Sogamoso" as
    // its starting value, and a discard could not be told from a save.
    if (answer == mbYes) {
        QVERIFY(q.exec(QStringLiteral("UPDATE BP_SINDI SET CIU_SIND = '%1' WHERE COD_EMPR = 1 AND RMT_SIND = %2")
                           .arg(before)
                           .arg(union_)));
    }
    // finish() releases the statement before its connection is closed.
    q.finish();
    Database::close(db);
}

QTEST_MAIN(TstLaunchMasterForm)
#include "tst_launchmasterform.moc"
