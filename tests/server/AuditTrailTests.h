#pragma once
// The server's history of the business tables, on each engine
// (tst_audit_trail.cpp on SQLite, tst_pg_audit_trail.cpp on PostgreSQL):
// every path that changes rows leaves exactly its rows, with who and from
// where; a session can neither change nor delete them, and reads only its
// companies' rows.

#include "data/DBClient.h"
#include "platform/Exceptions.h"
#include "server/AppServerCore.h"
#include "server/AuditTrail.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerSql.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class AuditTrailTests : public QObject {
    Q_OBJECT
public:
    explicit AuditTrailTests(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_pgSchema;
    std::unique_ptr<AppServerCore> m_admin;    // ADMIN, companies 1 and 2, from 10.1.2.3
    std::unique_ptr<AppServerCore> m_operator; // OPERADOR, company 1 only
    QSqlDatabase m_check;                      // the owner's plain SQL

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
            m_pgSchema = QStringLiteral("zt_audit_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        }
        Schema::usePrivateSchema(db, m_pgSchema);
        if (first)
            Database::ensureDemoDatabase(db);
        return db;
    }

    std::unique_ptr<AppServerCore> session(const QString &user, const QString &address)
    {
        auto s = std::make_unique<AppServerCore>(connect(), ServerLimits{});
        VariantArray request{QStringLiteral("login"), user, DemoData::demoPassword(), QStringLiteral("D"), 1,
                             QString::fromLatin1(DemoData::kModule), address, QStringLiteral("LOCAL")};
        VariantArray args{Variant(request), Variant(), Variant()};
        if (s->Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
            return nullptr;
        return s;
    }

    // One number read on the owner's connection (the query is done with at
    // once, so the next read sees what was committed since).
    int count(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString text(const QString &sql)
    {
        QSqlQuery q = ServerSql::run(m_check, sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    int lastHistory()
    {
        QSqlQuery q = ServerSql::run(m_check, QStringLiteral("SELECT COALESCE(MAX(RMT_HIST), 0) FROM GN_HISTO"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The history rows after `mark`, oldest first: table, operation, key,
    // user, address.
    QStringList historyAfter(int mark)
    {
        QSqlQuery q = ServerSql::run(m_check, QStringLiteral("SELECT TAB_HIST, OPE_HIST, CLA_HIST, USU_HIST, IPS_HIST "
                                                             "FROM GN_HISTO WHERE RMT_HIST > :PIN_MARK ORDER BY RMT_HIST"),
                                     {{QStringLiteral("PIN_MARK"), mark}});
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 5; ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char(' '));
        }
        return rows;
    }

    // A row of the history as JSON, its column names in upper case (each
    // engine gives them in its own case).
    QJsonObject json(const QString &sql, int mark)
    {
        QSqlQuery q = ServerSql::run(m_check, sql, {{QStringLiteral("PIN_MARK"), mark}});
        if (!q.next())
            return {};
        const QJsonObject row = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object();
        QJsonObject out;
        for (auto it = row.begin(); it != row.end(); ++it)
            out.insert(it.key().toUpper(), it.value());
        return out;
    }

    static int ejecutar(IAppServer &s, const QString &sql, QString *message = nullptr)
    {
        VariantArray args{Variant(VariantArray{Variant(sql)}), Variant(VariantArray{}), Variant()};
        const int status = s.Call(QStringLiteral("EjecutarSQL"), args).toInt();
        if (message)
            *message = args[2].toString();
        return status;
    }

    static ParamList unionParams(int company, int unionNo)
    {
        return {ParamValue{QStringLiteral("CODEMPR"), TFieldType::ftSmallint, Variant(qint16(company))},
                ParamValue{QStringLiteral("RMTSIND"), TFieldType::ftInteger, Variant(unionNo)}};
    }

private slots:
    void initTestCase()
    {
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        m_admin = session(QStringLiteral("ADMIN"), QStringLiteral("10.1.2.3"));
        QVERIFY(m_admin);
        m_operator = session(QStringLiteral("OPERADOR"), QStringLiteral("10.9.8.7"));
        QVERIFY(m_operator);
        m_check = connect();
    }

    void cleanupTestCase()
    {
        m_admin.reset();
        m_operator.reset();
        if (m_check.isOpen()) {
            if (pg())
                QSqlQuery(m_check).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
            Database::close(m_check);
        }
    }

    // A detail grid's insert, edit and delete, applied in one go: one row
    // each, in the order applied, with the session's user and address and
    // the row's key in the order of the table's key.
    void applyLeavesOneRowPerChange()
    {
        const int mark = lastHistory();
        TDirectServer remote(m_admin.get());
        TClientDataSet ds;
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(QStringLiteral("DtsPBpSindc"));
        ds.Params().Assign(unionParams(1, 1));
        ds.Open();
        ds.Append();
        ds.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(QStringLiteral("ADMIN"));
        ds.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(9, 15, 30)));
        ds.FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetValue(Variant(qint16(1)));
        ds.FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("RMT_CARG")).SetValue(Variant(qint16(77)));
        ds.FieldByName(QStringLiteral("NOM_CARG")).SetAsString(QStringLiteral("VOCAL"));
        ds.Post();
        QVERIFY(ds.Locate(QStringLiteral("RMT_CARG"), Variant(qint16(1))));
        const QString oldName = ds.FieldByName(QStringLiteral("NOM_CARG")).AsString();
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOM_CARG")).SetAsString(QStringLiteral("PRESIDENTE DE HONOR"));
        ds.Post();
        QCOMPARE(ds.ApplyUpdates(-1), 0);
        QVERIFY(ds.Locate(QStringLiteral("RMT_CARG"), Variant(qint16(77))));
        ds.Delete();
        QCOMPARE(ds.ApplyUpdates(-1), 0);

        const QStringList rows = historyAfter(mark);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows.contains(QStringLiteral("BP_SINDC I COD_EMPR=1|RMT_SIND=1|RMT_CARG=77 ADMIN 10.1.2.3")),
                 qPrintable(rows.join('\n')));
        QVERIFY2(rows.contains(QStringLiteral("BP_SINDC U COD_EMPR=1|RMT_SIND=1|RMT_CARG=1 ADMIN 10.1.2.3")),
                 qPrintable(rows.join('\n')));
        QCOMPARE(rows.last(), QStringLiteral("BP_SINDC D COD_EMPR=1|RMT_SIND=1|RMT_CARG=77 ADMIN 10.1.2.3"));

        // The edit's row before and after, keyed by the columns' names.
        const QString edit = QStringLiteral("FROM GN_HISTO WHERE RMT_HIST > :PIN_MARK AND OPE_HIST = 'U'");
        QCOMPARE(json(QStringLiteral("SELECT ANT_HIST ") + edit, mark).value(QStringLiteral("NOM_CARG")).toString(), oldName);
        QCOMPARE(json(QStringLiteral("SELECT NUE_HIST ") + edit, mark).value(QStringLiteral("NOM_CARG")).toString(),
                 QStringLiteral("PRESIDENTE DE HONOR"));
        QVERIFY(json(QStringLiteral("SELECT ANT_HIST FROM GN_HISTO WHERE RMT_HIST > :PIN_MARK AND OPE_HIST = 'I'"), mark)
                    .isEmpty());
        const QJsonObject deleted =
            json(QStringLiteral("SELECT ANT_HIST FROM GN_HISTO WHERE RMT_HIST > :PIN_MARK AND OPE_HIST = 'D'"), mark);
        QCOMPARE(deleted.value(QStringLiteral("NOM_CARG")).toString(), QStringLiteral("VOCAL"));
        QCOMPARE(deleted.value(QStringLiteral("COD_EMPR")).toInt(), 1);
    }

    // A statement sent for execution over many rows (as the group update and
    // delete send theirs): one row per row changed, of the session that sent it.
    void statementLeavesOneRowPerRow()
    {
        const int employees = count(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 1"));
        QVERIFY(employees > 1);
        const int mark = lastHistory();
        QCOMPARE(ejecutar(*m_operator, QStringLiteral("UPDATE BI_EMPLE SET CIU_EMPL = 'CALI' WHERE COD_EMPR = 1")), 0);
        const QStringList rows = historyAfter(mark);
        QCOMPARE(rows.size(), employees);
        for (const QString &row : rows)
            QVERIFY2(row.startsWith(QStringLiteral("BI_EMPLE U COD_EMPR=1|COD_EMPL=")) &&
                         row.endsWith(QStringLiteral(" OPERADOR 10.9.8.7")),
                     qPrintable(row));
        // A whole float key is written without a fraction, as keyText does.
        QVERIFY2(!rows.first().section(QLatin1Char(' '), 2, 2).contains(QLatin1Char('.')), qPrintable(rows.first()));
    }

    void changeRolledBackLeavesNothing()
    {
        const int mark = lastHistory();
        QString message;
        // The second row breaks the key: the statement, and its history, go.
        QCOMPARE(ejecutar(*m_admin, QStringLiteral("UPDATE BP_SINDC SET RMT_CARG = 1 WHERE COD_EMPR = 1 AND RMT_SIND = 1"),
                          &message),
                 1);
        QCOMPARE(historyAfter(mark), QStringList());
    }

    void sessionCannotChangeHistory_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << "UPDATE GN_HISTO SET USU_HIST = 'NADIE'";
        QTest::newRow("delete") << "DELETE FROM GN_HISTO";
        QTest::newRow("insert") << "INSERT INTO GN_HISTO (TAB_HIST, CLA_HIST, OPE_HIST, FEC_HIST, COD_EMPR) "
                                   "VALUES ('BP_SINDI', 'X', 'D', '2024-01-01', 1)";
        QTest::newRow("user of the session table") << (pg() ? "UPDATE GN_SESIO SET COD_USUA = 'NADIE'"
                                                            : "UPDATE temp.ZELTA_SESION SET USU_SESI = 'NADIE'");
    }

    void sessionCannotChangeHistory()
    {
        QFETCH(QString, sql);
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM GN_HISTO");
        const QString users = QStringLiteral("SELECT MIN(USU_HIST) || MAX(USU_HIST) FROM GN_HISTO");
        const int before = count(rows);
        const QString usersBefore = text(users);
        QVERIFY(before > 0);
        QCOMPARE(ejecutar(*m_admin, sql), 1);
        QCOMPARE(count(rows), before);
        QCOMPARE(text(users), usersBefore);
        // The session's own user still reaches the history.
        const int mark = lastHistory();
        QCOMPARE(ejecutar(*m_admin, QStringLiteral("UPDATE BP_SINDC SET NOM_CARG = NOM_CARG WHERE COD_EMPR = 1 AND "
                                                  "RMT_SIND = 1 AND RMT_CARG = 1")),
                 0);
        QCOMPARE(historyAfter(mark), QStringList{QStringLiteral("BP_SINDC U COD_EMPR=1|RMT_SIND=1|RMT_CARG=1 ADMIN 10.1.2.3")});
    }

    // Through its provider a session reads its companies' history only, by
    // table and by the key of a record (its own rows and those it owns).
    void providerReadsOwnCompanies()
    {
        // The owner's own change of the second company is recorded too.
        QVERIFY(ServerSql::run(m_check, QStringLiteral("UPDATE BI_EMPLE SET CIU_EMPL = 'BARRANQUILLA' WHERE COD_EMPR = 2"))
                    .numRowsAffected() > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM GN_HISTO WHERE COD_EMPR = 2 AND USU_HIST IS NULL")) > 0);

        const DataPacket all = m_operator->GetRecords(QString::fromLatin1(AuditTrail::kProvider), QString(), {});
        const int company = all.indexOf(QStringLiteral("COD_EMPR"));
        QVERIFY(company >= 0);
        QVERIFY(!all.rows.empty());
        for (const auto &row : all.rows)
            QCOMPARE(row.at(std::size_t(company)).toInt(), 1);
        const DataPacket admins = m_admin->GetRecords(QString::fromLatin1(AuditTrail::kProvider), QString(), {});
        QVERIFY(admins.rows.size() > all.rows.size());

        const ParamList byUnion{
            ParamValue{QStringLiteral("PST_TAB_HIST"), TFieldType::ftString, Variant(QStringLiteral("BP_SINDC"))},
            ParamValue{QStringLiteral("PST_CLA_HIST"), TFieldType::ftString, Variant(QStringLiteral("COD_EMPR=1|RMT_SIND=1"))}};
        const DataPacket unionRows = m_operator->GetRecords(QString::fromLatin1(AuditTrail::kProvider), QString(), byUnion);
        const int key = unionRows.indexOf(QStringLiteral("CLA_HIST"));
        QVERIFY(unionRows.rows.size() >= 3);
        for (const auto &row : unionRows.rows)
            QVERIFY(row.at(std::size_t(key)).toString().startsWith(QStringLiteral("COD_EMPR=1|RMT_SIND=1|")));
        const int number = unionRows.indexOf(QStringLiteral("RMT_HIST"));
        QVERIFY(unionRows.rows.front().at(std::size_t(number)).toInt() >
                unionRows.rows.back().at(std::size_t(number)).toInt()); // newest first
    }

    // A client's own query over the history: refused on the embedded engine,
    // limited to the session's companies on PostgreSQL.
    void clientQueryOverHistory()
    {
        const QString sql = QStringLiteral("SELECT * FROM GN_HISTO WHERE COD_EMPR = 2");
        if (!pg()) {
            QVERIFY_THROWS_EXCEPTION(Exception, m_operator->GetRecords(QStringLiteral("DtsPTemporal"), sql, {}));
            return;
        }
        QCOMPARE(m_operator->GetRecords(QStringLiteral("DtsPTemporal"), sql, {}).rows.size(), std::size_t(0));
        QVERIFY(!m_admin->GetRecords(QStringLiteral("DtsPTemporal"), sql, {}).rows.empty());
    }

    // A group delete of a union (the last of the tests that change rows: it
    // takes the union the others work on): a row for the union and for each
    // row its tree held, all of the union's key, deleted before the union.
    void groupDeleteLeavesTheWholeTree()
    {
        const int unionNo = count(QStringLiteral("SELECT MAX(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1"));
        QVERIFY(unionNo > 0);
        int rowsOfTree = 0;
        for (const char *t : {"BP_SINDI", "BP_SINDO", "BP_SINDL", "BP_SINDR", "BP_SINDA", "BP_SINDV", "BP_SINDN",
                              "BP_SINDE", "BP_SINDS", "BP_SINDC"})
            rowsOfTree += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = %2")
                                    .arg(QLatin1String(t))
                                    .arg(unionNo));
        QVERIFY(rowsOfTree > 1);
        const int mark = lastHistory();
        QString message;
        QCOMPARE(ejecutar(*m_admin, QStringLiteral("DELETE FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(unionNo),
                          &message),
                 0);
        const QStringList rows = historyAfter(mark);
        QCOMPARE(rows.size(), rowsOfTree);
        const QString key = QStringLiteral("COD_EMPR=1|RMT_SIND=%1").arg(unionNo);
        for (const QString &row : rows) {
            const QStringList parts = row.split(QLatin1Char(' '));
            QCOMPARE(parts.at(1), QStringLiteral("D"));
            QVERIFY2(parts.at(2) == key || parts.at(2).startsWith(key + QLatin1Char('|')), qPrintable(row));
        }
        QCOMPARE(rows.last(), QStringLiteral("BP_SINDI D %1 ADMIN 10.1.2.3").arg(key));
    }

    void keyTextMatchesTriggers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("union") << "BP_SINDI" << QVariantList{1, 12} << "COD_EMPR=1|RMT_SIND=12";
        QTest::newRow("whole float") << "BP_SINDA" << QVariantList{1, 3, 1001.0, QStringLiteral("C-7")}
                                     << "COD_EMPR=1|RMT_SIND=3|COD_EMPL=1001|NRO_CONT=C-7";
        QTest::newRow("fraction") << "BI_EMPLE" << QVariantList{2, 10.5} << "COD_EMPR=2|COD_EMPL=10.5";
        QTest::newRow("null") << "BP_SINDI" << QVariantList{1, QVariant()} << "COD_EMPR=1|RMT_SIND=";
    }

    void keyTextMatchesTriggers()
    {
        QFETCH(QString, table);
        QFETCH(QVariantList, values);
        QFETCH(QString, text);
        QCOMPARE(AuditTrail::keyText(*Schema::table(table), values), text);
    }
};
