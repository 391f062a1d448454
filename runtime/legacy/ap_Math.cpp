// The maths library's registration: one table row per routine in registration order, the
// handlers that convert arguments, and the constants.
//
// Argument conversions, as the hints cannot say them: F reads a 64-bit float, S a float
// rounded to 32 bits first, I a 32-bit integer (floats rounded half to even), B a truth value.

#include "ap_Math.h"

#include "System.Math.h"

#include "diRegistryTable.h"
#include "diScripter.h"
#include "diConvert.h"
#include "diConvertStrict.h"
#include "diVirtualMachine.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using M = TdiVirtualMachine;
using namespace SystemMath;

// Float arguments take numbers, and texts only when they are numbers as a whole.
double F(M *m, int i) { return VariantToFloatStrict(m->GetInputArg(i)); }
// The round trip through float drops the digits a 32-bit value can't hold: 0.1 comes back as about
// 0.100000001490116. The handlers that use it work on that rounded number.
double S(M *m, int i) { return double(float(F(m, i))); }
std::int32_t I(M *m, int i) { return m->GetInputArgAsInteger(i); }
bool B(M *m, int i) { return m->GetInputArgAsBoolean(i); }
// Only 1 selects the start of the period. Every other integer, 0 or 2 alike, counts as the end, so
// no value is refused here.
TPaymentTime PaymentTimeArg(M *m, int i) { return I(m, i) == 1 ? ptStartOfPeriod : ptEndOfPeriod; }

void Return(M *m, double value) { m->ReturnOutputArg(Variant(value)); }
// The cast to int picks Variant's integer constructor, so the script receives an integer and not a
// float.
void ReturnInt(M *m, std::int32_t value) { m->ReturnOutputArg(Variant(int(value))); }
void ReturnBool(M *m, bool value) { m->ReturnOutputArg(Variant(value)); }

// One float argument, a float result.
template <double (*Fn)(double)>
void Unary(void *, M *m)
{
    // Because Fn is a template argument, each maths function gets a handler of its own with the
    // plain signature the table stores, and no function pointer has to be carried at run time.
    Return(m, Fn(F(m, 0)));
}

// Conversions between angle units go through radians.
double DegToGrad(double x) { return RadToGrad(DegToRad(x)); }
// 180 degrees becomes pi radians and then 0.5 cycles. Each step rounds, so a result may differ
// from the exact ratio in its last digits.
double DegToCycle(double x) { return RadToCycle(DegToRad(x)); }
double GradToDeg(double x) { return RadToDeg(GradToRad(x)); }
double GradToCycle(double x) { return RadToCycle(GradToRad(x)); }
double CycleToDeg(double x) { return RadToDeg(CycleToRad(x)); }
double CycleToGrad(double x) { return RadToGrad(CycleToRad(x)); }

double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Tan(double x) { return std::tan(x); }
// The reciprocal functions don't test for a zero denominator. Under IEEE arithmetic with the
// zero-divide exception masked, Cot(0) is an infinity.
double Cot(double x) { return 1 / std::tan(x); }
double Sec(double x) { return 1 / std::cos(x); }
double Csc(double x) { return 1 / std::sin(x); }
double Cosh(double x) { return std::cosh(x); }
double Sinh(double x) { return std::sinh(x); }
double Tanh(double x) { return std::tanh(x); }
double CotH(double x) { return 1 / std::tanh(x); }
double SecH(double x) { return 1 / std::cosh(x); }
double CscH(double x) { return 1 / std::sinh(x); }
double ArcCosh(double x) { return std::acosh(x); }
double ArcSinh(double x) { return std::asinh(x); }
double ArcTanh(double x) { return std::atanh(x); }
// log1p keeps its accuracy near zero. For x = 1e-20 the sum 1 + x rounds to 1 and its plain
// logarithm would be 0, whereas this gives 1e-20.
double LnXP1(double x) { return std::log1p(x); }
double Log10(double x) { return std::log10(x); }
double Log2(double x) { return std::log2(x); }

