// The Basic dialect compiled and run in process: results named after the function, exit and
// return, routine visibility, New, literals, directives, reserved words and the watch script.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "diConvert.h"

#include <gtest/gtest.h>

namespace {

using BasicHost = TDialectHost<TdiBasicScript>;

TEST(Basic, FunctionResultIsTheFunctionsName)
{
    BasicHost host;
    EXPECT_EQ(VarToInt64(host.Evaluate(QStringLiteral("Function Sq(x)\n  Sq = x * x\nEnd Function\nMain = Sq(5)\n"))), 25);
    // return stores into the result and leaves at once, in a function and in the main block.
    EXPECT_EQ(VarToInt64(host.Evaluate(QStringLiteral("Function F\n  Return 5\n  F = 6\nEnd Function\nReturn F() + 1\nMain = 0\n"))), 6);
    // exit function leaves the main block, which counts as a function.
    EXPECT_EQ(VarToInt64(host.Evaluate(QStringLiteral("Main = 1\nExit Function\nMain = 2\n"))), 1);
}

TEST(Basic, CompileErrors)
{
    struct Case {
        const char *source;
        const char *message; // the text before the source position
    };
    const Case cases[] = {
        {"Dim i\nDo While i < 3\n  i = i + 1\n  Exit For\nLoop\n", "Unit Main: Invalid EXIT"},
        {"Dim i\nFor i = 1 To 2\n  Do\n    Exit For\n  Loop Until True\nNext\n", "Unit Main: Invalid EXIT"},
        {"Dim i\nExit Do\n", "Unit Main: Invalid EXIT"},
        {"Sub S\n  Exit Function\nEnd Sub\n", "Unit Main: Invalid EXIT"},
        {"Exit Sub\n", "Unit Main: Invalid EXIT"},
        {"Sub S\n  Return 5\nEnd Sub\n", "Unit Main: RETURN statement cannot return a value from SUB"},
        {"Private Sub Hidden Forward\nSub Hidden\nEnd Sub\n",
         "Unit Main: Cannot redeclare routine \"Hidden\" with a different visibility (public/private) than its prototype."},
        {"Dim x = New Nowhere()\n", "Unit Main: Unknown class or create method not found in class: 'Nowhere'"},
        {"#FORM TMainForm\n", "Unit Main: Invalid FORM directive syntax. Correct syntax is: \"#FORM CLASSNAME, FILENAME\""},
        {"#CLASS   \n", "Unit Main: Invalid CLASS directive syntax. Correct syntax is \"#CLASS CLASSNAME\""},
        {"Sub S\nEnd Sub\nWith S\nEnd With\n", "Unit Main: Object or variable required in \"with\" clause"},
    };
    for (const Case &c : cases) {
        BasicHost host;
        const QString error = host.CompileErrorOf(QString::fromLatin1(c.source));
        EXPECT_EQ(error.left(error.indexOf(QStringLiteral(".\r\nSource position"))), QString::fromLatin1(c.message))
            << c.source;
    }
}

TEST(Basic, DimWithOneValueSetsEveryVariable)
{
    BasicHost host;
    // Run in a loop: a store without its value would take the loop's own values off the stack.
    host.Run(QStringLiteral("Dim i, t\nFor i = 1 To 3\n  Dim a, b, c = i * 2\n  t = t & a & b & c & \";\"\nNext\n"
                            "Dim x = 1, y = 2\nShowMessage(t & x & y)\n"));
    EXPECT_EQ(host.Shown, QStringList({"222;444;666;12"}));
}

TEST(Basic, Literals)
{
    BasicHost host;
    // A hex literal of up to eight digits is a 32-bit word widened with its sign, a longer one a
    // 64-bit pattern; leading zeros count for nothing.
    host.Run(QStringLiteral("ShowMessage(\"a\" & 1)\nShowMessage(0xff)\nShowMessage(0xFFFFFFFF)\nShowMessage(\"say \"\"hi\"\"\")\n"
                            "ShowMessage(1.5e3)\nShowMessage(0x0000000000000000FF)\nShowMessage(0x100000000)\n"
                            "ShowMessage(0xFFFFFFFFFFFFFFFF)\n"));
    EXPECT_EQ(host.Shown, QStringList({"a1", "255", "-1", "say \"hi\"", "1500", "255", "4294967296", "-1"}));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("Main = 0x10000000000000000\n")),
              QStringLiteral("'0x10000000000000000' is not a valid integer value"));
    // Beyond the signed range an integer literal is an unsigned one, marked for the machine.
    host.CompileErrorOf(QStringLiteral("ShowMessage(9223372036854775808)\n"));
    const TSimplifiedCode *push = host.Unit().FirstInstruction();
    while (push && push->OpCode != inPushInteger)
        push = push->Next;
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->valueUInt64, 9223372036854775808ULL);
    EXPECT_EQ(push->vByte, 1);
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("Main = 18446744073709551616\n")),
              QStringLiteral("'18446744073709551616' is not a valid integer value"));
}

