// The script unit's life cycle: creation, destruction, the source guard, clearing, run-time
// errors, per-unit objects and the collection of units.

#include "diDirova.h"

#include "diDebugger.h"
#include "diDirovaRefactor.h"
#include "diErrors.h"
#include "diLibrary.h"
#include "diScripter.h"
#include "diVirtualMachine.h"
#include "uSystemLibrary.h"

#include "System.SysUtils.h"

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TdiDirova::TdiDirova(TdiDirovas *collection)
    : FScripter(collection ? collection->Scripter() : nullptr),
      FCollection(collection)
{
    FScriptInfo = std::make_unique<TdiDirovaInfo>(this);
    FParser = std::make_unique<TdiSyntaxParser>();
    FVirtualMachines = std::make_unique<TdiVirtualMachines>(this, FScripter ? FScripter->MachineClass() : nullptr);
    if (FScripter && FScripter->MachineClass())
        FVirtualMachine = FVirtualMachines->Add();
    FUsedUnits = std::make_unique<TdiUsedUnits>(FScripter);
    FBreaks = std::make_unique<TdiDirovaBreaks>(this);
    if (FScripter) {
        // Each unit gets an internal class of its own, named after its internal object, so
        // that objects added for one unit stay invisible to the others.
        FDefInstances = std::make_unique<TdiObjects>(&FScripter->Classes());
        FInternalObject = std::make_unique<TdiInternalObject>();
        const QString className = IntToStr(QStringView(TATINTERNALOBJECT),
                                           qint64(reinterpret_cast<std::uintptr_t>(FInternalObject.get())));
        FIntInstance = FDefInstances->Add(FInternalObject.get(), QString(), className);
    }
}

TdiDirova::~TdiDirova()
{
    ForgetImage();
    if (OnDestroy)
        OnDestroy(this);
    // Line breaks go before the machines whose breakpoints they placed; derived units forget us.
    FBreaks.reset();
    SetOriginalScript(nullptr);
    for (TdiDirova *derived : FDerivedScripts)
        derived->FOriginalScript = nullptr;
    FDerivedScripts.clear();
    if (FVirtualMachine) {
        try {
            if (MachineRunning())
                FVirtualMachine->Halt();
            Clear();
        } catch (...) {
            // Freeing a unit never fails; what Clear could not release goes with the unit.
        }
    }
    ClearStacks(); // what a compile that failed left on them, and the spare elements
    TFileClass::ReleaseUnitFiles(static_cast<IdiScriptHost *>(this));
    try {
        UnregisterAllLibraries();
    } catch (...) {
        // The registrations are gone either way; see UnregisterAllLibraries.
    }
    FUsedUnits.reset();
    FVirtualMachine = nullptr;
    FVirtualMachines.reset();
    FParser.reset();
    FScriptInfo.reset();
    if (FScripter && FIntInstance) {
        TdiClass *own = FIntInstance->diClass();
        FDefInstances.reset();
        if (own && own->Registry() == &FScripter->Classes())
            FScripter->Classes().Remove(own);
    }
    FDefInstances.reset();
    FInternalObject.reset();
}

bool TdiDirova::MachineRunning() const
{
    return FVirtualMachine && FVirtualMachine->Running();
}

void TdiDirova::RequireMachine() const
{
    if (!FVirtualMachine)
        RaiseMachineClassMissing();
}

// ---------------------------------------------------------------------------------------------
// The source guard

TStringList &TdiDirova::SourceLines() const
{
    if (!FSourceCode)
        FSourceCode = std::make_unique<TStringList>();
    return *FSourceCode;
}

const TStrings &TdiDirova::SourceCode() const
{
    if (FSourceLinesStale) {
        SourceLines().Assign(FParser->Strings());
        FSourceLinesStale = false;
    }
    return SourceLines();
}

void TdiDirova::SetSourceCode(const TStrings &lines)
{
    if (FRollingBack)
        return;
    if (MachineRunning()) {
        // Roll back to the last accepted text (the parser keeps it), then refuse.
        FRollingBack = true;
        SourceLines().Assign(FParser->Strings());
        FSourceLinesStale = false;
        FRollingBack = false;
        RaiseScripterFatal(QStringLiteral("Cannot change script source code while script is running."));
    }
    TStringList &own = SourceLines();
    own.Assign(lines);
    FSourceLinesStale = false;
    FHeadLines = 0;
    FParser->SetStrings(own);
    SourceChanged();
}

void TdiDirova::SetSourceText(const QString &text, int headLines)
{
    if (FRollingBack || MachineRunning()) {
        TStringList lines;
        lines.SetText(text);
        SetSourceCode(lines); // refused the same way
        return;
    }
    // The parser splits the text into its lines; ours are copied from them when asked for.
    if (FSourceCode)
        FSourceCode->Clear();
    FSourceLinesStale = true;
    FHeadLines = headLines > 0 ? headLines : 0;
    FParser->SetStringsText(text);
    SourceChanged();
}

