// The application server's throughput over gRPC on 127.0.0.1 (no TLS), in
// one process: 1, 10 and 50 clients, each with a session of its own, reading
// 1,000 BP_SINDI rows per request, 20 requests each. SQLite always;
// PostgreSQL as well when PGHOST is set (a database of its own is created and
// dropped). Each figure is the median of three runs; the reads per second and
// the gain over one client are printed after the table (target on
// PostgreSQL: 10 clients at least 5x one client).

#include "platform/Exceptions.h"
#include "rpc/RemoteAppServer.h"
#include "rpc/RpcService.h"
#include "server/AppServerCore.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Reads made by one client in one pass; the items count and the reads per second both multiply by
// it.
constexpr int kRequests = 20;
// The condition has to select exactly 1,000 of the generated rows, since BM_Clients counts any
// other number as an error.
const QString kSql = QStringLiteral("SELECT * FROM BP_SINDI WHERE COD_EMPR = 1 AND RMT_SIND <= 1000");

// The key, "sqlite" or "pg", is also the middle part of the benchmark names.
std::map<std::string, std::unique_ptr<RpcService>> g_services;
// Sessions per engine, kept between runs and growing to the largest client count. They must be
// gone before their service stops.
std::map<std::string, std::vector<std::unique_ptr<RemoteAppServer>>> g_clients;

// Opens a session for an already connected client. A refusal ends the whole process through
// qFatal, unlike an exception, which BM_Clients catches and turns into a skipped run.
void login(IAppServer &server)
{
    VariantArray request{QStringLiteral("bench"), QStringLiteral("ADMIN"), DemoData::demoPassword(), QStringLiteral("D"),
                         1, QStringLiteral("ZAzOredo"), QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")};
    VariantArray args{Variant(request), Variant(), Variant()};
    if (server.Call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        qFatal("login refused: %s", qPrintable(args[2].toString()));
}

// Times one pass in which the given number of clients read in parallel, one thread per client.
// Connecting and logging in happen before the timed loop.
void BM_Clients(benchmark::State &state, const std::string &engine, int clients)
{
    // The clients of every run are the first of one set of sessions.
    std::vector<std::unique_ptr<RemoteAppServer>> &servers = g_clients[engine];
    // Just the missing sessions are added: the run with 1 client makes one, the run with 10 adds
    // nine, the run with 50 adds forty, and repetitions add none.
    while (int(servers.size()) < clients) {
        RemoteOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = g_services.at(engine)->port();
        o.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
        servers.push_back(std::make_unique<RemoteAppServer>(o));
        try {
            servers.back()->connect();
            login(*servers.back());
        } catch (const Exception &e) {
            state.SkipWithError(qPrintable(e.message()));
            // A client that failed to connect or log in is removed again, so the vector holds
            // usable sessions and a later run retries. Returning without entering the loop is
            // allowed after SkipWithError.
            servers.pop_back();
            return;
        }
    }
    for (auto _ : state) {
        // Atomic because the client threads count their failures in it concurrently.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // The index is captured by value, as the loop changes it while threads start; the rest is
        // by reference. Each thread uses its own client, and the vector is not resized while they
        // run.
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                for (int r = 0; r < kRequests; ++r)
                    if (servers[std::size_t(i)]->GetRecords(QStringLiteral("DtsPTemporal"), kSql, {}).rows.size() != 1000)
                        ++wrong;
            });
        // Joining comes before wrong is read and before the captured locals go out of scope.
        // Starting and joining the threads is part of the measured time.
        for (std::thread &t : threads)
            t.join();
        if (wrong > 0)
            state.SkipWithError("a read did not give 1,000 rows");
    }
    // With 10 clients one pass counts 10 x 20 = 200 reads.
    state.SetItemsProcessed(state.iterations() * clients * kRequests);
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The key is the function name alone, without the suffixes for iterations, repetitions and
        // real time, so main can look it up by the registered name. Dividing by 1000 relies on the
        // benchmarks being registered in milliseconds.
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1000.0; // milliseconds -> seconds
        ConsoleReporter::ReportRuns(runs);
    }
};

// Gives both engines the same schema and the same generated amounts.
void makeData(QSqlDatabase db, Engine engine)
{
    Schema::createSchema(db, engine);
    DemoData::generateLarge(db, 1000, 2000);
}

} // namespace

