// The Excel writer's rules: column letters and their limit, the version and
// its limits, the column formats by field type in two locales, the date and
// time codes, widths, blocks, refusals and the sheet name.
#include "dialogs/ExcelExportRules.h"

#include <QtTest>

using namespace ExcelRules;

namespace {

// Locale with a decimal point. The time format holds "nn" for minutes and "AMPM", both of which
// must be rewritten as Excel codes.
TFormatSettings Punto()
{
    TFormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.CurrencyDecimals = 2;
    fs.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.ShortTimeFormat = QStringLiteral("h:nn AMPM");
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    return fs;
}

// The opposite locale: the number separators are swapped, and the date and time separators differ
// from those of Punto as well. A format that ignored the settings would therefore fail in one of
// the two.
TFormatSettings Coma()
{
    TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    fs.CurrencyDecimals = 2;
    fs.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
    fs.ShortTimeFormat = QStringLiteral("HH.NN");
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    return fs;
}

} // namespace

// Needed so that a TFieldType can travel in a QVariant, which is how the test table stores its
// columns.
Q_DECLARE_METATYPE(TFieldType)

class TestExcelRules : public QObject {
    Q_OBJECT
private slots:
    void columnLetters_data();
    void columnLetters();
    void columnLimit();
    void versionFromSettingsStore_data();
    void versionFromSettingsStore();
    void columnFormats_data();
    void columnFormats();
    void dateCodes_data();
    void dateCodes();
    void widths();
    void blocks();
    void refusals();
    void sheetName();
};

// Letters count in base 26 without a zero, so the rows sit where the length or the last letter
// turns over. 702 is 26*26 + 26, "ZZ", and 703 is 676 + 26 + 1, "AAA". 16384 is 24*676 + 6*26 + 4,
// which gives X, F and D.
void TestExcelRules::columnLetters_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("letras");
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("702") << 702 << "ZZ";
    QTest::newRow("703") << 703 << "AAA";
    QTest::newRow("16384") << 16384 << "XFD";
}

void TestExcelRules::columnLetters()
{
    QFETCH(int, n);
    QFETCH(QString, letras);
    QCOMPARE(LetraColumna(n), letras);
}

void TestExcelRules::columnLimit()
{
    // The second argument is the highest column allowed, and that column itself is accepted: 256
    // is 9*26 + 22, "IV".
    QCOMPARE(LetraColumna(256, 256), QStringLiteral("IV"));
    // Caught by hand because the message is checked too: it must quote the limit passed in, not
    // the default one. QFAIL is reached only if the call returns.
    try {
        LetraColumna(257, 256);
        QFAIL("no error above the maximum");
    } catch (const EColumnasExcel &e) {
        QCOMPARE(e.message(), QStringLiteral("El número máximo de columnas (256) ha sido alcanzado."));
    }
    // Without a second argument the limit is 16384, the last column accepted in the table above.
    QVERIFY_THROWS_EXCEPTION(EColumnasExcel, LetraColumna(16385));
}

void TestExcelRules::versionFromSettingsStore_data()
{
    QTest::addColumn<QStringList>("claves");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("filas");
    QTest::addColumn<int>("columnas");
    QTest::addColumn<int>("texto");
    // The placeholder takes the release number, so each row lists the keys that exist on an
    // imagined machine.
    const QString k = QStringLiteral("\\Software\\Microsoft\\Office\\%1\\Excel");
    // With no key found the version is 99, which gets the largest limits.
    QTest::newRow("none") << QStringList() << 99 << 1048576 << 16384 << 99999;
    // The keys are listed oldest first, yet 16 is found: the highest release wins, not the order
    // of the list.
    QTest::newRow("16 before 12") << QStringList{k.arg("12.0"), k.arg("16.0")} << 16 << 1048576 << 16384 << 99999;
    QTest::newRow("12") << QStringList{k.arg("12.0")} << 12 << 1048576 << 16384 << 99999;
    QTest::newRow("11") << QStringList{k.arg("11.0")} << 11 << 65536 << 256 << 910;
    // Release 9 shares the row and column limits of 8 and 11 but not their text limit of 910, so
    // the text limit does not follow from the sheet size.
    QTest::newRow("9") << QStringList{k.arg("9.0")} << 9 << 65536 << 256 << 99999;
    QTest::newRow("8") << QStringList{k.arg("8.0")} << 8 << 65536 << 256 << 910;
    // A key for a release that is not looked for counts as no key at all.
    QTest::newRow("unknown release") << QStringList{k.arg("13.0")} << 99 << 1048576 << 16384 << 99999;
}

