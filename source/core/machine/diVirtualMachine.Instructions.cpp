// The instruction handlers: stack shape, pushes, stores, operators, jumps, tests, calls, arrays.
//
// Reading a slot dereferences it (one level); "as is" copies a reference as a reference.
// Writing through a slot stores into the variant its reference points at.

#include "diVirtualMachine.h"
#include "diVirtualMachine.NativeCall.h"
#include "diIntegerArithmetic.h"

#include "diConvert.h"
#include "System.Object.h"

#include <cmath>
#include <cstring>

#define VD_MACHINE_HANDLERS(X)                                                                          \
    X(Prepare) X(PushInteger) X(PushDouble) X(PushString) X(PushConst) X(PushOutput) X(PushClass)      \
    X(Duplicate) X(Duplicate2) X(Drop) X(Swap2) X(OperNE) X(OperGE) X(OperLE) X(OperEqual)              \
    X(OperGreater) X(OperLess) X(OperAdd) X(OperConcat) X(OperSub) X(OperOr) X(OperXor) X(OperMul)      \
    X(OperSlash) X(OperDiv) X(OperMod) X(OperAnd) X(OperShl) X(OperShr) X(OperExp) X(OperIs)            \
    X(OperNeg) X(OperNot) X(JumpIfFalse) X(JumpIfTrue) X(Jump) X(StoreVar) X(StoreVarRef)               \
    X(StoreIdxVar) X(StoreIdxVarRef) X(StoreVarInteger) X(StoreVarRefInteger) X(StoreVarDouble)         \
    X(StoreVarRefDouble) X(StoreVarString) X(StoreVarRefString) X(StoreVarConst) X(StoreVarRefConst)    \
    X(CopyVar) X(CopyVarRef) X(StoreInput) X(PushVar) X(PushIdxVar) X(PushVarByRef) X(VarTest)          \
    X(VarTestInteger) X(VarTestDouble) X(VarTestString) X(VarTestVar) X(StoreGlobalVar)                 \
    X(StoreGlobalIdxVar) X(PushGlobalVar) X(PushGlobalIdxVar) X(PushGlobalVarByRef) X(Call) X(Ret)      \
    X(ExecFun) X(CallProc) X(TryFinally) X(TryExcept) X(CallClassProc) X(BreakPoint) X(Abort)           \
    X(ArrayOf) X(CastClass) X(WithObject) X(GlobalPrepare) X(TestIfFalse) X(TestIfTrue)                 \
    X(SaveStackValue) X(LoadStackValue) X(InitArray) X(CopyGlobalVar)


// Entry i of the table is handler i, bound to this machine; binding copies it into Compute.
// Made here, next to the handlers, so that each entry's thunk has its handler inlined.
void TdiVirtualMachine::FillComputeProcs()
{
#define VD_BIND_HANDLER(name) FComputeProcs[in##name] = MakeProc<&TdiVirtualMachine::Do##name>(this);
    VD_MACHINE_HANDLERS(VD_BIND_HANDLER)
#undef VD_BIND_HANDLER
}

// --- Frames and stack shape ----------------------------------------------------------------------

void TdiVirtualMachine::ReserveSlots(int count)
{
    if (count < 0 || count > kStackSize - FStackTop)
        StackOverflow();
    if (FStackTop + count > FStackLimit) [[unlikely]]
        UseSlotsBelow(FStackTop + count);
    for (int i = 0; i < count; ++i)
        FProcStack[FStackTop + i].SetNull();
    FStackTop += count;
}

void TdiVirtualMachine::DoPrepare()
{
    ReserveSlots(FCurrentInstruction->vInteger);
    SetPrepare(FCurrentInstruction);
}

void TdiVirtualMachine::DoGlobalPrepare()
{
    ReserveSlots(FCurrentInstruction->vInteger);
}

void TdiVirtualMachine::DoDrop()
{
    Drop(FCurrentInstruction->vInteger);
}

void TdiVirtualMachine::DoDuplicate()
{
    Push(Top(1));
}

void TdiVirtualMachine::DoDuplicate2()
{
    Variant below = Top(2);
    Variant above = Top(1);
    Push(std::move(below));
    Push(std::move(above));
}

void TdiVirtualMachine::DoSwap2()
{
    Top(1).Swap(Top(2));
}

void TdiVirtualMachine::DoSaveStackValue()
{
    for (int i = 0; i < FCurrentInstruction->vInteger; ++i) {
        if (FTempStackTop >= kTempStackSize)
            StackOverflow();
        FTempStack[FTempStackTop++] = std::move(Top(1));
        --FStackTop;
    }
}

