// Instruction names, the core constants and packed source positions.

#include "diCode.h"

#include "System.SysUtils.h"

#include <algorithm>

namespace {

// Maps instruction codes to names and back, serves the core constants and packs source positions
// into 32 bits. The name table is indexed by the code itself, so its order must follow
// TInstruction: a swapped pair still compiles but misnames both instructions in either direction.
const char *const kInstructionNames[kInstructionCount] = {
    "Prepare", "PushInteger", "PushDouble", "PushString", "PushConst", "PushOutput", "PushClass",
    "Duplicate", "Duplicate2", "Drop", "Swap2",
    "OperNE", "OperGE", "OperLE", "OperEqual", "OperGreater", "OperLess",
    "OperAdd", "OperConcat", "OperSub", "OperOr", "OperXor", "OperMul", "OperSlash", "OperDiv",
    "OperMod", "OperAnd", "OperShl", "OperShr", "OperExp", "OperIs", "OperNeg", "OperNot",
    "JumpIfFalse", "JumpIfTrue", "Jump",
    "StoreVar", "StoreVarRef", "StoreIdxVar", "StoreIdxVarRef",
    "StoreVarInteger", "StoreVarRefInteger", "StoreVarDouble", "StoreVarRefDouble",
    "StoreVarString", "StoreVarRefString", "StoreVarConst", "StoreVarRefConst",
    "CopyVar", "CopyVarRef", "StoreInput", "PushVar", "PushIdxVar", "PushVarByRef",
    "VarTest", "VarTestInteger", "VarTestDouble", "VarTestString", "VarTestVar",
    "StoreGlobalVar", "StoreGlobalIdxVar", "PushGlobalVar", "PushGlobalIdxVar", "PushGlobalVarByRef",
    "Call", "Ret", "ExecFun", "CallProc", "TryFinally", "TryExcept", "CallClassProc", "BreakPoint",
    "Abort", "ArrayOf", "CastClass", "WithObject", "GlobalPrepare", "TestIfFalse", "TestIfTrue",
    "SaveStackValue", "LoadStackValue", "InitArray", "CopyGlobalVar",
};

// Filled once at start-up, before any machine exists.
struct CoreConstants {
    Variant Null = Variant::Null();
    // Same order as CORE_CONST, whose values index it: coNil is 4 and picks the last entry.
    Variant Table[kCoreConstCount] = {Variant(true), Variant(false), Variant::Null(), Variant(), Variant::Byte(0)};
};

const CoreConstants &Constants()
{
    static const CoreConstants constants;
    return constants;
}

} // namespace

QString InstructionName(int opCode)
{
    if (opCode < 0 || opCode >= kInstructionCount)
        return QString();
    return QLatin1String(kInstructionNames[opCode]);
}

int InstructionByName(const QString &name)
{
    QString bare = name;
    // "inDrop" is found as "Drop". "InitArray" also begins with "in", but "itArray" is no name, so
    // the search below tries it whole.
    if (bare.size() > 2 && SameText(bare.left(2), QStringLiteral("in")) && InstructionByName(bare.mid(2)) >= 0)
        return InstructionByName(bare.mid(2));
    for (int i = 0; i < kInstructionCount; ++i) {
        if (SameText(bare, QLatin1String(kInstructionNames[i])))
            return i;
    }
    return -1;
}

const Variant &CoreConst(int index)
{
    // The index is not checked; callers must pass 0 to kCoreConstCount - 1.
    return Constants().Table[index];
}

const Variant &NullVariant()
{
    return Constants().Null;
}

std::int32_t PackDebugInfo(int line, int col)
{
    const std::uint32_t l = std::uint32_t(std::clamp(line, 0, 0xFFFFF));
    const std::uint32_t c = std::uint32_t(std::clamp(col, 0, 4095));
    return std::int32_t(l | (c << 20));
}

int DebugInfoRow(std::int32_t info)
{
    // A packed line of 0 comes out as -1, the same result InstructionRow gives for nil.
    return int(std::uint32_t(info) & 0xFFFFF) - 1;
}

int DebugInfoCol(std::int32_t info)
{
    return int(std::uint32_t(info) >> 20) - 1;
}

int InstructionRow(const TSimplifiedCode *code)
{
    return code ? DebugInfoRow(code->vDebugInfo) : -1;
}

int InstructionCol(const TSimplifiedCode *code)
{
    return code ? DebugInfoCol(code->vDebugInfo) : -1;
}
