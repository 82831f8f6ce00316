// Applying 1 % edits of a table of 10,000 and 100,000 rows (1,000,000 with
// ZELTA_BENCH_LARGE=1): the server core's ApplyUpdates of a delta against
// QSqlTableModel's submitAll (OnManualSubmit) and against a prepared UPDATE
// by key in one transaction, on the same table of the same database. Also
// opening and scrolling the rows: a client dataset over the server core,
// read to its end, against QSqlTableModel's select and fetch of every row
// and against the engine's own C library (libpq, sqlite3) reading every
// value, and GetRecords alone against a plain QSqlQuery. SQLite always; PostgreSQL as well when PGHOST is set (a
// database of its own is created and dropped). Each figure is the median of
// five runs; the ratios are printed after the table.

#include "bench/MedianReporter.h"
#include "data/DBClient.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <QSqlDriver>
#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr int kFirst = 1000; // RMT_REGI of the first benchmark row
const QString kWhere = QStringLiteral("COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI >= 1000");

struct Setup {
    Engine engine = Engine::Sqlite;
    int rows = 0;
    std::unique_ptr<AppServerCore> core;
    QSqlDatabase raw;
    DataPacket packet; // the rows as the client holds them
    int round = 0;
};

QTemporaryDir *g_root = nullptr;
std::map<std::string, Setup> g_setups;
QStringList g_pgDatabases;
QString g_pgAdminUrl, g_pgBase;

QSqlDatabase open(Engine engine, const QString &name)
{
    if (engine == Engine::Sqlite)
        return Database::openEmbedded(g_root->filePath(name + QStringLiteral(".db")));
    QSqlDatabase db = Database::openPostgres(g_pgBase + name);
    Database::ensureDemoDatabase(db);
    return db;
}

void fill(QSqlDatabase &db, Engine engine, int rows)
{
    const QString columns = QStringLiteral("ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, RMT_REGI, NOM_REGI");
    const QString sql = engine == Engine::Sqlite
                            ? QStringLiteral("INSERT INTO BP_SINDR (%1) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                             "SELECT i + 1 FROM n WHERE i < %2) SELECT 'ADMIN', '2024-05-02', 'A', 1, "
                                             "1, %3 + i, 'REGIONAL ' || i FROM n")
                                  .arg(columns).arg(rows - 1).arg(kFirst)
                            : QStringLiteral("INSERT INTO BP_SINDR (%1) SELECT 'ADMIN', '2024-05-02', 'A', 1, 1, "
                                             "%3 + i, 'REGIONAL ' || i FROM generate_series(0, %2) i")
                                  .arg(columns).arg(rows - 1).arg(kFirst);
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("cannot fill the table: %s", qPrintable(q.lastError().text()));
    if (engine == Engine::Postgres)
        q.exec(QStringLiteral("ANALYZE BP_SINDR"));
}

