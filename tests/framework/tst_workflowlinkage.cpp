// The master form's workflow linkage on the demo database (the server core
// in-process): the panel for the record's case or the flow's start, the field
// modes over the application's controls, the file permissions, the fixed
// values, the launch on a workflow task and the new record it starts.
#include "ScriptedPrompt.h"
#include "TempRoot.h"

#include "controls/UZeltaDBgrid.h"
#include "framework/SessionValues.h"
#include "framework/Ugnnorma.h"
#include "platform/Application.h"
#include "platform/SessionParams.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/ServerSettings.h"
#include "companions/LaunchToken.h"
#include "platform/Registry.h"
#include "workflow/UWfPanelInfo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

class TestForm : public TfrmFormaMaestro {
public:
    explicit TestForm(SClientDataSet *main) : m_main(main) { setObjectName(QStringLiteral("FrmPrueba")); }
    void FormCreate(QObject *sender) override
    {
        m_main->SetRemoteServer(&DCOMCnction);
        dtsFrm.SetDataSet(m_main);
        DBQbe1->SetDataset(m_main);
        gStCodModulo = QStringLiteral("ZAzOredo");
        TfrmFormaMaestro::FormCreate(sender);
    }

private:
    SClientDataSet *m_main;
};

void declareFields(SClientDataSet &ds)
{
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
    ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger);
    ds.AddField(QStringLiteral("TIP_ENTI"), TFieldType::ftString, 3);
    ds.AddField(QStringLiteral("RES_CREA"), TFieldType::ftString, 100);
    ds.AddField(QStringLiteral("AUT_FUNC"), TFieldType::ftString, 100);
    ds.AddField(QStringLiteral("CAS_CONT"), TFieldType::ftInteger);
    ds.AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
    ds.AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 8);
    ds.AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
    ds.AddField(QStringLiteral("ACT_ESTA"), TFieldType::ftString, 1);
}

}  // namespace

class TestWorkflowLinkage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void panelSigueElCasoDelRegistro();
    void modosCampo();
    void inicioDelFlujo();
    void lanzamientoRegistroNuevo();
    void lanzamientoRegistroExistente_data();
    void lanzamientoRegistroExistente();
    void casoDependiente();
    void valoresFijosYPrellenado();

private:
    void exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
    }
    QString start(TestForm &form)
    {
        try {
            form.show();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
    std::unique_ptr<TempRoot> m_root;
    QSqlDatabase m_db;
};

void TestWorkflowLinkage::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    // Nothing listens here: the destinations cannot be loaded.
    m_root->write(QStringLiteral("appclient.ini"), "[Workflow]\nTimeoutMs=3000\n");
    m_db = Database::openEmbedded();
    LocalComponent::RegisterServerClasses();
    exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = 'http://127.0.0.1:9/WSWF/Service.asmx' WHERE TIP_SERV = 'W'"));
    exec(QStringLiteral("INSERT INTO WF_NPCAM (COD_FLUJ, COD_PROC, COD_CAMP, MOD_DATO, CAL_VRMT, CAM_VRMT) "
                        "VALUES (1, 1, 'AUT_FUNC', 'E', 'F', 'MT-FIJO')"));
}

void TestWorkflowLinkage::init()
{
    exec(QStringLiteral("UPDATE WF_NFLUJ SET REG_EXIS = 'N'"));
    exec(QStringLiteral("DELETE FROM WF_NTARX"));
    exec(QStringLiteral("DELETE FROM BP_SINDI WHERE RMT_SIND >= 900"));
    TRegistry reg;
    reg.DeleteKey(QStringLiteral("SOFTWARE"));
    LaunchToken::Leave(QString());
    Application().clearTermination();
    ResetFormatSettings();
    ClearSessionValues();
    ServerIdentity::Assign();
    gHAdmon = 0;
    gStProtocolo = QStringLiteral("LOCAL");
    gStUsuario = QStringLiteral("ADMIN");
    gStClave = DemoData::demoPassword();
    gStPerfil = QStringLiteral("1DSSSSSSSSS");
    gStCondicion.clear();
}

