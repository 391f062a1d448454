// bench_engine: times the script engine on the programs of bench/scripts.
//
//   bench_engine run FILE [CLASSES]        compiles FILE (.mrv, .pas, .bas) and runs it once;
//                                          ShowMessage writes to standard output, and the run's
//                                          CPU time goes to standard error as "time: <ms>";
//                                          CLASSES filler classes are registered first (0)
//   bench_engine register [CLASSES] [MEMBERS]  registers CLASSES x MEMBERS (500 x 100) into
//                                          fresh scripters: "time: <ms>" and "bytes: <n>"
//   bench_engine dump FILE                 compiles FILE and lists its instructions
//   bench_engine compile DIALECT [LINES]   compiles (parses, generates and binds) a generated
//                                          unit of LINES lines (10000) several times and prints
//                                          "time: <ms>" for one compile and "lines/s: <n>"
//
// The scripts reach a host object "Counter" of class TBenchCounter with a method Bump(n) and a
// property Value, and a host object "RttiCounter" of class TBenchRttiCounter with the same two
// members registered from run-time type information. compare.sh runs the same programs in Lua
// and Python.

#include "BenchEngine.h"
#include "BenchRegistry.h"

#include "Languages.Dialects.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

class TBenchMachine : public TBaseScripterMachine {
public:
    using TBaseScripterMachine::TBaseScripterMachine;
    void ShowMessageHook(const QString &msg) override { std::printf("%s\n", msg.toUtf8().constData()); }
};

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

TBenchCounter &CounterOf(TdiVirtualMachine *m)
{
    return *static_cast<TBenchCounter *>(m->CurrentObject());
}

void RegisterCounter(TdiCustomScripter &scripter, TBenchCounter &counter)
{
    TdiClass *c = scripter.DefineClass(&TBenchCounter::staticMetaObject);
    c->DefineMethod(QStringLiteral("Bump"), 1, tkNone, nullptr,
                    TGenericProc{[](void *, TdiVirtualMachine *m) { CounterOf(m).Value += m->GetInputArgAsInt64(0); }, &counter});
    c->DefineProp(QStringLiteral("Value"), tkInt64,
                  TGenericProc{[](void *, TdiVirtualMachine *m) { m->ReturnOutputArg(Variant(static_cast<long long>(CounterOf(m).Value))); }, &counter},
                  TGenericProc{[](void *, TdiVirtualMachine *m) { CounterOf(m).Value = m->GetInputArgAsInt64(0); }, &counter});
    scripter.AddObject(QStringLiteral("Counter"), &counter);
}

void RegisterRttiCounter(TdiCustomScripter &scripter, TBenchRttiCounter &counter)
{
    scripter.DefineClassByRTTI(&TBenchRttiCounter::staticMetaObject);
    scripter.AddObject(QStringLiteral("RttiCounter"), &counter);
}

int RunFile(const QString &file, bool dumpOnly, int fillerClasses = 0)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_engine: cannot open '%s'\n", qPrintable(file));
        return 2;
    }
    const TdiScriptClass scriptClass = ScriptClassOfExtension(QFileInfo(file).suffix());
    if (!scriptClass) {
        std::fprintf(stderr, "bench_engine: unknown dialect of '%s'\n", qPrintable(file));
        return 2;
    }
    TdiCustomScripter scripter(scriptClass);
    scripter.CurrentScript()->SetUnitName(QFileInfo(file).completeBaseName());
    RegisterFillerClasses(scripter, fillerClasses);
    TBenchCounter counter;
    RegisterCounter(scripter, counter);
    TBenchRttiCounter rttiCounter;
    RegisterRttiCounter(scripter, rttiCounter);
    scripter.SetSourceCode(QString::fromUtf8(f.readAll()));
    scripter.Compile();
    scripter.SolveAbsoluteAddressing();
    if (dumpOnly) {
        int i = 0;
        for (const TSimplifiedCode *c = scripter.CurrentScript()->FirstInstruction(); c; c = c->Next, ++i)
            std::printf("%d %s %d %d %s\n", i, qPrintable(InstructionName(c->OpCode)), c->vInteger, int(c->vByte),
                        qPrintable(c->vString));
        return 0;
    }
    const double start = CpuMs();
    scripter.Execute();
    const double ms = CpuMs() - start;
    std::fflush(stdout);
    std::fprintf(stderr, "time: %.3f\n", ms);
    return 0;
}

