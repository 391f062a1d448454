// Member binding for the machine, the late-bound handlers and the loaded-code checks.

#include "diBinding.h"

#include "diCrossCast.h"
#include "diDirova.h"
#include "diDirova.ScriptBased.h"
#include "diErrors.h"
#include "diLibrary.h"
#include "diRttiDefine.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <array>
#include <cstdint>

namespace {

TdiDirova *ScriptOf(TdiVirtualMachine &machine)
{
    return CachedCast<TdiDirova>(machine.Script());
}

TdiCustomScripter *ScripterOf(TdiVirtualMachine &machine)
{
    TdiDirova *script = ScriptOf(machine);
    return script ? script->Scripter() : nullptr;
}

// Fails the running instruction with a message about its member, plus the source position.
[[noreturn]] void Fail(TdiVirtualMachine &machine, const char *format, const QString &name)
{
    machine.RuntimeError(QString::fromLatin1(format).arg(name) + machine.SourcePositionSuffix());
}

// A member of no object: Free of a number that names no live object (one freed already) says
// so, as Free through a typed variable does; anything else, and nil, needs an object.
[[noreturn]] void FailWithoutObject(TdiVirtualMachine &machine, const char *format, const QString &name)
{
    if (!machine.CurrentObjectIsNil() && name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0)
        Fail(machine, "%1: the value is not a live object", QStringLiteral("Free"));
    Fail(machine, format, name);
}

// The argument count of a call against the method's registration.
void CheckArgumentCount(TdiVirtualMachine &machine, const TdiMethod &method, const QString &name)
{
    const int written = machine.CurrentInstruction()->vByte;
    const int count = method.ArgCount();
    const int optional = method.DefArgCount;
    if (written < count - optional) {
        const QString text =
            optional > 0
                ? QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 to %3 parameters")
                      .arg(name).arg(count - optional).arg(count)
                : QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 parameters").arg(name).arg(count);
        machine.RuntimeError(text + machine.SourcePositionSuffix());
    }
    if (written > count) {
        machine.RuntimeError(QStringLiteral("Too many parameters for method '%1'. Expected %2 parameters")
                                 .arg(name).arg(count) + machine.SourcePositionSuffix());
    }
}

void CallMethod(TdiVirtualMachine &machine, const TdiMethod &method, const QString &name)
{
    CheckArgumentCount(machine, method, name);
    if (!MethodAssigned(method.Proc))
        Fail(machine, "Method '%1' was not defined", name);
    method.Proc(&machine);
}

// A script-based object or form goes by its unit's script class, a unit's own instance by the
// class its routines and globals were registered in, any other object by its own.
TdiClass *ClassForLateBinding(TdiVirtualMachine &machine)
{
    TdiCustomScripter *scripter = ScripterOf(machine);
    if (!scripter)
        return nullptr;
    if (auto *unit = CachedCast<TdiDirovaBasedLibrary>(machine.CurrentObject());
        unit && unit->Scripter() == scripter && scripter->Classes().Contains(unit->FNewClass))
        return unit->FNewClass;
    if (TdiDirova *runScript = RunScriptOf(machine.CurrentObject())) {
        if (TdiClass *c = scripter->ClassByName(runScript->ScriptInfo().ScriptClassName))
            return c;
    }
    return scripter->ClassOfObject(machine.CurrentObject());
}

// What a late-bound access of one name finds on one class: a loop asks the same question again
// and again. Kept per thread in a small table. An entry holds the name, so a name whose text is
// shared with the entry is that name (two pointers compared); any change to any member list
// moves the member generation, and older answers are not used.
class TLateLookups {
public:
    static constexpr int kProperty = -2; // the argument count of a property lookup

