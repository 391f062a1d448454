// The native handlers of the definitions from run-time type information. Each one finds its
// member by the object's class and the member name of the call; what it found is kept in a
// small cache of the thread, so a call made again finds it without walking the meta-object.

#include "diRttiDefine.h"

#include "diConvert.h"
#include "diCrossCast.h"
#include "diErrors.h"
#include "diVirtualMachine.h"

#include <System.SysUtils.h>

#include <QMetaEnum>

#include <array>
#include <map>
#include <memory>
#include <typeinfo>

namespace {

// What the meta-object says about one member name of one class, kept per thread. Meta-objects
// live as long as the program and what they describe never changes, so an answer never goes
// stale; the cache only forgets entries that another member pushes out. An entry keeps its
// name, so a name whose text is shared with the entry is the same name: the check is a
// comparison of two pointers. The entries are made on the first lookup rather than inside the
// thread-local object: a thread's static storage is zeroed when the thread starts, which for
// 256 entries a cache would cost every process and thread several fresh pages at start-up.
template <typename V>
class TMemberCache {
public:
    template <typename Make>
    V Get(const QMetaObject *mo, const QString &name, Make &&make)
    {
        auto h = std::size_t(reinterpret_cast<std::uintptr_t>(mo) >> 4) ^
                 std::size_t(reinterpret_cast<std::uintptr_t>(name.constData()) >> 3);
        h ^= h >> 11;
        if (!m_entries) [[unlikely]]
            m_entries = std::make_unique<std::array<Entry, kSize>>();
        Entry &e = (*m_entries)[h % kSize];
        if (e.Class != mo || e.Name.constData() != name.constData() || e.Name.size() != name.size() ||
            e.Name.isNull()) {
            e.Value = make();
            e.Class = mo;
            e.Name = name;
        }
        return e.Value;
    }

private:
    struct Entry {
        const QMetaObject *Class = nullptr;
        QString Name;
        V Value{};
    };
    static constexpr std::size_t kSize = 256;
    std::unique_ptr<std::array<Entry, kSize>> m_entries;
};

// A call of one overload, worked out once: where its method is and how its values travel. Fast
// when the parameters and the result are plain and none is by reference; such a call passes
// its values without a QVariant and without allocating.
struct TCallShape {
    bool Fast = false;
    TdiPlainType Result = ptVoid;
    std::array<TdiPlainType, 8> Params{};
    int MethodIndex = -1; // absolute
};

// Every overload of one method name of one class, with the shape of each call.
struct TMethodPlan {
    std::vector<TRttiMethod> Methods;
    std::vector<TCallShape> Shapes;
};

TCallShape ShapeOf(const TRttiMethod &method)
{
    TCallShape shape;
    shape.Result = method.IsConstructor ? ptOther : ScrPlainType(method.ReturnType);
    shape.Fast = !method.IsConstructor && !method.IsClassMethod && shape.Result != ptOther &&
                 method.Params.size() <= shape.Params.size() && method.Method.enclosingMetaObject()->inherits(&QObject::staticMetaObject);
    for (std::size_t i = 0; shape.Fast && i < method.Params.size(); ++i) {
        const TdiPlainType t = ScrPlainType(method.Params[i].Type);
        shape.Params[i] = t;
        shape.Fast = !method.Params[i].IsVar && t != ptOther && t != ptVoid;
    }
    if (shape.Fast)
        shape.MethodIndex = method.Method.methodIndex();
    return shape;
}

// Plans live as long as the thread: meta-objects never change, and a handler may run script that
// looks up other members while it still uses its plan, so none is ever freed or moved.
const TMethodPlan &MethodPlan(const QMetaObject *mo, const QString &name)
{
    thread_local std::map<std::pair<const QMetaObject *, QString>, std::unique_ptr<TMethodPlan>> plans;
    thread_local TMemberCache<const TMethodPlan *> cache;
    return *cache.Get(mo, name, [&] {
        std::unique_ptr<TMethodPlan> &plan = plans[{mo, name}];
        if (!plan) {
            plan = std::make_unique<TMethodPlan>();
            plan->Methods = RttiMethodsByName(mo, name);
            for (const TRttiMethod &method : plan->Methods)
                plan->Shapes.push_back(ShapeOf(method));
        }
        return plan.get();
    });
}

// A published property, worked out once: plain properties are read and written through the
// object's meta-call without a QVariant.
struct TPropertyPlan {
    QMetaProperty Property;
    TdiPlainType Plain = ptOther;
    int Index = -1; // absolute
};

const TPropertyPlan &PropertyPlan(const QMetaObject *mo, const QString &name)
{
    thread_local std::map<std::pair<const QMetaObject *, QString>, std::unique_ptr<TPropertyPlan>> plans;
    thread_local TMemberCache<const TPropertyPlan *> cache;
    return *cache.Get(mo, name, [&] {
        std::unique_ptr<TPropertyPlan> &plan = plans[{mo, name}];
        if (!plan) {
            plan = std::make_unique<TPropertyPlan>();
            plan->Property = RttiFindProperty(mo, name);
            if (plan->Property.isValid() && !IsMethodType(plan->Property.metaType())) {
                plan->Plain = ScrPlainType(plan->Property.metaType());
                if (plan->Plain == ptVoid)
                    plan->Plain = ptOther;
                plan->Index = plan->Property.propertyIndex();
            }
        }
        return plan.get();
    });
}

QMetaProperty CachedProperty(const QMetaObject *mo, const QString &name, bool field)
{
    thread_local TMemberCache<QMetaProperty> properties;
    thread_local TMemberCache<QMetaProperty> fields;
    return (field ? fields : properties).Get(mo, name, [&] { return field ? RttiFindField(mo, name) : RttiFindProperty(mo, name); });
}

TdiRegistryHost *HostOf(void *data)
{
    return static_cast<TdiRegistryHost *>(data);
}

QString MemberName(TdiVirtualMachine *m)
{
    QString name = m->CurrentMethodName();
    return name.isEmpty() ? m->CurrentPropertyName() : name;
}

// The member name of the running call without copying it (a copy is two atomic operations on
// the name's text at every call); holder keeps the name when it has to be made.
const QString &MemberNameRef(TdiVirtualMachine *m, QString &holder)
{
    const TSimplifiedCode *code = m->CurrentInstruction();
    if (code && m->Running() && (code->OpCode == inCallProc || code->OpCode == inCallClassProc) && code->vSmallInt == 1)
        return code->vString;
    holder = MemberName(m);
    return holder;
}

// The property name of the running access without copying it.
const QString &PropertyNameRef(TdiVirtualMachine *m, QString &holder)
{
    const TSimplifiedCode *code = m->CurrentInstruction();
    if (code && m->Running() && (code->OpCode == inCallProc || code->OpCode == inCallClassProc) &&
        code->vSmallInt != 1 && !m->HasTempPropertyName())
        return code->vString;
    holder = m->CurrentPropertyName();
    return holder;
}

// An object as a QObject, without a cross-cast per call.
QObject *AsQObject(TObject *object)
{
    return CachedCast<QObject>(object);
}

// The called-on object as a QObject; a nil or foreign object is a script runtime error.
QObject *RequireObject(TdiVirtualMachine *m, const QString &member)
{
    TObject *object = m->CurrentObject();
    if (!object)
        m->RuntimeError(QStringLiteral("Cannot access '%1' of a nil object").arg(member));
    QObject *q = AsQObject(object);
    if (!q)
        m->RuntimeError(QStringLiteral("Object of class %1 has no run-time type information for '%2'")
                            .arg(object->ClassName(), member));
    return q;
}

const TRttiMethod *ChooseOverload(TdiVirtualMachine *m, const std::vector<TRttiMethod> &methods, const QString &name)
{
    const int count = m->InputArgCount();
    for (const TRttiMethod &method : methods) {
        if (method.ParamCount() == count)
            return &method;
    }
    if (methods.empty())
        m->RuntimeError(QStringLiteral("Unknown method '%1'").arg(name));
    m->RuntimeError(QStringLiteral("Method '%1' has no overload that takes %2 argument(s)").arg(name).arg(count));
}

std::vector<QVariant> PrepareArguments(TdiRegistryHost *host, TdiVirtualMachine *m, const TRttiMethod &method)
{
    std::vector<QVariant> args;
    args.reserve(method.Params.size());
    for (std::size_t i = 0; i < method.Params.size(); ++i)
        args.push_back(ScrPrepareValue(host, method.Params[i].Type, m->GetInputArg(int(i))));
    return args;
}

// Results, then the var parameters back into the script's variables.
void Answer(TdiRegistryHost *host, TdiVirtualMachine *m, const TRttiMethod &method, const QVariant &result,
            const std::vector<QVariant> &args)
{
    if (method.IsConstructor) {
        QObject *created = result.value<QObject *>();
        auto *object = dynamic_cast<TObject *>(created);
        if (!object) {
            delete created;
            m->RuntimeError(QStringLiteral("Objects of class %1 cannot be held by scripts")
                                .arg(QString::fromLatin1(method.Owner->className())));
        }
        m->ReturnOutputArg(ObjectToVariant(object));
    } else if (ScrTypeKind(method.ReturnType) != tkNone) {
        m->ReturnOutputArg(ScrValueOf(host, result));
    }
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        if (method.Params[i].IsVar)
            m->SetInputArgIfByRef(int(i), ScrValueOf(host, args[i]));
    }
}

