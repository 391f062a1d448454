#pragma once
// Member binding and late-bound dispatch.
//
// Binding gives every member call of a unit the native handler that serves it once per compile:
// the property's getter or setter or the method's handler, taken from the class registry by
// the indexes the compiler recorded. Members the compiler did not know are bound to the three
// late-bound handlers below, which look the member up by name on the object at hand every time
// they run and then call its own handler with the same registers.

#include "diCode.h"

class TdiVirtualMachine;

// The late-bound handlers, as TGenericProc values bound to the machine.
TGenericProc ReadMemberDynamicProc(TdiVirtualMachine *machine);
TGenericProc WriteMemberDynamicProc(TdiVirtualMachine *machine);
TGenericProc CallMethodDynamicProc(TdiVirtualMachine *machine);

// The late-bound handlers themselves (the member name is the current instruction's vString).
void ReadMemberDynamic(TdiVirtualMachine &machine);
void WriteMemberDynamic(TdiVirtualMachine &machine);
void CallMethodDynamic(TdiVirtualMachine &machine);
