// Declaration generators: the layout of a unit (global section, the jump over the routines,
// routine entries and exits, the main routine), parameters, variables, constants, used units
// and forward and external declarations.

#include "Languages.Base.h"

#include "diErrors.h"
#include "diLibrary.h"
#include "diScripter.h"

#include "System.SysUtils.h"

namespace {

// Both the label that the jump over the routines aims at and the name the main block is declared
// under. SubroutineBefore and MainBefore must use the same text, or the jump has no target.
const QString kMainRoutine = QStringLiteral("___MAIN___");
const QString kResult = QStringLiteral("Result");

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction helpers and shared state

TdiDialectScript::TdiDialectScript(TdiDirovas *collection) : TdiDirova(collection) {}

TdiDialectScript::~TdiDialectScript() = default;

// Installs the grammar and turns the rule names the generators test into indexes once, so that
// walking the tree compares integers instead of strings. It has to run before BindGenerators,
// whose table addresses the rules of the installed grammar by index.
void TdiDialectScript::LoadGrammar(const diparser::BuiltGrammar &grammar)
{
    Parser().SetBuiltGrammar(grammar);
    const TNoTerminals &rules = Parser().NoTerminals();
    auto ruleOf = [&rules](const char *name) { return rules.IndexOf(QLatin1String(name)); };
    FRules.Main = ruleOf("main");
    FRules.ConstDecl = ruleOf("constdecl");
    FRules.VarDecl = ruleOf("vardecl");
    FRules.VarList = ruleOf("varlist");
    FRules.VarType = ruleOf("vartype");
    FRules.ArrayDecl = ruleOf("arraydecl");
    FRules.Id = ruleOf("id");
    FRules.External = ruleOf("external");
    FRules.Forward = ruleOf("forward");
    FRules.Function = ruleOf("function");
    FRules.ByRef = ruleOf("byref");
    FRules.ByVal = ruleOf("byval");
    FRules.CallingConvention = ruleOf("callingConvention");
    FRules.Except = ruleOf("except");
    FRules.ForDowntoControl = ruleOf("for_downto_control");
    FRules.Step = ruleOf("step");
    FRules.CaseTest = ruleOf("case_test");
    FRules.CaseBranch = ruleOf("case_branch");
    FRules.ArgList = ruleOf("arg_list");
    FRules.Expression = ruleOf("expression");
    // The main block's statements are scanned as the check takes them: the main routine's
    // generators read the node's start only, a block has none, and a statement's generators
    // read nothing outside the statement.
    for (const int rule : {FRules.Main, ruleOf("block")})
        if (rule >= 0)
            Parser().NoTerminals().GetItem(rule)->ScannedAsTaken = true;
}

void TdiDialectScript::BindGenerators(const TRuleBinding *table, int count)
{
    // The handler refers to the generator in the table (static data), so that it is two
    // pointers, which a std::function keeps in place instead of on the heap.
    auto handler = [this](const TDialectGenerator &g) -> TNodeScanProc {
        // An empty table entry yields an empty function, so a rule may have a generator before its
        // children, after them, both or neither.
        if (!g)
            return {};
        // The parameter is a reference, so this is the address of the table's own entry. The table
        // must therefore outlive the parser's use of the handlers; one built on the caller's stack
        // would leave them dangling.
        const TDialectGenerator *generator = &g;
        return [this, generator](TNoTerminalNode *node) { (this->**generator)(node); };
    };
    for (int i = 0; i < count; ++i)
        Parser().NoTerminals().GetItem(table[i].Rule)->AssignNodeScanningEvents(handler(table[i].Before),
                                                                               handler(table[i].After));
}

void TdiDialectScript::Clear()
{
    TdiDirova::Clear();
    ResetCounters();
}

// Puts the per-compile state back to its start: the statement counters, the loop kind, the mark
// that the jump over the routines was emitted, and the argument push lists.
void TdiDialectScript::ResetCounters()
{
    for (int *counter : {&FForCount, &FCurrentFor, &FWhileCount, &FCurrentWhile, &FRepeatCount, &FCurrentRepeat,
                         &FIfCount, &FCurrentIf, &FCaseCount, &FCurrentCase, &FWithCount, &FCurrentWith,
                         &FOperatorCount, &FCurrentOperator, &FCaseVarIndex, &FCaseBranchLevel})
        *counter = FCounterInit;
    FCurrentLoop = lsNone;
    FThereIsAnySubrot = false;
    // Lists an earlier compile left unreleased (an error stopped it) are of no use now.
    FPushVarList = nullptr;
    FLastPushVarList = nullptr;
    // This destroys the lists, which is why the two raw pointers into them are set to null first.
    FPushVarListObjects.clear();
}

// Appends an instruction stamped with the current scanning position. Instructions that belong to
// the start of a node, such as inPrepare, go through AppendInstruction and set their position
// themselves.
TSimplifiedCode *TdiDialectScript::Emit(TInstruction opCode)
{
    TSimplifiedCode *code = AppendInstruction(opCode);
    code->vDebugInfo = ScanningInputPos();
    return code;
}

// The label may still be undefined here: the jump to the main routine is emitted at the first
// routine, long before LabelAfter defines its target.
TSimplifiedCode *TdiDialectScript::EmitTo(TInstruction opCode, const QString &label)
{
    TSimplifiedCode *code = Emit(opCode);
    code->vInteger = ReferenceLabel(label);
    return code;
}

TSimplifiedCode *TdiDialectScript::EmitVar(TInstruction opCode, const TdiVariableInfo *variable)
{
    TSimplifiedCode *code = Emit(opCode);
    code->vInteger = variable->VarIndex();
    code->vString = variable->VarName();
    return code;
}

// Declares a variable the generators need for themselves. The argument index -1 makes it a local
// rather than a parameter, and since it lives in the current routine, a call in the global section
// raises an internal error.
TdiVariableInfo *TdiDialectScript::DeclareHidden(const QString &name)
{
    if (!CurrentRoutine())
        RaiseInternalError(QStringLiteral("No routine to hold the hidden variable %1").arg(name));
    return CurrentRoutine()->DeclareVariable(name, ScanningInputPos(), -1, moNone);
}

int TdiDialectScript::RoutineIndex(const TdiRoutineInfo *routine) const
{
    return ScriptInfo().Routines().PositionOf(routine);
}

// The routine's position in the unit keeps the labels of different routines apart. SubroutineAfter
// defines the label ahead of the code that pushes Result, so a jump to it still returns the
// function's value.
QString TdiDialectScript::EndSubLabel(const TdiRoutineInfo *routine) const
{
    return Numbered(u"@EndSub", RoutineIndex(routine));
}

// Stores the bare address as an integer in a Variant. Ownership stays where it was, and the reader
// has to cast back to the same type, as nothing on the stack records it.
void TdiDialectScript::PushPointer(TStackType stack, const void *p)
{
    PushStackValue(stack, Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(p))));
}

