/*
 * Checks how dates and times become text and how such text is read back. Writing goes through
 * FormatDateTime and the ToStr functions, with settings handed in, pinned by a scope or built from
 * a locale. Reading goes through the StrTo functions, and tests that depend on the current year
 * run on a fixture that replaces the clock. Expected values come from the Encode functions, so an
 * error there shows up here too.
 */
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Day-first settings with dots, as many European locales write dates.
TFormatSettings dayFirst()
{
    // Starting from the invariant settings keeps the fields not set here, such as the month names,
    // the same on each machine.
    TFormatSettings s = TFormatSettings::Invariant();
    // The slash stands for DateSeparator and is no literal: with the dot below, 5 March 2024 is
    // written 05.03.2024.
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.DateSeparator = QLatin1Char('.');
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

class FixedClock : public IClock {
public:
    // Only the year matters to the readers: "5.3" becomes 5 March 2026, and two-digit years fall
    // between 1976 and 2075.
    QDateTime CurrentDateTime() const override { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); }
};

// Pins the clock (this year is 2026) for the readers that fill in the year.
class DateReading : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&m_clock); }
    // The clock is handed over as a pointer to a member of the fixture, so it must be taken out
    // before the fixture dies, or later tests would read a destroyed object.
    void TearDown() override { SetClock(nullptr); }

    FixedClock m_clock;
};

} // namespace

TEST(FormatDateTime, Patterns)
{
    // Single-digit day, month and second and 45 milliseconds make padding visible: d gives 5 and
    // dd 05, z gives 45 and zzz 045.
    const TDateTime tuesday = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case { const char *format; TDateTime value; const char *text; };
    // An am/pm marker changes the hour written before it: 14 becomes 2, while hours 0 and 12 both
    // show as 12. The value -1.25 is day -1, 29 December 1899, plus a quarter of a day, hence
    // 06:00.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", tuesday, "2024-03-05 14:07:09"},
        {"h:mm", tuesday, "14:07"},                    // mm after h is the minute
        {"hh:mm:ss.zzz", tuesday, "14:07:09.045"},
        {"mm/dd hh dd mm", tuesday, "03/05 14 05 03"}, // mm elsewhere is the month
        {"d/m/yy z", tuesday, "5/3/24 45"},
        {"dd mmm yyyy, ddd", tuesday, "05 Mar 2024, Tue"},
        {"dddd, mmmm d", tuesday, "Tuesday, March 5"},
        {"h:nn am/pm|h:nn AM/PM|h a/p|hh ampm", tuesday, "2:07 pm|2:07 PM|2 p|02 PM"},
        {"h am/pm", EncodeTime(0, 30, 0, 0), "12 am"},
        {"h am/pm", EncodeTime(12, 0, 0, 0), "12 pm"},
        {"\"day\" d 'of' mmmm", tuesday, "day 5 of March"},
        {"ddddd|dddddd", tuesday, "03/05/2024|Tuesday, 05 March 2024"},
        {"t|tt", tuesday, "14:07|14:07:09"},
        {"c", tuesday, "03/05/2024 14:07:09"},
        {"c", EncodeDate(2024, 3, 5), "03/05/2024"},   // no time at midnight
        {"yy", EncodeDate(2005, 1, 1), "05"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"", EncodeDate(2000, 1, 1), "01/01/2000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value, TFormatSettings::Invariant()),
                  QString::fromUtf8(c.text))
            << c.format;
    // The last valid day, 31 December 9999, is 2958465, so 2958466 is the first value past the
    // end. NaN compares false with everything, so a check for "too small or too large" alone would
    // let it through.
    for (double outside : {EncodeDate(1, 1, 1) - 1, 2958466.0, 1e300, std::nan("")})
        EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), outside, TFormatSettings::Invariant()), EConvertError);
    // Noon on the first day is -693593.5, which is less than that day's midnight, -693593. A lower
    // limit compared with the raw value would wrongly refuse it.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh"), EncodeDateTime(1, 1, 1, 12, 0, 0, 0), TFormatSettings::Invariant()),
              QStringLiteral("0001-01-01 12"));
}