// Y comes first, as in std::atan2. The signs of both arguments choose the quadrant: Y = 1 and X =
// -1 give 3*pi/4, while the arc tangent of their quotient alone would give -pi/4.
void ArcTan2Proc(void *, M *m) { Return(m, std::atan2(F(m, 0), F(m, 1))); }
// std::hypot avoids overflow in the intermediate squares, which sqrt(x*x + y*y) would not for very
// large sides.
void HypotProc(void *, M *m) { Return(m, std::hypot(F(m, 0), F(m, 1))); }
// The base is argument 0 and the number argument 1, so the division is ln(number) / ln(base):
// LogN(2, 8) is ln 8 / ln 2, about 3. A base of 1 makes the denominator zero.
void LogNProc(void *, M *m) { Return(m, std::log(F(m, 1)) / std::log(F(m, 0))); }
void IntPowerProc(void *, M *m) { Return(m, IntPower(F(m, 0), I(m, 1))); }
void PowerProc(void *, M *m) { Return(m, Power(F(m, 0), F(m, 1))); }
// Scales by a power of two, the reverse of what Frexp takes apart: Ldexp(0.5, 4) is 0.5 * 16 = 8.
void LdexpProc(void *, M *m) { Return(m, std::ldexp(F(m, 0), I(m, 1))); }
void CeilProc(void *, M *m) { ReturnInt(m, Ceil(F(m, 0))); }
void FloorProc(void *, M *m) { ReturnInt(m, Floor(F(m, 0))); }
void FModProc(void *, M *m) { Return(m, FMod(F(m, 0), F(m, 1))); }
void RandGProc(void *, M *m) { Return(m, RandG(F(m, 0), F(m, 1))); }

// Results go back through the argument slots, not through a return value. Slots 1 and 2 are first
// read and discarded, so a value there that fails to convert stops the call before either slot is
// written.
void SinCosProc(void *, M *m)
{
    // The angle stays a float, which selects the float overloads of std::sin and std::cos. Both
    // results therefore carry 32-bit precision even though they are stored as doubles.
    const float theta = float(S(m, 0));
    (void)S(m, 1);
    (void)S(m, 2);
    m->SetInputArg(1, Variant(double(std::sin(theta))));
    m->SetInputArg(2, Variant(double(std::cos(theta))));
}

void FrexpProc(void *, M *m)
{
    // As in SinCosProc, the output slots are converted once and thrown away, so a conversion error
    // comes before any write.
    const double x = S(m, 0);
    (void)S(m, 1);
    (void)I(m, 2);
    double mantissa = 0;
    std::int32_t exponent = 0;
    // The split satisfies x = mantissa * 2^exponent, for example 8 = 0.5 * 2^4. The two locals
    // receive the parts, which are then copied to slots 1 and 2.
    Frexp(x, mantissa, exponent);
    m->SetInputArg(1, Variant(mantissa));
    m->SetInputArg(2, Variant(int(exponent)));
}

// Both values are rounded to integers before they are compared: Min(2.6, 7) returns 3. std::min
// returns a reference to one of the temporaries, so the result has to be used within this same
// expression.
void MinProc(void *, M *m) { ReturnInt(m, std::min(I(m, 0), I(m, 1))); }
void MaxProc(void *, M *m) { ReturnInt(m, std::max(I(m, 0), I(m, 1))); }

