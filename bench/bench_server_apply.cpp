// The product against its peers on the same table of the same database, for
// 10,000 and 100,000 rows (1,000,000 with ZELTA_BENCH_LARGE=1): a client
// dataset over the server core against QSqlTableModel (OnManualSubmit) and
// against the engine's own C library (libpq, sqlite3), each doing the same
// work:
//   Open        the rows fetched (dataset Open; model select and fetch of
//               every row)
//   Scroll      every value of every row read once (the dataset's fields; the
//               model's data())
//   OpenScroll  both in one (the C library: its query, every value read)
//   Edit        1 % of the rows given a new name (Edit/Post; setData)
//   Apply       those edits written in one transaction (ApplyUpdates;
//               submitAll; the C library: a prepared UPDATE by key per row)
// SQLite always; PostgreSQL as well when PGHOST is set (a database of its own
// is created and dropped). ZELTA_BENCH_ENGINES=pg or sqlite and
// ZELTA_BENCH_SIZES=10000,100000 pick some; ZELTA_BENCH_REPS the runs of each
// figure (default 5). Each figure is the median of its runs in this process;
// the ratios are printed after the table.

#include "bench/MedianReporter.h"
#include "bench/RegionalTable.h"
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

using RegionalTable::kFirst;
// Shared by readSql and the model's filter, so the dataset, the model and the C library read the
// same rows. It must match exactly the rows created for a size; prepare and the row checks stop or
// fail a run otherwise.
const QString kWhere = QStringLiteral("COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI >= 1000");

// What the benchmarks of one engine and size share. Edits that were applied stay in its database
// from one benchmark to the next.
struct Setup {
    Engine engine = Engine::Sqlite;
    int rows = 0;
    // The dataset's way to the database; it holds a connection of its own.
    std::unique_ptr<AppServerCore> core;
    // A second connection to the same database, used by both QSqlTableModel and the C library.
    QSqlDatabase raw;
    DataPacket packet; // the rows as the client holds them
    // Raised before each editing pass and built into the new names, so a pass never writes the
    // values already stored by the one before.
    int round = 0;
};

// Points at a local of main, which outlives the benchmarks.
RegionalTable::Databases *g_databases = nullptr;
// A map keeps its elements at fixed addresses, which the registered benchmarks rely on when they
// hold a pointer to a Setup.
std::map<std::string, Setup> g_setups;

// Reads the rows straight from the core, without a client dataset.
DataPacket readAll(Setup &s)
{
    return s.core->GetRecords(QStringLiteral("DtsPTemporal"),
                              QStringLiteral("SELECT * FROM BP_SINDR WHERE %1 ORDER BY RMT_REGI").arg(kWhere), {});
}

