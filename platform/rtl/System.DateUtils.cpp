/*
 * Converts between day-count doubles and calendar fields, ISO texts, QDateTime and Unix
 * milliseconds. Dates pass through two integer routines that count days from 1970, and kEpoch1899
 * shifts between that count and the one from 1899. Decoding goes through splitValue, which settles
 * rounding and the carry past midnight, so the date and time parts of one value agree. Encoding
 * adds the time to a day of zero or later and subtracts it from an earlier one. The current time
 * comes from a clock that SetClock can replace.
 */
#include "System.DateUtils.h"
#include "System.SysUtils.h"

#include <QTimeZone>

#include <cmath>
#include <cstdio>

namespace {

// Days from 0001-01-01 (day 1) in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int y, int m, int d)
{
    // The year is made to start in March, so a leap day comes last and shifts no month after it.
    // January and February count to the year before.
    y -= m <= 2;
    // C++ division rounds toward zero, so negative years are moved down first: year -1 falls in
    // era -1, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // With months counted from March, (153 * month + 2) / 5 is the number of days before the
    // month: 0 for March, 31 for April, 61 for May.
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468; // days since 1970-01-01
}

// Inverse of daysFromCivil. For z = 0 it finds era 4, day 135080 of that era, year 369 and day 306
// of the March-based year, which is 1970-01-01.
void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days are taken out before the division by 365, so the last day of a leap year does not
    // spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

// Comes to -25569; adding it to a TDateTime day gives days since 1970, subtracting it goes back.
const std::int64_t kEpoch1899 = daysFromCivil(1899, 12, 30); // relative to 1970-01-01

[[noreturn]] void invalidDateTime(TDateTime value)
{
    throw EConvertError(QStringLiteral("Invalid date and time value %1").arg(value));
}

// Day counts below this magnitude keep milliseconds since 1970 within 64 bits and years within
// an int (about 270 million years either way).
constexpr double kDayCountLimit = 1e11;

std::int64_t wholeDays(TDateTime value)
{
    // The comparison is negated so that NaN, which compares false, raises too instead of reaching
    // the integer conversion.
    if (!(std::fabs(value) < kDayCountLimit))
        invalidDateTime(value);
    return std::int64_t(std::trunc(value));
}

// Splits a value into its day (relative to 1899-12-30) and the milliseconds of its time of
// day, rounded to the nearest millisecond; a time that rounds up to midnight moves to the next day.
void splitValue(TDateTime value, std::int64_t &days, std::int64_t &ms)
{
    days = wholeDays(value);
    const double whole = std::trunc(value);
    // The fraction counts forward from midnight whatever the sign: -1.25 gives day -1 and 21600000
    // ms, which is 06:00.
    ms = std::int64_t(std::llround(std::fabs(value - whole) * MSecsPerDay));
    if (ms >= std::int64_t(MSecsPerDay)) {
        ms -= std::int64_t(MSecsPerDay);
        // Going up by one is the next day on both sides of day 0: just before midnight on day -1
        // becomes day 0.
        ++days;
    }
}

class SystemClock : public IClock {
public:
    QDateTime CurrentDateTime() const override { return QDateTime::currentDateTime(); }
};

// Borrowed, not owned; null selects the system clock.
const IClock *g_clock = nullptr;

} // namespace

TDateTime CheckedDateTime(TDateTime value)
{
    // Negated for the same reason as in wholeDays: NaN must fail the range test.
    if (!(value >= MinDateTime && value <= MaxDateTime))
        invalidDateTime(value);
    return value;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Writes date only on success. The month is tested before DaysInAMonth is asked, and the result is
// negative for days before 1899-12-30.
bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = double(daysFromCivil(year, month, day) - kEpoch1899);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The milliseconds are summed first and divided once: 06:00 is 21600000 / 86400000 = 0.25.
    time = (double(hour) * 3600000.0 + double(min) * 60000.0 + double(sec) * 1000.0 + double(msec)) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, min, sec, msec);
    // For 1899-12-29 06:00 this is -1 - 0.25 = -1.25; adding would give -0.75, which decodes as
    // 18:00 on day 0.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime date, int &year, int &month, int &day)
{
    std::int64_t days, ms;
    splitValue(date, days, ms);
    civilFromDays(days + kEpoch1899, year, month, day);
}

void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec)
{
    std::int64_t days, ms;
    splitValue(time, days, ms);
    hour = int(ms / 3600000);
    ms %= 3600000;
    min = int(ms / 60000);
    ms %= 60000;
    sec = int(ms / 1000);
    msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec, int &msec)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date)
{
    // 1899-12-30 was a Saturday (7).
    const std::int64_t days = wholeDays(date);
    // Day 0 gives 6 and so 7, day 1 gives 0 and so 1. The remainder keeps the sign of a negative
    // day, hence the correction below.
    std::int64_t r = (days + 6) % 7;
    if (r < 0)
        r += 7;
    return int(r) + 1;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

// Drops the sign, so the result can be added or subtracted by whoever joins it to a day again.
TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

TDateTime IncMonth(TDateTime date, int months)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    // Months are counted from year 0 so that years carry by division: 2024-01-31 plus 1 gives
    // 24289, hence year 2024, month 2, and the day is cut to 29. December 9999 plus 1 gives year
    // 10000, which EncodeDate refuses.
    int total = (y * 12 + (m - 1)) + months;
    y = total / 12;
    m = total % 12 + 1;
    d = std::min(d, DaysInAMonth(y, m));
    const TDateTime t = TimeOf(date);
    const TDateTime nd = EncodeDate(y, m, d);
    return nd >= 0 ? nd + t : nd - t;
}

