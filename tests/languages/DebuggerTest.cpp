// Pausing, stepping, breakpoints and watches, driven the way a debugger front end drives them:
// from the scripter's debug hook, which the paused machine calls until it may go on.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "ProgramGenerator.h"
#include "diConvert.h"
#include "diDebugger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using PascalHost = TDialectHost<TdiMRVPascalScript>;

// Line 3 is the first statement of Twice; the main block calls it on line 9.
const char *const kProgram = "function Twice(n);\n"      // 1
                             "var t; begin\n"            // 2
                             "  t := n * 2;\n"           // 3
                             "  result := t + 0;\n"      // 4
                             "end;\n"                    // 5
                             "var a, b;\n"               // 6
                             "begin\n"                   // 7
                             "  a := 1;\n"               // 8
                             "  b := Twice(a);\n"        // 9
                             "  a := b + 1;\n"           // 10
                             "  ShowMessage(a);\n"       // 11
                             "end.";                     // 12

struct Stop {
    QString routine;
    int line;
    int level;
};

// A Pascal scripter whose debug hook records each pause and asks the test what to do next; a
// test that has nothing more to do lets the script run on.
class Debugged {
public:
    using Policy = std::function<void(TdiVirtualMachine &, const Stop &)>;

    explicit Debugged(const QString &source = QString::fromLatin1(kProgram))
    {
        host.Scripter->SetSourceCode(source);
        host.Scripter->Compile();
        host.Scripter->SolveAbsoluteAddressing();
        host.Scripter->OnDebugHook = [this](TObject *) {
            TdiVirtualMachine &m = Machine();
            const pSimplifiedCode entry = m.PrepareInstruction();
            stops.push_back({entry ? entry->vString : QString(), m.DebugExecutionLine(), m.DebugStackLevel()});
            if (policy && stops.size() < 50)
                policy(m, stops.back());
            else
                m.SetPaused(false);
        };
    }

    TdiVirtualMachine &Machine() { return *host.Scripter->CurrentMachine(); }
    TdiDirova &Script() { return *host.Scripter->CurrentScript(); }
    void BreakOnLine(int line) { Script().Breaks().Add()->SetLine(line); }
    QStringList Run() { return host.Run(host.Scripter->SourceCode()); }
    QStringList RunCompiled()
    {
        host.Shown.clear();
        host.Scripter->Execute();
        return host.Shown;
    }
    // The lines of the pauses, and whether any was inside Twice.
    std::vector<int> Lines() const
    {
        std::vector<int> lines;
        for (const Stop &s : stops)
            lines.push_back(s.line);
        return lines;
    }
    bool StoppedIn(const QString &routine) const
    {
        for (const Stop &s : stops)
            if (SameText(s.routine, routine))
                return true;
        return false;
    }
    // Continues after count pauses; before that, step.
    static Policy StepTimes(int count, void (TdiVirtualMachine::*step)())
    {
        return [count, step](TdiVirtualMachine &m, const Stop &) mutable {
            if (--count >= 0)
                (m.*step)();
            else
                m.SetPaused(false);
        };
    }

    PascalHost host;
    std::vector<Stop> stops;
    Policy policy;
};

pSimplifiedCode FirstOf(TdiDirova &script, int line, TInstruction op)
{
    for (pSimplifiedCode code = script.FirstInstruction(); code; code = code->Next)
        if (InstructionRow(code) + 1 == line && code->OpCode == op)
            return code;
    return nullptr;
}

// --- Stepping --------------------------------------------------------------------------------------

TEST(Debugger, TraceIntoEntersTheCalledRoutineAndStepOverDoesNot)
{
    Debugged into;
    into.BreakOnLine(9);
    into.policy = Debugged::StepTimes(4, &TdiVirtualMachine::DebugTraceInto);
    EXPECT_EQ(into.Run(), QStringList({"3"}));
    ASSERT_FALSE(into.stops.empty());
    EXPECT_EQ(into.stops.front().line, 9);
    EXPECT_TRUE(into.StoppedIn(QStringLiteral("Twice")));

    Debugged over;
    over.BreakOnLine(9);
    over.policy = Debugged::StepTimes(6, &TdiVirtualMachine::DebugStepOver);
    EXPECT_EQ(over.Run(), QStringList({"3"}));
    EXPECT_FALSE(over.StoppedIn(QStringLiteral("Twice")));
    EXPECT_GT(over.stops.size(), 4u);
    EXPECT_EQ(over.stops.back().line, 10); // the call ran whole; stepping went on after it
}

// Stepping through a call that ends a try part, by any kind of step, comes back to the part's
// end and goes on with the rest of the routine, as the run does.
TEST(Debugger, StepsThroughACallEndingATryPart)
{
    const QString source = QStringLiteral(
        "procedure P(v);\nbegin\n  ShowMessage(v);\nend;\n"                                     // 1-4
        "procedure R;\nbegin\n  try\n    P('a');\n  finally\n    P('f');\n  end;\n"            // 5-11
        "  ShowMessage('c');\nend;\n"                                                          // 12-13
        "begin\n  R;\n  ShowMessage('end');\nend.");                                            // 14-17
    for (void (TdiVirtualMachine::*step)() : {&TdiVirtualMachine::DebugTraceInto, &TdiVirtualMachine::DebugStepOver,
                                              &TdiVirtualMachine::DebugTraceIntoLine,
                                              &TdiVirtualMachine::DebugStepOverLine}) {
        Debugged d(source);
        d.BreakOnLine(8);
        d.policy = Debugged::StepTimes(40, step);
        EXPECT_EQ(d.Run(), QStringList({"a", "f", "c", "end"}));
        EXPECT_GT(d.stops.size(), 1u);
    }
}