// Creates the database for one engine and size, opens both connections, logs in and proves that
// the rows can be read, before anything is timed. The result is stored under a label such as
// "pg/10000", which ends up in the benchmark names.
void prepare(Engine engine, int rows)
{
    const std::string label = std::string(engine == Engine::Sqlite ? "sqlite" : "pg") + "/" + std::to_string(rows);
    // The process id keeps runs going on at the same time apart.
    const QString name = QStringLiteral("zbench_apply_%1_%2_%3")
                             .arg(engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg"))
                             .arg(rows)
                             .arg(QCoreApplication::applicationPid());
    g_databases->create(engine, name, rows);
    Setup s;
    s.engine = engine;
    s.rows = rows;
    ServerLimits limits;
    // Neither limit may cut in: a read has to bring up to 1,000,000 rows in one packet, and an
    // apply sends up to 10,000 changed rows at once.
    limits.maxDeltaRows = 0;
    limits.maxRowsPerPacket = 0;
    s.core = std::make_unique<AppServerCore>(g_databases->open(engine, name), limits);
    // The session must exist before readAll asks the core for rows.
    RegionalTable::login(*s.core);
    s.raw = g_databases->open(engine, name);
    s.packet = readAll(s);
    // Ends the process, since times taken on a wrong number of rows could not be compared.
    if (int(s.packet.rows.size()) != rows)
        qFatal("read %d rows of %d", int(s.packet.rows.size()), rows);
    g_setups.emplace(label, std::move(s));
}

// 10,000 rows give 100 edits and 100,000 give 1,000. The integer division matches the step of 100
// rows used by both edit functions and the C library's keys.
int editedRows(const Setup &s) { return s.rows / 100; }

// In round 3 the edit with i = 7 writes "EDITADA 3 7".
QString newName(const Setup &s, int i) { return QStringLiteral("EDITADA %1 %2").arg(s.round).arg(i); }

// Ordering by RMT_REGI puts the same row at the same position as in the model, on which editing by
// position depends.
QString readSql() { return QStringLiteral("SELECT * FROM BP_SINDR WHERE %1 ORDER BY RMT_REGI").arg(kWhere); }

// PostgreSQL folds unquoted names to lower case when a table is created, while Qt quotes the names
// it is given, so they have to be lower case there.
QString modelName(const Setup &s, const char *name)
{
    return s.engine == Engine::Postgres ? QString::fromLatin1(name).toLower() : QString::fromLatin1(name);
}

// The product: a client dataset over the server core.
struct Dataset {
    // Declared before ds so that it is destroyed after it; the dataset keeps using this connection
    // until then.
    TDirectServer remote;
    TClientDataSet ds;
    // The core is passed as a bare pointer and stays owned by the Setup, which must outlive this
    // object. Nothing is fetched until Open.
    explicit Dataset(Setup &s) : remote(s.core.get())
    {
        ds.SetRemoteServer(&remote);
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetCommandText(readSql());
    }
};

// Walks the cursor from the first record to the end and returns the number of rows visited, which
// the callers compare with the expected size.
int scroll(TClientDataSet &ds)
{
    int rows = 0;
    // The count is taken once and fields are reached by index, so no name lookup is timed.
    const int fields = ds.FieldCount();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (int c = 0; c < fields; ++c)
            benchmark::DoNotOptimize(ds.Field(c).Value());
        ++rows;
    }
    return rows;
}

// Gives every hundredth row a new name. The changes stay in the dataset until ApplyUpdates or
// CancelUpdates.
void edit(Setup &s, TClientDataSet &ds)
{
    // Looked up once before the loop; the field object follows the current record.
    TField &name = ds.FieldByName(QStringLiteral("NOM_REGI"));
    for (int i = 0; i < editedRows(s); ++i) {
        // Record numbers start at 1: i = 0 edits record 1 and i = 3 edits record 301, the same
        // rows as the model's 0 and 300.
        ds.SetRecNo(i * 100 + 1);
        ds.Edit();
        name.SetValue(Variant(newName(s, i)));
        ds.Post();
    }
}

// The peer: QSqlTableModel over the same table, sorted as the dataset's rows.
struct Model {
    QSqlTableModel model;
    explicit Model(Setup &s) : model(nullptr, s.raw)
    {
        // Edits are held in the model until submitAll, as a dataset holds its own until
        // ApplyUpdates.
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        // The table has to be set before fieldIndex is asked for a column, because the column list
        // comes from it.
        model.setTable(modelName(s, "BP_SINDR"));
        model.setFilter(kWhere);
        model.setSort(model.fieldIndex(modelName(s, "RMT_REGI")), Qt::AscendingOrder);
    }
    void open()
    {
        model.select();
        // For drivers that do not report a result's size, such as SQLite's, select loads just the
        // first batch of rows. Without this loop the model would seem to open faster than it does
        // and rowCount would be too small.
        while (model.canFetchMore())
            model.fetchMore();
    }
};

// Reads the values through data() with the default display role. It returns the model's row count,
// which is complete because open fetched everything.
int scroll(QSqlTableModel &model)
{
    const int columns = model.columnCount();
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
    return model.rowCount();
}

// The counterpart of the dataset's edit: the same rows and names, with row numbers starting at 0.
void edit(Setup &s, QSqlTableModel &model)
{
    const int column = model.fieldIndex(modelName(s, "NOM_REGI"));
    for (int i = 0; i < editedRows(s); ++i)
        model.setData(model.index(i * 100, column), newName(s, i));
}

// Timed are building the dataset and Open. The count check and Close run while the clock is
// paused, because the object is destroyed after ResumeTiming and would otherwise charge the
// freeing of its rows to the measurement.
void BM_Open(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        Dataset d(s);
        d.ds.Open();
        state.PauseTiming();
        if (d.ds.RecordCount() != s.rows)
            state.SkipWithError("wrong row count");
        d.ds.Close();
        state.ResumeTiming();
    }
}

