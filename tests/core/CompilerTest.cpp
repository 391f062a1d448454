// The compiler interface: the compile driver, labels, the compile-time stacks, variables,
// store folding, member binding words, compile errors and source positions.

#include "TinyGrammar.h"

#include "diErrors.h"
#include "diVirtualMachine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test gets a fresh host. Some append instructions to the unit by hand, others compile source
// text through the scripter.
class CompilerTest : public ::testing::Test {
protected:
    TTinyHost host;
    // Must stay below host: members are initialised in the order of declaration, and this
    // reference is taken from it.
    TdiDirova &unit = host.Unit();

    // A routine to declare variables in, as the declaration generators would set it.
    TdiRoutineInfo *BeginRoutine()
    {
        TdiRoutineInfo *routine = unit.ScriptInfo().DeclareRoutine(QStringLiteral("R"), nullptr, false);
        // DeclareVariable is given no routine; it is the current one that receives the variables.
        unit.SetCurrentRoutine(routine);
        return routine;
    }

    // Turns the exception into text, so that a source which compiles by mistake shows as a plain
    // mismatch with "<no error>". Only EdiCompileError is caught; another exception fails the
    // test.
    QString CompileError(const QString &source)
    {
        try {
            host.Scripter->SetSourceCode(source);
            host.Scripter->Compile();
        } catch (const EdiCompileError &e) {
            return e.Message;
        }
        return QStringLiteral("<no error>");
    }
};

TEST_F(CompilerTest, SumLoopPrints55ThroughARegisteredProcedure)
{
    // The loop adds 1 to 10 and ends with i at 11, which gives 55.
    host.Run(QStringLiteral("s:=0; i:=1; while i<=10 do begin s:=s+i; i:=i+1 end; Print(s)"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("55")});
    EXPECT_TRUE(unit.Compiled());
    EXPECT_TRUE(unit.ExpandedDebugInfo());
}

TEST_F(CompilerTest, LabelsPatchForwardAndBackwardReferences)
{
    // Positions count from 0: inPrepare 0, the first inJump 1, inPushInteger 2, inRet 3, the
    // second inJump 4. ReferenceLabel ties the label to the last instruction, so it has to follow
    // its jump directly.
    unit.AppendInstruction(inPrepare);
    unit.AppendInstruction(inJump);
    EXPECT_EQ(unit.ReferenceLabel(QStringLiteral("@L")), 0); // not yet defined
    // Kept because the jump is patched in place later, when the label is defined.
    TSimplifiedCode *forward = unit.LastInstruction();
    unit.AppendInstruction(inPushInteger);
    unit.DefineLabel(QStringLiteral("@l")); // names ignore ASCII case
    unit.AppendInstruction(inRet);
    unit.AppendInstruction(inJump);
    EXPECT_EQ(unit.ReferenceLabel(QStringLiteral("@L")), 3);
    // Both jump to the first instruction appended after the definition (position 3).
    EXPECT_EQ(forward->vInteger, 3);
    EXPECT_EQ(unit.LastInstruction()->vInteger, 3);

    // A label defined after the last instruction targets the instruction count.
    unit.AppendInstruction(inJump);
    unit.ReferenceLabel(QStringLiteral("@End"));
    unit.DefineLabel(QStringLiteral("@End"));
    // Six instructions stand at positions 0 to 5, so the target is 6, one past the last.
    EXPECT_EQ(unit.LastInstruction()->vInteger, unit.InstructionCount());
}

