// Control characters in a client's SQL text: refused outside literals, NUL
// everywhere, with the position the user must fix. The reading of quoted
// texts that the server's statement scanners share.
#include "server/CommandText.h"

#include <QtTest>

// Checks the text-reading functions of CommandText on literal strings, with no database. Qt Test
// calls each checking slot once per row of its _data companion, and the rows share no state, so
// their order does not matter. Positions in the refusal messages count from 1, while the offsets
// given to the quote functions, and the one quotedTextEnd returns, count from 0.
class CommandTextTest : public QObject {
    Q_OBJECT

private slots:
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal"); // a part of the message; empty: accepted
        // A NUL written inside a plain C literal would end the text when it becomes a QString, so
        // two rows join it in as a QChar.
        const QChar nul(0);
        QTest::newRow("plain") << "SELECT * FROM BP_SINDI" << "";
        QTest::newRow("tabs and line ends") << "SELECT *\r\n\tFROM BP_SINDI\n" << "";
        QTest::newRow("accents") << QString::fromUtf8("SELECT 'Año', 'Aprobación' FROM BP_SINDI") << "";
        // SELECT 1 takes eight characters, so the NUL is the ninth.
        QTest::newRow("NUL outside") << QStringLiteral("SELECT 1") + nul + QStringLiteral("; DELETE FROM BP_SINDI")
                                     << "nulo (código 0) en la posición 9";
        QTest::newRow("NUL inside a literal") << QStringLiteral("SELECT 'a") + nul + QStringLiteral("b'")
                                              << "nulo (código 0) en la posición 10";
        QTest::newRow("form feed outside") << "SELECT 1\f FROM BP_SINDI" << "(código 12) en la posición 9";
        QTest::newRow("vertical tab outside") << "SELECT\v1" << "(código 11) en la posición 7";
        QTest::newRow("escape in a comment") << "SELECT 1 -- \x1b[2J" << "(código 27) en la posición 13";
        QTest::newRow("delete character") << "SELECT\x7f 1" << "(código 127) en la posición 7";
        // A double-quoted name does not count as a literal: its opening quote is character 13, the
        // a is 14 and the control character 15.
        QTest::newRow("control in a quoted name") << "SELECT 1 AS \"a\x01\"" << "(código 1) en la posición 15";
        QTest::newRow("control in a literal") << "SELECT 'a\x01b' FROM BP_SINDI" << "";
        QTest::newRow("control in an escaped literal") << "SELECT E'it\\'s\x02' FROM BP_SINDI" << "";
        QTest::newRow("control in a dollar literal") << "SELECT $x$a\x03'b$x$ FROM BP_SINDI" << "";
        QTest::newRow("after a doubled quote") << "SELECT 'it''s'\x04" << "(código 4) en la posición 15";
        // With no closing quote the literal runs to the end of the text, so the character counts
        // as inside it and is accepted here.
        QTest::newRow("after an unterminated literal") << "SELECT 'abc\x05" << "";
    }
    void controlCharacters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        const QString got = CommandText::controlCharacterRefusal(sql);
        if (refusal.isEmpty()) {
            QCOMPARE(got, QString());
            return;
        }
        QVERIFY2(got.contains(refusal), qPrintable(got));
        QVERIFY2(got.contains(QStringLiteral("quítelo")), qPrintable(got));
    }

    void quotedTextEnd_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("open");
        QTest::addColumn<bool>("escapes");
        QTest::addColumn<int>("end"); // one past the closing quote; -1 unterminated
        QTest::newRow("plain") << "SELECT 'abc' FROM X" << 7 << false << 12;
        QTest::newRow("empty") << "''" << 0 << false << 2;
        QTest::newRow("doubled quote inside") << "'it''s' x" << 0 << false << 7;
        QTest::newRow("doubled quote at the end") << "'a'''" << 0 << false << 5;
        // The quotes at 2 and 3 are one doubled quote, so no closing one is left; the row above
        // has a third at 4 and ends at 5.
        QTest::newRow("doubled quote, then the end") << "'a''" << 0 << false << -1;
        QTest::newRow("unterminated") << "SELECT 'abc" << 7 << false << -1;
        // Without escapes the backslash is an ordinary character: the quote at 3 closes the text
        // and the result is 4.
        QTest::newRow("backslash in a plain text") << "'a\\' b'" << 0 << false << 4;
        // Here the backslash at 3 takes the quote at 4 into the text, which closes at 7. The
        // opening offset is 1, the quote itself and not the E.
        QTest::newRow("backslash in an E text takes the quote") << "E'a\\' b'" << 1 << true << 8;
        QTest::newRow("escaped backslash") << "E'a\\\\' b" << 1 << true << 6;
        QTest::newRow("backslash last") << "E'a\\" << 1 << true << -1;
    }
    void quotedTextEnd()
    {
        QFETCH(QString, sql);
        QFETCH(int, open);
        QFETCH(bool, escapes);
        QFETCH(int, end);
        QCOMPARE(CommandText::quotedTextEnd(sql, open, escapes), qsizetype(end));
    }

    void escapedTexts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("escaped"); // the first quote opens an E'' text
        QTest::newRow("E") << "SELECT E'a'" << true;
        QTest::newRow("lower-case e") << "SELECT e'a'" << true;
        QTest::newRow("at the start") << "E'a'" << true;
        QTest::newRow("after a parenthesis") << "(E'a')" << true;
        QTest::newRow("no prefix") << "SELECT 'a'" << false;
        // The E is the last letter of NAME and no prefix, so the character before the E decides as
        // well.
        QTest::newRow("end of a word") << "SELECT NAME'a'" << false;
        QTest::newRow("end of a name with an underscore") << "SELECT _E'a'" << false;
        QTest::newRow("quote first") << "'a'" << false;
    }
    void escapedTexts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, escaped);
        QCOMPARE(CommandText::opensEscapedText(sql, sql.indexOf(QLatin1Char('\''))), escaped);
    }

    void dollarQuotes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("quote");
        QTest::newRow("empty tag") << "SELECT $$a$$" << 7 << "$$";
        QTest::newRow("named tag") << "SELECT $body_1$a$body_1$" << 7 << "$body_1$";
        // Started on the second dollar, the function reads $a$ as a tag. It judges from the given
        // position, so a scanner has to start at the opening dollar.
        QTest::newRow("from the second dollar") << "SELECT $$a$$" << 8 << "$a$";
        QTest::newRow("tag starting with a digit") << "SELECT $1$a$1$" << 7 << "";
        QTest::newRow("parameter") << "SELECT $1" << 7 << "";
        QTest::newRow("no closing dollar") << "SELECT $tag" << 7 << "";
        QTest::newRow("not a dollar") << "SELECT $$a$$" << 6 << "";
    }
    void dollarQuotes()
    {
        QFETCH(QString, sql);
        QFETCH(int, at);
        QFETCH(QString, quote);
        QCOMPARE(CommandText::dollarQuoteAt(sql, at), quote);
    }
};

QTEST_GUILESS_MAIN(CommandTextTest)
#include "tst_command_text.moc"
