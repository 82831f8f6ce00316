// The master form's exports on a form that started against the real server
// core on the embedded demo database: Excel of the screen's query and of an
// export query (with its checks and the organisation levels), the desktop
// database, the text file byte for byte and the XML data packet read back.
#include "MasterFormHelpColoursTests.h"

#include "controls/ZsLsCod.h"
#include "dialogs/UGnExcex.h"
#include "WorkbookReader.h"

#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>

using namespace HelpColoursTests;

namespace {

// The unions of company 1 with an audit column and a calculated one.
void declareExportFields(SClientDataSet &ds)
{
    // The dataset's name reaches the output: the Excel sheet is checked as "Zelta - QryBpSindi"
    // and the desktop database's table as QryBpSindi. The order of the AddField calls below is a
    // rule too, since the expected text lines and the lists of offered fields follow it.
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
    ds.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint).SetDisplayLabel(QStringLiteral("Empresa"));
    ds.AddField(QStringLiteral("CIU_SIND"), TFieldType::ftString, 50).SetDisplayLabel(QStringLiteral("Ciudad"));
    // Has no display label. It is the audit column: the tests expect it for AUDITOR and not for
    // ADMIN.
    ds.AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 10);
    // Hidden, which separates the exports: the text file still writes this date, while the Excel
    // and desktop database dialogs do not offer it.
    ds.AddField(QStringLiteral("FEC_CONS"), TFieldType::ftDateTime).SetVisible(false);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger).SetDisplayLabel(QStringLiteral("Código"));
    // Calculated, so it has no column behind it. Excel of the screen's query offers it; the text,
    // XML and desktop database exports leave it out.
    ds.AddField(QStringLiteral("DtfNombre"), TFieldType::ftString, 20, fkCalculated);
    // The same constant on every record, so that a cell of this column can be checked on any row.
    ds.OnCalcFields = [](TDataSet &d) { d.FieldByName(QStringLiteral("DtfNombre")).SetAsString(QStringLiteral("x")); };
}

// Moves every offered field to the chosen list and accepts.
void chooseAll(TFrmExcelex &d)
{
    // Has to run inside a whenModal callback, while the dialog is up. The fields are moved before
    // accepting because the export takes the chosen list as it stands then.
    d.SpbTodosDerecha->click();
    d.BtnAceptar->click();
}

} // namespace

// Each test calls start() for a fresh session, dataset and form, then reopen() to pick the
// records, then queues the answer to the save dialog and triggers the export. Errors do not stop a
// test: they gather in m_errores, and cleanup() fails the test if one is left there.
class TestMasterFormExports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void textExport_data();
    void textExport();
    void textExportOfNoRecords();
    void textExportToAFolderFails();
    void xmlExportReadsBack();
    void excelOfTheScreensQuery();
    void excelOfTheExportQuery();
    void exportQueryRefusals_data();
    void exportQueryRefusals();
    void organisationLevels();
    void commonCheck_data();
    void commonCheck();
    void accessExport();
    void printRightDisablesExcelAndAccess();

private:
    void exec(const QString &sql);
    void session(const QString &usuario);
    // With contratos the form gets the contracts query, with no fields declared by the test, in
    // place of the unions.
    void start(const QString &usuario = QStringLiteral("ADMIN"), bool contratos = false);
    // Reopens the main dataset on a query of company 1.
    void reopen(const QString &sql);

    // One folder for the whole run, so files from earlier tests stay in it. Each export writes to
    // a file name of its own.
    std::unique_ptr<TempRoot> m_root;
    // Used for the SQL that prepares or changes the demo data directly, without going through the
    // form.
    QSqlDatabase m_db;
    // The form below is built on a raw pointer to this dataset. Declaring the dataset first means
    // that the form is destroyed first.
    std::unique_ptr<SClientDataSet> m_qry;
    std::unique_ptr<TestForm> m_form;
    // Messages caught by the handler that start() installs. A test that expects an error must
    // compare the list and then clear it.
    QStringList m_errores;
};

