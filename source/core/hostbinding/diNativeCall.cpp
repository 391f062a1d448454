// Registry-aware parts of the native-call interface.

#include "diNativeCall.h"

#include "diDirova.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

TdiCustomScripter *ScripterOf(TdiVirtualMachine &machine)
{
    auto *script = dynamic_cast<TdiDirova *>(machine.Script());
    return script ? script->Scripter() : nullptr;
}

} // namespace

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
    const TVarType kind = arg.Deref().VType();
    // Classes travel as integers; any other value holds no class.
    if (!scripter || (kind != varInt64 && kind != varInteger && kind != varUInt64))
        return nullptr;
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