QMetaProperty RequireProperty(TdiVirtualMachine *m, const QMetaObject *mo, const QString &name, bool field)
{
    const QMetaProperty p = CachedProperty(mo, name, field);
    if (!p.isValid())
        m->RuntimeError(QStringLiteral("Unknown property '%1'").arg(name));
    return p;
}

void WriteProperty(TdiVirtualMachine *m, const QMetaProperty &p, QObject *q, const QVariant &value)
{
    if (!p.write(q, value))
        m->RuntimeError(QStringLiteral("Property '%1' cannot be written").arg(QString::fromLatin1(p.name())));
}

// A Boolean as an element of the Boolean enumeration: its names, or an ordinal.
bool BooleanOf(const Variant &arg)
{
    if (VariantIsString(arg)) {
        const QString text = VariantToText(arg).trimmed();
        if (SameText(text, QStringLiteral("True")))
            return true;
        if (SameText(text, QStringLiteral("False")))
            return false;
    }
    return VariantToEnumValue(arg, nullptr) != 0;
}

TGenericRecordWrapper *CurrentWrapper(TdiVirtualMachine *m)
{
    return dynamic_cast<TGenericRecordWrapper *>(m->CurrentObject());
}

} // namespace

// --- Published properties ------------------------------------------------------------------------

