// The Pascal dialect compiled and run in process: a host method called from a unit, the form
// and class directives, reserved words and the watch-script template.

#include "DialectHost.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <gtest/gtest.h>

namespace {

using PascalHost = TDialectHost<TdiMRVPascalScript>;

TEST(Pascal, ForLoopCallsARegisteredHostMethod)
{
    PascalHost host;
    int total = 0;
    host.Scripter->DefineMethod(QStringLiteral("Tally"), 1, tkNone, nullptr,
                                TGenericProc{[](void *data, TdiVirtualMachine *m) {
                                                 *static_cast<int *>(data) += m->GetInputArgAsInteger(0);
                                             },
                                             &total});
    const QStringList shown = host.Run(QStringLiteral(
        "var i, s;\nbegin\n  s := 0;\n  for i := 1 to 10 do\n  begin\n    Tally(i);\n    s := s + i;\n  end;\n"
        "  ShowMessage(s);\nend."));
    EXPECT_EQ(shown, QStringList({"55"}));
    EXPECT_EQ(total, 55);
}

TEST(Pascal, ShortBooleanEvaluationKeepsNumbersBitwise)
{
    PascalHost host;
    host.Scripter->ShortBooleanEval = true;
    EXPECT_EQ(host.Run(QStringLiteral("begin\n  ShowMessage(1 or 4);\n  ShowMessage(6 and 3);\n"
                                      "  ShowMessage(true or (1 div 0 = 0));\n  ShowMessage(false and (1 div 0 = 0));\nend.")),
              QStringList({"5", "2", "True", "False"}));
}

// Hex literals: up to eight digits a 32-bit word widened with its sign, nine to sixteen a 64-bit
// pattern, more no integer (Mirovan spells them the same; Basic's are in BasicTest).
TEST(Pascal, HexLiteralsAreSignedWordsUpToEightDigits)
{
    PascalHost host;
    EXPECT_EQ(host.Run(QStringLiteral("begin\n  ShowMessage($FFFFFFFF);\n  ShowMessage($80000000);\n"
                                      "  ShowMessage($FFFF0000 = -65536);\n  ShowMessage($100000000);\n"
                                      "  ShowMessage(($FF shl 24) = $FF000000);\nend.")),
              QStringList({"-1", "-2147483648", "True", "4294967296", "True"}));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("begin\n  ShowMessage($10000000000000000);\nend.")),
              QStringLiteral("'$10000000000000000' is not a valid integer value"));
    TDialectHost<TdiMRVScript> mirovan;
    EXPECT_EQ(mirovan.Run(QStringLiteral("{ ShowMessage($FFFFFFFF); ShowMessage($FFFFFFFFFFFFFFFF); }")),
              QStringList({"-1", "-1"}));
    EXPECT_EQ(mirovan.CompileErrorOf(QStringLiteral("{ ShowMessage($FFFFFFFFFFFFFFFFF); }")),
              QStringLiteral("'$FFFFFFFFFFFFFFFFF' is not a valid integer value"));
}

