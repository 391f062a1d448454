// The data-set layer and the grid at 100,000 rows: filling a table, Locate with and without an
// index, loading a grid through the adapter, and painting a grid frame after a scroll.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/pack/bench_pack

#include "Data.MemTable.h"
#include "FMX.Forms.h"
#include "Ux.Grid.DatabaseAdapter.h"
#include "Ux.Grid.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

void Fill(TFDMemTable &table, const QString &index = {})
{
    table.FieldDefs().Add("Id", TFieldType::ftInteger);
    table.FieldDefs().Add("Name", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("Value", TFieldType::ftFloat);
    table.SetIndexFieldNames(index);
    table.CreateDataSet();
    table.DisableControls();
    for (int i = 1; i <= kRows; ++i)
        table.AppendRecord({i, QStringLiteral("name %1").arg(i), i * 0.25});
    table.EnableControls();
}

void BM_MemTableAppend100k(benchmark::State &state)
{
    for (auto _ : state) {
        TFDMemTable table;
        Fill(table);
        benchmark::DoNotOptimize(table.RecordCount());
    }
}
BENCHMARK(BM_MemTableAppend100k)->Unit(benchmark::kMillisecond);

// Locate the last rows' names, over and over: a scan walks the table, an index looks up.
void BM_Locate(benchmark::State &state)
{
    TFDMemTable table;
    Fill(table, state.range(0) ? QStringLiteral("Name") : QString());
    int n = 0;
    for (auto _ : state) {
        const bool found = table.Locate("Name", QStringLiteral("NAME %1").arg(kRows - (n++ % 100)),
                                        TLocateOption::loCaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(state.range(0) ? "indexed" : "scan");
}
BENCHMARK(BM_Locate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GridLoadThroughAdapter100k(benchmark::State &state)
{
    TFDMemTable table;
    Fill(table);
    TDataSource source;
    source.SetDataSet(&table);
    for (auto _ : state) {
        TUxGrid grid;
        TUxGridDatabaseAdapter adapter;
        adapter.SetGrid(&grid);
        adapter.SetDataSource(&source);
        adapter.LoadAllDataAndDisconnect();
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_GridLoadThroughAdapter100k)->Unit(benchmark::kMillisecond);

// One frame of a 100,001-row grid after scrolling to a new place.
void BM_GridScrollAndPaint(benchmark::State &state)
{
    TFDMemTable table;
    Fill(table);
    TDataSource source;
    source.SetDataSet(&table);
    TForm form;
    form.SetClientSize(800, 600);
    auto *grid = new TUxGrid(&form);
    grid->SetParent(&form);
    grid->SetAlign(TAlignLayout::Client);
    TUxGridDatabaseAdapter adapter;
    adapter.SetGrid(grid);
    adapter.SetDataSource(&source);
    adapter.LoadAllDataAndDisconnect();
    form.Show();
    int row = 1;
    for (auto _ : state) {
        row = (row + 7919) % kRows;
        grid->SetTopRow(row + 1);
        const QImage frame = form.MakeScreenshot();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["cells/frame"] = grid->LastPaintedCellCount();
}
BENCHMARK(BM_GridScrollAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