void TdiVirtualMachine::DoLoadStackValue()
{
    for (int i = 0; i < FCurrentInstruction->vInteger; ++i) {
        if (FTempStackTop <= 0)
            StackUnderflow();
        Push(std::move(FTempStack[--FTempStackTop]));
    }
}

// --- Pushes --------------------------------------------------------------------------------------

void TdiVirtualMachine::DoPushInteger()
{
    const TSimplifiedCode *code = FCurrentInstruction;
    if (code->vByte)
        Push(Variant(static_cast<unsigned long long>(code->valueUInt64)));
    else
        PushSlot().SetInt64(code->valueInt64);
}

void TdiVirtualMachine::DoPushDouble()
{
    PushSlot().SetDouble(FCurrentInstruction->vDouble);
}

void TdiVirtualMachine::DoPushString()
{
    Push(Variant(FCurrentInstruction->vString));
}

static const Variant &CoreConstOf(std::uint8_t index)
{
    if (index >= kCoreConstCount)
        RaiseInternalError(QStringLiteral("Invalid constant index %1").arg(index));
    return CoreConst(index);
}

void TdiVirtualMachine::DoPushConst()
{
    Push(CoreConstOf(FCurrentInstruction->vByte));
}

// The output is taken rather than copied: it is read once, and a copy left above the stack top
// would keep a text or an array shared, so that the first change of an array returned by a call
// copied all its elements.
void TdiVirtualMachine::DoPushOutput()
{
    Push(std::move(Slot(FOutputBase + FCurrentInstruction->vInteger)));
}

void TdiVirtualMachine::DoPushVar()
{
    Push(Local(FCurrentInstruction->vInteger).Deref());
}

void TdiVirtualMachine::DoPushGlobalVar()
{
    Push(Global(FCurrentInstruction->vInteger).Deref());
}

void TdiVirtualMachine::DoPushVarByRef()
{
    Push(VariantByRef(&Local(FCurrentInstruction->vInteger)));
}

void TdiVirtualMachine::DoPushGlobalVarByRef()
{
    Push(VariantByRef(&Global(FCurrentInstruction->vInteger)));
}

// The variable is read in place (no copy of an array): its slot lies below the index values,
// and the result is complete before it is written over index value 1.
void TdiVirtualMachine::PushIndexed(const Variant &slot)
{
    const Variant &value = slot.Deref();
    Drop(FCurrentInstruction->vByte);
    FIndexBase = FStackTop;
    Variant result = ReadIndexedValue(value, 1);
    Slot(FStackTop) = std::move(result);
    ++FStackTop;
}

// One index into a one-dimensional array or a text takes the direct path.
inline void TdiVirtualMachine::PushIndexedOrDirect(const Variant &slot)
{
    if (FCurrentInstruction->vByte != 1 || FStackTop < 1 || !ReadIndexedDirect(slot, FProcStack[FStackTop - 1])) [[unlikely]]
        PushIndexed(slot);
}

void TdiVirtualMachine::DoPushIdxVar() { PushIndexedOrDirect(Local(FCurrentInstruction->vInteger)); }
void TdiVirtualMachine::DoPushGlobalIdxVar() { PushIndexedOrDirect(Global(FCurrentInstruction->vInteger)); }

std::int64_t TdiVirtualMachine::ResolveClass(const char *missingFormat)
{
    TSimplifiedCode *code = FCurrentInstruction;
    if (!code->vPointer) {
        IdiClassResolver *classes = FScript->Classes();
        code->vPointer = classes ? classes->FindClass(code->vString) : 0;
    }
    if (!code->vPointer)
        RuntimeError(QString::fromLatin1(missingFormat).arg(code->vString) + SourcePositionSuffix());
    return code->vPointer;
}

void TdiVirtualMachine::DoPushClass()
{
    Push(Variant(static_cast<long long>(ResolveClass("Invalid class reference '%1'"))));
}

// --- Stores --------------------------------------------------------------------------------------

void TdiVirtualMachine::DoStoreVar()
{
    Variant &value = Top(1);
    --FStackTop;
    Local(FCurrentInstruction->vInteger) = std::move(value);
}

void TdiVirtualMachine::DoStoreVarRef()
{
    Variant value = Top(1).Deref();
    --FStackTop;
    Local(FCurrentInstruction->vInteger).Deref() = std::move(value);
}

void TdiVirtualMachine::DoStoreGlobalVar()
{
    Variant &value = Top(1);
    --FStackTop;
    Global(FCurrentInstruction->vInteger) = std::move(value);
}

void TdiVirtualMachine::StoreConstant(bool throughRef, const Variant &value)
{
    Variant &slot = Local(FCurrentInstruction->vInteger);
    (throughRef ? slot.Deref() : slot) = value;
}

