/*
 * Converts the published properties of a QObject to JSON and back by walking its meta-object.
 * ToJSON and FromJSON mark the object as busy and hand over to Write and Read, which treat each
 * property by its type in WriteValue and ReadValue. Components are written as names and not
 * restored, while other sub-objects are written nested and filled in place. The busy list and the
 * re-entry flag are kept per thread and link a nested call to the property read that caused it.
 */
#include "Ux.ObjectJSON.h"

#include "System.Classes.Streams.h"
#include "System.Classes.h"
#include "System.IOUtils.h"
#include "System.JSON.h"
#include "System.UITypes.h"

#include <QLoggingCategory>
#include <QMetaProperty>

#include <cmath>
#include <cstdint>

Q_LOGGING_CATEGORY(lcPack, "vd.pack")

namespace {

// The objects being written or read on this thread. An object may publish its own JSON as a
// property (read: ToJSON, write: FromJSON); reading that property while writing the object, or
// writing it while reading, comes back here: it is answered as "nothing" and the property is
// left out, instead of recursing without end.
thread_local QList<const QObject *> s_busy;
// Tells Write that the property just read called back for a busy object. Write clears it before
// each read and tests it right after.
thread_local bool s_reentered = false;

// Marks an object as busy for the length of a scope. Scopes nest, so the last entry is the one to
// remove, also when an exception leaves the scope.
struct TBusy {
    explicit TBusy(const QObject *o) { s_busy.append(o); }
    ~TBusy() { s_busy.removeLast(); }
    static bool Reenters(const QObject *o)
    {
        if (!s_busy.contains(o))
            return false;
        s_reentered = true;
        return true;
    }
};

bool IsComponent(const QObject *o)
{
    return dynamic_cast<const TComponent *>(o) != nullptr;
}

// Goes by the type's name alone: TNotifyEvent is left out because it ends in "Event". An event
// type named otherwise would be treated as a value.
bool IsEvent(const QMetaProperty &p)
{
    // Events are {code, data} pairs: nothing text could hold.
    const QByteArray name = p.typeName();
    return name.endsWith("Event") || name == "TMethod";
}

std::unique_ptr<TJSONObject> Write(const QObject *object, const QStringList &excluded);

// Returns a null pointer for a type without a text form, and Write then leaves the property out.
// That differs from TJSONNull, which is written as null.
std::unique_ptr<TJSONValue> WriteValue(const QMetaProperty &p, const QVariant &v)
{
    // Flags are tested first because Qt reports a flag type as an enumeration too. Several set
    // flags become one text with the keys joined by "|".
    if (p.isFlagType()) {
        const QMetaEnum e = p.enumerator();
        return std::make_unique<TJSONString>(QString::fromLatin1(e.valueToKeys(v.toInt())));
    }
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const char *key = e.valueToKey(v.toInt());
        // A value without a key is kept as a number, which ReadValue accepts as well.
        return key ? std::unique_ptr<TJSONValue>(std::make_unique<TJSONString>(QString::fromLatin1(key)))
                   : std::make_unique<TJSONNumber>(v.toInt());
    }
    const QMetaType type = p.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        const QObject *sub = v.value<QObject *>();
        if (!sub)
            return std::make_unique<TJSONNull>();
        if (IsComponent(sub))
            return std::make_unique<TJSONString>(dynamic_cast<const TComponent *>(sub)->GetName());
        // The exclusions apply to the outermost object only, so a sub-object is written with none.
        return Write(sub, {});
    }
    if (type == QMetaType::fromType<TAlphaColor>()) // the signed word scripts read (clRed -65536)
        return std::make_unique<TJSONNumber>(qint64(std::int32_t(v.value<TAlphaColor>().Value)));
    switch (type.id()) {
    case QMetaType::Bool:
        return std::make_unique<TJSONBool>(v.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return std::make_unique<TJSONNumber>(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return std::make_unique<TJSONNumber>(v.toDouble());
    default:
        if (v.canConvert<QString>())
            return std::make_unique<TJSONString>(v.toString());
        return nullptr;
    }
}

std::unique_ptr<TJSONObject> Write(const QObject *object, const QStringList &excluded)
{
    auto json = std::make_unique<TJSONObject>();
    const QMetaObject *meta = object->metaObject();
    // Starting at QObject's own property count skips objectName and keeps what the classes derived
    // from it publish.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (!p.isReadable() || IsEvent(p)
            || std::any_of(excluded.begin(), excluded.end(), [&](const QString &x) { return SameText(x, name); }))
            continue;
        s_reentered = false;
        const QVariant read = p.read(object);
        if (s_reentered) // the object's own JSON
            continue;
        if (auto value = WriteValue(p, read))
            json->AddPair(name, std::move(value));
    }
    return json;
}

[[noreturn]] void WrongKind(const QString &name)
{
    throw EConvertError(QStringLiteral("JSON value of \"%1\" is of the wrong kind").arg(name));
}

void Read(QObject *object, const TJSONObject &json);

