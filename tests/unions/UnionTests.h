/*
 * Each test drives a fresh data module whose requests pass from TDirectServer through
 * RecordingServer to one AppServerCore, while m_check, a second connection to the same database,
 * reads back what was stored or plays another user. initTestCase builds that chain, logs in and
 * adds the extra rows; init and cleanup make and destroy the module around every test. The
 * database outlives the single test, so expected numbers are read from it beforehand or the rows a
 * test adds are removed again. A typical test calls openCompany, works on the datasets, then
 * compares fields, the request list and SQL results.
 */
#pragma once
// The union data module against the real application server on the demo
// database, one body for each engine: tst_dbpsindi.cpp on SQLite,
// tst_pg_dbpsindi.cpp on PostgreSQL. Every request the module sends goes
// through a recording wrapper of the server, so the tests can count round
// trips and read the SQL; results are checked with plain SQL on a connection
// of the test's own.

#include "data/DBClient.h"
#include "data/ReconcileDialog.h"
#include "data/ZDatasetLog.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerSql.h"
#include "unions/DBpSindi.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// What the module sent, in order.
class RecordingServer : public IAppServer {
public:
    // A copy of one request, so it can still be read after the call's own arguments are gone.
    // ApplyUpdates entries leave params empty and do not keep the delta; Call entries hold the
    // method in provider and leave text and params empty.
    struct Request {
        QString kind;       // GetRecords, ApplyUpdates, Call
        QString provider;   // or the method's name
        QString text;
        ParamList params;
    };
    // Keeps a reference to the wrapped server, which must therefore outlive every request sent
    // through this object.
    explicit RecordingServer(IAppServer &inner) : m_inner(inner) {}
    // Grows until init clears it. A test that cares about one step notes size() first and hands it
    // to count() as the starting index.
    std::vector<Request> requests;

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &params) override
    {
        // Recorded before it is passed on, here and in the two methods below, so a request the
        // server answers with an exception is counted as well.
        requests.push_back({QStringLiteral("GetRecords"), provider, commandText, params});
        return m_inner.GetRecords(provider, commandText, params);
    }
    ReconcileErrors ApplyUpdates(const QString &provider, const QString &commandText, const Delta &delta,
                                 int maxErrors) override
    {
        requests.push_back({QStringLiteral("ApplyUpdates"), provider, commandText, {}});
        return m_inner.ApplyUpdates(provider, commandText, delta, maxErrors);
    }
    Variant Call(const QString &method, VariantArray &args) override
    {
        // The arguments are not kept: they travel by non-const reference, so the server may change
        // them during the call.
        requests.push_back({QStringLiteral("Call"), method, QString(), {}});
        return m_inner.Call(method, args);
    }

    // Counts the requests of one kind from index `from` onwards. An empty provider matches every
    // provider: count("Call", QString(), before) counts whatever methods were called since
    // `before` was noted. A `from` at or past the end gives 0.
    int count(const QString &kind, const QString &provider = QString(), std::size_t from = 0) const
    {
        int n = 0;
        for (std::size_t i = from; i < requests.size(); ++i)
            if (requests[i].kind == kind && (provider.isEmpty() || requests[i].provider == provider))
                ++n;
        return n;
    }
    // Joins the parameters as "NAME=value, NAME=value" for the request listing a test prints.
    static QString paramText(const ParamList &params)
    {
        QStringList out;
        for (const ParamValue &p : params)
            out << p.name + QLatin1Char('=') + p.value.debugText();
        return out.join(QStringLiteral(", "));
    }

private:
    IAppServer &m_inner;
};

// The user's answers to the rows the server refuses: each request is kept,
// and the row is dropped (or, with `answer` changed, kept to be corrected).
class ScriptedReconcileDialog : public IReconcileDialog {
public:
    // init puts this back to raCancel before each test, so a test may change it without restoring
    // it.
    TReconcileAction answer = raCancel;
    std::vector<ReconcileRequest> asked;
    // Assigns the action on every call, so whatever action the caller proposed is overridden by
    // `answer`.
    bool Execute(const ReconcileRequest &request, TReconcileAction &action) override
    {
        asked.push_back(request);
        action = answer;
        return true;
    }
};

// QtTest runs the private slots in the order they are declared, with init and cleanup around each
// test and around each row of a test that has a _data function. Later tests see what earlier ones
// left in the database, so moving a test can change the numbers it meets.
class UnionTests : public QObject {
    Q_OBJECT
public:
    explicit UnionTests(Engine engine) : m_engine(engine) {}

private:
    // Chosen by the caller and fixed for the whole run; connect() and cleanupTestCase branch on
    // it.
    Engine m_engine;
    // Holds the SQLite file. Qt removes the directory when this member is destroyed, which is
    // after all the members declared below it.
    QTemporaryDir m_dir;
    // Empty until the first PostgreSQL connection; connect() takes the empty name as the sign that
    // the schema must still be made and filled.
    QString m_pgSchema;
    // The order of these four members matters: each one uses the one before it, and C++ destroys
    // members in reverse, so the module goes before the servers it talks to.
    std::unique_ptr<AppServerCore> m_server;
    std::unique_ptr<RecordingServer> m_recorder;
    std::unique_ptr<TDirectServer> m_remote;
    std::unique_ptr<TDtmBpSindi> m_dm;
    std::vector<Variant> m_casos;   // what the workflow linkage received
    // The test's own connection, separate from the server's, so what it reads has really reached
    // the database and is not just in the module's datasets.
    QSqlDatabase m_check;
    // Shared with ReconcileDialog, which is given the same pointer; the fixture keeps its copy to
    // read `asked` and to set `answer`.
    std::shared_ptr<ScriptedReconcileDialog> m_reconcile;

    bool pg() const { return m_engine == Engine::Postgres; }

    // Opens one more connection to the same test database. Each call gives a connection of its
    // own, one for the server under test, one for m_check and one for the limited server of a
    // later test, all seeing the same rows.
    QSqlDatabase connect()
    {
        // The fixed file name is what makes each SQLite connection reach the same database.
        if (!pg())
            return Database::openEmbedded(m_dir.filePath(QStringLiteral("zelta.db")));
        const QString url = QStringLiteral("postgresql://%1@%2:%3/%4")
                                .arg(qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGHOST"),
                                     qEnvironmentVariable("PGPORT"), qEnvironmentVariable("PGDATABASE"));
        QSqlDatabase db = Database::openPostgres(url);
        // Must be read before the name is assigned below, since it also decides whether the demo
        // data is loaded further down.
        const bool first = m_pgSchema.isEmpty();
        if (first) {
            // The process id keeps runs on one cluster apart: process 4711 works in
            // zt_unions_4711. Ids are reused, so a schema of that name left by an interrupted run
            // is dropped first.
            m_pgSchema = QStringLiteral("zt_unions_%1").arg(QCoreApplication::applicationPid());
            QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
        }
        // Has to come before the demo data is loaded, so that its tables are made in the private
        // schema. Later connections need it too, to find those tables.
        Schema::usePrivateSchema(db, m_pgSchema);
        // Only the first connection loads the demo data; the others find it in the schema already.
        if (first)
            Database::ensureDemoDatabase(db);
        return db;
    }

