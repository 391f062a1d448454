// The native list view and chart at the sizes scripts give them: 10,000 data-set rows into the
// list view, a search over them, one scroll step with its frame, and 100,000 points into the
// chart from JSON and from a data set. Each row checks what it made.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/ui/bench_ui

#include "Vd.NativeComponents.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>

namespace {

constexpr int kListRows = 10000;
constexpr int kChartPoints = 100000;

// Ends the whole program with status 1 at the first wrong result, so the rows after it do not run.
// It is called after the timing loops, so it adds nothing to the figures.
void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_ui: wrong result: %s\n", what);
        std::exit(1);
    }
}

// Rows as a list-view data set has them: a title, a subtitle, a side text, an identifier.
void FillRecords(TFDMemTable &table)
{
    // The definitions come before CreateDataSet, which builds the columns from them, and their
    // order is the order of the values in AppendRecord. Row 5 becomes "Ürün 5", "Depo 5", "5
    // adet", 6.25 and an identifier ending in 000000000005.
    table.FieldDefs().Add("MAIN_TEXT", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("SUB_TEXT", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("SIDE_TEXT_TOP", TFieldType::ftWideString, 20);
    table.FieldDefs().Add("PRICE", TFieldType::ftFloat);
    table.FieldDefs().Add("RECORD_GUID", TFieldType::ftWideString, 40);
    table.CreateDataSet();
    // Holds back the data set's change notices during the 10,000 appends; EnableControls below
    // must match it, or controls bound to the table would stay silent.
    table.DisableControls();
    for (int i = 0; i < kListRows; ++i)
        table.AppendRecord({QStringLiteral("Ürün %1").arg(i), QStringLiteral("Depo %1").arg(i % 37),
                            QStringLiteral("%1 adet").arg(i % 100), i * 1.25,
                            QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-%1").arg(i, 12, 10, QLatin1Char('0'))});
    table.EnableControls();
}

void BM_ListViewLoad10k(benchmark::State &state)
{
    TFDMemTable table;
    FillRecords(table);
    TvdListView list;
    for (auto _ : state) {
        // The same list is loaded again in each pass, so a load has to replace the items before
        // it: after several passes the check below still wants 10,000, not a multiple.
        list.vdLoadListViewDataFromDataset(&table);
        benchmark::DoNotOptimize(list.Items()->Count());
    }
    Check(list.Items()->Count() == kListRows, "list rows");
    Check(list.Items()->Item(kListRows - 1)->Text() == QStringLiteral("Ürün %1").arg(kListRows - 1), "list text");
    // Counting alone would not show a wrong field mapping, so the last row's title and the
    // zero-padded end of row 5's identifier are compared too.
    Check(list.Items()->Item(5)->Detail().endsWith(QStringLiteral("000000000005")), "list detail");
}
BENCHMARK(BM_ListViewLoad10k)->Unit(benchmark::kMillisecond);

// A new search word each time over 10,000 items, and the count it leaves shown.
void BM_ListViewSearch10k(benchmark::State &state)
{
    TFDMemTable table;
    FillRecords(table);
    TvdListView list;
    list.vdLoadListViewDataFromDataset(&table);
    int n = 0, shown = 0;
    for (auto _ : state) {
        // Two words take turns, so that a pass does not search for the text already set. n starts
        // at 0: the first pass takes "ÜRÜN 1", the second "ürün 99".
        list.SetSearchText(n++ % 2 ? QStringLiteral("ürün 99") : QStringLiteral("ÜRÜN 1"));
        shown = list.ShownCount();
        benchmark::DoNotOptimize(shown);
    }
    // The loop may end on either word, depending on the number of passes, so the word is set again
    // before counting. The titles start with a capital Ü: the expected 1 + 10 + 100 matches need a
    // search that ignores case.
    list.SetSearchText(QStringLiteral("ürün 99"));
    Check(list.ShownCount() == 111, "search count"); // 99, 990-999, 9900-9999
}
BENCHMARK(BM_ListViewSearch10k)->Unit(benchmark::kMillisecond);

// One scroll step of a third of a screen and the frame it paints, offscreen.
void BM_ListViewScrollStep10k(benchmark::State &state)
{
    TFDMemTable table;
    FillRecords(table);
    TForm form;
    form.SetClientSize(480, 800);
    // The form owns the list and frees it. The table is declared before the form, so it outlives
    // the list loaded from it.
    auto *list = new TvdListView(&form);
    list->SetParent(&form);
    list->SetAlign(TAlignLayout::Client);
    list->vdLoadListViewDataFromDataset(&table);
    form.Show();
    // Where the scrolling starts over: 10,000 * 115 = 1,150,000, reached after 4,600 steps of 250.
    // Step 4,601 passes it and goes back to 0.
    const float end = kListRows * 115.0f;
    float offset = 0;
    for (auto _ : state) {
        offset += 250;
        if (offset > end)
            offset = 0;
        list->SetScrollOffset(offset);
        // Paints the form into an image at once, so the frame falls inside the timed step instead
        // of waiting for the event loop.
        const QImage frame = form.MakeScreenshot();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Taken from the last frame painted, not an average over the run.
    state.counters["items/frame"] = list->LastPaintedItemCount();
    Check(list->LastPaintedItemCount() >= 6, "items painted");
}
BENCHMARK(BM_ListViewScrollStep10k)->Unit(benchmark::kMillisecond);

QString PointsJson()
{
    QString json;
    json.reserve(kChartPoints * 40);
    json += u'[';
    for (int i = 0; i < kChartPoints; ++i) {
        if (i)
            json += u',';
        // Point 501 becomes "G501" with 1.5 (501 % 500 + 0.5) and clRed, as 501 divides by 3.
        // BM_ChartLoadJson100k checks that point.
        json += QStringLiteral("{\"ay\":\"G%1\",\"adet\":%2,\"color\":\"%3\"}")
                    .arg(i)
                    .arg(i % 500 + 0.5)
                    .arg(i % 3 ? QStringLiteral("clBlue") : QStringLiteral("clRed"));
    }
    json += u']';
    return json;
}

void BM_ChartLoadJson100k(benchmark::State &state)
{
    const QString json = PointsJson();
    TVdChart chart;
    // Names the member that labels the points. QObject's setProperty takes an undeclared name
    // without stopping, so a misspelt one would show first in the XValueText check below. The
    // value member is not named; the check expects it to be "adet".
    chart.setProperty("XAxisText", QStringLiteral("ay"));
    for (auto _ : state) {
        chart.vdLoadDataFromJSONStr(json);
        benchmark::DoNotOptimize(chart.Series()->Items(0)->PointCount());
    }
    const TUxChartSerie *serie = chart.Series()->Items(0);
    Check(serie->PointCount() == kChartPoints, "chart points");
    Check(serie->Points(501)->YValue() == 1.5 && serie->Points(501)->XValueText() == "G501", "chart point");
}
BENCHMARK(BM_ChartLoadJson100k)->Unit(benchmark::kMillisecond);

// A bare array that runs 0 to 999 over and over. It feeds both the plain-number load and the
// drawing row.
QString NumbersJson()
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < kChartPoints; ++i)
        json += (i ? QStringLiteral(",") : QString()) + QString::number(i % 1000);
    json += u']';
    return json;
}

// Plain numbers: the array form without member lookups.
void BM_ChartLoadNumbers100k(benchmark::State &state)
{
    const QString json = NumbersJson();
    TVdChart chart;
    for (auto _ : state) {
        chart.vdLoadDataFromJSONStr(json);
        benchmark::DoNotOptimize(chart.Series()->Items(0)->PointCount());
    }
    Check(chart.Series()->Items(0)->PointCount() == kChartPoints, "chart numbers");
}
BENCHMARK(BM_ChartLoadNumbers100k)->Unit(benchmark::kMillisecond);

void BM_ChartLoadDataSet100k(benchmark::State &state)
{
    TFDMemTable table;
    table.FieldDefs().Add("AY", TFieldType::ftWideString, 20);
    table.FieldDefs().Add("ADET", TFieldType::ftFloat);
    table.CreateDataSet();
    table.DisableControls();
    for (int i = 0; i < kChartPoints; ++i)
        table.AppendRecord({QStringLiteral("G%1").arg(i), i % 500 + 0.5});
    table.EnableControls();
    TVdChart chart;
    chart.setProperty("XAxisText", QStringLiteral("AY"));
    for (auto _ : state) {
        // Nothing here moves the table back to its first record between passes, so the load has to
        // start there by itself; one that went on from the end would leave too few points for the
        // check.
        chart.vdLoadDataFromDataset(&table);
        benchmark::DoNotOptimize(chart.Series()->Items(0)->PointCount());
    }
    Check(chart.Series()->Items(0)->PointCount() == kChartPoints, "chart data-set points");
}
BENCHMARK(BM_ChartLoadDataSet100k)->Unit(benchmark::kMillisecond);

// Building the drawing of 100,000 loaded points (line and bar), which follows a load once the
// event loop turns.
void BM_ChartDraw100k(benchmark::State &state)
{
    const QString json = NumbersJson();
    TVdChart chart;
    chart.SetChartType(state.range(0) ? TVdChartType::vdCBar : TVdChartType::vdCLine);
    // Loaded once, outside the loop, so parsing is not part of the drawing time.
    chart.vdLoadDataFromJSONStr(json);
    for (auto _ : state) {
        // No event loop turns in here, so UpdateChart is called directly; Changed goes first so
        // that each pass has a change to draw.
        chart.Changed();
        chart.UpdateChart();
    }
    state.SetLabel(state.range(0) ? "bar" : "line");
}
// The argument reaches the row as state.range(0): 0 draws lines, 1 draws bars, each reported under
// its own label.
BENCHMARK(BM_ChartDraw100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the rows create their controls, and outlives them. It takes Qt's own
    // options out of argv first, leaving the rest to benchmark::Initialize.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
