// The value box: storage by kind, the accessors' conversions and the script class.

#include "Vd.LegacyValue.h"

#include "System.DateUtils.Format.h"
#include "System.SysUtils.Format.h"

#include "diConvert.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <limits>

namespace {

// Being [[noreturn]], it can end a failed branch in a value-returning accessor, or the default
// case of a switch, with no return or break after it.
[[noreturn]] void InvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// The cast runs from the machine's current object across to the box. When the current object is of
// another class the result is null, and raising here keeps both handlers from calling through it.
TvdValue *BoxOf(TdiVirtualMachine *machine)
{
    auto *box = dynamic_cast<TvdValue *>(machine->CurrentObject());
    if (!box)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return box;
}

// SetVariant and the setter of SourceValue take the script value as it is.
void SetVariantProc(void *, TdiVirtualMachine *machine) { BoxOf(machine)->SetVariant(machine->GetInputArg(0)); }
void AsVariantProc(void *, TdiVirtualMachine *machine) { machine->ReturnOutputArg(BoxOf(machine)->AsVariant()); }

} // namespace

// The kind is settled before a field is written, so a value that raises leaves the box with its
// earlier content.
void TvdValue::SetVariant(const Variant &value)
{
    const Variant &v = value.Deref();
    // Scripts carry objects as 64-bit numbers: one that names a live object is that object.
    if (v.BaseType() == varInt64) {
        // Only a varInt64 is looked up among live objects. The same number held as a 32-bit
        // integer stays a plain Integer.
        if (TObject *object = TLiveObjects::Find(VarToInt64(v))) {
            SetObject(object);
            return;
        }
    }
    TKind kind = TKind::Empty;
    if (v.IsText()) {
        kind = TKind::Text;
    } else {
        switch (v.BaseType()) {
        case varEmpty: case varNull: kind = TKind::ScriptValue; break;
        case varBoolean: kind = TKind::Boolean; break;
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: kind = TKind::Integer; break;
        // An unsigned 32-bit value can exceed the int range, 4294967295 for example, so it is kept
        // as Int64 and not as Integer.
        case varLongWord: case varInt64: case varUInt64: kind = TKind::Int64; break;
        case varSingle: case varDouble: kind = TKind::Float; break;
        case varCurrency: kind = TKind::Currency; break;
        case varDate: kind = TKind::DateTime; break;
        default: InvalidCast();
        }
    }
    // The three fields change together. Clearing FObject drops a reference left from an earlier
    // object.
    FKind = kind;
    FValue = v;
    FObject = nullptr;
}

void TvdValue::SetObject(TObject *object)
{
    // A nil object still sets the kind to Object, so the box then reads as "(nil)" and not as
    // "(empty)".
    FKind = TKind::Object;
    FValue = Variant();
    FObject = object;
}

Variant TvdValue::AsVariant() const
{
    switch (FKind) {
    case TKind::Empty: return Variant::Null();
    case TKind::Object: return ObjectToVariant(LiveObject());
    default: return FValue;
    }
}

QString TvdValue::ToString() const
{
    switch (FKind) {
    case TKind::Empty: return QStringLiteral("(empty)");
    case TKind::Boolean: return FValue.RawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TKind::Float: return FloatToStr(VarToDouble(FValue));
    // The raw 64-bit amount goes straight into TCurrency, which avoids a detour through floating
    // point and its rounding.
    case TKind::Currency: return CurrToStr(TCurrency{FValue.RawInt64()});
    case TKind::DateTime: return DateTimeToStr(VarToDouble(FValue));
    case TKind::Object: {
        const TObject *object = LiveObject();
        return object ? QStringLiteral("(%1)").arg(object->ClassName()) : QStringLiteral("(nil)");
    }
    default: return VarToStr(FValue);
    }
}

// Text is the only kind read here. A number or a stored Null raises, while an empty box gives an
// empty string; ToString is the accessor that formats other kinds.
QString TvdValue::AsString() const
{
    if (FKind == TKind::Empty)
        return QString();
    if (FKind != TKind::Text)
        InvalidCast();
    return FValue.RawText();
}

bool TvdValue::AsBoolean() const
{
    if (FKind != TKind::Boolean)
        InvalidCast();
    return FValue.RawBool();
}

int TvdValue::AsInteger() const
{
    // Script integer literals travel as 64-bit values: one that fits reads as an integer.
    if (FKind == TKind::Int64) {
        const qint64 v = AsInt64();
        // The check comes before the narrowing: 2147483647 passes, 2147483648 raises instead of
        // wrapping to a negative number.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            InvalidCast();
        return int(v);
    }
    if (FKind != TKind::Integer)
        InvalidCast();
    return VarToInt32(FValue);
}

qint64 TvdValue::AsInt64() const
{
    if (FKind == TKind::Integer)
        return VarToInt32(FValue);
    if (FKind != TKind::Int64)
        InvalidCast();
    // An unsigned value above 9223372036854775807 has no signed counterpart, so it raises before
    // the conversion below.
    if (FValue.BaseType() == varUInt64 && VarToUInt64(FValue) > std::uint64_t(std::numeric_limits<qint64>::max()))
        InvalidCast();
    return FValue.BaseType() == varUInt64 ? qint64(VarToUInt64(FValue)) : VarToInt64(FValue);
}

QObject *TvdValue::AsObject() const
{
    if (FKind == TKind::Empty)
        return nullptr;
    if (FKind != TKind::Object)
        InvalidCast();
    // The result is also nil when the held object has been freed or isn't a QObject.
    return dynamic_cast<QObject *>(LiveObject());
}

TObject *TvdValue::LiveObject() const
{
    return FObject.Get();
}

// One pair of handlers serves both the two methods and SourceValue, so a change to either handler
// shows in both places. A nil scripter is ignored.
void TvdValue::RegisterScriptClass(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    TdiClass *c = scripter->DefineClassByRTTI(&TvdValue::staticMetaObject, QStringLiteral("TvdValue"),
                                              kDefaultVisibilityFilter, false, roInclude);
    c->DefineMethod(QStringLiteral("SetVariant"), 1, tkNone, nullptr, TGenericProc{&SetVariantProc, scripter}, false,
                    0, QStringLiteral("AValue: Variant"));
    c->DefineMethod(QStringLiteral("AsVariant"), 0, tkVariant, nullptr, TGenericProc{&AsVariantProc, scripter});
    c->DefineProp(QStringLiteral("SourceValue"), tkVariant, TGenericProc{&AsVariantProc, scripter},
                  TGenericProc{&SetVariantProc, scripter});
}