// The time includes setTable's lookup of the columns in the constructor. Clearing the model while
// paused keeps the release of the rows out, as Close does for the dataset.
void BM_TableModelOpen(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        Model m(s);
        m.open();
        state.PauseTiming();
        if (m.model.rowCount() != s.rows)
            state.SkipWithError("wrong row count");
        m.model.clear();
        state.ResumeTiming();
    }
}

// Opening is paused, so the fetched rows are already in the client when the clock starts.
void BM_Scroll(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        Dataset d(s);
        d.ds.Open();
        state.ResumeTiming();
        if (scroll(d.ds) != s.rows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        d.ds.Close();
        state.ResumeTiming();
    }
}

void BM_TableModelScroll(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        Model m(s);
        m.open();
        state.ResumeTiming();
        if (scroll(m.model) != s.rows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        m.model.clear();
        state.ResumeTiming();
    }
}

// One uninterrupted timing of fetching and reading, the figure that can be set against the C
// library.
void BM_OpenScroll(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        Dataset d(s);
        d.ds.Open();
        if (scroll(d.ds) != s.rows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        d.ds.Close();
        state.ResumeTiming();
    }
}

void BM_TableModelOpenScroll(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        Model m(s);
        m.open();
        if (scroll(m.model) != s.rows)
            state.SkipWithError("wrong row count");
        state.PauseTiming();
        m.model.clear();
        state.ResumeTiming();
    }
}

// The engine's C library on the same connection: the query, then every
// value read as the library gives it.
void BM_CLibraryOpenScroll(benchmark::State &state, Setup &s)
{
    // Qt's driver lends its native connection inside a QVariant that holds the pointer; the driver
    // stays its owner, so it must not be closed here.
    const QVariant handle = s.raw.driver()->handle();
    const QByteArray sql = readSql().toUtf8();
    for (auto _ : state) {
        int rows = 0;
        if (s.engine == Engine::Postgres) {
            PGconn *c = *static_cast<PGconn *const *>(handle.constData());
            // The last argument, 0, asks for values as text. PQexecParams returns after the
            // complete result has arrived, so the reading loop touches client memory alone.
            PGresult *r = PQexecParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            rows = PQntuples(r);
            const int columns = PQnfields(r);
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    benchmark::DoNotOptimize(PQgetvalue(r, i, j));
                    benchmark::DoNotOptimize(PQgetlength(r, i, j));
                }
            // The result is freed with the clock paused, like Close and clear in the other
            // benchmarks.
            state.PauseTiming();
            PQclear(r);
            state.ResumeTiming();
        } else {
            sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            const int columns = sqlite3_column_count(st);
            // SQLite produces one row per step and keeps no complete result, so rows are counted
            // along the way.
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int j = 0; j < columns; ++j) {
                    // The text is asked for before its length, since sqlite3_column_bytes then
                    // gives the size of that UTF-8 form without a further conversion.
                    benchmark::DoNotOptimize(sqlite3_column_text(st, j));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, j));
                }
                ++rows;
            }
            sqlite3_finalize(st);
        }
        if (rows != s.rows)
            state.SkipWithError("wrong row count");
    }
}

// Timed is the editing alone. CancelUpdates then throws the changes away, so nothing reaches the
// database.
void BM_Edit(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Dataset d(s);
        d.ds.Open();
        state.ResumeTiming();
        edit(s, d.ds);
        state.PauseTiming();
        d.ds.CancelUpdates();
        d.ds.Close();
        state.ResumeTiming();
    }
}

// revertAll drops the pending edits, matching CancelUpdates in BM_Edit.
void BM_TableModelEdit(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Model m(s);
        m.open();
        state.ResumeTiming();
        edit(s, m.model);
        state.PauseTiming();
        m.model.revertAll();
        m.model.clear();
        state.ResumeTiming();
    }
}

// Opening and editing are paused; the clock runs for ApplyUpdates, from the delta to the server's
// answer. The 0 passed in tolerates no errors, and a result other than 0 means rejected rows.
void BM_Apply(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Dataset d(s);
        d.ds.Open();
        edit(s, d.ds);
        state.ResumeTiming();
        if (d.ds.ApplyUpdates(0) != 0)
            state.SkipWithError("the server rejected rows");
        state.PauseTiming();
        d.ds.Close();
        state.ResumeTiming();
    }
}

