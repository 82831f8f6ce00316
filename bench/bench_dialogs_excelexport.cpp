// The Excel export of 100,000 unions x 10 columns of the large data set
// through TxlExcelExport, against a plain libxlsxwriter loop that writes the
// same values with the same formats in constant-memory mode (target: at most
// 1.2x). The ratio is printed after the table.
//
// Peak memory: `bench_dialogs_excelexport --peak N` exports N rows (the large
// set's rows repeated as needed) once in a fresh process and prints the
// resident size with the dataset loaded and the peak during the export.

#include "data/DBClient.h"
#include "dialogs/ExcelExportRules.h"
#include "dialogs/xlExcelExport.h"
#include "platform/Prompt.h"
#include "platform/gui/Shell.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Both benchmarks report this many items per pass, and LoadLarge generates at most this many rows.
// The benchmark names and the printed ratio line spell 100000 out, so they have to change together
// with it.
constexpr int kRows = 100000;

// The order counts: it is the column order of the SELECT, of the packet's rows and of the raw
// sheet. RMT_SIND must stay at index 1, because LoadLarge renumbers repeated rows through row[1].
// The third value is the size from which the raw sheet's column width is worked out.
const std::vector<FieldDef> kFields = {
    {QStringLiteral("COD_EMPR"), TFieldType::ftSmallint},     {QStringLiteral("RMT_SIND"), TFieldType::ftInteger},
    {QStringLiteral("TIP_ENTI"), TFieldType::ftString, 3},    {QStringLiteral("COD_ENTI"), TFieldType::ftSmallint},
    {QStringLiteral("FEC_CONS"), TFieldType::ftDateTime},     {QStringLiteral("RES_CREA"), TFieldType::ftString, 50},
    {QStringLiteral("COD_EMPL"), TFieldType::ftFloat},        {QStringLiteral("AUT_EMPL"), TFieldType::ftFloat},
    {QStringLiteral("DIR_SIND"), TFieldType::ftString, 150},  {QStringLiteral("CIU_SIND"), TFieldType::ftString, 50},
};

