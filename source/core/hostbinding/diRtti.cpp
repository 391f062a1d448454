/*
 * Turns Qt meta-objects into the member lists, type kinds and calls that scripts need. The listing
 * and lookup functions read a class's methods, properties and class info and build TRttiMethod and
 * TRttiIndexedProperty values from them; RttiInvoke later takes such a method with one value per
 * parameter and runs it through the class's moc dispatcher. Questions about a type start at
 * RttiTypeKind, which combines Qt's type numbers and flags with the engine's own set of method
 * types. Two process-wide tables are shared, each with its own lock: the class pointer types
 * waiting to be entered by name, and the numbers of the method types. Lookups of a type by name go
 * through FromName, because it enters the waiting types first.
 */
#include "diRtti.h"

#include "diErrors.h"
#include "diRttiValueTypes.h"

#include <System.Method.h>
#include <System.SysUtils.h>

#include <QMetaEnum>
#include <QReadWriteLock>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Compares a Latin-1 name with UTF-16 text in place, folding only a to z: "getItem" equals
// "GETITEM", while an accented letter must match exactly. The uchar cast keeps a byte above 127
// from being sign-extended to a code unit like 0xFFE9.
bool SameAscii(QByteArrayView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = char16_t(uchar(a[i])), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Whether two Latin-1 names are the same, ASCII case ignored.
bool SameAsciiBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        uchar x = uchar(a[i]), y = uchar(b[i]);
        if (x >= 'a' && x <= 'z')
            x = uchar(x - 32);
        if (y >= 'a' && y <= 'z')
            y = uchar(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// True when the comma-separated list names name (ASCII case ignored, blanks trimmed). Asked for
// every property and method a class lists, so it reads the list in place.
bool ListNames(QByteArrayView list, QByteArrayView name)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *at = list.data();
    const char *const end = at + list.size();
    // Takes one item per round. For the list " Twice , Max" and the name "max", the first round
    // compares "Twice", then at moves past the comma and the second round compares "Max" and
    // matches. The last item ends at end instead of a comma, which is also where the search gives
    // up.
    for (;;) {
        const char *comma = at;
        while (comma != end && *comma != ',')
            ++comma;
        const char *first = at;
        const char *last = comma;
        while (first != last && blank(*first))
            ++first;
        while (last != first && blank(last[-1]))
            --last;
        if (SameAsciiBytes(QByteArrayView(first, last - first), name))
            return true;
        if (comma == end)
            return false;
        at = comma + 1;
    }
}

// A class information value as it stands in the class's meta-object (empty without one).
QByteArrayView ClassInfoView(const QMetaObject *mo, const char *key)
{
    // indexOfClassInfo searches the class first and then its ancestors, so the nearest class that
    // has the key answers. The view points into the meta-object's own string data and stays valid
    // as long as that does.
    const int i = mo ? mo->indexOfClassInfo(key) : -1;
    return i < 0 ? QByteArrayView() : QByteArrayView(mo->classInfo(i).value());
}

const QMetaObject *QObjectMeta() { return &QObject::staticMetaObject; }

bool IsQObjectClass(const QMetaObject *mo)
{
    return mo && mo->inherits(QObjectMeta());
}

// The first property and method position a class exposes: QObject's own members are skipped.
int FirstPropertyIndex(const QMetaObject *mo)
{
    return IsQObjectClass(mo) ? QObjectMeta()->propertyCount() : 0;
}

int FirstMethodIndex(const QMetaObject *mo)
{
    return IsQObjectClass(mo) ? QObjectMeta()->methodCount() : 0;
}

// Splits a declared parameter type into its bare name and whether it is a var parameter: "int&"
// gives "int" and true, "const QString&" gives "QString" and false, because a const reference
// cannot be written back. isVar may be null when only the name matters.
QByteArray StripType(QByteArray name, bool *isVar)
{
    name = name.trimmed();
    const bool isConst = name.startsWith("const ");
    if (isConst)
        name = name.mid(6).trimmed();
    const bool isRef = name.endsWith('&');
    if (isRef)
        name.chop(1);
    if (isVar)
        *isVar = isRef && !isConst;
    return name.trimmed();
}

// Class pointer types met while classes were defined and not yet entered in Qt's table of
// types by name. Asking a custom type for its number enters it there (a lock, the name's
// normalization, a hash table: a dozen pages of Qt at a start that needs none of it), so the
// kind of a class pointer is answered from its flags, and the types are entered before the
// first lookup by name instead: every name lookup finds what it found when the definition
// entered them at once. A long list is entered as it fills, so it stays short.
struct TPendingTypes {
    std::mutex Lock;
    std::vector<const QtPrivate::QMetaTypeInterface *> Types;
};

TPendingTypes &PendingTypes()
{
    // A function-local static is built on first use, so the list is ready even when a definition
    // runs during static initialization.
    static TPendingTypes pending;
    return pending;
}

void EnterPendingTypes()
{
    std::vector<const QtPrivate::QMetaTypeInterface *> types;
    {
        TPendingTypes &pending = PendingTypes();
        const std::lock_guard<std::mutex> guard(pending.Lock);
        // The list is swapped out under the lock and worked through after it is released, so this
        // lock is never held while Qt takes its own to register a type.
        types.swap(pending.Types);
    }
    for (const QtPrivate::QMetaTypeInterface *type : types)
        (void)QMetaType(type).id(); // enters it, in the order the definitions met them
}

void DeferTypeEntry(QMetaType type)
{
    // The type must be valid, since its interface is read without a test; RttiTypeKind has checked
    // that before it calls.
    const QtPrivate::QMetaTypeInterface *iface = type.iface();
    // A stale zero read here does no harm: the type is merely put on the list and later asked for
    // a number it already has.
    if (iface->typeId.loadRelaxed() != 0)
        return; // entered already
    bool full = false;
    {
        TPendingTypes &pending = PendingTypes();
        const std::lock_guard<std::mutex> guard(pending.Lock);
        // A linear search is enough, as the list is emptied once it reaches 32 entries.
        if (std::find(pending.Types.begin(), pending.Types.end(), iface) == pending.Types.end())
            pending.Types.push_back(iface);
        full = pending.Types.size() >= 32;
    }
    // Done after the guard's block has closed: EnterPendingTypes takes the same mutex, which is
    // not recursive, so calling it inside the block would deadlock.
    if (full)
        EnterPendingTypes();
}

QMetaType FromName(QByteArrayView name)
{
    EnterPendingTypes();
    return QMetaType::fromName(name);
}

QMetaType TypeFromName(const QByteArray &name, const QMetaObject *scope)
{
    RegisterEventTypes(); // the event types are found by the names they were declared with
    QMetaType t = FromName(name);
    // moc may record a nested type as it was written in the class. "TMode" used in TPanel is first
    // looked up as "TMode" and then as "TPanel::TMode"; a name that already has a scope is not
    // tried again.
    if (!t.isValid() && scope && !name.contains("::"))
        t = FromName(QByteArray(scope->className()) + "::" + name);
    return t;
}

TMemberVisibility VisibilityOf(const QMetaMethod &m)
{
    switch (m.access()) {
    case QMetaMethod::Private: return mvPrivate;
    case QMetaMethod::Protected: return mvProtected;
    default: return mvPublic;
    }
}

// Builds the engine's description of one method or constructor. A constructor gets an invalid
// Method and the script name "Create", and RttiInvoke reaches it by Owner and ctorIndex instead;
// for a method ctorIndex is -1.
TRttiMethod FromMetaMethod(const QMetaMethod &m, const QMetaObject *owner, bool isConstructor, int ctorIndex)
{
    TRttiMethod r;
    r.Method = isConstructor ? QMetaMethod() : m;
    r.Owner = owner;
    r.IsConstructor = isConstructor;
    r.ConstructorIndex = ctorIndex;
    r.Visibility = VisibilityOf(m);
    r.Name = isConstructor ? QStringLiteral("Create") : QString::fromLatin1(m.name());
    if (!isConstructor) {
        r.IsClassMethod = ListNames(ClassInfoView(owner, "ClassMethods"), m.name());
        r.ReturnType = m.returnMetaType();
        // Void becomes an invalid type, which RttiInvoke takes as the sign that there is no result
        // to make room for.
        if (r.ReturnType.id() == QMetaType::Void)
            r.ReturnType = QMetaType();
    }
    const QList<QByteArray> names = m.parameterNames();
    r.Params.resize(std::size_t(m.parameterCount()));
    for (int p = 0; p < m.parameterCount(); ++p) {
        TRttiParameter &param = r.Params[std::size_t(p)];
        param.Name = p < names.size() ? names[p] : QByteArray();
        param.TypeName = StripType(m.parameterTypeName(p), &param.IsVar);
        param.Type = m.parameterMetaType(p);
        // When the meta-object holds no type for the parameter, its name is tried. If that fails
        // too, the type stays invalid: the method is still listed, but RttiInvoke refuses to call
        // it.
        if (!param.Type.isValid())
            param.Type = TypeFromName(param.TypeName, owner);
    }
    return r;
}

// Leaves out signals, which also stand among a class's methods in the meta-object.
bool IsCallable(const QMetaMethod &m)
{
    return m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot;
}

void AppendDeclaredMethods(const QMetaObject *mo, std::vector<TRttiMethod> &out, QStringView name, bool byName)
{
    // methodOffset skips what ancestors declare. The maximum matters for QObject itself, whose
    // offset is 0: the loop then starts at its method count and lists nothing.
    const int first = std::max(mo->methodOffset(), FirstMethodIndex(mo));
    for (int i = first; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (!IsCallable(m) || (byName && !SameAscii(m.name(), name)))
            continue;
        out.push_back(FromMetaMethod(m, mo, false, -1));
    }
}

void AppendConstructors(const QMetaObject *mo, std::vector<TRttiMethod> &out)
{
    // Unlike methods, constructors are counted per class, so no offset is needed and none of an
    // ancestor's constructors can appear.
    for (int i = 0; i < mo->constructorCount(); ++i)
        out.push_back(FromMetaMethod(mo->constructor(i), mo, true, i));
}

QSet<int> &MethodTypes()
{
    static QSet<int> types;
    return types;
}

QReadWriteLock &MethodTypesLock()
{
    static QReadWriteLock lock;
    return lock;
}

// Puts the library's own event types into the set once. The inserts take no lock: the static's
// initializer runs a single time, other threads wait for it, and both RegisterMethodType and
// IsMethodType come through here before they touch the set.
void RegisterRtlMethodTypes()
{
    static const bool done = [] {
        RegisterEventTypes();
        // By the names the types were declared with: those are the ones event properties carry.
        for (const char *name : {"TMethod", "TNotifyEvent", "TMouseEvent", "TMouseMoveEvent", "TKeyEvent",
                                 "TCloseEvent", "TCloseQueryEvent"}) {
            if (const QMetaType t = FromName(name); t.isValid())
                MethodTypes().insert(t.id());
        }
        return true;
    }();
    (void)done;
}

} // namespace

