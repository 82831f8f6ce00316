// The SQL texts of query by example, exact to the blank.

#include "platform/Exceptions.h"
#include "qbe/QbeAnalysis.h"
#include "qbe/QbeSql.h"

#include <QtTest>

using namespace qbe;

namespace {

const QString kPrompt = QStringLiteral("dd/mm/yyyy");

// Makes the input for a single grid row. The initializer follows the row's own order: condition,
// type, field. The date separator keeps its default here, and criteria() sets it for its own
// cases.
QbeFragmentInput oneRow(const QString &condition, const QString &type, const QString &field, const QString &table,
                        int whereFlag)
{
    QbeFragmentInput in;
    in.rows = {{condition, type, field}};
    in.table = table;
    in.whereFlag = whereFlag;
    in.datePrompt = kPrompt;
    return in;
}

// "index=value" pairs into the 28 filter values.
QbeFilters filters(const QString &status, bool contracts, bool employees, const QStringList &values)
{
    QbeFilters f;
    f.statusLetters = status;
    f.contractFilters = contracts;
    f.employeeFilters = employees;
    for (const QString &pair : values) {
        // Splits at the first equals sign, so later ones remain part of the value. For example
        // "20=JUAN%" has it at position 2 and stores JUAN% under index 20. Every pair needs the
        // sign.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        f.value(pair.left(eq).toInt()) = pair.mid(eq + 1);
    }
    return f;
}

QbeFieldRecords recordsNamed(const QStringList &names)
{
    QbeFieldRecords records;
    for (const QString &n : names)
        records.append({n, n, QStringLiteral("I"), QString()});
    return records;
}

} // namespace

// The tests go from the parts to the whole. CriteriaFragment and OrderFragment make up
// QbeFragment, whose text is appended to a statement by KquerySql or, when filters bring in other
// tables, by KqueryJoinSql. Both have a two-step form that lets a setup event see the statement
// first. The expected texts contain double blanks that come from joining these parts, so they must
// not be tidied.
class TestQbeSql : public QObject {
    Q_OBJECT

private slots:
    void qualifier_data();
    void qualifier();
    void dialogTable_data();
    void dialogTable();
    void criteria_data();
    void criteria();
    void severalRowsAndStoredExpressions();
    void ordering_data();
    void ordering();
    void wholeFragment();
    void whereFlag_data();
    void whereFlag();
    void simpleStatement_data();
    void simpleStatement();
    void simpleStatementInTwoSteps();
    void companyCodeMustBeANumber_data();
    void companyCodeMustBeANumber();
    void statusLettersAndJoinDecision_data();
    void statusLettersAndJoinDecision();
    void filterCondition_data();
    void filterCondition();
    void filterValueRefused_data();
    void filterValueRefused();
    void joinedStatement_data();
    void joinedStatement();
    void joinedStatementRefusedBehindOwnWhere();
    void joinedStatementSeesChangesOfTheSetupEvent();
};

void TestQbeSql::qualifier_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("qualified");
    QTest::newRow("blank") << "   " << "NOM_SIND" << "NOM_SIND";
    QTest::newRow("empty") << "" << "NOM_SIND" << "NOM_SIND";
    QTest::newRow("name gets a full stop") << "BP_SINDI" << "NOM_SIND" << "BP_SINDI.NOM_SIND";
    QTest::newRow("full stop kept") << "S." << "NOM_SIND" << "S.NOM_SIND";
    // A lone full stop counts as no qualifier; kept as it is, it would give .NOM_SIND, which is
    // not valid SQL.
    QTest::newRow("only a full stop") << "." << "NOM_SIND" << "NOM_SIND";
    QTest::newRow("only a full stop with blanks") << " . " << "NOM_SIND" << "NOM_SIND";
    // A field that already has a full stop keeps its own qualifier: the prefix comes back empty,
    // so BP_SINDI is not put before E.NOM_EMPL.
    QTest::newRow("qualified field untouched") << "BP_SINDI" << "E.NOM_EMPL" << "E.NOM_EMPL";
}

void TestQbeSql::qualifier()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, qualified);
    // QualifyField returns just the prefix, and the caller adds the field. For BP_SINDI and
    // NOM_SIND the prefix is "BP_SINDI.".
    QCOMPARE(QualifyField(QbeQualifier(table), field) + field, qualified);
    // The rule is idempotent: applying it to its own result changes nothing.
    QCOMPARE(QbeQualifier(QbeQualifier(table)), QbeQualifier(table));
}

void TestQbeSql::dialogTable_data()
{
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("filtersAllowed");
    QTest::addColumn<QString>("table");
    // The table is returned when an employee code is among the fields, here with its full stop
    // already added.
    QTest::newRow("employee table") << "BP_AFILI" << QStringList{"NOM_SIND", "COD_EMPL"} << false << "BP_AFILI.";
    // With the filters page the name comes back without the full stop. Both forms are fine for
    // later steps, since QbeQualifier adds the stop where it is missing and keeps it where it is
    // present.
    QTest::newRow("employee table, filters page") << "A" << QStringList{"A.COD_EMPL"} << true << "A";
    QTest::newRow("name found without case") << "BP_AFILI" << QStringList{"cod_empl"} << false << "BP_AFILI.";
    QTest::newRow("no employee field") << "BP_SINDI" << QStringList{"NOM_SIND"} << false << "";
    // A list of tables cannot serve as a prefix for a column, so the result is empty even though
    // the employee field is there.
    QTest::newRow("several tables") << "BP_AFILI,NM_CONTR" << QStringList{"COD_EMPL"} << false << "";
}

