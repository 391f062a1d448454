// A large unit compiled through the runtime: the compile's peak is the engine's own for the same
// text, and once the project is closed (it ran, failed to run or failed to compile) and the
// memory given back, the process is back where it was, with no memory left advised for huge
// pages that the kernel would back again while the program idles. The runner (vdrun --runtime)
// peaks at the compile and binding of its file.

#include "EngineTexts.h"
#include "ProcessMemory.h"
#include "SanitizerBuild.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"
#include "diDirova.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// 1.5 MB of text; a quarter of a megabyte under the sanitizer, which measures nothing here and
// runs the compile several times slower.
constexpr qsizetype kTextBytes = kAddressSanitizerBuild ? 256 * 1024 : 3 * 512 * 1024;

enum class TEnd { Ran, FailsToRun, FailsToCompile };

struct TCase {
    const char *name;
    TVdScriptLanguage language;
    TEnd end;
};

// About bytes of routines R0 .. R(count - 1) in one dialect, as dense as code gets: one-letter
// names and four statements a line, the shape whose compile takes the most memory a byte of
// text (some 90 bytes, most of it the instruction records). R<k>(a, b) is a + b * k.
QString Routines(TVdScriptLanguage language, qsizetype bytes, int &count)
{
    QString body;
    for (int j = 0; j < 8; ++j) {
        if (language == slMirovan)
            body += QStringLiteral("c=a+b*%1;d=c-a;e=d*c+b;c=e-d;\n").arg(j);
        else if (language == slMRVPascal)
            body += QStringLiteral("c:=a+b*%1;d:=c-a;e:=d*c+b;c:=e-d;\n").arg(j);
        else
            body += QStringLiteral("c=a+b*%1:d=c-a:e=d*c+b:c=e-d\n").arg(j);
    }
    QString s;
    s.reserve(bytes + 4096);
    int n = 0;
    for (; s.size() < bytes; ++n) {
        if (language == slMirovan)
            s += QStringLiteral("function R%1(a,b)\nvar c,d,e;\n{\n%2Result=a+b*%1;\n}\n").arg(n).arg(body);
        else if (language == slMRVPascal)
            s += QStringLiteral("function R%1(a,b);\nvar c,d,e;\nbegin\n%2Result:=a+b*%1;\nend;\n").arg(n).arg(body);
        else
            s += QStringLiteral("Function R%1(a,b)\nDim c,d,e\n%2R%1=a+b*%1\nEnd Function\n").arg(n).arg(body);
    }
    count = n;
    return s;
}

// About bytes of routines in the case's dialect; the main block shows the last routine's result,
// divides by zero, or the last routine misses its end.
QString LargeUnit(const TCase &c, qsizetype bytes)
{
    int n = 0;
    QString s = Routines(c.language, bytes, n);
    const QString last = QStringLiteral("R%1(1, 2)").arg(n - 1);
    const bool fails = c.end == TEnd::FailsToRun;
    if (c.language == slMirovan)
        return s + QStringLiteral("{\n  ShowMessage(IntToStr(%1));\n%2}\n")
                       .arg(last, fails ? QStringLiteral("  ShowMessage(1 div 0);\n") : QString());
    if (c.language == slMRVPascal) {
        if (c.end == TEnd::FailsToCompile)
            s.chop(QStringLiteral("end;\n").size()); // the last routine never ends
        return s + QStringLiteral("begin\n  ShowMessage(IntToStr(%1));\n%2end.\n")
                       .arg(last, fails ? QStringLiteral("  ShowMessage(1 div 0);\n") : QString());
    }
    if (c.end == TEnd::FailsToCompile)
        s.chop(QStringLiteral("End Function\n").size());
    return s + QStringLiteral("ShowMessage(IntToStr(%1))\n%2")
                   .arg(last, fails ? QStringLiteral("ShowMessage(1 \\ 0)\n") : QString());
}

// Starts the peak (VmHWM) over from the resident set of now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

enum class TBare { Compiled, CompiledAndBound };

// KB the engine's own compile of source adds at its peak, in a bare scripter of the runtime's
// classes: what the runtime's compile is held to. Bound, the unit keeps its records and is
// bound for a run, as a project's entry unit is (the runtime binds its units once compiled).
long long BareCompilePeak(TVdScriptLanguage language, const QString &source, TBare bare = TBare::Compiled)
{
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long before = StatusKb("VmRSS:");
    ResetPeak();
    TdiDirova *unit = scripter.AddScriptOf(language, source);
    unit->SetRunsOnceCompiled(bare == TBare::CompiledAndBound);
    scripter.SetCurrentScript(unit);
    try {
        scripter.Compile();
        if (bare == TBare::CompiledAndBound)
            scripter.SolveAbsoluteAddressing();
    } catch (const Exception &) {
        // the failing cases fail here too
    }
    return StatusKb("VmHWM:") - before;
}