static Variant IntegerConstant(const TSimplifiedCode *code)
{
    if (code->vByte)
        return Variant(static_cast<unsigned long long>(code->valueUInt64));
    return Variant(static_cast<long long>(code->valueInt64));
}

// The constant text of the string stores and tests: the first vInteger3 characters of vString.
// Binding keeps it ready in vString2 so that running it copies no characters.
static QString ConstantText(const TSimplifiedCode *code)
{
    if (code->vString2.size() == code->vInteger3)
        return code->vString2;
    return code->vString.left(code->vInteger3);
}

void TdiVirtualMachine::DoStoreVarInteger() { StoreConstant(false, IntegerConstant(FCurrentInstruction)); }
void TdiVirtualMachine::DoStoreVarRefInteger() { StoreConstant(true, IntegerConstant(FCurrentInstruction)); }
void TdiVirtualMachine::DoStoreVarDouble() { StoreConstant(false, Variant(FCurrentInstruction->vDouble)); }
void TdiVirtualMachine::DoStoreVarRefDouble() { StoreConstant(true, Variant(FCurrentInstruction->vDouble)); }
void TdiVirtualMachine::DoStoreVarString() { StoreConstant(false, Variant(ConstantText(FCurrentInstruction))); }
void TdiVirtualMachine::DoStoreVarRefString() { StoreConstant(true, Variant(ConstantText(FCurrentInstruction))); }
void TdiVirtualMachine::DoStoreVarConst() { StoreConstant(false, CoreConstOf(FCurrentInstruction->vByte)); }
void TdiVirtualMachine::DoStoreVarRefConst() { StoreConstant(true, CoreConstOf(FCurrentInstruction->vByte)); }

void TdiVirtualMachine::DoCopyVar()
{
    Variant value = Local(FCurrentInstruction->vInteger).Deref();
    Local(FCurrentInstruction->vInteger2) = std::move(value);
}

void TdiVirtualMachine::DoCopyVarRef()
{
    Variant value = Local(FCurrentInstruction->vInteger).Deref();
    Local(FCurrentInstruction->vInteger2).Deref() = std::move(value);
}

void TdiVirtualMachine::DoCopyGlobalVar()
{
    Variant value = Global(FCurrentInstruction->vInteger).Deref();
    Global(FCurrentInstruction->vInteger2) = std::move(value);
}

void TdiVirtualMachine::DoStoreInput()
{
    // An input the caller did not pass reads as Null instead of a slot below the frame.
    const int index = FInputBase + FInputOffset;
    Variant value = index >= 0 && index < FStackBase ? Slot(index).Deref() : Variant::Null();
    Local(FCurrentInstruction->vInteger) = std::move(value);
    ++FInputOffset;
}

// The value lies below the index values; the target is the slot or what its reference points at.
void TdiVirtualMachine::StoreIndexed(Variant &slot)
{
    Drop(FCurrentInstruction->vByte + 1);
    const Variant value = Slot(FStackTop).Deref();
    FIndexBase = FStackTop + 1;
    WriteIndexedValue(slot.Deref(), 1, value);
}

// One index into a one-dimensional array (or one character into a text) takes the direct path.
void TdiVirtualMachine::StoreIndexedOrDirect(Variant &slot)
{
    if (FCurrentInstruction->vByte == 1 && FStackTop >= 2
        && WriteIndexedDirect(slot, FProcStack[FStackTop - 1], FProcStack[FStackTop - 2])) [[likely]]
        FStackTop -= 2;
    else
        StoreIndexed(slot);
}

void TdiVirtualMachine::DoStoreIdxVar() { StoreIndexedOrDirect(Local(FCurrentInstruction->vInteger)); }
void TdiVirtualMachine::DoStoreIdxVarRef() { StoreIndexedOrDirect(Local(FCurrentInstruction->vInteger)); }
void TdiVirtualMachine::DoStoreGlobalIdxVar() { StoreIndexedOrDirect(Global(FCurrentInstruction->vInteger)); }

// --- Arithmetic, text and comparison -------------------------------------------------------------