void TestQbeSql::dialogTable()
{
    QFETCH(QString, tableName);
    QFETCH(QStringList, names);
    QFETCH(bool, filtersAllowed);
    QFETCH(QString, table);
    QCOMPARE(DialogTable(tableName, recordsNamed(names), filtersAllowed), table);
}

void TestQbeSql::criteria_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("whereFlag");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("fragment");

    const QString p = kPrompt;
    const QString s = QStringLiteral("/");
    // EXPR: the first four characters are dropped, nothing else is added.
    QTest::newRow("EXPR, quote allowed") << "EXPR( (NOM_SIND = 'A') )" << "S" << "NOM_SIND" << "" << 1 << p << s
                                         << " where  ( (NOM_SIND = 'A') )";
    // The table T is not put before the field: the text after the four letters is used as typed,
    // and with where flag 0 it opens with " and ".
    QTest::newRow("expr lower case") << "expr(NUM_AFIL > 3)" << "I" << "NUM_AFIL" << "T" << 0 << p << s
                                     << " and (NUM_AFIL > 3)";
    // EXPR is recognized in all capitals or all small letters. "Expr(1)" is therefore handled as
    // an ordinary number condition that does not begin with a digit, and is copied after the
    // column.
    QTest::newRow("Expr mixed case is no EXPR") << "Expr(1)" << "I" << "NUM_AFIL" << "" << 0 << p << s
                                                << " and (NUM_AFIL Expr(1))";
    // An EXPR text that contains SELECT drops the whole row. The fragment is then empty and not a
    // bare " where ", and no error is raised.
    QTest::newRow("EXPR with SELECT dropped") << "EXPR(COD_EMPL IN (SELECT COD_EMPL FROM X))" << "I" << "COD_EMPL" << ""
                                              << 1 << p << s << "";
    QTest::newRow("EXPR with drop in any case") << "expr(1=1); drop table x" << "I" << "COD_EMPL" << "" << 1 << p << s
                                                << "";
    QTest::newRow("keyword without EXPR is a pattern") << "SELECT%" << "S" << "NOM_SIND" << "" << 0 << p << s
                                                       << " and (NOM_SIND like 'SELECT%')";
    // Text fields.
    QTest::newRow("text NULL test") << "IS NOT NULL" << "S" << "DIR_SIND" << "" << 0 << p << s
                                    << " and (DIR_SIND IS NOT NULL)";
    // On text rows the NULL test is recognized in capitals. In small letters the same words are
    // searched for as a pattern.
    QTest::newRow("text null in lower case is a pattern") << "is null" << "S" << "DIR_SIND" << "" << 0 << p << s
                                                          << " and (DIR_SIND like 'is null')";
    QTest::newRow("text pattern") << "A%" << "S" << "DIR_SIND" << "" << 1 << p << s << " where  (DIR_SIND like 'A%')";
    QTest::newRow("text pattern qualified") << "A%" << "S" << "DIR_SIND" << "BP_SINDI" << 0 << p << s
                                            << " and (BP_SINDI.DIR_SIND like 'A%')";
    // A quote in a text condition drops the whole row, not just the character. This differs from a
    // bare date, where the quote is doubled, and from EXPR, where it is allowed.
    QTest::newRow("text single quote dropped") << "O'BRIEN" << "S" << "NOM_SIND" << "" << 1 << p << s << "";
    // Text rows do not take comparison operators, so "> B" becomes a pattern. A comparison on a
    // text field has to be typed with EXPR.
    QTest::newRow("text operator is part of the pattern") << "> B" << "S" << "NOM_SIND" << "" << 0 << p << s
                                                          << " and (NOM_SIND like '> B')";
    // Numbers and dates.
    QTest::newRow("number operator") << ">= 5" << "I" << "NUM_AFIL" << "" << 0 << p << s << " and (NUM_AFIL >= 5)";
    // The table "S." already ends in a full stop and gets no second one.
    QTest::newRow("number range") << "between 1 and 9" << "I" << "NUM_AFIL" << "S." << 0 << p << s
                                  << " and (S.NUM_AFIL between 1 and 9)";
    // A condition that begins with a digit gets an equals sign without blanks and, being a number,
    // no quotes.
    QTest::newRow("number bare") << "15" << "I" << "NUM_AFIL" << "" << 0 << p << s << " and (NUM_AFIL=15)";
    QTest::newRow("number bare, qualified field") << "15" << "I" << "S.NUM_AFIL" << "BP_SINDI" << 0 << p << s
                                                  << " and (S.NUM_AFIL=15)";
    // With an operator the date is copied as typed, so the user has to write the quotes. They are
    // added by the code for a bare date, as in the next row.
    QTest::newRow("date operator") << "> '01/01/2000'" << "D" << "FEC_CONS" << "" << 0 << p << s
                                   << " and (FEC_CONS > '01/01/2000')";
    QTest::newRow("date bare") << "01/01/2000" << "D" << "FEC_CONS" << "" << 1 << p << s
                               << " where  (FEC_CONS = '01/01/2000')";
    // A bare date is put in quotes as a whole with the inner quotes doubled, so the OR stays
    // inside the literal and does not become a condition of its own.
    QTest::newRow("date bare, quote doubled") << "01/01/2000' OR 'A'='A" << "D" << "FEC_CONS" << "" << 0 << p << s
                                              << " and (FEC_CONS = '01/01/2000'' OR ''A''=''A')";
    QTest::newRow("date NULL test") << "IS NULL" << "D" << "FEC_CONS" << "" << 0 << p << s << " and (FEC_CONS IS NULL)";
    // Prompts.
    QTest::newRow("date prompt") << "dd/mm/yyyy" << "D" << "FEC_CONS" << "" << 1 << p << s << "";
    QTest::newRow("date prompt, other case") << "DD/MM/YYYY" << "D" << "FEC_CONS" << "" << 1 << p << s << "";
    // The prompt is skipped whatever the row's type is, so on a text row it cannot be used as a
    // pattern.
    QTest::newRow("prompt on a text row") << "dd/mm/yyyy" << "S" << "NOM_SIND" << "" << 1 << p << s << "";
    // The day is filled in but "mm" still stands next to the separator, so the date counts as
    // unfinished and the row gives no condition. Letters elsewhere do not have this effect: the
    // row with OR above is still used.
    QTest::newRow("day overwritten") << "15/mm/yyyy" << "D" << "FEC_CONS" << "" << 1 << p << s << "";
    QTest::newRow("year left") << "15/03/yyyy" << "D" << "FEC_CONS" << "" << 1 << p << s << "";
    QTest::newRow("letter before separator") << "> 2000/mm" << "D" << "FEC_CONS" << "" << 1 << p << s << "";
    // The separator comes from the input, not from a fixed slash: with "-" the text 2000-mm-dd is
    // seen as unfinished, while 2000-01-31 in the next row is a complete date.
    QTest::newRow("other separator, prompt part") << "2000-mm-dd" << "D" << "FEC_CONS" << "" << 1 << "yyyy-mm-dd"
                                                  << "-" << "";
    QTest::newRow("other separator, date") << "2000-01-31" << "D" << "FEC_CONS" << "" << 1 << "yyyy-mm-dd" << "-"
                                           << " where  (FEC_CONS = '2000-01-31')";
    QTest::newRow("empty") << "" << "I" << "NUM_AFIL" << "" << 1 << p << s << "";
}