// A pause waits before the instruction that runs next: a step from an exit or a continue inside
// a try part pauses next in its finally part, never on the line the jump goes to, and a step
// over the try instruction runs the whole statement.
TEST(Debugger, StepsLeavingATryPartPauseInItsFinallyPart)
{
    const QString source = QStringLiteral(
        "function F;\nbegin\n  Result := 0;\n  try\n    Result := 1;\n    exit;\n    Result := 2;\n"  // 1-7
        "  finally\n    ShowMessage('f');\n  end;\n  Result := 3;\nend;\n"                               // 8-12
        "var i;\nbegin\n  ShowMessage(F);\n  for i := 1 to 2 do\n    try\n      continue;\n"         // 13-18
        "    finally\n      ShowMessage(i);\n    end;\nend.");                                          // 19-22
    const QStringList shown({"f", "1", "1", "2"});
    for (void (TdiVirtualMachine::*step)() : {&TdiVirtualMachine::DebugTraceInto, &TdiVirtualMachine::DebugStepOver,
                                              &TdiVirtualMachine::DebugTraceIntoLine,
                                              &TdiVirtualMachine::DebugStepOverLine}) {
        Debugged d(source);
        d.BreakOnLine(6);
        d.BreakOnLine(18);
        d.policy = Debugged::StepTimes(200, step);
        EXPECT_EQ(d.Run(), shown);
        const std::vector<int> lines = d.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), 7) + std::count(lines.begin(), lines.end(), 11), 0);
        int jumps = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != 6 && lines[i] != 18)
                continue;
            std::size_t next = i;
            while (next < lines.size() && lines[next] == lines[i])
                ++next;
            ASSERT_LT(next, lines.size());
            EXPECT_EQ(lines[next], lines[i] == 6 ? 9 : 20) << "after line " << lines[i];
            ++jumps;
            i = next - 1;
        }
        EXPECT_EQ(jumps, 3); // the exit and both continues
    }

    Debugged over(source);
    over.BreakOnLine(4);
    over.policy = Debugged::StepTimes(1, &TdiVirtualMachine::DebugStepOver);
    EXPECT_EQ(over.Run(), shown);
    ASSERT_EQ(over.stops.size(), 2u);
    EXPECT_EQ(over.stops[0].line, 4);
    EXPECT_TRUE(over.stops[1].line < 5 || over.stops[1].line > 10) << over.stops[1].line;
    EXPECT_EQ(over.stops[1].level, 2);
}

TEST(Debugger, LineStepsStopOnTheNextLineAtTheirDepth)
{
    // StepOverLine from the main block never stops inside Twice.
    Debugged over;
    over.BreakOnLine(8);
    over.policy = Debugged::StepTimes(3, &TdiVirtualMachine::DebugStepOverLine);
    EXPECT_EQ(over.Run(), QStringList({"3"}));
    EXPECT_EQ(over.Lines(), (std::vector<int>{8, 9, 10, 11}));
    EXPECT_FALSE(over.StoppedIn(QStringLiteral("Twice")));

    // TraceIntoLine from the call's line stops on Twice's first line.
    Debugged into;
    into.BreakOnLine(9);
    into.policy = Debugged::StepTimes(1, &TdiVirtualMachine::DebugTraceIntoLine);
    into.Run();
    ASSERT_EQ(into.stops.size(), 2u);
    EXPECT_EQ(into.stops[1].line, 3);
    EXPECT_EQ(into.stops[1].level, 2);

    // StepOverLine goes on to Twice's last line ("end;" returns the result), then to the
    // caller; RunUntilReturn goes to the caller at once.
    Debugged out;
    out.BreakOnLine(4);
    out.policy = Debugged::StepTimes(2, &TdiVirtualMachine::DebugStepOverLine);
    EXPECT_EQ(out.Run(), QStringList({"3"}));
    ASSERT_EQ(out.stops.size(), 3u);
    EXPECT_EQ(out.stops[1].line, 5);
    EXPECT_EQ(out.stops[1].level, 2);
    EXPECT_EQ(out.stops[2].level, 1);
    EXPECT_TRUE(out.stops[2].line == 9 || out.stops[2].line == 10) << out.stops[2].line;

    Debugged back;
    back.BreakOnLine(3);
    back.policy = Debugged::StepTimes(1, &TdiVirtualMachine::DebugRunUntilReturn);
    EXPECT_EQ(back.Run(), QStringList({"3"}));
    ASSERT_EQ(back.stops.size(), 2u);
    EXPECT_EQ(back.stops[1].level, 1);
    EXPECT_TRUE(back.stops[1].line == 9 || back.stops[1].line == 10) << back.stops[1].line;
}

TEST(Debugger, SteppingWhenNotPausedChangesNothingButNotifies)
{
    Debugged d;
    int singles = 0;
    d.host.Scripter->OnSingleDebugHook = [&](TObject *) { ++singles; };
    TdiVirtualMachine &m = d.Machine();
    m.DebugTraceInto();
    m.DebugStepOver();
    m.DebugStepOverLine();
    EXPECT_EQ(singles, 3);
    EXPECT_FALSE(m.Paused());
    EXPECT_FALSE(m.AutoPause());
    EXPECT_EQ(m.DebugExecutionLine(), -1);
}

// --- Breakpoints -----------------------------------------------------------------------------------

TEST(Debugger, BreakpointOnALinePausesThereAndCountsItsPass)
{
    Debugged d;
    int stopsReported = 0;
    d.host.Scripter->OnBreakpointStop = [&](TObject *) { ++stopsReported; };
    TdiVirtualMachine &m = d.Machine();
    ASSERT_TRUE(m.DebugToggleBreakLine(3));
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_EQ(d.stops[0].line, 3);
    EXPECT_TRUE(SameText(d.stops[0].routine, QStringLiteral("Twice")));
    ASSERT_EQ(m.BreakPoints().Count(), 1);
    EXPECT_EQ(m.BreakPoints().Items(0)->PassCount(), 1);
    EXPECT_EQ(stopsReported, 1);

    // Toggled again, the code is as compiled and runs without a pause.
    const pSimplifiedCode first = m.DebugToggleBreakLine(3);
    EXPECT_EQ(m.BreakPoints().Count(), 0);
    EXPECT_NE(first->OpCode, inBreakPoint);
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    EXPECT_EQ(d.stops.size(), 1u);
    // A line without code has nothing to toggle.
    EXPECT_EQ(m.DebugToggleBreakLine(100), nullptr);
    EXPECT_EQ(m.BreakPoints().Count(), 0);
}

TEST(Debugger, BreakpointInsideAGroupTheLoopRunsInOneStep)
{
    // "b * 3" is a pair of pushes and an operator that the loop runs as one step; a break on
    // the operator must still be hit, every pass, and the values stay right.
    Debugged d(QStringLiteral("var i, b;\nbegin\n  b := 0;\n  for i := 1 to 3 do\n    b := b * 3 + 1;\n"
                              "  ShowMessage(b);\nend."));
    TdiVirtualMachine &m = d.Machine();
    const pSimplifiedCode mul = FirstOf(d.Script(), 5, inOperMul);
    ASSERT_TRUE(mul);
    pSimplifiedCode pairStart = d.Script().FirstInstruction();
    while (pairStart && !(pairStart->Next && pairStart->Next->Next == mul))
        pairStart = pairStart->Next;
    ASSERT_TRUE(pairStart);
    const std::uint8_t fused = pairStart->Fused;
    EXPECT_NE(fused, 0);

    EXPECT_FALSE(m.DebugToggleBreakPoint(mul));
    EXPECT_EQ(pairStart->Fused, 0);
    EXPECT_EQ(d.RunCompiled(), QStringList({"13"}));
    EXPECT_EQ(d.stops.size(), 3u);
    EXPECT_EQ(m.BreakPoints().Items(0)->PassCount(), 3);

    EXPECT_TRUE(m.DebugToggleBreakPoint(mul));
    EXPECT_EQ(mul->OpCode, inOperMul);
    EXPECT_EQ(pairStart->Fused, fused);
    EXPECT_EQ(d.RunCompiled(), QStringList({"13"}));
    EXPECT_EQ(d.stops.size(), 3u);
}

