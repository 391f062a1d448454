// Record wrappers and the conversions between script values and host values.

#include "diRttiDefine.h"

#include "diConvert.h"
#include "diConvertStrict.h"
#include "diRttiValueTypes.h"
#include "diErrors.h"

#include <System.SysUtils.h>
#include <System.Object.h>
#include <System.UITypes.h>

#include <QSequentialIterable>
#include <QStringList>

#include <algorithm>
#include <vector>

// --- Record wrappers -----------------------------------------------------------------------------

TGenericRecordWrapper::TGenericRecordWrapper(const QVariant &value) : FRecordValue(value)
{
    if (!IsRecordType(value.metaType()))
        RaiseScripterFatal(QStringLiteral("A record wrapper needs a record value"));
    FRecordValue.detach(); // a copy of its own
}

QString TGenericRecordWrapper::ClassName() const
{
    return RecordTypeName(FRecordValue.metaType());
}

TdiRecordWrappers::~TdiRecordWrappers()
{
    // Newest first, as scripts made them.
    while (!m_items.empty())
        m_items.pop_back();
}

TGenericRecordWrapper *TdiRecordWrappers::Add(const QVariant &value)
{
    m_items.push_back(std::make_unique<TGenericRecordWrapper>(value));
    return m_items.back().get();
}

bool TdiRecordWrappers::Free(TObject *object)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto &w) { return w.get() == object; });
    if (it == m_items.end())
        return false;
    std::unique_ptr<TGenericRecordWrapper> gone = std::move(*it);
    m_items.erase(it);
    return true;
}

// --- Script value to host value ------------------------------------------------------------------

[[noreturn]] static void InvalidCast()
{
    throw EConvertError(QStringLiteral("Invalid class typecast"));
}

QVariant VariantToQVariant(const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.IsArray()) {
        QVariantList list;
        if (v.ArrayDimCount() == 1) {
            for (std::int32_t i = 0; i < v.ArrayElementCount(); ++i)
                list.append(VariantToQVariant(v.ArrayItem(i)));
        }
        return list;
    }
    switch (v.BaseType()) {
    case varEmpty: case varNull: return QVariant();
    case varBoolean: return QVariant(v.RawBool());
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        return QVariant(int(VarToInt32(v)));
    case varLongWord: case varInt64: return QVariant(qlonglong(VarToInt64(v)));
    case varUInt64: return QVariant(qulonglong(VarToUInt64(v)));
    case varSingle: case varDouble: case varCurrency: case varDate: return QVariant(VarToDouble(v));
    default: break;
    }
    if (v.IsText())
        return QVariant(v.RawText());
    return QVariant();
}

static bool IsNonZero(const Variant &v)
{
    if (v.BaseType() == varBoolean)
        return v.RawBool();
    if (v.IsEmpty() || v.IsNull())
        return false;
    if (VariantIsOrdinal(v))
        return VariantToInt64(v) != 0;
    if (v.IsText())
        return VarToBool(v);
    return VarToDouble(v) != 0;
}

// Host properties and arguments of number types take a text only when it is a number as a whole
// (the first comma a decimal point); the engine's own numeric family reads texts leniently.
static std::int64_t HostInt64(const Variant &v)
{
    return VariantToInt64RoundedStrict(v);
}

static double HostFloat(const Variant &v)
{
    return VariantToFloatStrict(v);
}

// --- The library's own value types ----------------------------------------------------------------

