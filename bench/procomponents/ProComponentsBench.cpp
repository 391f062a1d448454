// The pro views at the sizes the targets name: laying out 1,000 cards, filtering 10,000, and a
// grid taking a snapshot of 100,000 rows x 10 columns (time, and the memory it keeps); and ten
// thousand records in the pro list view beside the native list view of the same data (load,
// AddItem, a scroll step with its frame, a filter keystroke, clearing, freeing, memory).
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/procomponents/bench_procomponents

#include "Vd.ProComponents.CardLayout.h"
#include "Vd.ProComponents.Grid.h"
#include "Vd.NativeComponents.h"
#include "Vd.ProComponents.Lists.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// The heap in use now, in KB (blocks handed out, mapped ones included).
long HeapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

const char *const kWords[] = {"normal", "koli", "palet", "karton", "etiket", "maliye", "akü", "eldiven"};

// A list view on a form with n standard cards (texts vary, one in eight says "normal").
struct TCardsFixture {
    explicit TCardsFixture(int n)
    {
        form.SetClientSize(900, 700);
        view = new TVdProListView(&form);
        view->SetParent(&form);
        view->SetAlign(TAlignLayout::Client);
        TFDMemTable table;
        table.FieldDefs().Add("Name", TFieldType::ftWideString, 40);
        table.FieldDefs().Add("Detail", TFieldType::ftWideString, 40);
        table.FieldDefs().Add("Badge", TFieldType::ftWideString, 10);
        table.CreateDataSet();
        for (int i = 0; i < n; ++i)
            table.AppendRecord({QStringLiteral("Kayıt %1").arg(i), QString::fromUtf8(kWords[i % 8]) + " " + QString::number(i),
                                QStringLiteral("B%1").arg(i % 5)});
        view->vdLoadProListViewDataFromDataset(&table);
    }
    TForm form;
    TVdProListView *view = nullptr;
};

void BM_LoadCards1000(benchmark::State &state)
{
    for (auto _ : state) {
        TCardsFixture f(1000);
        benchmark::DoNotOptimize(f.view->Cards().size());
    }
}
BENCHMARK(BM_LoadCards1000)->Unit(benchmark::kMillisecond);

// A relayout of 1,000 cards whose size changes (a resize of the list view, list <-> grid).
void BM_LayoutCards1000(benchmark::State &state)
{
    TCardsFixture f(1000);
    int n = 0;
    for (auto _ : state) {
        f.view->ListSettings()->SetViewType((n++ % 2) ? TVdListViewType::lvList : TVdListViewType::lvIcon);
        benchmark::DoNotOptimize(f.view->ItemsHost()->GetHeight());
    }
}
BENCHMARK(BM_LayoutCards1000)->Unit(benchmark::kMillisecond);

// Filter over 10,000 cards: a word one card in eight holds, then the empty filter again.
void BM_Filter10000(benchmark::State &state)
{
    TCardsFixture f(10000);
    int n = 0;
    for (auto _ : state) {
        f.view->Filter((n++ % 2) ? QString() : QStringLiteral("MAL"));
        benchmark::DoNotOptimize(f.view->ItemsHost()->GetHeight());
    }
}
BENCHMARK(BM_Filter10000)->Unit(benchmark::kMillisecond);

// A keystroke over 10,000 cards: "ma" -> "mal" and back, which changes the visibility of the
// cards that hold "ma" but not "mal" (one in eight).
void BM_FilterKeystroke10000(benchmark::State &state)
{
    TCardsFixture f(10000);
    f.view->Filter(QStringLiteral("ma"));
    int n = 0;
    for (auto _ : state) {
        f.view->Filter((n++ % 2) ? QStringLiteral("ma") : QStringLiteral("mal"));
        benchmark::DoNotOptimize(f.view->ItemsHost()->GetHeight());
    }
}
BENCHMARK(BM_FilterKeystroke10000)->Unit(benchmark::kMillisecond);

