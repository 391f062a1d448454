#pragma once
// The script rows of the global object's database methods and service-bridge methods, which
// the system globals define on the global object's script class, and the classes of the
// objects those methods hand out.

#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diRegistryTable.h"
#include "diVirtualMachine.h"

#include <span>

class TdiCustomScripter;

namespace VdGlobalObjScript {

// The global object a method is called on; nullptr for any other object.
inline TVandrelGlobalObj *Self(TdiVirtualMachine *m)
{
    return dynamic_cast<TVandrelGlobalObj *>(m->CurrentObject());
}

// Returns a new object, which goes to the project session first (it owns it from then on).
inline void ReturnTracked(TdiVirtualMachine *m, TObject *object)
{
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(object);
    m->ReturnOutputArg(ObjectToVariant(object));
}

} // namespace VdGlobalObjScript

std::span<const TdiMethodRow> VdGlobalObjDatabaseRows();
std::span<const TdiMethodRow> VdGlobalObjServiceRows();
// The connection, query and JSON data-set classes, so that scripts reach their members.
void VdDefineDatabaseClasses(TdiCustomScripter *scripter);