namespace {

struct TValueTypeRow {
    QMetaType Type;
    TdiTypeKind Kind;
    Variant (*Read)(const void *data);
    void (*Write)(const Variant &value, void *data);
};

// A colour reads back as its 32-bit ARGB word taken as a signed integer, the form of the colour
// constants and of an eight-digit literal (clRed and $FFFF0000 are both -65536); written, it
// takes the low 32 bits of any integer, so an unsigned spelling (4294901760) stores the same:
// its kind stays the 64-bit one, which lets such a value through to the writer.
Variant ReadColor(const void *data)
{
    return Variant(std::int32_t(static_cast<const TAlphaColor *>(data)->Value));
}

void WriteColor(const Variant &value, void *data)
{
    static_cast<TAlphaColor *>(data)->Value = std::uint32_t(VariantToInt64Rounded(value));
}

// A plain object reference travels as the object's reference, nil as 0.
Variant ReadObject(const void *data)
{
    return ObjectToVariant(*static_cast<TObject *const *>(data));
}

void WriteObject(const Variant &value, void *data)
{
    *static_cast<TObject **>(data) = (value.IsEmpty() || value.IsNull()) ? nullptr : VariantToObject(value);
}

// A shift state travels as its set, as events pass it (the integer, bit n for the element of
// ordinal n); it takes that integer, a set ([ssShift, ssCtrl]) or a TShiftState record.
Variant ReadShiftState(const void *data)
{
    return Variant(int(static_cast<const TShiftState *>(data)->Bits));
}

void WriteShiftState(const Variant &value, void *data)
{
    const Variant &v = value.Deref();
    if (VariantIsOrdinal(v) && v.VType() != varBoolean) {
        if (auto *wrapper = dynamic_cast<TGenericRecordWrapper *>(VariantToObject(v));
            wrapper && wrapper->RecordType() == QMetaType::fromType<TShiftState>()) {
            *static_cast<TShiftState *>(data) = wrapper->Value().value<TShiftState>();
            return;
        }
    }
    const std::int32_t bits = (v.IsEmpty() || v.IsNull()) ? 0 : VariantToSet(v, nullptr);
    if (bits < 0 || bits > 0xFFFF)
        throw EConvertError(QStringLiteral("%1 is not a shift state").arg(bits));
    static_cast<TShiftState *>(data)->Bits = std::uint16_t(bits);
}

const std::vector<TValueTypeRow> &ValueTypes()
{
    static const std::vector<TValueTypeRow> rows = {
        {QMetaType::fromType<TAlphaColor>(), tkInt64, &ReadColor, &WriteColor},
        {QMetaType::fromType<TObject *>(), tkClass, &ReadObject, &WriteObject},
        {QMetaType::fromType<TShiftState>(), tkSet, &ReadShiftState, &WriteShiftState},
    };
    return rows;
}

const TValueTypeRow *ValueTypeRow(QMetaType type)
{
    if (!type.isValid())
        return nullptr;
    for (const TValueTypeRow &row : ValueTypes()) {
        if (row.Type == type)
            return &row;
    }
    return nullptr;
}

} // namespace

TdiTypeKind RttiValueTypeKind(QMetaType type)
{
    const TValueTypeRow *row = ValueTypeRow(type);
    return row ? row->Kind : tkNone;
}

static QVariant OrdinalValue(QMetaType target, std::int64_t ordinal)
{
    QVariant r(target);
    WriteOrdinal(r.data(), std::uint32_t(ordinal), int(std::min<qsizetype>(target.sizeOf(), 4)));
    return r;
}

// The enumeration (or set) of the last type asked for is kept, since a script passes the same
// kind over and over.
static const QMetaEnum &CachedEnumOfType(QMetaType target)
{
    thread_local int lastType = 0;
    thread_local QMetaEnum lastEnum;
    if (target.id() != lastType) {
        lastEnum = EnumOfType(target);
        lastType = target.id();
    }
    return lastEnum;
}

// An enumeration takes only its own values: the host indexes tables by them.
static void CheckEnumValue(QMetaType target, std::int64_t ordinal)
{
    const QMetaEnum &lastEnum = CachedEnumOfType(target);
    if (lastEnum.isValid() && !lastEnum.isFlag() &&
        (ordinal < INT32_MIN || ordinal > INT32_MAX || !lastEnum.valueToKey(int(ordinal))))
        throw ERangeError(QStringLiteral("%1 is not a value of %2").arg(ordinal).arg(QString::fromLatin1(lastEnum.name())));
}

static QVariant ObjectValue(QMetaType target, const Variant &v)
{
    TObject *object = (v.IsEmpty() || v.IsNull()) ? nullptr : VariantToObject(v);
    QObject *q = dynamic_cast<QObject *>(object);
    if (object && !q)
        InvalidCast();
    if (q && target.metaObject() && !q->metaObject()->inherits(target.metaObject()))
        InvalidCast();
    // moc puts QObject first among the bases, so the object pointer is the class pointer.
    QVariant r(target);
    *static_cast<QObject **>(r.data()) = q;
    return r;
}

static QVariant ListValue(TdiRegistryHost *host, QMetaType target, const Variant &v)
{
    const QMetaType element = DynArrayElementType(target);
    QVariantList items;
    if (v.IsArray() && v.ArrayDimCount() == 1) {
        for (std::int32_t i = 0; i < v.ArrayElementCount(); ++i)
            items.append(element.id() == QMetaType::QVariant ? VariantToQVariant(v.ArrayItem(i))
                                                              : ScrPrepareValue(host, element, v.ArrayItem(i)));
    } else if (!v.IsEmpty() && !v.IsNull()) {
        InvalidCast();
    }
    if (target.id() == QMetaType::QVariantList)
        return items;
    QVariant r(target);
    if (target.id() == QMetaType::QStringList) {
        QStringList list;
        for (const QVariant &item : items)
            list.append(item.toString());
        return list;
    }
    QSequentialIterable it = r.view<QSequentialIterable>();
    if (!it.metaContainer().canAddValue())
        InvalidCast();
    for (const QVariant &item : items)
        it.addValue(item);
    return r;
}

