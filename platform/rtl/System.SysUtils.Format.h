#pragma once
// Number formatting and parsing driven by format settings: Format, FormatFloat, FloatToStr,
// FloatToStrF, CurrToStr and StrToFloat.
//
// Every routine takes the settings to use; the default is the process-wide current instance,
// which starts from the user's locale. TFormatSettings::Invariant() gives the locale-independent
// forms ("." as decimal separator) used wherever text must read the same on every machine.
//
// Floats are written from the shortest decimal digits that read back as the same double, and
// rounded on those digits with halves away from zero (1.005 with two decimals gives 1.01).
// A value that rounds to zero is written without a minus sign.

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

class QLocale;

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(','); // a null QChar writes no grouping
    QString CurrencyString;
    int CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;    // 0 "($1)" .. 15 "(1 $)", the classic table
    int CurrencyDecimals = 2;
    QString ShortDateFormat;
    QString LongDateFormat;
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // [0] is Sunday
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;

    // English names, "." and ",", "MM/dd/yyyy", "hh:nn:ss", AM/PM: the same on every machine.
    static const TFormatSettings &Invariant();
    // The separators, formats and names of a Qt locale, date and time patterns translated.
    static TFormatSettings Create(const QLocale &locale);
};

// The process-wide current settings; they start from the system locale. Set them at start-up
// (or in a test) before other threads format anything.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);

// Swaps in settings for a scope and restores the previous ones after it (tests pin with it).
class TFormatSettingsScope {
public:
    explicit TFormatSettingsScope(const TFormatSettings &settings);
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope &) = delete;
    TFormatSettingsScope &operator=(const TFormatSettingsScope &) = delete;

private:
    TFormatSettings m_saved;
};

// A currency amount: a 64-bit integer scaled by 10000 (four exact decimals).
struct TCurrency {
    std::int64_t Scaled = 0;
    friend bool operator==(TCurrency, TCurrency) = default;
};

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General text with at most 15 significant digits: "0.1", "1E16", "1.5E-5", "NAN", "INF", "-INF".
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings());
// Precision counts significant digits (1..18); Digits is the minimum exponent digits (general,
// exponent) or the number of decimals (fixed, number, currency).
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings = FormatSettings());
QString CurrToStr(TCurrency value, const TFormatSettings &settings = FormatSettings());
QString CurrToStrF(TCurrency value, TFloatFormat format, int digits,
                   const TFormatSettings &settings = FormatSettings());

// Number pictures: up to three sections "positive;negative;zero" of "0", "#", ".", ",",
// "E+"/"E-"/"e+"/"e-", and quoted literals.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings = FormatSettings());

// Strict reading: optional sign, digits with the settings' decimal separator, an optional
// exponent, blanks around; also "NAN", "INF" and "-INF". Raises EConvertError
// "'<text>' is not a valid floating point value".
double StrToFloat(const QString &s, const TFormatSettings &settings = FormatSettings());
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &settings = FormatSettings());
double StrToFloatDef(const QString &s, double def, const TFormatSettings &settings = FormatSettings());

// One argument of Format's open array.
using TFormatArg = std::variant<std::int32_t, std::int64_t, double, TCurrency, bool, QString>;

// "%" [index ":"] ["-"] [width] ["." precision] type, type one of d u e f g n m p s x (either
// case); "*" takes a width or precision from the next argument; "%%" writes "%".
// Raises EConvertError "Format '<format>' invalid or incompatible with argument" or
// "No argument for format '<format>'".
QString Format(const QString &format, std::span<const TFormatArg> args,
               const TFormatSettings &settings = FormatSettings());
QString Format(const QString &format, std::initializer_list<TFormatArg> args,
               const TFormatSettings &settings = FormatSettings());
