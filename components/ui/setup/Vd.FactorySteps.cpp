/*
 * Turns the machine's current object and first argument into the owner and parent components, and
 * ends a creation by passing the new object to script ownership, the hook and the call's result,
 * in that order.
 */
#include "Vd.FactorySteps.h"

#include "Vd.ScriptArgs.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"
#include "System.ObjectOwnership.h"

namespace VdFactorySteps {

namespace {
[[noreturn]] void InvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}
} // namespace

TComponent *OwnerOf(TdiVirtualMachine *m)
{
    TObject *current = m->CurrentObject();
    auto *owner = dynamic_cast<TComponent *>(current);
    // Only an existing object of the wrong class raises; a null one passes through as a null
    // owner.
    if (current && !owner)
        InvalidCast();
    return owner;
}

TComponent *ParentArg(TdiVirtualMachine *m)
{
    TObject *object = VdArgs::Obj(m, 0);
    auto *parent = dynamic_cast<TComponent *>(object);
    if (object && !parent)
        InvalidCast();
    return parent;
}

void AnnounceAndReturn(TdiVirtualMachine *m, TObject *object)
{
    GiveObjectToScript(object); // made at the script's request: the script may free it
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(object);
    m->ReturnOutputArg(ObjectToVariant(object));
}

} // namespace VdFactorySteps