bool TdiDialectScript::IsChildOfRule(const TNoTerminalNode *node, int rule)
{
    const TNoTerminalNode *parent = node ? node->ParentNode() : nullptr;
    return parent && parent->NoTerminalIndex == rule;
}

TNoTerminalNode *TdiDialectScript::LastChild(const TNoTerminalNode *node)
{
    return node->Nodes.Count() ? node->Nodes.GetItem(node->Nodes.Count() - 1) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Names and the global section

void TdiDialectScript::IdAfter(TNoTerminalNode *node)
{
    // Each scanned identifier leaves its name here for a later generator: LabelAfter, LoadUnits
    // and CompileElement take it as their name, while the declaration generators read names from
    // the tree and pop to keep the stack level.
    PushStackValue(stIdentifierList, NameOf(node));
}

void TdiDialectScript::GlobalDeclBefore(TNoTerminalNode *node)
{
    // Runs before the declarations are scanned, so no variable exists yet and the number of global
    // names has to be counted from the tree. "const A = 1; var B, C: Integer" gives 1 + 2 = 3.
    TSimplifiedCode *prepare = AppendInstruction(inGlobalPrepare);
    prepare->vDebugInfo = node->InputInitialPos;
    int names = 0;
    for (int i = 0; i < node->Nodes.Count(); ++i) {
        const TNoTerminalNode *section = node->Nodes[i];
        if (section->NoTerminalIndex == FRules.ConstDecl) {
            names += section->Nodes.Count();
        } else if (section->NoTerminalIndex == FRules.VarDecl) {
            for (int j = 0; j < section->Nodes.Count(); ++j) {
                const TNoTerminalNode *list = section->Nodes[j];
                // A list holds its identifiers and perhaps a type node, and the type must not be
                // counted as a name.
                for (int k = 0; k < list->Nodes.Count(); ++k)
                    if (list->Nodes[k]->NoTerminalIndex == FRules.Id)
                        ++names;
            }
        }
    }
    prepare->vInteger = names;
}

// ---------------------------------------------------------------------------------------------
// Routines

void TdiDialectScript::MainBefore(TNoTerminalNode *node)
{
    // LabelAfter pops the routine's name from this stack, so pushing the fixed name lets the main
    // block share the path of the named routines.
    PushStackValue(stIdentifierList, kMainRoutine);
    LabelAfter(node);
    ScriptInfo().MainRoutine = CurrentRoutine();
    TdiRoutineInfo *routine = CurrentRoutine();
    // The main block is normally declared as a function and gets a Result variable. In a debug
    // script EnterDebugMainRoutine has cleared IsFunction, and no Result is added.
    if (routine && routine->IsFunction) {
        TdiVariableInfo *result = routine->DeclareVariable(kResult, ScanningInputPos(), -1, moNone);
        routine->ResultIndex = result->VarIndex();
    }
}

void TdiDialectScript::MainAfter(TNoTerminalNode *node)
{
    SubroutineAfter(node);
}

void TdiDialectScript::SubroutineBefore(TNoTerminalNode *)
{
    // One jump at the first routine carries execution past all the bodies to the main block. Three
    // routines still give one jump, because the flag stays set until ResetCounters.
    if (FThereIsAnySubrot)
        return;
    EmitTo(inJump, kMainRoutine);
    FThereIsAnySubrot = true;
}

// Declares the routine whose heading name was just scanned and makes it current, so that the
// parameters, locals and code that follow belong to it. A routine with a body also gets its label
// and its inPrepare instruction here.
void TdiDialectScript::LabelAfter(TNoTerminalNode *node)
{
    const QString name = PopStackString(stIdentifierList);
    const bool isMain = node->NoTerminalIndex == FRules.Main;
    // The name sits in the heading and the heading in the subroutine node. The external and
    // forward clauses and the result type are children of the subroutine, hence the two steps up.
    const TNoTerminalNode *subroutine = isMain ? nullptr : node->ParentNode()->ParentNode();
    bool hasBody = true;
    if (subroutine) {
        hasBody = subroutine->Nodes.IndexOf(FRules.External) < 0 && subroutine->Nodes.IndexOf(FRules.Forward) < 0;
    }
    // A forward or external declaration emits no code and so keeps a null DeclarationInstruction.
    // RefuseRedeclaration and SubroutineAfter rely on that null to tell it from a routine with a
    // body.
    if (hasBody) {
        DefineLabel(name);
        // The number of locals is not known yet; SubroutineAfter writes it into this instruction
        // once the body has been compiled.
        TSimplifiedCode *prepare = AppendInstruction(inPrepare);
        prepare->vString = name;
        prepare->vDebugInfo = node->InputInitialPos;
    }
    const bool isFunction = isMain || IsChildOfRule(node, FRules.Function);
    // The result type written after the colon of a function.
    QString resultType;
    if (subroutine && isFunction) {
        const int typeIndex = subroutine->Nodes.IndexOf(FRules.Id);
        if (typeIndex >= 0)
            resultType = subroutine->Nodes[typeIndex]->InputToken();
    }
    pSimplifiedCode entry = hasBody ? LastInstruction() : nullptr;
    if (isMain && EnterDebugMainRoutine(entry))
        return;

    TdiDirovaInfo &info = ScriptInfo();
    TdiRoutineInfo *existing = info.RoutineByName(name);
    if (existing) {
        if (RefuseRedeclaration(*existing, name, hasBody))
            return;
        // The implementation of a forward prototype: the prototype steps aside under "#".
        existing->SetName(QLatin1Char('#') + existing->Name());
    }
    // For a forward Foo followed by its body, the prototype is now "#Foo" and the new entry takes
    // "Foo", so lookups by name find the implementation. Calls compiled in between remain valid,
    // since they refer to the label text "Foo" and not to the prototype.
    TdiRoutineInfo *routine = info.DeclareRoutine(name, entry, isFunction);
    SetCurrentRoutine(routine);
    // Null when there was no forward declaration, in which case CheckAgainstPrototype has nothing
    // to compare.
    routine->Prototype = existing;
    if (!resultType.isEmpty())
        routine->SetResultTypeDecl(resultType);
}

// A debug script's main block is the routine the debugger runs it in (a copy of the paused
// one): it takes the block's entry and is no function.
bool TdiDialectScript::EnterDebugMainRoutine(pSimplifiedCode entry)
{
    TdiRoutineInfo *routine = IsDebugScript() ? DebugMainRoutine() : nullptr;
    if (!routine)
        return false;
    routine->DeclarationInstruction = entry;
    // Clearing this keeps MainBefore from declaring Result and SubroutineAfter from pushing it.
    routine->IsFunction = false;
    SetCurrentRoutine(routine);
    return true;
}

// A routine name already in the unit may only be the implementation of a forward prototype.
// Reports the error and answers true otherwise.
bool TdiDialectScript::RefuseRedeclaration(const TdiRoutineInfo &existing, const QString &name, bool hasBody)
{
    // A declaration without a body is refused whatever came before it, so a second forward for the
    // same name is an error too.
    if (!hasBody) {
        CompileError(QStringLiteral("Illegal redeclaration of routine '%1'").arg(name), ScanningInputPos());
        return true;
    }
    // An entry instruction means the earlier declaration already had a body.
    if (existing.DeclarationInstruction) {
        CompileError(
            QStringLiteral("Illegal reimplementation of routine '%1'.\r\nUse forward clause for prototyping").arg(name),
            ScanningInputPos());
        return true;
    }
    return false;
}

// Declares the parameters of all groups in order, then Result for a function. Parameters have to
// come first: CheckAgainstPrototype and FixByRefPushes use a parameter's position as its index in
// Variables().
void TdiDialectScript::InputArgsAfter(TNoTerminalNode *node)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine)
        return;
    int argIndex = 0;
    for (int g = 0; g < node->Nodes.Count(); ++g) {
        const TNoTerminalNode *group = node->Nodes[g];
        // The modifier and the type belong to the whole group, while argIndex runs on across
        // groups: "(a, b: Integer; var c)" gives a 0, b 1 and c 2, with c alone by reference.
        const TdiArgumentModifier modifier = group->NoTerminalIndex == FRules.ByRef ? moVar : moNone;
        const TNoTerminalNode *last = LastChild(group);
        const TNoTerminalNode *type = last && last->NoTerminalIndex == FRules.VarType ? last : nullptr;
        for (int i = 0; i < group->Nodes.Count(); ++i) {
            const TNoTerminalNode *varName = group->Nodes[i];
            // Skips the group's type node and any child without an identifier below it, as the
            // next line reads the first child unconditionally.
            if (varName == type || !varName->Nodes.Count())
                continue;
            const TNoTerminalNode *id = varName->Nodes[0];
            TdiVariableInfo *v = routine->DeclareVariable(NameOf(id), id->InputInitialPos, argIndex, modifier);
            if (type) {
                v->TypeDecl = type->InputToken();
                v->SetTypeFromString(v->TypeDecl);
            }
            // The name came from the tree; this removes the copy IdAfter pushed for it.
            PopStackValue(stIdentifierList);
            ++argIndex;
        }
    }
    if (routine->IsFunction) {
        TdiVariableInfo *result = routine->DeclareVariable(kResult, ScanningInputPos(), -1, moNone);
        routine->ResultIndex = result->VarIndex();
        result->TypeDecl = routine->ResultTypeDecl();
        result->SetTypeFromString(result->TypeDecl);
    }
    // Has to run before the body declares locals. The prototype's list holds just parameters and
    // Result, so a local in the implementation would make the counts differ.
    CheckAgainstPrototype(*routine);
}

