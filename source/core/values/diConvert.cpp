// The engine's conversions of script values into host values.

#include "diConvert.h"
#include "diConvertStrict.h"

#include "diErrors.h"
#include "System.Object.h"
#include "System.SysUtils.h"

#include <QMetaEnum>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The rows of the engine's conversion table. 64-bit integers and ShortInt count as integers
// here, so that the script literal 65 (a 64-bit constant) gives 'A' and not #0.
enum TFamily { fInteger, fFloat, fText, fBoolean, fZero, fOther };

// Callers pass the type of a dereferenced value. A by-reference type is not listed and would land
// in fOther, on the general conversion.
TFamily FamilyOf(TVarType t)
{
    switch (t) {
    case varSmallint: case varInteger: case varError: case varByte: case varWord: case varLongWord:
    case varShortInt: case varInt64: case varUInt64:
        return fInteger;
    // A date takes the float path, so it converts by the number it is stored as.
    case varSingle: case varDouble: case varCurrency: case varDate:
        return fFloat;
    case varOleStr: case varString: case varUString:
        return fText;
    case varBoolean:
        return fBoolean;
    // Null belongs here but Empty does not: Empty falls to fOther, and the host readers must test
    // for it themselves.
    case varDispatch: case varUnknown: case varNull:
        return fZero;
    default:
        return fOther; // empty, arrays: the general conversion
    }
}

// Only for the fFloat family: the default branch reads the raw double, which holds for varDouble
// and varDate alone.
double FloatOf(const Variant &v)
{
    switch (v.VType()) {
    case varSingle: return double(v.RawSingle());
    // Currency is held as an integer scaled by 10000, so a raw 125000 is 12.5.
    case varCurrency: return double(v.RawInt64()) / 10000.0;
    default: return v.RawDouble();
    }
}

// Integers convert directly, never through a double.
__int128 IntegerOf(const Variant &v)
{
    // A 128-bit result holds the whole signed and the whole unsigned 64-bit range, so callers can
    // compare it with any bound before narrowing and nothing wraps on the way.
    return v.VType() == varUInt64 ? __int128(v.RawUInt64()) : __int128(v.RawInt64());
}

[[noreturn]] void Overflow(TVarType from, const char *to)
{
    RaiseVariantOverflow(from, to);
}

// A text read as a number: blanks around it are allowed and the first comma reads as the decimal
// point.
bool ReadNumberText(const QString &raw, double &d)
{
    // Only the first comma is replaced: '1,5' reads as 1.5, while in '1,2,3' the second comma
    // stays and is left to the parser. The text is copied only when there is a comma to change.
    if (const qsizetype comma = raw.indexOf(QLatin1Char(',')); comma >= 0) {
        QString text = raw;
        text[comma] = QLatin1Char('.');
        return VariantTextToDouble(text, d);
    }
    return VariantTextToDouble(raw, d);
}

// The numeric family reads text leniently: a text that is no number as a whole gives the value
// of its longest decimal prefix, 0 when there is none ('  42xyz' is 42, '' is 0, '$10' is 0),
// for integers and floats alike.
double NumberOfText(const Variant &v, const char *)
{
    // Two steps: the text as a whole first, then its longest prefix through TextToFloat. The
    // second step cannot fail, so neither does this function.
    double d = 0;
    if (!ReadNumberText(v.RawText(), d))
        d = TextToFloat(v.RawText());
    return d;
}

// Where a whole number is required: anything else, the empty text too, raises the conversion
// error naming the wanted type.
double StrictNumberOfText(const Variant &v, const char *to)
{
    double d = 0;
    if (!ReadNumberText(v.RawText(), d))
        RaiseVariantCastError(v.VType(), to);
    return d;
}

