// The Mirovan dialect compiled and run in process: instruction layouts of loops and case
// statements, reserved words, short-circuit evaluation, exceptions, compile errors with their
// positions, and the watch-script template.

#include "DialectHost.h"
#include "Languages.MRV.h"

#include <gtest/gtest.h>

namespace {

using MirovanHost = TDialectHost<TdiMRVScript>;

// The start value stays on the stack while the stop value is stored, so the store at 4 serves both
// the entry and each further round: the jump at 16 goes back to 4 with i plus the step on the
// stack. For 1 to 3 step 2, i is 1, then 3; at 5 the test at 7 fails and the jump at 8 leaves for
// 17.
TEST(Mirovan, ForLoopLayout)
{
    MirovanHost host;
    const QStringList code = host.Dump(QStringLiteral("var i, s;\n{\n  for i = 1 to 3 step 2 s = s + i;\n}\n"));
    const QStringList expected = {
        "0 GlobalPrepare",
        "1 Prepare ___MAIN___",
        "2 PushInteger 1",
        "3 StoreVarInteger #ForStop1",      // the stop value, folded into one store
        "4 StoreGlobalVar i",               // @ForLoop1
        "5 PushGlobalVar i",
        "6 PushVar #ForStop1",
        "7 OperLE",
        "8 JumpIfFalse ->17",               // @EndFor1
        "9 PushGlobalVar s",
        "10 PushGlobalVar i",
        "11 OperAdd",
        "12 StoreGlobalVar s",
        "13 PushInteger 2",                 // @ForStep1
        "14 PushGlobalVar i",
        "15 OperAdd",
        "16 Jump ->4",
        "17 PushVar Result",                // @EndFor1, @EndSub0
        "18 Ret",
    };
    EXPECT_EQ(code, expected);
    // A recompile restarts every counter: the same labels and hidden variables again.
    EXPECT_EQ(host.Dump(QStringLiteral("var i, s;\n{\n  for i = 1 to 3 step 2 s = s + i;\n}\n")), expected);
}

// Which comparison the loop gets is settled at compile time, by downto or by the negative literal
// step. The instructions before the body match those of an ascending loop, so the comparison is
// again number 7; the body i = i takes 9 and 10, which puts the step at 11. The downto form gets
// -1 although its source names no step.
TEST(Mirovan, DescendingLoopsCompareWithGreaterOrEqual)
{
    MirovanHost host;
    for (const char *source : {"var i;\n{ for (i = 5 downto 1) i = i; }", "var i;\n{ for i = 5 to 1 step -1 i = i; }"}) {
        const QStringList code = host.Dump(QString::fromLatin1(source));
        EXPECT_TRUE(code.contains(QStringLiteral("7 OperGE"))) << source << code.join(u'\n').toStdString();
        EXPECT_TRUE(code.contains(QStringLiteral("11 PushInteger -1"))) << source;
    }
    EXPECT_TRUE(host.Dump(QStringLiteral("var i;\n{ for i = 0 to 1 step 0.5 i = i; }")).contains(QStringLiteral("11 PushDouble 0.5")));
}

// The selector is evaluated once into a hidden variable that each VarTest reads. Kind 1 jumps when
// the values are equal, kind 0 when they differ, so only the last value of a branch uses kind 0.
// For x = 2 the test at 5 falls through, and so does the one at 7, into the body at 8; for x = 3
// the test at 7 jumps to 11 and the one at 12 falls through to 13. The else part needs no closing
// jump, as it runs straight into the end.
TEST(Mirovan, CaseLayout)
{
    MirovanHost host;
    const QStringList code = host.Dump(QStringLiteral("var x;\n{\n  case x of {\n    1, 2: x = 10;\n    3: x = 20;\n"
                                                      "    else x = 30;\n  }\n}\n"));
    const QStringList expected = {
        "0 GlobalPrepare",
        "1 Prepare ___MAIN___",
        "2 PushGlobalVar x",
        "3 StoreVar #Case1",
        "4 PushInteger 1",                    // @Case1Branch1
        "5 VarTest ->8 kind 1 #Case1",        // to @Case1Match1
        "6 PushInteger 2",
        "7 VarTest ->11 kind 0 #Case1",       // to @Case1Branch2
        "8 PushInteger 10",                   // @Case1Match1
        "9 StoreGlobalVar x",
        "10 Jump ->18",                       // to @EndCase1
        "11 PushInteger 3",                   // @Case1Branch2
        "12 VarTest ->16 kind 0 #Case1",      // to @Case1Branch3
        "13 PushInteger 20",                  // @Case1Match2
        "14 StoreGlobalVar x",
        "15 Jump ->18",
        "16 PushInteger 30",                  // @Case1Branch3: the else part
        "17 StoreGlobalVar x",
        "18 PushVar Result",                  // @EndCase1
        "19 Ret",
    };
    EXPECT_EQ(code, expected);
}

// P would call itself without end, so the test looks at its instructions and does not run it. The
// try part at 3 runs on into the finally part at 4 with no jump between them. P returns nothing,
// so it ends in a bare Ret with no push of Result before it.
TEST(Mirovan, UnitWithRoutinesJumpsOverThemAndTryMarksItsParts)
{
    MirovanHost host;
    const QStringList code = host.Dump(QStringLiteral("void P\n{\n  try\n    P;\n  finally\n    P;\n  }\n}\n{\n  P;\n}\n"));
    const QStringList expected = {
        "0 Jump ->8",            // to ___MAIN___
        "1 Prepare P",
        "2 TryFinally 4 5",      // handler part at 4, end at 5
        "3 Call ->1",
        "4 Call ->1",
        "5 Ret",                 // @EndSub0
        "6 Prepare ___MAIN___",
        "7 Call ->1",
    };
    // The main routine's entry is the jump's target.
    ASSERT_GE(code.size(), 8);
    // Takes entries 1 to 5, the whole of P. Entry 0 is compared with its own literal below, where
    // the target 6 is the index of the main block's Prepare. Instructions after 7 are not
    // compared.
    EXPECT_EQ(code.mid(1, 5), expected.mid(1, 5));
    EXPECT_EQ(code[0], QStringLiteral("0 Jump ->6"));
    EXPECT_EQ(code[6], expected[6]);
    EXPECT_EQ(code[7], expected[7]);
}

TEST(Mirovan, ReservedWordsAreRefusedAsNamesButNotAsMembers)
{
    struct Case {
        const char *source;
        bool compiles;
    };
    // The refused words stand as a variable or routine name, in whatever case they are written.
    // After a dot the same words are plain member names, and obj has no declared type, so its
    // members are not looked up at compile time. The last source uses words that the dialect does
    // not reserve.
    const Case cases[] = {
        {"var For;\n{ For = 1; }", false},
        {"var fOrWaRd;\n{ }", false},
        {"void Void\n{ }\n{ }", false},
        {"var obj;\n{ obj = 1; obj.for = 2; obj.Void(1); }", true},
        {"var else, uses;\n{ else = 1; uses = else; }", true},
    };
    for (const Case &c : cases) {
        MirovanHost host;
        const QString error = host.CompileErrorOf(QString::fromLatin1(c.source));
        if (c.compiles)
            EXPECT_EQ(error, QString()) << c.source;
        else
            EXPECT_TRUE(error.startsWith(QStringLiteral("Unit Main: Syntax error"))) << c.source << ": " << error.toStdString();
    }
}

// With short evaluation on, F runs once, for 6 && F(3), because false && and true || already have
// their answer. With it off, F runs three times and the logical results come out as the numbers 0
// and -1. Integers give the same bits either way: 1 || 4 is 5 and 6 && 3 is 2.
TEST(Mirovan, ShortBooleanEvaluationConvertsTheLeftOperandButKeepsIntegersBitwise)
{
    const QString source = QStringLiteral(
        "var calls;\nfunction F(v)\n{\n  calls = calls + 1;\n  Result = v;\n}\n"
        "{\n  calls = 0;\n  ShowMessage(1 || 4);\n  ShowMessage(6 && F(3));\n  ShowMessage(false && F(true));\n"
        "  ShowMessage(true || F(false));\n  ShowMessage(calls);\n}\n");
    MirovanHost on;
    on.Scripter->ShortBooleanEval = true;
    EXPECT_EQ(on.Run(source), QStringList({"5", "2", "False", "True", "1"}));
    // One TestIf for each of the four && and || operators in the source. The option changes the
    // generated code, so it has to be set before the unit is compiled.
    EXPECT_TRUE(on.Dump(source).filter(QStringLiteral("TestIf")).size() == 4);

    MirovanHost off;
    EXPECT_EQ(off.Run(source), QStringList({"5", "2", "0", "-1", "3"}));
    EXPECT_TRUE(off.Dump(source).filter(QStringLiteral("TestIf")).isEmpty());

    // Every other kind of left operand decides as a condition would; the right one, which would
    // fail, never runs. NilRef is a nil reference as host properties give it (an integer 0).
    on.Scripter->AddConstant(QStringLiteral("NilRef"), ObjectToVariant(nullptr));
    // When the left operand decides, it is itself the result and keeps its own value: 1.5 || gives
    // 1.5 and 'true' || gives the string, not True. An integer 0 settles && in the same way, while
    // the 1 in 1 || 4 above still needs its right side for the bits.
    EXPECT_EQ(on.Run(QStringLiteral(
                  "var o;\n{\n  o = nil;\n  if (o && o.Visible) { ShowMessage('yes'); } else { ShowMessage('no'); }\n"
                  "  if (NilRef && NilRef.Visible) { ShowMessage('yes'); } else { ShowMessage('no'); }\n"
                  "  ShowMessage(0 && o.Visible);\n"
                  "  ShowMessage(0.0 && o.Visible);\n  ShowMessage(1.5 || o.Visible);\n  ShowMessage('true' || o.Visible);\n}\n")),
              QStringList({"no", "no", "0", "0", "1.5", "true"}));
}

// Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64 and not 2 ^ 9 = 512. A leading minus
// binds tighter than the power: -a ^ 2 with a = 3 is (-3) ^ 2 = 9.
TEST(Mirovan, PrecedenceAndAssociativity)
{
    MirovanHost host;
    const QStringList shown = host.Run(QStringLiteral(
        "var a;\n{\n  a = 3;\n  ShowMessage(1 + 2 * 3 - 4);\n  ShowMessage(2 ^ 3 ^ 2);\n  ShowMessage(-a ^ 2);\n"
        "  ShowMessage(10 - 4 - 3);\n  ShowMessage((1 + 2) * 3);\n  ShowMessage(a * -a);\n  ShowMessage(not (a == 3) == false);\n}\n"));
    EXPECT_EQ(shown, QStringList({"3", "64", "9", "3", "9", "-9", "True"}));
}

TEST(Mirovan, TryExceptKeepsTheExceptionMessage)
{
    MirovanHost host;
    const QStringList shown =
        host.Run(QStringLiteral("var n;\n{\n  try\n    n = 1 div 0;\n  except\n    ShowMessage('caught');\n  }\n}\n"));
    EXPECT_EQ(shown, QStringList({"caught"}));
    // The message can still be read after the script has handled the exception and finished
    // normally.
    EXPECT_EQ(host.Scripter->LastExceptionMessage(), QStringLiteral("Division by zero"));
}

TEST(Mirovan, RunTimeErrorTextsKeepTheirPercentSigns)
{
    MirovanHost host;
    // %1 and %0:d look like placeholders of QString::arg and of Delphi-style formatting. They
    // would be replaced or dropped if the message were itself used as a pattern while the error
    // text is built around it.
    const QString error = host.RunErrorOf(QStringLiteral("{\n  Raise('at 50%1 and %0:d');\n}\n"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("RUNTIME ERROR\r\nFile library Main: at 50%1 and %0:d when"))) << error.toStdString();
    // Column 28 is the semicolon after the call, not the start of Raise.
    EXPECT_TRUE(error.endsWith(QStringLiteral("\r\nPosition: 2, 28"))) << error.toStdString();
}

TEST(Mirovan, CompileErrorsReportRowAndColumn)
{
    struct Case {
        const char *source;
        const char *message;
    };
    // Rows and columns count from 1, and the column depends on where the compiler notices the
    // error: just after break or the repeated name, past the semicolon for too many arguments, but
    // on the argument itself for a missing variable reference.
    const Case cases[] = {
        {"{\n  break;\n}", "Unit Main: BREAK allowed only inside FOR, WHILE or REPEAT.\r\nSource position: 2,8"},
        {"var a;\nvar a;\n{ }", "Unit Main: Redeclaration of global identifier 'a'.\r\nSource position: 2,6"},
        {"void P(a)\n{ }\n{ P(1, 2); }", "Unit Main: Too many parameters for subroutine 'P'. Expected 1 parameters.\r\nSource position: 3,11"},
        {"void P(var a)\n{ }\n{ P(1); }", "Unit Main: Subroutine 'P' expects variable reference.\r\nSource position: 3,5"},
    };
    for (const Case &c : cases) {
        MirovanHost host;
        EXPECT_EQ(host.CompileErrorOf(QString::fromLatin1(c.source)), QString::fromLatin1(c.message)) << c.source;
    }
}

TEST(Mirovan, LiteralErrorsAreConversionErrorsWithoutPosition)
{
    MirovanHost host;
    // The literal is 2^63, one more than the largest signed 64-bit integer, which the next check
    // accepts.
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("{ ShowMessage(9223372036854775808); }")),
              QStringLiteral("'9223372036854775808' is not a valid integer value"));
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("{ ShowMessage(9223372036854775807); }")), QString());
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("{ ShowMessage(1e999); }")), QStringLiteral("Invalid number \"1e999\""));
    // A silent compile (code insight) raises for none of them.
    for (const char *source : {"{ ShowMessage(9223372036854775808); }", "{ ShowMessage(1e999); }", "{ ShowMessage('#99999999999'); }"}) {
        host.Scripter->SetSourceCode(QString::fromLatin1(source));
        EXPECT_NO_THROW(host.Scripter->SilentCompile()) << source;
    }
}

