// The compile driver and the emission API the dialects' code generators call.

#include "diDirova.h"

#include "diBinding.h"
#include "diBulkMemory.h"
#include "diErrors.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <algorithm>
#include <functional>

namespace {

struct FlagGuard {
    bool &silent;
    bool &compiling;
    ~FlagGuard()
    {
        silent = false;
        compiling = false;
    }
};

} // namespace

QString StackTypeName(TStackType stack)
{
    static const char *const names[kStackTypeCount] = {"stPendingOperators", "stIdentifierList", "stContext",
                                                        "stTempVariables"};
    return QLatin1String(names[stack]);
}

// ---------------------------------------------------------------------------------------------
// The compile driver

void TdiDirova::Compile()
{
    InternalCompile(false);
}

void TdiDirova::SilentCompile()
{
    InternalCompile(true);
}

void TdiDirova::SetCompiled(bool value)
{
    if (value == FCompiled)
        return;
    if (value)
        Compile();
    else
        Clear();
}

void TdiDirova::SetSilentCompiled(bool value)
{
    if (value == FSilentCompiled)
        return;
    if (value)
        SilentCompile();
    else
        Clear();
}

namespace {

// The bulk memory a compile leaves backed for the next one: a few units' trees and records.
constexpr std::size_t kWarmBulkBytes = 16 * 1024 * 1024;

} // namespace

void TdiDirova::InternalCompile(bool silent)
{
    RequireMachine();
    FSilentCompiling = silent;
    FCompiling = true;
    FlagGuard guard{FSilentCompiling, FCompiling};

    if (MachineRunning())
        RaiseScripterFatal(QStringLiteral("Cannot compile script while script is running."));
    if (FScripter)
        FScripter->DoBeforeCompile();
    // Clear is refused while running (checked above) and would reset the flags of a compile
    // in progress only through the guard, which stays armed.
    Clear();
    FCompiling = true;
    FSilentCompiling = silent;

    // A unit's routines and its main block's statements are scanned as soon as the parser has
    // taken them, so that the tree holds one of them at a time; a silent compile goes on after
    // errors and scans after the check, as before.
    bool scanWhileChecking = !silent && ScansWhileChecking();
    for (;;) {
        FParser->ScanWhileChecking = scanWhileChecking;
        FEarlyCompileError.reset();
        TParsingResults result;
        try {
            result = FParser->CheckLanguage();
        } catch (const ESourceNestedTooDeeply &e) {
            // A compile error like any other (unit prefix, position, OnCompileError); a silent
            // compile stops here, as the syntax tree is incomplete.
            int row = 0;
            int col = 0;
            GetRowColFromSource(e.Position, row, col);
            CompileErrorAt(e.Message, row, col);
            return;
        }
        if (result.Result != srCorrect) {
            int row = 0;
            int col = 0;
            GetRowColFromSource(result.MaxInputPos - 1, row, col);
            CompileErrorAt(QStringLiteral("Syntax error"), row, col); // raises unless silent
        }
        bool scanned = true;
        try {
            scanned = FParser->ScanSyntaxTree();
        } catch (const TEarlyCompileErrorRaised &) {
            const TEarlyCompileError error = *FEarlyCompileError;
            FEarlyCompileError.reset();
            CompileErrorAt(error.message, error.row, error.col);
        }
        if (scanned)
            break;
        // The check took back a construct the scan had begun: what the scan made is dropped and
        // the text checked again, then scanned whole.
        scanWhileChecking = false;
        Clear();
        FCompiling = true;
        FSilentCompiling = silent;
    }
    FParser->ReleaseTree(); // the code is made; the next unit's check reuses the nodes
    ResolveCallLabels();
    ClearLabels(); // every jump has its target
    FNames.Clear(); // the names live on in the symbol table and the code
    FreeSpareElements(); // kept for the elements of this compile alone

    FCompiled = !silent;
    FSilentCompiled = true;
    FScriptInfo->SetCodeSize(FCodeLine + 1);
    FScriptInfo->UnitName = FUnitName;
    RecordBindingWords();
    if (!silent) {
        // The image carries packed positions: expand them first.
        ExpandDebugInfo(false);
        SaveImage();
        KeepCodeInImage();
    }
    // What a large unit's tree and records took goes back to the system; the chunks the next
    // units of a project take stay in place.
    dibulk::TrimFree(kWarmBulkBytes);
}

