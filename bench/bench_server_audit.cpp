// What the history's triggers cost: the server core's ApplyUpdates of 1 %
// edits of a table of 100,000 rows, on a database whose triggers record them
// and on one whose triggers are taken away, in one run. SQLite always;
// PostgreSQL as well when PGHOST is set (databases of their own are created
// and dropped). The two sides take turns for nine rounds (ZELTA_BENCH_REPS);
// each figure is the median of its rounds; the ratios are printed after the
// table.

#include "bench/RegionalTable.h"
#include "data/DBClient.h"
#include "server/AppServerCore.h"
#include "server/AuditTrail.h"
#include "server/Database.h"
#include "server/DemoData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 100000;
using RegionalTable::kFirst;

struct Setup {
    std::unique_ptr<AppServerCore> core;
    DataPacket packet;
    int round = 0;
};

RegionalTable::Databases *g_databases = nullptr;
std::map<std::string, Setup> g_setups;
using RegionalTable::run;

void prepare(Engine engine, bool audited)
{
    const QString engineName = engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg");
    const std::string label = engineName.toStdString() + (audited ? "/con_historia" : "/sin_historia");
    const QString name = QStringLiteral("zbench_audit_%1_%2_%3").arg(engineName).arg(audited ? 1 : 0)
                             .arg(QCoreApplication::applicationPid());
    g_databases->create(engine, name, kRows);
    ServerLimits limits;
    limits.maxDeltaRows = 0;
    limits.maxRowsPerPacket = 0;
    QSqlDatabase db = g_databases->open(engine, name);
    if (!audited && engine == Engine::Sqlite)
        for (const char *op : {"i", "u", "d"})
            run(db, QStringLiteral("DROP TRIGGER temp.%1bp_sindr_%2").arg(QLatin1String(AuditTrail::kTriggerPrefix),
                                                                           QLatin1String(op)));
    Setup s;
    s.core = std::make_unique<AppServerCore>(db, limits);
    if (!audited && engine == Engine::Postgres) {
        // The session's connection set the triggers up; the owner takes the table's away.
        QSqlDatabase owner = g_databases->open(engine, name);
        run(owner, QStringLiteral("DROP TRIGGER zelta_historia ON BP_SINDR"));
        Database::close(owner);
    }
    RegionalTable::login(*s.core);
    s.packet = s.core->GetRecords(QStringLiteral("DtsPTemporal"),
                                  QStringLiteral("SELECT * FROM BP_SINDR WHERE COD_EMPR = 1 AND RMT_SIND = 1 AND "
                                                 "RMT_REGI >= %1 ORDER BY RMT_REGI").arg(kFirst),
                                  {});
    if (int(s.packet.rows.size()) != kRows)
        qFatal("read %d rows of %d", int(s.packet.rows.size()), kRows);
    g_setups.emplace(label, std::move(s));
}

void BM_ApplyUpdates(benchmark::State &state, const std::string &label)
{
    Setup &s = g_setups.at(label);
    const std::size_t name = std::size_t(s.packet.indexOf(QStringLiteral("NOM_REGI")));
    for (auto _ : state) {
        state.PauseTiming();
        ++s.round;
        Delta d;
        d.fields = s.packet.fields;
        for (int i = 0; i < kRows / 100; ++i) {
            Row &r = s.packet.rows[std::size_t(i) * 100];
            DeltaRow row{TUpdateKind::ukModify, r, r};
            row.current[name] = QStringLiteral("EDITADA %1 %2").arg(s.round).arg(i);
            d.rows.push_back(std::move(row));
        }
        state.ResumeTiming();
        const ReconcileErrors errors = s.core->ApplyUpdates(QStringLiteral("DtsPTemporal"),
                                                             QStringLiteral("SELECT * FROM BP_SINDR"), d, 0);
        state.PauseTiming();
        if (!errors.empty())
            state.SkipWithError(qPrintable(errors.front().message));
        for (int i = 0; i < kRows / 100; ++i)
            s.packet.rows[std::size_t(i) * 100] = d.rows[std::size_t(i)].current;
        state.ResumeTiming();
    }
}

// Keeps each round's time by the benchmark's name without its round.
class RoundReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            std::string name = r.run_name.function_name;
            name = name.substr(0, name.rfind("/round:"));
            times[name].push_back(r.GetAdjustedRealTime() / 1e3); // milliseconds -> seconds
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegionalTable::Databases databases;
    g_databases = &databases;
    QList<Engine> engines{Engine::Sqlite};
    if (databases.hasPostgres())
        engines << Engine::Postgres;
    for (Engine e : engines)
        for (bool audited : {true, false})
            prepare(e, audited);
    // The two sides take turns, round after round, so that a machine busy
    // with other work weighs on both alike; each side's figure is the median
    // of its rounds, and the paired ratio the median of the rounds' ratios.
    const int rounds = qEnvironmentVariableIntValue("ZELTA_BENCH_REPS") > 0 ? qEnvironmentVariableIntValue("ZELTA_BENCH_REPS")
                                                                           : 9;
    for (int round = 0; round < rounds; ++round)
        for (const auto &entry : g_setups) {
            const std::string l = entry.first;
            benchmark::RegisterBenchmark(("ApplyUpdates/" + l + "/round:" + std::to_string(round)).c_str(),
                                         [l](benchmark::State &s) { BM_ApplyUpdates(s, l); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    benchmark::Initialize(&argc, argv);
    RoundReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return -1.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    for (const char *engine : {"sqlite", "pg"}) {
        const std::vector<double> &with = reporter.times[std::string("ApplyUpdates/") + engine + "/con_historia"];
        const std::vector<double> &without = reporter.times[std::string("ApplyUpdates/") + engine + "/sin_historia"];
        if (with.empty() || with.size() != without.size())
            continue;
        std::vector<double> paired;
        for (std::size_t i = 0; i < with.size(); ++i)
            paired.push_back(with[i] / without[i]);
        std::printf("%s: apply of 1 %% edits at %d rows, with the history %.1f ms / without %.1f ms: %.2fx, "
                    "paired by round %.2fx (target: at most 1.3x)\n",
                    engine, kRows, median(with) * 1e3, median(without) * 1e3, median(with) / median(without),
                    median(paired));
    }

    // The connections close before their databases are dropped.
    g_setups.clear();
    return 0;
}
