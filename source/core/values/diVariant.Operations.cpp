// The platform variant operations: arithmetic, comparison and the general conversions.
//
// Every binary operation first sorts each operand into a class (TOperandClass) and then looks the
// pair up in one decision table; the handful of rules the table names are written out below it.

#include "diVariant.h"

#include "System.DateUtils.h"
#include "System.SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Computes with variants, compares them and converts them to numbers, Booleans and text. Adding,
// subtracting and multiplying try an integer shortcut first and fall back to Arith, which follows
// the rule for the pair. Integers and currency are carried in 128 bits and narrowed at the end, so
// a result too large is noticed before it can wrap; the other numbers go through NumberOf as
// doubles. Operands are dereferenced before they are classed, and the helpers rely on that.
// Failures leave as exceptions, and no state is kept between calls.
enum TOperandClass : std::uint8_t {
    ocEmpty,    // unassigned
    ocNull,
    ocBool,     // True is -1
    ocInt,      // the kinds that fit 32 bits signed: Smallint, Integer, ShortInt, Byte, Word
    ocInt64,    // LongWord and Int64
    ocUInt64,
    ocFloat,    // Single, Double
    ocCurrency,
    ocDate,
    ocText,
    ocInvalid,  // arrays, Dispatch, Unknown, Error, anything else
    ocCount
};

// LongWord is classed with Int64 because its upper half does not fit 32 signed bits; Arith relies
// on this when it decides whether a result may be a plain Integer. A kind not listed ends as
// ocInvalid, which the operations refuse.
TOperandClass ClassOf(const Variant &v)
{
    switch (v.VType()) {
    case varEmpty: return ocEmpty;
    case varNull: return ocNull;
    case varBoolean: return ocBool;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return ocInt;
    case varLongWord: case varInt64: return ocInt64;
    case varUInt64: return ocUInt64;
    case varSingle: case varDouble: return ocFloat;
    case varCurrency: return ocCurrency;
    case varDate: return ocDate;
    case varOleStr: case varString: case varUString: return ocText;
    default: return ocInvalid;
    }
}

// What an arithmetic operation (+ - *) does with a pair of operand classes.
enum TArithRule : std::uint8_t {
    arInvalid,  // "Invalid variant operation"
    arNull,     // the result is Null
    arConcat,   // + on text: concatenation (empty counts as '')
    arInteger,  // exact integer arithmetic, narrowest of Integer / Int64 / UInt64 / Double that holds it
    arFloat,    // double arithmetic
    arCurrency, // fixed-point arithmetic with four decimals
    arDate,     // double arithmetic, the result is a date (date - date is a double)
};

// Text next to a number is first read as a number (a double); the table below already shows
// the class the text turns into.
constexpr TArithRule kArith[ocCount][ocCount] = {
    //            Empty       Null    Bool        Int         Int64       UInt64      Float    Currency    Date    Text        Invalid
    /* Empty */  {arInteger,  arNull, arInteger,  arInteger,  arInteger,  arInteger,  arFloat, arCurrency, arDate, arConcat,   arInvalid},
    /* Null  */  {arNull,     arNull, arNull,     arNull,     arNull,     arNull,     arNull,  arNull,     arNull, arNull,     arInvalid},
    /* Bool  */  {arInteger,  arNull, arInteger,  arInteger,  arInteger,  arInteger,  arFloat, arCurrency, arDate, arFloat,    arInvalid},
    /* Int   */  {arInteger,  arNull, arInteger,  arInteger,  arInteger,  arInteger,  arFloat, arCurrency, arDate, arFloat,    arInvalid},
    /* Int64 */  {arInteger,  arNull, arInteger,  arInteger,  arInteger,  arInteger,  arFloat, arCurrency, arDate, arFloat,    arInvalid},
    /* UInt64*/  {arInteger,  arNull, arInteger,  arInteger,  arInteger,  arInteger,  arFloat, arCurrency, arDate, arFloat,    arInvalid},
    /* Float */  {arFloat,    arNull, arFloat,    arFloat,    arFloat,    arFloat,    arFloat, arFloat,    arDate, arFloat,    arInvalid},
    /* Curr  */  {arCurrency, arNull, arCurrency, arCurrency, arCurrency, arCurrency, arFloat, arCurrency, arDate, arFloat,    arInvalid},
    /* Date  */  {arDate,     arNull, arDate,     arDate,     arDate,     arDate,     arDate,  arDate,     arDate, arDate,     arInvalid},
    /* Text  */  {arConcat,   arNull, arFloat,    arFloat,    arFloat,    arFloat,    arFloat, arFloat,    arDate, arConcat,   arInvalid},
    /* Inval */  {arInvalid,  arInvalid, arInvalid, arInvalid, arInvalid, arInvalid, arInvalid, arInvalid, arInvalid, arInvalid, arInvalid},
};

