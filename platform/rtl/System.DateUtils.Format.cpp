// Date and time patterns (FormatDateTime) and the matching readers (StrToDate and its kin).

#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"

#include <cmath>

// ---- Writing -----------------------------------------------------------------------------

namespace {

// The calendar fields of one value, decoded once by decompose and passed unchanged through nested
// patterns. month and dayOfWeek count from 1, so appendFormat subtracts 1 before indexing the name
// tables.
struct DateParts {
    int year, month, day, hour, minute, second, msec, dayOfWeek; // dayOfWeek 1 = Sunday
    bool hasTime;
};

// Nested patterns ("c" inside the settings' own formats) stop here rather than loop.
constexpr int kMaxNesting = 3;

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

bool startsWithText(QStringView text, qsizetype at, const char *word)
{
    const QLatin1String w(word);
    return text.size() - at >= w.size() && text.mid(at, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

// Length of the am/pm marker starting at `at`, 0 when there is none.
qsizetype markerLength(QStringView text, qsizetype at)
{
    if (startsWithText(text, at, "am/pm"))
        return 5;
    if (startsWithText(text, at, "ampm"))
        return 4;
    if (startsWithText(text, at, "a/p"))
        return 3;
    return 0;
}

// Looks through the whole pattern before anything is written, because the marker usually stands
// after the hour it affects. Quoted text does not count, and after an unclosed quote the rest is
// literal, so the answer is false. A nested format is examined on its own: a marker inside
// ShortTimeFormat does not change an h in the pattern that holds the t.
bool usesTwelveHours(QStringView format)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isQuote(format[i])) {
            const qsizetype close = format.indexOf(format[i], i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (markerLength(format, i) > 0) {
            return true;
        }
    }
    return false;
}

// Pads with zeros but does not cut: 7 at width 2 gives "07", 123 at width 1 gives "123".
void appendNumber(QString &out, int value, int width)
{
    const QString digits = QString::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += QLatin1Char('0');
    out += digits;
}

// "am/pm" and "a/p" follow the letter case of the pattern; "ampm" writes the settings' texts.
void appendMarker(QString &out, QStringView marker, bool pm, const TFormatSettings &s)
{
    // The length alone tells the markers apart: 5 is am/pm, 4 is ampm, 3 is a/p, as markerLength
    // returns them.
    if (marker.size() == 4) {
        out += pm ? s.TimePMString : s.TimeAMString;
        return;
    }
    // Picks the half of the pattern that applies: "am/pm" splits into 2 characters and the 2 from
    // position 3, "a/p" into 1 and the 1 from position 2. Only the letter case is taken from it,
    // position by position, so "AM/pm" writes "AM" before noon and "pm" after.
    const QStringView chosen = pm ? marker.mid(marker.size() == 5 ? 3 : 2) : marker.left(marker.size() == 5 ? 2 : 1);
    const char *letters = pm ? "pm" : "am";
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const QChar letter = QLatin1Char(letters[i]);
        out += chosen[i].isUpper() ? UpCase(letter) : letter;
    }
}

// Walks the pattern one token at a time: quoted text, then a marker, then a run of the same letter
// in either case. The settings' own formats are expanded by calling itself with depth + 1; past
// kMaxNesting a call adds nothing, which ends a ShortDateFormat that contains "c".
void appendFormat(QString &out, QStringView format, const DateParts &v, const TFormatSettings &s, int depth)
{
    if (depth > kMaxNesting)
        return;
    const bool twelveHours = usesTwelveHours(format);
    // The last letter run seen, needed to read m as minutes after h. Separators and quoted text
    // leave it alone, so the colon in "hh:mm" does not break the link.
    QChar lastToken;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (isQuote(c)) {
            qsizetype close = format.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the pattern; i then lands past the end and the
            // loop stops.
            if (close < 0)
                close = format.size();
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        // Must come before runs are counted, or the m of "am/pm" would be taken for a month.
        // Setting lastToken to A also means an m after the marker is a month again.
        if (const qsizetype marker = markerLength(format, i)) {
            appendMarker(out, format.mid(i, marker), v.hour >= 12, s);
            lastToken = QLatin1Char('A');
            i += marker;
            continue;
        }
        QChar token = UpCase(c);
        qsizetype count = 1;
        while (i + count < format.size() && UpCase(format[i + count]) == token)
            ++count;
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // Only m and mm turn into minutes; mmm after an hour is still a month name. As
            // lastToken then becomes N, a further m is a month: "h:m m" writes hour, minute,
            // month.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H') && count <= 2)
                token = QLatin1Char('N');
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y':
            // One or two letters write the last two digits, 2024 as "24"; three or more write at
            // least four, year 33 as "0033".
            if (count <= 2)
                appendNumber(out, v.year % 100, 2);
            else
                appendNumber(out, v.year, 4);
            break;
        case 'M':
            if (count <= 2)
                appendNumber(out, v.month, int(count));
            else
                out += (count == 3 ? s.ShortMonthNames : s.LongMonthNames)[v.month - 1];
            break;
        case 'D':
            // The run length picks the form: 1 or 2 the day number, 3 or 4 the weekday name, 5 the
            // short date format, 6 or more the long one.
            if (count <= 2)
                appendNumber(out, v.day, int(count));
            else if (count <= 4)
                out += (count == 3 ? s.ShortDayNames : s.LongDayNames)[v.dayOfWeek - 1];
            else
                appendFormat(out, count == 5 ? s.ShortDateFormat : s.LongDateFormat, v, s, depth + 1);
            break;
        case 'H': {
            int hour = v.hour;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHours)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            appendNumber(out, hour, count == 1 ? 1 : 2);
            break;
        }
        case 'N':
            appendNumber(out, v.minute, count == 1 ? 1 : 2);
            break;
        case 'S':
            appendNumber(out, v.second, count == 1 ? 1 : 2);
            break;
        case 'Z':
            appendNumber(out, v.msec, count == 1 ? 1 : 3);
            break;
        case 'T':
            appendFormat(out, count == 1 ? s.ShortTimeFormat : s.LongTimeFormat, v, s, depth + 1);
            break;
        case 'C':
            // Takes just one character of the run, so "cc" writes the value twice; "/" and ":" do
            // the same, and "//" gives two separators.
            count = 1;
            appendFormat(out, s.ShortDateFormat, v, s, depth + 1);
            if (v.hasTime) {
                out += QLatin1Char(' ');
                appendFormat(out, s.LongTimeFormat, v, s, depth + 1);
            }
            break;
        case '/':
            count = 1;
            out += s.DateSeparator;
            break;
        case ':':
            count = 1;
            out += s.TimeSeparator;
            break;
        default:
            // Copied from the pattern itself, not from token, so the original letter case
            // survives.
            out += format.mid(i, count);
        }
        i += count;
    }
}

