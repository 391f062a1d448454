// Basic declarations: the global section, routines with their visibility, parameters and
// result variables named after the routine, dim, public and private declarations with initial
// values, constants and library routines.

#include "Languages.Basic.h"

#include "diScripter.h"

#include "System.SysUtils.h"

#include <QVarLengthArray>

namespace {

// The main body is declared as a routine under this name, while its result variable goes by
// kMainResult; ResultName makes that switch.
const QString kMainRoutine = QStringLiteral("___MAIN___");
const QString kMainResult = QStringLiteral("Main");
// Rule index that ExternalAfter requires of the clause's first child before it reads the library
// name, the entry name or the calling convention.
constexpr int kFileNameRule = 8;

// A node without a visibility child counts as not private, so public is the default. The word is
// trimmed and compared without regard to case.
bool IsPrivate(const TNoTerminalNode *node, int visibilityRule)
{
    const int i = node->Nodes.IndexOf(visibilityRule);
    return i >= 0 && SameText(Trim(node->Nodes[i]->InputToken()), QLatin1String("private"));
}

} // namespace

QString TdiBasicScript::ResultName(const TdiRoutineInfo *routine) const
{
    return routine->Name() == kMainRoutine ? kMainResult : routine->Name();
}

// Declares the local variable that carries a function's return value. The -1 gives it no argument
// position, unlike parameters, which count from 0. SubroutineAfter reads ResultIndex to push the
// value, so every function must pass through here before its end is compiled.
void TdiBasicScript::DeclareResult(TdiRoutineInfo *routine)
{
    TdiVariableInfo *result = routine->DeclareVariable(ResultName(routine), ScanningInputPos(), -1, moNone);
    routine->ResultIndex = result->VarIndex();
    if (!routine->ResultTypeDecl().isEmpty()) {
        result->TypeDecl = routine->ResultTypeDecl();
        result->SetTypeFromString(result->TypeDecl);
    }
}

// ---------------------------------------------------------------------------------------------
// The global section: a Basic unit always starts with it, and its size is known at the end.

void TdiBasicScript::ProgramBefore(TNoTerminalNode *node)
{
    // The count of globals is still unknown, so 0 is a placeholder. ProgramAfter patches it
    // through FirstInstruction(), which means nothing may be emitted ahead of this instruction.
    TSimplifiedCode *prepare = AppendInstruction(inGlobalPrepare);
    prepare->vInteger = 0;
    prepare->vDebugInfo = node->InputInitialPos;
}

void TdiBasicScript::ProgramAfter(TNoTerminalNode *)
{
    if (TSimplifiedCode *prepare = FirstInstruction())
        prepare->vInteger = ScriptInfo().Globals().Count();
}

// ---------------------------------------------------------------------------------------------
// Routines

void TdiBasicScript::MainBefore(TNoTerminalNode *node)
{
    // LabelAfter takes the routine's name from the identifier stack. The main body has no
    // identifier of its own there, so its name is pushed by hand first.
    PushStackValue(stIdentifierList, kMainRoutine);
    LabelAfter(node);
    ScriptInfo().MainRoutine = CurrentRoutine();
    if (TdiRoutineInfo *routine = CurrentRoutine(); routine && routine->IsFunction)
        DeclareResult(routine);
}

void TdiBasicScript::MainAfter(TNoTerminalNode *node)
{
    SubroutineAfter(node);
}