void login(IAppServer &server)
{
    VariantArray request{QStringLiteral("bench"), QStringLiteral("ADMIN"), DemoData::demoPassword(), QStringLiteral("D"), 1,
                         QStringLiteral("ZAzOredo"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        qFatal("login refused: %s", qPrintable(args[2].toString()));
}

DataPacket readAll(Setup &s)
{
    return s.core->GetRecords(QStringLiteral("DtsPTemporal"),
                              QStringLiteral("SELECT * FROM BP_SINDR WHERE %1 ORDER BY RMT_REGI").arg(kWhere), {});
}

void prepare(Engine engine, int rows)
{
    const std::string label = std::string(engine == Engine::Sqlite ? "sqlite" : "pg") + "/" + std::to_string(rows);
    const QString name = QStringLiteral("zbench_apply_%1_%2_%3")
                             .arg(engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg"))
                             .arg(rows)
                             .arg(QCoreApplication::applicationPid());
    if (engine == Engine::Postgres) {
        QSqlDatabase admin = Database::openPostgres(g_pgAdminUrl);
        QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        Database::close(admin);
        g_pgDatabases << name;
    }
    Setup s;
    s.engine = engine;
    s.rows = rows;
    {
        QSqlDatabase db = open(engine, name);
        fill(db, engine, rows);
        Database::close(db);
    }
    ServerLimits limits;
    limits.maxDeltaRows = 0;
    limits.maxRowsPerPacket = 0;
    s.core = std::make_unique<AppServerCore>(open(engine, name), limits);
    login(*s.core);
    s.raw = open(engine, name);
    s.packet = readAll(s);
    if (int(s.packet.rows.size()) != rows)
        qFatal("read %d rows of %d", int(s.packet.rows.size()), rows);
    g_setups.emplace(label, std::move(s));
}

int editedRows(const Setup &s) { return s.rows / 100; }

QString newName(const Setup &s, int i) { return QStringLiteral("EDITADA %1 %2").arg(s.round).arg(i); }

void BM_ApplyUpdates(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    const std::size_t name = std::size_t(s.packet.indexOf(QStringLiteral("NOM_REGI")));
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Delta d;
        d.fields = s.packet.fields;
        for (int i = 0; i < editedRows(s); ++i) {
            Row &r = s.packet.rows[std::size_t(i) * 100];
            DeltaRow row{TUpdateKind::ukModify, r, r};
            row.current[name] = newName(s, i);
            d.rows.push_back(std::move(row));
        }
        state.ResumeTiming();
        const ReconcileErrors errors = s.core->ApplyUpdates(QStringLiteral("DtsPTemporal"),
                                                             QStringLiteral("SELECT * FROM BP_SINDR"), d, 0);
        state.PauseTiming();
        if (!errors.empty())
            state.SkipWithError(qPrintable(errors.front().message));
        for (int i = 0; i < editedRows(s); ++i)
            s.packet.rows[std::size_t(i) * 100] = d.rows[std::size_t(i)].current;
        state.ResumeTiming();
    }
}

void BM_TableModelSubmit(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        QSqlTableModel model(nullptr, s.raw);
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        model.setTable(s.engine == Engine::Postgres ? QStringLiteral("bp_sindr") : QStringLiteral("BP_SINDR"));
        model.setFilter(kWhere);
        model.setSort(model.fieldIndex(s.engine == Engine::Postgres ? QStringLiteral("rmt_regi")
                                                                    : QStringLiteral("RMT_REGI")),
                      Qt::AscendingOrder);
        model.select();
        while (model.canFetchMore())
            model.fetchMore();
        const int column = model.fieldIndex(s.engine == Engine::Postgres ? QStringLiteral("nom_regi")
                                                                         : QStringLiteral("NOM_REGI"));
        for (int i = 0; i < editedRows(s); ++i)
            model.setData(model.index(i * 100, column), newName(s, i));
        state.ResumeTiming();
        if (!model.submitAll())
            state.SkipWithError(qPrintable(model.lastError().text()));
    }
}

void BM_RawPreparedUpdate(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    for (auto _ : state) {
        ++s.round;
        s.raw.transaction();
        QSqlQuery q(s.raw);
        q.prepare(QStringLiteral("UPDATE BP_SINDR SET NOM_REGI = ? WHERE COD_EMPR = ? AND RMT_SIND = ? AND RMT_REGI = ?"));
        for (int i = 0; i < editedRows(s); ++i) {
            q.bindValue(0, newName(s, i));
            q.bindValue(1, 1);
            q.bindValue(2, 1);
            q.bindValue(3, kFirst + i * 100);
            if (!q.exec())
                state.SkipWithError(qPrintable(q.lastError().text()));
        }
        s.raw.commit();
    }
}

void BM_GetRecords(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(s).rows.size());
}

void BM_RawRead(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    for (auto _ : state) {
        QSqlQuery q(s.raw);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM BP_SINDR WHERE %1 ORDER BY RMT_REGI").arg(kWhere));
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
}

QString readSql() { return QStringLiteral("SELECT * FROM BP_SINDR WHERE %1 ORDER BY RMT_REGI").arg(kWhere); }

void BM_ClientDataSetOpenScroll(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    TDirectServer remote(s.core.get());
    for (auto _ : state) {
        TClientDataSet ds;
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetCommandText(readSql());
        ds.Open();
        int rows = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            for (int c = 0; c < ds.FieldCount(); ++c)
                benchmark::DoNotOptimize(ds.Field(c).Value());
            ++rows;
        }
        if (rows != s.rows)
            state.SkipWithError("wrong row count");
    }
}

void BM_TableModelOpenScroll(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    for (auto _ : state) {
        QSqlTableModel model(nullptr, s.raw);
        model.setTable(s.engine == Engine::Postgres ? QStringLiteral("bp_sindr") : QStringLiteral("BP_SINDR"));
        model.setFilter(kWhere);
        model.select();
        while (model.canFetchMore())
            model.fetchMore();
        const int columns = model.columnCount();
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        if (model.rowCount() != s.rows)
            state.SkipWithError("wrong row count");
    }
}