TEST(Debugger, BreakpointInsideARoutineOfIntegers)
{
    // Fib computes with integers alone, so its calls go to the integer tier, which runs no
    // instruction one by one: a break inside it takes the tier apart, and is hit at every call
    // that reaches it.
    Debugged d(QStringLiteral("function Fib(n);\nbegin\n  if n < 2 then Result := n\n"
                              "  else Result := Fib(n - 1) + Fib(n - 2);\nend;\n\nbegin\n  ShowMessage(Fib(6));\nend."));
    TdiVirtualMachine &m = d.Machine();
    const pSimplifiedCode sub = FirstOf(d.Script(), 4, inOperSub);
    ASSERT_TRUE(sub);
    std::vector<pSimplifiedCode> calls;
    for (pSimplifiedCode code = d.Script().FirstInstruction(); code; code = code->Next)
        if (code->OpCode == inCall)
            calls.push_back(code);
    ASSERT_EQ(calls.size(), 3u);
    for (const pSimplifiedCode call : calls)
        EXPECT_EQ(call->Fused, TdiVirtualMachine::kIntegerCallGroup);
    EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
    EXPECT_TRUE(d.stops.empty());

    EXPECT_FALSE(m.DebugToggleBreakPoint(sub));
    for (const pSimplifiedCode call : calls)
        EXPECT_NE(call->Fused, TdiVirtualMachine::kIntegerCallGroup);
    EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
    EXPECT_EQ(d.stops.size(), 12u); // the calls with n >= 2
    EXPECT_TRUE(d.StoppedIn(QStringLiteral("Fib")));

    EXPECT_TRUE(m.DebugToggleBreakPoint(sub));
    d.stops.clear();
    EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
    EXPECT_TRUE(d.stops.empty());
}

TEST(Debugger, BreakpointOnTheLaterPartsOfATestOrAChainOfThreeOperators)
{
    // "if i mod 3 = 0" runs as one step from its push to its jump, "b := b + i * 2 - 1" from its
    // first push to its store; a break on a later part (the comparison, the jump, the last
    // operator, the store) must be hit every pass all the same. The part lies so many
    // instructions after the body's first operator, which lies so many after the group's start.
    const struct {
        const char *body;
        TInstruction firstOperator;
        int groupToOperator, operatorToPart;
        TInstruction part;
        const char *shown;
        std::size_t stops;
    } cases[] = {
        {"if i mod 3 = 0 then b := b + i", inOperMod, 2, 2, inOperEqual, "9", 6},
        {"if i mod 3 = 0 then b := b + i", inOperMod, 2, 3, inJumpIfFalse, "9", 6},
        {"b := b + i * 2 - 1", inOperMul, 3, 3, inOperSub, "36", 6},
        {"b := b + i * 2 - 1", inOperMul, 3, 4, inStoreGlobalVar, "36", 6},
    };
    const auto after = [](pSimplifiedCode code, int count) {
        for (; code && count > 0; --count)
            code = code->Next;
        return code;
    };
    for (const auto &c : cases) {
        Debugged d(QStringLiteral("var i, b;\nbegin\n  b := 0;\n  for i := 1 to 6 do\n    %1;\n  ShowMessage(b);\nend.")
                       .arg(QLatin1String(c.body)));
        TdiVirtualMachine &m = d.Machine();
        const pSimplifiedCode op = FirstOf(d.Script(), 5, c.firstOperator);
        ASSERT_TRUE(op) << c.body;
        const pSimplifiedCode member = after(op, c.operatorToPart);
        ASSERT_TRUE(member && member->OpCode == c.part) << c.body;
        pSimplifiedCode groupStart = d.Script().FirstInstruction();
        while (groupStart && after(groupStart, c.groupToOperator) != op)
            groupStart = groupStart->Next;
        ASSERT_TRUE(groupStart) << c.body;
        const std::uint8_t fused = groupStart->Fused;
        EXPECT_NE(fused, 0) << c.body;

        EXPECT_FALSE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(groupStart->Fused, 0) << c.body;
        EXPECT_EQ(d.RunCompiled(), QStringList({QLatin1String(c.shown)})) << c.body;
        EXPECT_EQ(d.stops.size(), c.stops) << c.body;

        EXPECT_TRUE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(groupStart->Fused, fused) << c.body;
        EXPECT_EQ(d.RunCompiled(), QStringList({QLatin1String(c.shown)})) << c.body;
        EXPECT_EQ(d.stops.size(), c.stops) << c.body;
    }
}

TEST(Debugger, BreakpointOnTheReturnAfterAStoredCallResult)
{
    // "result := F(k) + F(k - 1)" as the routine's last statement returns the sum in one step
    // with the routine's end ("Push result; Ret"); a break on the push or on the Ret must be hit
    // by every call all the same, and the step comes back when the break goes.
    const char *const program = "function F(n);\n"                                      // 1
                                "var k; begin\n"                                        // 2
                                "  if n < 2 then result := n\n"                         // 3
                                "  else begin k := n - 1; result := F(k) + F(k - 1) end\n" // 4
                                "end;\n"                                                // 5
                                "begin\n  ShowMessage(F(6));\nend.";                   // 6-8
    for (const bool onRet : {false, true}) {
        Debugged d{QString::fromLatin1(program)};
        TdiVirtualMachine &m = d.Machine();
        pSimplifiedCode output = nullptr, push = nullptr;
        for (pSimplifiedCode code = d.Script().FirstInstruction(); code && code->Next; code = code->Next) {
            if (code->OpCode == inPushOutput && code->Next->OpCode == inOperAdd && !output)
                output = code;
            if (code->Next->OpCode == inRet && !push)
                push = code;
        }
        ASSERT_TRUE(output && push);
        const pSimplifiedCode member = onRet ? push->Next : push;
        const std::uint8_t fused = output->Fused;
        EXPECT_NE(fused, 0);
        EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
        EXPECT_TRUE(d.stops.empty());

        EXPECT_FALSE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(output->Fused, 0);
        EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
        EXPECT_EQ(d.stops.size(), 25u) << onRet; // every call of F

        EXPECT_TRUE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(output->Fused, fused);
        d.stops.clear();
        EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
        EXPECT_TRUE(d.stops.empty());
    }
}

