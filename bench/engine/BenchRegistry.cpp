// Registry benchmarks: registering a runtime-sized class library into a fresh scripter.

#include "BenchRegistry.h"

#include "diScripter.h"
#include "diVirtualMachine.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Processor time of the whole process, all its threads together, so time spent waiting or taken by
// other programs does not count. Only the difference of two readings means anything.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// glibc's count of allocated bytes. Blocks that malloc maps on their own are counted in another
// field, not in this one.
std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Nothing here calls a registered member, so one empty handler serves methods, getters and setters
// alike.
void NoOp(void *, TdiVirtualMachine *) {}

// The names of one class's members, made before the clock starts: a runtime registers
// literals, which cost nothing to make.
struct ClassShape {
    QString Name;
    QString Ancestor;
    std::vector<QString> Methods;
    std::vector<QString> Properties;
};

std::vector<ClassShape> Shapes(int classes, int members)
{
    std::vector<ClassShape> shapes(static_cast<std::size_t>(classes));
    // Integer division rounds down: 25 members give 15 methods and 10 properties, 7 give 4 and 3.
    const int methods = members * 6 / 10;
    for (int c = 0; c < classes; ++c) {
        ClassShape &s = shapes[std::size_t(c)];
        s.Name = QStringLiteral("TBenchClass%1").arg(c);
        // Every tenth class starts a new chain and keeps an empty Ancestor: TBenchClass9 descends
        // from TBenchClass8, TBenchClass10 from none.
        if (c % 10 != 0)
            s.Ancestor = shapes[std::size_t(c - 1)].Name;
        for (int m = 0; m < members; ++m) {
            // One member in ten overrides one of the ancestor's.
            const int owner = (m % 10 == 9 && c % 10 != 0) ? c - 1 : c;
            const QString name = QStringLiteral("Member%1_%2").arg(owner).arg(m);
            (m < methods ? s.Methods : s.Properties).push_back(name);
        }
    }
    return shapes;
}

// Relies on the order Shapes gives: an ancestor stands before its descendants, so it is already
// registered when they name it.
void RegisterShapes(TdiCustomScripter &scripter, const std::vector<ClassShape> &shapes)
{
    TdiClasses &registry = scripter.Classes();
    const TGenericProc handler{NoOp, &scripter};
    const QString hints = QStringLiteral("AText: string; ACount: Integer = 1");
    for (const ClassShape &s : shapes) {
        TdiClass *c = registry.AddClass(nullptr, s.Name);
        if (!s.Ancestor.isEmpty()) {
            c->AncestorName = s.Ancestor;
            c->SetAncestorByName(s.Ancestor);
        }
        int n = 0;
        for (const QString &name : s.Methods) {
            // n grows here, so the next line sees it one higher. The first four methods take 2, 2,
            // 0 and 1 arguments, and the fifth is hinted again. A hinted method's 2 and 1 must
            // agree with the hint text: two parameters, one with a default.
            const bool hinted = n++ % 4 == 0;
            c->DefineMethod(name, hinted ? 2 : n % 3, n % 2 ? tkInteger : tkNone, nullptr, handler, false,
                            hinted ? 1 : 0, hinted ? hints : QString());
        }
        for (const QString &name : s.Properties)
            c->DefineProp(name, tkInteger, handler, handler);
    }
}

} // namespace

// Numbering starts at TFiller0 on each call, so a second call on the same scripter would repeat
// the names.
void RegisterFillerClasses(TdiCustomScripter &scripter, int count)
{
    const TGenericProc handler{NoOp, &scripter};
    for (int i = 0; i < count; ++i) {
        TdiClass *c = scripter.Classes().AddClass(nullptr, QStringLiteral("TFiller%1").arg(i));
        c->DefineMethod(QStringLiteral("Run"), 0, tkNone, nullptr, handler);
        c->DefineProp(QStringLiteral("Size"), tkInteger, handler, handler);
    }
}

int RegisterScale(int classes, int members)
{
    const std::vector<ClassShape> shapes = Shapes(classes, members);
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int run = 0; run < 5; ++run) {
        TdiCustomScripter scripter;
        // Read after the scripter is built, so that its own memory stays out of the figure.
        const std::size_t before = HeapInUse();
        const double start = CpuMs();
        RegisterShapes(scripter, shapes);
        times.push_back(CpuMs() - start);
        // Read while the scripter still lives and after the clock has stopped. Each run overwrites
        // the last, so the fifth is the one printed.
        bytes = HeapInUse() - before;
    }
    std::sort(times.begin(), times.end());
    std::printf("bytes: %zu\n", bytes);
    // The third of five sorted times. It goes to stderr, apart from the byte count on stdout.
    std::fprintf(stderr, "time: %.3f\n", times[times.size() / 2]);
    return 0;
}
