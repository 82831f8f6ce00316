// The Excel writer end to end: workbooks written from small datasets and read
// back with openpyxl: sheet name, titles, formats by field type in two
// locales, widths, real dates, empty nulls, trimmed text, every record, the
// row and column limits, the refusals, the handlers and the wait window.
#include "dialogs/UGnEspera.h"
#include "dialogs/xlExcelExport.h"

#include "data/USClientDataSet.h"
#include "platform/gui/Shell.h"
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "WorkbookReader.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

// The two locales under test. With `coma` the decimals are split by a comma, currency has no
// decimals and dates start with a two-digit day; without it there is a point, two decimals and
// month-first dates. The formats and widths expected in workbookReadsBack() follow from these
// values.
TFormatSettings Ajustes(bool coma)
{
    TFormatSettings fs;
    fs.DecimalSeparator = coma ? u',' : u'.';
    fs.ThousandSeparator = coma ? u'.' : u',';
    fs.CurrencyDecimals = coma ? 0 : 2;
    fs.ShortDateFormat = coma ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("m/d/yyyy");
    fs.ShortTimeFormat = coma ? QStringLiteral("hh:nn") : QStringLiteral("h:nn AMPM");
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    return fs;
}

// The union rows a screen would export: every kind of column the writer formats.
void Sindicatos(TClientDataSet &ds, int registros)
{
    // The writer puts this name into the suggested file name and the sheet name.
    ds.SetName(QStringLiteral("QryBpSindi"));
    // Some fields get a display label and others none, so both sources of a column title are
    // covered.
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint).SetDisplayLabel(QStringLiteral("Empresa"));
    ds.AddField(QStringLiteral("NOM_SIND"), TFieldType::ftString, 60).SetDisplayLabel(QStringLiteral("Nombre"));
    ds.AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
    ds.AddField(QStringLiteral("VAL_CUOT"), TFieldType::ftFloat);
    // Has a display format of its own, which must win over the format the writer would choose for
    // the type.
    ds.AddField(QStringLiteral("POR_APOR"), TFieldType::ftBCD).SetDisplayFormat(QStringLiteral("0.000"));
    ds.AddField(QStringLiteral("VAL_SALA"), TFieldType::ftCurrency);
    ds.AddField(QStringLiteral("FEC_CONS"), TFieldType::ftDate).SetDisplayLabel(QStringLiteral("Constitución"));
    ds.AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
    ds.AddField(QStringLiteral("IND_ACTI"), TFieldType::ftBoolean);
    ds.AddField(QStringLiteral("NOM_CORT"), TFieldType::ftWideString, 10);
    // The fields have to be defined before this call, and the records can be added after it.
    ds.CreateDataSet();
    for (int i = 1; i <= registros; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
        // Record 2 leaves the name, the amount and the date null. It lands in sheet row 3, below
        // the titles, so B3, D3 and G3 must be empty.
        if (i != 2) {
            ds.FieldByName(QStringLiteral("NOM_SIND")).SetAsString(QStringLiteral("  Sindicato %1  ").arg(i));
            ds.FieldByName(QStringLiteral("VAL_CUOT")).SetAsFloat(1234.5 * i);
            // The remainder keeps the day between 1 and 28 for any number of records: record 1
            // gives 2 January and record 28 gives the 1st.
            ds.FieldByName(QStringLiteral("FEC_CONS")).SetAsDateTime(QDateTime(QDate(2020, 1, i % 28 + 1), QTime()));
        }
        // A value that differs per record and tells its position: sheet row n holds 79000000 + n -
        // 1. everyRecordInBlocks() and rowLimit() rely on it.
        ds.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(79000000 + i);
        ds.FieldByName(QStringLiteral("POR_APOR")).SetAsFloat(0.125);
        ds.FieldByName(QStringLiteral("VAL_SALA")).SetAsFloat(2500000);
        // Exactly midnight, for which the writer is expected to show the date without a time.
        ds.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
        ds.FieldByName(QStringLiteral("IND_ACTI")).SetAsBoolean(i % 2 == 1);
        ds.FieldByName(QStringLiteral("NOM_CORT")).SetAsString(QStringLiteral(" S%1 ").arg(i));
        ds.Post();
    }
    // Appending leaves the dataset on the last record; the tests start from the first one.
    ds.First();
}

