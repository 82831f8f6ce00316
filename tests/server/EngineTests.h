/*
 * Runs the schema, the demo data, SQL execution, numbering and the loading of associates through
 * Schema, DemoData and ServerSql, with the same expectations for both engines. initTestCase builds
 * two generated databases through openDemo and reads one associate's keys from the first; the data
 * functions build their rows from those keys, so they depend on it having run. Slots run in the
 * order declared, and what they leave in the second database is there for the later ones. Most
 * slots read through count and scalar, which sit on ServerSql::run and throw when a statement is
 * refused, while executeStatements reports a status instead. cleanupTestCase drops the PostgreSQL
 * schemas in the order they were opened.
 */
#pragma once
// One body of database tests run against each engine: tst_server_engine.cpp
// runs it on SQLite, tst_pg_server_engine.cpp on PostgreSQL. The fixture
// opens the demo database twice: `m_db` stays as generated (read-only
// tests), `m_work` takes the tests that change data.

#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerSql.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using ServerSql::Params;
// Test tables hold their cells by metatype, so Params is made known to it for the column that
// screenStatements_data adds and screenStatements fetches.
Q_DECLARE_METATYPE(Params)

class EngineTests : public QObject {
    Q_OBJECT
public:
    explicit EngineTests(Engine engine) : m_engine(engine) {}

private:
    // Fixed for the life of the object. It decides how openEmpty opens a database, what
    // createSchema and dropSchema are told, and whether there is a schema to drop at the end.
    Engine m_engine;
    // Holds the SQLite files, one per name given to openEmpty (demo.db, work.db, large.db), and
    // deletes them with the fixture. On PostgreSQL no database file goes in it.
    QTemporaryDir m_dir;
    // Its rows must stay as generated, because demoRowCounts and qbeDateConditions compare with
    // fixed numbers.
    QSqlDatabase m_db;
    // Changes build up here from slot to slot. nextNumber counts on position 6 being the highest,
    // so it has to run while the positions are still those of the demo data; loadAssociates counts
    // the associates it finds before it adds more.
    QSqlDatabase m_work;
    // PostgreSQL schema names in the order opened: demo, work, then large while its test runs.
    // cleanupTestCase takes from the front and largeDataSet from the back, so the order matters.
    // The list stays empty on SQLite.
    QStringList m_pgSchemas;

    // Facts of the demo data read back from it.
    double m_empl = 0;       // an associate of the demo union
    // Kept as text, but some rows send it as toInt(), so the demo contract has to be a whole
    // number written as text.
    QString m_cont;          // its contract
    // With m_ideArbo and m_rmtNive this identifies the associate's node in the tree; the three
    // come from the same row of BP_SINDA and are valid only together.
    int m_arbo = 0;
    QString m_ideArbo;
    // One number under two column names: the statements compare it with RMT_ANIV in GN_ANIVE and
    // with RMT_NIVE in BP_SINDS.
    int m_rmtNive = 0;
    // The associate's branch, used to look up a name in BP_SINDR; it exists there only for the
    // union the row came from.
    int m_rmtRegi = 0;

    bool pg() const { return m_engine == Engine::Postgres; }

    // A fresh, empty database of the engine.
    QSqlDatabase openEmpty(const QString &name)
    {
        // For "demo" this gives the connection "t-demo" on the file demo.db. The connection name
        // must differ for each database: addDatabase replaces an existing connection of the same
        // name, which would take the first database away from its tests.
        if (!pg()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t-") + name);
            db.setDatabaseName(m_dir.filePath(name + QStringLiteral(".db")));
            // This helper returns a database, so it cannot use QVERIFY, which leaves the function
            // without a value. qFatal ends the program instead, with the driver's text.
            if (!db.open())
                qFatal("cannot open %s", qPrintable(db.lastError().text()));
            return db;
        }
        // The address comes from four PG* variables; one that is unset leaves its place in the
        // text empty.
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        // The process number keeps two runs on one cluster apart: "demo" in process 4711 becomes
        // zt_demo_4711.
        const QString schema = QStringLiteral("zt_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        // Process numbers come round again, so a schema of this name may remain from a run that
        // ended before its cleanup. CASCADE takes its tables with it, and IF EXISTS makes the
        // usual case, with nothing there, no error.
        QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        Schema::usePrivateSchema(db, schema);
        // Recorded at opening, since cleanupTestCase and largeDataSet learn the names to drop from
        // this list alone.
        m_pgSchemas << schema;
        return db;
    }

    // The order is fixed: an empty database, then the tables, then the rows that generate puts in
    // them.
    QSqlDatabase openDemo(const QString &name)
    {
        QSqlDatabase db = openEmpty(name);
        Schema::createSchema(db, m_engine);
        DemoData::generate(db);
        return db;
    }

    // Counts by stepping through the result, because the SQLite driver does not report a result's
    // size. It gives the number of rows, not a value: for a SELECT COUNT(*) it returns 1 whatever
    // the count is, and scalar is the one to use there.
    int count(QSqlDatabase &db, const QString &sql, const Params &params = {})
    {
        QSqlQuery q = ServerSql::run(db, sql, params);
        int n = 0;
        while (q.next())
            ++n;
        return n;
    }

    // The first column of the first row, or an invalid QVariant when there is no row. After
    // toInt() a missing row and a zero look alike, so callers that expect 0 use statements that
    // return a row in any case, such as COUNT(*).
    QVariant scalar(QSqlDatabase &db, const QString &sql, const Params &params = {})
    {
        QSqlQuery q = ServerSql::run(db, sql, params);
        return q.next() ? q.value(0) : QVariant();
    }

    // Joins the parts as a text control would, with CRLF after each one, the last included: {"A",
    // "B"} gives "A\r\nB\r\n". The statements must run with these line ends in them.
    static QString lines(std::initializer_list<const char *> parts)
    {
        QString out;
        for (const char *p : parts)
            out += QString::fromUtf8(p) + QStringLiteral("\r\n");
        return out;
    }

private slots:
    // Qt Test calls this before the other slots and their data functions, and skips them all if it
    // skips or fails. That is why the data functions can use m_empl and the other facts without
    // checking them.
    void initTestCase()
    {
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        // The demo database has to be opened before the work one: cleanupTestCase pairs the
        // connections with m_pgSchemas in this order.
        m_db = openDemo(QStringLiteral("demo"));
        m_work = openDemo(QStringLiteral("work"));
        // Ordered by employee, so both engines pick the same associate, the one with the lowest
        // code. Without ORDER BY each engine could return a different row first.
        QSqlQuery q = ServerSql::run(m_db, QStringLiteral(
            "SELECT COD_EMPL, NRO_CONT, COD_ARBO, IDE_ARBO, RMT_NIVE, RMT_REGI FROM BP_SINDA "
            "WHERE COD_EMPR = 1 AND RMT_SIND = 1 ORDER BY COD_EMPL"));
        QVERIFY(q.next());
        m_empl = q.value(0).toDouble();
        m_cont = q.value(1).toString();
        m_arbo = q.value(2).toInt();
        m_ideArbo = q.value(3).toString();
        m_rmtNive = q.value(4).toInt();
        m_rmtRegi = q.value(5).toInt();
        QVERIFY(m_empl > 0);
    }

    // A database that was never opened, as when initTestCase skips, is passed over by isOpen(), so
    // nothing is dropped or closed for it.
    void cleanupTestCase()
    {
        // m_db comes before m_work to match the order of m_pgSchemas, whose first name is always
        // that of the connection in hand.
        for (QSqlDatabase *db : {&m_db, &m_work})
            if (db->isOpen()) {
                // The schema is dropped over its own connection, so this has to come before the
                // close below.
                if (pg())
                    QSqlQuery(*db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchemas.first()));
                // Taking off the name just dropped brings the next connection's schema to the
                // front: after zt_demo_… the list starts with zt_work_….
                if (!m_pgSchemas.isEmpty())
                    m_pgSchemas.removeFirst();
                Database::close(*db);
            }
    }