void TestWorkflowLinkage::panelSigueElCasoDelRegistro()
{
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QVERIFY(!form.FrameWorkFlow);

    // The demo union's case 1: flow 1 at process 2, without a flow set.
    form.SetCasCont(Variant(1));
    QVERIFY(form.FrameWorkFlow);
    TFrameWorkFlow &p = *form.FrameWorkFlow;
    QVERIFY(p.isVisible());
    QCOMPARE(p.WEdtCodFluj->text(), QStringLiteral("1"));
    QCOMPARE(p.WEdtNomFluj->text(), QStringLiteral("Reconocimiento de Sindicato"));
    QCOMPARE(p.WEdtCodProc->text(), QStringLiteral("2"));
    QCOMPARE(p.WEdtNomProc->text(), QStringLiteral("Revisión Jurídica"));
    QCOMPARE(p.Observaciones, QStringLiteral("Radicados los estatutos y el acta de constitución."));
    QCOMPARE(p.CasCont.toInt(), 1);
    QVERIFY(p.CodFluj.isNull());
    QCOMPARE(form.CodProc().toInt(), 2);
    QCOMPARE(p.CodProc.toInt(), 2);
    QCOMPARE(p.Datasource, &form.dtsFrm);
    QCOMPARE(p.Temporal, &form.CdsTemporal);
    QCOMPARE(p.Usuario, QStringLiteral("ADMIN"));
    // Process 2 has a document type and lets files be seen.
    QVERIFY(p.WBtnVerDocu->isVisibleTo(&p));
    QVERIFY(p.WBtnAdjuntos->isVisibleTo(&p));
    QVERIFY(form.FWFVerFile && form.FWFLecFile && !form.FWFCarFile && !form.FWFEliFile);
    // The service is not reachable: the list is empty and says why.
    QCOMPARE(p.WCBProNext->count(), 0);
    QVERIFY2(p.WCBProNext->toolTip().contains(QStringLiteral("No se pudo comunicar")),
             qPrintable(p.WCBProNext->toolTip()));
    // Under the status bar.
    QVERIFY(p.geometry().top() >= form.PnlStatus->geometry().bottom());

    // A record without flow and without case hides it.
    form.SetCasCont(Variant());
    QVERIFY(!p.isVisible());
    form.SetCasCont(Variant(0));
    QVERIFY(!p.isVisible());
    // A case with no task row: nothing to show.
    form.SetCasCont(Variant(999));
    QVERIFY(!p.isVisible());
}

void TestWorkflowLinkage::modosCampo()
{
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    // Controls of this form and of another window of the application.
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("DBERES_CREA"));
    auto *sinGuion = new QLineEdit(&form);
    sinGuion->setObjectName(QStringLiteral("EdtResCrea"));
    auto *otro = new QLineEdit(&form);
    otro->setObjectName(QStringLiteral("DBEAUT_FUNC"));
    auto *grid = new TZeltaDBgrid(&form);
    grid->setObjectName(QStringLiteral("DBGRES_CREA"));
    QWidget ventana;
    auto *ajeno = new QLineEdit(&ventana);
    ajeno->setObjectName(QStringLiteral("ZPFRES_CREA"));

    form.SetCasCont(Variant(1));  // flow 1, process 2: RES_CREA read-only
    QVERIFY(!edit->isEnabled());
    QVERIFY(!sinGuion->isEnabled());
    QVERIFY(!ajeno->isEnabled());
    QVERIFY(grid->isEnabled());
    QVERIFY(grid->ReadOnly());
    QVERIFY(otro->isEnabled());

    // Process 3: AUT_FUNC editable, RES_CREA back as it was.
    exec(QStringLiteral("UPDATE WF_NTARE SET COD_PROC = 3 WHERE CAS_CONT = 1"));
    otro->setEnabled(false);
    form.SetCasCont(Variant(1));
    QVERIFY(edit->isEnabled());
    QVERIFY(!grid->ReadOnly());
    QVERIFY(otro->isEnabled());
    exec(QStringLiteral("UPDATE WF_NTARE SET COD_PROC = 2 WHERE CAS_CONT = 1"));
    // Leaving for a record without workflow gives the controls back.
    form.SetCasCont(Variant(1));
    QVERIFY(!edit->isEnabled());
    form.SetCasCont(Variant());
    QVERIFY(edit->isEnabled());
    QVERIFY(ajeno->isEnabled());
    QVERIFY(!otro->isEnabled());  // as it was before process 3 enabled it
}

