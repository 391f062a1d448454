/*
 * Checks numbers written as text and read back. FloatToStr and FloatToStrF cover the general,
 * fixed, grouped, exponent and currency forms, FormatFloat covers picture strings, and StrToFloat
 * covers strict reading. Most calls pass their settings, so separators do not depend on the
 * machine; a few pin them with a scope instead. The last test joins both directions and asks for
 * the very same double.
 */
#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const TFormatSettings &inv()
{
    return TFormatSettings::Invariant();
}

TFormatSettings commaDecimal()
{
    // Works on a copy, so the invariant settings that other tests read stay as they are.
    TFormatSettings s = inv();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    return s;
}

} // namespace

TEST(FloatToStr, GeneralFormWithFifteenDigits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double value; const char *text; };
    // Fifteen digits hide binary noise: 0.1 + 0.2 is really 0.30000000000000004 but shows as 0.3.
    // Exponent form begins once the integer part needs more than fifteen digits, so
    // 999999999999999 stays plain and 1e15 does not; among small values 0.0001 stays plain and
    // 1.5e-5 does not.
    const Case cases[] = {
        {0.1, "0.1"}, {0.1 + 0.2, "0.3"}, {-2.5, "-2.5"}, {100, "100"}, {0, "0"}, {-0.0, "0"},
        {1e14, "100000000000000"}, {999999999999999, "999999999999999"}, {1e15, "1E15"}, {1e16, "1E16"},
        {123456789012345678.0, "1.23456789012346E17"}, {0.9999999999999999, "1"},
        {0.0001, "0.0001"}, {1.5e-5, "1.5E-5"}, {-1.23456789e-7, "-1.23456789E-7"}, {1e300, "1E300"},
        {std::nan(""), "NAN"}, {inf, "INF"}, {-inf, "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value, inv()), QLatin1String(c.text)) << c.text;

    EXPECT_EQ(FloatToStr(-1234.5, commaDecimal()), QStringLiteral("-1234,5"));
    {
        // The inner block ends this pin before the next one is set.
        TFormatSettingsScope pinned(commaDecimal());
        EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    }
    TFormatSettingsScope pinned(inv());
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
}

TEST(FloatToStr, FixedNumberExponentAndCurrencyForms)
{
    struct Case { double value; TFloatFormat format; int precision, digits; const char *text; };
    // Precision counts significant digits. The other number counts decimals in ffFixed and
    // ffNumber, but the least exponent digits in ffExponent and ffGeneral, hence E+03 for 2 and
    // E-4 for 0. In the 0.4449 row, rounding to three digits first would give 0.445 and then 0.45.
    const Case cases[] = {
        {1234.5, ffFixed, 15, 2, "1234.50"},
        {1234.5, ffNumber, 15, 2, "1,234.50"},
        {-1234567.891, ffNumber, 15, 1, "-1,234,567.9"},
        {999.996, ffNumber, 15, 2, "1,000.00"},
        {2.675, ffFixed, 15, 2, "2.68"},      // halves away from zero on the decimal digits
        {-2.5, ffFixed, 15, 0, "-3"},
        {-0.001, ffFixed, 15, 2, "0.00"},     // no minus sign on a value shown as zero
        {0.4449, ffFixed, 3, 2, "0.44"},      // one rounding, not two
        {1e20, ffFixed, 15, 2, "1E20"},       // more integer digits than the precision
        {1234.5, ffExponent, 6, 2, "1.23450E+03"},
        {-0.00012345, ffExponent, 3, 0, "-1.23E-4"},
        {0, ffExponent, 3, 3, "0.00E+000"},
        {123456, ffGeneral, 3, 2, "1.23E05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, inv()), QLatin1String(c.text)) << c.text;

    TFormatSettings s = inv();
    s.CurrencyString = QStringLiteral("$");
    struct Money { int currencyFormat, negCurrFormat; const char *positive, *negative; };
    // CurrencyFormat places the symbol: 0 before, 1 after, 2 and 3 the same with a space.
    // NegCurrFormat is a separate code that also chooses between a minus sign and parentheses, so
    // each row sets both.
    const Money money[] = {
        {0, 0, "$1,234.50", "($1,234.50)"},
        {3, 8, "1,234.50 $", "-1,234.50 $"},
        {1, 5, "1,234.50$", "-1,234.50$"},
        {2, 14, "$ 1,234.50", "($ 1,234.50)"},
    };
    for (const Money &m : money) {
        s.CurrencyFormat = m.currencyFormat;
        s.NegCurrFormat = m.negCurrFormat;
        EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, s), QLatin1String(m.positive));
        EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, s), QLatin1String(m.negative));
    }
}