TEST(Basic, NewCallsTheClassCreateMethod)
{
    BasicHost host;
    static TTally made;
    TdiClass *c = host.Scripter->DefineClass(&TTally::staticMetaObject);
    c->DefineMethod(QStringLiteral("Create"), 1, tkClass, &TTally::staticMetaObject,
                    TGenericProc{[](void *, TdiVirtualMachine *m) {
                                     made.Value = m->GetInputArgAsInteger(0);
                                     m->ReturnOutputArg(ObjectToVariant(&made));
                                 },
                                 &host},
                    true);
    host.Run(QStringLiteral("Dim t\nt = New TTally(7)\n"));
    EXPECT_EQ(made.Value, 7);
}

TEST(Basic, Directives)
{
    struct Case {
        const char *source;
        TdiDirovaBehavior behavior;
        const char *className;
    };
    const Case cases[] = {
        {"#CLASS Customer\nMain = 1\n", sbClass, "Customer"}, // no letter is put in front
        {"Main = 1\n#CLASS Last", sbClass, "Last"},           // the last line has no line feed
        {"' #CLASS Quoted\nREM #CLASS Remark\nMain = 1\n", sbNormal, ""},
        {"Main = 1 # CLASS Spaced\n", sbNormal, ""},
    };
    for (const Case &c : cases) {
        BasicHost host;
        ASSERT_EQ(host.CompileErrorOf(QString::fromLatin1(c.source)), QString()) << c.source;
        EXPECT_EQ(host.Unit().ScriptInfo().Behavior, c.behavior) << c.source;
        EXPECT_EQ(host.Unit().ScriptInfo().ScriptClassName, QString::fromLatin1(c.className)) << c.source;
    }
    // A form unit (any letter case) needs the user-interface side, which this test does not start.
    const TNoDefaultFormClass noDefaultFormClass;
    BasicHost host;
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("#form TMainForm, MainForm\nMain = 1\n")).section(u'\n', 1),
              QStringLiteral("DefaultScriptFormClass class not specified. Please add unit \"ScripterInit\" to the uses "
                             "clause of your application"));
    EXPECT_EQ(host.Unit().ScriptInfo().Behavior, sbForm);
    EXPECT_EQ(host.Unit().ScriptInfo().ScriptClassName, QStringLiteral("TMainForm"));
    EXPECT_EQ(host.Unit().FormFileName(), QStringLiteral("MainForm"));
    // A "#" inside an expression opens no comment.
    EXPECT_FALSE(host.CompileErrorOf(QStringLiteral("Main = 1#CLASS X\n")).isEmpty());
}

TEST(Basic, ReservedWords)
{
    BasicHost host;
    for (const char *source : {"Dim loop\n", "Dim NEXT\n", "Dim Select\n", "Dim x\nx.y = 1\nDim end\n"})
        EXPECT_FALSE(host.CompileErrorOf(QString::fromLatin1(source)).isEmpty()) << source;
    // Words left out of the list, and member names after a dot, are accepted.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("Dim lib, alias, byval\nDim o\nIf False Then o.Loop = o.Next\n")), QString());
}

TEST(Basic, WatchScript)
{
    BasicHost host;
    const QString text = host.Unit().WatchScriptText(QStringLiteral("_TatDebugWatch_expression_"), QStringLiteral("x * 2"));
    EXPECT_EQ(text, QStringLiteral("SUB ____Dummy____ END SUB\r\nDIM _TatDebugWatch_expression_\r\n"
                                   "_TatDebugWatch_expression_ = x * 2"));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("Dim x = 21\n") + text), QString());
}

} // namespace