// A whole decimal number, blanks around it allowed, read exactly: the integer a number text
// spells keeps its last digits beyond a double's 53 bits. False for anything else (a fraction,
// an exponent, hexadecimal, a number beyond 64 bits): those read as the family reads every text.
bool ExactDecimal(const QString &text, qint64 &value)
{
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = c + text.size();
    while (c < end && *c <= u' ')
        ++c;
    // Both loops count each code unit up to the space as blank, so tabs and line breaks around the
    // number are dropped too.
    while (end > c && end[-1] <= u' ')
        --end;
    const bool negative = c < end && *c == u'-';
    if (c < end && (*c == u'-' || *c == u'+'))
        ++c;
    // Nothing left after blanks and sign: an empty text or a lone '-' is no number.
    if (c == end)
        return false;
    // The magnitude is gathered unsigned, and the negative side reaches one further:
    // 9223372036854775807 above zero, 9223372036854775808 below it.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 n = 0;
    for (; c < end; ++c) {
        if (*c < u'0' || *c > u'9')
            return false;
        const unsigned digit = unsigned(*c - u'0');
        // Tested before the multiplication, so n * 10 + digit never passes the limit. With n =
        // 922337203685477580 and a positive number, the digit 7 is accepted, while 8 gives (limit
        // - 8) / 10 = 922337203685477579, less than n, and is refused.
        if (n > (limit - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    // The negation is done in unsigned arithmetic, so the magnitude 2^63 becomes the lowest Int64
    // without a signed overflow.
    value = negative ? qint64(0 - n) : qint64(n);
    return true;
}

// The engine's rounding of floats and text, as a 64-bit integer; a whole decimal text is read
// exactly, so that large integers keep their last digits.
std::int64_t RoundedOf(const Variant &v, TFamily family, const char *to)
{
    // Only the float and text families may come in here: whatever is not text is read with
    // FloatOf.
    if (family != fText)
        return RoundHalfEven(FloatOf(v));
    qint64 exact = 0;
    // This has to come before the double: '9007199254740993' is 2^53 + 1 and would come back from
    // a double as 9007199254740992.
    if (ExactDecimal(v.RawText(), exact))
        return exact;
    const double d = NumberOfText(v, to);
    // The bound is 2^63. Written as a negated comparison, the test also catches infinity. It must
    // come before the rounding, whose result has to fit 64 bits.
    if (std::isnan(d) || !(std::fabs(d) < 9223372036854775808.0))
        Overflow(v.VType(), to);
    return RoundHalfEven(d);
}

// A rounded value that must fit 32 bits signed.
std::int32_t Int32Of(const Variant &v, TFamily family)
{
    if (family == fFloat) {
        const double d = FloatOf(v);
        // Tested on the unrounded value: 2147483647.4 passes and rounds to 2147483647, while
        // 2147483647.5 would round half to even to 2147483648 and is refused here.
        if (std::isnan(d) || !(d > -2147483648.5 && d < 2147483647.5))
            Overflow(v.VType(), "Integer");
    }
    const std::int64_t i = RoundedOf(v, family, "Integer");
    // Needed for text, which RoundedOf checks against 64 bits only: '3000000000' gets this far and
    // raises here.
    if (i < INT32_MIN || i > INT32_MAX)
        Overflow(v.VType(), "Integer");
    return std::int32_t(i);
}

// Resolves a reference before the kind is looked at, so that FamilyOf sees the type of the value
// referred to and not the reference itself.
const Variant &Value(const Variant &v)
{
    return v.Deref();
}

QString EnumTypeName(const QMetaEnum &e)
{
    // For a flag type Qt's enumName gives the name of the element enumeration and name that of the
    // flags type. The first is preferred, as it is the name that qualifies an element.
    return QString::fromLatin1(e.enumName() ? e.enumName() : e.name());
}

// Ordinal of an element name, -1 when the enumeration has no such element.
int LookupEnumName(const QString &text, const QMetaEnum &e)
{
    QString name = Trim(text);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // The part before the first dot must name this very enumeration. A qualifier of another
        // type fails even when the element name after it exists here.
        if (!SameText(name.left(dot), EnumTypeName(e)))
            return -1;
        name = name.mid(dot + 1);
    }
    // The keys are compared in order of declaration without regard to case, so the first match
    // decides. Callers take any negative result as 'not found'.
    for (int i = 0; i < e.keyCount(); ++i) {
        if (SameText(name, QString::fromLatin1(e.key(i))))
            return e.value(i);
    }
    return -1;
}

} // namespace

std::int32_t VariantHighBound(const Variant &v)
{
    return Value(v).ArrayHighBound(1);
}

std::int32_t VariantLowBound(const Variant &v)
{
    return Value(v).ArrayLowBound(1);
}

std::int32_t VariantLength(const Variant &v)
{
    const Variant &value = Value(v);
    // The bounds are inclusive, hence the 1: bounds 0 and 4 give 5 elements, and bounds 0 and -1
    // give 0.
    if (value.IsArray())
        return value.ArrayHighBound(1) - value.ArrayLowBound(1) + 1;
    // Any other kind is measured by its text form in UTF-16 units: the number 123 has length 3,
    // and Null has length 0.
    return std::int32_t(VariantToText(value).size());
}

QString VariantToText(const Variant &v)
{
    const Variant &value = Value(v);
    if (value.IsNull())
        return QString();
    return VarToStr(value);
}

std::int32_t VariantToInteger(const Variant &v)
{
    // A shortcut taken before dereferencing. A varInteger holds 32 bits, so narrowing needs no
    // range check. A by-reference value has another type and goes the long way.
    if (v.VType() == varInteger) [[likely]] // the kind of most indexes and counts
        return std::int32_t(v.RawInt64());
    const Variant &value = Value(v);
    switch (const TFamily f = FamilyOf(value.VType())) {
    case fInteger: {
        // Checked at full width, because this family includes 64-bit and unsigned kinds that an
        // int32 cannot hold.
        const __int128 i = IntegerOf(value);
        if (i < INT32_MIN || i > INT32_MAX)
            Overflow(value.VType(), "Integer");
        return std::int32_t(i);
    }
    case fFloat: case fText:
        return Int32Of(value, f);
    case fBoolean: return value.RawBool() ? 1 : 0;
    case fZero: return 0;
    // Reached by Empty and arrays, for which the rules of the general variant conversion apply.
    default: return VarToInt32(value);
    }
}

std::int64_t VariantToInt64Rounded(const Variant &v)
{
    // Both kinds fit Int64 as they are, so neither dereferencing nor a range check is needed.
    if (v.VType() == varInt64 || v.VType() == varInteger) [[likely]]
        return v.RawInt64();
    const Variant &value = Value(v);
    switch (const TFamily f = FamilyOf(value.VType())) {
    case fInteger: {
        const __int128 i = IntegerOf(value);
        // Only the upper bound can be crossed: the signed kinds fit by nature, and a varUInt64
        // from 2^63 up is the one case that fails.
        if (i > std::numeric_limits<std::int64_t>::max())
            Overflow(value.VType(), "Int64");
        return std::int64_t(i);
    }
    case fFloat: case fText: return RoundedOf(value, f, "Int64");
    case fBoolean: return value.RawBool() ? 1 : 0;
    case fZero: return 0;
    default: return VarToInt64(value);
    }
}

std::uint64_t VariantToUInt64(const Variant &v)
{
    const Variant &value = Value(v);
    switch (const TFamily f = FamilyOf(value.VType())) {
    case fInteger: {
        const __int128 i = IntegerOf(value);
        if (i < 0)
            Overflow(value.VType(), "UInt64");
        return std::uint64_t(i);
    }
    case fFloat: case fText: {
        if (f == fText) {
            // Text goes through three readers, from exact to approximate: a decimal that fits
            // Int64, a decimal that fits UInt64, and then the lenient double. A negative whole
            // number is settled here and never reaches the later ones.
            if (qint64 exact = 0; ExactDecimal(value.RawText(), exact)) {
                if (exact < 0)
                    Overflow(value.VType(), "UInt64");
                return std::uint64_t(exact);
            }
            bool whole = false; // beyond Int64: still exact, not through a double
            const qulonglong big = Trim(value.RawText()).toULongLong(&whole, 10);
            if (whole)
                return big;
        }
        // Text gets here only when it is not a plain whole number in range, such as '1.5' or
        // '12abc'.
        const double d = f == fText ? NumberOfText(value, "UInt64") : FloatOf(value);
        if (std::isnan(d) || d <= -1.0 || !(d < 18446744073709551616.0))
            Overflow(value.VType(), "UInt64");
        return std::uint64_t(std::nearbyint(d));
    }
    case fBoolean: return value.RawBool() ? 1 : 0;
    case fZero: return 0;
    default: return VarToUInt64(value);
    }
}

double VariantToFloat(const Variant &v)
{
    const Variant &value = Value(v);
    switch (FamilyOf(value.VType())) {
    // The double is the nearest one, so integers beyond 2^53 may lose their last digits.
    case fInteger: return double(IntegerOf(value));
    case fFloat: return FloatOf(value);
    case fText: return NumberOfText(value, "Double");
    case fBoolean: return value.RawBool() ? 1.0 : 0.0;
    case fZero: return 0.0;
    default: return VarToDouble(value);
    }
}

std::int64_t VariantToInt64RoundedStrict(const Variant &v)
{
    const Variant &value = Value(v);
    if (FamilyOf(value.VType()) == fText) {
        // The exact reading comes first, so that a large whole number does not lose digits in a
        // double. Only text that is no 64-bit integer goes on to the floating-point reader.
        if (qint64 exact = 0; TryStrToInt64(value.RawText(), exact))
            return exact;
        const double d = StrictNumberOfText(value, "Int64");
        if (std::isnan(d) || !(std::fabs(d) < 9223372036854775808.0))
            Overflow(value.VType(), "Int64");
        return RoundHalfEven(d);
    }
    // Strictness concerns text alone; the other kinds follow the same rules as in the lenient
    // conversion.
    return VariantToInt64Rounded(value);
}

double VariantToFloatStrict(const Variant &v)
{
    const Variant &value = Value(v);
    if (FamilyOf(value.VType()) == fText)
        return StrictNumberOfText(value, "Double");
    return VariantToFloat(value);
}

// --- The host boundary ---------------------------------------------------------------------------

void EdiHostValueError::NameMember(const QString &member)
{
    // The first non-empty name wins: when several callers name the member as the error travels
    // outwards, the message gets one prefix, from the innermost. An empty name does not use up
    // that one chance.
    if (FNamed || member.isEmpty())
        return;
    FNamed = true;
    // MessageText gives a reference, so the assignment below changes the message the exception
    // carries.
    QString &text = MessageText();
    text = member + QStringLiteral(": ") + text;
}

QString HostValueText(const Variant &value)
{
    const Variant &v = Value(value);
    if (v.IsText()) {
        const QString &text = v.RawText();
        // Long text is cut so that one value cannot flood the message: 41 characters show as the
        // first 40 and three dots, and 40 show in full.
        return u'\'' + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + u'\'';
    }
    if (v.IsArray())
        return QStringLiteral("an array");
    if (v.IsEmpty() || v.IsNull())
        return QStringLiteral("nothing");
    // This runs while another error is being put together. A failing conversion must not replace
    // that error, so a neutral wording stands in for the value.
    try {
        return VarToStr(v);
    } catch (...) {
        return QStringLiteral("a value");
    }
}

void RaiseHostKindError(const Variant &v, const QString &what)
{
    // Both arguments go into a single arg call, which fills the placeholders in one pass. With
    // chained calls a '%2' inside the script's own text would be taken for a placeholder.
    throw EdiHostConvertError(QStringLiteral("%1 is not %2").arg(HostValueText(v), what));
}

void RaiseHostRangeError(const Variant &v, const char *typeName)
{
    throw EdiHostRangeError(QStringLiteral("%1 is out of range for %2").arg(HostValueText(v), QLatin1String(typeName)));
}

namespace {

[[noreturn]] void NotANumber(const Variant &v)
{
    RaiseHostKindError(v, QStringLiteral("a number"));
}

// A float rounded half to even, within the range.
std::int64_t HostRounded(const Variant &v, double d, const TdiHostRange &range)
{
    // The 64-bit test has to come first, because RoundHalfEven needs a value that fits. The
    // target's own range is then checked on the rounded result: for a High of 65535, 65535.4
    // passes as 65535, while 65535.5 becomes 65536 and raises.
    if (std::isnan(d) || !(std::fabs(d) < 9223372036854775808.0))
        RaiseHostRangeError(v, range.Name);
    const std::int64_t i = RoundHalfEven(d);
    if (i < range.Low || i > range.High)
        RaiseHostRangeError(v, range.Name);
    return i;
}

// A text read as a host number: a whole integer exactly, else a number text as a whole.
bool HostNumberOfText(const QString &text, qint64 &exact, double &d)
{
    // The result says which output holds the number: true for exact, false for d. Text that is no
    // number does not return at all, so callers have just these two cases to handle.
    if (TryStrToInt64(text, exact))
        return true;
    exact = 0;
    if (!ReadNumberText(text, d))
        NotANumber(Variant(text));
    return false;
}

} // namespace

std::int64_t HostToOrdinal(const Variant &value, const TdiHostRange &range)
{
    const Variant &v = Value(value);
    switch (FamilyOf(v.VType())) {
    case fInteger: {
        // Compared at 128 bits, so a varUInt64 above the Int64 range is seen as too large and not
        // as negative.
        const __int128 i = IntegerOf(v);
        if (i < range.Low || i > range.High)
            RaiseHostRangeError(v, range.Name);
        return std::int64_t(i);
    }
    case fFloat: return HostRounded(v, FloatOf(v), range);
    case fText: {
        qint64 exact = 0;
        double d = 0;
        // A fraction or exponent text goes through the same rounding and range check as a float,
        // so '2,5' and 2.5 give the same ordinal, 2.
        if (!HostNumberOfText(v.RawText(), exact, d))
            return HostRounded(v, d, range);
        if (exact < range.Low || exact > range.High)
            RaiseHostRangeError(v, range.Name);
        return exact;
    }
    // Boolean, Null and Empty do not consult the range. A range passed in must therefore contain 0
    // and 1 for the result to lie within it.
    case fBoolean: return v.RawBool() ? 1 : 0;
    case fZero: return 0;
    default:
        // Empty shares the fOther family with arrays and has to be told apart here: Empty reads as
        // 0, an array raises.
        if (v.IsEmpty())
            return 0;
        NotANumber(v);
    }
}

std::uint64_t HostToUInt64(const Variant &value)
{
    const Variant &v = Value(value);
    // Text is tried as unsigned first, because the signed path below ends at 2^63 - 1. What this
    // refuses, such as '-5' or '1.5', falls through: '-5' is then read as a number and raises as
    // out of range.
    if (FamilyOf(v.VType()) == fText) {
        bool whole = false; // beyond Int64: still exact
        const qulonglong big = Trim(v.RawText()).toULongLong(&whole, 10);
        if (whole)
            return big;
    }
    // Integers are handled here and not by HostToOrdinal, whose signed 64-bit result could not
    // carry a varUInt64 of 2^63 or more.
    if (FamilyOf(v.VType()) == fInteger) {
        const __int128 i = IntegerOf(v);
        if (i < 0)
            RaiseHostRangeError(v, "UInt64");
        return std::uint64_t(i);
    }
    const std::int64_t i = HostToOrdinal(v, kHostInt64);
    if (i < 0)
        RaiseHostRangeError(v, "UInt64");
    return std::uint64_t(i);
}

double HostToFloat(const Variant &value)
{
    const Variant &v = Value(value);
    switch (FamilyOf(v.VType())) {
    case fInteger: return double(IntegerOf(v));
    case fFloat: return FloatOf(v);
    case fText: {
        double d = 0;
        // The text must be a number as a whole. Unlike VariantToFloat there is no fallback to a
        // prefix, so '42xyz' raises instead of giving 42.
        if (!ReadNumberText(v.RawText(), d))
            NotANumber(v);
        return d;
    }
    case fBoolean: return v.RawBool() ? 1.0 : 0.0;
    case fZero: return 0.0;
    default:
        if (v.IsEmpty())
            return 0.0;
        NotANumber(v);
    }
}

float HostToSingle(const Variant &value)
{
    const double d = HostToFloat(value);
    // Infinity and NaN exist as float and pass through. Only a finite value too large for float
    // raises, such as 1e39, so that it does not silently turn into infinity.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
        RaiseHostRangeError(value, "Single");
    return float(d);
}

bool HostToBoolean(const Variant &value)
{
    const Variant &v = Value(value);
    // Text and arrays are the kinds whose conversion may be refused, so only they get the variant
    // error translated into a host error that quotes the value.
    if (v.IsText() || v.IsArray()) {
        try {
            return VariantToBoolean(v);
        } catch (const EVariantError &) {
            RaiseHostKindError(v, QStringLiteral("a Boolean"));
        }
    }
    return VariantToBoolean(v);
}

char16_t HostToChar(const Variant &value)
{
    const Variant &v = Value(value);
    if (v.IsText()) {
        const QString &text = v.RawText();
        // Length is counted in UTF-16 units, so a character outside the basic plane counts as two
        // and is refused.
        if (text.size() > 1)
            RaiseHostKindError(v, QStringLiteral("a character"));
        return text.isEmpty() ? u'\0' : char16_t(text.at(0).unicode());
    }
    // A fraction is refused rather than rounded: 65.0 gives 'A', 65.5 raises.
    if (FamilyOf(v.VType()) == fFloat && std::nearbyint(FloatOf(v)) != FloatOf(v))
        RaiseHostKindError(v, QStringLiteral("a character"));
    return char16_t(HostToOrdinal(v, TdiHostRange{0, 0xFFFF, "Char"}));
}

std::int32_t HostToEnum(const Variant &value, const QMetaEnum &e)
{
    const Variant &v = Value(value);
    // Used only in messages, so an invalid enumeration still gets a readable wording.
    const char *typeName = e.isValid() ? (e.enumName() ? e.enumName() : e.name()) : "an enumeration";
    std::int64_t ordinal = 0;
    if (v.IsText()) {
        // Text is accepted only as an element name. The length limit spares the key search for
        // text of 256 characters or more, which counts as unknown.
        ordinal = e.isValid() && v.RawText().size() < 256 ? LookupEnumName(v.RawText(), e) : -1;
        if (ordinal < 0)
            throw EdiHostConvertError(QStringLiteral("%1 is not a value of %2").arg(HostValueText(v), QLatin1String(typeName)));
        return std::int32_t(ordinal);
    }
    if (FamilyOf(v.VType()) == fFloat && std::nearbyint(FloatOf(v)) != FloatOf(v))
        throw EdiHostRangeError(QStringLiteral("%1 is not a value of %2").arg(HostValueText(v), QLatin1String(typeName)));
    ordinal = HostToOrdinal(v, kHostInt64);
    // The 32-bit test must precede the cast to int: 4294967297 would otherwise be cut down to 1
    // and might pass as a valid element. The number must be the value of a declared key.
    if (e.isValid() && (ordinal < INT32_MIN || ordinal > INT32_MAX || !e.valueToKey(int(ordinal))))
        throw EdiHostRangeError(QStringLiteral("%1 is not a value of %2").arg(HostValueText(v), QLatin1String(typeName)));
    // With no enumeration to check against, any 32-bit ordinal is accepted.
    if (!e.isValid() && (ordinal < INT32_MIN || ordinal > INT32_MAX))
        RaiseHostRangeError(v, "Integer");
    return std::int32_t(ordinal);
}

std::int32_t HostToSet(const Variant &value, const QMetaEnum *elementType)
{
    const Variant &v = Value(value);
    if (v.IsArray() || v.IsText()) {
        // Arrays and text are read by VariantToSet. Its errors are turned into host errors here,
        // so that host callers meet one family of exceptions; the wording of a conversion error is
        // kept.
        try {
            return VariantToSet(v, elementType);
        } catch (const EConvertError &e) {
            throw EdiHostConvertError(e.Message);
        } catch (const EVariantError &) {
            RaiseHostKindError(v, QStringLiteral("a set"));
        }
    }
    // The range joins the signed and the unsigned way of writing 32 bits: -1 and 4294967295 both
    // mean that all 32 elements are set.
    static constexpr TdiHostRange kMask{INT32_MIN, UINT32_MAX, "a set of 32 elements"};
    return std::int32_t(std::uint32_t(HostToOrdinal(v, kMask)));
}

bool VariantToBoolean(const Variant &v)
{
    const Variant &value = Value(v);
    switch (FamilyOf(value.VType())) {
    case fInteger: return IntegerOf(value) != 0;
    // Rounding is to the nearest, with ties to even in the default mode, so 0.5 counts as False
    // and 0.6 as True.
    case fFloat: return std::nearbyint(FloatOf(value)) != 0;
    case fText: {
        const QString text = Trim(value.RawText());
        if (SameText(text, QStringLiteral("True")))
            return true;
        if (SameText(text, QStringLiteral("False")))
            return false;
        double d = 0;
        // Blanks were trimmed and the two names tried before this. Boolean reading is the
        // exception to lenient text: '1abc' raises, while '0,4' is 0.4, rounds to 0 and is False.
        if (!ReadNumberText(text, d))
            RaiseVariantCastError(value.VType(), "Boolean");
        return std::nearbyint(d) != 0;
    }
    case fBoolean: return value.RawBool();
    case fZero: return false;
    default: return std::nearbyint(VarToDouble(value)) != 0;
    }
}

// The mask applies to numbers only; text gives its first character in full. With the mask 0xFF the
// number 321 becomes 65, which is 'A'.
static char16_t CharOf(const Variant &v, std::uint32_t mask)
{
    const Variant &value = Value(v);
    switch (const TFamily f = FamilyOf(value.VType())) {
    // The unsigned cast keeps the two's complement bits, so -1 under the mask 0xFFFF gives 0xFFFF.
    case fInteger: return char16_t(std::uint64_t(IntegerOf(value)) & mask);
    case fFloat: return char16_t(std::uint64_t(RoundedOf(value, f, "Integer")) & mask);
    case fText: return value.RawText().isEmpty() ? u'\0' : char16_t(value.RawText().at(0).unicode());
    case fBoolean: return value.RawBool() ? u'\1' : u'\0';
    // Null, Empty and arrays all give #0 without an error.
    default: return u'\0';
    }
}

char16_t VariantToChar(const Variant &v)
{
    return CharOf(v, 0xFF);
}

char16_t VariantToWideChar(const Variant &v)
{
    return CharOf(v, 0xFFFF);
}

std::int32_t VariantToEnumValue(const Variant &v, const QMetaEnum *enumType)
{
    const Variant &value = Value(v);
    switch (const TFamily f = FamilyOf(value.VType())) {
    // Numbers are taken as they come, without a look at the declared elements. HostToEnum is the
    // reader that checks membership.
    case fInteger: return std::int32_t(std::int64_t(IntegerOf(value)));
    case fFloat: return Int32Of(value, f);
    case fText: {
        const QString &text = value.RawText();
        // Without a usable enumeration no name can be resolved, so the text ends in the error
        // below, whose wording then names no type.
        const int ordinal = enumType && enumType->isValid() && text.size() < 256 ? LookupEnumName(text, *enumType) : -1;
        if (ordinal < 0) {
            if (enumType && enumType->isValid())
                throw EConvertError(QStringLiteral("'%1' is not a value of %2").arg(text, EnumTypeName(*enumType)));
            throw EConvertError(QStringLiteral("'%1' is not a known enumeration value").arg(text));
        }
        return ordinal;
    }
    case fBoolean: return value.RawBool() ? 1 : 0;
    case fZero: return 0;
    default: return VarToInt32(value);
    }
}

std::int32_t VariantToSet(const Variant &v, const QMetaEnum *elementType)
{
    const Variant &value = Value(v);
    // Only a one-dimensional array is a list of elements. Any other array goes to the switch and
    // the general conversion.
    if (value.IsArray() && value.ArrayDimCount() == 1) {
        // Built up bit by bit: the elements 0 and 3 give 1 + 8 = 9. Repeated elements change
        // nothing, and an empty array gives 0.
        std::uint32_t mask = 0;
        const std::int32_t count = value.ArrayElementCount();
        for (std::int32_t i = 0; i < count; ++i) {
            const Variant &element = value.ArrayItem(i);
            std::int32_t n = elementType ? VariantToEnumValue(element, elementType) : VariantToInteger(element);
            // A flag type's names stand for their bit (loPartialKey = 2 is the element of
            // ordinal 1); numbers are ordinals, as the script constants are.
            if (elementType && elementType->isFlag() && Value(element).IsText())
                n = n > 0 && (n & (n - 1)) == 0 ? std::countr_zero(std::uint32_t(n)) : -1;
            // Also catches the -1 set above for a flag name that stands for no bit or for several.
            // A flag value of 4 has become 2 by now and passes.
            if (n < 0 || n > 31)
                throw EConvertError(QStringLiteral("Set element %1 is out of range").arg(n));
            // The shift is unsigned because element 31 uses the top bit; the mask then reads as a
            // negative int32.
            mask |= 1u << n;
        }
        return std::int32_t(mask);
    }
    switch (const TFamily f = FamilyOf(value.VType())) {
    // A numeric mask must fit a signed 32-bit integer, so 4294967295 raises here, whereas
    // HostToSet takes it as all bits set.
    case fInteger: return VariantToInteger(value);
    case fFloat: return Int32Of(value, f);
    case fBoolean: return value.RawBool() ? 1 : 0;
    case fZero: return 0;
    case fText: return VariantToEnumValue(value, elementType); // one element name: its ordinal
    default: return VarToInt32(value);
    }
}

std::int64_t VariantToInt64(const Variant &v)
{
    return VarToInt64(v);
}

QString VariantToIntegerText(const Variant &v)
{
    const Variant &value = Value(v);
    // Taken apart because VariantToInt64Rounded raises for unsigned values from 2^63 up.
    if (value.VType() == varUInt64)
        return QString::number(value.RawUInt64());
    return IntToStr(VariantToInt64Rounded(value));
}

QString VariantToHexText(const Variant &v, int digits)
{
    const Variant &value = Value(v);
    std::uint64_t bits = 0;
    if (value.VType() == varUInt64) {
        bits = value.RawUInt64();
    } else {
        const std::int64_t n = VariantToInt64Rounded(value);
        // The cut to 32 bits must happen before the widening: -1 then gives 00000000FFFFFFFF,
        // where a direct cast would give sixteen F digits. 4294967296 lies outside the window and
        // prints as 100000000.
        bits = n >= INT32_MIN && n <= std::int64_t(UINT32_MAX) ? std::uint32_t(n) : std::uint64_t(n);
    }
    return IntToHex(bits, digits);
}

bool VariantIsString(const Variant &v)
{
    return Value(v).IsText();
}

bool VariantIsOrdinal(const Variant &v)
{
    switch (Value(v).VType()) {
    // Boolean counts as ordinal, while varError does not, although FamilyOf converts it as an
    // integer.
    case varSmallint: case varInteger: case varBoolean: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

double TextToFloat(const QString &input)
{
    QString text = input;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    // One pass from left to right, stopping where the number ends. For ' -1,5e2kg' the comma is
    // already a dot, the blank and the sign are consumed, number becomes '01.5e2', and the result
    // is -150.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // The bounds test is part of digit, so the loops below can call it at the end of the text.
    auto digit = [&](qsizetype at) { return at < n && text[at].unicode() >= '0' && text[at].unicode() <= '9'; };
    // Collect the digits as text so that the value is rounded once, exactly as the C library would.
    QByteArray number("0");
    // The '0' already in number makes '.5' read as 0.5 and gives text without any digits the value
    // 0.
    while (digit(i))
        number += char(text[i++].unicode());
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (digit(i))
            number += char(text[i++].unicode());
    }
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += char(text[j++].unicode());
        // The exponent is gathered apart and joined only if a digit follows: '12e' and '12e+x'
        // both give 12.
        if (digit(j)) {
            while (digit(j))
                exponent += char(text[j++].unicode());
            number += exponent;
        }
    }
    // A dot with no digits after it is dropped, so '7.' is handed on as '07'.
    if (number.endsWith('.'))
        number.chop(1);
    double value = 0;
    // A refusal by the parser becomes 0, which keeps the promise that this function never fails.
    if (!VariantTextToDouble(QString::fromLatin1(number), value))
        value = 0;
    return negative ? -value : value;
}

Variant ObjectToVariant(const TObject *object)
{
    // A null object travels as handle 0, which VariantToObject turns back into nullptr without a
    // table search.
    return Variant(static_cast<long long>(object ? object->Handle() : 0));
}

TObject *VariantToObject(const Variant &v)
{
    // The handle is read by the engine's integer rules, so a value that does not fit 64 bits
    // raises here before any lookup.
    const std::int64_t handle = VariantToInt64Rounded(v);
    return handle ? TLiveObjects::Find(handle) : nullptr;
}

Variant PointerToVariant(const void *p)
{
    return Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(p)));
}