// Writes one JSON value into one property. A value of the wrong kind throws an EConvertError that
// names the property; nothing is coerced from text to number or Boolean.
void ReadValue(QObject *object, const QMetaProperty &p, const TJSONValue &value)
{
    const QString name = QString::fromLatin1(p.name());
    const QMetaType type = p.metaType();
    // Comes before the test for writability, since a sub-object is filled through its pointer and
    // its property may well be read-only.
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *sub = p.read(object).value<QObject *>();
        if (sub && !IsComponent(sub) && value.IsObject())
            Read(sub, *value.AsObject()); // an owned sub-object: fill it in place
        return; // references are not restored
    }
    if (!p.isWritable())
        return;
    QVariant v;
    if (p.isEnumType() || p.isFlagType()) {
        const QMetaEnum e = p.enumerator();
        bool ok = value.IsNumber();
        // Read for any kind of value, but used only for a number: a text replaces n below, and
        // other kinds leave ok false.
        int n = value.AsInt();
        if (value.IsString()) {
            const QByteArray keys = value.Value().toLatin1();
            // An empty text means that no flag is set, which is how a zero without a key of its
            // own is written. For a plain enumeration an empty text is an error.
            n = p.isFlagType() ? (keys.isEmpty() ? 0 : e.keysToValue(keys.constData(), &ok))
                               : e.keyToValue(keys.constData(), &ok);
            ok = ok || (p.isFlagType() && keys.isEmpty());
        }
        if (!ok)
            WrongKind(name);
        // If the property does not take a plain int, the second try builds a value of the
        // property's own type from the memory of n.
        if (!p.write(object, QVariant(n))) // enumerations and sets are int-sized
            p.write(object, QVariant(type, &n));
        return;
    }
    if (type == QMetaType::fromType<TAlphaColor>()) {
        // The signed word, or the unsigned one that texts written before hold: both are the
        // same 32 bits. A number outside both or with a fraction is no colour.
        if (!value.IsNumber())
            WrongKind(name);
        const double number = value.AsDouble();
        // The range test is written as a negation so that NaN, for which every comparison is
        // false, is refused too.
        if (!(number >= double(INT32_MIN) && number <= double(UINT32_MAX)) || number != std::floor(number))
            WrongKind(name);
        // The step through a signed 64-bit integer brings both forms together: -65536 and
        // 4294901760 both become 0xFFFF0000.
        p.write(object, QVariant::fromValue(TAlphaColor(std::uint32_t(std::int64_t(number)))));
        return;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        if (!value.IsBoolean())
            WrongKind(name);
        v = value.AsBoolean();
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        if (!value.IsNumber())
            WrongKind(name);
        v = value.AsInt64();
        break;
    case QMetaType::Double: case QMetaType::Float:
        if (!value.IsNumber())
            WrongKind(name);
        v = value.AsDouble();
        break;
    default:
        if (value.IsObject() || value.IsArray())
            WrongKind(name);
        // A JSON null empties a text property, while numbers and Booleans arrive as their text.
        v = value.IsNull() ? QString() : value.Value();
        break;
    }
    // Whole numbers were held as 64 bits until here; this brings the value to the property's exact
    // type before the write.
    v.convert(type);
    p.write(object, v);
}

// Follows the order of the JSON members, so property setters run in that order. Members that match
// no property are ignored, and properties the text does not name keep their values. When a member
// throws, those before it have already been applied.
void Read(QObject *object, const TJSONObject &json)
{
    const QMetaObject *meta = object->metaObject();
    for (int m = 0; m < json.Count(); ++m) {
        const TJSONMember pair = json.Pairs(m);
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (SameText(QString::fromLatin1(p.name()), pair.JsonString()) && !IsEvent(p)) {
                ReadValue(object, p, *pair.JsonValue());
                break;
            }
        }
    }
}

} // namespace

QString TUxObjectJSON::ToJSON(const QObject *object, const QStringList &excluded)
{
    if (!object)
        return QStringLiteral("null");
    // Re-entry gives an empty string, not "null"; the outer Write discards it because the flag is
    // set.
    if (TBusy::Reenters(object))
        return QString();
    // Needs a name: an unnamed temporary would be destroyed at once, and the object would no
    // longer count as busy during Write.
    const TBusy busy(object);
    return Write(object, excluded)->ToString();
}

void TUxObjectJSON::FromJSON(QObject *object, const QString &json)
{
    if (object && TBusy::Reenters(object))
        return;
    const auto parsed = TJSONObject::ParseObject(json);
    // Malformed text throws even when there is no object to fill.
    if (!parsed)
        throw EConvertError(QStringLiteral("The text is not a JSON object"));
    if (object) {
        const TBusy busy(object);
        Read(object, *parsed);
    }
}

void TUxObjectJSON::SaveToJSONFile(const QObject *object, const QString &fileName)
{
    // With no object the file holds the text null.
    TFile::WriteAllBytes(fileName, ToJSON(object).toUtf8());
}

void TUxObjectJSON::LoadFromJSONFile(QObject *object, const QString &fileName)
{
    FromJSON(object, QString::fromUtf8(TFile::ReadAllBytes(fileName, TMemoryStream::MaxFileBytes)));
}

void TUxObjectJSON::Log(const QObject *object)
{
    // Without noquote, Qt would put the text in quotes and escape those inside the JSON.
    qCInfo(lcPack).noquote() << ToJSON(object);
}
