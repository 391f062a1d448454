#pragma once
// Date and time text driven by format settings: FormatDateTime, DateToStr and its kin, and
// the readers StrToDate, StrToTime and StrToDateTime.

#include "System.DateUtils.h"
#include "System.SysUtils.Format.h"

// Pattern letters (either case): d dd ddd dddd ddddd dddddd, m mm mmm mmmm (after h or hh,
// m and mm are the minute), yy yyyy, h hh, n nn, s ss, z zzz, am/pm a/p ampm (any of them
// makes h a 12-hour clock), c t tt, "/" and ":" for the settings' separators; text in single
// or double quotes is copied as it is, and any other character too.
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings = FormatSettings());

QString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());     // ShortDateFormat
QString TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());     // LongTimeFormat
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings()); // "c": no time at midnight

// Dates are numbers separated by DateSeparator in ShortDateFormat's order of day, month and
// year; with two numbers the year is this year; a year of one or two digits lands within
// TwoDigitYearCenturyWindow years before now. Times are h[:n[:s[.z]]] with an optional
// am/pm marker. Failures raise EConvertError "'<text>' is not a valid date" (time,
// date and time).
TDateTime StrToDate(const QString &s, const TFormatSettings &settings = FormatSettings());
bool TryStrToDate(const QString &s, TDateTime &value, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateDef(const QString &s, TDateTime def, const TFormatSettings &settings = FormatSettings());

TDateTime StrToTime(const QString &s, const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &s, TDateTime &value, const TFormatSettings &settings = FormatSettings());
TDateTime StrToTimeDef(const QString &s, TDateTime def, const TFormatSettings &settings = FormatSettings());

// A date, a date followed by a time, or a time alone (on day 0).
TDateTime StrToDateTime(const QString &s, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &s, TDateTime &value, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTimeDef(const QString &s, TDateTime def, const TFormatSettings &settings = FormatSettings());
