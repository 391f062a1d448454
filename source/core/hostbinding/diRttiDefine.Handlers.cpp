// The native handlers of the definitions from run-time type information. Each one finds its
// member by the object's class and the member name of the call; what it found is kept in a
// small cache of the thread, so a call made again finds it without walking the meta-object.

#include "diRttiDefine.h"

#include "diConvert.h"
#include "diConvertStrict.h"
#include "diCrossCast.h"
#include "diErrors.h"
#include "diHostProperty.h"
#include "diRttiValueTypes.h"
#include "diVirtualMachine.h"

#include <System.ObjectOwnership.h>
#include <System.SysUtils.h>

#include <QMetaEnum>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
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
// meta-call of the class that declares them (what the object's own meta-call hands them to)
// without a QVariant.
struct TPropertyPlan {
    const QMetaObject *Class = nullptr; // the class the plan was made for
    QMetaProperty Property;
    TdiPlainType Plain = ptOther;
    bool Readable = false;
    bool Writable = false;
    int Index = -1; // absolute
    // The declaring class's own meta-call and the property's index there.
    QMetaObject::Data::StaticMetacallFunction Static = nullptr;
    int Relative = -1;

    // argv as a property meta-call takes it; its second entry (a QVariant the object's own
    // meta-call may use) is filled here where that call is made.
    void Call(QObject *q, QMetaObject::Call call, void **argv) const
    {
        if (Static) {
            Static(q, call, Relative, argv);
            return;
        }
        QVariant none;
        argv[1] = &none;
        QMetaObject::metacall(q, call, Index, argv);
    }
};

// Plans live as long as the process: meta-objects never change, and a member call keeps the plan
// it last used (NotePlan), which any thread running the code may read.
const TPropertyPlan &PropertyPlan(const QMetaObject *mo, const QString &name)
{
    static std::mutex lock;
    static std::map<std::pair<const QMetaObject *, QString>, std::unique_ptr<TPropertyPlan>> plans;
    thread_local TMemberCache<const TPropertyPlan *> cache;
    return *cache.Get(mo, name, [&] {
        const std::lock_guard<std::mutex> hold(lock);
        std::unique_ptr<TPropertyPlan> &plan = plans[{mo, name}];
        if (!plan) {
            plan = std::make_unique<TPropertyPlan>();
            plan->Class = mo;
            plan->Property = RttiFindProperty(mo, name);
            if (plan->Property.isValid() && !IsMethodType(plan->Property.metaType())) {
                plan->Plain = ScrPlainType(plan->Property.metaType());
                if (plan->Plain == ptVoid)
                    plan->Plain = ptOther;
                plan->Index = plan->Property.propertyIndex();
                plan->Readable = plan->Property.isReadable();
                plan->Writable = plan->Property.isWritable();
                // A class's meta-call passes the reads and writes of its own properties to its
                // static meta-call; going there directly skips the walk up the ancestors.
                if (const QMetaObject *owner = plan->Property.enclosingMetaObject(); owner && owner->d.static_metacall) {
                    plan->Static = owner->d.static_metacall;
                    plan->Relative = plan->Index - owner->propertyOffset();
                }
            }
        }
        return plan.get();
    });
}

// A property access by a member call keeps what it used in the instruction (an unmarked
// vPointer2: see SetHeldObjectHandler): the object's C++ type, where its QObject lies and the
// plan of its class. The next access through the same instruction on an object of that type
// then needs neither the cast nor the lookup (the type decides the class: no object here has a
// meta-object of its own). Only where the name of the access is the instruction's own (as
// PropertyNameRef takes it). The note also tells the execution loop what the handlers do with an
// integer on such an object (TdiHostPropertyNote::Direct), as ReadIntegerProperty and
// WriteIntegerProperty below do it.
using TPropertyNote = TdiHostPropertyNote;

std::int64_t *NoteOf(TdiVirtualMachine *m)
{
    const TSimplifiedCode *code = m->CurrentInstruction();
    if (!code || code->OpCode != inCallProc || code->vSmallInt == 1 || (code->vPointer2 & 1) || !m->Running() ||
        m->HasTempPropertyName())
        return nullptr;
    return const_cast<std::int64_t *>(&code->vPointer2);
}

