// Registry-aware parts of the native-call interface.

#include "diNativeCall.h"

#include "diCrossCast.h"
#include "diDirova.h"
#include "diRtti.h"
#include "diRttiDefine.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

// Gives nullptr when the machine's script is not a TdiDirova, so callers must allow for a machine
// that has no scripter.
TdiCustomScripter *ScripterOf(TdiVirtualMachine &machine)
{
    auto *script = CachedCast<TdiDirova>(machine.Script());
    return script ? script->Scripter() : nullptr;
}

} // namespace

// A class reference set on the machine wins over the current object. Without one, the object's
// class is looked up in the scripter by its host class name, and nullptr means that there is no
// scripter, or neither a class nor an object.
TdiClass *GetCurrentClass(TdiVirtualMachine &machine)
{
    TdiCustomScripter *scripter = ScripterOf(machine);
    if (!scripter)
        return nullptr;
    if (machine.CurrentClass() != 0)
        return scripter->ClassFromReference(machine.CurrentClass());
    if (TObject *object = machine.CurrentObject())
        return scripter->ClassByName(HostClassNameOf(object));
    return nullptr;
}

TClass GetInputArgAsClass(TdiVirtualMachine &machine, int index)
{
    TdiCustomScripter *scripter = ScripterOf(machine);
    const Variant arg = machine.GetInputArg(index);
    // The kind is taken after Deref, so an argument passed by reference is judged by the value it
    // refers to.
    const TVarType kind = arg.Deref().VType();
    // Classes travel as integers; any other value holds no class.
    if (!scripter || (kind != varInt64 && kind != varInteger && kind != varUInt64))
        return nullptr;
    // An integer that matches no class known to the scripter also ends as nullptr.
    TdiClass *c = scripter->ClassFromReference(VarToInt64(arg));
    return c ? c->ClassRef : nullptr;
}

double GetInputArgAsDateTime(TdiVirtualMachine &machine, int index)
{
    return VarToDouble(machine.GetInputArg(index));
}

QString GetInputArgAsWideString(TdiVirtualMachine &machine, int index)
{
    return VarToStr(machine.GetInputArg(index));
}

// --- Run-time-typed values ------------------------------------------------------------------------

namespace {

// An ordinal host value widened to 64 bits (characters by their code).
Variant OrdinalAsInt64(TdiCustomScripter *scripter, const QVariant &value, TdiTypeKind kind)
{
    // The variant may hold the character as char16_t or as QChar, and each is read by its own
    // accessor: 'A' gives 65 either way.
    if (kind == tkWChar)
        return Variant(static_cast<long long>(value.metaType().id() == QMetaType::Char16 ? value.value<char16_t>()
                                                                                         : value.toChar().unicode()));
    // Unsigned values above the signed range wrap instead of failing: 18446744073709551615 becomes
    // -1.
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong)
        return Variant(static_cast<long long>(value.toULongLong())); // the same 64 bits
    return Variant(static_cast<long long>(VarToInt64(ScrValueOf(scripter, value))));
}

bool IsOrdinalKind(TdiTypeKind kind)
{
    return kind == tkEnumeration || kind == tkInteger || kind == tkInt64 || kind == tkChar || kind == tkWChar;
}

} // namespace

// A plain int keeps its own width here, while the other ordinal kinds, Booleans among them, are
// widened to 64 bits. ReturnOutputArgValue differs on both points: it widens int too and keeps a
// Boolean as a Boolean.
void SetInputArgValue(TdiVirtualMachine &machine, int index, const QVariant &value)
{
    TdiCustomScripter *scripter = ScripterOf(machine);
    const TdiTypeKind kind = RttiTypeKind(value.metaType());
    Variant v;
    if (kind == tkClass)
        v = ScrValueOf(scripter, value);
    else if (value.metaType().id() == QMetaType::Int)
        v = Variant(int(value.toInt()));
    else if (IsOrdinalKind(kind))
        v = OrdinalAsInt64(scripter, value, kind);
    else
        v = ScrValueOf(scripter, value);
    machine.SetInputArg(index, v);
}

void ReturnOutputArgValue(TdiVirtualMachine &machine, const QVariant &value)
{
    TdiCustomScripter *scripter = ScripterOf(machine);
    const TdiTypeKind kind = RttiTypeKind(value.metaType());
    // This test has to come before IsOrdinalKind, which also accepts tkEnumeration and would turn
    // the Boolean into an integer.
    if (kind == tkEnumeration && IsBooleanType(value.metaType()))
        machine.ReturnOutputArg(Variant(value.toBool()));
    else if (IsOrdinalKind(kind))
        machine.ReturnOutputArg(OrdinalAsInt64(scripter, value, kind));
    else
        machine.ReturnOutputArg(ScrValueOf(scripter, value)); // records, objects, sets and the rest
}
