// Float to text and back: FloatToStr, FloatToStrF, CurrToStr, FormatFloat, StrToFloat.
//
// Every writer works on a Decimal: the digits of the value with the decimal point's position,
// taken from the shortest text that reads back as the same double (or exactly from a currency),
// so rounding happens on the decimal digits a user sees, halves away from zero.

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The magnitude of a 64-bit currency has at most 19 digits and the shortest form of a double at
// most 17, so both fit.
constexpr int kMaxDigits = 24;

// value = 0.d1 d2 d3 ... × 10^exponent; no trailing zeros; zero has no digits.
struct Decimal {
    // ASCII characters, of which just the first count are set; read through digitAt unless the
    // index is known to be below count.
    char digits[kMaxDigits];
    int count = 0;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return count == 0; }
    // Positions outside the stored digits read as '0', which lets the writers pad on either side
    // of the number without bounds checks of their own.
    char digitAt(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }

    // Restores the rule that there are no trailing zeros. A value left without digits also loses
    // its sign, so -0.001 rounded to two decimals shows 0.00 and not -0.00.
    void trim()
    {
        while (count > 0 && digits[count - 1] == '0')
            --count;
        if (count == 0) {
            exponent = 0;
            negative = false;
        }
    }
};

// Takes the digits and the exponent from the scientific text: 1234.5 is written 1.2345e+03, which
// gives digits 12345 and exponent 4, that is 0.12345 × 10^4. The value must be finite; the callers
// deal with NaN and infinities first.
Decimal decimalFromDouble(double value)
{
    Decimal d;
    // Negative zero compares equal to 0 as well and so comes out without a sign.
    if (value == 0)
        return d;
    d.negative = value < 0;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const char *p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand.
    const char *e = p + 1;
    if (e < r.ptr && *e == '+')
        ++e;
    int exp10 = 0;
    std::from_chars(e, r.ptr, exp10);
    // The text has one digit before its point and a Decimal has none, hence one power of ten more.
    d.exponent = exp10 + 1;
    d.trim();
    return d;
}

// Scaled is the value times 10000, so the point lies four digits from the right: 12.5 is 125000,
// six digits with exponent 2, trimmed to 125. A Scaled of 5 gives exponent -3, which is 0.0005.
Decimal decimalFromCurrency(TCurrency value)
{
    Decimal d;
    d.negative = value.Scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude does
    // not fit the signed type.
    const std::uint64_t magnitude = d.negative ? 0 - std::uint64_t(value.Scaled) : std::uint64_t(value.Scaled);
    const auto r = std::to_chars(d.digits, d.digits + kMaxDigits, magnitude);
    d.count = int(r.ptr - d.digits);
    d.exponent = d.count - 4;
    d.trim();
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void roundAt(Decimal &d, int keep)
{
    if (keep >= d.count)
        return;
    // The digit that would decide the rounding lies before the first stored one and is therefore
    // 0, so the value becomes zero. A keep of exactly 0 goes on below, where the first digit can
    // still round up: 0.006 at two decimals becomes 0.01.
    if (keep < 0) {
        d.count = 0;
        d.trim();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    // The carry passes over nines, which turn into trailing zeros and are dropped by shortening
    // count. If every kept digit is a nine, or none is kept, a single 1 remains one power higher:
    // 9.99 kept to two digits becomes digit 1 with exponent 2, which is 10.
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            --i;
        if (i < 0) {
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        } else {
            ++d.digits[i];
            d.count = i + 1;
        }
    }
    d.trim();
}

// Pads the exponent with zeros up to minDigits, so -5 with three digits gives E-005. A plus sign
// appears just when forceSign asks for it.
void appendExponent(QString &out, int exponent, bool forceSign, int minDigits)
{
    out += QLatin1Char('E');
    if (exponent < 0)
        out += QLatin1Char('-');
    else if (forceSign)
        out += QLatin1Char('+');
    char digits[8];
    const auto r = std::to_chars(digits, digits + sizeof digits, std::abs(exponent));
    for (qsizetype i = r.ptr - digits; i < minDigits; ++i)
        out += QLatin1Char('0');
    out += QLatin1String(digits, r.ptr);
}

// Integer part (at least "0") and exactly `decimals` decimals.
void appendFixed(QString &out, const Decimal &d, int decimals, bool grouped, const TFormatSettings &s)
{
    if (d.exponent <= 0)
        out += QLatin1Char('0');
    // The loop runs to the exponent and not to count, because trimmed zeros must come back: 1200
    // is stored as 12 with exponent 4.
    for (int i = 0; i < d.exponent; ++i) {
        // A separator goes before a digit when a multiple of three integer digits is still to
        // come; 1234567 gets one at i = 1 and i = 4. A null separator switches grouping off.
        if (grouped && i > 0 && (d.exponent - i) % 3 == 0 && !s.ThousandSeparator.isNull())
            out += s.ThousandSeparator;
        out += QLatin1Char(d.digitAt(i));
    }
    if (decimals <= 0)
        return;
    out += s.DecimalSeparator;
    // With a negative exponent the first indexes are below zero and yield the leading zeros: 0.05
    // has digit 5 and exponent -1, so it writes 0 and then 5.
    for (int k = 0; k < decimals; ++k)
        out += QLatin1Char(d.digitAt(d.exponent + k));
}

// Shortest form: fixed while the point lies near the digits, else scientific.
void appendGeneral(QString &out, const Decimal &d, int precision, int expDigits, const TFormatSettings &s)
{
    // At precision 15, 1e14 has exponent 15 and is written out, while 1e15 becomes 1E15. At the
    // small end 0.0001 stays fixed and 0.00001 becomes 1E-5. Zero has exponent 0 and does not get
    // here, so digits[0] exists.
    if (d.exponent > precision || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.count > 1) {
            out += s.DecimalSeparator;
            for (int i = 1; i < d.count; ++i)
                out += QLatin1Char(d.digits[i]);
        }
        appendExponent(out, d.exponent - 1, false, expDigits);
        return;
    }
    appendFixed(out, d, 0, false, s);
    // Digits remain to the right of the point. For a value below 0.1 the index starts negative and
    // digitAt supplies the zeros after the point.
    if (d.count > d.exponent) {
        out += s.DecimalSeparator;
        for (int i = d.exponent; i < d.count; ++i)
            out += QLatin1Char(d.digitAt(i));
    }
}