// Runs once before all tests. The union with code 77 that it adds is what the row counts, the
// second text line and the cells of row 3 rest on.
void TestMasterFormExports::initTestCase()
{
    m_root = std::make_unique<TempRoot>();
    m_db = Database::openEmbedded();
    LocalComponent::RegisterServerClasses();
    QVERIFY(m_db.isOpen());
    // A second union, so that lines and positions can be told apart.
    exec(QStringLiteral("DELETE FROM BP_SINDI WHERE RMT_SIND = 77"));
    // Copied from the union that company 1 already has, with another author and code. The city is
    // set to NULL and FEC_CONS is not in the column list, so this record shows how each export
    // writes missing values. The DELETE before it lets the insert be repeated on a database that
    // already holds code 77.
    exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, COD_ENTI, "
                        "CIU_SIND) SELECT 'OPERADOR', ACT_HORA, 'A', COD_EMPR, 77, TIP_ENTI, COD_ENTI, NULL "
                        "FROM BP_SINDI WHERE COD_EMPR = 1"));
}

void TestMasterFormExports::cleanupTestCase()
{
    if (m_db.isOpen())
        Database::close(m_db);
    m_root.reset();
}

void TestMasterFormExports::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    // A failing QVERIFY2 marks the running test as failed and returns from exec() only, so the
    // caller goes on with its next statement. The message carries the database's error and the
    // SQL.
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
}

void TestMasterFormExports::init()
{
    m_errores.clear();
}

void TestMasterFormExports::cleanup()
{
    // Makes an unexpected error fail the test, even when the test itself checked nothing about
    // errors.
    QCOMPARE(m_errores, QStringList());
    // The form goes before the dataset it points to.
    m_form.reset();
    m_qry.reset();
}

// Puts the global state back to a known point, since globals outlive a test: one run as AUDITOR
// would otherwise leak into the next. The clearing calls come first, so that the values assigned
// after them stand.
void TestMasterFormExports::session(const QString &usuario)
{
    TRegistry().DeleteKey(QStringLiteral("SOFTWARE"));
    Application().clearTermination();
    ResetFormatSettings();
    ClearSessionValues();
    ServerIdentity::Assign();
    gHAdmon = 0;
    gStProtocolo = QStringLiteral("LOCAL");
    gStLogin = QStringLiteral("host-login");
    gStServidor = QStringLiteral("srv-app");
    // The rights and the user type come from the server's login answer.
    gStUsuario = usuario;
    gStClave = DemoData::demoPassword();
    // The host's profile string for the user, as the host builds it.
    gStPerfil = usuario == QLatin1String("AUDITOR")    ? QStringLiteral("1ANNNSSNNNN")
                : usuario == QLatin1String("OPERADOR") ? QStringLiteral("1CSSNSSSNSN")
                                                       : QStringLiteral("1DSSSSSSSSS");
    gStCondicion.clear();
    gStVersionCliente = QStringLiteral("5.2.1");
    gStFechaCliente = QStringLiteral("2015-01-31");
}

// The dataset is named and given its fields before the form is built on it, because the form
// receives it ready made in its constructor.
void TestMasterFormExports::start(const QString &usuario, bool contratos)
{
    session(usuario);
    m_qry = std::make_unique<SClientDataSet>();
    if (contratos) {
        // No fields are declared here, so the columns are those that the query returns.
        m_qry->SetName(QStringLiteral("QryContratos"));
        m_qry->SetProviderName(QStringLiteral("DtsPTemporal"));
        m_qry->SetCommandText(QStringLiteral("SELECT * FROM NM_CONTR"));
    } else {
        declareExportFields(*m_qry);
    }
    m_form = std::make_unique<TestForm>(m_qry.get());
    m_form->show();
    QVERIFY(m_form->isVisible());
    // The lambda holds this, not the form, so it stays valid when a later start() replaces the
    // form. Recording the message instead of showing it lets the test go on and compare it.
    Application().OnException = [this](QObject *, const Exception &e) { m_errores << e.message(); };
}