// Answers the save dialog with one file; nothing else is asked.
class FixedPrompt : public IPrompt {
public:
    // Set by Ours before each export, so one installed prompt serves different target files.
    QString file;
    TMsgDlgBtn messageBox(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons) override { return mbOK; }
    QString saveFileName(const QString &, const QString &, const QString &, const QString &) override { return file; }
    QString openFileName(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    QColor chooseColor(const QString &, const QColor &) override { return {}; }
};

// Points at a local of main, so it holds just while main runs.
QTemporaryDir *g_root = nullptr;
// Prompt is given the same object, which lets Ours change the answer after installation.
std::shared_ptr<FixedPrompt> g_prompt;
DataPacket g_packet;

// The large data set's unions, read straight from the database.
DataPacket LoadLarge(int rows)
{
    const QString file = g_root->filePath(QStringLiteral("large.db"));
    DataPacket packet;
    packet.fields = kFields;
    {
        // The handle and the query live in this inner block because Qt wants no user of a
        // connection left when removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-load"));
        db.setDatabaseName(file);
        db.open();
        Schema::createSchema(db, Engine::Sqlite);
        // A request above kRows generates the set once; for 250,000 rows, 100,000 come from here
        // and the rest from the loop at the end.
        DemoData::generateLarge(db, 1000, qMin(rows, kRows));
        QStringList names;
        for (const FieldDef &f : kFields)
            names << f.name;
        QSqlQuery q(db);
        // Forward-only lets the driver drop rows already passed instead of caching the result set.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT %1 FROM BP_SINDI ORDER BY RMT_SIND").arg(names.join(u',')));
        while (q.next()) {
            Row row;
            for (int c = 0; c < int(kFields.size()); ++c) {
                const QVariant v = q.value(c);
                if (v.isNull())
                    row.emplace_back();
                else if (kFields[std::size_t(c)].type == TFieldType::ftDateTime)
                    row.emplace_back(QDateTime::fromString(v.toString(), Qt::ISODate));
                else if (kFields[std::size_t(c)].type == TFieldType::ftFloat)
                    row.emplace_back(v.toDouble());
                else if (kFields[std::size_t(c)].type == TFieldType::ftString)
                    row.emplace_back(v.toString());
                else
                    row.emplace_back(v.toInt());
            }
            packet.rows.push_back(std::move(row));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-load"));
    // More rows than the set holds: its rows again, with new numbers.
    const std::size_t base = packet.rows.size();
    // With a base of 100,000 and 250,000 rows asked for, i = 100,000 repeats row 0 as number
    // 100,001, and i = 200,000 repeats it again as 200,001. When the base already covers the
    // request the loop does not run.
    for (int i = int(base); i < rows; ++i) {
        // A copy, so that renumbering leaves the source row as it was for the next round.
        Row row = packet.rows[std::size_t(i) % base];
        row[1] = Variant(i + 1);
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

// Makes one export with a fresh writer. The target name is not passed to the writer but left with
// the prompt, so it must be set before ExportDataSet runs.
void Ours(TClientDataSet &ds, const QString &file)
{
    g_prompt->file = file;
    TxlExcelExport writer;
    writer.Dataset = &ds;
    writer.Campos = ds.FieldNames();
    writer.ExportDataSet();
}

// The dataset is filled before the timed loop; the time covers building the writer and exporting.
// Successive passes write to the same path.
void BM_TxlExcelExport(benchmark::State &state)
{
    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.SetData(g_packet);
    const QString file = g_root->filePath(QStringLiteral("ours.xlsx"));
    for (auto _ : state)
        Ours(ds, file);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same sheet written straight: titles, the same formats and widths, every value.
void BM_RawXlsxWriter(benchmark::State &state)
{
    // Both byte arrays must outlive the loop, because libxlsxwriter is handed bare pointers into
    // them.
    const QByteArray file = g_root->filePath(QStringLiteral("raw.xlsx")).toLocal8Bit();
    const QByteArray tmp = QDir::tempPath().toLocal8Bit();
    // Day zero of Excel's serial dates for dates from March 1900 on: 1 March 1900 is day 61, and
    // noon of that day is 61.5.
    static const QDate kZero(1899, 12, 30);
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In this mode the library flushes a row to a temporary file once a later one is begun, so
        // cells must be written in ascending row order, as the loops below do.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Zelta - QryBpSindi");
        lxw_format *title = workbook_add_format(wb);
        std::vector<lxw_format *> formats;
        for (std::size_t c = 0; c < kFields.size(); ++c) {
            const FieldDef &f = kFields[c];
            worksheet_write_string(ws, 0, lxw_col_t(c), f.name.toUtf8().constData(), title);
            // The format codes and widths are taken from ExcelRules instead of being spelled out
            // here, so a change of those rules reaches this baseline too.
            const QString code = ExcelRules::FormatoLibro({f.name, f.type, QString(), false}, FormatSettings());
            lxw_format *fmt = workbook_add_format(wb);
            format_set_num_format(fmt, code.toUtf8().constData());
            formats.push_back(fmt);
            // A width of 0 stands for no width of its own, and the library's default is used.
            const int width = ExcelRules::AnchoColumna(f.size);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width ? width : LXW_DEF_COL_WIDTH, fmt);
        }
        // Row 0 holds the titles, so the data starts at 1.
        lxw_row_t r = 1;
        for (const Row &row : g_packet.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                const Variant &v = row[c];
                // A null leaves its cell unwritten. Text is trimmed, dates become a serial day
                // plus a fraction of the day, and integers and floats both fall to the default
                // branch, as Excel stores numbers as doubles.
                switch (v.type()) {
                case Variant::Type::Null:
                    break;
                case Variant::Type::Text:
                    worksheet_write_string(ws, r, lxw_col_t(c), v.toString().trimmed().toUtf8().constData(), formats[c]);
                    break;
                case Variant::Type::DateTime: {
                    const QDateTime d = v.toDateTime();
                    worksheet_write_number(ws, r, lxw_col_t(c),
                                           double(kZero.daysTo(d.date())) + d.time().msecsSinceStartOfDay() / 86400000.0,
                                           formats[c]);
                    break;
                }
                default:
                    worksheet_write_number(ws, r, lxw_col_t(c), v.toDouble(), formats[c]);
                }
            }
            ++r;
        }
        // Closing assembles the file and frees the workbook with its sheet and formats, so it
        // belongs in the timed loop and none of those pointers may be used afterwards.
        workbook_close(wb);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A figure of /proc/self/status in kB ("VmHWM:" the peak resident size, "VmRSS:" the current one).
long StatusKb(const char *key)
{
    // For "VmHWM:" a line such as "VmHWM:   123456 kB" is cut after the 6 characters of the key,
    // trimmed and split at the blank, giving 123456. The result is -1 when no line starts with the
    // key.
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts the peak resident size again from the current one.
void ResetPeak()
{
    // On Linux, writing 5 here sets VmHWM back to the current resident size. If the file cannot be
    // opened, the old peak stays and still includes the loading of the data.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Keeps one time per benchmark for the ratio in main while the base class still prints the table.
// Runs that ended in an error are left out, so their ratio is not printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    // Names whose median has been stored; a single run arriving later must not overwrite it.
    std::set<std::string> medians;
    // One run's time, or the median of repetitions when there are any.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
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

// The environment, the prompt and the shell are set up first, then one of two modes runs: a single
// measured export for --peak, or the two benchmarks and their ratio.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    g_root = &root;
    qputenv("ZELTA_ROOT", root.path().toUtf8());
    g_prompt = std::make_shared<FixedPrompt>();
    Prompt::install(g_prompt);
    // Reports a URL as opened without starting a program.
    Shell::setOpener([](const QUrl &) { return true; });

    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
        const int rows = std::atoi(argv[2]);
        g_packet = LoadLarge(rows);
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryBpSindi"));
        // Moved, not copied, so the rows are not held twice while memory is measured.
        ds.SetData(std::move(g_packet));
        g_packet = DataPacket();
        // The order matters: reset the peak, read the current size, export, then read the peak.
        // With 300,000 kB before and 320,000 kB after, the export added at most 20,000 kB.
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        Ours(ds, root.filePath(QStringLiteral("peak.xlsx")));
        const long after = StatusKb("VmHWM:");
        std::printf("%d rows x %zu columns: resident %ld kB with the dataset loaded, peak %ld kB during the export "
                    "(the export added %ld kB at most); workbook %lld kB\n",
                    rows, kFields.size(), before, after, after - before,
                    QFileInfo(root.filePath(QStringLiteral("peak.xlsx"))).size() / 1024);
        return 0;
    }

    g_packet = LoadLarge(kRows);
    // The names double as the keys looked up after the run. If a command-line filter drops one of
    // the two, its key is missing and no ratio is printed.
    benchmark::RegisterBenchmark("RawXlsxWriter/100000x10", BM_RawXlsxWriter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TxlExcelExport/100000x10", BM_TxlExcelExport)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.seconds.find("RawXlsxWriter/100000x10");
    const auto ours = reporter.seconds.find("TxlExcelExport/100000x10");
    if (raw != reporter.seconds.end() && ours != reporter.seconds.end())
        std::printf("TxlExcelExport / raw libxlsxwriter, 100000 x 10: %.2fx (target: at most 1.2x)\n",
                    ours->second / raw->second);
    return 0;
}