// In the patterns '$' stands for the currency string and '1' for the number, which must come in
// without a sign because the pattern places it.
QString currencyText(const QString &number, bool negative, const TFormatSettings &s)
{
    static const char *const positive[4] = {"$1", "1$", "$ 1", "1 $"};
    static const char *const negativeForms[16] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                                  "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // Converting to unsigned before the remainder keeps the index inside the table even for a
    // negative setting.
    const char *pattern = negative ? negativeForms[unsigned(s.NegCurrFormat) % 16] : positive[unsigned(s.CurrencyFormat) % 4];
    QString out;
    for (const char *p = pattern; *p; ++p) {
        if (*p == '$')
            out += s.CurrencyString;
        else if (*p == '1')
            out += number;
        else
            out += QLatin1Char(*p);
    }
    return out;
}

// Takes d by value because rounding changes it. The meaning of digits depends on the format: the
// least number of exponent digits for ffGeneral and ffExponent, the number of decimals for the
// others. The sign is read after rounding, so a value that rounds to zero shows no minus.
QString formatDecimal(Decimal d, TFloatFormat format, int precision, int digits, const TFormatSettings &s)
{
    QString out;
    out.reserve(32);
    switch (format) {
    case ffGeneral:
        roundAt(d, precision);
        if (d.negative)
            out += QLatin1Char('-');
        appendGeneral(out, d, precision, digits, s);
        return out;
    case ffExponent:
        roundAt(d, precision);
        if (d.negative)
            out += QLatin1Char('-');
        out += QLatin1Char(d.digitAt(0));
        if (precision > 1)
            out += s.DecimalSeparator;
        // Runs to precision and not to count, so the mantissa has a fixed length: 1234.5 with
        // precision 6 and three exponent digits gives 1.23450E+003.
        for (int i = 1; i < precision; ++i)
            out += QLatin1Char(d.digitAt(i));
        appendExponent(out, d.isZero() ? 0 : d.exponent - 1, true, digits);
        return out;
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        break;
    }
    // More integer digits than the precision covers cannot be shown in a fixed form, so the value
    // goes out in scientific form through ffGeneral. Currencies come with precision 19 and have at
    // most 15 integer digits, so they do not take this path.
    if (d.exponent > precision)
        return formatDecimal(d, ffGeneral, precision, 0, s);
    // Turns a number of decimals into a number of kept digits: 1234.567 with two decimals keeps 4
    // + 2 = 6 digits and gives 1234.57. The precision caps that count, and appendFixed fills the
    // rest with zeros.
    roundAt(d, std::min(precision, d.exponent + digits));
    const bool negative = d.negative;
    if (format == ffFixed && negative)
        out += QLatin1Char('-');
    appendFixed(out, d, digits, format != ffFixed, s);
    if (format == ffNumber && negative)
        out.prepend(QLatin1Char('-'));
    // The sign goes to the pattern instead of the number, as some negative forms use parentheses.
    if (format == ffCurrency)
        return currencyText(out, negative, s);
    return out;
}