void TestQbeSql::criteria()
{
    QFETCH(QString, condition);
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(int, whereFlag);
    QFETCH(QString, prompt);
    QFETCH(QString, separator);
    QFETCH(QString, fragment);
    QbeFragmentInput in = oneRow(condition, type, field, table, whereFlag);
    in.datePrompt = prompt;
    // at(0) needs a text that is not empty, so every data row must give a separator, even where
    // the condition is not a date.
    in.dateSeparator = separator.at(0);
    QCOMPARE(CriteriaFragment(in), fragment);
}

void TestQbeSql::severalRowsAndStoredExpressions()
{
    QbeFragmentInput in;
    in.whereFlag = 1;
    in.datePrompt = kPrompt;
    // 301 characters in all, longer than what a record stores, so the SQL text and the stored
    // expression can be seen to differ in length.
    const QString longText = QString(300, QLatin1Char('x')) + QLatin1Char('%');
    in.rows = {
        {QStringLiteral("O'B"), QStringLiteral("S"), QStringLiteral("NOM_SIND")},  // dropped: does not open the WHERE
        {kPrompt, QStringLiteral("D"), QStringLiteral("FEC_CONS")},                // prompt
        {QStringLiteral("A%"), QStringLiteral("S"), QStringLiteral("DIR_SIND")},
        {QString(), QStringLiteral("I"), QStringLiteral("NUM_AFIL")},
        {QStringLiteral("7"), QStringLiteral("I"), QStringLiteral("COD_CIUD")},
        {longText, QStringLiteral("S"), QStringLiteral("OBS_SIND")},
    };
    // Record i receives the condition of row i, so there must be one record for each of the six
    // rows.
    QbeFieldRecords records(6);
    for (QbeFieldRecord &r : records)
        r.expression = QStringLiteral("old");

    // The first two rows give no condition, so the third is the one that opens with " where " and
    // the later ones follow with " and ". Had the flag been used up by a skipped row, the fragment
    // would begin with " and " and the statement would have no WHERE.
    const QString fragment = CriteriaFragment(in, &records);
    QCOMPARE(fragment, QStringLiteral(" where  (DIR_SIND like 'A%') and (COD_CIUD=7) and (OBS_SIND like '")
                           + longText + QStringLiteral("')"));
    // Every row's condition is stored, the skipped ones included, at most 255 characters.
    QCOMPARE(records[0].expression, QStringLiteral("O'B"));
    QCOMPARE(records[1].expression, kPrompt);
    // The empty row overwrites "old" with an empty text, so a condition removed from the grid does
    // not come back from its record.
    QCOMPARE(records[3].expression, QString());
    // The limit of 255 applies to the stored copy. The fragment compared above holds all 301
    // characters.
    QCOMPARE(records[5].expression, longText.left(255));

    // With where flag 0 every condition, the first too, opens with " and ".
    in.whereFlag = 0;
    // The records are optional: without them the fragment is built in the same way and nothing is
    // stored.
    QVERIFY(CriteriaFragment(in).startsWith(QLatin1String(" and (DIR_SIND like 'A%') and (COD_CIUD=7)")));
}

