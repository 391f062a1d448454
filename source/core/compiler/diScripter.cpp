// The scripter façade: life cycle, compile and run, the error routes, registration for every
// unit and the argument interface offered on the scripter.

#include "diScripter.h"

#include "diDebugger.h"
#include "diLibrary.h"
#include "diNativeCall.h"
#include "diRttiDefine.h"
#include "diVirtualMachine.h"
#include "uSystemLibrary.h"

#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"

namespace {

TdiVirtualMachineClass &DefaultMachineClassSlot()
{
    // A static inside the function is initialised on first use, so a machine class can be
    // registered from another source file's static initialisation, whatever the order. It stays
    // nullptr until then.
    static TdiVirtualMachineClass machineClass = nullptr;
    return machineClass;
}

// "Create" of every component class: the class the script named, made through the component
// class registry's factory with argument 0 as owner.
void ComponentCreateProc(void *, TdiVirtualMachine *machine)
{
    TdiClass *c = GetCurrentClass(*machine);
    TClass hostClass = c ? c->ClassRef : nullptr;
    // The factory is looked up by name and then compared by meta-object, so a different class
    // registered under the same name isn't created by mistake.
    const TComponentClass *registered = hostClass ? GetClass(HostClassName(hostClass)) : nullptr;
    if (!registered || registered->MetaObject != hostClass || !registered->Create)
        RaiseRuntimeError(QStringLiteral("Class %1 has no constructor that scripts can call")
                              .arg(c ? c->Name() : QStringLiteral("TComponent")));
    // An argument that is nil or no component turns into nullptr, and the component is then made
    // without an owner.
    auto *owner = dynamic_cast<TComponent *>(machine->GetInputArgAsObject(0));
    TComponent *made = registered->Create(owner);
    GiveObjectToScript(made); // the script made it: the script may free it, whatever its owner
    machine->ReturnOutputArg(ObjectToVariant(made));
}

// Maps a kind to its bit in the filter, so a kind numbered 3 gives 8. The mask has 32 bits, so
// kinds must be numbered below 32.
constexpr std::uint32_t KindBit(TdiTypeKind kind)
{
    return std::uint32_t(1) << kind;
}

// The property kinds the plain class definition publishes by default (events join them with
// event support).
constexpr std::uint32_t kDefaultTypeInfoFilter =
    KindBit(tkInteger) | KindBit(tkChar) | KindBit(tkEnumeration) | KindBit(tkFloat) | KindBit(tkString) |
    KindBit(tkSet) | KindBit(tkClass) | KindBit(tkWChar) | KindBit(tkLString) | KindBit(tkWString) |
    KindBit(tkVariant) | KindBit(tkArray) | KindBit(tkInt64) | KindBit(tkUString);

} // namespace

void TdiCustomScripter::SetDefaultMachineClass(TdiVirtualMachineClass machineClass)
{
    // A scripter copies this value in its constructor. Changing it affects scripters made
    // afterwards and leaves existing ones with their FMachineClass.
    DefaultMachineClassSlot() = machineClass;
}