// Answers nullptr for a finite value. Callers ask this before decimalFromDouble, which expects
// digits in the text it takes apart.
const QString *nonFiniteText(double value)
{
    static const QString nan = QStringLiteral("NAN"), inf = QStringLiteral("INF"), negInf = QStringLiteral("-INF");
    if (std::isnan(value))
        return &nan;
    if (std::isinf(value))
        return value > 0 ? &inf : &negInf;
    return nullptr;
}

} // namespace

QString FloatToStr(double value, const TFormatSettings &settings)
{
    // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 has the shortest text
    // 0.30000000000000004 and is shown as 0.3.
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    if (const QString *text = nonFiniteText(value))
        return *text;
    // A precision of at least 1 keeps a digit for the general and exponent forms to start with.
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, format == ffGeneral || format == ffExponent ? 4 : 18);
    return formatDecimal(decimalFromDouble(value), format, precision, digits, settings);
}

QString CurrToStr(TCurrency value, const TFormatSettings &settings)
{
    // Nineteen digits hold any currency value whole, so no rounding takes place.
    return formatDecimal(decimalFromCurrency(value), ffGeneral, 19, 0, settings);
}

QString CurrToStrF(TCurrency value, TFloatFormat format, int digits, const TFormatSettings &settings)
{
    digits = std::clamp(digits, 0, format == ffGeneral || format == ffExponent ? 4 : 18);
    return formatDecimal(decimalFromCurrency(value), format, 19, digits, settings);
}

// ---- FormatFloat -------------------------------------------------------------------------

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The index of the quote closing the literal that opens at i (the end when it is unclosed).
qsizetype closingQuote(QStringView text, qsizetype i)
{
    // Only the same kind of quote closes the literal, so a double quote can stand inside single
    // quotes and the other way round.
    const QChar quote = text[i];
    ++i;
    while (i < text.size() && text[i] != quote)
        ++i;
    return i;
}

qsizetype skipQuoted(QStringView text, qsizetype i)
{
    // An unclosed literal ends at text.size(), and the limit keeps the index from going one past
    // that.
    return std::min(closingQuote(text, i) + 1, text.size());
}

