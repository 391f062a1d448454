// Basic statements: the tests of the do loops, elseif, exit, return and with ... end with. The
// loops themselves run the while and repeat generators: a do loop tested at the top is a while
// loop (while labels), one tested at the bottom a repeat loop (repeat labels).

#include "Languages.Basic.h"

#include "diScripter.h"

void TdiBasicScript::TestLoopExprAfter(TNoTerminalNode *node)
{
    // do while c: leave when false; do until c: leave when true.
    const bool isWhile = node->Nodes.Count() && node->Nodes[0]->NoTerminalIndex == brWhile;
    EmitTo(isWhile ? inJumpIfFalse : inJumpIfTrue, Numbered(u"@EndWhile", FCurrentWhile));
}

void TdiBasicScript::LoopTestExprAfter(TNoTerminalNode *node)
{
    // loop while c: repeat when true; loop until c: repeat when false.
    const bool isWhile = node->Nodes.Count() && node->Nodes[0]->NoTerminalIndex == brWhile;
    EmitTo(isWhile ? inJumpIfTrue : inJumpIfFalse, Numbered(u"@RepeatLoop", FCurrentRepeat));
    DefineLabel(Numbered(u"@EndRepeat", FCurrentRepeat));
    FCurrentLoop = TLoopStatement(PopStackInteger(stContext));
    FCurrentRepeat = PopStackInteger(stContext);
}

// An elseif is an if statement in the else position of the one before it.
void TdiBasicScript::ElseIfBefore(TNoTerminalNode *)
{
    DefineLabel(Numbered(u"@Else", FCurrentIf));
    PushStackValue(stContext, FCurrentIf);
    FCurrentIf = ++FIfCount;
}

void TdiBasicScript::ElseIfAfter(TNoTerminalNode *)
{
    DefineLabel(Numbered(u"@EndIf", FCurrentIf));
    FCurrentIf = PopStackInteger(stContext);
}

void TdiBasicScript::JumpToEndSub()
{
    EmitTo(inJump, EndSubLabel(CurrentRoutine()))->vString = QStringLiteral("EXIT");
}

void TdiBasicScript::ExitRoutineAfter(TNoTerminalNode *node)
{
    const TdiRoutineInfo *routine = CurrentRoutine();
    // The main block counts as a function: exit function leaves it, exit sub does not fit.
    const bool fits = routine && routine->IsFunction == (node->NoTerminalIndex == brExitFunction);
    if (!fits) {
        CompileError(QStringLiteral("Invalid EXIT"), ScanningInputPos());
        return;
    }
    JumpToEndSub();
}

void TdiBasicScript::ExitLoopAfter(TNoTerminalNode *node)
{
    // Only the innermost loop counts.
    const bool isFor = node->NoTerminalIndex == brExitFor;
    if (FCurrentLoop == lsFor && isFor)
        EmitTo(inJump, Numbered(u"@EndFor", FCurrentFor));
    else if (FCurrentLoop == lsWhile && !isFor)
        EmitTo(inJump, Numbered(u"@EndWhile", FCurrentWhile));
    else if (FCurrentLoop == lsRepeat && !isFor)
        EmitTo(inJump, Numbered(u"@EndRepeat", FCurrentRepeat));
    else
        CompileError(QStringLiteral("Invalid EXIT"), ScanningInputPos());
}

void TdiBasicScript::ReturnAfter(TNoTerminalNode *node)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine)
        return;
    const bool hasValue = node->Nodes.Count() > 0;
    if (hasValue && !routine->IsFunction) {
        CompileError(QStringLiteral("RETURN statement cannot return a value from SUB"), ScanningInputPos());
        // A silent compile goes on; the value is dropped so the stack stays balanced.
        Emit(inDrop)->vInteger = 1;
    } else if (hasValue) {
        const int position = routine->ResultIndex + routine->ArgCount;
        if (position >= 0 && position < routine->Variables().Count())
            EmitStoreVar(routine->Variables().At(position), false);
    }
    JumpToEndSub();
}

void TdiBasicScript::WithObjAfter(TNoTerminalNode *)
{
    DeclareWithObject(QStringLiteral("Object or variable required in \"with\" clause"));
}

void TdiBasicScript::WithAfter(TNoTerminalNode *)
{
    // A Basic with statement has exactly one object; its other children are statements.
    PopStackValue(stTempVariables);
}
