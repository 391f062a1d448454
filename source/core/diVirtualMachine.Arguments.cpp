// The native-call interface: how a handler reads its arguments and writes its result.

#include "diVirtualMachine.h"

#include "diConvert.h"

int TdiVirtualMachine::InputArgCount() const
{
    // This is the raw count byte, so a property write answers 255 here although GetInputArg
    // accepts only index 0 for it. With no current instruction the count is 0.
    return FCurrentInstruction ? FCurrentInstruction->vByte : 0;
}

// The arguments a call really supplied: the property-write form counts 255 but passes one
// value, and a default-property setter reached through an indexed store gets the value alone.
// After a handler ran script the calling instruction is no longer known: no limit then.
static int SuppliedArgCount(const TSimplifiedCode *code)
{
    if (!code)
        return 255;
    if (code->OpCode != inCallProc && code->OpCode != inCallClassProc)
        return 1;
    return code->vByte == 255 ? 1 : code->vByte;
}

// Beyond the supplied arguments a reader gets an empty value, never a slot left from before.
Variant TdiVirtualMachine::GetInputArg(int index) const
{
    const int slot = FCurrentInputArgBase + index;
    // The index is tested before the slot, so asking for an omitted optional argument gives an
    // empty value instead of an error: with two supplied arguments, index 2 stops here.
    if (index < 0 || index >= SuppliedArgCount(FCurrentInstruction))
        return Variant();
    // Still needed after the count test: with no current instruction the limit is 255, and base
    // plus index could then lie outside the stack array.
    if (slot < 0 || slot >= kStackSize)
        StackUnderflow();
    // A by-reference argument is followed to its variable, so handlers read both kinds the same
    // way.
    return FProcStack[slot].Deref();
}

// The typed readers all go through GetInputArg, so a missing argument reaches the conversion as an
// empty Variant.
QString TdiVirtualMachine::GetInputArgAsString(int index) const { return VariantToText(GetInputArg(index)); }
std::int32_t TdiVirtualMachine::GetInputArgAsInteger(int index) const { return VariantToInteger(GetInputArg(index)); }
std::int64_t TdiVirtualMachine::GetInputArgAsInt64(int index) const { return VariantToInt64Rounded(GetInputArg(index)); }
std::uint64_t TdiVirtualMachine::GetInputArgAsUInt64(int index) const { return VariantToUInt64(GetInputArg(index)); }
bool TdiVirtualMachine::GetInputArgAsBoolean(int index) const { return VariantToInteger(GetInputArg(index)) != 0; }
double TdiVirtualMachine::GetInputArgAsFloat(int index) const { return VariantToFloat(GetInputArg(index)); }
char16_t TdiVirtualMachine::GetInputArgAsChar(int index) const { return VariantToChar(GetInputArg(index)); }
char16_t TdiVirtualMachine::GetInputArgAsWideChar(int index) const { return VariantToWideChar(GetInputArg(index)); }
TObject *TdiVirtualMachine::GetInputArgAsObject(int index) const { return VariantToObject(GetInputArg(index)); }

Variant TdiVirtualMachine::GetArrayIndex(int dim) const
{
    // There is no count to test dim against, only the stack bounds, so the caller must pass a
    // dimension that the access really has.
    const int slot = FCurrentArrayIndexBase + dim;
    if (slot < 0 || slot >= kStackSize)
        StackUnderflow();
    return FProcStack[slot].Deref();
}

std::int32_t TdiVirtualMachine::GetArrayIndexAsInteger(int dim) const { return VarToInt32(GetArrayIndex(dim)); }
QString TdiVirtualMachine::GetArrayIndexAsString(int dim) const { return VariantToText(GetArrayIndex(dim)); }

void TdiVirtualMachine::SetInputArg(int index, const Variant &value)
{
    const int slot = FCurrentInputArgBase + index;
    // The order matters: the slot is known to be inside the stack before IsByRef reads it. A
    // by-value argument raises here, while SetInputArgIfByRef ignores the write.
    if (index < 0 || index >= SuppliedArgCount(FCurrentInstruction) || slot < 0 || slot >= kStackSize ||
        !FProcStack[slot].IsByRef())
        RuntimeError(QStringLiteral("Method expects argument %1 as variable reference").arg(index));
    *FProcStack[slot].RefTarget() = value;
}

void TdiVirtualMachine::SetInputArgIfByRef(int index, const Variant &value)
{
    const int slot = FCurrentInputArgBase + index;
    if (index >= 0 && index < SuppliedArgCount(FCurrentInstruction) && slot >= 0 && slot < kStackSize &&
        FProcStack[slot].IsByRef())
        *FProcStack[slot].RefTarget() = value;
}

void TdiVirtualMachine::ReturnOutputArg(const Variant &value)
{
    if (FOutputBase < 0 || FOutputBase >= kStackSize)
        StackOverflow();
    // The result has one slot, so a second call replaces the first value.
    FProcStack[FOutputBase] = value;
}

static bool IsMemberCall(const TSimplifiedCode *code)
{
    return code && (code->OpCode == inCallProc || code->OpCode == inCallClassProc);
}

QString TdiVirtualMachine::CurrentPropertyName() const
{
    // A name set explicitly wins over the instruction, and is answered even when no script runs.
    if (!FTempCurrentPropertyName.isEmpty())
        return FTempCurrentPropertyName;
    if (FRunning && IsMemberCall(FCurrentInstruction) && FCurrentInstruction->vSmallInt != 1)
        return FCurrentInstruction->vString;
    return QString();
}

QString TdiVirtualMachine::CurrentMethodName() const
{
    // A vSmallInt of 1 marks a method call; CurrentPropertyName takes the other values, so at most
    // one of the two names comes from an instruction.
    if (FRunning && IsMemberCall(FCurrentInstruction) && FCurrentInstruction->vSmallInt == 1)
        return FCurrentInstruction->vString;
    return QString();
}
