// Replacing a memo's megabyte: each memo class on a shown form is given 2^20 characters (one line
// without spaces, or one line of words), then that text is replaced by nothing or by a short
// text, the event loop turned once. The replacing is timed, not the megabyte. Every row checks
// the text it reads back.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/memo/bench_memo

#include "Vd.NativeComponents.h"
#include "Vd.ProComponents.h"

#include "FMX.Forms.h"
#include "FMX.Memo.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A wrong result ends the whole process with exit code 1, so no later row runs; the message goes
// to stderr, apart from the results on stdout.
void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_memo: wrong result: %s\n", what);
        std::exit(1);
    }
}

QString Megabyte(bool spaces)
{
    // Both seed lengths divide 2^20, so the text is exactly 1,048,576 characters: 131,072 times
    // the 8 of "abcdefg ", or 1,048,576 times "a". A seed of another length, say 7, would be
    // rounded down and come out short.
    const QString seed = spaces ? QStringLiteral("abcdefg ") : QStringLiteral("a");
    return seed.repeated((1 << 20) / seed.size());
}

using TMake = std::function<TControl *(TForm &)>;

// T needs a constructor that takes the form. Returning the base pointer lets one benchmark body
// drive each class, reaching the text through the "Text" property by name.
template <typename T>
TControl *Make(TForm &form)
{
    auto *memo = new T(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 10, 380, 280);
    return memo;
}

void BM_ReplaceMegabyte(benchmark::State &state, TMake make, bool spaces, QString replacement)
{
    TForm form(nullptr);
    form.SetClientSize(400, 300);
    form.Show();
    TControl *memo = make(form);
    const QString big = Megabyte(spaces);
    for (auto _ : state) {
        // The megabyte is set again for each iteration, since the last one replaced it. Its event
        // loop turn is also untimed, so work left over from the big text is not charged to the
        // replacement.
        state.PauseTiming();
        memo->setProperty("Text", big);
        QCoreApplication::processEvents();
        Check(memo->property("Text").toString().size() == big.size(), "the megabyte set");
        state.ResumeTiming();
        memo->setProperty("Text", replacement);
        // Timed on purpose: a memo that puts off layout or repainting pays for it here.
        QCoreApplication::processEvents();
    }
    // A null QString equals an empty one, so the ByEmpty rows hold whichever of the two the
    // property returns.
    Check(memo->property("Text").toString() == replacement, "the replacement read back");
}

// The macro below pastes k and the class name together, so a further class needs a constant named
// in this way.
const TMake kTMemo = Make<TMemo>;
const TMake kTVdMemo = Make<TVdMemo>;
const TMake kTVDProMemo = Make<TVDProMemo>;
const TMake kTVdSyntaxMemo = Make<TVdSyntaxMemo>;

// Each use registers four rows: text without spaces or with words, replaced by nothing or by
// "short". The last statement has no semicolon; the line using the macro supplies it.
#define VD_MEMO_ROWS(Class)                                                                                            \
    BENCHMARK_CAPTURE(BM_ReplaceMegabyte, Class##_NoSpaces_ByEmpty, k##Class, false, QString())                       \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(BM_ReplaceMegabyte, Class##_NoSpaces_ByShort, k##Class, false, QStringLiteral("short"))         \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(BM_ReplaceMegabyte, Class##_Words_ByEmpty, k##Class, true, QString())                           \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(BM_ReplaceMegabyte, Class##_Words_ByShort, k##Class, true, QStringLiteral("short"))             \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)

VD_MEMO_ROWS(TMemo);
VD_MEMO_ROWS(TVdMemo);
VD_MEMO_ROWS(TVDProMemo);
VD_MEMO_ROWS(TVdSyntaxMemo);

} // namespace

// The application object must exist before a row makes its form, and the rows run inside
// RunSpecifiedBenchmarks.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