// Enough labels to regrow the index several times and fill several chunks of label records:
// every forward reference is patched by its own label, found again in another case.
TEST_F(CompilerTest, ManyLabelsKeepTheirOwnReferences)
{
    constexpr int kLabels = 5000;
    unit.AppendInstruction(inPrepare);
    std::vector<TSimplifiedCode *> jumps;
    for (int n = 0; n < kLabels; ++n) {
        unit.AppendInstruction(inJump);
        EXPECT_EQ(unit.ReferenceLabel(QStringLiteral("@Label%1").arg(n)), 0);
        jumps.push_back(unit.LastInstruction());
    }
    // Defined in the reverse order of the references, with one inRet after each so that no two
    // labels share a target. Label 4999 gets 5001, for inPrepare and the 5000 jumps; label 0 gets
    // 10000.
    for (int n = kLabels - 1; n >= 0; --n) {
        unit.DefineLabel(QStringLiteral("@LABEL%1").arg(n));
        unit.AppendInstruction(inRet);
    }
    for (int n = 0; n < kLabels; ++n) {
        // Label n was defined when 2 * kLabels - n instructions existed.
        ASSERT_EQ(jumps[std::size_t(n)]->vInteger, 2 * kLabels - n) << n;
    }
    // With the definition already known, the reference resolves at once, under a third spelling of
    // the name.
    unit.AppendInstruction(inJump);
    EXPECT_EQ(unit.ReferenceLabel(QStringLiteral("@label0")), 2 * kLabels);
}

TEST_F(CompilerTest, DetachAndAttachMoveTheLastInstruction)
{
    unit.AppendInstruction(inPrepare);
    unit.AppendInstruction(inWithObject);
    // CodeLine is the position of the last instruction, so it falls from 1 to 0 when only
    // inPrepare is left.
    TSimplifiedCode *moved = unit.DetachLastInstruction();
    EXPECT_EQ(unit.CodeLine(), 0);
    unit.AppendInstruction(inSaveStackValue);
    // The detached instruction goes to the end, behind code appended after it was made: inPrepare,
    // inSaveStackValue, inWithObject.
    unit.AttachInstruction(moved);
    EXPECT_EQ(unit.CodeLine(), 2);
    EXPECT_EQ(unit.FirstInstruction()->Next->OpCode, inSaveStackValue);
    EXPECT_EQ(unit.LastInstruction(), moved);
    // A walk over the code stops at a null Next, so the moved instruction must not keep an old
    // link.
    EXPECT_EQ(moved->Next, nullptr);
}

TEST_F(CompilerTest, StacksKeepDepthsAboveMarksAndRefuseEmptyPops)
{
    unit.PushStackMark(stPendingOperators);
    unit.PushStackValue(stPendingOperators, QStringLiteral("+"));
    unit.PushStackValue(stPendingOperators, 7);
    // The mark has index -1 and the values above it count from 0, so "+" is 0 and 7 is 1.
    EXPECT_EQ(unit.StackTop(stPendingOperators)->Index, 1);
    EXPECT_EQ(unit.StackTop(stPendingOperators)->Previous->Index, 0);
    EXPECT_EQ(unit.StackTop(stPendingOperators)->Previous->Previous->Index, -1);
    // Each stack is separate: the pushes above leave stContext untouched.
    EXPECT_TRUE(unit.StackEmpty(stContext));
    EXPECT_EQ(unit.PopStackInteger(stPendingOperators), 7);
    EXPECT_EQ(unit.PopStackString(stPendingOperators), QStringLiteral("+"));
    // With both values gone the mark is on top and reads as null, yet the stack is not empty. One
    // more pop takes the mark, and only the pop after that fails.
    EXPECT_TRUE(unit.PeekStackIsNull(stPendingOperators));
    unit.PopStackValue(stPendingOperators);
    try {
        unit.PopStackValue(stPendingOperators);
        FAIL() << "popped an empty stack";
    } catch (const EdiDirovaerRuntime &e) {
        EXPECT_EQ(e.OriginalMessage, QStringLiteral("File library Main: Empty stack when trying to pop element stPendingOperators"));
    }
}