void TdiRttiHandlers::PublishedGetProc(void *data, TdiVirtualMachine *m)
{
    auto *prop = static_cast<TdiProperty *>(data);
    QObject *q = RequireObject(m, prop->Name());
    const QMetaProperty &info = prop->PropInfo();
    if (prop->DataType == tkMethod) {
        Variant value = Variant::Null();
        if (TdiRegistryHost *host = prop->Scripter())
            host->TranslateMethodGetter(m, m->CurrentObject(), info, value);
        m->ReturnOutputArg(value);
        return;
    }
    const QVariant v = info.read(q);
    switch (prop->DataType) {
    case tkInteger: case tkSet:
        m->ReturnOutputArg(Variant(static_cast<long long>(VarToInt64(ScrValueOf(nullptr, v)))));
        return;
    case tkChar: case tkWChar:
        m->ReturnOutputArg(Variant(static_cast<long long>(v.metaType().id() == QMetaType::QChar ? v.toChar().unicode() : v.toInt())));
        return;
    case tkEnumeration:
        if (IsBooleanType(v.metaType()))
            m->ReturnOutputArg(Variant(v.toBool()));
        else
            m->ReturnOutputArg(Variant(static_cast<long long>(VarToInt64(ScrValueOf(nullptr, v)))));
        return;
    case tkClass: case tkFloat: case tkString: case tkLString: case tkUString: case tkWString: case tkInt64:
        m->ReturnOutputArg(ScrValueOf(nullptr, v));
        return;
    case tkVariant:
        m->ReturnOutputArg(ScrValueOf(nullptr, v));
        return;
    default:
        m->ReturnOutputArg(Variant::Null());
    }
}