// Opens a routine: takes its name from the identifier stack, emits its entry code if it has a
// body, settles any clash with an earlier declaration and makes the new routine the current one.
// Parameters and the result variable follow later, in InputArgsAfter or, for the main body, in
// MainBefore.
void TdiBasicScript::LabelAfter(TNoTerminalNode *node)
{
    const QString name = PopStackString(stIdentifierList);
    const bool isMain = node->NoTerminalIndex == brMain;
    // The <label> sits right inside its <subroutine> or <function> node.
    const TNoTerminalNode *routineNode = isMain ? nullptr : node->ParentNode();
    // An external or forward declaration has no body, so it gets neither label nor inPrepare and
    // is declared with a null entry.
    const bool hasBody = !routineNode || (routineNode->Nodes.IndexOf(brExternal) < 0 &&
                                          routineNode->Nodes.IndexOf(brForward) < 0);
    if (hasBody) {
        DefineLabel(name);
        TSimplifiedCode *prepare = AppendInstruction(inPrepare);
        prepare->vString = name;
        prepare->vDebugInfo = node->InputInitialPos;
    }
    // The isMain test must come first: routineNode is null for the main body.
    const bool isFunction = isMain || routineNode->NoTerminalIndex == brFunction;
    const TdiRoutineVisibility visibility = routineNode && IsPrivate(routineNode, brSubVisibility) ? rvPrivate : rvPublic;
    QString resultType;
    if (routineNode && isFunction) {
        const int typeIndex = routineNode->Nodes.IndexOf(brArgType);
        if (typeIndex >= 0)
            resultType = routineNode->Nodes[typeIndex]->InputToken();
    }
    // This is the inPrepare just appended, not the label. SubroutineAfter later writes the number
    // of locals into the routine's declaration instruction.
    pSimplifiedCode entry = hasBody ? LastInstruction() : nullptr;
    if (isMain && EnterDebugMainRoutine(entry))
        return;

    TdiDirovaInfo &info = ScriptInfo();
    TdiRoutineInfo *existing = info.RoutineByName(name);
    if (existing) {
        if (RefuseRedeclaration(*existing, name, hasBody))
            return;
        // An omitted visibility means public on both sides, so a prototype marked private followed
        // by an implementation without the word is reported here.
        if (existing->Visibility != visibility)
            CompileError(QStringLiteral("Cannot redeclare routine \"%1\" with a different visibility (public/private) "
                                        "than its prototype.")
                             .arg(name),
                         ScanningInputPos());
        // The implementation of a forward prototype: the prototype steps aside under "#".
        existing->SetName(QLatin1Char('#') + existing->Name());
    }
    TdiRoutineInfo *routine = info.DeclareRoutine(name, entry, isFunction);
    SetCurrentRoutine(routine);
    // Null unless an earlier declaration was found. The comparison with the prototype waits until
    // InputArgsAfter has declared the parameters.
    routine->Prototype = existing;
    if (!resultType.isEmpty())
        routine->SetResultTypeDecl(resultType);
    routine->Visibility = visibility;
}

void TdiBasicScript::InputArgsAfter(TNoTerminalNode *node)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine)
        return;
    int argIndex = 0;
    // Children without nodes of their own are skipped and use up no argument position. For "a,
    // ByRef b", a gets position 0 with moNone and b gets position 1 with moVar.
    for (int i = 0; i < node->Nodes.Count(); ++i) {
        const TNoTerminalNode *parameter = node->Nodes[i];
        if (!parameter->Nodes.Count())
            continue;
        const TNoTerminalNode *id = parameter->Nodes[0];
        // The type, when given, is the last child. Without one, this is some other node, and the
        // rule test below leaves the variable untyped.
        const TNoTerminalNode *type = LastChild(parameter);
        const TdiArgumentModifier modifier = parameter->NoTerminalIndex == brByRef ? moVar : moNone;
        TdiVariableInfo *v = routine->DeclareVariable(NameOf(id), id->InputInitialPos, argIndex++, modifier);
        if (type->NoTerminalIndex == brArgType) {
            v->TypeDecl = type->InputToken();
            v->SetTypeFromString(v->TypeDecl);
        }
        // One identifier is dropped per parameter, which keeps the stack balanced for the names
        // around this list.
        PopStackValue(stIdentifierList);
    }
    if (routine->IsFunction)
        DeclareResult(routine);

    // Runs last, when the parameters and the result are already on the routine.
    CheckAgainstPrototype(*routine);
}

void TdiBasicScript::SubroutineAfter(TNoTerminalNode *)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine || !routine->DeclarationInstruction)
        return;
    // The label stands before the push of the result, so a jump to it still returns the function's
    // value and reaches inRet.
    DefineLabel(EndSubLabel(routine));
    if (routine->IsFunction) {
        TSimplifiedCode *push = Emit(inPushVar);
        push->vInteger = routine->ResultIndex;
        push->vString = ResultName(routine);
    }
    // Only now are all locals declared, including hidden ones added while the body was compiled,
    // so the count is filled in at the end.
    routine->DeclarationInstruction->vInteger = routine->LocalVarCount();
    Emit(inRet);
}