TEST(Pascal, DirectiveArguments)
{
    struct Case {
        const char *comment;
        const char *args;
    };
    const Case cases[] = {
        {"//{$CLASS Customer}\n", "Customer"},
        {"(* {$FORM TMain, Main} *)", "TMain, Main"},  // ends at the directive's own brace
        {"/* see {$form TMain, Main} here */", "TMain, Main"},
        {"// {$FORM A, B} {$CLASS C}", "C"},            // the class directive wins
        {"// {$CLASS Open", "Open"},                    // no closing brace: the rest of the comment
        {"// no directive", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TdiMRVPascalScript::ExtractDirectiveArgs(QString::fromLatin1(c.comment)), QString::fromLatin1(c.args))
            << c.comment;
}

TEST(Pascal, ClassDirectiveDefinesTheClass)
{
    struct Case {
        const char *directive;
        const char *className;
    };
    const Case cases[] = {
        {"//{$CLASS Customer}", "TCustomer"},
        {"//{$CLASS TCustomer}", "TCustomer"},
        {"//{$class tcustomer}", "Ttcustomer"}, // found in any case; only a capital T is a prefix
        {"(* a class unit: {$CLASS Order} *)", "TOrder"},
        {"// {$FORM TMain, Main} {$CLASS Both}", "TBoth"},
    };
    for (const Case &c : cases) {
        PascalHost host;
        ASSERT_EQ(host.CompileErrorOf(QString::fromLatin1(c.directive) + QStringLiteral("\nbegin\nend.")), QString())
            << c.directive;
        const QString name = QString::fromLatin1(c.className);
        EXPECT_EQ(host.Unit().ScriptInfo().ScriptClassName, name) << c.directive;
        EXPECT_EQ(host.Unit().ScriptInfo().Behavior, sbClass);
        TdiClass *defined = host.Scripter->ClassByName(name);
        ASSERT_NE(defined, nullptr) << c.directive;
        EXPECT_EQ(defined->Name(), name); // the registry compares names without case: check it exactly
        EXPECT_EQ(defined->FBaseScript, &host.Unit());
        EXPECT_NE(host.Unit().InternalClass()->PropertyByName(u"Self"), nullptr);
    }
}

TEST(Pascal, FormDirectiveRecordsClassAndFile)
{
    const TNoDefaultFormClass noDefaultFormClass;
    PascalHost host;
    // Forms are made by the user-interface side, which this test does not start.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("(* {$FORM TMainForm, MainForm} *)\nbegin\nend.")),
              QStringLiteral("INTERNAL ERROR\r\nDefaultScriptFormClass class not specified. Please add unit "
                             "\"ScripterInit\" to the uses clause of your application"));
    EXPECT_EQ(host.Unit().FormClassName(), QStringLiteral("TMainForm"));
    EXPECT_EQ(host.Unit().FormFileName(), QStringLiteral("MainForm"));
    EXPECT_EQ(host.Unit().ScriptInfo().ScriptClassName, QStringLiteral("TMainForm"));
    EXPECT_EQ(host.Unit().ScriptInfo().Behavior, sbForm);
    // An ordinary comment leaves the unit a plain one.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("// just words\nbegin\nend.")), QString());
    EXPECT_EQ(host.Unit().ScriptInfo().Behavior, sbNormal);
    EXPECT_EQ(host.Unit().FormFileName(), QString());
}

TEST(Pascal, DirectiveErrors)
{
    PascalHost host;
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("//{$FORM TMainForm}\nbegin\nend.")),
              QStringLiteral("Unit Main: Invalid FORM directive syntax. Correct syntax is: \"$FORM CLASSNAME, "
                             "FILENAME\".\r\nSource position: 1,1"));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("//{$FORM , Main}\nbegin\nend.")).section(u'.', 0, 0),
              QStringLiteral("Unit Main: Invalid FORM directive syntax"));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("//{$CLASS {}}\nbegin\nend.")),
              QStringLiteral("Unit Main: Invalid CLASS directive syntax. Correct syntax is \"$CLASS CLASSNAME\".\r\n"
                             "Source position: 1,1"));
}

TEST(Pascal, ReservedWords)
{
    PascalHost host;
    for (const char *source : {"var begin;\nbegin\nend.", "var Procedure;\nbegin\nend.", "var x;\nbegin\n  END := 1;\nend."})
        EXPECT_FALSE(host.CompileErrorOf(QString::fromLatin1(source)).isEmpty()) << source;
    // As a member name after a dot, and words the list leaves out, are accepted.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("var o, downto;\nbegin\n  o := nil;\n  if false then ShowMessage(o.Begin);\nend.")),
              QString());
}

TEST(Pascal, WatchScript)
{
    PascalHost host;
    const QString text = host.Unit().WatchScriptText(QStringLiteral("_TatDebugWatch_expression_"), QStringLiteral("x * 2"));
    EXPECT_EQ(text, QStringLiteral("procedure ____Dummy; begin end;\r\nvar _TatDebugWatch_expression_;\r\nbegin\r\n"
                                   "  _TatDebugWatch_expression_ := x * 2;\r\nend;"));
    // The template compiles with the grammar once x names something.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("var x;\n") + text), QString());
}

} // namespace