namespace {

// The variable a chain of additions ("s = s + a + b + ...") is likely to be stored into: the first
// store of a variable after the instruction current, within a few instructions, with the stack at
// stack[0 .. top) and the frame at base. Only a guess, so callers check what it holds; nullptr when
// none is found.
const Variant *ChainStoreTarget(Variant *stack, int top, int base, const TSimplifiedCode *current)
{
    constexpr int kLookahead = 48; // the operands of a long chain, calls to IntToStr and the like
    const TSimplifiedCode *code = current->Next;
    for (int step = 0; code && step < kLookahead; ++step, code = code->Next) {
        int index;
        if (code->OpCode == inStoreVar || code->OpCode == inStoreVarRef)
            index = base + code->vInteger;
        else if (code->OpCode == inStoreGlobalVar)
            index = code->vInteger;
        else
            continue;
        if (index < 0 || index >= top - 2)
            return nullptr;
        return &stack[index].Deref();
    }
    return nullptr;
}

// Appends tail to text, whose storage it shares with exactly one other text, sharer, that begins
// where text does and is no longer: the characters go into the room past text's end, which
// sharer does not reach, so sharer keeps its value (only its storage holds more past its end) and
// nothing is copied. False, having done nothing, when that does not hold or the room is too small.
// tail must not share their storage.
bool AppendBesideSharer(QString &text, const QString &tail, const QString &sharer) noexcept
{
    QString::DataPointer &d = text.data_ptr();
    const QString::DataPointer &other = sharer.data_ptr();
    const qsizetype n = tail.size();
    if (!d.isSharedWith(other) || d.d_ptr()->ref_.loadRelaxed() != 2 || other.data() != d.data() ||
        other.size > d.size || d.freeSpaceAtEnd() < n || tail.data_ptr().isSharedWith(d))
        return false;
    char16_t *end = d.data() + d.size;
    if (n > 0)
        std::memcpy(end, tail.data_ptr().data(), std::size_t(n) * sizeof(char16_t));
    d.size += n;
    end[n] = u'\0'; // a text's storage keeps one unit past its capacity for the terminator
    return true;
}

// "t + x" where the left operand t is Unicode text at stack[top - 2]: x's text (tail) goes onto
// t's end in place instead of both being copied into a new text, when nothing else holds t's
// text, or when only the variable the chain goes on to store into holds it too (t was read from
// it: "s = s + a + b", where each operand after the first would otherwise copy all of s again),
// whose text then keeps its value: the characters go past its end. False, having changed
// nothing, otherwise; the caller pops the right operand.
bool AppendToTemporary(Variant *stack, int top, int base, const TSimplifiedCode *current, const QString &tail)
{
    // Below this length a temporary without room is copied at its exact size, as the ordinary path
    // does: a short text gains nothing from room to grow, and a text stored away would keep it.
    constexpr qsizetype kGrowFrom = 256;
    Variant &left = stack[top - 2];
    QString &text = const_cast<QString &>(left.RawText()); // left is no constant: its own text
    const qsizetype size = text.size();
    if (size + tail.size() > MaxTextLength()) [[unlikely]]
        return false; // the ordinary path refuses it
    if (!text.data_ptr().needsDetach()) { // nothing else holds it
        if (!left.AppendTextInPlace(tail)) {
            if (size < kGrowFrom)
                return false;
            text.append(tail); // a copy with room for the rest of the chain
        }
        return true;
    }
    const Variant *target = ChainStoreTarget(stack, top, base, current);
    if (!target || target == &left || target->VType() != varUString ||
        !text.data_ptr().isSharedWith(target->RawText().data_ptr()))
        return false;
    if (!AppendBesideSharer(text, tail, target->RawText()))
        text.append(tail); // no room past its end: a copy with room to grow
    return true;
}

} // namespace


void TdiVirtualMachine::BinaryOp(Variant (*op)(const Variant &, const Variant &))
{
    Variant result = op(Top(2), Top(1));
    --FStackTop;
    FProcStack[FStackTop - 1] = std::move(result);
}

void TdiVirtualMachine::DoOperAdd()
{
    Variant &left = Top(2);
    const Variant &right = FProcStack[FStackTop - 1].Deref();
    if (VarAddIntegers(left.Deref(), right, left)) {
        --FStackTop;
        return;
    }
    // Text + text makes Unicode text unless both are 8-bit text.
    if (left.VType() == varUString && right.IsText()) {
        if (InPlaceConcatTarget()) {
            AppendInPlace(right.RawText());
            return;
        }
        if (AppendToTemporary(FProcStack, FStackTop, FStackBase, FCurrentInstruction, right.RawText())) {
            --FStackTop;
            return;
        }
    }
    BinaryOp(VarAdd);
}

// "s = s + t" appends to s in place: when the next instruction stores the sum into the variable
// the left operand was read from, the variable lets go of its text first, so that the operand
// holds the only reference and grows in place instead of being copied on every pass. Nothing
// can see the variable between the two instructions (no debugger step runs between them).
Variant *TdiVirtualMachine::InPlaceConcatTarget()
{
    const TSimplifiedCode *next = FCurrentInstruction->Next;
    if (FStepFlags != 0 || !next || FNextInstruction != next)
        return nullptr;
    int index;
    if (next->OpCode == inStoreVar)
        index = FStackBase + next->vInteger;
    else if (next->OpCode == inStoreGlobalVar)
        index = next->vInteger;
    else
        return nullptr;
    if (index < 0 || index >= FStackTop - 2)
        return nullptr;
    Variant &variable = FProcStack[index];
    const Variant &left = FProcStack[FStackTop - 2];
    if (!variable.IsText() || variable.RawText().constData() != left.RawText().constData())
        return nullptr;
    return &variable;
}

