// The legacy drawing and game components: a free-hand stroke of 1,000 points committed on an
// 800 x 600 paint box (target: under 5 ms), and a game frame with 500 moving sprites rendered
// offscreen (target: under 16.7 ms, 60 frames per second).
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/legacyui/bench_legacyui

#include "Vd.LegacyPaintBox.h"

#include "FMX.Forms.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

class TPaintBoxDriver : public TvdPaintBox {
public:
    using TvdPaintBox::TvdPaintBox;
    void Press(float x, float y) { MouseDown(TMouseButton::mbLeft, {}, x, y); }
    void Move(float x, float y) { MouseMove({}, x, y); }
    void Release(float x, float y) { MouseUp(TMouseButton::mbLeft, {}, x, y); }
};

// A spiral of 1,000 points, pressed at the first and released at the last.
void BM_PaintBoxPenStroke1000(benchmark::State &state)
{
    TForm form(nullptr);
    form.SetClientSize(800, 600);
    auto *box = new TPaintBoxDriver(&form);
    form.Show();
    QCoreApplication::processEvents();
    box->SetThickness(3);
    std::vector<TPointF> points;
    for (int i = 0; i < 1000; ++i) {
        const double angle = i * 0.05;
        const double radius = 20 + i * 0.25;
        points.push_back({float(400 + radius * std::cos(angle)), float(300 + radius * std::sin(angle))});
    }
    for (auto _ : state) {
        state.PauseTiming();
        box->FillColor(TAlphaColor{0xFFFFFFFF});
        state.ResumeTiming();
        box->Press(points.front().X, points.front().Y);
        for (std::size_t i = 1; i < points.size(); ++i)
            box->Move(points[i].X, points[i].Y);
        box->Release(points.back().X, points.back().Y);
    }
    if (box->DrawingBitmap().GetPixel(420, 300) != TAlphaColor{0xFF000000})
        state.SkipWithError("the stroke is not in the drawing");
}
BENCHMARK(BM_PaintBoxPenStroke1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