void TdiBasicScript::ExternalAfter(TNoTerminalNode *node)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine)
        return;
    if (node->Nodes.Count() && node->Nodes[0]->NoTerminalIndex == kFileNameRule) {
        routine->ExternalDll = DecodeStringLiteral(node->Nodes[0]->InputToken());
        // Defaults for a clause that names only the library: the routine's own name and stdcall.
        // The loop below overrides them where the clause says more.
        routine->ExternalName = routine->Name();
        routine->CallingConvention = ccStdCall;
        static const struct {
            const char *name;
            TdiCallingConvention value;
        } conventions[] = {{"stdcall", ccStdCall}, {"safecall", ccSafeCall}, {"cdecl", ccCDecl},
                           {"pascal", ccPascal}, {"register", ccRegister}};
        for (int i = 1; i < node->Nodes.Count(); ++i) {
            const TNoTerminalNode *child = node->Nodes[i];
            if (child->NoTerminalIndex == brExternalName) {
                routine->ExternalName = DecodeStringLiteral(child->InputToken());
            } else if (child->NoTerminalIndex == brCallingConvention) {
                for (const auto &c : conventions)
                    if (SameText(child->InputToken(), QLatin1String(c.name)))
                        routine->CallingConvention = c.value;
            }
        }
    }
    // Native libraries are never loaded here: this reports the refusal.
    routine->PrepareExternalClass();
    // The rename must follow the default for ExternalName above, which would otherwise pick up the
    // "@" as well.
    routine->SetName(QLatin1Char('@') + routine->Name());
}

// ---------------------------------------------------------------------------------------------
// Variables and constants

void TdiBasicScript::VarDeclAfter(TNoTerminalNode *node)
{
    // Outside any routine the declaration makes globals; inside one it makes locals of that
    // routine.
    const bool global = CurrentRoutine() == nullptr;
    const TdiVariableVisibility visibility = IsPrivate(node, brGlobalVisibility) ? vvPrivate : vvPublic;
    // The first variable of each list with an initial value, and how many the list declares.
    struct Initialised {
        TdiVariableInfo *First;
        int Count;
    };
    QVarLengthArray<Initialised, 4> initialised;
    QVarLengthArray<TdiVariableInfo *, 8> declared;
    int names = 0;
    for (int l = 0; l < node->Nodes.Count(); ++l) {
        const TNoTerminalNode *list = node->Nodes[l];
        if (list->NoTerminalIndex != brVarList)
            continue;
        // Type and initial value belong to one list, so a type applies to every name in its list
        // and to none in the others.
        const int typeIndex = list->Nodes.IndexOf(brArgType);
        const bool hasValue = list->Nodes.IndexOf(brExpression) >= 0;
        const qsizetype first = declared.size();
        for (int i = 0; i < list->Nodes.Count(); ++i) {
            const TNoTerminalNode *id = list->Nodes[i];
            if (id->NoTerminalIndex != brId)
                continue;
            ++names;
            TdiVariableInfo *v = DeclareVariable(NameOf(id), -1, moNone, global, id->InputInitialPos);
            v->Visibility = visibility;
            if (typeIndex >= 0) {
                v->TypeDecl = list->Nodes[typeIndex]->InputToken();
                v->SetTypeFromString(v->TypeDecl);
            }
            declared.append(v);
        }
        if (hasValue && declared.size() > first)
            initialised.append({declared[first], int(declared.size() - first)});
    }
    // Every initial value is on the run-time stack, the last list's on top: the lists take
    // theirs from the last to the first. Within a list the first variable takes the value and
    // the others copy it, so "dim a, b = 5" sets both and leaves the stack balanced.
    for (qsizetype l = initialised.size() - 1; l >= 0; --l) {
        // With lists a, b = 5 and c = 7, the stack holds 5 with 7 on top. c takes 7 first; then a
        // takes 5, is pushed again and stored into b. The variables of a list are adjacent in
        // declared, so b is found at a's position plus 1.
        TdiVariableInfo *first = initialised[l].First;
        const qsizetype at = declared.indexOf(first);
        EmitStoreVar(first, false);
        for (int k = 1; k < initialised[l].Count; ++k) {
            EmitVar(first->Global ? inPushGlobalVar : inPushVar, first);
            EmitStoreVar(declared[at + k], false);
        }
    }
    // Drops one identifier for each name declared, across all the lists.
    for (int i = 0; i < names; ++i)
        PopStackValue(stIdentifierList);
}

// A constant is a variable declared with moConst, and its value is stored by emitted code. The
// store takes the value the constant's expression left on the run-time stack.
void TdiBasicScript::ConstDeclAfter(TNoTerminalNode *node)
{
    if (!node->Nodes.Count())
        return;
    const TNoTerminalNode *name = node->Nodes[0];
    TdiVariableInfo *v =
        DeclareVariable(NameOf(name), -1, moConst, CurrentRoutine() == nullptr, name->InputInitialPos);
    EmitStoreVar(v, true);
    PopStackValue(stIdentifierList);
}