TEST(Debugger, BreakpointOnALentArgumentOrItsCall)
{
    // The lent pushes right before a call go on to the call in one step ("F(k, s)": both pushes
    // and the call); a break on the second push or on the call must be hit by every pass, the
    // pushes still lend their values one by one meanwhile, and the step comes back when the break
    // goes. (F's Prepare fills two slots: the groups are the ones that go to that call's entry.)
    const char *const program = "function F(n, s);\n"                                           // 1
                                "var k; begin\n"                                                // 2
                                "  if n < 2 then result := Length(s) + n\n"                     // 3
                                "  else begin k := n - 1; result := F(k, s) + F(k - 1, s) end\n" // 4
                                "end;\n"                                                        // 5
                                "var t; begin\n  t := 'ab' + 'c';\n  ShowMessage(F(6, t));\nend."; // 6-9
    for (const int part : {1, 2, 3}) { // the second push, the call, the later call
        Debugged d{QString::fromLatin1(program)};
        TdiVirtualMachine &m = d.Machine();
        pSimplifiedCode first = d.Script().FirstInstruction();
        while (first && first->Fused != TdiVirtualMachine::kLentPairCallTwoGroup)
            first = first->Next;
        ASSERT_TRUE(first && first->Next->Next->OpCode == inCall);
        pSimplifiedCode later = first->Next->Next->Next;
        while (later && later->OpCode != inCall)
            later = later->Next;
        ASSERT_TRUE(later);
        const pSimplifiedCode member = part == 1 ? first->Next : part == 2 ? first->Next->Next : later;
        EXPECT_EQ(first->Next->Fused, TdiVirtualMachine::kLentCallTwoGroup);
        EXPECT_EQ(d.RunCompiled(), QStringList({"47"}));
        EXPECT_TRUE(d.stops.empty());

        EXPECT_FALSE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(first->Fused, part == 3 ? TdiVirtualMachine::kLentPairCallTwoGroup : TdiVirtualMachine::kLentArgumentGroup);
        EXPECT_EQ(d.RunCompiled(), QStringList({"47"}));
        EXPECT_EQ(d.stops.size(), 12u) << part; // every call of F that calls on

        EXPECT_TRUE(m.DebugToggleBreakPoint(member));
        if (part == 1) { // a push that held a break is no longer lent (as any lent push)
            EXPECT_EQ(first->Fused, TdiVirtualMachine::kLentArgumentGroup);
            EXPECT_EQ(first->Next->Fused, 0);
        } else {
            EXPECT_EQ(first->Fused, TdiVirtualMachine::kLentPairCallTwoGroup);
            EXPECT_EQ(first->Next->Fused, TdiVirtualMachine::kLentCallTwoGroup);
        }
        d.stops.clear();
        EXPECT_EQ(d.RunCompiled(), QStringList({"47"}));
        EXPECT_TRUE(d.stops.empty());
    }
}

TEST(Debugger, BreakpointOnTheLaterPartsOfALoopOfOneStoredOperatorChain)
{
    // "b := b + i mod 7" runs as one step from its first push to its store, and a counting loop
    // whose body it is runs body and step pass after pass in one step: a break on the chain's
    // outer operator or store, on the step (its constant, its addition) or on the loop's test
    // must be hit every time that part runs all the same.
    enum TPart { OuterOperator, Store, StepConstant, StepAddition, LoopTest };
    const struct {
        TPart part;
        TInstruction op;
        std::size_t stops;
    } cases[] = {{OuterOperator, inOperAdd, 3}, {Store, inStoreGlobalVar, 3}, {StepConstant, inPushInteger, 3},
                 {StepAddition, inOperAdd, 3}, {LoopTest, inJumpIfFalse, 4}};
    for (const auto &c : cases) {
        Debugged d(QStringLiteral("var i, b;\nbegin\n  b := 0;\n  for i := 1 to 3 do\n    b := b + i mod 7;\n"
                                  "  ShowMessage(b);\nend."));
        TdiVirtualMachine &m = d.Machine();
        const pSimplifiedCode mod = FirstOf(d.Script(), 5, inOperMod);
        ASSERT_TRUE(mod);
        // The step (constant, variable, addition, jump to the loop's head) follows the chain's
        // store; the head stores the variable, compares it with the stop and jumps out.
        const pSimplifiedCode add = mod->Next, store = add->Next, step = store->Next, jump = step->Next->Next->Next;
        ASSERT_EQ(store->OpCode, inStoreGlobalVar);
        ASSERT_EQ(jump->OpCode, inJump);
        const pSimplifiedCode parts[] = {add, store, step, step->Next->Next, jump->Target()->Next->Next->Next->Next};
        const pSimplifiedCode member = parts[c.part];
        ASSERT_EQ(member->OpCode, c.op);
        pSimplifiedCode groupStart = d.Script().FirstInstruction();
        while (groupStart && !(groupStart->Next && groupStart->Next->Next && groupStart->Next->Next->Next == mod))
            groupStart = groupStart->Next;
        ASSERT_TRUE(groupStart);
        const std::uint8_t fused = groupStart->Fused;
        EXPECT_NE(fused, 0);

        EXPECT_FALSE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(groupStart->Fused, 0) << c.part;
        EXPECT_EQ(d.RunCompiled(), QStringList({"6"}));
        EXPECT_EQ(d.stops.size(), c.stops) << c.part;

        EXPECT_TRUE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(groupStart->Fused, fused);
        EXPECT_EQ(d.RunCompiled(), QStringList({"6"}));
        EXPECT_EQ(d.stops.size(), c.stops);
    }
}