void TestQbeSql::ordering_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("none") << QStringList{} << "" << "";
    QTest::newRow("asc then desc") << QStringList{"NOM_SIND - ASC", "FEC_CONS - DESC"} << ""
                                   << " order by NOM_SIND ASC,FEC_CONS DESC";
    // The table name needs no full stop at the end, and E.NOM_EMPL keeps its own qualifier, as in
    // the criteria.
    QTest::newRow("qualified") << QStringList{"NOM_SIND - DESC", "E.NOM_EMPL - ASC"} << "BP_SINDI"
                               << " order by BP_SINDI.NOM_SIND DESC,E.NOM_EMPL ASC";
    // An entry needs the exact mark " - " between field and direction, so "X -ASC" is skipped. The
    // comma depends on the entries actually written: FEC_CONS, the first valid one, gets none in
    // front of it.
    QTest::newRow("malformed first entry skipped") << QStringList{"NOM_SIND", "FEC_CONS - ASC", "X -ASC", "COD_CIUD - DESC"}
                                                   << "" << " order by FEC_CONS ASC,COD_CIUD DESC";
    // With no usable entry the words " order by " are left out too, since they would end the
    // statement without a column.
    QTest::newRow("all malformed") << QStringList{"NOM_SIND", "FEC_CONS ASC"} << "" << "";
}

void TestQbeSql::ordering()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, table);
    QFETCH(QString, fragment);
    QCOMPARE(OrderFragment(entries, table), fragment);
}

void TestQbeSql::wholeFragment()
{
    QbeFragmentInput in;
    in.whereFlag = 1;
    in.datePrompt = kPrompt;
    in.rows = {{QStringLiteral("A%"), QStringLiteral("S"), QStringLiteral("DIR_SIND")},
               {QStringLiteral("> '01/01/2000'"), QStringLiteral("D"), QStringLiteral("FEC_CONS")}};
    in.ordering = {QStringLiteral("DIR_SIND - DESC")};
    QCOMPARE(QbeFragment(in),
             QStringLiteral(" where  (DIR_SIND like 'A%') and (FEC_CONS > '01/01/2000') order by DIR_SIND DESC"));

    // Ordering only: no WHERE at all.
    in.rows.clear();
    // Where flag 1 alone writes nothing. The WHERE appears with the first real condition, so an
    // ordering without criteria stays valid SQL.
    QCOMPARE(QbeFragment(in), QStringLiteral(" order by DIR_SIND DESC"));
}

void TestQbeSql::whereFlag_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("flag");
    // Flag 1 tells the fragment to open the WHERE itself. Flag 0 means one is there already,
    // either from the company condition or from the statement's own WHERE, which a tag other than
    // 0 reports.
    QTest::newRow("no company, no where") << "" << 0 << 1;
    // The code 0 counts as no company, just like an empty one, so no company condition will be
    // written and the fragment has to open the WHERE.
    QTest::newRow("company 0") << "0" << 0 << 1;
    QTest::newRow("company") << "3" << 0 << 0;
    QTest::newRow("own where") << "" << 1 << 0;
    QTest::newRow("company and own where") << "3" << 2 << 0;
}

void TestQbeSql::whereFlag()
{
    QFETCH(QString, code);
    QFETCH(int, tag);
    QFETCH(int, flag);
    QCOMPARE(WhereFlag(code, tag), flag);
}

void TestQbeSql::simpleStatement_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("statement");
    // Tag 0 and a company code give " WHERE COD_EMPR = 1", and the fragment, built with where flag
    // 0, continues it with " and ".
    QTest::newRow("company, single table") << "SELECT * FROM BP_SINDI" << "1" << 0 << " and (NOM_SIND like 'A%')"
                                           << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 and (NOM_SIND like 'A%')";
    // The alias is typed as s but written as S before COD_EMPR, while the base keeps its case. The
    // line break at the end is trimmed, so the condition follows on the same line.
    QTest::newRow("company, alias upper-cased") << "select * from bp_sindi s\n" << "12" << 0 << ""
                                                << "select * from bp_sindi s WHERE S.COD_EMPR = 12";
    // Tag 1 makes the company condition continue with AND. The first table's alias qualifies it,
    // because COD_EMPR alone could be ambiguous with two tables.
    QTest::newRow("company, two tables") << "SELECT S.NOM_SIND, C.NOM_CIUD FROM BP_SINDI S, GN_CIUDA C WHERE S.COD_CIUD = C.COD_CIUD"
                                         << "1" << 1 << ""
                                         << "SELECT S.NOM_SIND, C.NOM_CIUD FROM BP_SINDI S, GN_CIUDA C WHERE S.COD_CIUD = C.COD_CIUD AND S.COD_EMPR = 1";
    QTest::newRow("company, own where") << "SELECT * FROM BP_SINDI WHERE 1=0" << "4" << 1 << " and (NUM_AFIL=2)"
                                        << "SELECT * FROM BP_SINDI WHERE 1=0 AND COD_EMPR = 4 and (NUM_AFIL=2)";
    // The base is trimmed at both ends even when no company condition is added, and the fragment
    // supplies the WHERE itself.
    QTest::newRow("no company") << "  SELECT * FROM BP_SINDI \r\n" << "" << 0 << " where  (NUM_AFIL=2)"
                                << "SELECT * FROM BP_SINDI where  (NUM_AFIL=2)";
    QTest::newRow("company 0") << "SELECT * FROM BP_SINDI" << "0" << 0 << "" << "SELECT * FROM BP_SINDI";
    // Blanks around a number are trimmed before the code is checked and written.
    QTest::newRow("blanks around the code") << "SELECT * FROM BP_SINDI" << " 7 " << 0 << ""
                                            << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 7";
}

