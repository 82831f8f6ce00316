// The quick filters' rules as plain functions: the main table's alias, the
// composition over the base query in its three cases, the saved query's
// criteria by field type with its WHERE and ORDER texts, and the audit-date
// filter's keys, range and condition.

#include "framework/AuditDateFilterText.h"
#include "framework/FilterQuery.h"
#include "framework/SavedFilterText.h"
#include "platform/Exceptions.h"

#include <QMap>
#include <QtTest>

namespace {

// The fields of a unions-like dataset by type, as the saved filter asks them.
TFieldType typeOf(const QString &name)
{
    // Built once, on the first call. The six names cover text, fixed text, integer, float,
    // date-time and date, the types that decide how a value is quoted.
    static const QMap<QString, TFieldType> types{
        {"NOM_SIND", TFieldType::ftString},    {"TIP_ENTI", TFieldType::ftFixedChar},
        {"RMT_SIND", TFieldType::ftInteger},   {"COD_EMPL", TFieldType::ftFloat},
        {"FEC_CONS", TFieldType::ftDateTime},  {"FEC_INIC", TFieldType::ftDate},
    };
    const auto it = types.find(name);
    // Throws for an unknown name as a dataset would, so that a test can see the error pass through
    // Condiciones().
    if (it == types.end())
        throw EDatabaseError(QStringLiteral("QryBpSindi: Field '%1' not found").arg(name));
    return it.value();
}

} // namespace

// Each data function lists inputs with the exact text expected. Whole strings are compared, so
// doubled and trailing blanks are part of the result.
class TestFilterText : public QObject {
    Q_OBJECT
private slots:
    void mainTableAlias_data();
    void mainTableAlias();
    void composition_data();
    void composition();
    void criterionByFieldType_data();
    void criterionByFieldType();
    void whereClauseForTheCompany_data();
    void whereClauseForTheCompany();
    void criterionOfAFieldTheDatasetLacks();
    void orderText_data();
    void orderText();
    void sectionLines();
    void dateKeys_data();
    void dateKeys();
    void auditRangeCoversTheWholeEndDay_data();
    void auditRangeCoversTheWholeEndDay();
    void auditRangeRefusesAnEndBeforeTheStart();
    void auditCondition_data();
    void auditCondition();
};

void TestFilterText::mainTableAlias_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("alias");
    QTest::newRow("no alias") << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << "BP_SINDI" << "";
    QTest::newRow("alias") << "SELECT A.* FROM BP_SINDI A WHERE A.COD_EMPR = 1" << "BP_SINDI" << "A";
    // The table is found whatever its case and place in the FROM list, and its alias "a" comes
    // back in upper case.
    QTest::newRow("lower case, second of a join")
        << "select a.*, b.nom_empl from bi_emple b, bp_sinda a where a.cod_empl = b.cod_empl" << "BP_SINDA"
        << "A";
    // Line breaks and extra blanks around the alias are not part of it, and the end of the text
    // ends the FROM list as well as a WHERE does.
    QTest::newRow("line breaks, no where") << "SELECT *\r\nFROM BP_SINDI  S \r\n" << "BP_SINDI" << "S";
    // The alias E belongs to BI_EMPLE and must not be taken for that of the table after it.
    QTest::newRow("table without alias among aliased ones") << "SELECT * FROM BI_EMPLE E, BP_SINDI"
                                                            << "BP_SINDI" << "";
    // Without a table name the answer is empty even though the SQL does contain an alias.
    QTest::newRow("no main table set") << "SELECT * FROM BP_SINDI A" << "" << "";
    QTest::newRow("no FROM") << "SELECT 1" << "BP_SINDI" << "";
}

void TestFilterText::mainTableAlias()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, alias);
    QCOMPARE(FilterQuery::MainTableAlias(sql, table), alias);
}

