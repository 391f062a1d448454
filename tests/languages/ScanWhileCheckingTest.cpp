// A unit's routines are scanned while the parser still checks the rest of the text, so that the
// parse tree of a large unit holds one routine at a time. The code is the one the scan after the
// check made, errors come in the same order (a syntax error anywhere before a generator's error),
// and a large unit compiles within a bounded multiple of its size and gives the memory back.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "ProcessMemory.h"
#include "SanitizerBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The dialect as it compiled before: the whole text checked, then scanned.
template <typename TScript>
class TScannedAfterCheck : public TScript {
public:
    using TScript::TScript;
    static TdiScriptClass ScriptClass()
    {
        return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> {
            return std::make_unique<TScannedAfterCheck>(collection);
        };
    }

protected:
    bool ScansWhileChecking() const override { return false; }
};

// The dialect scanning while it checks, whatever its text holds.
template <typename TScript>
class TScannedWhileChecking : public TScript {
public:
    using TScript::TScript;
    static TdiScriptClass ScriptClass()
    {
        return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> {
            return std::make_unique<TScannedWhileChecking>(collection);
        };
    }

protected:
    bool ScansWhileChecking() const override { return true; }
};

// The image a compile of source writes, or the compile error's text.
template <typename TScript>
QByteArray ImageOrError(const QString &source)
{
    TDialectHost<TScript> host;
    host.Scripter->SetSourceCode(source);
    try {
        host.Scripter->Compile();
    } catch (const Exception &e) {
        return "error: " + e.Message.toUtf8();
    }
    return host.Unit().CodeStream();
}

template <typename TScript>
void ExpectSameAsAfterCheck(const QString &source, const QString &what)
{
    const QByteArray early = ImageOrError<TScript>(source);
    const QByteArray late = ImageOrError<TScannedAfterCheck<TScript>>(source);
    EXPECT_EQ(early, late) << what.toStdString();
}

// Routines of the common kinds of statement, each calling one before it, with globals before the
// routines and locals in the main block.
QString GeneratedUnit(const QString &dialect, int routines)
{
    QString s;
    if (dialect == u"mrv") {
        s += QStringLiteral("var total, names;\n");
        for (int n = 0; n < routines; ++n) {
            s += QStringLiteral("function R%1(a, b)\nvar i, t;\n{\n"
                                "  t = a * %1 - (b div 3);\n"
                                "  if (a > b) { t = t - 1; } else { t = t + R%2(b, a - 1); }\n"
                                "  for i = 0 to 3 { t = t + i; }\n"
                                "  while (i < 6) { i = i + 1; }\n"
                                "  t = t + Length('n' + IntToStr(i));\n"
                                "  Result = t;\n}\n")
                     .arg(n)
                     .arg(n > 0 ? n - 1 : 0);
        }
        s += QStringLiteral("var local;\n{\n  local = 0;\n  total = R0(1, 2) + local;\n}\n");
    } else if (dialect == u"pas") {
        s += QStringLiteral("var total;\n");
        for (int n = 0; n < routines; ++n) {
            s += QStringLiteral("function R%1(a, b);\nvar i, t;\nbegin\n"
                                "  t := a * %1 - (b div 3);\n"
                                "  if a > b then t := t - 1 else if a > 0 then t := t + R%2(b, a - 1);\n"
                                "  for i := 0 to 3 do t := t + i;\n"
                                "  case t mod 3 of 0: t := t + 1; 1: t := t - 1; end;\n"
                                "  try t := t + Length('n' + IntToStr(i)); except t := 0; end;\n"
                                "  Result := t;\nend;\n")
                     .arg(n)
                     .arg(n > 0 ? n - 1 : 0);
        }
        s += QStringLiteral("begin\n  total := R0(1, 2);\nend.\n");
    } else {
        s += QStringLiteral("Dim total\n");
        for (int n = 0; n < routines; ++n) {
            s += QStringLiteral("Function R%1(a, b)\n  Dim i, t\n"
                                "  t = a * %1 - (b Mod 3)\n"
                                "  If a > b Then\n    t = t - 1\n  ElseIf a > 0 Then\n    t = t + R%2(b, a - 1)\n  End If\n"
                                "  For i = 0 To 3\n    t = t + i\n  Next\n"
                                "  R%1 = t + Length(\"n\" & i)\nEnd Function\n"
                                "Sub S%1(x)\n  total = total + x\nEnd Sub\n")
                     .arg(n)
                     .arg(n > 0 ? n - 1 : 0);
        }
        s += QStringLiteral("total = R0(1, 2)\nS0(total)\n");
    }
    return s;
}

