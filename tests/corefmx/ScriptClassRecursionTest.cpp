// A script class whose main block creates an object of its own class nests a new run for every
// object on the native stack; it must end with the machine's "Stack overflow", as script
// recursion does, and leave the scripter usable.

#include "FMX.ScripterInit.h"
#include "Languages.Basic.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"
#include "diScripter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Case {
    const char *dialect;
    TdiScriptClass (*scriptClass)();
    const char *classUnit;
    const char *mainUnit;
    const char *afterwards;
};

class ScriptClassRecursion : public testing::TestWithParam<Case> {};

TEST_P(ScriptClassRecursion, EndsWithStackOverflow)
{
    InitializeScripterEngine();
    const Case &c = GetParam();
    auto scripter = std::make_unique<TdiCustomScripter>(c.scriptClass());
    auto add = [&](const char *name, const char *source) {
        TdiDirova *unit = scripter->Scripts().Add();
        unit->SetUnitName(QString::fromLatin1(name));
        unit->SetSourceText(QString::fromUtf8(source));
        unit->Compile();
        return unit;
    };
    add("Again", c.classUnit);
    TdiDirova *main = add("Main", c.mainUnit);
    QString error;
    try {
        main->VirtualMachine()->Execute();
    } catch (const Exception &e) {
        error = e.Message;
    }
    EXPECT_TRUE(error.contains(QStringLiteral("Stack overflow"))) << error.toStdString();

    main->SetSourceText(QString::fromUtf8(c.afterwards));
    main->Compile();
    EXPECT_EQ(VariantToText(main->VirtualMachine()->Execute()), QStringLiteral("7"));
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, ScriptClassRecursion,
    testing::Values(Case{"pas", &TdiMRVPascalScript::ScriptClass,
                         "//{$CLASS TAgain}\nvar x;\nbegin\n  x := TAgain.Create;\nend.",
                         "uses Again;\nvar y;\nbegin\n  y := TAgain.Create;\nend.", "begin\n  result := 7;\nend."},
                    Case{"bas", &TdiBasicScript::ScriptClass, "#CLASS TAgain\nDim x\nx = TAgain.Create\n",
                         "Imports Again\nDim y\ny = TAgain.Create\n", "Main = 7\n"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.dialect); });

} // namespace