void TdiRttiHandlers::PublishedSetProc(void *data, TdiVirtualMachine *m)
{
    auto *prop = static_cast<TdiProperty *>(data);
    QObject *q = RequireObject(m, prop->Name());
    const QMetaProperty &info = prop->PropInfo();
    const QMetaType type = info.metaType();
    switch (prop->DataType) {
    case tkInteger:
        WriteProperty(m, info, q, QVariant(m->GetInputArgAsInteger(0)));
        return;
    case tkChar: case tkWChar: {
        const Variant arg = m->GetInputArg(0);
        const char16_t c = VariantIsString(arg) ? VariantToWideChar(arg) : char16_t(VariantToInteger(arg));
        WriteProperty(m, info, q, QVariant(QChar(c)));
        return;
    }
    case tkEnumeration: {
        const Variant arg = m->GetInputArg(0);
        if (IsBooleanType(type)) {
            WriteProperty(m, info, q, QVariant(BooleanOf(arg)));
            return;
        }
        const QMetaEnum e = info.enumerator();
        const std::int32_t ordinal = VariantToEnumValue(arg, e.isValid() ? &e : nullptr);
        WriteProperty(m, info, q, ScrPrepareValue(nullptr, type, Variant(ordinal)));
        return;
    }
    case tkSet: {
        const QMetaEnum e = info.enumerator();
        WriteProperty(m, info, q, ScrPrepareValue(nullptr, type, Variant(VariantToSet(m->GetInputArg(0), e.isValid() ? &e : nullptr))));
        return;
    }
    case tkFloat:
        WriteProperty(m, info, q, QVariant(m->GetInputArgAsFloat(0)));
        return;
    case tkString: case tkLString: case tkUString: case tkWString:
        WriteProperty(m, info, q, QVariant(m->GetInputArgAsString(0)));
        return;
    case tkClass:
        WriteProperty(m, info, q, ScrPrepareValue(nullptr, type, ObjectToVariant(m->GetInputArgAsObject(0))));
        return;
    case tkVariant:
        WriteProperty(m, info, q, VariantToQVariant(m->GetInputArg(0)));
        return;
    case tkInt64: // 64-bit integers and the value types that travel as one (colours)
        WriteProperty(m, info, q, ScrPrepareValue(nullptr, type, m->GetInputArg(0)));
        return;
    case tkMethod:
        if (TdiRegistryHost *host = prop->Scripter())
            host->TranslateMethodSetter(m, m->CurrentObject(), info, m->GetInputArg(0));
        return;
    default:
        return;
    }
}

// --- Classes -------------------------------------------------------------------------------------

void TdiRttiHandlers::GenericMethodProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    QString holder;
    const QString &name = MemberNameRef(m, holder);
    TObject *object = m->CurrentObject();
    QObject *q = object ? RequireObject(m, name) : nullptr;
    const QMetaObject *mo = q ? q->metaObject() : nullptr;
    if (!mo) {
        TdiClass *c = host->ClassFromReference(m->CurrentClass());
        mo = c ? c->ClassRef : nullptr;
    }
    if (!mo)
        m->RuntimeError(QStringLiteral("Cannot call '%1' without an object or a class").arg(name));
    const TMethodPlan &plan = MethodPlan(mo, name);
    const TRttiMethod &method = *ChooseOverload(m, plan.Methods, name);
    if (!q && !method.IsClassMethod && !method.IsConstructor)
        m->RuntimeError(QStringLiteral("Method '%1' needs an object").arg(name));
    const TCallShape &shape = plan.Shapes[std::size_t(&method - plan.Methods.data())];
    if (shape.Fast) {
        const std::size_t count = method.Params.size();
        std::array<TdiPlainValue, 9> values; // [0] the result
        std::array<void *, 9> argv{};
        argv[0] = shape.Result == ptVoid ? nullptr : values[0].Prepare(shape.Result);
        for (std::size_t i = 0; i < count; ++i) {
            ScrPreparePlain(shape.Params[i], m->GetInputArg(int(i)), values[i + 1]);
            argv[i + 1] = values[i + 1].Data();
        }
        QMetaObject::metacall(q, QMetaObject::InvokeMetaMethod, shape.MethodIndex, argv.data());
        if (shape.Result != ptVoid)
            m->ReturnOutputArg(ScrPlainValueOf(shape.Result, argv[0]));
        return;
    }
    std::vector<QVariant> args = PrepareArguments(host, m, method);
    const QVariant result = RttiInvoke(method, q, args);
    Answer(host, m, method, result, args);
}

