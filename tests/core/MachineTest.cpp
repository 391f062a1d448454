// The machine: runs, frames, results, global initialisation, runtime errors, limits, halting.

#include "TestAssembler.h"

#include "diConvert.h"
#include "diVirtualMachines.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The part before main runs once per machine and sets global 0 to 10. Main adds 1 and returns the
// new value, so the result shows how often it has run. Twice adds its only argument, slot -1, to
// itself.
const char *const kCounterUnit = R"(
    GlobalPrepare 1
    PushInteger v=10
    StoreGlobalVar 0
  main:
    Prepare 0
    PushGlobalVar 0
    PushInteger v=1
    OperAdd
    StoreGlobalVar 0
    PushGlobalVar 0
    Ret
  twice:
    Prepare 0 s='Twice'
    PushVar -1
    PushVar -1
    OperAdd
    Ret
)";

TEST(MachineTest, GlobalInitialisationRunsOnceAndGlobalsKeepTheirValues)
{
    TTestUnit unit(QString::fromLatin1(kCounterUnit));
    TTestMachine machine(unit);
    EXPECT_EQ(VariantToInteger(machine.Execute()), 11);
    // A result of 11 here would mean that the global part had run again and reset the counter.
    EXPECT_EQ(VariantToInteger(machine.Execute()), 12);
    // The routine is found by the name given in its Prepare, in any case. A single value that is
    // no array is passed as the one argument.
    EXPECT_EQ(VariantToInteger(machine.ExecuteSubroutine(QStringLiteral("TWICE"), Variant(21))), 42);
    EXPECT_TRUE(machine.Initialized());
    EXPECT_FALSE(machine.Running());
    EXPECT_EQ(machine.DebugStackLevel(), 0);
}

TEST(MachineTest, ResultsByNumberOfOutputs)
{
    // The values a routine leaves on the stack at Ret become its outputs: none gives Null, one is
    // returned as it is, and several are returned as an array. The local that One reserves is not
    // counted as an output.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        Ret
      one:
        Prepare 1 s='One'
        PushInteger v=7
        Ret
      two:
        Prepare 0 s='Two'
        PushInteger v=1
        PushString s=b
        Ret
      count:
        Prepare 0 s='Count'
        PushInteger v=0
        StoreGlobalVar 0
        Ret
    )"));
    TTestMachine machine(unit);
    EXPECT_TRUE(machine.Execute().IsNull());
    EXPECT_EQ(VariantToInteger(machine.ExecuteSubroutine(QStringLiteral("One"))), 7);
    const Variant two = machine.ExecuteSubroutine(QStringLiteral("Two"));
    // The array starts at index 0 and keeps the order in which the values were pushed, so item 1
    // is the text b.
    ASSERT_TRUE(two.IsArray());
    EXPECT_EQ(VariantLowBound(two), 0);
    EXPECT_EQ(VariantHighBound(two), 1);
    EXPECT_EQ(VariantToText(two.ArrayItem(1)), QStringLiteral("b"));
}

TEST(MachineTest, InputsAndMissingRoutines)
{
    // Arguments have negative slots with the last one at -1. For the inputs 1, 2 and 3, slot -3
    // holds 1 and slot -1 holds 3.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        Ret
      sum:
        Prepare 0 s='Sum'
        PushVar -3
        PushVar -2
        OperAdd
        PushVar -1
        OperAdd
        Ret
      setter:
        Prepare 0 s='Setter'
        PushString s=written
        StoreVarRef -1
        Ret
    )"));
    TTestMachine machine(unit);
    Variant args = Variant::Array(0, 2);
    for (int i = 0; i < 3; ++i)
        args.ArrayItemForWrite(i) = Variant(i + 1);
    // An array given as input is spread over the parameters, so the routine sees three numbers and
    // not one array.
    EXPECT_EQ(VariantToInteger(machine.ExecuteSubroutine(QStringLiteral("sum"), args)), 6);

    // Fewer inputs than parameters: the missing ones are Null, so Sum of (1) is Null.
    unit.DefineParams(QStringLiteral("Sum"), 3);
    EXPECT_TRUE(machine.ExecuteSubroutine(QStringLiteral("Sum"), Variant(1)).IsNull());

    try {
        machine.ExecuteSubroutine(QStringLiteral("Nope"));
        FAIL();
    } catch (const EdiDirovaerRuntime &e) {
        // The name in the message is spelled as the caller wrote it.
        EXPECT_EQ(e.OriginalMessage, QStringLiteral("Subroutine 'Nope' does not exist in script"));
    }

    // A var parameter written by the routine reaches the host's variable.
    unit.DefineParams(QStringLiteral("Setter"), 1, {true});
    // The flag in the call above marks the first parameter as a var parameter. The variable starts
    // as an integer, so the text found afterwards can only come from the routine.
    Variant hostValue(1);
    // TVarRec::Var passes the address of the variable, which therefore has to live until the call
    // returns.
    machine.ExecuteSubroutine(QStringLiteral("Setter"), std::vector<TVarRec>{TVarRec::Var(&hostValue)});
    EXPECT_EQ(VariantToText(hostValue), QStringLiteral("written"));
}

