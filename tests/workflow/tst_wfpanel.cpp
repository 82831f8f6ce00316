// The workflow panel and its dialogs on the demo database (the application
// server in-process on SQLite) with the workflow service played by the spyne
// peer: the destinations, every path of "Aplicar" with its messages, the
// validations and their parameters, the document, observations and
// attachments.
#include "data/DBClient.h"
#include "data/DataSource.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "platform/gui/Shell.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/ServerSql.h"
#include "server/WfToken.h"
#include "server/workflow/WfHttpService.h"
#include "workflow/UWfArchivos.h"
#include "workflow/UWfObserva.h"
#include "workflow/UWfPanelInfo.h"
#include "workflow/wfservice.h"

#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "WfPeer.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

// Presses the panel's buttons with real datasets over an in-process application server, while a
// scripted peer answers the workflow calls and records them. A typical test sets the peer's
// answers, fills the panel with abrir(), presses a button and compares the recorded requests, the
// messages and the rows. The database, the server and the peer last for the whole run, so a row
// changed by one test is seen by the next; the panel, its datasets and the prompt are built anew
// for each. Dialogs go through a hook, so none waits for a user.
class TestWfPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void destinosYDireccion();
    void sinDestino();
    void primeraTarea();
    void transicion();
    void transicionCancelada();
    void destinoA();
    void registroAnteriorSinCaso();
    void registroAnteriorEncadena();
    void validacionFallida_data();
    void validacionFallida();
    void validacionesVacias();
    void verDocumento();
    void adjuntos();
    void verObservacion();
    void archivosCargarDatos_data();
    void archivosCargarDatos();

private:
    // Uses a connection other than the server's to the same file, so it shows what the server has
    // really stored. No row gives an invalid value.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0) : QVariant();
    }
    void exec(const QString &sql) { ServerSql::run(m_check, sql); }
    // The JSON is keyed by operation. An operation it does not name keeps the peer's usual answer,
    // so a test scripts only what it needs to change.
    void answers(const QByteArray &json) { m_peer.SetAnswers(json); }
    // The peer's requests of one operation since the test began.
    QList<QJsonObject> calls(const QString &op) const
    {
        QList<QJsonObject> out;
        const auto all = m_peer.Requests();
        // Starts at the count taken in init(), which leaves out earlier tests. Within one test the
        // requests add up: after two presses of "Aplicar" the list holds those of both.
        for (int i = m_before; i < all.size(); ++i)
            if (all[i].value("op").toString() == op)
                out << all[i];
        return out;
    }
    static QJsonValue arg(const QJsonObject &call, const char *name)
    {
        // An argument is recorded as an array, and its value is the element at index 1.
        return call.value("values").toObject().value(QLatin1String(name)).toArray().at(1);
    }
    // The panel on union `rmt` as the master form fills it.
    void abrir(int rmt, const QString &codProc = QStringLiteral("2"))
    {
        // The dataset is closed first, so that the new command text is what Open() runs.
        m_record->Close();
        m_record->SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(rmt));
        m_record->Open();
        // Read only after Open(). It stays null for a union without a case, and the panel must
        // cope with that.
        const Variant caso = m_record->FieldByName("CAS_CONT").Value();
        m_panel->CasCont = caso;
        m_panel->CodFluj = Variant(1);
        m_panel->CodProc = Variant(codProc.toInt());
        m_panel->WEdtCodFluj->setText("1");
        m_panel->WEdtCodProc->setText(codProc);
        // Comes last because it asks the service for the destinations with the values just set. It
        // is also why every test that uses abrir() has one request recorded before it presses
        // anything.
        m_panel->WFCargarProcesos(1);
    }
    // Presses "Aplicar" as the user does; the error, if any, is returned.
    QString aplicar()
    {
        QString error;
        Application().OnException = [&](QObject *, const Exception &e) { error = e.message(); };
        m_panel->WBtnAplica->click();
        Application().OnException = nullptr;
        return error;
    }

    std::unique_ptr<TempRoot> m_root;
    TWfPeer m_peer;
    QSqlDatabase m_check;
    std::unique_ptr<AppServerCore> m_server;
    std::unique_ptr<TDirectServer> m_remote;
    std::unique_ptr<TClientDataSet> m_record;
    std::unique_ptr<TClientDataSet> m_temporal;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TFrameWorkFlow> m_panel;
    std::unique_ptr<ScopedScriptedPrompt> m_prompt;
    // How many requests the peer had received when the current test began; calls() skips that
    // many.
    int m_before = 0;
    // What the observations dialog answers: its text and its result.
    QString m_obs;
    int m_obsResult = QDialog::Accepted;
    // Only the number of entries is looked at, to tell how many dialogs a press brought up.
    QList<QDialog *> m_dialogs;
    // The addresses the panel asked the shell to open, in order.
    QStringList m_opened;
    int m_nueva = 0;  // a union without a case
};