void TdiRttiHandlers::GenericPropertyGetProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    QString holder;
    const QString &name = PropertyNameRef(m, holder);
    QObject *q = RequireObject(m, name);
    const TPropertyPlan &plan = PropertyPlan(q->metaObject(), name);
    if (plan.Plain != ptOther && plan.Property.isReadable()) {
        TdiPlainValue value;
        QVariant none;
        int status = -1;
        void *argv[] = {value.Prepare(plan.Plain), &none, &status};
        QMetaObject::metacall(q, QMetaObject::ReadProperty, plan.Index, argv);
        m->ReturnOutputArg(ScrPlainValueOf(plan.Plain, argv[0]));
        return;
    }
    const QMetaProperty p = RequireProperty(m, q->metaObject(), name, false);
    if (IsMethodType(p.metaType())) {
        Variant value = Variant::Null();
        host->TranslateMethodGetter(m, m->CurrentObject(), p, value);
        m->ReturnOutputArg(value);
        return;
    }
    m->ReturnOutputArg(ScrValueOf(host, p.read(q)));
}

void TdiRttiHandlers::GenericPropertySetProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    QString holder;
    const QString &name = PropertyNameRef(m, holder);
    QObject *q = RequireObject(m, name);
    const TPropertyPlan &plan = PropertyPlan(q->metaObject(), name);
    if (plan.Plain != ptOther && plan.Property.isWritable()) {
        TdiPlainValue value;
        ScrPreparePlain(plan.Plain, m->GetInputArg(0), value);
        QVariant none;
        int status = -1;
        int flags = 0;
        void *argv[] = {value.Data(), &none, &status, &flags};
        QMetaObject::metacall(q, QMetaObject::WriteProperty, plan.Index, argv);
        if (status == 0)
            m->RuntimeError(QStringLiteral("Property '%1' cannot be written").arg(name));
        return;
    }
    const QMetaProperty p = RequireProperty(m, q->metaObject(), name, false);
    if (IsMethodType(p.metaType())) {
        host->TranslateMethodSetter(m, m->CurrentObject(), p, m->GetInputArg(0));
        return;
    }
    WriteProperty(m, p, q, ScrPrepareValue(host, p.metaType(), m->GetInputArg(0)));
}

static TRttiIndexedProperty RequireIndexed(TdiVirtualMachine *m, QObject *q, const QString &name)
{
    TRttiIndexedProperty ip;
    if (!RttiFindIndexedProperty(q->metaObject(), name, ip))
        m->RuntimeError(QStringLiteral("Unknown property '%1'").arg(name));
    return ip;
}

static std::vector<QVariant> PrepareIndexes(TdiRegistryHost *host, TdiVirtualMachine *m, const TRttiMethod &accessor,
                                            int count)
{
    std::vector<QVariant> args;
    for (int i = 0; i < count; ++i)
        args.push_back(ScrPrepareValue(host, accessor.Params[std::size_t(i)].Type, m->GetArrayIndex(i)));
    return args;
}

void TdiRttiHandlers::GenericIndexedGetProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    const QString name = m->CurrentPropertyName();
    QObject *q = RequireObject(m, name);
    const TRttiIndexedProperty ip = RequireIndexed(m, q, name);
    if (IsMethodType(ip.PropType())) {
        m->ReturnOutputArg(Variant::Null());
        return;
    }
    if (!ip.HasRead())
        m->RuntimeError(QStringLiteral("Could not find getter or setter for indexed property."));
    std::vector<QVariant> args = PrepareIndexes(host, m, ip.Read, ip.Read.ParamCount());
    m->ReturnOutputArg(ScrValueOf(host, RttiInvoke(ip.Read, q, args)));
}

