// The load entry's text rules: launch condition, version split and the two
// helpers the workflow linkage uses.
#include "module/LaunchText.h"

#include <QtTest>

// Pins the exact results of the text functions from module/LaunchText.h with Qt's data-driven
// tests. Before a test slot runs, QtTest calls the slot of the same name ending in _data to build
// a table, then runs the test once for each row. QFETCH finds a column by its name, so names and
// types must agree with addColumn in the paired slot. The rows share no state, and
// ExtraerCondicion has two tables, one for its rules and one for long input.
class TestLaunchText : public QObject {
    Q_OBJECT
private slots:
    void condition_data();
    void condition();
    void largeCondition_data();
    void largeCondition();
    void version_data();
    void version();
    void numericText_data();
    void numericText();
    void nthOccurrence_data();
    void nthOccurrence();
};

void TestLaunchText::condition_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted AND survives whole, later word dropped") << "\"AND A = 1\" X" << "AND A = 1";
    QTest::newRow("two plain words give nothing") << "X Y" << "";
    QTest::newRow("single lower-case word survives") << "and(b=2)" << "and(b=2)";
    // Outside quotes a blank ends the token, so a condition that contains blanks arrives whole
    // only when it is quoted.
    QTest::newRow("unquoted condition is cut at spaces") << "AND A = 1" << "AND";
    // Both quoted texts qualify, whatever their case; the earlier one is returned.
    QTest::newRow("first AND token in reading order wins") << "X \"AND B = 2\" \"and C = 3\"" << "AND B = 2";
    QTest::newRow("quoted text is trimmed") << "\"  AND COD_EMPL = 10  \"" << "AND COD_EMPL = 10";
    QTest::newRow("leading and trailing blanks and tabs") << "\t \"AND X = 'a b'\" \r\n" << "AND X = 'a b'";
    // A quote with no partner opens no text: reading resumes just after it, and AND is then a
    // plain word cut at the blank.
    QTest::newRow("unclosed quote restarts after it") << "\"AND A" << "AND";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("workflow markers after the condition") << "\"AND COD_EMPL = 10\" WF:12 TAR:3" << "AND COD_EMPL = 10";
    // Only the first letters are compared, with no word boundary needed after them.
    QTest::newRow("ANDROID-like word counts as AND") << "ANDX" << "ANDX";
}

void TestLaunchText::condition()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ExtraerCondicion(input), expected);
}

// Conditions of a megabyte: the words, quoted texts and unclosed quote a long
// condition is made of, with the AND token at the far end.
void TestLaunchText::largeCondition_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const int n = 1 << 19; // 2 characters a piece: 1 MiB of text
    QTest::newRow("many words") << QString("x ").repeated(n) + "\"AND A = 1\"" << "AND A = 1";
    QTest::newRow("many blanks") << "X" + QString(" ").repeated(2 * n) + "and(b=2)" << "and(b=2)";
    QTest::newRow("many quoted texts") << QString("\"\"").repeated(n) + "\"AND B\"" << "AND B";
    QTest::newRow("quotes inside words") << QString("a\"").repeated(n) + " ANDZ" << "ANDZ";
    // The lone quote has its whole megabyte searched for a partner before the words after it are
    // read.
    QTest::newRow("unclosed quote before a long word") << "\"" + QString("y").repeated(2 * n) + " ANDW" << "ANDW";
}

void TestLaunchText::largeCondition()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ExtraerCondicion(input), expected);
}

void TestLaunchText::version_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("fecha");
    QTest::newRow("third part dropped") << "1.0;2015-01-31;x" << "1.0" << "2015-01-31";
    QTest::newRow("version only") << "1.0" << "1.0" << "";
    // An empty first part keeps its place, so the date does not slide into the version.
    QTest::newRow("date only") << ";2015-01-31" << "" << "2015-01-31";
    QTest::newRow("empty") << "" << "" << "";
}

void TestLaunchText::version()
{
    QFETCH(QString, input);
    QFETCH(QString, version);
    QFETCH(QString, fecha);
    const VersionCliente v = SepararVersion(input);
    QCOMPARE(v.version, version);
    QCOMPARE(v.fecha, fecha);
}

void TestLaunchText::numericText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("digits") << "12345" << true;
    QTest::newRow("leading space") << " 12" << false;
    QTest::newRow("trailing space") << "12 " << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign") << "-1" << false;
    QTest::newRow("decimal point") << "1.5" << false;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << true;
    // Superscript two is a number to Unicode but not a decimal digit, so the rule is wider than
    // QChar::isDigit and a true result does not promise that toInt can convert the text.
    QTest::newRow("superscript two") << QString::fromUtf8("\u00B2") << true;
}

void TestLaunchText::numericText()
{
    QFETCH(QString, input);
    QFETCH(bool, numeric);
    QCOMPARE(EsTextoNumerico(input), numeric);
}

void TestLaunchText::nthOccurrence_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("position");
    // Positions count from 1 (the first bar, at index 1, gives 2), which leaves 0 to mean not
    // found.
    QTest::newRow("first") << "|" << "a|b|c" << 1 << 2;
    QTest::newRow("second") << "|" << "a|b|c" << 2 << 4;
    QTest::newRow("too few") << "|" << "a|b|c" << 3 << 0;
    // Finds may overlap: "aa" starts at 1, 2 and 3. Skipping past each find would leave only 1 and
    // 3, and no third.
    QTest::newRow("overlapping finds") << "aa" << "aaaa" << 3 << 3;
    QTest::newRow("n zero") << "a" << "aaa" << 0 << 0;
    QTest::newRow("n negative") << "a" << "aaa" << -1 << 0;
    // QString::indexOf finds an empty string at once, so this case needs its own answer of 0.
    QTest::newRow("empty search") << "" << "aaa" << 1 << 0;
    QTest::newRow("empty text") << "a" << "" << 1 << 0;
}

void TestLaunchText::nthOccurrence()
{
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(int, position);
    QCOMPARE(PosicionEnesima(search, text, n), position);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLaunchText)
#include "tst_launchtext.moc"