QVariant ScrPrepareValue(TdiRegistryHost *host, QMetaType target, const Variant &value)
{
    const Variant &v = value.Deref();
    if (!target.isValid())
        InvalidCast();
    if (const TValueTypeRow *row = ValueTypeRow(target)) {
        QVariant r(target);
        row->Write(v, r.data());
        return r;
    }
    switch (RttiTypeKind(target)) {
    case tkClass: return ObjectValue(target, v);
    case tkEnumeration:
        if (IsBooleanType(target))
            return QVariant(IsNonZero(v));
        CheckEnumValue(target, VariantToInt64(v));
        return OrdinalValue(target, VariantToInt64(v));
    case tkRecord: {
        auto *wrapper = VariantIsOrdinal(v) ? dynamic_cast<TGenericRecordWrapper *>(VariantToObject(v)) : nullptr;
        if (wrapper && wrapper->RecordType() == target)
            return wrapper->Value();
        InvalidCast();
    }
    case tkSet: {
        // An element list ([loCaseInsensitive], []) or a mask, as a set property takes it.
        const QMetaEnum &elements = CachedEnumOfType(target);
        return OrdinalValue(target, VariantToSet(v, elements.isValid() ? &elements : nullptr));
    }
    case tkVariant: {
        // nil (the only value of the byte kind a script makes) is no value, not the number 0: a
        // JSON container given nil writes null.
        const QVariant inner = v.VType() == varByte ? QVariant::fromValue(nullptr) : VariantToQVariant(v);
        return QVariant(target, &inner);
    }
    case tkDynArray: return ListValue(host, target, v);
    case tkUString: return QVariant(VariantToText(v));
    case tkLString: return QVariant(VariantToText(v).toLatin1());
    case tkWChar:
        if (target.id() == QMetaType::Char16)
            return QVariant::fromValue(VariantIsString(v) ? VariantToWideChar(v) : char16_t(VariantToInteger(v)));
        return QVariant(QChar(VariantIsString(v) ? VariantToWideChar(v) : char16_t(VariantToInteger(v))));
    case tkInteger: return ScrOrdinalValue(HostInt64(v), v.VType(), target);
    case tkInt64:
        if (target.id() == QMetaType::ULongLong || target.id() == QMetaType::ULong) {
            QVariant r(target);
            *static_cast<std::uint64_t *>(r.data()) = VariantToUInt64(v);
            return r;
        } else {
            QVariant r(target);
            *static_cast<std::int64_t *>(r.data()) = HostInt64(v);
            return r;
        }
    case tkFloat: {
        QVariant r(HostFloat(v));
        if (r.metaType() != target && !r.convert(target))
            InvalidCast();
        return r;
    }
    default: break;
    }
    // A class reference names a registered class.
    if (target == QMetaType::fromType<const QMetaObject *>() && VariantIsOrdinal(v)) {
        TdiClass *c = host ? host->ClassFromReference(VariantToInt64(v)) : nullptr;
        if (c && c->ClassRef)
            return QVariant::fromValue(c->ClassRef);
    }
    QVariant r = VariantToQVariant(v);
    if (r.metaType() != target && !r.convert(target))
        InvalidCast();
    return r;
}

QVariant ScrOrdinalValue(std::int64_t value, TVarType from, QMetaType target)
{
    struct Range {
        std::int64_t Low, High;
        const char *Name;
    };
    Range range{INT32_MIN, INT32_MAX, "Integer"};
    switch (target.id()) {
    case QMetaType::UInt: range = {0, UINT32_MAX, "LongWord"}; break;
    case QMetaType::Short: range = {INT16_MIN, INT16_MAX, "Smallint"}; break;
    case QMetaType::UShort: range = {0, UINT16_MAX, "Word"}; break;
    case QMetaType::SChar: range = {INT8_MIN, INT8_MAX, "ShortInt"}; break;
    case QMetaType::UChar: range = {0, UINT8_MAX, "Byte"}; break;
    case QMetaType::Char: range = {INT8_MIN, UINT8_MAX, "Byte"}; break; // signed or not by platform
    default: break;
    }
    if (value < range.Low || value > range.High)
        RaiseVariantOverflow(from, range.Name);
    QVariant r(target);
    WriteOrdinal(r.data(), std::uint32_t(value), int(std::min<qsizetype>(target.sizeOf(), 4)));
    return r;
}

// --- Plain values --------------------------------------------------------------------------------