// Dataset order, so in a workbook of all fields column A is COD_EMPR and column J is NOM_CORT.
QStringList TodosLosCampos(const TDataSet &ds)
{
    return ds.FieldNames();
}

} // namespace

class TestXlExcelExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void workbookReadsBack_data();
    void workbookReadsBack();
    void everyRecordInBlocks();
    void rowLimit();
    void columnLetters();
    void columnLimit();
    void refusals_data();
    void refusals();
    void cancelledSaveDialog();
    void handlersAndWaitWindow();
    void keptWhenNoApplicationOpensIt();

private:
    // What the writer asked to have opened. init() empties it, so each test sees its own calls.
    QList<QUrl> m_abiertos;
    // The opener that was in place before the test, put back by cleanup().
    Shell::Opener m_anterior;
};

void TestXlExcelExport::init()
{
    m_abiertos.clear();
    m_anterior = Shell::setOpener([this](const QUrl &url) {
        m_abiertos << url;
        return true;
    });
}

// QtTest runs this after a failed test too, so neither the opener nor the global format settings
// leak into the next one.
void TestXlExcelExport::cleanup()
{
    Shell::setOpener(m_anterior);
    ResetFormatSettings();
}

void TestXlExcelExport::workbookReadsBack_data()
{
    QTest::addColumn<bool>("coma");
    QTest::newRow("point and comma") << false;
    QTest::newRow("comma and point") << true;
}