void TestWorkflowLinkage::inicioDelFlujo()
{
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    form.SetCodFluj(Variant(1));
    QVERIFY(!form.FWFRegExis.toBool());
    form.SetCasCont(Variant());
    TFrameWorkFlow &p = *form.FrameWorkFlow;
    QVERIFY(p.isVisible());
    QCOMPARE(p.WEdtCodProc->text(), QStringLiteral("1"));
    QCOMPARE(p.WEdtNomProc->text(), QStringLiteral("Radicación"));
    QCOMPARE(p.CodFluj.toInt(), 1);
    QVERIFY(p.CasCont.isNull());
    QCOMPARE(form.CodProc().toInt(), 1);
    QVERIFY(!p.WBtnVerDocu->isVisibleTo(&p));  // process 1 has no document type
    QVERIFY(p.WBtnAdjuntos->isVisibleTo(&p));

    // On a flow that works on an existing record the case reads as empty.
    exec(QStringLiteral("UPDATE WF_NFLUJ SET REG_EXIS = 'S'"));
    form.SetCodFluj(Variant(1));
    QVERIFY(form.FWFRegExis.toBool());
    form.SetCasCont(Variant(1));
    QVERIFY(form.GetCasCont().isNull());
    QVERIFY(p.ExisteFlujo);
    QCOMPARE(p.WEdtCodProc->text(), QStringLiteral("1"));  // the flow's start, not case 1's task
    form.SetCodFluj(Variant());
    QVERIFY(!form.FWFRegExis.toBool());
}

