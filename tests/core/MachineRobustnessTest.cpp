// Malformed code (as a damaged stored image could hold) must fail with errors, never corrupt
// memory or hang: random instruction lists run to an error, an end, or a step limit.

#include "TestAssembler.h"

#include "diConvert.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace {

TEST(MachineRobustnessTest, RandomCodeFailsCleanly)
{
    // The fixed seed repeats the same sequence of programs on each run, so a failure can be
    // reproduced.
    std::mt19937 random(20261214);
    // Both bounds are included, so pick(0, 6) can give seven different values.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int failures = 0, ends = 0;
    // Unit and machine are new for each program, so one malformed program cannot influence the
    // outcome of the next.
    for (int program = 0; program < 400; ++program) {
        TTestUnit unit;
        TTestMachine machine(unit);
        // Rebuild the list by hand: random instructions after the main block's Prepare.
        QString text = QStringLiteral("main:\n Prepare 2\n");
        const int length = pick(5, 40);
        for (int i = 0; i < length; ++i) {
            // Opcode 0 is left out; each other instruction can appear.
            const int op = pick(1, kInstructionCount - 1);
            // Every instruction gets all operands whether it uses them or not. Their ranges go
            // past both ends of the program: with length 5, i runs from -4 to 7, so jumps and
            // calls can point outside the list.
            text += QStringLiteral("%1 i=%2 i1=%3 i2=%4 i3=%5 b=%6 s=ab\n")
                        .arg(InstructionName(op))
                        .arg(pick(-4, length + 2))
                        .arg(pick(-3, 3))
                        .arg(pick(-3, length + 2))
                        .arg(pick(-3, 3))
                        .arg(pick(0, 6) == 6 ? 255 : pick(0, 3));
        }
        unit.Assemble(text);
        int steps = 0;
        // Without this switch the exec hook is not called and the step limit below would have no
        // effect.
        machine.SetCallExecHookEvent(true);
        machine.OnExecHook = [&](TdiVirtualMachine *m) {
            // A random backward jump can loop without end, so from step 2001 on the run is halted.
            // A halted run returns normally and is therefore counted under ends, not under
            // failures.
            if (++steps > 2000)
                m->Halt();
        };
        try {
            machine.Execute(Variant(QStringLiteral("input")));
            ++ends;
        } catch (const Exception &) {
            // Only the engine's own Exception type counts as an orderly failure. Anything else
            // escapes the loop and fails the test.
            ++failures;
        }
        // The machine is idle and usable afterwards.
        EXPECT_FALSE(machine.Running());
        EXPECT_FALSE(machine.Halted());
        EXPECT_EQ(machine.DebugStackLevel(), 0);
    }
    // Both outcomes have to occur. If each program failed, or none did, the generator would
    // exercise only one of the two ways out.
    EXPECT_GT(failures, 0);
    EXPECT_GT(ends, 0);
}

// The execution loop does the common case of the frequent instructions itself, runs groups of
// them in one step and calls script routines without a native call; with the exec hook set,
// every instruction goes through its handler instead. Random programs shaped as the compilers
// shape theirs (balanced expressions, stores, forward branches, counting loops, try parts, calls
// of later routines and of host routines, text appends, array elements, values of many kinds)
// must end the same way both ways: the same result or error text and the same globals.
class TRandomProgram {
public:
    // Keeps a reference, so the generator must outlive this object. Programs made one after
    // another continue the same random sequence, and adding or removing a single Pick changes all
    // the programs after it.
    explicit TRandomProgram(std::mt19937 &random) : m_random(random) {}