// On success submitAll also selects the table again, so its time contains more than the writing of
// the edits.
void BM_TableModelApply(benchmark::State &state, Setup &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Model m(s);
        m.open();
        edit(s, m.model);
        state.ResumeTiming();
        if (!m.model.submitAll())
            state.SkipWithError(qPrintable(m.model.lastError().text()));
        state.PauseTiming();
        m.model.clear();
        state.ResumeTiming();
    }
}

// The same UPDATE by key, prepared once, run for each edited row in one
// transaction through the C library.
void BM_CLibraryApply(benchmark::State &state, Setup &s)
{
    const QVariant handle = s.raw.driver()->handle();
    for (auto _ : state) {
        ++s.round;
        // These arrays own the bytes that both libraries are given as pointers, so they must live
        // until the last statement has run.
        std::vector<QByteArray> names, keys;
        state.PauseTiming();
        for (int i = 0; i < editedRows(s); ++i) {
            names.push_back(newName(s, i).toUtf8());
            // The key of the row at position i x 100, which holds as long as RMT_REGI runs from
            // kFirst without gaps. The rows are then the same ones that the two edit functions
            // change.
            keys.push_back(QByteArray::number(kFirst + i * 100));
        }
        state.ResumeTiming();
        bool ok = true;
        if (s.engine == Engine::Postgres) {
            PGconn *c = *static_cast<PGconn *const *>(handle.constData());
            // A PGresult has to be cleared even when its content is not looked at, or it leaks.
            PQclear(PQexec(c, "BEGIN"));
            // No parameter types are given, so the server derives them from the columns; that is
            // why the key can be sent as text.
            PQclear(PQprepare(c, "zbench_update",
                              "UPDATE bp_sindr SET nom_regi = $1 WHERE cod_empr = 1 AND rmt_sind = 1 AND rmt_regi = $2",
                              2, nullptr));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const char *values[] = {names[i].constData(), keys[i].constData()};
                PGresult *r = PQexecPrepared(c, "zbench_update", 2, values, nullptr, nullptr, 0);
                // An UPDATE that finds no row also counts as a successful command, so the number
                // of affected rows is checked as well.
                ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdTuples(r), "1") == 0;
                PQclear(r);
            }
            PQclear(PQexec(c, "COMMIT"));
            // A prepared statement lasts as long as the connection, beyond the transaction.
            // Without this the next pass could not prepare the same name again.
            PQclear(PQexec(c, "DEALLOCATE zbench_update"));
        } else {
            sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "UPDATE BP_SINDR SET NOM_REGI = ? WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND RMT_REGI = ?",
                               -1, &st, nullptr);
            for (std::size_t i = 0; i < names.size(); ++i) {
                // SQLITE_STATIC tells SQLite not to copy the text, which is right because names
                // outlives the statement. Bind positions start at 1.
                sqlite3_bind_text(st, 1, names[i].constData(), int(names[i].size()), SQLITE_STATIC);
                sqlite3_bind_int(st, 2, kFirst + int(i) * 100);
                // Once a row has failed, ok stays false and the remaining rows are no longer
                // executed.
                ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
                // A statement must be reset before it can take new values and run again.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (!ok)
            state.SkipWithError("an update failed");
    }
}

} // namespace

