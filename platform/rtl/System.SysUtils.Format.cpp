// Format settings (the invariant instance, one built from a Qt locale, the current one) and the
// Format directive engine.

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QLocale>

// ---- Settings ----------------------------------------------------------------------------

namespace {

// Also the starting point for Create, so a field that a locale does not supply keeps the value it
// has here.
TFormatSettings makeInvariant()
{
    TFormatSettings s;
    s.CurrencyString = QStringLiteral("\u00A4");
    s.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, dd mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    static const char *const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    static const char *const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = QLatin1String(months[i]);
        s.ShortMonthNames[i] = s.LongMonthNames[i].left(3);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = QLatin1String(days[i]);
        s.ShortDayNames[i] = s.LongDayNames[i].left(3);
    }
    return s;
}

// Translates a Qt date/time pattern into ours: M is the month, m the minute (ours "n"),
// H and h both the hour (ours switch to 12 hours when an am/pm marker is present), AP/ap the
// marker (ours "ampm"); the time zone is dropped and other letters are quoted.
QString fromQtPattern(const QString &qt)
{
    // Works on runs of one repeated character, since the length of a run carries meaning.
    // "HH:mm:ss" becomes "hh:nn:ss" and "h:mm AP" becomes "h:nn ampm".
    QString out;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        qsizetype run = 1;
        while (i + run < qt.size() && qt[i + run] == c)
            ++run;
        // A character outside ASCII maps to '\0' and so reaches the default branch, where it is
        // quoted if it is a letter.
        const char ch = c.unicode() < 128 ? char(c.unicode()) : '\0';
        switch (ch) {
        // Changes the single quotes to double ones and copies the text between them untranslated.
        // This branch sets i itself and skips the step by run at the end; an unclosed literal
        // extends to the end of the pattern.
        case '\'': {
            qsizetype close = qt.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                close = qt.size();
            out += QLatin1Char('"') + qt.mid(i + 1, close - i - 1) + QLatin1Char('"');
            i = close + 1;
            continue;
        }
        case 'd': case 'y': case 's': case 'z': case 'h':
            out += QString(run, c);
            break;
        case 'H':
            out += QString(run, QLatin1Char('h'));
            break;
        case 'M':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'm':
            out += QString(run, QLatin1Char('n'));
            break;
        case 'A': case 'a':
            out += QStringLiteral("ampm");
            // The marker is made of two different letters, so the run counted above does not fit
            // and is set to the length of the marker.
            if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                run = 2;
            else
                run = 1;
            break;
        // Blanks left at the end by the dropped zone are removed by the final trim.
        case 't':
            break;
        default:
            // Without the quotes a stray letter could later be taken for a date or time directive.
            if (c.isLetter())
                out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
            else
                out += QString(run, c);
        }
        i += run;
    }
    return out.trimmed();
}

// The first character of a pattern that is no letter, quote or blank: its separator.
QChar separatorOf(const QString &pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetter() && c != QLatin1Char('"') && c != QLatin1Char(' '))
            return c;
    return fallback;
}

// The one mutable settings object, shared by the whole process. It is built from the system locale
// on first use, so code that runs during static initialisation finds it ready.
TFormatSettings &current()
{
    static TFormatSettings settings = TFormatSettings::Create(QLocale::system());
    return settings;
}

} // namespace

const TFormatSettings &TFormatSettings::Invariant()
{
    static const TFormatSettings invariant = makeInvariant();
    return invariant;
}