// One row per foldable push: what the store becomes, for a plain local and a var parameter.
TEST_F(CompilerTest, StoresFoldThePrecedingPush)
{
    struct Row {
        TInstruction push;
        TInstruction plain;
        TInstruction byRef;
    };
    // The last row is the counterexample: inOperAdd is no push, so its store stays an instruction
    // of its own.
    const Row rows[] = {
        {inPushInteger, inStoreVarInteger, inStoreVarRefInteger},
        {inPushDouble, inStoreVarDouble, inStoreVarRefDouble},
        {inPushString, inStoreVarString, inStoreVarRefString},
        {inPushConst, inStoreVarConst, inStoreVarRefConst},
        {inPushVar, inCopyVar, inCopyVarRef},
        {inOperAdd, inStoreVar, inStoreVarRef},
    };
    TdiRoutineInfo *routine = BeginRoutine();
    // Argument index 0 with moVar makes p a parameter passed by reference; -1 marks src and dst as
    // locals. Only p counts as an argument.
    TdiVariableInfo *param = unit.DeclareVariable(QStringLiteral("p"), 0, moVar, false, 5);
    TdiVariableInfo *src = unit.DeclareVariable(QStringLiteral("src"), -1, moNone, false, 5);
    TdiVariableInfo *dst = unit.DeclareVariable(QStringLiteral("dst"), -1, moNone, false, 5);
    ASSERT_EQ(routine->ArgCount, 1);
    for (const Row &row : rows) {
        for (TdiVariableInfo *target : {dst, param}) {
            TSimplifiedCode *push = unit.AppendInstruction(row.push);
            // The fold carries the push's operands over into the store, so they are set before
            // EmitStoreVar.
            push->vString = row.push == inPushVar ? src->VarName() : row.push == inPushString ? QStringLiteral("abc") : QString();
            push->vInteger = row.push == inPushVar ? src->VarIndex() : 0;
            // Counted after the push. A folded store takes the push's place and leaves the count
            // as it was; an unfolded one adds 1.
            const int before = unit.InstructionCount();
            unit.EmitStoreVar(target, false);
            TSimplifiedCode *store = unit.LastInstruction();
            const TInstruction expected = target == param ? row.byRef : row.plain;
            EXPECT_EQ(store->OpCode, expected) << InstructionName(row.push).toStdString();
            const bool folded = row.push != inOperAdd;
            EXPECT_EQ(unit.InstructionCount(), folded ? before : before + 1);
            if (row.push == inPushVar) {
                EXPECT_EQ(store->vInteger, src->VarIndex());
                EXPECT_EQ(store->vInteger2, target->VarIndex());
                // Both names share one string, and vInteger3 is the length of the first: "srcdst"
                // with 3 splits into "src" and "dst".
                EXPECT_EQ(store->vString, QStringLiteral("src") + target->VarName());
                EXPECT_EQ(store->vInteger3, 3);
            } else if (row.push == inPushString) {
                // The same packing with the literal in front: "abcdst" or "abcp", cut after 3
                // characters.
                EXPECT_EQ(store->vString, QStringLiteral("abc") + target->VarName());
                EXPECT_EQ(store->vInteger3, 3);
            } else {
                EXPECT_EQ(store->vInteger, target->VarIndex());
            }
        }
    }
}

TEST_F(CompilerTest, GlobalStoresNeverFold)
{
    BeginRoutine();
    TdiVariableInfo *g = unit.DeclareVariable(QStringLiteral("g"), -1, moNone, true);
    // This push does fold before a store to a local, as the test above shows, so it is the global
    // target that keeps the two instructions apart.
    unit.AppendInstruction(inPushInteger);
    unit.EmitStoreVar(g, false);
    EXPECT_EQ(unit.FirstInstruction()->OpCode, inPushInteger);
    EXPECT_EQ(unit.LastInstruction()->OpCode, inStoreGlobalVar);
    EXPECT_EQ(unit.LastInstruction()->vString, QStringLiteral("g"));
}

TEST_F(CompilerTest, CaseTestsReferenceTheirLabel)
{
    unit.AppendInstruction(inPrepare);
    // Emits the test and references its label in one call; no ReferenceLabel is needed.
    unit.EmitVarTest(2, QStringLiteral("x"), QStringLiteral("@Case"), 1);
    TSimplifiedCode *test = unit.LastInstruction();
    unit.DefineLabel(QStringLiteral("@Case"));
    EXPECT_EQ(test->OpCode, inVarTest);
    EXPECT_EQ(test->vInteger, 2);
    // The two values of 2 differ in meaning. vInteger is the variable index passed in; vInteger2
    // is the jump target, 2 because inPrepare and the test stand before the label. A plain jump
    // keeps its target in vInteger instead.
    EXPECT_EQ(test->vInteger2, 2);
    EXPECT_EQ(test->vByte, 1);
    EXPECT_EQ(test->vString, QStringLiteral("x"));
}

