// The data grid against the raw path it wraps, in one process: scrolling a
// dataset of 100,000 records page by page and painting the grid each time,
// against a plain table view over the same data-source model (target: 1.5x;
// the grid must read only the rows it shows, whatever the record count).
// The ratio is printed after the table.

#include "controls/UZeltaDBgrid.h"
#include "data/DBClient.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 100000;

DataPacket rows()
{
    DataPacket p;
    p.fields = {{"COD_EMPL", TFieldType::ftInteger, 0, true, false, true},
                {"NOM_EMPL", TFieldType::ftString, 40, false, false, false},
                {"APE_EMPL", TFieldType::ftString, 40, false, false, false},
                {"EST_VIGE", TFieldType::ftFixedChar, 1, false, false, false}};
    p.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        p.rows.push_back({Variant(i + 1), Variant(QStringLiteral("Nombre %1").arg(i)),
                          Variant(QStringLiteral("Apellido %1").arg(i % 977)), Variant(i % 2 ? "A" : "I")});
    return p;
}

struct Data {
    TClientDataSet ds;
    TDataSource source{&ds};
    Data() { ds.SetData(rows()); }
};

Data &data()
{
    static Data d;
    return d;
}

// Scrolls a view a page at a time through the whole range and paints it.
void scrollAndPaint(benchmark::State &state, QAbstractItemView &view)
{
    view.resize(800, 600);
    view.show();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int((qint64(bar->maximum()) * (step++ % 50)) / 49));
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Paint_RawTableView(benchmark::State &state)
{
    TDataSetModel model;
    model.SetDataSource(&data().source);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as high as the grid's, so both paint the same number of cells.
    view.verticalHeader()->setDefaultSectionSize(TZeltaDBgrid().verticalHeader()->defaultSectionSize());
    view.setModel(&model);
    scrollAndPaint(state, view);
}

void BM_Paint_ZeltaDBgrid(benchmark::State &state)
{
    TZeltaDBgrid grid;
    grid.SetDataSource(&data().source);
    grid.Columns().Clear();
    grid.Columns().Add(QStringLiteral("COD_EMPL")).SetColor(clGrisSoloLectura);
    grid.Columns().Add(QStringLiteral("NOM_EMPL"));
    grid.Columns().Add(QStringLiteral("APE_EMPL"));
    grid.Columns().Add(QStringLiteral("EST_VIGE"));
    scrollAndPaint(state, grid);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            ns[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

BENCHMARK(BM_Paint_RawTableView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_ZeltaDBgrid)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.ns.find("BM_Paint_ZeltaDBgrid"), b = reporter.ns.find("BM_Paint_RawTableView");
    if (a != reporter.ns.end() && b != reporter.ns.end() && b->second > 0)
        std::printf("\nRatio (grid / raw table view): %.2f\n", a->second / b->second);
    benchmark::Shutdown();
    return 0;
}
