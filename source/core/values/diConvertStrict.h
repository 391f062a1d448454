#pragma once
// The strict reading of a number, beside the engine's lenient numeric family (diConvert.h), and
// the one conversion of a script value into a host member's number (a property, an argument, an
// event's var parameter): a text is taken only when it is a number as a whole, a value past the
// type's range raises, never wraps.

#include "diVariant.h"

#include <System.SysUtils.h>

#include <QString>
#include <cstdint>

class QMetaEnum;

// As VariantToFloat, but a text must be a number as a whole (blanks around it allowed, the first
// comma a decimal point): '12abc', 'abc' and '' raise the conversion error. For the readers that
// refuse what is no number: date-times, the maths library's float arguments.
double VariantToFloatStrict(const Variant &v);
// As VariantToInt64Rounded, with the same strictness for text; errors name Int64.
std::int64_t VariantToInt64RoundedStrict(const Variant &v);

// --- The host boundary ---------------------------------------------------------------------------

// A value a host member refused: not of the member's kind, or past its range. The conversions
// raise it without a name; the member that was given the value puts its own name in front
// ("Width: 'wide' is not a number"), once, so a member that runs script around a refusal of
// another member's keeps that member's name.
class EdiHostValueError {
public:
    virtual ~EdiHostValueError() = default;
    // Puts "member: " in front of the message unless a member has already been named.
    void NameMember(const QString &member);
    bool Named() const { return FNamed; }

protected:
    virtual QString &MessageText() = 0;

private:
    bool FNamed = false;
};

// A text that is no number, a value of another kind: the script sees EConvertError.
class EdiHostConvertError : public EConvertError, public EdiHostValueError {
public:
    using EConvertError::EConvertError;
    const char *ClassName() const override { return "EConvertError"; }

protected:
    QString &MessageText() override { return Message; }
};

// A number past the range of the member's type, an ordinal that is no value of its enumeration:
// the script sees ERangeError.
class EdiHostRangeError : public ERangeError, public EdiHostValueError {
public:
    using ERangeError::ERangeError;
    const char *ClassName() const override { return "ERangeError"; }

protected:
    QString &MessageText() override { return Message; }
};

// The range of an integer type of the host, with the name its errors give.
struct TdiHostRange {
    std::int64_t Low;
    std::int64_t High;
    const char *Name;
};

inline constexpr TdiHostRange kHostInteger{INT32_MIN, INT32_MAX, "Integer"};
inline constexpr TdiHostRange kHostInt64{INT64_MIN, INT64_MAX, "Int64"};
inline constexpr TdiHostRange kHostLongWord{0, UINT32_MAX, "LongWord"};
inline constexpr TdiHostRange kHostSmallint{INT16_MIN, INT16_MAX, "Smallint"};
inline constexpr TdiHostRange kHostWord{0, UINT16_MAX, "Word"};
inline constexpr TdiHostRange kHostShortInt{INT8_MIN, INT8_MAX, "ShortInt"};
inline constexpr TdiHostRange kHostByte{0, UINT8_MAX, "Byte"};
// A colour is a 32-bit ARGB word, written signed (clRed is -65536) or unsigned ($FFFF0000,
// 4294901760): both spellings of every word, nothing beyond.
inline constexpr TdiHostRange kHostColor{INT32_MIN, UINT32_MAX, "TAlphaColor"};

// The text a refusal shows for a value: texts quoted (and cut after 40 characters), numbers as
// they read.
QString HostValueText(const Variant &v);

// A host integer of the range: integers as they are, floats rounded half to even, a text that is
// a whole number (decimal, "$" or "0x" hexadecimal, or a float text then rounded), Boolean 1 or 0,
// Null and Empty 0. A text that is no number raises EdiHostConvertError "'x' is not a number";
// a value outside the range EdiHostRangeError "N is out of range for Integer".
std::int64_t HostToOrdinal(const Variant &v, const TdiHostRange &range);
inline std::int32_t HostToInteger(const Variant &v)
{
    if (v.VType() == varInteger) [[likely]]
        return std::int32_t(v.RawInt64());
    return std::int32_t(HostToOrdinal(v, kHostInteger));
}
std::uint64_t HostToUInt64(const Variant &v);
// A host float: numbers as they are, a text that is a number as a whole.
double HostToFloat(const Variant &v);
// A Single: as HostToFloat, and a finite value past the Single range raises.
float HostToSingle(const Variant &v);
// A Boolean: 'True' or 'False' (case and blanks ignored), a number or a number text (true when
// it rounds to anything but 0); any other text raises.
bool HostToBoolean(const Variant &v);
// A character: a text of one character (the empty text is #0), or a code from 0 to 65535.
char16_t HostToChar(const Variant &v);
// An element of the enumeration: its name (case ignored, optionally qualified with the type's
// name) or one of its ordinals; a float must be whole. Anything else raises.
std::int32_t HostToEnum(const Variant &v, const QMetaEnum &enumType);
// A set of the element type: an element list or a mask of 32 bits (-2^31 .. 2^32 - 1, taken as
// its bits); an element outside 0 .. 31 or an unknown name raises.
std::int32_t HostToSet(const Variant &v, const QMetaEnum *elementType);

// Raises EdiHostConvertError "<value> is not <what>" ("'wide' is not a number").
[[noreturn]] void RaiseHostKindError(const Variant &v, const QString &what);
// Raises EdiHostRangeError "<value> is out of range for <type>".
[[noreturn]] void RaiseHostRangeError(const Variant &v, const char *typeName);