TEST_F(CompilerTest, BindingWordsEncodeKindMemberAndClass)
{
    TSimplifiedCode *code = unit.AppendInstruction(inCallProc);
    TdiMethod *add = host.WidgetClass->MethodByName(u"Add");
    unit.BindMethod(add, code);
    // The low two bits hold the kind, 3 for a method; the member index starts at bit 2 and the
    // class index at bit 17. Method 1 of class 2 would give 3 + 4 + 262144 = 262151. A member
    // index above 32767 would run into the class bits.
    EXPECT_EQ(code->vSave2, 3 + 4 * add->Index() + (std::int64_t(host.WidgetClass->Index()) << 17));
    EXPECT_EQ(code->vString2, QStringLiteral("TTestWidget"));
    // Binds the same instruction again: nothing of the method's word may remain.
    unit.BindPropertySetter(nullptr, code);
    EXPECT_EQ(code->vSave2, 2); // bare kind: bound by name at run time
}

// Compile errors name the unit and give the row and the column one to the right of the
// construct's first character.
TEST_F(CompilerTest, CompileErrorsCarryUnitAndPosition)
{
    struct Row {
        const char *source;
        bool optionExplicit;
        const char *message;
    };
    // In the second row the repeated name stands at column 5 and is reported as 6. For the syntax
    // error, column 6 is where the second := begins.
    const Row rows[] = {
        {"q := 1", true, "Unit Main: Undeclared variable 'q'.\r\nSource position: 1,2"},
        {"var a;\nvar a; a := 1", false, "Unit Main: Redeclaration of identifier 'a'.\r\nSource position: 2,6"},
        {"s := 1;\nFoo(s)", false, "Unit Main: Unknown method ou subroutine: 'Foo'.\r\nSource position: 2,2"},
        {"s := := 1", false, "Unit Main: Syntax error.\r\nSource position: 1,6"},
    };
    for (const Row &row : rows) {
        // Set for every row, because the host is shared and the value of the row before would
        // stay.
        host.Scripter->OptionExplicit = row.optionExplicit;
        EXPECT_EQ(CompileError(QString::fromLatin1(row.source)), QString::fromLatin1(row.message)) << row.source;
        EXPECT_FALSE(unit.Compiled());
    }
}

TEST_F(CompilerTest, UnnamedUnitsReportWithoutPrefix)
{
    // The prefix is built from the unit's name; without one the word "Unit" and the colon go too.
    unit.SetUnitName(QString());
    host.Scripter->OptionExplicit = true;
    EXPECT_EQ(CompileError(QStringLiteral("q := 1")), QStringLiteral("Undeclared variable 'q'.\r\nSource position: 1,2"));
}

TEST_F(CompilerTest, UndeclaredNamesBecomeLocalsUnlessExplicit)
{
    host.Run(QStringLiteral("x := 4; Print(x)"));
    const TdiVariableInfo *x = unit.ScriptInfo().MainRoutine->VariableByName(u"x");
    ASSERT_NE(x, nullptr);
    // An argument would have an index from 0 up.
    EXPECT_EQ(x->ArgIndex, -1);
    EXPECT_FALSE(x->Global);

    // A silent compile declares them even under OptionExplicit, and reports nothing.
    host.Scripter->OptionExplicit = true;
    // Holds three things an ordinary compile reports here: the undeclared y, the unknown Nope and
    // the syntax error at the second :=.
    host.Scripter->SetSourceCode(QStringLiteral("y := 1; Nope(y); s := := 2"));
    EXPECT_NO_THROW(host.Scripter->SilentCompile());
    EXPECT_FALSE(unit.Compiled());
    // The silent compile has a flag of its own and leaves no code behind, so its outcome cannot
    // pass for a unit ready to run.
    EXPECT_TRUE(unit.SilentCompiled());
    EXPECT_TRUE(unit.CodeStream().isEmpty());
}

