// GetRecords of 100,000 BP_SINDI rows through the local component (the
// connection creates the server core in-process) into a TClientDataSet,
// against iterating the same query with a plain QSqlQuery on the same
// database, reading every value once (target: at most 2x). SQLite by
// default; PostgreSQL as well when PGHOST is set (a database of its own is
// created and dropped). The ratios are printed after the table.

#include "data/DBClient.h"
#include "data/USDCOMConnection.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <set>
#include <memory>

namespace {

// Loads a database per engine and times two ways of reading the same rows from it: a plain query,
// and a dataset fed through the local component. prepare leaves both ways open in g_engines under
// the engine's label, where the benchmark functions look them up, so it must run before they do.
// The reporter files the times under the benchmark names, and main rebuilds those names from the
// labels to divide one time by the other.
constexpr int kUnions = 100000;
const QString kSql = QStringLiteral("SELECT * FROM BP_SINDI");

struct EngineSetup {
    QString label;
    QString url;                 // empty: the embedded file
    QSqlDatabase raw;
    std::unique_ptr<SDCOMConnection> connection;
};

QTemporaryDir *g_root = nullptr;
std::map<QString, EngineSetup> g_engines;
QString g_pgDatabase;

// The one settings file is rewritten for each engine, so prepare opens its connection straight
// after the write. The packet limit of 200000 rows is twice kUnions and leaves room for the whole
// result.
void writeSettings(const QString &url)
{
    QFile f(g_root->filePath(QStringLiteral("appserver.ini")));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[Database]\nUrl=%1\n[Limits]\nMaxRowsPerPacket=200000\n").arg(url).toUtf8());
}

// The request array travels as the first argument; the third slot comes back with the refusal
// text. An answer other than 0 ends the process, so nothing is timed on a refused session.
void login(IAppServer &server)
{
    VariantArray request{QStringLiteral("bench"), QStringLiteral("ADMIN"), DemoData::demoPassword(), QStringLiteral("D"), 1,
                         QStringLiteral("ZAzOredo"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        qFatal("login refused: %s", qPrintable(args[2].toString()));
}

// Creates the database with the large data set, then connects the local
// component to it through the settings.
void prepare(const QString &label, const QString &url)
{
    EngineSetup e;
    e.label = label;
    e.url = url;
    if (url.isEmpty()) {
        const QString file = g_root->filePath(QStringLiteral("zdblocal/zelta.db"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-load"));
        db.setDatabaseName(file);
        db.open();
        Schema::createSchema(db, Engine::Sqlite);
        DemoData::generateLarge(db, 1000, kUnions);
        db.close();
        // Qt wants no handle left on a connection when its name is removed, so the local variable
        // is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-load"));
        e.raw = Database::openEmbedded(file);
    } else {
        QSqlDatabase db = Database::openPostgres(url);
        Schema::createSchema(db, Engine::Postgres);
        DemoData::generateLarge(db, 1000, kUnions);
        Database::close(db);
        e.raw = Database::openPostgres(url);
    }
    writeSettings(url);
    e.connection = std::make_unique<SDCOMConnection>();
    e.connection->SetServerGUID(QString::fromLatin1(LocalComponent::kClassId));
    e.connection->SetServerName(QString::fromLatin1(LocalComponent::kProgId));
    e.connection->Open();
    login(e.connection->AppServer());
    g_engines.emplace(label, std::move(e));
}

void BM_RawQuery(benchmark::State &state, const QString &label)
{
    EngineSetup &e = g_engines.at(label);
    for (auto _ : state) {
        QSqlQuery q(e.raw);
        // Set before exec: it lets the driver drop rows already passed instead of caching the
        // result.
        q.setForwardOnly(true);
        if (!q.exec(kSql))
            state.SkipWithError(qPrintable(q.lastError().text()));
        const int columns = q.record().count();
        int rows = 0;
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        // A short or long read is marked as an error, which the reporter leaves out, so no ratio
        // is printed from it.
        if (rows != kUnions)
            state.SkipWithError("wrong row count");
    }
    // Gives rows per second in the table: 3 iterations count as 300,000 rows.
    state.SetItemsProcessed(state.iterations() * kUnions);
}

void BM_GetRecordsIntoClientDataSet(benchmark::State &state, const QString &label)
{
    EngineSetup &e = g_engines.at(label);
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so each iteration fetches anew. The
        // connection is only borrowed from the map entry, already open and logged in.
        TClientDataSet ds;
        ds.SetRemoteServer(e.connection.get());
        ds.SetProviderName(QStringLiteral("DtsPBpSindi"));
        ds.SetCommandText(kSql);
        ds.Open();
        if (ds.RecordCount() != kUnions)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kUnions);
}

// Keeps each run's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by benchmark name without an aggregate suffix. Values are in the benchmark's own unit,
    // milliseconds here, which cancels out in the ratio.
    std::map<std::string, double> seconds;
    std::set<std::string> medians;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // One run's time, or the median of repetitions when there are any.
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            // Single runs overwrite one another until a median arrives; from then on the median
            // stands. Repetitions of 40, 50 and 60 ms leave 60 first, then the aggregate replaces
            // it with 50.
            if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
                seconds[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians.insert(r.run_name.str());
                seconds[r.run_name.str()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    g_root = &root;
    // Set before the component is registered and opened; the settings file and the embedded
    // database are both written under this folder.
    qputenv("ZELTA_ROOT", root.path().toUtf8());
    LocalComponent::RegisterServerClasses();

    prepare(QStringLiteral("sqlite"), QString());
    const bool pg = !qEnvironmentVariable("PGHOST").isEmpty();
    QString adminUrl;
    if (pg) {
        const QString base = QStringLiteral("postgresql://%1@%2:%3/")
                                 .arg(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")),
                                      qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
        adminUrl = base + qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
        // The process id keeps two runs at the same time on different databases.
        g_pgDatabase = QStringLiteral("zbench_%1").arg(QCoreApplication::applicationPid());
        QSqlDatabase admin = Database::openPostgres(adminUrl);
        QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(g_pgDatabase));
        Database::close(admin);
        prepare(QStringLiteral("pg"), base + g_pgDatabase);
    }

    for (auto &[label, e] : g_engines) {
        // A C++17 lambda cannot capture a structured binding, and the benchmark runs after this
        // loop has ended, so it takes its own copy of the label.
        const QString l = label;
        benchmark::RegisterBenchmark(("RawQuery/" + l).toStdString().c_str(),
                                     [l](benchmark::State &s) { BM_RawQuery(s, l); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GetRecordsIntoClientDataSet/" + l).toStdString().c_str(),
                                     [l](benchmark::State &s) { BM_GetRecordsIntoClientDataSet(s, l); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const auto &[label, e] : g_engines) {
        const std::string l = label.toStdString();
        const auto raw = reporter.seconds.find("RawQuery/" + l);
        const auto ours = reporter.seconds.find("GetRecordsIntoClientDataSet/" + l);
        // A filter on the command line or a failed run can leave either side without a time; the
        // pair is then skipped. Times of 300 ms against 200 ms print 1.50x.
        if (raw != reporter.seconds.end() && ours != reporter.seconds.end())
            std::printf("GetRecords into a client dataset / plain query, %s: %.2fx (target: at most 2x)\n", l.c_str(),
                        ours->second / raw->second);
    }

    // PostgreSQL refuses to drop a database that still has sessions, so the component's connection
    // and the plain one both go first.
    for (auto &[label, e] : g_engines) {
        e.connection.reset();
        Database::close(e.raw);
    }
    g_engines.clear();
    if (pg) {
        QSqlDatabase admin = Database::openPostgres(adminUrl);
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(g_pgDatabase));
        Database::close(admin);
    }
    return 0;
}