void TestMasterFormExports::reopen(const QString &sql)
{
    // The order matters: the dataset is closed before its text changes, and the parameter is
    // filled after the new text is set and before opening. The check on PSM_EMPR lets a query
    // without that parameter through.
    m_qry->Close();
    m_qry->SetCommandText(sql);
    if (m_qry->Params().FindParam(QStringLiteral("PSM_EMPR")))
        m_qry->ParamByName(QStringLiteral("PSM_EMPR")).SetAsSmallInt(1);
    m_qry->Open();
}

void TestMasterFormExports::textExport_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("auditor");
    QTest::newRow("user: no audit column") << "ADMIN" << false;
    QTest::newRow("auditor: the audit column too") << "AUDITOR" << true;
}

void TestMasterFormExports::textExport()
{
    QFETCH(QString, usuario);
    QFETCH(bool, auditor);
    start(usuario);
    // Ordered by code, so the union of the demo data is record 1 and the added one, code 77, is
    // record 2.
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR ORDER BY S.RMT_SIND"));
    QCOMPARE(m_qry->RecordCount(), 2);
    // The values of the first union, which the demo data decides.
    m_qry->First();
    // Read through the same AsString conversion as a screen value, so the expected text does not
    // depend on how a date is formatted.
    const QString fecha = m_qry->FieldByName(QStringLiteral("FEC_CONS")).AsString();
    const QString autor = m_qry->FieldByName(QStringLiteral("ACT_USUA")).AsString();
    const QString codigo = m_qry->FieldByName(QStringLiteral("RMT_SIND")).AsString();
    QVERIFY(!fecha.isEmpty() && !autor.isEmpty());
    // Leaves the cursor on record 2. An export that merely went back to the first record would
    // then fail the RecNo check at the end.
    m_qry->Last();

    // Answers the prompts in place of the user and records them. The answer has to be queued
    // before the action is triggered.
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("sindicatos.txt"));
    prompt->expectSaveFile(archivo);
    m_form->Texto1->trigger();
    const PromptRecord &dialogo = prompt->records().first();
    QCOMPARE(dialogo.caption, QStringLiteral("Zelta - Exportar "));
    QCOMPARE(dialogo.filter, QStringLiteral("Texto (*.txt)|*.txt"));
    QCOMPARE(dialogo.defaultExt, QStringLiteral("txt"));

    // Every exportable data field in field order (the hidden date too, the
    // calculated one never), tab-separated, no header, one line per record.
    const QString esperado = QStringLiteral("1\tBogotá\t") + (auditor ? autor + u'\t' : QString()) + fecha + u'\t'
        + codigo + QStringLiteral("\r\n") + QStringLiteral("1\t\t") + (auditor ? QStringLiteral("OPERADOR\t") : QString())
        + QStringLiteral("\t77\r\n");
    // Compared as UTF-8 bytes, so a byte order mark, a header or other line ends would fail. For
    // the auditor the second line is "1", an empty city, "OPERADOR", an empty date and "77", with
    // tabs between them; for ADMIN it is the same without "OPERADOR". Missing values keep their
    // tab, so the columns stay in line.
    QCOMPARE(m_root->read(QStringLiteral("sindicatos.txt")), esperado.toUtf8());
    // Back on the record it was on, controls enabled.
    QCOMPARE(m_qry->RecNo(), 2);
    QVERIFY(!m_qry->ControlsDisabled());
}

void TestMasterFormExports::textExportOfNoRecords()
{
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR AND S.RMT_SIND < 0"));
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("vacio.txt"));
    // The file starts with content, so an empty result proves that exporting no records still
    // overwrites the file and does not skip it.
    m_root->write(QStringLiteral("vacio.txt"), "anterior");
    prompt->expectSaveFile(archivo);
    m_form->Texto1->trigger();
    QCOMPARE(m_root->read(QStringLiteral("vacio.txt")), QByteArray());
    // Cancelling writes nothing.
    prompt->expectSaveFile(QString());
    m_form->Texto1->trigger();
}

