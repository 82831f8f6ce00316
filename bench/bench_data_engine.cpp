// The dataset engine against the raw paths it wraps, in one process:
//  - loading 100,000 rows of the BP_SINDI layout and reading every field once,
//    against building the same rows as plain QVariant vectors (target: 1.5x);
//  - one edit-post-apply against one prepared single-row UPDATE on an
//    in-memory SQLite database (target: 1x);
//  - resident memory per cell of the loaded dataset (target: 64 bytes).
// The ratios are printed after the table.

#include "data/USClientDataSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace {

// Shared by the two load benchmarks and the memory figure, so a change here alters the loaded
// rows, the items per second and the divisor of the bytes per cell together.
constexpr int kRows = 100000;
// Texts and dates repeat with this period: row r takes entry r % kPool, so rows 0 and 97 share
// them while their RMT_SIND stays distinct.
constexpr int kPool = 97;

// The BP_SINDI columns (calculated name fields carried as text columns).
std::vector<FieldDef> sindiFields()
{
    // The order is a contract with engineRow, which fills its values by position, and the 18
    // entries are the 18 in the reserve calls and in the bytes-per-cell divisor. The last flag is
    // set only on COD_EMPR and RMT_SIND, the columns that form the primary key of the SQLite table
    // below.
    return {
        {"ACT_USUA", TFieldType::ftString, 8, true, false, false},
        {"ACT_HORA", TFieldType::ftDateTime, 0, true, false, false},
        {"ACT_ESTA", TFieldType::ftFixedChar, 1, true, false, false},
        {"COD_EMPR", TFieldType::ftSmallint, 0, true, false, true},
        {"RMT_SIND", TFieldType::ftInteger, 0, true, false, true},
        {"TIP_ENTI", TFieldType::ftString, 3, true, false, false},
        {"COD_ENTI", TFieldType::ftSmallint, 0, true, false, false},
        {"FEC_CONS", TFieldType::ftDateTime, 0, false, false, false},
        {"DtfNmbEntid", TFieldType::ftString, 250, false, false, false},
        {"CAS_CONT", TFieldType::ftInteger, 0, false, false, false},
        {"RES_CREA", TFieldType::ftString, 50, false, false, false},
        {"AUT_FUNC", TFieldType::ftString, 50, false, false, false},
        {"COD_EMPL", TFieldType::ftFloat, 0, false, false, false},
        {"DtfNmbEmple", TFieldType::ftString, 250, false, false, false},
        {"AUT_EMPL", TFieldType::ftFloat, 0, false, false, false},
        {"DtfNmbAutor", TFieldType::ftString, 250, false, false, false},
        {"DIR_SIND", TFieldType::ftString, 150, false, false, false},
        {"CIU_SIND", TFieldType::ftString, 50, false, false, false},
    };
}

// Source texts as they arrive from the wire (UTF-8), a few per column.
struct Source {
    // Kept as UTF-8 bytes so that both row builders pay for the conversion to QString on each row,
    // inside the timed loop.
    std::vector<QByteArray> user, estado, tipo, entidad, resolucion, autorizacion, empleado, autor, direccion, ciudad;
    std::vector<QDateTime> stamp, constitution;
    Source()
    {
        const QDateTime base(QDate(2023, 5, 17), QTime(10, 30, 0));
        for (int i = 0; i < kPool; ++i) {
            // Stamps step by 61 seconds from the base, so entry 96 falls 5,856 seconds later, at
            // 12:07:36 the same day; the constitution dates go back 97 days per entry.
            stamp.push_back(base.addSecs(i * 61));
            constitution.push_back(base.addDays(-i * 97));
            user.push_back(QByteArray("USR") + QByteArray::number(i % 40));
            estado.push_back(i % 3 ? "M" : "A");
            tipo.push_back(i % 2 ? "NIT" : "CC");
            entidad.push_back(QByteArray("Sindicato Nacional de Trabajadores ") + QByteArray::number(i));
            resolucion.push_back(QByteArray("Resolución ") + QByteArray::number(1000 + i) + " de 1998");
            autorizacion.push_back(QByteArray("Autorización ") + QByteArray::number(i));
            empleado.push_back(QByteArray("María Pérez Gómez ") + QByteArray::number(i));
            autor.push_back(QByteArray("José Núñez ") + QByteArray::number(i));
            direccion.push_back(QByteArray("Carrera ") + QByteArray::number(i) + " No. 71-21");
            ciudad.push_back(i % 2 ? "Bogotá" : "Medellín");
        }
    }
};

