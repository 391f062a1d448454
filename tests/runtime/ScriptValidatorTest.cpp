// The script validator: unknown members with their unit and line, unit-qualified accesses,
// typed variables, and strings and comments stripped by each dialect's own rules.

#include "Vd.ScriptValidator.h"

#include "diScripter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

void NoOp(void *, TdiVirtualMachine *) {}

class ScriptValidator : public testing::Test {
protected:
    // A registry with two classes: TvdButton (Text, Click) and TFormLike (Caption).
    void SetUp() override
    {
        const TGenericProc handler{&NoOp, &scripter};
        TdiClass *button = scripter.Classes().AddClass(nullptr, QStringLiteral("TvdButton"));
        button->DefineProp(QStringLiteral("Text"), tkString, handler, handler);
        button->DefineMethod(QStringLiteral("Click"), 0, tkNone, nullptr, handler);
        scripter.Classes().AddClass(nullptr, QStringLiteral("TFormLike"))
            ->DefineProp(QStringLiteral("Caption"), tkString, handler, handler);
        TVdScriptValidator::BuildKnownIdentifiers(&scripter);
    }

    QStringList Check(const char *unit, const char *source, TVdScriptLanguage language = slMRVPascal)
    {
        QStringList result;
        TVdScriptValidator::FindUnknownMembers(QString::fromLatin1(unit), QString::fromUtf8(source), result, language);
        return result;
    }

    TVdScripter scripter;
};

QString Line(const char *subject, const char *unit, int line)
{
    return QStringLiteral("Tanımsız property/metot: %1  (Unit '%2', satır %3)")
        .arg(QString::fromUtf8(subject), QString::fromLatin1(unit))
        .arg(line);
}

} // namespace

TEST_F(ScriptValidator, ReportsATypedVariablesUnknownMemberWithItsTypeUnitAndLine)
{
    const char *source = "var Btn: TvdButton;\n"
                         "begin\n"
                         "  Btn.Text := 'a';\n"
                         "  Btn.Captoin := 'b';\n"
                         "  Btn.Captoin := 'c';\n"
                         "  Btn.Caption := 'd';\n" // known in another class: fine
                         "end.";
    EXPECT_EQ(Check("Main", source), QStringList({Line("TvdButton.Captoin", "Main", 4)}));
}

TEST_F(ScriptValidator, ChecksOtherAccessesByTheMemberNameAlone)
{
    TVdScriptValidator::RegisterUserDeclaredNames(QStringLiteral("Main"),
                                                  QStringLiteral("procedure DoWork;\nbegin\nend;\n"));
    const char *source = "begin\n"
                         "  Form1.DoWork;\n"
                         "  Form1.DoWrok;\n"
                         "  Self.DoWrok;\n"          // same key: reported once, at its first line
                         "  x := 1.5 + Obj.Items[0].Click;\n"
                         "  Obj.Items[0].Nope;\n"   // after a bracket: the member alone
                         "end.";
    EXPECT_EQ(Check("Main", source), QStringList({Line("'DoWrok'", "Main", 3), Line("'Items'", "Main", 5), Line("'Nope'", "Main", 6)}));
}

TEST_F(ScriptValidator, AUnitQualifiedAccessNeedsTheUnitsOwnDeclaration)
{
    TVdScriptValidator::RegisterUserDeclaredNames(QStringLiteral("Lib"),
                                                  QStringLiteral("function Twice(n): Integer;\n"
                                                                 "var Count: Integer;\n"
                                                                 "const Limit = 3;\n"
                                                                 "var a, b;\n"
                                                                 "begin end;"));
    const char *source = "begin\n"
                         "  Lib.Twice(1); Lib.count; Lib.LIMIT; Lib.b;\n"
                         "  Lib.Text;\n" // a class has Text, but Lib declares none
                         "  Lib.Text;\n"
                         "  Twice.Text;\n" // not a unit: fine by the member name
                         "end.";
    EXPECT_EQ(Check("Main", source), QStringList({Line("Lib.Text", "Main", 3)}));

    // Names a unit declares are known to every other access.
    EXPECT_EQ(Check("Main", "begin\n  Form1.Limit;\nend."), QStringList());
}