TEST(MachineTest, AFailingInstructionGivesOneRuntimeErrorWithRedactedStack)
{
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        PushVar -1
        Call @divide b=1
        PushOutput 0
        Ret
      divide:
        Prepare 0 s='Divide'
        PushInteger v=7
        PushInteger v=0 line=42 col=9
        OperDiv line=42 col=13
        Ret
    )"));
    TTestMachine machine(unit);
    try {
        machine.Execute(Variant(QStringLiteral("hunter2")));
        FAIL() << "no error";
    } catch (const EdiDirovaerRuntime &e) {
        // The text hunter2 is on the stack twice, as the input of main and as the argument pushed
        // for Divide. Both are shown by their length alone, and the operands 7 and 0 are not
        // listed. The position is that of OperDiv, column 13, not that of the push before it.
        const QString expected = QStringLiteral(
            "Division by zero when evaluating instruction OperDiv ($0,$0,$0,$0,'').\r\n"
            "Stack content is: [UnicodeString:<7 characters>,UnicodeString:<7 characters>].\r\n"
            "Source position: 42,13");
        EXPECT_EQ(e.OriginalMessage, expected);
        EXPECT_FALSE(e.Message.contains(QStringLiteral("hunter2")));
        EXPECT_EQ(e.Row, 42);
        EXPECT_EQ(e.Col, 13);
    }
    // The machine keeps the bare cause, without the instruction, the stack or the position that
    // the exception text adds.
    EXPECT_EQ(machine.LastExceptionMessage(), QStringLiteral("Division by zero"));
    EXPECT_EQ(machine.LastExceptionClassName(), QStringLiteral("EDivByZero"));
    EXPECT_EQ(machine.LastExceptionLine(), 42);
    EXPECT_FALSE(machine.Running());
    EXPECT_EQ(machine.DebugStackLevel(), 0);
}

TEST(MachineTest, DeepRecursionOverflowsCleanlyAndTheMachineGoesOn)
{
    // Rec calls itself with its argument reduced by 1 until it reaches 0, and each level adds an
    // argument to the value stack. Bare calls itself with nothing on the stack and has no way to
    // stop.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        PushVar -1
        Call @rec b=1
        PushOutput 0
        Ret
      rec:
        Prepare 0 s='Rec'
        PushVar -1
        PushInteger v=0
        OperGreater
        JumpIfFalse @done
        PushVar -1
        PushInteger v=1
        OperSub
        Call @rec b=1
      done:
        PushString s=done
        Ret
      bare:
        Prepare 0 s='Bare'
        Call @bare b=0
        Ret
    )"));
    TTestMachine machine(unit);
    try {
        machine.Execute(Variant(100000));
        FAIL() << "no error";
    } catch (const EdiDirovaerRuntime &e) {
        // Only the start of the message is compared, because the instruction that hits the limit
        // depends on the frame layout.
        EXPECT_TRUE(e.OriginalMessage.startsWith(QStringLiteral("Stack overflow when evaluating instruction"))) << e.OriginalMessage.toStdString();
    }
    // A routine without arguments or locals grows no value stack: the nesting limit stops it.
    EXPECT_THROW(machine.ExecuteSubroutine(QStringLiteral("Bare")), EdiDirovaerRuntime);
    // The same machine must still work after two overflows, and 100 levels are well within its
    // limits.
    EXPECT_EQ(VariantToText(machine.Execute(Variant(100))), QStringLiteral("done"));
    EXPECT_EQ(machine.DebugStackLevel(), 0);
}