// --- Types ---------------------------------------------------------------------------------------

void RegisterMethodType(QMetaType type)
{
    RegisterRtlMethodTypes();
    if (!type.isValid())
        return;
    QWriteLocker lock(&MethodTypesLock());
    MethodTypes().insert(type.id());
}

// Every method type is a code and a data pointer (DefineEventAdapter takes no other size, and the
// library's event types are such pairs): a type of another size is answered without registering
// the library's event types with Qt, which a start that binds no event need not do.
static_assert(sizeof(TNotifyEvent) == sizeof(TMethod) && sizeof(TMouseEvent) == sizeof(TMethod) &&
              sizeof(TMouseMoveEvent) == sizeof(TMethod) && sizeof(TKeyEvent) == sizeof(TMethod) &&
              sizeof(TCloseEvent) == sizeof(TMethod) && sizeof(TCloseQueryEvent) == sizeof(TMethod));

bool IsMethodType(QMetaType type)
{
    if (!type.isValid() || type.sizeOf() != qsizetype(sizeof(TMethod)))
        return false;
    RegisterRtlMethodTypes();
    QReadLocker lock(&MethodTypesLock());
    return MethodTypes().contains(type.id());
}

bool IsRecordType(QMetaType type)
{
    // Only a gadget held by value counts. The meta-object is required because RecordTypeName reads
    // the class name from it without a further test.
    return type.isValid() && (type.flags() & QMetaType::IsGadget) && !(type.flags() & QMetaType::IsPointer) &&
           type.metaObject();
}

