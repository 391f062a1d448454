// Floating-point control. The processor's rounding mode and raised flags are read and written
// as they are; the exception mask is a per-thread value of our own, so no script can unmask a
// hardware trap and turn a float fault into a signal that ends the process.

#include "System.Math.h"

#include <cfenv>

namespace SystemMath {

namespace {

enum TKind : int { exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision };

// Hardware flag of each kind; the denormal kind has none that is portable.
constexpr int kHardwareFlag[] = {FE_INVALID, 0, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT};
constexpr int kRoundingModes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

thread_local int t_exceptionMask = kAllArithmeticExceptions;

int HardwareFlags(int kinds)
{
    int flags = 0;
    for (int kind = exInvalidOp; kind <= exPrecision; ++kind)
        if (kinds & (1 << kind))
            flags |= kHardwareFlag[kind];
    return flags;
}

// One error for the most serious of the kinds.
[[noreturn]] void RaiseKind(int kinds)
{
    if (kinds & ((1 << exInvalidOp) | (1 << exDenormalized)))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (kinds & (1 << exZeroDivide))
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    if (kinds & (1 << exOverflow))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    if (kinds & (1 << exUnderflow))
        throw EUnderflow(QStringLiteral("Floating point underflow"));
    throw EMathError(QStringLiteral("Inexact floating point result"));
}

} // namespace

int GetRoundMode()
{
    const int current = std::fegetround();
    for (int mode = 0; mode < 4; ++mode)
        if (kRoundingModes[mode] == current)
            return mode;
    return 0;
}

int SetRoundMode(int mode)
{
    const int previous = GetRoundMode();
    std::fesetround(kRoundingModes[mode & 3]);
    return previous;
}

int GetExceptionMask() { return t_exceptionMask; }

int SetExceptionMask(int mask)
{
    const int previous = t_exceptionMask;
    t_exceptionMask = mask & kAllArithmeticExceptions;
    return previous;
}

int GetExceptions()
{
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    int kinds = 0;
    for (int kind = exInvalidOp; kind <= exPrecision; ++kind)
        if (kHardwareFlag[kind] & raised)
            kinds |= 1 << kind;
    return kinds;
}

int SetExceptions(int flags)
{
    const int previous = GetExceptions();
    std::feclearexcept(FE_ALL_EXCEPT);
    // Raising a flag while its trap is masked (always, here) only sets the flag.
    if (const int hardware = HardwareFlags(flags))
        std::feraiseexcept(hardware);
    return previous;
}

void RaiseExceptions(int flags)
{
    const int pending = GetExceptions() & flags;
    if (!pending)
        return;
    std::feclearexcept(HardwareFlags(pending));
    RaiseKind(pending);
}

void ClearExceptions(bool raisePending, int flags)
{
    const int pending = GetExceptions() & flags;
    std::feclearexcept(HardwareFlags(flags));
    if (raisePending && pending)
        RaiseKind(pending);
}

} // namespace SystemMath