// The text match alone over 10,000 search texts (what Filter does before it shows and hides).
void BM_FilterMatch10000(benchmark::State &state)
{
    std::vector<QString> texts;
    for (int i = 0; i < 10000; ++i)
        texts.push_back(VdProCards::AsciiLower(QStringLiteral("Kayıt %1 ").arg(i) + QString::fromUtf8(kWords[i % 8])));
    const QString needle = VdProCards::FilterNeedle(QStringLiteral("MAL"));
    for (auto _ : state) {
        int hits = 0;
        for (const QString &t : texts)
            hits += VdProCards::MatchesFilter(t, needle) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_FilterMatch10000)->Unit(benchmark::kMicrosecond);

// Freeing a form that holds a list view of 10,000 cards (about 90,000 controls): the form and
// its cards are built untimed; only the free is measured.
void BM_FreeListView(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *f = new TCardsFixture(int(state.range(0)));
        state.ResumeTiming();
        delete f;
    }
}
BENCHMARK(BM_FreeListView)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same for plain framework controls: a form with 10,000 rectangles of two texts each,
// freed as a whole, and the layout holding them freed alone (the form stays).
void BM_FreeForm30000Controls(benchmark::State &state)
{
    const bool formToo = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *form = new TForm(nullptr);
        auto *host = new TLayout(form);
        host->SetParent(form);
        for (int i = 0; i < 10000; ++i) {
            auto *box = new TRectangle(host);
            box->SetParent(host);
            box->SetBounds(0, float(i) * 20, 200, 20);
            for (int t = 0; t < 2; ++t) {
                auto *text = new TText(box);
                text->SetParent(box);
                text->SetText(QStringLiteral("Satır %1").arg(i));
            }
        }
        state.ResumeTiming();
        if (!formToo)
            TObject::Free(host);
        delete form;
    }
}
BENCHMARK(BM_FreeForm30000Controls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);


void BM_ConnectDataSet100kx10(benchmark::State &state)
{
    TFDMemTable table;
    for (int c = 0; c < 10; ++c)
        table.FieldDefs().Add(QStringLiteral("F%1").arg(c), TFieldType::ftWideString, 20);
    table.CreateDataSet();
    table.DisableControls();
    for (int i = 0; i < 100000; ++i) {
        QVariantList values;
        for (int c = 0; c < 10; ++c)
            values << QStringLiteral("r%1c%2").arg(i).arg(c);
        table.AppendRecord(values);
    }
    table.EnableControls();
    long kept = 0;
    for (auto _ : state) {
        const long before = HeapInUseKb();
        TVDProGrid grid;
        grid.ConnectDataSet(&table);
        benchmark::DoNotOptimize(grid.RowCount());
        kept = std::max(kept, HeapInUseKb() - before);
    }
    // What the snapshot holds (the grid alive, the data set's own memory not counted).
    state.counters["grid_heap_MB"] = double(kept) / 1024.0;
}
BENCHMARK(BM_ConnectDataSet100kx10)->Unit(benchmark::kMillisecond)->Iterations(3);


// --- Ten thousand records: the pro list view beside the native list view --------------------

// A data set of n records (name, detail, badge) as the fixtures above load.
std::unique_ptr<TFDMemTable> Records(int n)
{
    auto table = std::make_unique<TFDMemTable>();
    table->FieldDefs().Add("Name", TFieldType::ftWideString, 40);
    table->FieldDefs().Add("Detail", TFieldType::ftWideString, 40);
    table->FieldDefs().Add("Badge", TFieldType::ftWideString, 10);
    table->CreateDataSet();
    table->DisableControls();
    for (int i = 0; i < n; ++i)
        table->AppendRecord({QStringLiteral("Kayıt %1").arg(i), QString::fromUtf8(kWords[i % 8]) + " " + QString::number(i),
                             QStringLiteral("B%1").arg(i % 5)});
    table->EnableControls();
    return table;
}