void TdiDirova::SourceChanged()
{
    if (FRefactor)
        FRefactor->SetDirtySource();
    Clear();
    if (!FIsDebugScript && FScripter)
        FScripter->DoSourceChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Clearing

void TdiDirova::Clear()
{
    RequireMachine();
    if (FClearing)
        return; // re-entry from a notification raised while clearing
    FClearing = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FClearing};

    if (MachineRunning())
        RaiseScripterFatal(QStringLiteral("Cannot clear script while script is running."));
    if (!FIsDebugScript)
        FScriptInfo->Clear();
    // A unit runs on its first machine; only that one exists.
    FVirtualMachine = FVirtualMachines->Items(0);
    FVirtualMachine->Clear();
    // The files the unit's runs left open go with the code that could reach them.
    TFileClass::ReleaseUnitFiles(static_cast<IdiScriptHost *>(this));
    ClearCode();
    FUsedUnits->Clear();
    FFileName.clear();
    UnregisterAllLibraries();
}

void TdiDirova::ClearCode()
{
    ClearLabels();
    FNames.Clear();
    ClearStacks();
    FCodePool.Clear();
    FEntries.reset();
    FEntryPositions.clear();
    FCodeInImage = false;
    FImageCodeAt = 0;
    FBindingWords.clear();
    ForgetImage(); // the image of code that is gone
    FFirstInstruction = nullptr;
    FLastInstruction = nullptr;
    FCodeLine = -1;
    FNameCounter = FNameCounterInit;
    FCompiled = false;
    FSilentCompiled = false;
    FSolvedAddressing = false;
    FExpandedDebugInfo = false;
    FCheckNamesWhenBinding = false;
    FCurrentRoutine = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Run-time errors

void TdiDirova::InstructionRowCol(const TSimplifiedCode *code, int &row, int &col) const
{
    row = 0;
    col = 0;
    if (!code)
        return;
    if (FExpandedDebugInfo) {
        row = int(std::uint32_t(code->vDebugInfo) & 0xFFFFF);
        col = int(std::uint32_t(code->vDebugInfo) >> 20);
    } else {
        PositionToRowCol(code->vDebugInfo, row, col);
    }
}

void TdiDirova::PositionToRowCol(int position, int &row, int &col) const
{
    GetRowColFromSource(position, row, col);
}

QString TdiDirova::SourcePositionText(std::int32_t debugInfo) const
{
    TSimplifiedCode probe;
    probe.vDebugInfo = debugInfo;
    int row = 0;
    int col = 0;
    InstructionRowCol(&probe, row, col);
    return QStringLiteral(".\r\nSource position: %1,%2").arg(row).arg(col);
}

void TdiDirova::RuntimeError(const QString &message)
{
    int row = 0;
    int col = 0;
    if (FVirtualMachine)
        InstructionRowCol(FVirtualMachine->CurrentInstruction(), row, col);
    if (!FScripter)
        throw EdiDirovaerRuntime(this, row, col, message);
    FScripter->ScriptRuntimeError(this, message, row, col);
}

void TdiDirova::RuntimeError(TdiVirtualMachine &machine, const QString &msg, int row, int col)
{
    (void)machine;
    if (!FScripter)
        throw EdiDirovaerRuntime(this, row, col, msg);
    FScripter->ScriptRuntimeError(this, msg, row, col);
}

// ---------------------------------------------------------------------------------------------
// What the machine asks of its unit

bool TdiDirova::HasRoutine(const QString &label) const
{
    return FScriptInfo->RoutineByName(label) != nullptr;
}

int TdiDirova::ParameterCount(const QString &label) const
{
    const TdiRoutineInfo *routine = FScriptInfo->RoutineByName(label);
    return routine ? routine->ArgCount : -1;
}

bool TdiDirova::IsVarParameter(const QString &label, int index) const
{
    const TdiRoutineInfo *routine = FScriptInfo->RoutineByName(label);
    return routine && routine->IsByRefArg(index);
}

// A debug script's table is the watched unit's, whose entries are not in its own code; code kept
// as its image has its entries out of the list until it is made.
pSimplifiedCode TdiDirova::RoutineEntry(const QString &label) const
{
    if (FIsDebugScript || FCodeInImage)
        return nullptr;
    const TdiRoutineInfo *routine = FScriptInfo->RoutineByName(label);
    return routine ? routine->DeclarationInstruction : nullptr;
}

int TdiDirova::GlobalCount() const
{
    return FScriptInfo->Globals().Count();
}

void TdiDirova::DoBeforeExecute(TdiVirtualMachine &machine, const QString &label)
{
    if (FScripter)
        FScripter->DoBeforeExecute(&machine, label);
}

bool TdiDirova::IsAnyScriptRunning() const
{
    return FScripter ? FScripter->IsAnyScriptRunning() : MachineRunning();
}

void *TdiDirova::SwapCurrentScript(void *script)
{
    if (!FScripter)
        return script;
    TdiDirova *previous = FScripter->CurrentScript();
    FScripter->SetCurrentScript(static_cast<TdiDirova *>(script));
    return previous;
}

bool TdiDirova::PreventStackInitialization() const
{
    return FScripter && FScripter->PreventStackInitialization;
}

void TdiDirova::CheckRunningChanged()
{
    if (FScripter && !FIsDebugScript)
        FScripter->CheckRunningChanged(this);
}

void TdiDirova::DoSingleDebugHook()
{
    if (FScripter)
        FScripter->DoSingleDebugHook(FVirtualMachine);
}

bool TdiDirova::DoDebugHook()
{
    return FScripter && FScripter->DoDebugHook(FVirtualMachine);
}

IdiClassResolver *TdiDirova::Classes()
{
    return FScripter;
}

// ---------------------------------------------------------------------------------------------
// What the symbol table asks of its unit

TdiClasses *TdiDirova::ScripterClasses() const
{
    return FScripter ? &FScripter->Classes() : nullptr;
}

void TdiDirova::EnsureGlobalsInitialized()
{
    if (FVirtualMachine && !FVirtualMachine->Initialized() && FCompiled)
        FVirtualMachine->InitializeGlobals(true);
}

pSimplifiedCode TdiDirova::RunningRoutineEntry() const
{
    return FVirtualMachine ? FVirtualMachine->PrepareInstruction() : nullptr;
}

namespace {
// Reads the frame base of a machine, which the machine keeps for its own loops.
struct FrameBaseReader : TdiVirtualMachine {
    static int Of(const TdiVirtualMachine &machine) { return machine.*(&FrameBaseReader::FStackBase); }
};
} // namespace

int TdiDirova::StackBase() const
{
    return FVirtualMachine ? FrameBaseReader::Of(*FVirtualMachine) : 0;
}

Variant *TdiDirova::StackSlot(int index)
{
    if (!FVirtualMachine || index < 0 || index >= TdiVirtualMachine::kStackSize)
        return nullptr;
    return const_cast<Variant *>(&FVirtualMachine->StackSlot(index));
}

// ---------------------------------------------------------------------------------------------
// Per-unit objects

TdiClass *TdiDirova::InternalClass()
{
    return FIntInstance ? FIntInstance->diClass() : nullptr;
}

TdiClass *TdiDirova::UsesObject(TObject *object, const QString &name, const QString &className)
{
    if (!FDefInstances)
        RaiseInternalError(QStringLiteral("Script has no scripter"));
    TdiObject *entry = FDefInstances->Add(object, name, className);
    return entry ? entry->diClass() : nullptr;
}

void TdiDirova::UnuseObject(const QString &className)
{
    if (!FDefInstances)
        return;
    if (TdiObject *entry = FDefInstances->FindInstanceByClassName(className); entry && entry != FIntInstance)
        FDefInstances->Remove(entry);
}

void TdiDirova::AddObject(const QString &name, TObject *object)
{
    if (TdiClass *own = InternalClass())
        own->AddObject(name, object);
}

void TdiDirova::RemoveObject(const QString &name)
{
    if (TdiClass *own = InternalClass())
        own->RemoveProperty(name);
}

// ---------------------------------------------------------------------------------------------
// The units of a scripter

TdiDirovas::~TdiDirovas()
{
    // Later units may refer to earlier ones (copies, used units): free from the last.
    while (!m_items.empty())
        m_items.pop_back();
}

TdiDirova *TdiDirovas::Add()
{
    return Add(m_scripter ? m_scripter->ScriptClassOfNewUnit() : TdiScriptClass());
}

TdiDirova *TdiDirovas::Add(const TdiScriptClass &scriptClass)
{
    std::unique_ptr<TdiDirova> script = scriptClass ? scriptClass(this) : std::make_unique<TdiDirova>(this);
    m_items.push_back(std::move(script));
    return m_items.back().get();
}

void TdiDirovas::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    TdiDirova *script = Items(index);
    if (m_scripter) {
        if (m_scripter->CurrentScript() == script)
            m_scripter->SetCurrentScript(nullptr);
        m_scripter->ScriptRemoved(script);
    }
    // Out of the list first: freeing a unit may free others (the debug scripts of its watches).
    std::unique_ptr<TdiDirova> owned = std::move(m_items[std::size_t(index)]);
    m_items.erase(m_items.begin() + index);
    owned.reset();
}

int TdiDirovas::IndexOf(const TdiDirova *script) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[std::size_t(i)].get() == script)
            return i;
    }
    return -1;
}

TdiDirova *TdiDirovas::FindByUnitName(const QString &unitName) const
{
    for (const auto &script : m_items) {
        if (SameText(script->UnitName(), unitName))
            return script.get();
    }
    return nullptr;
}