    // Builds the text in the order the unit needs: the three globals are initialised first, then
    // main follows, then the routines S1 and S2 if there are any.
    QString Make()
    {
        m_text = QStringLiteral("GlobalPrepare 3\n");
        for (int g = 0; g < 3; ++g) {
            // Pick is only called for global 2, which becomes an array in about half of the
            // programs. For globals 0 and 1 the flag is false, so their initial values cannot read
            // an array that is not there yet.
            m_array = g == 2 && Pick(0, 1);
            if (m_array) {
                // An array of four elements, 0 .. 3, from the host.
                Line(QStringLiteral("PushConst b=4"));
                Line(QStringLiteral("CallProc b=0 i=-1 proc=array"));
                Line(QStringLiteral("PushOutput 0"));
            } else {
                // Calls are switched off because no routine has been generated at this point, and
                // m_routine is still -1, which keeps Leaf from using locals.
                Leaf(0, false);
            }
            Line(QStringLiteral("StoreGlobalVar %1").arg(g));
        }
        m_routines = Pick(0, 2);
        Routine(QStringLiteral("main"), 0);
        for (int r = 1; r <= m_routines; ++r)
            Routine(QStringLiteral("S%1").arg(r), r);
        return m_text;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    void Line(const QString &line) { m_text += line + QLatin1Char('\n'); }
    // The counter runs on through the whole program, so labels in different routines do not
    // collide.
    QString NewLabel() { return QStringLiteral("L%1").arg(++m_labels); }
    // Routine 1 takes two arguments (1 % 2 + 1) and routine 2 takes one (2 % 2 + 1). Callers and
    // callees both use this rule, so the counts agree.
    static int ArgCount(int routine) { return routine % 2 + 1; }

    void Routine(const QString &name, int index)
    {
        // Leaf compares this index with m_routines to decide which routines may be called from
        // here.
        m_routine = index;
        m_args = index ? ArgCount(index) : 0;
        m_locals = Pick(2, 4);
        m_loopVars.clear();
        Line(QStringLiteral("%1: Prepare %2 s='%1'").arg(name).arg(m_locals));
        for (int slot = 0; slot < m_locals; ++slot) { // as scripts mostly do: "s = 0"
            // About nine in ten locals get a small integer. The others keep what Prepare leaves in
            // them, so reads of unassigned locals are compared too.
            if (Pick(0, 9)) {
                Line(QStringLiteral("PushInteger v=%1").arg(Pick(0, 3)));
                Line(QStringLiteral("StoreVar %1").arg(slot));
            }
        }
        for (int n = Pick(2, 7); n > 0; --n)
            Statement(0);
        // Statements leave nothing on the stack, so local 0 is the single result of the routine.
        Line(QStringLiteral("PushVar 0"));
        Line(QStringLiteral("Ret"));
    }

    // Draws slots until one fits. Negative slots are arguments: with two arguments and three
    // locals a read picks from -2 to 2, while a store picks from 0 to 2 and skips the counters of
    // open loops. A store needs at least one local that is not a counter, otherwise this would
    // never return, so callers check that first.
    int Local(bool forStore)
    {
        for (;;) {
            const int slot = Pick(forStore ? 0 : -m_args, m_locals - 1);
            if (!forStore || std::find(m_loopVars.begin(), m_loopVars.end(), slot) == m_loopVars.end())
                return slot;
        }
    }

    // Emits code that leaves exactly one more value on the stack, whichever case is drawn.
    // Expression and Statement rely on this to keep the stack balanced.
    void Leaf(int depth, bool calls = true)
    {
        // The large values sit at the limits of 32 and 64 bits, so that arithmetic in both ways of
        // running has to treat overflow and widening alike.
        static const char *const kIntegers[] = {"0", "1", "2", "7", "-1", "2147483647", "-2147483648",
                                                "9223372036854775807", "4294967296"};
        // Case 15, a call of a script routine, is only in range if a later routine exists and the
        // expression is not yet deep.
        switch (Pick(0, calls && m_routine < m_routines && depth < 2 ? 15 : 14)) {
        case 0: case 1: case 2:
            Line(QStringLiteral("PushInteger v=%1").arg(QLatin1String(kIntegers[Pick(0, 8)])));
            break;
        case 11: case 12:
            Line(QStringLiteral("PushInteger v=%1").arg(Pick(0, 9)));
            break;
        case 3: case 4: case 13: case 14:
            // While the globals are being initialised there is no frame and so no local to read;
            // the case then falls through to a global.
            if (m_locals > 0 && m_routine >= 0) {
                Line(QStringLiteral("PushVar %1").arg(Local(false)));
                break;
            }
            [[fallthrough]];
        case 5:
            Line(QStringLiteral("PushGlobalVar %1").arg(Pick(0, 2)));
            break;
        case 6:
            // Four times in five the text can be read as a number. The text ab cannot, which
            // brings conversion errors into some of the programs.
            Line(QStringLiteral("PushString s='%1'").arg(QLatin1String(Pick(0, 4) ? "7" : "ab")));
            break;
        case 7:
            Line(QStringLiteral("PushDouble d=%1").arg(QLatin1String(Pick(0, 1) ? "1.5" : "-3")));
            break;
        case 8:
            Line(QStringLiteral("PushConst b=%1").arg(Pick(0, 4) ? Pick(0, 1) : 2)); // True, False, Null
            break;
        case 9:
            // Without an array another leaf is drawn, since this case still has to produce a
            // value.
            if (!m_array)
                return Leaf(depth, calls);
            // An element of the array in global 2 (or an error).
            Index();
            Line(QStringLiteral("PushGlobalIdxVar 2 b=1"));
            break;
        case 10:
            // The host's Twice(x).
            Line(QStringLiteral("PushConst b=4"));
            Leaf(depth + 1, false);
            Line(QStringLiteral("CallProc b=1 i=-1 proc=twice"));
            Line(QStringLiteral("PushOutput 0"));
            break;
        case 15: {
            // Only routines with a higher number are called, so there is no recursion and calls
            // must end. With two routines main may call S1 or S2, S1 only S2, and S2 none.
            const int callee = Pick(m_routine + 1, m_routines);
            for (int a = 0; a < ArgCount(callee); ++a)
                Expression(depth + 1);
            Line(QStringLiteral("Call @S%1 b=%2").arg(callee).arg(ArgCount(callee)));
            Line(QStringLiteral("PushOutput 0"));
        }
        }
    }

    void Index()
    {
        // One index in four is an arbitrary value and may not be a number at all. The others run
        // from 0 to 4, where 4 lies just past the last element of the array.
        if (Pick(0, 3) == 0)
            Leaf(2, false);
        else
            Line(QStringLiteral("PushInteger v=%1").arg(Pick(0, 4)));
    }

    // Two operands that leave one value each, followed by a binary operator, again leave one
    // value. Nesting ends at depth 3, where only a leaf is possible.
    void Expression(int depth)
    {
        // OperAdd is listed twice to make it twice as likely as the other operators.
        static const char *const kOperators[] = {"OperAdd", "OperAdd", "OperSub", "OperMul", "OperDiv",
                                                 "OperMod", "OperAnd", "OperOr", "OperXor", "OperLess",
                                                 "OperGE", "OperLE", "OperEqual", "OperNE", "OperGreater",
                                                 "OperConcat"};
        if (depth > 2 || Pick(0, 2) == 0)
            return Leaf(depth);
        Expression(depth + 1);
        Expression(depth + 1);
        Line(QLatin1String(kOperators[Pick(0, int(std::size(kOperators)) - 1)]));
    }

    bool FreeLocal() const { return int(m_loopVars.size()) < m_locals; }

    // Takes the value on top of the stack. If global 2 holds the array it is not a target, so it
    // remains an array for the element reads and writes.
    void Store()
    {
        if (!FreeLocal() || Pick(0, 2) == 0)
            Line(QStringLiteral("StoreGlobalVar %1").arg(Pick(0, m_array ? 1 : 2)));
        else
            Line(QStringLiteral("StoreVar %1").arg(Local(true)));
    }

    // Each statement leaves the stack as it found it. Loops and try parts are only drawn at depth
    // 0 or 1, and only if a local would still be free after a loop has taken its counter.
    void Statement(int depth)
    {
        switch (Pick(0, depth < 2 && int(m_loopVars.size()) + 1 < m_locals ? 8 : 4)) {
        case 0: case 1: case 2:
            Expression(0);
            Store();
            break;
        case 3: {
            Expression(0);
            const QString skip = NewLabel();
            // The jump goes forward over the nested statement, so it cannot create a loop.
            Line(QStringLiteral("%1 @%2").arg(QLatin1String(Pick(0, 1) ? "JumpIfFalse" : "JumpIfTrue"), skip));
            Statement(depth + 1);
            Line(skip + QLatin1Char(':'));
            break;
        }
        case 4:
            switch (Pick(0, 2)) {
            case 0:
                Expression(0);
                Line(QStringLiteral("Drop 1"));
                break;
            case 1: {
                // v = v + t: text appended in place when v holds text.
                const bool global = !FreeLocal() || Pick(0, 1);
                // A local is only chosen when FreeLocal has confirmed one, as Local needs. The
                // array in global 2 is left out as in Store.
                const int target = global ? Pick(0, m_array ? 1 : 2) : Local(true);
                Line(QStringLiteral("%1 %2").arg(QLatin1String(global ? "PushGlobalVar" : "PushVar")).arg(target));
                if (Pick(0, 1))
                    Line(QStringLiteral("PushString s='%1'").arg(QLatin1String(Pick(0, 2) ? "9" : (Pick(0, 1) ? "x" : ""))));
                else
                    Leaf(2, false);
                Line(QLatin1String(Pick(0, 2) ? "OperAdd" : "OperConcat"));
                Line(QStringLiteral("%1 %2").arg(QLatin1String(global ? "StoreGlobalVar" : "StoreVar")).arg(target));
                break;
            }
            default:
                // Without an array this statement emits nothing.
                if (!m_array)
                    break;
                // The stored value is pushed before the index, the order StoreGlobalIdxVar
                // expects.
                Expression(0);
                Index();
                Line(QStringLiteral("StoreGlobalIdxVar 2 b=1"));
            }
            break;
        case 5: case 6: {
            // A counting loop laid out as the compilers lay it out; the body never stores to its
            // counter, so it ends.
            const int counter = Local(true);
            // The step is 1 in half of the loops, 2 in a quarter and -1 in a quarter. The
            // comparison below changes direction with its sign.
            const int step = Pick(0, 1) ? 1 : (Pick(0, 1) ? 2 : -1);
            const QString head = NewLabel(), end = NewLabel();
            Line(QStringLiteral("PushInteger v=%1").arg(step > 0 ? Pick(-2, 1) : Pick(3, 5)));
            // The label stands on the store, so the start value and each later value enter the
            // counter through the same instruction. Starting at 0 with step 2 and limit 4, the
            // body runs for 0, 2 and 4, and 6 leaves the loop.
            Line(QStringLiteral("%1: StoreVar %2").arg(head).arg(counter));
            Line(QStringLiteral("PushVar %1").arg(counter));
            if (Pick(0, 3) == 0)
                Line(QStringLiteral("PushDouble d=3.5"));
            else
                Line(QStringLiteral("PushInteger v=%1").arg(step > 0 ? Pick(0, 4) : Pick(-1, 2)));
            Line(QLatin1String(step > 0 ? "OperLE" : "OperGE"));
            Line(QStringLiteral("JumpIfFalse @%1").arg(end));
            // Marks the counter as taken while the body is generated, so neither stores nor nested
            // loops choose it. It is released right after the body.
            m_loopVars.push_back(counter);
            for (int n = Pick(1, 3); n > 0; --n)
                Statement(depth + 1);
            m_loopVars.pop_back();
            Line(QStringLiteral("PushInteger v=%1").arg(step));
            Line(QStringLiteral("PushVar %1").arg(counter));
            Line(QStringLiteral("OperAdd"));
            // Jumps back with the increased value still on the stack, where the store at the head
            // picks it up.
            Line(QStringLiteral("Jump @%1").arg(head));
            Line(end + QLatin1Char(':'));
            break;
        }
        default: {
            // The handler part directly follows the protected statements, and the second label
            // marks the end of the whole construct.
            const QString handler = NewLabel(), after = NewLabel();
            Line(QStringLiteral("%1 @%2 i2=@%3").arg(QLatin1String(Pick(0, 1) ? "TryExcept" : "TryFinally"), handler, after));
            for (int n = Pick(1, 2); n > 0; --n)
                Statement(depth + 1);
            Line(handler + QLatin1Char(':'));
            Statement(depth + 1);
            Line(after + QLatin1Char(':'));
        }
        }
    }

    std::mt19937 &m_random;
    QString m_text;
    // m_routine stays -1 until main is generated, which marks the part that initialises the
    // globals.
    int m_labels = 0, m_routines = 0, m_routine = -1, m_args = 0, m_locals = 0;
    bool m_array = false; // global 2 holds an array
    // Counters of the loops that are open at this point, with the innermost one last.
    std::vector<int> m_loopVars;
};

// Describes the end of a run in one line of text: the type and value of the result or the error
// message, followed by the three globals. The type is included so that an integer 1 and a double 1
// count as different.
QString RunOutcome(const QString &program, bool stepping)
{
    TTestUnit unit;
    unit.Assemble(program);
    unit.DefineProc(QStringLiteral("array"), [](TdiVirtualMachine *m) { m->ReturnOutputArg(Variant::Array(0, 3)); });
    unit.DefineProc(QStringLiteral("twice"), [](TdiVirtualMachine *m) {
        m->ReturnOutputArg(VarAdd(m->GetInputArg(0), m->GetInputArg(0)));
    });
    TTestMachine machine(unit);
    // An empty hook is enough. Having one set is what sends each instruction through its handler.
    if (stepping) {
        machine.SetCallExecHookEvent(true);
        machine.OnExecHook = [](TdiVirtualMachine *) {};
    }
    QString outcome;
    try {
        const Variant result = machine.Execute();
        outcome = VarTypeAsText(result.VType()) + QLatin1Char(' ') + VariantDebugText(result);
    } catch (const Exception &e) {
        // The prefix marks failed runs, and the test counts them by it.
        outcome = QStringLiteral("!! ") + e.Message;
    }
    // The globals occupy the first three stack slots and can still be read after the run, even
    // when it ended with an error.
    for (int slot = 0; slot < 3; ++slot)
        outcome += QStringLiteral(" | ") + VarTypeAsText(machine.StackSlot(slot).VType()) + QLatin1Char(' ') +
                   VariantDebugText(machine.StackSlot(slot));
    EXPECT_FALSE(machine.Running());
    EXPECT_EQ(machine.DebugStackLevel(), 0);
    return outcome;
}

TEST(MachineRobustnessTest, RandomProgramsEndAlikeInlineAndStepByStep)
{
    std::mt19937 random(20261215);
    int failed = 0;
    for (int program = 0; program < 1500; ++program) {
        const QString text = TRandomProgram(random).Make();
        const QString stepped = RunOutcome(text, true);
        failed += stepped.startsWith(QLatin1String("!!"));
        // Stops at the first difference and prints the program that caused it, because the
        // generated text is not kept anywhere else.
        ASSERT_EQ(RunOutcome(text, false), stepped) << qPrintable(text);
    }
    EXPECT_GT(failed, 100); // errors on the way out of calls, loops and try parts are compared too
}

} // namespace