TdiVirtualMachineClass TdiCustomScripter::DefaultMachineClass()
{
    return DefaultMachineClassSlot();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TdiCustomScripter::TdiCustomScripter(TdiScriptClass scriptClass)
    : FScriptClass(std::move(scriptClass)),
      FMachineClass(DefaultMachineClass()),
      FScriptFormClass(DefaultScriptFormClass()),
      FScriptBaseObjectClass(DefaultScriptBaseObjectClass())
{
    // The plain filter must be stored before SetEventSupport runs below, which adds the method
    // kind to it. In the opposite order this assignment would erase that bit.
    FTypeInfoFilter = kDefaultTypeInfoFilter;
    // The registry is built first because the default instances are handed a pointer to it; the
    // destructor accordingly frees it last.
    FClasses = std::make_unique<TdiClasses>(this);
    FScripts = std::make_unique<TdiDirovas>(this);
    // This first unit is made while FConstructed is still false, so ScriptClassOfNewUnit gives it
    // the class passed to the constructor.
    FCurrentScript = FScripts->Add();
    FDefaultInstances = std::make_unique<TdiObjects>(FClasses.get());
    FEventBroker = std::make_unique<TdiDirovaerEventBroker>(this);
    FWatches = std::make_unique<TdiDirovaerWatches>(this);
    SetEventSupport(true);
    FRecordWrappers = std::make_unique<TdiRecordWrappers>();
    // The internal global class: every scripter-level method, property, constant, variable and
    // object is a member of the class of this default instance.
    FInternalObject = std::make_unique<TdiInternalObject>();
    // The internal instance must exist before the constants below are added, since AddConstant
    // works on the internal class.
    FInternalInstance = FDefaultInstances->Add(FInternalObject.get());
    AddDefaultLibraries();
    // After the libraries: the standard library registers the root class components descend from.
    // Defined when the registry is first asked about its classes (a unit that names none never is).
    FClasses->DefineWhenAsked(&TComponent::staticMetaObject, [this, data = HandlerData()] {
        TdiClass *component = DefineClass(&TComponent::staticMetaObject);
        // One procedure serves component classes in general, because it reads the class the script
        // named from the machine. It is declared as a class method with one argument, as there is
        // no instance yet when it is called.
        component->DefineMethod(QStringLiteral("Create"), 1, tkClass, &TComponent::staticMetaObject,
                                TGenericProc{&ComponentCreateProc, data}, true, 0, QStringLiteral("AOwner:TComponent"));
        DefineComponentMembers(component, data);
    });
    AddConstant(QStringLiteral("True"), Variant(true));
    AddConstant(QStringLiteral("False"), Variant(false));
    // From here on, units get their class through the virtual steps, which now reach a derived
    // scripter's overrides.
    FConstructed = true;
    // Registered last, so that Keeps isn't asked about objects while the scripter is still being
    // put together. The destructor removes it first for the same reason.
    AddObjectKeeper(this);
}

TdiScriptClass TdiCustomScripter::ScriptClassOfNewUnit()
{
    // A virtual call from the base constructor would reach only the base's own (empty) step:
    // the units made there take the class the constructor was given.
    if (!FConstructed)
        return FScriptClass;
    // The flag is set before InitScriptClass is called, so a unit created inside that step doesn't
    // start it a second time.
    if (!FScriptClassInitialized) {
        FScriptClassInitialized = true;
        InitScriptClass();
    }
    return GetScriptClass();
}

int TdiCustomScripter::InternalInstanceIndex() const
{
    // The entry is found by identity, since its place in the list isn't fixed. -1 means the
    // internal instance isn't in the list, or that there is none.
    for (int i = 0; i < FDefaultInstances->Count(); ++i)
        if (FDefaultInstances->At(i) == FInternalInstance)
            return i;
    return -1;
}

// Answers the index of the default instance that has the method, and the method itself through the
// reference. The scripter's own members are tried first, so they hide a method of the same name on
// another default instance.
int TdiCustomScripter::FindGlobalMethod(QStringView name, TdiMethod *&method) const
{
    if (TdiClass *own = InternalClass(); own && (method = own->MethodByName(name)))
        if (const int index = InternalInstanceIndex(); index >= 0)
            return index;
    return FDefaultInstances->FindInstanceByMethodName(name, method);
}

// Works as FindGlobalMethod does, for properties: the internal class comes first, then the search
// over all default instances.
int TdiCustomScripter::FindGlobalProperty(QStringView name, TdiProperty *&property) const
{
    if (TdiClass *own = InternalClass(); own && (property = own->PropertyByName(name)))
        if (const int index = InternalInstanceIndex(); index >= 0)
            return index;
    return FDefaultInstances->FindInstanceByPropertyName(name, property);
}

bool TdiCustomScripter::FindDefaultPropertyGetter(TObject *object, DefaultProperty &property)
{
    // The object's class as late binding sees it (defined on demand, or its nearest known
    // ancestor), not only a class registered under its own name.
    TdiClass *c = ClassOfObject(object);
    TdiProperty *dp = c ? c->DefaultProperty() : nullptr;
    // A default property without a getter counts as none. The caller's structure is then left
    // untouched, so it may be read only after true.
    if (!dp || !MethodAssigned(dp->Getter))
        return false;
    property.Getter = dp->Getter;
    property.IndexCount = dp->IndexCount;
    property.Name = dp->Name();
    return true;
}

TdiDirova *TdiCustomScripter::AddScriptOfClass(const TdiScriptClass &scriptClass, const QString &source)
{
    // An empty script class leaves the choice to the list, while a given one applies to this unit
    // alone.
    TdiDirova *script = scriptClass ? FScripts->Add(scriptClass) : FScripts->Add();
    if (!source.isEmpty())
        script->SetSourceText(source);
    return script;
}

TdiCustomScripter::~TdiCustomScripter()
{
    // Events first: every handler this scripter installed is given back while the units it
    // would run still stand. Then the units: their machines and default instances refer to the
    // registry; then the libraries, whose members live in the registry; then the record
    // wrappers the scripts held.
    RemoveObjectKeeper(this);
    // The flag changes what calls coming back during teardown do: ScriptRemoved stops after
    // dropping the id, ExecuteEventRoutine answers empty, ScriptLabelId gives "0" and
    // IsFixedObject says false. None of them then touches parts that are already gone.
    FDestroying = true;
    FWatches.reset(); // they free their debug scripts, which are units of ours
    FEventBroker.reset();
    // These pointers don't own their units, so they are cleared before the units are destroyed and
    // can't be followed from a unit's own destructor.
    FCurrentScript = nullptr;
    FLoadedScripts.clear();
    FScripts.reset();
    FreeLibraries();
    FRecordWrappers.reset();
    // The internal instance is an entry of the list freed next, so the pointer goes first. The
    // object it wraps follows the list, and the registry goes last.
    FInternalInstance = nullptr;
    FDefaultInstances.reset();
    FInternalObject.reset();
    FClasses.reset();
}

// ---------------------------------------------------------------------------------------------
// What scripts may not free

namespace {

// Compares addresses, so an equal but separate object doesn't count.
bool IsDefaultInstance(const TdiObjects *instances, const TObject *object)
{
    if (!instances)
        return false;
    for (const auto &entry : *instances)
        if (entry->Instance == object)
            return true;
    return false;
}

// True when one of the class's properties is a fixed host object registered as this object.
bool IsRegisteredObject(const TdiClass *c, const TObject *object)
{
    if (!c)
        return false;
    // The object is turned into the same form a registered property holds, then both the type tag
    // and the raw bits are compared. A value with the same bits but another type is therefore no
    // match.
    const Variant handle = ObjectToVariant(object);
    for (const auto &p : c->Properties())
        if (p->Value().VType() == handle.VType() && p->Value().RawInt64() == handle.RawInt64())
            return true;
    return false;
}

} // namespace

// True means that a script may not free the object. The order of the tests matters: engine objects
// are kept whatever their origin, then objects made for a script are released, and only then are
// the registered ones looked up.
bool TdiCustomScripter::Keeps(const TObject *object, bool madeForScript)
{
    if (dynamic_cast<const TdiDirovaerLibrary *>(object) || dynamic_cast<const TdiInternalObject *>(object) ||
        dynamic_cast<const TdiCustomScripter *>(object) || dynamic_cast<const TdiDirova *>(object))
        return true;
    // This comes before the search for fixed objects, so something a script created remains the
    // script's to free even if it was registered as an instance later.
    if (madeForScript)
        return false;
    // A script form or script-based object is its own unit's default instance, and the
    // script's to free.
    auto *instance = const_cast<TObject *>(object);
    // Without this test the object would be found among its own unit's default instances below and
    // be kept.
    if (TdiDirova *runScript = RunScriptOf(instance); runScript && InstanceOfRunScript(runScript) == object)
        return false;
    return IsFixedObject(object);
}

// Looks in the scripter's default instances and internal class first, then in those of each unit,
// because a unit can register objects of its own.
bool TdiCustomScripter::IsFixedObject(const TObject *object)
{
    // During teardown the lists searched below are being freed, so nothing counts as fixed any
    // more.
    if (FDestroying || !FScripts)
        return false;
    if (IsDefaultInstance(FDefaultInstances.get(), object) || IsRegisteredObject(InternalClass(), object))
        return true;
    for (int i = 0; i < FScripts->Count(); ++i) {
        TdiDirova *script = FScripts->Items(i);
        if (IsDefaultInstance(&script->DefInstances(), object) || IsRegisteredObject(script->InternalClass(), object))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The current unit

void TdiCustomScripter::CheckCurrentScript() const
{
    if (!FCurrentScript)
        RaiseInternalError(QStringLiteral("Default script is not available"));
}

// Raises separately for a missing unit and a missing machine, so the forwarding methods can use
// the reference without tests of their own. Use CurrentMachine where having no machine is an
// ordinary case.
TdiVirtualMachine &TdiCustomScripter::CheckCurrentMachine() const
{
    CheckCurrentScript();
    if (!FCurrentScript->VirtualMachine())
        RaiseMachineClassMissing();
    return *FCurrentScript->VirtualMachine();
}

TdiVirtualMachine *TdiCustomScripter::CurrentMachine() const
{
    return FCurrentScript ? FCurrentScript->VirtualMachine() : nullptr;
}

QString TdiCustomScripter::SourceCode() const
{
    CheckCurrentScript();
    return FCurrentScript->SourceText();
}

void TdiCustomScripter::SetSourceCode(const QString &text)
{
    CheckCurrentScript();
    FCurrentScript->SetSourceText(text);
}

TdiDirovaInfo &TdiCustomScripter::ScriptInfo()
{
    CheckCurrentScript();
    return FCurrentScript->ScriptInfo();
}

bool TdiCustomScripter::Compiled() const
{
    CheckCurrentScript();
    return FCurrentScript->Compiled();
}

void TdiCustomScripter::SetCompiled(bool value)
{
    // CheckCurrentMachine also proves that there is a current unit, which the assignment below
    // relies on. Setting the flag thus needs a machine, while reading it through Compiled needs
    // just the unit.
    if (CheckCurrentMachine().Running())
        RaiseScripterFatal(QStringLiteral("Cannot change compiled property while script is running."));
    FCurrentScript->SetCompiled(value);
}

bool TdiCustomScripter::SilentCompiled() const
{
    CheckCurrentScript();
    return FCurrentScript->SilentCompiled();
}

void TdiCustomScripter::SetSilentCompiled(bool value)
{
    // Same rule as SetCompiled: the state of a unit can't change under its running machine.
    if (CheckCurrentMachine().Running())
        RaiseScripterFatal(QStringLiteral("Cannot change compiled property while script is running."));
    FCurrentScript->SetSilentCompiled(value);
}

// ---------------------------------------------------------------------------------------------
// Compile and run

void TdiCustomScripter::Compile()
{
    // Without a current unit this does nothing, whereas Execute raises in that case.
    if (FCurrentScript)
        FCurrentScript->Compile();
}

void TdiCustomScripter::SilentCompile()
{
    if (FCurrentScript)
        FCurrentScript->SilentCompile();
}

Variant TdiCustomScripter::Execute(const Variant &input)
{
    return CheckCurrentMachine().Execute(input);
}

// "[n]name": n is the label id of one of this scripter's units, as event dispatchers write it.
// Scripts can make such texts, so n is looked up among our own units only and never taken as
// an address.
TdiDirova *TdiCustomScripter::ScriptOfLabel(const QString &label, QString &routine) const
{
    // A plain name belongs to the current unit, and having no unit or machine raises at once. The
    // bracketed branch leaves the machine test to its callers.
    if (!label.startsWith(u'[')) {
        CheckCurrentMachine();
        routine = label;
        return FCurrentScript;
    }
    // For "[3]Button1Click" the bracket closes at 2, the id is the text "3" and the routine is
    // "Button1Click".
    int close = label.indexOf(u']');
    if (close < 0)
        close = label.size();
    // Without a closing bracket the rest of the text is taken as the id: "[12" puts close at 3,
    // which gives "12" and an empty routine name.
    const qint64 id = StrToInt64(label.mid(1, close - 1));
    routine = label.mid(close + 1);
    // Id 0 is what ScriptLabelId writes for no unit or an unknown one. It answers nullptr instead
    // of raising, and ExecuteSubroutine turns that into an empty result.
    if (id == 0)
        return nullptr;
    for (const TScriptId &known : FScriptIds) {
        if (known.Id == id)
            return const_cast<TdiDirova *>(known.Script);
    }
    RaiseScripterFatal(QStringLiteral("Routine label '%1' names no script of this scripter").arg(label));
}

QString TdiCustomScripter::ScriptLabelId(TdiDirova *script) const
{
    if (!script || FDestroying)
        return QStringLiteral("0");
    // A unit keeps the id it was first given, so labels written at different times agree.
    for (const TScriptId &known : FScriptIds) {
        if (known.Script == script)
            return QString::number(known.Id);
    }
    // A unit that isn't in this scripter's list gets no id, so its label leads nowhere instead of
    // being recorded here.
    if (FScripts->IndexOf(script) < 0)
        return QStringLiteral("0");
    // Ids are handed out when first asked for, from a counter that ScriptRemoved doesn't wind
    // back. A label of a removed unit therefore raises in ScriptOfLabel and doesn't reach a newer
    // unit.
    FScriptIds.push_back(TScriptId{script, ++FLastScriptId});
    return QString::number(FLastScriptId);
}

void TdiCustomScripter::ScriptRemoved(TdiDirova *script)
{
    // The id goes first and even during teardown, so no label can lead to the removed unit while
    // its dispatchers are being unset.
    std::erase_if(FScriptIds, [script](const TScriptId &known) { return known.Script == script; });
    if (!FEventBroker || FDestroying)
        return;
    // Newest first; unsetting frees the dispatcher and shortens the list.
    for (int i = FEventBroker->DispatcherCount(); i-- > 0;) {
        // Unsetting one dispatcher can shorten the list by more than one. If index 4 of 5 takes
        // another with it, three remain, so index 3 is skipped and the loop goes on at 2.
        if (i >= FEventBroker->DispatcherCount())
            continue;
        TdiEventDispatcher *d = FEventBroker->Dispatchers(i);
        // One that is in no event's chain any more stays, but forgets the unit.
        if (d->Script == script && !(d->Instance() && d->Unset()))
            d->Script = nullptr;
    }
}

Variant TdiCustomScripter::ExecuteEventRoutine(const QString &label, const std::vector<TVarRec> &args)
{
    // A host event can still fire while the scripter is being destroyed. It then gets an empty
    // result, because the units may already be gone.
    if (FDestroying)
        return Variant();
    return ExecuteSubroutine(label, args);
}

Variant TdiCustomScripter::ExecuteSubroutine(const QString &label, const Variant &input)
{
    QString routine;
    TdiDirova *script = ScriptOfLabel(label, routine);
    // A label with id 0 and a unit without a machine both end in an empty Variant; a label with an
    // unknown id has already raised in ScriptOfLabel.
    TdiVirtualMachine *machine = script ? script->VirtualMachine() : nullptr;
    return machine ? machine->ExecuteSubroutine(routine, input) : Variant();
}

// The same route as above for a list of open-array arguments; the unit is chosen by the label in
// the same way.
Variant TdiCustomScripter::ExecuteSubroutine(const QString &label, const std::vector<TVarRec> &input)
{
    QString routine;
    TdiDirova *script = ScriptOfLabel(label, routine);
    TdiVirtualMachine *machine = script ? script->VirtualMachine() : nullptr;
    return machine ? machine->ExecuteSubroutine(routine, input) : Variant();
}

void TdiCustomScripter::Halt()
{
    // A current machine is required even if another unit is the one running. It is halted first
    // and then left out of the loop, so it isn't halted twice.
    TdiVirtualMachine &current = CheckCurrentMachine();
    current.Halt();
    for (int i = 0; i < FScripts->Count(); ++i) {
        TdiVirtualMachine *machine = FScripts->Items(i)->VirtualMachine();
        if (machine && machine != &current)
            machine->Halt();
    }
}

bool TdiCustomScripter::IsAnyScriptRunning() const
{
    for (int i = 0; i < FScripts->Count(); ++i) {
        if (FScripts->Items(i)->MachineRunning())
            return true;
    }
    return false;
}

bool TdiCustomScripter::Running() const
{
    // Reports whether any unit runs, while SetRunning acts on the current machine alone. Setting
    // false can therefore leave this true when another unit is still running.
    return IsAnyScriptRunning();
}

void TdiCustomScripter::SetRunning(bool value)
{
    CheckCurrentMachine().SetRunning(value);
}

bool TdiCustomScripter::Paused() const
{
    return CheckCurrentMachine().Paused();
}

void TdiCustomScripter::SetPaused(bool value)
{
    // Pausing reaches the machines of all units, although Paused reads just the current one. The
    // current machine is passed on as the origin for the debug hook.
    SetAllPaused(value, &CheckCurrentMachine());
}

void TdiCustomScripter::SetAllPaused(bool value, TdiVirtualMachine *origin)
{
    // Each machine tells the scripter about its new pause again: that comes back here.
    if (FSettingPaused)
        return;
    FSettingPaused = true;
    // The destructor clears the flag even when SetPaused or the hook raises; otherwise later pause
    // requests would be ignored for good. It runs at the end of the method, so a handler of the
    // hook that sets the pause again is ignored as well.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FSettingPaused};
    for (int i = 0; i < FScripts->Count(); ++i) {
        if (TdiVirtualMachine *machine = FScripts->Items(i)->VirtualMachine())
            machine->SetPaused(value);
    }
    // The hook is called once for the whole change, after all machines have their new state, and
    // not at all when no script runs.
    if (IsAnyScriptRunning())
        DoSingleDebugHook(origin);
}

// --- Debugging ---------------------------------------------------------------------------------

void TdiCustomScripter::DebugTraceInto() { CheckCurrentMachine().DebugTraceInto(); }
// The debugging calls down to InProcessExecute go to the current unit's machine and raise when
// there is none. To debug another unit, make it the current one first.
void TdiCustomScripter::DebugStepOver() { CheckCurrentMachine().DebugStepOver(); }
void TdiCustomScripter::DebugTraceIntoLine() { CheckCurrentMachine().DebugTraceIntoLine(); }
void TdiCustomScripter::DebugStepOverLine() { CheckCurrentMachine().DebugStepOverLine(); }
void TdiCustomScripter::DebugRunUntilReturn() { CheckCurrentMachine().DebugRunUntilReturn(); }
void TdiCustomScripter::DebugRunToPoint(pSimplifiedCode instruction) { CheckCurrentMachine().DebugRunToPoint(instruction); }
void TdiCustomScripter::DebugRunToLine(int line) { CheckCurrentMachine().DebugRunToLine(line); }
bool TdiCustomScripter::DebugToggleBreakPoint(pSimplifiedCode instruction)
{
    return CheckCurrentMachine().DebugToggleBreakPoint(instruction);
}
pSimplifiedCode TdiCustomScripter::DebugToggleBreakLine(int line) { return CheckCurrentMachine().DebugToggleBreakLine(line); }
int TdiCustomScripter::DebugExecutionLine() const { return CheckCurrentMachine().DebugExecutionLine(); }
void TdiCustomScripter::InProcessExecute(const QString &scriptText) { CheckCurrentMachine().InProcessExecute(scriptText); }

bool TdiCustomScripter::Halted() const
{
    return CheckCurrentMachine().Halted();
}

pSimplifiedCode TdiCustomScripter::EntryPoint(const QString &label)
{
    return CheckCurrentMachine().EntryPoint(label);
}

void TdiCustomScripter::SolveAbsoluteAddressing()
{
    CheckCurrentMachine().SolveAbsoluteAddressing();
}

void TdiCustomScripter::GetRowColFromSource(int offset, int &row, int &col) const
{
    // This and the source and code calls below need a current unit but no machine, so they also
    // work where nothing can be run.
    CheckCurrentScript();
    FCurrentScript->GetRowColFromSource(offset, row, col);
}

bool TdiCustomScripter::ExpandedDebugInfo() const
{
    CheckCurrentScript();
    return FCurrentScript->ExpandedDebugInfo();
}

void TdiCustomScripter::ExpandDebugInfo(bool requiresCompilation)
{
    CheckCurrentScript();
    FCurrentScript->ExpandDebugInfo(requiresCompilation);
}

QByteArray TdiCustomScripter::SaveCodeToStream()
{
    CheckCurrentScript();
    // Answers the image without storing it in FPCode; WritePCode is the method that keeps a copy
    // there.
    return FCurrentScript->SaveCodeToStream();
}

void TdiCustomScripter::LoadCodeFromStream(const QByteArray &stream)
{
    CheckCurrentScript();
    // Loads the image into the current unit and leaves FPCode alone. ReadPCode sets that copy only
    // after a load has succeeded.
    FCurrentScript->LoadCodeFromStream(stream);
}

void TdiCustomScripter::SaveCodeToFile(const QString &fileName)
{
    CheckCurrentScript();
    FCurrentScript->SaveCodeToFile(fileName);
}

void TdiCustomScripter::LoadCodeFromFile(const QString &fileName)
{
    CheckCurrentScript();
    FCurrentScript->LoadCodeFromFile(fileName);
}

void TdiCustomScripter::Clear()
{
    // The stored image belongs to the code being cleared, so it is dropped too. Registered
    // classes, constants and default instances remain.
    FPCode.clear();
    for (int i = 0; i < FScripts->Count(); ++i)
        FScripts->Items(i)->Clear();
}

QString TdiCustomScripter::LastExceptionMessage() const
{
    return CheckCurrentMachine().LastExceptionMessage();
}

int TdiCustomScripter::LastExceptionLine() const
{
    return CheckCurrentMachine().LastExceptionLine();
}

int TdiCustomScripter::LastExceptionCol() const
{
    return CheckCurrentMachine().LastExceptionCol();
}

QString TdiCustomScripter::LastExceptionClassName() const
{
    return CheckCurrentMachine().LastExceptionClassName();
}

// "OnClick" on "Button1" gives "Button1Click". A name that doesn't start with "on" is joined
// whole, so "Changed" gives "Button1Changed".
QString TdiCustomScripter::BuildEventHandlerName(const QString &componentName, const QString &propName)
{
    QString name = propName;
    // The prefix is recognised by its two letters alone, in either case, so a property named
    // "Online" would yield "line".
    if (LowerCase(name.left(2)) == QLatin1String("on"))
        name.remove(0, 2);
    return componentName + name;
}

QString TdiCustomScripter::BuildEventHandlerName(const QObject *instance, const QString &propName)
{
    // Without an instance the component part is empty, and "OnClick" gives just "Click".
    return BuildEventHandlerName(instance ? instance->objectName() : QString(), propName);
}

// ---------------------------------------------------------------------------------------------
// The error routes

void TdiCustomScripter::DoCompileError(QString &msg, int row, int col, bool &showException, TdiDirova *script)
{
    (void)script;
    // The text and the show flag belong to ScriptCompileError, which throws according to what they
    // hold after the handler. Without a handler both stay as they were.
    if (OnCompileError)
        OnCompileError(this, msg, row, col, showException);
}

// Never returns normally: after the handler it throws one of two exceptions. For unit "Main" at
// row 3, column 7 the message starts with "Unit Main: " and ends with "Source position: 3,7".
void TdiCustomScripter::ScriptCompileError(TdiDirova *script, const QString &msg, int row, int col)
{
    QString text = msg;
    // The unit name is added before the handler is called, so the handler sees the same text as
    // the exception.
    if (!script->UnitName().isEmpty())
        text = QStringLiteral("Unit ") + script->UnitName() + QStringLiteral(": ") + text;
    bool show = true;
    // Errors of debug scripts skip the handler; show then stays true, and whoever evaluates the
    // expression gets the EdiCompileError.
    if (!script->IsDebugScript())
        DoCompileError(text, row, col, show, script);
    // Clearing show doesn't cancel the error. Compilation still stops, but with the exception type
    // that stands for an abort without a message.
    if (!show)
        throw EdiSilentAbort(text);
    throw EdiCompileError(text + QStringLiteral(".\r\nSource position: %1,%2").arg(row).arg(col));
}

void TdiCustomScripter::ScriptRuntimeError(TdiDirova *script, const QString &msg, int row, int col)
{
    QString text = msg;
    // The unit's own name comes first, then the one in its symbol table, which is among the
    // properties a compiled image carries.
    const QString unitName = !script->UnitName().isEmpty() ? script->UnitName() : script->ScriptInfo().UnitName;
    if (!unitName.isEmpty())
        text = QStringLiteral("File library ") + unitName + QStringLiteral(": ") + text;
    bool show = true;
    if (!script->IsDebugScript() && OnRuntimeError)
        OnRuntimeError(this, text, row, col, show);
    if (!show)
        throw EdiSilentAbort(text);
    // Row and column travel as fields of the exception together with the unit, so unlike in a
    // compile error they aren't appended to the text.
    throw EdiDirovaerRuntime(script, row, col, text);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void TdiCustomScripter::DoRunningChanged(TObject *sender)
{
    if (OnRunningChanged)
        OnRunningChanged(sender);
}

void TdiCustomScripter::CheckRunningChanged(TObject *sender)
{
    // The state is that of all units together. If unit A runs and starts unit B there is no second
    // notification, and the next one comes when neither runs any more.
    const bool running = IsAnyScriptRunning();
    if (running == FLastRunning)
        return;
    // Stored before the notification, so a handler that leads back here sees the new state and
    // doesn't cause the same notification again.
    FLastRunning = running;
    DoRunningChanged(sender);
}

bool TdiCustomScripter::DoDebugHook(TdiVirtualMachine *machine)
{
    (void)machine;
    // The result tells the caller whether a handler was there to be called, not what the handler
    // did.
    if (!OnDebugHook)
        return false;
    OnDebugHook(this);
    return true;
}

void TdiCustomScripter::DoSingleDebugHook(TdiVirtualMachine *machine)
{
    (void)machine;
    if (OnSingleDebugHook)
        OnSingleDebugHook(this);
}

void TdiCustomScripter::DoBreakpointStop()
{
    if (OnBreakpointStop)
        OnBreakpointStop(this);
}

void TdiCustomScripter::DoBeforeExecute(TdiVirtualMachine *machine, const QString &label)
{
    // The sender here is the machine, not the scripter as in the hooks above, so a handler can
    // tell which unit is about to run.
    if (OnBeforeExecute)
        OnBeforeExecute(machine, label);
}

// ---------------------------------------------------------------------------------------------
// The argument interface of the current machine

int TdiCustomScripter::InputArgCount() const { return CheckCurrentMachine().InputArgCount(); }
// The argument calls concern the current unit's machine. A procedure called from another unit
// should use the machine it was given, as ComponentCreateProc does.
Variant TdiCustomScripter::GetInputArg(int index) const { return CheckCurrentMachine().GetInputArg(index); }
QString TdiCustomScripter::GetInputArgAsString(int index) const { return CheckCurrentMachine().GetInputArgAsString(index); }
std::int32_t TdiCustomScripter::GetInputArgAsInteger(int index) const { return CheckCurrentMachine().GetInputArgAsInteger(index); }
std::int64_t TdiCustomScripter::GetInputArgAsInt64(int index) const { return CheckCurrentMachine().GetInputArgAsInt64(index); }
std::uint64_t TdiCustomScripter::GetInputArgAsUInt64(int index) const { return CheckCurrentMachine().GetInputArgAsUInt64(index); }
bool TdiCustomScripter::GetInputArgAsBoolean(int index) const { return CheckCurrentMachine().GetInputArgAsBoolean(index); }
double TdiCustomScripter::GetInputArgAsFloat(int index) const { return CheckCurrentMachine().GetInputArgAsFloat(index); }
// The leading :: is needed: inside the class the plain name finds this member itself, which takes
// no machine. The same goes for the wide string, class and current class calls.
double TdiCustomScripter::GetInputArgAsDateTime(int index) const { return ::GetInputArgAsDateTime(CheckCurrentMachine(), index); }
QString TdiCustomScripter::GetInputArgAsWideString(int index) const { return ::GetInputArgAsWideString(CheckCurrentMachine(), index); }
TClass TdiCustomScripter::GetInputArgAsClass(int index) const { return ::GetInputArgAsClass(CheckCurrentMachine(), index); }
Variant TdiCustomScripter::GetArrayIndex(int dim) const { return CheckCurrentMachine().GetArrayIndex(dim); }
void TdiCustomScripter::SetInputArg(int index, const Variant &value) { CheckCurrentMachine().SetInputArg(index, value); }
void TdiCustomScripter::SetInputArgIfByRef(int index, const Variant &value) { CheckCurrentMachine().SetInputArgIfByRef(index, value); }
void TdiCustomScripter::ReturnOutputArg(const Variant &value) { CheckCurrentMachine().ReturnOutputArg(value); }
TObject *TdiCustomScripter::CurrentObject() const { return CheckCurrentMachine().CurrentObject(); }
TdiClass *TdiCustomScripter::CurrentClass() const { return ::GetCurrentClass(CheckCurrentMachine()); }

// ---------------------------------------------------------------------------------------------
// Registration for every unit: members of the internal global class

TdiClass *TdiCustomScripter::DefineClass(TClass hostClass, const QString &className)
{
    // The class goes into the registry shared by all units, not into the current unit.
    return FClasses->AddClass(hostClass, className);
}

TdiClass *TdiCustomScripter::DefineClassByRTTI(TClass hostClass, const QString &className,
                                               TMemberVisibilitySet visibilityFilter, bool recursive,
                                               TRedefineOption redefine)
{
    return ::DefineClassByRTTI(*FClasses, hostClass, className, visibilityFilter, recursive, redefine);
}

TdiClass *TdiCustomScripter::DefineRecord(QMetaType recordType, const QString &recordName)
{
    return ::DefineRecord(*FClasses, recordType, recordName);
}

TdiClass *TdiCustomScripter::DefineRecordByRTTI(QMetaType recordType)
{
    return ::DefineRecordByRTTI(*FClasses, recordType);
}

TdiClass *TdiCustomScripter::ClassByName(QStringView name) const
{
    return FClasses->ClassByName(name);
}

TdiMethod *TdiCustomScripter::DefineMethod(const QString &name, int argCount, TdiTypeKind resultDataType,
                                           TClass resultClass, const TMachineProc &proc, bool isClassMethod,
                                           int defArgCount, const QString &parameterHints)
{
    // Being a member of the internal class is what lets FindGlobalMethod find it ahead of the
    // other default instances.
    return InternalClass()->DefineMethod(name, argCount, resultDataType, resultClass, proc, isClassMethod, defArgCount,
                                         parameterHints);
}

TdiProperty *TdiCustomScripter::DefineProp(const QString &name, TdiTypeKind dataType, const TMachineProc &getter,
                                           const TMachineProc &setter, TClass propertyClass, bool isClassProp,
                                           int indexCount)
{
    return InternalClass()->DefineProp(name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
}

void TdiCustomScripter::RemoveProperty(const QString &name)
{
    InternalClass()->RemoveProperty(name);
}

bool TdiCustomScripter::PropertyExists(const QString &name) const
{
    // Looks at the internal class alone. A property of another default instance isn't reported,
    // although FindGlobalProperty would find it.
    return InternalClass()->PropertyByName(name) != nullptr;
}

TdiProperty *TdiCustomScripter::AddConstant(const QString &name, const Variant &value)
{
    return InternalClass()->AddConstant(name, value);
}

TdiProperty *TdiCustomScripter::AddVariable(const QString &name, Variant &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, long double &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, double &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, float &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, QString &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, QByteArray &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, std::u16string &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, std::int32_t &var) { return InternalClass()->AddVariable(name, var); }
TdiProperty *TdiCustomScripter::AddVariable(const QString &name, bool &var) { return InternalClass()->AddVariable(name, var); }

TdiProperty *TdiCustomScripter::AddObject(const QString &name, TObject *object)
{
    return InternalClass()->AddObject(name, object);
}

TdiProperty *TdiCustomScripter::AddComponent(TComponent *component)
{
    // The name is read once, at registration. Renaming the component later doesn't rename the
    // property.
    return AddObject(component->GetName(), component);
}

void TdiCustomScripter::AddComponents(TComponent *owner)
{
    // Adds what the owner's component list holds, but not the owner itself and not what those
    // components own in turn.
    for (int i = 0; i < owner->ComponentCount(); ++i)
        AddComponent(owner->Components(i));
}

void TdiCustomScripter::SetScriptFormClass(const TComponentClass *formClass)
{
    // Returning early for the same class avoids creating another probe instance.
    if (formClass == FScriptFormClass)
        return;
    if (formClass) {
        // Whether a class implements the interface shows only on an instance of it.
        TComponent *probe = formClass->Create ? formClass->Create(nullptr) : nullptr;
        // A class without a factory gives no probe, and the cast of nullptr then fails, so it is
        // refused like one that lacks the interface.
        const bool isScriptForm = dynamic_cast<IScriptBasedForm *>(probe) != nullptr;
        // The probe is freed before the error is raised, as the raise would skip any cleanup after
        // it.
        TObject::Free(probe);
        if (!isScriptForm)
            RaiseDefinitionError(QStringLiteral("Invalid value for property ScriptFormClass. Class %1 does not implement "
                                                "interface IScriptBasedForm")
                                     .arg(formClass->Name));
    }
    // Reached only after the check, so a refused class leaves the former one in place. nullptr
    // needs no check and clears the setting.
    FScriptFormClass = formClass;
}

namespace {

// The owned component of the property's name on the current form; 0 when the current object
// is no component.
void FormComponentGetter(void *, TdiVirtualMachine *machine)
{
    auto *form = dynamic_cast<TComponent *>(machine->CurrentObject());
    if (!form) {
        machine->ReturnOutputArg(Variant(0));
        return;
    }
    // One getter serves all component properties: reading "Button1" looks for the component of
    // that name on the form. The search is made at each read, so the getter holds no pointer to a
    // component.
    machine->ReturnOutputArg(ObjectToVariant(form->FindComponent(machine->CurrentPropertyName())));
}

} // namespace

TdiClass *TdiCustomScripter::DefineFormClass(TComponent *form, const QString &className)
{
    // The class is keyed by the form's meta-object, so two forms of the same host class share one
    // definition and their component properties meet in it.
    TdiClass *c = DefineClass(form->metaObject(), className);
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent *component = form->Components(i);
        // Unnamed components are skipped, since the getter finds them by name. The empty setter
        // leaves these properties without a way to assign them.
        if (!component->GetName().isEmpty())
            c->DefineProp(component->GetName(), tkClass, TGenericProc{FormComponentGetter, this}, TGenericProc{},
                          component->metaObject());
    }
    return c;
}

TdiClass *TdiCustomScripter::AddForm(TComponent *form, const QString &className)
{
    // Checked before anything is registered, because the name becomes the global property through
    // which scripts reach the form.
    if (form->GetName().isEmpty())
        RaiseDefinitionError(QStringLiteral("Cannot add form without a name"));
    AddComponent(form);
    // The object was registered under its component name; this adds its class with a property for
    // each named component. Components added to the form later need another call.
    return DefineFormClass(form, className);
}

TdiClass *TdiCustomScripter::AddDataModule(TComponent *dataModule, const QString &className)
{
    // As for forms, the name must be there first, since AddComponent takes it as the property
    // name.
    if (dataModule->GetName().isEmpty())
        RaiseDefinitionError(QStringLiteral("Cannot add data module without a name"));
    AddComponent(dataModule);
    return DefineFormClass(dataModule, className);
}

TdiClass *TdiCustomScripter::UsesObject(TObject *object, const QString &name, const QString &className)
{
    TdiObject *entry = FDefaultInstances->Add(object, name, className);
    // The list may answer no entry, in which case there is no class to give and callers get
    // nullptr.
    return entry ? entry->diClass() : nullptr;
}

void TdiCustomScripter::AddFunction(const QString &name, void *address)
{
    (void)name;
    (void)address;
    // A bare address says nothing about arguments or result, so every call ends in this error and
    // both parameters go unused.
    RaiseDefinitionError(QStringLiteral("Use SetProc instead"));
}

void TdiCustomScripter::AddEnumeration(const QMetaEnum &typeInfo)
{
    InternalClass()->AddEnumeration(typeInfo);
}

bool TdiCustomScripter::IsEngineClass(TClass hostClass)
{
    // Descendants count too, so a library written by the host is treated like the built-in ones.
    return HostClassInherits(hostClass, &TdiInternalObject::staticMetaObject) ||
           HostClassInherits(hostClass, &TdiDirovaerLibrary::staticMetaObject);
}

// The engine's own classes (internal objects, libraries) define their members by hand: they
// keep the plain definition. Any other class is defined only when it is registered with the
// component class registry or opted in by class info.
TdiClass *TdiCustomScripter::DefineClassOnDemandByRTTI(TClass hostClass, const QString &className)
{
    if (IsEngineClass(hostClass))
        return FClasses->AddClass(hostClass, className);
    // For other host classes the result depends on registration or opt-in, so callers must allow
    // for a class that isn't defined.
    return DefineClassOnDemand(*FClasses, hostClass, className);
}

// ---------------------------------------------------------------------------------------------
// Events of host objects

void TdiCustomScripter::SetEventSupport(bool value)
{
    if (value == FEventSupport)
        return;
    FEventSupport = value;
    // The bit decides whether event properties are published by class definitions that use this
    // filter. The flag itself is tested separately by the two translation methods below.
    if (value)
        FTypeInfoFilter |= KindBit(tkMethod);
    else
        FTypeInfoFilter &= ~KindBit(tkMethod);
}

bool TdiCustomScripter::TranslateMethodGetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                                              Variant &value)
{
    (void)machine;
    // False means that the event wasn't handled here and value is unchanged. The broker is also
    // gone early in the destructor, which is why it is tested as well as the flag.
    if (!FEventSupport || !FEventBroker)
        return false;
    FEventBroker->TranslateMethodGetter(dynamic_cast<QObject *>(instance), prop, value);
    return true;
}

bool TdiCustomScripter::TranslateMethodSetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                                              const Variant &value)
{
    (void)machine;
    if (!FEventSupport || !FEventBroker)
        return false;
    // A label a script wrote itself must name one of our units before it is bound.
    if (VariantIsString(value)) {
        // ScriptOfLabel is called just for its error: "[99]Run" raises when no unit has id 99,
        // before the broker sees the text. A plain name isn't checked here, and id 0 passes
        // without an error.
        const QString text = VariantToText(value);
        QString routine;
        if (text.startsWith(u'['))
            ScriptOfLabel(text, routine);
    }
    FEventBroker->TranslateMethodSetter(dynamic_cast<QObject *>(instance), prop, value);
    return true;
}