void TestMasterFormExports::textExportToAFolderFails()
{
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR ORDER BY S.RMT_SIND"));
    // Record 2 again, so that the position check after the failure means something.
    m_qry->Last();
    ScopedScriptedPrompt prompt;
    // A folder where the file should go: the error reaches the error handler
    // and the dataset is given back as it was.
    prompt->expectSaveFile(m_root->path());
    m_form->Texto1->trigger();
    // Exactly one message: the failure is reported once and not repeated on the way up.
    QCOMPARE(m_errores.size(), 1);
    // Only the start and the end of the message are fixed here; what stands between them is left
    // open.
    QVERIFY2(m_errores.first().startsWith(QStringLiteral("No se pudo escribir el archivo")), qPrintable(m_errores.first()));
    QVERIFY(m_errores.first().endsWith(QStringLiteral("Elija otra carpeta o revise el espacio del disco.")));
    m_errores.clear();
    QCOMPARE(m_qry->RecNo(), 2);
    QVERIFY(!m_qry->ControlsDisabled());
    // A null pointer means that no override cursor is active, so a failed export does not leave a
    // wait cursor on the application.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestMasterFormExports::xmlExportReadsBack()
{
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR ORDER BY S.RMT_SIND"));
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("sindicatos.xml"));
    prompt->expectSaveFile(archivo);
    m_form->MnuIExportXML->trigger();
    QCOMPARE(prompt->records().first().filter, QStringLiteral("Archivos XML (*.xml)|*.xml"));
    QCOMPARE(prompt->records().first().defaultExt, QStringLiteral("xml"));

    // A new dataset with no fields declared: whatever it has after loading comes from the file
    // alone.
    TClientDataSet leido;
    leido.LoadFromFile(archivo);
    leido.Open();
    QCOMPARE(leido.RecordCount(), 2);
    // Every column of the records, the screen's fields among them.
    for (const char *campo : {"COD_EMPR", "CIU_SIND", "ACT_USUA", "FEC_CONS", "RMT_SIND"})
        QVERIFY2(leido.FindField(QLatin1String(campo)), campo);
    QVERIFY(!leido.FindField(QStringLiteral("DtfNombre")));
    leido.First();
    QCOMPARE(leido.FieldByName(QStringLiteral("CIU_SIND")).AsString(), QStringLiteral("Bogotá"));
    // The demo union's date, 14 March 1998 at midnight, has to come back as a date-time value and
    // not just as similar text.
    QCOMPARE(leido.FieldByName(QStringLiteral("FEC_CONS")).AsDateTime(), QDateTime(QDate(1998, 3, 14), QTime(0, 0)));
    leido.Next();
    // The packet keeps a null as a null; the text export can only show it as nothing between two
    // tabs.
    QVERIFY(leido.FieldByName(QStringLiteral("CIU_SIND")).IsNull());
    QCOMPARE(leido.FieldByName(QStringLiteral("RMT_SIND")).AsInteger(), 77);
}

void TestMasterFormExports::excelOfTheScreensQuery()
{
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR ORDER BY S.RMT_SIND"));
    // Records the files that the export asks to open, so the test can count them.
    RecordingOpener opener;
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("pantalla.xlsx"));
    prompt->expectSaveFile(archivo);
    QStringList ofrecidos;
    // Registered before the click, because the click does not return until the modal dialog has
    // closed. The callback reads the offered fields and then accepts.
    whenModal<TFrmExcelex>([&](TFrmExcelex &d) {
        ofrecidos = d.LstDisponibles->Items();
        chooseAll(d);
    });
    m_form->SpExportaExcel->click();
    // A user of type D: no audit column; the hidden date is not offered; the calculated field is.
    QCOMPARE(ofrecidos, (QStringList{"Empresa", "Ciudad", "Código", "DtfNombre"}));
    QCOMPARE(opener.opened.size(), 1);
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.sheetNames(), QStringList{QStringLiteral("Zelta - QryBpSindi")});
    // Row 1 holds the labels and the records start at row 2. The columns follow the offered list:
    // A Empresa, B Ciudad, C Código, D DtfNombre. Record 2 is therefore row 3, with 77 in C3 and
    // the calculated value in D3.
    QCOMPARE(wb.cell("B1").value, QStringLiteral("Ciudad"));
    QCOMPARE(wb.cell("B2").value, QStringLiteral("Bogotá"));
    QCOMPARE(wb.cell("C3").value, QStringLiteral("77"));
    QCOMPARE(wb.cell("D3").value, QStringLiteral("x"));
}