void SignProc(void *, M *m)
{
    // The argument is rounded first, so a fraction near zero has no sign: 0.4 and -0.5 give 0, and
    // 0.6 gives 1.
    const std::int32_t v = I(m, 0);
    ReturnInt(m, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void IsNanProc(void *, M *m) { ReturnBool(m, std::isnan(F(m, 0))); }
void IsInfiniteProc(void *, M *m) { ReturnBool(m, std::isinf(F(m, 0))); }

// The tolerance is the last argument; left out, the default tolerance applies.
double Tolerance(M *m, int index) { return m->InputArgCount() > index ? F(m, index) : 0; }

// The operands are compared as 64-bit floats, and the optional tolerance sits at index 2. IsZero
// below has a single operand, so its tolerance is at index 1.
void CompareValueProc(void *, M *m) { ReturnInt(m, CompareValue(F(m, 0), F(m, 1), Tolerance(m, 2))); }
void SameValueProc(void *, M *m) { ReturnBool(m, SameValue(F(m, 0), F(m, 1), Tolerance(m, 2))); }
void IsZeroProc(void *, M *m) { ReturnBool(m, IsZero(F(m, 0), Tolerance(m, 1))); }

void IfThenProc(void *, M *m)
{
    // All supplied arguments are converted before the choice is made, so a bad value in the branch
    // that isn't chosen still raises.
    const bool condition = B(m, 0);
    const std::int32_t whenTrue = I(m, 1);
    // The 0 used when the argument is left out must agree with the default written in the
    // routine's hint text.
    const std::int32_t whenFalse = m->InputArgCount() > 2 ? I(m, 2) : 0;
    ReturnInt(m, condition ? whenTrue : whenFalse);
}

void RandomRangeProc(void *, M *m) { ReturnInt(m, RandomRange(I(m, 0), I(m, 1))); }

void InRangeProc(void *, M *m)
{
    const std::int32_t v = I(m, 0);
    // Both ends belong to the range: with bounds 1 and 5 the value 5 passes. The upper bound is
    // converted only when the lower test holds, so a value below the minimum returns False without
    // looking at it.
    ReturnBool(m, I(m, 1) <= v && v <= I(m, 2));
}

void EnsureRangeProc(void *, M *m)
{
    const std::int32_t v = I(m, 0);
    const std::int32_t low = I(m, 1);
    const std::int32_t high = I(m, 2);
    // The lower bound is tested first, which settles what happens when the bounds are reversed.
    // With low 10 and high 1, the value 5 gives 10 and the value 15 gives 1.
    ReturnInt(m, v < low ? low : (v > high ? high : v));
}

// Divides an unsigned 32-bit number by a 16-bit one and hands back a 16-bit quotient and remainder
// in slots 2 and 3. 100000 divided by 7 leaves 14285 in slot 2 and 5 in slot 3.
void DivModProc(void *, M *m)
{
    // A negative argument is reinterpreted as unsigned, so -1 is divided as 4294967295.
    const std::uint32_t dividend = std::uint32_t(I(m, 0));
    // Only the low 16 bits of the divisor count: 65537 divides as 1, and 65536 becomes 0 and ends
    // in the division error below.
    const std::uint16_t divisor = std::uint16_t(I(m, 1));
    (void)I(m, 2);
    (void)I(m, 3);
    if (divisor == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    const std::uint32_t quotient = dividend / divisor;
    // The quotient must fit 16 bits. 65536 divided by 1 raises, 65535 divided by 1 passes. The
    // remainder needs no such check, since it is smaller than a 16-bit divisor.
    if (quotient > 0xFFFF)
        throw EIntOverflow(QStringLiteral("Integer overflow"));
    // The slots are written only after both checks, so a call that raises leaves the script's
    // variables unchanged.
    m->SetInputArg(2, Variant(int(quotient)));
    m->SetInputArg(3, Variant(int(dividend % divisor)));
}

void RoundToProc(void *, M *m) { Return(m, RoundTo(F(m, 0), I(m, 1))); }

void SimpleRoundToProc(void *, M *m)
{
    // The digit is a power-of-ten exponent, so the default of -2 rounds to hundredths. The same -2
    // stands in the hint text, and the two must be kept equal.
    Return(m, SimpleRoundTo(F(m, 0), m->InputArgCount() > 1 ? I(m, 1) : -2));
}

void DoubleDecliningBalanceProc(void *, M *m)
{
    // Cost and salvage are floats, life and period whole numbers; a fractional period is rounded
    // before the calculation sees it.
    Return(m, DoubleDecliningBalance(F(m, 0), F(m, 1), I(m, 2), I(m, 3)));
}
void SYDDepreciationProc(void *, M *m) { Return(m, SYDDepreciation(F(m, 0), F(m, 1), I(m, 2), I(m, 3))); }
void SLNDepreciationProc(void *, M *m) { Return(m, SLNDepreciation(F(m, 0), F(m, 1), I(m, 2))); }

void FutureValueProc(void *, M *m)
{
    // The positions follow the hint text: rate, number of periods, two amounts, payment time. The
    // payment time is read unconditionally, and the table gives it no default.
    Return(m, FutureValue(F(m, 0), I(m, 1), F(m, 2), F(m, 3), PaymentTimeArg(m, 4)));
}
void PresentValueProc(void *, M *m)
{
    Return(m, PresentValue(F(m, 0), I(m, 1), F(m, 2), F(m, 3), PaymentTimeArg(m, 4)));
}
void PaymentProc(void *, M *m) { Return(m, Payment(F(m, 0), I(m, 1), F(m, 2), F(m, 3), PaymentTimeArg(m, 4))); }
void NumberOfPeriodsProc(void *, M *m)
{
    // The number of periods is the unknown here, so nothing in the list is a whole number except
    // the payment time, and the payment moves up to index 1.
    Return(m, NumberOfPeriods(F(m, 0), F(m, 1), F(m, 2), F(m, 3), PaymentTimeArg(m, 4)));
}
void InterestRateProc(void *, M *m)
{
    // With the rate unknown, the list starts with the integer period count at index 0 and the
    // three amounts follow. Copying the index order of FutureValueProc would mix them up.
    Return(m, InterestRate(I(m, 0), F(m, 1), F(m, 2), F(m, 3), PaymentTimeArg(m, 4)));
}
void InterestPaymentProc(void *, M *m)
{
    // Two integers follow the rate, the period asked about and then the total number of periods.
    // That pushes the payment time to index 5.
    Return(m, InterestPayment(F(m, 0), I(m, 1), I(m, 2), F(m, 3), F(m, 4), PaymentTimeArg(m, 5)));
}
void PeriodPaymentProc(void *, M *m)
{
    Return(m, PeriodPayment(F(m, 0), I(m, 1), I(m, 2), F(m, 3), F(m, 4), PaymentTimeArg(m, 5)));
}

// The x87 and SSE routines of another processor family: no argument read, nothing changed.
void EmptyProc(void *, M *m) { m->ReturnOutputArg(Variant()); }
// For rows whose result is tkNone. Rows that declare a result use EmptyProc instead, so that the
// script gets an empty value back.
void NothingProc(void *, M *) {}

void GetRoundModeProc(void *, M *m) { ReturnInt(m, GetRoundMode()); }
// The mode number is passed on without a range check here, and whatever the library routine
// returns becomes the script's result.
void SetRoundModeProc(void *, M *m) { ReturnInt(m, SetRoundMode(I(m, 0))); }
void GetExceptionMaskProc(void *, M *m) { ReturnInt(m, GetExceptionMask()); }
void SetExceptionMaskProc(void *, M *m) { ReturnInt(m, SetExceptionMask(I(m, 0))); }
void GetExceptionsProc(void *, M *m) { ReturnInt(m, GetExceptions()); }
void SetExceptionsProc(void *, M *m) { ReturnInt(m, SetExceptions(I(m, 0))); }

void ClearExceptionsProc(void *, M *m)
{
    // Each argument is looked at only when the call supplies it. With none, pending exceptions are
    // raised and the flags are 0, the same number the script constant DefaultExceptionFlags holds.
    const bool raisePending = m->InputArgCount() > 0 ? B(m, 0) : true;
    ClearExceptions(raisePending, m->InputArgCount() > 1 ? I(m, 1) : 0);
}

// A call without flags passes 0, matching the DefaultExceptionFlags default in the hint.
void RaiseExceptionsProc(void *, M *m) { RaiseExceptions(m->InputArgCount() > 0 ? I(m, 0) : 0); }

// The name is turned into a UTF-16 literal, and the argument count is taken from the hint text, so
// the two can't drift apart. defs is the number of trailing arguments a call may leave out, such
// as 1 for CompareValue.
#define ROW(name, hints, defs, result, handler) {u## #name, HintArgCount(hints), result, handler, false, defs, hints}
// byRef is a bit mask with bit 0 for argument 0. 0b110 marks arguments 1 and 2, 0b1100 arguments 2
// and 3. The marked bits must match the slots the handler writes with SetInputArg.
#define REF(name, hints, defs, result, handler, byRef) \
    {u## #name, HintArgCount(hints), result, handler, false, defs, hints, nullptr, byRef}

// These hints are shared by many rows and the argument count is derived from them, so adding a
// parameter to one changes every row that uses it. The type named in a hint doesn't convert
// anything: a routine with "X: Single" still computes with the 64-bit value its handler reads.
constexpr const char16_t *kX = u"X: Single";
constexpr const char16_t *kRadians = u"Radians: Single";
constexpr const char16_t *kDegrees = u"Degrees: Single";
constexpr const char16_t *kGrads = u"Grads: Single";
constexpr const char16_t *kCycles = u"Cycles: Single";
constexpr const char16_t *kMinMax = u"A: Integer; B: Integer";
constexpr const char16_t *kCompare = u"A: Extended; B: Extended; Epsilon: Extended = 0";
constexpr const char16_t *kRange = u"AValue: Integer; AMin: Integer; AMax: Integer";
constexpr const char16_t *kDepreciation = u"Cost: Extended; Salvage: Extended; Life: Integer; Period: Integer";
// The adjacent literals join into one string, so the separator and space at the end of the first
// piece are needed between FutureValue and PaymentTime. Six parameters result, indexes 0 to 5.
constexpr const char16_t *kPeriodPart =
    u"Rate: Extended; Period: Integer; NPeriods: Integer; PresentValue: Extended; FutureValue: Extended; "
    u"PaymentTime: TPaymentTime";
constexpr const char16_t *kRaisePending = u"RaisePending: Boolean = True";

// Handlers fetch arguments by position, so a row's hint order, its count of optional arguments and
// its handler have to change together. Some functions are listed under two names, as Cotan and
// Cot, and share one handler.
const TdiMethodRow kRoutines[] = {
    ROW(ArcCos, u"X: Extended", 0, tkVariant, &Unary<&Acos>),
    ROW(ArcSin, u"X: Extended", 0, tkVariant, &Unary<&Asin>),
    ROW(ArcTan2, u"Y: Extended; X: Extended", 0, tkVariant, &ArcTan2Proc),
    REF(SinCos, u"Theta: Single; Sin: Single; Cos: Single", 0, tkNone, &SinCosProc, 0b110),
    ROW(Tan, kX, 0, tkVariant, &Unary<&Tan>),
    ROW(Cotan, kX, 0, tkVariant, &Unary<&Cot>),
    ROW(Secant, kX, 0, tkVariant, &Unary<&Sec>),
    ROW(Cosecant, kX, 0, tkVariant, &Unary<&Csc>),
    ROW(Hypot, u"X: Single; Y: Single", 0, tkVariant, &HypotProc),
    ROW(RadToDeg, kRadians, 0, tkVariant, &Unary<&RadToDeg>),
    ROW(RadToGrad, kRadians, 0, tkVariant, &Unary<&RadToGrad>),
    ROW(RadToCycle, kRadians, 0, tkVariant, &Unary<&RadToCycle>),
    ROW(DegToRad, kDegrees, 0, tkVariant, &Unary<&DegToRad>),
    ROW(DegToGrad, kDegrees, 0, tkVariant, &Unary<&DegToGrad>),
    ROW(DegToCycle, kDegrees, 0, tkVariant, &Unary<&DegToCycle>),
    ROW(DegNormalize, kDegrees, 0, tkVariant, &Unary<&DegNormalize>),
    ROW(GradToRad, kGrads, 0, tkVariant, &Unary<&GradToRad>),
    ROW(GradToDeg, kGrads, 0, tkVariant, &Unary<&GradToDeg>),
    ROW(GradToCycle, kGrads, 0, tkVariant, &Unary<&GradToCycle>),
    ROW(CycleToRad, kCycles, 0, tkVariant, &Unary<&CycleToRad>),
    ROW(CycleToDeg, kCycles, 0, tkVariant, &Unary<&CycleToDeg>),
    ROW(CycleToGrad, kCycles, 0, tkVariant, &Unary<&CycleToGrad>),
    ROW(Cot, kX, 0, tkVariant, &Unary<&Cot>),
    ROW(Sec, kX, 0, tkVariant, &Unary<&Sec>),
    ROW(Csc, kX, 0, tkVariant, &Unary<&Csc>),
    ROW(Cosh, kX, 0, tkVariant, &Unary<&Cosh>),
    ROW(Sinh, kX, 0, tkVariant, &Unary<&Sinh>),
    ROW(Tanh, kX, 0, tkVariant, &Unary<&Tanh>),
    ROW(CotH, kX, 0, tkVariant, &Unary<&CotH>),
    ROW(SecH, kX, 0, tkVariant, &Unary<&SecH>),
    ROW(CscH, kX, 0, tkVariant, &Unary<&CscH>),
    ROW(ArcCot, kX, 0, tkVariant, &Unary<&ArcCot>),
    ROW(ArcSec, kX, 0, tkVariant, &Unary<&ArcSec>),
    ROW(ArcCsc, kX, 0, tkVariant, &Unary<&ArcCsc>),
    ROW(ArcCosh, kX, 0, tkVariant, &Unary<&ArcCosh>),
    ROW(ArcSinh, kX, 0, tkVariant, &Unary<&ArcSinh>),
    ROW(ArcTanh, kX, 0, tkVariant, &Unary<&ArcTanh>),
    ROW(ArcCotH, kX, 0, tkVariant, &Unary<&ArcCotH>),
    ROW(ArcSecH, kX, 0, tkVariant, &Unary<&ArcSecH>),
    ROW(ArcCscH, kX, 0, tkVariant, &Unary<&ArcCscH>),
    ROW(LnXP1, kX, 0, tkVariant, &Unary<&LnXP1>),
    ROW(Log10, kX, 0, tkVariant, &Unary<&Log10>),
    ROW(Log2, kX, 0, tkVariant, &Unary<&Log2>),
    ROW(LogN, u"Base: Single; X: Single", 0, tkVariant, &LogNProc),
    ROW(IntPower, u"Base: Single; Exponent: Integer", 0, tkVariant, &IntPowerProc),
    ROW(Power, u"Base: Extended; Exponent: Extended", 0, tkVariant, &PowerProc),
    REF(Frexp, u"X: Single; Mantissa: Single; Exponent: Integer", 0, tkNone, &FrexpProc, 0b110),
    ROW(Ldexp, u"X: Single; P: Integer", 0, tkVariant, &LdexpProc),
    ROW(Ceil, kX, 0, tkInteger, &CeilProc),
    ROW(Floor, kX, 0, tkInteger, &FloorProc),
    ROW(Min, kMinMax, 0, tkInteger, &MinProc),
    ROW(Max, kMinMax, 0, tkInteger, &MaxProc),
    ROW(RandG, u"Mean: Single; StdDev: Single", 0, tkVariant, &RandGProc),
    ROW(IsNan, u"AValue: Single", 0, tkVariant, &IsNanProc),
    ROW(IsInfinite, u"AValue: Single", 0, tkVariant, &IsInfiniteProc),
    ROW(Sign, u"AValue: Integer", 0, tkEnumeration, &SignProc),
    ROW(CompareValue, kCompare, 1, tkVariant, &CompareValueProc),
    ROW(SameValue, kCompare, 1, tkVariant, &SameValueProc),
    ROW(IsZero, u"A: Extended; Epsilon: Extended = 0", 1, tkVariant, &IsZeroProc),
    ROW(IfThen, u"AValue: Boolean; ATrue: Integer; AFalse: Integer = 0", 1, tkInteger, &IfThenProc),
    ROW(FMod, u"ANumerator: Single; ADenominator: Single", 0, tkVariant, &FModProc),
    ROW(RandomRange, u"AFrom: Integer; ATo: Integer", 0, tkInteger, &RandomRangeProc),
    ROW(InRange, kRange, 0, tkVariant, &InRangeProc),
    ROW(EnsureRange, kRange, 0, tkInteger, &EnsureRangeProc),
    REF(DivMod, u"Dividend: Cardinal; Divisor: Word; Result: Word; Remainder: Word", 0, tkNone, &DivModProc, 0b1100),
    ROW(RoundTo, u"AValue: Extended; ADigit: TRoundToEXRangeExtended", 0, tkVariant, &RoundToProc),
    ROW(SimpleRoundTo, u"AValue: Single; ADigit: TRoundToRange = -2", 1, tkVariant, &SimpleRoundToProc),
    ROW(DoubleDecliningBalance, kDepreciation, 0, tkVariant, &DoubleDecliningBalanceProc),
    ROW(FutureValue,
        u"Rate: Extended; NPeriods: Integer; Payment: Extended; PresentValue: Extended; PaymentTime: TPaymentTime", 0,
        tkVariant, &FutureValueProc),
    ROW(InterestPayment, kPeriodPart, 0, tkVariant, &InterestPaymentProc),
    ROW(InterestRate,
        u"NPeriods: Integer; Payment: Extended; PresentValue: Extended; FutureValue: Extended; PaymentTime: TPaymentTime",
        0, tkVariant, &InterestRateProc),
    ROW(NumberOfPeriods,
        u"Rate: Extended; Payment: Extended; PresentValue: Extended; FutureValue: Extended; PaymentTime: TPaymentTime", 0,
        tkVariant, &NumberOfPeriodsProc),
    ROW(Payment,
        u"Rate: Extended; NPeriods: Integer; PresentValue: Extended; FutureValue: Extended; PaymentTime: TPaymentTime",
        0, tkVariant, &PaymentProc),
    ROW(PeriodPayment, kPeriodPart, 0, tkVariant, &PeriodPaymentProc),
    ROW(PresentValue,
        u"Rate: Extended; NPeriods: Integer; Payment: Extended; FutureValue: Extended; PaymentTime: TPaymentTime", 0,
        tkVariant, &PresentValueProc),
    ROW(SLNDepreciation, u"Cost: Extended; Salvage: Extended; Life: Integer", 0, tkVariant, &SLNDepreciationProc),
    ROW(SYDDepreciation, kDepreciation, 0, tkVariant, &SYDDepreciationProc),
    ROW(GetFPURoundMode, u"", 0, tkEnumeration, &EmptyProc),
    ROW(GetSSERoundMode, u"", 0, tkEnumeration, &EmptyProc),
    ROW(GetRoundMode, u"", 0, tkEnumeration, &GetRoundModeProc),
    ROW(SetFPURoundMode, u"RoundMode: TFPURoundingMode", 0, tkEnumeration, &EmptyProc),
    ROW(SetSSERoundMode, u"RoundMode: TSSERoundingMode", 0, tkEnumeration, &EmptyProc),
    ROW(SetRoundMode, u"RoundMode: TRoundingMode", 0, tkEnumeration, &SetRoundModeProc),
    ROW(GetPrecisionMode, u"", 0, tkEnumeration, &EmptyProc),
    ROW(SetPrecisionMode, u"Precision: TFPUPrecisionMode", 0, tkEnumeration, &EmptyProc),
    ROW(GetFPUExceptionMask, u"", 0, tkInteger, &EmptyProc),
    ROW(GetSSEExceptionMask, u"", 0, tkInteger, &EmptyProc),
    ROW(GetExceptionMask, u"", 0, tkInteger, &GetExceptionMaskProc),
    ROW(SetFPUExceptionMask, u"Mask: TFPUExceptionMask", 0, tkInteger, &EmptyProc),
    ROW(SetSSEExceptionMask, u"Mask: TSSEExceptionMask", 0, tkInteger, &EmptyProc),
    ROW(SetExceptionMask, u"Mask: TArithmeticExceptionMask", 0, tkInteger, &SetExceptionMaskProc),
    ROW(ClearFPUExceptions, kRaisePending, 1, tkNone, &NothingProc),
    ROW(ClearSSEExceptions, kRaisePending, 1, tkNone, &NothingProc),
    ROW(ClearExceptions, u"RaisePending: Boolean = True; ExceptionFlags: TArithmeticExceptions = DefaultExceptionFlags", 2,
        tkNone, &ClearExceptionsProc),
    ROW(GetExceptions, u"", 0, tkInteger, &GetExceptionsProc),
    ROW(SetExceptions, u"Exceptions: TArithmeticExceptions", 0, tkInteger, &SetExceptionsProc),
    ROW(RaiseExceptions, u"ExceptionFlags: TArithmeticExceptions = DefaultExceptionFlags", 1, tkNone,
        &RaiseExceptionsProc),
};

#undef ROW
#undef REF

// Adding or removing a row stops the build until this number is changed too, which catches a row
// lost by accident.
static_assert(std::size(kRoutines) == 97);

// Value is a function pointer, so the table itself holds no Variant and each one is built only
// when Init asks for it. The lambdas in the table capture nothing, which is what lets them convert
// to this type.
struct TConstant {
    const char16_t *Name;
    Variant (*Value)();
};

// Reinterprets the 64 bits as a double without a numeric conversion. The NaN constant uses it to
// fix the exact pattern, sign bit included, which a library NaN wouldn't promise.
double Bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
constexpr double kInf = std::numeric_limits<double>::infinity();

// Some numbers here are tied to the handlers: ptStartOfPeriod must stay the 1 that PaymentTimeArg
// tests for, and DefaultExceptionFlags the 0 used for omitted flags. The Min values are the
// smallest positive normal numbers, not the most negative ones. Extended has the limits of a
// double, while the 80-bit limits lie outside a double's range and so appear as 0 and infinity.
const TConstant kConstants[] = {
    {u"ptEndOfPeriod", [] { return Variant(0); }},
    {u"ptStartOfPeriod", [] { return Variant(1); }},
    {u"rmNearest", [] { return Variant(0); }},
    {u"rmDown", [] { return Variant(1); }},
    {u"rmUp", [] { return Variant(2); }},
    {u"rmTruncate", [] { return Variant(3); }},
    {u"exInvalidOp", [] { return Variant(0); }},
    {u"exDenormalized", [] { return Variant(1); }},
    {u"exZeroDivide", [] { return Variant(2); }},
    {u"exOverflow", [] { return Variant(3); }},
    {u"exUnderflow", [] { return Variant(4); }},
    {u"exPrecision", [] { return Variant(5); }},
    {u"MinSingle", [] { return Variant(double(std::numeric_limits<float>::min())); }},
    {u"MinSingleDenormal", [] { return Variant(double(std::numeric_limits<float>::denorm_min())); }},
    {u"MaxSingle", [] { return Variant(double(std::numeric_limits<float>::max())); }},
    {u"MinDouble", [] { return Variant(std::numeric_limits<double>::min()); }},
    {u"MinDoubleDenormal", [] { return Variant(std::numeric_limits<double>::denorm_min()); }},
    {u"MaxDouble", [] { return Variant(std::numeric_limits<double>::max()); }},
    {u"MinExtended80", [] { return Variant(0.0); }},
    {u"MinExtended80Denormal", [] { return Variant(0.0); }},
    {u"MaxExtended80", [] { return Variant(kInf); }},
    {u"MinExtended", [] { return Variant(std::numeric_limits<double>::min()); }},
    {u"MinExtendedDenormal", [] { return Variant(std::numeric_limits<double>::denorm_min()); }},
    {u"MaxExtended", [] { return Variant(std::numeric_limits<double>::max()); }},
    {u"MinComp", [] { return Variant(-9223372036854775807LL); }},
    {u"MaxComp", [] { return Variant(9223372036854775807LL); }},
    {u"NaN", [] { return Variant(Bits(0xFFF8000000000000ULL)); }},
    {u"Infinity", [] { return Variant(kInf); }},
    {u"NegInfinity", [] { return Variant(-kInf); }},
    {u"NegativeValue", [] { return Variant(-1); }},
    {u"ZeroValue", [] { return Variant(0); }},
    {u"PositiveValue", [] { return Variant(1); }},
    {u"exAllArithmeticExceptions", [] { return Variant(kAllArithmeticExceptions); }},
    {u"DefaultExceptionFlags", [] { return Variant(0); }},
};

// The same guard as for the routines: the build fails when the number of constants changes without
// this line.
static_assert(std::size(kConstants) == 34);

// "uses Math" loads the library in any scripter of the process.
[[maybe_unused]] const bool kRegistered = [] {
    // Runs while the program's static objects are initialised, as a side effect of giving
    // kRegistered its value. The variable is not read afterwards and exists only to trigger the
    // call.
    RegisterScripterLibrary<TdiMathLibrary>(true);
    return true;
}();

} // namespace

// Fills the scripter this library instance belongs to: first the exception class, then the
// library's own class with its routines and constants.
void TdiMathLibrary::Init()
{
    FScripter->DefineClass(&TdiInvalidArgumentClass::staticMetaObject, QStringLiteral("EInvalidArgument"));
    TdiClass *own = FScripter->DefineClass(&TdiMathLibrary::staticMetaObject);
    // Every row is defined with this instance as its owner argument. The handlers in this table
    // ignore their first parameter and work from the machine alone.
    DefineMethodRows(*own, kRoutines, this);
    // Value() is called afresh on each Init, so every scripter gets newly built constants.
    for (const TConstant &c : kConstants)
        own->AddConstant(RowText(c.Name), c.Value());
}