// An implementation that follows a forward declaration must declare the same parameters, in the
// same order and with the same modifiers, and be a function exactly when the prototype is.
void TdiDialectScript::CheckAgainstPrototype(const TdiRoutineInfo &routine)
{
    const TdiRoutineInfo *prototype = routine.Prototype;
    if (!prototype)
        return;
    const QString differs =
        QStringLiteral("Implementation of routine '%1' differs from previous declaration").arg(routine.Name());
    const TdiVariablesInfo &mine = routine.Variables();
    const TdiVariablesInfo &theirs = prototype->Variables();
    if (mine.Count() != theirs.Count() || routine.IsFunction != prototype->IsFunction) {
        CompileError(differs, ScanningInputPos());
        return;
    }
    for (int i = 0; i < mine.Count(); ++i) {
        if (!mine.At(i)->SameDeclaration(*theirs.At(i))) {
            // Reports at the parameter that differs, where the count mismatch above can point only
            // at the scanning position.
            CompileError(differs, mine.At(i)->DeclarationSourcePos);
            return;
        }
    }
}

// Closes a routine with its exit label, the push of Result for a function, and the return. It also
// completes the inPrepare instruction that LabelAfter emitted.
void TdiDialectScript::SubroutineAfter(TNoTerminalNode *)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine || !routine->DeclarationInstruction)
        return;
    DefineLabel(EndSubLabel(routine));
    if (routine->IsFunction) {
        TSimplifiedCode *push = Emit(inPushVar);
        push->vInteger = routine->ResultIndex;
        push->vString = kResult;
    }
    // Hidden variables are declared while the body compiles, so the count is final only at this
    // point.
    routine->DeclarationInstruction->vInteger = routine->LocalVarCount();
    Emit(inRet);
}