void TestMasterFormExports::excelOfTheExportQuery()
{
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR AND S.RMT_SIND = 77"));
    // With this text set, the export runs its own query and not the screen's. It has no WHERE,
    // because the screen's condition is appended to it, so its table must use the same alias, S,
    // as the screen's query. FEC_CONS is selected but hidden on the screen, so it is not offered.
    m_form->gStSqlExcel = QStringLiteral("SELECT S.COD_EMPR, S.RMT_SIND, S.CIU_SIND, S.FEC_CONS FROM BP_SINDI S");
    RecordingOpener opener;
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("consulta.xlsx"));
    prompt->expectSaveFile(archivo);
    QStringList ofrecidos;
    // The export's dataset lives only while the dialog is open: its name is
    // taken there.
    bool exportado = false;
    QString nombreExportado;
    whenModal<TFrmExcelex>([&](TFrmExcelex &d) {
        ofrecidos = d.LstDisponibles->Items();
        // Noted as a flag and checked after the export, since the pointer is null again by then.
        exportado = m_form->CdsExpExcel != nullptr;
        if (exportado)
            nombreExportado = m_form->CdsExpExcel->Name();
        chooseAll(d);
    });
    m_form->ExportaraExcel1->trigger();
    // Labels and visibility from the screen's dataset, the rows of the export
    // query with the screen's condition and parameter.
    QVERIFY(exportado);
    QCOMPARE(nombreExportado, QStringLiteral("ZAzOredo"));
    // The export's dataset is gone once the export ends; the refusal tests check the same after an
    // error.
    QVERIFY(!m_form->CdsExpExcel);
    QCOMPARE(ofrecidos, (QStringList{"Empresa", "Código", "Ciudad"}));
    QCOMPARE(m_form->CdsTmpExpExcel.CommandText().trimmed(),
             QStringLiteral("SELECT S.COD_EMPR, S.RMT_SIND, S.CIU_SIND, S.FEC_CONS FROM BP_SINDI S "
                            "WHERE S.COD_EMPR = :PSM_EMPR AND S.RMT_SIND = 77"));
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.sheetNames(), QStringList{QStringLiteral("Zelta - ZAzOredo")});
    // The labels and one record: the condition on code 77 did reach the export query, which alone
    // would return both unions.
    QCOMPARE(wb.rowCount(), 2);
    // The columns follow the export query and not the screen: Código is second here, while Excel
    // of the screen's query has it third.
    QCOMPARE(wb.cell("B1").value, QStringLiteral("Código"));
    QCOMPARE(wb.cell("B2").value, QStringLiteral("77"));
}

void TestMasterFormExports::exportQueryRefusals_data()
{
    QTest::addColumn<QString>("sqlExcel");
    QTest::addColumn<QString>("mensaje");
    // The inner join asks for a negative RMT_CARG, so the export finds nothing although the screen
    // has records.
    QTest::newRow("no records")
        << "SELECT S.COD_EMPR, S.CIU_SIND FROM BP_SINDI S INNER JOIN BP_SINDC C ON C.RMT_SIND = S.RMT_SIND "
           "AND C.RMT_CARG < 0"
        << "Error al Exportar a Excel: No se han encontrado registros para exportar.";
    QTest::newRow("memo only")
        << "SELECT S.COD_EMPR, O.SIN_OBJE FROM BP_SINDI S INNER JOIN BP_SINDO O ON O.COD_EMPR = S.COD_EMPR "
           "AND O.RMT_SIND = S.RMT_SIND"
        << "Error al Exportar a Excel: La consulta tiene campos Memo los cuales no pueden ser exportados a MS Excel."
           "\rValide por favor.";
    // DIR_SIND is a column of the table, but declareExportFields() does not declare it, so the
    // screen's dataset has no field to match it.
    QTest::newRow("a column the screen lacks")
        << "SELECT S.COD_EMPR, S.DIR_SIND FROM BP_SINDI S"
        << "Error al Exportar a Excel: La estructura de Dataset de exportación no es igual al Dataset principal. "
           "Valide por favor.";
}

