#pragma once
// Argument readers for the runtime's native procedures: an argument the script left out reads
// as empty text, 0, False or nil.

#include "Vd.VandrelRttiBridge.h"

#include "diVirtualMachine.h"

namespace VdArgs {

inline QString Str(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsString(i) : QString();
}

inline std::int32_t Int(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsInteger(i) : 0;
}

inline bool Bool(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() && m->GetInputArgAsBoolean(i);
}

inline double Float(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsFloat(i) : 0.0;
}

inline TObject *Obj(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? TVandrelRttiBridge::InputObject(m, i) : nullptr;
}

} // namespace VdArgs