// Values left on the stack by a deep run are released when the run ends, however far up the
// stack they lie, and a later shallow run still starts from a clean stack.
TEST(MachineTest, ARunLeavesNoValuesOnTheStack)
{
    // Each level of Rec keeps a text in its own local, so a run of depth 600 spreads texts over
    // hundreds of frames.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        PushVar -1
        Call @rec b=1
        PushOutput 0
        Ret
      rec:
        Prepare 1 s='Rec'
        PushString s=kept
        StoreVar 0
        PushVar -1
        PushInteger v=0
        OperGreater
        JumpIfFalse @done
        PushVar -1
        PushInteger v=1
        OperSub
        Call @rec b=1
      done:
        PushVar 0
        Ret
    )"));
    TTestMachine machine(unit);
    const auto textSlots = [&machine] {
        int count = 0;
        // The const overload only reads a slot and does not take it into use, so counting does not
        // change what is measured.
        for (int i = 0; i < TdiVirtualMachine::kStackSize; ++i)
            count += std::as_const(machine).StackSlot(i).IsText() ? 1 : 0;
        return count;
    };
    // Goes from deep to shallow, so that texts left by the first run would still lie above the
    // frames of the later ones and be counted.
    for (const int depth : {600, 3, 0}) {
        EXPECT_EQ(VariantToText(machine.Execute(Variant(depth))), QStringLiteral("kept")) << depth;
        EXPECT_EQ(textSlots(), 0) << depth;
    }
}

// A unit whose main routine writes a slot far up the stack; Short writes none of its own.
constexpr char kFarSlotUnit[] = R"(
      main:
        Prepare 0
        PushString s=far
        StoreVar 2500
        PushInteger v=1
        Ret
      short:
        Prepare 1 s='Short'
        PushInteger v=2
        Ret
    )";

// The stack takes slots into use as runs reach them. A slot however far up that a run (or the
// host) wrote is cleared and released like the rest, one never written reads as it always did
// (Empty before the first run, Null after), and a shallow run leaves most of the stack untouched.
TEST(MachineTest, SlotsFarUpTheStackAreClearedAndReleased)
{
    TTestUnit unit(QString::fromLatin1(kFarSlotUnit));
    // Both ways of running are checked, since the loop that handles frequent instructions itself
    // and the handlers reach slots by different code.
    for (const bool stepping : {false, true}) {
        TTestMachine machine(unit);
        if (stepping) {
            machine.SetCallExecHookEvent(true);
            machine.OnExecHook = [](TdiVirtualMachine *) {};
        }
        // Reads through a const reference choose the overload that leaves the slot untouched. The
        // plain call on machine gives a writable slot.
        const TdiVirtualMachine &reader = machine;
        EXPECT_EQ(reader.StackSlot(2999).VType(), varEmpty);
        EXPECT_EQ(VariantToInteger(machine.ExecuteSubroutine(QStringLiteral("Short"))), 2);
        // Short needs only a few slots, so the slot far up that was read just before must not have
        // enlarged the part in use.
        EXPECT_LT(machine.StackSlotsInUse(), 200) << stepping;
        EXPECT_TRUE(reader.StackSlot(2999).IsNull());
        EXPECT_TRUE(reader.StackSlot(5).IsNull());

        EXPECT_EQ(VariantToInteger(machine.Execute()), 1);
        // Main stores to local 2500, which forces at least that many slots into use.
        EXPECT_GT(machine.StackSlotsInUse(), 2500);
        // The text far was written here during the run, so Null means that it was released at the
        // end.
        EXPECT_TRUE(reader.StackSlot(2500).IsNull()) << stepping;

        // What the host puts in a slot beyond those in use is released by Clear and teardown.
        QString held = QStringLiteral("held");
        // Gives the string data of its own with a single owner. From here on isDetached is false
        // exactly while another copy, such as one in a stack slot, shares that data.
        held.detach();
        machine.StackSlot(2998) = Variant(held);
        // Confirms that the slot shares the text. Without this the later check for release would
        // prove nothing.
        EXPECT_FALSE(held.isDetached());
        machine.Clear();
        EXPECT_TRUE(held.isDetached());
        EXPECT_TRUE(reader.StackSlot(2998).IsNull());
        machine.StackSlot(2997) = Variant(held);
        EXPECT_FALSE(held.isDetached());

        // A writable slot outside the stack is refused, not handed out.
        EXPECT_THROW(machine.StackSlot(TdiVirtualMachine::kStackSize), EdiStackOverflow);
        // The type of the exception for a negative index is left open; only the refusal matters.
        EXPECT_ANY_THROW(machine.StackSlot(-1));
    }
}

