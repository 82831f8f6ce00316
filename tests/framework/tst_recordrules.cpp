// The rules of the master form's record operations and column sum, as plain
// functions: upper-case keys, popup entries and columns, the Edit button by
// record count and right, what a pasted field receives, the keys that would
// append a row, and the sum's query and message.

#include "framework/ColumnSumText.h"
#include "framework/RecordRules.h"
#include "platform/SysUtils.h"

#include <QtTest>

// The data slots and their tests pair up by name alone, so renaming one means renaming the other.
// Enumerations cross the tables as ints and are cast back or compared as ints.
class TestRecordRules : public QObject {
    Q_OBJECT
private slots:
    void upperCaseKeys_data();
    void upperCaseKeys();
    void popupEntrySelectsColumn_data();
    void popupEntrySelectsColumn();
    void editButtonAndTyping_data();
    void editButtonAndTyping();
    void pastedFieldsReceive_data();
    void pastedFieldsReceive();
    void keysThatWouldAppend_data();
    void keysThatWouldAppend();
    void summableTypes_data();
    void summableTypes();
    void sumQuery_data();
    void sumQuery();
    void sumMessage_data();
    void sumMessage();
};

void TestRecordRules::upperCaseKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // Only the letters a to z change. The rows take both ends of that range and its direct
    // neighbours, the backquote just before "a" and the brace just after "z", so a limit that is
    // off by one shows up.
    QTest::newRow("b") << "b" << "B";
    QTest::newRow("a") << "a" << "A";
    QTest::newRow("z") << "z" << "Z";
    QTest::newRow("capital stays") << "Q" << "Q";
    // Letters outside a to z stay as typed, so a general upper-case function, which would turn ñ
    // into Ñ, cannot take the place of this rule.
    QTest::newRow("ñ stays") << "ñ" << "ñ";
    QTest::newRow("é stays") << "é" << "é";
    QTest::newRow("digit") << "7" << "7";
    QTest::newRow("sign") << "-" << "-";
    QTest::newRow("before a") << "`" << "`";
    QTest::newRow("after z") << "{" << "{";
}

void TestRecordRules::upperCaseKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    // Only the first character is passed on, so each typed text must hold at least one character;
    // at(0) on an empty string is not allowed.
    QCOMPARE(QString(RecordRules::UpperCaseKey(typed.at(0))), result);
}

void TestRecordRules::popupEntrySelectsColumn_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("column");
    // "Nombre " at 1 and "Nombre" at 3 are equal once blanks at the ends are ignored. The first
    // one wins, so "&Nombre" gives 1.
    const QStringList titles{"Código", "Nombre ", " Ciudad", "Nombre"};
    QTest::newRow("hot key of the menu, title with a trailing blank") << titles << "&Nombre" << 1;
    QTest::newRow("title with a leading blank") << titles << "Ciudad" << 2;
    // The hot key mark may stand anywhere in the caption and is taken out before comparing, here
    // in front of the second letter.
    QTest::newRow("hot key inside the caption") << titles << "C&ódigo" << 0;
    // A caption with no matching title gives -1, which a caller must check before using it as an
    // index.
    QTest::newRow("no such title") << titles << "&Dirección" << -1;
    // The caption comes from PopupCaption itself, so this row checks the way there and back: an &
    // that is part of the title must survive and not be read as a hot key mark. This row has its
    // own list of titles, where the match is at 1.
    QTest::newRow("a doubled & stands for one") << QStringList{"Fecha", "Ida & Vuelta"}
                                                << RecordRules::PopupCaption(QStringLiteral("Ida & Vuelta")) << 1;
}

void TestRecordRules::popupEntrySelectsColumn()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, caption);
    QFETCH(int, column);
    QCOMPARE(RecordRules::ColumnOfCaption(titles, caption), column);
}