void TestXlExcelExport::workbookReadsBack()
{
    QFETCH(bool, coma);
    TempRoot root;
    // The settings must be in force before the export, which takes its currency decimals and date
    // format from them.
    SetFormatSettings(Ajustes(coma));
    TClientDataSet ds;
    Sindicatos(ds, 3);

    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("libro.xlsx"));
    // The answer has to be queued before ExportDataSet(), which asks for the file while it runs.
    prompt->expectSaveFile(archivo);
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = TodosLosCampos(ds);
    writer.ExportDataSet();

    // Offered under the data root, named after the dataset and the time.
    const PromptRecord &dialogo = prompt->records().first();
    QVERIFY2(dialogo.initialName.startsWith(root.path() + QStringLiteral("/Exportaciones/QryBpSindi_")),
             qPrintable(dialogo.initialName));
    QVERIFY(dialogo.initialName.endsWith(QStringLiteral(".xlsx")));
    // The file written is the one chosen in the dialog, not the suggested name, and the same path
    // is passed to the opener once.
    QCOMPARE(writer.Archivo(), archivo);
    QCOMPARE(m_abiertos, QList<QUrl>{QUrl::fromLocalFile(archivo)});

    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.sheetNames(), QStringList{QStringLiteral("Zelta - QryBpSindi")});
    // One title row and three records, with one column for each of the ten fields.
    QCOMPARE(wb.rowCount(), 4);
    QCOMPARE(wb.columnCount(), 10);

    // Titles: the display label, or the field name; titles keep the general format.
    const QStringList titulos{"Empresa", "Nombre", "COD_EMPL", "VAL_CUOT", "POR_APOR", "VAL_SALA",
                              "Constitución", "ACT_HORA", "IND_ACTI", "NOM_CORT"};
    for (int c = 0; c < titulos.size(); ++c) {
        // One letter is enough for ten columns, A to J. columnLetters() covers the longer names.
        const TWorkbookCell t = wb.cell(QChar(u'A' + c) + QStringLiteral("1"));
        QCOMPARE(t.value, titulos[c]);
        QCOMPARE(t.format, QStringLiteral("General"));
    }

    // Formats by type, kept in the file's invariant form; decimals follow the
    // local currency, dates the local short date.
    const QString agrupado = coma ? QStringLiteral("#,##0.") : QStringLiteral("#,##0.00");
    QCOMPARE(wb.cell("A2").format, QStringLiteral("0"));
    QCOMPARE(wb.cell("B2").format, QStringLiteral("@"));
    // COD_EMPL and VAL_CUOT are both ftFloat, yet this one is plain and the next is grouped, so
    // the field type alone does not settle the format.
    QCOMPARE(wb.cell("C2").format, QStringLiteral("0"));
    QCOMPARE(wb.cell("D2").format, agrupado);
    // The display format set on the field, not the grouped one.
    QCOMPARE(wb.cell("E2").format, QStringLiteral("0.000"));
    QCOMPARE(wb.cell("F2").format, QStringLiteral("$") + agrupado);
    QCOMPARE(wb.cell("G2").format, coma ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("m/d/yyyy"));
    // Midnight in the current record: the date alone.
    QCOMPARE(wb.cell("H2").format, coma ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("m/d/yyyy"));
    QCOMPARE(wb.cell("I2").format, QStringLiteral("General"));
    QCOMPARE(wb.cell("J2").format, QStringLiteral("@"));

    // Values: numbers as numbers, dates as dates, text trimmed (wide strings
    // as they are), nulls empty, Booleans as Booleans.
    QCOMPARE(wb.cell("A2").type, QStringLiteral("int"));
    QCOMPARE(wb.cell("B2").value, QStringLiteral("Sindicato 1"));
    QCOMPARE(wb.cell("C2").value, QStringLiteral("79000001"));
    QCOMPARE(wb.cell("D3").type, QStringLiteral("none"));
    QCOMPARE(wb.cell("B3").type, QStringLiteral("none"));
    QCOMPARE(wb.cell("G3").type, QStringLiteral("none"));
    // Row 4 is record 3: 1234.5 * 3 = 3703.5, stored with a point whatever the locale.
    QCOMPARE(wb.cell("D4").value, QStringLiteral("3703.5"));
    QCOMPARE(wb.cell("E2").value, QStringLiteral("0.125"));
    QCOMPARE(wb.cell("G2").type, QStringLiteral("date"));
    // Record 1 gives the day 1 % 28 + 1 = 2.
    QCOMPARE(wb.cell("G2").value, QStringLiteral("date:2020-01-02T00:00:00"));
    QCOMPARE(wb.cell("H4").value, QStringLiteral("date:2026-12-24T00:00:00"));
    // Odd records are true and even ones false, so rows 2 and 3 show both values.
    QCOMPARE(wb.cell("I2").value, QStringLiteral("True"));
    QCOMPARE(wb.cell("I3").value, QStringLiteral("False"));
    QCOMPARE(wb.cell("J2").value, QStringLiteral(" S1 "));

    // Copies of both workbooks are kept for a look by eye when the variable names a directory.
    const QString copia = qEnvironmentVariable("ZELTA_SHOT_DIR");
    if (!copia.isEmpty()) {
        const QString destino = copia + (coma ? QStringLiteral("/formatos-coma.xlsx") : QStringLiteral("/formatos-punto.xlsx"));
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(destino);
        QVERIFY(QFile::copy(archivo, destino));
    }

    // Only the column wider than 30 characters gets its width.
    QVERIFY2(wb.width("B") >= 60 && wb.width("B") < 61, qPrintable(QString::number(wb.width("B"))));
    QVERIFY(wb.width("A") < 10);
    // Numbers and dates wider than the default width get a width that shows them.
    // "$2,500,000.00" and, without currency decimals, "$2,500,000".
    const double money = coma ? 12 : 15;
    QVERIFY2(wb.width("F") >= money && wb.width("F") < money + 1, qPrintable(QString::number(wb.width("F"))));
    // "dd/mm/yyyy" shows ten characters and needs 12 with the same margin of two, while the
    // shorter "m/d/yyyy" fits the default width.
    if (coma)
        QVERIFY2(wb.width("G") >= 12 && wb.width("G") < 13, qPrintable(QString::number(wb.width("G"))));
    else
        QVERIFY(wb.width("G") < 10);
    QVERIFY(wb.width("C") < 10);
}

