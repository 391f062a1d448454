// Statement generators: loops, if, case, try, with and the statement words. Each construct
// saves on stContext what it changes and restores it at its end, so constructs nest freely;
// labels and hidden variables are numbered per compile and never repeat within one unit.

#include "Languages.Base.h"

#include "diScripter.h"

#include "System.SysUtils.h"

namespace {

// The number of a for loop's step as the source writes it ("." decimal point, optional exponent).
double StepValue(const QString &text)
{
    // ForControlAfter reads the step through here for its sign and StepAfter for its amount, so
    // both see the same number.
    return text.trimmed().toDouble();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// For loops

void TdiDialectScript::ForBefore(TNoTerminalNode *)
{
    // The enclosing loop's number and kind are saved before they are overwritten; ForAfter pops
    // them in the opposite order. FForCount is never lowered here, so a second loop nested in loop
    // 1 gets 2, and one that follows it gets 3.
    PushStackValue(stContext, FCurrentFor);
    FCurrentFor = ++FForCount;
    PushStackValue(stContext, int(FCurrentLoop));
    FCurrentLoop = lsFor;
}

// Runs once the start and stop expressions are compiled. It emits the head of the loop: keep the
// stop value, store the counter, compare the two and leave when the comparison fails. What
// ForAfter needs to advance the counter is left on stContext as name, index, global flag and step,
// in that order.
void TdiDialectScript::ForControlAfter(TNoTerminalNode *node)
{
    const int n = FCurrentFor;
    TdiVariableInfo *stop = DeclareHidden(Numbered(u"#ForStop", n));
    // The stop value is on top of the machine's stack, so it is stored first and the start value
    // stays beneath it. As this comes before the @ForLoop label, the stop expression is evaluated
    // only once.
    EmitStoreVar(stop, false);
    DefineLabel(Numbered(u"@ForLoop", n));

    const QString name = PopStackString(stIdentifierList);
    TdiVariableInfo *v = FindVariable(name);
    if (!v)
        return; // reported by FindVariable; only a silent compile gets here
    // This store serves every pass: the first time it takes the start value, later the sum that
    // ForAfter leaves on the stack before jumping to @ForLoop.
    EmitVar(v->Global ? inStoreGlobalVar : v->Modifier == moVar ? inStoreVarRef : inStoreVar, v);
    PushStackValue(stContext, v->VarName());
    PushStackValue(stContext, v->VarIndex());
    PushStackValue(stContext, v->Global);
    EmitVar(v->Global ? inPushGlobalVar : inPushVar, v);
    EmitVar(inPushVar, stop);

    bool descending = false;
    const TNoTerminalNode *forNode = node->ParentNode();
    if (node->NoTerminalIndex == FRules.ForDowntoControl) {
        descending = true;
        PushStackValue(stContext, -1.0);
    } else {
        // With a Step node nothing is pushed here, because StepAfter pushes the amount. The sign
        // is read ahead, since the comparison has to be chosen now: a step of -2 gives inOperGE, a
        // step of 2 gives inOperLE.
        const int stepIndex = forNode->Nodes.IndexOf(FRules.Step);
        if (stepIndex < 0)
            PushStackValue(stContext, 1.0);
        else
            descending = StepValue(forNode->Nodes[stepIndex]->InputToken()) < 0;
    }
    Emit(descending ? inOperGE : inOperLE);
    EmitTo(inJumpIfFalse, Numbered(u"@EndFor", n));
}

void TdiDialectScript::StepAfter(TNoTerminalNode *node)
{
    PushStackValue(stContext, StepValue(node->InputToken()));
}

void TdiDialectScript::ForAfter(TNoTerminalNode *)
{
    const int n = FCurrentFor;
    // CONTINUE jumps here rather than to @ForLoop, which expects a new counter value on the stack.
    DefineLabel(Numbered(u"@ForStep", n));
    const double step = PopStackFloat(stContext);
    // A whole step is pushed as an integer, so 2.0 becomes 2; 0.5 differs from its truncated value
    // 0 and is pushed as a double.
    if (step != double(std::int64_t(step)))
        Emit(inPushDouble)->vDouble = step;
    else
        Emit(inPushInteger)->valueInt64 = std::int64_t(step);
    // These pops mirror the pushes in ForControlAfter; changing the order in one place means
    // changing it in the other.
    const bool global = PopStackBoolean(stContext);
    const int index = PopStackInteger(stContext);
    const QString name = PopStackString(stContext);
    TSimplifiedCode *push = Emit(global ? inPushGlobalVar : inPushVar);
    push->vInteger = index;
    push->vString = name;
    Emit(inOperAdd);
    EmitTo(inJump, Numbered(u"@ForLoop", n));
    DefineLabel(Numbered(u"@EndFor", n));
    FCurrentLoop = TLoopStatement(PopStackInteger(stContext));
    FCurrentFor = PopStackInteger(stContext);
}

// ---------------------------------------------------------------------------------------------
// While and repeat loops

void TdiDialectScript::WhileBefore(TNoTerminalNode *)
{
    PushStackValue(stContext, FCurrentWhile);
    // The number is taken before the count rises, so it is one less than the count, unlike in the
    // other constructs; the labels are still distinct.
    FCurrentWhile = FWhileCount++;
    PushStackValue(stContext, int(FCurrentLoop));
    FCurrentLoop = lsWhile;
}

void TdiDialectScript::WhileControlBefore(TNoTerminalNode *)
{
    // The label stands before the condition, so both the jump at the end of the body and CONTINUE
    // evaluate it again.
    DefineLabel(Numbered(u"@WhileLoop", FCurrentWhile));
}

void TdiDialectScript::WhileControlAfter(TNoTerminalNode *)
{
    EmitTo(inJumpIfFalse, Numbered(u"@EndWhile", FCurrentWhile));
}

void TdiDialectScript::WhileAfter(TNoTerminalNode *)
{
    EmitTo(inJump, Numbered(u"@WhileLoop", FCurrentWhile));
    DefineLabel(Numbered(u"@EndWhile", FCurrentWhile));
    FCurrentLoop = TLoopStatement(PopStackInteger(stContext));
    FCurrentWhile = PopStackInteger(stContext);
}

void TdiDialectScript::RepeatBefore(TNoTerminalNode *)
{
    PushStackValue(stContext, FCurrentRepeat);
    FCurrentRepeat = ++FRepeatCount;
    PushStackValue(stContext, int(FCurrentLoop));
    FCurrentLoop = lsRepeat;
    DefineLabel(Numbered(u"@RepeatLoop", FCurrentRepeat));
}

void TdiDialectScript::UntilBefore(TNoTerminalNode *)
{
    // CONTINUE needs a label of its own here: a jump to @RepeatLoop would start the next pass
    // without testing the condition.
    DefineLabel(Numbered(u"@RepeatTest", FCurrentRepeat));
}

void TdiDialectScript::UntilAfter(TNoTerminalNode *)
{
    // A false condition goes back to the body; a true one falls through to @EndRepeat, which is
    // also where BREAK lands.
    EmitTo(inJumpIfFalse, Numbered(u"@RepeatLoop", FCurrentRepeat));
    DefineLabel(Numbered(u"@EndRepeat", FCurrentRepeat));
    FCurrentLoop = TLoopStatement(PopStackInteger(stContext));
    FCurrentRepeat = PopStackInteger(stContext);
}

// ---------------------------------------------------------------------------------------------
// If statements

void TdiDialectScript::IfBefore(TNoTerminalNode *)
{
    PushStackValue(stContext, FCurrentIf);
    FCurrentIf = ++FIfCount;
}

void TdiDialectScript::ThenBefore(TNoTerminalNode *node)
{
    // Three children mean condition, then part and else part. Without an else part, a false
    // condition goes straight to @EndIf.
    const bool hasElse = node->ParentNode()->Nodes.Count() == 3;
    EmitTo(inJumpIfFalse, Numbered(hasElse ? u"@Else" : u"@EndIf", FCurrentIf));
}

void TdiDialectScript::ThenAfter(TNoTerminalNode *node)
{
    // Only an else part has to be jumped over; otherwise @EndIf follows directly.
    if (node->ParentNode()->Nodes.Count() == 3)
        EmitTo(inJump, Numbered(u"@EndIf", FCurrentIf));
}

void TdiDialectScript::ElseBefore(TNoTerminalNode *)
{
    DefineLabel(Numbered(u"@Else", FCurrentIf));
}

void TdiDialectScript::IfAfter(TNoTerminalNode *)
{
    DefineLabel(Numbered(u"@EndIf", FCurrentIf));
    // Brings back the outer number, so that an if nested in a then part does not change the labels
    // the outer one has yet to define.
    FCurrentIf = PopStackInteger(stContext);
}

// ---------------------------------------------------------------------------------------------
// Case statements: the selector is stored once in "#Case" + n; each branch tests it in source
// order and falls to the next branch's label when no test matched.

void TdiDialectScript::CaseBefore(TNoTerminalNode *)
{
    PushStackValue(stContext, FCurrentCase);
    FCurrentCase = ++FCaseCount;
    // A case statement inside a branch replaces the selector's index, while later branches of the
    // outer one still have to test their own selector.
    PushStackValue(stContext, FCaseVarIndex);
}

void TdiDialectScript::CaseExprAfter(TNoTerminalNode *)
{
    TdiVariableInfo *selector = DeclareHidden(Numbered(u"#Case", FCurrentCase));
    FCaseVarIndex = selector->VarIndex();
    EmitStoreVar(selector, false);
}

static QString CaseLabel(int n, const char *part, int b)
{
    return QStringLiteral("@Case%1%2%3").arg(n).arg(QLatin1String(part)).arg(b);
}

void TdiDialectScript::CaseBranchBefore(TNoTerminalNode *)
{
    // A failed last test of the previous branch lands here. In case 1, for example, branch 1 jumps
    // to "@Case1Branch2".
    DefineLabel(CaseLabel(FCurrentCase, "Branch", ++FCaseBranchLevel));
}

void TdiDialectScript::CaseTestAfter(TNoTerminalNode *node)
{
    const TNoTerminalNodes &siblings = *node->OwnerNodes();
    int position = 0;
    while (siblings[position] != node)
        ++position;
    // In a branch with the tests 1 and 2, the first jumps to the Match label on a hit and
    // otherwise falls into the second. The last test works the other way round: it jumps to the
    // next branch on a miss and falls into the match on a hit.
    const bool more = position + 1 < siblings.Count() && siblings[position + 1]->NoTerminalIndex == FRules.CaseTest;
    const int n = FCurrentCase;
    const int b = FCaseBranchLevel;
    const QString name = Numbered(u"#Case", n);
    if (more)
        EmitVarTest(FCaseVarIndex, name, CaseLabel(n, "Match", b), 1);
    else
        EmitVarTest(FCaseVarIndex, name, CaseLabel(n, "Branch", b + 1), 0);
}

void TdiDialectScript::CaseMatchBefore(TNoTerminalNode *)
{
    DefineLabel(CaseLabel(FCurrentCase, "Match", FCaseBranchLevel));
}

void TdiDialectScript::CaseMatchAfter(TNoTerminalNode *node)
{
    // A following branch is nested as the last child of this one. Only then is there further
    // branch code to jump over.
    const TNoTerminalNode *last = LastChild(node->ParentNode());
    if (last && last->NoTerminalIndex == FRules.CaseBranch)
        EmitTo(inJump, Numbered(u"@EndCase", FCurrentCase));
}

void TdiDialectScript::CaseBranchAfter(TNoTerminalNode *)
{
    // As branches nest, the level climbs on the way in and unwinds here, so a case statement
    // inside a match hands the level back unchanged.
    --FCaseBranchLevel;
}

void TdiDialectScript::CaseAfter(TNoTerminalNode *)
{
    DefineLabel(Numbered(u"@EndCase", FCurrentCase));
    FCaseVarIndex = PopStackInteger(stContext);
    FCurrentCase = PopStackInteger(stContext);
}

// ---------------------------------------------------------------------------------------------
// Try statements. The try instruction carries the position of the handler part (vInteger) and
// of the first instruction after the statement (vInteger2); no jump is emitted over the handler
// part, and a jump that leaves the protected part (exit, break, continue) is left to the
// machine, which runs the finally part on the way out.

void TdiDialectScript::TryBefore(TNoTerminalNode *node)
{
    const bool except = node->Nodes.Count() > 1 && node->Nodes[1]->NoTerminalIndex == FRules.Except;
    TSimplifiedCode *code = Emit(except ? inTryExcept : inTryFinally);
    // Pushed twice because TryStatementsAfter and TryUpshotAfter each pop it once to fill in their
    // own position.
    PushPointer(stContext, code);
    PushPointer(stContext, code);
}

void TdiDialectScript::TryStatementsAfter(TNoTerminalNode *)
{
    // CodeLine() is the index of the last instruction: the handler part starts right after it.
    PopPointer<TSimplifiedCode>(stContext)->vInteger = CodeLine() + 1;
}

void TdiDialectScript::TryUpshotAfter(TNoTerminalNode *)
{
    // If the handler part ends at instruction 14, the statement continues at 15.
    PopPointer<TSimplifiedCode>(stContext)->vInteger2 = CodeLine() + 1;
}

// ---------------------------------------------------------------------------------------------
// With statements

void TdiDialectScript::WithObjAfter(TNoTerminalNode *)
{
    DeclareWithObject(QStringLiteral("Object required in \"with\" clause"));
}

// Keeps the object of a with statement in a hidden variable whose class the members inside
// resolve against; objectRequired is the dialect's text for an expression that is no object.
void TdiDialectScript::DeclareWithObject(const QString &objectRequired)
{
    if (!FCurrentClass)
        CompileError(objectRequired, ScanningInputPos());
    else if (FCurrentClass == GenericVariantClass())
        CompileError(QStringLiteral("Undefined class in \"with\" clause. \r\nCast the expression to a known class or "
                                    "use a variable that was declared with a defined class"),
                     ScanningInputPos());
    // A silent compile goes on after the errors above, so the variable is still declared and
    // pushed, which keeps WithAfter's pops in balance.
    TdiVariableInfo *v = DeclareHidden(Numbered(u"#With", ++FCurrentWith));
    ++FWithCount;
    v->DeclaredClass = FCurrentClass;
    EmitStoreVar(v, false);
    PushPointer(stTempVariables, v);
}

void TdiDialectScript::WithAfter(TNoTerminalNode *node)
{
    // Every child but the last is an object that pushed one variable: two objects and a body make
    // three children and two pops.
    for (int i = 0; i < node->Nodes.Count() - 1; ++i)
        PopStackValue(stTempVariables);
}

// ---------------------------------------------------------------------------------------------
// Statement words and the output pushes

void TdiDialectScript::PushOutputAfter(TNoTerminalNode *node)
{
    const int n = node->OwnerNodes() ? node->OwnerNodes()->Count() : 0;
    // Two of the siblings are not counted: five siblings give the indexes 0, 1 and 2.
    for (int i = 0; i < n - 2; ++i)
        Emit(inPushOutput)->vInteger = i;
}

// Returns true when the name was dealt with as a word of the language, false when it was not. The
// comparisons are exact, so the name must arrive in the upper case used here.
bool TdiDialectScript::CompileKeyword(const QString &name, TDataOperation operation)
{
    if (operation == doRead) {
        if (!FKeywordConstants)
            return false;
        for (int code = 0; code < kCoreConstCount; ++code) {
            if (name == QStringView((*FKeywordConstants)[code])) {
                TSimplifiedCode *push = Emit(inPushConst);
                // The instruction carries the position in the table, so the order of the table's
                // entries matters.
                push->vByte = std::uint8_t(code);
                push->vString = name;
                return true;
            }
        }
        return false;
    }
    if (operation != doExec || !FStatementWords)
        return false;
    if (name == QLatin1String("EXIT")) {
        if (CurrentRoutine())
            EmitTo(inJump, EndSubLabel(CurrentRoutine()))->vString = QStringLiteral("EXIT");
        return true;
    }
    const bool isBreak = name == QLatin1String("BREAK");
    if (isBreak || name == QLatin1String("CONTINUE")) {
        // Only the innermost loop counts. In a while loop inside a for loop BREAK goes to
        // @EndWhile; once WhileAfter has restored FCurrentLoop, it goes to @EndFor again.
        switch (FCurrentLoop) {
        case lsFor:
            EmitTo(inJump, Numbered(isBreak ? u"@EndFor" : u"@ForStep", FCurrentFor));
            break;
        case lsWhile:
            EmitTo(inJump, Numbered(isBreak ? u"@EndWhile" : u"@WhileLoop", FCurrentWhile));
            break;
        case lsRepeat:
            EmitTo(inJump, Numbered(isBreak ? u"@EndRepeat" : u"@RepeatTest", FCurrentRepeat));
            break;
        case lsNone:
            CompileError(isBreak ? QStringLiteral("BREAK allowed only inside FOR, WHILE or REPEAT")
                                 : QStringLiteral("CONTINUE allowed only inside FOR, WHILE or REPEAT"),
                         ScanningInputPos());
            break;
        }
        return true;
    }
    if (name == QLatin1String("ABORT")) {
        Emit(inAbort);
        return true;
    }
    // NOTHING is accepted as a statement that emits no code; any other name is left to the caller.
    return name == QLatin1String("NOTHING");
}
