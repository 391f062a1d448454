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

// The name of the type of a parameter or property, as scripts know it.
static QString TypeNameOf(QMetaType target)
{
    if (const QMetaObject *mo = target.metaObject())
        return QString::fromLatin1(mo->className());
    if (!target.isValid())
        return QStringLiteral("a value of a known type");
    QString name = QString::fromLatin1(target.name());
    name.remove(u'*');
    return name.trimmed();
}

// A value as a refusal shows it: an object by its class, anything else as it reads.
static QString ShownValue(const Variant &v)
{
    if (VariantIsOrdinal(v) && v.VType() != varBoolean)
        if (const TObject *object = VariantToObject(v))
            return object->ClassName();
    return HostValueText(v);
}

// A value of another kind than the parameter or property takes: "X is not a TControl".
[[noreturn]] static void InvalidCast(const Variant &v, QMetaType target)
{
    throw EdiHostConvertError(QStringLiteral("%1 is not a %2").arg(ShownValue(v), TypeNameOf(target)));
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
        return HostToBoolean(v);
    return VarToDouble(v) != 0;
}

// Host properties and arguments of number types take a text only when it is a number as a whole
// (the first comma a decimal point) and a value only within their type's range
// (diConvertStrict.h); the engine's own numeric family reads texts leniently.
static std::int64_t HostInt64(const Variant &v)
{
    return HostToOrdinal(v, kHostInt64);
}

// The range of an integer type of 32 bits or fewer.
static const TdiHostRange &RangeOfType(QMetaType target)
{
    static constexpr TdiHostRange kChar{INT8_MIN, UINT8_MAX, "Byte"}; // signed or not by platform
    switch (target.id()) {
    case QMetaType::UInt: return kHostLongWord;
    case QMetaType::Short: return kHostSmallint;
    case QMetaType::UShort: return kHostWord;
    case QMetaType::SChar: return kHostShortInt;
    case QMetaType::UChar: return kHostByte;
    case QMetaType::Char: return kChar;
    default: return kHostInteger;
    }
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
    static_cast<TAlphaColor *>(data)->Value = std::uint32_t(HostToOrdinal(value, kHostColor));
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
    const std::int32_t bits = (v.IsEmpty() || v.IsNull()) ? 0 : HostToSet(v, nullptr);
    if (bits < 0 || bits > 0xFFFF)
        throw EdiHostRangeError(QStringLiteral("%1 is not a shift state").arg(bits));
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

// An enumeration takes only its own values, by name or ordinal: the host indexes tables by them.
static std::int32_t EnumValue(QMetaType target, const Variant &v)
{
    const QMetaEnum &e = CachedEnumOfType(target);
    return e.isValid() && e.isFlag() ? HostToSet(v, &e) : HostToEnum(v, e);
}

static QVariant ObjectValue(QMetaType target, const Variant &v)
{
    TObject *object = (v.IsEmpty() || v.IsNull()) ? nullptr : VariantToObject(v);
    QObject *q = dynamic_cast<QObject *>(object);
    if ((object && !q) || (q && target.metaObject() && !q->metaObject()->inherits(target.metaObject())))
        InvalidCast(v, target);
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
        throw EdiHostConvertError(QStringLiteral("%1 is not an array").arg(ShownValue(v)));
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
        InvalidCast(v, target);
    for (const QVariant &item : items)
        it.addValue(item);
    return r;
}

QVariant ScrPrepareValue(TdiRegistryHost *host, QMetaType target, const Variant &value)
{
    const Variant &v = value.Deref();
    if (!target.isValid())
        InvalidCast(v, target);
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
        return OrdinalValue(target, EnumValue(target, v));
    case tkRecord: {
        auto *wrapper = VariantIsOrdinal(v) ? dynamic_cast<TGenericRecordWrapper *>(VariantToObject(v)) : nullptr;
        if (wrapper && wrapper->RecordType() == target)
            return wrapper->Value();
        InvalidCast(v, target);
    }
    case tkSet: {
        // An element list ([loCaseInsensitive], []) or a mask, as a set property takes it.
        const QMetaEnum &elements = CachedEnumOfType(target);
        return OrdinalValue(target, HostToSet(v, elements.isValid() ? &elements : nullptr));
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
            return QVariant::fromValue(HostToChar(v));
        return QVariant(QChar(HostToChar(v)));
    case tkInteger: {
        QVariant r(target);
        const std::int64_t i = HostToOrdinal(v, RangeOfType(target));
        WriteOrdinal(r.data(), std::uint32_t(i), int(std::min<qsizetype>(target.sizeOf(), 4)));
        return r;
    }
    case tkInt64:
        if (target.id() == QMetaType::ULongLong || target.id() == QMetaType::ULong) {
            QVariant r(target);
            *static_cast<std::uint64_t *>(r.data()) = HostToUInt64(v);
            return r;
        } else {
            QVariant r(target);
            *static_cast<std::int64_t *>(r.data()) = HostInt64(v);
            return r;
        }
    case tkFloat: {
        if (target.id() == QMetaType::Float)
            return QVariant(HostToSingle(v));
        QVariant r(HostToFloat(v));
        if (r.metaType() != target && !r.convert(target))
            InvalidCast(v, target);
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
        InvalidCast(v, target);
    return r;
}

QVariant ScrOrdinalValue(std::int64_t value, TVarType, QMetaType target)
{
    const TdiHostRange &range = RangeOfType(target);
    if (value < range.Low || value > range.High)
        RaiseHostRangeError(Variant(static_cast<long long>(value)), range.Name);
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
    case ptInt: *static_cast<int *>(data) = HostToInteger(v); return;
    case ptInt64: *static_cast<qint64 *>(data) = HostInt64(v); return;
    case ptDouble: *static_cast<double *>(data) = HostToFloat(v); return;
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