// The engine's C library on the same connection, every value read as the
// library gives it.
void BM_CLibraryRead(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    const QVariant handle = s.raw.driver()->handle();
    const QByteArray sql = readSql().toUtf8();
    for (auto _ : state) {
        int rows = 0;
        if (s.engine == Engine::Postgres) {
            PGconn *c = *static_cast<PGconn *const *>(handle.constData());
            PGresult *r = PQexecParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            rows = PQntuples(r);
            const int columns = PQnfields(r);
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j)
                    benchmark::DoNotOptimize(PQgetvalue(r, i, j));
            PQclear(r);
        } else {
            sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int j = 0; j < columns; ++j)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, j));
                ++rows;
            }
            sqlite3_finalize(st);
        }
        if (rows != s.rows)
            state.SkipWithError("wrong row count");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    g_root = &root;
    qputenv("ZELTA_ROOT", root.path().toUtf8());
    QList<int> sizes{10000, 100000};
    if (qEnvironmentVariable("ZELTA_BENCH_LARGE") == QLatin1String("1"))
        sizes << 1000000;
    // ZELTA_BENCH_SIZES=100000 (a comma-separated list) measures those sizes only.
    if (const QString only = qEnvironmentVariable("ZELTA_BENCH_SIZES"); !only.isEmpty()) {
        sizes.clear();
        for (const QString &n : only.split(QLatin1Char(',')))
            sizes << n.toInt();
    }
    // ZELTA_BENCH_ENGINES=pg or sqlite measures one engine only.
    const QString onlyEngine = qEnvironmentVariable("ZELTA_BENCH_ENGINES");
    QList<Engine> engines;
    if (onlyEngine.isEmpty() || onlyEngine.contains(QLatin1String("sqlite")))
        engines << Engine::Sqlite;
    if (!qEnvironmentVariable("PGHOST").isEmpty() && (onlyEngine.isEmpty() || onlyEngine.contains(QLatin1String("pg")))) {
        engines << Engine::Postgres;
        g_pgBase = QStringLiteral("postgresql://%1@%2:%3/")
                       .arg(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), qEnvironmentVariable("PGHOST"),
                            qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
        g_pgAdminUrl = g_pgBase + qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
    }
    for (Engine e : engines)
        for (int n : sizes)
            prepare(e, n);

    using Bench = void (*)(benchmark::State &, const std::string &);
    const std::pair<const char *, Bench> benches[] = {
        {"ApplyUpdates", BM_ApplyUpdates}, {"TableModelSubmit", BM_TableModelSubmit},
        {"RawPreparedUpdate", BM_RawPreparedUpdate}, {"GetRecords", BM_GetRecords}, {"RawRead", BM_RawRead},
        {"ClientDataSetOpenScroll", BM_ClientDataSetOpenScroll}, {"TableModelOpenScroll", BM_TableModelOpenScroll},
        {"CLibraryRead", BM_CLibraryRead}};
    for (const auto &[label, setup] : g_setups)
        for (const auto &[name, fn] : benches) {
            const std::string l = label;
            const Bench f = fn;
            benchmark::RegisterBenchmark((std::string(name) + "/" + l).c_str(), [l, f](benchmark::State &s) { f(s, l); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const std::string &a, const std::string &b) {
        const auto x = reporter.seconds.find(a), y = reporter.seconds.find(b);
        return x != reporter.seconds.end() && y != reporter.seconds.end() && y->second > 0 ? x->second / y->second : -1.0;
    };
    for (const auto &[label, setup] : g_setups) {
        std::printf("%s: open+scroll / QSqlTableModel %.2fx (target: at most 1.2x), / C library %.2fx (target: at "
                    "most 2x)\n",
                    label.c_str(), ratio("ClientDataSetOpenScroll/" + label, "TableModelOpenScroll/" + label),
                    ratio("ClientDataSetOpenScroll/" + label, "CLibraryRead/" + label));
        std::printf("%s: apply of 1 %% edits / QSqlTableModel submitAll %.2fx (target: at most 1.5x), "
                    "/ prepared UPDATE %.2fx; GetRecords / plain query %.2fx\n",
                    label.c_str(), ratio("ApplyUpdates/" + label, "TableModelSubmit/" + label),
                    ratio("ApplyUpdates/" + label, "RawPreparedUpdate/" + label),
                    ratio("GetRecords/" + label, "RawRead/" + label));
    }

    g_setups.clear();
    if (!g_pgDatabases.isEmpty()) {
        QSqlDatabase admin = Database::openPostgres(g_pgAdminUrl);
        for (const QString &name : g_pgDatabases) {
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1_public_sesion").arg(name));
        }
        Database::close(admin);
    }
    return 0;
}