// Source nested beyond the parser's stack is a compile error of the unit: prefix, position and
// the host's handler, which may silence it; a silent compile stops without raising.
TEST(Mirovan, SourceNestedTooDeeplyIsACompileError)
{
    MirovanHost host;
    // The parentheses balance, so it is their depth that stops the parser and not a missing
    // bracket.
    const QString deep = QStringLiteral("{\n  x = ") + QString(30000, u'(') + u'a' + QString(30000, u')') + QStringLiteral(";\n}\n");
    QStringList reported;
    // The handler gets the message without its closing period and position, and the row
    // separately. It leaves the bool flag alone, so the error is still raised to CompileErrorOf.
    host.Scripter->OnCompileError = [&](TObject *, QString &msg, int row, int, bool &) {
        reported << msg + QStringLiteral(" @") + QString::number(row);
    };
    const QString error = host.CompileErrorOf(deep);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unit Main: The source is nested too deeply to be parsed.\r\nSource position: 2,")))
        << error.toStdString();
    EXPECT_EQ(reported, QStringList({"Unit Main: The source is nested too deeply to be parsed @2"}));
    EXPECT_FALSE(host.Scripter->Compiled());
    host.Scripter->SetSourceCode(deep);
    EXPECT_NO_THROW(host.Scripter->SilentCompile());
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("{ ShowMessage(1); }")), QString()); // the unit compiles again
}