TEST(FormatDateTime, FollowsThePinnedSettings)
{
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // The calls below that pass no settings use the ones pinned here, for as long as the scope
    // lives.
    TFormatSettingsScope pinned(dayFirst());
    EXPECT_EQ(DateToStr(value), QStringLiteral("05.03.2024"));
    EXPECT_EQ(TimeToStr(value), QStringLiteral("14:07:09"));
    EXPECT_EQ(DateTimeToStr(value), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m"), value), QStringLiteral("5.3"));

    // A format that names itself stops instead of recursing forever.
    TFormatSettings looping = dayFirst();
    // The format c expands to ShortDateFormat, which now holds c again. The test asks only that
    // the call returns without throwing, not for a certain text.
    looping.ShortDateFormat = QStringLiteral("c");
    EXPECT_NO_THROW(FormatDateTime(QStringLiteral("c"), value, looping));
}

TEST_F(DateReading, StrToDateFollowsTheShortDateFormat)
{
    const TFormatSettings s = dayFirst();
    struct Case { const char *text; int y, m, d; };
    // A missing year comes from the fixture's clock. For two digits, 80 gives 1980, but 75 gives
    // 2075 because 1975 lies 51 years back.
    const Case cases[] = {
        {"05.03.2024", 2024, 3, 5}, {" 5.3.2024 ", 2024, 3, 5}, {"5.3", 2026, 3, 5},
        {"5.3.24", 2024, 3, 5}, {"5.3.80", 1980, 3, 5}, {"5.3.75", 2075, 3, 5}, // window of 50 years before 2026
        {"29.2.2024", 2024, 2, 29},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToDate(QLatin1String(c.text), s), EncodeDate(c.y, c.m, c.d)) << c.text;

    // The order of the parts follows ShortDateFormat: year first here, month first in the
    // invariant settings, and both texts mean 5 March.
    TFormatSettings ymd = TFormatSettings::Invariant();
    ymd.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    ymd.DateSeparator = QLatin1Char('-');
    EXPECT_EQ(StrToDate(QStringLiteral("2024-03-05"), ymd), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(QStringLiteral("03/05/2024"), TFormatSettings::Invariant()), EncodeDate(2024, 3, 5));

    // Refused are days the month does not have, a separator other than the dot, an empty part, a
    // day of five digits and anything left over after the year.
    for (const char *bad : {"", "a", "31.02.2024", "5/3/2024", "5.3.2024x", "12345.3.2024", "5..2024", "29.2.2023"}) {
        TDateTime v = 0;
        EXPECT_FALSE(TryStrToDate(QLatin1String(bad), v, s)) << bad;
    }
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), 7, s), 7);
    try {
        StrToDate(QStringLiteral("31.02.2024"), s);
        // Reached only if nothing was thrown; without it, a reader that accepted the text would
        // pass unnoticed.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("'31.02.2024' is not a valid date"));
    }
}

TEST_F(DateReading, StrToTimeAndStrToDateTime)
{
    const TFormatSettings s = dayFirst();
    struct Case { const char *text; int h, n, sec, ms; };
    // Digits after the second are a decimal fraction, so .5 is 500 ms and .045 is 45 ms. An hour
    // alone is enough only with a marker: "9 am" is read, a bare "9" is refused below.
    const Case cases[] = {
        {"14:07:09", 14, 7, 9, 0}, {"14:07", 14, 7, 0, 0}, {"2:07 pm", 14, 7, 0, 0}, {"12:00 AM", 0, 0, 0, 0},
        {"12:30 PM", 12, 30, 0, 0}, {"9 am", 9, 0, 0, 0}, {"14:07:09.5", 14, 7, 9, 500}, {"14:07:09.045", 14, 7, 9, 45},
    };
    // Times are fractions of a day, 14:07 being 847/1440, and mostly have no exact binary form, so
    // the comparison allows a few units in the last place.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(StrToTime(QLatin1String(c.text), s), EncodeTime(c.h, c.n, c.sec, c.ms)) << c.text;
    // With a marker the hour must lie between 1 and 12, which rules out both 13 pm and 0 am.
    for (const char *bad : {"", "9", "25:00", "13:00 pm", "0:00 am", "14:60", "14:07x", "14:"}) {
        TDateTime v = 0;
        EXPECT_FALSE(TryStrToTime(QLatin1String(bad), v, s)) << bad;
    }

    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("05.03.2024 14:07"), s), EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("05.03.2024"), s), EncodeDate(2024, 3, 5));
    // A time alone belongs to day zero, so the result is the bare fraction.
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("14:07"), s), EncodeTime(14, 7, 0, 0));
    const TDateTime past = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // The value is -1.25; writer and reader must agree that the fraction counts forward from
    // midnight even on negative days.
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(past, s), s), past);

    // Lambdas without captures convert to plain function pointers, so one table can hold calls to
    // different readers. QString::number only gives them a common return type.
    struct Error { QString (*call)(const TFormatSettings &); const char *message; };
    const Error errors[] = {
        {[](const TFormatSettings &st) { return QString::number(StrToTime(QStringLiteral("x"), st)); },
         "'x' is not a valid time"},
        {[](const TFormatSettings &st) { return QString::number(StrToDateTime(QStringLiteral("05.03.2024 x"), st)); },
         "'05.03.2024 x' is not a valid date and time"},
    };
    for (const Error &e : errors) {
        try {
            e.call(s);
            ADD_FAILURE() << e.message;
        } catch (const EConvertError &ex) {
            EXPECT_EQ(ex.Message, QLatin1String(e.message));
        }
    }
}

TEST(FormatSettings, BuiltFromALocale)
{
    const TFormatSettings de = TFormatSettings::Create(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    // Month names count from 0, so index 2 is March; day names also count from 0 and start with
    // Sunday.
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("M\u00e4rz"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    const TDateTime value = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(DateToStr(value, de), QStringLiteral("05.03.24"));
    EXPECT_EQ(TimeToStr(value, de), QStringLiteral("14:07:09"));
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, de), QStringLiteral("1.234,50 \u20AC"));
    // The German short date holds only 24 for the year, so reading it back goes through the
    // two-digit year window to reach 2024.
    EXPECT_EQ(StrToDate(DateToStr(value, de), de), EncodeDate(2024, 3, 5));

    const TFormatSettings us = TFormatSettings::Create(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatDateTime(QStringLiteral("t"), value, us), QStringLiteral("2:07 PM"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, us), QStringLiteral("($1,234.50)")); // what the locale itself writes
}