void TestRecordRules::editButtonAndTyping_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("modify");
    QTest::addColumn<bool>("editButton");
    QTest::addColumn<bool>("autoEdit");
    // Without records both answers are false whatever the right says.
    QTest::newRow("empty, modify right") << 0 << "S" << false << false;
    QTest::newRow("empty, no modify right") << 0 << "N" << false << false;
    QTest::newRow("records, modify right") << 3 << "S" << true << true;
    // The right "N" stops only editing by typing; the button depends on the record count alone.
    QTest::newRow("records, no modify right") << 3 << "N" << true << false;
    // An empty right means it isn't known yet and counts as allowed; of the values tried here only
    // "N" refuses.
    QTest::newRow("records, rights not read yet") << 1 << "" << true << true;
}

void TestRecordRules::editButtonAndTyping()
{
    QFETCH(int, records);
    QFETCH(QString, modify);
    QFETCH(bool, editButton);
    QFETCH(bool, autoEdit);
    const RecordRules::TEditRule rule = RecordRules::EditRule(records, modify);
    QCOMPARE(rule.editButton, editButton);
    QCOMPARE(rule.autoEdit, autoEdit);
}

void TestRecordRules::pastedFieldsReceive_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("source");
    using S = RecordRules::TPasteSource;
    // Field names are compared without regard to case, as the three spellings here show.
    QTest::newRow("user") << "ACT_USUA" << int(S::Usuario);
    QTest::newRow("user, lower case") << "act_usua" << int(S::Usuario);
    QTest::newRow("time") << "Act_Hora" << int(S::HoraServidor);
    QTest::newRow("state") << "ACT_ESTA" << int(S::Creado);
    // The company has no rule of its own when pasting: it is copied like any data field.
    QTest::newRow("company") << "COD_EMPR" << int(S::Copiado);
    QTest::newRow("name") << "NOM_SIND" << int(S::Copiado);
}

void TestRecordRules::pastedFieldsReceive()
{
    QFETCH(QString, field);
    QFETCH(int, source);
    QCOMPARE(int(RecordRules::PasteSourceOf(field)), source);
}

void TestRecordRules::keysThatWouldAppend_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("lastColumn");
    QTest::addColumn<bool>("checked");
    // Down is checked in any column, since it leaves the row wherever the cursor stands. Tab
    // leaves the row only from the last column, so elsewhere it needs no check.
    QTest::newRow("Down") << int(Qt::Key_Down) << false << true;
    QTest::newRow("Down in the last column") << int(Qt::Key_Down) << true << true;
    QTest::newRow("Tab in the last column") << int(Qt::Key_Tab) << true << true;
    QTest::newRow("Tab elsewhere") << int(Qt::Key_Tab) << false << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << true << false;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, so it doesn't match the test for Tab
    // even in the last column.
    QTest::newRow("Shift+Tab in the last column") << int(Qt::Key_Backtab) << true << false;
}

void TestRecordRules::keysThatWouldAppend()
{
    QFETCH(int, key);
    QFETCH(bool, lastColumn);
    QFETCH(bool, checked);
    QCOMPARE(RecordRules::MayAppendRow(key, lastColumn), checked);
}

void TestRecordRules::summableTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("summable");
    QTest::newRow("small integer") << int(TFieldType::ftSmallint) << true;
    QTest::newRow("integer") << int(TFieldType::ftInteger) << true;
    QTest::newRow("float") << int(TFieldType::ftFloat) << true;
    QTest::newRow("text") << int(TFieldType::ftString) << false;
    QTest::newRow("fixed text") << int(TFieldType::ftFixedChar) << false;
    QTest::newRow("date") << int(TFieldType::ftDateTime) << false;
    // Being numeric is not enough: of the types tried, small integer, integer and float can be
    // summed, while the large integer is refused.
    QTest::newRow("large integer") << int(TFieldType::ftLargeint) << false;
    QTest::newRow("memo") << int(TFieldType::ftMemo) << false;
}

void TestRecordRules::summableTypes()
{
    QFETCH(int, type);
    QFETCH(bool, summable);
    QCOMPARE(ColumnSumText::Summable(TFieldType(type)), summable);
}

