// The scripter: dialect detection by keywords, and the dialect of units it makes.

#include "Vd.Scripter.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <gtest/gtest.h>

TEST(Scripter, DetectLanguageCountsEachKeywordOnce)
{
    const struct {
        const char *source;
        TVdScriptLanguage language;
    } cases[] = {
        {"Sub Main()\nEnd Sub", slBasic},                                  // B=1
        {"procedure P; begin end;\nvoid x;", slMRVPascal},                 // P=2, M=1
        {"begin void", slMirovan},                                         // P=1, M=1: tie to Mirovan
        {"Sub X\nprocedure P; begin end;", slMRVPascal},                   // B=1, P=2
        {"Dim a\nSub X\nIf a Then\nElseIf b\nEnd If\nbegin", slBasic},     // B=3, P=1
        {"Dim a\nSub X\nbegin procedure", slMRVPascal},                    // B=2, P=2: a tie never picks Basic
        {"subtotal dimension voided beginning procedures", slMirovan},     // words inside longer ones
        {"BEGIN PROCEDURE", slMRVPascal},                                  // any case
        {"SUB x", slBasic},
        {"begin begin begin begin void void", slMirovan},                  // repeats count once
        {"", slMirovan},
        {"// Sub in a comment\n{ ShowMessage('x'); }", slBasic},            // comments count too
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdScripter::DetectLanguage(QString::fromLatin1(c.source)), c.language) << c.source;
}

TEST(Scripter, SwitchesOnDeclaredVariablesAndShortBooleans)
{
    TVdScripter scripter;
    EXPECT_TRUE(scripter.OptionExplicit);
    EXPECT_TRUE(scripter.ShortBooleanEval);
    // The first unit, made while the scripter is built, is a Mirovan one.
    EXPECT_NE(dynamic_cast<TdiMRVScript *>(scripter.CurrentScript()), nullptr);
}

TEST(Scripter, AddScriptMakesAUnitOfTheDetectedDialect)
{
    TVdScripter scripter;
    TdiDirova *basic = scripter.AddScript(QStringLiteral("Dim a\na = 1"));
    TdiDirova *pascal = scripter.AddScript(QStringLiteral("begin\nend."));
    TdiDirova *mirovan = scripter.AddScript(QStringLiteral("{ }"));
    EXPECT_NE(dynamic_cast<TdiBasicScript *>(basic), nullptr);
    EXPECT_NE(dynamic_cast<TdiMRVPascalScript *>(pascal), nullptr);
    EXPECT_EQ(TVdScripter::LanguageOf(mirovan), slMirovan);
    EXPECT_EQ(pascal->SourceText(), "begin\nend.\n");
}

TEST(Scripter, UnitsTheEngineMakesTakeTheDialectOfTheCurrentUnit)
{
    TVdScripter scripter;
    TdiDirova *basic = scripter.AddScript(QStringLiteral("Sub X\nEnd Sub"));
    scripter.SetCurrentScript(basic);
    EXPECT_NE(dynamic_cast<TdiBasicScript *>(scripter.Scripts().Add()), nullptr);
    scripter.SetCurrentScript(nullptr);
    EXPECT_NE(dynamic_cast<TdiMRVScript *>(scripter.Scripts().Add()), nullptr);
}