// Only the pointer is kept, so the clock must outlive its use here.
void SetClock(const IClock *clock)
{
    g_clock = clock;
}

const IClock &Clock()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

// An invalid QDateTime has year 0, so EncodeDate raises for it.
TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

bool TryISO8601ToDate(const QString &text, TDateTime &value, bool returnUTC)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 10) // a date at least: Qt would read "2024" alone
        return false;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return false;
    // Sets the zone without moving the clock fields, so 12:00 without a zone becomes 12:00 UTC.
    // This must precede the conversions below, which do shift.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeZone(QTimeZone::utc());
    value = QDateTimeToDateTime(returnUTC ? parsed.toUTC() : parsed.toLocalTime());
    return true;
}

QString DateToISO8601(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(mo, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

namespace {

// Reads `count` digits at `at` into `value`; false when they are not all there.
bool ReadDigits(QStringView text, qsizetype &at, int count, int &value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    // Moves on only after all digits matched; a failed read leaves the position alone, though
    // value may be partly filled.
    at += count;
    return true;
}

// "hh:nn[:ss[.fff...]]" from `at` to the end of the text.
bool ReadISOTime(QStringView text, qsizetype at, TDateTime &time)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    // Each ++at steps over the separator just checked, before the digits after it are read.
    if (!ReadDigits(text, at, 2, hour) || at >= text.size() || text[at] != u':' || !ReadDigits(text, ++at, 2, min))
        return false;
    if (at < text.size()) {
        if (text[at] != u':' || !ReadDigits(text, ++at, 2, sec))
            return false;
        if (at < text.size()) {
            // A point needs at least one digit after it.
            if (text[at] != u'.' || at + 1 >= text.size())
                return false;
            ++at;
            int digit = 0;
            for (; at < text.size(); ++at, ++digit) {
                const char16_t c = text[at].unicode();
                if (c < u'0' || c > u'9')
                    return false;
                if (digit < 3) // finer fractions are cut off
                    msec = msec * 10 + (c - u'0');
            }
            // Pads short fractions to three digits, while ".0456" has already stopped at 045, 45
            // ms.
            for (; digit < 3; ++digit) // ".5" is 500 ms
                msec *= 10;
        }
    }
    return TryEncodeTime(hour, min, sec, msec, time);
}

} // namespace

bool TryISOTextToDateTime(QStringView text, TDateTime &value)
{
    // A date has a digit in this place, so the colon tells the two forms apart.
    if (text.size() >= 3 && text[2] == u':') // a time alone
        return ReadISOTime(text, 0, value);
    qsizetype at = 0;
    int year = 0, month = 0, day = 0;
    if (!ReadDigits(text, at, 4, year) || at >= text.size() || text[at] != u'-' || !ReadDigits(text, ++at, 2, month)
        || at >= text.size() || text[at] != u'-' || !ReadDigits(text, ++at, 2, day))
        return false;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    if (at < text.size()) {
        if ((text[at] != u' ' && text[at] != u'T') || !ReadISOTime(text, at + 1, time))
            return false;
    }
    value = date >= 0 ? date + time : date - time;
    return true;
}

// Widens the requested form when it would drop something: 1.5 asked for as a time gives
// "1899-12-31 12:00:00".
QString DateTimeToISOText(TDateTime value, TISOTextParts parts)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(CheckedDateTime(value), y, mo, d, h, mi, s, ms);
    const bool timeOfDay = h || mi || s || ms;
    if (parts == TISOTextParts::Date && timeOfDay)
        parts = TISOTextParts::DateTime;
    if (parts == TISOTextParts::Time && (y != 1899 || mo != 12 || d != 30))
        parts = TISOTextParts::DateTime;
    // The range check keeps years to four digits, so the longest text is 23 characters.
    char out[32];
    int n = 0;
    if (parts != TISOTextParts::Time)
        n = std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, mo, d);
    if (parts != TISOTextParts::Date) {
        // n is nonzero once a date has been written, and then a blank goes before the time.
        n += std::snprintf(out + n, sizeof out - std::size_t(n), n ? " %02d:%02d:%02d" : "%02d:%02d:%02d", h, mi, s);
        if (ms)
            n += std::snprintf(out + n, sizeof out - std::size_t(n), ".%03d", ms);
    }
    return QString::fromLatin1(out, n);
}

TDateTime Now()
{
    return QDateTimeToDateTime(Clock().CurrentDateTime());
}

// Reads the clock afresh, as Time does. Calls to both can straddle midnight; take Now once and
// split it when the parts must match.
TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

std::int64_t DateTimeToUnixMs(TDateTime value)
{
    std::int64_t days, ms;
    splitValue(value, days, ms);
    return (days + kEpoch1899) * std::int64_t(MSecsPerDay) + ms;
}

TDateTime UnixMsToDateTime(std::int64_t ms)
{
    std::int64_t days = ms / std::int64_t(MSecsPerDay);
    std::int64_t rem = ms % std::int64_t(MSecsPerDay);
    // Makes the remainder count forward from midnight: -1 ms becomes day -1 and 86399999 ms,
    // 1969-12-31 23:59:59.999.
    if (rem < 0) {
        rem += std::int64_t(MSecsPerDay);
        --days;
    }
    const double d = double(days - kEpoch1899);
    const double t = double(rem) / MSecsPerDay;
    return d >= 0 ? d + t : d - t;
}