void TestQbeSql::simpleStatement()
{
    QFETCH(QString, base);
    QFETCH(QString, code);
    QFETCH(int, tag);
    QFETCH(QString, fragment);
    QFETCH(QString, statement);
    QCOMPARE(KquerySql(base, AnalizarSQL(base), code, tag, fragment), statement);
}

void TestQbeSql::simpleStatementInTwoSteps()
{
    const QString base = QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_CIUD = :PIN_CIUD");
    const QbeStatementInfo info = AnalizarSQL(base);
    // The setup event sees the statement with the company condition, before the fragment.
    const QString forEvent = KquerySqlBase(base, info, QStringLiteral("2"), 1);
    QCOMPARE(forEvent, QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_CIUD = :PIN_CIUD AND COD_EMPR = 2"));
    // KqueryFinish removes blanks that the event left at the end; otherwise three blanks would
    // stand before "and" instead of the one that the fragment brings.
    QCOMPARE(KqueryFinish(forEvent + QStringLiteral("  "), QStringLiteral(" and (X=1)")),
             QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_CIUD = :PIN_CIUD AND COD_EMPR = 2 and (X=1)"));
}

void TestQbeSql::companyCodeMustBeANumber_data()
{
    QTest::addColumn<QString>("code");
    // The code is written into the statement without quotes, so anything but digits is refused
    // with an error. The sign in "-1" counts as such too.
    QTest::newRow("condition") << "1 OR 1=1";
    QTest::newRow("statement") << "1; DELETE FROM BP_SINDI";
    QTest::newRow("quote") << "1'";
    QTest::newRow("letters") << "ABC";
    QTest::newRow("negative") << "-1";
}

void TestQbeSql::companyCodeMustBeANumber()
{
    QFETCH(QString, code);
    const QString base = QStringLiteral("SELECT * FROM BP_AFILI A");
    const QbeStatementInfo info = AnalizarSQL(base);
    // The exception is caught by hand, and not with the macro used further down, because its
    // message is checked as well: it must quote the refused code so that the user can find it.
    try {
        KquerySql(base, info, code, 0, QString());
        QFAIL("the simple statement took a company code that is not a number");
    } catch (const EConvertError &e) {
        QVERIFY2(e.message().contains(code), qPrintable(e.message()));
    }
    // The joined statement writes the company code by itself, so it has to apply the same rule. No
    // filter value is set, which leaves the code as the cause of the error.
    QVERIFY_THROWS_EXCEPTION(EConvertError, KqueryJoinSql(base, info, code, 0, filters(QStringLiteral("A"), false,
                                                                                        false, {}),
                                                          {}, QString()));
}

void TestQbeSql::statusLettersAndJoinDecision_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("contracts");
    QTest::addColumn<bool>("employees");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("join");
    QTest::newRow("nothing") << "" << false << false << "" << false;
    // Letters are put into a fixed order whatever order they arrive in: BJA becomes AJB. The SQL
    // text therefore does not depend on the order in which they were chosen.
    QTest::newRow("letters reordered") << "BJA" << false << false << "AJB" << true;
    // Small letters are not accepted for capitals. Since no known letter is left, the status text
    // alone does not call for a join.
    QTest::newRow("unknown letters ignored") << "XaZ" << false << false << "" << false;
    QTest::newRow("contract flag") << "" << true << false << "" << true;
    QTest::newRow("employee flag") << "" << false << true << "" << true;
}

void TestQbeSql::statusLettersAndJoinDecision()
{
    QFETCH(QString, status);
    QFETCH(bool, contracts);
    QFETCH(bool, employees);
    QFETCH(QString, letters);
    QFETCH(bool, join);
    QCOMPARE(StatusLetters(status), letters);
    // One reason is enough for a join: a known status letter, the contract flag or the employee
    // flag. A flag counts even when none of its filter values is set.
    QCOMPARE(NeedsJoin(filters(status, contracts, employees, {})), join);
}

void TestQbeSql::filterCondition_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("condition");
    QTest::newRow("empty") << "" << "NM_CONTR" << "COD_CCOS" << "";
    QTest::newRow("blank") << "  " << "NM_CONTR" << "COD_CARG" << "";
    // Text columns: case-insensitive pattern, quotes doubled.
    QTest::newRow("text pattern") << "%ANALISTA%" << "NM_CONTR" << "COD_CARG"
                                  << " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('%ANALISTA%'))";
    // The quote is doubled inside the pattern and the condition is kept, unlike a text row of the
    // criteria grid, where a quote drops the row.
    QTest::newRow("text pattern with quote") << "O'BR%" << "BI_EMPLE" << "APE_EMPL"
                                             << " AND (UPPER (BI_EMPLE.APE_EMPL) LIKE UPPER ('O''BR%'))";
    // The column decides here, not the value: TIP_CONT takes patterns, so "> 5" is searched for as
    // text, while COD_CCOS below uses the same kind of value as a comparison.
    QTest::newRow("text column, operator is a pattern") << "> 5" << "NM_CONTR" << "TIP_CONT"
                                                        << " AND (UPPER (NM_CONTR.TIP_CONT) LIKE UPPER ('> 5'))";
    // Operator values are copied after the column.
    QTest::newRow("comparison") << "> 100" << "NM_CONTR" << "COD_CCOS" << " AND (NM_CONTR.COD_CCOS > 100)";
    // A quoted literal has to be complete, with inner quotes doubled by the user. It is then
    // copied unchanged, without a second doubling.
    QTest::newRow("comparison, text literal") << "<> 'A''B'" << "NM_CONTR" << "COD_CENP"
                                              << " AND (NM_CONTR.COD_CENP <> 'A''B')";
    QTest::newRow("in list") << "IN (1, 2,3)" << "NM_CONTR" << "COD_TNOM" << " AND (NM_CONTR.COD_TNOM IN (1, 2,3))";
    // Operators may be typed in small letters, and the blanks between the words are kept exactly
    // as typed.
    QTest::newRow("between") << "between    1 and 5" << "NM_CONTR" << "COD_NIV1"
                             << " AND (NM_CONTR.COD_NIV1 between    1 and 5)";
    QTest::newRow("not between") << "not between '01/01/2000' and '31/12/2000'" << "NM_CONTR" << "FEC_INGR"
                                 << " AND (NM_CONTR.FEC_INGR not between '01/01/2000' and '31/12/2000')";
    QTest::newRow("null") << "IS NULL" << "NM_CONTR" << "COD_AREA" << " AND (NM_CONTR.COD_AREA IS NULL)";
    QTest::newRow("not null") << "is not null" << "BI_EMPLE" << "FEC_NACI" << " AND (BI_EMPLE.FEC_NACI is not null)";
    QTest::newRow("like") << "like '10%'" << "NM_CONTR" << "COD_CCOS" << " AND (NM_CONTR.COD_CCOS like '10%')";
    QTest::newRow("negative number") << ">= -3.5" << "NM_CONTR" << "RMT_NIVE" << " AND (NM_CONTR.RMT_NIVE >= -3.5)";
    // Values that begin with a digit.
    QTest::newRow("date") << "01/01/1980" << "BI_EMPLE" << "FEC_NACI" << " AND (BI_EMPLE.FEC_NACI='01/01/1980')";
    // A value for a date column that begins with a digit becomes one literal with each quote
    // doubled, so the parentheses and the OR remain plain text inside it.
    QTest::newRow("date with quote") << "01/01/1980') OR ('1'='1" << "NM_CONTR" << "FEC_INGR"
                                     << " AND (NM_CONTR.FEC_INGR='01/01/1980'') OR (''1''=''1')";
    // Outside the date columns a value that begins with a digit has to be a number as a whole. It
    // is written without quotes, which is why the refused rows below include "5 OR 1=1".
    QTest::newRow("number") << "15" << "NM_CONTR" << "RMT_NIVE" << " AND (NM_CONTR.RMT_NIVE=15)";
    QTest::newRow("decimal") << "1.5" << "NM_CONTR" << "COD_GPRO" << " AND (NM_CONTR.COD_GPRO=1.5)";
}