enum TArithOp { aoAdd, aoSub, aoMul };

[[noreturn]] void InvalidOperation()
{
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void CastError(TVarType from, const char *to)
{
    RaiseVariantCastError(from, to);
}

[[noreturn]] void OverflowError(TVarType from, const char *to)
{
    RaiseVariantOverflow(from, to);
}

using i128 = __int128;

// Exact integer value of an integer-like operand (Empty 0, Boolean -1/0).
i128 IntegerOf(const Variant &v)
{
    switch (v.VType()) {
    // True counts as -1, so True + True is -2 and -True is 1.
    case varBoolean: return v.RawBool() ? -1 : 0;
    case varUInt64: return i128(v.RawUInt64());
    case varEmpty: return 0;
    // Callers test the class first, because a float or a text would also land in this branch.
    default: return v.RawInt64();
    }
}

// Numeric value as a double; text is read strictly.
double NumberOf(const Variant &v)
{
    // Null has no number and ends in the cast error, so callers that let Null through must deal
    // with it before they come here. An Int64 or UInt64 beyond 2^53 may lose its low digits in the
    // double; paths that need it exact use IntegerOf.
    switch (ClassOf(v)) {
    case ocEmpty: return 0.0;
    case ocBool: case ocInt: case ocInt64: case ocUInt64: return double(IntegerOf(v));
    case ocFloat: return v.VType() == varSingle ? double(v.RawSingle()) : v.RawDouble();
    // Currency is stored as a whole number of ten-thousandths: 12345 reads as 1.2345.
    case ocCurrency: return double(v.RawInt64()) / 10000.0;
    case ocDate: return v.RawDouble();
    case ocText: {
        double d = 0;
        if (!VariantTextToDouble(v.RawText(), d))
            CastError(v.VType(), "Double");
        return d;
    }
    default: CastError(v.VType(), "Double");
    }
}

// Currency value scaled by 10,000.
i128 ScaledOf(const Variant &v)
{
    // Brings both operands of a sum to the same scale: the integer 3 becomes 30000, ready to be
    // added to a currency of 1.5 held as 15000. Even the largest UInt64 times 10000 fits 128 bits.
    if (v.VType() == varCurrency)
        return v.RawInt64();
    return IntegerOf(v) * 10000;
}

// The range is tested on the wide value, before the cast to 64 bits could cut it; a result outside
// raises the overflow error.
Variant CurrencyFrom(i128 scaled)
{
    if (scaled > std::numeric_limits<std::int64_t>::max() || scaled < std::numeric_limits<std::int64_t>::min())
        OverflowError(varCurrency, "Currency");
    return Variant::CurrencyScaled(std::int64_t(scaled));
}

// The narrowest integer kind that holds the exact result; a double when none does.
Variant IntegerResult(i128 r, bool bothNarrow)
{
    // bothNarrow is false once an operand was LongWord, Int64 or UInt64, and then even a small
    // result stays Int64. With narrow operands 2147483647 + 1 becomes the Int64 2147483648. The
    // signed test comes before the unsigned one, so UInt64 is chosen just for results from 2^63 up
    // to 2^64 - 1; anything wider is rounded into a double.
    if (bothNarrow && r >= INT32_MIN && r <= INT32_MAX)
        return Variant(int(r));
    if (r >= std::numeric_limits<std::int64_t>::min() && r <= std::numeric_limits<std::int64_t>::max())
        return Variant(static_cast<long long>(r));
    if (r >= 0 && r <= i128(std::numeric_limits<std::uint64_t>::max()))
        return Variant(static_cast<unsigned long long>(r));
    return Variant(double(r));
}

i128 RoundScaled(i128 product)
{
    // product carries 8 decimals; back to 4, halves to even
    const i128 q = product / 10000, rem = product % 10000;
    // Division truncates toward zero, so the remainder decides whether to step away from zero. For
    // 0.0003 * 0.5 the product is 3 * 5000 = 15000: q is 1, the remainder 5000 is exactly half and
    // q is odd, so the result is 2, or 0.0002. For 0.0001 * 0.5 q is 0, already even, and stays.
    i128 r = q;
    const i128 absRem = rem < 0 ? -rem : rem;
    if (absRem > 5000 || (absRem == 5000 && (q & 1)))
        r += product < 0 ? -1 : 1;
    return r;
}

// Both operands are dereferenced once here and the rest works on those. Null gives Null for each
// operator unless the other operand is invalid, in which case the table raises.
Variant Arith(TArithOp op, const Variant &left, const Variant &right)
{
    const Variant &a = left.Deref();
    const Variant &b = right.Deref();
    const TOperandClass ca = ClassOf(a), cb = ClassOf(b);
    switch (kArith[ca][cb]) {
    case arInvalid:
        InvalidOperation();
    case arNull:
        return Variant::Null();
    case arConcat:
        // The table is shared by all three operators, so its concatenation rule also catches '5' -
        // '2', which gives the double 3. An Empty beside the text counts as 0 here, not as an
        // empty text.
        if (op != aoAdd) {
            // text - text or text * text: both read as numbers
            return Variant(op == aoSub ? NumberOf(a) - NumberOf(b) : NumberOf(a) * NumberOf(b));
        } else {
            const QString sa = ca == ocText ? a.RawText() : QString();
            const QString sb = cb == ocText ? b.RawText() : QString();
            // The lengths are added in 64 bits and checked before the joined text is allocated.
            CheckTextLength(std::int64_t(sa.size()) + sb.size());
            // The result stays an AnsiString when both sides are one; any other mix gives the
            // general text kind.
            if (a.VType() == varString && b.VType() == varString)
                return Variant::AnsiString(sa + sb);
            return Variant(sa + sb);
        }
    case arInteger: {
        const i128 x = IntegerOf(a), y = IntegerOf(b);
        const i128 r = op == aoAdd ? x + y : op == aoSub ? x - y : x * y;
        // Empty, Boolean and the small integer kinds count as narrow, so True + 1 is the Integer
        // 0.
        const bool narrow = (ca != ocInt64 && ca != ocUInt64) && (cb != ocInt64 && cb != ocUInt64);
        if (op == aoMul && (x > INT64_MAX || x < INT64_MIN || y > INT64_MAX || y < INT64_MIN))
            return Variant(double(x) * double(y)); // beyond what 128 bits hold exactly
        return IntegerResult(r, narrow);
    }
    case arCurrency: {
        const i128 x = ScaledOf(a), y = ScaledOf(b);
        if (op == aoAdd) return CurrencyFrom(x + y);
        if (op == aoSub) return CurrencyFrom(x - y);
        // Two scaled factors give eight decimals, so the product must be brought back to four: 2.5
        // * 1.5 is 25000 * 15000 = 375000000, rounded to 37500, which is 3.75.
        if (a.VType() == varCurrency && b.VType() == varCurrency)
            return CurrencyFrom(RoundScaled(x * y));
        // With one plain integer the product already has four decimals and needs no rounding: 2.5
        // * 3 is 25000 * 3 = 75000, which is 7.5.
        return CurrencyFrom(a.VType() == varCurrency ? x * IntegerOf(b) : IntegerOf(a) * y);
    }
    case arFloat: {
        const double x = NumberOf(a), y = NumberOf(b);
        return Variant(op == aoAdd ? x + y : op == aoSub ? x - y : x * y);
    }
    case arDate: {
        const double x = NumberOf(a), y = NumberOf(b);
        // A product with a date is no longer a date, nor is the distance between two dates below.
        // Other sums and differences stay dates, so a date plus 1 is the next day.
        if (op == aoMul)
            return Variant(x * y);
        if (op == aoSub && ca == ocDate && cb == ocDate)
            return Variant(x - y);
        return Variant::Date(op == aoAdd ? x + y : x - y);
    }
    }
    // Not reached for a rule of the table, since each case above returns or raises.
    InvalidOperation();
}

// The classes IntegerOf can read exactly. Null is left out; the comparison has settled it before
// it asks.
bool IsIntegerLike(TOperandClass c)
{
    return c == ocEmpty || c == ocBool || c == ocInt || c == ocInt64 || c == ocUInt64;
}

// Uses just the less-than operator and calls the rest equal, so a NaN would pass as equal;
// VarCompareValue filters NaN out before it calls this with doubles.
template <typename T>
TVariantRelationship Order(T x, T y)
{
    return x < y ? vrLessThan : (y < x ? vrGreaterThan : vrEqual);
}

// Blanks around the text and letter case do not matter. A number text counts as true unless it is
// exactly zero, without rounding: '0.3' is true and '0.0' false. On a false return value is left
// as it was, and the callers turn that into a cast error.
bool TextToBool(const QString &text, bool &value)
{
    const QString t = Trim(text);
    if (SameText(t, QStringLiteral("True"))) { value = true; return true; }
    if (SameText(t, QStringLiteral("False"))) { value = false; return true; }
    double d = 0;
    if (VariantTextToDouble(t, d)) { value = d != 0; return true; }
    return false;
}

} // namespace