TdiPlainType ScrPlainType(QMetaType type)
{
    if (!type.isValid())
        return ptVoid;
    switch (type.id()) {
    case QMetaType::Void: return ptVoid;
    case QMetaType::Int: return ptInt;
    case QMetaType::LongLong: return ptInt64;
    case QMetaType::Double: return ptDouble;
    case QMetaType::Bool: return ptBool;
    case QMetaType::QString: return ptString;
    default: return ptOther;
    }
}

void ScrPreparePlain(TdiPlainType type, const Variant &value, TdiPlainValue &into)
{
    const Variant &v = value.Deref();
    void *data = into.Prepare(type);
    switch (type) {
    case ptInt: {
        const std::int64_t i = HostInt64(v); // as the general path: then the range
        if (i < INT32_MIN || i > INT32_MAX)
            RaiseVariantOverflow(v.VType(), "Integer");
        *static_cast<int *>(data) = int(i);
        return;
    }
    case ptInt64: *static_cast<qint64 *>(data) = HostInt64(v); return;
    case ptDouble: *static_cast<double *>(data) = HostFloat(v); return;
    case ptBool: *static_cast<bool *>(data) = IsNonZero(v); return;
    case ptString: *static_cast<QString *>(data) = VariantToText(v); return;
    default: RaiseScripterFatal(QStringLiteral("Not a plain value type"));
    }
}

Variant ScrPlainValueOf(TdiPlainType type, const void *data)
{
    switch (type) {
    case ptInt: return Variant(*static_cast<const int *>(data));
    case ptInt64: return Variant(static_cast<long long>(*static_cast<const qint64 *>(data)));
    case ptDouble: return Variant(*static_cast<const double *>(data));
    case ptBool: return Variant(*static_cast<const bool *>(data));
    case ptString: return Variant(*static_cast<const QString *>(data));
    default: return Variant::Null();
    }
}

// --- Host value to script value ------------------------------------------------------------------

static std::int32_t OrdinalOf(const QVariant &value)
{
    return std::int32_t(ReadOrdinal(value.constData(), int(std::min<qsizetype>(value.metaType().sizeOf(), 4))));
}

Variant ScrValueOf(TdiRegistryHost *host, const QVariant &value)
{
    if (!value.isValid())
        return Variant::Null();
    const QMetaType type = value.metaType();
    if (const TValueTypeRow *row = ValueTypeRow(type))
        return row->Read(value.constData());
    switch (RttiTypeKind(type)) {
    case tkEnumeration:
        if (IsBooleanType(type))
            return Variant(value.toBool());
        return Variant(OrdinalOf(value));
    case tkSet: return Variant(OrdinalOf(value));
    case tkInteger:
        if (type.id() == QMetaType::UInt)
            return Variant(unsigned(value.toUInt()));
        return Variant(int(value.toInt()));
    case tkInt64:
        if (type.id() == QMetaType::ULongLong || type.id() == QMetaType::ULong)
            return Variant(static_cast<unsigned long long>(value.toULongLong()));
        return Variant(static_cast<long long>(value.toLongLong()));
    case tkFloat: return Variant(value.toDouble());
    case tkWChar:
        if (type.id() == QMetaType::Char16)
            return Variant(QString(QChar(value.value<char16_t>())));
        return Variant(QString(value.toChar()));
    case tkUString: return Variant(value.toString());
    case tkLString: return Variant::AnsiString(QString::fromLatin1(value.toByteArray()));
    case tkVariant: {
        const QVariant inner = *static_cast<const QVariant *>(value.constData());
        return inner.metaType().id() == QMetaType::QVariant ? Variant::Null() : ScrValueOf(host, inner);
    }
    case tkClass: {
        // nil is the reference 0, so that "X = nil" holds for it.
        QObject *q = *static_cast<QObject *const *>(value.constData());
        if (!q)
            return ObjectToVariant(nullptr);
        TObject *object = dynamic_cast<TObject *>(q);
        return object ? ObjectToVariant(object) : Variant::Null();
    }
    case tkRecord: {
        TdiRecordWrappers *owner = host ? host->RecordWrappers() : nullptr;
        if (!owner)
            RaiseScripterFatal(QStringLiteral("Record values need a scripter that owns their wrappers"));
        return ObjectToVariant(owner->Add(value));
    }
    case tkDynArray: {
        const QSequentialIterable it = value.value<QSequentialIterable>();
        const qsizetype n = it.size();
        Variant array = Variant::Array(0, std::int32_t(n) - 1);
        for (qsizetype i = 0; i < n; ++i)
            array.ArraySetItem(std::int32_t(i), ScrValueOf(host, it.at(i)));
        return array;
    }
    default: break;
    }
    return Variant::Null();
}

TClass RttiTypeClass(QMetaType type)
{
    if (!type.isValid() || !(type.flags() & QMetaType::PointerToQObject))
        return nullptr;
    return type.metaObject();
}