bool IsBooleanType(QMetaType type)
{
    return type.id() == QMetaType::Bool;
}

bool IsSetType(QMetaType type)
{
    // Qt marks flag sets as enumerations as well, so only the type name, such as
    // "QFlags<TPanel::TStyle>", tells a set from a plain enumeration.
    return type.isValid() && (type.flags() & QMetaType::IsEnumeration) && QByteArrayView(type.name()).startsWith("QFlags<");
}

QMetaType DynArrayElementType(QMetaType type)
{
    // These two carry names of their own rather than "QList<...>", so the name test below would
    // miss them.
    switch (type.id()) {
    case QMetaType::QStringList: return QMetaType::fromType<QString>();
    case QMetaType::QVariantList: return QMetaType::fromType<QVariant>();
    default: break;
    }
    const QByteArray name = type.isValid() ? QByteArray(type.name()) : QByteArray();
    if (!name.startsWith("QList<") || !name.endsWith('>'))
        return QMetaType();
    RegisterEventTypes();
    // Cuts the text between the brackets: "QList<int>" has 10 characters, so 3 are taken from
    // position 6, giving "int". A nested "QList<QList<int>>" gives "QList<int>". An element type
    // Qt does not know by name makes the answer invalid, and RttiTypeKind then does not report a
    // dynamic array.
    return FromName(name.mid(6, name.size() - 7).trimmed());
}

