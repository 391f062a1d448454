#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day.
// Before the epoch the whole part counts days back and the fraction still counts forward
// from midnight (-1.25 is 1899-12-29 06:00), as the classic date routines do.

#include <QDateTime>
#include <QStringView>
#include <cstdint>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr int DateDelta = 693594; // days from 0001-01-01 to 1899-12-30

// The date-times of the calendar: 1 January 0001 to the last millisecond of 31 December 9999.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

// value when it lies within MinDateTime .. MaxDateTime; otherwise (NaN and the infinities
// included) raises EConvertError "Invalid date and time value ...", for routines that must not
// answer with a date outside the calendar.
TDateTime CheckedDateTime(TDateTime value);

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime &date);
TDateTime EncodeDate(int year, int month, int day);                   // raises EConvertError
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);          // raises EConvertError
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The decoders and DateTimeToUnixMs count years on either side of the calendar as the calendar
// would go on, but raise EConvertError for a value so far out (or not a number) that its day
// count would not fit their arithmetic.
void DecodeDate(TDateTime date, int &year, int &month, int &day);
void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec,
                    int &msec);
int DayOfWeek(TDateTime date); // 1 = Sunday .. 7 = Saturday

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime IncMonth(TDateTime date, int months); // day clamped to the target month's last day

// The wall clock goes through a seam so tests can pin it.
class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime CurrentDateTime() const = 0; // local time
};
void SetClock(const IClock *clock); // nullptr restores the system clock
const IClock &Clock();

TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime QDateTimeToDateTime(const QDateTime &value); // wall-clock fields, no zone shift
QDateTime DateTimeToQDateTime(TDateTime value);        // local time
// ISO 8601 texts: a date, optionally "T" and a time with optional fraction and zone ("Z" or
// "+hh:mm"). A text without a zone is taken as UTC. The result is the UTC wall clock when
// returnUTC, else the local one; false for any other text.
bool TryISO8601ToDate(const QString &text, TDateTime &value, bool returnUTC = true);
// value (a UTC wall clock) as "yyyy-mm-ddThh:nn:ss.zzzZ".
QString DateToISO8601(TDateTime value);
// Date and time texts as SQL databases keep them: "yyyy-mm-dd", the date with a time after a
// blank or a "T" ("hh:nn", "hh:nn:ss", "hh:nn:ss.zzz", more digits of the fraction cut off), or
// such a time alone. No zone: the text is the wall clock as written. False for any other text,
// and for a date or time that does not exist.
bool TryISOTextToDateTime(QStringView text, TDateTime &value);
// value as such a text: the date alone ("yyyy-mm-dd"), the time alone ("hh:nn:ss") or both
// ("yyyy-mm-dd hh:nn:ss"), with ".zzz" when there are milliseconds. A date with a time of day,
// or a time on a day other than day 0, is written whole, so nothing is lost. Raises
// EConvertError for a value outside the calendar.
enum class TISOTextParts { Date, Time, DateTime };
QString DateTimeToISOText(TDateTime value, TISOTextParts parts = TISOTextParts::DateTime);
// Milliseconds since the Unix epoch of a UTC TDateTime, and back.
std::int64_t DateTimeToUnixMs(TDateTime value);
TDateTime UnixMsToDateTime(std::int64_t ms);