// The refusals come before any dialog: no save file is queued and no field dialog is awaited. The
// error reaches m_errores, and the export's dataset must be gone afterwards.
void TestMasterFormExports::exportQueryRefusals()
{
    QFETCH(QString, sqlExcel);
    QFETCH(QString, mensaje);
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR"));
    m_form->gStSqlExcel = sqlExcel;
    ScopedScriptedPrompt prompt;   // nothing is asked
    m_form->SpExportaExcel->click();
    QCOMPARE(m_errores, QStringList{mensaje});
    QVERIFY(!m_form->CdsExpExcel);
    m_errores.clear();
}

void TestMasterFormExports::organisationLevels()
{
    start(QStringLiteral("ADMIN"), true);
    // Matches nothing. The records counted after the next reopen() therefore come from the second
    // query and not from one left open.
    reopen(QStringLiteral("SELECT * FROM NM_CONTR C WHERE C.COD_EMPR = :PSM_EMPR AND C.COD_EMPL < 0"));
    QVERIFY(m_qry->IsEmpty());
    reopen(QStringLiteral("SELECT * FROM NM_CONTR C WHERE C.COD_EMPR = :PSM_EMPR"));
    QVERIFY(m_qry->RecordCount() > 0);
    RecordingOpener opener;

    // Levels 1 to 3: three name columns, left empty.
    {
        m_form->gStSqlExcel = QStringLiteral("SELECT C.COD_EMPL, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3 FROM NM_CONTR C");
        ScopedScriptedPrompt prompt;
        const QString archivo = m_root->file(QStringLiteral("niveles.xlsx"));
        prompt->expectSaveFile(archivo);
        QStringList codigos;
        whenModal<TFrmExcelex>([&](TFrmExcelex &d) {
            codigos = d.LstDisponibles->Codigos();
            chooseAll(d);
        });
        m_form->SpExportaExcel->click();
        // A name field follows each level code, though the query selects only the codes: COD_NIV1
        // is column B and its name column C, and so on.
        QCOMPARE(codigos, (QStringList{"COD_EMPL", "COD_NIV1", "DtfNmbNiv1", "COD_NIV2", "DtfNmbNiv2", "COD_NIV3",
                                       "DtfNmbNiv3"}));
        WorkbookReader wb(archivo);
        QVERIFY2(wb.ok(), qPrintable(wb.error()));
        QCOMPARE(wb.cell("C1").value, QStringLiteral("Nombre Nivel 1"));
        // An empty name is a cell without a type, not an empty text, while the level code beside
        // it in B2 is stored as a whole number.
        QCOMPARE(wb.cell("C2").type, QStringLiteral("none"));
        QCOMPARE(wb.cell("B2").type, QStringLiteral("int"));
    }
    // All seven: the level names come from the payroll organisation tree,
    // which this module lacks, so the export stops on the first record,
    // before any field is offered.
    {
        m_form->gStSqlExcel = QStringLiteral("SELECT C.COD_EMPL, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3, C.COD_NIV4, "
                                             "C.COD_NIV5, C.COD_NIV6, C.COD_NIV7, C.RMT_NIVE FROM NM_CONTR C");
        // No answer is queued and no field dialog is awaited, since the export has to stop before
        // either.
        ScopedScriptedPrompt prompt;
        m_form->SpExportaExcel->click();
        QCOMPARE(m_errores, QStringList{QStringLiteral("Error al Exportar a Excel: El DataModule del Árbol de Nómina "
                                                       "no ha sido asignado. Valide por favor.")});
        m_errores.clear();
        QVERIFY(!m_form->CdsExpExcel);
    }
}

void TestMasterFormExports::commonCheck_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Excel button") << "excel";
    QTest::newRow("Access button") << "access";
}