void TestQbeSql::filterCondition()
{
    QFETCH(QString, value);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, condition);
    QCOMPARE(FilterCondition(value, table, column), condition);
}

void TestQbeSql::filterValueRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("column");
    QTest::newRow("number with condition") << "5 OR 1=1" << "COD_CCOS";
    QTest::newRow("number with statement") << "5; DELETE FROM NM_CONTR" << "RMT_NIVE";
    // A code column that does not take patterns follows the number rule, so one letter after the
    // digits is enough to refuse the value.
    QTest::newRow("code with letters") << "01A" << "COD_NIV2";
    QTest::newRow("comparison with condition") << "> 5 OR 1=1" << "COD_CCOS";
    // The right side of a comparison must be a number or a quoted text. A column name is refused
    // even though it would be valid SQL.
    QTest::newRow("comparison with column") << "= COD_EMPR" << "COD_CENP";
    QTest::newRow("subquery") << "IN (SELECT COD_CCOS FROM X)" << "COD_CCOS";
    // Lists and quotes must be closed. Left open, they would run on into the text that follows and
    // break the whole statement.
    QTest::newRow("open list") << "IN (1,2" << "COD_CCOS";
    QTest::newRow("open quote") << "> 'abc" << "COD_AREA";
    QTest::newRow("closing parenthesis") << ") OR (1=1" << "COD_AREA";
    QTest::newRow("comment") << "> 1 --" << "COD_AREA";
    // Values are not trimmed before they are sorted into kinds: the leading blank means this one
    // begins neither with a digit nor with an operator. A value of blanks alone is different and
    // counts as empty.
    QTest::newRow("no operator") << " 5" << "RMT_NIVE";
    // EXPR belongs to the criteria grid and has no meaning in a filter value.
    QTest::newRow("EXPR") << "EXPR(1=1)" << "COD_ARBO";
}

void TestQbeSql::filterValueRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, column);
    try {
        // The fourth argument is the caption the user sees for the filter. The message has to show
        // it in double quotes together with the refused value, so that the right entry can be
        // found among many.
        const QString text = FilterCondition(value, QStringLiteral("NM_CONTR"), column, QStringLiteral("Dependencia"));
        QFAIL(qPrintable(QStringLiteral("accepted: ") + text));
    } catch (const EConvertError &e) {
        QVERIFY2(e.message().contains(value) && e.message().contains(QLatin1String("\"Dependencia\"")),
                 qPrintable(e.message()));
    }
}