const Source &source()
{
    // Built on the first call and then shared read-only, so both row builders draw on identical
    // texts.
    static const Source s;
    return s;
}

// Builds row r from r alone, in the column order of sindiFields. Row 101, for example, takes pool
// entry 4, COD_EMPR 3, RMT_SIND 102, COD_ENTI 101 and CAS_CONT 303. It must stay in step with
// engineRow, or the load ratio compares different data.
std::vector<QVariant> rawRow(int r)
{
    const Source &s = source();
    const int p = r % kPool;
    std::vector<QVariant> row;
    row.reserve(18);
    row.emplace_back(QString::fromUtf8(s.user[p]));
    row.emplace_back(s.stamp[p]);
    row.emplace_back(QString::fromUtf8(s.estado[p]));
    row.emplace_back(QVariant::fromValue(qint16(1 + r % 3)));
    row.emplace_back(r + 1);
    row.emplace_back(QString::fromUtf8(s.tipo[p]));
    row.emplace_back(QVariant::fromValue(qint16(r % 500)));
    row.emplace_back(s.constitution[p]);
    row.emplace_back(QString::fromUtf8(s.entidad[p]));
    // Every fourth row, starting with row 0, carries a null here, so the data also has empty
    // cells.
    row.emplace_back(r % 4 ? QVariant(r * 3) : QVariant());
    row.emplace_back(QString::fromUtf8(s.resolucion[p]));
    row.emplace_back(QString::fromUtf8(s.autorizacion[p]));
    row.emplace_back(double(10000000 + r));
    row.emplace_back(QString::fromUtf8(s.empleado[p]));
    row.emplace_back(double(20000000 + r));
    row.emplace_back(QString::fromUtf8(s.autor[p]));
    row.emplace_back(QString::fromUtf8(s.direccion[p]));
    row.emplace_back(QString::fromUtf8(s.ciudad[p]));
    return row;
}

// The engine's counterpart of rawRow: same values, order and integer widths, held in Variant
// instead of QVariant.
Row engineRow(int r)
{
    const Source &s = source();
    const int p = r % kPool;
    Row row;
    row.reserve(18);
    row.emplace_back(QString::fromUtf8(s.user[p]));
    row.emplace_back(s.stamp[p]);
    row.emplace_back(QString::fromUtf8(s.estado[p]));
    row.emplace_back(qint16(1 + r % 3));
    row.emplace_back(r + 1);
    row.emplace_back(QString::fromUtf8(s.tipo[p]));
    row.emplace_back(qint16(r % 500));
    row.emplace_back(s.constitution[p]);
    row.emplace_back(QString::fromUtf8(s.entidad[p]));
    // Both branches are spelled as Variant so the conditional has one type; the
    // default-constructed one stands for the null of rows 0, 4, 8 and so on.
    row.push_back(r % 4 ? Variant(r * 3) : Variant());
    row.emplace_back(QString::fromUtf8(s.resolucion[p]));
    row.emplace_back(QString::fromUtf8(s.autorizacion[p]));
    row.emplace_back(double(10000000 + r));
    row.emplace_back(QString::fromUtf8(s.empleado[p]));
    row.emplace_back(double(20000000 + r));
    row.emplace_back(QString::fromUtf8(s.autor[p]));
    row.emplace_back(QString::fromUtf8(s.direccion[p]));
    row.emplace_back(QString::fromUtf8(s.ciudad[p]));
    return row;
}

// Numbers its rows from 0, so RMT_SIND runs from 1 to `rows` and the key pair is unique in every
// packet.
DataPacket buildPacket(int rows)
{
    DataPacket packet;
    packet.fields = sindiFields();
    packet.rows.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        packet.rows.push_back(engineRow(r));
    return packet;
}