// Ordinary code of one dialect: routines with arithmetic, branches, loops and calls of host
// members, repeated to the wanted number of lines.
QString GeneratedUnit(const QString &dialect, int wantedLines)
{
    QString src;
    int lines = 0;
    auto add = [&](const QString &line) {
        src += line;
        src += QLatin1Char('\n');
        ++lines;
    };
    if (dialect == QLatin1String("mrv")) {
        add(QStringLiteral("var total;"));
        for (int n = 0; lines < wantedLines - 3; ++n) {
            add(QStringLiteral("function Calc%1(a, b)").arg(n));
            add(QStringLiteral("var i, s;"));
            add(QStringLiteral("{"));
            add(QStringLiteral("  s = a + b * %1 - (a div 2);").arg(n));
            add(QStringLiteral("  if (a > b) { s = s - 1; } else { s = s + 1; }"));
            add(QStringLiteral("  for i = 0 to 10 { s = s + i * 2; } // sum"));
            add(QStringLiteral("  while (i < 20) { i = i + 1; }"));
            add(QStringLiteral("  Counter.Bump(s mod 3);"));
            add(QStringLiteral("  Result = s + Length('line ' + IntToStr(i));"));
            add(QStringLiteral("}"));
        }
        add(QStringLiteral("{"));
        add(QStringLiteral("  total = Calc1(1, 2);"));
        add(QStringLiteral("}"));
    } else if (dialect == QLatin1String("pas")) {
        add(QStringLiteral("var total;"));
        for (int n = 0; lines < wantedLines - 3; ++n) {
            add(QStringLiteral("function Calc%1(a, b);").arg(n));
            add(QStringLiteral("var i, s;"));
            add(QStringLiteral("begin"));
            add(QStringLiteral("  s := a + b * %1 - (a div 2);").arg(n));
            add(QStringLiteral("  if a > b then s := s - 1 else s := s + 1;"));
            add(QStringLiteral("  for i := 0 to 10 do s := s + i * 2; // sum"));
            add(QStringLiteral("  while i < 20 do i := i + 1;"));
            add(QStringLiteral("  Counter.Bump(s mod 3);"));
            add(QStringLiteral("  Result := s + Length('line ' + IntToStr(i));"));
            add(QStringLiteral("end;"));
        }
        add(QStringLiteral("begin"));
        add(QStringLiteral("  total := Calc1(1, 2);"));
        add(QStringLiteral("end."));
    } else {
        add(QStringLiteral("Dim total"));
        for (int n = 0; lines < wantedLines - 2; ++n) {
            add(QStringLiteral("Function Calc%1(a, b)").arg(n));
            add(QStringLiteral("  Dim i, s"));
            add(QStringLiteral("  s = a + b * %1 - (a Mod 2)").arg(n));
            add(QStringLiteral("  If a > b Then"));
            add(QStringLiteral("    s = s - 1"));
            add(QStringLiteral("  End If"));
            add(QStringLiteral("  For i = 0 To 10 ' sum"));
            add(QStringLiteral("    s = s + i * 2"));
            add(QStringLiteral("  Next"));
            add(QStringLiteral("  Counter.Bump(s Mod 3)"));
            add(QStringLiteral("  Calc%1 = s + Length(\"line \" & IntToStr(i))").arg(n));
            add(QStringLiteral("End Function"));
        }
        add(QStringLiteral("total = Calc1(1, 2)"));
    }
    return src;
}

int CompileUnit(const QString &dialect, int wantedLines)
{
    const TdiScriptClass scriptClass = ScriptClassOfExtension(dialect);
    if (!scriptClass) {
        std::fprintf(stderr, "bench_engine: unknown dialect '%s'\n", qPrintable(dialect));
        return 2;
    }
    const QString source = GeneratedUnit(dialect, wantedLines);
    const int lines = int(source.count(QLatin1Char('\n')));
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        TdiCustomScripter scripter(scriptClass);
        TBenchCounter counter;
        RegisterCounter(scripter, counter);
        scripter.SetSourceCode(source);
        const double start = CpuMs();
        scripter.Compile();
        scripter.SolveAbsoluteAddressing();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    const double ms = times[times.size() / 2];
    std::printf("lines/s: %.0f\n", lines / (ms / 1e3));
    std::fprintf(stderr, "time: %.3f\n", ms);
    return 0;
}

void PrintUsage(FILE *out)
{
    std::fputs("usage: bench_engine run FILE\n"
               "       bench_engine run FILE CLASSES\n"
               "       bench_engine dump FILE\n"
               "       bench_engine register [CLASSES] [MEMBERS]\n"
               "       bench_engine compile mrv|pas|bas [LINES]\n",
               out);
}

} // namespace

int main(int argc, char **argv)
{
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TBenchMachine>);
    try {
        if (argc == 3 && std::strcmp(argv[1], "run") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), false);
        if (argc == 4 && std::strcmp(argv[1], "run") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), false, std::atoi(argv[3]));
        if (argc >= 2 && argc <= 4 && std::strcmp(argv[1], "register") == 0)
            return RegisterScale(argc >= 3 ? std::atoi(argv[2]) : 500, argc == 4 ? std::atoi(argv[3]) : 100);
        if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), true);
        if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "compile") == 0)
            return CompileUnit(QString::fromLocal8Bit(argv[2]), argc == 4 ? std::atoi(argv[3]) : 10000);
    } catch (const Exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.Message.toUtf8().constData());
        return 1;
    }
    PrintUsage(stderr);
    return 2;
}