    template <typename Find>
    void *Get(const TdiClass *c, const QString &name, int argCount, Find &&find)
    {
        const std::uint64_t generation = MemberGeneration();
        std::size_t h = std::size_t(reinterpret_cast<std::uintptr_t>(c) >> 4) ^
                        std::size_t(reinterpret_cast<std::uintptr_t>(name.constData()) >> 3) ^ std::size_t(argCount + 2);
        h ^= h >> 9;
        Entry &e = m_entries[h % m_entries.size()];
        if (e.Class == c && e.ArgCount == argCount && e.Generation == generation && !e.Name.isNull() &&
            e.Name.constData() == name.constData() && e.Name.size() == name.size())
            return e.Found;
        void *found = find();
        e = Entry{c, name, argCount, generation, found};
        return found;
    }

private:
    struct Entry {
        const TdiClass *Class = nullptr;
        QString Name;
        // 0, not a count no lookup asks for: an empty entry never answers anyway (its name is
        // null), and an all-zero table starts in zeroed thread storage instead of an image the
        // loader copies for every thread.
        int ArgCount = 0;
        std::uint64_t Generation = 0;
        void *Found = nullptr;
    };
    std::array<Entry, 64> m_entries;
};

TLateLookups &LateLookups()
{
    thread_local TLateLookups lookups;
    return lookups;
}

TdiMethod *LateOverload(TdiClass *c, const QString &name, int argCount)
{
    if (!c)
        return nullptr;
    return static_cast<TdiMethod *>(LateLookups().Get(c, name, argCount, [&] { return c->OverloadByName(name, argCount); }));
}

TdiProperty *LateProperty(TdiClass *c, const QString &name)
{
    if (!c)
        return nullptr;
    return static_cast<TdiProperty *>(
        LateLookups().Get(c, name, TLateLookups::kProperty, [&] { return c->PropertyByName(name); }));
}

// A member whose registration has no handler for the access: its call reports which.
void MissingGetter(void *, TdiVirtualMachine *machine)
{
    Fail(*machine, "Property '%1' cannot be readed", machine->CurrentInstruction()->vString);
}

void MissingSetter(void *, TdiVirtualMachine *machine)
{
    Fail(*machine, "Property '%1' cannot be written", machine->CurrentInstruction()->vString);
}

void MissingMethod(void *, TdiVirtualMachine *machine)
{
    Fail(*machine, "Method '%1' was not defined", machine->CurrentInstruction()->vString);
}

TGenericProc Bound(TGenericProcCode code, TdiVirtualMachine *machine)
{
    TGenericProc proc;
    proc.Code = code;
    proc.Data = machine;
    return proc;
}

// The handler of member memberIndex of class c for an access kind; by name (outward from the
// position) unless byIndex. A member without a handler for the access gets one that says so.
TGenericProc MemberHandler(TdiDirova &script, TdiVirtualMachine &machine, TdiClass &c, int kind, int memberIndex,
                           const QString &name, bool byIndex)
{
    if (kind == crMethod) {
        TdiMethod *m = byIndex && memberIndex < c.Methods().Count() ? c.Methods().Items(memberIndex)
                                                                    : script.FindMethodOfLoadedCode(&c, memberIndex, name);
        return MethodAssigned(m->Proc) ? m->Proc : Bound(MissingMethod, &machine);
    }
    TdiProperty *p = byIndex && memberIndex < c.Properties().Count()
                         ? c.Properties().Items(memberIndex)
                         : script.FindPropertyOfLoadedCode(&c, memberIndex, name);
    const TGenericProc &handler = kind == crGetter ? p->Getter : p->Setter;
    return MethodAssigned(handler) ? handler : Bound(kind == crGetter ? MissingGetter : MissingSetter, &machine);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Late-bound handlers

void ReadMemberDynamic(TdiVirtualMachine &machine)
{
    const TSimplifiedCode *code = machine.CurrentInstruction();
    const QString &name = code->vString;
    if (!machine.CurrentObject())
        FailWithoutObject(machine, "Object or Record required to access property: '%1'", name);
    TdiClass *c = ClassForLateBinding(machine);
    TdiProperty *property = LateProperty(c, name);
    if (!property) {
        TdiMethod *method = LateOverload(c, name, code->vByte);
        if (!method)
            Fail(machine, "Unknown property or method: '%1'", name);
        // A method read by name is checked against its registration like a late-bound call.
        CallMethod(machine, *method, name);
        return;
    }
    if (code->vSmallInt == 1)
        Fail(machine, "Property '%1' cannot be called as a method", name);
    if (!MethodAssigned(property->Getter))
        Fail(machine, "Property '%1' cannot be readed", name);
    const int output = machine.OutputBase();
    property->Getter(&machine);
    if (code->vInteger1 > property->IndexCount) {
        // o.List[i] with List no indexed property (or one of fewer indexes): the rest index
        // the value read, as they would index it in a variable.
        Variant value = std::move(machine.StackSlot(output));
        Variant indexed = machine.ReadMemberIndexes(value, property->IndexCount + 1);
        machine.StackSlot(output) = std::move(indexed);
    }
}

// o.List[i] := v with List no indexed property (or one of fewer indexes): the property is read
// and the rest of the indexes write into its value: an object's default property, or an
// element of an array or text value, which is then written back when the property can be.
static void WriteThroughMemberIndexes(TdiVirtualMachine &machine, TdiProperty &property)
{
    const int output = machine.OutputBase();
    const int input = machine.InputArgBase();
    const Variant value = machine.GetInputArg(0);
    property.Getter(&machine);
    Variant target = std::move(machine.StackSlot(output));
    const bool object = target.VType() == varInteger || target.VType() == varInt64;
    machine.WriteMemberIndexes(target, property.IndexCount + 1, value);
    if (object)
        return;
    if (!MethodAssigned(property.Setter))
        Fail(machine, "Property '%1' cannot be written", machine.CurrentInstruction()->vString);
    machine.StackSlot(input) = std::move(target);
    property.Setter(&machine);
}

void WriteMemberDynamic(TdiVirtualMachine &machine)
{
    const QString &name = machine.CurrentInstruction()->vString;
    if (!machine.CurrentObject())
        Fail(machine, "Object or Record required to access property: '%1'", name);
    TdiClass *c = ClassForLateBinding(machine);
    TdiProperty *property = LateProperty(c, name);
    if (!property) {
        if (c && c->MethodByName(name))
            Fail(machine, "Assign to method '%1' is not allowed", name);
        Fail(machine, "Unknown property: '%1'", name);
    }
    if (machine.CurrentInstruction()->vInteger1 > property->IndexCount && MethodAssigned(property->Getter)) {
        WriteThroughMemberIndexes(machine, *property);
        return;
    }
    if (!MethodAssigned(property->Setter))
        Fail(machine, "Property '%1' cannot be written", name);
    property->Setter(&machine);
}

void CallMethodDynamic(TdiVirtualMachine &machine)
{
    const QString &name = machine.CurrentInstruction()->vString;
    if (!machine.CurrentObject())
        FailWithoutObject(machine, "Object required to access method: '%1'", name);
    TdiClass *c = ClassForLateBinding(machine);
    TdiMethod *method = LateOverload(c, name, machine.CurrentInstruction()->vByte);
    if (!method)
        Fail(machine, "Unknown method: '%1'", name);
    CallMethod(machine, *method, name);
}

TGenericProc ReadMemberDynamicProc(TdiVirtualMachine *machine)
{
    return Bound([](void *, TdiVirtualMachine *m) { ReadMemberDynamic(*m); }, machine);
}

TGenericProc WriteMemberDynamicProc(TdiVirtualMachine *machine)
{
    return Bound([](void *, TdiVirtualMachine *m) { WriteMemberDynamic(*m); }, machine);
}

TGenericProc CallMethodDynamicProc(TdiVirtualMachine *machine)
{
    return Bound([](void *, TdiVirtualMachine *m) { CallMethodDynamic(*m); }, machine);
}

// ---------------------------------------------------------------------------------------------
// Classes for the machine

TdiClass *TdiCustomScripter::ClassFromReference(std::int64_t reference) const
{
    auto *c = reinterpret_cast<TdiClass *>(static_cast<std::intptr_t>(reference));
    if (!c)
        return nullptr;
    if (c == GenericVariantClass())
        return c;
    // A travelling number is trusted only when it names one of our classes; it is compared,
    // never followed, until then.
    return FClasses->Contains(c) ? c : nullptr;
}

TdiClass *TdiCustomScripter::ClassOfObject(TObject *object)
{
    if (!object)
        return nullptr;
    if (TClass hostClass = HostClassOf(object))
        return ExposedAncestorClass(hostClass);
    return FClasses->ClassByName(object->ClassName());
}

// An object is known by its own class when that is registered here, or may be defined on
// demand (a registered component class, a class opted in by class info, the engine's own);
// otherwise by its nearest such ancestor, so an unregistered class never shows its members.
TdiClass *TdiCustomScripter::ExposedAncestorClass(TClass hostClass)
{
    if (FExposedGeneration != FClasses->Generation()) {
        FExposedClasses.clear();
        FExposedLast = {};
        FExposedGeneration = FClasses->Generation();
    }
    // A loop calls members of one class again and again: the last answer goes first.
    if (FExposedLast.first == hostClass && hostClass)
        return FExposedLast.second;
    if (auto it = FExposedClasses.find(hostClass); it != FExposedClasses.end()) {
        FExposedLast = *it;
        return it->second;
    }
    TdiClass *found = FindExposedAncestorClass(hostClass);
    if (FExposedGeneration != FClasses->Generation()) {
        // The lookup defined a class on demand: earlier answers may be out of date, this one
        // holds from here.
        FExposedClasses.clear();
        FExposedLast = {};
        FExposedGeneration = FClasses->Generation();
    }
    if (found)
        FExposedClasses.emplace(hostClass, found);
    return found;
}

TdiClass *TdiCustomScripter::FindExposedAncestorClass(TClass hostClass)
{
    for (TClass c = hostClass; c; c = c->superClass()) {
        TdiClass *known = FClasses->ClassByName(HostClassName(c));
        if (known && known->ClassRef)
            return known;
        if (IsExposableOnDemand(c) || IsEngineClass(c)) {
            TdiClass *defined = nullptr;
            FClasses->TestCheckLoaded(c, defined, QString());
            return defined;
        }
    }
    return nullptr;
}

std::int64_t TdiCustomScripter::FindClass(const QString &name)
{
    return std::int64_t(reinterpret_cast<std::intptr_t>(FClasses->ClassByName(name)));
}

std::int64_t TdiCustomScripter::ClassByIndex(int index)
{
    if (index < 0 || index >= FClasses->Count())
        return 0;
    return std::int64_t(reinterpret_cast<std::intptr_t>(FClasses->Items(index)));
}

bool TdiCustomScripter::ObjectIsA(TObject *object, std::int64_t registryClass)
{
    TdiClass *c = ClassFromReference(registryClass);
    if (!object || !c)
        return false;
    if (c->ClassRef)
        return HostClassInherits(HostClassOf(object), c->ClassRef);
    return SameText(HostClassNameOf(object), c->Name());
}

bool TdiCustomScripter::FindDefaultPropertySetter(TObject *object, DefaultProperty &property)
{
    TdiClass *c = ClassOfObject(object); // as in FindDefaultPropertyGetter
    TdiProperty *dp = c ? c->DefaultProperty() : nullptr;
    if (!dp || !MethodAssigned(dp->Setter))
        return false;
    property.Setter = dp->Setter;
    property.IndexCount = dp->IndexCount;
    property.Name = dp->Name();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Binding one member call

void TdiCustomScripter::BindMember(TdiVirtualMachine &machine, TSimplifiedCode &code)
{
    TdiDirova *script = ScriptOf(machine);
    if (!script)
        RaiseInternalError(QStringLiteral("Cannot bind code outside a script"));
    const bool checkNames = script->CheckNamesWhenBinding();
    if (code.OpCode == inPushClass || code.OpCode == inCastClass) {
        // Loaded code names its class by position and name: the position alone may have moved.
        TdiClass *c = checkNames ? script->FindClassOfLoadedCode(code.vInteger, code.vString)
                                 : reinterpret_cast<TdiClass *>(static_cast<std::intptr_t>(ClassByIndex(code.vInteger)));
        code.vPointer = std::int64_t(reinterpret_cast<std::intptr_t>(c));
        return;
    }
    std::int64_t word = 0;
    if (!script->BindingWordOf(&code, word))
        word = code.vSave2;

    TdiClass *c = nullptr;
    if (code.OpCode == inCallClassProc) {
        c = checkNames || code.vInteger < 0 || code.vInteger >= FClasses->Count()
                ? script->FindClassOfLoadedCode(code.vInteger, code.vString2)
                : FClasses->Items(code.vInteger);
        code.vPointer = std::int64_t(reinterpret_cast<std::intptr_t>(c));
    } else {
        // The instance selector: -1 the object on the stack; n >= 0 the scripter's default
        // instance n; n <= -2 the unit's own default instance -n - 2.
        const int selector = code.vInteger;
        TdiObject *instance = nullptr;
        if (selector >= 0 && selector < FDefaultInstances->Count())
            instance = FDefaultInstances->Items(selector);
        else if (selector <= -2 && -selector - 2 < script->DefInstances().Count())
            instance = script->DefInstances().Items(-selector - 2);
        else if (selector != -1)
            script->RuntimeError(QStringLiteral("Default instance %1 of member '%2' is not registered")
                                     .arg(selector).arg(code.vString));
        code.vPointer = instance && instance->Instance ? instance->Instance->Handle() : 0;
    }

    const int kind = int(word & 3);
    if (kind == crNone)
        return;
    // The bare kind marks a member unknown when compiling, but it is also the word of member 0
    // of class 0 (a unit's own class can be first): a recorded member always names its class.
    const bool late = word == kind && code.vString2.isEmpty();
    if (late && code.OpCode == inCallProc) {
        code.vProc = kind == crGetter   ? ReadMemberDynamicProc(&machine)
                     : kind == crSetter ? WriteMemberDynamicProc(&machine)
                                        : CallMethodDynamicProc(&machine);
        return;
    }

    const int memberIndex = memberword::Member(word);
    bool byIndex = !checkNames && !late;
    if (code.OpCode == inCallProc) {
        const int classIndex = memberword::Class(word);
        // A unit's own internal class is named after that unit's internal object, so its name
        // never matches across units: it is always this unit's own. Its members are still
        // checked by name in loaded code, where another unit may have added them in another
        // order.
        TdiClass *own = IsInternalClassName(code.vString2) ? script->InternalClass() : nullptr;
        c = own                                              ? own
            : byIndex && classIndex < FClasses->Count() ? FClasses->Items(classIndex)
                                                          : script->FindClassOfLoadedCode(classIndex, code.vString2);
    }
    // Class members are always known when the code is compiled; one written without a member
    // word is looked up by its name.
    code.vProc = MemberHandler(*script, machine, *c, kind, memberIndex, code.vString, byIndex);
}

// ---------------------------------------------------------------------------------------------
// Loaded-code checks

TdiClass *TdiDirova::FindClassOfLoadedCode(int index, const QString &name)
{
    TdiClasses &classes = FScripter->Classes();
    const int found = classes.FindNear(index, name);
    if (found < 0)
        RuntimeError(QStringLiteral("Error in loaded compiled code: Class \"%1\" not registered").arg(name));
    return classes.Items(found);
}

TdiMethod *TdiDirova::FindMethodOfLoadedCode(TdiClass *c, int index, const QString &name)
{
    const TdiMethods &methods = c->Methods();
    const int found = methods.FindNear(index, name);
    if (found < 0)
        RuntimeError(QStringLiteral("Error in loaded compiled code: Method \"%1.%2\" not registered").arg(c->Name(), name));
    return methods.Items(found);
}

TdiProperty *TdiDirova::FindPropertyOfLoadedCode(TdiClass *c, int index, const QString &name)
{
    const TdiProperties &properties = c->Properties();
    const int found = properties.FindNear(index, name);
    if (found < 0)
        RuntimeError(QStringLiteral("Error in loaded compiled code: Property \"%1.%2\" not registered").arg(c->Name(), name));
    return properties.Items(found);
}