// Chooses sizes and engines from the environment, prepares a database for each pair, runs the
// benchmarks and prints them side by side. Preparation comes first so that the set of Setups is
// complete before pointers to them are handed out.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegionalTable::Databases databases;
    g_databases = &databases;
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
    // The value is searched for the engine's name, so "pg,sqlite" picks both and an empty one sets
    // no limit.
    if (onlyEngine.isEmpty() || onlyEngine.contains(QLatin1String("sqlite")))
        engines << Engine::Sqlite;
    if (databases.hasPostgres() && (onlyEngine.isEmpty() || onlyEngine.contains(QLatin1String("pg"))))
        engines << Engine::Postgres;
    for (Engine e : engines)
        for (int n : sizes)
            prepare(e, n);

    // An unset, unreadable or negative value gives 0 or less, and 5 is used.
    const int reps = qMax(1, qEnvironmentVariableIntValue("ZELTA_BENCH_REPS") > 0
                                 ? qEnvironmentVariableIntValue("ZELTA_BENCH_REPS") : 5);
    using Bench = void (*)(benchmark::State &, Setup &);
    // The names are more than labels: the table below finds the peers by putting "TableModel" or
    // "CLibrary" in front of a step's name, so a new benchmark has to follow that pattern to show
    // up.
    const std::pair<const char *, Bench> benches[] = {
        {"Open", BM_Open}, {"TableModelOpen", BM_TableModelOpen},
        {"Scroll", BM_Scroll}, {"TableModelScroll", BM_TableModelScroll},
        {"OpenScroll", BM_OpenScroll}, {"TableModelOpenScroll", BM_TableModelOpenScroll},
        {"CLibraryOpenScroll", BM_CLibraryOpenScroll},
        {"Edit", BM_Edit}, {"TableModelEdit", BM_TableModelEdit},
        {"Apply", BM_Apply}, {"TableModelApply", BM_TableModelApply}, {"CLibraryApply", BM_CLibraryApply}};
    for (auto &[label, setup] : g_setups)
        for (const auto &[name, fn] : benches) {
            // Plain copies of the pointers, because the benchmarks run after this loop and
            // structured bindings cannot be captured before C++20. From here on g_setups must not
            // lose an element until the run is over.
            Setup *s = &setup;
            const Bench f = fn;
            benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(), [s, f](benchmark::State &st) { f(st, *s); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps)
                ->ReportAggregatesOnly(true);
        }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Gives -1 for a benchmark that did not run or has no median, for instance one left out by a
    // filter.
    auto ms = [&](const std::string &name) {
        const auto x = reporter.seconds.find(name);
        return x == reporter.seconds.end() ? -1.0 : x->second;
    };
    // Passes the -1 on when a side is missing; 12 ms against 10 ms gives 1.20.
    auto ratio = [&](const std::string &a, const std::string &b) {
        const double x = ms(a), y = ms(b);
        return x >= 0 && y > 0 ? x / y : -1.0;
    };
    std::printf("\n%-14s %-11s %10s %10s %10s %8s %8s\n", "engine/rows", "step", "ours ms", "model ms", "C lib ms",
                "/model", "/C lib");
    for (const auto &[label, setup] : g_setups) {
        for (const char *step : {"Open", "Scroll", "OpenScroll", "Edit", "Apply"}) {
            // For the step Open and the label pg/10000 the three keys are "Open/pg/10000",
            // "TableModelOpen/pg/10000" and "CLibraryOpen/pg/10000".
            const std::string ours = std::string(step) + "/" + label, model = "TableModel" + ours,
                              raw = "CLibrary" + ours;
            // A step a peer has no counterpart for shows a dash.
            auto cell = [](double v, const char *unit) {
                char text[32];
                if (v < 0)
                    std::snprintf(text, sizeof text, "-");
                else
                    std::snprintf(text, sizeof text, "%.2f%s", v, unit);
                return std::string(text);
            };
            // The strings made by cell are temporaries, but they live until printf returns, so
            // their c_str() pointers hold for the call.
            std::printf("%-14s %-11s %10s %10s %10s %8s %8s\n", label.c_str(), step, cell(ms(ours), "").c_str(),
                        cell(ms(model), "").c_str(), cell(ms(raw), "").c_str(), cell(ratio(ours, model), "x").c_str(),
                        cell(ratio(ours, raw), "x").c_str());
        }
        // The total divided by the number of edits: 25 ms for the 100 edits of 10,000 rows is 0.25
        // ms per row. Similar figures across the sizes show that the cost grows linearly.
        std::printf("%-14s apply per edited row: %.4f ms (ours), %.4f ms (model)\n", label.c_str(),
                    ms("Apply/" + label) / editedRows(setup), ms("TableModelApply/" + label) / editedRows(setup));
    }
    std::printf("\nTargets on PostgreSQL: open+scroll of 100,000 rows at most 1.2x QSqlTableModel and at most 2x the C "
                "library; apply of 1 %% edits at most 1.5x QSqlTableModel at every size, linear in the edited rows. "
                "On SQLite: no figure worse than before.\n");

    // The connections close before their databases are dropped.
    g_setups.clear();
    return 0;
}