// The letter counts as an exponent mark only with a sign after it; any other E or e is plain text
// to render. The index i must be inside text.
bool isExponentAt(QStringView text, qsizetype i)
{
    return (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e')) && i + 1 < text.size()
        && (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'));
}

// What one section of a picture asks for.
struct Picture {
    // A view into the caller's format string, which must outlive the Picture.
    QStringView text;
    int intPlaces = 0;    // placeholders before the point
    int minInt = 0;       // integer positions that always show (from the first "0")
    int decimals = 0;     // placeholders after the point
    int minDecimals = 0;  // decimals that always show (up to the last "0")
    bool grouped = false;
    bool scientific = false;
};

// Counts the placeholders ahead of render, which has to know the totals before it writes the first
// digit. "#,##0.00" gives intPlaces 4, minInt 1, decimals 2, minDecimals 2 and grouped.
Picture analyze(QStringView text)
{
    Picture pic;
    pic.text = text;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (isQuote(c)) {
            i = skipQuoted(text, i);
            continue;
        }
        // The zeros after the exponent mark are consumed here so that they do not count as digit
        // placeholders.
        if (!pic.scientific && isExponentAt(text, i)) {
            pic.scientific = true;
            i += 2;
            while (i < text.size() && text[i] == QLatin1Char('0'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++pic.decimals;
                if (c == QLatin1Char('0'))
                    pic.minDecimals = pic.decimals;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = pic.intPlaces;
                ++pic.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',') && !pic.scientific) {
            pic.grouped = true;
        }
        ++i;
    }
    // Positions from the first "0" rightwards are forced, even those written as "#": "0##" gives
    // minInt 3.
    if (firstIntZero >= 0)
        pic.minInt = pic.intPlaces - firstIntZero;
    return pic;
}

// Splits a picture into its sections at semicolons outside quotes (at most three).
int splitSections(QStringView format, QStringView (&sections)[3])
{
    int n = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (isQuote(format[i])) {
            i = skipQuoted(format, i);
            continue;
        }
        if (format[i] == QLatin1Char(';')) {
            // Two sections are stored already, so everything left, further semicolons included,
            // becomes the third.
            if (n == 2)
                break;
            sections[n++] = format.mid(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    sections[n++] = format.mid(start);
    return n;
}

// Writes the section with the rounded, unsigned digits; `pointPos` is where the point falls in them.
QString render(const Picture &pic, const Decimal &d, bool minus, const TFormatSettings &s)
{
    // In scientific form the digits fill the integer placeholders whatever the size of the value.
    // Otherwise the point lies at the exponent, which may be negative.
    const int pointPos = pic.scientific ? pic.intPlaces : d.exponent;
    const int intDigits = std::max({pointPos, pic.minInt, 0});
    // Shows the decimals the value has, within the picture's limits: 1.25 in "0.0##" has two, more
    // than the forced one and fewer than the allowed three.
    const int fracDigits = std::max(pic.minDecimals, std::min(pic.decimals, std::max(0, d.count - pointPos)));

    QString out;
    if (minus)
        out += QLatin1Char('-');
    auto emitIntPosition = [&](int r) { // r counts from the units digit leftwards
        out += QLatin1Char(d.digitAt(pointPos - 1 - r));
        if (pic.grouped && r > 0 && r % 3 == 0 && !s.ThousandSeparator.isNull())
            out += s.ThousandSeparator;
    };
    const QStringView text = pic.text;
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false, exponentDone = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(text, i);
            out += text.mid(i + 1, close - i - 1);
            i = std::min(close + 1, text.size());
            continue;
        }
        if (!exponentDone && isExponentAt(text, i)) {
            exponentDone = true;
            const bool plus = text[i + 1] == QLatin1Char('+');
            i += 2;
            int zeros = 0;
            while (i < text.size() && text[i] == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            // The placeholders before the point take up part of the power: 1234.5 in "0.00E+00"
            // has exponent 4 and one integer place, which leaves 3 and gives 1.23E+03.
            const int exponent = d.isZero() ? 0 : d.exponent - pic.intPlaces;
            const qsizetype mark = out.size();
            appendExponent(out, exponent, plus, zeros);
            out[mark] = c; // keep the picture's own letter case
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (fracSeen < fracDigits)
                    out += QLatin1Char(d.digitAt(pointPos + fracSeen));
                ++fracSeen;
            } else {
                const int r = pic.intPlaces - 1 - intSeen;
                // Digits that outnumber the placeholders are all written at the first one: 1234 in
                // "0" writes positions 3, 2 and 1 here and the units digit below.
                if (intSeen == 0)
                    for (int extra = intDigits - 1; extra > r; --extra)
                        emitIntPosition(extra);
                // A "#" to the left of the number's digits writes nothing.
                if (r < intDigits)
                    emitIntPosition(r);
                ++intSeen;
            }
        } else if (c == QLatin1Char('.')) {
            // The separator is left out when no decimals follow, so 5 in "0.##" gives 5. A second
            // point is copied as plain text.
            if (!afterPoint && fracDigits > 0)
                out += s.DecimalSeparator;
            else if (afterPoint)
                out += c;
            afterPoint = true;
        } else if (c != QLatin1Char(',')) {
            out += c;
        }
        ++i;
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    if (const QString *text = nonFiniteText(value))
        return *text;
    QStringView sections[3];
    const int count = splitSections(format, sections);
    // The sections serve positive, negative and zero values in that order. A missing or empty one
    // falls back to the first.
    int index = value < 0 ? 1 : value == 0 ? 2 : 0;
    if (index >= count || sections[index].isEmpty())
        index = 0;
    if (sections[index].isEmpty())
        return FloatToStr(value, settings);

    Picture pic = analyze(sections[index]);
    Decimal d = decimalFromDouble(value);
    if (!pic.scientific && d.exponent > 18)
        return FloatToStr(value, settings);
    // Scientific form keeps as many digits as there are placeholders; fixed form keeps the integer
    // digits plus the decimals.
    roundAt(d, pic.scientific ? pic.intPlaces + pic.decimals : d.exponent + pic.decimals);
    // A value that rounds to zero moves to the zero section, if there is one: 0.01 in
    // "0.0;-0.0;none" shows none. The digits need no second rounding, as zero has none.
    if (d.isZero() && index != 2 && count > 2 && !sections[2].isEmpty()) {
        index = 2;
        pic = analyze(sections[2]);
    }
    // A value shown in the negative section carries its signs in the picture itself.
    const bool minus = value < 0 && !d.isZero() && index == 0;
    return render(pic, d, minus, settings);
}

// ---- StrToFloat --------------------------------------------------------------------------

bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings)
{
    // Leading and trailing blanks are accepted. The caller's value is written just before each
    // return of true, so it is untouched on failure.
    const QString text = Trim(s);
    const qsizetype n = text.size();
    if (n == 0 || n > 4096)
        return false;
    // These words are what FloatToStrF writes for such values, so its text can be read back in
    // either letter case.
    if (SameText(text, QStringLiteral("NAN"))) {
        value = std::nan("");
        return true;
    }
    for (const char *inf : {"INF", "+INF", "-INF"})
        if (SameText(text, QLatin1String(inf))) {
            value = inf[0] == '-' ? -HUGE_VAL : HUGE_VAL;
            return true;
        }

    // Copy the accepted grammar into plain ASCII for from_chars, noting the decimal magnitude
    // so an out-of-range result can tell overflow from underflow.
    std::string ascii;
    ascii.reserve(size_t(n));
    qsizetype i = 0;
    bool negative = false;
    // The sign is kept out of the ASCII copy, because from_chars refuses a leading plus, and is
    // applied to the result at the end.
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))
        negative = text[i++] == QLatin1Char('-');
    // magnitude follows the same convention as Decimal's exponent: 123.4 gives 3 and 0.05 gives
    // -1.
    int mantissaDigits = 0, magnitude = 0;
    bool significant = false;
    // isDigit also accepts the digits of other scripts, which would not survive the cast to char,
    // hence the ASCII test.
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++mantissaDigits) {
        significant = significant || text[i] != QLatin1Char('0');
        magnitude += significant;
        ascii += char(text[i].unicode());
    }
    if (i < n && text[i] == settings.DecimalSeparator) {
        // from_chars expects a point whatever separator the settings use.
        ascii += '.';
        for (++i; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++mantissaDigits) {
            if (!significant && text[i] == QLatin1Char('0'))
                --magnitude;
            significant = significant || text[i] != QLatin1Char('0');
            ascii += char(text[i].unicode());
        }
    }
    // "5." and ".5" both pass, but a separator without any digit does not.
    if (mantissaDigits == 0)
        return false;
    long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            ascii += char(text[i++].unicode());
        }
        const qsizetype digitsStart = i;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            ascii += char(text[i].unicode());
            // The cap prevents overflow on long exponents. It is far larger than any magnitude a
            // text of 4096 characters can have, so it does not change the sign of the sum tested
            // below.
            exponent = std::min(exponent * 10 + text[i].digitValue(), 100000L);
        }
        if (i == digitsStart)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left over makes the text invalid, thousands separators included.
    if (i != n)
        return false;

    double result = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
    // from_chars reports too large and too small alike, so the magnitude tells them apart: 1e400
    // gives 1 + 400 and is refused, while 1e-400 gives 1 - 400 and reads as zero.
    if (r.ec == std::errc::result_out_of_range) {
        if (significant && magnitude + exponent > 0)
            return false; // too large for a double
        result = 0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

double StrToFloat(const QString &s, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(s, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return value;
}

double StrToFloatDef(const QString &s, double def, const TFormatSettings &settings)
{
    double value = 0;
    return TryStrToFloat(s, value, settings) ? value : def;
}
