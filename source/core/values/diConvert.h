#pragma once
// The engine's conversions between script values and host values.
//
// They differ from the general variant conversions (diVariant.h) on purpose: the first comma of
// a text reads as a decimal point and the number is rounded half to even, Boolean True is 1
// rather than -1, and Null is 0. Text never fails: it reads as its longest numeric prefix, 0
// when it has none ('  42xyz' is 42, '' is 0); a number that does not fit the target raises the
// overflow error. The strict readers are in diConvertStrict.h. Every routine works on its own
// copy and reads through a by-reference value first.

#include "diCode.h"
#include "diVariant.h"

#include <QString>
#include <cstdint>

class QMetaEnum;
class TObject;

std::int32_t VariantHighBound(const Variant &v); // dimension 1; fails on a non-array
std::int32_t VariantLowBound(const Variant &v);
std::int32_t VariantLength(const Variant &v);    // array element count, else text length

QString VariantToText(const Variant &v);         // Null gives ''
std::int32_t VariantToInteger(const Variant &v);
std::int64_t VariantToInt64Rounded(const Variant &v);
std::uint64_t VariantToUInt64(const Variant &v);
double VariantToFloat(const Variant &v);
// True for a number that rounds to anything but 0, for the texts 'True' and 'False' (case and
// blanks ignored) as named, and for a number text by its number; other text raises.
bool VariantToBoolean(const Variant &v);
char16_t VariantToChar(const Variant &v);        // numbers keep their low 8 bits
char16_t VariantToWideChar(const Variant &v);    // numbers keep their low 16 bits
// Ordinal of an enumeration element. Text is an element name (case ignored, optionally qualified
// with the enumeration's own name and a dot); an unknown name raises EConvertError.
std::int32_t VariantToEnumValue(const Variant &v, const QMetaEnum *enumType);
// Set mask: an array lists elements (by name against elementType, else by number), any other
// value is the mask itself. An element outside 0 .. 31 or an unknown name raises EConvertError.
std::int32_t VariantToSet(const Variant &v, const QMetaEnum *elementType);
std::int64_t VariantToInt64(const Variant &v);   // the general conversion (True is -1)
// Decimal text of any integer a script holds: 64-bit signed, and unsigned 64-bit as such; other
// kinds by the engine's rules (floats rounded, number texts read).
QString VariantToIntegerText(const Variant &v);
// Upper-case hexadecimal, padded with zeros to at least digits: a value from -2^31 to 2^32 - 1
// as its 32-bit pattern (-1 is FFFFFFFF, a colour read back keeps its eight digits), any other
// as its 64-bit pattern.
QString VariantToHexText(const Variant &v, int digits);
bool VariantIsString(const Variant &v);
bool VariantIsOrdinal(const Variant &v);

// Lenient, locale-independent number reading: the first comma as a decimal point, the longest
// numeric prefix, 0 when there is none; never fails. The numeric family above reads text so.
double TextToFloat(const QString &text);

// Host objects travel as 64-bit integers, their handles (TObject::Handle). Turning one back goes
// through the live-object table, so a number that names no live object (a freed one's, whatever
// lives at its address now) gives nullptr. Other pointers travel as their address.
Variant ObjectToVariant(const TObject *object);
TObject *VariantToObject(const Variant &v);
Variant PointerToVariant(const void *p);
void *VariantToPointer(const Variant &v);

// A by-reference value to the variant at the end of target's reference chain.
Variant VariantByRef(Variant *target);

// Text for error messages; never fails. With redactText, text values show only their kind and
// length ("UnicodeString:<6 characters>"), so secrets passed to a failing call stay out of logs.
QString VariantDebugText(const Variant &v, bool redactText = false);

// An element of an open array of constants, as host code builds one for ExecuteSubroutine.
struct TVarRec {
    enum Kind : std::uint8_t {
        vtInteger, vtBoolean, vtChar, vtExtended, vtString, vtPointer, vtPChar, vtObject, vtClass,
        vtWideChar, vtPWideChar, vtAnsiString, vtCurrency, vtVariant, vtInterface, vtWideString,
        vtInt64, vtUnicodeString,
    };
    Kind VType = vtInteger;
    std::int64_t VInt64 = 0;  // vtInteger, vtBoolean (0/1), vtChar, vtWideChar, vtInt64, vtCurrency (scaled)
    double VExtended = 0;     // vtExtended
    QString VText;            // vtString, vtAnsiString, vtUnicodeString
    TObject *VObject = nullptr;
    Variant *VVariant = nullptr; // vtVariant: the host's variable
    const void *VPointer = nullptr;

    static TVarRec Int(std::int32_t v) { TVarRec r; r.VType = vtInteger; r.VInt64 = v; return r; }
    static TVarRec Int64(std::int64_t v) { TVarRec r; r.VType = vtInt64; r.VInt64 = v; return r; }
    static TVarRec Bool(bool v) { TVarRec r; r.VType = vtBoolean; r.VInt64 = v; return r; }
    static TVarRec Float(double v) { TVarRec r; r.VType = vtExtended; r.VExtended = v; return r; }
    static TVarRec Text(const QString &v) { TVarRec r; r.VType = vtUnicodeString; r.VText = v; return r; }
    static TVarRec Object(TObject *v) { TVarRec r; r.VType = vtObject; r.VObject = v; return r; }
    static TVarRec Var(Variant *v) { TVarRec r; r.VType = vtVariant; r.VVariant = v; return r; }
};
Variant VarRecToVariant(const TVarRec &rec); // unsupported kinds raise EdiDirovaerFatal

bool MethodAssigned(const TGenericProc &m);
bool MethodEquals(const TGenericProc &a, const TGenericProc &b);

void WriteOrdinal(void *dest, std::uint32_t value, int size);
std::uint32_t ReadOrdinal(const void *source, int size);
std::uint32_t ReadCardinal(const void *source);