void TestXlExcelExport::everyRecordInBlocks()
{
    TempRoot root;
    TClientDataSet ds;
    // Enough for two full blocks of 20 records and a third of 5: sheet rows 2 to 21, 22 to 41 and
    // 42 to 46.
    Sindicatos(ds, 45);
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("45.xlsx"));
    prompt->expectSaveFile(archivo);
    TxlExcelExport writer;
    writer.Dataset = &ds;
    // Columns follow this list and not the dataset, where NOM_SIND comes before COD_EMPL. The code
    // is therefore in column A and the name in B.
    writer.Campos = {QStringLiteral("COD_EMPL"), QStringLiteral("NOM_SIND")};
    writer.ExportDataSet();

    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    // The 45 records and the title row; a record lost or repeated at a block's edge would change
    // the count.
    QCOMPARE(wb.rowCount(), 46);
    QCOMPARE(wb.columnCount(), 2);
    // The last row of each block and the first of the next.
    for (int fila : {2, 21, 22, 41, 42, 46})
        QCOMPARE(wb.cell(QStringLiteral("A%1").arg(fila)).value, QString::number(79000000 + fila - 1));
    QCOMPARE(wb.cell("B46").value, QStringLiteral("Sindicato 45"));
}

void TestXlExcelExport::rowLimit()
{
    TempRoot root;
    TClientDataSet ds;
    // Five records more than the data a sheet of 25 rows would hold even without its title, so the
    // limit is hit midway.
    Sindicatos(ds, 30);
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("limite.xlsx"));
    prompt->expectSaveFile(archivo);
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = {QStringLiteral("COD_EMPL")};
    // Limits set by hand, so that 30 records are enough to pass them. The first number is the
    // rows, title included, and the second the columns.
    writer.LimitesFijos = ExcelRules::TLimitesExcel{25, 256, 910};
    QString error;
    try {
        // The export throws after the partial workbook has been saved and opened, so the message
        // is kept and the file examined afterwards.
        writer.ExportDataSet();
    } catch (const Exception &e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("Se produjo un error durante la exportación: Se ha sobrepasado la cantidad de "
                                   "registros permitidos para la versión de Excel."));
    // What fits stays in the workbook (the title and 24 records fill its 25
    // rows), which is opened all the same.
    QCOMPARE(m_abiertos.size(), 1);
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.rowCount(), 25);
    // The last row that fits holds record 24, since row 1 is the title.
    QCOMPARE(wb.cell("A25").value, QStringLiteral("79000024"));
}

namespace {
// One record in which each column holds its own number: field C703 has the value 703. A misplaced
// column shows at once in both its title and its value.
void Columnas(TClientDataSet &ds, int columnas)
{
    ds.SetName(QStringLiteral("CdsAncho"));
    for (int i = 1; i <= columnas; ++i)
        ds.AddField(QStringLiteral("C%1").arg(i), TFieldType::ftInteger);
    ds.CreateDataSet();
    ds.Append();
    // Fields are indexed from zero while names and values count from one.
    for (int i = 1; i <= columnas; ++i)
        ds.Field(i - 1).SetAsInteger(i);
    ds.Post();
}
} // namespace

void TestXlExcelExport::columnLetters()
{
    TempRoot root;
    TClientDataSet ds;
    // The first column with three letters: A to Z are 26, AA to ZZ another 26 * 26 = 676, so 702
    // is ZZ and 703 is AAA.
    Columnas(ds, 703);
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("ancho.xlsx"));
    prompt->expectSaveFile(archivo);
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = ds.FieldNames();
    writer.ExportDataSet();
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.cell("AAA1").value, QStringLiteral("C703"));
    QCOMPARE(wb.cell("AAA2").value, QStringLiteral("703"));
    QCOMPARE(wb.cell("ZZ2").value, QStringLiteral("702"));
}

