// A large unit compiled through the runtime: the compile's peak stays near the size of its text,
// and once the project is closed (it ran, failed to run or failed to compile) and the memory
// given back, the process is back where it was, with no memory left advised for huge pages
// that the kernel would back again while the program idles.

#include "EngineTexts.h"
#include "ProcessMemory.h"
#include "SanitizerBuild.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include <gtest/gtest.h>

namespace {

// 2 MB of text; a quarter of a megabyte under the sanitizer, which measures nothing here and
// runs the compile several times slower.
constexpr qsizetype kTextBytes = kAddressSanitizerBuild ? 256 * 1024 : 2 * 1024 * 1024;

enum class TEnd { Ran, FailsToRun, FailsToCompile };

struct TCase {
    const char *name;
    TVdScriptLanguage language;
    TEnd end;
};

// About bytes of routines R0 .. R(count - 1) in one dialect.
QString Routines(TVdScriptLanguage language, qsizetype bytes, int &count)
{
    QString s;
    s.reserve(bytes + 4096);
    int n = 0;
    for (; s.size() < bytes; ++n) {
        if (language == slMirovan)
            s += QStringLiteral("function R%1(a, b)\nvar i, s;\n{\n  s = a + b * %1;\n"
                                "  for i = 0 to 3 { s = s + i; }\n  if (s > 9) { s = s - 1; }\n"
                                "  Result = s + Length('r' + IntToStr(i));\n}\n")
                     .arg(n);
        else if (language == slMRVPascal)
            s += QStringLiteral("function R%1(a, b);\nvar i, s;\nbegin\n  s := a + b * %1;\n"
                                "  for i := 0 to 3 do s := s + i;\n  if s > 9 then s := s - 1;\n"
                                "  Result := s + Length('r' + IntToStr(i));\nend;\n")
                     .arg(n);
        else
            s += QStringLiteral("Function R%1(a, b)\n  Dim i, s\n  s = a + b * %1\n  For i = 0 To 3\n"
                                "    s = s + i\n  Next\n  R%1 = s + Length(\"r\" & IntToStr(i))\nEnd Function\n")
                     .arg(n);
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

// KB the engine's own compile of source adds at its peak, in a bare scripter of the runtime's
// classes: what the runtime's compile is held to.
long long BareCompilePeak(TVdScriptLanguage language, const QString &source)
{
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    TVdEngineScriptRuntime::GiveMemoryBack();
    const long long before = StatusKb("VmRSS:");
    ResetPeak();
    TdiDirova *unit = scripter.AddScriptOf(language, source);
    scripter.SetCurrentScript(unit);
    try {
        scripter.Compile();
    } catch (const Exception &) {
        // the failing cases fail here too
    }
    return StatusKb("VmHWM:") - before;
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
    const long long barePeak = kAddressSanitizerBuild ? 0 : BareCompilePeak(c.language, source);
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
    EXPECT_LE(peak, barePeak + 2 * sourceKb)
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
    EXPECT_EQ(dialogs.Shown, QStringList({QString::number(2 * (count - 1) + 8)}));
    runtime->Stop();
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
    TVdEngineScriptRuntime::GiveMemoryBack();
    if (kAddressSanitizerBuild)
        return;
    EXPECT_LE(StatusKb("VmRSS:") - before, 10 * 1024) << "KB still held after the close";
    EXPECT_LE(HugeAdvisedKb(nullptr, 0), hugeBefore) << "KB left advised for huge pages";
}
