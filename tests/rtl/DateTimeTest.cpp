/*
 * Checks the TDateTime number itself: whole days counted from 30 December 1899, with the time of
 * day as a fraction. Dates are encoded, compared with literal day numbers and decoded again, so a
 * shifted epoch is caught even if both directions shift alike. Further tests cover calendar
 * arithmetic, Unix milliseconds, the replaceable clock and the ISO text form.
 */
#include "System.DateUtils.h"
#include "System.SysUtils.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodeDecodeRoundTrip)
{
    struct Case { int y, m, d; double value; };
    // The rows take in the epoch, the days on both sides of it, a leap day and the first and last
    // valid dates.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2024, 2, 29, 45351}, {1899, 12, 29, -1},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case &c : cases) {
        const TDateTime v = EncodeDate(c.y, c.m, c.d);
        // Whole day numbers are exact in a double, so plain equality is right here.
        EXPECT_EQ(v, c.value) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(v, y, m, d);
        EXPECT_EQ(std::tuple(y, m, d), std::tuple(c.y, c.m, c.d));
    }
    // Impossible dates throw instead of rolling over: 29 February 2023 does not become 1 March.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
}

TEST(DateTime, TimeOfDayAndNegativeValues)
{
    int h, mi, s, ms;
    DecodeTime(EncodeTime(13, 45, 30, 250), h, mi, s, ms);
    EXPECT_EQ(std::tuple(h, mi, s, ms), std::tuple(13, 45, 30, 250));

    // Before the epoch the fraction still counts forward from midnight.
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // Day -1 and a quarter of a day combine to -1.25, not -0.75: the fraction's size is the time,
    // whatever the sign.
    EXPECT_DOUBLE_EQ(v, -1.25);
    int y, m, d;
    DecodeDateTime(v, y, m, d, h, mi, s, ms);
    EXPECT_EQ(std::tuple(y, m, d, h), std::tuple(1899, 12, 29, 6));

    // A time that rounds up to midnight belongs to the next day.
    DecodeDateTime(1.0 - 1e-12, y, m, d, h, mi, s, ms);
    EXPECT_EQ(std::tuple(y, m, d, h, mi), std::tuple(1899, 12, 31, 0, 0));
}

TEST(DateTime, CalendarHelpers)
{
    // Sunday counts as 1 and Saturday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5); // Thursday
    EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
    int y, m, d;
    // The day is cut to the length of the target month: 31 January plus one month is 29 February.
    DecodeDate(IncMonth(EncodeDate(2024, 1, 31), 1), y, m, d);
    EXPECT_EQ(std::tuple(y, m, d), std::tuple(2024, 2, 29));
    DecodeDate(IncMonth(EncodeDate(2024, 3, 15), -3), y, m, d);
    EXPECT_EQ(std::tuple(y, m, d), std::tuple(2023, 12, 15));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
}

TEST(DateTime, UnixMillisecondsAndClockSeam)
{
    EXPECT_EQ(DateTimeToUnixMs(EncodeDate(1970, 1, 1)), 0);
    EXPECT_DOUBLE_EQ(UnixMsToDateTime(86400000), EncodeDate(1970, 1, 2));

    struct FixedClock : IClock {
        QDateTime CurrentDateTime() const override { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); }
    } fixed;
    SetClock(&fixed);
    EXPECT_DOUBLE_EQ(Now(), EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2024, 5, 6));
    // The clock lives on this test's stack, so it must be taken out before returning. The checks
    // above are EXPECTs, which carry on after a failure and so let this line run.
    SetClock(nullptr);
}

// The ISO texts databases keep dates in: read strictly (a text that is no date stays a text),
// written back in the same form, whole where a part alone would lose something.
TEST(DateTime, ISOTextReadsAndWritesBack)
{
    struct Read { const char *text; bool ok; const char *written; };
    // Digits past the millisecond are cut, not rounded: .123987 gives .123. Milliseconds are
    // written only when they are not zero, and a time alone lands on day zero, 1899-12-30.
    const Read reads[] = {
        {"2024-03-14", true, "2024-03-14 00:00:00"},
        {"2024-03-14 15:30:45", true, "2024-03-14 15:30:45"},
        {"2024-03-14T15:30", true, "2024-03-14 15:30:00"},
        {"2024-03-14 15:30:45.5", true, "2024-03-14 15:30:45.500"},
        {"2024-03-14 15:30:45.123987", true, "2024-03-14 15:30:45.123"},
        {"1850-06-01 06:00:00", true, "1850-06-01 06:00:00"},
        {"15:30", true, "1899-12-30 15:30:00"},
        {"2024-02-30", false, nullptr}, {"2024-3-14", false, nullptr}, {"2024-03-14 24:00", false, nullptr},
        {"2024-03-14 15:30:45Z", false, nullptr}, {"2024-03-14 15:30:45.", false, nullptr},
        {"14.03.2024", false, nullptr}, {"soon", false, nullptr}, {"", false, nullptr},
    };
    for (const Read &r : reads) {
        SCOPED_TRACE(r.text);
        TDateTime value = -1;
        EXPECT_EQ(TryISOTextToDateTime(QString::fromLatin1(r.text), value), r.ok);
        if (r.ok) {
            EXPECT_EQ(DateTimeToISOText(value), QString::fromLatin1(r.written));
        }
    }
    const TDateTime noon = EncodeDate(2024, 3, 15) + 0.5;
    // The short form is used only when the part left out is empty: midnight for Date, day zero for
    // Time.
    EXPECT_EQ(DateTimeToISOText(EncodeDate(2024, 3, 15), TISOTextParts::Date), "2024-03-15");
    EXPECT_EQ(DateTimeToISOText(noon, TISOTextParts::Date), "2024-03-15 12:00:00"); // the time is kept
    EXPECT_EQ(DateTimeToISOText(EncodeTime(9, 5, 0, 250), TISOTextParts::Time), "09:05:00.250");
    EXPECT_EQ(DateTimeToISOText(noon, TISOTextParts::Time), "2024-03-15 12:00:00"); // so is the date
    EXPECT_THROW(DateTimeToISOText(1e20), EConvertError);
}