// The left operand (Unicode text) takes the right one's text; the variable that InPlaceConcatTarget
// found lets go of its copy first.
void TdiVirtualMachine::AppendInPlace(QString tail) // a copy: the right operand may refer to the variable
{
    // Refused before the variable lets go of its text: a script that catches the error keeps it.
    CheckTextLength(std::int64_t(FProcStack[FStackTop - 2].RawText().size()) + tail.size());
    InPlaceConcatTarget()->Clear();
    FProcStack[FStackTop - 2].AppendText(tail);
    --FStackTop;
}

void TdiVirtualMachine::DoOperSub()
{
    Variant &left = Top(2);
    if (VarSubIntegers(left.Deref(), FProcStack[FStackTop - 1].Deref(), left)) {
        --FStackTop;
        return;
    }
    BinaryOp(VarSub);
}
void TdiVirtualMachine::DoOperMul()
{
    Variant &left = Top(2);
    if (VarMulIntegers(left.Deref(), FProcStack[FStackTop - 1].Deref(), left)) {
        --FStackTop;
        return;
    }
    BinaryOp(VarMul);
}
void TdiVirtualMachine::DoOperSlash() { BinaryOp(VarRDiv); }

void TdiVirtualMachine::DoOperExp()
{
    BinaryOp([](const Variant &a, const Variant &b) { return Variant(std::pow(VarToDouble(a), VarToDouble(b))); });
}

void TdiVirtualMachine::DoOperConcat()
{
    if (Top(2).VType() == varUString) {
        if (InPlaceConcatTarget()) {
            AppendInPlace(VariantToText(FProcStack[FStackTop - 1]));
            return;
        }
        if (AppendToTemporary(FProcStack, FStackTop, FStackBase, FCurrentInstruction,
                              VariantToText(FProcStack[FStackTop - 1]))) {
            --FStackTop;
            return;
        }
    }
    BinaryOp([](const Variant &a, const Variant &b) {
        const QString left = VariantToText(a), right = VariantToText(b);
        CheckTextLength(std::int64_t(left.size()) + right.size());
        return Variant(left + right);
    });
}

void TdiVirtualMachine::DoOperNeg()
{
    Variant &top = Top(1);
    top = VarNeg(top.Deref());
}

template <bool (*Accept)(TVariantRelationship)>
void TdiVirtualMachine::Compare()
{
    Variant &left = Top(2);
    const Variant &a = left.Deref();
    const Variant &b = FProcStack[FStackTop - 1].Deref();
    TVariantRelationship r;
    if (VarBothPlainIntegers(a, b))
        r = a.RawInt64() < b.RawInt64() ? vrLessThan : (a.RawInt64() > b.RawInt64() ? vrGreaterThan : vrEqual);
    else
        r = VarCompareValue(a, b);
    --FStackTop;
    left.SetBoolean(Accept(r));
}

namespace {
bool IsEqual(TVariantRelationship r) { return r == vrEqual; }
bool IsNotEqual(TVariantRelationship r) { return r != vrEqual; }
bool IsLess(TVariantRelationship r) { return r == vrLessThan; }
bool IsGreater(TVariantRelationship r) { return r == vrGreaterThan; }
bool IsLessOrEqual(TVariantRelationship r) { return r == vrLessThan || r == vrEqual; }
bool IsGreaterOrEqual(TVariantRelationship r) { return r == vrGreaterThan || r == vrEqual; }
} // namespace

void TdiVirtualMachine::DoOperEqual() { Compare<IsEqual>(); }
void TdiVirtualMachine::DoOperNE() { Compare<IsNotEqual>(); }
void TdiVirtualMachine::DoOperLess() { Compare<IsLess>(); }
void TdiVirtualMachine::DoOperGreater() { Compare<IsGreater>(); }
void TdiVirtualMachine::DoOperLE() { Compare<IsLessOrEqual>(); }
void TdiVirtualMachine::DoOperGE() { Compare<IsGreaterOrEqual>(); }

// Operand of the integer and logical operators: a 64-bit integer, floats rounded half to even
// (2^63 or more fails with the invalid-operation error), Boolean True -1. Integer kinds are
// taken as they are, without a detour through double that would lose digits above 2^53.
static std::int64_t IntegerOperand(const Variant &operand)
{
    const Variant &v = operand.Deref();
    if (v.VType() == varInteger || v.VType() == varInt64) [[likely]]
        return v.RawInt64();
    switch (v.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
        return v.RawInt64();
    case varUInt64:
        if (v.RawUInt64() > std::uint64_t(INT64_MAX))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        return std::int64_t(v.RawUInt64());
    case varBoolean:
        return v.RawBool() ? -1 : 0;
    default:
        return RoundHalfEven(VarToDouble(v));
    }
}

