#pragma once
// The parts of the native-call interface that need the class registry: the class a member was
// called on, class arguments, and the readers whose conversions follow the platform's variant
// rules. The rest of the interface (argument count, the GetInputArg family, SetInputArg,
// ReturnOutputArg, CurrentObject) is the machine's own.

#include "diClasses.h"
#include "diVariant.h"

#include <QString>
#include <QVariant>

class TdiVirtualMachine;

// The registry class of the call: the class of a class-member call; else, for an instance
// call, the registered class named like the instance's class; else nullptr.
TdiClass *GetCurrentClass(TdiVirtualMachine &machine);
// Argument index as a registry class: its host class; nullptr when it holds none of the
// scripter's classes.
TClass GetInputArgAsClass(TdiVirtualMachine &machine, int index);
// Argument index as a date-time (days since 1899-12-30) by the general variant conversion.
double GetInputArgAsDateTime(TdiVirtualMachine &machine, int index);
QString GetInputArgAsWideString(TdiVirtualMachine &machine, int index);

// Run-time-typed host values (Qt's variant as the type information gives it) into the call.
// SetInputArgValue writes var argument index like SetInputArg: an object as its reference, an
// int as a 32-bit integer, any other ordinal (enumerations, Booleans, characters, other
// integers) as a 64-bit integer, anything else in its script form.
void SetInputArgValue(TdiVirtualMachine &machine, int index, const QVariant &value);
// ReturnOutputArgValue returns value like ReturnOutputArg: a record boxed in a new record
// wrapper of the scripter, an object as its reference, a Boolean as a Boolean, any other
// ordinal as a 64-bit integer, a set as its 32-bit bits, anything else in its script form.
void ReturnOutputArgValue(TdiVirtualMachine &machine, const QVariant &value);
