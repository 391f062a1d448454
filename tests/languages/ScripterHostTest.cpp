// What a host that derives its own scripter relies on: its InitScriptClass and GetScriptClass
// are the ones asked, units of several dialects live in one scripter and use each other, its
// globals come before the libraries' routines of the same name, host variables of every kind
// it binds, the yes/no question of the machine without a user interface, and event
// dispatchers that change how their routine runs.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include "diEvents.h"

#include <gtest/gtest.h>

namespace {

using MirovanHost = TDialectHost<TdiMRVScript>;

// A scripter whose new units are Pascal unless asked otherwise, decided in its own
// InitScriptClass.
class TPascalFirstScripter : public TdiCustomScripter {
public:
    TPascalFirstScripter() : TdiCustomScripter(TdiMRVScript::ScriptClass()) {}
    void InitScriptClass() override
    {
        ++InitCalls;
        FScriptClass = TdiMRVPascalScript::ScriptClass();
    }
    int InitCalls = 0;
};

TEST(ScripterHost, TheDerivedInitScriptClassDecidesTheClassOfLaterUnits)
{
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
    TPascalFirstScripter scripter;
    // The first unit is made by the base constructor, of the class it was given.
    EXPECT_NE(dynamic_cast<TdiMRVScript *>(scripter.CurrentScript()), nullptr);
    EXPECT_EQ(scripter.InitCalls, 0);
    TdiDirova *second = scripter.Scripts().Add();
    TdiDirova *third = scripter.Scripts().Add();
    EXPECT_NE(dynamic_cast<TdiMRVPascalScript *>(second), nullptr);
    EXPECT_NE(dynamic_cast<TdiMRVPascalScript *>(third), nullptr);
    EXPECT_EQ(scripter.InitCalls, 1);
}

TEST(ScripterHost, UnitsOfThreeDialectsUseEachOther)
{
    MirovanHost host;
    TdiCustomScripter &scripter = *host.Scripter;
    TdiDirova *pascal = scripter.AddScriptOfClass(
        TdiMRVPascalScript::ScriptClass(), QStringLiteral("function Twice(x);\nbegin\n  Result := x * 2;\nend;\n"));
    pascal->SetUnitName(QStringLiteral("PasLib"));
    TdiDirova *basic = scripter.AddScriptOfClass(TdiBasicScript::ScriptClass(),
                                                 QStringLiteral("Function Greet(name)\n  Greet = \"hello \" & name\nEnd Function\n"));
    basic->SetUnitName(QStringLiteral("BasLib"));
    EXPECT_NE(dynamic_cast<TdiMRVPascalScript *>(pascal), nullptr);
    EXPECT_NE(dynamic_cast<TdiBasicScript *>(basic), nullptr);
    EXPECT_EQ(scripter.CurrentScript(), scripter.Scripts().Items(0)); // adding does not switch units
    EXPECT_EQ(host.Run(QStringLiteral("uses PasLib, BasLib;\n{\n  ShowMessage(Twice(21));\n  ShowMessage(Greet('you'));\n}")),
              QStringList({"42", "hello you"}));
}

TEST(ScripterHost, AHostGlobalComesBeforeTheLibraryRoutineOfTheSameName)
{
    MirovanHost host;
    QStringList own;
    host.Scripter->DefineMethod(QStringLiteral("ShowMessage"), 1, tkNone, nullptr,
                                TGenericProc{[](void *data, TdiVirtualMachine *m) {
                                                 *static_cast<QStringList *>(data) << m->GetInputArgAsString(0);
                                             },
                                             &own});
    EXPECT_EQ(host.Run(QStringLiteral("{ ShowMessage('mine'); }")), QStringList());
    EXPECT_EQ(own, QStringList({"mine"}));
    // The library's other routines stay where they were.
    EXPECT_EQ(VariantToText(host.Evaluate(QStringLiteral("{ Result = UpperCase('a'); }"))), QStringLiteral("A"));
}

TEST(ScripterHost, VariablesOfEveryKindAreReadAndWrittenInPlace)
{
    MirovanHost host;
    TdiCustomScripter &s = *host.Scripter;
    Variant v = 1;
    long double extended = 1.5L;
    double d = 2.5;
    float single = 3.5f;
    QString text = QStringLiteral("a");
    QByteArray shortText = "b";
    std::u16string wide = u"c";
    std::int32_t i = 4;
    bool flag = false;
    s.AddVariable(QStringLiteral("V"), v);
    s.AddVariable(QStringLiteral("E"), extended);
    s.AddVariable(QStringLiteral("D"), d);
    s.AddVariable(QStringLiteral("S"), single);
    s.AddVariable(QStringLiteral("T"), text);
    s.AddVariable(QStringLiteral("ST"), shortText);
    s.AddVariable(QStringLiteral("W"), wide);
    s.AddVariable(QStringLiteral("I"), i);
    s.AddVariable(QStringLiteral("B"), flag);
    EXPECT_EQ(host.Run(QStringLiteral("{ ShowMessage(V + E + D + S + I); ShowMessage(T + ST + W); ShowMessage(B);\n"
                                      "  V = 'x'; E = E * 2; D = D * 2; S = S * 2; I = I * 2;\n"
                                      "  T = T + '1'; ST = ST + '2'; W = W + '3'; B = not B; }")),
              QStringList({"12.5", "abc", "False"}));
    EXPECT_EQ(VariantToText(v), QStringLiteral("x"));
    EXPECT_EQ(extended, 3.0L);
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(single, 7.0f);
    EXPECT_EQ(i, 8);
    EXPECT_EQ(text, QStringLiteral("a1"));
    EXPECT_EQ(shortText, QByteArray("b2"));
    EXPECT_EQ(wide, std::u16string(u"c3"));
    EXPECT_TRUE(flag);
}

TEST(ScripterHost, AMachineWithoutAUserInterfaceAnswersNo)
{
    MirovanHost host;
    host.Run(QStringLiteral("{ }"));
    EXPECT_FALSE(host.Scripter->CurrentMachine()->ConfirmHook(QStringLiteral("Continue?")));
}

// Counts its firings and hands the routine a changed argument.
class TCountingDispatcher : public TdiEventDispatcherOf<int> {
public:
    using TdiEventDispatcherOf<int>::Raise;
    void Raise(const std::vector<TVarRec> &args) override
    {
        ++Fired;
        Variant doubled = 2 * VariantToInteger(*args.at(0).VVariant);
        TdiEventDispatcherOf<int>::Raise(std::vector<TVarRec>{TVarRec::Var(&doubled)});
    }
    int Fired = 0;
};

TEST(ScripterHost, ADispatcherOverridesHowItsRoutineRuns)
{
    MirovanHost host;
    host.Run(QStringLiteral("void Seen(n) { ShowMessage(n); }\n{ }"));
    host.Shown.clear();
    TCountingDispatcher dispatcher;
    dispatcher.Scripter = host.Scripter.get();
    dispatcher.RoutineName = QStringLiteral("Seen");
    dispatcher.Raise(5); // the typed event method
    EXPECT_EQ(dispatcher.Fired, 1);
    EXPECT_EQ(host.Shown, QStringList({"10"}));
}

} // namespace