void TestExcelRules::versionFromSettingsStore()
{
    QFETCH(QStringList, claves);
    QFETCH(int, version);
    // VersionExcel asks for keys through a function, so the test answers from a list and no real
    // settings store is read. The match is exact, letter case included.
    const int v = VersionExcel([&](const QString &key) { return claves.contains(key); });
    QCOMPARE(v, version);
    // The limits come from the version just computed, so these checks cover both steps in a row.
    const TLimitesExcel l = LimitesDeVersion(v);
    QTEST(l.MaxFilas, "filas");
    QTEST(l.MaxColumnas, "columnas");
    QTEST(l.MaxTexto, "texto");
}

// Each row has two expected formats. "local" is written with the separators of the locale, while
// "libro" keeps ',' for thousands and '.' for decimals in number formats whatever the locale. Date
// and time formats come out the same in both.
void TestExcelRules::columnFormats_data()
{
    QTest::addColumn<bool>("coma");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<TFieldType>("tipo");
    QTest::addColumn<QString>("displayFormat");
    QTest::addColumn<bool>("conHora");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("libro");
    using T = TFieldType;
    // The whole table is built twice, once for each locale, and the prefix keeps the row names
    // distinct.
    for (bool coma : {false, true}) {
        const char *l = coma ? "comma " : "point ";
        // Starts a row and fills its first column, then returns the row by reference so that the
        // caller can stream the remaining six values in column order.
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow((QByteArray(l) + name).constData()) << coma; };
        row("string") << "NOM_SIND" << T::ftString << "" << false << "@" << "@";
        row("wide string") << "NOM_SIND" << T::ftWideString << "" << false << "@" << "@";
        row("float grouped") << "VAL_CUOT" << T::ftFloat << "" << false << (coma ? "#.##0,00" : "#,##0.00")
                             << "#,##0.00";
        // A display format on the field replaces the default for its type. It is trimmed first,
        // and only the local form gets the comma.
        row("bcd display format") << "POR_APOR" << T::ftBCD << " 0.000 " << false << (coma ? "0,000" : "0.000")
                                  << "0.000";
        // For this field name the format is "0" although the type is float and a display format is
        // given. The name is in lower case here, so the match must ignore case.
        row("float COD_EMPL") << "cod_empl" << T::ftFloat << "#,##0.00" << false << "0" << "0";
        row("currency") << "VAL_SALA" << T::ftCurrency << "" << false << (coma ? "$#.##0,00" : "$#,##0.00")
                        << "$#,##0.00";
        row("smallint") << "COD_EMPR" << T::ftSmallint << "" << false << "0" << "0";
        row("integer") << "RMT_SIND" << T::ftInteger << "" << false << "0" << "0";
        row("word") << "NUM_X" << T::ftWord << "" << false << "0" << "0";
        // Booleans and large integers get an empty format, unlike the smaller integer types, which
        // get "0".
        row("boolean") << "IND_X" << T::ftBoolean << "" << false << "" << "";
        row("largeint") << "NUM_X" << T::ftLargeint << "" << false << "" << "";
        row("date") << "FEC_CONS" << T::ftDate << "" << false << (coma ? "dd-mm-yyyy" : "mm/dd/yyyy")
                    << (coma ? "dd-mm-yyyy" : "mm/dd/yyyy");
        row("date display format") << "FEC_CONS" << T::ftDate << "yyyy/mm/dd" << false << "yyyy/mm/dd"
                                   << "yyyy/mm/dd";
        // Minutes change from "nn" to "mm" and "AMPM" becomes "AM/PM", as Excel writes them.
        row("time") << "HOR_X" << T::ftTime << "" << false << (coma ? "hh.mm" : "h:mm AM/PM")
                    << (coma ? "hh.mm" : "h:mm AM/PM");
        // Same field type as the next row; only conHora differs. When it is false the time part is
        // left out of the format.
        row("date-time at midnight") << "ACT_HORA" << T::ftDateTime << "" << false
                                     << (coma ? "dd-mm-yyyy" : "mm/dd/yyyy") << (coma ? "dd-mm-yyyy" : "mm/dd/yyyy");
        row("date-time with time") << "ACT_HORA" << T::ftDateTime << "" << true
                                   << (coma ? "dd-mm-yyyy hh.mm" : "mm/dd/yyyy h:mm AM/PM")
                                   << (coma ? "dd-mm-yyyy hh.mm" : "mm/dd/yyyy h:mm AM/PM");
    }
    // Two decimals or none, as the local currency says.
    QTest::newRow("no currency decimals") << false << "VAL_CUOT" << T::ftFloat << "" << false << "#,##0." << "#,##0.";
}

