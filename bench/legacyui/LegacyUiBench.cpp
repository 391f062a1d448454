// The legacy drawing and game components: a free-hand stroke of 1,000 points committed on an
// 800 x 600 paint box (target: under 5 ms), and a game frame with 500 moving sprites rendered
// offscreen (target: under 16.7 ms, 60 frames per second).
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/legacyui/bench_legacyui

#include "Vd.LegacyForms.Game.h"
#include "Vd.LegacyPaintBox.h"

#include "FMX.Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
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

// One frame of a game with 500 sprites on a 800 x 600 game form: the animations step (a new
// strip frame every 67 ms, a finished sprite starts again from the pool), every sprite moves a
// step and the form's scene is rendered offscreen into an image, as a frame on screen would be.
void BM_GameForm500SpritesFrame(benchmark::State &state)
{
    TAnimation::SetFinishAtOnce(false);
    auto *game = TFrmVandrelBasisForm::CreateNew<TvdGameForm>(nullptr);
    game->SetClientSize(800, 600); // not shown: each frame is rendered once, here
    TBitmap strip(300, 100); // 9 frames of 100 x 33 in 3 rows
    strip.Clear(TAlphaColor{0xFF3366CC});
    game->ActiveAnimation()->SetAnimationBitmap(&strip);
    game->ActiveAnimation()->SetDuration(0.6f); // a new strip frame every 67 ms, then the sprite is done
    game->setProperty("AnimationWidth", 24);
    game->setProperty("AnimationHeight", 24);
    std::vector<TRectangle *> sprites;
    for (int i = 0; i < 500; ++i)
        sprites.push_back(game->CallGameAnimation(float(20 + (i * 37) % 760), float(60 + (i * 53) % 520), float(i % 360)));
    // Let the animations show their first frames.
    QElapsedTimer warmUp;
    warmUp.start();
    while (warmUp.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            TPosition *p = sprites[i]->Position();
            const float dx = float((i % 7) - 3), dy = float((i % 5) - 2);
            p->SetPoint(QPointF(std::fmod(p->GetX() + dx + 800, 800.0f), std::fmod(p->GetY() + dy + 600, 600.0f)));
        }
        QCoreApplication::processEvents(); // the animations' own steps, when due
        for (std::size_t i = 0; i < sprites.size(); ++i) // a finished explosion starts again elsewhere
            if (!sprites[i]->GetVisible())
                game->CallGameAnimation(float(20 + (i * 37 + tick) % 760), float(60 + (i * 53 + tick) % 520),
                                        float((i + tick) % 360));
        QPainter painter(&frame);
        game->Scene()->render(&painter);
    }
    if (!qEnvironmentVariableIsEmpty("VD_BENCH_FRAME"))
        frame.save(qEnvironmentVariable("VD_BENCH_FRAME"));
    int visible = 0;
    for (TRectangle *sprite : sprites)
        visible += sprite->GetVisible();
    state.counters["visible"] = visible;
    if (game->AnimationsPool()->Count() != 500)
        state.SkipWithError("the pool grew: finished sprites were not reused");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    TObject::Free(game);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_GameForm500SpritesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