enum TIntegerOp { ioOr, ioXor, ioAnd, ioDiv, ioMod, ioShl, ioShr };

template <int op>
void TdiVirtualMachine::IntegerOp()
{
    const std::int64_t x = IntegerOperand(Top(2));
    const std::int64_t y = IntegerOperand(Top(1));
    const std::uint64_t ux = std::uint64_t(x), uy = std::uint64_t(y);
    std::uint64_t r = 0;
    switch (op) {
    case ioOr: r = ux | uy; break;
    case ioXor: r = ux ^ uy; break;
    case ioAnd: r = ux & uy; break;
    case ioDiv: case ioMod:
        if (y == 0)
            throw EDivByZero(QStringLiteral("Division by zero"));
        if (y == -1) // the one quotient that does not fit: wrap as the hardware would not
            r = op == ioDiv ? 0 - ux : 0;
        else
            r = std::uint64_t(std::int64_t(op == ioDiv ? IntegerQuotient(x, y) : IntegerRemainder(x, y)));
        break;
    case ioShl: r = ux << (uy & 63); break;
    case ioShr: r = ux >> (uy & 63); break;
    }
    --FStackTop;
    FProcStack[FStackTop - 1].SetInteger(std::int32_t(std::uint32_t(r))); // the low 32 bits
}

void TdiVirtualMachine::DoOperOr() { IntegerOp<ioOr>(); }
void TdiVirtualMachine::DoOperXor() { IntegerOp<ioXor>(); }
void TdiVirtualMachine::DoOperAnd() { IntegerOp<ioAnd>(); }
void TdiVirtualMachine::DoOperDiv() { IntegerOp<ioDiv>(); }
void TdiVirtualMachine::DoOperMod() { IntegerOp<ioMod>(); }
void TdiVirtualMachine::DoOperShl() { IntegerOp<ioShl>(); }
void TdiVirtualMachine::DoOperShr() { IntegerOp<ioShr>(); }

void TdiVirtualMachine::DoOperNot()
{
    Variant &top = Top(1);
    top.SetBoolean(IntegerOperand(top) == 0);
}

// --- Classes -------------------------------------------------------------------------------------

// nil as a script writes it (nil, Nothing), or a value that holds no reference at all.
static bool IsNilOperand(const Variant &value)
{
    const Variant &v = value.Deref();
    return v.IsEmpty() || v.IsNull() || (VariantIsOrdinal(v) && v.VType() != varBoolean && VariantToInt64Rounded(v) == 0);
}

// "X is C" with a class: whether X holds an object of that class; "X is nil" (Basic's
// "X Is Nothing"): whether X holds no object.
void TdiVirtualMachine::DoOperIs()
{
    bool result = false;
    if (IsNilOperand(Top(1))) {
        // Only a reference can hold an object: any other value (a text, an array) holds none.
        result = !VariantIsOrdinal(Top(2)) || !VariantToObject(Top(2));
    } else {
        TObject *object = VariantToObject(Top(2));
        const std::int64_t registryClass = VariantToInt64Rounded(Top(1));
        IdiClassResolver *classes = FScript->Classes();
        result = object && registryClass && classes && classes->ObjectIsA(object, registryClass);
    }
    --FStackTop;
    FProcStack[FStackTop - 1] = Variant(result);
}

void TdiVirtualMachine::DoCastClass()
{
    const std::int64_t registryClass = ResolveClass("Invalid type cast. Class '%1' is not valid");
    TObject *object = VariantToObject(Top(1));
    if (!object)
        RuntimeError(QStringLiteral("Invalid object to type cast (nil)") + SourcePositionSuffix());
    IdiClassResolver *classes = FScript->Classes();
    if (!classes || !classes->ObjectIsA(object, registryClass))
        RuntimeError(QStringLiteral("Object is not of expected class '%1'").arg(FCurrentInstruction->vString) +
                     SourcePositionSuffix());
}

