#pragma once
// Exceptions and the string helpers every layer uses.
//
// Script strings are QString: lengths and positions count UTF-16 units. The helpers that
// take positions are 1-based, like the script-visible routines built on them. Case folding
// is ASCII-only (a-z), so identifiers compare the same whatever the user's locale is.

#include <QString>
#include <exception>
#include <string>

// Base of every exception the system raises. ClassName() answers the class's own name
// ("EConvertError"), which is what error screens, logs and scripts show.
class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : Message(std::move(message)) {}
    ~Exception() override = default;

    virtual const char *ClassName() const { return "Exception"; }
    const char *what() const noexcept override;

    QString Message;

private:
    mutable std::string m_what;
};

// Declares an exception class with its own name, derived from Base.
#define VD_DECLARE_EXCEPTION(Name, Base)                              \
    class Name : public Base {                                        \
    public:                                                           \
        using Base::Base;                                             \
        const char *ClassName() const override { return #Name; }      \
    };

VD_DECLARE_EXCEPTION(EAbort, Exception)
VD_DECLARE_EXCEPTION(EConvertError, Exception)
VD_DECLARE_EXCEPTION(EArgumentException, Exception)
VD_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
VD_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException)
VD_DECLARE_EXCEPTION(EInvalidCast, Exception)
VD_DECLARE_EXCEPTION(ENotSupportedException, Exception)
VD_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VD_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VD_DECLARE_EXCEPTION(EAccessViolation, Exception)
VD_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VD_DECLARE_EXCEPTION(EExternal, Exception)
VD_DECLARE_EXCEPTION(EMathError, EExternal)
VD_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VD_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VD_DECLARE_EXCEPTION(EOverflow, EMathError)
VD_DECLARE_EXCEPTION(EUnderflow, EMathError)
VD_DECLARE_EXCEPTION(EIntError, EExternal)
VD_DECLARE_EXCEPTION(EDivByZero, EIntError)
VD_DECLARE_EXCEPTION(ERangeError, EIntError)
VD_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VD_DECLARE_EXCEPTION(EVariantError, Exception)
VD_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VD_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VD_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
VD_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VD_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
VD_DECLARE_EXCEPTION(EListError, Exception)
VD_DECLARE_EXCEPTION(EStringListError, EListError)
VD_DECLARE_EXCEPTION(EComponentError, Exception)
VD_DECLARE_EXCEPTION(EStreamError, Exception)
VD_DECLARE_EXCEPTION(EReadError, EStreamError)
VD_DECLARE_EXCEPTION(EWriteError, EStreamError)
VD_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VD_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VD_DECLARE_EXCEPTION(EInOutError, Exception)
VD_DECLARE_EXCEPTION(EOSError, Exception)

// Raises the lists' index error, "List index out of bounds (index)", for a position outside
// 0 .. count - 1.
inline void CheckListIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// ASCII-only case folding: only a-z / A-Z change.
QChar UpCase(QChar c);
QChar LoCase(QChar c);
QString UpperCase(const QString &s);
QString LowerCase(const QString &s);
int CompareText(const QString &a, const QString &b);   // <0, 0, >0, ignoring ASCII case
bool SameText(const QString &a, const QString &b);
int CompareStr(const QString &a, const QString &b);    // ordinal, case-sensitive
// The order of the user's language (the default QLocale's collation; code points in the C
// locale): with case, and ignoring case. -1, 0 or 1. String lists sort with the same routines.
int AnsiCompareStr(const QString &a, const QString &b);
int AnsiCompareText(const QString &a, const QString &b);

// Trim removes characters <= U+0020 only (U+00A0 and other Unicode spaces stay).
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

// 1-based substring helpers with the forgiving bounds of the classic routines.
QString Copy(const QString &s, qsizetype index, qsizetype count);
QString Copy(const QString &s, qsizetype index);            // to the end
qsizetype Pos(const QString &sub, const QString &s, qsizetype offset = 1); // 0 when absent or sub empty
void Insert(const QString &source, QString &s, qsizetype index);
void Delete(QString &s, qsizetype index, qsizetype count);
QString StringOfChar(QChar c, qsizetype count);
QString StringReplaceAll(const QString &s, const QString &from, const QString &to, bool ignoreCase);

// Integer and text conversions with the classic error texts.
QString IntToStr(qint64 value);
// prefix followed by IntToStr(value), made in one allocation: the names a compiler makes by the
// thousand (labels, hidden variables).
QString IntToStr(QStringView prefix, qint64 value);
QString IntToHex(quint64 value, int digits);
qint64 StrToInt64(const QString &s);                 // raises EConvertError
bool TryStrToInt64(const QString &s, qint64 &value); // decimal or $hex / 0x hex, surrounding blanks allowed
// A 32-bit integer: decimal within its range, or hexadecimal ($ or 0x) of up to eight digits
// after leading zeros, a 32-bit word taken with its sign as a hexadecimal literal is ('$FFFF0000'
// is -65536); with a sign in front, hexadecimal digits must give a number within the range.
bool TryStrToInt(const QString &s, int &value);
int StrToInt(const QString &s);                      // TryStrToInt, or EConvertError
int StrToIntDef(const QString &s, int def);

// Quoted strings (the doubling of the quote character inside).
QString QuotedStr(const QString &s, QChar quote = QLatin1Char('\''));
QString AnsiDequotedStr(const QString &s, QChar quote);
