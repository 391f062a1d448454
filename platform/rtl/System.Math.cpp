// The run-time library's mathematics: angles, powers, rounding, tolerant comparisons and random
// numbers. The money functions live in System.Math.Finance.cpp, the floating-point control in
// System.Math.Control.cpp.

#include "System.Math.h"

#include <QRandomGenerator>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

namespace SystemMath {

namespace {

// Plain double-precision functions that keep no state of their own. The inverse functions test for
// their poles with IsZero and SameValue, so a value within tolerance of a pole gets the limit
// instead of a huge quotient. Powers and decimal rounding both rest on IntPower, and Ceil and
// Floor share one checked conversion. Only the random functions draw on state outside, Qt's global
// generator.
constexpr double kPi = std::numbers::pi;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Restores the rounding mode it found when it goes.
class TRoundingScope {
public:
    explicit TRoundingScope(int mode) : m_saved(std::fegetround()) { std::fesetround(mode); }
    ~TRoundingScope() { std::fesetround(m_saved); }
    TRoundingScope(const TRoundingScope &) = delete;
    TRoundingScope &operator=(const TRoundingScope &) = delete;

private:
    int m_saved;
};

[[noreturn]] void RaiseInvalidOp()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

std::int32_t CheckedInt32(double x)
{
    // Written as a negated range test so that NaN, which fails both comparisons, raises too;
    // converting such a value to a 32-bit integer would be undefined.
    if (!(x >= -2147483648.0 && x <= 2147483647.0))
        RaiseInvalidOp();
    return std::int32_t(x);
}

} // namespace

double RadToDeg(double radians) { return radians * (180.0 / kPi); }
double RadToGrad(double radians) { return radians * (200.0 / kPi); }
double RadToCycle(double radians) { return radians / (2 * kPi); }
double DegToRad(double degrees) { return degrees * (kPi / 180.0); }
double GradToRad(double grads) { return grads * (kPi / 200.0); }
double CycleToRad(double cycles) { return cycles * (2 * kPi); }

double DegNormalize(double degrees)
{
    constexpr double kInverse360 = double(1.0f / 360.0f);
    // The single-precision factor lies slightly above 1/360, so an angle just under 360 can count
    // as a whole turn and leave a small negative r. The correction below mends that as well as
    // negative input: -90 gives zero turns, then 270.
    double r = degrees - 360.0 * std::trunc(degrees * kInverse360);
    if (r < 0)
        r += 360.0;
    return r;
}

// Negative x gives a negative angle: -1 yields -pi/4, not 3pi/4.
double ArcCot(double x) { return IsZero(x) ? kPi / 2 : std::atan(1 / x); }
double ArcSec(double x) { return IsZero(x) ? kInfinity : std::acos(1 / x); }
double ArcCsc(double x) { return IsZero(x) ? kInfinity : std::asin(1 / x); }

double ArcCotH(double x)
{
    if (SameValue(x, 1))
        return kInfinity;
    if (SameValue(x, -1))
        return -kInfinity;
    return 0.5 * std::log((x + 1) / (x - 1));
}

double ArcSecH(double x)
{
    if (IsZero(x))
        return kInfinity;
    // Catches x a hair above 1, where the square root below would be NaN.
    if (SameValue(x, 1))
        return 0;
    return std::log((std::sqrt(1 - x * x) + 1) / x);
}

double ArcCscH(double x) { return IsZero(x) ? kInfinity : std::asinh(1 / x); }

double IntPower(double base, std::int32_t exponent)
{
    // The magnitude in 64 bits: -2^31 has no 32-bit opposite.
    std::int64_t n = exponent < 0 ? -std::int64_t(exponent) : exponent;
    double result = 1;
    double factor = base;
    // Square and multiply: for exponent 5 (binary 101) the factor runs base, base^2, base^4, and
    // the result takes the first and third. Exponent 0 skips the loop and gives 1.
    while (n > 0) {
        if (n & 1)
            result *= factor;
        factor *= factor;
        n >>= 1;
    }
    return exponent < 0 ? 1 / result : result;
}

double Power(double base, double exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    // Must precede the negative-base test: whole exponents keep the sign, so -2 to the 3rd is -8.
    // The bound keeps the cast in range.
    if (std::trunc(exponent) == exponent && std::abs(exponent) <= 2147483647.0)
        return IntPower(base, std::int32_t(exponent));
    if (base < 0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::exp(exponent * std::log(base));
}

void Frexp(double x, double &mantissa, std::int32_t &exponent)
{
    // std::frexp leaves the exponent unspecified for infinities and NaN.
    if (x == 0 || !std::isfinite(x)) {
        mantissa = x;
        exponent = 0;
        return;
    }
    int e = 0;
    mantissa = std::frexp(x, &e);
    exponent = e;
}

double RoundTo(double value, std::int32_t digit)
{
    if (digit < -20 || digit > 20)
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    const double scaled = value * IntPower(10, -digit);
    if (!(std::abs(scaled) < 4503599627370496.0)) // 2^52: already integral (or not finite)
        return scaled * IntPower(10, digit);
    // Ties go to even whatever rounding mode is in force: 2.5 at digit 0 gives 2, where
    // SimpleRoundTo gives 3.
    TRoundingScope nearest(FE_TONEAREST);
    return std::nearbyint(scaled) * IntPower(10, digit);
}

double SimpleRoundTo(double value, std::int32_t digit)
{
    const double factor = IntPower(10, digit);
    if (value >= 0)
        return std::trunc(value / factor + 0.5) * factor;
    return std::trunc(value / factor - 0.5) * factor;
}

std::int32_t Ceil(double x) { return CheckedInt32(std::ceil(x)); }
std::int32_t Floor(double x) { return CheckedInt32(std::floor(x)); }

double FMod(double numerator, double denominator)
{
    // The result takes the numerator's sign: -7 and 3 give -7 + 6 = -1.
    return numerator - denominator * std::trunc(numerator / denominator);
}

bool SameValue(double a, double b, double epsilon)
{
    constexpr double kResolution = 1e-12;
    // Relative to the smaller magnitude, but never below 1e-12: near 1000000 the tolerance is
    // about 0.000001.
    if (epsilon == 0)
        epsilon = std::max(std::min(std::abs(a), std::abs(b)) * kResolution, kResolution);
    return a > b ? a - b <= epsilon : b - a <= epsilon;
}

int CompareValue(double a, double b, double epsilon)
{
    if (SameValue(a, b, epsilon))
        return 0;
    // A NaN on either side ends up here as 1.
    return a < b ? -1 : 1;
}

bool IsZero(double a, double epsilon)
{
    if (epsilon == 0)
        epsilon = 1e-12;
    return std::abs(a) <= epsilon;
}

std::int32_t RandomRange(std::int32_t from, std::int32_t to)
{
    const std::int64_t low = std::min(from, to);
    const std::int64_t high = std::max(from, to);
    if (low == high)
        return std::int32_t(low);
    // The upper bound is excluded: 5 and 2 give 2 to 4. The span can reach 2^32 - 1, hence 64
    // bits.
    return std::int32_t(low + std::int64_t(QRandomGenerator::global()->bounded(quint64(high - low))));
}

double RandG(double mean, double stdDev)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    double u = 0;
    double s = 0;
    do {
        u = 2 * random.generateDouble() - 1;
        const double v = 2 * random.generateDouble() - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    return mean + stdDev * u * std::sqrt(-2 * std::log(s) / s);
}

} // namespace SystemMath