    void exec(const QString &sql) { ServerSql::run(m_check, sql); }
    // First column of the first row. No row gives an invalid QVariant and SQL NULL a null one;
    // both turn into 0 or an empty string when converted.
    QVariant scalar(const QString &sql, const ServerSql::Params &params = {})
    {
        QSqlQuery q = ServerSql::run(m_check, sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    // MAX over no rows is NULL and comes out as 0, so "highest number + 1" gives 1 for the first
    // row without a special case.
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // First name, a space and surname, the form in which the module shows an employee. The company
    // is pasted into the SQL text while the code is bound as a number; an unknown employee gives
    // an empty string.
    QString fullName(const QString &company, double employee)
    {
        return scalar(QStringLiteral("SELECT NOM_EMPL || ' ' || APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = %1 AND "
                                     "COD_EMPL = :PFL_E").arg(company),
                      {{QStringLiteral("PFL_E"), employee}})
            .toString();
    }

    TDtmBpSindi &dm() { return *m_dm; }
    RecordingServer &rec() { return *m_recorder; }

    // The screen's query for a company, as the master form completes it.
    void openCompany(int company, const QString &where = QString())
    {
        // The company goes into the application's tag as well as into the query text, so new rows
        // and the rows on screen belong to the same company. init puts the tag back to 1.
        Application().Tag = company;
        // Closed before the text changes, so the next Open runs the new query; the details close
        // along with it.
        dm().QryBpSindi.Close();
        // `where` is appended straight after the company condition, so it has to start with " AND
        // ". The ordering puts the lowest union number first, which is why union 1 is current
        // after openCompany(1).
        dm().QryBpSindi.SetCommandText(
            QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = %1%2 ORDER BY RMT_SIND").arg(company).arg(where));
        dm().QryBpSindi.Open();
    }

    // Gives the field as text, an empty string when it is null; value() below keeps the null, so a
    // test can tell "no value" from 0 or an empty text.
    static QString text(TDataSet &ds, const char *field) { return ds.FieldByName(QString::fromLatin1(field)).AsString(); }
    static Variant value(TDataSet &ds, const char *field) { return ds.FieldByName(QString::fromLatin1(field)).Value(); }
    static void set(TDataSet &ds, const char *field, const Variant &v) { ds.FieldByName(QString::fromLatin1(field)).SetValue(v); }

    // A new union of the current company with the demo union's entity.
    int insertUnion(const QString &objectives = QString())
    {
        // Posts the union and leaves it as the current row. Its number is assigned during Post, so
        // it can be read only afterwards. Without objectives no objectives row is started.
        TDtmBpSindi &d = dm();
        d.QryBpSindi.Insert();
        set(d.QryBpSindi, "TIP_ENTI", Variant("SIN"));
        set(d.QryBpSindi, "COD_ENTI", Variant(qint16(1)));
        if (!objectives.isEmpty()) {
            // The objectives are left in editing on purpose: the union's own Post stores them once
            // the union has its number.
            d.QryBpSindo.Edit();
            set(d.QryBpSindo, "SIN_OBJE", Variant(objectives));
        }
        d.QryBpSindi.Post();
        return value(d.QryBpSindi, "RMT_SIND").toInt();
    }

private slots:
    // Builds what all tests share. A check that fails here, or the skip, keeps QtTest from running
    // any of the tests.
    void initTestCase()
    {
        // Without this explicit consent nothing connects to PostgreSQL, so a plain run on a
        // machine without a cluster is skipped and not failed.
        if (pg() && qEnvironmentVariable("ZELTA_TEST_PG") != QLatin1String("1"))
            QSKIP("PostgreSQL tests need ZELTA_TEST_PG=1 and the PG* variables of a running cluster");
        QVERIFY(m_dir.isValid());
        // Set before the server and the modules exist; the deletion test expects this machine name
        // in the log's EQU_LOGB column.
        qputenv("COMPUTERNAME", "EQUIPO-UNIONES");
        // The first connection creates the PostgreSQL schema and loads it, so the server's
        // connection comes before the one for checking.
        m_server = std::make_unique<AppServerCore>(connect());
        m_check = connect();
        // One array with the login data, followed by two empty values. The call goes straight to
        // m_server and not through the recorder, so the login is not among the counted requests; 0
        // is the result of an accepted login.
        VariantArray args{Variant(VariantArray{QStringLiteral("login"), QStringLiteral("ADMIN"),
                                               DemoData::demoPassword(), QStringLiteral("D"), 1,
                                               QString::fromLatin1(DemoData::kModule),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                          Variant(), Variant()};
        QCOMPARE(m_server->Call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
        m_reconcile = std::make_shared<ScriptedReconcileDialog>();
        ReconcileDialog::install(m_reconcile);
        m_recorder = std::make_unique<RecordingServer>(*m_server);
        // The module is given the recorder and not m_server; otherwise its requests would bypass
        // the list.
        m_remote = std::make_unique<TDirectServer>(m_recorder.get());

        // Values for the three audit columns that open each column list below, with a trailing
        // comma so that the row's own values follow directly.
        const QString audit = QStringLiteral("'ADMIN', '2024-01-15 08:30:00', 'A', ");
        // A second union of company 1 with one position and no other detail.
        exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                            "COD_ENTI, CAS_CONT) VALUES (") + audit + QStringLiteral("1, 2, 'SIN', 1, 77)"));
        // This position also matters to the numbering test: company 2's union 2 starts with
        // position 2 because company 1's union 2 already holds position 1.
        exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_CARG, "
                            "NOM_CARG) VALUES (") + audit + QStringLiteral("1, 2, 1, 'Delegado')"));
        // Rows of company 2 under union number 1: never part of company 1's union.
        exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                            "COD_ENTI) VALUES (") + audit + QStringLiteral("2, 1, 'SIN', 1)"));
        // A query that forgot the company would show this branch 9 as a fifth branch of company
        // 1's union 1, which has four.
        exec(QStringLiteral("INSERT INTO BP_SINDR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, "
                            "NOM_REGI) VALUES (") + audit + QStringLiteral("2, 1, 9, 'Seccional Ajena')"));
        // Texts with quotes in them.
        exec(QStringLiteral("INSERT INTO NM_ENTID (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, TIP_ENTI, COD_ENTI, "
                            "COD_SUCU, NOM_ENTI) VALUES (") + audit + QStringLiteral("1, 'O''K', 5, 0, 'Entidad O''Brien')"));
        // The node and, below, the entry that places it in tree O' as number 1. A section stores
        // the entry's number, so the node's name is reached only through both rows.
        exec(QStringLiteral("INSERT INTO GN_NIVEL (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_ARBO, IDE_ARBO, "
                            "NUM_NIVE, COD_NIVE, IDE_NIVE, NOM_NIVE) VALUES (") + audit
             + QStringLiteral("1, 1, 'O''', 1, 1, 'NV', 'Nodo O''Brien')"));
        exec(QStringLiteral("INSERT INTO GN_ANIVE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_ARBO, IDE_ARBO, "
                            "RMT_ANIV, NUM_NIVE, COD_NIVE, IDE_NIVE) VALUES (") + audit
             + QStringLiteral("1, 1, 'O''', 1, 1, 1, 'NV')"));
    }

    // QtTest calls this after a skipped or failed initTestCase too, so it has to cope with members
    // that were never filled.
    void cleanupTestCase()
    {
        // The installed dialog is global; it is taken out so that it does not outlast this test
        // object.
        ReconcileDialog::install(nullptr);
        m_dm.reset();
        // The server goes before its schema is dropped and the last connection is closed.
        m_server.reset();
        // Not open when the run was skipped before the second connection was made; then there is
        // nothing to drop or close.
        if (m_check.isOpen()) {
            // Only PostgreSQL needs the drop, as the SQLite file disappears with the temporary
            // directory.
            if (pg())
                QSqlQuery(m_check).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
            Database::close(m_check);
        }
    }

    void init()
    {
        // A new module for each test, so open datasets, pending changes and replaced event
        // handlers do not carry over.
        m_dm = std::make_unique<TDtmBpSindi>();
        // The server and the user have to be set before a test opens a dataset: opening sends
        // requests, and inserting stamps the row with the user.
        m_dm->SetRemoteServer(m_remote.get());
        m_dm->SetCodUsua(QStringLiteral("ADMIN"));
        m_casos.clear();
        // Collects each case the module hands to the workflow when the current union changes. The
        // lambda holds `this`, which is fine because cleanup destroys the module while the fixture
        // still lives.
        m_dm->EnlaceFlujo = [this](const Variant &caso) { m_casos.push_back(caso); };
        // Cleared last of the module's set-up, so the list starts with the first request of the
        // test itself.
        m_recorder->requests.clear();
        m_reconcile->asked.clear();
        m_reconcile->answer = raCancel;
        // The tag is global to the application, and the numbering test leaves it at company 2.
        Application().Tag = 1;
    }

    // Runs even when a check has failed and left the test halfway, so a dataset still in insert or
    // edit state does not reach the next test.
    void cleanup() { m_dm.reset(); }

    // --- loading --------------------------------------------------------------

    void loadOfOneUnionSendsEachDetailQueryOnce()
    {
        openCompany(1);
        // Printed before the checks, so when a count below is wrong the log already shows which
        // request was added or is missing.
        qInfo("Requests of one union load:");
        for (const RecordingServer::Request &r : rec().requests)
            qInfo("  %s %s %s [%s]", qPrintable(r.kind), qPrintable(r.provider), qPrintable(r.text.trimmed()),
                  qPrintable(RecordingServer::paramText(r.params)));

        QCOMPARE(value(dm().QryBpSindi, "RMT_SIND").toInt(), 1);
        // The expected order as well as the expected set: the sections come right after the
        // branches and the directors right after the periods, because their queries need the key
        // of the row just loaded.
        const QStringList details{"DtsPBpSindo", "DtsPBpSindl", "DtsPBpSindr", "DtsPBpSinds", "DtsPBpSinda",
                                  "DtsPBpSindv", "DtsPBpSindn", "DtsPBpSinde", "DtsPBpSindc"};
        QStringList order;
        for (const RecordingServer::Request &r : rec().requests)
            if (r.kind == QLatin1String("GetRecords") && details.contains(r.provider)) {
                order << r.provider;
                QCOMPARE(r.params.at(0).value.toInt(), 1);   // CODEMPR
                QCOMPARE(r.params.at(1).value.toInt(), 1);   // RMTSIND
                // Only the queries below a branch or a period have a third parameter. It is 1
                // because the first branch and the first period are current after loading.
                if (r.params.size() > 2)
                    QCOMPARE(r.params.at(2).value.toInt(), 1);   // the first branch or period
            }
        // Comparing the whole ordered list also proves that each query was sent once, since a
        // repeated one would make the list longer than nine.
        QCOMPARE(order, details);
        QCOMPARE(rec().count("GetRecords", "DtsPBpSindi"), 1);
        // One lookup per calculated source of each current row: the union's
        // entity and two employees, the branch's two employees, the section's
        // node, the associate's branch, node, employee and contract, and the
        // national director's position and employee (the first period has no
        // regional directors).
        QCOMPARE(rec().count("GetRecords", "DtsPTemporal"), 3 + 2 + 1 + 4 + 2);
        // One query for the unions, nine for the details and twelve lookups make 22 requests; any
        // request of a kind not thought of above would break this sum.
        QCOMPARE(int(rec().requests.size()), 1 + 9 + 12);
        QCOMPARE(rec().count("ApplyUpdates"), 0);
        QCOMPARE(rec().count("Call"), 0);
        // Company 1 has two unions, but only the current one is reported to the workflow.
        QCOMPARE(int(m_casos.size()), 1);
        QCOMPARE(m_casos[0].toInt(), 1);
    }