void TestQbeSql::joinedStatement_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("contracts");
    QTest::addColumn<bool>("employees");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("statement");

    const QString base = QStringLiteral("SELECT * FROM BP_AFILI A");
    // The field names choose the shape of the statement. Without NRO_CONT among them the rows are
    // employees, and the filters go into a subquery; contractLevel has NRO_CONT and gives a direct
    // join.
    const QStringList employeeLevel{"A.COD_EMPL", "A.NOM_AFIL"};
    const QStringList contractLevel{"A.COD_EMPL", "A.NRO_CONT"};
    const QString contractJoin = QStringLiteral(
        " AND  A.COD_EMPR = NM_CONTR.COD_EMPR AND A.COD_EMPL = NM_CONTR.COD_EMPL");
    const QString employeeJoin = QStringLiteral(
        " AND  A.COD_EMPR = BI_EMPLE.COD_EMPR AND A.COD_EMPL = BI_EMPLE.COD_EMPL");
    // Expected text at employee level: the outer statement reads the main table alone, and the
    // subquery gives the employee codes that pass the filters. An employee with two matching
    // contracts therefore still appears once for each row of the main table. The grid's fragment
    // goes on the outer statement.
    auto employeeWrap = [](const QString &inner, const QString &where, const QString &fragment) {
        return QStringLiteral("SELECT A.*  FROM BP_AFILI A ") + where + QStringLiteral(" A.COD_EMPL IN ( ") + inner
            + QStringLiteral(") ") + fragment;
    };
    const QString company = QStringLiteral(" WHERE A.COD_EMPR =1 AND");

    // The letters arrive as IA and are written as 'A','I'. The company condition is needed twice,
    // inside and outside, because the IN compares employee codes alone and the same code may exist
    // in another company.
    QTest::newRow("status letters, employee level")
        << base << "1" << "IA" << false << false << QStringList{} << employeeLevel << " and (A.NOM_AFIL like 'B%')"
        << employeeWrap("SELECT DISTINCT A.COD_EMPL FROM BP_AFILI A, NM_CONTR  WHERE A.COD_EMPR =1 " + contractJoin
                            + " AND NM_CONTR.IND_ACTI in ('A','I')",
                        company, " and (A.NOM_AFIL like 'B%')");
    // At contract level there is no subquery. NRO_CONT is added to the join so that each row meets
    // its own contract, and the fragment follows the status condition in the same WHERE.
    QTest::newRow("status letters, contract level")
        << base << "1" << "J" << false << false << QStringList{} << contractLevel << " and (A.NRO_CONT=2)"
        << "SELECT A.* FROM BP_AFILI A, NM_CONTR  WHERE A.COD_EMPR =1  AND  A.COD_EMPR = NM_CONTR.COD_EMPR AND "
           "A.COD_EMPL = NM_CONTR.COD_EMPL AND A.NRO_CONT = NM_CONTR.NRO_CONT AND NM_CONTR.IND_ACTI in ('J')  and "
           "(A.NRO_CONT=2)";
    // Index 0 filters COD_CARG, 1 COD_CCOS and 19 FEC_INGR. Index 20 belongs to the employee
    // group, so it adds neither a condition nor the table BI_EMPLE while that flag is off.
    QTest::newRow("contract filters")
        << base << "1" << "" << true << false
        << QStringList{"0=%GER%", "1=> 100", "19=01/01/2000", "20=ignored without the employee flag"}
        << employeeLevel << ""
        << employeeWrap("SELECT DISTINCT A.COD_EMPL FROM BP_AFILI A, NM_CONTR  WHERE A.COD_EMPR =1 " + contractJoin
                            + " AND (UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('%GER%')) AND (NM_CONTR.COD_CCOS > 100)"
                              " AND (NM_CONTR.FEC_INGR='01/01/2000')",
                        company, "");
    QTest::newRow("contract flag without values, status only")
        << base << "1" << "P" << true << false << QStringList{} << employeeLevel << ""
        << employeeWrap("SELECT DISTINCT A.COD_EMPL FROM BP_AFILI A, NM_CONTR  WHERE A.COD_EMPR =1 " + contractJoin
                            + " AND NM_CONTR.IND_ACTI in ('P')",
                        company, "");
    // Just the tables that are needed get joined: with the employee flag alone BI_EMPLE is added
    // and NM_CONTR is not. Index 20 is NOM_EMPL and 26 is FEC_NACI.
    QTest::newRow("employee filters")
        << base << "1" << "" << false << true << QStringList{"20=JUAN%", "26=< '01/01/1990'"} << employeeLevel << ""
        << employeeWrap("SELECT DISTINCT A.COD_EMPL FROM BP_AFILI A, BI_EMPLE  WHERE A.COD_EMPR =1 " + employeeJoin
                            + " AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('JUAN%')) AND (BI_EMPLE.FEC_NACI < '01/01/1990')",
                        company, "");
    // Both filter tables are already in the FROM list and are not added again. The outer statement
    // keeps the first table alone. Status letters come after the contract filters and before the
    // employee join. The alias is in capitals in the company condition and as typed elsewhere.
    QTest::newRow("contract and employee filters, tables already listed")
        << "select a.cod_empl, b.nom_empl from bp_afili a, bi_emple b, nm_contr c" << "1" << "B" << true << true
        << QStringList{"18=3", "27=S%"} << employeeLevel << ""
        << "SELECT a.*  FROM bp_afili a  WHERE A.COD_EMPR =1 AND a.COD_EMPL IN ( SELECT DISTINCT a.COD_EMPL from "
           "bp_afili a, bi_emple b, nm_contr c  WHERE A.COD_EMPR =1  AND  a.COD_EMPR = NM_CONTR.COD_EMPR AND "
           "a.COD_EMPL = NM_CONTR.COD_EMPL AND (NM_CONTR.RMT_NIVE=3) AND NM_CONTR.IND_ACTI in ('B') AND  a.COD_EMPR = "
           "BI_EMPLE.COD_EMPR AND a.COD_EMPL = BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.EST_CIVI) LIKE UPPER ('S%'))) ";
    // Without an alias the table name takes its place, so the outer FROM repeats it as BP_AFILI
    // BP_AFILI and every column can be qualified in the same way.
    QTest::newRow("table without alias")
        << "SELECT * FROM BP_AFILI" << "2" << "A" << false << false << QStringList{} << QStringList{"COD_EMPL"} << ""
        << "SELECT BP_AFILI.*  FROM BP_AFILI BP_AFILI  WHERE BP_AFILI.COD_EMPR =2 AND BP_AFILI.COD_EMPL IN ( SELECT "
           "DISTINCT BP_AFILI.COD_EMPL FROM BP_AFILI, NM_CONTR  WHERE BP_AFILI.COD_EMPR =2  AND  BP_AFILI.COD_EMPR = "
           "NM_CONTR.COD_EMPR AND BP_AFILI.COD_EMPL = NM_CONTR.COD_EMPL AND NM_CONTR.IND_ACTI in ('A')) ";
    // Without a company condition the join text opens the WHERE and the
    // fragment's own " where " continues it.
    QTest::newRow("no company, employee level")
        << base << "" << "A" << false << false << QStringList{} << employeeLevel << " where  (A.NOM_AFIL like 'B%')"
        << employeeWrap("SELECT DISTINCT A.COD_EMPL FROM BP_AFILI A, NM_CONTR   WHERE  A.COD_EMPR = NM_CONTR.COD_EMPR "
                        "AND A.COD_EMPL = NM_CONTR.COD_EMPL AND NM_CONTR.IND_ACTI in ('A')",
                        " WHERE", " and (A.NOM_AFIL like 'B%')");
    // The fragment was built with where flag 1, but the join text has opened the WHERE by then, so
    // its " where " is turned into " and ". The ordering at its end is kept. The code 0 again
    // counts as no company.
    QTest::newRow("no company, contract level")
        << base << "0" << "A" << false << false << QStringList{} << contractLevel << " where  (A.NRO_CONT=1) order by A.NRO_CONT ASC"
        << "SELECT A.* FROM BP_AFILI A, NM_CONTR   WHERE  A.COD_EMPR = NM_CONTR.COD_EMPR AND A.COD_EMPL = "
           "NM_CONTR.COD_EMPL AND A.NRO_CONT = NM_CONTR.NRO_CONT AND NM_CONTR.IND_ACTI in ('A')  and (A.NRO_CONT=1) "
           "order by A.NRO_CONT ASC";
}