void TdiDialectScript::ExternalAfter(TNoTerminalNode *node)
{
    TdiRoutineInfo *routine = CurrentRoutine();
    if (!routine)
        return;
    // Index of the child holding the library name. With a calling convention the children are
    // convention 0, library 1, name 2; without one they are library 0, name 1, and the convention
    // stays register.
    int next = 0;
    routine->CallingConvention = ccRegister;
    if (node->Nodes.Count() && node->Nodes[0]->NoTerminalIndex == FRules.CallingConvention) {
        static const struct {
            const char *name;
            TdiCallingConvention value;
        } conventions[] = {{"stdcall", ccStdCall}, {"safecall", ccSafeCall}, {"cdecl", ccCDecl},
                           {"pascal", ccPascal}, {"register", ccRegister}};
        const QString text = node->Nodes[0]->InputToken();
        for (const auto &c : conventions)
            if (SameText(text, QLatin1String(c.name)))
                routine->CallingConvention = c.value;
        next = 1;
    }
    // The library is written as a string literal and is decoded, while the external name is taken
    // as written. When it is left out, the routine's own name serves.
    routine->ExternalDll = next < node->Nodes.Count() ? DecodeStringLiteral(node->Nodes[next]->InputToken()) : QString();
    routine->ExternalName =
        next + 1 < node->Nodes.Count() ? node->Nodes[next + 1]->InputToken() : routine->Name();
    // Native libraries are never loaded here: this reports the refusal.
    routine->PrepareExternalClass();
    // Renamed last, because ExternalName may have just been copied from the plain name.
    routine->SetName(QLatin1Char('@') + routine->Name());
}