DateParts decompose(TDateTime value)
{
    DateParts v{};
    DecodeDateTime(value, v.year, v.month, v.day, v.hour, v.minute, v.second, v.msec);
    TDateTime day = 0;
    // The weekday comes from the date re-encoded without its time. Should encoding fail, 1 keeps
    // the index into the day names in range.
    v.dayOfWeek = TryEncodeDate(v.year, v.month, v.day, day) ? DayOfWeek(day) : 1;
    v.hasTime = v.hour != 0 || v.minute != 0 || v.second != 0 || v.msec != 0;
    return v;
}

// The range test is written as a negation because both comparisons are false for NaN, which
// therefore throws too. It runs before decompose, so out-of-range values do not reach the name
// tables.
QString formatWith(QStringView format, TDateTime value, const TFormatSettings &settings)
{
    // Years 1 to 9999 only; anything else (NaN and infinities included) has no calendar date.
    if (!(value > -double(DateDelta) && value < 2958466.0))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    QString out;
    appendFormat(out, format, decompose(value), settings, 0);
    return out;
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    return formatWith(format.isEmpty() ? QStringView(u"c") : QStringView(format), value, settings);
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    return formatWith(u"ddddd", value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return formatWith(u"tt", value, settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return formatWith(u"c", value, settings);
}

// ---- Reading -----------------------------------------------------------------------------

namespace {

// Reads fields from left to right, advancing m_pos. It keeps references, so the text and the
// settings must outlive it. A failed read may leave m_pos moved on, so a second attempt at the
// same text needs a new Scanner.
class Scanner {
public:
    Scanner(const QString &text, const TFormatSettings &settings) : m_text(text), m_s(settings) {}

    bool date(TDateTime &value);
    bool time(TDateTime &value);
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].unicode() <= ' ')
            ++m_pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_text.size();
    }

private:
    bool number(int &value, int maxDigits, int *digits = nullptr);
    bool separator(QChar c);
    bool marker(bool &pm);

    const QString &m_text;
    const TFormatSettings &m_s;
    qsizetype m_pos = 0;
};

