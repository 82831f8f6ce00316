#pragma once
// Deleting a union, a branch or a period through a provider's apply takes the
// rows they own with it, in the same savepoint. One body run against each
// engine: tst_union_delete.cpp on SQLite, tst_pg_union_delete.cpp on
// PostgreSQL.
//
// Fixture: three unions of their own, each with every kind of detail and the
// same branch, period and position numbers: (company 1, union 70), its
// neighbour (1, 71) and the same number in the other company (2, 70). The
// demo union (1, 1) stays as generated. Each test starts from a fresh copy.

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

Q_DECLARE_METATYPE(ParamList)

using TableCounts = QMap<QString, int>;

class UnionDeleteTests : public QObject {
    Q_OBJECT
public:
    explicit UnionDeleteTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_pgSchema;
    std::unique_ptr<AppServerCore> m_server;   // logged in as ADMIN, company 1
    QSqlDatabase m_check;                      // another session, plain SQL

    static const QStringList &unionTables()
    {
        static const QStringList t{"BP_SINDI", "BP_SINDO", "BP_SINDL", "BP_SINDR", "BP_SINDS",
                                   "BP_SINDA", "BP_SINDC", "BP_SINDV", "BP_SINDN", "BP_SINDE"};
        return t;
    }

    // What the fixture gives each of its unions.
    static TableCounts seeded()
    {
        return {{"BP_SINDI", 1}, {"BP_SINDO", 1}, {"BP_SINDL", 1}, {"BP_SINDR", 2}, {"BP_SINDS", 3},
                {"BP_SINDA", 2}, {"BP_SINDC", 2}, {"BP_SINDV", 2}, {"BP_SINDN", 2}, {"BP_SINDE", 2}};
    }

    static TableCounts seededWith(std::initializer_list<std::pair<const char *, int>> changes)
    {
        TableCounts c = seeded();
        for (const auto &[table, n] : changes)
            c[QString::fromLatin1(table)] = n;
        return c;
    }

    bool pg() const { return m_engine == Engine::Postgres; }