TEST(Debugger, BreakpointsAndLineStepsInLoopsOfOneIndexedStatement)
{
    // "a[i] := i" and "s := s + a[i]" as the whole body of a counting loop run body and step pass
    // after pass in one step: a break on any later part of the body, on the step or on the loop's
    // test must be hit every time that part runs, and line steps stop on every pass.
    const QString source = QStringLiteral("var i, a, s;\nbegin\n  a := VarArrayCreate([0, 2], 12);\n"
                                          "  for i := 0 to 2 do\n    a[i] := i;\n  s := 0;\n"
                                          "  for i := 0 to 2 do\n    s := s + a[i];\n  ShowMessage(s);\nend.");
    enum TPart { IndexedStore, IndexedPush, Operator, Store, StepConstant, StepAddition, LoopTest };
    const struct {
        int line; // of the body
        TPart part;
        std::size_t stops;
    } cases[] = {{5, IndexedStore, 3}, {5, StepConstant, 3}, {5, StepAddition, 3}, {5, LoopTest, 4},
                 {8, IndexedPush, 3}, {8, Operator, 3},     {8, Store, 3},        {8, StepConstant, 3},
                 {8, StepAddition, 3}, {8, LoopTest, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " part " << c.part);
        Debugged d(source);
        TdiVirtualMachine &m = d.Machine();
        // The body's first push, its last instruction, and after it the step (constant, variable,
        // addition, jump to the loop's head); the head stores the variable, compares it with the
        // stop and jumps out.
        const pSimplifiedCode indexed = FirstOf(d.Script(), c.line, c.line == 5 ? inStoreGlobalIdxVar : inPushGlobalIdxVar);
        ASSERT_TRUE(indexed);
        const pSimplifiedCode last = c.line == 5 ? indexed : indexed->Next->Next;
        const pSimplifiedCode step = last->Next, jump = step->Next->Next->Next;
        ASSERT_EQ(jump->OpCode, inJump);
        pSimplifiedCode groupStart = d.Script().FirstInstruction();
        while (groupStart && !(groupStart->Next && groupStart->Next->Next == indexed))
            groupStart = groupStart->Next;
        ASSERT_TRUE(groupStart);
        const pSimplifiedCode parts[] = {indexed, indexed, indexed->Next, last, step, step->Next->Next,
                                         jump->Target()->Next->Next->Next->Next};
        const pSimplifiedCode member = parts[c.part];
        const std::uint8_t fused = groupStart->Fused;
        EXPECT_NE(fused, 0);

        // The loop no longer runs in one piece (the body alone may still be a group).
        EXPECT_FALSE(m.DebugToggleBreakPoint(member));
        EXPECT_NE(groupStart->Fused, fused);
        EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
        EXPECT_EQ(d.stops.size(), c.stops);

        EXPECT_TRUE(m.DebugToggleBreakPoint(member));
        EXPECT_EQ(groupStart->Fused, fused);
        d.stops.clear();
        EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
        EXPECT_TRUE(d.stops.empty());
    }

    for (const int line : {4, 7}) {
        Debugged d(source);
        d.BreakOnLine(line);
        d.policy = Debugged::StepTimes(7, &TdiVirtualMachine::DebugStepOverLine);
        EXPECT_EQ(d.Run(), QStringList({"3"}));
        const std::vector<int> lines = d.Lines();
        const int body = line + 1;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), body), 3) << line;
    }
}

TEST(Debugger, BreakpointOnTheFirstStatementOfACalledRoutine)
{
    // A call runs its routine's Prepare itself and goes on to the first statement at once; a
    // break there must still be hit on every call (from the main block and from the routine).
    Debugged d(QStringLiteral("function F(n);\nbegin\n  if n < 2 then Result := n else Result := F(n - 1) + F(n - 2);\n"
                              "end;\nbegin\n  ShowMessage(F(6));\nend."));
    TdiVirtualMachine &m = d.Machine();
    pSimplifiedCode call = d.Script().FirstInstruction();
    while (call && call->OpCode != inCall)
        call = call->Next;
    ASSERT_TRUE(call);
    const pSimplifiedCode first = call->Target()->Next;
    ASSERT_TRUE(first);

    EXPECT_FALSE(m.DebugToggleBreakPoint(first));
    EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
    EXPECT_EQ(d.stops.size(), 25u); // every call of F(6)
    EXPECT_EQ(m.BreakPoints().Items(0)->PassCount(), 25);
    for (const Stop &stop : d.stops)
        EXPECT_EQ(stop.line, 3) << "the break is on F's first statement";

    EXPECT_TRUE(m.DebugToggleBreakPoint(first));
    d.stops.clear();
    EXPECT_EQ(d.RunCompiled(), QStringList({"8"}));
    EXPECT_TRUE(d.stops.empty());
}

TEST(Debugger, TwoBreakpointsOnOneInstructionComeOffInEitherOrder)
{
    Debugged d;
    TdiVirtualMachine &m = d.Machine();
    const pSimplifiedCode first = m.InstructionByLine(3);
    ASSERT_TRUE(first);
    const TInstruction op = first->OpCode;
    TdiDirovaBreakPoint *inner = m.BreakPoints().InsertNormalBreak(first);
    d.BreakOnLine(3); // patches the same instruction again
    ASSERT_EQ(m.BreakPoints().Count(), 2);
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    EXPECT_EQ(d.stops.size(), 2u); // each break pauses once

    // The first one placed goes first: the second keeps its break and the original survives.
    EXPECT_TRUE(m.BreakPoints().Delete(inner));
    EXPECT_EQ(first->OpCode, inBreakPoint);
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    EXPECT_EQ(d.stops.size(), 3u);
    EXPECT_EQ(m.BreakPoints().Items(0)->PassCount(), 2);
    d.Script().Breaks().Delete(d.Script().Breaks().Items(0));
    EXPECT_EQ(m.BreakPoints().Count(), 0);
    EXPECT_EQ(first->OpCode, op);
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    EXPECT_EQ(d.stops.size(), 3u);
}

TEST(Debugger, LineBreaksFollowRecompilesAndRunToLineRemovesItself)
{
    Debugged d;
    d.BreakOnLine(10);
    EXPECT_EQ(d.Run(), QStringList({"3"}));
    ASSERT_EQ(d.stops.size(), 1u);

    // A new compile makes new instructions; the break is placed on them.
    d.host.Scripter->SetSourceCode(d.host.Scripter->SourceCode() + QStringLiteral("\n"));
    d.host.Scripter->Compile();
    EXPECT_EQ(d.RunCompiled(), QStringList({"3"}));
    ASSERT_EQ(d.stops.size(), 2u);
    EXPECT_EQ(d.stops[1].line, 10);
    EXPECT_EQ(d.Script().Breaks().Items(0)->BreakList().size(), 1u);

    // Run to line: starts the main block, pauses once, and leaves no break behind.
    d.Script().Breaks().Delete(d.Script().Breaks().Items(0));
    d.stops.clear();
    d.host.Shown.clear();
    d.Machine().DebugRunToLine(4);
    EXPECT_EQ(d.host.Shown, QStringList({"3"}));
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_EQ(d.stops[0].line, 4);
    EXPECT_EQ(d.Script().Breaks().Count(), 0);
    EXPECT_EQ(d.Machine().BreakPoints().Count(), 0);
}

// --- Watches ---------------------------------------------------------------------------------------