// When the shortcut declines the pair, Arith handles it under the table's rules. VarSub and VarMul
// follow the same pattern.
Variant VarAdd(const Variant &a, const Variant &b)
{
    Variant r;
    if (VarAddIntegers(a.Deref(), b.Deref(), r))
        return r;
    return Arith(aoAdd, a, b);
}

Variant VarSub(const Variant &a, const Variant &b)
{
    Variant r;
    if (VarSubIntegers(a.Deref(), b.Deref(), r))
        return r;
    return Arith(aoSub, a, b);
}
Variant VarMul(const Variant &a, const Variant &b)
{
    Variant r;
    if (VarMulIntegers(a.Deref(), b.Deref(), r))
        return r;
    return Arith(aoMul, a, b);
}

// Works without the table because the quotient is a double for every accepted pair: 7 / 2 is 3.5,
// and a date or a currency loses its kind. Invalid operands are refused before Null is looked at,
// and Null is settled before the divisor, so Null / 0 is Null and not an error.
Variant VarRDiv(const Variant &left, const Variant &right)
{
    const Variant &a = left.Deref();
    const Variant &b = right.Deref();
    const TOperandClass ca = ClassOf(a), cb = ClassOf(b);
    if (ca == ocInvalid || cb == ocInvalid)
        InvalidOperation();
    if (ca == ocNull || cb == ocNull)
        return Variant::Null();
    const double x = NumberOf(a), y = NumberOf(b);
    // The test also catches negative zero. 0 / 0 and NaN / 0 raise the invalid operation, any
    // other number over zero the division by zero; an Empty divisor counts as zero too.
    if (y == 0.0) {
        if (x == 0.0 || std::isnan(x))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    return Variant(x / y);
}

Variant VarNeg(const Variant &value)
{
    const Variant &a = value.Deref();
    switch (ClassOf(a)) {
    case ocNull: return Variant::Null();
    case ocEmpty: case ocBool: case ocInt: case ocInt64: case ocUInt64:
        // Negating in 128 bits keeps the lowest values exact: the Integer -2147483648 becomes the
        // Int64 2147483648, and the lowest Int64 becomes a UInt64.
        return IntegerResult(-IntegerOf(a), ClassOf(a) != ocInt64 && ClassOf(a) != ocUInt64);
    case ocFloat: return Variant(-NumberOf(a));
    // Widened before the sign changes, so the lowest currency value reaches the range check and
    // raises instead of wrapping.
    case ocCurrency: return CurrencyFrom(-i128(a.RawInt64()));
    case ocDate: return Variant::Date(-a.RawDouble());
    case ocText: return Variant(-NumberOf(a));
    default: InvalidOperation();
    }
}

// The order of the tests decides the outcome: Null first, then text beside text, text beside a
// Boolean, exact integers, and doubles for what remains.
TVariantRelationship VarCompareValue(const Variant &left, const Variant &right)
{
    const Variant &a = left.Deref();
    const Variant &b = right.Deref();
    if (VarBothPlainIntegers(a, b))
        return Order(a.RawInt64(), b.RawInt64());
    TOperandClass ca = ClassOf(a), cb = ClassOf(b);
    if (ca == ocInvalid || cb == ocInvalid)
        InvalidOperation();
    // Null equals Null and sorts before any other valid value, Empty included.
    if (ca == ocNull || cb == ocNull)
        return ca == cb ? vrEqual : (ca == ocNull ? vrLessThan : vrGreaterThan);
    // Text next to text or empty compares as text, ordinally.
    if ((ca == ocText || ca == ocEmpty) && (cb == ocText || cb == ocEmpty) && (ca == ocText || cb == ocText)) {
        // No number is read here, so '10' sorts before '9'. Empty stands for an empty text and
        // equals one.
        const int c = CompareStr(ca == ocText ? a.RawText() : QString(), cb == ocText ? b.RawText() : QString());
        return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
    }
    // Text next to a Boolean is read as a Boolean; next to a number, as a number.
    if (ca == ocText && cb == ocBool) {
        bool v = false;
        if (!TextToBool(a.RawText(), v))
            CastError(a.VType(), "Boolean");
        // Both sides take the integer values of Booleans, -1 and 0, so True sorts before False.
        return Order<int>(v ? -1 : 0, b.RawBool() ? -1 : 0);
    }
    if (cb == ocText && ca == ocBool) {
        bool v = false;
        if (!TextToBool(b.RawText(), v))
            CastError(b.VType(), "Boolean");
        return Order<int>(a.RawBool() ? -1 : 0, v ? -1 : 0);
    }
    // Compared in 128 bits, so a negative Int64 is rightly below a large UInt64, and neighbours
    // such as 9007199254740992 and 9007199254740993, which share one double, stay distinct.
    if (IsIntegerLike(ca) && IsIntegerLike(cb))
        return Order(IntegerOf(a), IntegerOf(b));
    // Both carry the same scale, so the raw values order as the amounts do.
    if (ca == ocCurrency && cb == ocCurrency)
        return Order(a.RawInt64(), b.RawInt64());
    // A text beside a number must read as a number: comparing 'abc' with 1 raises the cast error
    // and does not come out as unequal.
    const double x = NumberOf(a), y = NumberOf(b);
    // NaN is neither less, greater nor equal, not even to itself.
    if (std::isnan(x) || std::isnan(y))
        return vrNotEqual;
    return Order(x, y);
}

// Passes on the comparison's exceptions, so an unreadable text or an array raises here rather than
// giving false.
bool VarEquals(const Variant &a, const Variant &b)
{
    return VarCompareValue(a, b) == vrEqual;
}

// Nothing is rounded: 0.3 is true. Empty is false, while Null falls to the last branch and raises.
bool VarToBool(const Variant &value)
{
    const Variant &v = value.Deref();
    switch (ClassOf(v)) {
    case ocEmpty: return false;
    case ocBool: return v.RawBool();
    case ocInt: case ocInt64: case ocUInt64: return IntegerOf(v) != 0;
    case ocFloat: case ocDate: return NumberOf(v) != 0.0;
    case ocCurrency: return v.RawInt64() != 0;
    case ocText: {
        bool b = false;
        if (!TextToBool(v.RawText(), b))
            CastError(v.VType(), "Boolean");
        return b;
    }
    default: CastError(v.VType(), "Boolean");
    }
}

// Empty converts to 0, but Null raises.
double VarToDouble(const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.IsNull())
        CastError(varNull, "Double");
    return NumberOf(v);
}