void *VariantToPointer(const Variant &v)
{
    return reinterpret_cast<void *>(std::intptr_t(VariantToInt64Rounded(v)));
}

Variant VariantByRef(Variant *target)
{
    // Walking to the end of the chain means no reference to a reference is built. The target must
    // not be null, and the variable it ends at must outlive the result.
    while (target->IsByRef())
        target = target->RefTarget();
    return Variant::ByRef(target);
}

static const char *DebugPrefix(TVarType type)
{
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint:";
    case varInteger: return "Integer:";
    case varSingle: return "Single:";
    case varDouble: return "Double:";
    case varCurrency: return "Currency:";
    case varDate: return "Date:";
    case varOleStr: return "OleStr:";
    case varDispatch: return "Dispatch:";
    case varError: return "Error:";
    case varBoolean: return "Boolean:";
    case varVariant: return "Variant:";
    case varUnknown: return "Unknown:";
    case varByte: return "Byte:";
    case varWord: return "Word:";
    case varLongWord: return "Longword:";
    case varString: return "String:";
    case varUString: return "UnicodeString:";
    case varArray: return "Array:";
    case varByRef: return "ByRef:";
    default: return "";
    }
}

QString VariantDebugText(const Variant &v, bool redactText)
{
    try {
        // Tested on v itself, before dereferencing, since these two have no value to print after
        // their kind.
        if (v.IsEmpty())
            return QStringLiteral("Empty");
        if (v.IsNull())
            return QStringLiteral("Null");
        const Variant &value = v.Deref();
        // The test looks at the dereferenced value, so text reached through a reference is hidden
        // as well; the kind shown is then that of the target.
        if (redactText && value.IsText()) {
            const char *kind = DebugPrefix(value.VType());
            return QStringLiteral("%1<%2 characters>").arg(QLatin1String(kind)).arg(value.RawText().size());
        }
        // The prefix is that of v while the text is that of its target: a reference to the integer
        // 5 prints as 'ByRef:5'.
        return QLatin1String(DebugPrefix(v.VType())) + VariantToText(v);
    } catch (...) {
        return QStringLiteral("(unknown)");
    }
}