    // The created tables have exactly the columns of the column table, in order.
    void schemaMatchesColumnTable()
    {
        // Read once for the whole loop; each table of the column table must be in it under the
        // same spelling.
        const QStringList present = Schema::existingTables(m_db);
        for (const Schema::Table &t : Schema::tables()) {
            QVERIFY2(present.contains(t.name), qPrintable(t.name));
            // WHERE 1 = 0 returns no rows, but the result still describes its columns, so the
            // check does not depend on the table holding data.
            QSqlQuery q = ServerSql::run(m_db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.name));
            const QSqlRecord rec = q.record();
            QStringList got, want;
            // PostgreSQL folds unquoted names to lower case, so both sides are compared in upper
            // case.
            for (int i = 0; i < rec.count(); ++i)
                got << rec.fieldName(i).toUpper();
            for (const Schema::Column &c : t.columns)
                want << c.name;
            // Comparing whole lists catches a missing column, an extra one and one out of place.
            QCOMPARE(got, want);
        }
        QVERIFY(Schema::schemaExists(m_db));
    }

    // The numbers are those DemoData::generate produces; a change there that adds or removes rows
    // has to be carried over here. Rows that expect 0 count violations of a rule and not the
    // contents of a table.
    void demoRowCounts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        QTest::newRow("companies") << "SELECT COUNT(*) FROM GN_EMPRE" << 2;
        // Taken from the generator's own constant, so this row follows a change of size by itself;
        // the 60 of company 2 below does not.
        QTest::newRow("employees") << "SELECT COUNT(*) FROM BI_EMPLE" << DemoData::kDemoEmployees;
        QTest::newRow("employees of company 2") << "SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 2" << 60;
        QTest::newRow("one union") << "SELECT COUNT(*) FROM BP_SINDI" << 1;
        QTest::newRow("branches") << "SELECT COUNT(*) FROM BP_SINDR" << 4;
        QTest::newRow("sections") << "SELECT COUNT(*) FROM BP_SINDS" << 4;
        QTest::newRow("positions") << "SELECT COUNT(*) FROM BP_SINDC" << 6;
        QTest::newRow("periods") << "SELECT COUNT(*) FROM BP_SINDV" << 2;
        QTest::newRow("associates") << "SELECT COUNT(*) FROM BP_SINDA" << 25;
        QTest::newRow("national directors") << "SELECT COUNT(*) FROM BP_SINDN" << 9;
        QTest::newRow("users") << "SELECT COUNT(*) FROM GN_USUAR" << 3;
        // Counts employees for whom no contract is found in their own company; a single one makes
        // the result 1 instead of 0.
        QTest::newRow("every employee has a contract")
            << "SELECT COUNT(*) FROM BI_EMPLE A WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR B "
               "WHERE B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL)" << 0;
        // The 25 is the number of associates above. An associate whose contract is missing or not
        // active falls out of the join and lowers the count.
        QTest::newRow("associates hold active contracts")
            << "SELECT COUNT(*) FROM BP_SINDA A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR "
               "AND A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND B.IND_ACTI = 'A'" << 25;
        // A director must be an associate of the same union and company, not just an employee; the
        // count is of those who are not.
        QTest::newRow("directors are associates")
            << "SELECT COUNT(*) FROM BP_SINDN N WHERE NOT EXISTS (SELECT 1 FROM BP_SINDA A WHERE "
               "A.COD_EMPR = N.COD_EMPR AND A.RMT_SIND = N.RMT_SIND AND A.COD_EMPL = N.COD_EMPL)" << 0;
        // '$argon2id$' is how the encoded form of an Argon2id hash begins, so a password stored as
        // typed would be counted here.
        QTest::newRow("no plain-text passwords")
            << "SELECT COUNT(*) FROM GN_USUAR WHERE PAS_HASH NOT LIKE '$argon2id$%'" << 0;
    }
    void demoRowCounts()
    {
        QFETCH(QString, sql);
        QFETCH(int, expected);
        QCOMPARE(scalar(m_db, sql).toInt(), expected);
    }

    // The SQL texts that the screens and services send, unchanged, with the
    // parameters as the client types them. Every one must run and find rows.
    void screenStatements_data()
    {
        // Each row gives the text, its parameters by name, and the least number of rows it must
        // find. A minimum of 0 has its own meaning, exactly none, and is used for the probes that
        // ask only for columns.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Params>("params");
        QTest::addColumn<int>("minRows");
        // The cast to qint64 matters: QString::number on a double keeps six significant digits, so
        // 1234567 would come out as 1.23457e+06 and the inline statements would look for another
        // employee.
        const QString e = QString::number(qint64(m_empl));
        const Params company{{QStringLiteral("PSM_COD_EMPR"), 1}};
        const Params unionNo{{QStringLiteral("PIN_RMT_SIND"), 1}};

        QTest::newRow("main query with company") << "SELECT * FROM BP_SINDI\r\n WHERE COD_EMPR = 1" << Params{} << 1;
        // A MAX without GROUP BY returns one row even when nothing matches, so for this and the
        // next number queries the minimum of 1 shows that the statement runs, not that it found
        // data.
        QTest::newRow("union number") << "SELECT MAX(RMT_SIND) MAXIMO FROM BP_SINDI WHERE COD_EMPR = :PSM_COD_EMPR"
                                      << company << 1;
        QTest::newRow("branch number") << "SELECT MAX(RMT_REGI) AS MAXIMO FROM BP_SINDR WHERE RMT_SIND = :PIN_RMT_SIND"
                                       << unionNo << 1;
        QTest::newRow("position number") << "SELECT MAX(RMT_CARG) AS MAXIMO FROM BP_SINDC WHERE RMT_SIND = :PIN_RMT_SIND"
                                         << unionNo << 1;
        QTest::newRow("period number") << "SELECT MAX(RMT_VIGE) AS MAXIMO FROM BP_SINDV WHERE RMT_SIND = :PIN_RMT_SIND"
                                       << unionNo << 1;
        QTest::newRow("employee name")
            << "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :PSM_COD_EMPR AND COD_EMPL = :PFL_COD_EMPL"
            << Params{{"PSM_COD_EMPR", 1}, {"PFL_COD_EMPL", m_empl}} << 1;
        QTest::newRow("entity name")
            << "SELECT NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = 1  AND COD_ENTI = 1  AND TIP_ENTI = 'SIN'" << Params{} << 1;
        QTest::newRow("branch name")
            << "SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = :PSM_COD_EMPR  AND RMT_SIND = :PIN_RMT_SIND  AND RMT_REGI = :PIN_RMT_REGI"
            << Params{{"PSM_COD_EMPR", 1}, {"PIN_RMT_SIND", 1}, {"PIN_RMT_REGI", m_rmtRegi}} << 1;
        // The four keys of a node in the tree. The associate's RMT_NIVE is passed as RMT_ANIV, the
        // name the number has in GN_ANIVE.
        const Params node{{"PSM_COD_EMPR", 1}, {"PSM_COD_ARBO", m_arbo}, {"PST_IDE_ARBO", m_ideArbo},
                          {"PIN_RMT_ANIV", m_rmtNive}};
        QTest::newRow("dependency name")
            << "SELECT B.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL B WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_ARBO = B.COD_ARBO   AND A.IDE_ARBO = B.IDE_ARBO   AND A.NUM_NIVE = B.NUM_NIVE   AND A.COD_NIVE = B.COD_NIVE   AND A.IDE_NIVE = B.IDE_NIVE   AND A.COD_EMPR = :PSM_COD_EMPR  AND A.COD_ARBO = :PSM_COD_ARBO  AND A.IDE_ARBO = :PST_IDE_ARBO  AND A.RMT_ANIV = :PIN_RMT_ANIV"
            << node << 1;
        // The contract goes in as an int although m_cont was read as text. PostgreSQL does not
        // compare a text column with an integer, so the value has to be turned into text on the
        // way.
        QTest::newRow("hiring date and job, contract as a number")
            << "SELECT A.FEC_INGR, B.NOM_CARG FROM NM_CONTR A   LEFT OUTER JOIN BI_CARGO B ON (A.COD_EMPR = B.COD_EMPR AND A.COD_CARG = B.COD_CARG)  WHERE A.COD_EMPR = :PSM_COD_EMPR AND A.COD_EMPL = :PFL_COD_EMPL    AND A.NRO_CONT = :PST_NRO_CONT"
            << Params{{"PSM_COD_EMPR", 1}, {"PFL_COD_EMPL", m_empl}, {"PST_NRO_CONT", m_cont.toInt()}} << 1;
        // The employee code is written into the text itself, as whole digits, with no parameter to
        // give it a type.
        QTest::newRow("director name inline")
            << "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = " + e << Params{} << 1;
        QTest::newRow("position name inline")
            << "SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_CARG = 1" << Params{} << 1;
        QTest::newRow("regional name inline")
            << QStringLiteral("SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI = %1").arg(m_rmtRegi)
            << Params{} << 1;
        QTest::newRow("section name inline")
            << QStringLiteral("SELECT B.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL B WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_ARBO = B.COD_ARBO   AND A.IDE_ARBO = B.IDE_ARBO   AND A.NUM_NIVE = B.NUM_NIVE   AND A.COD_NIVE = B.COD_NIVE   AND A.IDE_NIVE = B.IDE_NIVE   AND A.COD_EMPR = 1  AND A.COD_ARBO = %1  AND A.IDE_ARBO = '%2'  AND A.RMT_ANIV = %3")
                   .arg(m_arbo).arg(m_ideArbo).arg(m_rmtNive)
            << Params{} << 1;
        // The same contract as above, this time bound as the text it is stored as; both forms must
        // find it.
        QTest::newRow("contract tree position")
            << "SELECT COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7 FROM NM_CONTR WHERE COD_EMPR = :PSM_COD_EMPR   AND COD_EMPL = :PFL_COD_EMPL   AND NRO_CONT = :PST_NRO_CONT"
            << Params{{"PSM_COD_EMPR", 1}, {"PFL_COD_EMPL", m_empl}, {"PST_NRO_CONT", m_cont}} << 1;
        // Finds every node of the tree that has a row in GN_INFSC, so the minimum is 5 and not the
        // single node of the associate.
        QTest::newRow("tree sections")
            << "SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, A.NUM_NIVE, A.COD_NIVE FROM GN_ANIVE A, GN_NIVEL B, GN_INFSC C WHERE A.COD_EMPR = B.COD_EMPR  AND A.COD_ARBO = B.COD_ARBO  AND A.IDE_ARBO = B.IDE_ARBO  AND A.NUM_NIVE = B.NUM_NIVE  AND A.COD_NIVE = B.COD_NIVE  AND A.IDE_NIVE = B.IDE_NIVE  AND B.COD_EMPR = C.COD_EMPR  AND B.COD_ARBO = C.COD_ARBO  AND B.IDE_ARBO = C.IDE_ARBO  AND B.NUM_NIVE = C.NUM_NIVE  AND B.COD_NIVE = C.COD_NIVE  AND A.COD_EMPR = :PSM_COD_EMPR  AND A.COD_ARBO = :PSM_COD_ARBO  AND A.IDE_ARBO = :PST_IDE_ARBO"
            << Params{{"PSM_COD_EMPR", 1}, {"PSM_COD_ARBO", m_arbo}, {"PST_IDE_ARBO", m_ideArbo}} << 5;
        QTest::newRow("branch of a section")
            << "SELECT RMT_REGI FROM BP_SINDS WHERE COD_EMPR = :PSM_COD_EMPR  AND RMT_SIND = :PIN_RMT_SIND  AND COD_ARBO = :PSM_COD_ARBO  AND IDE_ARBO = :PST_IDE_ARBO  AND RMT_NIVE = :PIN_RMT_NIVE"
            << Params{{"PSM_COD_EMPR", 1}, {"PIN_RMT_SIND", 1}, {"PSM_COD_ARBO", m_arbo}, {"PST_IDE_ARBO", m_ideArbo},
                      {"PIN_RMT_NIVE", m_rmtNive}}
            << 1;
        QTest::newRow("entity list")
            << "SELECT TIP_ENTI, COD_ENTI, NOM_ENTI, OBS_ERVA FROM NM_ENTID WHERE COD_EMPR = 1   AND TIP_ENTI IN ('SIN')   AND COD_SUCU = 0"
            << Params{} << 1;
        // The parts keep their trailing spaces, and lines() ends each with CRLF; the server must
        // take the text in that form.
        const QString active = lines({"SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, A.COD_INTE",
                                      "FROM BI_EMPLE A, NM_CONTR B ", "WHERE A.COD_EMPR = B.COD_EMPR",
                                      "  AND A.COD_EMPL = B.COD_EMPL", "  AND A.COD_EMPR = 1", "  AND B.IND_ACTI = 'A'"});
        // 150 is a lower bound, not the exact number of active contracts, so the demo data may
        // grow without touching this row.
        QTest::newRow("active employees") << active << Params{} << 150;
        // NM_CONTR has to stay last in the comma list: the outer join binds tighter than the
        // commas, so its ON clause may name only B and C, and PostgreSQL refuses a reference to A
        // or D there. Contracts whose job is not found stay in the result with an empty name.
        const QString members = lines({"SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, C.NOM_CARG, B.FEC_INGR",
                                       "FROM BI_EMPLE A, NM_CUENT D, NM_CONTR B ", "  LEFT OUTER JOIN BI_CARGO C",
                                       "    ON (B.COD_EMPR = C.COD_EMPR", "    AND B.COD_CARG = C.COD_CARG)",
                                       "WHERE A.COD_EMPR = B.COD_EMPR", "  AND A.COD_EMPL = B.COD_EMPL",
                                       "  AND B.COD_EMPR = D.COD_EMPR ", "  AND B.COD_EMPL = D.COD_EMPL ",
                                       "  AND B.NRO_CONT = D.NRO_CONT ", "  AND A.COD_EMPR = 1", "  AND B.IND_ACTI = 'A'",
                                       "  AND D.TIP_ENTI IN ('SIN', 'COR', 'CPS', 'CPP', 'INT') ", "  AND D.COD_ENTI = 1"});
        QTest::newRow("union members") << members << Params{} << 40;
        QTest::newRow("tree nodes")
            << lines({"SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, B.NOM_NIVE", "FROM GN_ANIVE A, GN_NIVEL B, GN_INFSC C",
                      "WHERE A.COD_EMPR = B.COD_EMPR", "  AND A.COD_ARBO = B.COD_ARBO", "  AND A.IDE_ARBO = B.IDE_ARBO",
                      "  AND A.NUM_NIVE = B.NUM_NIVE", "  AND A.COD_NIVE = B.COD_NIVE", "  AND A.IDE_NIVE = B.IDE_NIVE",
                      "  AND B.COD_EMPR = C.COD_EMPR", "  AND B.COD_ARBO = C.COD_ARBO", "  AND B.IDE_ARBO = C.IDE_ARBO",
                      "  AND B.NUM_NIVE = C.NUM_NIVE", "  AND B.COD_NIVE = C.COD_NIVE", "  AND A.COD_EMPR = 1"})
            << Params{} << 5;
        // One row for each associate, so the minimum equals the 25 of demoRowCounts.
        QTest::newRow("associates of the company")
            << lines({"SELECT A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL", "FROM BI_EMPLE A, BP_SINDA B",
                      "WHERE A.COD_EMPR = B.COD_EMPR", "  AND A.COD_EMPL = B.COD_EMPL", "  AND A.COD_EMPR = 1"})
            << Params{} << 25;
        QTest::newRow("branch list")
            << lines({"SELECT RMT_REGI, NOM_REGI", "FROM BP_SINDR", "WHERE COD_EMPR = 1", "  AND RMT_SIND = 1"}) << Params{} << 4;
        QTest::newRow("position list")
            << lines({"SELECT RMT_CARG, NOM_CARG", "FROM BP_SINDC", "WHERE COD_EMPR = 1", "  AND RMT_SIND = 1"}) << Params{} << 6;
        // The capture dialog's column probe.
        QTest::newRow("member list probe") << members.trimmed() + " AND 1=0" << Params{} << 0;
        QTest::newRow("detail of a whole table probe") << "SELECT * FROM BP_SINDI WHERE 1=0" << Params{} << 0;

        // Company, users, programs and stored items.
        QTest::newRow("current company") << "SELECT * FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR" << company << 1;
        // The statement is in lower case; unquoted names are matched without regard to case on
        // both engines. The value is not, so 'ADMIN' must be written as stored.
        QTest::newRow("user's companies") << "select * from gn_uempr where cod_usua = :P_COD_USUA"
                                          << Params{{"P_COD_USUA", "ADMIN"}} << 2;
        // The program is asked for in lower case and still found, because the statement puts both
        // sides through upper().
        QTest::newRow("help document") << " select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "
                                       << Params{{"P_COD_PROG", "zazoredo"}} << 1;
        // Here the form's name is compared as it stands, with no upper(), so it has to be spelled
        // exactly as stored. The graphs and word merges below work the same way.
        QTest::newRow("reports") << " SELECT * FROM GN_DREPO  WHERE FOR_DREP = :P_FOR_DREP "
                                 << Params{{"P_FOR_DREP", "ZAzOredo"}} << 1;
        QTest::newRow("graphs") << " SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "
                                << Params{{"P_FOR_DGRA", "ZAzOredo"}} << 1;
        QTest::newRow("word merges") << " SELECT * FROM GN_CWORD  WHERE FOR_CWOR = :P_FOR_CWOR "
                                     << Params{{"P_FOR_CWOR", "ZAzOredo"}} << 1;
        QTest::newRow("log structure") << "SELECT * FROM GN_LOGBO WHERE 1 = 0" << Params{} << 0;
        // The user is typed in lower case, and the two UPPER calls make it match the stored name.
        QTest::newRow("sender mailbox")
            << " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) "
            << Params{{"P_COD_USUA", "admin"}} << 1;
        QTest::newRow("users list") << "select cod_usua,nom_usua from gn_usuar" << Params{} << 3;

        // Notes (a name used twice binds one value).
        QTest::newRow("notes of a record")
            << " SELECT * FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA  AND     USU_NOTA LIKE :P_USU_NOTA  AND    CAM_NOTA LIKE :P_CAM_NOTA  AND    CON_CAMP LIKE :P_CON_CAMP)  OR     (TIP_ALER LIKE 'G'  AND     FOR_NOTA LIKE :P_FOR_NOTA  AND     CAM_NOTA LIKE :P_CAM_NOTA  AND     CON_CAMP LIKE :P_CON_CAMP) "
            << Params{{"P_FOR_NOTA", "FrmBpSindi"}, {"P_USU_NOTA", "ADMIN"}, {"P_CAM_NOTA", "RMT_SIND"}, {"P_CON_CAMP", "1"}}
            << 1;
        // The result is one row holding a count, so the minimum of 1 is met even for a user with
        // no notes. What is tested is that the repeated parameter binds and the statement runs.
        QTest::newRow("notes of the form")
            << " SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE :P_USU_NOTA  AND CAM_NOTA IS NULL)  OR (TIP_ALER LIKE 'G'  AND FOR_NOTA LIKE :P_FOR_NOTA AND CAM_NOTA IS NULL) "
            << Params{{"P_FOR_NOTA", "FrmBpSindi"}, {"P_USU_NOTA", "OTRO"}} << 1;
        QTest::newRow("next note number")
            << " select max(RMT_NOTA) AS RMT_NOTA from GN_NOTAS  where (FOR_NOTA = :P_FOR_NOTA or FOR_NOTA like :P_FOR_NOTA) "
            << Params{{"P_FOR_NOTA", "FrmBpSindi"}} << 1;
        // These parameters carry the bare column names, without a prefix, and must bind all the
        // same.
        QTest::newRow("note contacts")
            << " SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA "
            << Params{{"FOR_NOTA", "FrmBpSindi"}, {"RMT_NOTA", 2}} << 1;
        QTest::newRow("note files") << " SELECT * FROM GN_NFILE  WHERE FOR_NOTA = :P_FOR_NOTA   AND RMT_NOTA = :P_RMT_NOTA "
                                    << Params{{"P_FOR_NOTA", "FrmBpSindi"}, {"P_RMT_NOTA", 2}} << 1;
        // The company is not among the conditions, so an employee code used in several companies
        // gives a row for each; the minimum of 1 allows for that.
        QTest::newRow("contact validation")
            << " select   a.cod_empr,a.cod_empl,a.nom_empl,a.ape_empl,ind_acti  from      bi_emple a , nm_contr b  where   a.cod_empr =  b.cod_empr  and       a.cod_empl =  b.cod_empl  and       a.cod_empl = :P_COD_EMPL "
            << Params{{"P_COD_EMPL", m_empl}} << 1;

        // Workflow.
        QTest::newRow("flow start")
            << " SELECT A.COD_FLUJ, A.NOM_FLUJ, B.COD_PROO, C.NOM_PROC  FROM WF_NFLUJ A, WF_NTRAN B, WF_NPROC C  WHERE A.COD_FLUJ = B.COD_FLUJ    AND B.COD_FLUJ = C.COD_FLUJ    AND B.COD_PROO = C.COD_PROC    AND A.COD_FLUJ = 1   AND B.TIP_TRAN = 'I'"
            << Params{} << 1;
        QTest::newRow("current task")
            << " SELECT A.COD_FLUJ, A.COD_PROC, B.NOM_FLUJ, C.NOM_PROC, A.OBS_ERVA  FROM WF_NTARE A, WF_NFLUJ B, WF_NPROC C  WHERE A.COD_FLUJ = B.COD_FLUJ    AND A.COD_FLUJ = C.COD_FLUJ    AND A.COD_PROC = C.COD_PROC    AND A.CAS_CONT = 1"
            << Params{} << 1;
        QTest::newRow("file rights") << "SELECT COD_TDOC, VER_FILE, LEC_FILE, CAR_FILE, ELI_FILE FROM WF_NPROC WHERE COD_FLUJ = 1  AND COD_PROC = 2"
                                     << Params{} << 1;
        QTest::newRow("field modes") << "SELECT COD_CAMP, MOD_DATO FROM WF_NPCAM WHERE COD_FLUJ = 1 AND COD_PROC = 2" << Params{} << 1;
        QTest::newRow("field values of a case")
            << " SELECT B.COD_CAMP, B.CAL_VRMT, B.CAM_VRMT  FROM WF_NTARE A, WF_NPCAM B  WHERE A.COD_FLUJ = B.COD_FLUJ    AND A.COD_PROC = B.COD_PROC    AND A.CAS_CONT = 1"
            << Params{} << 1;
        QTest::newRow("registration values")
            << "SELECT B.COD_CAMP, B.TIP_VALO, B.VAL_VALO FROM WF_NTRAN A, WF_NTREG B WHERE A.COD_FLUJ = B.COD_FLUJ AND A.COD_PROO = B.COD_PROO   AND A.COD_PROD = B.COD_PROD AND A.COD_FLUJ = 1  AND A.TIP_TRAN = 'I'"
            << Params{} << 1;
        QTest::newRow("flow existing record") << "SELECT REG_EXIS FROM WF_NFLUJ WHERE COD_FLUJ = 1" << Params{} << 1;
        QTest::newRow("service address") << "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = 1 AND TIP_SERV = 'W'" << Params{} << 1;
        QTest::newRow("document address") << " SELECT WUE_URLU FROM GN_WEBSE  WHERE TIP_SERV = 'A' " << Params{} << 1;
        QTest::newRow("user's employee") << " SELECT COD_EMPL FROM GN_USUAR  WHERE COD_USUA = 'ADMIN'" << Params{} << 1;
        QTest::newRow("requesting employee") << "SELECT COD_EMPL FROM WF_NTARE WHERE CAS_CONT = 1" << Params{} << 1;
        QTest::newRow("validation message")
            << "SELECT * FROM WF_NPPVA WHERE COD_FLUJ = 1 AND COD_PROC = 2 AND COD_VALI = 1" << Params{} << 1;
        QTest::newRow("case files")
            << "SELECT COD_EMPR, COD_EMPL, COD_PROG, RMT_ARCH, NOM_PRAR, NOM_ARCH FROM GN_ARCHI WHERE COD_EMPR = 1  AND RMT_REGI = 1  AND COD_MODU = 'WF'"
            << Params{} << 1;

        // Query by example: a criteria fragment, a contract-level and an
        // employee-level joined statement.
        QTest::newRow("qbe fragment")
            << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 and (DIR_SIND like 'C%') and (FEC_CONS > '1990-01-01') order by DIR_SIND DESC"
            << Params{} << 1;
        // The minimum is the full 25: every associate's contract has to pass the hiring date and
        // the two states, so a date compared wrongly shows up as missing rows.
        QTest::newRow("qbe contract join")
            << "SELECT A.* FROM BP_SINDA A, NM_CONTR  WHERE A.COD_EMPR =1  AND  A.COD_EMPR = NM_CONTR.COD_EMPR AND A.COD_EMPL = NM_CONTR.COD_EMPL AND A.NRO_CONT = NM_CONTR.NRO_CONT AND (NM_CONTR.FEC_INGR > '1990-01-01') AND NM_CONTR.IND_ACTI in ('A','I')  and (A.EST_VIGE like 'A')"
            << Params{} << 25;
        // The inner query uses the alias A again, which hides the outer A. The subquery therefore
        // stands alone and gives a list of employee codes; it is not tied to the outer row.
        QTest::newRow("qbe employee join")
            << "SELECT A.*  FROM BP_SINDA A  WHERE A.COD_EMPR =1 AND A.COD_EMPL IN ( SELECT DISTINCT A.COD_EMPL FROM BP_SINDA A, BI_EMPLE  WHERE A.COD_EMPR =1  AND  A.COD_EMPR = BI_EMPLE.COD_EMPR AND A.COD_EMPL = BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('%a%'))) "
            << Params{} << 1;
    }
    // Runs one statement of the table against the unchanged demo database and checks the number of
    // rows, not their contents.
    void screenStatements()
    {
        QFETCH(QString, sql);
        QFETCH(Params, params);
        QFETCH(int, minRows);
        int rows = -1;
        // Caught here so that the failure carries the database's message and the name of the row,
        // and the remaining rows still run. An exception that left the slot would end the test
        // program.
        try {
            rows = count(m_db, sql, params);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
        // "At least 0" would be true of any result, so a minimum of 0 is checked as exactly none.
        if (minRows == 0)
            QCOMPARE(rows, 0);
        else
            QVERIFY2(rows >= minRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));
    }

    // Every additional filter of query by example, in the form it is written
    // for its column, runs against the joined contracts and employees.
    void qbeFilterColumns_data()
    {
        QTest::addColumn<QString>("condition");
        // Pairs of table and column; the column also names the row. These are the columns filtered
        // as text: PostgreSQL has no UPPER for a number, so a numeric column placed here fails on
        // that engine.
        const char *const patterned[][2] = {{"NM_CONTR", "COD_CARG"}, {"NM_CONTR", "TIP_CONT"}, {"NM_CONTR", "TIP_SALA"},
                                            {"NM_CONTR", "FOR_PAGO"}, {"NM_CONTR", "IDE_ARBO"}, {"BI_EMPLE", "NOM_EMPL"},
                                            {"BI_EMPLE", "APE_EMPL"}, {"BI_EMPLE", "TIP_DOCU"}, {"BI_EMPLE", "COD_INTE"},
                                            {"BI_EMPLE", "SEX_EMPL"}, {"BI_EMPLE", "NAC_IONA"}, {"BI_EMPLE", "EST_CIVI"}};
        // The '%' in the pattern is left alone by arg(), which replaces only a percent sign
        // followed by a digit. The pattern matches every value that is not null.
        for (const auto &p : patterned)
            QTest::newRow(p[1]) << QStringLiteral(" AND (UPPER (%1.%2) LIKE UPPER ('%'))").arg(QLatin1String(p[0]), QLatin1String(p[1]));
        const char *const numeric[] = {"COD_CCOS", "COD_CENP", "COD_AREA", "COD_GPRO", "COD_TNOM", "COD_ARBO", "COD_NIV1",
                                       "COD_NIV2", "COD_NIV3", "COD_NIV4", "COD_NIV5", "COD_NIV6", "COD_NIV7", "RMT_NIVE"};
        // Each numeric column gets two rows, one for the form without spaces and one for a typed
        // operator. For COD_CCOS these are " AND (NM_CONTR.COD_CCOS=1)" and " AND
        // (NM_CONTR.COD_CCOS >= 0)".
        for (const char *k : numeric) {
            // The QByteArray is a temporary that lives until the end of the statement; newRow
            // makes its own copy of the name.
            QTest::newRow((QByteArray(k) + " equal").constData()) << QStringLiteral(" AND (NM_CONTR.%1=1)").arg(QLatin1String(k));
            QTest::newRow((QByteArray(k) + " operator").constData()) << QStringLiteral(" AND (NM_CONTR.%1 >= 0)").arg(QLatin1String(k));
        }
        QTest::newRow("FEC_INGR equal") << " AND (NM_CONTR.FEC_INGR='2010-01-04')";
        QTest::newRow("FEC_INGR operator") << " AND (NM_CONTR.FEC_INGR > '2010-01-04')";
        QTest::newRow("FEC_NACI equal") << " AND (BI_EMPLE.FEC_NACI='1975-05-05')";
        QTest::newRow("FEC_NACI operator") << " AND (BI_EMPLE.FEC_NACI between '1970-01-01' and '1980-12-31')";
    }
    // Only whether the statement runs is tested. The count is thrown away, since a filter that
    // finds nobody is still a valid filter.
    void qbeFilterColumns()
    {
        QFETCH(QString, condition);
        // The base ends inside its WHERE clause, so each condition has to begin with " AND", as
        // the data function writes them.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM NM_CONTR, BI_EMPLE WHERE NM_CONTR.COD_EMPR = 1 "
                                           "AND NM_CONTR.COD_EMPR = BI_EMPLE.COD_EMPR AND NM_CONTR.COD_EMPL = BI_EMPLE.COD_EMPL") +
                            condition;
        try {
            scalar(m_db, sql);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // A date typed as 'yyyy-mm-dd' compares with stored dates and date-times
    // the same way on both engines. Periods start 2019-01-01 and 2023-01-01
    // and end 2022-12-31 and 2026-12-31; every row was stamped 2024-01-15 08:30.
    void qbeDateConditions_data()
    {
        // The table holds two periods for the company, so the expected counts go from 0 to 2 and
        // tell apart which of them matched.
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("expected");
        QTest::newRow("date equal") << "(FEC_INIC = '2023-01-01')" << 1;
        // The period that starts on 2019-01-01 itself is left out and the one of 2023 remains; the
        // next row, with >=, finds both.
        QTest::newRow("date greater") << "(FEC_INIC > '2019-01-01')" << 1;
        QTest::newRow("date greater or equal") << "(FEC_INIC >= '2019-01-01')" << 2;
        // Compared as texts, '2022-12-31 00:00:00' would come after '2022-12-31' and the period
        // would be lost. The end of the range counts only if the two are taken as the same moment.
        QTest::newRow("date between, end inclusive") << "(FEC_FINA between '2022-01-01' and '2022-12-31')" << 1;
        QTest::newRow("date in list") << "(FEC_INIC IN ('2019-01-01','2023-01-01'))" << 2;
        // A typed date stands for its midnight. Both rows were stamped at 08:30 that day, so they
        // lie after it, and for the same reason the equality below finds none.
        QTest::newRow("time of day after midnight") << "(ACT_HORA > '2024-01-15')" << 2;
        QTest::newRow("time of day is not the date") << "(ACT_HORA = '2024-01-15')" << 0;
        QTest::newRow("before the next day") << "(ACT_HORA < '2024-01-16')" << 2;
        // The range ends at 00:00 on the 15th, eight and a half hours before the stamps, so
        // neither row is in it.
        QTest::newRow("range ending that midnight") << "(ACT_HORA between '2024-01-01' and '2024-01-15')" << 0;
        QTest::newRow("full time literal") << "(ACT_HORA = '2024-01-15 08:30:00')" << 2;
    }
    void qbeDateConditions()
    {
        QFETCH(QString, condition);
        QFETCH(int, expected);
        QCOMPARE(count(m_db, QStringLiteral("SELECT * FROM BP_SINDV WHERE COD_EMPR = 1 and ") + condition), expected);
    }

    // Date-times written through the server come back unchanged.
    void dateTimeRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("value");
        // A leap day with hours, minutes and seconds all different from zero, so a part lost or
        // swapped is noticed.
        QTest::newRow("with time") << QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10));
        // Midnight is the case where a date-time could come back as a bare date; the value read
        // must still equal the one written.
        QTest::newRow("midnight") << QDateTime(QDate(1999, 12, 31), QTime(0, 0));
        QTest::newRow("one second after midnight") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
    }
    void dateTimeRoundTrip()
    {
        QFETCH(QDateTime, value);
        // The rows of the table share m_work, so the 'T' row of the one before is removed first.
        // Otherwise the read below could return the older value and the count would be more than
        // 1.
        ServerSql::run(m_work, QStringLiteral("DELETE FROM GN_LOGBO WHERE OPE_LOGB = 'T'"));
        ServerSql::run(m_work, QStringLiteral("INSERT INTO GN_LOGBO (OPE_LOGB, FEC_LOGB) VALUES ('T', :P_FECHA)"),
                       {{QStringLiteral("P_FECHA"), value}});
        // Each driver hands the column over in its own form; fromDb brings it to a QDateTime
        // before the comparison.
        const QVariant back = scalar(m_work, QStringLiteral("SELECT FEC_LOGB FROM GN_LOGBO WHERE OPE_LOGB = 'T'"));
        QCOMPARE(SqlDialect::fromDb(back, ColType::DateTime).toDateTime(), value);
        // And it orders against a typed date as a time would.
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM GN_LOGBO WHERE OPE_LOGB = 'T' AND FEC_LOGB >= '%1'")
                                   .arg(value.date().toString(Qt::ISODate))),
                 1);
    }

    // Parameters typed by their prefix, whatever the client sent.
    void typedParameters_data()
    {
        // The columns are QVariant so that a row can fix the type as well as the value: the same
        // three keys are sent as int, double or text.
        QTest::addColumn<QVariant>("company");
        QTest::addColumn<QVariant>("employee");
        QTest::addColumn<QVariant>("contract");
        const QString e = QString::number(qint64(m_empl));
        QTest::newRow("as the screens send them") << QVariant(1) << QVariant(m_empl) << QVariant(m_cont);
        QTest::newRow("contract as an integer") << QVariant(1) << QVariant(m_empl) << QVariant(m_cont.toInt());
        // A double has to become text without a fraction: for a contract '12', the value 12.0 must
        // reach the comparison as '12', or no row is found.
        QTest::newRow("contract as a float") << QVariant(1) << QVariant(m_empl) << QVariant(double(m_cont.toInt()));
        QTest::newRow("numbers as texts") << QVariant(QStringLiteral("1")) << QVariant(e) << QVariant(m_cont);
        QTest::newRow("company as a float, employee as an integer")
            << QVariant(1.0) << QVariant(qint64(m_empl)) << QVariant(m_cont);
    }
    // All rows ask for the same contract, so each must find exactly one row whatever types it
    // sent. None means that a conversion changed a value.
    void typedParameters()
    {
        QFETCH(QVariant, company);
        QFETCH(QVariant, employee);
        QFETCH(QVariant, contract);
        const Params p{{"PSM_COD_EMPR", company}, {"PFL_COD_EMPL", employee}, {"PST_NRO_CONT", contract}};
        QCOMPARE(count(m_db, QStringLiteral("SELECT COD_ARBO FROM NM_CONTR WHERE COD_EMPR = :PSM_COD_EMPR "
                                            "AND COD_EMPL = :PFL_COD_EMPL AND NRO_CONT = :PST_NRO_CONT"), p),
                 1);
    }

    // The first two rows hold a valid statement followed by another; the rest are wrong in
    // themselves. In the second, a comment stands before the semicolon, so looking only at the end
    // of the first statement's words is not enough.
    void badStatementsAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("second statement") << "SELECT * FROM GN_EMPRE; DELETE FROM GN_EMPRE";
        QTest::newRow("second statement after a comment") << "SELECT 1 /* x */ ; DELETE FROM GN_EMPRE";
        QTest::newRow("malformed") << "SELEC * FROM GN_EMPRE";
        QTest::newRow("unknown table") << "SELECT * FROM GN_NADA";
        QTest::newRow("unterminated text") << "SELECT * FROM GN_EMPRE WHERE NOM_EMPR = 'x";
    }
    void badStatementsAreRefused()
    {
        QFETCH(QString, sql);
        // The type is checked too: screens and tests catch this error by its class. On PostgreSQL
        // a statement that fails inside an open transaction blocks the ones after it, so the count
        // that follows would fail if the refusal left one behind.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ServerSql::run(m_db, sql));
        // The connection keeps serving and nothing was deleted.
        QCOMPARE(scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).toInt(), 2);
    }

    void serverTimeIsNow()
    {
        // The result is compared with the clock of the machine running the test, so with a remote
        // PostgreSQL server the two clocks have to agree.
        const QDateTime t = ServerSql::serverTime(m_db);
        QVERIFY(t.isValid());
        // qAbs allows a difference either way, up to two minutes. A time given in the wrong zone
        // would be off by far more, unless the zones coincide.
        QVERIFY2(qAbs(t.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(t.toString(Qt::ISODate)));
    }

    // The calls build on one another: the counter goes from 1 to 2 and then 3, and the expected
    // values hold only in this order.
    void nextNumber()
    {
        // The demo counter of cases stands at 1 and case 1 exists.
        QCOMPARE(ServerSql::nextNumber(m_work, 0, QStringLiteral("WF_NTARE"), QStringLiteral("CAS_CONT")), 2);
        // Lower-case names must reach the same counter, or this would not continue with 3.
        QCOMPARE(ServerSql::nextNumber(m_work, 0, QStringLiteral("wf_ntare"), QStringLiteral("cas_cont")), 3);
        // A number already taken: -1, and the counter does not move.
        ServerSql::run(m_work, QStringLiteral("INSERT INTO WF_NTARE (CAS_CONT, COD_FLUJ, COD_PROC) VALUES (4, 1, 1)"));
        // The counter stands at 3, so the next number would be 4, which the insert above has just
        // taken.
        QCOMPARE(ServerSql::nextNumber(m_work, 0, QStringLiteral("WF_NTARE"), QStringLiteral("CAS_CONT")), -1);
        QCOMPARE(scalar(m_work, QStringLiteral("SELECT VAL_CORM FROM GN_CORMT WHERE NOM_TABL = 'WF_NTARE'")).toInt(), 3);
        // A column without a counter starts after its maximum.
        QCOMPARE(ServerSql::nextNumber(m_work, 1, QStringLiteral("BP_SINDC"), QStringLiteral("RMT_CARG")), 7);
        // No position was stored with the 7 given before, and the answer is still 8: the first
        // call left a counter behind, and the second goes by that and not by the table's maximum.
        QCOMPARE(ServerSql::nextNumber(m_work, 1, QStringLiteral("BP_SINDC"), QStringLiteral("RMT_CARG")), 8);
        // Names outside the schema never reach the SQL text.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 ServerSql::nextNumber(m_work, 0, QStringLiteral("WF_NTARE; DROP TABLE X"),
                                                       QStringLiteral("CAS_CONT")));
        // OBS_ERVA is a column of WF_NTARE, as the "current task" statement shows, and is refused
        // all the same. Being in the schema is not enough for a column to be numbered.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ServerSql::nextNumber(m_work, 0, QStringLiteral("WF_NTARE"),
                                                                       QStringLiteral("OBS_ERVA")));
    }

    void executeStatements()
    {
        // One moment is used for every bound time in this slot, with seconds that are not zero so
        // that a loss of precision shows.
        const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
        // Group update with its server time, group delete without FROM, and
        // the workflow chaining insert, on a position no director holds.
        ServerSql::run(m_work, QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                              "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-01', 'A', 1, 1, 9, 'Vocal')"));
        // The list mixes statements and values: a value comes after the statement whose parameter
        // it fills. Status 0 means that everything was carried out.
        ServerSql::ExecResult r = ServerSql::executeStatements(
            m_work, {QStringLiteral("UPDATE BP_SINDC SET NOM_CARG = 'Vocal Suplente', ACT_USUA = 'ADMIN', "
                                    "ACT_HORA = :P_ACT_HORA, ACT_ESTA = 'M' WHERE COD_EMPR = 1 AND RMT_CARG = 9"),
                     t});
        QCOMPARE(r.status, 0);
        QCOMPARE(scalar(m_work, QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE RMT_CARG = 9")).toString(),
                 QStringLiteral("Vocal Suplente"));
        QCOMPARE(SqlDialect::fromDb(scalar(m_work, QStringLiteral("SELECT ACT_HORA FROM BP_SINDC WHERE RMT_CARG = 9")),
                                    ColType::DateTime).toDateTime(), t);
        // Neither engine's grammar accepts DELETE without FROM, so executeStatements has to supply
        // it, here across a line break and extra spaces.
        r = ServerSql::executeStatements(m_work, {QStringLiteral("DELETE \r\n BP_SINDC WHERE COD_EMPR = 1 AND RMT_CARG = 9")});
        QCOMPARE(r.status, 0);
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDC WHERE RMT_CARG = 9")), 0);
        // The first statement has no parameter, so the value at the end belongs to the insert
        // alone, even though its name, ACTHORA, differs from the one used above.
        r = ServerSql::executeStatements(
            m_work, {QStringLiteral("DELETE FROM WF_NTARX WHERE CAS_DEPE = 9"),
                     QStringLiteral("INSERT INTO WF_NTARX (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, CAS_DEPE) VALUES "
                                    "('ADMIN',:ACTHORA,'A',1,9)"),
                     t});
        QCOMPARE(r.status, 0);
        // The literal carries the seconds, so it finds the row only if the time was stored whole:
        // 2024-05-06 07:08:09.
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM WF_NTARX WHERE CAS_DEPE = 9 AND ACT_HORA = '2024-05-06 07:08:09'")), 1);
    }

    // Every list here must be refused as a whole. Most of them aim at position 5 or at the whole
    // table, which is what the slot checks afterwards.
    void executeStatementsRefusals_data()
    {
        QTest::addColumn<QVariantList>("statements");
        // The insert of position 8 works by itself; the update then fails, because the name may
        // not be null. If the insert stayed, the total would be one more than before.
        QTest::newRow("a failing second statement rolls back the first")
            << QVariantList{QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, "
                                           "RMT_CARG, NOM_CARG) VALUES ('ADMIN', '2024-05-01', 'A', 1, 1, 8, 'Suplente')"),
                            QStringLiteral("UPDATE BP_SINDC SET NOM_CARG = NULL WHERE RMT_CARG = 4")};
        QTest::newRow("a position that directors hold stays")
            << QVariantList{QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG = 5")};
        // Neither half may run: the delete would take position 5 and the second would take the
        // table.
        QTest::newRow("two statements in one element")
            << QVariantList{QStringLiteral("DELETE FROM BP_SINDC WHERE RMT_CARG = 5; DROP TABLE BP_SINDC")};
        QTest::newRow("a query is not executed") << QVariantList{QStringLiteral("SELECT * FROM BP_SINDC")};
        QTest::newRow("schema changes are not executed") << QVariantList{QStringLiteral("DROP TABLE BP_SINDC")};
        // The list ends where the value of P_ACT_HORA should come, so the statement is refused
        // instead of running with an empty time.
        QTest::newRow("parameter without value")
            << QVariantList{QStringLiteral("UPDATE BP_SINDC SET ACT_HORA = :P_ACT_HORA WHERE RMT_CARG = 5")};
    }
    void executeStatementsRefusals()
    {
        QFETCH(QVariantList, statements);
        const int before = count(m_work, QStringLiteral("SELECT * FROM BP_SINDC"));
        // Unlike ServerSql::run, a refusal comes back as a result and not as an exception: status
        // 1 and a message for the user.
        const ServerSql::ExecResult r = ServerSql::executeStatements(m_work, statements);
        QCOMPARE(r.status, 1);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDC WHERE RMT_CARG = 5")), 1);
        // Compares the total with the one taken before the call, which catches a row added and not
        // rolled back; the check on position 5 alone would miss it.
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDC")), before);
    }

    void loadAssociates()
    {
        // Who must end up associated: employees of company 1 with an active
        // contract registered with entity 1, whose region has a branch
        // (the branches' sections are the regional nodes 10, 20, 30 and 40).
        const QString expectedSql = QStringLiteral(
            "SELECT COUNT(DISTINCT B.COD_EMPL) FROM NM_CONTR B, NM_CUENT D WHERE B.COD_EMPR = 1 AND B.IND_ACTI = 'A' "
            "AND D.COD_EMPR = B.COD_EMPR AND D.COD_EMPL = B.COD_EMPL AND D.NRO_CONT = B.NRO_CONT "
            "AND D.TIP_ENTI IN ('SIN', 'COR', 'CPS', 'CPP', 'INT') AND D.COD_ENTI = 1 AND B.COD_NIV2 IN (10, 20, 30, 40)");
        // DISTINCT counts an employee once however many contracts or registrations match, as the
        // load must associate each one once.
        const int expected = scalar(m_work, expectedSql).toInt();
        // The demo associates already there. The difference between the two counts is what the
        // load has to add, which holds because these associates also meet the conditions of the
        // expected set.
        const int before = count(m_work, QStringLiteral("SELECT * FROM BP_SINDA WHERE RMT_SIND = 1"));
        // Without this, a load that did nothing would pass when there was nothing to add.
        QVERIFY(expected > before);

        // The user given here is stamped on the new rows, which a check further down uses to tell
        // them from the demo associates.
        ServerSql::LoadResult r = ServerSql::loadAssociates(m_work, 1, 1, 1, QStringLiteral("OPERADOR"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.added, expected - before);
        QVERIFY(r.withoutBranch > 0); // members in the Santander region
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDA WHERE RMT_SIND = 1")), expected);
        // Each associate sits in the branch whose section is its contract's region.
        QCOMPARE(scalar(m_work, QStringLiteral(
                     "SELECT COUNT(*) FROM BP_SINDA A, NM_CONTR B, BP_SINDS S, GN_ANIVE N "
                     "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT "
                     "AND S.COD_EMPR = A.COD_EMPR AND S.RMT_SIND = A.RMT_SIND AND S.RMT_REGI = A.RMT_REGI "
                     "AND N.COD_EMPR = S.COD_EMPR AND N.COD_ARBO = S.COD_ARBO AND N.IDE_ARBO = S.IDE_ARBO "
                     "AND N.RMT_ANIV = S.RMT_NIVE AND N.COD_NIVE = B.COD_NIV2 AND A.RMT_NIVE = S.RMT_NIVE "
                     "AND B.IND_ACTI = 'A' AND A.RMT_SIND = 1")).toInt(),
                 expected);
        // Looks for an employee associated more than once, which the totals alone would not tell
        // from two different employees.
        QCOMPARE(count(m_work, QStringLiteral("SELECT COD_EMPL FROM BP_SINDA WHERE RMT_SIND = 1 GROUP BY COD_EMPL "
                                              "HAVING COUNT(*) > 1")),
                 0);
        // The rows stamped OPERADOR must be as many as the result reports, so r.added is checked
        // against what was written, and with it the initial state of each row.
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDA WHERE RMT_SIND = 1 AND ACT_USUA = 'OPERADOR' "
                                              "AND EST_VIGE = 'A' AND MAN_FUEF = 'N'")),
                 r.added);

        // Never twice.
        r = ServerSql::loadAssociates(m_work, 1, 1, 1, QStringLiteral("OPERADOR"));
        QVERIFY(r.ok);
        // Those already associated are passed over, so a second load is a success that adds
        // nothing and not an error.
        QCOMPARE(r.added, 0);
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDA WHERE RMT_SIND = 1")), expected);

        // A union that does not exist: failure with a message, nothing written.
        r = ServerSql::loadAssociates(m_work, 1, 1, 99, QStringLiteral("OPERADOR"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QLatin1String("99")));
        // Counted over all unions this time: the total is still that of union 1, so nothing was
        // written under number 99 either.
        QCOMPARE(count(m_work, QStringLiteral("SELECT * FROM BP_SINDA")), expected);
    }

    void largeDataSet()
    {
        // A database of its own keeps this volume out of m_db and m_work. On PostgreSQL its schema
        // goes to the end of m_pgSchemas, behind the two of the fixture.
        QSqlDatabase db = openEmpty(QStringLiteral("large"));
        Schema::createSchema(db, m_engine);
        // The arguments are the numbers of employees and of unions, as the next two checks
        // confirm.
        DemoData::generateLarge(db, 3000, 100000);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE")).toInt(), 3000);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BP_SINDI")).toInt(), 100000);
        // The highest number equals the count of unions, so company 1 holds the numbers up to
        // 100000; this is the query the screens use to number a new union.
        QCOMPARE(scalar(db, QStringLiteral("SELECT MAX(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1")).toInt(), 100000);
        QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM NM_CONTR")).toInt() >= 3000);
        // Every union's entity exists, so its name lookup finds a row.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BP_SINDI A WHERE NOT EXISTS (SELECT 1 FROM NM_ENTID B "
                                           "WHERE B.COD_EMPR = A.COD_EMPR AND B.TIP_ENTI = A.TIP_ENTI "
                                           "AND B.COD_ENTI = A.COD_ENTI)")).toInt(),
                 0);
        // Removes the tables, and the check below sees none left. On PostgreSQL the schema that
        // held them remains and is dropped separately.
        Schema::dropSchema(db, m_engine);
        QVERIFY(Schema::existingTables(db).isEmpty());
        // takeLast removes the name added by openEmpty above, leaving demo and work in place for
        // cleanupTestCase. The drop needs the connection, so it comes before the close.
        if (pg())
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_pgSchemas.takeLast()));
        Database::close(db);
    }
};