// Reads every field of every row once; returns a checksum so nothing is skipped.
std::size_t readAll(TDataSet &ds)
{
    // The fields are looked up by name once, before the scan, so the loop measures value access
    // and not name searches. The same TField objects serve every row, since their value follows
    // the dataset's cursor.
    std::vector<TField *> fields;
    for (const FieldDef &f : sindiFields())
        fields.push_back(&ds.FieldByName(f.name));
    // The sum adds up type codes and has no meaning of its own; it only makes each read contribute
    // to a result. The scan leaves the cursor past the last row.
    std::size_t sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        for (TField *f : fields)
            sum += std::size_t(f->Value().type());
    return sum;
}

// Takes the second number of statm, the resident size in pages, and turns it into bytes. If the
// file can't be read, the result is 0.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

void BM_Load_RawQVariantRows(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::vector<QVariant>> rows;
        rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r)
            rows.push_back(rawRow(r));
        // Exposing the buffer and then clobbering memory keeps the compiler from dropping rows
        // that nothing reads afterwards.
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Load_ClientDataSetAndReadAll(benchmark::State &state)
{
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from an empty dataset, and building
        // the packet and destroying the dataset are timed along with the load and the read.
        TClientDataSet ds;
        ds.SetData(buildPacket(kRows));
        benchmark::DoNotOptimize(readAll(ds));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Memory_BytesPerCell(benchmark::State &state)
{
    double perCell = 0;
    for (auto _ : state) {
        // Gives free heap pages back to the system first; otherwise the dataset could settle in
        // pages that already count as resident, and the growth would come out too small.
        malloc_trim(0);
        const std::size_t before = residentBytes();
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetData(buildPacket(kRows));
        // Reading before the second measurement makes memory that is taken only on access count as
        // well.
        readAll(*ds);
        const std::size_t after = residentBytes();
        // Growth of the whole process divided by 1,800,000 cells: 115,200,000 bytes more would
        // give 64 per cell.
        perCell = double(after - before) / (double(kRows) * 18.0);
        benchmark::DoNotOptimize(ds.get());
        ds.reset();
    }
    state.counters["bytes_per_cell"] = perCell;
}

// A provider that takes every delta as it comes: what is measured is the
// engine's own work (change log, delta, merge).
class AcceptingServer : public IAppServer {
public:
    DataPacket packet;
    // Total of delta rows received, which BM_Edit_PostApply checks against its iteration count.
    std::size_t rowsSeen = 0;
    DataPacket GetRecords(const QString &, const QString &, const ParamList &) override { return packet; }
    ReconcileErrors ApplyUpdates(const QString &, const QString &, const Delta &delta, int) override
    {
        rowsSeen += delta.rows.size();
        return {};
    }
    Variant Call(const QString &, VariantArray &) override { return Variant(); }
};

// Both edit benchmarks work on this many rows and step through them in the same order, wrapping at
// the end.
constexpr int kEditRows = 10000;

void BM_Edit_PostApply(benchmark::State &state)
{
    // The server is declared before the connection and the dataset that point to it, so it is
    // destroyed after them.
    AcceptingServer server;
    server.packet = buildPacket(kEditRows);
    TDirectServer remote(&server);
    SClientDataSet ds;
    ds.SetName("QryBpSindi");
    ds.SetRemoteServer(&remote);
    ds.SetProviderName("DtsPBpSindi");
    ds.SetCommandText("SELECT * FROM BP_SINDI\r\n");
    ds.Open();
    TField &dir = ds.FieldByName("DIR_SIND");
    const QString texts[2] = {QStringLiteral("Calle 45 # 12-34"), QStringLiteral("Avenida 68 # 1-10")};
    int i = 0;
    for (auto _ : state) {
        // Record numbers start at 1: iteration 0 edits record 1, iteration 9,999 record 10,000,
        // and iteration 10,000 returns to record 1.
        ds.SetRecNo(1 + i % kEditRows);
        ds.Edit();
        dir.SetAsString(texts[i & 1]);
        ds.Post();   // applies at once
        ++i;
    }
    // The time counts only if each edit reached the server: no change may be left pending, and one
    // delta row per iteration must have arrived.
    if (ds.ChangeCount() != 0 || server.rowsSeen != std::size_t(state.iterations()))
        state.SkipWithError("edits were not applied");
}

void BM_Edit_SqlitePreparedUpdate(benchmark::State &state)
{
    {
        // The inner block makes the database handle and its queries go out of scope before
        // removeDatabase, which needs the connection to be unused.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            state.SkipWithError("no SQLite");
            return;
        }
        QSqlQuery q(db);
        // Leaves out the three DtfNmb name columns, which gives 15 columns against the dataset's
        // 18.
        q.exec(QStringLiteral("CREATE TABLE BP_SINDI (ACT_USUA VARCHAR(8), ACT_HORA TIMESTAMP, ACT_ESTA CHAR(1), "
                              "COD_EMPR SMALLINT, RMT_SIND INTEGER, TIP_ENTI VARCHAR(3), COD_ENTI SMALLINT, "
                              "FEC_CONS TIMESTAMP, CAS_CONT INTEGER, RES_CREA VARCHAR(50), AUT_FUNC VARCHAR(50), "
                              "COD_EMPL FLOAT, AUT_EMPL FLOAT, DIR_SIND VARCHAR(150), CIU_SIND VARCHAR(50), "
                              "PRIMARY KEY (COD_EMPR, RMT_SIND))"));
        // A single transaction keeps the 10,000 inserts quick, and it is committed before timing
        // starts, so each measured UPDATE commits by itself.
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO BP_SINDI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, TIP_ENTI, "
                                   "COD_ENTI, DIR_SIND, CIU_SIND) VALUES ('ADMIN', '2023-05-17', 'A', 1, ?, 'NIT', 1, "
                                   "'Carrera 7', 'Bogotá')"));
        for (int r = 1; r <= kEditRows; ++r) {
            ins.bindValue(0, r);
            ins.exec();
        }
        db.commit();
        QSqlQuery upd(db);
        // Prepared once outside the loop, so parsing isn't timed; the full primary key in the
        // WHERE clause selects one row.
        upd.prepare(QStringLiteral("UPDATE BP_SINDI SET DIR_SIND = ? WHERE COD_EMPR = ? AND RMT_SIND = ?"));
        const QString texts[2] = {QStringLiteral("Calle 45 # 12-34"), QStringLiteral("Avenida 68 # 1-10")};
        int i = 0;
        for (auto _ : state) {
            upd.bindValue(0, texts[i & 1]);
            upd.bindValue(1, 1);
            upd.bindValue(2, 1 + i % kEditRows);
            if (!upd.exec()) {
                state.SkipWithError(qPrintable(upd.lastError().text()));
                // SkipWithError doesn't end a range-based benchmark loop, so the break is needed.
                break;
            }
            ++i;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

// Keeps the real time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Values are in the unit each benchmark was registered with, not necessarily nanoseconds, so
    // both sides of a ratio must share a unit. A later run with the same name replaces the earlier
    // one.
    std::map<std::string, double> ns;
    // Keyed by counter name alone, so a counter reported by several benchmarks keeps the last
    // value.
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            ns[run.benchmark_name()] = run.GetAdjustedRealTime();
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
    }
};

} // namespace