Variant VarRecToVariant(const TVarRec &rec)
{
    switch (rec.VType) {
    case TVarRec::vtInteger: return Variant(int(rec.VInt64));
    case TVarRec::vtBoolean: return Variant(rec.VInt64 != 0);
    // Only the low byte is kept, so a code above 255 is cut down, and the result is an Ansi string
    // of one character.
    case TVarRec::vtChar: return Variant::AnsiString(QString(QChar(ushort(rec.VInt64 & 0xFF))));
    case TVarRec::vtExtended: return Variant(rec.VExtended);
    case TVarRec::vtString: case TVarRec::vtAnsiString: return Variant::AnsiString(rec.VText);
    case TVarRec::vtObject: return ObjectToVariant(rec.VObject);
    case TVarRec::vtWideChar: return Variant(QString(QChar(ushort(rec.VInt64 & 0xFFFF))));
    // VInt64 already holds the amount times 10000, so it is handed over without a conversion.
    case TVarRec::vtCurrency: return Variant::CurrencyScaled(rec.VInt64);
    // The host's variable is copied at this moment, so later changes to it are not seen; a null
    // pointer gives Empty.
    case TVarRec::vtVariant: return rec.VVariant ? *rec.VVariant : Variant();
    case TVarRec::vtInt64: return Variant(static_cast<long long>(rec.VInt64));
    case TVarRec::vtUnicodeString: return Variant(rec.VText);
    default:
        RaiseScripterFatal(QStringLiteral("Unsupported parameter type in array of const: %1").arg(int(rec.VType)));
    }
}