TEST(ScanWhileChecking, GeneratedUnitsCompileToTheSameImage)
{
    for (int routines : {1, 2, 40}) {
        const QString what = QStringLiteral("%1 routines").arg(routines);
        ExpectSameAsAfterCheck<TdiMRVScript>(GeneratedUnit(QStringLiteral("mrv"), routines), what + QStringLiteral(" (mrv)"));
        ExpectSameAsAfterCheck<TdiMRVPascalScript>(GeneratedUnit(QStringLiteral("pas"), routines), what + QStringLiteral(" (pas)"));
        ExpectSameAsAfterCheck<TdiBasicScript>(GeneratedUnit(QStringLiteral("bas"), routines), what + QStringLiteral(" (bas)"));
    }
    // The generated units compile (no error text compared equal by accident).
    for (const QByteArray &image : {ImageOrError<TdiMRVScript>(GeneratedUnit(QStringLiteral("mrv"), 40)),
                                    ImageOrError<TdiMRVPascalScript>(GeneratedUnit(QStringLiteral("pas"), 40)),
                                    ImageOrError<TdiBasicScript>(GeneratedUnit(QStringLiteral("bas"), 40))})
        EXPECT_FALSE(image.startsWith("error: ")) << image.left(300).toStdString();
}

// Every script fixture of tests/scripts compiles to the same image, or fails with the same error
// (the fixtures' host objects are missing here, which makes many of them fail in their scan).
TEST(ScanWhileChecking, EveryFixtureCompilesAsAfterTheCheck)
{
    // The fixtures lie beside this test's folder (the build names sources by their full path).
    const QString root = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../scripts"));
    int compared = 0;
    for (const QString &dialect : {QStringLiteral("mrv"), QStringLiteral("pas"), QStringLiteral("bas")}) {
        const QDir dir(root + QLatin1Char('/') + dialect);
        for (const QString &name : dir.entryList({QStringLiteral("*.") + dialect}, QDir::Files)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QString source = QString::fromUtf8(file.readAll());
            if (dialect == u"mrv")
                ExpectSameAsAfterCheck<TdiMRVScript>(source, name);
            else if (dialect == u"pas")
                ExpectSameAsAfterCheck<TdiMRVPascalScript>(source, name);
            else
                ExpectSameAsAfterCheck<TdiBasicScript>(source, name);
            ++compared;
        }
    }
    EXPECT_GT(compared, 30);
}

TEST(ScanWhileChecking, ASyntaxErrorAnywhereComesBeforeAGeneratorsError)
{
    struct Case {
        const char *name;
        QString source;
        QString error; // the start of the compile error
    };
    const Case cases[] = {
        {"mrv: unknown name, then a syntax error",
         QStringLiteral("function A(x) { Result = Missing + x; }\nfunction B(y) { Result = y +* ; }\n{ A(1); }\n"),
         QStringLiteral("Unit Main: Syntax error.\r\nSource position: 2,")},
        {"mrv: unknown name in the second routine",
         QStringLiteral("function A(x) { Result = x; }\nfunction B(y) { Result = Other + y; }\n{ A(1); }\n"),
         QStringLiteral("Unit Main: Unknown identifier or variable is not declared: 'Other'")},
        {"mrv: two unknown names: the first",
         QStringLiteral("function A(x) { Result = First + x; }\nfunction B(y) { Result = Second + y; }\n{ A(1); }\n"),
         QStringLiteral("Unit Main: Unknown identifier or variable is not declared: 'First'")},
        {"mrv: unknown name in the main block after routines",
         QStringLiteral("function A(x) { Result = x; }\n{ A(Later); }\n"),
         QStringLiteral("Unit Main: Unknown identifier or variable is not declared: 'Later'")},
        {"mrv: a routine unknown to the end",
         QStringLiteral("function A(x) { Result = Nowhere(x); }\nfunction B(y) { Result = y; }\n{ A(1); }\n"),
         QStringLiteral("Unit Main: Unknown method or routine: 'Nowhere'")},
    };
    for (const Case &c : cases) {
        TDialectHost<TdiMRVScript> early;
        TDialectHost<TScannedAfterCheck<TdiMRVScript>> late;
        const QString got = early.CompileErrorOf(c.source);
        EXPECT_TRUE(got.startsWith(c.error)) << c.name << ": " << got.toStdString();
        EXPECT_EQ(got, late.CompileErrorOf(c.source)) << c.name;
    }
    const QString pascal = QStringLiteral("function A(x);\nbegin\n  Result := Missing + x;\nend;\n"
                                          "function B(y);\nbegin\n  Result := y + ;\nend;\nbegin\n  A(1);\nend.\n");
    TDialectHost<TdiMRVPascalScript> pas;
    EXPECT_TRUE(pas.CompileErrorOf(pascal).startsWith(QStringLiteral("Unit Main: Syntax error.\r\nSource position: 7,")))
        << pas.CompileErrorOf(pascal).toStdString();
    const QString basic = QStringLiteral("Function A(x)\n  A = Missing + x\nEnd Function\n"
                                         "Function B(y)\n  B = y +\nEnd Function\nA(1)\n");
    TDialectHost<TdiBasicScript> bas;
    EXPECT_TRUE(bas.CompileErrorOf(basic).startsWith(QStringLiteral("Unit Main: Syntax error."))) << bas.CompileErrorOf(basic).toStdString();
}

