// Runtime benchmarks: what a project open pays before its first unit compiles.
//
//   bench_runtime spine [scripters] [classes members]
//   bench_runtime factory [runs] [calls]
//
// Makes fresh scripters with the whole script API registered (every family the program fills)
// and ready to compile, as the runtime's Prepare does, after one warm-up scripter has done the
// once-per-process steps. With classes and members, a stand-in family of that size (chains of
// ten classes, each inheriting its ancestor's members; six methods in ten) takes the first
// family slot: the size the registry reaches when every family is in. Prints "time: <ms>" (median per scripter: the scripter made and
// registered) and "prime: <ms>" (median of the validator's table of known members built from
// it) on standard error, and "bytes: <n>" (heap one registered scripter holds) on standard
// output.
//
// factory: a script makes calls controls on one form through the native factory (buttons,
// edits, labels and panels in turn, each named); prints "time: <ms>", the median of runs of the
// script's run alone (compiled before, the form freed after).
//
//   bench_runtime coldcompile [routines] [fail]
//   bench_runtime compilefile FILE bare|runtime
//
// coldcompile: a Mirovan unit of routines (10,000: about 2.9 MB) added to a prepared runtime and
// compiled through it in this fresh process, as a project's open does, then run (with "fail",
// its main block divides by zero) and the runtime freed, as a project's close does, with the
// memory given back as the program gives it back. Prints "time: <ms>" (the compile), "lines",
// "bytes" (UTF-8 size of the unit), "peak" (KB of resident memory the compile added at its
// peak), "held" (KB it still holds once compiled) and "after" (KB still held once closed and
// the memory given back), all against the resident memory of the prepared runtime before the
// unit.
//
// compilefile: FILE (its dialect found as for a project unit) compiled in a bare scripter of the
// runtime's classes ("bare") or added to a prepared runtime and compiled through it
// ("runtime"); prints "bytes" (the file's size) and "peak" (KB of resident memory the compile
// added at its peak above the process with the text read). bench/runtime/compile_units.py
// measures its units with it.

#include "ProcessMemory.h"
#include "Vd.ComponentFamilies.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.ScriptValidator.h"
#include "Vd.Scripter.h"

#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "diScripter.h"

#include <QApplication>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

int g_classes = 0;
int g_members = 0;

void NoOp(void *, TdiVirtualMachine *) {}

// Member names made once: a family registers literals, which cost nothing to make.
const std::vector<std::vector<QString>> &StandInNames()
{
    static const std::vector<std::vector<QString>> names = [] {
        std::vector<std::vector<QString>> all(static_cast<std::size_t>(g_classes));
        for (int c = 0; c < g_classes; ++c) {
            all[std::size_t(c)].push_back(QStringLiteral("TStandIn%1").arg(c));
            for (int m = 0; m < g_members; ++m)
                all[std::size_t(c)].push_back(QStringLiteral("Member%1_%2").arg(c).arg(m));
        }
        return all;
    }();
    return names;
}

void RegisterStandInFamily(TdiCustomScripter *scripter)
{
    const TGenericProc handler{&NoOp, scripter};
    const int methods = g_members * 6 / 10;
    const auto &names = StandInNames();
    for (int c = 0; c < g_classes; ++c) {
        const auto &n = names[std::size_t(c)];
        TdiClass *cls = scripter->Classes().AddClass(nullptr, n[0]);
        if (c % 10 != 0)
            cls->SetAncestorByName(names[std::size_t(c - 1)][0]);
        for (int m = 0; m < g_members; ++m) {
            if (m < methods)
                cls->DefineMethod(n[std::size_t(m + 1)], m % 3, tkNone, nullptr, handler);
            else
                cls->DefineProp(n[std::size_t(m + 1)], tkInteger, handler, handler);
        }
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Spine(int scripters)
{
    { // the once-per-process steps
        TVdScripter warmUp;
        TVdScriptRegistry::RegisterTo(&warmUp);
    }
    std::vector<double> times;
    std::vector<double> primes;
    std::size_t bytes = 0;
    for (int i = 0; i < scripters; ++i) {
        const std::size_t before = HeapInUse();
        const double start = CpuMs();
        auto scripter = std::make_unique<TVdScripter>();
        TVdScriptRegistry::RegisterTo(scripter.get());
        const double registered = CpuMs();
        TVdScriptValidator::BuildKnownIdentifiers(scripter.get());
        primes.push_back(CpuMs() - registered);
        times.push_back(registered - start);
        bytes = HeapInUse() - before;
    }
    std::printf("bytes: %zu\n", bytes);
    std::fprintf(stderr, "time: %.3f\nprime: %.3f\n", Median(times), Median(primes));
    return 0;
}

int Factory(int runs, int calls)
{
    const QString source = QStringLiteral(
        "var F: TForm; I: Integer;\n"
        "begin\n"
        "  F := TForm.Create(nil);\n"
        "  for I := 1 to %1 do\n"
        "    case I mod 4 of\n"
        "      0: F.AddNewButton(F, 'B' + IntToStr(I), 'Button');\n"
        "      1: F.AddNewEdit(F, 'E' + IntToStr(I), 'Prompt');\n"
        "      2: F.AddNewLabel(F, 'L' + IntToStr(I), 'Label');\n"
        "      3: F.AddNewPanel(F, 'P' + IntToStr(I));\n"
        "    end;\n"
        "  F.Free;\n"
        "end.").arg(calls);
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, source);
    scripter.SetCurrentScript(unit);
    scripter.Compile();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuMs();
        scripter.Execute();
        times.push_back(CpuMs() - start);
    }
    std::fprintf(stderr, "time: %.3f\n", Median(times));
    return 0;
}