void TdiDirova::ResolveCallLabels()
{
    for (int i = 0; i < FLabels.Count(); ++i) {
        TLabelSpec *label = &FLabels.At(i);
        if (!label->HasRefs())
            continue;
        if (FIsDebugScript) {
            // A watch script calls the routines of the script it watches by their entries.
            if (TdiRoutineInfo *routine = FScriptInfo->RoutineByName(label->Name());
                routine && routine->DeclarationInstruction) {
                for (const TLabelRef *ref = label->FirstRef; ref; ref = ref->Next) {
                    ref->Code->vInteger = kForeignCallTarget;
                    ref->Code->SetTarget(routine->DeclarationInstruction);
                }
                label->ClearRefs();
                continue;
            }
        }
        CompileError(QStringLiteral("Unknown method ou subroutine: '%1'").arg(label->Name()),
                     label->FirstRef->Code->vDebugInfo);
    }
}

// The compiler records each member call's binding word apart from the instruction: binding
// overwrites the instruction's word with the handler, and a binding that fails half way must
// find the words as compiled when it runs again.
void TdiDirova::RecordBindingWords()
{
    auto isMemberCall = [](const TSimplifiedCode *code) {
        return code->OpCode == inCallProc || code->OpCode == inCallClassProc;
    };
    std::size_t calls = 0;
    for (TSimplifiedCode *code = FFirstInstruction; code; code = code->Next) {
        calls += isMemberCall(code);
        if (code == FLastInstruction)
            break;
    }
    FBindingWords.clear();
    FBindingWords.reserve(calls);
    for (TSimplifiedCode *code = FFirstInstruction; code; code = code->Next) {
        if (isMemberCall(code))
            FBindingWords.emplace_back(code, code->vSave2);
        if (code == FLastInstruction)
            break;
    }
    SortBindingWords();
}

// By record, for BindingWordOf.
void TdiDirova::SortBindingWords()
{
    std::sort(FBindingWords.begin(), FBindingWords.end(),
              [](const auto &a, const auto &b) { return std::less<>()(a.first, b.first); });
}

bool TdiDirova::BindingWordOf(const TSimplifiedCode *code, std::int64_t &word) const
{
    auto it = std::lower_bound(FBindingWords.begin(), FBindingWords.end(), code,
                               [](const auto &entry, const TSimplifiedCode *c) { return std::less<>()(entry.first, c); });
    if (it == FBindingWords.end() || it->first != code)
        return false;
    word = it->second;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Source positions

void TdiDirova::GetRowColFromSource(int offset, int &row, int &col) const
{
    FParser->RowColOf(offset, row, col);
    row = AuthorRow(row);
}

void TdiDirova::ExpandDebugInfo(bool requiresCompilation)
{
    if (!FExpandedDebugInfo) {
        if (requiresCompilation) {
            if (!FCompiled)
                Compile();
            if (!FSolvedAddressing && FVirtualMachine)
                FVirtualMachine->SolveAbsoluteAddressing();
        }
        // Line starts of the parsed text; a position p (1-based) lies on the line whose start
        // is the last one at or before it.
        const QString &input = FParser->Input();
        const auto *text = reinterpret_cast<const char16_t *>(input.constData());
        const std::size_t lineCount = std::size_t(std::count(text, text + input.size(), u'\n'));
        // 1-based positions of the line feeds, in memory the parse tree just gave back.
        TBulkArena arena;
        int *lineFeeds = arena.MakeArray<int>(lineCount);
        std::size_t lines = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (text[i] == u'\n')
                lineFeeds[lines++] = i + 1;
        }
        // Consecutive instructions lie close together in the text: the line is found by
        // moving from the previous one's.
        std::size_t before = 0; // line feeds before the position
        for (TSimplifiedCode *code = FFirstInstruction; code; code = code->Next) {
            const int p = code->vDebugInfo;
            int line = 1;
            int col = 0;
            if (p > 0) {
                while (before < lines && lineFeeds[before] < p)
                    ++before;
                while (before > 0 && lineFeeds[before - 1] >= p)
                    --before;
                line = AuthorRow(1 + int(before));
                col = before == 0 ? p : p - lineFeeds[before - 1];
            }
            code->vDebugInfo = PackDebugInfo(line, col);
            if (code == FLastInstruction)
                break;
        }
        FExpandedDebugInfo = true;
    }
    PlaceBreaks();
}