// The base is cut at its company condition and the new conditions take over from there. Whether a
// WHERE exists, and whether the company comes first in it, decides what is kept.
void TestFilterText::composition_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("text");
    // The conditions bring their own "Where" and company condition, as Condiciones() builds them.
    const QString w = QStringLiteral("Where COD_EMPR = 5 and NOM_SIND like 'A%'");
    // The company directly follows WHERE, so the base is cut before that word. Head, conditions
    // and order are joined by one blank each, which explains the two blanks before "Where" and the
    // one at the end.
    QTest::newRow("base begins its WHERE with the company")
        << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 5" << w << "" << ""
        << "SELECT * FROM BP_SINDI  Where COD_EMPR = 5 and NOM_SIND like 'A%' ";
    // What follows the company in the base goes too: "AND 1=0" is absent from the result.
    QTest::newRow("company written without blanks after =")
        << "SELECT * FROM BP_SINDI WHERE COD_EMPR =5 AND 1=0" << w << "ORDER BY RMT_SIND DESC" << ""
        << "SELECT * FROM BP_SINDI  Where COD_EMPR = 5 and NOM_SIND like 'A%' ORDER BY RMT_SIND DESC";
    // The head now keeps its own WHERE up to "AND ", so the word "Where" is taken off the
    // conditions. The blank after "AND", the joining blank and the one that followed "Where" make
    // three.
    QTest::newRow("other conditions before the company")
        << "SELECT * FROM BP_SINDI WHERE IND_ACTI = 'S' AND COD_EMPR = 5" << w << "" << ""
        << "SELECT * FROM BP_SINDI WHERE IND_ACTI = 'S' AND   COD_EMPR = 5 and NOM_SIND like 'A%' ";
    // Nothing is cut here: the whole base is the head and the conditions keep their "Where".
    QTest::newRow("no WHERE in the base") << "SELECT * FROM BP_SINDI" << w << "" << ""
                                          << "SELECT * FROM BP_SINDI " + w + " ";
    // With an alias the company is looked for as A.COD_EMPR. The new conditions may use
    // parameters, as the audit-date filter does.
    QTest::newRow("alias, company first")
        << "SELECT A.* FROM BP_SINDI A WHERE A.COD_EMPR = 5 AND 1=0"
        << "WHERE A.COD_EMPR = :P_COD_EMPR AND A.ACT_HORA >= :P_FEC_INIC" << "ORDER BY A.ACT_HORA" << "A"
        << "SELECT A.* FROM BP_SINDI A  WHERE A.COD_EMPR = :P_COD_EMPR AND A.ACT_HORA >= :P_FEC_INIC ORDER BY "
           "A.ACT_HORA";
    // The company is found in lower case too, and the kept head stays as it was written.
    QTest::newRow("alias, other conditions first")
        << "select a.* from bp_sindi a where a.tip_enti = 'SIN' and a.cod_empr = 5"
        << "WHERE A.COD_EMPR = :P_COD_EMPR" << "" << "A"
        << "select a.* from bp_sindi a where a.tip_enti = 'SIN' and   A.COD_EMPR = :P_COD_EMPR ";
    QTest::newRow("company condition in another form gives no head")
        << "SELECT * FROM BP_SINDI WHERE TIP_ENTI = 'SIN' AND COD_EMPR=5" << w << "" << ""
        << "  COD_EMPR = 5 and NOM_SIND like 'A%' ";
    // The base's company condition is cut even when nothing replaces it, leaving head, two joining
    // blanks and order. A caller that wants the company kept must pass it in the conditions.
    QTest::newRow("no criteria") << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 5" << "" << "ORDER BY RMT_SIND ASC"
                                 << "" << "SELECT * FROM BP_SINDI   ORDER BY RMT_SIND ASC";
}

void TestFilterText::composition()
{
    QFETCH(QString, base);
    QFETCH(QString, conditions);
    QFETCH(QString, order);
    QFETCH(QString, alias);
    QFETCH(QString, text);
    // The company code goes in as text, to be matched against the one written in the base; the
    // alias comes last.
    QCOMPARE(FilterQuery::Compose({base, conditions, order, QStringLiteral("5"), alias}), text);
}