void TestRecordRules::sumQuery_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sql");
    // Everything before FROM is replaced by the sum. The expected text starts with a blank and has
    // none between the closing parenthesis and FROM; the comparison is exact, so both matter.
    QTest::newRow("upper case FROM") << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << "RMT_SIND"
                                     << " SELECT sum(RMT_SIND)FROM BP_SINDI WHERE COD_EMPR = 1";
    QTest::newRow("a lower-case from is taken first")
        << "SELECT A.* FROM BP_SINDI A WHERE A.COD_EMPR IN (select cod_empr from gn_empre)" << "COD_ENTI"
        << " SELECT sum(COD_ENTI)from gn_empre)";
    // FROM is found in mixed case too and is kept as it was written.
    QTest::newRow("mixed case") << "select * From BP_SINDC" << "RMT_CARG" << " SELECT sum(RMT_CARG)From BP_SINDC";
    // The text is cut where ORDER begins, so the blank before it stays at the end of the result
    // and the line break behind the order goes with it. The parameter mark must stay, as its value
    // is still to be bound.
    QTest::newRow("parameters kept, order left out")
        << "SELECT * FROM BP_SINDI  WHERE COD_EMPR = :P_COD_EMPR ORDER BY ACT_HORA\r\n" << "COD_EMPL"
        << " SELECT sum(COD_EMPL)FROM BP_SINDI  WHERE COD_EMPR = :P_COD_EMPR ";
    // Any white space may stand between the two words, here three blanks, and a line break may
    // follow them. The whole list of columns goes, not just the first.
    QTest::newRow("order of a query by example")
        << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 order   by\nRMT_SIND desc, FEC_CONS" << "RMT_SIND"
        << " SELECT sum(RMT_SIND)FROM BP_SINDI WHERE COD_EMPR = 1 ";
    // The words count only at the outer level. Cutting at the quoted text or inside the
    // parentheses would lose the rest of the condition and leave a quote or a parenthesis open.
    QTest::newRow("order inside a subquery or a text stays")
        << "SELECT * FROM BP_SINDI WHERE CIU_SIND <> 'order by' AND RMT_SIND IN (SELECT RMT_SIND FROM BP_SINDA "
           "ORDER BY 1) AND RES_CREA <> 'x'"
        << "RMT_SIND"
        << " SELECT sum(RMT_SIND)FROM BP_SINDI WHERE CIU_SIND <> 'order by' AND RMT_SIND IN (SELECT RMT_SIND FROM "
           "BP_SINDA ORDER BY 1) AND RES_CREA <> 'x'";
    // "BORDER BYTE" contains the letters "ORDER BY", so the search has to ask for whole words.
    QTest::newRow("a column named like the words stays")
        << "SELECT * FROM BP_SINDI WHERE BORDER BYTE = 1" << "RMT_SIND"
        << " SELECT sum(RMT_SIND)FROM BP_SINDI WHERE BORDER BYTE = 1";
}

void TestRecordRules::sumQuery()
{
    QFETCH(QString, command);
    QFETCH(QString, field);
    QFETCH(QString, sql);
    QCOMPARE(ColumnSumText::SumSql(command, field), sql);
}

void TestRecordRules::sumMessage_data()
{
    QTest::addColumn<double>("sum");
    QTest::addColumn<QString>("message");
    // At most two decimals are shown and only as many as needed: 3.0 gives "3", 12.5 gives "12,5"
    // and 1234.567 is rounded to "1.234,57".
    QTest::newRow("whole") << 3.0 << "Código : 3";
    QTest::newRow("thousands") << 1234567.0 << "Código : 1.234.567";
    QTest::newRow("decimals rounded") << 1234.567 << "Código : 1.234,57";
    QTest::newRow("one decimal") << 12.5 << "Código : 12,5";
    // Zero leaves nothing behind the colon and its blank; the message does not show a 0.
    QTest::newRow("zero") << 0.0 << "Código : ";
    QTest::newRow("negative") << -2500.25 << "Código : -2.500,25";
}

void TestRecordRules::sumMessage()
{
    QFETCH(double, sum);
    QFETCH(QString, message);
    // The expected texts use a comma for decimals and a point for thousands, so the separators are
    // set before the call and don't depend on the machine's own settings.
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    QCOMPARE(ColumnSumText::SumMessage(QStringLiteral("Código"), sum), message);
    ResetFormatSettings();
}

QTEST_GUILESS_MAIN(TestRecordRules)
#include "tst_recordrules.moc"
