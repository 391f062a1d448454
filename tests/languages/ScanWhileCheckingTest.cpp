// A unit's routines and its main block's statements are scanned while the parser still checks the
// rest of the text, so that the parse tree of a large unit holds one routine or statement at a
// time. The code is the one the scan after the
// check made, errors come in the same order (a syntax error anywhere before a generator's error),
// and a large unit compiles within a bounded multiple of its size and gives the memory back.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "ProcessMemory.h"
#include "ProgramGenerator.h"
#include "SanitizerBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <initializer_list>
#include <gtest/gtest.h>

namespace {

// The dialect scanning while it checks whatever its text holds (Scans), or as it compiled
// before: the whole text checked, then scanned.
template <typename TScript, bool Scans>
class TScanChoice : public TScript {
public:
    using TScript::TScript;
    static TdiScriptClass ScriptClass()
    {
        return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> {
            return std::make_unique<TScanChoice>(collection);
        };
    }

protected:
    bool ScansWhileChecking() const override { return Scans; }
};

template <typename TScript>
using TScannedAfterCheck = TScanChoice<TScript, false>;
template <typename TScript>
using TScannedWhileChecking = TScanChoice<TScript, true>;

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

// A unit that is one main block, repeats times over the statements whose code depends on what
// comes later or around them: nested blocks, branches, case, loops left by break and continue
// (Exit For and Exit Do), repeat, try with finally and with except, exit, and in Basic
// declarations after statements.
QString GeneratedMainBlock(const QString &dialect, int repeats)
{
    QString s;
    if (dialect == u"mrv") {
        s += QStringLiteral("var i, s, t;\n{\n  s = 0; t = 0;\n");
        for (int n = 0; n < repeats; ++n) {
            s += QStringLiteral("  s = s + %1 * t - (s div 2);\n"
                                "  if (s > t) { s = s - 1; } else if (t > 3) t = t + 1; else { t = t - 1; }\n"
                                "  for i = 0 to 3 { if (i == 2) { continue; } s = s + i; if (s > 100000) break; }\n"
                                "  while (i < 5) { i = i + 1; if (i == 4) { break; } }\n"
                                "  repeat i = i - 1; until i < 2;\n"
                                "  case s mod 3 of { 0: s = s + 1; 1, 2: { s = s - 1; } else t = t + 1; }\n"
                                "  try s = s + Length('x' + IntToStr(i)); finally t = t + 1; }\n"
                                "  try s = s div (t - t); except s = 0; }\n"
                                "  { s = s + 1; { t = t + 1; } }\n"
                                "  if (t > 1000000) { exit; }\n")
                     .arg(n);
        }
        s += QStringLiteral("  ShowMessage(s + t);\n}\n");
    } else if (dialect == u"pas") {
        s += QStringLiteral("var i, s, t;\nbegin\n  s := 0; t := 0;\n");
        for (int n = 0; n < repeats; ++n) {
            s += QStringLiteral("  s := s + %1 * t - (s div 2);\n"
                                "  if s > t then begin s := s - 1; end else if t > 3 then t := t + 1 else t := t - 1;\n"
                                "  for i := 0 to 3 do begin if i = 2 then continue; s := s + i; if s > 100000 then break; end;\n"
                                "  while i < 5 do begin i := i + 1; if i = 4 then break; end;\n"
                                "  repeat i := i - 1; until i < 2;\n"
                                "  case s mod 3 of 0: s := s + 1; 1, 2: begin s := s - 1; end; else t := t + 1; end;\n"
                                "  try s := s + Length('x' + IntToStr(i)); finally t := t + 1; end;\n"
                                "  try s := s div (t - t); except s := 0; end;\n"
                                "  begin s := s + 1; begin t := t + 1; end; end;\n"
                                "  if t > 1000000 then exit;\n")
                     .arg(n);
        }
        s += QStringLiteral("  ShowMessage(s + t);\nend.\n");
    } else {
        s += QStringLiteral("Dim s, t\ns = 0 : t = 0\n");
        for (int n = 0; n < repeats; ++n) {
            s += QStringLiteral("s = s + %1 * t - (s Mod 2)\n"
                                "If s > t Then\n  s = s - 1\nElseIf t > 3 Then\n  t = t + 1\nElse\n  t = t - 1\nEnd If\n"
                                "Dim i%1\n"
                                "For i%1 = 0 To 3\n  If i%1 = 2 Then Exit For\n  s = s + i%1\nNext\n"
                                "Do While t < 5\n  t = t + 1\n  If t = 4 Then Exit Do\nLoop\n"
                                "Do\n  t = t - 1\nLoop Until t < 2\n"
                                "Select Case s Mod 3\n  Case 0\n    s = s + 1\n  Case 1, 2\n    s = s - 1\n"
                                "  Case Else\n    t = t + 1\nEnd Select\n"
                                "Try\n  s = s + Length(\"x\" & t)\nFinally\n  t = t + 1\nEnd Try\n"
                                "Try\n  s = s Div (t - t)\nCatch\n  s = 0\nEnd Try\n"
                                "If t > 1000000 Then t = 0\n")
                     .arg(n);
        }
        s += QStringLiteral("ShowMessage(s + t)\n");
    }
    return s;
}

// The sources a generator makes for the three dialects at each size compile to the image of the
// scan after the check; the largest ones compile (no error text compared equal by accident).
void ExpectGeneratedSameAsAfterCheck(QString (*generate)(const QString &, int), std::initializer_list<int> sizes,
                                     const QString &what)
{
    for (int n : sizes) {
        const QString label = what + QStringLiteral(" %1").arg(n);
        ExpectSameAsAfterCheck<TdiMRVScript>(generate(QStringLiteral("mrv"), n), label + QStringLiteral(" (mrv)"));
        ExpectSameAsAfterCheck<TdiMRVPascalScript>(generate(QStringLiteral("pas"), n), label + QStringLiteral(" (pas)"));
        ExpectSameAsAfterCheck<TdiBasicScript>(generate(QStringLiteral("bas"), n), label + QStringLiteral(" (bas)"));
    }
    const int largest = std::max(sizes);
    for (const QByteArray &image : {ImageOrError<TdiMRVScript>(generate(QStringLiteral("mrv"), largest)),
                                    ImageOrError<TdiMRVPascalScript>(generate(QStringLiteral("pas"), largest)),
                                    ImageOrError<TdiBasicScript>(generate(QStringLiteral("bas"), largest))})
        EXPECT_FALSE(image.startsWith("error: ")) << what.toStdString() << ": " << image.left(300).toStdString();
}

TEST(ScanWhileChecking, GeneratedUnitsCompileToTheSameImage)
{
    ExpectGeneratedSameAsAfterCheck(GeneratedUnit, {1, 2, 40}, QStringLiteral("routines:"));
}

TEST(ScanWhileChecking, GeneratedMainBlocksCompileToTheSameImage)
{
    ExpectGeneratedSameAsAfterCheck(GeneratedMainBlock, {1, 2, 30}, QStringLiteral("main block repeats:"));
    // The other shapes of a main block: statements with no block around them, after routines
    // and globals; locals before the block; a main block of one statement or of none.
    const struct {
        const char *name;
        QString source;
    } mrv[] = {
        {"statements", QStringLiteral("var g;\nfunction F(x) { Result = x + 1; }\ng = F(1);\nif (g > 1) { g = g - 1; }\nShowMessage(g);\n")},
        {"locals", QStringLiteral("function F(x) { Result = x + 1; }\nvar a, b;\nconst c = 2;\n{ a = F(c); b = a; }\n")},
        {"one statement", QStringLiteral("{ ShowMessage(1); }")},
        {"empty", QStringLiteral("{ }")},
        {"nested only", QStringLiteral("{ { { ShowMessage(1); } } }")},
        {"with", QStringLiteral("var o: TComponent;\n{\n  o = nil;\n  with o do { Free; }\n  with o do Free;\n  ShowMessage(1);\n}\n")},
    };
    for (const auto &c : mrv) {
        ExpectSameAsAfterCheck<TdiMRVScript>(c.source, QString::fromLatin1(c.name));
        const QByteArray image = ImageOrError<TdiMRVScript>(c.source);
        EXPECT_FALSE(image.startsWith("error: ")) << c.name << ": " << image.left(300).toStdString();
    }
    ExpectSameAsAfterCheck<TdiMRVPascalScript>(QStringLiteral("var g;\ng := 1;\nShowMessage(g);\n"), QStringLiteral("pas statements"));
    ExpectSameAsAfterCheck<TdiMRVPascalScript>(QStringLiteral("begin end."), QStringLiteral("pas empty"));
    ExpectSameAsAfterCheck<TdiBasicScript>(QStringLiteral("Sub S(x)\n  ShowMessage(x)\nEnd Sub\nS(1) : S(2)\n"), QStringLiteral("bas after a sub"));
}

// The random programs of the differential tests (routines, and a main block of branches, case,
// loops left by break, continue and exit, try-except and try-finally) compile to the same image.
TEST(ScanWhileChecking, GeneratedProgramsCompileToTheSameImage)
{
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        const gen::Program p = gen::Generate(seed);
        const QString what = QStringLiteral("seed %1").arg(seed);
        ExpectSameAsAfterCheck<TdiMRVScript>(QString::fromStdString(gen::Print(p, gen::Dialect::Mirovan)), what);
        ExpectSameAsAfterCheck<TdiMRVPascalScript>(QString::fromStdString(gen::Print(p, gen::Dialect::Pascal)), what);
        ExpectSameAsAfterCheck<TdiBasicScript>(QString::fromStdString(gen::Print(p, gen::Dialect::Basic)), what);
    }
    // They compile (no error text compared equal by accident).
    const QByteArray image = ImageOrError<TdiMRVPascalScript>(QString::fromStdString(gen::Print(gen::Generate(7), gen::Dialect::Pascal)));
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

TEST(ScanWhileChecking, InAMainBlockASyntaxErrorComesFirstAndTheHostHearsOneError)
{
    struct Case {
        const char *name;
        QString source;
        QString error; // the start of the compile error
    };
    const Case mrv[] = {
        {"unknown name, then a syntax error", QStringLiteral("var a;\n{\n  a = Missing;\n  { a = 1; }\n  a = a +* 1;\n}\n"),
         QStringLiteral("Unit Main: Syntax error.\r\nSource position: 5,")},
        {"unknown name in a nested block", QStringLiteral("var a;\n{\n  a = 1;\n  { a = Missing; }\n  a = Other;\n}\n"),
         QStringLiteral("Unit Main: Unknown identifier or variable is not declared: 'Missing'")},
        {"break outside a loop", QStringLiteral("{\n  ShowMessage(1);\n  break;\n  ShowMessage(2);\n}\n"),
         QStringLiteral("Unit Main: BREAK allowed only inside FOR, WHILE or REPEAT")},
        {"a block left open", QStringLiteral("var a;\n{\n  a = Missing;\n  { a = 1;\n"),
         QStringLiteral("Unit Main: Syntax error.")},
    };
    for (const Case &c : mrv) {
        TDialectHost<TdiMRVScript> early;
        TDialectHost<TScannedAfterCheck<TdiMRVScript>> late;
        QStringList told;
        early.Scripter->OnCompileError = [&told](TObject *, QString &message, int, int, bool &) { told << message; };
        const QString got = early.CompileErrorOf(c.source);
        EXPECT_TRUE(got.startsWith(c.error)) << c.name << ": " << got.toStdString();
        EXPECT_EQ(got, late.CompileErrorOf(c.source)) << c.name;
        EXPECT_EQ(told.size(), 1) << c.name;
    }
    const QString pascal = QStringLiteral("var a;\nbegin\n  a := Missing;\n  begin a := 1; end;\n  a := a + ;\nend.\n");
    TDialectHost<TdiMRVPascalScript> pas;
    EXPECT_TRUE(pas.CompileErrorOf(pascal).startsWith(QStringLiteral("Unit Main: Syntax error.\r\nSource position: 5,")))
        << pas.CompileErrorOf(pascal).toStdString();
    const QString basic = QStringLiteral("Dim a\na = Missing\nIf a > 1 Then\n  a = 2\nEnd If\na = a +\n");
    TDialectHost<TdiBasicScript> bas;
    EXPECT_TRUE(bas.CompileErrorOf(basic).startsWith(QStringLiteral("Unit Main: Syntax error."))) << bas.CompileErrorOf(basic).toStdString();
    const QString basicUnknown = QStringLiteral("Dim a\na = 1\na = Missing\na = Other\n");
    TDialectHost<TScannedAfterCheck<TdiBasicScript>> basLate;
    EXPECT_EQ(bas.CompileErrorOf(basicUnknown), basLate.CompileErrorOf(basicUnknown));
    EXPECT_TRUE(bas.CompileErrorOf(basicUnknown).contains(QStringLiteral("'Missing'")));
}

// Mirovan whose main block may end with a dot, the form with the dot tried first: a main block
// without one is taken back after the check gave its statements to the scan, and matched again
// without the dot.
template <typename TScript>
class TDotAfterTheMainBlock : public TScript {
public:
    explicit TDotAfterTheMainBlock(TdiDirovas *collection) : TScript(collection)
    {
        TNoTerminals &rules = this->Parser().NoTerminals();
        const QString block = QStringLiteral("<%1>").arg(rules.IndexOf(QStringLiteral("block")));
        rules.GetItem(rules.IndexOf(QStringLiteral("main")))
            ->SetSyntax(QStringLiteral("[[({<%1>|<%2>})] {%3 . |%3 |(<%4> )}]")
                            .arg(rules.IndexOf(QStringLiteral("constdecl")))
                            .arg(rules.IndexOf(QStringLiteral("vardecl")))
                            .arg(block)
                            .arg(rules.IndexOf(QStringLiteral("statement"))));
    }
    static TdiScriptClass ScriptClass()
    {
        return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> {
            return std::make_unique<TDotAfterTheMainBlock>(collection);
        };
    }
};

// A construct the scan was given and that the check then took back: the compile checks the text
// again and scans it after the check, so the code and the errors are those of that scan.
TEST(ScanWhileChecking, AMainBlockTheCheckTakesBackIsCompiledAgain)
{
    using TEarly = TDotAfterTheMainBlock<TdiMRVScript>;
    using TLate = TScannedAfterCheck<TEarly>;
    for (const QString &source : {GeneratedMainBlock(QStringLiteral("mrv"), 3),
                                  GeneratedMainBlock(QStringLiteral("mrv"), 3).trimmed() + QStringLiteral(".\n")}) {
        const QByteArray image = ImageOrError<TEarly>(source);
        EXPECT_FALSE(image.startsWith("error: ")) << image.left(300).toStdString();
        EXPECT_EQ(image, ImageOrError<TLate>(source));
    }
    TDialectHost<TEarly> host;
    EXPECT_EQ(host.Run(QStringLiteral("var a;\n{\n  a = 40;\n  { a = a + 2; }\n  ShowMessage(a);\n}\n")),
              QStringList{QStringLiteral("42")});
    // An error the scan met in the block it was given is told once, by the scan after the check.
    QStringList told;
    host.Scripter->OnCompileError = [&told](TObject *, QString &message, int, int, bool &) { told << message; };
    const QString error = host.CompileErrorOf(QStringLiteral("var a;\n{\n  a = 1;\n  a = Missing;\n}\n"));
    EXPECT_TRUE(error.contains(QStringLiteral("'Missing'"))) << error.toStdString();
    EXPECT_EQ(told.size(), 1);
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

// A compile of the source peaks within a multiple of the text that the tree of all of it would
// far exceed (the whole tree and the records held some 140 to 200 bytes a source byte), and what
// it took beyond the unit's image goes back when it ends.
template <typename TScript>
void ExpectBoundedCompile(const QString &source, const char *what)
{
    TDialectHost<TScript> host;
    const long long bytes = source.toUtf8().size();
    ASSERT_GT(bytes, 900'000) << what;
    const long long before = StatusKb("VmRSS:");
    const long long peakMb = PeakGrowthMb([&] {
        host.Scripter->SetSourceCode(source);
        host.Scripter->Compile();
    });
    const long long heldMb = (StatusKb("VmRSS:") - before) / 1024;
    const long long imageMb = host.Unit().CodeStream().size() / (1024 * 1024);
    EXPECT_LT(peakMb, 70 * bytes / (1024 * 1024)) << what << ": peak " << peakMb << " MB for " << bytes << " bytes";
    EXPECT_LT(heldMb, imageMb + 24) << what << ": held " << heldMb << " MB after the compile, image " << imageMb << " MB";
}

// A large unit of routines, and a large main block whose statements the check hands to the scan
// as it takes them.
TEST(ScanWhileChecking, ALargeUnitCompilesWithinBoundedMemoryAndGivesItBack)
{
    if (kAddressSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's own bookkeeping grows with every allocation; the bound holds in the normal build";
    ExpectBoundedCompile<TdiMRVScript>(GeneratedUnit(QStringLiteral("mrv"), 4500), "1 MB of routines (mrv)");
    ExpectBoundedCompile<TdiMRVPascalScript>(GeneratedMainBlock(QStringLiteral("pas"), 1600), "a 1 MB main block (pas)");
}

} // namespace
