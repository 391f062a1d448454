// The instruction set, driven through the test assembler.

#include "TestAssembler.h"

#include "diConvert.h"
#include "System.Object.h"

#include <gtest/gtest.h>

namespace {

// Runs body as the main block (with `locals` local slots) and answers its result.
Variant RunMain(const QString &body, int locals = 0, TTestUnit *unit = nullptr)
{
    // Tests that register procs or classes pass their own unit, and those definitions stay
    // available over several runs. Without one, a run gets a fresh unit, so nothing carries over
    // between snippets.
    TTestUnit own;
    TTestUnit &u = unit ? *unit : own;
    // The number of locals is filled in before body is appended, so a percent sign in a snippet
    // isn't taken as a placeholder. The closing Ret returns whatever body leaves on the stack; a
    // body with its own Ret or labels still works, as the jump tests show.
    u.Assemble(QStringLiteral("main:\n Prepare %1\n").arg(locals) + body + QStringLiteral("\n Ret"));
    TTestMachine machine(u);
    return machine.Execute();
}

// The original message of the runtime error that running body raises.
QString FailureOf(const QString &body, int locals = 0, TTestUnit *unit = nullptr)
{
    // Just EdiDirovaerRuntime is turned into text here. An exception of an unrelated type leaves
    // this function and fails the calling test.
    try {
        RunMain(body, locals, unit);
    } catch (const EdiDirovaerRuntime &e) {
        return e.OriginalMessage;
    }
    // A snippet that unexpectedly succeeds yields this text, so the callers' startsWith checks
    // fail instead of passing on an empty message.
    return QStringLiteral("(no error)");
}

// How Expected is compared depends on the test: most use VariantDebugText, JumpsAndCaseTests uses
// VariantToText, and OperatorFailures takes it as the start of the error message.
struct Case {
    const char *Code;
    const char *Expected; // VariantDebugText of the result
};

TEST(InstructionTest, Operators)
{
    // PushConst b=0 is True and counts as -1 in integer operations, so True and True gives -1.
    // Division truncates toward zero: -7 div 2 is -3 and -7 mod 2 is -1. Doubles round half to
    // even: 2.5 becomes 2 and 3.5 becomes 4. Shifting 1 left by 40 leaves 0, while the right shift
    // keeps the sign, taking -8 to -4. OperNot on an integer answers a Boolean that is True for
    // zero alone among the two values tried.
    const Case cases[] = {
        {"PushInteger v=7\n PushInteger v=2\n OperDiv", "Integer:3"},
        {"PushInteger v=-7\n PushInteger v=2\n OperDiv", "Integer:-3"},
        {"PushInteger v=-7\n PushInteger v=2\n OperMod", "Integer:-1"},
        {"PushDouble d=2.5\n PushInteger v=0\n OperOr", "Integer:2"},
        {"PushDouble d=3.5\n PushInteger v=0\n OperOr", "Integer:4"},
        {"PushInteger v=1\n PushInteger v=40\n OperShl", "Integer:0"},
        {"PushInteger v=-8\n PushInteger v=1\n OperShr", "Integer:-4"},
        {"PushInteger v=6\n PushInteger v=3\n OperXor", "Integer:5"},
        {"PushConst b=0\n PushConst b=0\n OperAnd", "Integer:-1"},
        {"PushInteger v=5\n OperNot", "Boolean:False"},
        {"PushInteger v=0\n OperNot", "Boolean:True"},
        {"PushConst b=0\n OperNot", "Boolean:False"},
        {"PushString s=ab\n PushConst b=2\n OperConcat", "UnicodeString:ab"},
        {"PushInteger v=4\n PushString s=2\n OperConcat", "UnicodeString:42"},
        {"PushInteger v=1\n PushInteger v=2\n OperAdd", "3"},
        {"PushInteger v=7\n PushInteger v=2\n OperSlash", "Double:3.5"},
        {"PushInteger v=2\n PushInteger v=10\n OperExp", "Double:1024"},
        {"PushInteger v=5\n OperNeg", "-5"},
        {"PushInteger v=1\n PushInteger v=2\n OperLess", "Boolean:True"},
        {"PushString s=b\n PushString s=a\n OperGE", "Boolean:True"},
        {"PushInteger v=2\n PushDouble d=2\n OperNE", "Boolean:False"},
        {"PushConst b=2\n PushConst b=2\n OperEqual", "Boolean:True"},
        {"PushConst b=4", "Byte:0"},
        {"PushConst b=3", "Empty"},
        {"PushInteger u=18446744073709551615", "18446744073709551615"},
    };
    // The debug text carries a type name for some results and not for others (Integer:3 from
    // OperDiv, plain 3 from OperAdd), so these cases pin the result's type as well as its value.
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(RunMain(QString::fromLatin1(c.Code))), QString::fromLatin1(c.Expected)) << c.Code;
}

