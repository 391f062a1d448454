#pragma once
// The shared vocabulary of the compiler and the virtual machine: instruction codes, the fixed
// instruction record, the core constants and the handler type.

#include "diVariant.h"

#include <QString>
#include <cstddef>
#include <cstdint>

class TdiVirtualMachine;

// A method without arguments bound to its owner, as a {code, data} pair so that two of them
// compare equal when they name the same method of the same owner and can be re-bound. Every
// handler gets the machine it serves: instruction handlers are bound to that machine, native
// handlers to the object that registered them.
using TGenericProcCode = void (*)(void *data, TdiVirtualMachine *machine);

struct TGenericProc {
    TGenericProcCode Code = nullptr;
    void *Data = nullptr;

    void operator()(TdiVirtualMachine *machine) const { Code(Data, machine); }
    bool operator==(const TGenericProc &other) const { return Code == other.Code && Data == other.Data; }
};

// Binds a member function of Owner taking the machine ("void Owner::M(TdiVirtualMachine*)")
// or, for the machine's own handlers, taking nothing.
template <auto Method, typename Owner>
TGenericProc MakeProc(Owner *owner)
{
    TGenericProc proc;
    proc.Data = owner;
    if constexpr (requires(Owner *o, TdiVirtualMachine *m) { (o->*Method)(m); })
        proc.Code = [](void *data, TdiVirtualMachine *machine) { (static_cast<Owner *>(data)->*Method)(machine); };
    else
        proc.Code = [](void *data, TdiVirtualMachine *) { (static_cast<Owner *>(data)->*Method)(); };
    return proc;
}

// The native handler shape of the registration calls: a method taking the machine.
using TMachineProc = TGenericProc;

enum TInstruction : std::uint8_t {
    inPrepare, inPushInteger, inPushDouble, inPushString, inPushConst, inPushOutput, inPushClass,
    inDuplicate, inDuplicate2, inDrop, inSwap2,
    inOperNE, inOperGE, inOperLE, inOperEqual, inOperGreater, inOperLess,
    inOperAdd, inOperConcat, inOperSub, inOperOr, inOperXor, inOperMul, inOperSlash, inOperDiv,
    inOperMod, inOperAnd, inOperShl, inOperShr, inOperExp, inOperIs, inOperNeg, inOperNot,
    inJumpIfFalse, inJumpIfTrue, inJump,
    inStoreVar, inStoreVarRef, inStoreIdxVar, inStoreIdxVarRef,
    inStoreVarInteger, inStoreVarRefInteger, inStoreVarDouble, inStoreVarRefDouble,
    inStoreVarString, inStoreVarRefString, inStoreVarConst, inStoreVarRefConst,
    inCopyVar, inCopyVarRef, inStoreInput, inPushVar, inPushIdxVar, inPushVarByRef,
    inVarTest, inVarTestInteger, inVarTestDouble, inVarTestString, inVarTestVar,
    inStoreGlobalVar, inStoreGlobalIdxVar, inPushGlobalVar, inPushGlobalIdxVar, inPushGlobalVarByRef,
    inCall, inRet, inExecFun, inCallProc, inTryFinally, inTryExcept, inCallClassProc, inBreakPoint,
    inAbort, inArrayOf, inCastClass, inWithObject, inGlobalPrepare, inTestIfFalse, inTestIfTrue,
    inSaveStackValue, inLoadStackValue, inInitArray, inCopyGlobalVar,
};

constexpr int kInstructionCount = 83;
static_assert(inCopyGlobalVar + 1 == kInstructionCount);

// The instruction's name without its leading "in" ("OperDiv"); empty outside the range.
QString InstructionName(int opCode);
// The code whose name (with or without "in") matches, ignoring ASCII case; -1 when none.
int InstructionByName(const QString &name);

enum CORE_CONST : std::uint8_t { coTrue, coFalse, coNull, coUnassigned, coNil };
constexpr int kCoreConstCount = 5;

// The five core constants, filled when the engine starts.
const Variant &CoreConst(int index);
const Variant &NullVariant();

// Access kind of a member binding (bits 0-1 of vSave2).
enum TClassReference : std::uint8_t { crNone = 0, crGetter = 1, crSetter = 2, crMethod = 3 };

struct TSimplifiedCode;
using pSimplifiedCode = TSimplifiedCode *;

// The jump position of an inCall whose target (vPointer) lies in another script's list.
constexpr std::int32_t kForeignCallTarget = -1;

// One instruction. Allocated zero-filled by the compiler and owned by its script unit; bound
// instructions point at each other, so records never move once made. A project keeps millions of
// them, so the record has no padding to speak of: two cache lines, the first holding everything
// the execution loop reads on its common paths (code, group, operands, links, constants).
struct TSimplifiedCode {
    TInstruction OpCode = inPrepare;
    std::uint8_t vByte = 0;
    // Set by binding when this instruction begins a group that the execution loop runs in one
    // step (TFusedGroup, diVirtualMachine.Loop.cpp); binding sets it again whenever it runs.
    // Whoever patches an instruction in place afterwards must clear it on every instruction
    // whose group includes the patched one.
    std::uint8_t Fused = 0;
    std::int32_t vInteger = 0;
    pSimplifiedCode Next = nullptr;
    std::int64_t vPointer = 0;
    std::int64_t vPointer2 = 0;
    // One storage area: a double constant; or the bound member handler, whose second half
    // overlaps vSave2; or two 32-bit values; or a raw save; or a 64-bit integer constant.
    union {
        struct {
            union {
                double vDouble;
                struct {
                    std::int32_t vInteger2;
                    std::int32_t vInteger3;
                };
                std::int64_t vSave1;
                std::int64_t valueInt64;
                std::uint64_t valueUInt64;
            };
            std::int64_t vSave2;
        };
        TGenericProc vProc;
    };
    TGenericProc Compute;
    // The second cache line: what handlers, binding and the debugger read.
    std::int16_t vSmallInt = 0;
    std::int32_t vInteger1 = 0;
    std::int32_t vDebugInfo = 0;
    std::int32_t Dummy = 0; // list position, written by binding
    QString vString;
    QString vString2;

    TSimplifiedCode() : vSave1(0), vSave2(0) {}

    pSimplifiedCode Target() const { return reinterpret_cast<pSimplifiedCode>(vPointer); }
    pSimplifiedCode Target2() const { return reinterpret_cast<pSimplifiedCode>(vPointer2); }
    void SetTarget(pSimplifiedCode code) { vPointer = std::int64_t(reinterpret_cast<std::intptr_t>(code)); }
    void SetTarget2(pSimplifiedCode code) { vPointer2 = std::int64_t(reinterpret_cast<std::intptr_t>(code)); }
};

static_assert(sizeof(TGenericProc) == 16);
static_assert(sizeof(TSimplifiedCode) <= 128, "an instruction record takes at most two cache lines");
static_assert(offsetof(TSimplifiedCode, Compute) + sizeof(TGenericProc) <= 64,
              "the fields the execution loop reads first share the record's first cache line");

// Packed source positions: the 1-based line in the low 20 bits, the 1-based column above.
// Lines above 0xFFFFF and columns above 4095 are clamped so that one never spills into the other.
std::int32_t PackDebugInfo(int line, int col);
int DebugInfoRow(std::int32_t info); // 0-based line
int DebugInfoCol(std::int32_t info); // 0-based column
int InstructionRow(const TSimplifiedCode *code); // -1 for nil
int InstructionCol(const TSimplifiedCode *code);