TEST(Debugger, WatchesSeeThePausedRoutineAndLeaveItAsItWas)
{
    Debugged d;
    d.BreakOnLine(4); // t is 2, n is 1
    struct Seen {
        QString expression;
        TWatchStatus status;
        Variant value;
    };
    std::vector<Seen> seen;
    bool unchanged = true;
    d.policy = [&](TdiVirtualMachine &m, const Stop &) {
        if (d.stops.size() == 1) {
            // One instruction into the line: the routine has a value pending above its locals.
            m.DebugTraceInto();
            return;
        }
        const pSimplifiedCode next = m.NextInstruction();
        const int top = m.StackTop();
        const int stackBase = m.StackBase();
        const Variant result = m.StackSlot(m.OutputBase());
        const Variant pending = m.StackSlot(top - 1);
        TdiDebugWatch *watch = DebugWatchesOf(m).Add();
        for (const char *expression : {"t", "n + t * 10"}) {
            watch->SetExpression(QString::fromLatin1(expression));
            watch->FullEvaluate();
            seen.push_back({watch->Expression(), watch->WatchStatus(), watch->LastResult()});
        }
        TdiDirovaerWatch *scripterWatch = d.host.Scripter->Watches().Add();
        for (const char *expression : {"n +* )", "t - n"}) {
            scripterWatch->SetExpression(QString::fromLatin1(expression));
            scripterWatch->Evaluate();
            seen.push_back({scripterWatch->Expression(), scripterWatch->WatchStatus(), scripterWatch->LastResult()});
        }
        unchanged = m.NextInstruction() == next && m.StackTop() == top && m.StackBase() == stackBase &&
                    VarEquals(m.StackSlot(m.OutputBase()).IsNull() ? Variant(0) : m.StackSlot(m.OutputBase()),
                              result.IsNull() ? Variant(0) : result) &&
                    VarEquals(m.StackSlot(top - 1), pending) && m.Paused();
        m.SetPaused(false);
    };
    EXPECT_EQ(d.Run(), QStringList({"3"})); // the run goes on with the right values
    EXPECT_TRUE(unchanged);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].status, wsEvaluated);
    EXPECT_EQ(VariantToInteger(seen[0].value), 2);
    EXPECT_EQ(seen[1].status, wsEvaluated);
    EXPECT_EQ(VariantToInteger(seen[1].value), 21);
    EXPECT_EQ(seen[2].status, wsCompileError);
    EXPECT_TRUE(seen[2].value.IsNull());
    EXPECT_EQ(seen[3].status, wsEvaluated);
    EXPECT_EQ(VariantToInteger(seen[3].value), 1);
}

TEST(Debugger, WatchesOfAMachineThatDoesNotRun)
{
    Debugged d;
    TdiDirovaerWatch *scripterWatch = d.host.Scripter->Watches().Add();
    scripterWatch->SetExpression(QStringLiteral("a"));
    scripterWatch->Evaluate();
    EXPECT_EQ(scripterWatch->WatchStatus(), wsProcessNotAvailable);

    TdiDebugWatch *watch = DebugWatchesOf(d.Machine()).Add();
    watch->SetExpression(QStringLiteral("a"));
    watch->CompileAndEvaluate();
    EXPECT_EQ(watch->WatchStatus(), wsCompileError);
    watch->Evaluate();
    EXPECT_EQ(watch->WatchStatus(), wsRuntimeError);
}

// --- Statements run in process ---------------------------------------------------------------------

TEST(Debugger, InProcessExecuteNeedsARunningScript)
{
    Debugged d;
    try {
        d.Machine().InProcessExecute(QStringLiteral("a := 5"));
        FAIL() << "no error";
    } catch (const EdiInternalError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("INTERNAL ERROR\r\nScript is not running for debug"));
    }
}

TEST(Debugger, InterpretRunsInsideTheCallingRoutine)
{
    Debugged d(QStringLiteral("procedure Bump(n);\nvar k;\nbegin\n  k := n;\n  Interpret('k := k * 10 + n');\n"
                              "  ShowMessage(k);\nend;\nbegin\n  Bump(4);\n  ShowMessage('done');\nend."));
    EXPECT_EQ(d.Run(), QStringList({"44", "done"}));
}

// A routine that only reads its text parameter is lent the caller's text (no copy); code run in
// the paused routine may still change the parameter, and the caller's variable keeps its value.
TEST(Debugger, InProcessCodeChangesALentParameterNotTheCallersText)
{
    Debugged d(QStringLiteral("procedure Show(s);\n"   // 1
                              "begin\n"                 // 2
                              "  ShowMessage(s);\n"     // 3
                              "end;\n"                  // 4
                              "procedure Outer;\n"      // 5
                              "var t;\n"                // 6
                              "begin\n"                 // 7
                              "  t := 'ab' + 'c';\n"    // 8
                              "  Show(t);\n"            // 9
                              "  ShowMessage(t);\n"     // 10
                              "end;\n"                  // 11
                              "begin\n"                 // 12
                              "  Outer;\n"              // 13
                              "end."));
    const pSimplifiedCode push = FirstOf(d.Script(), 9, inPushVar);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->Fused, TdiVirtualMachine::kLentCallGroup); // lent, and on to the call at once
    d.BreakOnLine(3);
    bool lent = false;
    d.policy = [&](TdiVirtualMachine &m, const Stop &) {
        lent = m.StackSlot(m.StackBase() - 1).IsLentText();
        m.InProcessExecute(QStringLiteral("s[1] := 'X'"));
        m.SetPaused(false);
    };
    EXPECT_EQ(d.Run(), QStringList({"Xbc", "abc"}));
    EXPECT_TRUE(lent);
}

// A watch's value is a copy of the array it saw: the paused script's later writes (numbers of
// another kind, then a text) leave it alone, and code run in the paused frame writes the
// script's own array.
TEST(Debugger, AWatchedArrayKeepsWhatTheWatchSaw)
{
    Debugged d(QStringLiteral("var a, i;\n"                             // 1
                              "begin\n"                                 // 2
                              "  a := VarArrayCreate([0, 2], 12);\n"    // 3
                              "  a[0] := 1; a[1] := 2; a[2] := 3;\n"    // 4
                              "  a[1] := 2.5;\n"                        // 5
                              "  a[2] := 'x';\n"                        // 6
                              "  ShowMessage(a[0] + a[1]);\n"           // 7
                              "  ShowMessage(a[2]);\n"                  // 8
                              "end."));
    d.BreakOnLine(5);
    Variant seen, element;
    d.policy = [&](TdiVirtualMachine &m, const Stop &) {
        TdiDebugWatch *watch = DebugWatchesOf(m).Add();
        watch->SetExpression(QStringLiteral("a"));
        watch->FullEvaluate();
        seen = watch->LastResult();
        watch->SetExpression(QStringLiteral("a[2]"));
        watch->FullEvaluate();
        element = watch->LastResult();
        m.InProcessExecute(QStringLiteral("a[0] := 10"));
        m.SetPaused(false);
    };
    EXPECT_EQ(d.Run(), QStringList({"12.5", "x"}));
    ASSERT_TRUE(seen.IsArray());
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(VariantToInteger(seen.ArrayItem(i)), i + 1);
    EXPECT_EQ(VariantToInteger(element), 3);
}