// ---------------------------------------------------------------------------------------------
// Variables and constants

void TdiDialectScript::VarListAfter(TNoTerminalNode *node)
{
    const TNoTerminalNode *last = LastChild(node);
    const TNoTerminalNode *type = last && last->NoTerminalIndex == FRules.VarType ? last : nullptr;
    const bool arrays = type && type->Nodes.Count() == 1 && type->Nodes[0]->NoTerminalIndex == FRules.ArrayDecl;
    // Globals are declared before any routine has become current, so a missing routine identifies
    // the global section.
    const bool global = CurrentRoutine() == nullptr;
    for (int i = 0; i < node->Nodes.Count(); ++i) {
        const TNoTerminalNode *id = node->Nodes[i];
        if (id->NoTerminalIndex != FRules.Id)
            continue;
        TdiVariableInfo *v = DeclareVariable(NameOf(id), -1, moNone, global, id->InputInitialPos);
        if (type) {
            v->SetTypeFromString(type->InputToken());
            v->TypeDecl = type->InputToken();
        }
        if (arrays) {
            // The array set up by the declaration serves every name in the list: "var A, B" with
            // an array type emits two pairs of init and store, followed by the single drop after
            // the loop.
            Emit(inInitArray)->vInteger = 1;
            EmitVar(v->Global ? inStoreGlobalVar : inStoreVar, v);
        }
    }
    if (arrays)
        Emit(inDrop)->vInteger = 1;
    PopStackValue(stIdentifierList);
}