    void detailsFollowTheCurrentUnion()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        QCOMPARE(d.QryBpSindc.RecordCount(), 6);
        QCOMPARE(d.QryBpSindr.RecordCount(), 4);
        // Company 2 has a branch under the same union number, so a count alone would not tell
        // whose branches these are.
        for (d.QryBpSindr.First(); !d.QryBpSindr.Eof(); d.QryBpSindr.Next())
            QCOMPARE(value(d.QryBpSindr, "COD_EMPR").toInt(), 1);
        QCOMPARE(d.QryBpSindo.RecordCount(), 1);
        QCOMPARE(d.QryBpSindl.RecordCount(), 1);
        QVERIFY(d.QryBpSinda.RecordCount() > 0);
        QCOMPARE(d.QryBpSindv.RecordCount(), 2);

        // Branches and periods carry their own details.
        d.QryBpSindr.First();
        // Moving from branch 1 to branch 2 must move the sections' parameter and their rows along
        // with it.
        d.QryBpSindr.Next();
        QCOMPARE(d.QryBpSinds.ParamByName("RMTREGI").AsInteger(), 2);
        QCOMPARE(value(d.QryBpSinds, "RMT_REGI").toInt(), 2);
        // The first period is still current here and has no regional directors; the last one,
        // below, has eight.
        QCOMPARE(d.QryBpSinde.RecordCount(), 0);
        d.QryBpSindv.Last();
        QCOMPARE(d.QryBpSindn.RecordCount(), 6);
        QCOMPARE(d.QryBpSinde.RecordCount(), 8);

        // A union without objectives, logo or branches.
        d.QryBpSindi.Next();
        QCOMPARE(value(d.QryBpSindi, "RMT_SIND").toInt(), 2);
        // 77 is the CAS_CONT given to union 2 in initTestCase, so the linkage received the case of
        // the new current row.
        QCOMPARE(m_casos.back().toInt(), 77);
        QCOMPARE(d.QryBpSindc.RecordCount(), 1);
        QCOMPARE(text(d.QryBpSindc, "NOM_CARG"), QStringLiteral("Delegado"));
        // Details hanging directly from the union stay open without rows, so the user can add the
        // first one.
        for (SClientDataSet *ds : {&d.QryBpSindo, &d.QryBpSindl, &d.QryBpSindr, &d.QryBpSinda, &d.QryBpSindv}) {
            QVERIFY2(ds->Active(), qPrintable(ds->Name()));
            QVERIFY2(ds->IsEmpty(), qPrintable(ds->Name()));
        }
        // Sections and directors hang from a branch or a period. Union 2 has neither, so there is
        // no key to query with and they are closed, not merely empty.
        QVERIFY(!d.QryBpSinds.Active());
        QVERIFY(!d.QryBpSindn.Active());
        QVERIFY(!d.QryBpSinde.Active());

        // A union being inserted has empty details; cancelling reloads the
        // details of the union that is current again.
        d.QryBpSindi.Insert();
        // The new union gets its number only when posted. Until then the details are queried with
        // number 0, which no stored union has.
        for (SClientDataSet *ds : {&d.QryBpSindo, &d.QryBpSindl, &d.QryBpSindr, &d.QryBpSinda, &d.QryBpSindv,
                                   &d.QryBpSindc}) {
            QVERIFY2(ds->Active() && ds->IsEmpty(), qPrintable(ds->Name()));
            QCOMPARE(ds->ParamByName("RMTSIND").AsInteger(), 0);
        }
        d.QryBpSindi.Cancel();
        // Cancelling returns to union 2, which was current before the insert, and not to the first
        // row.
        QCOMPARE(value(d.QryBpSindi, "RMT_SIND").toInt(), 2);
        QCOMPARE(d.QryBpSindc.RecordCount(), 1);

