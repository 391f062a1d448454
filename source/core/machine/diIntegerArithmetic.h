#pragma once
// The integer arithmetic and comparisons that the execution loop and the integer routines do
// without the operators' handlers: the same results, kinds and refusals as those handlers give
// two Integer or Int64 values.

#include "diCode.h"

#include <array>
#include <cstdint>

// The binary operators whose integer path always gives a number.
inline bool IsArithmeticOperator(TInstruction op)
{
    switch (op) {
    case inOperAdd: case inOperSub: case inOperMul: case inOperDiv: case inOperMod: case inOperAnd:
    case inOperOr: case inOperXor:
        return true;
    default:
        return false;
    }
}

// The six comparisons, which give a truth.
inline bool IsComparisonOperator(TInstruction op)
{
    switch (op) {
    case inOperEqual: case inOperNE: case inOperLess: case inOperGreater: case inOperLE: case inOperGE:
        return true;
    default:
        return false;
    }
}

// The instructions a routine of the integer tier may hold (diVirtualMachine.IntegerRoutines.cpp
// checks their operands), by code: binding's walk along the list asks this of every instruction.
inline constexpr std::array<bool, 256> kIntegerTierInstructions = [] {
    std::array<bool, 256> table{};
    for (TInstruction op : {inPushVar, inPushInteger, inStoreVar, inStoreVarInteger, inCopyVar, inJump, inJumpIfFalse,
                            inJumpIfTrue, inCall, inPushOutput, inOperAdd, inOperSub, inOperMul, inOperDiv, inOperMod,
                            inOperAnd, inOperOr, inOperXor, inOperEqual, inOperNE, inOperLess, inOperGreater, inOperLE,
                            inOperGE})
        table[op] = true;
    return table;
}();

// The comparison that is true where op (a comparison) is false.
inline TInstruction OppositeComparison(TInstruction op)
{
    switch (op) {
    case inOperEqual: return inOperNE;
    case inOperNE: return inOperEqual;
    case inOperLess: return inOperGE;
    case inOperGE: return inOperLess;
    case inOperGreater: return inOperLE;
    default: return inOperGreater; // inOperLE
    }
}

// x div y and x mod y for y neither 0 nor -1, of which the operators keep the low 32 bits. Operands
// that fit 32 bits take the 32-bit division: Intel cores before Ice Lake take three times as long
// over a 64-bit one ("i mod 7" in a loop spent three quarters of its time there). The quotient of
// two such operands fits 32 bits (y is not -1), so both ways give the same low 32 bits.
[[gnu::always_inline]] inline std::int32_t IntegerQuotient(std::int64_t x, std::int64_t y)
{
    if (x == std::int32_t(x) && y == std::int32_t(y)) [[likely]]
        return std::int32_t(x) / std::int32_t(y);
    return std::int32_t(std::uint32_t(std::uint64_t(x / y)));
}

[[gnu::always_inline]] inline std::int32_t IntegerRemainder(std::int64_t x, std::int64_t y)
{
    if (x == std::int32_t(x) && y == std::int32_t(y)) [[likely]]
        return std::int32_t(x) % std::int32_t(y);
    return std::int32_t(std::uint32_t(std::uint64_t(x % y)));
}

// The integer result r of arithmetic operator op on x and y, exactly as the operator's tail in
// the loop makes it (is32: whether it stays an Integer); false where the tail leaves the
// operation to the handler (overflow of 64 bits, division by zero or by -1).
[[gnu::always_inline]] inline bool IntegerArithmetic(TInstruction op, std::int64_t x, std::int64_t y, bool both32, std::int64_t &r,
                              bool &is32)
{
    switch (op) {
    case inOperAdd:
        if (__builtin_add_overflow(x, y, &r)) [[unlikely]]
            return false;
        is32 = both32 && r >= INT32_MIN && r <= INT32_MAX;
        return true;
    case inOperSub:
        if (__builtin_sub_overflow(x, y, &r)) [[unlikely]]
            return false;
        is32 = both32 && r >= INT32_MIN && r <= INT32_MAX;
        return true;
    case inOperMul:
        if (__builtin_mul_overflow(x, y, &r)) [[unlikely]]
            return false;
        is32 = both32 && r >= INT32_MIN && r <= INT32_MAX;
        return true;
    case inOperDiv:
    case inOperMod:
        if (y == 0 || y == -1) [[unlikely]]
            return false;
        r = op == inOperDiv ? IntegerQuotient(x, y) : IntegerRemainder(x, y);
        break;
    case inOperAnd: r = std::int32_t(std::uint32_t(std::uint64_t(x) & std::uint64_t(y))); break;
    case inOperOr: r = std::int32_t(std::uint32_t(std::uint64_t(x) | std::uint64_t(y))); break;
    case inOperXor: r = std::int32_t(std::uint32_t(std::uint64_t(x) ^ std::uint64_t(y))); break;
    default:
        return false;
    }
    is32 = true;
    return true;
}

// The truth of comparison op on x and y (binding groups only the six comparisons).
[[gnu::always_inline]] inline bool IntegerComparison(TInstruction op, std::int64_t x, std::int64_t y)
{
    switch (op) {
    case inOperEqual: return x == y;
    case inOperNE: return x != y;
    case inOperLess: return x < y;
    case inOperGreater: return x > y;
    case inOperLE: return x <= y;
    default: return x >= y;
    }
}
