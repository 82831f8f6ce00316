// The rules of the session limits, the log's escaping of client-given text and
// the client's message for internal faults.

#include "rpc/InternalError.h"
#include "rpc/LogText.h"
#include "rpc/SessionLimits.h"

#include <QtTest>

// Checks small text and counting rules, each a plain call with a result to compare: whether a new
// session is admitted, which part of a peer string is the address, how raw text is made fit for a
// log line, and what a client reads after an internal fault. The first three run from tables
// filled by the matching _data slots. The expected messages are matched in part only, so their
// remaining wording may change.
class TstSessionLimits : public QObject {
    Q_OBJECT

private slots:
    void refusalNamesTheLimitReached_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("fromAddress");
        QTest::addColumn<int>("onConnection");
        QTest::addColumn<QString>("refusal");   // a part of it; empty: admitted
        // Limits of the table: 10 in all, 3 per address, 2 per connection.
        QTest::newRow("first session") << 0 << 0 << 0 << QString();
        // The counts are taken before the new session is added: with 9 open out of 10 the tenth
        // still fits, while 10 open is a refusal.
        QTest::newRow("one below every limit") << 9 << 2 << 1 << QString();
        QTest::newRow("connection full") << 2 << 2 << 2 << QStringLiteral("Esta conexión ya abrió 2 sesiones");
        QTest::newRow("address full") << 3 << 3 << 0 << QStringLiteral("Este equipo ya tiene 3 sesiones");
        QTest::newRow("server full") << 10 << 0 << 0 << QStringLiteral("ya atiende 10 sesiones");
        // All three limits are reached here, and the narrowest one is reported.
        QTest::newRow("connection told before the server") << 10 << 3 << 2 << QStringLiteral("Esta conexión");
    }
    void refusalNamesTheLimitReached()
    {
        QFETCH(int, total);
        QFETCH(int, fromAddress);
        QFETCH(int, onConnection);
        QFETCH(QString, refusal);
        // Same order as the counts below: total, address, connection. All are plain integers, so a
        // swap would compile.
        const SessionLimits limits{10, 3, 2};
        const QString got = sessionRefusal(limits, SessionCounts{total, fromAddress, onConnection});
        // Tested apart because contains() is true for an empty text, which would let any refusal
        // pass as an admission.
        if (refusal.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(refusal), qPrintable(got));
    }

    void peerAddressDropsThePort_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("address");
        QTest::newRow("ipv4") << "ipv4:10.0.0.5:41234" << "ipv4:10.0.0.5";
        // Only the colon after the closing bracket starts the port.
        QTest::newRow("ipv6") << "ipv6:[::1]:41234" << "ipv6:[::1]";
        QTest::newRow("ipv6 full") << "ipv6:[fe80::1:2]:5" << "ipv6:[fe80::1:2]";
        QTest::newRow("unix socket") << "unix:/tmp/zelta.sock" << "unix:/tmp/zelta.sock";
        QTest::newRow("empty") << "" << "";
    }
    void peerAddressDropsThePort()
    {
        QFETCH(QString, peer);
        QFETCH(QString, address);
        QCOMPARE(QString::fromStdString(peerAddress(peer.toStdString())), address);
    }

    void logTextStaysOnOneLine_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain name") << QByteArray("DtsPBpSindr") << "DtsPBpSindr";
        QTest::newRow("empty") << QByteArray() << "-";
        // The blank is escaped as well as the line break, so a logged value stays one word.
        QTest::newRow("forged line") << QByteArray("ADMIN\n2026-01-01 ok") << "ADMIN\\x0a2026-01-01\\x20ok";
        QTest::newRow("carriage return and tab") << QByteArray("a\r\tb") << "a\\x0d\\x09b";
        // The length is given because the constructor would otherwise stop at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "a\\x00b";
        // Without the doubling, a typed backslash followed by x0a would look just like an escaped
        // line break.
        QTest::newRow("backslash doubled") << QByteArray("a\\x0a") << "a\\\\x0a";
        QTest::newRow("accents kept") << QByteArray("Peña") << "Peña";
        // The bytes are U+2028 in UTF-8. The literal is split because the b would otherwise be
        // read as another hex digit.
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << "a\\u2028b";
        // 70 characters are cut to 64, and the dots are added on top.
        QTest::newRow("bounded") << QByteArray(70, 'x') << QString(64, QLatin1Char('x')) + QStringLiteral("...");
    }
    void logTextStaysOnOneLine()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, logged);
        QCOMPARE(logText(raw.toStdString()), logged);
    }

    void internalErrorsGiveADistinctReference()
    {
        const quint64 a = newErrorReference();
        const quint64 b = newErrorReference();
        QVERIFY(a != b);
        const QString message = internalErrorMessage(a);
        // The number shown to the client is the reference itself, in decimal.
        QVERIFY2(message.contains(QStringLiteral("referencia %1").arg(a)), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("administrador")));
    }
};

QTEST_GUILESS_MAIN(TstSessionLimits)
#include "tst_sessionlimits.moc"