// Registered first, so by default it measures before the other benchmarks have used the heap; one
// iteration is fixed because the counter holds a single measurement.
BENCHMARK(BM_Memory_BytesPerCell)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_RawQVariantRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_ClientDataSetAndReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edit_SqlitePreparedUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Edit_PostApply)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Qt loads its SQL drivers as plugins and expects an application object to exist by then.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char *ours, const char *raw) {
        const auto a = reporter.ns.find(ours), b = reporter.ns.find(raw);
        // A benchmark left out by a command-line filter has no entry, so its ratio is skipped, as
        // is a division by zero. With 300 ms against 200 ms the line ends in 1.50.
        if (a != reporter.ns.end() && b != reporter.ns.end() && b->second > 0)
            std::printf("%-34s / %-30s = %.2f\n", ours, raw, a->second / b->second);
    };
    std::printf("\nRatios (engine / raw path):\n");
    ratio("BM_Load_ClientDataSetAndReadAll", "BM_Load_RawQVariantRows");
    ratio("BM_Edit_PostApply", "BM_Edit_SqlitePreparedUpdate");
    // Found by counter name, because the fixed iteration count becomes part of that benchmark's
    // reported name.
    const auto perCell = reporter.counters.find("bytes_per_cell");
    if (perCell != reporter.counters.end())
        std::printf("Resident memory of the loaded dataset: %.1f bytes per cell\n", perCell->second);
    benchmark::Shutdown();
    return 0;
}