// How a criterion is written depends first on how the value begins, with an operator, BETWEEN or
// EXPR, and only then on the field's type.
void TestFilterText::criterionByFieldType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("condition");
    // A value that begins with an operator follows the name directly, with no "=" and no quotes
    // added.
    QTest::newRow("greater than on a number") << "RMT_SIND" << ">100" << "RMT_SIND>100";
    // The user has to write the quotes around the date; they are passed on as typed.
    QTest::newRow("less than on a date") << "FEC_CONS" << "<'2020-01-01'" << "FEC_CONS<'2020-01-01'";
    // BETWEEN needs a blank after the name, unlike the operators, and keeps the case in which it
    // was typed.
    QTest::newRow("between on a number") << "RMT_SIND" << "BETWEEN 1 AND 9" << "RMT_SIND BETWEEN 1 AND 9";
    QTest::newRow("between on a date, lower case")
        << "FEC_CONS" << "between '2015-01-01' and '2015-12-31'" << "FEC_CONS between '2015-01-01' and '2015-12-31'";
    // A plain date is put in quotes and compared with "=".
    QTest::newRow("date") << "FEC_CONS" << "2015-06-20" << "FEC_CONS='2015-06-20'";
    QTest::newRow("date only field") << "FEC_INIC" << "2024-01-01" << "FEC_INIC='2024-01-01'";
    // Only the keyword is removed and the field's name is not added, so the expression has to name
    // its own column. The leading blank is the one that followed EXPR.
    QTest::newRow("free expression") << "RMT_SIND" << "EXPR RMT_SIND IN (1, 2)" << " RMT_SIND IN (1, 2)";
    QTest::newRow("free expression, lower case") << "NOM_SIND" << "expr NOM_SIND IS NULL" << " NOM_SIND IS NULL";
    // A "%" in a text value turns "=" into "like".
    QTest::newRow("text with a wildcard") << "NOM_SIND" << "A%" << "NOM_SIND like 'A%'";
    QTest::newRow("text") << "TIP_ENTI" << "SIN" << "TIP_ENTI='SIN'";
    // The quote inside the value is doubled, so that it does not end the SQL literal.
    QTest::newRow("text with a quote") << "NOM_SIND" << "O'Brien%" << "NOM_SIND like 'O''Brien%'";
    // Numbers go in without quotes.
    QTest::newRow("number") << "COD_EMPL" << "1020304050" << "COD_EMPL=1020304050";
}

void TestFilterText::criterionByFieldType()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, condition);
    // A value that is a comparison gets ftUnknown and no lookup, so those rows show that the
    // condition does not depend on the field's type.
    const TFieldType type = SavedFilterText::EsComparacion(value) ? TFieldType::ftUnknown : typeOf(name);
    QCOMPARE(SavedFilterText::Condicion(name, value, type), condition);
}

void TestFilterText::whereClauseForTheCompany_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("where");
    // The flag changes only the case of the company column; "Where", "and" and the criteria keep
    // theirs.
    QTest::newRow("one criterion, upper-case SQL")
        << QStringList{"NOM_SIND=A%"} << true << "Where COD_EMPR = 5 and NOM_SIND like 'A%'";
    // "RMT_SIND=>1" splits at its first "=", giving the value ">1" and the condition RMT_SIND>1.
    QTest::newRow("two criteria, lower-case SQL") << QStringList{"TIP_ENTI=SIN", "RMT_SIND=>1"} << false
                                                  << "Where cod_empr = 5 and TIP_ENTI='SIN' and RMT_SIND>1";
    // A field still holding its format hint was not filled in. Four of the five lines are such
    // hints, so only RMT_SIND=3 remains.
    QTest::newRow("date prompts are no criteria")
        << QStringList{"FEC_CONS=yyyy-mm-dd", "FEC_INIC=yyyy/mm/dd", "FEC_CONS=dd/mm/yy", "FEC_CONS=yy/mm/dd",
                       "RMT_SIND=3"}
        << true << "Where COD_EMPR = 5 and RMT_SIND=3";
    // The hints are recognised in upper case too. With none left, the company condition stands
    // alone, with no trailing "and".
    QTest::newRow("nothing but prompts keeps the company") << QStringList{"FEC_CONS=YYYY/MM/DD"} << true
                                                            << "Where COD_EMPR = 5";
    QTest::newRow("no criteria keeps the company") << QStringList{} << false << "Where cod_empr = 5";
}