QString RoutinesUnit(int routines, bool failing)
{
    QString s;
    s.reserve(qsizetype(routines) * 300 + 256);
    s += QStringLiteral("var total;\n");
    for (int k = 0; k < routines; ++k)
        s += QStringLiteral("function F%1(a, b)\nvar i, s, t;\n{\n  s = a + b * %1 - (a div 2);\n"
                            "  if (a > b) { s = s - 1; } else { s = s + 1; }\n"
                            "  for i = 0 to 10 { s = s + i * 2; } // sum\n"
                            "  while (i < 20) { i = i + 1; }\n  t = 'routine text ' + IntToStr(s);\n"
                            "  Result = s + Length('line ' + IntToStr(i)) + Length(t);\n}\n")
                 .arg(k);
    s += QStringLiteral("{\n  total = F%1(1, 2);\n%2}\n")
             .arg(routines - 1)
             .arg(failing ? QStringLiteral("  total = total div 0;\n") : QString());
    return s;
}

int ColdCompile(int routines, bool failing)
{
    const QString source = RoutinesUnit(routines, failing);
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    const long long before = StatusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts over from here
    const double start = CpuMs();
    runtime->AddUnit(QStringLiteral("Main"), source, QString());
    runtime->Compile();
    const double ms = CpuMs() - start;
    const long long peak = StatusKb("VmHWM:") - before;
    const long long held = StatusKb("VmRSS:") - before;
    try {
        runtime->RunUnit(QStringLiteral("Main"));
    } catch (const Exception &) {
        // the failing run's own end
    }
    runtime->Stop();
    runtime.reset();
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long after = StatusKb("VmRSS:") - before;
    std::printf("lines: %lld\nbytes: %lld\npeak: %lld\nheld: %lld\nafter: %lld\n",
                static_cast<long long>(source.count(QLatin1Char('\n'))), static_cast<long long>(source.toUtf8().size()),
                peak, held, after);
    std::fprintf(stderr, "time: %.3f\n", ms);
    return 0;
}

int CompileFile(const char *path, bool bare)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_runtime: cannot open '%s'\n", path);
        return 2;
    }
    const qint64 bytes = file.size();
    QString source = QString::fromUtf8(file.readAll());
    file.close();
    const TVdScriptLanguage language = TVdScripter::ProjectUnitLanguage(source, false);
    auto run = [&](auto compile) {
        TVdEngineScriptRuntime::GiveMemoryBack();
        const long long before = StatusKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        try {
            compile();
        } catch (const Exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        }
        return StatusKb("VmHWM:") - before;
    };
    long long peak = 0;
    if (bare) {
        TVdScripter scripter;
        TVdScriptRegistry::RegisterTo(&scripter);
        peak = run([&] {
            TdiDirova *unit = scripter.AddScriptOf(language, source);
            scripter.SetCurrentScript(unit);
            scripter.Compile();
        });
    } else {
        auto runtime = TVdEngineScriptRuntime::Create();
        runtime->Prepare();
        peak = run([&] {
            runtime->AddUnit(QStringLiteral("Main"), std::exchange(source, QString()), QString());
            runtime->Compile();
        });
    }
    std::printf("bytes: %lld\npeak: %lld\n", static_cast<long long>(bytes), peak);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool spine = argc >= 2 && std::strcmp(argv[1], "spine") == 0;
    const bool factory = argc >= 2 && std::strcmp(argv[1], "factory") == 0;
    const bool cold = argc >= 2 && std::strcmp(argv[1], "coldcompile") == 0;
    const bool file = argc == 4 && std::strcmp(argv[1], "compilefile") == 0;
    if (!spine && !factory && !cold && !file) {
        std::fprintf(stderr, "usage: bench_runtime spine [scripters] [classes members] | factory [runs] [calls] | "
                             "coldcompile [routines] [fail] | compilefile FILE bare|runtime\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterFmxClasses();
    InitializeScripterEngine();
    // The program's start-up: the component families fill the registry's slots.
    VdInstallComponentFamilies();
    TVdScriptRegistry::InitializeProcess();
    if (file)
        return CompileFile(argv[2], std::strcmp(argv[3], "bare") == 0);
    if (cold)
        return ColdCompile(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 10000,
                           argc >= 4 && std::strcmp(argv[3], "fail") == 0);
    if (factory)
        return Factory(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 11, argc >= 4 ? std::max(1, std::atoi(argv[3])) : 1000);
    if (argc >= 5) {
        g_classes = std::max(0, std::atoi(argv[3]));
        g_members = std::max(0, std::atoi(argv[4]));
        (void)StandInNames();
        TVdScriptRegistry::Families().NativeFmx = &RegisterStandInFamily;
    }
    return Spine(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 21);
}