// ---------------------------------------------------------------------------------------------
// Instructions

TSimplifiedCode *TdiDirova::AppendInstruction(TInstruction opCode)
{
    TSimplifiedCode *code = FCodePool.Add();
    code->OpCode = opCode;
    AttachInstruction(code);
    return code;
}

TSimplifiedCode *TdiDirova::DetachLastInstruction()
{
    if (FCodeLine < 1)
        RaiseInternalError(QStringLiteral("Cannot detach the only instruction of a script"));
    TSimplifiedCode *last = FLastInstruction;
    TSimplifiedCode *previous = FFirstInstruction;
    while (previous->Next != last)
        previous = previous->Next;
    // previous->Next keeps pointing at the detached record until the next append replaces it.
    FLastInstruction = previous;
    --FCodeLine;
    return last;
}

void TdiDirova::AttachInstruction(TSimplifiedCode *code)
{
    code->Next = nullptr;
    if (FLastInstruction)
        FLastInstruction->Next = code;
    else
        FFirstInstruction = code;
    FLastInstruction = code;
    ++FCodeLine;
}

// ---------------------------------------------------------------------------------------------
// Labels

int TdiDirova::ReferenceLabel(QStringView name)
{
    TLabelSpec *label = FLabels.FindOrAdd(name);
    if (!FLastInstruction)
        RaiseInternalError(QStringLiteral("Label '%1' referenced before any instruction").arg(name));
    if (label->Address >= 0) {
        FLastInstruction->vInteger = std::int32_t(label->Address + 1);
        return FLastInstruction->vInteger;
    }
    FLabels.AddRef(label, FCodeLine, FLastInstruction);
    return 0;
}

void TdiDirova::DefineLabel(QStringView name)
{
    TLabelSpec *label = FLabels.FindOrAdd(name);
    label->Address = FCodeLine;
    for (const TLabelRef *ref = label->FirstRef; ref; ref = ref->Next)
        ref->Code->vInteger = std::int32_t(label->Address + 1);
    label->ClearRefs();
}

QString TdiDirova::NewLabelName(QChar prefix)
{
    return prefix + QString::number(FNameCounter++);
}

void TdiDirova::ClearLabels()
{
    FLabels.Clear();
}

// ---------------------------------------------------------------------------------------------
// Compile-time stacks

void TdiDirova::PushStackValue(TStackType stack, const Variant &value)
{
    // Elements are pushed and popped by the hundred thousand in a large unit: popped ones are
    // kept and pushed again.
    TStackElement *element = FSpareElements;
    if (element)
        FSpareElements = element->Previous;
    else
        element = new TStackElement;
    element->Previous = FStackTops[stack];
    element->Element = value;
    if (value.IsNull())
        element->Index = -1;
    else
        element->Index = element->Previous ? element->Previous->Index + 1 : 0;
    FStackTops[stack] = element;
}

void TdiDirova::PushStackMark(TStackType stack)
{
    PushStackValue(stack, Variant::Null());
}

TStackElement *TdiDirova::PopElement(TStackType stack)
{
    TStackElement *top = FStackTops[stack];
    if (!top)
        RuntimeError(QStringLiteral("Empty stack when trying to pop element ") + StackTypeName(stack));
    FStackTops[stack] = top->Previous;
    return top;
}

Variant TdiDirova::PopStackValue(TStackType stack)
{
    TStackElement *top = PopElement(stack);
    Variant value = std::move(top->Element);
    top->Element = Variant();
    top->Previous = FSpareElements;
    FSpareElements = top;
    return value;
}

QString TdiDirova::PopStackString(TStackType stack)
{
    return VarToStr(PopStackValue(stack));
}

double TdiDirova::PopStackFloat(TStackType stack)
{
    return VarToDouble(PopStackValue(stack));
}

std::int32_t TdiDirova::PopStackInteger(TStackType stack)
{
    return VarToInt32(PopStackValue(stack));
}

bool TdiDirova::PopStackBoolean(TStackType stack)
{
    return VarToBool(PopStackValue(stack));
}

