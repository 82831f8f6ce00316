// A client's SQL on PostgreSQL through the extended query protocol: one
// statement per request whatever the text, values read by our own code,
// parameters bound apart from the text, and nothing a request sets for the
// session outliving it.
#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/PgClientSql.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Runs PgClientSql against a live PostgreSQL cluster, in a schema made for this process.
// initTestCase opens one connection and fills zt_marks with (1, 'uno') and (2, 'dos'); the tests
// share both, so one that changes rows has to put them back before it ends. What PgClientSql did
// is checked from outside it, with plain Qt queries on the same connection that count rows and
// read session settings. The declaration below lets a test column hold a Variant.
Q_DECLARE_METATYPE(Variant)

class PgClientSqlTest : public QObject {
    Q_OBJECT

    QSqlDatabase m_db;
    // Carries the process id, so that two runs on one cluster do not drop each other's tables.
    QString m_schema;

    QString setting(const char *name)
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT current_setting('%1')").arg(QLatin1String(name)));
        return q.next() ? q.value(0).toString() : QString();
    }

    // A failed query gives -1, which no expected count equals, so a broken connection is not taken
    // for an empty table.
    int rows()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM zt_marks"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The 5000 repeats the limit set in initTestCase, and the two must stay equal for the checks
    // of 5s to hold. The search path is read when this is called, as an argument of execute, and
    // so before the statements can change it.
    PgClientSql::SessionSettings settings() { return {5000, PgClientSql::searchPath(m_db)}; }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        m_db = Database::openPostgres(url);
        QVERIFY(PgClientSql::available(m_db));
        m_schema = QStringLiteral("zt_clientsql_%1").arg(QCoreApplication::applicationPid());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema)));
        QVERIFY(q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)));
        QVERIFY(q.exec(QStringLiteral("SET search_path TO %1").arg(m_schema)));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE zt_marks (n integer PRIMARY KEY, t varchar(20))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO zt_marks VALUES (1, 'uno'), (2, 'dos')")));
        // PostgreSQL reports this value as 5s. A sleep of two seconds fits within it, so the
        // refusal of pg_sleep(2) further down has to come from the limit of 100 passed to that
        // read.
        QVERIFY(q.exec(QStringLiteral("SET statement_timeout = 5000")));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this slot even after initTestCase skipped the tests, when no connection
        // was opened and there is nothing to drop.
        if (!m_db.isOpen())
            return;
        QSqlQuery(m_db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        Database::close(m_db);
    }

    // Values as the packet carries them, read from the text result by our
    // own conversions.
    void valuesOfComputedColumns_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<Variant>("value");
        QTest::addColumn<int>("type"); // TFieldType
        // Counts milliseconds from the Julian day number, 86400000 to a day. For 09:15:30 the time
        // part is (9 * 60 + 15) * 60 + 30 = 33330 seconds, or 33330000 ms.
        const auto stamp = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return Variant::fromDateTimeStamp(QDate(y, mo, d).toJulianDay() * 86400000LL +
                                              ((h * 60 + mi) * 60 + s) * 1000LL + ms);
        };
        QTest::newRow("timestamp") << "TIMESTAMP '2024-05-02 09:15:30'" << stamp(2024, 5, 2, 9, 15, 30, 0)
                                   << int(TFieldType::ftDateTime);
        // The value keeps milliseconds: .123456 arrives as 123. In the next row a single digit,
        // .5, has to be read as 500 ms and not 5.
        QTest::newRow("timestamp with microseconds") << "TIMESTAMP '2024-05-02 09:15:30.123456'"
                                                     << stamp(2024, 5, 2, 9, 15, 30, 123) << int(TFieldType::ftDateTime);
        QTest::newRow("timestamp with tenths") << "TIMESTAMP '1999-12-31 23:59:59.5'"
                                               << stamp(1999, 12, 31, 23, 59, 59, 500) << int(TFieldType::ftDateTime);
        QTest::newRow("date") << "DATE '2024-02-29'" << stamp(2024, 2, 29, 0, 0, 0, 0) << int(TFieldType::ftDateTime);
        QTest::newRow("small integer") << "CAST(-7 AS smallint)" << Variant(qint16(-7)) << int(TFieldType::ftSmallint);
        QTest::newRow("integer") << "2147483647" << Variant(2147483647) << int(TFieldType::ftInteger);
        // COUNT gives a bigint, hence the 64-bit value. It is 1 because the test's query keeps the
        // single row with n = 1.
        QTest::newRow("count") << "COUNT(*)" << Variant(qint64(1)) << int(TFieldType::ftLargeint);
        QTest::newRow("numeric") << "CAST(12.25 AS numeric(10,2))" << Variant(12.25) << int(TFieldType::ftFloat);
        QTest::newRow("float") << "CAST(0.1 AS float8)" << Variant(0.1) << int(TFieldType::ftFloat);
        QTest::newRow("boolean") << "1 = 1" << Variant(true) << int(TFieldType::ftBoolean);
        QTest::newRow("text with accents") << "'Año de Fundación'" << Variant(QString::fromUtf8("Año de Fundación"))
                                           << int(TFieldType::ftString);
        QTest::newRow("empty text is no null") << "CAST('' AS text)" << Variant(QString()) << int(TFieldType::ftString);
        // The literal is split so that the A is not read as a further digit of the hex escape, and
        // the length is given because the first byte is zero.
        QTest::newRow("bytes") << "CAST('\\x00ff41' AS bytea)" << Variant(QByteArray("\x00\xff" "A", 3))
                               << int(TFieldType::ftBlob);
    }
    void valuesOfComputedColumns()
    {
        QFETCH(QString, expression);
        QFETCH(Variant, value);
        QFETCH(int, type);
        const DataPacket p = PgClientSql::read(
            m_db, {QStringLiteral("SELECT %1 AS v FROM zt_marks WHERE n = 1 GROUP BY n").arg(expression), {}}, {}, {}, 0,
            1000);
        QCOMPARE(int(p.rows.size()), 1);
        QCOMPARE(int(p.fields[0].type), type);
        QVERIFY(!p.rows[0][0].isNull());
        // The type is compared apart from the value, so the result does not depend on how Variant
        // compares a smallint with an integer.
        QCOMPARE(p.rows[0][0].type(), value.type());
        QVERIFY2(p.rows[0][0] == value, qPrintable(p.rows[0][0].toString()));
    }

    // Named parameters become numbered ones, typed by their prefix; the same
    // name twice is one value; text travels apart from the statement.
    void parameters()
    {
        // The quotes in PST_T would make the condition true for both rows if the text were pasted
        // into the statement; bound as a value it matches none.
        const ServerSql::Params params{{QStringLiteral("PSM_N"), 2},
                                       {QStringLiteral("PST_T"), QStringLiteral("x' OR '1'='1")},
                                       {QStringLiteral("PST_E"), QStringLiteral("")},
                                       {QStringLiteral("PFL_F"), QStringLiteral("2.5")}};
        // With PSM_N as 2 the conditions ask for n = 2 or n = 12, so one row comes back. :psm_n
        // finds the same value in lower case, the empty PST_E is not NULL, the text 2.5 doubles to
        // 5.0 as a number, and PST_NONE, which has no value in the list, reads as NULL.
        const DataPacket p = PgClientSql::read(
            m_db,
            {QStringLiteral("SELECT n, :PST_T AS t, :PST_E IS NULL AS e, :PFL_F * 2 AS f, :PST_NONE IS NULL AS z "
                            "FROM zt_marks WHERE n = :PSM_N OR n = :psm_n + 10 OR t = :PST_T"),
             params},
            {}, {}, 0, 1000);
        QCOMPARE(int(p.rows.size()), 1);
        QCOMPARE(p.rows[0][0].toInt(), 2);
        QCOMPARE(p.rows[0][1].toString(), QStringLiteral("x' OR '1'='1"));
        QCOMPARE(p.rows[0][2].toBool(), false);
        QCOMPARE(p.rows[0][3].toDouble(), 5.0);
        QCOMPARE(p.rows[0][4].toBool(), true);
    }

    // Whatever the text holds after its first statement, the protocol runs
    // one statement or none.
    void oneStatementPerRequest_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("after a semicolon") << "SELECT 1; DELETE FROM zt_marks";
        // PostgreSQL ends a -- comment at a carriage return as well as at a line feed, so the
        // DELETE here is a second statement and not part of the comment.
        QTest::newRow("after a carriage-return comment") << "SELECT 1 --\r; DELETE FROM zt_marks";
        QTest::newRow("a read that writes") << "WITH x AS (DELETE FROM zt_marks RETURNING n) SELECT * FROM x";
        QTest::newRow("a plain write") << "DELETE FROM zt_marks";
        QTest::newRow("a function created") << "CREATE FUNCTION zt_f() RETURNS int LANGUAGE sql AS 'SELECT 1'";
    }
    void oneStatementPerRequest()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, PgClientSql::read(m_db, {sql, {}}, {}, {}, 0, 1000));
        QCOMPARE(rows(), 2);
        // Just the two texts that hold a second statement go through execute too. The others are
        // single statements that write, which read must refuse but execute exists to run.
        if (sql.startsWith(QLatin1String("SELECT 1"))) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, PgClientSql::execute(m_db, {{sql, {}}}, settings()));
            QCOMPARE(rows(), 2);
        }
        // The connection serves the next request.
        QCOMPARE(int(PgClientSql::read(m_db, {QStringLiteral("SELECT * FROM zt_marks"), {}}, {}, {}, 0, 1000).rows.size()), 2);
    }

    // A read ends in a rollback, executed statements are followed by the
    // session's settings: the time limit, the search path and the role hold.
    void settingsDoNotOutliveARequest()
    {
        const QString path = setting("search_path");
        // The third argument, false, sets the value for the session and not just for the
        // transaction. A rollback still undoes it; after a commit it would stay.
        PgClientSql::read(m_db,
                          {QStringLiteral("SELECT set_config('statement_timeout', '0', false), "
                                          "set_config('search_path', 'pg_catalog', false)"),
                           {}},
                          {}, {}, 0, 1000);
        QCOMPARE(setting("statement_timeout"), QStringLiteral("5s"));
        QCOMPARE(setting("search_path"), path);

        // set_config returns the new value, so each IS NULL is false and the OR has to evaluate
        // the next one: the three settings change while no row is updated. These statements are
        // committed, so what brings the values back is the settings passed along.
        PgClientSql::execute(m_db,
                             {{QStringLiteral("UPDATE zt_marks SET t = t WHERE set_config('statement_timeout', '0', false) "
                                              "IS NULL OR set_config('search_path', 'pg_catalog', false) IS NULL "
                                              "OR set_config('role', 'pg_read_all_data', false) IS NULL"),
                               {}}},
                             settings());
        QCOMPARE(setting("statement_timeout"), QStringLiteral("5s"));
        QCOMPARE(setting("search_path"), path);
        QCOMPARE(setting("role"), QStringLiteral("none"));
        QCOMPARE(rows(), 2);

        // And the limit holds for the statement itself.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 PgClientSql::read(m_db, {QStringLiteral("SELECT pg_sleep(2)"), {}}, {}, {}, 0, 100));
    }

    // Executed statements are one transaction: a failing one takes the
    // others back.
    void executedStatementsAreOneTransaction()
    {
        try {
            PgClientSql::execute(m_db,
                                 {{QStringLiteral("INSERT INTO zt_marks VALUES (:PIN_N, 'tres')"), {{QStringLiteral("PIN_N"), 3}}},
                                  {QStringLiteral("INSERT INTO zt_marks VALUES (1, 'otra vez')"), {}}},
                                 settings());
            QFAIL("a duplicate key was accepted");
        } catch (const EDatabaseError &e) {
            // The words otra vez stand in the second statement alone, so finding them shows that
            // the message identifies the statement that failed.
            QVERIFY2(e.message().contains(QStringLiteral("otra vez")), qPrintable(e.message()));
        }
        QCOMPARE(rows(), 2);
        // The same insert now succeeds by itself. Had the row with 3 survived the failure above,
        // this would be a duplicate key.
        PgClientSql::execute(m_db, {{QStringLiteral("INSERT INTO zt_marks VALUES (:PIN_N, 'tres')"), {{QStringLiteral("PIN_N"), 3}}}},
                             settings());
        QCOMPARE(rows(), 3);
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM zt_marks WHERE n = 3"));
    }
    // The rows of an apply: each in a savepoint, a failure worded as the Qt
    // driver words it (the reconcile messages are made from that text), a
    // row that finds nothing told apart, the good rows kept.
    void rowsOfAnApply()
    {
        // The driver's own wording is taken from a real failure and serves as the expected text
        // below, so the test does not fix the server's language or version. It runs before the
        // transaction starts, since an error inside one would abort it.
        QSqlQuery direct(m_db);
        QVERIFY(!direct.exec(QStringLiteral("INSERT INTO zt_marks VALUES (1, 'otra')")));
        const QString driverText = direct.lastError().databaseText().trimmed();
        QVERIFY(driverText.contains(QStringLiteral("23505")));
        direct.finish();

        // Savepoints exist only inside a transaction, so it has to be open before the first row is
        // sent.
        QVERIFY(m_db.transaction());
        PgClientSql::RowPipeline pipeline(m_db);
        const QString notFound = QStringLiteral("no encontrada");
        QCOMPARE(pipeline.row({{QStringLiteral("INSERT INTO zt_marks VALUES (?, ?)"), {1, QStringLiteral("otra")}, {}, false}},
                          notFound),
                 driverText);
        // No row has n = 99. The statement succeeds but changes nothing, and with its last field
        // true that counts as not found.
        QCOMPARE(pipeline.row({{QStringLiteral("UPDATE zt_marks SET t = ? WHERE n = ?"), {QStringLiteral("x"), 99}, {}, true}},
                          notFound),
                 notFound);
        // Two statements make up one row here. The insert of 4 works, the insert of 2 hits a taken
        // key, and the savepoint takes both back. The message starts with the failing statement's
        // own prefix and otherwise differs from the driver's text just in the key, (n)=(2) for
        // (n)=(1).
        QCOMPARE(pipeline.row({{QStringLiteral("INSERT INTO zt_marks VALUES (?, ?)"), {4, QStringLiteral("cuatro")}, {}, false},
                           {QStringLiteral("INSERT INTO zt_marks VALUES (?, ?)"), {2, QStringLiteral("dos")},
                            QStringLiteral("ZT_MARKS: "), false}},
                          notFound),
                 QStringLiteral("ZT_MARKS: ") + QString(driverText).replace(QStringLiteral("(n)=(1)"), QStringLiteral("(n)=(2)")));
        // An empty result means the row went in, here after three failed ones in the same
        // transaction. The invalid QVariant is bound as NULL, which the query after the commit
        // confirms.
        QCOMPARE(pipeline.row({{QStringLiteral("UPDATE zt_marks SET t = ? WHERE n = ?"), {QVariant(), 2}, {}, true}}, notFound),
                 QString());
        pipeline.finish();
        QVERIFY(m_db.commit());
        QCOMPARE(rows(), 2); // the row with 4 went with its failing companion
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT t IS NULL FROM zt_marks WHERE n = 2")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toBool(), true);
        q.finish();
        // Puts back the text that initTestCase gave this row.
        QSqlQuery(m_db).exec(QStringLiteral("UPDATE zt_marks SET t = 'dos' WHERE n = 2"));
    }
};

QTEST_GUILESS_MAIN(PgClientSqlTest)
#include "tst_pg_client_sql.moc"
