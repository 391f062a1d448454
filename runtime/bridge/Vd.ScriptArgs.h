#pragma once
// Argument readers for the runtime's native procedures: an argument the script left out reads
// as empty text, 0, False or nil. Numbers are read as every host member reads them: a text only
// when it is a number as a whole, nothing past the type's range; a refusal names the member.

#include "Vd.VandrelRttiBridge.h"

#include "diVirtualMachine.h"

#include "System.UITypes.h"

namespace VdArgs {

inline QString Str(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsString(i) : QString();
}

inline std::int32_t Int(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsHostInteger(i) : 0;
}

// A colour as signed (a legacy colour constant) or unsigned (a colour read back, a hex
// literal): its 32 bits.
inline TAlphaColor Color(TdiVirtualMachine *m, int i)
{
    return TAlphaColor(i < m->InputArgCount() ? std::uint32_t(m->GetInputArgAsHostOrdinal(i, kHostColor)) : 0u);
}

inline bool Bool(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() && m->GetInputArgAsBoolean(i);
}

inline double Float(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? m->GetInputArgAsHostFloat(i) : 0.0;
}

inline TObject *Obj(TdiVirtualMachine *m, int i)
{
    return i < m->InputArgCount() ? TVandrelRttiBridge::InputObject(m, i) : nullptr;
}

} // namespace VdArgs