void TestExcelRules::columnFormats()
{
    QFETCH(bool, coma);
    QFETCH(QString, nombre);
    QFETCH(TFieldType, tipo);
    QFETCH(QString, displayFormat);
    QFETCH(bool, conHora);
    TFormatSettings fs = coma ? Coma() : Punto();
    // The table has no column for decimals, so this case is recognised by its row name; renaming
    // the row there without changing it here would test two decimals. With zero decimals the point
    // stays at the end: "#,##0.".
    if (QByteArray(QTest::currentDataTag()) == "no currency decimals")
        fs.CurrencyDecimals = 0;
    const TCampoFormato campo{nombre, tipo, displayFormat, conHora};
    QTEST(FormatoColumna(campo, fs), "local");
    QTEST(FormatoLibro(campo, fs), "libro");
}

void TestExcelRules::dateCodes_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("codigos");
    // Three changes at once: letters go to lower case, "nn" becomes "mm", and '/' and ':' turn
    // into the '-' and '.' of the workbook.
    QTest::newRow("upper case letters") << "DD/MM/YYYY HH:NN:SS" << "dd-mm-yyyy hh.mm.ss";
    QTest::newRow("am/pm marker") << "hh:nn am/pm" << "hh.mm AM/PM";
    // The format ends at the marker, so " zz" is lost.
    QTest::newRow("ampm marker, text after dropped") << "h:nn AMPM zz" << "h.mm AM/PM";
    // '-' and '.' are not the separators set in fs below, and they pass through unchanged.
    QTest::newRow("local separators") << "dd-mm-yyyy hh.nn" << "dd-mm-yyyy hh.mm";
    QTest::newRow("month names") << "d mmm yy" << "d mmm yy";
}

void TestExcelRules::dateCodes()
{
    QFETCH(QString, formato);
    // A workbook whose separators differ from the local ones shows the
    // separators being swapped.
    TFormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    TCodigosExcel codigos;
    codigos.SeparadorFecha = QStringLiteral("-");
    codigos.SeparadorHora = QStringLiteral(".");
    QTEST(ConvertirFormatoFecha(formato, fs, codigos), "codigos");
}

