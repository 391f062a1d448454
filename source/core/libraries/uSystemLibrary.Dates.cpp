// Date and time routines of the standard function library. A date-time counts days since
// 30 December 1899; the time of day is the fraction.

#include "uSystemLibrary.Routines.h"

#include "diNativeCall.h"

#include "System.DateUtils.Format.h"
#include "System.DateUtils.h"
#include "System.SysUtils.h"

namespace SystemLibrary {

namespace {

// A date-time outside the calendar (or not a number at all) is refused instead of giving an
// arbitrary date.
double DateArg(M &m, int i)
{
    return CheckedDateTime(GetInputArgAsDateTime(m, i));
}
int WordArg(M &m, int i) { return int(std::uint16_t(m.GetInputArgAsInteger(i))); }
void ReturnDate(M &m, double value) { m.ReturnOutputArg(Variant::Date(value)); }
void SetWord(M &m, int i, int value) { m.SetInputArg(i, Variant::Word(std::uint16_t(value))); }

} // namespace

void EncodeDate(M &m) { ReturnDate(m, ::EncodeDate(WordArg(m, 0), WordArg(m, 1), WordArg(m, 2))); }

void EncodeTime(M &m)
{
    ReturnDate(m, ::EncodeTime(WordArg(m, 0), WordArg(m, 1), WordArg(m, 2), WordArg(m, 3)));
}

void DecodeDate(M &m)
{
    int year = 0, month = 0, day = 0;
    ::DecodeDate(DateArg(m, 0), year, month, day);
    SetWord(m, 1, year);
    SetWord(m, 2, month);
    SetWord(m, 3, day);
}

void DecodeTime(M &m)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    ::DecodeTime(DateArg(m, 0), hour, min, sec, msec);
    SetWord(m, 1, hour);
    SetWord(m, 2, min);
    SetWord(m, 3, sec);
    SetWord(m, 4, msec);
}

void DayOfWeek(M &m) { m.ReturnOutputArg(Variant::Word(std::uint16_t(::DayOfWeek(DateArg(m, 0))))); }
void Date(M &m) { ReturnDate(m, ::Date()); }
void Time(M &m) { ReturnDate(m, ::Time()); }
void Now(M &m) { ReturnDate(m, ::Now()); }
void IncMonth(M &m)
{
    const double date = DateArg(m, 0);
    // More months than the calendar spans can only land outside it.
    const int months = m.GetInputArgAsInteger(1);
    if (months < -12 * 10000 || months > 12 * 10000)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    ReturnDate(m, ::IncMonth(date, months));
}
void IsLeapYear(M &m) { m.ReturnOutputArg(::IsLeapYear(WordArg(m, 0))); }
void DateToStr(M &m) { m.ReturnOutputArg(::DateToStr(DateArg(m, 0))); }
void TimeToStr(M &m) { m.ReturnOutputArg(::TimeToStr(DateArg(m, 0))); }
void DateTimeToStr(M &m) { m.ReturnOutputArg(::DateTimeToStr(DateArg(m, 0))); }
void StrToDate(M &m) { ReturnDate(m, ::StrToDate(m.GetInputArgAsString(0))); }
void StrToTime(M &m) { ReturnDate(m, ::StrToTime(m.GetInputArgAsString(0))); }
void StrToDateTime(M &m) { ReturnDate(m, ::StrToDateTime(m.GetInputArgAsString(0))); }
void FormatDateTime(M &m) { m.ReturnOutputArg(::FormatDateTime(m.GetInputArgAsString(0), DateArg(m, 1))); }

} // namespace SystemLibrary