TEST_F(CompilerTest, DeclaredVariablesWorkUnderOptionExplicit)
{
    host.Scripter->OptionExplicit = true;
    // Inc gets a reference through @n, so it changes n itself and Print shows 3, not 2.
    host.Run(QStringLiteral("var n; n := 2; Inc(@n); Print(n)"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("3")});
}

TEST_F(CompilerTest, ExpandedPositionsPackLineAndColumn)
{
    host.Scripter->SetSourceCode(QStringLiteral("a := 1;\n  Print(a)"));
    host.Scripter->Compile();
    // The call of Print starts at line 2, column 3.
    const TSimplifiedCode *call = nullptr;
    // Keeps the last call found; Print is the only one in this source.
    for (const TSimplifiedCode *code = unit.FirstInstruction(); code; code = code->Next) {
        if (code->OpCode == inCallProc)
            call = code;
    }
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(InstructionRow(call), 1); // 0-based readers
    EXPECT_EQ(InstructionCol(call), 2);
}

// A unit set from one text keeps the lines the text splits into, whatever ends them, and
// parses them each followed by a line feed.
TEST_F(CompilerTest, ASourceTextBecomesLinesAndTheParsedInput)
{
    struct Row {
        QString text;
        QStringList lines;
    };
    // A line end at the close of the text ends the last line and adds none, but a second one makes
    // an empty line, as in the fourth row. A lone carriage return splits as well.
    const Row rows[] = {
        {QStringLiteral("a := 1;\nPrint(a)\n"), {QStringLiteral("a := 1;"), QStringLiteral("Print(a)")}},
        {QStringLiteral("a := 1;\nPrint(a)"), {QStringLiteral("a := 1;"), QStringLiteral("Print(a)")}},
        {QStringLiteral("a := 1;\r\nPrint(a)\r\n"), {QStringLiteral("a := 1;"), QStringLiteral("Print(a)")}},
        {QStringLiteral("a := 1;\rPrint(a)\n\n"), {QStringLiteral("a := 1;"), QStringLiteral("Print(a)"), QString()}},
        {QString(), {}},
    };
    for (const Row &row : rows) {
        unit.SetSourceText(row.text);
        QStringList lines;
        for (int i = 0; i < unit.SourceCode().Count(); ++i)
            lines << unit.SourceCode().Get(i);
        EXPECT_EQ(lines, row.lines) << row.text.toStdString();
        // A text without a final line end gains one in the input. The empty text needs its own
        // case, because joining no lines and adding a line feed would give one line feed, not an
        // empty input.
        EXPECT_EQ(unit.Parser().Input(), row.lines.isEmpty() ? QString() : row.lines.join(u'\n') + u'\n')
            << row.text.toStdString();
    }
    // Positions count in the parsed input: the call on the second line of a CRLF text.
    host.Run(QStringLiteral("a := 1;\r\n  Print(a)\r\n"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("1")});
    const TSimplifiedCode *call = nullptr;
    for (const TSimplifiedCode *code = unit.FirstInstruction(); code; code = code->Next) {
        if (code->OpCode == inCallProc)
            call = code;
    }
    ASSERT_NE(call, nullptr);
    // The same row and column as for the text with plain line feeds above: the carriage return
    // does not count.
    EXPECT_EQ(InstructionRow(call), 1);
    EXPECT_EQ(InstructionCol(call), 2);
}

TEST_F(CompilerTest, ChangingTheSourceClearsTheCompiledCode)
{
    host.Run(QStringLiteral("Print(1)"));
    ASSERT_TRUE(unit.Compiled());
    host.Scripter->SetSourceCode(QStringLiteral("Print(2)"));
    EXPECT_FALSE(unit.Compiled());
    EXPECT_EQ(unit.FirstInstruction(), nullptr);
    // -1 stands for no instruction, since 0 is the position of the first.
    EXPECT_EQ(unit.CodeLine(), -1);
    // Called without Compile, so Execute has to compile the new source itself; stale code would
    // print 1 again.
    host.Scripter->Execute();
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

} // namespace