// A line break set in a used unit while its code is still only its image is placed when the code
// is made for its first run, and pauses there; the image itself keeps no break.
TEST(Debugger, BreakInAUnitNotYetRunPausesWhenItFirstRuns)
{
    const TEveryUnitAnImage images;
    PascalHost host;
    TdiCustomScripter &scripter = *host.Scripter;
    TdiDirova *lib = scripter.AddScriptOfClass(TdiMRVPascalScript::ScriptClass(),
                                               QStringLiteral("function Twice(n);\n"  // 1
                                                              "var t; begin\n"        // 2
                                                              "  t := n * 2;\n"       // 3
                                                              "  result := t;\n"      // 4
                                                              "end;\n"));
    lib->SetUnitName(QStringLiteral("Lib"));
    scripter.SetSourceCode(QStringLiteral("uses Lib;\nbegin\n  ShowMessage(Twice(4));\nend."));
    scripter.Compile();
    lib->VirtualMachine()->SolveAbsoluteAddressing(); // as a debugger does before the run
    ASSERT_TRUE(lib->CodeInImage());
    const QByteArray image = lib->CodeStream();
    lib->Breaks().Add()->SetLine(3);
    EXPECT_TRUE(lib->CodeInImage());
    std::vector<int> lines;
    scripter.OnDebugHook = [&](TObject *) {
        TdiVirtualMachine &m = *lib->VirtualMachine();
        lines.push_back(m.DebugExecutionLine());
        m.SetPaused(false);
    };
    host.Shown.clear();
    scripter.Execute();
    EXPECT_EQ(host.Shown, QStringList({"8"}));
    EXPECT_EQ(lines, std::vector<int>({3}));
    EXPECT_EQ(lib->Breaks().Items(0)->BreakList().size(), 1u);
    EXPECT_EQ(lib->CodeStream(), image);
}

// --- Stepping never changes what a program does --------------------------------------------------

// What a debugger does at each pause.
enum class StepPolicy { TraceInto, StepOver, TraceIntoLine, StepOverLine, RunUntilReturn, Continue, Mixed };
constexpr StepPolicy kStepPolicies[] = {StepPolicy::TraceInto,      StepPolicy::StepOver, StepPolicy::TraceIntoLine,
                                        StepPolicy::StepOverLine,   StepPolicy::RunUntilReturn,
                                        StepPolicy::Continue,       StepPolicy::Mixed};

const char *PolicyName(StepPolicy policy)
{
    switch (policy) {
    case StepPolicy::TraceInto: return "trace into";
    case StepPolicy::StepOver: return "step over";
    case StepPolicy::TraceIntoLine: return "trace into line";
    case StepPolicy::StepOverLine: return "step over line";
    case StepPolicy::RunUntilReturn: return "run until return";
    case StepPolicy::Continue: return "continue";
    case StepPolicy::Mixed: return "every step in turn";
    }
    return "";
}

// What a run shows: its messages, its result (kind and value) or its error.
struct RunShown {
    QStringList shown;
    QString result;
    QString error;
    bool operator==(const RunShown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const RunShown &r)
{
    return out << r.shown.join(QLatin1Char('|')).toStdString() << " -> " << r.result.toStdString()
               << (r.error.isEmpty() ? "" : " !! ") << r.error.toStdString();
}

// Where the debugging starts: a break on every line, or a pause asked for before the run (the
// code then runs unpatched).
enum class Start { BreakOnEveryLine, PausedBeforeTheRun };

// One dialect's scripter, kept for many programs: runs a source plainly, or with a break on
// every line and the policy's step at every pause.
template <typename TScript>
class SteppedRunner {
public:
    // Pauses beyond which a run goes on without breaks (a long loop stepped instruction by
    // instruction would take long for nothing new).
    static constexpr int kMaxPauses = 4000;

    SteppedRunner()
    {
        m_host.Scripter->OnDebugHook = [this](TObject *) { Pause(); };
    }

    RunShown Run(const QString &source, const StepPolicy *policy, std::vector<Stop> *stops = nullptr,
                 Start start = Start::BreakOnEveryLine)
    {
        ShownTexts() = &m_host.Shown;
        m_host.Shown.clear();
        m_policy = policy;
        m_pauses = 0;
        m_stops = stops;
        RunShown r;
        TdiDirova &script = *m_host.Scripter->CurrentScript();
        try {
            m_host.Scripter->SetSourceCode(source);
            m_host.Scripter->Compile();
            if (policy && start == Start::BreakOnEveryLine) {
                m_host.Scripter->SolveAbsoluteAddressing();
                for (int line = 1, lines = int(source.count(QLatin1Char('\n'))) + 1; line <= lines; ++line)
                    script.Breaks().Add()->SetLine(line);
            }
            if (policy && start == Start::PausedBeforeTheRun)
                m_host.Scripter->SetPaused(true);
            r.result = VariantDebugText(m_host.Scripter->Execute());
        } catch (const Exception &e) {
            r.error = e.Message;
        }
        m_host.Scripter->SetPaused(false);
        RemoveBreaks(script);
        r.shown = m_host.Shown;
        return r;
    }

private:
    static void RemoveBreaks(TdiDirova &script)
    {
        while (script.Breaks().Count() > 0)
            script.Breaks().Delete(script.Breaks().Items(0));
    }

    void Pause()
    {
        TdiVirtualMachine &m = *m_host.Scripter->CurrentMachine();
        if (!m_policy) {
            m.SetPaused(false);
            return;
        }
        if (m_stops) {
            const pSimplifiedCode entry = m.PrepareInstruction();
            m_stops->push_back({entry ? entry->vString : QString(), m.DebugExecutionLine(), m.DebugStackLevel()});
        }
        if (++m_pauses > kMaxPauses) {
            RemoveBreaks(*m_host.Scripter->CurrentScript());
            m.SetPaused(false);
            return;
        }
        StepPolicy policy = *m_policy;
        if (policy == StepPolicy::Mixed)
            policy = kStepPolicies[m_pauses % (std::size(kStepPolicies) - 1)];
        switch (policy) {
        case StepPolicy::TraceInto: m.DebugTraceInto(); break;
        case StepPolicy::StepOver: m.DebugStepOver(); break;
        case StepPolicy::TraceIntoLine: m.DebugTraceIntoLine(); break;
        case StepPolicy::StepOverLine: m.DebugStepOverLine(); break;
        case StepPolicy::RunUntilReturn: m.DebugRunUntilReturn(); break;
        case StepPolicy::Continue:
        case StepPolicy::Mixed: m.SetPaused(false); break;
        }
    }