void TdiVirtualMachine::DoWithObject()
{
    const std::int64_t object = VariantToInt64Rounded(Local(FCurrentInstruction->vInteger));
    // Only a member call takes an object from here; any other instruction's vPointer is a bound
    // jump target that must not be overwritten.
    TSimplifiedCode *next = FCurrentInstruction->Next;
    if (!next || next->OpCode != inCallProc)
        return;
    // A call whose vPointer is 0 takes its object from the stack, where the with object never
    // was: nil fails here, before the call pops a slot that belongs to someone else.
    if (object == 0) {
        // Free on nil does nothing, as it does on a typed variable: the call is passed by.
        if (next->vString.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) {
            FNextInstruction = next->Next;
            return;
        }
        const bool method = next->vSmallInt == 1;
        RuntimeError((method ? QStringLiteral("Object required to access method: '%1'")
                             : QStringLiteral("Object or Record required to access property: '%1'"))
                         .arg(next->vString) +
                     SourcePositionSuffix());
    }
    next->vPointer = object;
}

// --- Jumps and tests -----------------------------------------------------------------------------

void TdiVirtualMachine::DoJump()
{
    const pSimplifiedCode target = FCurrentInstruction->Target();
    FNextInstruction = target;
    if (target && target->Dummy <= FCurrentInstruction->Dummy)
        WatchTick();
}

void TdiVirtualMachine::JumpIf(bool expected, bool pop)
{
    const Variant &top = Top(1).Deref();
    const bool value = top.VType() == varBoolean ? top.RawBool() : VarToBool(top);
    if (pop)
        --FStackTop;
    if (value == expected) {
        const pSimplifiedCode target = FCurrentInstruction->Target();
        FNextInstruction = target;
        if (target && target->Dummy <= FCurrentInstruction->Dummy)
            WatchTick();
    }
}

void TdiVirtualMachine::DoJumpIfFalse() { JumpIf(false, true); }
void TdiVirtualMachine::DoJumpIfTrue() { JumpIf(true, true); }
// The short-circuit tests of "and" and "or" convert the left operand to a Boolean, as the
// conditional jumps do, and skip the right operand on the deciding value. Integers keep the
// operators bitwise: "or" never skips after one (1 or 4 is 5), and "and" skips only after 0,
// whose bitwise result is 0 whatever the right operand; object references are integers, so a
// nil guard (o and o.Visible) skips the member read whether o holds nil or a nil reference.
static bool IsBitwiseInteger(const Variant &v)
{
    switch (v.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varWord: case varLongWord: case varInt64:
    case varUInt64:
        return true;
    default:
        return false; // varByte too: it is what nil pushes
    }
}

void TdiVirtualMachine::DoTestIfFalse()
{
    JumpIf(false, false);
}

void TdiVirtualMachine::DoTestIfTrue()
{
    if (!IsBitwiseInteger(Top(1).Deref()))
        JumpIf(true, false);
}

void TdiVirtualMachine::CaseTest(const Variant &variable, const Variant &constant)
{
    const bool equal = VarEquals(variable, constant);
    if (int(equal) == FCurrentInstruction->vByte)
        FNextInstruction = FCurrentInstruction->Target();
}

void TdiVirtualMachine::DoVarTest()
{
    const bool equal = VarEquals(Local(FCurrentInstruction->vInteger2), Top(1));
    --FStackTop;
    if (int(equal) == FCurrentInstruction->vByte)
        FNextInstruction = FCurrentInstruction->Target();
}

void TdiVirtualMachine::DoVarTestInteger()
{
    CaseTest(Local(FCurrentInstruction->vInteger2), Variant(int(FCurrentInstruction->vInteger3)));
}

void TdiVirtualMachine::DoVarTestDouble()
{
    CaseTest(Local(FCurrentInstruction->vInteger1), Variant(FCurrentInstruction->vDouble));
}

void TdiVirtualMachine::DoVarTestString()
{
    CaseTest(Local(FCurrentInstruction->vInteger2), Variant(ConstantText(FCurrentInstruction)));
}

void TdiVirtualMachine::DoVarTestVar()
{
    CaseTest(Local(FCurrentInstruction->vInteger2), Local(FCurrentInstruction->vInteger3));
}

// --- Calls ---------------------------------------------------------------------------------------

void TdiVirtualMachine::DoCall()
{
    const pSimplifiedCode call = FCurrentInstruction;
    const pSimplifiedCode target = call->Target();
    if (!target)
        RaiseInternalError(QStringLiteral("Call to a routine that does not exist"));
    WatchTick();
    const int argCount = call->vByte;
    FCurrentInstruction = target;
    FOutputBase = FStackTop + target->vInteger;
    InternalExecute(argCount);
    // The callee's loop ended with its own instruction register cleared; the caller's is the
    // call again, as after any other instruction. Only a halt leaves it cleared, which is how
    // the loops around (a try part's among them) tell a halt from the end of their range.
    if (!FHalted)
        FCurrentInstruction = call;
    Drop(argCount);
}

void TdiVirtualMachine::DoRet()
{
    FNextInstruction = nullptr;
}

void TdiVirtualMachine::DoExecFun()
{
    RuntimeError(QStringLiteral("Use methods instead of obsolete user functions"));
}