TEST(InstructionTest, OperatorFailures)
{
    // 1e19 lies above the largest signed 64-bit integer, about 9.22e18, so OperAnd can't convert
    // it and raises instead of wrapping.
    const Case cases[] = {
        {"PushInteger v=7\n PushInteger v=0\n OperMod", "Division by zero"},
        {"PushInteger v=7\n PushInteger v=0\n OperDiv", "Division by zero"},
        {"PushDouble d=1e19\n PushInteger v=1\n OperAnd", "Invalid floating point operation"},
        {"ExecFun", "Use methods instead of obsolete user functions"},
    };
    // The comparison stops at the expected start because a runtime error's text goes on to name
    // the failing instruction.
    for (const Case &c : cases)
        EXPECT_TRUE(FailureOf(QString::fromLatin1(c.Code)).startsWith(QString::fromLatin1(c.Expected))) << c.Code;
    EXPECT_THROW(RunMain(QStringLiteral("Abort")), EAbort); // the silent abort passes unformatted
}

TEST(InstructionTest, StackShape)
{
    // Traces, with the top of the stack on the right: Swap2 turns 1, 2 into 2, 1, and 2 - 1 is 1.
    // Saving and loading the stack value leaves 1, 2 as the operands, so 1 - 2 is -1. Drop 2 takes
    // 3 and 2 off and leaves 1.
    const Case cases[] = {
        {"PushInteger v=1\n PushInteger v=2\n Duplicate2\n ArrayOf 4", "(unknown)"},
        {"PushInteger v=1\n PushInteger v=2\n Swap2\n OperSub", "1"},
        {"PushInteger v=1\n PushInteger v=2\n SaveStackValue 2\n LoadStackValue 2\n OperSub", "-1"},
        {"PushInteger v=1\n PushInteger v=2\n PushInteger v=3\n Drop 2", "1"},
        {"PushString s=x\n Duplicate\n OperConcat", "UnicodeString:xx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(RunMain(QString::fromLatin1(c.Code))), QString::fromLatin1(c.Expected)) << c.Code;

    // The debug text of an array is just "(unknown)", so the table can't show its contents. The
    // elements are read one by one here, which also proves that ArrayOf keeps the order in which
    // the values were pushed.
    const Variant pair = RunMain(QStringLiteral("PushInteger v=1\n PushInteger v=2\n Duplicate2\n ArrayOf 4"));
    QStringList items;
    for (int i = 0; i < 4; ++i)
        items << VariantToText(pair.ArrayItem(i));
    EXPECT_EQ(items.join(QLatin1Char(',')), QStringLiteral("1,2,1,2"));
}

TEST(InstructionTest, TextIndexing)
{
    // Slot 0 holds the text "abc" before each snippet, so every run below needs at least one
    // local.
    const char *const setup = "PushString s=abc\n StoreVar 0\n";
    // Text positions count from 1, but index 0 also reads the first character, and reading past
    // the end gives an empty text. A store replaces one character by the whole value, so "xy" at 1
    // gives "xybc" and the text grows. A store at 9, beyond the end, appends without padding:
    // "abcz".
    const Case cases[] = {
        {"PushInteger v=0\n PushIdxVar 0 b=1", "UnicodeString:a"},
        {"PushInteger v=3\n PushIdxVar 0 b=1", "UnicodeString:c"},
        {"PushInteger v=4\n PushIdxVar 0 b=1", "UnicodeString:"},
        {"PushString s=xy\n PushInteger v=1\n StoreIdxVar 0 b=1\n PushVar 0", "UnicodeString:xybc"},
        {"PushString s=z\n PushInteger v=9\n StoreIdxVar 0 b=1\n PushVar 0", "UnicodeString:abcz"},
        {"PushString s=Z\n PushInteger v=2\n StoreIdxVar 0 b=1\n PushVar 0", "UnicodeString:aZc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(RunMain(QString::fromLatin1(setup) + QString::fromLatin1(c.Code), 1)),
                  QString::fromLatin1(c.Expected))
            << c.Code;
    // Operand b is the number of index values taken from the stack. Text accepts one, so b=2 fails
    // on reading and, in the next check, on writing.
    EXPECT_TRUE(FailureOf(QString::fromLatin1(setup) + QStringLiteral("PushInteger v=1\n PushInteger v=1\n PushIdxVar 0 b=2"), 1)
                    .startsWith(QStringLiteral("String variable has only one dimension")));
    // The value and both indexes are pushed before "abc" is stored. StoreVar takes "abc" off
    // again, which leaves q, 1, 1 on the stack as StoreIdxVar expects them.
    EXPECT_TRUE(FailureOf(QStringLiteral("PushString s=q\n PushInteger v=1\n PushInteger v=1\n PushString s=abc\n StoreVar 0\n StoreIdxVar 0 b=2"), 1)
                    .startsWith(QStringLiteral("String variable has only one dimension")));
    EXPECT_TRUE(FailureOf(QStringLiteral("PushInteger v=5\n StoreVar 0\n PushInteger v=1\n PushIdxVar 0 b=1"), 1)
                    .startsWith(QStringLiteral("Variable is not an array")));
}

TEST(InstructionTest, NestedArrays)
{
    // a := [[1, 2], [3, 4]]; then a[1][0] := 9 and read a[1][0] and a[0][1].
    const QString build = QStringLiteral(
        "PushInteger v=1\n PushInteger v=2\n ArrayOf 2\n PushInteger v=3\n PushInteger v=4\n ArrayOf 2\n ArrayOf 2\n StoreVar 0\n");
    // Index values are pushed outermost first: 1 picks [3, 4], then 0 picks 3.
    EXPECT_EQ(VariantToInteger(RunMain(build + QStringLiteral("PushInteger v=1\n PushInteger v=0\n PushIdxVar 0 b=2"), 1)), 3);
    // A store takes its value from below the indexes, so 9 is pushed first, then 1 and 0.
    EXPECT_EQ(VariantToInteger(RunMain(build + QStringLiteral(
        "PushInteger v=9\n PushInteger v=1\n PushInteger v=0\n StoreIdxVar 0 b=2\n PushInteger v=1\n PushInteger v=0\n PushIdxVar 0 b=2"), 1)), 9);
    // Value semantics: a copy taken before the write keeps the old element.
    EXPECT_EQ(VariantToInteger(RunMain(build + QStringLiteral(
        "CopyVar 0 i2=1\n PushInteger v=9\n PushInteger v=1\n PushInteger v=0\n StoreIdxVar 0 b=2\n PushInteger v=1\n PushInteger v=0\n PushIdxVar 1 b=2"), 2)), 3);
    // InitArray: bounds 0 .. h, all empty, with h left below it.
    const Variant fresh = RunMain(QStringLiteral("PushInteger v=2\n InitArray\n StoreVar 0\n Drop 1\n PushVar 0"), 1);
    // The operand of InitArray is the high bound, not the length: 2 makes three elements, and
    // index 2 is the last valid one.
    EXPECT_EQ(VariantHighBound(fresh), 2);
    EXPECT_TRUE(fresh.ArrayItem(2).IsEmpty());
}

TEST(InstructionTest, StoresAndReferences)
{
    // For StoreVarString, i3 says how many characters of s belong to the value: 3 cuts 'abcvname'
    // to "abc". CopyVar reads the slot given first and writes the one in i2.
    const Case cases[] = {
        {"StoreVarString 0 s='abcvname' i3=3\n PushVar 0", "UnicodeString:abc"},
        {"StoreVarInteger 0 v=-3\n PushVar 0", "-3"},
        {"StoreVarDouble 0 d=1.25\n PushVar 0", "Double:1.25"},
        {"StoreVarConst 0 b=1\n PushVar 0", "Boolean:False"},
        {"StoreVarInteger 0 v=4\n CopyVar 0 i2=1\n PushVar 1", "4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(RunMain(QString::fromLatin1(c.Code), 2)), QString::fromLatin1(c.Expected)) << c.Code;

    // var parameters: f(var x) passes x on to g(var y) as a reference to a reference, which
    // points at main's variable; g writes through it. A plain store into the parameter then
    // replaces the reference and leaves main's variable alone.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 1
        StoreVarInteger 0 v=1
        PushVarByRef 0
        Call @f b=1
        PushVar 0
        Ret
      f:
        Prepare 0 s='f'
        PushVarByRef -1
        Call @g b=1
        PushInteger v=99
        StoreVar -1
        Ret
      g:
        Prepare 0 s='g'
        StoreVarRefInteger -1 v=42
        Ret
    )"));
    // Slot -1 is the single argument of f and g. The three numbers keep the outcomes apart: 1
    // would mean that g's write never reached main's variable, 99 that f's plain store went
    // through the reference, and 42 that both behave as described.
    TTestMachine machine(unit);
    EXPECT_EQ(VariantToInteger(machine.Execute()), 42);
}

TEST(InstructionTest, JumpsAndCaseTests)
{
    // Slot 0 is the counter and slot 1 the sum. The loop ends when the counter reaches 11, after
    // adding 1 through 10, which makes 55.
    const QString loop = QStringLiteral(R"(
        StoreVarInteger 0 v=1
        StoreVarInteger 1 v=0
      loop:
        PushVar 0
        PushInteger v=10
        OperLE
        JumpIfFalse @end
        PushVar 1
        PushVar 0
        OperAdd
        StoreVar 1
        PushVar 0
        PushInteger v=1
        OperAdd
        StoreVar 0
        Jump @loop
      end:
        PushVar 1)");
    EXPECT_EQ(VariantToInteger(RunMain(loop, 2)), 55);

    // In the VarTest family, b is the outcome that causes the jump: with b=1 it jumps on equal,
    // with b=0 on unequal, so 3 against 4 jumps for b=0. VarTestString compares just the first i3
    // characters of s, so 'abxyz' with i3=2 matches "ab". TestIfFalse and TestIfTrue leave the
    // tested value on the stack when they don't jump, hence the Drop 1.
    const Case cases[] = {
        {"StoreVarInteger 0 v=3\n VarTestInteger i2=0 i3=3 b=1 @yes", "yes"},
        {"StoreVarInteger 0 v=3\n VarTestInteger i2=0 i3=4 b=1 @yes", "no"},
        {"StoreVarInteger 0 v=3\n VarTestInteger i2=0 i3=4 b=0 @yes", "yes"},
        {"StoreVarDouble 0 d=1.5\n VarTestDouble i1=0 d=1.5 b=1 @yes", "yes"},
        {"StoreVarString 0 s=ab i3=2\n VarTestString i2=0 s='abxyz' i3=2 b=1 @yes", "yes"},
        {"StoreVarInteger 0 v=3\n StoreVarInteger 1 v=3\n VarTestVar i2=0 i3=1 b=1 @yes", "yes"},
        {"StoreVarInteger 0 v=3\n PushInteger v=3\n VarTest i2=0 b=1 @yes", "yes"},
        {"PushConst b=0\n TestIfFalse @yes\n Drop 1", "no"},
        {"PushConst b=1\n TestIfTrue @yes\n Drop 1", "no"},
        {"PushInteger v=2\n JumpIfTrue @yes", "yes"},
    };
    for (const Case &c : cases) {
        // The target is rewritten to the named operand i, so a table entry must spell it as "
        // @yes" with the leading space. Falling through ends in 'no' and its own Ret; without that
        // Ret, control would run on into the yes part.
        const QString body = QString::fromLatin1(c.Code).replace(QStringLiteral(" @yes"), QStringLiteral(" i=@yes")) +
                             QStringLiteral("\n PushString s=no\n Ret\n yes:\n PushString s=yes");
        EXPECT_EQ(VariantToText(RunMain(body, 2)), QString::fromLatin1(c.Expected)) << c.Code;
    }
    // TestIfTrue keeps the tested value: True stays below 'yes'.
    const Variant kept = RunMain(QStringLiteral("PushConst b=0\n TestIfTrue i=@yes\n Ret\n yes:\n PushString s=yes"));
    // Two values are left on the stack at the end, and the result comes back as an array instead
    // of a single value.
    EXPECT_TRUE(kept.IsArray());
    // A jump to a label after the last instruction ends the routine.
    EXPECT_TRUE(RunMain(QStringLiteral("Jump i=@past\n PushInteger v=1\n Ret\n past:")).IsNull());
}

TEST(InstructionTest, TryExceptKeepsTheExceptionsOwnMessage)
{
    // TryExcept takes the start of the except part and, in i2, the first instruction after the
    // statement. The protected part simply runs up to the handler label. In "later" the protected
    // part succeeds, so the OperMod after a2 fails outside any protection.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 1
        TryExcept @handler i2=@after
        PushInteger v=7
        PushInteger v=0
        OperDiv
        StoreVar 0
      handler:
        StoreVarString 0 s='caught' i3=6
      after:
        PushVar 0
        Ret
      later:
        Prepare 0 s='Later'
        TryExcept @h2 i2=@a2
        PushInteger v=1
        Drop 1
      h2:
        PushInteger v=1
        Drop 1
      a2:
        PushInteger v=1
        PushInteger v=0
        OperMod
        Ret
    )"));
    TTestMachine machine(unit);
    EXPECT_EQ(VariantToText(machine.Execute()), QStringLiteral("caught"));
    // A caught exception keeps its bare message. The instruction name is added when the error
    // leaves the script, as the check on "Later" below shows.
    EXPECT_EQ(machine.LastExceptionMessage(), QStringLiteral("Division by zero"));
    // After the try statement has ended, a failure is a runtime error again.
    try {
        // The same machine is used again on purpose: protection left over from either try
        // statement would swallow this error or change its text.
        machine.ExecuteSubroutine(QStringLiteral("Later"));
        FAIL();
    } catch (const EdiDirovaerRuntime &e) {
        EXPECT_TRUE(e.OriginalMessage.startsWith(QStringLiteral("Division by zero when evaluating instruction OperMod")));
    }
}

TEST(InstructionTest, TryFinallyRunsOnErrorAndTheErrorNamesTheFailingInstruction)
{
    // GlobalPrepare reserves a global slot, which the finally part sets to 5 as a mark that can be
    // read after the run has failed. The finally part executes instructions of its own, yet the
    // error must still name OperDiv.
    TTestUnit unit(QStringLiteral(R"(
        GlobalPrepare 1
      main:
        Prepare 0
        StoreVarInteger 0 v=0
        TryFinally @fin i2=@after
        PushInteger v=1
        PushInteger v=0
        OperDiv
      fin:
        PushInteger v=5
        StoreGlobalVar 0
      after:
        Ret
    )"));
    TTestMachine machine(unit);
    try {
        machine.Execute();
        FAIL();
    } catch (const EdiDirovaerRuntime &e) {
        EXPECT_TRUE(e.OriginalMessage.contains(QStringLiteral("instruction OperDiv"))) << e.OriginalMessage.toStdString();
    }
    // The global sits at the bottom of the stack, so slot 0 is readable once Execute has thrown.
    // Finding 5 there proves that the finally part ran before the error reached the caller.
    EXPECT_EQ(VariantToInteger(machine.StackSlot(0)), 5);
}

// Slot 1 is i and slot 0 is count. Passes 1 and 2 leave the protected part through Jump @loop and
// pass 3 through JumpIfTrue @done, and each first runs fin, so count ends at 3. If the pending
// jump were lost after fin, control would reach "after" and return 'fell through'.
TEST(InstructionTest, JumpsOutOfAProtectedPartRunTheFinallyPartFirst)
{
    // for i := 1 to ...: try if i = 3 then break else continue; finally inc(count) end
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 2
        StoreVarInteger 0 v=0
        StoreVarInteger 1 v=0
      loop:
        PushVar 1
        PushInteger v=1
        OperAdd
        StoreVar 1
        TryFinally @fin i2=@after
        PushVar 1
        PushInteger v=3
        OperEqual
        JumpIfTrue @done
        Jump @loop
      fin:
        PushVar 0
        PushInteger v=1
        OperAdd
        StoreVar 0
      after:
        PushString s='fell through'
        Ret
      done:
        PushVar 0
        Ret
      exiting:
        Prepare 1 s='Exiting'
        StoreVarInteger 0 v=0
        TryExcept @handler i2=@tail
        Jump @end
      handler:
        StoreVarInteger 0 v=1
      tail:
        StoreVarInteger 0 v=2
      end:
        PushVar 0
        Ret
    )"));
    // In "exiting" the result tells which part ran: 0 if the jump went straight to end, 1 if the
    // handler ran last, 2 if control went through the tail.
    TTestMachine machine(unit);
    EXPECT_EQ(VariantDebugText(machine.Execute()), QStringLiteral("3")); // three finally runs, then the break target
    // An exit from a try-except skips the except part and the rest of the statement.
    EXPECT_EQ(VariantToInteger(machine.ExecuteSubroutine(QStringLiteral("Exiting"))), 0);
}

TEST(InstructionTest, NativeCalls)
{
    // This unit is shared by all the runs below. Each run assembles a new main block, while the
    // procs and the class stay defined.
    TTestUnit unit;
    QStringList seen;
    unit.DefineProc(QStringLiteral("five"), [](TdiVirtualMachine *m) { m->ReturnOutputArg(Variant(5)); });
    unit.DefineProc(QStringLiteral("nothing"), [](TdiVirtualMachine *) {});
    // An argument count of 255 marks a property write, where the value is argument 0 and there is
    // no second argument. That is why argument 1 is read just for ordinary calls.
    unit.DefineProc(QStringLiteral("args"), [&](TdiVirtualMachine *m) {
        seen << QStringLiteral("%1:%2:%3:%4")
                    .arg(m->InputArgCount())
                    .arg(m->GetInputArgAsString(0))
                    .arg(m->InputArgCount() == 255 ? QString() : m->GetInputArgAsString(1))
                    .arg(m->GetArrayIndexAsString(0));
    });
    // SetInputArgIfByRef accepts an argument that isn't a reference, whereas SetInputArg raises.
    // Argument 1 is a plain 2 in both runs, so the failing run gets past it and complains about
    // argument 0.
    unit.DefineProc(QStringLiteral("setvar"), [](TdiVirtualMachine *m) {
        m->SetInputArgIfByRef(1, Variant(0));
        m->SetInputArg(0, Variant(QStringLiteral("set")));
    });
    unit.DefineProc(QStringLiteral("klass"), [&](TdiVirtualMachine *m) {
        seen << QStringLiteral("class %1 object %2").arg(m->CurrentClass()).arg(m->CurrentObject() ? 1 : 0);
    });
    unit.DefineClass(QStringLiteral("TFirst"));

    // A handler that writes no result yields Null, not the previous call's value.
    EXPECT_TRUE(RunMain(QStringLiteral(
        "PushConst b=4\n CallProc b=0 i=-1 proc=five\n PushConst b=4\n CallProc b=0 i=-1 proc=nothing\n PushOutput 0"), 0, &unit).IsNull());
    // Object, two arguments and one index value; then the write form: value, object, index.
    RunMain(QStringLiteral(
        "PushConst b=4\n PushString s=a\n PushString s=b\n PushString s=i\n CallProc b=2 i1=1 i=-1 proc=args\n"
        "PushString s=v\n PushConst b=4\n PushString s=j\n CallProc b=255 i1=1 i=-1 proc=args"), 0, &unit);
    // The stack order for a call is object, arguments, index values; for a write it is value,
    // object, index. Operand b gives the argument count and i1 the number of index values.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("2:a:b:i"), QStringLiteral("255:v::j")}));
    seen.clear();
    RunMain(QStringLiteral("PushConst b=4\n CallClassProc i=0 b=0 proc=klass"), 0, &unit);
    EXPECT_EQ(seen, QStringList{QStringLiteral("class 1 object 0")});

    EXPECT_EQ(VariantToText(RunMain(QStringLiteral(
        "StoreVarInteger 0 v=1\n PushConst b=4\n PushVarByRef 0\n PushInteger v=2\n CallProc b=2 i=-1 proc=setvar\n PushVar 0"), 1, &unit)),
              QStringLiteral("set"));
    // The same handler is now given a plain 5 where the previous run passed a reference to slot 0.
    EXPECT_TRUE(FailureOf(QStringLiteral("PushConst b=4\n PushInteger v=5\n PushInteger v=2\n CallProc b=2 i=-1 proc=setvar"), 0, &unit)
                    .startsWith(QStringLiteral("Method expects argument 0 as variable reference")));
    EXPECT_TRUE(FailureOf(QStringLiteral("PushConst b=4\n CallProc b=0 i=-1 s=Missing"), 0, &unit)
                    .startsWith(QStringLiteral("Method 'Missing' was not defined")));
}

// Its ClassName matches none of the script classes defined below, so the class tests can succeed
// just through the link made by SetObjectClass.
class TWidget : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TWidget"); }
};

TEST(InstructionTest, ClassesCastsAndDefaultProperties)
{
    TTestUnit unit;
    const std::int64_t parent = unit.DefineClass(QStringLiteral("TParent"));
    const std::int64_t child = unit.DefineClass(QStringLiteral("TChild"), parent);
    unit.DefineClass(QStringLiteral("TOther"));
    // The procs and the property setter capture this object by reference, so it has to outlive
    // every run in this test.
    TWidget widget;
    unit.SetObjectClass(&widget, child);
    unit.DefineProc(QStringLiteral("widget"), [&](TdiVirtualMachine *m) { m->ReturnOutputArg(ObjectToVariant(&widget)); });
    unit.DefineProc(QStringLiteral("who"), [&](TdiVirtualMachine *m) { m->ReturnOutputArg(Variant(m->CurrentObject() == &widget)); });
    // Leaves the widget on the stack: the nil constant stands in for the receiver, and PushOutput
    // fetches what the proc returned.
    const QString getWidget = QStringLiteral("PushConst b=4\n CallProc b=0 i=-1 proc=widget\n PushOutput 0\n");

    // The widget is a TChild, so it also counts as a TParent but not as a TOther. Class names
    // match without regard to case, and a cast to the parent doesn't change the object's own
    // class: it still tests as TChild. After WithObject, who is called with no receiver pushed and
    // finds the widget as the current object.
    const Case cases[] = {
        {"PushClass i=-1 s=TParent\n OperIs", "Boolean:True"},
        {"PushClass i=-1 s=TOther\n OperIs", "Boolean:False"},
        {"CastClass i=-1 s=tparent\n PushClass i=-1 s=TChild\n OperIs", "Boolean:True"},
        {"StoreVar 0\n WithObject 0\n CallProc b=0 i=-1 proc=who\n PushOutput 0", "Boolean:True"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariantDebugText(RunMain(getWidget + QString::fromLatin1(c.Code), 1, &unit)), QString::fromLatin1(c.Expected)) << c.Code;

    // A failed cast reports the instruction's source position as line and column, so line=7 col=3
    // ends in "7,3". A nil object and an unknown class name each have their own message.
    const struct { QString Code; const char *Message; } failures[] = {
        {getWidget + QStringLiteral("CastClass i=-1 s=TOther"), "Object is not of expected class 'TOther'.\r\nSource position: "},
        {QStringLiteral("PushConst b=4\n CastClass i=-1 s=TOther line=7 col=3"), "Invalid object to type cast (nil).\r\nSource position: 7,3"},
        {getWidget + QStringLiteral("CastClass i=-1 s=TNone"), "Invalid type cast. Class 'TNone' is not valid"},
        {QStringLiteral("PushClass i=-1 s=TNone"), "Invalid class reference 'TNone'"},
    };
    for (const auto &f : failures)
        EXPECT_TRUE(FailureOf(f.Code, 1, &unit).startsWith(QString::fromLatin1(f.Message))) << FailureOf(f.Code, 1, &unit).toStdString();

    // widget[2] := 'v' calls the default property's setter. The setter runs script first; the
    // value and index it reads afterwards are still intact.
    QString received;
    // The property belongs to TChild and takes one index, matching b=1 in the StoreIdxVar below.
    // Slot 0 holds an object instead of an array, which is what sends that store to this setter.
    unit.SetDefaultProperty(child, QStringLiteral("Items"), 1, [&](TdiVirtualMachine *m) {
        // Noise reserves three locals and pushes three texts, so it would overwrite the value and
        // the index if their stack places were given up before the setter returned.
        m->ExecuteSubroutine(QStringLiteral("Noise"));
        received = QStringLiteral("%1[%2]=%3 as %4")
                       .arg(m->CurrentObject() == &widget)
                       .arg(m->GetArrayIndexAsInteger(0))
                       .arg(m->GetInputArgAsString(0), m->CurrentPropertyName());
    });
    unit.Assemble(QStringLiteral("main:\n Prepare 1\n") + getWidget + QStringLiteral(
        "StoreVar 0\n PushString s=v\n PushInteger v=2\n StoreIdxVar 0 b=1\n Ret\n"
        "noise:\n Prepare 3 s='Noise'\n PushString s=x\n PushString s=y\n PushString s=z\n Ret"));
    TTestMachine machine(unit);
    machine.Execute();
    EXPECT_EQ(received, QStringLiteral("1[2]=v as Items"));
}

} // namespace