// A shown form of 600 x 500 with one list of either kind filling it.
struct TListForm {
    explicit TListForm(bool pro)
    {
        form = new TForm(nullptr);
        form->SetClientSize(600, 500);
        form->Show();
        if (pro) {
            proView = new TVdProListView(form);
            proView->SetParent(form);
            proView->SetAlign(TAlignLayout::Client);
        } else {
            nativeView = new TvdListView(form);
            nativeView->SetParent(form);
            nativeView->SetAlign(TAlignLayout::Client);
        }
        QCoreApplication::processEvents();
    }
    ~TListForm() { delete form; }
    void Load(TDataSet *data)
    {
        if (proView)
            proView->vdLoadProListViewDataFromDataset(data);
        else
            nativeView->vdLoadListViewDataFromDataset(data);
    }
    // What one frame costs: the scene painted into an image the size of the form.
    void Paint()
    {
        QImage image(600, 500, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        form->Scene()->render(&painter, QRectF(0, 0, 600, 500), QRectF(0, 0, 600, 500));
    }
    TForm *form = nullptr;
    TVdProListView *proView = nullptr;
    TvdListView *nativeView = nullptr;
};

// Loading 10,000 records from a data set (the layout included); the heap the list keeps.
void BM_Load10000(benchmark::State &state)
{
    const bool pro = state.range(0) != 0;
    auto table = Records(10000);
    long kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TListForm>(pro);
        const long before = HeapInUseKb();
        state.ResumeTiming();
        list->Load(table.get());
        QCoreApplication::processEvents();
        state.PauseTiming();
        kept = std::max(kept, HeapInUseKb() - before);
        list.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(kept) / 1024.0;
    state.SetLabel(pro ? "pro" : "native");
}
BENCHMARK(BM_Load10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 single additions as a script makes them (AddItem; the native list: Items.Add with a
// text and a detail), then the event-loop pass that lays them out.
void BM_AddItem10000(benchmark::State &state)
{
    const bool pro = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TListForm>(pro);
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            const QString caption = QStringLiteral("Kayıt %1").arg(i);
            if (pro) {
                list->proView->AddItem(caption, QString::fromUtf8(kWords[i % 8]), QString(), TAlphaColor(0xFF2563EB));
            } else {
                TListViewItem *item = list->nativeView->Items()->Add();
                item->SetText(caption);
                item->SetDetail(QString::fromUtf8(kWords[i % 8]));
            }
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetLabel(pro ? "pro" : "native");
}
BENCHMARK(BM_AddItem10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// One scroll step of 40 pixels through 10,000 cards and the frame it paints (the steps walk
// down the list, so new cards keep coming into view).
void BM_ScrollStep10000(benchmark::State &state)
{
    const bool pro = state.range(0) != 0;
    auto table = Records(10000);
    TListForm list(pro);
    list.Load(table.get());
    QCoreApplication::processEvents();
    float y = 0;
    for (auto _ : state) {
        y = y > 800000 ? 0 : y + 40;
        if (pro)
            list.proView->ScrollBox()->SetViewportPosition(TPointF(0, y));
        else
            list.nativeView->SetScrollOffset(y);
        list.Paint();
    }
    state.SetLabel(pro ? "pro" : "native");
}
BENCHMARK(BM_ScrollStep10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A filter keystroke over 10,000 records ("ma" -> "mal" and back); the native list filters by
// its search text.
void BM_FilterKeystrokeLists10000(benchmark::State &state)
{
    const bool pro = state.range(0) != 0;
    auto table = Records(10000);
    TListForm list(pro);
    list.Load(table.get());
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const QString text = (n++ % 2) ? QStringLiteral("ma") : QStringLiteral("mal");
        if (pro)
            list.proView->Filter(text);
        else
            list.nativeView->SetSearchText(text);
    }
    state.SetLabel(pro ? "pro" : "native");
}
BENCHMARK(BM_FilterKeystrokeLists10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// ClearList of 10,000 records (arg 1), and freeing the form that holds them (arg 0).
void BM_ClearOrFree10000(benchmark::State &state)
{
    const bool clear = state.range(0) != 0;
    auto table = Records(10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TListForm>(true);
        list->Load(table.get());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (clear)
            list->proView->ClearList();
        else
            list.reset();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetLabel(clear ? "ClearList" : "free the form");
}
BENCHMARK(BM_ClearOrFree10000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
