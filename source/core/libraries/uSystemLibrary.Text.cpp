// Text routines of the standard function library.

#include "uSystemLibrary.Routines.h"

#include "diConvert.h"

#include "System.SysUtils.h"

#include <QLocale>

namespace SystemLibrary {

namespace {

// Text handlers that read their arguments as strings and mostly forward to the run-time function
// of the same name. The leading :: is required there, because the plain name would find the
// handler in this namespace. Delete and Insert work on a local copy and store it back into the
// argument their table row passes by reference.
QString Arg(M &m, int i) { return m.GetInputArgAsString(i); }

} // namespace

void UpperCase(M &m) { m.ReturnOutputArg(::UpperCase(Arg(m, 0))); }
void LowerCase(M &m) { m.ReturnOutputArg(::LowerCase(Arg(m, 0))); }
void CompareStr(M &m) { m.ReturnOutputArg(::CompareStr(Arg(m, 0), Arg(m, 1))); }
void CompareText(M &m) { m.ReturnOutputArg(::CompareText(Arg(m, 0), Arg(m, 1))); }
// A default QLocale follows the application's locale, so the result can depend on language
// settings.
void AnsiUpperCase(M &m) { m.ReturnOutputArg(QLocale().toUpper(Arg(m, 0))); }
void AnsiLowerCase(M &m) { m.ReturnOutputArg(QLocale().toLower(Arg(m, 0))); }
void AnsiCompareStr(M &m) { m.ReturnOutputArg(::AnsiCompareStr(Arg(m, 0), Arg(m, 1))); }
void AnsiCompareText(M &m) { m.ReturnOutputArg(::AnsiCompareText(Arg(m, 0), Arg(m, 1))); }

void Trim(M &m) { m.ReturnOutputArg(::Trim(Arg(m, 0))); }
void TrimLeft(M &m) { m.ReturnOutputArg(::TrimLeft(Arg(m, 0))); }
void TrimRight(M &m) { m.ReturnOutputArg(::TrimRight(Arg(m, 0))); }

void IsValidIdent(M &m)
{
    const QString s = Arg(m, 0);
    bool valid = !s.isEmpty();
    // Stops at the first unit that does not fit. Letters are ASCII only and a digit needs i > 0,
    // so "a1" and "_x" pass while "1a" and the empty text fail.
    for (qsizetype i = 0; valid && i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        valid = letter || (i > 0 && c >= u'0' && c <= u'9');
    }
    m.ReturnOutputArg(valid);
}

void IntToStr(M &m) { m.ReturnOutputArg(VariantToIntegerText(m.GetInputArg(0))); }

void IntToHex(M &m)
{
    const int digits = m.GetInputArgAsInteger(1);
    CheckTextLength(digits); // a width no text can have is refused before it is allocated
    m.ReturnOutputArg(VariantToHexText(m.GetInputArg(0), digits));
}

void StrToInt(M &m) { m.ReturnOutputArg(::StrToInt(Arg(m, 0))); }
void StrToIntDef(M &m) { m.ReturnOutputArg(::StrToIntDef(Arg(m, 0), m.GetInputArgAsInteger(1))); }

void Copy(M &m)
{
    // Count is optional; without it the largest int asks for the rest of the text from Index on.
    const int count = m.InputArgCount() > 2 ? m.GetInputArgAsInteger(2) : 2147483647;
    m.ReturnOutputArg(::Copy(Arg(m, 0), m.GetInputArgAsInteger(1), count));
}

void Delete(M &m)
{
    QString s = Arg(m, 0);
    ::Delete(s, m.GetInputArgAsInteger(1), m.GetInputArgAsInteger(2));
    // This write-back is what changes the script's variable; the edit above touched only the local
    // copy.
    m.SetInputArg(0, s);
}

void Insert(M &m)
{
    QString dest = Arg(m, 1);
    ::Insert(Arg(m, 0), dest, m.GetInputArgAsInteger(2));
    // The destination is argument 1, matching the 0b10 mask in the registration row, not argument
    // 0 as in Delete.
    m.SetInputArg(1, dest);
}

void Pos(M &m) { m.ReturnOutputArg(int(::Pos(Arg(m, 0), Arg(m, 1)))); }
void Length(M &m) { m.ReturnOutputArg(VariantLength(m.GetInputArg(0))); }
void VarToStr(M &m) { m.ReturnOutputArg(Arg(m, 0)); }

void Chr(M &m)
{
    // The UTF-16 unit of the code modulo 65536: Chr(65601) is 'A', Chr(-1) is U+FFFF.
    const auto code = std::uint64_t(m.GetInputArgAsInt64(0));
    m.ReturnOutputArg(QString(QChar(char16_t(code & 0xFFFF))));
}

void Ord(M &m)
{
    const Variant v = m.GetInputArg(0);
    // Stays 0 for empty text and for a value that is neither ordinal nor text.
    std::int64_t result = 0;
    // An ordinal is cut to its low 32 bits and read as signed, so 4294967297 gives 1. Text gives
    // its first UTF-16 unit: "A" is 65.
    if (VariantIsOrdinal(v))
        result = std::int32_t(std::uint32_t(VariantToInt64(v)));
    else if (v.IsText())
        result = v.RawText().isEmpty() ? 0 : v.RawText().at(0).unicode();
    m.ReturnOutputArg(Variant(static_cast<long long>(result)));
}

} // namespace SystemLibrary