// The object of the running access as a QObject and its plan, when the instruction's note is
// for the object's type.
const TPropertyPlan *NotedPlan(TdiVirtualMachine *m, QObject *&q)
{
    TObject *object = m->CurrentObject();
    if (!object)
        return nullptr;
    std::int64_t *at = NoteOf(m);
    if (!at)
        return nullptr;
    const auto *note = reinterpret_cast<const TPropertyNote *>(std::atomic_ref<std::int64_t>(*at).load(std::memory_order_acquire));
    if (!note || note->Type != &typeid(*object))
        return nullptr;
    q = reinterpret_cast<QObject *>(reinterpret_cast<char *>(object) + note->Delta);
    return static_cast<const TPropertyPlan *>(note->Plan);
}

// Notes are made once per type and plan and live as long as the process, like the plans. An
// instruction keeps its first note: one that meets objects of several types (a late-bound access
// in a loop over various components) then finds the others by name, as it did before, instead of
// making a note at every turn.
void NotePlan(TdiVirtualMachine *m, QObject *q, const TPropertyPlan &plan)
{
    std::int64_t *at = NoteOf(m);
    TObject *object = m->CurrentObject();
    if (!at || !object || std::atomic_ref<std::int64_t>(*at).load(std::memory_order_relaxed) != 0)
        return;
    const std::type_info *type = &typeid(*object);
    const std::ptrdiff_t delta = reinterpret_cast<char *>(q) - reinterpret_cast<char *>(object);
    static std::mutex lock;
    static std::map<std::tuple<const std::type_info *, std::ptrdiff_t, const TPropertyPlan *>, std::unique_ptr<TPropertyNote>> notes;
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<TPropertyNote> &note = notes[{type, delta, &plan}];
    if (!note) {
        note = std::make_unique<TPropertyNote>();
        note->Type = type;
        note->Delta = delta;
        note->Plan = &plan;
        // The integer kinds ReadIntegerProperty and WriteIntegerProperty take, through the
        // declaring class's static meta-call.
        if (plan.Static && (plan.Plain == ptInt64 || plan.Plain == ptInt)) {
            note->Direct = std::uint8_t((plan.Readable ? TPropertyNote::kDirectRead : 0) |
                                        (plan.Writable ? TPropertyNote::kDirectWrite : 0) |
                                        (plan.Plain == ptInt64 ? TPropertyNote::kDirect64 : 0));
            note->Static = plan.Static;
            note->Relative = plan.Relative;
        }
    }
    std::atomic_ref<std::int64_t>(*at).store(std::int64_t(reinterpret_cast<std::intptr_t>(note.get())), std::memory_order_release);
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

// How well a script value fits a parameter: 2 a value of the parameter's own kind, 1 one that
// converts, -1 one that cannot stand for it (a text, number or object of another class for an
// object parameter; an object for a number, text or Boolean).
int ArgumentFit(QMetaType type, const Variant &value)
{
    const Variant &v = value.Deref();
    const bool none = v.IsEmpty() || v.IsNull();
    const TObject *object = !none && VariantIsOrdinal(v) && v.VType() != varBoolean ? VariantToObject(v) : nullptr;
    const TdiTypeKind kind = RttiTypeKind(type);
    switch (kind) {
    case tkVariant: return 1;
    case tkClass: {
        if (none)
            return 1;
        const auto *q = dynamic_cast<const QObject *>(object);
        if (!q)
            return -1;
        return !type.metaObject() || q->metaObject()->inherits(type.metaObject()) ? 2 : -1;
    }
    case tkRecord: {
        // Only a record of the type itself stands for a record parameter (a record that travels
        // as a plain value, the shift state, takes others too).
        if (RttiValueTypeKind(type) != tkNone)
            return 1;
        const auto *wrapper = dynamic_cast<const TGenericRecordWrapper *>(object);
        return wrapper && wrapper->RecordType() == type ? 2 : -1;
    }
    default: break;
    }
    if (object)
        return -1;
    switch (kind) {
    case tkEnumeration:
        if (IsBooleanType(type))
            return v.VType() == varBoolean ? 2 : (VariantIsString(v) ? -1 : 1);
        return VariantIsString(v) ? 1 : 2;
    case tkSet: return v.IsArray() ? 2 : 1;
    case tkInteger: case tkInt64:
        if (VariantIsString(v))
            return -1;
        return VariantIsOrdinal(v) && v.VType() != varBoolean ? 2 : 1;
    case tkFloat:
        if (VariantIsString(v))
            return -1;
        return v.VType() == varDouble ? 2 : 1;
    case tkUString: case tkLString: case tkWString: case tkString: case tkWChar:
        return VariantIsString(v) ? 2 : 1;
    default: return 1;
    }
}

// Among the overloads that take as many arguments as the call passes, the one the arguments fit
// best; the first of them when they fit none (its conversion then says why). A constructor that
// fits none names the class (className() answers it: asked only then).
template <typename ClassName>
const TRttiMethod *ChooseOverload(TdiVirtualMachine *m, const std::vector<TRttiMethod> &methods, const QString &name,
                                  ClassName &&className)
{
    const int count = m->InputArgCount();
    const TRttiMethod *first = nullptr;
    int candidates = 0;
    for (const TRttiMethod &method : methods) {
        if (method.ParamCount() == count && candidates++ == 0)
            first = &method;
    }
    if (candidates == 1)
        return first; // the common case: the arguments are not looked at here
    const TRttiMethod *best = nullptr;
    int bestFit = -1;
    for (const TRttiMethod &method : methods) {
        if (method.ParamCount() != count)
            continue;
        int fit = 0;
        for (int i = 0; i < count && fit >= 0; ++i) {
            const int one = ArgumentFit(method.Params[std::size_t(i)].Type, m->GetInputArg(i));
            fit = one < 0 ? -1 : fit + one;
        }
        if (fit > bestFit) {
            best = &method;
            bestFit = fit;
        }
    }
    if (best)
        return best;
    if (first) {
        if (first->IsConstructor)
            m->RuntimeError(QStringLiteral("Class %1 has no constructor that takes these arguments")
                                .arg(className()));
        return first;
    }
    if (methods.empty())
        m->RuntimeError(QStringLiteral("Unknown method '%1'").arg(name));
    if (methods.front().IsConstructor)
        m->RuntimeError(QStringLiteral("Class %1 has no constructor that takes %2 argument(s)")
                            .arg(className())
                            .arg(count));
    m->RuntimeError(QStringLiteral("Method '%1' has no overload that takes %2 argument(s)").arg(name).arg(count));
}

const TRttiMethod *ChooseOverload(TdiVirtualMachine *m, const std::vector<TRttiMethod> &methods, const QString &name)
{
    return ChooseOverload(m, methods, name, [&] {
        return methods.empty() ? QString() : QString::fromLatin1(methods.front().Owner->className());
    });
}

// "Member, Param" for the refusal of an argument: the parameter's own name, else its position.
QString ArgumentName(const QString &member, const TRttiMethod &method, std::size_t i)
{
    const QByteArray &param = i < method.Params.size() ? method.Params[i].Name : QByteArray();
    return member + QStringLiteral(", ") +
           (param.isEmpty() ? QStringLiteral("argument %1").arg(i + 1) : QString::fromLatin1(param));
}

// A value prepared for the member name: what it refuses raises naming the member.
template <typename Prepare>
QVariant PrepareFor(const QString &name, Prepare &&prepare)
{
    try {
        return prepare();
    } catch (EdiHostValueError &e) {
        e.NameMember(name);
        throw;
    }
}

std::vector<QVariant> PrepareArguments(TdiRegistryHost *host, TdiVirtualMachine *m, const TRttiMethod &method)
{
    std::vector<QVariant> args;
    args.reserve(method.Params.size());
    for (std::size_t i = 0; i < method.Params.size(); ++i) {
        try {
            args.push_back(ScrPrepareValue(host, method.Params[i].Type, m->GetInputArg(int(i))));
        } catch (EdiHostValueError &e) {
            e.NameMember(ArgumentName(method.Name, method, i));
            throw;
        }
    }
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
        GiveObjectToScript(object); // the script made it: the script may free it, whatever its owner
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

// A Boolean: its names, or a number.
bool BooleanOf(const Variant &arg)
{
    return HostToBoolean(arg);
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

static void PublishedSet(TdiProperty *prop, TdiVirtualMachine *m);

// A value the property refuses raises naming it.
void TdiRttiHandlers::PublishedSetProc(void *data, TdiVirtualMachine *m)
{
    auto *prop = static_cast<TdiProperty *>(data);
    try {
        PublishedSet(prop, m);
    } catch (EdiHostValueError &e) {
        e.NameMember(prop->Name());
        throw;
    }
}

static void PublishedSet(TdiProperty *prop, TdiVirtualMachine *m)
{
    QObject *q = RequireObject(m, prop->Name());
    const QMetaProperty &info = prop->PropInfo();
    const QMetaType type = info.metaType();
    switch (prop->DataType) {
    case tkEnumeration:
        if (IsBooleanType(type)) {
            WriteProperty(m, info, q, QVariant(BooleanOf(m->GetInputArg(0))));
            return;
        }
        [[fallthrough]];
    case tkInteger: case tkChar: case tkWChar: case tkSet: case tkFloat:
        // The one conversion of the host's numbers: ordinals within their type, elements of
        // their enumeration, a text only when it is a number (or a name) as a whole.
        WriteProperty(m, info, q, ScrPrepareValue(nullptr, type, m->GetInputArg(0)));
        return;
    case tkString: case tkLString: case tkUString: case tkWString:
        WriteProperty(m, info, q, QVariant(m->GetInputArgAsString(0)));
        return;
    case tkVariant:
        WriteProperty(m, info, q, VariantToQVariant(m->GetInputArg(0)));
        return;
    case tkClass:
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
    const TRttiMethod &method = *ChooseOverload(m, plan.Methods, name, [&] {
        TdiClass *c = host->ClassFromReference(m->CurrentClass());
        return c ? c->Name() : QString::fromLatin1(mo->className());
    });
    if (!q && !method.IsClassMethod && !method.IsConstructor)
        m->RuntimeError(QStringLiteral("Method '%1' needs an object").arg(name));
    const TCallShape &shape = plan.Shapes[std::size_t(&method - plan.Methods.data())];
    if (shape.Fast) {
        const std::size_t count = method.Params.size();
        std::array<TdiPlainValue, 9> values; // [0] the result
        std::array<void *, 9> argv{};
        argv[0] = shape.Result == ptVoid ? nullptr : values[0].Prepare(shape.Result);
        for (std::size_t i = 0; i < count; ++i) {
            try {
                ScrPreparePlain(shape.Params[i], m->GetInputArg(int(i)), values[i + 1]);
            } catch (EdiHostValueError &e) {
                e.NameMember(ArgumentName(name, method, i));
                throw;
            }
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

TObject *RttiConstruct(TdiRegistryHost *host, TdiVirtualMachine *m, const QMetaObject *mo, const QString &className)
{
    std::vector<TRttiMethod> constructors = RttiMethodsByName(mo, QStringLiteral("Create"));
    std::erase_if(constructors, [](const TRttiMethod &method) { return !method.IsConstructor; });
    if (constructors.empty())
        return nullptr;
    const TRttiMethod &method = *ChooseOverload(m, constructors, QStringLiteral("Create"), [&] { return className; });
    std::vector<QVariant> args = PrepareArguments(host, m, method);
    QObject *made = RttiInvoke(method, nullptr, args).value<QObject *>();
    auto *object = dynamic_cast<TObject *>(made);
    if (!object) {
        delete made;
        m->RuntimeError(QStringLiteral("Objects of class %1 cannot be held by scripts").arg(className));
    }
    return object;
}

// A plain property's value into the call's result.
static void ReadPlainProperty(TdiVirtualMachine *m, QObject *q, const TPropertyPlan &plan)
{
    TdiPlainValue value;
    int status = -1;
    void *argv[] = {value.Prepare(plan.Plain), nullptr, &status};
    plan.Call(q, QMetaObject::ReadProperty, argv);
    m->ReturnOutputArg(ScrPlainValueOf(plan.Plain, argv[0]));
}

// An integer property (the commonest kind: positions, sizes, counts) read into the result.
[[gnu::always_inline]] static inline bool ReadIntegerProperty(TdiVirtualMachine *m, QObject *q, const TPropertyPlan &plan)
{
    if (plan.Plain != ptInt64 && plan.Plain != ptInt)
        return false;
    qint64 wide = 0;
    int narrow = 0;
    int status = -1;
    void *argv[] = {plan.Plain == ptInt64 ? static_cast<void *>(&wide) : static_cast<void *>(&narrow), nullptr, &status};
    plan.Call(q, QMetaObject::ReadProperty, argv);
    if (plan.Plain == ptInt64)
        m->ReturnOutputInt64(wide);
    else
        m->ReturnOutputArg(Variant(narrow));
    return true;
}

static void GetPropertyByName(void *data, TdiVirtualMachine *m);

void TdiRttiHandlers::GenericPropertyGetProc(void *data, TdiVirtualMachine *m)
{
    QObject *q = nullptr;
    if (const TPropertyPlan *noted = NotedPlan(m, q)) [[likely]] {
        if (noted->Plain != ptOther && noted->Readable) {
            if (!ReadIntegerProperty(m, q, *noted))
                ReadPlainProperty(m, q, *noted);
            return;
        }
    }
    GetPropertyByName(data, m);
}

// The access found by its name (and its plan noted for the next time), and every kind but the
// plain ones.
[[gnu::noinline]] static void GetPropertyByName(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    QString holder;
    const QString &name = PropertyNameRef(m, holder);
    QObject *q = RequireObject(m, name);
    const TPropertyPlan &plan = PropertyPlan(q->metaObject(), name);
    if (plan.Plain != ptOther && plan.Readable) {
        NotePlan(m, q, plan);
        if (!ReadIntegerProperty(m, q, plan))
            ReadPlainProperty(m, q, plan);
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

// The integer of an argument that is one, where a plain property of that type takes it as it is
// (what ScrPreparePlain would make of it); false for anything else.
static bool PlainIntegerArgument(const Variant *arg, TdiPlainType type, qint64 &value)
{
    if (!arg || (arg->VType() != varInt64 && arg->VType() != varInteger))
        return false;
    value = arg->RawInt64();
    return type == ptInt64 || (type == ptInt && value >= INT32_MIN && value <= INT32_MAX);
}

// A plain property written from the call's argument.
static void WritePlainProperty(TdiVirtualMachine *m, QObject *q, const TPropertyPlan &plan, const QString *name)
{
    TdiPlainValue value;
    try {
        ScrPreparePlain(plan.Plain, m->GetInputArg(0), value);
    } catch (EdiHostValueError &e) {
        QString holder;
        e.NameMember(name ? *name : PropertyNameRef(m, holder));
        throw;
    }
    int status = -1;
    int flags = 0;
    void *argv[] = {value.Data(), nullptr, &status, &flags};
    plan.Call(q, QMetaObject::WriteProperty, argv);
    if (status == 0) {
        QString holder;
        m->RuntimeError(QStringLiteral("Property '%1' cannot be written").arg(name ? *name : PropertyNameRef(m, holder)));
    }
}

// An integer property written from an integer argument; false for anything else.
[[gnu::always_inline]] static inline bool WriteIntegerProperty(TdiVirtualMachine *m, QObject *q, const TPropertyPlan &plan)
{
    qint64 wide;
    if ((plan.Plain != ptInt64 && plan.Plain != ptInt) || !PlainIntegerArgument(m->InputArgRef(0), plan.Plain, wide))
        return false;
    int narrow = int(wide);
    int status = -1;
    int flags = 0;
    void *argv[] = {plan.Plain == ptInt64 ? static_cast<void *>(&wide) : static_cast<void *>(&narrow), nullptr, &status, &flags};
    plan.Call(q, QMetaObject::WriteProperty, argv);
    if (status == 0) [[unlikely]]
        TdiRttiHandlers::PropertyWriteRefused(m);
    return true;
}

void TdiRttiHandlers::PropertyWriteRefused(TdiVirtualMachine *m)
{
    QString holder;
    m->RuntimeError(QStringLiteral("Property '%1' cannot be written").arg(PropertyNameRef(m, holder)));
}

static void SetPropertyByName(void *data, TdiVirtualMachine *m);

void TdiRttiHandlers::GenericPropertySetProc(void *data, TdiVirtualMachine *m)
{
    QObject *q = nullptr;
    if (const TPropertyPlan *noted = NotedPlan(m, q)) [[likely]] {
        if (noted->Plain != ptOther && noted->Writable) {
            if (!WriteIntegerProperty(m, q, *noted))
                WritePlainProperty(m, q, *noted, nullptr);
            return;
        }
    }
    SetPropertyByName(data, m);
}

[[gnu::noinline]] static void SetPropertyByName(void *data, TdiVirtualMachine *m)
{
    TdiRegistryHost *host = HostOf(data);
    QString holder;
    const QString &name = PropertyNameRef(m, holder);
    QObject *q = RequireObject(m, name);
    const TPropertyPlan &plan = PropertyPlan(q->metaObject(), name);
    if (plan.Plain != ptOther && plan.Writable) {
        NotePlan(m, q, plan);
        if (!WriteIntegerProperty(m, q, plan))
            WritePlainProperty(m, q, plan, &name);
        return;
    }
    const QMetaProperty p = RequireProperty(m, q->metaObject(), name, false);
    if (IsMethodType(p.metaType())) {
        host->TranslateMethodSetter(m, m->CurrentObject(), p, m->GetInputArg(0));
        return;
    }
    WriteProperty(m, p, q, PrepareFor(name, [&] { return ScrPrepareValue(host, p.metaType(), m->GetInputArg(0)); }));
}

static TRttiIndexedProperty RequireIndexed(TdiVirtualMachine *m, QObject *q, const QString &name)
{
    TRttiIndexedProperty ip;
    if (!RttiFindIndexedProperty(q->metaObject(), name, ip))
        m->RuntimeError(QStringLiteral("Unknown property '%1'").arg(name));
    return ip;
}

static std::vector<QVariant> PrepareIndexes(TdiRegistryHost *host, TdiVirtualMachine *m, const TRttiMethod &accessor,
                                            int count, const QString &name)
{
    std::vector<QVariant> args;
    for (int i = 0; i < count; ++i)
        args.push_back(PrepareFor(name, [&] { return ScrPrepareValue(host, accessor.Params[std::size_t(i)].Type, m->GetArrayIndex(i)); }));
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
    std::vector<QVariant> args = PrepareIndexes(host, m, ip.Read, ip.Read.ParamCount(), name);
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
    std::vector<QVariant> args = PrepareIndexes(host, m, ip.Write, indexCount, name);
    args.push_back(PrepareFor(name, [&] { return ScrPrepareValue(host, ip.Write.Params.back().Type, m->GetInputArg(0)); }));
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
    WriteProperty(m, p, q, PrepareFor(name, [&] { return ScrPrepareValue(HostOf(data), p.metaType(), m->GetInputArg(0)); }));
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
        p.writeOnGadget(wrapper->Rec(), PrepareFor(QString::fromLatin1(p.name()), [&] {
                            return ScrPrepareValue(HostOf(data), p.metaType(), m->GetInputArg(0));
                        }));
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
    if (m->InputArgCount() == 0) {
        m->ReturnOutputArg(ObjectToVariant(owner->Add(RttiDefaultValue(c->FRecordRef->metaType()))));
        return;
    }
    // The record's constructor of as many arguments, the one they fit best.
    std::vector<TRttiMethod> constructors = RttiMethodsByName(c->FRecordRef, QStringLiteral("Create"));
    std::erase_if(constructors, [](const TRttiMethod &method) { return !method.IsConstructor; });
    const TRttiMethod &method = *ChooseOverload(m, constructors, QStringLiteral("Create"), [&] { return c->Name(); });
    for (std::size_t i = 0; i < method.Params.size(); ++i)
        if (ArgumentFit(method.Params[i].Type, m->GetInputArg(int(i))) < 0)
            m->RuntimeError(QStringLiteral("Class %1 has no constructor that takes these arguments").arg(c->Name()));
    std::vector<QVariant> args = PrepareArguments(host, m, method);
    m->ReturnOutputArg(ObjectToVariant(owner->Add(RttiInvoke(method, nullptr, args))));
}

void TdiRttiHandlers::RecordFreeProc(void *data, TdiVirtualMachine *m)
{
    if (TdiRecordWrappers *owner = HostOf(data)->RecordWrappers())
        owner->Free(m->CurrentObject());
}