// Finds the kind by falling through ever more general tests, so their order decides: class
// pointers, built-in numbers, method types, enumerations and sets, records, lists, and last the
// value types known to RttiValueTypeKind. A Boolean is reported as tkEnumeration; callers that
// must tell it apart ask IsBooleanType.
TdiTypeKind RttiTypeKind(QMetaType type)
{
    if (!type.isValid())
        return tkNone;
    // A pointer to a QObject class is no built-in type and no method type (a code and a data
    // pointer): its kind needs no number, and asking for one would enter it by name now.
    if (type.flags() & QMetaType::PointerToQObject) {
        DeferTypeEntry(type);
        return tkClass;
    }
    switch (type.id()) {
    case QMetaType::Bool: return tkEnumeration;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return tkInteger;
    // Long goes with the 64-bit kinds on every platform, even where it has only 32 bits.
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        return tkInt64;
    case QMetaType::Double: case QMetaType::Float: return tkFloat;
    case QMetaType::QChar: case QMetaType::Char16: return tkWChar;
    case QMetaType::QString: return tkUString;
    case QMetaType::QByteArray: return tkLString;
    case QMetaType::QVariant: return tkVariant;
    case QMetaType::QStringList: case QMetaType::QVariantList: return tkDynArray;
    default: break;
    }
    const auto flags = type.flags();
    // Asked before the flags, so a registered method type stays tkMethod even if it would also
    // pass as a record.
    if (IsMethodType(type))
        return tkMethod;
    if (flags & QMetaType::PointerToQObject)
        return tkClass;
    if (flags & QMetaType::IsEnumeration)
        return IsSetType(type) ? tkSet : tkEnumeration;
    if (IsRecordType(type))
        return tkRecord;
    if (DynArrayElementType(type).isValid())
        return tkDynArray;
    return RttiValueTypeKind(type);
}

