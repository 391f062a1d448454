/*
 * Checks Format, which fills the directives of a format string from a list of typed arguments. One
 * table covers index, width, precision and conversion letters, a second test covers pinned
 * separators, and the last compares the exact error messages.
 */
#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Format, Directives)
{
    const QString abc = QStringLiteral("abc");
    struct Case { const char *format; std::vector<TFormatArg> args; const char *text; };
    // A star takes its number from the arguments ahead of the value, and a negative width aligns
    // left. The argument's type matters as well: %x of -1 gives eight digits for an int and
    // sixteen for a 64-bit integer. Precision means least digits for %d, without counting the
    // sign, but greatest length for %s.
    const Case cases[] = {
        {"%d-%s", {1, QStringLiteral("a")}, "1-a"},
        {"%0:s %1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, "a b a"},
        {"%1:s %s", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "b c"}, // goes on after the index
        {"%*d|", {5, 42}, "   42|"},
        {"%-*d|", {5, 42}, "42   |"},
        {"%*d|", {-5, 42}, "42   |"},
        {"%.*f", {3, 3.14159}, "3.142"},
        {"%*.*f|", {8, 2, 3.14159}, "    3.14|"},
        {"%8.2f|", {3.14159}, "    3.14|"},
        {"%-5d|", {42}, "42   |"},
        {"%5d|", {-42}, "  -42|"},
        {"%.5d", {-42}, "-00042"},
        {"%d", {std::int64_t(1) << 40}, "1099511627776"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {std::int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%.4x", {255}, "00FF"},
        {"%p", {std::int64_t(255)}, "00000000000000FF"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%f", {2.5}, "2.50"},
        {"%.0f", {2.5}, "3"},
        {"%n", {1234567.5}, "1,234,567.50"},
        {"%m", {1234.5}, "\u00A41,234.50"},
        {"%m", {TCurrency{-12345}}, "(\u00A41.23)"},
        {"%f", {TCurrency{12355}}, "1.24"},
        {"%g", {0.1}, "0.1"},
        {"%g", {1e20}, "1E20"},
        {"%.3g", {3.14159}, "3.14"},
        {"%.2s|%5s|%-5s|", {abc, abc, abc}, "ab|  abc|abc  |"},
        {"%s/%s", {true, false}, "True/False"},
        {"100%% %D %S", {1, QStringLiteral("x")}, "100% 1 x"},
        {"no directives", {}, "no directives"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, TFormatSettings::Invariant()), QString::fromUtf8(c.text))
            << c.format;
}

TEST(Format, SeparatorsComeFromTheSettings)
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.CurrencyString = QStringLiteral("\u20AC");
    s.CurrencyFormat = 3;
    TFormatSettingsScope pinned(s);
    // Halves round away from zero, so 1.25 becomes 1,3, and currency format 3 puts the symbol last
    // after a space.
    EXPECT_EQ(Format(QStringLiteral("%.1f %n %m"), {1.25, 1234.5, 2.0}), QStringLiteral("1,3 1.234,50 2,00 \u20AC"));
}

TEST(Format, Errors)
{
    // The %1 is the placeholder of QString::arg, filled with the format under test at the end of
    // the loop.
    const QString invalid = QStringLiteral("Format '%1' invalid or incompatible with argument");
    const QString missing = QStringLiteral("No argument for format '%1'");
    // The message is held by reference, so the two strings above must outlive the table.
    struct Case { const char *format; std::vector<TFormatArg> args; const QString &message; };
    // Types are not converted: an integer does not serve %f, nor a bool %d. The other message is
    // for a list that runs out: in "%*d" the 5 is used up as the width and no value is left.
    const Case cases[] = {
        {"%d", {QStringLiteral("a")}, invalid},
        {"%s", {1}, invalid},
        {"%f", {1}, invalid},
        {"%d", {1.5}, invalid},
        {"%d", {true}, invalid},
        {"abc %", {}, invalid},
        {"%y", {1}, invalid},
        {"%5", {1}, invalid},
        {"%*d", {QStringLiteral("x"), 1}, invalid},
        {"%2000000000d", {1}, invalid},
        {"%d %d", {1}, missing},
        {"%5:d", {1}, missing},
        {"%*d", {5}, missing},
    };
    for (const Case &c : cases) {
        // If nothing is thrown, this text stays and makes the comparison fail.
        QString message = QStringLiteral("(no error)");
        try {
            Format(QString::fromUtf8(c.format), c.args, TFormatSettings::Invariant());
        } catch (const EConvertError &e) {
            message = e.Message;
        }
        // The message quotes the whole format, not just the directive that failed, as the "%d %d"
        // row shows.
        EXPECT_EQ(message, c.message.arg(QString::fromUtf8(c.format)));
    }
}
