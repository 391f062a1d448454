// The native-call interface: how a handler reads its arguments and writes its result.

#include "diVirtualMachine.h"

#include "diConvert.h"

int TdiVirtualMachine::InputArgCount() const
{
    // The count comes from the call instruction itself; with no current instruction there are no
    // arguments, so the answer is 0.
    return FCurrentInstruction ? FCurrentInstruction->vByte : 0;
}

Variant TdiVirtualMachine::GetInputArg(int index) const
{
    const Variant *arg = SuppliedInputArg(index);
    return arg ? *arg : Variant();
}

// The readers convert the argument where it lies; a missing one reads as an empty value.
template <typename Result>
static Result ConvertInputArg(const Variant *arg, Result (*convert)(const Variant &))
{
    return arg ? convert(*arg) : convert(Variant());
}

QString TdiVirtualMachine::GetInputArgAsString(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToText); }
std::uint64_t TdiVirtualMachine::GetInputArgAsUInt64(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToUInt64); }
bool TdiVirtualMachine::GetInputArgAsBoolean(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToBoolean); }
double TdiVirtualMachine::GetInputArgAsFloat(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToFloat); }
char16_t TdiVirtualMachine::GetInputArgAsChar(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToChar); }
char16_t TdiVirtualMachine::GetInputArgAsWideChar(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToWideChar); }
TObject *TdiVirtualMachine::GetInputArgAsObject(int index) const { return ConvertInputArg(SuppliedInputArg(index), VariantToObject); }

// A host reader's conversion; what it refuses raises naming the member.
template <typename Convert>
static auto ConvertHostArg(const TdiVirtualMachine &m, int index, const Variant *arg, Convert &&convert)
{
    try {
        // The member's name is built only once a conversion has failed, so a successful read pays
        // nothing for it. Other exception types pass through untouched.
        return convert(arg ? *arg : Variant());
    } catch (EdiHostValueError &e) {
        e.NameMember(m.InputArgMemberName(index));
        // A bare throw passes on the same exception object, which now carries the name.
        throw;
    }
}

std::int64_t TdiVirtualMachine::GetInputArgAsHostOrdinal(int index, const TdiHostRange &range) const
{
    return ConvertHostArg(*this, index, SuppliedInputArg(index), [&](const Variant &v) { return HostToOrdinal(v, range); });
}

double TdiVirtualMachine::GetInputArgAsHostFloat(int index) const
{
    return ConvertHostArg(*this, index, SuppliedInputArg(index), [](const Variant &v) { return HostToFloat(v); });
}

QString TdiVirtualMachine::InputArgMemberName(int index) const
{
    const QString method = CurrentMethodName();
    if (method.isEmpty())
        return CurrentPropertyName();
    // With two arguments, index 1 of a method Foo gives "Foo, argument 2"; a call with a single
    // argument gives just "Foo".
    return InputArgCount() > 1 ? QStringLiteral("%1, argument %2").arg(method).arg(index + 1) : method;
}

Variant TdiVirtualMachine::GetArrayIndex(int dim) const
{
    const int slot = FCurrentArrayIndexBase + dim;
    // The bound is the whole stack, not FStackLimit: a slot not yet in use is zero bytes and reads
    // as Empty.
    if (slot < 0 || slot >= kStackSize)
        StackUnderflow();
    return FProcStack[slot].Deref();
}

std::int32_t TdiVirtualMachine::GetArrayIndexAsInteger(int dim) const { return VarToInt32(GetArrayIndex(dim)); }
QString TdiVirtualMachine::GetArrayIndexAsString(int dim) const { return VariantToText(GetArrayIndex(dim)); }

void TdiVirtualMachine::SetInputArg(int index, const Variant &value)
{
    const int slot = FCurrentInputArgBase + index;
    // The index is held to the arguments supplied, so a handler cannot write through a
    // neighbouring slot, and the slot's range is tested before the slot is read. The write below
    // relies on RuntimeError not returning.
    if (index < 0 || index >= SuppliedArgCount(FCurrentInstruction) || slot < 0 || slot >= kStackSize ||
        !FProcStack[slot].IsByRef())
        RuntimeError(QStringLiteral("Method expects argument %1 as variable reference").arg(index));
    *FProcStack[slot].RefTarget() = value;
}

// Makes the same tests as SetInputArg, but a missing argument or one passed by value is skipped
// without an error.
void TdiVirtualMachine::SetInputArgIfByRef(int index, const Variant &value)
{
    const int slot = FCurrentInputArgBase + index;
    if (index >= 0 && index < SuppliedArgCount(FCurrentInstruction) && slot >= 0 && slot < kStackSize &&
        FProcStack[slot].IsByRef())
        *FProcStack[slot].RefTarget() = value;
}

static bool IsMemberCall(const TSimplifiedCode *code)
{
    // False for null, so callers may read the instruction's fields once this has answered true.
    return code && (code->OpCode == inCallProc || code->OpCode == inCallClassProc);
}

QString TdiVirtualMachine::CurrentPropertyName() const
{
    // A name set here wins over the instruction's, even when nothing is running.
    if (!FTempCurrentPropertyName.isEmpty())
        return FTempCurrentPropertyName;
    if (FRunning && IsMemberCall(FCurrentInstruction) && FCurrentInstruction->vSmallInt != 1)
        return FCurrentInstruction->vString;
    return QString();
}

QString TdiVirtualMachine::CurrentMethodName() const
{
    // A vSmallInt of 1 marks a method call; other values make the same vString a property name. At
    // most one of the two functions therefore takes its name from the instruction, and
    // InputArgMemberName falls back to the property when this one is empty.
    if (FRunning && IsMemberCall(FCurrentInstruction) && FCurrentInstruction->vSmallInt == 1)
        return FCurrentInstruction->vString;
    return QString();
}