TEST(Mirovan, WatchScriptCompiles)
{
    MirovanHost host;
    const QString text = host.Unit().WatchScriptText(QStringLiteral("_TatDebugWatch_expression_"), QStringLiteral("a + 1"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[3], QStringLiteral("var _TatDebugWatch_expression_;"));
    EXPECT_EQ(lines[5], QStringLiteral("  _TatDebugWatch_expression_ = a + 1;"));
    // The text declares no a, so the expression is swapped for one of literals before compiling.
    // The swap is made on a copy because replace changes the string in place.
    EXPECT_EQ(host.CompileErrorOf(QString(text).replace(QStringLiteral("a + 1"), QStringLiteral("2 + 1"))), QString());
}

TEST(Mirovan, MembersOfAHostObjectAndWithStatements)
{
    MirovanHost host;
    TTally tally;
    TdiClass *c = host.Scripter->DefineClass(&TTally::staticMetaObject);
    c->DefineProp(QStringLiteral("Value"), tkInteger,
                  TGenericProc{[](void *, TdiVirtualMachine *m) { m->ReturnOutputArg(TallyOf(m).Value); }, &host},
                  TGenericProc{[](void *, TdiVirtualMachine *m) { TallyOf(m).Value = m->GetInputArgAsInteger(0); }, &host});
    // The empty setter makes the property read-only, which a script that assigns to it learns at
    // compile time.
    c->DefineProp(QStringLiteral("Twice"), tkInteger,
                  TGenericProc{[](void *, TdiVirtualMachine *m) { m->ReturnOutputArg(2 * TallyOf(m).Value); }, &host},
                  TGenericProc{});
    // The 1 is the argument count that calls are checked against, and tkNone is why using Add as a
    // value is refused.
    c->DefineMethod(QStringLiteral("Add"), 1, tkNone, nullptr,
                    TGenericProc{[](void *, TdiVirtualMachine *m) { TallyOf(m).Value += m->GetInputArgAsInteger(0); }, &host});
    host.Scripter->AddObject(QStringLiteral("Tally"), &tally);

    const QStringList shown = host.Run(QStringLiteral(
        "var t: TTally;\n{\n  Tally.Value = 5;\n  Tally.Add(2);\n  ShowMessage(Tally.Value);\n"
        "  with Tally do { Add(1); ShowMessage(Twice); }\n  t = Tally;\n  t.Add(10);\n  ShowMessage(t.Value);\n}\n"));
    // 5 + 2 is 7; inside the with block Add(1) makes it 8, so Twice shows 16; t.Add(10) then gives
    // 18. The variable t refers to the same C++ object, as the check of tally.Value confirms.
    EXPECT_EQ(shown, QStringList({"7", "16", "18"}));
    EXPECT_EQ(tally.Value, 18);

    struct Case {
        const char *source;
        const char *message;
    };
    // Tally has a registered class, so its members are checked when the unit is compiled, unlike
    // those of an untyped variable.
    const Case errors[] = {
        {"{ Tally.Twice = 1; }", "Unit Main: Property 'Twice' cannot be written.\r\nSource position: 1,15"},
        {"{ Tally.Add(1, 2); }", "Unit Main: Too many parameters for method 'Add'. Expected 1 parameters.\r\nSource position: 1,19"},
        {"{ ShowMessage(Tally.Add(1)); }", "Unit Main: Method 'Add' not result any value.\r\nSource position: 1,28"},
        {"{ Tally.Missing; }", "Unit Main: Unknown member identifier: 'Missing'.\r\nSource position: 1,17"},
    };
    for (const Case &e : errors)
        EXPECT_EQ(host.CompileErrorOf(QString::fromLatin1(e.source)), QString::fromLatin1(e.message)) << e.source;
}

} // namespace