TdiTypeKind ScrTypeKind(QMetaType type)
{
    const TdiTypeKind kind = RttiTypeKind(type);
    return kind == tkRecord ? tkClass : kind;
}

QString RecordTypeName(QMetaType type)
{
    return IsRecordType(type) ? QString::fromLatin1(type.metaObject()->className()) : QString();
}

QMetaEnum EnumOfType(QMetaType type)
{
    if (!type.isValid() || !(type.flags() & QMetaType::IsEnumeration))
        return QMetaEnum();
    const QMetaObject *scope = type.metaObject();
    if (!scope)
        return QMetaEnum();
    // Reduces the type name to the bare enumeration name: "QFlags<TPanel::TStyle>" loses its
    // wrapper and becomes "TPanel::TStyle", then "TStyle".
    QByteArray name = type.name();
    if (name.startsWith("QFlags<") && name.endsWith('>'))
        name = name.mid(7, name.size() - 8);
    const qsizetype colon = name.lastIndexOf("::");
    if (colon >= 0)
        name = name.mid(colon + 2);
    for (int i = 0; i < scope->enumeratorCount(); ++i) {
        const QMetaEnum e = scope->enumerator(i);
        // A flag type has two names. For flags TStyles over the enumeration TStyle, name() is
        // "TStyles" and enumName() is "TStyle"; the unwrapped type name is the latter, so testing
        // name() alone would miss sets.
        if (name == e.name() || name == e.enumName())
            return e;
    }
    return QMetaEnum();
}

// --- Members -------------------------------------------------------------------------------------

QByteArray RttiClassInfo(const QMetaObject *mo, const char *key)
{
    if (!mo)
        return QByteArray();
    const int i = mo->indexOfClassInfo(key);
    return i < 0 ? QByteArray() : QByteArray(mo->classInfo(i).value());
}

bool RttiIsField(const QMetaObject *mo, const QMetaProperty &p)
{
    return ListNames(ClassInfoView(mo, "Fields"), p.name());
}

// The read method's result decides. Without a read method it is the last parameter of the write
// method, since the value follows the indexes: SetItem(int, QString) gives QString.
QMetaType TRttiIndexedProperty::PropType() const
{
    if (HasRead())
        return Read.ReturnType;
    if (HasWrite() && !Write.Params.empty())
        return Write.Params.back().Type;
    return QMetaType();
}

static std::vector<QMetaProperty> ListProperties(const QMetaObject *mo, bool declaredOnly, bool fields)
{
    std::vector<QMetaProperty> out;
    if (!mo)
        return out;
    // Property positions run from the topmost ancestor down, so propertyOffset is where the
    // class's own ones begin. QObject's properties are skipped in both cases.
    const int first = declaredOnly ? std::max(mo->propertyOffset(), FirstPropertyIndex(mo)) : FirstPropertyIndex(mo);
    for (int i = first; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (RttiIsField(mo, p) == fields)
            out.push_back(p);
    }
    return out;
}

std::vector<QMetaProperty> RttiPublishedProperties(const QMetaObject *mo) { return ListProperties(mo, false, false); }
std::vector<QMetaProperty> RttiDeclaredProperties(const QMetaObject *mo) { return ListProperties(mo, true, false); }
std::vector<QMetaProperty> RttiDeclaredFields(const QMetaObject *mo) { return ListProperties(mo, true, true); }

static QMetaProperty FindProperty(const QMetaObject *mo, QStringView name, bool field)
{
    if (!mo)
        return QMetaProperty();
    // Goes backwards because the most derived class has the highest positions: a property declared
    // again in a subclass is found before the inherited one.
    for (int i = mo->propertyCount() - 1; i >= FirstPropertyIndex(mo); --i) {
        const QMetaProperty p = mo->property(i);
        if (SameAscii(p.name(), name) && RttiIsField(mo, p) == field)
            return p;
    }
    return QMetaProperty();
}

