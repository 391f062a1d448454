// bench_engine: times the script engine on the programs of bench/scripts.
//
//   bench_engine run FILE [CLASSES]        compiles FILE (.mrv, .pas, .bas) and runs it once;
//                                          ShowMessage writes to standard output, and the run's
//                                          CPU time goes to standard error as "time: <ms>";
//                                          CLASSES filler classes are registered first (0)
//   bench_engine register [CLASSES] [MEMBERS]  registers CLASSES x MEMBERS (500 x 100) into
//                                          fresh scripters: "time: <ms>" and "bytes: <n>"
//   bench_engine dump FILE                 compiles FILE and lists its instructions
//   bench_engine image FILE                compiles FILE and writes its compiled image to
//                                          standard output (to compare builds byte for byte)
//   bench_engine compile DIALECT [LINES]   compiles (parses, generates and binds) a generated
//                                          unit of LINES lines (10000) several times and prints
//                                          "time: <ms>" for one compile and "lines/s: <n>"
//   bench_engine coldcompile DIALECT [LINES]  the same unit compiled once in this fresh process,
//                                          as opening a project does: "time", "lines/s",
//                                          "bytes/s", "lines", "bytes", "minflt" (page faults
//                                          during the compile), "setup" (the scripter's
//                                          creation, outside the timer), "peak" (KB of resident
//                                          memory the compile added at its peak) and "held" (KB
//                                          it still holds once done)
//   bench_engine coldcompile DIALECT LINES main  the same for a unit that is one main block of
//                                          LINES lines, no routine
//   bench_engine coldproject [UNITS] [LINES]  a project of UNITS units (50) of about LINES
//                                          lines each (400), the three dialects in turn, added
//                                          to one fresh scripter and compiled through the main
//                                          unit's uses clause as the host does: "time",
//                                          "units", "lines", "lines/s", "bytes", "minflt",
//                                          and "close" (ms freeing the scripter afterwards)
//   bench_engine units ROUTINES [CALLS]    a Pascal unit Big of ROUTINES one-statement routines:
//                                          "compile" (ms, its own scripter) and "compile again"
//                                          (a new scripter once the first has gone), "image"
//                                          (bytes of its compiled image), "load" and "load
//                                          again" (ms loading that image into a new scripter),
//                                          each with its page faults; "firstrun" (ms of the
//                                          first run of a caller using the loaded unit: the
//                                          unit's library made and its code bound), then "calls
//                                          F<i>" (ms of CALLS calls, 200, of the first, middle
//                                          and last routine from the caller: each a call into
//                                          another unit)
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

#include <sys/resource.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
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

enum class TRunMode { Run, Dump, Image };