void TestQbeSql::joinedStatement()
{
    QFETCH(QString, base);
    QFETCH(QString, code);
    QFETCH(QString, status);
    QFETCH(bool, contracts);
    QFETCH(bool, employees);
    QFETCH(QStringList, values);
    QFETCH(QStringList, names);
    QFETCH(QString, fragment);
    QFETCH(QString, statement);
    // The tag is 0 for every row because the joined form starts from a base without its own WHERE.
    QCOMPARE(KqueryJoinSql(base, AnalizarSQL(base), code, 0, filters(status, contracts, employees, values),
                           recordsNamed(names), fragment),
             statement);
}

void TestQbeSql::joinedStatementRefusedBehindOwnWhere()
{
    const QString base = QStringLiteral("SELECT * FROM BP_AFILI A WHERE A.IND_ACTI = 'S'");
    // Tag 1 reports the base's own WHERE. The company code and the status letter are both valid,
    // so the exception comes from that WHERE: the joined form writes its own and does not merge
    // the two.
    QVERIFY_THROWS_EXCEPTION(Exception, KqueryJoinSql(base, AnalizarSQL(base), QStringLiteral("1"), 1,
                                                      filters(QStringLiteral("A"), false, false, {}), {}, QString()));
}

void TestQbeSql::joinedStatementSeesChangesOfTheSetupEvent()
{
    const QString base = QStringLiteral("SELECT * FROM BP_AFILI A");
    // The first step returns the parts of the statement, so the second can be given a text that
    // the setup event has changed. The field A.NRO_CONT selects contract level.
    const QbeJoinStatement join = KqueryJoinBase(base, AnalizarSQL(base), QStringLiteral("1"), 0,
                                                 filters(QStringLiteral("A"), false, false, {}),
                                                 recordsNamed({QStringLiteral("A.NRO_CONT")}));
    QCOMPARE(join.alias, QStringLiteral("A"));
    // The added table is part of the FROM text returned here, while the company condition is kept
    // in a part of its own with its leading WHERE.
    QCOMPARE(join.from, QStringLiteral("FROM BP_AFILI A, NM_CONTR"));
    QCOMPARE(join.company, QStringLiteral(" WHERE A.COD_EMPR =1"));
    // The finish step uses the text it is given and does not rebuild the statement from the parts,
    // or the event's changes would be lost. It adds one blank before the fragment, which has its
    // own, hence the two blanks in the result.
    QCOMPARE(KqueryJoinFinish(join, QStringLiteral("CHANGED"), QStringLiteral(" and (X=1)")),
             QStringLiteral("CHANGED  and (X=1)"));
}

QTEST_GUILESS_MAIN(TestQbeSql)
#include "tst_QbeSql.moc"