QMetaProperty RttiFindProperty(const QMetaObject *mo, QStringView name) { return FindProperty(mo, name, false); }
QMetaProperty RttiFindField(const QMetaObject *mo, QStringView name) { return FindProperty(mo, name, true); }

std::vector<TRttiMethod> RttiDeclaredMethods(const QMetaObject *mo)
{
    std::vector<TRttiMethod> out;
    // QObject needs its own test here, because AppendConstructors, unlike AppendDeclaredMethods,
    // would still list its constructors.
    if (!mo || mo == QObjectMeta())
        return out;
    AppendDeclaredMethods(mo, out, QStringView(), false);
    AppendConstructors(mo, out);
    return out;
}

// Collects constructors first, then the methods of each class from mo up to, but not including,
// QObject. Nothing is merged: overloads are all listed, and a method declared again in a subclass
// appears once for each class, the most derived first. FirstMethodNamed relies on that order.
std::vector<TRttiMethod> RttiMethodsByName(const QMetaObject *mo, QStringView name)
{
    std::vector<TRttiMethod> out;
    if (!mo)
        return out;
    if (SameText(name.toString(), QStringLiteral("Create")))
        AppendConstructors(mo, out);
    for (const QMetaObject *c = mo; c && c != QObjectMeta(); c = c->superClass())
        AppendDeclaredMethods(c, out, name, true);
    return out;
}

static TRttiMethod FirstMethodNamed(const QMetaObject *mo, const QByteArray &name)
{
    if (name.isEmpty())
        return TRttiMethod();
    std::vector<TRttiMethod> found = RttiMethodsByName(mo, QString::fromLatin1(name));
    return found.empty() ? TRttiMethod() : found.front();
}

static TRttiIndexedProperty IndexedFromInfo(const QMetaObject *mo, const QMetaClassInfo &info)
{
    TRttiIndexedProperty r;
    // Drops the 16-character prefix, so "IndexedProperty:Items" leaves "Items".
    r.Name = QString::fromLatin1(info.name()).mid(int(qstrlen("IndexedProperty:")));
    const QList<QByteArray> accessors = QByteArray(info.value()).split(',');
    // value() answers an empty name for a missing item, and an empty name gives an empty method.
    // So "GetItem" alone makes a read-only property and ",SetItem" a write-only one.
    r.Read = FirstMethodNamed(mo, accessors.value(0).trimmed());
    r.Write = FirstMethodNamed(mo, accessors.value(1).trimmed());
    r.IsDefault = SameAscii(RttiClassInfo(mo, "DefaultProperty").trimmed(), r.Name);
    return r;
}

std::vector<TRttiIndexedProperty> RttiDeclaredIndexedProperties(const QMetaObject *mo)
{
    std::vector<TRttiIndexedProperty> out;
    if (!mo)
        return out;
    for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i) {
        const QMetaClassInfo info = mo->classInfo(i);
        if (QByteArrayView(info.name()).startsWith("IndexedProperty:"))
            out.push_back(IndexedFromInfo(mo, info));
    }
    return out;
}

// Searches the nearest class first, so a subclass can redefine an indexed property. out is left
// untouched when nothing is found.
bool RttiFindIndexedProperty(const QMetaObject *mo, QStringView name, TRttiIndexedProperty &out)
{
    for (const QMetaObject *c = mo; c; c = c->superClass()) {
        for (int i = c->classInfoOffset(); i < c->classInfoCount(); ++i) {
            const QMetaClassInfo info = c->classInfo(i);
            const QByteArrayView key(info.name());
            if (key.startsWith("IndexedProperty:") && SameAscii(key.sliced(16), name)) {
                // Built from mo and not from the class c that holds the entry, so an accessor
                // declared again in a subclass is the one that gets called.
                out = IndexedFromInfo(mo, info);
                return true;
            }
        }
    }
    return false;
}

