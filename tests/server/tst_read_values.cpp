// The values of a read as the packet carries them, read straight from the
// engines' C libraries: on SQLite the same packet as Qt's driver gave (the
// fields, their types and every value), on PostgreSQL the short way of each
// type the same value as the general way through QVariant. Nulls, empty
// texts, dates far from 1970, zones, long numbers and NULs inside values.
#include "platform/Exceptions.h"
#include "server/DataPackets.h"
#include "server/Database.h"
#include "server/PgValues.h"
#include "server/SqliteGuard.h"
#include "server/SqliteRead.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Checks that values read by the program's own readers come out with the expected content and
// type. For SQLite, the same SQL is read by SqliteRead and through Qt's driver, and both packets
// are turned into text and compared; single expressions are also held against a written result.
// Further SQLite tests cover parameters, refused statements and limits on the shared three-row
// table zt_v. The PostgreSQL cases need no server: they pass result texts and type numbers
// directly to the converting functions.
class ReadValuesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // A result column whose name is found in these tables takes its field type from there, as
    // FEC_CONS becomes ftDateTime. Any other name, such as V, is treated as computed.
    const QStringList m_tables{QStringLiteral("BP_SINDI"), QStringLiteral("BP_SINDO"), QStringLiteral("BP_SINDL")};

    // Writes a packet column by column as name, type/size and values, each value followed by the
    // number of its Variant type. "RMT_SIND ftInteger/0 12:3" thus differs from a 12 held as a
    // 64-bit integer, which would end in ":4". Fields are listed even without rows, so empty
    // results can be compared too.
    static QString shown(const DataPacket &p)
    {
        QStringList out;
        for (std::size_t f = 0; f < p.fields.size(); ++f) {
            QStringList values;
            for (const Row &r : p.rows)
                values << r[f].debugText() + QLatin1Char(':') + QString::number(int(r[f].type()));
            out << QStringLiteral("%1 %2/%3 %4").arg(p.fields[f].name, FieldTypeName(p.fields[f].type))
                       .arg(p.fields[f].size).arg(values.join(QLatin1Char(',')));
        }
        return out.join(QLatin1String("; "));
    }

    // The packet the reader builds before it read through Qt's driver.
    DataPacket throughQt(const QString &sql)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        // Throws because a QVERIFY cannot be used in a function that returns a packet.
        if (!q.exec(sql))
            throw EDatabaseError(sql);
        return DataPackets::read(q, m_tables, m_tables.first(), 0);
    }