// Sets up one service per engine, registers three client counts for each, prints the rates, and
// then takes everything down in the reverse order of its creation.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("ZELTA_ROOT", root.path().toUtf8());

    RpcServiceOptions options;
    options.serverName = QString::fromLatin1(LocalComponent::kRemoteProgId);
    options.serverGuid = QString::fromLatin1(LocalComponent::kRemoteClassId);
    options.log = [](const QString &) {};

    const QString file = root.filePath(QStringLiteral("zelta.db"));
    {
        // The handle must be gone before removeDatabase, hence the block. The data is complete and
        // the connection closed before the service starts.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(file);
        db.open();
        makeData(db, Engine::Sqlite);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    // Each call of the factory opens a database connection of its own for the core it returns.
    g_services["sqlite"] = std::make_unique<RpcService>(
        [file] { return std::make_unique<AppServerCore>(Database::openEmbedded(file)); }, options);
    g_services["sqlite"]->start(QStringLiteral("127.0.0.1:0"));

    QString adminUrl, pgDatabase;
    // An unset and an empty PGHOST both leave PostgreSQL out; pgDatabase then stays empty, which
    // also skips the dropping at the end.
    if (!qEnvironmentVariable("PGHOST").isEmpty()) {
        const QString base = QStringLiteral("postgresql://%1@%2:%3/")
                                 .arg(qEnvironmentVariable("PGUSER", QStringLiteral("postgres")),
                                      qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
        adminUrl = base + qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
        // The process id keeps two runs on the same server from using one database name.
        pgDatabase = QStringLiteral("zbench_rpc_%1").arg(QCoreApplication::applicationPid());
        // The new database has to be created from a connection to another one. The unnamed query
        // objects die at the end of their statement, before the connection is closed.
        QSqlDatabase admin = Database::openPostgres(adminUrl);
        QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase));
        Database::close(admin);
        const QString url = base + pgDatabase;
        QSqlDatabase db = Database::openPostgres(url);
        makeData(db, Engine::Postgres);
        Database::close(db);
        g_services["pg"] = std::make_unique<RpcService>(
            [url] { return std::make_unique<AppServerCore>(Database::openPostgres(url)); }, options);
        g_services["pg"]->start(QStringLiteral("127.0.0.1:0"));
    }

    const int counts[] = {1, 10, 50};
    for (const auto &[engine, service] : g_services)
        for (int n : counts) {
            // A plain copy, because a structured binding cannot be captured by a lambda before
            // C++20 and the benchmark runs after this loop has ended.
            const std::string e = engine;
            // Three repetitions of one pass give the median that MedianReporter keeps. Real time
            // is needed because the work happens in other threads, which the main thread's CPU
            // time would miss.
            benchmark::RegisterBenchmark(("Clients/" + e + "/" + std::to_string(n)).c_str(),
                                         [e, n](benchmark::State &s) { BM_Clients(s, e, n); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true)
                ->UseRealTime();
        }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const auto &[engine, service] : g_services) {
        // Reads per second: 10 clients with a median of 2.5 s give 10 x 20 / 2.5 = 80. A missing
        // or zero time gives -1.
        auto perSecond = [&](int n) {
            const auto it = reporter.seconds.find("Clients/" + engine + "/" + std::to_string(n));
            return it == reporter.seconds.end() || it->second <= 0 ? -1.0 : n * kRequests / it->second;
        };
        const double one = perSecond(1);
        std::printf("%s: reads of 1,000 rows per second: 1 client %.1f, 10 clients %.1f (%.2fx), 50 clients %.1f "
                    "(%.2fx)\n",
                    engine.c_str(), one, perSecond(10), perSecond(10) / one, perSecond(50), perSecond(50) / one);
    }

    // Clients go first, then the services stop and are destroyed. This has to precede the drop,
    // because PostgreSQL refuses to drop a database that still has connections.
    g_clients.clear();
    for (auto &[engine, service] : g_services)
        service->stop();
    g_services.clear();
    if (!pgDatabase.isEmpty()) {
        QSqlDatabase admin = Database::openPostgres(adminUrl);
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase));
        // Roles belong to the whole PostgreSQL server, so dropping the database leaves this one
        // behind. It comes second because a role cannot be dropped while objects in a database
        // still depend on it.
        QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1_public_sesion").arg(pgDatabase));
        Database::close(admin);
    }
    return 0;
}
