// Control characters in a client's SQL text: refused outside literals, NUL
// everywhere, with the position the user must fix.
#include "server/CommandText.h"

#include <QtTest>

class CommandTextTest : public QObject {
    Q_OBJECT

private slots:
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal"); // a part of the message; empty: accepted
        const QChar nul(0);
        QTest::newRow("plain") << "SELECT * FROM BP_SINDI" << "";
        QTest::newRow("tabs and line ends") << "SELECT *\r\n\tFROM BP_SINDI\n" << "";
        QTest::newRow("accents") << QString::fromUtf8("SELECT 'Año', 'Aprobación' FROM BP_SINDI") << "";
        QTest::newRow("NUL outside") << QStringLiteral("SELECT 1") + nul + QStringLiteral("; DELETE FROM BP_SINDI")
                                     << "nulo (código 0) en la posición 9";
        QTest::newRow("NUL inside a literal") << QStringLiteral("SELECT 'a") + nul + QStringLiteral("b'")
                                              << "nulo (código 0) en la posición 10";
        QTest::newRow("form feed outside") << "SELECT 1\f FROM BP_SINDI" << "(código 12) en la posición 9";
        QTest::newRow("vertical tab outside") << "SELECT\v1" << "(código 11) en la posición 7";
        QTest::newRow("escape in a comment") << "SELECT 1 -- \x1b[2J" << "(código 27) en la posición 13";
        QTest::newRow("delete character") << "SELECT\x7f 1" << "(código 127) en la posición 7";
        QTest::newRow("control in a quoted name") << "SELECT 1 AS \"a\x01\"" << "(código 1) en la posición 15";
        QTest::newRow("control in a literal") << "SELECT 'a\x01b' FROM BP_SINDI" << "";
        QTest::newRow("control in an escaped literal") << "SELECT E'it\\'s\x02' FROM BP_SINDI" << "";
        QTest::newRow("control in a dollar literal") << "SELECT $x$a\x03'b$x$ FROM BP_SINDI" << "";
        QTest::newRow("after a doubled quote") << "SELECT 'it''s'\x04" << "(código 4) en la posición 15";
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
};

QTEST_GUILESS_MAIN(CommandTextTest)
#include "tst_command_text.moc"
