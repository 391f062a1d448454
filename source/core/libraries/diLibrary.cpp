// The library base, the process-wide library list, the external-routine library and script
// units as libraries.

#include "diLibrary.h"

#include "diConvert.h"
#include "diDirova.ScriptBased.h"
#include "diDirova.h"
#include "diErrors.h"
#include "diScripter.h"
#include "diVirtualMachine.h"
#include "uSystemLibrary.h"

#include "System.SysUtils.h"

// Keeps the process-wide list of script libraries and lets a script unit serve as one of them. A
// script-based library registers one class in Init and gives it a method for each non-private
// routine and a property for each non-private global. Calls on these members reach shared
// handlers, which first choose the script to run on and then find the routine or global in it by
// name. Finalize takes the same members out of their classes again, working from the lists that
// Init filled.
QString TdiDirovaerLibrary::DefaultLibraryName(TClass libraryClass)
{
    QString name = HostClassName(libraryClass);
    if (!name.isEmpty() && (name.at(0) == u'T' || name.at(0) == u't'))
        name.remove(0, 1);
    return name;
}

// ---------------------------------------------------------------------------------------------
// The global list

TdiLibraryListItem &TdiLibraryList::Add()
{
    // Items are held by pointer, so the returned reference stays good when later additions make
    // the vector grow.
    m_items.push_back(std::make_unique<TdiLibraryListItem>());
    return *m_items.back();
}

// Drops only the first entry for the class. The loop must end at the erase, which invalidates its
// iterator.
void TdiLibraryList::Remove(const TdiDirovaerLibraryClass &libraryClass)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->LibraryClass == libraryClass) {
            m_items.erase(it);
            return;
        }
    }
}

const TdiLibraryListItem *TdiLibraryList::FindByLibraryName(const QString &libName) const
{
    for (const auto &item : m_items) {
        // An item added but not yet given its class is passed over. With two libraries of the same
        // name, the one registered earlier wins.
        if (item->LibraryClass && SameText(item->LibraryClass.LibraryName(), libName))
            return item.get();
    }
    return nullptr;
}

TdiLibraryList &GlobalLibraryList()
{
    // Made on first use, so the engine's own libraries come first whoever asks first.
    static TdiLibraryList *list = [] {
        // Filled through the new list itself: calling RegisterScripterLibrary here would enter
        // GlobalLibraryList again while its static is still being initialised. The list is never
        // deleted, so it can still be used during static destruction.
        auto *l = new TdiLibraryList;
        TdiLibraryListItem &system = l->Add();
        system.LibraryClass = LibraryClassOf<TdiSystemLibrary>();
        TdiLibraryListItem &dll = l->Add();
        dll.LibraryClass = LibraryClassOf<TdiDLL>();
        dll.ExplicitLoad = true;
        return l;
    }();
    return *list;
}

void RegisterScripterLibrary(const TdiDirovaerLibraryClass &libraryClass, bool explicitLoad)
{
    TdiLibraryListItem &item = GlobalLibraryList().Add();
    item.LibraryClass = libraryClass;
    item.ExplicitLoad = explicitLoad;
}

// ---------------------------------------------------------------------------------------------
// TdiDLL

void TdiDLL::Init()
{
    FatClass = FScripter->DefineClass(&TdiDLL::staticMetaObject);
}

void TdiDLL::Finalize()
{
    // External routines are refused when a unit compiles, so no method was ever bound here.
}

// ---------------------------------------------------------------------------------------------
// TdiDirovaBasedLibrary

TdiDirovaBasedLibrary::~TdiDirovaBasedLibrary() = default;

void TdiDirovaBasedLibrary::Init()
{
    // The class must be settled before the name, because an empty name is taken from it. Values
    // set before Init are kept.
    if (!FRegClass)
        FRegClass = HostClass();
    if (FRegClassName.isEmpty())
        FRegClassName = HostClassName(FRegClass);
    FNewClass = FScripter->DefineClass(FRegClass, FRegClassName);
    FNewClass->FBaseScript = FInternalScript;

    TdiDirovaInfo &info = FInternalScript->ScriptInfo();
    for (int i = 0; i < info.Routines().Count(); ++i) {
        TdiRoutineInfo *routine = info.Routines().GetItem(i);
        if (routine->Name() != QLatin1String("___MAIN___") && routine->Visibility != rvPrivate)
            DefineRoutine(routine);
    }
    for (int i = 0; i < info.Globals().Count(); ++i) {
        TdiVariableInfo *global = info.Globals().GetItem(i);
        if (global->Visibility != vvPrivate && !global->Internal())
            DefineGlobal(global);
    }
}

void TdiDirovaBasedLibrary::DefineRoutine(TdiRoutineInfo *routine)
{
    // One handler serves every routine. It is bound to the library, not to the routine, and learns
    // which one to run from the machine's current member name.
    const TGenericProc call = MakeProc<&TdiDirovaBasedLibrary::RoutineCallProc>(this);
    TdiClass *declared = routine->ResultClass();
    TdiMethod *method = FNewClass->DefineNewMethod(routine->Name(), routine->ArgCount, declared ? tkClass : tkVariant,
                                                   declared ? declared->ClassRef : nullptr, call);
    if (declared)
        method->SetResultVirtualClass(declared);
    FMethodList.push_back(method);

    // The routine's leading variables describe its arguments. The smaller of the two counts keeps
    // the index inside both argument lists.
    const int shared = std::min(routine->ArgCount, method->ArgCount());
    for (int a = 0; a < shared; ++a) {
        TdiDataDef &def = method->ArgDefs().Items(a);
        if (routine->IsByRefArg(a)) {
            def.Modifier = moVar;
            method->SetByRefArg(a);
        }
        if (TdiVariableInfo *v = routine->Variables().GetItem(a)) {
            def.Name = v->VarName();
            def.DataTypeName = v->TypeDecl;
        }
    }
}