// A machine made after another has gone may get the stack memory that one used: it finds
// every slot as a new stack holds it, and runs as deep as the other did.
TEST(MachineTest, AMachineAfterAnotherFindsAFreshStack)
{
    TTestUnit unit(QString::fromLatin1(kFarSlotUnit));
    // The unit is shared by the rounds while the machine is destroyed at the end of each, so
    // rounds two and three start after another machine has gone.
    for (int round = 0; round < 3; ++round) {
        TTestMachine machine(unit);
        const TdiVirtualMachine &reader = machine;
        EXPECT_EQ(machine.StackSlotsInUse(), 0) << round;
        // Covers the bottom of the stack, the slot main writes to and one far above it. Each must
        // read as Empty, not as the Null a finished run leaves.
        for (const int slot : {0, 5, 2500, 2999})
            EXPECT_EQ(reader.StackSlot(slot).VType(), varEmpty) << round << " " << slot;
        EXPECT_EQ(VariantToInteger(machine.Execute()), 1);
        EXPECT_GT(machine.StackSlotsInUse(), 2500);
        // Leaves a text in a high slot when the round ends, so the destructor has something to
        // release that no run has cleared.
        machine.StackSlot(2990) = Variant(QStringLiteral("left"));
    }
}

TEST(MachineTest, TeardownReleasesWhatTheStackHolds)
{
    TTestUnit unit(QString::fromLatin1(kCounterUnit));
    QString held = QStringLiteral("held");
    held.detach();
    {
        TTestMachine machine(unit);
        // No run takes place here, so the destructor alone has to release the value.
        machine.StackSlot(2990) = Variant(held);
        EXPECT_FALSE(held.isDetached());
    }
    EXPECT_TRUE(held.isDetached());
}

TEST(MachineTest, StackLimitsOfPrepareAndTheSideStack)
{
    // Main asks for more locals than the stack can hold, and Side addresses a position beyond the
    // end of the side stack. Both have to end in a runtime error instead of a write out of bounds.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        Prepare 5000
        Ret
      side:
        Prepare 0 s='Side'
        PushInteger v=1
        SaveStackValue 60
        Ret
    )"));
    TTestMachine machine(unit);
    EXPECT_THROW(machine.Execute(), EdiDirovaerRuntime);
    EXPECT_THROW(machine.ExecuteSubroutine(QStringLiteral("Side")), EdiDirovaerRuntime);
}

TEST(MachineTest, HaltFromANativeHandlerRunsFinallyAndTheNextRunWorks)
{
    // Global 0 would become 1 if anything after the call of halt still ran, and global 1 counts
    // how often the finally part is entered. The global part sets that counter to 0 only once per
    // machine.
    TTestUnit unit(QStringLiteral(R"(
        GlobalPrepare 2
        PushInteger v=0
        StoreGlobalVar 1
      main:
        Prepare 0
        PushInteger v=0
        StoreGlobalVar 0
        TryFinally @fin i2=@after
        PushConst b=4
        CallProc b=0 i=-1 proc=halt
        PushInteger v=1
        StoreGlobalVar 0
      fin:
        PushGlobalVar 1
        PushInteger v=1
        OperAdd
        StoreGlobalVar 1
      after:
        PushString s=finished
        Ret
    )"));
    TTestMachine machine(unit);
    bool halted = false;
    unit.DefineProc(QStringLiteral("halt"), [&](TdiVirtualMachine *m) {
        m->Halt();
        // The flag is read inside the handler, because it is cleared again by the time Execute
        // returns.
        halted = m->Halted();
    });
    // The text finished is not returned: after the finally part the halt goes on and skips the
    // rest of main.
    EXPECT_TRUE(machine.Execute().IsNull());
    EXPECT_TRUE(halted);
    EXPECT_FALSE(machine.Halted());
    EXPECT_EQ(VariantToInteger(machine.StackSlot(0)), 0); // stopped right after the handler
    EXPECT_EQ(VariantToInteger(machine.StackSlot(1)), 1); // the finally part ran
    EXPECT_TRUE(machine.Execute().IsNull());
    // The second run enters the finally part once more and the counter goes from 1 to 2, so the
    // earlier halt has no effect on this run.
    EXPECT_EQ(VariantToInteger(machine.StackSlot(1)), 2);
}

TEST(MachineTest, AReentrantRunKeepsTheInterruptedFrame)
{
    // The handler runs Inner(100) on the same machine; main's local 5 must survive it.
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 1
        PushInteger v=5
        StoreVar 0
        PushConst b=4
        PushInteger v=100
        CallProc b=1 i=-1 proc=callback
        PushOutput 0
        PushVar 0
        OperAdd
        Ret
      inner:
        Prepare 1 s='Inner'
        PushVar -1
        PushInteger v=2
        OperMul
        Ret
    )"));
    unit.DefineProc(QStringLiteral("callback"), [](TdiVirtualMachine *m) {
        // Starts a second run while main is waiting in CallProc. Its frame has to be placed beyond
        // the values of main and removed again before the handler returns.
        const Variant r = m->ExecuteSubroutine(QStringLiteral("Inner"), m->GetInputArg(0));
        // Hands the result on as the output of callback, which main reads with PushOutput 0.
        m->ReturnOutputArg(r);
    });
    TTestMachine machine(unit);
    // Inner(100) gives 200, and the local 5 of main is added to it. Another sum would mean that
    // the nested run had overwritten the frame of main.
    EXPECT_EQ(VariantToInteger(machine.Execute()), 205);
    EXPECT_FALSE(machine.Running());
}