void TestXlExcelExport::columnLimit()
{
    TempRoot root;
    TClientDataSet ds;
    // One column more than the limit of 256 set below.
    Columnas(ds, 257);
    ScopedScriptedPrompt prompt;
    // The file is asked for before the column limit is noticed, so an answer must be queued even
    // though the export fails.
    prompt->expectSaveFile(root.file(QStringLiteral("columnas.xlsx")));
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = ds.FieldNames();
    writer.LimitesFijos = ExcelRules::TLimitesExcel{65536, 256, 910};
    QString error;
    try {
        writer.ExportDataSet();
    } catch (const Exception &e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("Se produjo un error durante la exportación: El número máximo de columnas (256) "
                                   "ha sido alcanzado."));
}

// The `caso` word selects in refusals() which requirement is left unmet; `mensaje` is the full
// text of the exception.
void TestXlExcelExport::refusals_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("no dataset") << "dataset" << "Propiedad Dataset no ha sido asignada.";
    QTest::newRow("no fields") << "campos" << "Los campos a Exportar no han sido asignados.";
    QTest::newRow("no records") << "vacio" << "La consulta no contiene registros para exportar.";
    QTest::newRow("memo") << "memo"
                          << "La consulta tiene campos Memo los cuales no pueden ser exportados a MS Excel.\rValide por favor.";
    QTest::newRow("memo and blob")
        << "ambos"
        << "La consulta tiene campos Memo y campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor.";
}

void TestXlExcelExport::refusals()
{
    QFETCH(QString, caso);
    TempRoot root;
    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.AddField(QStringLiteral("NOM_SIND"), TFieldType::ftString, 20);
    // A memo and a picture field are in the dataset for every case. They matter when they are
    // listed in Campos, since the other cases are refused for their own reason.
    ds.AddField(QStringLiteral("OBJ_SIND"), TFieldType::ftMemo);
    ds.AddField(QStringLiteral("LOG_SIND"), TFieldType::ftGraphic);
    ds.CreateDataSet();
    // The "vacio" case leaves the dataset created but without records.
    if (caso != QLatin1String("vacio")) {
        ds.Append();
        ds.Field(0).SetAsString(QStringLiteral("x"));
        ds.Post();
    }
    // Nothing is asked and nothing is written.
    ScopedScriptedPrompt prompt;
    TxlExcelExport writer;
    writer.Dataset = caso == QLatin1String("dataset") ? nullptr : &ds;
    if (caso != QLatin1String("campos"))
        writer.Campos = {QStringLiteral("NOM_SIND")};
    if (caso == QLatin1String("memo"))
        writer.Campos << QStringLiteral("OBJ_SIND");
    // The picture comes first here, yet the message names the memo fields first: its wording does
    // not follow the order of the list.
    if (caso == QLatin1String("ambos"))
        writer.Campos << QStringLiteral("LOG_SIND") << QStringLiteral("OBJ_SIND");
    QString error;
    try {
        writer.ExportDataSet();
    } catch (const Exception &e) {
        error = e.message();
    }
    // Compares with the `mensaje` column of the current row, which is why that column has no
    // QFETCH.
    QTEST(error, "mensaje");
    // No answer was queued, and the empty record shows that the refusal comes before the save
    // dialog.
    QVERIFY(prompt->records().isEmpty());
    QVERIFY(m_abiertos.isEmpty());
}

void TestXlExcelExport::cancelledSaveDialog()
{
    TempRoot root;
    TClientDataSet ds;
    Sindicatos(ds, 2);
    ScopedScriptedPrompt prompt;
    // An empty path stands for a dialog closed without choosing a file.
    prompt->expectSaveFile(QString());
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = {QStringLiteral("NOM_SIND")};
    // Cancelling is not an error: the export returns without an exception, with no file name and
    // nothing opened.
    writer.ExportDataSet();
    QVERIFY(writer.Archivo().isEmpty());
    QVERIFY(m_abiertos.isEmpty());
    // Cancelling must not leave a file under the suggested name either.
    QVERIFY(QDir(root.path() + QStringLiteral("/Exportaciones")).entryList(QDir::Files).isEmpty());
}