    TDialectHost<TScript> m_host;
    const StepPolicy *m_policy = nullptr;
    int m_pauses = 0;
    std::vector<Stop> *m_stops = nullptr;
};

// The three dialects' runners; each source is run plainly first, then under every policy.
class SteppedRunners {
public:
    // Failures name the source's label, the dialect and the policy. Every run pauses, and
    // never in the global initialisation (level 0) nor on a line of noPauseLine.
    void ExpectSameUnderEveryPolicy(const std::string &label, gen::Dialect dialect, const QString &source,
                                    const RunShown *expected = nullptr, int noPauseLine = 0)
    {
        const RunShown plain = Run(dialect, source, nullptr);
        if (expected) {
            EXPECT_EQ(plain, *expected) << label;
        }
        for (const auto start : {Start::BreakOnEveryLine, Start::PausedBeforeTheRun}) {
            for (const StepPolicy &policy : kStepPolicies) {
                std::vector<Stop> stops;
                const RunShown stepped = Run(dialect, source, &policy, &stops, start);
                const std::string where = label + ", " + PolicyName(policy) +
                                          (start == Start::BreakOnEveryLine ? ", a break on every line" : ", paused first");
                EXPECT_EQ(stepped, plain) << where << "\n" << source.toStdString();
                EXPECT_FALSE(stops.empty()) << where;
                for (const Stop &stop : stops) {
                    ASSERT_GE(stop.level, 1) << where << ": paused in the global initialisation, line " << stop.line;
                    ASSERT_NE(stop.line, noPauseLine) << where;
                }
            }
        }
    }

private:
    RunShown Run(gen::Dialect dialect, const QString &source, const StepPolicy *policy,
                 std::vector<Stop> *stops = nullptr, Start start = Start::BreakOnEveryLine)
    {
        switch (dialect) {
        case gen::Dialect::Mirovan: return m_mrv.Run(source, policy, stops, start);
        case gen::Dialect::Pascal: return m_pas.Run(source, policy, stops, start);
        case gen::Dialect::Basic: return m_bas.Run(source, policy, stops, start);
        }
        return {};
    }

    SteppedRunner<TdiMRVScript> m_mrv;
    SteppedRunner<TdiMRVPascalScript> m_pas;
    SteppedRunner<TdiBasicScript> m_bas;
};

QString ScriptFixture(const QString &name)
{
    QFile file(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../scripts/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Exit, break and continue out of try parts and out of finally parts, a call whose routine ends
// in a try statement made inside another one, an exception through a finally part: the output
// and the result are the plain run's under every way of stepping.
TEST(SteppingKeepsBehaviour, TryPartsLeftByJumpsInThreeDialects)
{
    SteppedRunners runners;
    const struct {
        gen::Dialect dialect;
        const char *file;
    } fixtures[] = {{gen::Dialect::Mirovan, "mrv/finally_jumps"},
                    {gen::Dialect::Pascal, "pas/finally_jumps"},
                    {gen::Dialect::Basic, "bas/finally_jumps"}};
    for (const auto &f : fixtures) {
        const QString name = QString::fromLatin1(f.file);
        const QString source = ScriptFixture(name + QStringLiteral(".") + name.left(3));
        ASSERT_FALSE(source.isEmpty()) << f.file;
        RunShown expected;
        expected.shown = ScriptFixture(name + QStringLiteral(".out")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        expected.result = QStringLiteral("Null");
        runners.ExpectSameUnderEveryPolicy(f.file, f.dialect, source, &expected);
    }
}

// The generated programs (as scripts/fuzz.sh programs runs them) under every way of stepping.
TEST(SteppingKeepsBehaviour, GeneratedProgramsInThreeDialects)
{
    SteppedRunners runners;
    int valid = 0;
    for (std::uint64_t seed = 1; valid < 120; ++seed) {
        const gen::Program p = gen::Generate(seed);
        if (!gen::Evaluate(p).valid)
            continue;
        ++valid;
        for (const gen::Dialect d : {gen::Dialect::Mirovan, gen::Dialect::Pascal, gen::Dialect::Basic}) {
            if (d == gen::Dialect::Basic && p.usesContinue)
                continue; // Basic has no continue
            runners.ExpectSameUnderEveryPolicy("seed " + std::to_string(seed), d,
                                               QString::fromStdString(gen::Print(p, d)));
        }
    }
}


// A global's initialiser runs in the global initialisation, before the main block: a break on
// its line never pauses there, whatever step is taken afterwards, and a pause asked for before
// the run waits for the main block.
TEST(SteppingKeepsBehaviour, BreakOnAGlobalsInitialiserNeverPausesTheInitialisation)
{
    const struct {
        gen::Dialect dialect;
        const char *source;
    } cases[] = {
        {gen::Dialect::Basic, "Dim g = 7\nDim h = 5\nSub S\n  ShowMessage(g & h)\nEnd Sub\nh = h + 1\nS\n"},
        {gen::Dialect::Pascal,
         "const g = 7;\nvar h;\nprocedure S;\nbegin\n  ShowMessage(IntToStr(g) + IntToStr(h));\nend;\n"
         "begin\n  h := 6;\n  S;\nend."},
        {gen::Dialect::Mirovan,
         "const g = 7;\nvar h;\nvoid S\n{\n  ShowMessage(IntToStr(g) + IntToStr(h));\n}\n{\n  h = 6;\n  S;\n}\n"},
    };
    SteppedRunners runners;
    for (const auto &c : cases) {
        const QString source = QString::fromLatin1(c.source);
        RunShown expected;
        expected.shown = QStringList({"76"});
        expected.result = QStringLiteral("Null");
        // Every line has a break; line 1's only code is the initialiser's.
        runners.ExpectSameUnderEveryPolicy(c.source, c.dialect, source, &expected, 1);
    }

    // Before the run, paused: the initialiser's code runs, then the main block waits.
    TDialectHost<TdiBasicScript> host;
    host.Scripter->SetSourceCode(QString::fromLatin1(cases[0].source));
    host.Scripter->Compile();
    const TSimplifiedCode *code = host.Unit().FirstInstruction();
    while (code && code->OpCode != inPrepare && InstructionRow(code) != 0)
        code = code->Next;
    ASSERT_TRUE(code && code->OpCode != inPrepare) << "line 1's code belongs to the global initialisation";
    std::vector<Stop> stops;
    host.Scripter->OnDebugHook = [&](TObject *) {
        TdiVirtualMachine &m = *host.Scripter->CurrentMachine();
        stops.push_back({QString(), m.DebugExecutionLine(), m.DebugStackLevel()});
        m.DebugTraceInto();
    };
    host.Unit().Breaks().Add()->SetLine(1);
    host.Scripter->SetPaused(true);
    host.Shown.clear();
    EXPECT_EQ(VariantDebugText(host.Scripter->Execute()), QStringLiteral("Null"));
    EXPECT_EQ(host.Shown, QStringList({"76"}));
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front().level, 1);
    EXPECT_EQ(stops.front().line, 6); // h = h + 1
    for (const Stop &stop : stops)
        EXPECT_GE(stop.level, 1) << stop.line;
    EXPECT_FALSE(host.Scripter->Paused());
}

} // namespace