bool MethodAssigned(const TGenericProc &m)
{
    // Both halves are required: code without a data pointer counts as not assigned.
    return m.Code != nullptr && m.Data != nullptr;
}

bool MethodEquals(const TGenericProc &a, const TGenericProc &b)
{
    return a == b;
}

void WriteOrdinal(void *dest, std::uint32_t value, int size)
{
    // A size other than 1 or 2 writes four bytes, so dest must have room for them. Narrowing to
    // the exact type before copying keeps the low bits on any byte order, and memcpy lets dest be
    // unaligned.
    if (size == 1) {
        const std::uint8_t b = std::uint8_t(value);
        std::memcpy(dest, &b, 1);
    } else if (size == 2) {
        const std::uint16_t w = std::uint16_t(value);
        std::memcpy(dest, &w, 2);
    } else {
        std::memcpy(dest, &value, 4);
    }
}

std::uint32_t ReadOrdinal(const void *source, int size)
{
    // The narrow value is widened with zeros, not by sign: a byte FF reads as 255. A caller that
    // wants a signed value has to extend it itself.
    if (size == 1) {
        std::uint8_t b;
        std::memcpy(&b, source, 1);
        return b;
    }
    if (size == 2) {
        std::uint16_t w;
        std::memcpy(&w, source, 2);
        return w;
    }
    return ReadCardinal(source);
}

std::uint32_t ReadCardinal(const void *source)
{
    std::uint32_t c;
    // Four bytes are always read, from any alignment, in the byte order of the machine.
    std::memcpy(&c, source, 4);
    return c;
}