void TestXlExcelExport::handlersAndWaitWindow()
{
    TempRoot root;
    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.AddField(QStringLiteral("NOM_SIND"), TFieldType::ftString, 20);
    ds.AddField(QStringLiteral("DtfAviso"), TFieldType::ftString, 80, fkCalculated);
    int scrolls = 0;
    QStringList avisos;
    // The calculated field sees what the user sees while the records are written.
    ds.OnCalcFields = [&](TDataSet &d) {
        QString texto;
        // The wait window belongs to the writer, so the test finds it among the application's
        // top-level windows by its type. When none is visible the text stays empty.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *espera = qobject_cast<TFrmEspera *>(w); espera && espera->isVisible())
                texto = espera->Label1->text();
        // Storing the text in the calculated field carries it into the workbook, where B4 shows
        // what was on screen as the last record was written.
        d.FieldByName(QStringLiteral("DtfAviso")).SetAsString(texto);
        avisos << texto;
    };
    ds.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.Field(0).SetAsString(QStringLiteral("S%1").arg(i));
        ds.Post();
    }
    // Set after the records are in place, and the counters are cleared after First(), so what is
    // counted from there on comes from the export.
    ds.AfterScroll = [&](TDataSet &) { ++scrolls; };
    ds.BeforeScroll = [&](TDataSet &) { ++scrolls; };
    ds.First();
    scrolls = 0;
    avisos.clear();

    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("avisos.xlsx"));
    prompt->expectSaveFile(archivo);
    QWidget dueno;
    TxlExcelExport writer(&dueno);
    writer.Dataset = &ds;
    writer.Campos = {QStringLiteral("NOM_SIND"), QStringLiteral("DtfAviso")};
    writer.ExportDataSet();

    // The writer visits all three records, yet the dataset's scroll handlers must not run while it
    // does.
    QCOMPARE(scrolls, 0);
    QVERIFY(!avisos.isEmpty());
    QVERIFY2(avisos.contains(QStringLiteral("Exportando a Excel, espere por favor.")), qPrintable(avisos.join('|')));
    // Controls switched off for the export have to be on again afterwards, or the screen would
    // stop following the dataset.
    QVERIFY(!ds.ControlsDisabled());
    // The wait window is gone and the handlers are back.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<TFrmEspera *>(w) && w->isVisible()));
    ds.First();
    // One move fires BeforeScroll and AfterScroll once each, which proves that both handlers were
    // put back.
    QCOMPARE(scrolls, 2);
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    QCOMPARE(wb.cell("B4").value, QStringLiteral("Exportando a Excel, espere por favor."));
}

void TestXlExcelExport::keptWhenNoApplicationOpensIt()
{
    TempRoot root;
    TClientDataSet ds;
    Sindicatos(ds, 1);
    // Replaces the opener from init() with one that reports failure. The returned opener can be
    // ignored, because cleanup() restores the one saved in m_anterior.
    Shell::setOpener([](const QUrl &) { return false; });
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("sin programa.xlsx"));
    prompt->expectSaveFile(archivo);
    // The message must contain the full path, so the user can find the workbook that did not open.
    prompt->expectMessage(mbOK, archivo);
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = {QStringLiteral("NOM_SIND")};
    writer.ExportDataSet();
    // A failed opening does not undo the export: the file stays and no exception is raised.
    QVERIFY(QFileInfo::exists(archivo));
    QVERIFY(prompt->last().text.contains(QStringLiteral("Ábralo con su hoja de cálculo.")));
}

// The wait window and the owner widget need a QApplication, which this main function creates.
QTEST_MAIN(TestXlExcelExport)
#include "tst_xlexcelexport.moc"