        d.QryBpSindi.Close();
        // Closing the union closes every dataset the module lists, at both levels.
        for (SClientDataSet *ds : d.DatasetsDeTabla())
            QVERIFY2(!ds->Active(), qPrintable(ds->Name()));
    }

    // The row names double as the datasets' own names, which the test uses to look them up.
    void detailRowsNeedACurrentParent_data()
    {
        QTest::addColumn<QString>("dataset");
        for (const char *name : {"QryBpSindo", "QryBpSindl", "QryBpSindr", "QryBpSinda", "QryBpSindv", "QryBpSindc",
                                 "QryBpSinds"})
            QTest::newRow(name) << name;
    }
    void detailRowsNeedACurrentParent()
    {
        QFETCH(QString, dataset);
        // The condition is never true, so the union query is open but has no current row, and the
        // details are left closed.
        openCompany(1, QStringLiteral(" AND 1 = 0"));
        SClientDataSet *ds = nullptr;
        for (SClientDataSet *candidate : dm().DatasetsDeTabla())
            if (candidate->Name() == dataset)
                ds = candidate;
        // Stops here if a name in the table above matches no dataset, instead of going on with a
        // null pointer.
        QVERIFY(ds);
        QVERIFY(!ds->Active());
        // Opened by hand on the demo union: still no current union or branch.
        ds->ParamByName("CODEMPR").SetAsSmallInt(1);
        ds->ParamByName("RMTSIND").SetAsInteger(1);
        // Only queries that depend on a branch have this parameter, so its presence is tested
        // before it is set.
        if (ds->Params().FindParam("RMTREGI"))
            ds->ParamByName("RMTREGI").SetAsInteger(1);
        ds->Open();
        // The rows found depend on the dataset, so the count is remembered and compared instead of
        // being written down.
        const int rows = ds->RecordCount();
        const std::size_t before = rec().requests.size();
        // EAbort is the exception that ends an operation without a message to the user. The
        // dataset must be back in browse state with the same rows, and no half-made row left.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Insert());
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecordCount(), rows);
        QCOMPARE(rec().count("Call", QString(), before), 0);   // nothing stamped
    }

    // --- keys, stamps and the union's post ---------------------------------------

    void insertedUnionTakesTheNextNumberWithItsObjectives()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        // Read from the table and not written as a constant, because unions added by other tests
        // move it. With 2 as the highest number, the new union becomes 3.
        const int before = count("SELECT MAX(RMT_SIND) FROM BP_SINDI WHERE COD_EMPR = 1");
        d.QryBpSindi.Insert();
        // The audit columns and the company are filled at Insert, before anything is posted.
        QCOMPARE(text(d.QryBpSindi, "ACT_USUA"), QStringLiteral("ADMIN"));
        QCOMPARE(text(d.QryBpSindi, "ACT_ESTA"), QStringLiteral("A"));
        QCOMPARE(value(d.QryBpSindi, "COD_EMPR").toInt(), 1);
        // Two minutes in either direction leave room for a slow machine while still catching a
        // wrong time.
        QVERIFY(qAbs(value(d.QryBpSindi, "ACT_HORA").toDateTime().secsTo(QDateTime::currentDateTime())) < 120);
        set(d.QryBpSindi, "TIP_ENTI", Variant("SIN"));
        set(d.QryBpSindi, "COD_ENTI", Variant(qint16(1)));
        d.QryBpSindo.Edit();   // the first edit creates the objectives row
        QCOMPARE(d.QryBpSindo.State(), dsInsert);
        set(d.QryBpSindo, "SIN_OBJE", Variant("Velar por el bienestar"));
        // The first byte is above 127, so a logo handled as text on its way to the database would
        // not come back with the same four bytes.
        d.QryBpSindl.Edit();
        set(d.QryBpSindl, "SIN_LOGO", Variant(QByteArray("\x89PNG", 4)));
        // One Post on the union is enough: the objectives and the logo, both still in editing, are
        // sent after it with the number it has just been given.
        d.QryBpSindi.Post();

        const int number = value(d.QryBpSindi, "RMT_SIND").toInt();
        QCOMPARE(number, before + 1);
        const QString key = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(number);
        QCOMPARE(scalar("SELECT ACT_ESTA FROM BP_SINDI" + key).toString(), QStringLiteral("A"));
        QCOMPARE(scalar("SELECT SIN_OBJE FROM BP_SINDO" + key).toString(), QStringLiteral("Velar por el bienestar"));
        QCOMPARE(scalar("SELECT SIN_LOGO FROM BP_SINDL" + key).toByteArray(), QByteArray("\x89PNG", 4));
        // Posted, then reloaded for the new union; the linkage follows its case.
        QCOMPARE(d.QryBpSindo.RecordCount(), 1);
        QCOMPARE(d.QryBpSindo.ParamByName("RMTSIND").AsInteger(), number);
        // Nothing is left pending, so a later post would not send the objectives again.
        QCOMPARE(d.QryBpSindo.ChangeCount(), 0);
        QVERIFY(m_casos.back().isNull());

        // Its first branch, position and period are number 1; the associate
        // keeps the branch entered when its contract's section has none.
        d.QryBpSindr.Insert();
        set(d.QryBpSindr, "NOM_REGI", Variant("Seccional Nueva"));
        d.QryBpSindr.Post();
        // It is 1 because no branch is stored under this union number for any company; the
        // numbering test below shows that other companies' rows would count.
        QCOMPARE(value(d.QryBpSindr, "RMT_REGI").toInt(), 1);
        d.QryBpSindc.Insert();
        set(d.QryBpSindc, "NOM_CARG", Variant("Presidente"));
        d.QryBpSindc.Post();
        QCOMPARE(value(d.QryBpSindc, "RMT_CARG").toInt(), 1);
        d.QryBpSindv.Insert();
        // A new period starts as active without the user choosing it.
        QCOMPARE(text(d.QryBpSindv, "EST_VIGE"), QStringLiteral("A"));
        set(d.QryBpSindv, "FEC_INIC", Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        set(d.QryBpSindv, "FEC_FINA", Variant(QDateTime(QDate(2027, 12, 31), QTime(0, 0))));
        d.QryBpSindv.Post();
        QCOMPARE(value(d.QryBpSindv, "RMT_VIGE").toInt(), 1);
        // Any real contract will do; the first one is taken so that the associate refers to an
        // employee and a contract that exist.
        QSqlQuery contract = ServerSql::run(m_check, QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE "
                                                                    "COD_EMPR = 1 ORDER BY COD_EMPL"));
        QVERIFY(contract.next());
        const double employee = contract.value(0).toDouble();
        const QString contractNo = contract.value(1).toString();
        contract.finish();   // an open read would keep this connection on an old snapshot
        // The associate takes the union's number from the current union and starts with MAN_FUEF
        // at "N".
        d.QryBpSinda.Insert();
        QCOMPARE(value(d.QryBpSinda, "RMT_SIND").toInt(), number);
        QCOMPARE(text(d.QryBpSinda, "MAN_FUEF"), QStringLiteral("N"));
        set(d.QryBpSinda, "RMT_REGI", Variant(1));
        set(d.QryBpSinda, "COD_EMPL", Variant(employee));
        set(d.QryBpSinda, "NRO_CONT", Variant(contractNo));
        d.QryBpSinda.Post();
        QCOMPARE(value(d.QryBpSinda, "RMT_REGI").toInt(), 1);

        // Reloaded from the server, the union has all six details.
        d.QryBpSindi.Close();
        // Reopening makes the first union current again, so the new one has to be located; moving
        // to it loads its details from the database.
        d.QryBpSindi.Open();
        QVERIFY(d.QryBpSindi.Locate("RMT_SIND", Variant(number)));
        for (SClientDataSet *ds : {&d.QryBpSindo, &d.QryBpSindl, &d.QryBpSindr, &d.QryBpSinda, &d.QryBpSindv,
                                   &d.QryBpSindc})
            QCOMPARE(ds->RecordCount(), 1);

        // An edit stamps the row as modified.
        d.QryBpSindi.Edit();
        // The stamp changes as soon as editing starts, before a field is touched or the row is
        // posted.
        QCOMPARE(text(d.QryBpSindi, "ACT_ESTA"), QStringLiteral("M"));
        set(d.QryBpSindi, "CIU_SIND", Variant("Tunja"));
        d.QryBpSindi.Post();
        QCOMPARE(scalar("SELECT ACT_ESTA FROM BP_SINDI" + key).toString(), QStringLiteral("M"));
        QCOMPARE(scalar("SELECT CIU_SIND FROM BP_SINDI" + key).toString(), QStringLiteral("Tunja"));
    }

    // The server refuses a new union (another user took its number in the
    // meantime): the user is told once, the union comes back for correcting,
    // and its objectives wait for it instead of being sent without it.
    void refusedUnionKeepsItsObjectivesWaiting()
    {
        // Unlike ScriptedReconcileDialog it leaves the action as it was passed in, so the test
        // shows what happens when the user accepts the proposed action.
        struct Dialog : IReconcileDialog {
            QStringList asked;
            bool Execute(const ReconcileRequest &request, TReconcileAction &) override
            {
                asked << request.message;
                return true;
            }
        };
        auto dialog = std::make_shared<Dialog>();
        ReconcileDialog::install(dialog);
        TDtmBpSindi &d = dm();
        openCompany(1);
        // The module's own handler, which assigns the number, is kept and called first by the
        // replacement.
        const TDataSetNotifyEvent numerar = d.QryBpSindi.BeforePost;
        // Plays the other user: between the numbering and the sending, the same key is stored
        // through the second connection. If the module picks 5, union 5 of company 1 already
        // exists when its insert arrives, and the server refuses it.
        d.QryBpSindi.BeforePost = [&](TDataSet &ds) {
            numerar(ds);
            exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                                "COD_ENTI) VALUES ('OTRO', '2024-01-15 08:30:00', 'A', 1, %1, 'SIN', 1)")
                     .arg(value(ds, "RMT_SIND").toInt()));
        };
        d.QryBpSindi.Insert();
        set(d.QryBpSindi, "TIP_ENTI", Variant("SIN"));
        set(d.QryBpSindi, "COD_ENTI", Variant(qint16(1)));
        d.QryBpSindo.Edit();
        set(d.QryBpSindo, "SIN_OBJE", Variant("Objetivos que esperan"));
        const std::size_t from = rec().requests.size();
        d.QryBpSindi.Post();
        const int number = value(d.QryBpSindi, "RMT_SIND").toInt();
        // The fixture's own dialog answers the later tests again.
        ReconcileDialog::install(m_reconcile);
        // The rival row is removed before the checks, because a failed check leaves the function
        // at once and the row would then disturb the later tests.
        exec(QStringLiteral("DELETE FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(number));

        // One refusal means one question, although the objectives were waiting to be sent as well.
        QCOMPARE(dialog->asked.size(), 1);
        // The union is open for correction, and the objectives are still an unposted new row with
        // their text intact.
        QCOMPARE(d.QryBpSindi.State(), dsEdit);
        QCOMPARE(d.QryBpSindo.State(), dsInsert);
        QCOMPARE(text(d.QryBpSindo, "SIN_OBJE"), QStringLiteral("Objetivos que esperan"));
        // Counted from just before the Post: the objectives were not even tried, as they would
        // have referred to a union that was not stored.
        QCOMPARE(rec().count(QStringLiteral("ApplyUpdates"), QStringLiteral("DtsPBpSindo"), from), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDO WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(number)),
                 0);
    }

    void numbersCountPerCompanyAndPerUnionNumber()
    {
        TDtmBpSindi &d = dm();
        // Company 2 has one union, number 1: its next one is number 2 ...
        openCompany(2);
        QCOMPARE(d.QryBpSindi.RecordCount(), 1);
        // Union numbers count within the company: company 1 already has a number 2, yet company 2
        // gets 2 as well.
        QCOMPARE(insertUnion(), 2);
        QCOMPARE(value(d.QryBpSindi, "COD_EMPR").toInt(), 2);
        // ... and its branches, positions and periods count on from those of
        // every company's union number 2 (company 1's has one position).
        const int branch = count("SELECT MAX(RMT_REGI) FROM BP_SINDR WHERE RMT_SIND = 2");
        // The highest numbers are read without a company condition and before anything is
        // inserted, matching the way the module counts. The position stored for company 1's union
        // 2 gives 1, so the new one becomes 2.
        const int position = count("SELECT MAX(RMT_CARG) FROM BP_SINDC WHERE RMT_SIND = 2");
        const int period = count("SELECT MAX(RMT_VIGE) FROM BP_SINDV WHERE RMT_SIND = 2");
        QCOMPARE(position, 1);
        d.QryBpSindr.Insert();
        set(d.QryBpSindr, "NOM_REGI", Variant("Seccional Cartagena"));
        d.QryBpSindr.Post();
        QCOMPARE(value(d.QryBpSindr, "RMT_REGI").toInt(), branch + 1);
        d.QryBpSindc.Insert();
        set(d.QryBpSindc, "NOM_CARG", Variant("Fiscal"));
        d.QryBpSindc.Post();
        QCOMPARE(value(d.QryBpSindc, "RMT_CARG").toInt(), position + 1);
        d.QryBpSindv.Insert();
        set(d.QryBpSindv, "FEC_INIC", Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        set(d.QryBpSindv, "FEC_FINA", Variant(QDateTime(QDate(2025, 1, 1), QTime(0, 0))));
        d.QryBpSindv.Post();
        QCOMPARE(value(d.QryBpSindv, "RMT_VIGE").toInt(), period + 1);
        // A director takes the period's keys.
        const double employee = scalar("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 2").toDouble();
        // The director goes under the period just posted, whose company, union and period numbers
        // it takes over; the query at the end finds it by those keys.
        d.QryBpSindn.Insert();
        QCOMPARE(text(d.QryBpSindn, "MAN_FUER"), QStringLiteral("S"));
        set(d.QryBpSindn, "COD_EMPL", Variant(employee));
        set(d.QryBpSindn, "RMT_CARG", Variant(qint16(position + 1)));
        // SetText goes through the field's conversion from what a user types, so "no" is stored as
        // "N". The helper set() would store the value as given.
        d.QryBpSindn.FieldByName("MAN_FUER").SetText(QStringLiteral("no"));
        set(d.QryBpSindn, "FEC_NOMB", Variant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))));
        set(d.QryBpSindn, "RES_NOMB", Variant("Acta 1"));
        set(d.QryBpSindn, "FEC_POSE", Variant(QDateTime(QDate(2024, 1, 3), QTime(0, 0))));
        set(d.QryBpSindn, "RES_POSE", Variant("Res. 1"));
        d.QryBpSindn.Post();
        // Nothing was refused on the way, so the numbers above are those the server accepted.
        QVERIFY(m_reconcile->asked.empty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDN WHERE COD_EMPR = 2 AND RMT_SIND = 2 AND "
                                      "RMT_VIGE = %1 AND MAN_FUER = 'N'").arg(period + 1)),
                 1);
    }

    void deletingAUnionWhileItsObjectivesAreEditedDeletesThemAndLogsTheUnion()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        // The union and its objectives are already stored here, so the deletion has to remove real
        // rows and not just pending ones.
        const int number = insertUnion(QStringLiteral("Objetivos por borrar"));
        const double employee = scalar("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1").toDouble();

        // Attached only after the union was inserted, so the log should hold the edit and the
        // deletion but no insertion. As a local object it is gone before cleanup destroys the
        // dataset it watches.
        TZDatasetLog log;
        log.SetUsuario(QStringLiteral("ADMIN"));
        log.SetDataSet(&d.QryBpSindi);
        d.QryBpSindi.Edit();
        set(d.QryBpSindi, "COD_EMPL", Variant(employee));
        d.QryBpSindi.Post();
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEmple"), fullName(QStringLiteral("1"), employee));

        // Left unposted on purpose: the deletion has to deal with a detail that is in the middle
        // of an edit.
        d.QryBpSindo.Edit();
        set(d.QryBpSindo, "SIN_OBJE", Variant("Cambiados"));
        d.QryBpSindi.Delete();

        const QString key = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_SIND = %1").arg(number);
        QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDI" + key), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDO" + key), 0);

        // The pattern fits both forms of the log text, "Código: Anterior = 5, Actual = 5" for an
        // edit and "Código = 5" for a deletion. The line break after the number keeps union 5 from
        // matching 51.
        QSqlQuery q = ServerSql::run(m_check, QStringLiteral("SELECT OPE_LOGB, USU_LOGB, TAB_LOGB, DES_LOGB, EQU_LOGB, "
                                                             "COD_EMPL FROM GN_LOGBO WHERE TAB_LOGB = 'BP_SINDI' AND "
                                                             "DES_LOGB LIKE :PST_K ORDER BY RMT_LOGB"),
                                     {{QStringLiteral("PST_K"), QStringLiteral("%Código%= %1\r\n%").arg(number)}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("E"));
        const QString edit = q.value(3).toString();
        // The key columns are listed even when they did not change, so the log entry says which
        // row was edited.
        QVERIFY2(edit.contains(QStringLiteral("Empresa: Anterior = 1, Actual = 1\r\n")), qPrintable(edit));
        QVERIFY2(edit.contains(QStringLiteral("Código: Anterior = %1, Actual = %1\r\n").arg(number)), qPrintable(edit));
        // The employee was null before, which appears as nothing between "Anterior = " and the
        // comma.
        QVERIFY2(edit.contains(QStringLiteral("Identif. Empleado que Valida: Anterior = , Actual = %1\r\n")
                                   .arg(FloatToStr(employee))),
                 qPrintable(edit));
        // A column outside the key that did not change is left out of the edit's text.
        QVERIFY2(!edit.contains(QStringLiteral("Ciudad")), qPrintable(edit));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("D"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("BP_SINDI"));
        // The last line ends with a line break too; without skipping empty parts the split would
        // give a sixteenth, empty entry.
        const QStringList lines = q.value(3).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 15);   // every column of BP_SINDI, no calculated field
        QCOMPARE(lines[0], QStringLiteral("Usuario = ADMIN"));
        QCOMPARE(lines[4], QStringLiteral("Código = %1").arg(number));
        // The value put into COMPUTERNAME by initTestCase.
        QCOMPARE(q.value(4).toString(), QStringLiteral("EQUIPO-UNIONES"));
        QCOMPARE(q.value(5).toDouble(), employee);
        // Exactly two entries for this union: one edit and one deletion.
        QVERIFY(!q.next());
    }

    // --- calculated fields ------------------------------------------------------

    void calculatedFieldsOnDemoData()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEntid"),
                 scalar("SELECT NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = 1 AND TIP_ENTI = 'SIN' AND COD_ENTI = 1 AND "
                        "COD_SUCU = 0").toString());
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEmple"), fullName("1", value(d.QryBpSindi, "COD_EMPL").toDouble()));
        QCOMPARE(text(d.QryBpSindi, "DtfNmbAutor"), fullName("1", value(d.QryBpSindi, "AUT_EMPL").toDouble()));
        // An unknown employee would give an empty string on both sides of the comparison above, so
        // the name is also required to be there.
        QVERIFY(!text(d.QryBpSindi, "DtfNmbAutor").isEmpty());

        // Moving through the branches also reloads the sections, so each turn compares the section
        // of the branch that is current.
        for (d.QryBpSindr.First(); !d.QryBpSindr.Eof(); d.QryBpSindr.Next()) {
            QCOMPARE(text(d.QryBpSindr, "DtfNmbEmple"), fullName("1", value(d.QryBpSindr, "COD_EMPL").toDouble()));
            QCOMPARE(text(d.QryBpSindr, "DtfNmbAutor"), fullName("1", value(d.QryBpSindr, "AUT_EMPL").toDouble()));
            // The same path in plain SQL: the section's RMT_NIVE is the RMT_ANIV of a GN_ANIVE
            // row, and that row's level and code lead to the name in GN_NIVEL.
            const QString node =
                scalar(QStringLiteral("SELECT B.NOM_NIVE FROM BP_SINDS S, GN_ANIVE A, GN_NIVEL B WHERE S.COD_EMPR = 1 "
                                      "AND S.RMT_SIND = 1 AND S.RMT_REGI = %1 AND A.COD_EMPR = 1 AND A.COD_ARBO = "
                                      "S.COD_ARBO AND A.IDE_ARBO = S.IDE_ARBO AND A.RMT_ANIV = S.RMT_NIVE AND "
                                      "B.COD_EMPR = 1 AND B.COD_ARBO = A.COD_ARBO AND B.IDE_ARBO = A.IDE_ARBO AND "
                                      "B.NUM_NIVE = A.NUM_NIVE AND B.COD_NIVE = A.COD_NIVE AND B.IDE_NIVE = A.IDE_NIVE")
                           .arg(value(d.QryBpSindr, "RMT_REGI").toInt()))
                    .toString();
            QVERIFY(!node.isEmpty());
            QCOMPARE(text(d.QryBpSinds, "DtfNmbSecci"), node);
        }

        // Makes sure the loop below has several rows to compare; on an empty dataset it would pass
        // without checking anything.
        QVERIFY(d.QryBpSinda.RecordCount() > 3);
        for (d.QryBpSinda.First(); !d.QryBpSinda.Eof(); d.QryBpSinda.Next()) {
            const double employee = value(d.QryBpSinda, "COD_EMPL").toDouble();
            // Gathers in one query what the module finds with separate lookups. Only the
            // contract's position is an outer join, so an associate whose contract names no known
            // position is still compared, with an empty name.
            QSqlQuery q = ServerSql::run(
                m_check,
                QStringLiteral("SELECT E.NOM_EMPL, E.APE_EMPL, C.FEC_INGR, G.NOM_CARG, R.NOM_REGI, B.NOM_NIVE "
                               "FROM BP_SINDA S JOIN BI_EMPLE E ON E.COD_EMPR = S.COD_EMPR AND E.COD_EMPL = S.COD_EMPL "
                               "JOIN NM_CONTR C ON C.COD_EMPR = S.COD_EMPR AND C.COD_EMPL = S.COD_EMPL AND C.NRO_CONT = "
                               "S.NRO_CONT LEFT JOIN BI_CARGO G ON G.COD_EMPR = C.COD_EMPR AND G.COD_CARG = C.COD_CARG "
                               "JOIN BP_SINDR R ON R.COD_EMPR = S.COD_EMPR AND R.RMT_SIND = S.RMT_SIND AND R.RMT_REGI = "
                               "S.RMT_REGI JOIN GN_ANIVE A ON A.COD_EMPR = S.COD_EMPR AND A.COD_ARBO = S.COD_ARBO AND "
                               "A.IDE_ARBO = S.IDE_ARBO AND A.RMT_ANIV = S.RMT_NIVE JOIN GN_NIVEL B ON B.COD_EMPR = "
                               "A.COD_EMPR AND B.COD_ARBO = A.COD_ARBO AND B.IDE_ARBO = A.IDE_ARBO AND B.NUM_NIVE = "
                               "A.NUM_NIVE AND B.COD_NIVE = A.COD_NIVE AND B.IDE_NIVE = A.IDE_NIVE "
                               "WHERE S.COD_EMPR = 1 AND S.RMT_SIND = 1 AND S.COD_EMPL = :PFL_E"),
                {{QStringLiteral("PFL_E"), employee}});
            QVERIFY(q.next());
            QCOMPARE(text(d.QryBpSinda, "DtfNmbEmple"), q.value(0).toString());
            QCOMPARE(text(d.QryBpSinda, "DtfApeEmple"), q.value(1).toString());
            // The driver's value is converted first, since the two engines can deliver dates in
            // different forms, and then written the way the field shows it.
            QCOMPARE(text(d.QryBpSinda, "DtfFecInic"),
                     DateTimeToStr(SqlDialect::fromDb(q.value(2), ColType::DateTime).toDateTime()));
            QCOMPARE(text(d.QryBpSinda, "DtfNmbCargo"), q.value(3).toString());
            QCOMPARE(text(d.QryBpSinda, "DtfNmbRegio"), q.value(4).toString());
            QCOMPARE(text(d.QryBpSinda, "DtfNmbDepen"), q.value(5).toString());
            QVERIFY(!q.value(5).toString().isEmpty());
        }

        // The last period is the one that has both national and regional directors.
        d.QryBpSindv.Last();
        for (SClientDataSet *ds : {&d.QryBpSindn, &d.QryBpSinde}) {
            QVERIFY(ds->RecordCount() > 0);
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const double employee = value(*ds, "COD_EMPL").toDouble();
                // The directors show first name and surname in two fields; joined with a space
                // they must equal the full name.
                QCOMPARE(text(*ds, "DtfNmbEmple") + ' ' + text(*ds, "DtfApeEmple"), fullName("1", employee));
                QCOMPARE(text(*ds, "DtfNmbCargo"),
                         scalar(QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                               "RMT_CARG = %1").arg(value(*ds, "RMT_CARG").toInt()))
                             .toString());
            }
        }
        for (d.QryBpSinde.First(); !d.QryBpSinde.Eof(); d.QryBpSinde.Next())
            QCOMPARE(text(d.QryBpSinde, "DtfNmbRegio"),
                     scalar(QStringLiteral("SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                           "RMT_REGI = %1").arg(value(d.QryBpSinde, "RMT_REGI").toInt()))
                         .toString());
    }

    void calculatedFieldsWithoutSourceOrWithQuotes()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);

        // Null sources: empty, and no lookup is sent.
        std::size_t before = rec().requests.size();
        // A new union has no entity or employees yet, so its three calculated fields have nothing
        // to look up.
        d.QryBpSindi.Insert();
        for (const char *f : {"DtfNmbEntid", "DtfNmbEmple", "DtfNmbAutor"})
            QCOMPARE(text(d.QryBpSindi, f), QString());
        d.QryBpSinda.Insert();
        for (const char *f : {"DtfNmbEmple", "DtfApeEmple", "DtfFecInic", "DtfNmbCargo", "DtfNmbRegio", "DtfNmbDepen"})
            QCOMPARE(text(d.QryBpSinda, f), QString());
        QCOMPARE(rec().count("GetRecords", "DtsPTemporal", before), 0);
        d.QryBpSinda.Cancel();

        // An entity type with a quote finds its entity; one made of SQL finds nothing.
        set(d.QryBpSindi, "COD_ENTI", Variant(qint16(5)));
        set(d.QryBpSindi, "TIP_ENTI", Variant("O'K"));
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEntid"), QStringLiteral("Entidad O'Brien"));
        // Reading the field sent the lookup just now, so the last recorded request is that query,
        // with the quote doubled inside the SQL literal.
        QVERIFY(rec().requests.back().text.contains(QStringLiteral("AND TIP_ENTI = 'O''K'")));
        set(d.QryBpSindi, "TIP_ENTI", Variant("'--"));
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEntid"), QString());
        set(d.QryBpSindi, "COD_ENTI", Variant());
        // A type without a code is not enough to name an entity, so the result is empty although
        // TIP_ENTI is still filled.
        QCOMPARE(text(d.QryBpSindi, "DtfNmbEntid"), QString());
        // Goes back to the demo union and reloads its branches, which the section below needs as
        // its parent.
        d.QryBpSindi.Cancel();

        // A section of a tree whose identifier holds a quote.
        QVERIFY(!d.QryBpSindr.IsEmpty());
        d.QryBpSinds.Insert();
        // The new section belongs to the branch that is current, without the test setting it.
        QCOMPARE(value(d.QryBpSinds, "RMT_REGI"), value(d.QryBpSindr, "RMT_REGI"));
        set(d.QryBpSinds, "COD_ARBO", Variant(qint16(1)));
        set(d.QryBpSinds, "IDE_ARBO", Variant("O'"));
        set(d.QryBpSinds, "RMT_NIVE", Variant(1));
        // Tree 1, identifier O' and entry 1 lead to the node added by initTestCase; all three
        // parts are needed for the lookup.
        QCOMPARE(text(d.QryBpSinds, "DtfNmbSecci"), QStringLiteral("Nodo O'Brien"));
        set(d.QryBpSinds, "IDE_ARBO", Variant("  "));
        // An identifier made of blanks names no tree, so the section has no name.
        QCOMPARE(text(d.QryBpSinds, "DtfNmbSecci"), QString());
        d.QryBpSinds.Cancel();
    }

    // A director's position is the one of its own union, though every union
    // numbers its positions from 1.
    void directorsShowThePositionOfTheirOwnUnion()
    {
        TDtmBpSindi &d = dm();
        const double employee = scalar("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1").toDouble();
        // Here the common part also holds company 1 and union 90, so each insert below adds only
        // the columns after those.
        const QString audit = QStringLiteral("'ADMIN', '2024-01-15 08:30:00', 'A', 1, 90, ");
        // Written with a fixed decimal because the default format has six digits: a code such as
        // 12345678 would become 1.23457e+07 and no longer be the same employee.
        const QString empl = QString::number(employee, 'f', 1);
        exec(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                            "COD_ENTI) VALUES (") + audit + QStringLiteral("'SIN', 1)"));
        // Position 1 again, as in the demo union, but with another name, so a lookup that left out
        // the union could show the wrong one.
        exec(QStringLiteral("INSERT INTO BP_SINDC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_CARG, "
                            "NOM_CARG) VALUES (") + audit + QStringLiteral("1, 'Coordinador')"));
        exec(QStringLiteral("INSERT INTO BP_SINDR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, "
                            "NOM_REGI) VALUES (") + audit + QStringLiteral("1, 'Regional Unica')"));
        exec(QStringLiteral("INSERT INTO BP_SINDV (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_VIGE, "
                            "FEC_INIC, FEC_FINA, EST_VIGE) VALUES (") + audit + QStringLiteral("1, '2024-01-01', '2025-12-31', 'A')"));
        exec(QStringLiteral("INSERT INTO BP_SINDN (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_VIGE, COD_EMPL, "
                            "RMT_CARG, MAN_FUER, FEC_NOMB, RES_NOMB, FEC_POSE, RES_POSE) VALUES (") + audit
             + QStringLiteral("1, %1, 1, 'S', '2024-01-02', 'Acta 1', '2024-01-03', 'Res. 1')").arg(empl));
        exec(QStringLiteral("INSERT INTO BP_SINDE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_VIGE, RMT_REGI, "
                            "COD_EMPL, RMT_CARG, MAN_FUER) VALUES (") + audit + QStringLiteral("1, 1, %1, 1, 'S')").arg(empl));

        openCompany(1);
        // The rows were stored before the query was opened, so union 90 is in the dataset, and
        // moving to it loads its own period and directors.
        QVERIFY(d.QryBpSindi.Locate("RMT_SIND", Variant(90)));
        QCOMPARE(value(d.QryBpSindv, "RMT_VIGE").toInt(), 1);
        QCOMPARE(text(d.QryBpSindn, "DtfNmbCargo"), QStringLiteral("Coordinador"));
        QCOMPARE(text(d.QryBpSinde, "DtfNmbCargo"), QStringLiteral("Coordinador"));
        // The demo union's position 1 is still its own.
        QVERIFY(d.QryBpSindi.Locate("RMT_SIND", Variant(1)));
        QCOMPARE(text(d.QryBpSindn, "DtfNmbCargo"), QStringLiteral("Presidente"));

        // Closed before its rows are removed behind the module's back.
        d.QryBpSindi.Close();
        // Children are deleted before the rows they refer to. Union 90 must not stay: new unions
        // take the highest number plus one, and the next would be 91.
        for (const char *t : {"BP_SINDN", "BP_SINDE", "BP_SINDV", "BP_SINDR", "BP_SINDC", "BP_SINDI"})
            exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = 90").arg(QLatin1String(t)));
    }

    // The server refuses to delete a position or a branch that others use;
    // the user is told who uses it, and the row comes back.
    void deletingAPositionOrBranchInUseIsRefused_data()
    {
        // `start` is the beginning of the refusal up to the first number that is not fixed, and
        // `parts` are pieces that must occur in the message. The counts between them are left
        // unchecked.
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("position held by directors")
            << "QryBpSindc" << "RMT_CARG" << 1 << "BP_SINDC"
            << "No se puede eliminar el cargo 1 \"Presidente\": lo usan 2 directivos nacionales de las vigencias 1 y 2, y "
            << QStringList{"directivos regionales de la vigencia 2.",
                           "Asigne otro cargo a esos directivos o elimínelos, y vuelva a eliminar el cargo."};
        QTest::newRow("branch of associates and directors")
            << "QryBpSindr" << "RMT_REGI" << 1 << "BP_SINDR"
            << "No se puede eliminar la regional 1 \"Seccional Bogotá\": la usan "
            << QStringList{"asociados y ", "directivos regionales de la vigencia 2.",
                           "Asigne otra regional a esos asociados y directivos o elimínelos, y vuelva a eliminar la "
                           "regional."};
    }
    void deletingAPositionOrBranchInUseIsRefused()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, key);
        QFETCH(int, number);
        QFETCH(QString, table);
        QFETCH(QString, start);
        QFETCH(QStringList, parts);
        TDtmBpSindi &d = dm();
        openCompany(1);
        SClientDataSet &ds = dataset == QLatin1String("QryBpSindc") ? d.QryBpSindc : d.QryBpSindr;
        // The rows on screen and the rows in the table are counted separately, since both must be
        // unchanged after the refusal.
        const int rows = ds.RecordCount();
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = 1").arg(table));
        QVERIFY(ds.Locate(key, Variant(number)));
        // The deletion is sent at once. The refusal arrives through the reconcile dialog and not
        // as an exception, and the raCancel answer gives up the deletion.
        ds.Delete();

        QCOMPARE(int(m_reconcile->asked.size()), 1);
        const QString message = m_reconcile->asked[0].message;
        QVERIFY2(message.startsWith(start), qPrintable(message));
        for (const QString &part : parts)
            QVERIFY2(message.contains(part), qPrintable(message));
        QCOMPARE(m_reconcile->asked[0].kind, TUpdateKind::ukDelete);
        QCOMPARE(ds.RecordCount(), rows);
        // The same position or branch is back, not just the same number of rows.
        QVERIFY(ds.Locate(key, Variant(number)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND RMT_SIND = 1").arg(table)), stored);
        if (table == QLatin1String("BP_SINDR"))   // its sections are kept too
            QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDS WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI = 1"), 1);
    }

    void associateOfAnEmployeeThatDoesNotExistIsRefused()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        const int rows = d.QryBpSinda.RecordCount();
        d.QryBpSinda.Insert();
        set(d.QryBpSinda, "RMT_REGI", Variant(1));
        set(d.QryBpSinda, "COD_EMPL", Variant(999.0));
        set(d.QryBpSinda, "NRO_CONT", Variant("1"));
        // No employee 999 exists, so the server refuses the row; answered with raCancel, the new
        // row is dropped and the dataset has as many rows as before.
        d.QryBpSinda.Post();

        QCOMPARE(int(m_reconcile->asked.size()), 1);
        QCOMPARE(m_reconcile->asked[0].message,
                 QStringLiteral("Código Empleado: no existe el empleado 999 en la empresa. Escoja uno de la lista."));
        QCOMPARE(d.QryBpSinda.RecordCount(), rows);
        QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDA WHERE COD_EMPL = 999"), 0);
    }

    void periodEndingBeforeItStartsIsRefused()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        const std::size_t before = rec().requests.size();
        // The message writes dates with the day first: 01/06/2024 is 1 June, so an end on 1
        // January comes before it.
        const QString refused = QStringLiteral("La Fecha Final de la vigencia (01/01/2024) es anterior a su Fecha "
                                               "Inicial (01/06/2024): corrija una de las dos fechas.");
        // Turns the outcome of a Post into text: the error's message, or an empty string when the
        // row was accepted. Other kinds of exception are not caught and fail the test.
        auto post = [&d] {
            try {
                d.QryBpSindv.Post();
            } catch (const EDatabaseError &e) {
                return e.message();
            }
            return QString();
        };
        d.QryBpSindv.Insert();
        set(d.QryBpSindv, "FEC_INIC", Variant(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        set(d.QryBpSindv, "FEC_FINA", Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        QCOMPARE(post(), refused);
        QCOMPARE(d.QryBpSindv.State(), dsInsert);   // left for the user to correct
        d.QryBpSindv.Cancel();

        d.QryBpSindv.First();
        // The same rule has to hold when an existing period is changed.
        d.QryBpSindv.Edit();
        set(d.QryBpSindv, "FEC_INIC", Variant(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        set(d.QryBpSindv, "FEC_FINA", Variant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        QCOMPARE(post(), refused);
        d.QryBpSindv.Cancel();
        // Both attempts were stopped in the module, before anything was sent to the server.
        QCOMPARE(rec().count("ApplyUpdates", QString(), before), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM BP_SINDV WHERE FEC_FINA < FEC_INIC"), 0);

        // A period of one day is a period.
        d.QryBpSindv.Insert();
        set(d.QryBpSindv, "FEC_INIC", Variant(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        set(d.QryBpSindv, "FEC_FINA", Variant(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        // Start and end on the same day are accepted: only an end earlier than the start is
        // refused.
        QCOMPARE(post(), QString());
        const int number = value(d.QryBpSindv, "RMT_VIGE").toInt();
        // Removed again because later tests take the last period for the demo union's period 2.
        d.QryBpSindv.Delete();
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BP_SINDV WHERE RMT_SIND = 1 AND RMT_VIGE = %1").arg(number)), 0);
    }

    // A row the server refused to create, put back in editing for the user
    // to correct, is still a new row ("A") when it is sent again.
    void rowCorrectedAfterARefusedInsertIsStampedAsNew()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        d.QryBpSindv.Last();
        const int period = value(d.QryBpSindv, "RMT_VIGE").toInt();
        // An employee who is not a director in any period of this union, so the new row clashes
        // with none and the query at the end finds just this one.
        const double employee =
            scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL NOT IN (SELECT "
                                  "COD_EMPL FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 1)")).toDouble();
        // With raSkip the refused row stays for correction; the usual raCancel would drop it.
        m_reconcile->answer = raSkip;
        // An edit, then a new director without the dates the table requires.
        d.QryBpSindn.First();
        // The cancelled edit makes "M" the latest stamp before the insert, so the checks below
        // would notice if it were carried over to the new row.
        d.QryBpSindn.Edit();
        QCOMPARE(text(d.QryBpSindn, "ACT_ESTA"), QStringLiteral("M"));
        d.QryBpSindn.Cancel();
        d.QryBpSindn.Insert();
        set(d.QryBpSindn, "COD_EMPL", Variant(employee));
        set(d.QryBpSindn, "RMT_CARG", Variant(qint16(2)));
        d.QryBpSindn.Post();
        QCOMPARE(int(m_reconcile->asked.size()), 1);
        QCOMPARE(m_reconcile->asked[0].kind, TUpdateKind::ukInsert);
        // The dataset is in edit state, as for a stored row, although the server has no such row.
        // The stamp must follow the row's origin and not the dataset's state.
        QCOMPARE(d.QryBpSindn.State(), dsEdit);
        QCOMPARE(text(d.QryBpSindn, "ACT_ESTA"), QStringLiteral("A"));

        set(d.QryBpSindn, "FEC_NOMB", Variant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))));
        set(d.QryBpSindn, "RES_NOMB", Variant("Acta 9"));
        set(d.QryBpSindn, "FEC_POSE", Variant(QDateTime(QDate(2024, 2, 2), QTime(0, 0))));
        set(d.QryBpSindn, "RES_POSE", Variant("Res. 9"));
        d.QryBpSindn.Post();
        // Still one question: the corrected row was accepted on the second try.
        QCOMPARE(int(m_reconcile->asked.size()), 1);
        // Starts at FROM, so the same text serves to read the stamp and, after the deletion, to
        // count the rows.
        const QString key = QStringLiteral(" FROM BP_SINDN WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_VIGE = %1 AND "
                                           "RMT_CARG = 2 AND COD_EMPL = :PFL_E").arg(period);
        const ServerSql::Params params{{QStringLiteral("PFL_E"), employee}};
        QCOMPARE(scalar("SELECT ACT_ESTA" + key, params).toString(), QStringLiteral("A"));

        // Leaves the period with the directors it had, for the tests that follow.
        d.QryBpSindn.Delete();
        QCOMPARE(scalar("SELECT COUNT(*)" + key, params).toInt(), 0);
    }

    // A detail over the server's row limit is named in the error, which is
    // not the opened union query's own database error.
    void detailOverTheRowLimitIsNamed()
    {
        ServerLimits limits;
        limits.maxRowsPerPacket = 10;   // the demo union has 25 associates
        // A second server on the same database, so that the low limit does not touch the shared
        // one. It needs a login of its own.
        AppServerCore limited(connect(), limits);
        VariantArray args{Variant(VariantArray{QStringLiteral("login"), QStringLiteral("ADMIN"),
                                               DemoData::demoPassword(), QStringLiteral("D"), 1,
                                               QString::fromLatin1(DemoData::kModule),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")}),
                          Variant(), Variant()};
        QCOMPARE(limited.Call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
        // Declared before the module, so it is destroyed after it.
        TDirectServer remote(&limited);
        TDtmBpSindi d;
        d.SetRemoteServer(&remote);
        d.SetCodUsua(QStringLiteral("ADMIN"));
        // Set directly because openCompany works on the fixture's module; the tag is already 1
        // from init.
        d.QryBpSindi.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 ORDER BY RMT_SIND"));
        QString message;
        bool databaseError = false;
        try {
            // The union query fits into ten rows, so it opens; the error comes from loading the
            // associates, the first detail with more than ten.
            d.QryBpSindi.Open();
        } catch (const Exception &e) {
            message = e.message();
            // Opening a dataset may fail with EDatabaseError, which would be taken for an error of
            // the union query itself; the cast tells the two apart.
            databaseError = dynamic_cast<const EDatabaseError *>(&e) != nullptr;
        }
        QVERIFY2(message.startsWith(QLatin1String("QryBpSinda (DtsPBpSinda): ")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("10")), qPrintable(message));
        QVERIFY(!message.contains(QLatin1String("BP_SINDI")));
        QVERIFY(!databaseError);
    }

    // --- flags and the regional assignment ----------------------------------------

    void flagsThroughTheModulesFields()
    {
        TDtmBpSindi &d = dm();
        openCompany(1);
        d.QryBpSinda.First();
        // The field stores a letter and shows a word; DisplayText gives the word and text() the
        // stored letter.
        QCOMPARE(d.QryBpSinda.FieldByName("EST_VIGE").DisplayText(), QStringLiteral("Activo"));
        QCOMPARE(d.QryBpSinda.FieldByName("MAN_FUEF").DisplayText(), QStringLiteral("Si"));   // a founder
        d.QryBpSinda.Edit();
        // Words are taken in lower case as well.
        d.QryBpSinda.FieldByName("MAN_FUEF").SetText(QStringLiteral("no"));
        QCOMPARE(text(d.QryBpSinda, "MAN_FUEF"), QStringLiteral("N"));
        try {
            // A text that is no known word raises an error naming the field, instead of storing
            // the letter typed.
            d.QryBpSinda.FieldByName("MAN_FUEF").SetText(QStringLiteral("x"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Valor del Campo Fuero Fundador No Válido"));
        }
        d.QryBpSinda.FieldByName("EST_VIGE").SetText(QStringLiteral("Inactivo"));
        QCOMPARE(text(d.QryBpSinda, "EST_VIGE"), QStringLiteral("I"));
        d.QryBpSinda.Cancel();
        // No move has been made in the periods, so this is the first one, which is no longer
        // active; the last one is used below for its regional directors.
        QCOMPARE(d.QryBpSindv.FieldByName("EST_VIGE").DisplayText(), QStringLiteral("Inactivo"));
        QCOMPARE(d.QryBpSindn.FieldByName("MAN_FUER").DisplayText(), QStringLiteral("Si"));
        // Regional directors show and take the words of their pick list too.
        d.QryBpSindv.Last();
        TDataSet &e = d.QryBpSinde;
        QCOMPARE(e.FieldByName("MAN_FUER").DisplayText(), QStringLiteral("Si"));
        // The key is taken from the row before it is edited, so both rounds of the loop check the
        // same stored row.
        const QString key = QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_VIGE = 2 AND RMT_REGI = %1 "
                                           "AND COD_EMPL = :PFL_E AND RMT_CARG = %2")
                                .arg(value(e, "RMT_REGI").toInt())
                                .arg(value(e, "RMT_CARG").toInt());
        const ServerSql::Params employee{{QStringLiteral("PFL_E"), value(e, "COD_EMPL").toDouble()}};
        // "No" comes first and "Si" last, so the row ends with the value it had at the start.
        for (const char *word : {"No", "Si"}) {
            e.Edit();
            e.FieldByName("MAN_FUER").SetText(QString::fromLatin1(word));
            e.Post();
            QVERIFY(m_reconcile->asked.empty());
            QCOMPARE(e.FieldByName("MAN_FUER").DisplayText(), QString::fromLatin1(word));
            // The stored letter is the word's first one: "No" is kept as N and "Si" as S.
            QCOMPARE(scalar("SELECT MAN_FUER FROM BP_SINDE" + key, employee).toString(), QString(QLatin1Char(word[0])));
        }
    }

    void regionalAssignmentFromTheContract_data()
    {
        QTest::addColumn<int>("region");     // COD_NIV2 of the contract; 0: a contract that does not exist
        QTest::addColumn<int>("branch");     // expected RMT_REGI; 3 is the value entered by hand
        // The branch found through the contract replaces the entered one: 3 goes in and 1 comes
        // out.
        QTest::newRow("region with a branch") << 10 << 1;
        QTest::newRow("another region with a branch") << 30 << 3;
        // No branch covers region 50, so the entered 3 stays, although the contract itself is
        // found.
        QTest::newRow("region without a branch keeps the branch") << 50 << 3;
        QTest::newRow("unknown contract") << 0 << 3;
    }
    void regionalAssignmentFromTheContract()
    {
        QFETCH(int, region);
        QFETCH(int, branch);
        TDtmBpSindi &d = dm();
        openCompany(1);
        double employee = 1;
        // Employee 1 with contract 999 stands for a contract that does not exist; the values are
        // replaced below when the row names a region.
        QString contract = QStringLiteral("999");
        QVariant node;
        if (region) {
            QSqlQuery q = ServerSql::run(
                m_check, QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_NIV2 = %1 "
                                        "ORDER BY COD_EMPL DESC").arg(region));
            QVERIFY(q.next());
            employee = q.value(0).toDouble();
            contract = q.value(1).toString();
            // The expected entry is the region's place at level 2 of tree OR; its RMT_ANIV is what
            // the associate should receive as RMT_NIVE.
            node = scalar(QStringLiteral("SELECT RMT_ANIV FROM GN_ANIVE WHERE COD_EMPR = 1 AND COD_ARBO = 1 AND "
                                         "IDE_ARBO = 'OR' AND NUM_NIVE = 2 AND COD_NIVE = %1").arg(region));
            QVERIFY(node.isValid());
        }
        // The order of the three fields matters: the branch is entered first and the contract
        // last, because setting the contract starts the assignment. A branch set afterwards would
        // overwrite the one it found.
        d.QryBpSinda.Insert();
        set(d.QryBpSinda, "RMT_REGI", Variant(3));
        set(d.QryBpSinda, "COD_EMPL", Variant(employee));
        QCOMPARE(text(d.QryBpSinda, "COD_ARBO"), QString());   // no contract yet: nothing looked up
        set(d.QryBpSinda, "NRO_CONT", Variant(contract));
        QCOMPARE(value(d.QryBpSinda, "RMT_REGI").toInt(), branch);
        // The tree and the node come from the contract even when no branch was found, as for
        // region 50; only an unknown contract leaves them empty.
        if (region) {
            QCOMPARE(value(d.QryBpSinda, "COD_ARBO").toInt(), 1);
            QCOMPARE(text(d.QryBpSinda, "IDE_ARBO"), QStringLiteral("OR"));
            QCOMPARE(value(d.QryBpSinda, "RMT_NIVE").toInt(), node.toInt());
        } else {
            QVERIFY(value(d.QryBpSinda, "RMT_NIVE").isNull());
        }
        // The associate is not posted, so each row of the table starts from the same stored
        // associates.
        d.QryBpSinda.Cancel();
    }
};