int RunFile(const QString &file, TRunMode mode, int fillerClasses = 0)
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
    // A compiled unit keeps its code as its image until it first runs: the records are made
    // and bound here, outside the run's timer, as binding was before.
    scripter.CurrentScript()->MakeCode();
    if (mode == TRunMode::Image) {
        const QByteArray image = scripter.SaveCodeToStream();
        std::fwrite(image.constData(), 1, std::size_t(image.size()), stdout);
        return 0;
    }
    if (mode == TRunMode::Dump) {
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

// The same kinds of statement as one large main block, with its locals declared before it: a
// unit that is all script and no routine.
QString GeneratedMainBlock(const QString &dialect, int wantedLines)
{
    QString src;
    int lines = 0;
    auto add = [&](const QString &line) {
        src += line;
        src += QLatin1Char('\n');
        ++lines;
    };
    if (dialect == QLatin1String("mrv")) {
        add(QStringLiteral("var i, s, t;"));
        add(QStringLiteral("{"));
        add(QStringLiteral("  s = 0; t = 0;"));
        for (int n = 0; lines < wantedLines - 1; ++n) {
            add(QStringLiteral("  s = s + %1 * t - (s div 2);").arg(n));
            add(QStringLiteral("  if (s > t) { s = s - 1; } else { t = t + 1; }"));
            add(QStringLiteral("  for i = 0 to 3 { s = s + i * 2; } // sum"));
            add(QStringLiteral("  while (i < 5) { i = i + 1; }"));
            add(QStringLiteral("  Counter.Bump(s mod 3);"));
            add(QStringLiteral("  t = t + Length('line ' + IntToStr(i));"));
        }
        add(QStringLiteral("}"));
    } else if (dialect == QLatin1String("pas")) {
        add(QStringLiteral("var i, s, t;"));
        add(QStringLiteral("begin"));
        add(QStringLiteral("  s := 0; t := 0;"));
        for (int n = 0; lines < wantedLines - 1; ++n) {
            add(QStringLiteral("  s := s + %1 * t - (s div 2);").arg(n));
            add(QStringLiteral("  if s > t then s := s - 1 else t := t + 1;"));
            add(QStringLiteral("  for i := 0 to 3 do s := s + i * 2; // sum"));
            add(QStringLiteral("  while i < 5 do i := i + 1;"));
            add(QStringLiteral("  Counter.Bump(s mod 3);"));
            add(QStringLiteral("  t := t + Length('line ' + IntToStr(i));"));
        }
        add(QStringLiteral("end."));
    } else {
        add(QStringLiteral("Dim i, s, t"));
        add(QStringLiteral("s = 0"));
        for (int n = 0; lines < wantedLines; ++n) {
            add(QStringLiteral("s = s + %1 * t - (s Mod 2)").arg(n));
            add(QStringLiteral("If s > t Then"));
            add(QStringLiteral("  s = s - 1"));
            add(QStringLiteral("End If"));
            add(QStringLiteral("For i = 0 To 3 ' sum"));
            add(QStringLiteral("  s = s + i * 2"));
            add(QStringLiteral("Next"));
            add(QStringLiteral("Counter.Bump(s Mod 3)"));
            add(QStringLiteral("t = t + Length(\"line \" & IntToStr(i))"));
        }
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

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The process's resident memory (VmRSS) or its peak so far (VmHWM), in KB; 0 where /proc has
// no such line.
long ResidentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// One compile in a process that has compiled nothing yet: whatever the engine builds on first
// use is inside the timer. The scripter (and the first unit's parser) is made before it; its
// cost is printed apart as "setup".
int ColdCompileUnit(const QString &dialect, int wantedLines, bool mainBlock)
{
    const TdiScriptClass scriptClass = ScriptClassOfExtension(dialect);
    if (!scriptClass) {
        std::fprintf(stderr, "bench_engine: unknown dialect '%s'\n", qPrintable(dialect));
        return 2;
    }
    const QString source = mainBlock ? GeneratedMainBlock(dialect, wantedLines) : GeneratedUnit(dialect, wantedLines);
    const long lines = long(source.count(QLatin1Char('\n')));
    const long bytes = long(source.toUtf8().size());

    const double setupStart = CpuMs();
    TdiCustomScripter scripter(scriptClass);
    TBenchCounter counter;
    RegisterCounter(scripter, counter);
    const double setupMs = CpuMs() - setupStart;

    const long before = ResidentKb("VmRSS");
    const long faults = MinorFaults();
    const double start = CpuMs();
    scripter.SetSourceCode(source);
    scripter.Compile();
    scripter.SolveAbsoluteAddressing();
    const double ms = CpuMs() - start;
    const long faultsDuring = MinorFaults() - faults;
    // The compile's peak above what the process held before it, and what it still holds once the
    // compile is over (the unit keeps its compiled image).
    const long peak = ResidentKb("VmHWM") - before;
    const long held = ResidentKb("VmRSS") - before;

    std::printf("time: %.3f\nlines/s: %.0f\nbytes/s: %.0f\nlines: %ld\nbytes: %ld\nminflt: %ld\nsetup: %.3f\n"
                "peak: %ld\nheld: %ld\n",
                ms, lines / (ms / 1e3), bytes / (ms / 1e3), lines, bytes, faultsDuring, setupMs, peak, held);
    return 0;
}

// A library unit of a project: routines of about ten lines calling one another and, by
// qualified name, a routine of the library before it (which the unit uses).
QString GeneratedLibrary(const QString &dialect, int index, int wantedLines)
{
    const QString prior = index > 1 ? QStringLiteral("Lib%1").arg(index - 1) : QString();
    QString src;
    auto add = [&](const QString &line) {
        src += line;
        src += QLatin1Char('\n');
    };
    auto callOf = [&](int n) {
        // The first routine calls into the prior library; the others call their predecessor.
        if (n == 0)
            return prior.isEmpty() ? QStringLiteral("a") : prior + QStringLiteral(".Calc1(a, b)");
        return QStringLiteral("Calc%1(b, a)").arg(n - 1);
    };
    int lines = 0;
    if (dialect == QLatin1String("mrv")) {
        if (!prior.isEmpty())
            add(QStringLiteral("uses %1;").arg(prior));
        for (int n = 0; lines < wantedLines; ++n, lines += 9) {
            add(QStringLiteral("function Calc%1(a, b)").arg(n));
            add(QStringLiteral("var i, s;"));
            add(QStringLiteral("{"));
            add(QStringLiteral("  s = a + b * %1 - (a div 2);").arg(n));
            add(QStringLiteral("  if (a > b) { s = s - 1; } else { s = s + 1; }"));
            add(QStringLiteral("  for i = 0 to 3 { s = s + i * 2; }"));
            add(QStringLiteral("  if (a > 0) { s = s + %1; }").arg(callOf(n)));
            add(QStringLiteral("  Result = s + Length('line ' + IntToStr(i));"));
            add(QStringLiteral("}"));
        }
    } else if (dialect == QLatin1String("pas")) {
        if (!prior.isEmpty())
            add(QStringLiteral("uses %1;").arg(prior));
        for (int n = 0; lines < wantedLines; ++n, lines += 9) {
            add(QStringLiteral("function Calc%1(a, b);").arg(n));
            add(QStringLiteral("var i, s;"));
            add(QStringLiteral("begin"));
            add(QStringLiteral("  s := a + b * %1 - (a div 2);").arg(n));
            add(QStringLiteral("  if a > b then s := s - 1 else s := s + 1;"));
            add(QStringLiteral("  for i := 0 to 3 do s := s + i * 2;"));
            add(QStringLiteral("  if a > 0 then s := s + %1;").arg(callOf(n)));
            add(QStringLiteral("  Result := s + Length('line ' + IntToStr(i));"));
            add(QStringLiteral("end;"));
        }
    } else {
        if (!prior.isEmpty())
            add(QStringLiteral("Uses %1").arg(prior));
        for (int n = 0; lines < wantedLines; ++n, lines += 10) {
            add(QStringLiteral("Function Calc%1(a, b)").arg(n));
            add(QStringLiteral("  Dim i, s"));
            add(QStringLiteral("  s = a + b * %1 - (a Mod 2)").arg(n));
            add(QStringLiteral("  If a > b Then s = s - 1 Else s = s + 1"));
            add(QStringLiteral("  For i = 0 To 3"));
            add(QStringLiteral("    s = s + i * 2"));
            add(QStringLiteral("  Next"));
            add(QStringLiteral("  If a > 0 Then s = s + %1").arg(callOf(n)));
            add(QStringLiteral("  Calc%1 = s + Length(\"line \" & IntToStr(i))").arg(n));
            add(QStringLiteral("End Function"));
        }
    }
    return src;
}

// A project as the host opens it: every unit is added to one scripter with its text, then the
// main unit is compiled, which compiles the libraries it uses (and theirs) once each.
// Libraries take the three dialects in turn; the main unit is Pascal.
int ColdProject(int units, int linesPerUnit)
{
    static const char *const dialects[] = {"pas", "mrv", "bas"};
    struct Unit {
        QString name;
        TdiScriptClass scriptClass;
        QString source;
    };
    std::vector<Unit> project;
    QString mainSource = QStringLiteral("uses ");
    for (int i = 1; i < units; ++i) {
        const QString dialect = QLatin1String(dialects[i % 3]);
        project.push_back({QStringLiteral("Lib%1").arg(i), ScriptClassOfExtension(dialect),
                           GeneratedLibrary(dialect, i, linesPerUnit)});
        mainSource += (i > 1 ? QStringLiteral(", Lib%1") : QStringLiteral("Lib%1")).arg(i);
    }
    mainSource += QStringLiteral(";\nvar total;\nbegin\n  total := 0;\n");
    for (int i = 1; i < units; ++i)
        mainSource += QStringLiteral("  total := total + Lib%1.Calc0(%1, 2);\n").arg(i);
    mainSource += QStringLiteral("end.\n");
    project.insert(project.begin(), {QStringLiteral("Main"), ScriptClassOfExtension(QStringLiteral("pas")), mainSource});

    long lines = 0;
    long bytes = 0;
    for (const Unit &u : project) {
        lines += long(u.source.count(QLatin1Char('\n')));
        bytes += long(u.source.toUtf8().size());
    }

    auto owned = std::make_unique<TdiCustomScripter>(ScriptClassOfExtension(QStringLiteral("pas")));
    TdiCustomScripter &scripter = *owned;
    const long faults = MinorFaults();
    const double start = CpuMs();
    TdiDirova *main = nullptr;
    for (const Unit &u : project) {
        TdiDirova *script = scripter.AddScriptOfClass(u.scriptClass, u.source);
        script->SetUnitName(u.name);
        if (!main)
            main = script;
    }
    main->Compile();
    int compiled = 0;
    for (int i = 0; i < scripter.Scripts().Count(); ++i) {
        TdiDirova *script = scripter.Scripts().Items(i);
        if (!script->Compiled())
            continue;
        script->VirtualMachine()->SolveAbsoluteAddressing();
        ++compiled;
    }
    const double ms = CpuMs() - start;
    const long faultsDuring = MinorFaults() - faults;
    if (compiled != units) {
        std::fprintf(stderr, "bench_engine: %d of %d units compiled\n", compiled, units);
        return 1;
    }
    // Closing the project: the scripter frees its units, their classes and the registry.
    const double closeStart = CpuMs();
    owned.reset();
    const double closeMs = CpuMs() - closeStart;
    std::printf("time: %.3f\nunits: %d\nlines: %ld\nlines/s: %.0f\nbytes: %ld\nbytes/s: %.0f\nminflt: %ld\nclose: %.3f\n",
                ms, units, lines, lines / (ms / 1e3), bytes, bytes / (ms / 1e3), faultsDuring, closeMs);
    return 0;
}

// A unit of one-statement routines, F<i>(a) answering a + i, and a caller of it.
QString ManyRoutines(int routines)
{
    QString s;
    s.reserve(qsizetype(routines) * 56);
    for (int i = 0; i < routines; ++i)
        s += QStringLiteral("function F%1(a);\nbegin\n  Result := a + %1;\nend;\n").arg(i);
    return s;
}

// The caller's whole run, ms: its text compiled and run.
double RunCaller(TdiDirova &caller, const QString &source)
{
    caller.SetSourceText(source);
    const double start = CpuMs();
    caller.Compile();
    caller.VirtualMachine()->Execute();
    return CpuMs() - start;
}

// The first run of a caller of the loaded unit Big, then calls of its first, middle and last
// routine.
void RunLoaded(TdiCustomScripter &scripter, TdiScriptClass pascal, int routines, int calls)
{
    TdiDirova *caller = scripter.AddScriptOfClass(pascal, QString());
    caller->SetUnitName(QStringLiteral("Caller"));
    scripter.SetCurrentScript(caller);
    std::printf("firstrun: %.1f\n", RunCaller(*caller, QStringLiteral("uses Big;\nbegin\n  F0(1);\nend.\n")));
    for (const int routine : {0, routines / 2, routines - 1}) {
        const QString source = QStringLiteral("uses Big;\nvar i, s;\nbegin\n  s := 0;\n  for i := 1 to %1 do\n"
                                              "    s := s + F%2(i);\nend.\n")
                                   .arg(calls)
                                   .arg(routine);
        std::printf("calls F%d: %.2f\n", routine, RunCaller(*caller, source));
    }
}

int CrossUnitCalls(int routines, int calls)
{
    const TdiScriptClass pascal = ScriptClassOfExtension(u"pas");
    const QString source = ManyRoutines(routines);
    QByteArray image;
    // Each step twice, the second time in a new scripter once the first one has gone, as a
    // project closed and opened again: the first pays for the memory the process takes for the
    // first time, the second runs on memory the process used before.
    for (int pass = 0; pass < 2; ++pass) {
        TdiCustomScripter compiler(pascal);
        TdiDirova *big = compiler.AddScriptOfClass(pascal, source);
        big->SetUnitName(QStringLiteral("Big"));
        const long faults = MinorFaults();
        const double start = CpuMs();
        big->Compile();
        const double ms = CpuMs() - start;
        std::printf("%s: %.1f\n%s faults: %ld\n", pass ? "compile again" : "compile", ms,
                    pass ? "compile again" : "compile", MinorFaults() - faults);
        if (pass == 1) {
            image = big->SaveCodeToStream();
            std::printf("image: %lld\n", static_cast<long long>(image.size()));
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        TdiCustomScripter scripter(pascal);
        TdiDirova *big = scripter.AddScriptOfClass(pascal, QString());
        big->SetUnitName(QStringLiteral("Big"));
        const long faults = MinorFaults();
        const double start = CpuMs();
        big->LoadCodeFromStream(image);
        const double ms = CpuMs() - start;
        std::printf("%s: %.1f\n%s faults: %ld\n", pass ? "load again" : "load", ms, pass ? "load again" : "load",
                    MinorFaults() - faults);
        if (pass == 1)
            RunLoaded(scripter, pascal, routines, calls);
    }
    return 0;
}

void PrintUsage(FILE *out)
{
    std::fputs("usage: bench_engine run FILE\n"
               "       bench_engine run FILE CLASSES\n"
               "       bench_engine dump FILE\n"
               "       bench_engine image FILE\n"
               "       bench_engine register [CLASSES] [MEMBERS]\n"
               "       bench_engine compile mrv|pas|bas [LINES]\n"
               "       bench_engine coldcompile mrv|pas|bas [LINES]\n"
               "       bench_engine coldcompile mrv|pas|bas LINES main\n"
               "       bench_engine coldproject [UNITS] [LINES]\n"
               "       bench_engine units ROUTINES [CALLS]\n",
               out);
}

} // namespace

int main(int argc, char **argv)
{
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TBenchMachine>);
    try {
        if (argc == 3 && std::strcmp(argv[1], "run") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), TRunMode::Run);
        if (argc == 4 && std::strcmp(argv[1], "run") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), TRunMode::Run, std::atoi(argv[3]));
        if (argc >= 2 && argc <= 4 && std::strcmp(argv[1], "register") == 0)
            return RegisterScale(argc >= 3 ? std::atoi(argv[2]) : 500, argc == 4 ? std::atoi(argv[3]) : 100);
        if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), TRunMode::Dump);
        if (argc == 3 && std::strcmp(argv[1], "image") == 0)
            return RunFile(QString::fromLocal8Bit(argv[2]), TRunMode::Image);
        if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "compile") == 0)
            return CompileUnit(QString::fromLocal8Bit(argv[2]), argc == 4 ? std::atoi(argv[3]) : 10000);
        if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "coldcompile") == 0)
            return ColdCompileUnit(QString::fromLocal8Bit(argv[2]), argc == 4 ? std::atoi(argv[3]) : 10000, false);
        if (argc == 5 && std::strcmp(argv[1], "coldcompile") == 0 && std::strcmp(argv[4], "main") == 0)
            return ColdCompileUnit(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), true);
        if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "units") == 0)
            return CrossUnitCalls(std::atoi(argv[2]), argc == 4 ? std::atoi(argv[3]) : 200);
        if (argc >= 2 && argc <= 4 && std::strcmp(argv[1], "coldproject") == 0)
            return ColdProject(argc >= 3 ? std::atoi(argv[2]) : 50, argc == 4 ? std::atoi(argv[3]) : 400);
    } catch (const Exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.Message.toUtf8().constData());
        return 1;
    }
    PrintUsage(stderr);
    return 2;
}