void TdiRttiHandlers::GenericIndexedSetProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    const QString name = m->CurrentPropertyName();
    QObject *q = RequireObject(m, name);
    const TRttiIndexedProperty ip = RequireIndexed(m, q, name);
    if (IsMethodType(ip.PropType()))
        return;
    if (!ip.HasWrite() || ip.Write.Params.empty())
        m->RuntimeError(QStringLiteral("Could not find getter or setter for indexed property."));
    const int indexCount = ip.Write.ParamCount() - 1;
    std::vector<QVariant> args = PrepareIndexes(host, m, ip.Write, indexCount);
    args.push_back(ScrPrepareValue(host, ip.Write.Params.back().Type, m->GetInputArg(0)));
    RttiInvoke(ip.Write, q, args);
}

void TdiRttiHandlers::GenericFieldGetProc(void *data, TdiVirtualMachine *m)
{
    const QString name = m->CurrentPropertyName();
    QObject *q = RequireObject(m, name);
    m->ReturnOutputArg(ScrValueOf(HostOf(data), RequireProperty(m, q->metaObject(), name, true).read(q)));
}

void TdiRttiHandlers::GenericFieldSetProc(void *data, TdiVirtualMachine *m)
{
    const QString name = m->CurrentPropertyName();
    QObject *q = RequireObject(m, name);
    const QMetaProperty p = RequireProperty(m, q->metaObject(), name, true);
    WriteProperty(m, p, q, ScrPrepareValue(HostOf(data), p.metaType(), m->GetInputArg(0)));
}

// --- Records -------------------------------------------------------------------------------------

void TdiRttiHandlers::RecordFieldGetProc(void *data, TdiVirtualMachine *m)
{
    TGenericRecordWrapper *wrapper = CurrentWrapper(m);
    if (!wrapper)
        return;
    const QMetaProperty p = CachedProperty(wrapper->RecordMeta(), m->CurrentPropertyName(), false);
    if (p.isValid())
        m->ReturnOutputArg(ScrValueOf(HostOf(data), p.readOnGadget(wrapper->Rec())));
}

void TdiRttiHandlers::RecordFieldSetProc(void *data, TdiVirtualMachine *m)
{
    TGenericRecordWrapper *wrapper = CurrentWrapper(m);
    if (!wrapper)
        return;
    const QMetaProperty p = CachedProperty(wrapper->RecordMeta(), m->CurrentPropertyName(), false);
    if (p.isValid())
        p.writeOnGadget(wrapper->Rec(), ScrPrepareValue(HostOf(data), p.metaType(), m->GetInputArg(0)));
}

void TdiRttiHandlers::RecordMethodProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    TGenericRecordWrapper *wrapper = CurrentWrapper(m);
    if (!wrapper)
        m->RuntimeError(QStringLiteral("Cannot execute record method. No type info available."));
    const QString name = MemberName(m);
    std::vector<TRttiMethod> methods = RttiMethodsByName(wrapper->RecordMeta(), name);
    std::erase_if(methods, [](const TRttiMethod &method) { return method.IsConstructor; });
    const TRttiMethod &method = *ChooseOverload(m, methods, name);
    std::vector<QVariant> args = PrepareArguments(host, m, method);
    const QVariant result = RttiInvoke(method, method.IsClassMethod ? nullptr : wrapper->Rec(), args);
    Answer(host, m, method, result, args);
}

void TdiRttiHandlers::RecordCreateProc(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    TdiClass *c = host->ClassFromReference(m->CurrentClass());
    TdiRecordWrappers *owner = host->RecordWrappers();
    if (!c || !c->FRecordRef || !owner)
        m->RuntimeError(QStringLiteral("Cannot create a record without its type information"));
    m->ReturnOutputArg(ObjectToVariant(owner->Add(RttiDefaultValue(c->FRecordRef->metaType()))));
}

void TdiRttiHandlers::RecordFreeProc(void *data, TdiVirtualMachine *m)
{
    if (TdiRecordWrappers *owner = HostOf(data)->RecordWrappers())
        owner->Free(m->CurrentObject());
}