// Reads up to maxDigits ASCII digits after optional blanks. digits receives the count with leading
// zeros included, which is how date tells the year "05" (2 digits, century added) from "0005" (4
// digits, taken as written).
bool Scanner::number(int &value, int maxDigits, int *digits)
{
    skipBlanks();
    int n = 0;
    value = 0;
    while (m_pos < m_text.size() && n < maxDigits && m_text[m_pos] >= QLatin1Char('0') && m_text[m_pos] <= QLatin1Char('9')) {
        value = value * 10 + m_text[m_pos].digitValue();
        ++m_pos;
        ++n;
    }
    if (digits)
        *digits = n;
    // A longer run of digits is no field of ours.
    return n > 0 && !(m_pos < m_text.size() && m_text[m_pos].isDigit());
}

bool Scanner::separator(QChar c)
{
    skipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
        ++m_pos;
        return true;
    }
    return false;
}

bool Scanner::marker(bool &pm)
{
    skipBlanks();
    const QStringView rest = QStringView(m_text).mid(m_pos);
    // Morning and afternoon texts alternate, so an odd index means pm. The settings' texts are
    // tried before the plain AM and PM.
    const QString candidates[4] = {m_s.TimeAMString, m_s.TimePMString, QStringLiteral("AM"), QStringLiteral("PM")};
    for (int i = 0; i < 4; ++i) {
        // An empty setting has to be skipped: every text starts with an empty string, so it would
        // match at once.
        if (!candidates[i].isEmpty() && rest.startsWith(candidates[i], Qt::CaseInsensitive)) {
            pm = i % 2 == 1;
            m_pos += candidates[i].size();
            return true;
        }
    }
    return false;
}

// Which field comes first in the short date format decides the order: d, m or y.
char dateOrder(const QString &format)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isQuote(format[i])) {
            const qsizetype close = format.indexOf(format[i], i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        const char c = char(LoCase(format[i]).unicode());
        if (c == 'd' || c == 'm' || c == 'y')
            return c;
    }
    return 'm';
}