TEST(FloatToStr, CurrencyIsWrittenExactly)
{
    // TCurrency holds a whole number of ten-thousandths, so 12345 stands for 1.2345.
    EXPECT_EQ(CurrToStr(TCurrency{12345}, inv()), QStringLiteral("1.2345"));
    EXPECT_EQ(CurrToStr(TCurrency{-10000}, inv()), QStringLiteral("-1"));
    // Nineteen digits are more than a double can hold, so this text comes out right only if the
    // value does not pass through one.
    EXPECT_EQ(CurrToStr(TCurrency{std::numeric_limits<std::int64_t>::max()}, inv()),
              QStringLiteral("922337203685477.5807"));
    // The smallest 64-bit integer has no positive counterpart; simply negating it to write the
    // digits would overflow.
    EXPECT_EQ(CurrToStr(TCurrency{std::numeric_limits<std::int64_t>::min()}, inv()),
              QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(CurrToStrF(TCurrency{12345678}, ffNumber, 2, inv()), QStringLiteral("1,234.57"));
}

TEST(FormatFloat, Pictures)
{
    // The sections serve positive, negative and zero values. The negative one brings its own
    // parentheses, so no minus is added, and -0.001 counts as zero because it rounds to 0.00.
    const char *const sections = "#,##0.00;(#,##0.00);\"zero\"";
    struct Case { const char *format; double value; const char *text; };
    // A 0 forces a digit and a # shows one only if needed, so 5 in 0,000 gives 0,005 and 0 in #
    // gives nothing. In exponent pictures the places before the point set the mantissa: 1234.5 in
    // 00.0E+0 is 12.3E+2. Rounding can move the exponent, as 9.96 becomes 10.0 and then 1.0E+1.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"}, {"#,##0.00", 0.5, "0.50"}, {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 999.6, "1,000"}, {"0,000", 5, "0,005"}, {"000", 5, "005"}, {"#", 0, ""}, {"#.##", 0.5, ".5"},
        {"0.###", 1.5, "1.5"}, {"0.###", 2, "2"}, {"0.###", 1.23456, "1.235"}, {"0.0##", 2, "2.0"},
        {"0.00E+00", 1234.5, "1.23E+03"}, {"0.00E+00", 0.000123, "1.23E-04"}, {"0.00e-0", 1234.5, "1.23e3"},
        {"00.0E+0", 1234.5, "12.3E+2"}, {"0.00E+00", 0, "0.00E+00"}, {"0.0E+0", 9.96, "1.0E+1"},
        {sections, 1234, "1,234.00"}, {sections, -5, "(5.00)"}, {sections, 0, "zero"}, {sections, -0.001, "zero"},
        {"0.00;;", -5, "-5.00"},           // an empty negative section falls back to the positive one
        {"0.00", -0.001, "0.00"}, {"0.00", -0.0, "0.00"}, // negative zero shows no sign
        {"0", 2.5, "3"}, {"0", -2.5, "-3"}, {"0.00", 1.005, "1.01"},
        {"00-00", 1234, "12-34"}, {"'$'#,##0", 1234, "$1,234"}, {"0 \"kg\";\"-\"0' kg'", -3, "-3 kg"},
        {"0 'a;b'", 7, "7 a;b"},           // a quoted semicolon does not split sections
        {"", 1.5, "1.5"}, {"0", 1e20, "1E20"}, {"0.0", std::nan(""), "NAN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, inv()), QLatin1String(c.text))
            << c.format << " " << c.value;

    // Comma and point in a picture are placeholders; the characters written come from the
    // settings.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, commaDecimal()), QStringLiteral("1.234,50"));
}

TEST(StrToFloat, StrictReading)
{
    struct Good { const char *text; double value; };
    // A value too small for a double reads as 0, whereas one too large, 1e400, is refused below.
    // Blanks around the number are allowed, but not inside it.
    const Good good[] = {
        {"1.5", 1.5}, {" -2.5e3 ", -2500}, {"+.5", 0.5}, {"1.", 1}, {"1E-400", 0}, {"007", 7},
        {"12345678901234567890", 12345678901234567890.0}, {"inf", HUGE_VAL}, {"-INF", -HUGE_VAL},
    };
    for (const Good &g : good)
        EXPECT_EQ(StrToFloat(QLatin1String(g.text), inv()), g.value) << g.text;
    // NaN is not equal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(StrToFloat(QStringLiteral("NaN"), inv())));

    // The whole text must be one number. "1,5" fails only because the comma is not the decimal
    // separator here; with commaDecimal it is read as 1.5.
    for (const char *bad : {"", "abc", "1,5", "1.5x", "1e", "1e+", ".", "-", "1e400", "1 2", "0x10", "1.2.3"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(QLatin1String(bad), v, inv())) << bad;
    }
    EXPECT_EQ(StrToFloat(QStringLiteral("1,5"), commaDecimal()), 1.5);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 7, inv()), 7);
    try {
        StrToFloat(QStringLiteral("12abc"), inv());
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("'12abc' is not a valid floating point value"));
    }
}

TEST(StrToFloat, SeventeenDigitsReadBackExactly)
{
    // Seventeen significant digits identify every double, while fifteen do not: 1/3 cut to fifteen
    // digits reads back as another value. The list includes the largest finite double, the
    // smallest one above zero and 2^52 + 1.
    for (double v : {0.1, 1.0 / 3, 2.0 / 3 * 1e-300, 1.7976931348623157e308, 5e-324, -123456.789, 4503599627370497.0}) {
        const QString text = FloatToStrF(v, ffGeneral, 17, 0, inv());
        EXPECT_EQ(StrToFloat(text, inv()), v) << text.toStdString();
    }
}