TEST_F(ScriptValidator, TextInStringsAndCommentsIsNeverReportedAndLinesStillCount)
{
    struct Case {
        const char *name;
        TVdScriptLanguage language;
        const char *source;
        int line; // of the one unknown member after the text, Bad.Nope
    };
    const Case cases[] = {
        {"pascal brace comment", slMRVPascal, "{ e.g. x.y\n  over lines }\nBad.Nope;", 3},
        {"pascal strings and comments", slMRVPascal,
         "s := 'a.b ''q.r'' c.d';\n// x.y\n(* p.q\n*) /* u.v */ t := '\nm.n';\nBad.Nope;", 6},
        {"mirovan block braces are code", slMirovan, "function f() {\n  s = 'x.y'; // p.q\n}\nBad.Nope;", 4},
        {"basic strings and comments", slBasic,
         "s = \"www.site.com\" ' x.y\nREM p.q\n# r.s\ns = \"a \"\"b.c\"\"\"\nBad.Nope", 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Check("U", c.source, c.language), QStringList({Line("'Nope'", "U", c.line)})) << c.name;
        const QString stripped = TVdScriptValidator::StripStringsAndComments(QString::fromUtf8(c.source), c.language);
        EXPECT_EQ(stripped.size(), qsizetype(strlen(c.source))) << c.name;
        EXPECT_EQ(stripped.count(u'\n'), QString::fromUtf8(c.source).count(u'\n')) << c.name;
    }
}

TEST_F(ScriptValidator, FindsTheDialectFromTheUnitWhenNoneIsGiven)
{
    QStringList result;
    // A Pascal function with a parameter list does not make its unit brace-style.
    TVdScriptValidator::FindUnknownMembers(
        QStringLiteral("P"), QStringLiteral("function F(x): Integer;\n{ e.g. x.y }\nbegin\nend;\nbegin\nend."), result);
    // With no keyword to go by, braces are comments unless the text looks brace-style.
    TVdScriptValidator::FindUnknownMembers(QStringLiteral("N"), QStringLiteral("{ a.Zip }\nb.Zop;"), result);
    TVdScriptValidator::FindUnknownMembers(QStringLiteral("B"),
                                           QStringLiteral("Sub Main()\n  s = \"www.site.com\"\nEnd Sub\nDim x\n"),
                                           result);
    // Braces are a Mirovan unit's blocks, not comments.
    TVdScriptValidator::FindUnknownMembers(QStringLiteral("M"),
                                           QStringLiteral("void main() {\n  a.Zap();\n}\n"), result);
    EXPECT_EQ(result, QStringList({Line("'Zop'", "N", 2), Line("'Zap'", "M", 2)}));
}

TEST(ScriptValidatorBasic, ASubIsADeclaration)
{
    TVdScripter scripter;
    TVdScriptValidator::BuildKnownIdentifiers(&scripter);
    TVdScriptValidator::RegisterUserDeclaredNames(QStringLiteral("Tools"), QStringLiteral("Sub Greet()\nEnd Sub\n"));
    QStringList result;
    TVdScriptValidator::FindUnknownMembers(QStringLiteral("Main"), QStringLiteral("Tools.Greet()\n"), result, slBasic);
    EXPECT_EQ(result, QStringList());
}

// Before the first BuildKnownIdentifiers of a process nothing is known and nothing reported.
TEST(ScriptValidatorProcess, ReportsNothingBeforeTheTablesAreBuilt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TVdScriptValidator::RegisterUserDeclaredNames(QStringLiteral("Lib"), QStringLiteral("procedure A;"));
            QStringList result;
            TVdScriptValidator::FindUnknownMembers(QStringLiteral("Main"), QStringLiteral("Lib.Nope; x.Zap;"), result);
            const bool ok = !TVdScriptValidator::Primed() && result.isEmpty();
            std::cerr << (ok ? "quiet" : "reported") << std::endl;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "quiet");
}