// In AnchoColumna, 0 stands for no width of its own: up to 30 gives 0, 31 to 255 are checked at
// both ends and kept, and 4000 falls back to 30. AnchoParaTexto gives 0 up to 8 characters, then
// two more than the length, so 9 gives 11, and stops at 255.
void TestExcelRules::widths()
{
    QCOMPARE(AnchoColumna(0), 0);
    QCOMPARE(AnchoColumna(30), 0);
    QCOMPARE(AnchoColumna(31), 31);
    QCOMPARE(AnchoColumna(255), 255);
    QCOMPARE(AnchoColumna(4000), 30);
    QCOMPARE(AnchoParaTexto(0), 0);
    QCOMPARE(AnchoParaTexto(8), 0);
    QCOMPARE(AnchoParaTexto(9), 11);
    QCOMPARE(AnchoParaTexto(300), 255);
}

void TestExcelRules::blocks()
{
    // Joins the ranges of all blocks into one string, so a single comparison covers their number,
    // order and edges. Three columns make every range end at C.
    const auto texto = [](int registros) {
        QStringList r;
        for (const TBloque &b : Bloques(registros))
            r << RangoBloque(b, 3);
        return r.join(u' ');
    };
    // Blocks hold 20 records and start at row 2, leaving row 1 free. 45 records split into 20, 20
    // and 5, and the last range ends at row 46, one more than the record count.
    QCOMPARE(texto(45), QStringLiteral("A2:C21 A22:C41 A42:C46"));
    QCOMPARE(texto(20), QStringLiteral("A2:C21"));
    // One record over a full block opens a second block of a single row.
    QCOMPARE(texto(21), QStringLiteral("A2:C21 A22:C22"));
    QCOMPARE(texto(1), QStringLiteral("A2:C2"));
    // No records means no blocks, not an empty range.
    QCOMPARE(texto(0), QString());
    // A block is its first and last sheet row, both included; the column letters follow the same
    // rule as LetraColumna.
    QCOMPARE(RangoBloque({2, 21}, 703), QStringLiteral("A2:AAA21"));
}

void TestExcelRules::refusals()
{
    // An empty text means the export may go on. Otherwise the message names just the kinds present
    // and joins them when both are.
    QCOMPARE(RechazoCamposGrandes(false, false), QString());
    QCOMPARE(RechazoCamposGrandes(true, false),
             QStringLiteral("La consulta tiene campos Memo los cuales no pueden ser exportados a MS Excel.\rValide por favor."));
    QCOMPARE(RechazoCamposGrandes(false, true),
             QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."));
    QCOMPARE(RechazoCamposGrandes(true, true),
             QStringLiteral("La consulta tiene campos Memo y campos Binarios los cuales no pueden ser exportados a MS Excel."
                            "\rValide por favor."));
    // Memo and binary are separate groups, which lets the two flags above be set independently.
    QVERIFY(EsMemo(TFieldType::ftMemo));
    QVERIFY(!EsBinario(TFieldType::ftMemo));
    QVERIFY(EsBinario(TFieldType::ftBlob));
    QVERIFY(EsBinario(TFieldType::ftGraphic));
    QVERIFY(!EsBinario(TFieldType::ftString));
    // The reason is put after a fixed introduction, so the expected text is the join of both.
    QCOMPARE(ErrorExportacion(FilasExcedidas()),
             QStringLiteral("Se produjo un error durante la exportación: Se ha sobrepasado la cantidad de registros "
                            "permitidos para la versión de Excel."));
}

// The prefix counts towards the 31 characters. In the long name '/', ':', '[' and ']' each become
// '_', so the length does not change; the 8 characters of "Zelta - " leave room for 23, and the
// name is cut after "ConNomb".
void TestExcelRules::sheetName()
{
    QCOMPARE(NombreHoja(QStringLiteral("QryBpSindi")), QStringLiteral("Zelta - QryBpSindi"));
    // A sheet name holds 31 characters and none of []:*?/\.
    QCOMPARE(NombreHoja(QStringLiteral("Cds/Exp:Excel[1]ConNombreMuyLargo")),
             QStringLiteral("Zelta - Cds_Exp_Excel_1_ConNomb"));
}

// These rules need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestExcelRules)
#include "tst_excelrules.moc"