// --- Invocation ----------------------------------------------------------------------------------

QVariant RttiDefaultValue(QMetaType type)
{
    return type.isValid() ? QVariant(type) : QVariant();
}

// Calls by moc's convention: argv[0] points to the place for the result and argv[1] onwards to the
// arguments. Count and types are checked first, then one of four ways is taken: record
// constructor, object constructor, class method, or method of an instance.
QVariant RttiInvoke(const TRttiMethod &method, void *instance, std::vector<QVariant> &args)
{
    const std::size_t count = method.Params.size();
    if (args.size() != count)
        RaiseScripterFatal(QStringLiteral("Method '%1' takes %2 argument(s), %3 given").arg(method.Name).arg(count).arg(args.size()));
    std::vector<void *> argv(count + 1, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const TRttiParameter &p = method.Params[i];
        // The match must be exact, with no conversion: the dispatcher casts each pointer to the
        // declared type unchecked, so an int passed for a 64-bit parameter would be read past its
        // end.
        if (!p.Type.isValid() || args[i].metaType() != p.Type)
            RaiseScripterFatal(QStringLiteral("Cannot pass parameter '%1' of type '%2' to method '%3'")
                                   .arg(QString::fromLatin1(p.Name), QString::fromLatin1(p.TypeName), method.Name));
        // The pointer leads straight into the caller's variant, which is how a var parameter's
        // change gets back. The non-const data() detaches first, so other variants sharing the
        // value keep theirs.
        argv[i + 1] = args[i].data();
    }
    if (method.IsConstructor && !IsQObjectClass(method.Owner)) {
        // A record's constructor makes it on the heap: the value goes into a QVariant of the
        // record's type and the made one goes again.
        void *made = nullptr;
        argv[0] = &made;
        method.Owner->static_metacall(QMetaObject::CreateInstance, method.ConstructorIndex, argv.data());
        const QMetaType type = method.Owner->metaType();
        if (!made || !type.isValid())
            RaiseScripterFatal(QStringLiteral("Cannot make a record of type %1").arg(QString::fromLatin1(method.Owner->className())));
        // The variant copies the record, so the heap one must be destroyed after this line and not
        // before.
        QVariant value(type, made);
        type.destroy(made);
        return value;
    }
    if (method.IsConstructor) {
        // The new object is handed out as a plain QObject pointer, whatever its class. Nothing
        // here keeps or frees it; that is up to the caller.
        QObject *created = nullptr;
        argv[0] = &created;
        method.Owner->static_metacall(QMetaObject::CreateInstance, method.ConstructorIndex, argv.data());
        if (!created)
            RaiseScripterFatal(QStringLiteral("Cannot create an object of class %1").arg(QString::fromLatin1(method.Owner->className())));
        return QVariant::fromValue(created);
    }
    QVariant result;
    if (method.ReturnType.isValid()) {
        // The variant must hold a default value before the call, because the dispatcher assigns
        // the result into existing storage. Without a return type argv[0] stays null and moc's
        // code skips the assignment.
        result = QVariant(method.ReturnType);
        argv[0] = result.data();
    }
    const QMetaObject *owner = method.Method.enclosingMetaObject();
    // The class's own dispatcher counts from its first own method: with an offset of 5, the method
    // at index 7 is number 2. QMetaObject::metacall below takes the full index instead.
    const int local = method.Method.methodIndex() - owner->methodOffset();
    if (method.IsClassMethod) {
        owner->d.static_metacall(nullptr, QMetaObject::InvokeMetaMethod, local, argv.data());
    } else if (!instance) {
        RaiseScripterFatal(QStringLiteral("Method '%1' needs an object").arg(method.Name));
    } else if (IsQObjectClass(owner)) {
        // The cast back from void is right only if the caller's pointer was a QObject pointer when
        // it was converted; with multiple inheritance a pointer to another base would have a
        // different address.
        QMetaObject::metacall(static_cast<QObject *>(instance), QMetaObject::InvokeMetaMethod,
                              method.Method.methodIndex(), argv.data());
    } else {
        // A record's method: the gadget's own dispatcher takes the data as its object.
        owner->d.static_metacall(reinterpret_cast<QObject *>(instance), QMetaObject::InvokeMetaMethod, local, argv.data());
    }
    return result;
}