void TdiDirovaBasedLibrary::DefineGlobal(TdiVariableInfo *variable)
{
    const TGenericProc getter = MakeProc<&TdiDirovaBasedLibrary::GlobalGetProc>(this);
    const TGenericProc setter = MakeProc<&TdiDirovaBasedLibrary::GlobalSetProc>(this);
    TdiClass *declared = variable->DeclaredClass;
    TdiProperty *property = FNewClass->DefineNewProp(variable->VarName(), declared ? tkClass : tkVariant, getter,
                                                     setter, declared ? declared->ClassRef : nullptr);
    // A property that was not made must stay out of the list, since Finalize dereferences each
    // entry.
    if (!property)
        return;
    if (declared)
        property->SetVirtualClass(declared);
    FPropList.push_back(property);
}

namespace {

// The second argument is never read; its type alone picks the method or the property collection.
TdiMethods &MembersOf(TdiClass &c, const TdiMethod *) { return c.Methods(); }
TdiProperties &MembersOf(TdiClass &c, const TdiProperty *) { return c.Properties(); }

// Each class's members of the list leave it at once (all of them are the unit's class's):
// one by one, a unit of many routines took time in the square of their number to close.
template <typename Member>
void RemoveFromTheirClasses(std::vector<Member *> &members)
{
    // Takes one run of neighbours with the same owner at a time. For owners A, A, B the first pass
    // removes items 0 and 1 from A, the second item 2 from B. Members without an owner are
    // skipped.
    std::size_t from = 0;
    while (from < members.size()) {
        TdiClass *owner = members[from]->diClass();
        std::size_t to = from + 1;
        while (to < members.size() && members[to]->diClass() == owner)
            ++to;
        if (owner)
            MembersOf(*owner, members[from]).RemoveEach(std::span<Member *const>(members.data() + from, to - from));
        from = to;
    }
    // Emptied so that a second Finalize finds nothing to remove.
    members.clear();
}

} // namespace

void TdiDirovaBasedLibrary::Finalize()
{
    RemoveFromTheirClasses(FMethodList);
    RemoveFromTheirClasses(FPropList);
}

TdiDirova *TdiDirovaBasedLibrary::GetTargetScript(TdiVirtualMachine *machine)
{
    // The current object decides: a library object gives its own unit, a script-based object the
    // unit it carries. Only a unit of normal behaviour may fall back to this library's script.
    TObject *current = machine->CurrentObject();
    if (auto *library = dynamic_cast<TdiDirovaBasedLibrary *>(current))
        return library->FInternalScript;
    // Script-based objects and forms carry their own unit; without one a class or form unit
    // has no instance to run on.
    if (TdiDirova *runScript = RunScriptOf(current))
        return runScript;
    if (FInternalScript->ScriptInfo().Behavior != sbNormal)
        throw EAccessViolation(QStringLiteral("Access Violation: Object reference in null"));
    return FInternalScript;
}

void TdiDirovaBasedLibrary::RoutineCallProc(TdiVirtualMachine *machine)
{
    // Arguments are copied out of the calling machine, because the routine runs on the target
    // script's machine.
    std::vector<Variant> args;
    const int count = machine->InputArgCount();
    args.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        args.push_back(machine->GetInputArg(i));

    QString routine = machine->CurrentMethodName();
    if (routine.isEmpty())
        routine = machine->CurrentPropertyName();
    // The property name stands in when no method name is set; with neither there is nothing to
    // look up.
    if (routine.isEmpty())
        machine->RuntimeError(QStringLiteral("Could not execute script-based method. Property/method not specified."));

    TdiDirova *target = GetTargetScript(machine);
    TdiVirtualMachine *runner = target->VirtualMachine();
    if (!runner)
        RaiseMachineClassMissing();
    const Variant result = runner->ExecuteSubroutineByName(routine, args);
    machine->ReturnOutputArg(result);
    if (machine->Halted())
        return;
    // Hands changed values back to by-reference arguments, after the result and only if the
    // calling machine has not halted.
    for (int i = 0; i < count; ++i)
        machine->SetInputArgIfByRef(i, args[std::size_t(i)]);
}

void TdiDirovaBasedLibrary::GlobalGetProc(TdiVirtualMachine *machine)
{
    TdiDirova *target = GetTargetScript(machine);
    // Looked up in the target script at each access, so an object carrying its own unit reads that
    // unit's value. An unknown name reads as Null.
    TdiVariableInfo *global = target->ScriptInfo().Globals().FindByName(machine->CurrentPropertyName());
    machine->ReturnOutputArg(global ? global->Value() : Variant::Null());
}

void TdiDirovaBasedLibrary::GlobalSetProc(TdiVirtualMachine *machine)
{
    TdiDirova *target = GetTargetScript(machine);
    // An unknown name leaves everything unchanged and raises no error here.
    if (TdiVariableInfo *global = target->ScriptInfo().Globals().FindByName(machine->CurrentPropertyName()))
        global->SetValue(machine->GetInputArg(0));
}