TEST(MachineTest, ARunIsRefusedWhileAHaltUnwinds)
{
    TTestUnit unit(QStringLiteral(R"(
      main:
        Prepare 0
        PushConst b=4
        CallProc b=0 i=-1 proc=halt_then_run
        Ret
    )"));
    TTestMachine machine(unit);
    QString message;
    unit.DefineProc(QStringLiteral("halt_then_run"), [&](TdiVirtualMachine *m) {
        m->Halt();
        // The error is caught inside the handler, so the outer run ends as an ordinary halt and
        // the message can be compared afterwards.
        try {
            m->Execute();
        } catch (const EdiDirovaerFatal &e) {
            message = e.Message;
        }
    });
    machine.Execute();
    EXPECT_EQ(message, QStringLiteral(
        "Script execution is being halted. A new execution can only start after the current execution finishes."));
    // The refusal applies only until the halted run has ended. This run goes through the same
    // handler and halts again, yet starts without an error.
    EXPECT_NO_THROW(machine.Execute());
}

} // namespace

namespace {

TEST(MachineTest, AScriptsMachinesAreMadeOfTheGivenClass)
{
    TTestUnit unit(QStringLiteral("main:\n Prepare 0\n PushInteger v=3\n Ret"));
    TdiVirtualMachines machines(&unit, MachineClassOf<TBaseScripterMachine>);
    TdiVirtualMachine *machine = machines.Add();
    EXPECT_EQ(machines.Count(), 1);
    // The list stores base class pointers, so the cast shows that the given factory was used to
    // make the machine.
    EXPECT_NE(dynamic_cast<TBaseScripterMachine *>(machines.Items(0)), nullptr);
    EXPECT_EQ(VariantToInteger(machine->Execute()), 3);

    // A list without a machine class can be constructed; the error comes only when a machine is
    // added.
    TdiVirtualMachines without(&unit, nullptr);
    try {
        without.Add();
        FAIL();
    } catch (const EdiInternalError &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("INTERNAL ERROR\r\nVirtual Machine class not specified.")));
    }
}

TEST(MachineTest, RunningAndPausedProperties)
{
    TTestUnit unit(QStringLiteral(R"(
        GlobalPrepare 1
      main:
        Prepare 0
        PushInteger v=1
        StoreGlobalVar 0
        PushInteger v=2
        StoreGlobalVar 0
        Ret
    )"));
    TTestMachine machine(unit);
    int runningChanges = 0, pauses = 0, hooks = 0;
    machine.OnRunningChanged = [&](TdiVirtualMachine *) { ++runningChanges; };
    machine.OnPauseChanged = [&](TdiVirtualMachine *) { ++pauses; };
    // Paused after the first instruction; the debug hook resumes the machine.
    unit.DebugHook = [&]() {
        ++hooks;
        // The hook has to resume the machine itself, since nothing else in this test does so while
        // the run is paused.
        machine.SetPaused(false);
        return true;
    };
    machine.SetRunning(true); // runs the main block
    EXPECT_EQ(VariantToInteger(machine.StackSlot(0)), 2);
    // One change for the start and one for the end: SetRunning(true) returns only after the main
    // block has finished.
    EXPECT_EQ(runningChanges, 2);
    machine.OnExecHook = [&](TdiVirtualMachine *m) {
        // Main has two StoreGlobalVar instructions. The first one pauses the machine, and once the
        // debug hook has raised hooks to 1 the second passes without a pause.
        if (m->CurrentInstruction()->OpCode == inStoreGlobalVar && !m->Paused() && hooks == 0)
            m->SetPaused(true);
    };
    machine.SetCallExecHookEvent(true);
    machine.Execute();
    EXPECT_EQ(hooks, 1);
    // Counts both directions, the pause set by the exec hook and its release by the debug hook.
    EXPECT_EQ(pauses, 2);
    EXPECT_FALSE(machine.Paused());
    // Without any debug hook a pause does not wait forever.
    unit.DebugHook = nullptr;
    // Resetting the counter arms the exec hook again, so this run is paused too, this time with no
    // debug hook to resume it. Execute must still return.
    hooks = 0;
    machine.Execute();
    EXPECT_FALSE(machine.Paused());
}

} // namespace