std::int64_t RoundHalfEven(double value)
{
    // The magnitude is tested first because casting a double outside the Int64 range is undefined.
    // The test is written negated, and infinities fail it as well.
    if (std::isnan(value) || !(std::fabs(value) < 9223372036854775808.0))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    return std::int64_t(std::nearbyint(value));
}

// Common core of the three integer conversions. It returns a value that may still be too wide, and
// each caller checks its own range; target serves the error text alone. Null falls to the last
// branch and raises.
static i128 ExactInteger(const Variant &value, const char *target)
{
    const Variant &v = value.Deref();
    switch (ClassOf(v)) {
    case ocEmpty: case ocBool: case ocInt: case ocInt64: case ocUInt64:
        return IntegerOf(v);
    case ocCurrency: {
        const i128 scaled = v.RawInt64();
        // Rounds half to even on the stored integer, without a double in between: 2.5 is 25000, q
        // is 2 and stays; 3.5 is 35000, q is 3 and becomes 4.
        i128 q = scaled / 10000;
        const i128 rem = scaled % 10000, absRem = rem < 0 ? -rem : rem;
        if (absRem > 5000 || (absRem == 5000 && (q & 1)))
            q += scaled < 0 ? -1 : 1;
        return q;
    }
    case ocFloat: case ocDate: {
        const double d = NumberOf(v);
        // The bound is 2^64, enough to make the cast below well defined; the caller then applies
        // the tighter range of its type.
        if (std::isnan(d) || !(std::fabs(d) < 1.8446744073709552e19))
            OverflowError(v.VType(), target);
        return i128(std::nearbyint(d));
    }
    case ocText: {
        qint64 i = 0;
        // The integer reading comes first because it is exact: '9007199254740993' would lose its
        // last digit as a double. Texts such as '2.5' or '1e3' fail it and take the second way,
        // giving 2 and 1000.
        if (TryStrToInt64(v.RawText(), i))
            return i;
        double d = 0;
        if (!VariantTextToDouble(v.RawText(), d))
            CastError(v.VType(), target);
        if (std::isnan(d) || !(std::fabs(d) < 1.8446744073709552e19))
            OverflowError(v.VType(), target);
        return i128(std::nearbyint(d));
    }
    default:
        CastError(v.VType(), target);
    }
}