// The peak resident size (KB) of vdrun --runtime running file, or -1 when it did not run to its
// end with exit code 0.
long long RunnerPeakKb(const QString &file)
{
    QByteArray runner =
        (qEnvironmentVariable("VD_BINARY_DIR", QStringLiteral("../../build")) + QStringLiteral("/tools/vdrun/vdrun"))
            .toLocal8Bit();
    QByteArray mode("--runtime");
    QByteArray path = file.toLocal8Bit();
    char *argv[] = {runner.data(), mode.data(), path.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, runner.constData(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

class CompileMemory : public testing::TestWithParam<TCase> {
protected:
    void TearDown() override { TVandrelRttiBridge::ReleaseAll(); }

    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
};

} // namespace

TEST_P(CompileMemory, PeaksNearItsTextAndGivesEverythingBackOnClose)
{
    const TCase &c = GetParam();
    const QString source = LargeUnit(c, kTextBytes);
    const long long sourceKb = static_cast<long long>(source.toUtf8().size() / 1024);
    const long long barePeak = kAddressSanitizerBuild ? 0 : BareCompilePeak(c.language, source, TBare::CompiledAndBound);
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long before = StatusKb("VmRSS:");
    const long long hugeBefore = HugeAdvisedKb(nullptr, 0);
    ResetPeak();

    runtime->AddUnit(QStringLiteral("Main"), source, QString());
    if (c.end == TEnd::FailsToCompile) {
        EXPECT_THROW(runtime->Compile(), Exception);
    } else {
        runtime->Compile();
    }
    const long long peak = StatusKb("VmHWM:") - before; // the text's preparation and the compile
    if (c.end != TEnd::FailsToCompile) {
        if (c.end == TEnd::FailsToRun)
            EXPECT_THROW(runtime->RunUnit(QStringLiteral("Main")), Exception);
        else
            runtime->RunUnit(QStringLiteral("Main"));
        ASSERT_FALSE(dialogs.Shown.isEmpty());
        EXPECT_GT(dialogs.Shown.first().toInt(), 0) << qPrintable(dialogs.Shown.first());
    }

    runtime->Stop();
    runtime.reset();
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long after = StatusKb("VmRSS:") - before;
    if (kAddressSanitizerBuild)
        return; // the sanitizer's own heap decides what stays resident
    EXPECT_LE(peak, barePeak + sourceKb / 2)
        << "KB at the peak for " << sourceKb << " KB of text, " << barePeak << " KB in a bare compile";
    EXPECT_LE(after, 10 * 1024) << "KB still held after the close";
    EXPECT_LE(HugeAdvisedKb(nullptr, 0), hugeBefore) << "KB left advised for huge pages";
}

INSTANTIATE_TEST_SUITE_P(Units, CompileMemory,
                         testing::Values(TCase{"MirovanRuns", slMirovan, TEnd::Ran},
                                         TCase{"MirovanFailsToRun", slMirovan, TEnd::FailsToRun},
                                         TCase{"PascalFailsToRun", slMRVPascal, TEnd::FailsToRun},
                                         TCase{"PascalFailsToCompile", slMRVPascal, TEnd::FailsToCompile},
                                         TCase{"BasicRuns", slBasic, TEnd::Ran},
                                         TCase{"BasicFailsToCompile", slBasic, TEnd::FailsToCompile}),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.name); });

// A large unit that a small Main uses: loaded through the uses clause, run, and given back whole
// once the project closes.
TEST(CompileMemoryOfUsedUnits, ALargeUnitUsedByMainGoesBackWithTheProject)
{
    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    int count = 0;
    const QString library = Routines(slMRVPascal, kTextBytes, count) + QStringLiteral("begin\nend.\n");
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long before = StatusKb("VmRSS:");
    const long long hugeBefore = HugeAdvisedKb(nullptr, 0);
    runtime->AddUnit(QStringLiteral("Lib"), library, QString());
    runtime->AddUnit(QStringLiteral("Main"),
                     QStringLiteral("uses Lib;\nbegin\n  ShowMessage(IntToStr(R%1(1, 2)));\nend.\n").arg(count - 1),
                     QString());
    runtime->Compile();
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Shown, QStringList({QString::number(1 + 2 * (count - 1))}));
    runtime->Stop();
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
    TVdEngineScriptRuntime::GiveMemoryBack();
    if (kAddressSanitizerBuild)
        return;
    EXPECT_LE(StatusKb("VmRSS:") - before, 10 * 1024) << "KB still held after the close";
    EXPECT_LE(HugeAdvisedKb(nullptr, 0), hugeBefore) << "KB left advised for huge pages";
}

// The runner's file runs as soon as it is compiled and keeps its instruction records: its peak is
// its compile's and binding's, never the records made a second time from the compiled image at
// the run (this unit: 107 bytes a source byte above the idle runner that way, 95 this way, as a
// bare compile and binding).
TEST(CompileMemoryOfTheRunner, PeaksAtTheCompileAndBindingOfItsFile)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's own heap decides what is resident";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString source = LargeUnit(TCase{"MirovanRuns", slMirovan, TEnd::Ran}, kTextBytes);
    const QString empty = temp.filePath(QStringLiteral("Empty.mrv"));
    const QString large = temp.filePath(QStringLiteral("Large.mrv"));
    for (const auto &[path, text] : {std::pair{empty, QStringLiteral("{\n}\n")}, std::pair{large, source}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    const long long idle = RunnerPeakKb(empty);
    const long long peak = RunnerPeakKb(large);
    ASSERT_GT(idle, 0);
    ASSERT_GT(peak, 0);
    const long long sourceKb = static_cast<long long>(source.toUtf8().size() / 1024);
    const long long bare = BareCompilePeak(slMirovan, source, TBare::CompiledAndBound);
    // Beside what the bare compile holds: the unit's text, the session and the run.
    EXPECT_LE(peak - idle, bare + 2 * sourceKb)
        << "KB above the idle runner for " << sourceKb << " KB of text, " << bare << " KB in a bare compile and binding";
}