private slots:
    void initTestCase()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read-values"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("values.db")));
        QVERIFY(m_db.open());
        // The CREATE and INSERT below run with the guard in place and must still pass, while
        // sqliteRefusals expects a DROP TABLE sent through SqliteRead to be refused on this
        // connection.
        SqliteGuard::install(m_db);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE zt_v (n INTEGER, d DOUBLE, t VARCHAR(20), b BLOB)")));
        // The rows serve the later tests: 'A' twice and then 'B' for repeated texts, and nulls
        // after values in d and b.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO zt_v VALUES (1, 1.5, 'A', x'00ff'), (2, NULL, 'A', NULL), "
                                      "(3, 2.0, 'B', NULL)")));
    }
    // Closes the database file before m_dir removes its directory.
    void cleanupTestCase() { Database::close(m_db); }

    // Each expression as a schema column (named after it) and as a computed
    // one (named V); the same packet either way as through Qt's driver.
    void sqliteAsQtsDriver_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected"); // the reader's packet, shown
        // The field keeps its type from the schema though the only value is null.
        QTest::newRow("null in a date column") << "NULL AS FEC_CONS" << "FEC_CONS ftDateTime/0 null:0";
        // The type number 6 tells an empty text from a null, which has 0.
        QTest::newRow("empty text is no null") << "'' AS DIR_SIND" << "DIR_SIND ftString/150 '':6";
        QTest::newRow("date before 1970") << "'1931-07-04' AS FEC_CONS" << "FEC_CONS ftDateTime/0 1931-07-04T00:00:00:7";
        QTest::newRow("date-time after 2038") << "'2077-12-31 23:59:59' AS FEC_CONS"
                                              << "FEC_CONS ftDateTime/0 2077-12-31T23:59:59:7";
        // The zone is dropped and not applied: 10:00 at +02:00 stays 10:00 and does not become
        // 08:00.
        QTest::newRow("date-time with a zone") << "'2024-05-02T10:00:00+02:00' AS FEC_CONS"
                                               << "FEC_CONS ftDateTime/0 2024-05-02T10:00:00:7";
        // A text that is no date is kept as text, so a value's type can differ from its field's.
        QTest::newRow("not a date in a date column") << "'mañana' AS FEC_CONS"
                                                     << QString::fromUtf8("FEC_CONS ftDateTime/0 'mañana':6");
        QTest::newRow("number in a date column") << "20240502 AS FEC_CONS" << "FEC_CONS ftDateTime/0 20240502:4";
        QTest::newRow("integer of many digits") << "9223372036854775807 AS V" << "V ftLargeint/0 9223372036854775807:4";
        // Only the low 16 bits fit the small column: 70000 - 65536 = 4464.
        QTest::newRow("integer in a small column") << "70000 AS COD_ENTI" << "COD_ENTI ftSmallint/0 4464:2";
        // Becomes a double, so the digits beyond its precision are lost.
        QTest::newRow("decimal of many digits") << "123456789012345678901234567890.5 AS COD_EMPL"
                                                << "COD_EMPL ftFloat/0 1.23456789012346e+29:5";
        QTest::newRow("integer in a float column") << "12 AS COD_EMPL" << "COD_EMPL ftFloat/0 12:5";
        QTest::newRow("text in an integer column") << "'12' AS RMT_SIND" << "RMT_SIND ftInteger/0 12:3";
        // Rounded, not cut off: 2.5 becomes 3.
        QTest::newRow("float in an integer column") << "2.5 AS RMT_SIND" << "RMT_SIND ftInteger/0 3:3";
        QTest::newRow("number in a text column") << "2.5 AS DIR_SIND" << "DIR_SIND ftString/150 '2.5':6";
        // The expected text is put together around QChar(0), since a plain C string would end at
        // the NUL.
        QTest::newRow("text with a NUL inside") << "'a' || char(0) || 'b' AS SIN_OBJE"
                                                << QStringLiteral("SIN_OBJE ftMemo/0 'a") + QChar(0) + "b':6";
        QTest::newRow("accents") << "'Año de Fundación' AS DIR_SIND"
                                 << QString::fromUtf8("DIR_SIND ftString/150 'Año de Fundación':6");
        QTest::newRow("bytes") << "x'00ff41' AS SIN_LOGO" << "SIN_LOGO ftBlob/0 0x00ff41:8";
        // An empty blob stays a value of the bytes type and does not turn into null.
        QTest::newRow("empty bytes") << "x'' AS SIN_LOGO" << "SIN_LOGO ftBlob/0 0x:8";
        QTest::newRow("computed text") << "'x' AS V" << "V ftString/1 'x':6";
        // With no value to judge by, a computed null still gets a text field of size 1.
        QTest::newRow("computed null") << "NULL AS V" << "V ftString/1 null:0";
    }
    void sqliteAsQtsDriver()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        const QString sql = QStringLiteral("SELECT %1").arg(select);
        // The two zeros mean no limit; sqliteLimits passes other numbers in these places.
        const DataPacket ours = SqliteRead::read(m_db, sql, {}, m_tables, m_tables.first(), 0, 0,
                                                 SqliteRead::Origin::Client);
        // The comparison with the driver shows that both ways agree. The written result below also
        // catches a change that would affect both alike.
        QCOMPARE(shown(ours), shown(throughQt(sql)));
        QCOMPARE(shown(ours), expected);
    }

    // Whole results: declared types of the computed columns, repeated texts
    // sharing their value, no rows at all.
    void sqliteResultsAsQtsDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("declared types") << "SELECT n, d, t, b FROM zt_v ORDER BY n";
        // Without rows the field types can come only from the columns' declarations; the next case
        // has computed columns, which lack even those.
        QTest::newRow("no rows") << "SELECT n, d, t, b FROM zt_v WHERE n < 0";
        QTest::newRow("computed, no rows") << "SELECT n + 1 AS x, t || '!' AS y FROM zt_v WHERE n < 0";
        // One column is read under a schema name and under a computed one. The values A, A, B
        // repeat once and then change, so a shared text must not be kept too long.
        QTest::newRow("a text repeated and changed") << "SELECT t AS DIR_SIND, t AS V FROM zt_v ORDER BY n";
        // The d column gives 1.5, null and 2.0, so a value left over from the row before would
        // show.
        QTest::newRow("nulls after values") << "SELECT d AS COD_EMPL, b AS SIN_LOGO FROM zt_v ORDER BY n";
    }
    void sqliteResultsAsQtsDriver()
    {
        QFETCH(QString, sql);
        const DataPacket ours = SqliteRead::read(m_db, sql, {}, m_tables, m_tables.first(), 0, 0,
                                                 SqliteRead::Origin::Client);
        QCOMPARE(shown(ours), shown(throughQt(sql)));
    }

    // Parameters by name, as the text writes them, typed by their prefix;
    // one without a value is null.
    void sqliteParameters()
    {
        // A name may be given with or without its colon, and PFL_F arrives as text although it is
        // used as a number.
        const ServerSql::Params params{{QStringLiteral("PSM_N"), 2}, {QStringLiteral(":PST_T"), QStringLiteral("A")},
                                       {QStringLiteral("PFL_F"), QStringLiteral("2.5")}};
        // Only the row with n = 2 matches, as no row has 2 + 10 = 12. The same parameter is
        // written once in lower case and once in upper case. The text "2.5" counts as a float, so
        // f is 5, and PST_NONE, which is given no value, is null, so z is 1.
        const DataPacket p = SqliteRead::read(
            m_db, QStringLiteral("SELECT n, :PFL_F * 2 AS f, :PST_NONE IS NULL AS z FROM zt_v "
                                 "WHERE (n = :psm_n OR n = :PSM_N + 10) AND t = :PST_T"),
            params, m_tables, {}, 0, 0, SqliteRead::Origin::Client);
        QCOMPARE(shown(p), QStringLiteral("N ftLargeint/0 2:4; F ftFloat/0 5:5; Z ftLargeint/0 1:4"));
    }

    void sqliteRefusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        // SQLite's C interface may stop at a NUL, and the rest of the text would then be silently
        // ignored, so the reader has to refuse it.
        QTest::newRow("NUL in the text") << QStringLiteral("SELECT 1") + QChar(0) + QStringLiteral(" FROM zt_v")
                                         << "nulo (código 0)";
        QTest::newRow("a second statement") << "SELECT 1; DELETE FROM zt_v" << "una sentencia";
        // Starts like a query but changes data, so looking at the first word would not be enough.
        QTest::newRow("a write inside WITH") << "WITH x AS (SELECT 1) UPDATE zt_v SET n = 0" << "modifica datos";
        QTest::newRow("a schema change") << "DROP TABLE zt_v" << "not authorized";
        QTest::newRow("unknown table") << "SELECT * FROM zt_none" << "no such table";
    }
    void sqliteRefusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        try {
            // Reaching the line after this call means that the statement was accepted, which fails
            // the test.
            SqliteRead::read(m_db, sql, {}, {}, {}, 0, 0, SqliteRead::Origin::Client);
            QFAIL("the statement was run");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
        QSqlQuery q(m_db);
        // Counts n > 0 and not just the rows, because the UPDATE case would keep all three rows
        // but set n to 0. A DELETE that ran would give 0 as well, and a dropped table would make
        // the query fail.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM zt_v WHERE n > 0")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    void sqliteLimits()
    {
        const QString sql = QStringLiteral("SELECT t FROM zt_v");
        // The result has three texts of one character each. A limit of 2 in either place must
        // raise an error, not shorten the result, while 3 in both lets it through whole: reaching
        // a limit is allowed, passing it is not.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SqliteRead::read(m_db, sql, {}, {}, {}, 2, 0, SqliteRead::Origin::Client));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SqliteRead::read(m_db, sql, {}, {}, {}, 0, 2, SqliteRead::Origin::Client));
        QCOMPARE(int(SqliteRead::read(m_db, sql, {}, {}, {}, 3, 3, SqliteRead::Origin::Client).rows.size()), 3);
    }

    // PostgreSQL's text results: the short way and the general way agree,
    // on the value the packet must carry.
    void postgresValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("column"); // BP_SINDI's; empty: a computed column
        // Written in the same value:type form as in the SQLite cases.
        QTest::addColumn<QString>("expected");
        using namespace PgValues;
        QTest::newRow("empty text") << QByteArray("") << uint(kVarchar) << "DIR_SIND" << "'':6";
        QTest::newRow("empty computed text") << QByteArray("") << uint(kText) << "" << "'':6";
        QTest::newRow("date before 1970") << QByteArray("1931-07-04") << uint(kDate) << "FEC_CONS" << "1931-07-04T00:00:00:7";
        QTest::newRow("time stamp after 2038") << QByteArray("2077-12-31 23:59:59.999") << uint(kTimestamp)
                                               << "FEC_CONS" << "2077-12-31T23:59:59.999:7";
        // The packet keeps milliseconds, so .123456 is read as .123.
        QTest::newRow("time stamp with microseconds") << QByteArray("2024-05-02 09:15:30.123456") << uint(kTimestamp)
                                                      << "" << "2024-05-02T09:15:30.123:7";
        // As on SQLite, the clock time is kept and the zone dropped.
        QTest::newRow("time stamp with a zone") << QByteArray("2024-05-02 10:00:00+02") << uint(kTimestampTz)
                                                << "FEC_CONS" << "2024-05-02T10:00:00:7";
        QTest::newRow("negative integer") << QByteArray("-2147483648") << uint(kInt4) << "RMT_SIND" << "-2147483648:3";
        QTest::newRow("small integer") << QByteArray("-7") << uint(kInt2) << "COD_ENTI" << "-7:2";
        QTest::newRow("64-bit integer") << QByteArray("9223372036854775807") << uint(kInt8) << ""
                                        << "9223372036854775807:4";
        // 4294967298 is 2^32 + 2, and the 32-bit column keeps the low half, which is 2.
        QTest::newRow("64-bit integer in an integer column") << QByteArray("4294967298") << uint(kInt8) << "RMT_SIND"
                                                             << "2:3";
        QTest::newRow("numeric of many digits") << QByteArray("123456789012345678901234567890.123456789")
                                                << uint(kNumeric) << "COD_EMPL" << "1.23456789012346e+29:5";
        // Read as zero, as the driver's conversion always did.
        QTest::newRow("numeric not a number") << QByteArray("NaN") << uint(kNumeric) << "" << "0:5";
        // Rounds 2.5 up to 3, as SQLite's reader does for the same column.
        QTest::newRow("numeric in an integer column") << QByteArray("2.5") << uint(kNumeric) << "RMT_SIND" << "3:3";
        QTest::newRow("integer in a text column") << QByteArray("12") << uint(kInt4) << "DIR_SIND" << "'12':6";
        QTest::newRow("boolean") << QByteArray("t") << uint(kBool) << "" << "true:1";
        // PostgreSQL writes bytea as \x followed by hex digits, here standing for the three bytes
        // 00, ff and 41.
        QTest::newRow("bytes") << QByteArray("\\x00ff41") << uint(kBytea) << "" << "0x00ff41:8";
        QTest::newRow("text with accents") << QByteArray("A\xc3\xb1o") << uint(kVarchar) << "DIR_SIND"
                                           << QString::fromUtf8("'Año':6");
    }
    void postgresValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, type);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // A null column pointer stands for a computed column, whose value is typed by the
        // PostgreSQL type alone.
        const Schema::Column *c = column.isEmpty() ? nullptr : Schema::column(*Schema::table(QStringLiteral("BP_SINDI")), column);
        // A column name that BP_SINDI does not have fails here, instead of quietly being tested as
        // a computed column.
        QVERIFY(column.isEmpty() || c);
        auto shownValue = [](const Variant &v) { return v.debugText() + QLatin1Char(':') + QString::number(int(v.type())); };
        // The length is passed along with the text, as the functions take the two separately.
        const Variant fast = PgValues::value(text.constData(), int(text.size()), type, c);
        // Agreement alone would not show an error common to both ways, so the result is also
        // compared with the written value below.
        QCOMPARE(shownValue(fast), shownValue(PgValues::generalValue(text.constData(), int(text.size()), type, c)));
        QCOMPARE(shownValue(fast), expected);
        // Down a column, the same text gives the same value.
        PgValues::ColumnValues values(type, c);
        // The first call has no earlier value to go by. The second gets the same text again and
        // must give an equal value, whether or not it is converted anew.
        QCOMPARE(shownValue(values.next(text.constData(), int(text.size()))), expected);
        QCOMPARE(shownValue(values.next(text.constData(), int(text.size()))), expected);
    }
};

QTEST_GUILESS_MAIN(ReadValuesTest)
#include "tst_read_values.moc"