std::int64_t VarToInt64(const Variant &value)
{
    const i128 r = ExactInteger(value, "Int64");
    // The error names the kind behind a reference, hence the second dereference.
    if (r < INT64_MIN || r > INT64_MAX)
        OverflowError(value.Deref().VType(), "Int64");
    return std::int64_t(r);
}

std::int32_t VarToInt32(const Variant &value)
{
    const i128 r = ExactInteger(value, "Integer");
    if (r < INT32_MIN || r > INT32_MAX)
        OverflowError(value.Deref().VType(), "Integer");
    return std::int32_t(r);
}

std::uint64_t VarToUInt64(const Variant &value)
{
    const i128 r = ExactInteger(value, "UInt64");
    // Tested after rounding, so -0.4 has become 0 and passes, while -1 raises.
    if (r < 0 || r > i128(std::numeric_limits<std::uint64_t>::max()))
        OverflowError(value.Deref().VType(), "UInt64");
    return std::uint64_t(r);
}

static QString CurrencyToText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // The sign is removed in unsigned arithmetic, since negating the lowest Int64 as a signed
    // value would overflow.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(scaled)
                                                  : static_cast<unsigned long long>(scaled);
    QString text = QString::number(magnitude / 10000);
    unsigned frac = unsigned(magnitude % 10000);
    if (frac) {
        // The padding to four digits keeps the place of the decimals: 10500 leaves a fraction of
        // 500, written "0500" and trimmed to "05", so the text is 1.05.
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    // The sign is put on last because a whole part of 0 cannot carry it: -5000 reads as -0.5.
    return negative ? QLatin1Char('-') + text : text;
}

