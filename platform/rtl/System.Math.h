#pragma once
// The run-time library's mathematics beyond what <cmath> offers as it stands: angle units,
// reciprocal and inverse hyperbolic functions, powers, rounding to a decimal digit,
// comparisons with tolerance, random numbers, time-value-of-money functions and the
// floating-point control state.
//
// Domain errors of the plain functions do not raise: they yield NaN or an infinity as the
// processor produces them. The money functions raise EInvalidArgument carrying the routine's
// name for arguments outside their domain.

#include "System.SysUtils.h"

#include <cstdint>

VD_DECLARE_EXCEPTION(EInvalidArgument, EMathError)

namespace SystemMath {

// --- Angles and trigonometry ---------------------------------------------------------------
double RadToDeg(double radians);
double RadToGrad(double radians);
double RadToCycle(double radians);
double DegToRad(double degrees);
double GradToRad(double grads);
double CycleToRad(double cycles);
// Into 0 <= r < 360 (the factor 1/360 taken at single precision, as the library always did).
double DegNormalize(double degrees);

double ArcCot(double x);
double ArcSec(double x);
double ArcCsc(double x);
double ArcCotH(double x);
double ArcSecH(double x);
double ArcCscH(double x);

// --- Powers and rounding ------------------------------------------------------------------
double IntPower(double base, std::int32_t exponent);
double Power(double base, double exponent);
// x = mantissa * 2^exponent with 0.5 <= |mantissa| < 1; zero, infinities and NaN give x and 0.
void Frexp(double x, double &mantissa, std::int32_t &exponent);
// Raises EArgumentOutOfRangeException when digit is outside -20..20.
double RoundTo(double value, std::int32_t digit);
double SimpleRoundTo(double value, std::int32_t digit = -2);
// The smallest integer not below x, the largest not above; EInvalidOp when out of 32-bit range.
std::int32_t Ceil(double x);
std::int32_t Floor(double x);
double FMod(double numerator, double denominator);

// --- Comparisons --------------------------------------------------------------------------
// An epsilon of 0 means the default tolerance.
bool SameValue(double a, double b, double epsilon = 0);
int CompareValue(double a, double b, double epsilon = 0);
bool IsZero(double a, double epsilon = 0);

// --- Random numbers (the process-wide generator) -------------------------------------------
std::int32_t RandomRange(std::int32_t from, std::int32_t to);
double RandG(double mean, double stdDev);

// --- Time value of money ------------------------------------------------------------------
enum TPaymentTime : int { ptEndOfPeriod = 0, ptStartOfPeriod = 1 };

double FutureValue(double rate, std::int32_t nPeriods, double payment, double presentValue, TPaymentTime time);
double PresentValue(double rate, std::int32_t nPeriods, double payment, double futureValue, TPaymentTime time);
double Payment(double rate, std::int32_t nPeriods, double presentValue, double futureValue, TPaymentTime time);
double NumberOfPeriods(double rate, double payment, double presentValue, double futureValue, TPaymentTime time);
double InterestRate(std::int32_t nPeriods, double payment, double presentValue, double futureValue,
                    TPaymentTime time);
double InterestPayment(double rate, std::int32_t period, std::int32_t nPeriods, double presentValue,
                       double futureValue, TPaymentTime time);
double PeriodPayment(double rate, std::int32_t period, std::int32_t nPeriods, double presentValue,
                     double futureValue, TPaymentTime time);
double SLNDepreciation(double cost, double salvage, std::int32_t life);
double SYDDepreciation(double cost, double salvage, std::int32_t life, std::int32_t period);
double DoubleDecliningBalance(double cost, double salvage, std::int32_t life, std::int32_t period);

// --- Floating-point control ---------------------------------------------------------------
// Kinds as bits: 0 invalid operation, 1 denormalized operand, 2 zero divide, 3 overflow,
// 4 underflow, 5 precision. Rounding modes: 0 nearest, 1 down, 2 up, 3 truncate.
//
// The exception mask is kept per thread in software and never reaches the processor: the
// hardware traps stay masked whatever a script sets, so a floating-point fault can never kill
// the process (the machine checks float division itself). The rounding mode and the raised
// flags are the processor's own. The denormal flag has no portable hardware form: it reads 0.
constexpr int kAllArithmeticExceptions = 63;

int GetRoundMode();
int SetRoundMode(int mode); // the previous mode
int GetExceptionMask();
int SetExceptionMask(int mask); // the previous mask
int GetExceptions();
int SetExceptions(int flags); // the previous flags
// Raises the pending flags among flags as the matching math error (clearing them first).
void RaiseExceptions(int flags);
// Clears flags, after raising the pending ones among them when raisePending holds.
void ClearExceptions(bool raisePending, int flags);

} // namespace SystemMath
