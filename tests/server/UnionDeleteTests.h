/*
 * Reads rows through the server's providers, turns them into deletes, inserts or edits in a Delta,
 * and hands that to ApplyUpdates() as a client would. The outcome is then read back with plain SQL
 * on a second connection, m_check, so the server's own view of the data is not what gets tested.
 * Expected numbers come from seeded(), which mirrors what seed() inserts, and a second count of
 * the rows outside union (1, 70) shows whether a change spilled over. initTestCase() must log in
 * and collect the demo employees and nodes before init() can seed, and init() seeds again before
 * each test function and each data row.
 */
#pragma once
// Deleting a union, a branch or a period through a provider's apply takes the
// rows they own with it, in the same savepoint. One body run against each
// engine: tst_union_delete.cpp on SQLite, tst_pg_union_delete.cpp on
// PostgreSQL.
//
// Deleting a row that rows of another kind name (a position its directors
// hold, a branch with associates) is refused with a Spanish text that says
// who names it, and so is a row that names a row that does not exist.
//
// Fixture: three unions of their own, each with every kind of detail and the
// same branch, period and position numbers: (company 1, union 70), its
// neighbour (1, 71) and the same number in the other company (2, 70). Their
// associates and directors are employees of the demo data, their sections
// nodes of its trees. The demo union (1, 1) stays as generated. Each test
// starts from a fresh copy.

#include "platform/Exceptions.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerSql.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt Test stores data columns as meta types, so these two need declaring before addColumn() and
// QFETCH can carry them.
Q_DECLARE_METATYPE(ParamList)
Q_DECLARE_METATYPE(Variant)

using TableCounts = QMap<QString, int>;

// The private slots run in the order they are declared, but none depends on the rows an earlier
// one left, because init() rebuilds the three unions. A test that changes rows outside unions 70
// and 71 would break that.
class UnionDeleteTests : public QObject {
    Q_OBJECT
public:
    explicit UnionDeleteTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    // Home of the SQLite file, which both connections open by the same path. The directory is
    // deleted together with this object.
    QTemporaryDir m_dir;
    // Empty until connect() first runs against PostgreSQL. That emptiness is how connect()
    // recognises its first call, so nothing else should set it.
    QString m_pgSchema;
    std::unique_ptr<AppServerCore> m_server;   // logged in as ADMIN, company 1
    QSqlDatabase m_check;                      // another session, plain SQL

    // Demo rows of a company that the fixture's rows name.
    struct Facts {
        QList<double> employees;   // three, each with contract "1"
        QList<int> nodes;          // three nodes of tree 1 "OR"
    };
    // Keyed by company number. seed() indexes two employees and three nodes without checking, so a
    // company has to be entered here before it is seeded.
    QMap<int, Facts> m_facts;

    // Comparing two TableCounts compares their keys as well as their numbers, so a table added
    // here must also be added to seeded(), with rows in seed() and a place in the delete list of
    // init().
    static const QStringList &unionTables()
    {
        static const QStringList t{"BP_SINDI", "BP_SINDO", "BP_SINDL", "BP_SINDR", "BP_SINDS",
                                   "BP_SINDA", "BP_SINDC", "BP_SINDV", "BP_SINDN", "BP_SINDE"};
        return t;
    }

    // What the fixture gives each of its unions.
    static TableCounts seeded()
    {
        // Has to agree with the inserts in seed(). The 4 sections are two for branch 1 and one
        // each for branches 2 and 3; the 2 rows in BP_SINDN and in BP_SINDE are one director for
        // each of the two periods.
        return {{"BP_SINDI", 1}, {"BP_SINDO", 1}, {"BP_SINDL", 1}, {"BP_SINDR", 3}, {"BP_SINDS", 4},
                {"BP_SINDA", 2}, {"BP_SINDC", 3}, {"BP_SINDV", 2}, {"BP_SINDN", 2}, {"BP_SINDE", 2}};
    }

    // States an expectation as the difference from a fresh fixture. After deleting branch 3, for
    // example, {"BP_SINDR", 2} and {"BP_SINDS", 3} replace the 3 and 4 of seeded(), and the other
    // eight tables keep their numbers.
    static TableCounts seededWith(std::initializer_list<std::pair<const char *, int>> changes)
    {
        TableCounts c = seeded();
        // A table name that seeded() does not have would be added as a new key, and the comparison
        // with countsOf() would then fail.
        for (const auto &[table, n] : changes)
            c[QString::fromLatin1(table)] = n;
        return c;
    }