void TestWorkflowLinkage::lanzamientoRegistroNuevo()
{
    // Flow 1 does not work on an existing record: the cut condition is applied.
    gStCondicion = QStringLiteral("AND|CAS_CONT=0|AND|COD_FLUJ=1|AND|COD_EMPL=345");
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(qry.CommandText().simplified(),
             QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND CAS_CONT=0"));
    QCOMPARE(form.CodFluj().toInt(), 1);
    QCOMPARE(form.FWFCodEmpl.toDouble(), 345.0);
    // Nothing matched and a flow is set: a new record, pre-filled.
    QCOMPARE(qry.State(), dsInsert);
    QCOMPARE(qry.FieldByName("ACT_USUA").AsString(), QStringLiteral("ADMIN"));
    QCOMPARE(qry.FieldByName("CAS_CONT").AsInteger(), 0);
    qry.Cancel();
}

void TestWorkflowLinkage::lanzamientoRegistroExistente_data()
{
    QTest::addColumn<bool>("conValores");
    QTest::addColumn<QString>("condicion");
    QTest::newRow("registration values") << true << " AND COD_EMPL = 345 AND TIP_ENTI = 'SIN'";
    QTest::newRow("no registration values") << false << " AND 1=0";
}

void TestWorkflowLinkage::lanzamientoRegistroExistente()
{
    QFETCH(bool, conValores);
    QFETCH(QString, condicion);
    exec(QStringLiteral("UPDATE WF_NFLUJ SET REG_EXIS = 'S'"));
    if (!conValores)
        exec(QStringLiteral("DELETE FROM WF_NTREG"));
    gStCondicion = QStringLiteral("AND|CAS_CONT=0|AND|COD_FLUJ=1|AND|COD_EMPL=345");
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(qry.CommandText().simplified(), (QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 ") + condicion).simplified());
    QCOMPARE(form.FWFCodEmpl.toDouble(), 345.0);
    // The flow works on an existing record: no new record.
    QCOMPARE(qry.State(), dsBrowse);
    if (!conValores)
        exec(QStringLiteral("INSERT INTO WF_NTREG (COD_FLUJ, COD_PROO, COD_PROD, COD_CAMP, TIP_VALO, VAL_VALO) "
                            "VALUES (1, 1, 2, 'TIP_ENTI', 'E', 'SIN')"));
}

void TestWorkflowLinkage::casoDependiente()
{
    exec(QStringLiteral("INSERT INTO WF_NTARX (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, CAS_DEPE) "
                        "VALUES ('ADMIN', '2024-01-15 08:30:00', 'A', 1, 5)"));
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QCOMPARE(form.CasoDependiente(5), qint64(1));
    QCOMPARE(form.CasoDependiente(6), qint64(0));
    exec(QStringLiteral("UPDATE WF_NFLUJ SET REG_EXIS = 'S'"));
    QCOMPARE(form.CondicionLanzamiento(QStringLiteral("AND|CAS_CONT=5|AND|COD_FLUJ=1")),
             QStringLiteral("AND CAS_CONT=1 AND COD_FLUJ=1"));
    // A case number that is not a number reaches the error handler.
    QVERIFY_THROWS_EXCEPTION(EConvertError, form.CondicionLanzamiento(QStringLiteral("AND|CAS_CONT=X|AND|COD_FLUJ=1")));
    // Without markers the condition is only made applicable.
    QCOMPARE(form.CondicionLanzamiento(QStringLiteral(" AND|RMT_SIND = 1 ")), QStringLiteral("AND RMT_SIND = 1"));
}

void TestWorkflowLinkage::valoresFijosYPrellenado()
{
    // A plain condition that finds records: nothing is started.
    gStCondicion = QStringLiteral("AND|RMT_SIND > 0");
    SClientDataSet qry;
    declareFields(qry);
    TestForm form(&qry);
    QCOMPARE(start(form), QString());
    QVERIFY(!qry.IsEmpty());
    QCOMPARE(qry.State(), dsBrowse);
    // Flow 1 at its start (process 1, with a fixed AUT_FUNC).
    form.SetCodFluj(Variant(1));
    form.SetCodProc(Variant(1));
    form.FWFCodEmpl = Variant(345.0);
    form.IniciarRegistroFlujo(QStringLiteral(" AND UPPER(TIP_ENTI) = 'abc' AND A.RMT_SIND = 5 AND CAS_CONT = 0"));
    QCOMPARE(qry.State(), dsInsert);
    QCOMPARE(qry.FieldByName("TIP_ENTI").AsString(), QStringLiteral("abc"));
    QVERIFY(qry.FieldByName("RMT_SIND").IsNull());  // ten characters with the alias
    QCOMPARE(qry.FieldByName("CAS_CONT").AsInteger(), 0);
    QCOMPARE(qry.FieldByName("AUT_FUNC").AsString(), QStringLiteral("MT-FIJO"));
    QCOMPARE(qry.FieldByName("COD_EMPL").AsFloat(), 345.0);
    qry.Cancel();

    // A record whose case is at process 1 gets the case's fixed values.
    exec(QStringLiteral("UPDATE WF_NTARE SET COD_PROC = 1 WHERE CAS_CONT = 1"));
    form.SetCodFluj(Variant());
    form.SetCasCont(Variant(1));
    qry.Edit();
    qry.FieldByName("AUT_FUNC").SetValue(Variant("otro"));
    form.ValoresFijos();
    QCOMPARE(qry.FieldByName("AUT_FUNC").AsString(), QStringLiteral("MT-FIJO"));
    qry.Cancel();
    exec(QStringLiteral("UPDATE WF_NTARE SET COD_PROC = 2 WHERE CAS_CONT = 1"));
    // A record found by a plain condition and no flow: nothing is started.
    form.IniciarRegistroFlujo(QString());
    QCOMPARE(qry.State(), dsBrowse);
}

QTEST_MAIN(TestWorkflowLinkage)
#include "tst_workflowlinkage.moc"