// Dates as ISO text, the same on every machine: the date alone at midnight, the time alone
// on day 0, both otherwise.
static QString DateToText(double value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    const QString date = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    // A value of 0.5 gives "12:00:00". Exactly 0 is excluded and reads as a date. Milliseconds are
    // decoded but do not appear in the text.
    if (std::trunc(value) == 0.0 && value != 0.0)
        return time;
    if (h == 0 && mi == 0 && s == 0)
        return date;
    return date + QLatin1Char(' ') + time;
}

// Empty and Null both give an empty text, so the result cannot tell them apart. A Boolean reads as
// a word here, although it counts as -1 or 0 in arithmetic.
QString VarToStr(const Variant &value)
{
    const Variant &v = value.Deref();
    switch (v.VType()) {
    case varEmpty: case varNull: return QString();
    case varBoolean: return v.RawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varError:
        return QString::number(v.RawInt64());
    case varUInt64: return QString::number(v.RawUInt64());
    // Seven digits are about what a Single holds; more would show the noise of its conversion to
    // double, such as 0.100000001490116 for 0.1.
    case varSingle: return VariantFloatToText(double(v.RawSingle()), 7);
    case varDouble: return VariantFloatToText(v.RawDouble());
    case varCurrency: return CurrencyToText(v.RawInt64());
    case varDate: return DateToText(v.RawDouble());
    case varOleStr: case varString: case varUString: return v.RawText();
    default: CastError(v.VType(), "UnicodeString");
    }
}