    bool pg() const { return m_engine == Engine::Postgres; }

    // Opens a new session on each call, with all calls reaching the same data: the same file on
    // SQLite, the same schema on PostgreSQL.
    QSqlDatabase connect()
    {
        if (!pg())
            return Database::openEmbedded(m_dir.filePath(QStringLiteral("zelta.db")));
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        // Must be read before m_pgSchema is assigned below, otherwise no call would count as the
        // first and the demo data would not be generated.
        const bool first = m_pgSchema.isEmpty();
        if (first) {
            // The process number keeps test programs running at the same time on one cluster
            // apart. A number can come round again, so a schema left over from an earlier run is
            // dropped first.
            m_pgSchema = QStringLiteral("zt_uniondel_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        }
        Schema::usePrivateSchema(db, m_pgSchema);
        // Comes after the schema has been chosen, so that the demo tables land in it. The second
        // connection shares that schema and finds the data already there.
        if (first)
            Database::ensureDemoDatabase(db);
        return db;
    }

    void sql(const QString &statement) { ServerSql::run(m_check, statement); }

    int count(const QString &statement)
    {
        QSqlQuery q = ServerSql::run(m_check, statement);
        // A query without a row gives -1, which no COUNT(*) can return, so it cannot pass for an
        // expected 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Rows of each union table that belong to the union, or (others) that do not.
    TableCounts countsOf(int company, int unionNo, bool others = false)
    {
        TableCounts out;
        for (const QString &t : unionTables()) {
            // Both key columns are needed, since union 70 exists in companies 1 and 2. With others
            // set, the condition is negated as a whole: for (1, 70) it then covers (1, 71), (2,
            // 70) and the demo unions.
            const QString mine = QStringLiteral("COD_EMPR = %1 AND RMT_SIND = %2").arg(company).arg(unionNo);
            out[t] = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                               .arg(t, others ? QStringLiteral("NOT (%1)").arg(mine) : mine));
        }
        return out;
    }

    Facts factsOf(int company)
    {
        Facts f;
        QSqlQuery employees = ServerSql::run(m_check, QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = %1 "
                                                                     "AND NRO_CONT = '1' ORDER BY COD_EMPL").arg(company));
        while (employees.next())
            f.employees << employees.value(0).toDouble();
        QSqlQuery nodes = ServerSql::run(m_check, QStringLiteral("SELECT RMT_ANIV FROM GN_ANIVE WHERE COD_EMPR = %1 AND "
                                                                 "COD_ARBO = 1 AND IDE_ARBO = 'OR' ORDER BY RMT_ANIV")
                                                      .arg(company));
        while (nodes.next())
            f.nodes << nodes.value(0).toInt();
        // The ORDER BY in both queries makes the choice repeatable. A company with fewer than
        // three gives a shorter list here, which initTestCase() reports.
        f.employees = f.employees.mid(0, 3);
        f.nodes = f.nodes.mid(0, 3);
        return f;
    }

    // Expects the union to have no rows yet, as init() ensures, and m_facts to hold the company.
    void seed(int company, int unionNo)
    {
        const Facts &f = m_facts[company];
        // The five columns that open each insert. Their order must match the values in head, which
        // supplies them for the same insert.
        const QString audit = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND");
        const QString head = QStringLiteral("'ADMIN', '2024-05-02 09:00:00', 'A', %1, %2").arg(company).arg(unionNo);
        auto insert = [&](const char *table, const char *columns, const QString &values) {
            sql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                    .arg(QLatin1String(table), audit, QLatin1String(columns), head, values));
        };
        // Employee codes are doubles. Fixed notation writes 1234567 as 1234567.0, where the
        // default format would shorten it to 1.23457e+06 and name another employee.
        const QString first = QString::number(f.employees[0], 'f', 1);
        const QString second = QString::number(f.employees[1], 'f', 1);
        insert("BP_SINDI", "TIP_ENTI, COD_ENTI, DIR_SIND", QStringLiteral("'SIN', 1, 'Calle 1'"));
        insert("BP_SINDO", "SIN_OBJE", QStringLiteral("'Objetivos'"));
        insert("BP_SINDL", "SIN_LOGO", QStringLiteral("NULL"));
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("1, 'Regional Norte'"));
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("2, 'Regional Sur'"));
        insert("BP_SINDR", "RMT_REGI, NOM_REGI", QStringLiteral("3, 'Regional Centro'"));   // used by nobody
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("1, 1, 'OR', %1").arg(f.nodes[0]));
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("1, 1, 'OR', %1").arg(f.nodes[1]));
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("2, 1, 'OR', %1").arg(f.nodes[2]));
        // The same node as the section of branch 2. A delete of branch 3 that matched sections by
        // node instead of by branch would leave 2 sections instead of 3.
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", QStringLiteral("3, 1, 'OR', %1").arg(f.nodes[2]));
        // One associate for branch 1 and one for branch 2. Branch 3 gets none, which is what lets
        // the tests delete it.
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", QStringLiteral("1, %1, '1', 'A'").arg(first));
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", QStringLiteral("2, %1, '1', 'A'").arg(second));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("1, 'Presidente'"));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("2, 'Vocal'"));
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", QStringLiteral("3, 'Fiscal'"));   // held by nobody
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", QStringLiteral("1, '2019-01-01', '2022-12-31', 'I'"));
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", QStringLiteral("2, '2023-01-01', '2026-12-31', 'A'"));
        // Both periods have the same two directors: the first employee nationally in position 1,
        // the second regionally in position 2. Positions 1 and 2 are therefore each named by two
        // rows of one kind, and position 3 by none.
        for (int period : {1, 2}) {
            insert("BP_SINDN", "RMT_VIGE, COD_EMPL, RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE",
                   QStringLiteral("%1, %2, 1, 'S', '2019-01-02', 'Acta 1', '2019-01-03', 'Res 1'").arg(period).arg(first));
            // The period number is used twice, as the period and as the branch: period 1 goes with
            // branch 1 and period 2 with branch 2. Branch 1 thus has exactly one regional
            // director, the number its refusal message quotes.
            insert("BP_SINDE", "RMT_VIGE, RMT_REGI, COD_EMPL, RMT_CARG, MAN_FUER",
                   QStringLiteral("%1, %1, %2, 2, 'S'").arg(period).arg(second));
        }
    }

    static ParamList unionParams(int company, int unionNo)
    {
        return {ParamValue{QStringLiteral("CODEMPR"), TFieldType::ftSmallint, Variant(qint16(company))},
                ParamValue{QStringLiteral("RMTSIND"), TFieldType::ftInteger, Variant(unionNo)}};
    }

    // For the two director providers, whose rows belong to one period of the union.
    static ParamList periodParams(int company, int unionNo, int period)
    {
        ParamList p = unionParams(company, unionNo);
        p.push_back(ParamValue{QStringLiteral("RMTVIGE"), TFieldType::ftInteger, Variant(period)});
        return p;
    }

    // Names the full key, so the packet has one row and addDelete() can be called without a
    // column. The same text goes to GetRecords() and to ApplyUpdates().
    static QString unionText(int company, int unionNo)
    {
        return QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = %1 AND RMT_SIND = %2").arg(company).arg(unionNo);
    }

    // A delete of the provider's row whose `column` equals `value` (of its
    // only row when `column` is empty), as the client would send it.
    static void addDelete(Delta &delta, const DataPacket &packet, const QString &column = QString(), int value = 0)
    {
        // Set again on each call, so several deletes may share a delta only when their rows come
        // from packets with the same fields.
        delta.fields = packet.fields;
        const int at = column.isEmpty() ? -1 : packet.indexOf(column);
        // A failed check returns from this helper but not from the test that called it. This is
        // why callers compare the number of rows in the delta before applying it.
        QVERIFY(column.isEmpty() || at >= 0);
        for (const Row &r : packet.rows)
            if (at < 0 || r[std::size_t(at)].toInt() == value) {
                // The whole row as read becomes the old values, and the current values stay empty
                // because a delete has none.
                delta.rows.push_back(DeltaRow{TUpdateKind::ukDelete, r, {}});
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no row with %1 = %2").arg(column).arg(value)));
    }

private slots:
    void initTestCase()
    {
        // Decided before any connection is opened. Skipping here skips all tests of the class.
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        // The server's connection is made first, so on PostgreSQL it is the one that creates the
        // schema and the demo data that m_check then finds.
        m_server = std::make_unique<AppServerCore>(connect());
        m_check = connect();
        // The outer array is the argument list of the call, and the login data is an array inside
        // its first argument. A result of 0 means the session is logged in, which all later
        // provider calls build on.
        VariantArray args{Variant(VariantArray{QStringLiteral("login"), QStringLiteral("ADMIN"),
                                               DemoData::demoPassword(), QStringLiteral("D"), 1,
                                               QString::fromLatin1(DemoData::kModule),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                          Variant(), Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
        for (int company : {1, 2}) {
            m_facts[company] = factsOf(company);
            // seed() would index past the end of a shorter list, so a lack of demo rows has to
            // stop the run here.
            QCOMPARE(m_facts[company].employees.size(), 3);
            QCOMPARE(m_facts[company].nodes.size(), 3);
        }
    }

    void init()
    {
        // Deepest first: the rows that name others before those they name.
        for (const char *t : {"BP_SINDN", "BP_SINDE", "BP_SINDA", "BP_SINDS", "BP_SINDV", "BP_SINDC", "BP_SINDR",
                              "BP_SINDO", "BP_SINDL", "BP_SINDI"})
            sql(QStringLiteral("DELETE FROM %1 WHERE RMT_SIND IN (70, 71)").arg(QLatin1String(t)));
        // The neighbour shares the company and the third union shares the number. A delete that
        // left out either key column would therefore change the counts taken outside (1, 70).
        seed(1, 70);
        seed(1, 71);
        seed(2, 70);
        // Confirms that seed() and seeded() agree before the test starts, so a wrong count later
        // on comes from the apply.
        QCOMPARE(countsOf(1, 70), seeded());
    }

    void cleanupTestCase()
    {
        // The server goes before its schema is dropped, and m_check closes last because the drop
        // runs on it.
        m_server.reset();
        // Not open when initTestCase() skipped or failed before connecting; there is then nothing
        // to drop or close.
        if (m_check.isOpen()) {
            if (pg())
                QSqlQuery(m_check).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
            Database::close(m_check);
        }
    }

    // The ownership table names real key columns, and a row's whole tree is
    // reachable from its key: every table keyed by a union hangs under
    // BP_SINDI, and a detail that owns details shares with them at least the
    // columns it shares with its owner.
    void ownershipTableIsSound()
    {
        for (const Schema::Detail &d : Schema::details()) {
            const Schema::Table *owner = Schema::table(d.owner);
            const Schema::Table *table = Schema::table(d.table);
            QVERIFY2(owner && table, qPrintable(d.owner + QStringLiteral(" / ") + d.table));
            QVERIFY(!d.sharedKey.isEmpty());
            for (const QString &c : d.sharedKey) {
                QVERIFY2(owner->key.contains(c), qPrintable(d.owner + QLatin1Char('.') + c));
                QVERIFY2(table->key.contains(c), qPrintable(d.table + QLatin1Char('.') + c));
            }
            // Looks one level up: when the owner is itself a detail, its link columns must
            // reappear in this link. If RMT_SIND were missing between branches and sections,
            // branch 3 of union 70 would also match the sections of branch 3 of union 71.
            for (const Schema::Detail &above : Schema::details())
                if (above.table == d.owner)
                    for (const QString &c : above.sharedKey)
                        QVERIFY2(d.sharedKey.contains(c), qPrintable(d.table + QLatin1Char('.') + c));
        }
        for (const Schema::Table &t : Schema::tables()) {
            // Leaves out the top table itself and tables whose key does not begin with company and
            // union.
            if (t.name == QLatin1String("BP_SINDI") || t.key.mid(0, 2) != QStringList{"COD_EMPR", "RMT_SIND"})
                continue;
            QString top = t.name;
            // Each round climbs at most one owner. Once the top is reached the remaining rounds
            // change nothing, and the limit of 10 ends the climb even if the links formed a
            // circle.
            for (int depth = 0; depth < 10; ++depth)
                for (const Schema::Detail &d : Schema::details())
                    if (d.table == top) {
                        top = d.owner;
                        break;
                    }
            QVERIFY2(top == QLatin1String("BP_SINDI"), qPrintable(t.name + QStringLiteral(" hangs under ") + top));
        }
    }

    void deleteTakesOwnedRows_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("commandText");
        QTest::addColumn<ParamList>("params");
        QTest::addColumn<QString>("column");   // of the row to delete; empty: the only row
        QTest::addColumn<int>("value");
        QTest::addColumn<TableCounts>("left"); // rows of (1, 70) afterwards
        TableCounts none;
        // Zeros are written out for each table because an empty map would not equal the map of
        // zeros that countsOf() returns.
        for (const QString &t : unionTables())
            none[t] = 0;
        QTest::newRow("union") << "DtsPBpSindi" << unionText(1, 70) << ParamList{} << "" << 0 << none;
        QTest::newRow("union through the general provider")
            << "DtsPTemporal" << unionText(1, 70) << ParamList{} << "" << 0 << none;
        // Branch 3 owns one section, so 3 branches become 2 and 4 sections become 3.
        QTest::newRow("branch nobody uses: its sections only")
            << "DtsPBpSindr" << "" << unionParams(1, 70) << "RMT_REGI" << 3
            << seededWith({{"BP_SINDR", 2}, {"BP_SINDS", 3}});
        // Each period has one national and one regional director, so both director tables go from
        // 2 to 1 while branches, positions and associates keep their numbers.
        QTest::newRow("period: its directors only")
            << "DtsPBpSindv" << "" << unionParams(1, 70) << "RMT_VIGE" << 1
            << seededWith({{"BP_SINDV", 1}, {"BP_SINDN", 1}, {"BP_SINDE", 1}});
        QTest::newRow("position nobody holds: nothing else")
            << "DtsPBpSindc" << "" << unionParams(1, 70) << "RMT_CARG" << 3 << seededWith({{"BP_SINDC", 2}});
    }
    void deleteTakesOwnedRows()
    {
        QFETCH(QString, provider);
        QFETCH(QString, commandText);
        QFETCH(ParamList, params);
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(TableCounts, left);
        // Taken after init() has seeded and before the apply, so the later comparison shows only
        // what the apply did.
        const TableCounts others = countsOf(1, 70, true);

        Delta delta;
        addDelete(delta, m_server->GetRecords(provider, commandText, params), column, value);
        QCOMPARE(int(delta.rows.size()), 1);
        const ReconcileErrors errors = m_server->ApplyUpdates(provider, commandText, delta, 0);
        // The message may be evaluated even when the check passes, so front() is guarded against
        // an empty list.
        QVERIFY2(errors.empty(), errors.empty() ? "" : qPrintable(errors.front().message));

        QCOMPARE(countsOf(1, 70), left);
        QCOMPARE(countsOf(1, 70, true), others);
        // The rows that stay are the right ones.
        if (column == QLatin1String("RMT_REGI")) {
            // Totals alone would also fit if the wrong section had gone. Branch 3 must have none
            // left and branch 1 both of its own, which leaves the third for branch 2.
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDS WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_REGI = 3"), 0);
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDS WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_REGI = 1"), 2);
        } else if (column == QLatin1String("RMT_VIGE")) {
            // One row is left in each table, and it has to be the one of period 2, not of the
            // deleted period 1.
            for (const char *t : {"BP_SINDN", "BP_SINDE"})
                QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = 70 "
                                              "AND RMT_VIGE = 2").arg(QLatin1String(t))),
                         1);
        }
    }

    // A union delete rejected because another session changed the union keeps
    // every row the union owns; a good delete beside it takes its own, unless
    // the apply allows no error and keeps nothing.
    void rejectedDeleteKeepsOwnedRows_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::newRow("no limit") << -1;
        QTest::newRow("no error allowed") << 0;
    }
    void rejectedDeleteKeepsOwnedRows()
    {
        QFETCH(int, maxErrors);
        const QString provider = QStringLiteral("DtsPBpSindi");
        const QString text = QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND IN (70, 71) "
                                            "ORDER BY RMT_SIND");
        Delta delta;
        const DataPacket packet = m_server->GetRecords(provider, text, {});
        // Union 70 is put in first, so its rejection is reported for row 0 and union 71 is the
        // good delete that follows it.
        addDelete(delta, packet, QStringLiteral("RMT_SIND"), 70);
        addDelete(delta, packet, QStringLiteral("RMT_SIND"), 71);
        QCOMPARE(int(delta.rows.size()), 2);
        // Has to run after GetRecords(): the delta still holds 'Calle 1' as the old value, which
        // no longer matches the stored row.
        sql(QStringLiteral("UPDATE BP_SINDI SET DIR_SIND = 'Calle 2' WHERE COD_EMPR = 1 AND RMT_SIND = 70"));

        const ReconcileErrors errors = m_server->ApplyUpdates(provider, text, delta, maxErrors);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 0);
        QCOMPARE(errors[0].kind, TUpdateKind::ukDelete);
        QVERIFY2(errors[0].message.contains(QStringLiteral("cambió o eliminó")), qPrintable(errors[0].message));
        QCOMPARE(countsOf(1, 70), seeded());
        TableCounts none;
        for (const QString &t : unionTables())
            none[t] = 0;
        // With -1 the apply carries on past the error and union 71 is deleted. With 0 the single
        // error is already too many, so union 71 keeps all its rows.
        QCOMPARE(countsOf(1, 71), maxErrors < 0 ? none : seeded());
        QCOMPARE(countsOf(2, 70), seeded());
    }

    // Deleting a row that rows of another kind name leaves everything as it
    // was, and says who names the row.
    void deletingARowOthersNameIsRefused_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        // The 2 counts directors of union (1, 70) alone. Position 1 has the same number in the
        // other two fixture unions, so a count that ignored the union's key would give 6.
        QTest::newRow("position of national directors")
            << "DtsPBpSindc" << "RMT_CARG" << 1
            << "No se puede eliminar el cargo 1 \"Presidente\": lo usan 2 directivos nacionales de las vigencias 1 y 2. "
               "Asigne otro cargo a esos directivos o elimínelos, y vuelva a eliminar el cargo.";
        QTest::newRow("position of regional directors")
            << "DtsPBpSindc" << "RMT_CARG" << 2
            << "No se puede eliminar el cargo 2 \"Vocal\": lo usan 2 directivos regionales de las vigencias 1 y 2. "
               "Asigne otro cargo a esos directivos o elimínelos, y vuelva a eliminar el cargo.";
        // The two sections of branch 1 do not appear in the message: they are owned rows, which
        // would go with the branch, while the associate and the director merely name it.
        QTest::newRow("branch of an associate and a regional director")
            << "DtsPBpSindr" << "RMT_REGI" << 1
            << "No se puede eliminar la regional 1 \"Regional Norte\": la usan 1 asociado y 1 directivo regional de "
               "la vigencia 1. Asigne otra regional a esos asociados y directivos o elimínelos, y vuelva a eliminar la "
               "regional.";
    }
    void deletingARowOthersNameIsRefused()
    {
        QFETCH(QString, provider);
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(QString, message);
        const TableCounts others = countsOf(1, 70, true);

        Delta delta;
        addDelete(delta, m_server->GetRecords(provider, QString(), unionParams(1, 70)), column, value);
        // No limit on errors, so the refusal comes from the rule itself and not from the error
        // count.
        const ReconcileErrors errors = m_server->ApplyUpdates(provider, QString(), delta, -1);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].kind, TUpdateKind::ukDelete);
        QCOMPARE(errors[0].message, message);
        QCOMPARE(countsOf(1, 70), seeded());   // the branch's sections are back too
        QCOMPARE(countsOf(1, 70, true), others);
    }

    // A new or changed row that names a row that does not exist is refused,
    // naming the field by its label on the screen.
    void rowNamingAMissingRowIsRefused_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<ParamList>("params");
        QTest::addColumn<QString>("column");   // changed in the first row read
        QTest::addColumn<Variant>("value");
        QTest::addColumn<bool>("insert");      // else an edit of that row
        QTest::addColumn<QString>("message");  // %1: the associate's employee
        const ParamList byUnion = unionParams(1, 70);
        const ParamList byPeriod = periodParams(1, 70, 1);
        QTest::newRow("associate who is no employee")
            << "DtsPBpSinda" << byUnion << "COD_EMPL" << Variant(999.0) << true
            << "Código Empleado: no existe el empleado 999 en la empresa. Escoja uno de la lista.";
        // The employee is not known until the demo data has been read, so %1 stays in the text and
        // the test fills it in.
        QTest::newRow("associate with a contract that does not exist")
            << "DtsPBpSinda" << byUnion << "NRO_CONT" << Variant("7") << true
            << "Nro. Contrato: no existe el contrato 7 del empleado %1. Escoja uno de la lista.";
        QTest::newRow("associate moved to a branch that does not exist")
            << "DtsPBpSinda" << byUnion << "RMT_REGI" << Variant(9) << false
            << "Código Regional: no existe la regional 9 en el sindicato. Escoja una de la lista.";
        QTest::newRow("director in a position that does not exist")
            << "DtsPBpSindn" << byPeriod << "RMT_CARG" << Variant(qint16(9)) << true
            << "Código Cargo: no existe el cargo 9 en el sindicato. Escoja uno de la lista.";
        QTest::newRow("director who is no employee")
            << "DtsPBpSindn" << byPeriod << "COD_EMPL" << Variant(999.0) << true
            << "Código Empleado: no existe el empleado 999 en la empresa. Escoja uno de la lista.";
        QTest::newRow("regional director of a branch that does not exist")
            << "DtsPBpSinde" << byPeriod << "RMT_REGI" << Variant(9) << true
            << "Sec. Regional: no existe la regional 9 en el sindicato. Escoja una de la lista.";
        // The missing row is the owner here, not a choice made in a field, so the message has no
        // label. If the row were accepted it would belong to union 99 and show up in the count of
        // other rows, not in that of (1, 70).
        QTest::newRow("period of a union that does not exist")
            << "DtsPBpSindv" << byUnion << "RMT_SIND" << Variant(99) << true
            << "No existe el sindicato 99 en la empresa: otro usuario pudo eliminarlo. Actualice los datos y vuelva a "
               "intentarlo.";
    }
    void rowNamingAMissingRowIsRefused()
    {
        QFETCH(QString, provider);
        QFETCH(ParamList, params);
        QFETCH(QString, column);
        QFETCH(Variant, value);
        QFETCH(bool, insert);
        QFETCH(QString, message);
        const TableCounts others = countsOf(1, 70, true);

        const DataPacket packet = m_server->GetRecords(provider, QString(), params);
        QVERIFY(!packet.rows.empty());
        const int at = packet.indexOf(column);
        QVERIFY(at >= 0);
        Delta delta;
        delta.fields = packet.fields;
        // An insert has no old values, an edit has the row as read. Both start from a copy of an
        // existing row, so the one value changed below is what the server has to object to.
        DeltaRow row{insert ? TUpdateKind::ukInsert : TUpdateKind::ukModify, insert ? Row() : packet.rows[0],
                     packet.rows[0]};
        row.current[std::size_t(at)] = value;
        delta.rows.push_back(row);
        const ReconcileErrors errors = m_server->ApplyUpdates(provider, QString(), delta, -1);
        QCOMPARE(int(errors.size()), 1);
        // Calling arg() on a text without a placeholder logs a warning, so the other messages are
        // left alone. The number expects the first row read to be the associate of branch 1,
        // seeded with the first employee.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(QString::number(m_facts[1].employees[0], 'f', 0));
        QCOMPARE(errors[0].message, message);
        QCOMPARE(countsOf(1, 70), seeded());
        QCOMPARE(countsOf(1, 70, true), others);
    }

    // After a refused row the apply goes on: the next row of the same apply
    // is kept.
    void refusedRowLeavesTheOthersApplied()
    {
        const QString provider = QStringLiteral("DtsPBpSindc");
        const DataPacket packet = m_server->GetRecords(provider, QString(), unionParams(1, 70));
        Delta delta;
        addDelete(delta, packet, QStringLiteral("RMT_CARG"), 1);
        // Position 3 is held by nobody, so this delete is valid. It comes after the refused one to
        // show that the apply did not stop there.
        addDelete(delta, packet, QStringLiteral("RMT_CARG"), 3);
        const ReconcileErrors errors = m_server->ApplyUpdates(provider, QString(), delta, -1);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 0);
        QVERIFY2(errors[0].message.startsWith(QLatin1String("No se puede eliminar el cargo 1")),
                 qPrintable(errors[0].message));
        QCOMPARE(countsOf(1, 70), seededWith({{"BP_SINDC", 2}}));
        // The total of 2 would also fit if position 1 had been deleted and position 3 kept, so the
        // survivor is checked by its number.
        QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_CARG = 1"), 1);
    }
};
