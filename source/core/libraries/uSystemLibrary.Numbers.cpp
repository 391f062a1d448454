// Number routines of the standard function library: conversions, Format, rounding, Random and
// the maths functions.

#include "uSystemLibrary.Routines.h"

#include "diConvert.h"
#include "diErrors.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SystemLibrary {

namespace {

// Number handlers that take their arguments from the machine by index, compute with the run-time
// library or the C++ maths functions, and pass the result back through ReturnOutputArg. Inc and
// Dec differ: they share Step, which writes the changed number back into argument 0 and returns
// nothing. The other helpers serve Format, whose array elements they convert, and Trunc, whose
// range they check.
double Float(M &m, int i) { return m.GetInputArgAsFloat(i); }

// One element of Format's argument array as the run-time library's formatting argument.
TFormatArg VariantToFormatArg(const Variant &v)
{
    // The C++ type returned here selects the kind of formatting argument. A kind not listed, such
    // as null or a nested array, ends in the run-time error.
    switch (v.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        return std::int32_t(v.RawInt64());
    case varInt64:
        return std::int64_t(v.RawInt64());
    case varSingle:
        return double(v.RawSingle());
    case varDouble: case varDate:
        return v.RawDouble();
    case varCurrency:
        // The raw integer is passed on as it is, so a currency amount is not rounded through
        // double.
        return TCurrency{v.RawInt64()};
    case varBoolean:
        return v.RawBool();
    case varUString: case varString: case varOleStr:
        return v.RawText();
    default:
        RaiseRuntimeError(QStringLiteral("Illegal argument to Format function"));
    }
}

void CheckTruncatable(double x)
{
    // The bound is 2^63, the first double above the Int64 range. The finite test is needed for
    // NaN, which would pass the comparison.
    if (!std::isfinite(x) || std::fabs(x) >= 9223372036854775808.0)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

void Step(M &m, int delta)
{
    // The sum is taken unsigned, where overflow wraps by definition: Inc of 2147483647 gives
    // -2147483648. A delta of -1 becomes 4294967295, so Dec of 0 wraps back to -1.
    const std::uint32_t x = std::uint32_t(VariantToInteger(m.GetInputArg(0)));
    m.SetInputArg(0, Variant(int(std::int32_t(x + std::uint32_t(delta)))));
}

} // namespace

void FloatToStr(M &m) { m.ReturnOutputArg(::FloatToStr(Float(m, 0))); }
void StrToFloat(M &m) { m.ReturnOutputArg(::StrToFloat(m.GetInputArgAsString(0))); }
void FormatFloat(M &m) { m.ReturnOutputArg(::FormatFloat(m.GetInputArgAsString(0), Float(m, 1))); }

void Format(M &m)
{
    const Variant array = m.GetInputArg(1).Deref();
    if (!array.IsArray() || array.ArrayDimCount() != 1)
        RaiseRuntimeError(QStringLiteral("Format function expects second argument as a variant vector"));
    std::vector<TFormatArg> args;
    // An empty array is allowed and gives an empty span.
    const std::int32_t count = array.ArrayElementCount();
    args.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        args.push_back(VariantToFormatArg(array.ArrayItem(i)));
    m.ReturnOutputArg(::Format(m.GetInputArgAsString(0), std::span<const TFormatArg>(args)));
}

void Round(M &m) { m.ReturnOutputArg(Variant(static_cast<long long>(RoundHalfEven(Float(m, 0))))); }

void Trunc(M &m)
{
    const double x = Float(m, 0);
    // Must come before the cast below, which is undefined for a double outside the Int64 range.
    CheckTruncatable(x);
    m.ReturnOutputArg(Variant(static_cast<long long>(std::trunc(x))));
}

void Random(M &m)
{
    const std::uint32_t r = QRandomGenerator::global()->generate();
    if (m.InputArgCount() == 0) {
        // Scales 32 random bits by 2^-32. The largest draw, 4294967295, still gives a value below
        // 1, since a double holds it exactly.
        m.ReturnOutputArg(double(r) * (1.0 / 4294967296.0));
        return;
    }
    // A range of 0 or below holds no value but 0; a negative one would otherwise be read as a
    // huge unsigned range and give numbers outside [0, ARange).
    const std::int32_t range = std::max(m.GetInputArgAsInteger(0), 0);
    // Takes the high half of the 64-bit product instead of a remainder: with range 10 and r
    // 2147483648, 21474836480 >> 32 is 5. The result stays below range, and range 0 gives 0.
    m.ReturnOutputArg(int(std::int32_t((std::uint64_t(r) * std::uint32_t(range)) >> 32)));
}

void Dec(M &m) { Step(m, -1); }
void Inc(M &m) { Step(m, 1); }
void Sin(M &m) { m.ReturnOutputArg(std::sin(Float(m, 0))); }
void Cos(M &m) { m.ReturnOutputArg(std::cos(Float(m, 0))); }
void Abs(M &m) { m.ReturnOutputArg(std::fabs(Float(m, 0))); }
void ArcTan(M &m) { m.ReturnOutputArg(std::atan(Float(m, 0))); }
void Exp(M &m) { m.ReturnOutputArg(std::exp(Float(m, 0))); }
// The fraction keeps the sign of x: -2.75 gives -0.75.
void Frac(M &m) { const double x = Float(m, 0); m.ReturnOutputArg(x - std::trunc(x)); }
void Int(M &m) { m.ReturnOutputArg(std::trunc(Float(m, 0))); }
void Ln(M &m) { m.ReturnOutputArg(std::log(Float(m, 0))); }
void Odd(M &m) { m.ReturnOutputArg((m.GetInputArgAsInteger(0) & 1) != 0); }
void Sqr(M &m) { const double x = Float(m, 0); m.ReturnOutputArg(x * x); }
void Sqrt(M &m) { m.ReturnOutputArg(std::sqrt(Float(m, 0))); }

} // namespace SystemLibrary