TFormatSettings TFormatSettings::Create(const QLocale &locale)
{
    // The C locale gets the fixed settings unchanged instead of the values Qt reports for it.
    if (locale.language() == QLocale::C)
        return Invariant();
    TFormatSettings s = makeInvariant();
    s.DecimalSeparator = locale.decimalPoint().front();
    const QString group = locale.groupSeparator();
    // A null character tells the number writers not to group.
    s.ThousandSeparator = group.isEmpty() ? QChar() : group.front();
    s.CurrencyString = locale.currencySymbol();

    // Find the currency placement among the classic forms by rendering one.
    const QString number = QStringLiteral("1") + s.DecimalSeparator + QStringLiteral("00");
    // Reduces the locale's text for an amount to the form CurrToStrF produces with no decimals:
    // 1.00 becomes 1, and the no-break space and the Unicode minus become their ASCII
    // counterparts. Without this the comparisons below would miss matching forms.
    auto shapeOf = [&](double v) {
        QString text = locale.toCurrencyString(v, s.CurrencyString, 2);
        text.replace(number, QStringLiteral("1"));
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        text.replace(QChar(0x2212), QLatin1Char('-'));
        return text;
    };
    const QString positiveShape = shapeOf(1.0), negativeShape = shapeOf(-1.0);
    // Tries each of the 16 negative forms, and the 4 positive ones during the first four rounds,
    // on an amount of one unit (Scaled 10000). If none gives the locale's text, the starting value
    // stays.
    for (int f = 0; f < 16; ++f) {
        TFormatSettings probe = s;
        probe.CurrencyFormat = f % 4;
        probe.NegCurrFormat = f;
        if (f < 4 && CurrToStrF(TCurrency{10000}, ffCurrency, 0, probe) == positiveShape)
            s.CurrencyFormat = f;
        if (CurrToStrF(TCurrency{-10000}, ffCurrency, 0, probe) == negativeShape)
            s.NegCurrFormat = f;
    }

    s.ShortDateFormat = fromQtPattern(locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = fromQtPattern(locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = fromQtPattern(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = fromQtPattern(locale.timeFormat(QLocale::LongFormat));
    // The separators are read from the translated patterns, so these lines must come after the
    // patterns are set.
    s.DateSeparator = separatorOf(s.ShortDateFormat, QLatin1Char('/'));
    s.TimeSeparator = separatorOf(s.LongTimeFormat, QLatin1Char(':'));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
        s.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts from Monday = 1
        s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

// The reference is to the shared object itself, so it shows later changes by SetFormatSettings or
// a scope; take a copy to keep the present values.
const TFormatSettings &FormatSettings()
{
    return current();
}

void SetFormatSettings(const TFormatSettings &settings)
{
    current() = settings;
}

// Saves the current settings before the body replaces them. Nested scopes must end in reverse
// order, or an older state is put back too late.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings &settings) : m_saved(current())
{
    current() = settings;
}

TFormatSettingsScope::~TFormatSettingsScope()
{
    // Also undoes any SetFormatSettings call made while the scope was open.
    current() = std::move(m_saved);
}

// ---- Format ------------------------------------------------------------------------------

namespace {

// Width and precision beyond this are refused rather than allocated.
constexpr int kMaxCount = 1 << 20;

// Being noreturn, it can end a branch that would otherwise have to supply a value.
[[noreturn]] void invalidFormat(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// A single pass over one format string: run moves the cursor m_p, readCount and nextArg consume
// text and arguments on its behalf, and convert makes the text of one directive. The cursor is not
// reset, so a Formatter serves for one run. It keeps references to the format and settings and a
// view of the arguments, which must outlive it.
class Formatter {
public:
    Formatter(const QString &format, std::span<const TFormatArg> args, const TFormatSettings &settings)
        : m_format(format), m_args(args), m_settings(settings), m_p(format.constData()),
          m_end(m_p + format.size())
    {
    }

    QString run();

private:
    const TFormatArg &nextArg();
    bool readCount(int &value);
    QString convert(QChar type, int precision, const TFormatArg &arg);
    QString integerText(QChar type, int precision, const TFormatArg &arg);

    const QString &m_format;
    std::span<const TFormatArg> m_args;
    const TFormatSettings &m_settings;
    const QChar *m_p;
    const QChar *m_end;
    // The argument the next directive or "*" takes; an explicit index moves it.
    size_t m_argIndex = 0;
};

const TFormatArg &Formatter::nextArg()
{
    // An index written in the format is not checked where it is read, so this test covers it too.
    if (m_argIndex >= m_args.size())
        throw EConvertError(QStringLiteral("No argument for format '%1'").arg(m_format));
    return m_args[m_argIndex++];
}

// A count is digits or "*" (an integer argument); answers false when neither is there.
bool Formatter::readCount(int &value)
{
    // The star takes its number from the same sequence as the values, so "%*d" uses one argument
    // for the width and the next for the number.
    if (m_p < m_end && *m_p == QLatin1Char('*')) {
        ++m_p;
        const TFormatArg &arg = nextArg();
        if (const auto *i = std::get_if<std::int32_t>(&arg))
            value = *i;
        else if (const auto *l = std::get_if<std::int64_t>(&arg); l && *l >= -kMaxCount && *l <= kMaxCount)
            value = int(*l);
        else
            invalidFormat(m_format);
        if (value > kMaxCount || value < -kMaxCount)
            invalidFormat(m_format);
        return true;
    }
    if (m_p >= m_end || !m_p->isDigit() || m_p->unicode() >= 128)
        return false;
    value = 0;
    for (; m_p < m_end && m_p->isDigit() && m_p->unicode() < 128; ++m_p) {
        value = value * 10 + m_p->digitValue();
        // Testing after each digit stops the value long before the multiplication could overflow
        // an int.
        if (value > kMaxCount)
            invalidFormat(m_format);
    }
    return true;
}

// Expects type in upper case. Both readings of the argument are prepared: the signed one for D,
// the unsigned one for the others.
QString Formatter::integerText(QChar type, int precision, const TFormatArg &arg)
{
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    if (const auto *i = std::get_if<std::int32_t>(&arg)) {
        signedValue = *i;
        // Widens by way of 32 bits, so -1 as a 32-bit argument shows FFFFFFFF in hexadecimal and
        // not sixteen F digits.
        unsignedValue = std::uint32_t(*i);
    } else if (const auto *l = std::get_if<std::int64_t>(&arg)) {
        signedValue = *l;
        unsignedValue = std::uint64_t(*l);
    } else {
        invalidFormat(m_format);
    }
    QString digits;
    bool negative = false;
    switch (type.unicode()) {
    case 'D':
        negative = signedValue < 0;
        // The unsigned negation also gives the right magnitude for the lowest 64-bit value.
        digits = QString::number(negative ? 0 - std::uint64_t(signedValue) : std::uint64_t(signedValue));
        break;
    case 'U':
        digits = QString::number(unsignedValue);
        break;
    case 'X':
        digits = QString::number(unsignedValue, 16).toUpper();
        break;
    default: // 'P': a full-width address
        digits = QString::number(unsignedValue, 16).toUpper();
        precision = 16;
    }
    // Precision is the least number of digits, and the sign is added after the padding so that it
    // does not count: -42 with precision 5 gives -00042.
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// Expects type in upper case and a precision of -1 when the format gives none. An argument of the
// wrong kind raises an error instead of being converted, so an integer passed to "%f" is refused.
QString Formatter::convert(QChar type, int precision, const TFormatArg &arg)
{
    switch (type.unicode()) {
    case 'D': case 'U': case 'X': case 'P':
        return integerText(type, precision, arg);
    case 'S': {
        QString text;
        if (const auto *s = std::get_if<QString>(&arg))
            text = *s;
        else if (const auto *b = std::get_if<bool>(&arg))
            text = *b ? QStringLiteral("True") : QStringLiteral("False");
        else
            invalidFormat(m_format);
        // For text the precision is the greatest length, and -1 leaves the text whole.
        if (precision >= 0 && precision < text.size())
            text.truncate(precision);
        return text;
    }
    case 'E': case 'G': {
        double value = 0;
        if (const auto *d = std::get_if<double>(&arg))
            value = *d;
        else if (const auto *c = std::get_if<TCurrency>(&arg))
            value = double(c->Scaled) / 10000.0;
        else
            invalidFormat(m_format);
        if (precision < 0)
            precision = 15;
        // E shows at least three exponent digits and fills the mantissa to the precision: 1234.5
        // with precision 6 gives 1.23450E+003.
        return type == QLatin1Char('E') ? FloatToStrF(value, ffExponent, precision, 3, m_settings)
                                        : FloatToStrF(value, ffGeneral, precision, 0, m_settings);
    }
    case 'F': case 'N': case 'M': {
        const TFloatFormat format = type == QLatin1Char('F') ? ffFixed : type == QLatin1Char('N') ? ffNumber : ffCurrency;
        if (precision < 0)
            precision = format == ffCurrency ? m_settings.CurrencyDecimals : 2;
        if (const auto *d = std::get_if<double>(&arg))
            return FloatToStrF(*d, format, 18, precision, m_settings);
        // A currency stays in its exact decimal form here, without a detour through double.
        if (const auto *c = std::get_if<TCurrency>(&arg))
            return CurrToStrF(*c, format, precision, m_settings);
        invalidFormat(m_format);
    }
    default:
        invalidFormat(m_format);
    }
}

// Copies literal text and replaces each directive in turn. With 3.14159 as the second argument,
// "%1:-8.2f" selects argument 1, counting from 0, and gives 3.14 followed by four blanks.
QString Formatter::run()
{
    QString out;
    out.reserve(m_format.size() + 16);
    while (m_p < m_end) {
        const QChar *literal = m_p;
        while (m_p < m_end && *m_p != QLatin1Char('%'))
            ++m_p;
        out.append(literal, m_p - literal);
        if (m_p == m_end)
            break;
        if (++m_p == m_end)
            invalidFormat(m_format);
        if (*m_p == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++m_p;
            continue;
        }

        // [index ":"] ["-"] [width] ["." precision] type
        int count = 0;
        // The number may be an index or a width; only a colon after it tells which.
        bool haveCount = readCount(count);
        if (m_p < m_end && *m_p == QLatin1Char(':')) {
            if (count < 0)
                invalidFormat(m_format);
            // The index stays moved for later directives, so in "%1:s %s" the second one takes
            // argument 2. A colon without a number goes back to argument 0.
            m_argIndex = haveCount ? size_t(count) : 0;
            haveCount = false;
            ++m_p;
        }
        bool leftAlign = false;
        if (!haveCount && m_p < m_end && *m_p == QLatin1Char('-')) {
            leftAlign = true;
            ++m_p;
        }
        // After an index or a minus the width is still to be read; otherwise the number read first
        // was the width.
        if (!haveCount)
            haveCount = readCount(count);
        int width = haveCount ? count : 0;
        // A negative width can come only from a "*" argument and means left alignment: -6 with the
        // number 42 gives 42 and four blanks.
        if (width < 0) {
            leftAlign = true;
            width = -width;
        }
        int precision = -1;
        if (m_p < m_end && *m_p == QLatin1Char('.')) {
            ++m_p;
            // A point without a number means precision 0. A negative "*" argument becomes -1,
            // which selects the default of the type.
            precision = readCount(count) ? std::max(count, -1) : 0;
        }
        if (m_p == m_end)
            invalidFormat(m_format);
        const QChar type = UpCase(*m_p++);
        if (!QStringView(u"DUEFGNMPSX").contains(type))
            invalidFormat(m_format);
        // The value is taken last, after any arguments used for the width and the precision. Text
        // longer than the width is not cut, as the padding loops then do nothing.
        const QString text = convert(type, precision, nextArg());
        if (!leftAlign)
            for (qsizetype i = text.size(); i < width; ++i)
                out += QLatin1Char(' ');
        out += text;
        if (leftAlign)
            for (qsizetype i = text.size(); i < width; ++i)
                out += QLatin1Char(' ');
    }
    return out;
}

} // namespace

QString Format(const QString &format, std::span<const TFormatArg> args, const TFormatSettings &settings)
{
    return Formatter(format, args, settings).run();
}

QString Format(const QString &format, std::initializer_list<TFormatArg> args, const TFormatSettings &settings)
{
    // The span points into the list's own array, which lives until the call has finished.
    return Format(format, std::span<const TFormatArg>(args.begin(), args.size()), settings);
}