void TestFilterText::whereClauseForTheCompany()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, upper);
    QFETCH(QString, where);
    // typeOf is passed as a function, so types are asked for by field name while the clause is
    // built; 5 is the company's code.
    QCOMPARE(SavedFilterText::Condiciones(SavedFilterText::Lineas(lines), typeOf, upper, 5), where);
}

void TestFilterText::criterionOfAFieldTheDatasetLacks()
{
    // The dataset's own error ends the run; a comparison needs no field.
    QCOMPARE(SavedFilterText::Condiciones(SavedFilterText::Lineas({"XYZ_ABCD=>2"}), typeOf, true, 1),
             QStringLiteral("Where COD_EMPR = 1 and XYZ_ABCD>2"));
    // The value "2" has no operator, so the field's type is needed to decide on quotes, and the
    // lookup throws.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             SavedFilterText::Condiciones(SavedFilterText::Lineas({"XYZ_ABCD=2"}), typeOf, true, 1));
}

void TestFilterText::orderText_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("order");
    // An entry is a column and a direction separated by " - "; in the SQL a single blank takes its
    // place.
    QTest::newRow("one, descending") << QStringList{"COD_EMPL - DESC"} << "ORDER BY COD_EMPL DESC";
    // Entries keep their order and are joined by a comma without a blank.
    QTest::newRow("two") << QStringList{"RMT_SIND - ASC", "FEC_CONS - DESC"}
                         << "ORDER BY RMT_SIND ASC,FEC_CONS DESC";
    QTest::newRow("qualified column") << QStringList{"A.COD_EMPL - ASC"} << "ORDER BY A.COD_EMPL ASC";
    // An empty list gives an empty text, not a bare "ORDER BY", so it can go straight into
    // Compose().
    QTest::newRow("none") << QStringList{} << "";
}

void TestFilterText::orderText()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, order);
    QCOMPARE(SavedFilterText::Orden(entries), order);
}

void TestFilterText::sectionLines()
{
    // Each line splits at its first "=", so the operator in "RMT_SIND=>=2" survives as ">=2". A
    // line without "=" and one without a name before it are dropped, which leaves two of the four.
    const QList<SavedFilterText::TLinea> lines =
        SavedFilterText::Lineas({"NOM_SIND=A%", "RMT_SIND=>=2", "sin igual", "=sin nombre"});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], SavedFilterText::TLinea("NOM_SIND", "A%"));
    QCOMPARE(lines[1], SavedFilterText::TLinea("RMT_SIND", ">=2"));
}

void TestFilterText::dateKeys_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    const QString iso = QStringLiteral("yyyy-mm-dd");
    const QString dmy = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("digit") << iso << "/" << "7" << true;
    QTest::newRow("zero") << dmy << "/" << "0" << true;
    // The editing keys arrive as control characters and have to pass, or the field could not be
    // corrected or left.
    QTest::newRow("backspace") << iso << "/" << "\b" << true;
    QTest::newRow("tab") << iso << "/" << "\t" << true;
    QTest::newRow("enter") << iso << "/" << "\r" << true;
    QTest::newRow("bell") << iso << "/" << "\a" << true;
    QTest::newRow("date separator") << dmy << "/" << "/" << true;
    // The separator is "/", but the format writes "-" itself, so "-" is accepted as well.
    QTest::newRow("separator the format spells out") << iso << "/" << "-" << true;
    // Here "-" is neither the separator nor part of the format.
    QTest::newRow("another separator") << dmy << "/" << "-" << false;
    // The "/" in a format stands for the current separator and not for itself, so with "." as the
    // separator a slash is refused.
    QTest::newRow("slash when the separator is a dot") << QStringLiteral("dd/mm/yyyy") << "." << "/" << false;
    QTest::newRow("dot as the separator") << QStringLiteral("dd/mm/yyyy") << "." << "." << true;
    QTest::newRow("letter") << iso << "/" << "a" << false;
    // Appearing in the format does not help a letter: only its separators count.
    QTest::newRow("letter of the format") << iso << "/" << "y" << false;
    QTest::newRow("blank") << iso << "/" << " " << false;
    // Ctrl+V arrives as character 0x16; it is refused, so control characters are not accepted as a
    // group.
    QTest::newRow("paste shortcut") << iso << "/" << "\x16" << false;
}