void TdiDialectScript::ConstExprAfter(TNoTerminalNode *node)
{
    // The expression has been scanned by now, so its value is ready to be stored. The declaration
    // passes true to EmitStoreVar, where an ordinary assignment in EmitVariableAccess passes
    // false.
    const TNoTerminalNode *name = node->Nodes[0];
    TdiVariableInfo *v =
        DeclareVariable(NameOf(name), -1, moConst, CurrentRoutine() == nullptr, name->InputInitialPos);
    EmitStoreVar(v, true);
}

// ---------------------------------------------------------------------------------------------
// Used units

void TdiDialectScript::UsesAfter(TNoTerminalNode *node)
{
    // Differs from ImportsAfter only in the flag, which goes to the library search and is recorded
    // with the used unit.
    LoadUnits(node, true);
}

void TdiDialectScript::ImportsAfter(TNoTerminalNode *node)
{
    LoadUnits(node, false);
}

void TdiDialectScript::LoadUnits(TNoTerminalNode *node, bool isDefault)
{
    // The clause is scanned in reverse, so the first name is on top of the identifier stack.
    for (int i = 0; i < node->Nodes.Count(); ++i) {
        const QString name = PopStackString(stIdentifierList);
        const bool isScript = LoadUsedUnit(name, isDefault);
        // The unit is recorded whether or not a script library was found; IsScript keeps the
        // outcome.
        TdiUsedUnit *used = UsedUnits().Add();
        used->UnitName = name;
        used->IsDefault = isDefault;
        used->IsScript = isScript;
        used->DeclSourcePos = node->Nodes[i]->InputInitialPos;
    }
}

bool TdiDialectScript::LoadUsedUnit(const QString &name, bool isDefault)
{
    // The scripter's library search; a silent compile goes on without a missing library.
    TdiDirovaerLibrary *library = LoadLibrary(name, isDefault);
    // True for a library that is itself a script. A null result, as from a silent compile without
    // the library, makes the cast null and gives false.
    return dynamic_cast<TdiDirovaBasedLibrary *>(library) != nullptr;
}