QString TypeInfoName(QMetaType type)
{
    return type.isValid() ? QString::fromLatin1(type.name()) : QString();
}

QString PropInfoName(const QMetaProperty &property)
{
    return property.isValid() ? QString::fromLatin1(property.name()) : QString();
}

namespace {

[[noreturn]] void RaiseClassInfoError(const QMetaObject *mo, const char *key, const QByteArray &name, const char *what)
{
    // Reads, for example: Class info "Fields" of TPanel names "FCount", which is not a property of
    // TPanel. The texts go into a single arg call, so a percent sign inside one of them is not
    // taken for a placeholder.
    RaiseDefinitionError(QStringLiteral("Class info \"%1\" of %2 names \"%3\", which is not %4 of %2")
                             .arg(QString::fromLatin1(key), QString::fromLatin1(mo->className()),
                                  QString::fromLatin1(name), QString::fromLatin1(what)));
}

bool HasMethodNamed(const QMetaObject *mo, const QByteArray &name)
{
    // Inherited methods count as well, so a class may name an ancestor's method in its own class
    // info.
    return !RttiMethodsByName(mo, QString::fromLatin1(name)).empty();
}

bool HasPropertyNamed(const QMetaObject *mo, const QByteArray &name)
{
    for (int i = 0; i < mo->propertyCount(); ++i) {
        if (SameAscii(QByteArray(mo->property(i).name()), QString::fromLatin1(name)))
            return true;
    }
    return false;
}

} // namespace

void RttiCheckClassInfo(const QMetaObject *mo)
{
    if (!mo)
        return;
    // Reads only the entries the class states itself, and raises at the first wrong one.
    for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i) {
        const QMetaClassInfo info = mo->classInfo(i);
        const QByteArrayView key(info.name());
        const QList<QByteArray> names = QByteArray(info.value()).split(',');
        if (key == "ClassMethods") {
            for (const QByteArray &n : names) {
                // Empty items are passed over, so an empty value or a trailing comma is no error.
                if (!n.trimmed().isEmpty() && !HasMethodNamed(mo, n.trimmed()))
                    RaiseClassInfoError(mo, info.name(), n.trimmed(), "a method");
            }
        } else if (key.startsWith("IndexedProperty:")) {
            // More than two names is an error, since IndexedFromInfo would use the first two and
            // silently drop the rest.
            if (names.size() > 2)
                RaiseClassInfoError(mo, info.name(), info.value(), "a read and a write method");
            for (const QByteArray &n : names) {
                if (!n.trimmed().isEmpty() && !HasMethodNamed(mo, n.trimmed()))
                    RaiseClassInfoError(mo, info.name(), n.trimmed(), "a method");
            }
        } else if (key == "DefaultProperty") {
            TRttiIndexedProperty found;
            const QByteArray name = QByteArray(info.value()).trimmed();
            // The search includes ancestors, so a class can make an inherited indexed property its
            // default.
            if (!RttiFindIndexedProperty(mo, QString::fromLatin1(name), found))
                RaiseClassInfoError(mo, info.name(), name, "an indexed property");
        } else if (key == "Fields") {
            for (const QByteArray &n : names) {
                if (!n.trimmed().isEmpty() && !HasPropertyNamed(mo, n.trimmed()))
                    RaiseClassInfoError(mo, info.name(), n.trimmed(), "a property");
            }
        }
    }
}