void TestFilterText::dateKeys()
{
    QFETCH(QString, format);
    QFETCH(QString, separator);
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    // A local settings object, so the process-wide formats are neither read nor changed by the
    // test.
    TFormatSettings fs;
    fs.ShortDateFormat = format;
    fs.DateSeparator = separator.at(0);
    QCOMPARE(AuditDateFilterText::TeclaAceptada(key.at(0), fs), accepted);
}

// The range runs from midnight of the first day to midnight of the day after the last. That upper
// bound is excluded, so a record at 23:59:59.999 on the last day still belongs to it.
void TestFilterText::auditRangeCoversTheWholeEndDay_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    // Equal dates are valid and cover 24 hours: 1 March 00:00 to 2 March 00:00.
    QTest::newRow("one day") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << QDateTime(QDate(2024, 3, 1), QTime(0, 0))
                             << QDateTime(QDate(2024, 3, 2), QTime(0, 0));
    // The added day is a calendar day: 31 March gives 1 April.
    QTest::newRow("leap day to the month's end")
        << QDate(2024, 2, 29) << QDate(2024, 3, 31) << QDateTime(QDate(2024, 2, 29), QTime(0, 0))
        << QDateTime(QDate(2024, 4, 1), QTime(0, 0));
    // The same step crosses the year: 31 December 2023 gives 1 January 2024.
    QTest::newRow("across the year") << QDate(2023, 12, 31) << QDate(2023, 12, 31)
                                     << QDateTime(QDate(2023, 12, 31), QTime(0, 0))
                                     << QDateTime(QDate(2024, 1, 1), QTime(0, 0));
}

void TestFilterText::auditRangeCoversTheWholeEndDay()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    const AuditDateFilterText::TRango r = AuditDateFilterText::Rango(start, end);
    QCOMPARE(r.desde, from);
    QCOMPARE(r.hasta, to);
}

void TestFilterText::auditRangeRefusesAnEndBeforeTheStart()
{
    try {
        // The end is one day before the start, the smallest difference that must be refused.
        AuditDateFilterText::Rango(QDate(2024, 3, 2), QDate(2024, 3, 1));
        QFAIL("an end before the start was accepted");
    } catch (const Exception &e) {
        // The exact message is compared, because it is the text that tells the user which dates
        // clash.
        QCOMPARE(e.message(),
                 QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));
    }
}

void TestFilterText::auditCondition_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("order");
    // The start is compared with ">=" and the end with "<", to fit a range whose upper bound is
    // the next midnight.
    QTest::newRow("no alias") << ""
                              << "WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :P_FEC_INIC AND ACT_HORA < :P_FEC_FINA"
                              << "ORDER BY ACT_HORA";
    // The alias goes before each column, also in the ORDER BY, but not before the parameters,
    // whose names stay the same.
    QTest::newRow("alias") << "S"
                           << "WHERE S.COD_EMPR = :P_COD_EMPR AND S.ACT_HORA >= :P_FEC_INIC AND S.ACT_HORA < "
                              ":P_FEC_FINA"
                           << "ORDER BY S.ACT_HORA";
}

void TestFilterText::auditCondition()
{
    QFETCH(QString, alias);
    QFETCH(QString, condition);
    QFETCH(QString, order);
    // Condition and order take the same alias, since both end up in one statement.
    QCOMPARE(AuditDateFilterText::Condicion(alias), condition);
    QCOMPARE(AuditDateFilterText::Orden(alias), order);
}

// Runs with a core application only, without a display; a test that needs widgets or other GUI
// classes does not belong here.
QTEST_GUILESS_MAIN(TestFilterText)
#include "tst_filtertext.moc"