Variant TdiDirova::PeekStackValue(TStackType stack)
{
    if (!FStackTops[stack])
        RuntimeError(QStringLiteral("Empty stack when trying to pop element ") + StackTypeName(stack));
    return FStackTops[stack]->Element;
}

std::int32_t TdiDirova::PeekStackInteger(TStackType stack)
{
    return VarToInt32(PeekStackValue(stack));
}

bool TdiDirova::PeekStackIsNull(TStackType stack)
{
    return PeekStackValue(stack).IsNull();
}

void TdiDirova::ClearStacks()
{
    for (TStackElement *&top : FStackTops) {
        while (top) {
            TStackElement *previous = top->Previous;
            delete top;
            top = previous;
        }
    }
    FreeSpareElements();
}

void TdiDirova::FreeSpareElements()
{
    while (FSpareElements) {
        TStackElement *previous = FSpareElements->Previous;
        delete FSpareElements;
        FSpareElements = previous;
    }
}

// ---------------------------------------------------------------------------------------------
// Variables

TdiVariableInfo *TdiDirova::FindVariable(const QString &name)
{
    if (FCurrentRoutine) {
        if (TdiVariableInfo *local = FCurrentRoutine->VariableByName(name))
            return local;
    }
    if (TdiVariableInfo *global = FScriptInfo->Globals().FindByName(name))
        return global;
    const bool optionExplicit = FScripter && FScripter->OptionExplicit;
    if (optionExplicit && !FSilentCompiling) {
        CompileError(QStringLiteral("Undeclared variable '%1'").arg(name), ScanningInputPos());
        return nullptr;
    }
    if (!FCurrentRoutine)
        RaiseInternalError(QStringLiteral("No routine to declare variable '%1' in").arg(name));
    return FCurrentRoutine->DeclareVariable(name, ScanningInputPos(), -1, moNone);
}

TdiVariableInfo *TdiDirova::DeclareVariable(const QString &name, int argIndex, TdiArgumentModifier modifier,
                                            bool global, int sourcePos)
{
    if (sourcePos == -1)
        sourcePos = ScanningInputPos();
    if (global) {
        if (FScriptInfo->Globals().FindByName(name))
            CompileError(QStringLiteral("Redeclaration of global identifier '%1'").arg(name), ScanningInputPos());
        TdiVariableInfo *v = FScriptInfo->Globals().Add();
        v->SetVarName(name);
        v->ArgIndex = argIndex;
        v->Modifier = modifier;
        v->Global = true;
        v->DeclarationSourcePos = sourcePos;
        return v;
    }
    if (!FCurrentRoutine)
        RaiseInternalError(QStringLiteral("No routine to declare variable '%1' in").arg(name));
    if (FCurrentRoutine->VariableByName(name))
        CompileError(QStringLiteral("Redeclaration of identifier '%1'").arg(name), sourcePos);
    return FCurrentRoutine->DeclareVariable(name, sourcePos, argIndex, modifier);
}

// A store folds the push right before it when the pushed value is a literal, a core constant
// or a local: one instruction instead of a push and a store.
void TdiDirova::EmitStoreVar(TdiVariableInfo *variable, bool initializing)
{
    if (!variable)
        return;
    const int pos = ScanningInputPos();
    if (variable->Modifier == moConst && !initializing)
        CompileError(QStringLiteral("Cannot assign a value to constant '%1'").arg(variable->VarName()), pos);

    if (variable->IsGlobalSlot()) {
        if (variable->Modifier == moVar) {
            CompileError(QStringLiteral("Internal error: Trying to generate StoreGlobalVarRef(%1)").arg(variable->VarName()),
                         pos);
            return;
        }
        TSimplifiedCode *store = AppendInstruction(inStoreGlobalVar);
        store->vInteger = variable->VarIndex();
        store->vString = variable->VarName();
        store->vDebugInfo = pos;
        return;
    }

    const bool ref = variable->Modifier == moVar;
    TSimplifiedCode *last = FLastInstruction;
    if (!last)
        RaiseInternalError(QStringLiteral("Store into '%1' without a value").arg(variable->VarName()));
    switch (last->OpCode) {
    case inPushInteger:
        last->OpCode = ref ? inStoreVarRefInteger : inStoreVarInteger;
        last->vInteger = variable->VarIndex();
        last->vString = variable->VarName();
        return;
    case inPushDouble:
        last->OpCode = ref ? inStoreVarRefDouble : inStoreVarDouble;
        last->vInteger = variable->VarIndex();
        last->vString = variable->VarName();
        return;
    case inPushString:
    case inPushConst:
        last->OpCode = last->OpCode == inPushString ? (ref ? inStoreVarRefString : inStoreVarString)
                                                    : (ref ? inStoreVarRefConst : inStoreVarConst);
        last->vInteger = variable->VarIndex();
        last->vInteger3 = std::int32_t(last->vString.size());
        last->vString += variable->VarName();
        return;
    case inPushVar:
        last->OpCode = ref ? inCopyVarRef : inCopyVar;
        last->vInteger2 = variable->VarIndex();
        last->vInteger3 = std::int32_t(last->vString.size());
        last->vString += variable->VarName();
        return;
    default:
        break;
    }
    TSimplifiedCode *store = AppendInstruction(ref ? inStoreVarRef : inStoreVar);
    store->vInteger = variable->VarIndex();
    store->vString = variable->VarName();
    store->vDebugInfo = pos;
}