// Prepares what all the tests share. The peer starts first because its address, with a port known
// only then, is written into the database below.
void TestWfPanel::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_root->write("appclient.ini", "[Workflow]\nTimeoutMs=10000\n");
    QVERIFY(m_peer.Start());
    // The same file is opened twice: this connection is for the test's own reads and changes, the
    // next one is handed to the server.
    m_check = Database::openEmbedded(m_root->file("zdblocal/zelta.db"));
    m_server = std::make_unique<AppServerCore>(Database::openEmbedded(m_root->file("zdblocal/zelta.db")));
    VariantArray args{Variant(VariantArray{QStringLiteral("login"), QStringLiteral("ADMIN"), DemoData::demoPassword(),
                                           QStringLiteral("D"), 1, QString::fromLatin1(DemoData::kModule),
                                           QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                      Variant(), Variant()};
    // The datasets work through this server, so the tests need the login to have succeeded, which
    // is a result of 0.
    QCOMPARE(m_server->Call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
    m_remote = std::make_unique<TDirectServer>(m_server.get());
    exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = '%1' WHERE COD_EMPR = 1 AND TIP_SERV = 'W'").arg(m_peer.Url()));
    // 4321 is the employee number the tests expect in the requests sent for this user.
    exec("UPDATE GN_USUAR SET COD_EMPL = 4321 WHERE COD_USUA = 'ADMIN'");
    // CAS_CONT is left out and so stays null: this is the record that has not entered the workflow
    // yet.
    exec("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, COD_ENTI, RES_CREA) "
         "VALUES ('ADMIN', '2024-01-15 08:30:00', 'A', 1, 50, 'SIN', 1, 'Res. 9')");
    m_nueva = 50;
    Application().Tag = 1;
    // Replaces the system's opener, so addresses are noted and no program is started. Returning
    // true reports the opening as done.
    Shell::setOpener([this](const QUrl &u) {
        m_opened << u.toString();
        return true;
    });
}

// Builds the chain from the datasets to the panel, which receives plain pointers to the source and
// to the temporary dataset and does not own them.
void TestWfPanel::init()
{
    // Drops the answers scripted by the previous test.
    answers("{}");
    m_record = std::make_unique<TClientDataSet>();
    m_record->SetRemoteServer(m_remote.get());
    m_record->SetProviderName("DtsPBpSindi");
    m_temporal = std::make_unique<TClientDataSet>();
    m_temporal->SetRemoteServer(m_remote.get());
    m_temporal->SetProviderName("DtsPTemporal");
    m_source = std::make_unique<TDataSource>(m_record.get());
    m_panel = std::make_unique<TFrameWorkFlow>();
    m_panel->Datasource = m_source.get();
    m_panel->Connection = m_remote.get();
    m_panel->Temporal = m_temporal.get();
    m_panel->Usuario = "ADMIN";
    m_panel->Titulo = "Sindicatos";
    m_obs = "Listo para revisión";
    m_obsResult = QDialog::Accepted;
    m_dialogs.clear();
    // Takes the place of running the dialog modally. It fills in the text only where the user
    // could write, and its return value is what the panel takes as the dialog's result.
    m_panel->EjecutarDialogo = [this](QDialog &d) {
        m_dialogs << &d;
        if (auto *o = qobject_cast<TFrmWfObserva *>(&d)) {
            if (!o->MmObserva->isReadOnly())
                o->MmObserva->setPlainText(m_obs);
            return m_obsResult;
        }
        return int(QDialog::Accepted);
    };
    m_prompt = std::make_unique<ScopedScriptedPrompt>();
    // Taken at the end of the preparation, so only requests made by the test itself are counted.
    m_before = m_peer.Count();
}

// Goes from the user to the used: the panel before the source it points to, and the source before
// the record it was built on.
void TestWfPanel::cleanup()
{
    m_prompt.reset();
    m_panel.reset();
    m_source.reset();
    m_record.reset();
    m_temporal.reset();
}

// Opening the panel must find the service's address, fill the list and send the right identity
// with the request.
void TestWfPanel::destinosYDireccion()
{
    abrir(1);
    QCOMPARE(m_panel->UrlWebService, m_peer.Url());
    QCOMPARE(m_panel->WCBProNext->count(), 2);
    QCOMPARE(m_panel->WCBProNext->itemText(0), QStringLiteral("Enviar a revisión"));
    // Runs parallel to the list: the entry at an index holds the process and the state of the item
    // at that index. Item 0, "2_1", is later sent as process 2 and state 1.
    QCOMPARE(m_panel->FWFProcEsta, (QStringList{"2_1", "A_0"}));
    // Nothing is chosen beforehand, so "Aplicar" needs a choice by the user; sinDestino() relies
    // on this.
    QCOMPARE(m_panel->WCBProNext->currentIndex(), -1);
    const auto c = calls("getSiguientesProcesosTarea");
    QCOMPARE(c.size(), 1);
    QCOMPARE(arg(c[0], "CodEmpr").toInt(), 1);
    QCOMPARE(arg(c[0], "CodEmplUsuario").toDouble(), 4321.0);
    QCOMPARE(arg(c[0], "CasCont").toInt(), 1);
    QCOMPARE(arg(c[0], "CodFluj").toInt(), 1);
    // Sent as 0 although abrir() gave the panel process 2.
    QCOMPARE(arg(c[0], "CodProc").toInt(), 0);

    // A user without an employee number of his own: the panel's Empleado, else 0.
    exec("UPDATE GN_USUAR SET COD_EMPL = NULL WHERE COD_USUA = 'ADMIN'");
    // With no number in the user's row, the panel's own 77 is sent; once that is cleared too, 0 is
    // sent.
    m_panel->Empleado = Variant(77.0);
    m_panel->WFCargarProcesos(1);
    QCOMPARE(arg(calls("getSiguientesProcesosTarea").last(), "CodEmplUsuario").toDouble(), 77.0);
    m_panel->Empleado = Variant();
    m_panel->WFCargarProcesos(1);
    QCOMPARE(arg(calls("getSiguientesProcesosTarea").last(), "CodEmplUsuario").toDouble(), 0.0);
    // The database outlives the test and later ones expect 4321, so the number is put back.
    exec("UPDATE GN_USUAR SET COD_EMPL = 4321 WHERE COD_USUA = 'ADMIN'");
}

void TestWfPanel::sinDestino()
{
    abrir(1);
    // Counted after abrir(), whose own request for the destinations must not be taken for one made
    // by the button.
    const int before = m_peer.Count();
    QCOMPARE(aplicar(), QStringLiteral("No Ha Seleccionado Un Destino Para La Tarea"));
    QCOMPARE(m_peer.Count(), before);
    QCOMPARE(m_record->FieldByName("CAS_CONT").AsInteger(), 1);
    // The refusal comes before anything is touched: no request, no new case number, and the record
    // is not left in edit mode.
    QCOMPARE(m_record->State(), dsBrowse);
}

// Follows a record from having no case to having one. It needs union 50 as initTestCase() left it,
// because the press stores a case number in that row for good.
void TestWfPanel::primeraTarea()
{
    // The flow's start: the service answers the initial transition for case 0.
    answers(R"({"getSiguientesProcesosTarea": "2|1|1|Enviar a revisión"})");
    abrir(m_nueva);
    // The record's null goes to the service as 0, while the field itself stays null.
    QCOMPARE(arg(calls("getSiguientesProcesosTarea")[0], "CasCont").toInt(), 0);
    QVERIFY(m_record->FieldByName("CAS_CONT").IsNull());
    // The new case takes the stored counter plus one, so it is worked out before the press. With 7
    // stored, the case would be 8.
    const int siguiente = scalar("SELECT VAL_CORM FROM GN_CORMT WHERE COD_EMPR = 0 AND NOM_TABL = 'WF_NTARE'").toInt() + 1;
    // The message announced next appears during the press, so the prompt must know of it
    // beforehand.
    m_panel->WCBProNext->setCurrentIndex(0);
    (*m_prompt)->expectMessage(mbOK, "Su tarea ha sido registrada");
    QCOMPARE(aplicar(), QString());
    QCOMPARE((*m_prompt)->last().caption, QStringLiteral("Sindicatos"));
    QCOMPARE((*m_prompt)->last().type, TMsgDlgType::Information);

    // The new case number went into the record, which was posted.
    QCOMPARE(m_panel->FWFNewCasCont.toInt(), siguiente);
    QCOMPARE(m_record->State(), dsBrowse);
    QCOMPARE(m_record->FieldByName("CAS_CONT").AsInteger(), siguiente);
    // The number must be the same in the panel, in the posted record and in the request: a
    // difference would leave the record tied to another case.
    QCOMPARE(m_panel->CasCont.toInt(), siguiente);
    const auto t = calls("newTarea");
    QCOMPARE(t.size(), 1);
    QCOMPARE(arg(t[0], "CasCont").toInt(), siguiente);
    QCOMPARE(arg(t[0], "CodEmplTransicion").toDouble(), 4321.0);
    QCOMPARE(arg(t[0], "CodFluj").toInt(), 1);
    // Process 2 and state 1 are the parts of the chosen entry, "2_1".
    QCOMPARE(arg(t[0], "CodProd").toInt(), 2);
    QCOMPARE(arg(t[0], "CodEsta").toInt(), 1);
    QCOMPARE(arg(t[0], "Observaciones").toString(), m_obs);
    QCOMPARE(arg(t[0], "CodEmpr").toInt(), 1);
    QCOMPARE(arg(t[0], "CodEmpl").toDouble(), 0.0);
    QCOMPARE(arg(t[0], "NroCont").toString(), QString());
    // Validations before and after, then the document of the case.
    const auto v = calls("getValidacionesQuenda");
    // The service is asked for validations twice in one press, first with "B" and then with "A".
    QCOMPARE(v.size(), 2);
    QCOMPARE(arg(v[0], "pEvento").toString(), QStringLiteral("B"));
    QCOMPARE(arg(v[1], "pEvento").toString(), QStringLiteral("A"));
    QCOMPARE(calls("validarFuncionString").size(), 4);
    QCOMPARE(calls("genDocumento").size(), 1);
    // The document is asked for under the new number and not under the 0 used when the panel was
    // opened.
    QCOMPARE(arg(calls("existsDocumento")[0], "CasCont").toInt(), siguiente);
    QCOMPARE(arg(calls("newDocumento")[0], "CasCont").toInt(), siguiente);
    // Aplicar stays off on a main panel.
    QVERIFY(!m_panel->WBtnAplica->isEnabled());
    QVERIFY(m_panel->AplicarBloqueado());
    // One press brings up one dialog, the request for observations.
    QCOMPARE(m_dialogs.size(), 1);
}

// A record that already has a case is moved with setTransicion, and newTarea is not called.
void TestWfPanel::transicion()
{
    abrir(1);
    m_panel->WCBProNext->setCurrentIndex(0);
    QCOMPARE(aplicar(), QString());
    const auto t = calls("setTransicion");
    QCOMPARE(t.size(), 1);
    QCOMPARE(arg(t[0], "CasCont").toInt(), 1);
    QCOMPARE(arg(t[0], "CodProd").toInt(), 2);
    QCOMPARE(arg(t[0], "CodEsta").toInt(), 1);
    QCOMPARE(arg(t[0], "Observaciones").toString(), m_obs);
    QCOMPARE(calls("newTarea").size(), 0);
    QCOMPARE(calls("getSiguientesProcesosTarea").size(), 2);  // loaded, then reloaded
    QVERIFY(m_panel->WBtnAplica->isEnabled());
    // The document exists already: no new one.
    answers(R"({"existsDocumento": true})");
    // The reload after the first press rebuilt the list, so the destination is chosen again before
    // the second.
    m_panel->WCBProNext->setCurrentIndex(0);
    QCOMPARE(aplicar(), QString());
    // The one call dates from the first press; the second found the document and added none.
    QCOMPARE(calls("newDocumento").size(), 1);
}

void TestWfPanel::transicionCancelada()
{
    abrir(1);
    m_panel->WCBProNext->setCurrentIndex(0);
    // The user drops the observations dialog. The panel must then send no transition, and it does
    // so silently, without an error.
    m_obsResult = QDialog::Rejected;
    QCOMPARE(aplicar(), QString());
    QCOMPARE(calls("setTransicion").size(), 0);
}

// The second destination is "A_0", with a letter where a process number would be. It is sent as
// process 0 and state 0, with no validations and no document generated.
void TestWfPanel::destinoA()
{
    abrir(1);
    m_panel->WCBProNext->setCurrentIndex(1);
    QCOMPARE(aplicar(), QString());
    const auto t = calls("setTransicion");
    QCOMPARE(t.size(), 1);
    QCOMPARE(arg(t[0], "CodProd").toInt(), 0);
    QCOMPARE(arg(t[0], "CodEsta").toInt(), 0);
    QCOMPARE(calls("getValidacionesQuenda").size(), 0);
    QCOMPARE(calls("genDocumento").size(), 0);
}

// With ExisteFlujo set, a new case has to hang from the case of the record on screen; here that
// record has none, so the press must fail.
void TestWfPanel::registroAnteriorSinCaso()
{
    answers(R"({"getSiguientesProcesosTarea": "2|1|1|Enviar a revisión"})");
    abrir(m_nueva);
    // The row may hold the number stored by primeraTarea(), so it is cleared here.
    exec("UPDATE BP_SINDI SET CAS_CONT = NULL WHERE RMT_SIND = 50");
    m_panel->ExisteFlujo = true;
    const int antes = scalar("SELECT VAL_CORM FROM GN_CORMT WHERE COD_EMPR = 0 AND NOM_TABL = 'WF_NTARE'").toInt();
    m_panel->WCBProNext->setCurrentIndex(0);
    // The dataset still has the row as it was read by abrir(); reopening it brings in the null
    // just written.
    m_record->Close();
    m_record->Open();
    QVERIFY(m_record->FieldByName("CAS_CONT").IsNull());
    QCOMPARE(aplicar(), QStringLiteral("El Flujo Seleccionado es de Registro Anterior, pero el Registro Anterior No "
                                       "Posee Secuencial de WorkFlow"));
    // The number was drawn before the check.
    QCOMPARE(scalar("SELECT VAL_CORM FROM GN_CORMT WHERE COD_EMPR = 0 AND NOM_TABL = 'WF_NTARE'").toInt(), antes + 1);
    // The error must come before the service is told of a new task.
    QCOMPARE(calls("newTarea").size(), 0);
}

// The opposite of the previous test: the record has case 1, so a new case is made and linked to
// it.
void TestWfPanel::registroAnteriorEncadena()
{
    answers(R"({"getSiguientesProcesosTarea": "2|1|1|Enviar a revisión"})");
    abrir(1);
    m_panel->CasCont = Variant();  // a flow on an existing record reads no case
    m_panel->ExisteFlujo = true;
    m_panel->WCBProNext->setCurrentIndex(0);
    (*m_prompt)->expectMessage(mbOK, "Su tarea ha sido registrada");
    QCOMPARE(aplicar(), QString());
    const int nuevo = m_panel->FWFNewCasCont.toInt();
    // The record's own case is 1, so a larger number proves that a new one was drawn.
    QVERIFY(nuevo > 1);
    // The link is a row of WF_NTARX with the earlier case in CAS_CONT and the new one in CAS_DEPE.
    QCOMPARE(scalar(QStringLiteral("SELECT CAS_CONT FROM WF_NTARX WHERE CAS_DEPE = %1").arg(nuevo)).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT ACT_USUA FROM WF_NTARX WHERE CAS_DEPE = %1").arg(nuevo)).toString(),
             QStringLiteral("ADMIN"));
    QVERIFY(scalar(QStringLiteral("SELECT ACT_HORA FROM WF_NTARX WHERE CAS_DEPE = %1").arg(nuevo)).isValid());
    // The record keeps its own case.
    QCOMPARE(m_record->FieldByName("CAS_CONT").AsInteger(), 1);
    QCOMPARE(arg(calls("newTarea")[0], "CasCont").toInt(), nuevo);
}

void TestWfPanel::validacionFallida_data()
{
    QTest::addColumn<QByteArray>("respuestas");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<int>("validaciones");  // validarFuncionString calls made
    // A bar separates validations, and a semicolon parts the number from its parameters. The
    // scripted answer of 1 makes validation 1 fail with its stored message, and validation 8 is
    // not asked: one call.
    QTest::newRow("message of WF_NPPVA") << QByteArray(R"({"getValidacionesQuenda": "1;RES_CREA|8;X", "validarFuncionString": [1]})")
                                         << "El sindicato debe tener resolución de creación" << 1;
    // Validation 7 goes through and 9 fails. It has no stored message, so the text names the
    // number, after two calls.
    QTest::newRow("no message row") << QByteArray(R"({"getValidacionesQuenda": "7;X|9;Y"})")
                                    << "Validaciones de WorkFlow: No hay mensaje para la validación [9]" << 2;
}

void TestWfPanel::validacionFallida()
{
    QFETCH(QByteArray, respuestas);
    QFETCH(QString, mensaje);
    QFETCH(int, validaciones);
    answers(respuestas);
    abrir(1);
    m_panel->WCBProNext->setCurrentIndex(0);
    QCOMPARE(aplicar(), mensaje);
    QCOMPARE(calls("validarFuncionString").size(), validaciones);
    // A failed validation stops the press before the case is moved.
    QCOMPARE(calls("setTransicion").size(), 0);
}

// Covers an empty list of validations first, then how the parameters of one are written out from
// the record.
void TestWfPanel::validacionesVacias()
{
    answers(R"({"getValidacionesQuenda": ""})");
    abrir(1);
    m_panel->WCBProNext->setCurrentIndex(0);
    QCOMPARE(aplicar(), QString());
    QCOMPARE(calls("getValidacionesQuenda").size(), 2);
    // Both rounds were asked for and both were empty: that counts as passed, and no function is
    // called.
    QCOMPARE(calls("validarFuncionString").size(), 0);

    // The parameters as the record renders them.
    answers(R"({"getValidacionesQuenda": "5;FEC_CONS,RES_CREA,RMT_SIND,CONSTANTE,:RMT_SIND + 1,UPPER(:DIR_SIND ),:NADA"})");
    m_panel->WCBProNext->setCurrentIndex(0);
    QCOMPARE(aplicar(), QString());
    const auto v = calls("validarFuncionString");
    // One function in each of the two rounds of the second press; the first press added none.
    QCOMPARE(v.size(), 2);
    QCOMPARE(arg(v[0], "CodigoFuncion").toInt(), 5);
    const QStringList p = arg(v[0], "ParametrosEntrada").toVariant().toStringList();
    QCOMPARE(p.size(), 7);
    // A bare field name becomes a type letter, a bar and the value; a date is written as day,
    // month and year without separators, so 14 March 1998 gives 14031998.
    QCOMPARE(p[0], QStringLiteral("D|14031998"));
    QCOMPARE(p[1], QStringLiteral("S|Resolución 0452 de 1998"));
    // The number may come typed as an integer or as text; either form is accepted.
    QVERIFY2(p[2] == QStringLiteral("I|1") || p[2] == QStringLiteral("S|1"), qPrintable(p[2]));
    QCOMPARE(p[3], QStringLiteral("CONSTANTE"));
    // In an expression only the marked field is replaced, so ":RMT_SIND + 1" becomes "1 + 1" and
    // is not added up. Text goes in with quotes, as the next line shows.
    QCOMPARE(p[4], QStringLiteral("1 + 1"));
    QCOMPARE(p[5], QStringLiteral("UPPER('Calle 26 # 68-35 Oficina 402' )"));
    // A marked name that the record does not have gives an empty parameter.
    QCOMPARE(p[6], QString());
    QVERIFY(arg(v[0], "CodEmplTransicion").toDouble() > 0);  // the union's COD_EMPL
}

// Goes through the places a document can come from: an address that does not answer, a plain
// folder, and the service with the right session and then with another company's.
void TestWfPanel::verDocumento()
{
    abrir(1);
    m_opened.clear();
    m_panel->WBtnVerDocu->click();
    QCOMPARE(calls("generarDocumento").size(), 0);  // without Empleado nothing happens
    m_panel->Empleado = Variant(88.0);
    QString error;
    // Set by hand and kept for several presses; it captures a local variable, so it has to be
    // removed before the test ends.
    Application().OnException = [&](QObject *, const Exception &e) { error = e.message(); };
    m_panel->WBtnVerDocu->click();
    const auto g = calls("generarDocumento");
    QCOMPARE(g.size(), 1);
    // The applicant's number comes from the case's own row. It is sent to the service and is also
    // part of the document's file name.
    const double solicitante = scalar("SELECT COD_EMPL FROM WF_NTARE WHERE CAS_CONT = 1").toDouble();
    QCOMPARE(arg(g[0], "CasCont").toInt(), 1);
    QCOMPARE(arg(g[0], "CodEmpr").toInt(), 1);
    QCOMPARE(arg(g[0], "CodEmplLogin").toDouble(), 88.0);
    QCOMPARE(arg(g[0], "CodEmplSolicitante").toDouble(), solicitante);
    // The demo row names the daemon's documents, not served here: the error
    // is the user's.
    QVERIFY2(error.startsWith(QStringLiteral("No se pudo comunicar con el servicio de flujo de trabajo en "
                                             "http://127.0.0.1:50432/WSWF/Documentos/Acto_N_")),
             qPrintable(error));
    QCOMPARE(m_opened, QStringList{});

    // A folder that is not an address is opened as it is written.
    const QString nombre = QStringLiteral("Acto_N_%1.pdf").arg(FloatToStr(solicitante));
    m_root->write("compartida/" + nombre, "%PDF compartido");
    // The place of the documents is in the row of type 'A', apart from the 'W' row that holds the
    // service's address.
    exec(QStringLiteral("UPDATE GN_WEBSE SET WUE_URLU = '%1/compartida/' WHERE TIP_SERV = 'A'").arg(m_root->path()));
    m_panel->WBtnVerDocu->click();
    QCOMPARE(m_opened, QStringList{"file://" + m_root->path() + "/compartida/" + nombre});

    // The service's documents: fetched with the session's token, the copy opened.
    m_root->write("servidor/1/" + nombre, "%PDF del servicio");
    // The folder under "servidor" is named after the company, 1. Only files are served here, so
    // the database function returns a connection that is not set up.
    TWfHttpService servicio([] { return QSqlDatabase(); }, m_root->file("servidor"));
    const quint16 port = servicio.Start(QHostAddress::LocalHost, 0);
    QVERIFY(port > 0);
    // Written without a closing slash, unlike the demo row: the panel has to join the file's name
    // correctly in both cases.
    exec(QStringLiteral("UPDATE GN_WEBSE SET WUE_URLU = 'http://127.0.0.1:%1/WSWF/Documentos' WHERE TIP_SERV = 'A'")
             .arg(port));
    m_opened.clear();
    // The token carries the company, here 1, and the service looks in that company's folder.
    SetWfSessionToken(WfToken::Issue("ADMIN", 1));
    error.clear();
    m_panel->WBtnVerDocu->click();
    QCOMPARE(error, QString());
    const QString copia = m_root->path() + "/zdblocal/Documentos/" + nombre;
    // What is opened is the local copy and not the service's address.
    QCOMPARE(m_opened, QStringList{"file://" + copia});
    QCOMPARE(m_root->read("zdblocal/Documentos/" + nombre), QByteArray("%PDF del servicio"));
    // Masking with the read bits of the group and of others must leave nothing: only the owner may
    // read the copy.
    QCOMPARE(QFileInfo(copia).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    // Another company's session is refused, and nothing is opened.
    SetWfSessionToken(WfToken::Issue("ADMIN", 2));
    m_opened.clear();
    // The file exists for company 1, but the session now says 2, so the service reports it as
    // missing.
    m_panel->WBtnVerDocu->click();
    Application().OnException = nullptr;
    // The session's token is shared by the whole process, so it is cleared for the tests that
    // follow.
    SetWfSessionToken(QString());
    QCOMPARE(error, QStringLiteral("El servicio de flujo de trabajo no entregó el documento %1: La empresa 2 no tiene "
                                   "el documento %1: genérelo de nuevo con «Ver Documento».")
                        .arg(nombre));
    QCOMPARE(m_opened, QStringList{});
    // Puts back the demo row's address, since the database stays for the remaining tests.
    exec("UPDATE GN_WEBSE SET WUE_URLU = 'http://127.0.0.1:50432/WSWF/Documentos/' WHERE TIP_SERV = 'A'");
}

void TestWfPanel::adjuntos()
{
    abrir(1);
    QStringList shown;
    // Replaces the hook set in init() with one that reads the list while the dialog still exists:
    // each entry adds its caption and then its other fields.
    m_panel->EjecutarDialogo = [&](QDialog &d) {
        if (auto *a = qobject_cast<TFrmWfArchivos *>(&d))
            for (int i = 0; i < a->LVFile->topLevelItemCount(); ++i)
                shown << a->LVFile->topLevelItem(i)->text(0) << a->SubItems(i);
        return int(QDialog::Accepted);
    };
    m_panel->WBtnAdjuntos->click();
    // One attachment gives three strings: the caption that is shown, then the two fields kept
    // behind it.
    QCOMPARE(shown, (QStringList{"Acta de constitución.pdf", "WF_1_1.pdf", "1"}));
    // A case without attachments: an empty list.
    shown.clear();
    m_panel->CasCont = Variant(999);
    m_panel->WBtnAdjuntos->click();
    QVERIFY(shown.isEmpty());
    // Without a process nothing opens.
    int opened = 0;
    // Counts each dialog that is run, so a count still at 0 proves that none was.
    m_panel->EjecutarDialogo = [&](QDialog &) { return ++opened; };
    m_panel->CodProc = Variant();
    m_panel->WBtnAdjuntos->click();
    QCOMPARE(opened, 0);
}

// The same dialog serves to read and to write observations; this checks what differs between the
// two uses.
void TestWfPanel::verObservacion()
{
    abrir(1);
    m_panel->Observaciones = "Radicados los estatutos.";
    struct {
        QString text, title;
        bool readOnly = false, cancelHidden = false, openAfterEscape = false;
        QSize size;
        // Neither Accepted nor Rejected, so a hook that was not reached cannot pass for an answer.
        int result = -1;
    } seen;
    m_panel->EjecutarDialogo = [&](QDialog &d) {
        auto *o = qobject_cast<TFrmWfObserva *>(&d);
        if (!o)
            return 0;
        seen.text = o->MmObserva->toPlainText();
        seen.title = o->windowTitle();
        seen.readOnly = o->MmObserva->isReadOnly();
        seen.cancelHidden = o->BtnCancelar->isHidden();
        seen.size = o->size();
        // Shown without a modal loop, so the keys and clicks can be sent from here one after
        // another.
        o->show();
        QTest::keyClick(o, Qt::Key_Escape);
        seen.openAfterEscape = o->isVisible();  // Escape has no cancel button to press
        // With Escape without effect, this button is the way to close the dialog when reading.
        o->BtnAceptar->click();
        seen.result = o->result();
        return o->result();
    };
    m_panel->WBtnVerObs->click();
    QCOMPARE(seen.text, QStringLiteral("Radicados los estatutos."));
    QCOMPARE(seen.title, QStringLiteral("Observaciones"));
    QVERIFY(seen.readOnly);
    QVERIFY(seen.cancelHidden);
    QCOMPARE(seen.size, QSize(391, 199));
    QVERIFY(seen.openAfterEscape);
    QCOMPARE(seen.result, int(QDialog::Accepted));
    // In input mode Escape cancels.
    TFrmWfObserva input;
    input.show();
    QTest::keyClick(&input, Qt::Key_Escape);
    QCOMPARE(input.result(), int(QDialog::Rejected));
    QVERIFY(!input.isVisible());
}

void TestWfPanel::archivosCargarDatos_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("no attachments") << "" << QStringList{};
    // Two bars separate the attachments and two semicolons the fields of one: caption, file name
    // and number.
    QTest::newRow("two") << "A.pdf;;WF_1.pdf;;1||B.pdf;;WF_2.pdf;;2" << QStringList{"A.pdf", "B.pdf"};
    QTest::newRow("short entry") << "Solo" << QStringList{"Solo"};
}

void TestWfPanel::archivosCargarDatos()
{
    QFETCH(QString, data);
    QFETCH(QStringList, captions);
    TFrmWfArchivos dlg;
    // Loaded first so that the second load has something to replace: "Viejo" must not be among the
    // captions.
    dlg.CargarDatos("Viejo;;v;;9");
    dlg.CargarDatos(data);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Archivos Adjuntos del Flujo de Trabajo"));
    QCOMPARE(dlg.size(), QSize(375, 208));
    QCOMPARE(dlg.LVFile->columnCount(), 1);
    QCOMPARE(dlg.LVFile->headerItem()->text(0), QStringLiteral("Archivos"));
    QStringList got;
    for (int i = 0; i < dlg.LVFile->topLevelItemCount(); ++i)
        got << dlg.LVFile->topLevelItem(i)->text(0);
    QCOMPARE(got, captions);
    // An entry with only a caption still has both of its other fields, as empty strings, so a
    // reader can count on two.
    if (data == "Solo")
        QCOMPARE(dlg.SubItems(0), (QStringList{"", ""}));
}

QTEST_MAIN(TestWfPanel)
#include "tst_wfpanel.moc"