// The host hears of one error only, the one the compile fails with.
TEST(ScanWhileChecking, TheHostIsToldOfTheErrorTheCompileFailsWithOnly)
{
    TDialectHost<TdiMRVScript> host;
    QStringList told;
    host.Scripter->OnCompileError = [&told](TObject *, QString &message, int, int, bool &) { told << message; };
    const QString withSyntaxError =
        QStringLiteral("function A(x) { Result = Missing + x; }\nfunction B(y) { Result = y +* ; }\n{ A(1); }\n");
    EXPECT_FALSE(host.CompileErrorOf(withSyntaxError).isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("Syntax error"))) << told[0].toStdString();
    told.clear();
    EXPECT_FALSE(host.CompileErrorOf(QStringLiteral("function A(x) { Result = Missing + x; }\n{ A(1); }\n")).isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("'Missing'"))) << told[0].toStdString();
    // The same scripter compiles and runs a good unit afterwards.
    EXPECT_EQ(host.Run(QStringLiteral("function A(x) { Result = x + 1; }\n{ ShowMessage(A(41)); }\n")),
              QStringList{QStringLiteral("42")});
}

// A unit whose text may hold a form or class directive is scanned after the check: a directive
// after the routines still names the class their code sees.
TEST(ScanWhileChecking, AClassDirectiveAfterTheRoutinesStillCounts)
{
    const QString source = QStringLiteral("function Twice(x);\nbegin\n  if Self = nil then Result := x * 2;\nend;\n"
                                          "//{$CLASS TLater}\nbegin\n  ShowMessage(Twice(21));\nend.\n");
    TDialectHost<TdiMRVPascalScript> host;
    EXPECT_EQ(host.Run(source), QStringList{QStringLiteral("42")});
    EXPECT_EQ(host.Unit().ScriptInfo().ScriptClassName, QStringLiteral("TLater"));
    // Scanned while checked, the routine would meet Self before the directive made it.
    TDialectHost<TScannedWhileChecking<TdiMRVPascalScript>> early;
    EXPECT_TRUE(early.CompileErrorOf(source).contains(QStringLiteral("'Self'"))) << early.CompileErrorOf(source).toStdString();
}

// A large unit: the compile's peak stays within a multiple of the text that the tree of all its
// routines would far exceed (about 140 bytes a source byte held the whole tree and the records),
// and what it took beyond the unit's image goes back when it ends.
TEST(ScanWhileChecking, ALargeUnitCompilesWithinBoundedMemoryAndGivesItBack)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's own bookkeeping grows with every allocation; the bound holds in the normal build";
    TDialectHost<TdiMRVScript> host;
    const QString source = GeneratedUnit(QStringLiteral("mrv"), 4500); // about 1 MB
    const long long bytes = source.toUtf8().size();
    ASSERT_GT(bytes, 900'000);
    const long long before = StatusKb("VmRSS:");
    const long long peakMb = PeakGrowthMb([&] {
        host.Scripter->SetSourceCode(source);
        host.Scripter->Compile();
    });
    const long long heldMb = (StatusKb("VmRSS:") - before) / 1024;
    const long long imageMb = host.Unit().CodeStream().size() / (1024 * 1024);
    EXPECT_LT(peakMb, 70 * bytes / (1024 * 1024)) << "peak " << peakMb << " MB for " << bytes << " bytes";
    EXPECT_LT(heldMb, imageMb + 24) << "held " << heldMb << " MB after the compile, image " << imageMb << " MB";
}

} // namespace