void TdiDirova::EmitVarTest(int varIndex, const QString &varName, const QString &labelName, std::uint8_t testKind)
{
    TSimplifiedCode *test = AppendInstruction(inVarTest);
    test->vInteger = ReferenceLabel(labelName);
    test->vByte = testKind;
    test->vInteger2 = varIndex;
    test->vString = varName;
    test->vDebugInfo = ScanningInputPos();
}

// ---------------------------------------------------------------------------------------------
// Member binding words

void TdiDirova::RecordMember(int kind, int memberIndex, const TdiClass *owner, TSimplifiedCode *code)
{
    code->vSave1 = 0;
    if (memberIndex < 0 || !owner) {
        code->vSave2 = kind;
        return;
    }
    const int classIndex = owner->Index();
    if (classIndex < 0 || classIndex > memberword::kMaxClass) {
        // A class outside the registry's positions is found by the member's name when the call
        // runs, like a member the compiler did not know.
        code->vSave2 = kind;
        code->vString2.clear();
        return;
    }
    code->vSave2 = memberword::Make(kind, memberIndex, classIndex);
    code->vString2 = owner->Name();
}

void TdiDirova::BindPropertyGetter(const TdiProperty *property, TSimplifiedCode *code)
{
    RecordMember(crGetter, property ? property->Index() : -1, property ? property->diClass() : nullptr, code);
}

void TdiDirova::BindPropertySetter(const TdiProperty *property, TSimplifiedCode *code)
{
    RecordMember(crSetter, property ? property->Index() : -1, property ? property->diClass() : nullptr, code);
}

void TdiDirova::BindMethod(const TdiMethod *method, TSimplifiedCode *code)
{
    RecordMember(crMethod, method ? method->Index() : -1, method ? method->diClass() : nullptr, code);
}

// ---------------------------------------------------------------------------------------------
// Compile errors

void TdiDirova::CompileError(const QString &message, int offset)
{
    if (FSilentCompiling)
        return;
    // A generator reports where the scan stands after the construct it read. When the scan
    // took line ends after it (a Basic statement takes its own), the error stays on the
    // construct's line, at its end.
    const QString &text = FParser->Input();
    int end = offset;
    bool lineEnd = false;
    while (end > 1 && end <= text.size() && text.at(end - 1).unicode() <= u' ') {
        lineEnd = lineEnd || text.at(end - 1) == u'\n';
        --end;
    }
    if (lineEnd)
        offset = end;
    int row = 0;
    int col = 0;
    GetRowColFromSource(offset, row, col);
    CompileErrorAt(message, row, col);
}

void TdiDirova::CompileErrorAt(const QString &message, int row, int col)
{
    if (FSilentCompiling || !FScripter)
        return;
    if (FParser->Parsing() && FParser->ScanWhileChecking) {
        // A scan running inside the check: the error is reported (the host told, the compile
        // stopped) only if the rest of the text has no syntax error.
        FEarlyCompileError = TEarlyCompileError{message, row, col};
        throw TEarlyCompileErrorRaised{};
    }
    FScripter->ScriptCompileError(this, message, row, col);
}

void TdiDirova::DoUnknownElement(TElementContext &context)
{
    if (FScripter && FScripter->OnUnknownElement)
        FScripter->OnUnknownElement(FScripter, context);
}