// The check is shared by both exports and covers two states: a dataset that is open without
// records and one that is closed. Each button is clicked once in each state.
void TestMasterFormExports::commonCheck()
{
    QFETCH(QString, como);
    start();
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR AND S.RMT_SIND < 0"));
    ScopedScriptedPrompt prompt;
    (como == QLatin1String("excel") ? m_form->SpExportaExcel : m_form->spAccessExport)->click();
    m_qry->Close();
    (como == QLatin1String("excel") ? m_form->SpExportaExcel : m_form->spAccessExport)->click();
    // Two equal messages, the first from the click on the empty dataset and the second from the
    // click on the closed one.
    QCOMPARE(m_errores, (QStringList{QStringLiteral("No ha seleccionado registros para Exportar."),
                                     QStringLiteral("No ha seleccionado registros para Exportar.")}));
    m_errores.clear();
}

void TestMasterFormExports::accessExport()
{
    start(QStringLiteral("AUDITOR"));
    reopen(QStringLiteral("SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = :PSM_EMPR ORDER BY S.RMT_SIND"));
    ScopedScriptedPrompt prompt;
    const QString archivo = m_root->file(QStringLiteral("sindicatos.sqlite"));
    prompt->expectSaveFile(archivo);
    QStringList ofrecidos;
    whenModal<TFrmExcelex>([&](TFrmExcelex &d) {
        ofrecidos = d.LstDisponibles->Codigos();
        // The field dialog is the same class as for Excel; the title shows that it was opened for
        // this export.
        QCOMPARE(d.windowTitle(), QStringLiteral("Zelta HCM - Exportar MS Access"));
        chooseAll(d);
    });
    m_form->ExportaraMSAccess1->trigger();
    // An auditor: the audit column; no calculated field.
    QCOMPARE(ofrecidos, (QStringList{"COD_EMPR", "CIU_SIND", "ACT_USUA", "RMT_SIND"}));
    QCOMPARE(m_qry->RecNo(), 1);
    // Under a connection name of its own, so that the default connection is not replaced while the
    // file is read.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lectura"));
    db.setDatabaseName(archivo);
    QVERIFY(db.open());
    QSqlQuery q(db);
    // The table carries the dataset's name. Sorting by code puts the added union last.
    QVERIFY(q.exec(QStringLiteral("SELECT COD_EMPR, CIU_SIND, ACT_USUA, RMT_SIND FROM QryBpSindi ORDER BY RMT_SIND")));
    QStringList filas;
    while (q.next())
        filas << QStringList{q.value(0).toString(), q.value(1).isNull() ? "null" : q.value(1).toString(),
                             q.value(2).toString(), q.value(3).toString()}
                     .join(u'|');
    // The company, the null city, the author and the code of the added union, in the order in
    // which the fields were offered.
    QCOMPARE(filas.last(), QStringLiteral("1|null|OPERADOR|77"));
    QCOMPARE(filas.size(), 2);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("lectura"));
}

// The right takes effect when the form starts, so each change to the table is followed by a new
// start(). The menu entries have to follow the buttons.
void TestMasterFormExports::printRightDisablesExcelAndAccess()
{
    // A user of type C whose rights on the screen leave printing out.
    exec(QStringLiteral("UPDATE GN_UPROG SET PER_IMPR = 'N' WHERE COD_USUA = 'OPERADOR'"));
    start(QStringLiteral("OPERADOR"));
    QVERIFY(!m_form->SpExportaExcel->isEnabled());
    QVERIFY(!m_form->spAccessExport->isEnabled());
    QVERIFY(!m_form->ExportaraExcel1->isEnabled());
    QVERIFY(!m_form->ExportaraMSAccess1->isEnabled());
    m_form.reset();
    // Gives the right back, which shows that the same user gets the exports with it and leaves the
    // shared demo data as later tests expect it.
    exec(QStringLiteral("UPDATE GN_UPROG SET PER_IMPR = 'S' WHERE COD_USUA = 'OPERADOR'"));
    start(QStringLiteral("OPERADOR"));
    QVERIFY(m_form->SpExportaExcel->isEnabled());
    QVERIFY(m_form->ExportaraMSAccess1->isEnabled());
}

// The forms and dialogs are widgets, so the QApplication has to exist before the tests run. The
// value of qExec becomes the exit code and is zero only when no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMasterFormExports tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_masterform_exports.moc"