QString VarTypeAsText(TVarType type)
{
    static const struct { TVarType Type; const char *Name; } kNames[] = {
        {varEmpty, "Empty"}, {varNull, "Null"}, {varSmallint, "Smallint"}, {varInteger, "Integer"},
        {varSingle, "Single"}, {varDouble, "Double"}, {varCurrency, "Currency"}, {varDate, "Date"},
        {varOleStr, "OleStr"}, {varDispatch, "Dispatch"}, {varError, "Error"}, {varBoolean, "Boolean"},
        {varVariant, "Variant"}, {varUnknown, "Unknown"}, {varShortInt, "ShortInt"}, {varByte, "Byte"},
        {varWord, "Word"}, {varLongWord, "Cardinal"}, {varInt64, "Int64"}, {varUInt64, "UInt64"},
        {varString, "String"}, {varUString, "UnicodeString"},
    };
    // The hexadecimal form is the fallback for a kind without a name in the list.
    QString name = QStringLiteral("$%1").arg(type & varTypeMask, 4, 16, QLatin1Char('0')).toUpper();
    for (const auto &n : kNames) {
        if (n.Type == (type & varTypeMask)) {
            name = QLatin1String(n.Name);
            break;
        }
    }
    if (type & varArray)
        name = QStringLiteral("Array ") + name;
    // Added after the array prefix, so a type with both flags reads "ByRef Array Double".
    if (type & varByRef)
        name = QStringLiteral("ByRef ") + name;
    return name;
}

QString VariantFloatToText(double value, int precision)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0.0)
        return QStringLiteral("0");
    // Significant digits and decimal exponent, as the C library rounds them.
    char buf[64];
    // The format writes one digit before the point, hence precision - 1 after it. Rounding happens
    // here, so the exponent read below already includes a carry: 9.9999999 at seven digits becomes
    // 1.000000e+01 and ends as "10".
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    QString digits;
    bool negative = false;
    int exponent = 0;
    const char *p = buf;
    if (*p == '-') { negative = true; ++p; }
    // Gathering nothing but digits drops the decimal separator, whichever one the C locale uses.
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    }
    if (*p == 'e')
        exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString text;
    // At seven digits 10000000 has exponent 7 and reads "1E7", while 0.00001, with exponent -5, is
    // still written out and 0.000001 becomes "1E-6".
    if (exponent >= precision || exponent < -5) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += QLatin1Char('.') + digits.mid(1);
        text += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        text = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        // All digits lie before the point: 1200 was trimmed to "12" with exponent 3, so two zeros
        // are put back.
        text = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        text = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + text : text;
}

void RaiseVariantCastError(TVarType from, const char *to)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), QLatin1String(to)));
}

// A class of its own lets a handler tell a value that is too large from one that cannot be
// converted at all.
void RaiseVariantOverflow(TVarType from, const char *to)
{
    throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), QLatin1String(to)));
}

// Checks the whole text against a fixed form before converting it: a sign, digits with an optional
// point, an optional exponent, nothing after. Blanks at the ends are dropped; '', '12abc' and
// '1,5' return false. The point is the decimal separator on every machine.
bool VariantTextToDouble(const QString &text, double &value)
{
    const QString t = Trim(text);
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    const qsizetype n = t.size();
    QByteArray ascii;
    ascii.reserve(n);
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        ascii += char(t[i++].unicode());
    int mantissaDigits = 0;
    // isDigit also accepts the digits of other scripts, so the second test limits it to ASCII.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ascii += char(t[i++].unicode()); ++mantissaDigits; }
    if (i < n && t[i] == QLatin1Char('.')) {
        ascii += '.';
        ++i;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') { ascii += char(t[i++].unicode()); ++mantissaDigits; }
    }
    // '.5' passes, but a lone sign or point has no digit and is refused.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii += char(t[i++].unicode());
        int expDigits = 0;
        while (i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9') { ascii += char(t[i++].unicode()); ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // from_chars ignores the C locale, which Qt sets from the environment.
    const char *first = ascii.constData();
    // from_chars takes a leading minus but no plus.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, ascii.constData() + ascii.size(), value);
    // from_chars leaves value untouched when the number does not fit, so it is set here: '1e400'
    // gives infinity and '1e-400' zero. Both count as read, and an integer conversion later
    // refuses the infinity as an overflow.
    if (ec == std::errc::result_out_of_range) {
        const bool tiny = ascii.contains("e-");
        value = first[0] == '-' ? (tiny ? -0.0 : -HUGE_VAL) : (tiny ? 0.0 : HUGE_VAL);
        return true;
    }
    return ec == std::errc() && end == ascii.constData() + ascii.size();
}