bool Scanner::date(TDateTime &value)
{
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    if (!number(n[0], 4, &digits[0]) || !separator(m_s.DateSeparator) || !number(n[1], 4, &digits[1]))
        return false;
    // Remembered so that a second separator without a valid number after it is given back. "1/2/"
    // then reads as two fields with "/" left over, and the caller's atEnd check refuses it.
    const qsizetype afterTwo = m_pos;
    int fields = 2;
    if (separator(m_s.DateSeparator)) {
        if (number(n[2], 4, &digits[2]))
            fields = 3;
        else
            m_pos = afterTwo;
    }

    int year = 0, month = 0, day = 0, yearDigits = 4;
    const char order = dateOrder(m_s.ShortDateFormat);
    // With two numbers only day-first order puts the day first; month-first and year-first formats
    // both read month, then day. yearDigits stays 4, so the century step below is skipped.
    if (fields == 2) {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        year = y;
        if (order == 'd') {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else if (order == 'y') {
        year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
    } else if (order == 'd') {
        day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
    } else {
        month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
    }
    // Places a short year in the hundred years starting at base. With the current year 2024 and a
    // window of 50, base is 1974: 80 becomes 1980, while 30 becomes 1930, lies before base and
    // moves to 2030. With a window of 0 the century of the current year is used as it is.
    if (yearDigits <= 2) {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        const int window = m_s.TwoDigitYearCenturyWindow;
        const int base = y - window;
        year += base / 100 * 100;
        if (window > 0 && year < base)
            year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}

// Each separator commits to the next field: "10:" fails instead of reading as an hour. The marker
// is looked for after whichever fields were present.
bool Scanner::time(TDateTime &value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!number(hour, 2))
        return false;
    bool haveMinute = false;
    if (separator(m_s.TimeSeparator)) {
        if (!number(minute, 2))
            return false;
        haveMinute = true;
        if (separator(m_s.TimeSeparator)) {
            if (!number(second, 2))
                return false;
            if (separator(m_s.DecimalSeparator) || separator(QLatin1Char('.'))) {
                int digits = 0;
                if (!number(msec, 3, &digits))
                    return false;
                // Scales by the digits actually read, so .05 has two digits and becomes 50 ms, not
                // 5.
                for (; digits < 3; ++digits)
                    msec *= 10; // a fraction of a second: .5 is 500 ms
            }
        }
    }
    bool pm = false;
    if (marker(pm)) {
        // A marker demands a 12-hour value, so "0 am" and "13 pm" are refused. Below, the
        // remainder turns 12 am into 0, 12 pm into 12 and 3 pm into 15.
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    } else if (!haveMinute) {
        // A lone number is not a time: "5" fails where "5 pm" and "5:00" pass.
        return false;
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

// Before day 0 the fraction still counts the time forward from midnight but is taken away from the
// day number: day -2 at 06:00 is -2.25. Adding would give -1.75, which belongs to day -1.
TDateTime combine(TDateTime date, TDateTime time)
{
    return date >= 0 ? date + time : date - time;
}

[[noreturn]] void fail(const char *what, const QString &text)
{
    // Both texts go into a single arg call, so a "%2" within the user's text is not replaced.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

// Trailing blanks are accepted, any other leftover text is a failure, and value is written only on
// success.
bool TryStrToDate(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(s, settings);
    TDateTime date = 0;
    if (!scan.date(date) || !scan.atEnd())
        return false;
    value = date;
    return true;
}

bool TryStrToTime(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(s, settings);
    TDateTime time = 0;
    if (!scan.time(time) || !scan.atEnd())
        return false;
    value = time;
    return true;
}

// Tries a date first. Once one has been read, the rest must be empty or a complete time, with no
// second reading. If no date is found, the whole text is read again from its start as a time, as
// with "10:30" when the date separator is "/".
bool TryStrToDateTime(const QString &s, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scan(s, settings);
    TDateTime date = 0, time = 0;
    if (scan.date(date)) {
        if (scan.atEnd()) {
            value = date;
            return true;
        }
        if (!scan.time(time) || !scan.atEnd())
            return false;
        value = combine(date, time);
        return true;
    }
    return TryStrToTime(s, value, settings);
}

TDateTime StrToDate(const QString &s, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(s, value, settings))
        fail("date", s);
    return value;
}

TDateTime StrToTime(const QString &s, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToTime(s, value, settings))
        fail("time", s);
    return value;
}

TDateTime StrToDateTime(const QString &s, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(s, value, settings))
        fail("date and time", s);
    return value;
}

// Unreadable text gives def instead of raising; the caller cannot tell that from a text that
// really holds def.
TDateTime StrToDateDef(const QString &s, TDateTime def, const TFormatSettings &settings)
{
    TDateTime value = 0;
    return TryStrToDate(s, value, settings) ? value : def;
}

TDateTime StrToTimeDef(const QString &s, TDateTime def, const TFormatSettings &settings)
{
    TDateTime value = 0;
    return TryStrToTime(s, value, settings) ? value : def;
}

TDateTime StrToDateTimeDef(const QString &s, TDateTime def, const TFormatSettings &settings)
{
    TDateTime value = 0;
    return TryStrToDateTime(s, value, settings) ? value : def;
}