    QSqlDatabase connect()
    {
        if (!pg())
            return Database::openEmbedded(m_dir.filePath(QStringLiteral("zelta.db")));
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        const bool first = m_pgSchema.isEmpty();
        if (first) {
            m_pgSchema = QStringLiteral("zt_uniondel_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        }
        Schema::usePrivateSchema(db, m_pgSchema);
        if (first)
            Database::ensureDemoDatabase(db);
        return db;
    }

    void sql(const QString &statement) { ServerSql::run(m_check, statement); }

    int count(const QString &statement)
    {
        QSqlQuery q = ServerSql::run(m_check, statement);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Rows of each union table that belong to the union, or (others) that do not.
    TableCounts countsOf(int company, int unionNo, bool others = false)
    {
        TableCounts out;
        for (const QString &t : unionTables()) {
            const QString mine = QStringLiteral("COD_EMPR = %1 AND RMT_SIND = %2").arg(company).arg(unionNo);
            out[t] = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                               .arg(t, others ? QStringLiteral("NOT (%1)").arg(mine) : mine));
        }
        return out;
    }

    void seed(int company, int unionNo)
    {
        const QString audit = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND");
        const QString head = QStringLiteral("'ADMIN', '2024-05-02 09:00:00', 'A', %1, %2").arg(company).arg(unionNo);
        auto insert = [&](const char *table, const char *columns, const char *values) {
            sql(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                    .arg(QLatin1String(table), audit, QLatin1String(columns), head, QLatin1String(values)));
        };
        insert("BP_SINDI", "TIP_ENTI, COD_ENTI, DIR_SIND", "'SIN', 1, 'Calle 1'");
        insert("BP_SINDO", "SIN_OBJE", "'Objetivos'");
        insert("BP_SINDL", "SIN_LOGO", "NULL");
        for (int branch : {1, 2})
            insert("BP_SINDR", "RMT_REGI, NOM_REGI", branch == 1 ? "1, 'Regional Norte'" : "2, 'Regional Sur'");
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", "1, 1, 'OR', 10");
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", "1, 1, 'OR', 11");
        insert("BP_SINDS", "RMT_REGI, COD_ARBO, IDE_ARBO, RMT_NIVE", "2, 1, 'OR', 20");
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", "1, 1001.0, '1', 'A'");
        insert("BP_SINDA", "RMT_REGI, COD_EMPL, NRO_CONT, EST_VIGE", "2, 1002.0, '1', 'A'");
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", "1, 'Presidente'");
        insert("BP_SINDC", "RMT_CARG, NOM_CARG", "2, 'Vocal'");
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", "1, '2019-01-01', '2022-12-31', 'I'");
        insert("BP_SINDV", "RMT_VIGE, FEC_INIC, FEC_FINA, EST_VIGE", "2, '2023-01-01', '2026-12-31', 'A'");
        for (const char *period : {"1", "2"}) {
            insert("BP_SINDN", "RMT_VIGE, COD_EMPL, RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE",
                   qPrintable(QStringLiteral("%1, 1001.0, 1, 'S', '2019-01-02', 'Acta 1', '2019-01-03', 'Res 1'")
                                  .arg(QLatin1String(period))));
            insert("BP_SINDE", "RMT_VIGE, RMT_REGI, COD_EMPL, RMT_CARG, MAN_FUER",
                   qPrintable(QStringLiteral("%1, %1, 1002.0, 2, 'S'").arg(QLatin1String(period))));
        }
    }

    static ParamList unionParams(int company, int unionNo)
    {
        return {ParamValue{QStringLiteral("CODEMPR"), TFieldType::ftSmallint, Variant(qint16(company))},
                ParamValue{QStringLiteral("RMTSIND"), TFieldType::ftInteger, Variant(unionNo)}};
    }

    static QString unionText(int company, int unionNo)
    {
        return QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = %1 AND RMT_SIND = %2").arg(company).arg(unionNo);
    }

    // A delete of the provider's row whose `column` equals `value` (of its
    // only row when `column` is empty), as the client would send it.
    static void addDelete(Delta &delta, const DataPacket &packet, const QString &column = QString(), int value = 0)
    {
        delta.fields = packet.fields;
        const int at = column.isEmpty() ? -1 : packet.indexOf(column);
        QVERIFY(column.isEmpty() || at >= 0);
        for (const Row &r : packet.rows)
            if (at < 0 || r[std::size_t(at)].toInt() == value) {
                delta.rows.push_back(DeltaRow{TUpdateKind::ukDelete, r, {}});
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no row with %1 = %2").arg(column).arg(value)));
    }

private slots:
    void initTestCase()
    {
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<AppServerCore>(connect());
        m_check = connect();
        VariantArray args{Variant(VariantArray{QStringLiteral("login"), QStringLiteral("ADMIN"),
                                               DemoData::demoPassword(), QStringLiteral("D"), 1,
                                               QString::fromLatin1(DemoData::kModule),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                          Variant(), Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
    }

    void init()
    {
        for (const QString &t : unionTables())
            sql(QStringLiteral("DELETE FROM %1 WHERE RMT_SIND IN (70, 71)").arg(t));
        seed(1, 70);
        seed(1, 71);
        seed(2, 70);
        QCOMPARE(countsOf(1, 70), seeded());
    }

    void cleanupTestCase()
    {
        m_server.reset();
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
            for (const Schema::Detail &above : Schema::details())
                if (above.table == d.owner)
                    for (const QString &c : above.sharedKey)
                        QVERIFY2(d.sharedKey.contains(c), qPrintable(d.table + QLatin1Char('.') + c));
        }
        for (const Schema::Table &t : Schema::tables()) {
            if (t.name == QLatin1String("BP_SINDI") || t.key.mid(0, 2) != QStringList{"COD_EMPR", "RMT_SIND"})
                continue;
            QString top = t.name;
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
        for (const QString &t : unionTables())
            none[t] = 0;
        QTest::newRow("union") << "DtsPBpSindi" << unionText(1, 70) << ParamList{} << "" << 0 << none;
        QTest::newRow("union through the general provider")
            << "DtsPTemporal" << unionText(1, 70) << ParamList{} << "" << 0 << none;
        QTest::newRow("branch: its sections only")
            << "DtsPBpSindr" << "" << unionParams(1, 70) << "RMT_REGI" << 1
            << seededWith({{"BP_SINDR", 1}, {"BP_SINDS", 1}});
        QTest::newRow("period: its directors only")
            << "DtsPBpSindv" << "" << unionParams(1, 70) << "RMT_VIGE" << 1
            << seededWith({{"BP_SINDV", 1}, {"BP_SINDN", 1}, {"BP_SINDE", 1}});
        QTest::newRow("position: nothing else")
            << "DtsPBpSindc" << "" << unionParams(1, 70) << "RMT_CARG" << 1 << seededWith({{"BP_SINDC", 1}});
    }
    void deleteTakesOwnedRows()
    {
        QFETCH(QString, provider);
        QFETCH(QString, commandText);
        QFETCH(ParamList, params);
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(TableCounts, left);
        const TableCounts others = countsOf(1, 70, true);

        Delta delta;
        addDelete(delta, m_server->GetRecords(provider, commandText, params), column, value);
        QCOMPARE(int(delta.rows.size()), 1);
        const ReconcileErrors errors = m_server->ApplyUpdates(provider, commandText, delta, 0);
        QVERIFY2(errors.empty(), errors.empty() ? "" : qPrintable(errors.front().message));

        QCOMPARE(countsOf(1, 70), left);
        QCOMPARE(countsOf(1, 70, true), others);
        // The rows that stay are the right ones.
        if (column == QLatin1String("RMT_REGI")) {
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDS WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_REGI = 2"), 1);
            // Associates and regional directors of the branch keep their rows
            // and their branch number.
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDA WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_REGI = 1"), 1);
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDE WHERE COD_EMPR = 1 AND RMT_SIND = 70 AND RMT_REGI = 1"), 1);
        } else if (column == QLatin1String("RMT_VIGE")) {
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
        addDelete(delta, packet, QStringLiteral("RMT_SIND"), 70);
        addDelete(delta, packet, QStringLiteral("RMT_SIND"), 71);
        QCOMPARE(int(delta.rows.size()), 2);
        sql(QStringLiteral("UPDATE BP_SINDI SET DIR_SIND = 'Calle 2' WHERE COD_EMPR = 1 AND RMT_SIND = 70"));

        const ReconcileErrors errors = m_server->ApplyUpdates(provider, text, delta, maxErrors);
        QCOMPARE(int(errors.size()), 1);
        QCOMPARE(errors[0].row, 0);
        QCOMPARE(errors[0].kind, TUpdateKind::ukDelete);
        QVERIFY2(errors[0].message.contains(QLatin1String("changed or deleted")), qPrintable(errors[0].message));
        QCOMPARE(countsOf(1, 70), seeded());
        TableCounts none;
        for (const QString &t : unionTables())
            none[t] = 0;
        QCOMPARE(countsOf(1, 71), maxErrors < 0 ? none : seeded());
        QCOMPARE(countsOf(2, 70), seeded());
    }
};