// The object an instance call names: a number in the slot, through the live-object table (a
// number that names no live object gives nil).
TObject *TdiVirtualMachine::ObjectOfSlot(const Variant &slot) const
{
    const Variant &value = slot.Deref();
    if (value.VType() == varInt64) [[likely]]
        return value.RawInt64() ? TLiveObjects::Find(value.RawInt64()) : nullptr;
    return VariantToObject(value);
}

bool TdiVirtualMachine::CurrentObjectIsNil() const
{
    const TSimplifiedCode *code = FCurrentInstruction;
    if (FCurrentObject || FCurrentClass != 0 || !code || code->OpCode != inCallProc || code->vPointer)
        return false;
    // Where CallNativeGeneral took the object from: below the arguments, or above the value
    // of a property write.
    const int slot = code->vByte == 255 ? FCurrentInputArgBase + 1 : FCurrentInputArgBase - 1;
    if (slot < 0 || slot >= FStackLimit)
        return false;
    const Variant &value = FProcStack[slot].Deref();
    switch (value.VType()) {
    case varEmpty:
    case varNull:
        return true;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return VariantToInt64Rounded(value) == 0;
    default:
        return false;
    }
}

// Out of the call path: building the message needs a frame the call itself does not.
[[noreturn, gnu::cold, gnu::noinline]] static void MethodNotDefined(TdiVirtualMachine &machine,
                                                                   const TSimplifiedCode *code)
{
    machine.RuntimeError(QStringLiteral("Method '%1' was not defined").arg(code->vString) +
                         machine.SourcePositionSuffix());
}

// Stack of a member call, from the top: the vInteger1 index values, then the arguments (vByte;
// a property write, 255, passes one value below the object), then the object unless binding
// fixed it in vPointer. The result goes to the slot above them all.
[[gnu::noinline]] void TdiVirtualMachine::CallNativeGeneral(bool classCall)
{
    const TSimplifiedCode *code = FCurrentInstruction;
    FCurrentOutputArgIndex = FOutputBase = FStackTop;
    if (FOutputBase >= FStackLimit) [[unlikely]]
        SlotBeyondLimit(FOutputBase); // the result slot must exist: "Stack overflow" beyond the stack
    Drop(code->vInteger1);
    FCurrentArrayIndexBase = FStackTop;
    if (classCall) {
        FCurrentObject = nullptr;
        FCurrentClass = code->vPointer;
        Drop(code->vByte);
        FCurrentInputArgBase = FStackTop;
    } else {
        const bool propertyWrite = code->vByte == 255;
        if (!propertyWrite) {
            Drop(code->vByte);
            FCurrentInputArgBase = FStackTop;
        }
        if (code->vPointer) {
            FCurrentObject = TLiveObjects::Find(code->vPointer);
        } else {
            Drop(1);
            FCurrentObject = ObjectOfSlot(FProcStack[FStackTop]);
        }
        if (propertyWrite) {
            Drop(1);
            FCurrentInputArgBase = FStackTop;
        }
        FCurrentClass = 0;
    }
    // A handler that writes no result yields Null, not the previous call's value.
    FProcStack[FOutputBase].SetNull();
    const TGenericProc proc = code->vProc;
    if (!proc.Code || !proc.Data) [[unlikely]]
        MethodNotDefined(*this, code);
    proc.Code(proc.Data, this);
}

void TdiVirtualMachine::DoCallProc() { CallNative(false); }
void TdiVirtualMachine::DoCallClassProc() { CallNative(true); }

void TdiVirtualMachine::DoTryFinally() { RunTry(false); }
void TdiVirtualMachine::DoTryExcept() { RunTry(true); }

void TdiVirtualMachine::DoAbort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

void TdiVirtualMachine::DoBreakPoint()
{
    const TSimplifiedCode *code = FCurrentInstruction;
    if (MethodAssigned(code->vProc))
        code->vProc(this);
}

// --- Arrays --------------------------------------------------------------------------------------

void TdiVirtualMachine::DoArrayOf()
{
    const int count = FCurrentInstruction->vInteger;
    if (count < 0 || count > FStackTop)
        StackUnderflow();
    Variant array = Variant::Array(0, count - 1);
    const int first = FStackTop - count;
    for (int i = 0; i < count; ++i)
        array.ArraySetItem(i, FProcStack[first + i].Deref()); // values, never references into the stack
    FStackTop = first;
    Push(std::move(array));
}

void TdiVirtualMachine::DoInitArray()
{
    const std::int64_t high = VariantToInt64Rounded(Top(1));
    if (high < -1 || high >= INT32_MAX)
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    Push(Variant::Array(0, std::int32_t(high)));
}
