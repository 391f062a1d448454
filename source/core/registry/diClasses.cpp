// The class registry: classes, methods, properties, lookups, definition and propagation.

#include "diClasses.h"
#include "diRttiDefine.h"

#include "diConvert.h"
#include "diLibrary.h"
#include "diRegistered.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Argument definitions

// The entries of one or more methods. Entries made from hints hold the hints until the first
// read or write, which reads them in (once, also when several threads ask at the same time).
struct TdiDataDefs::TEntries {
    // Entries made this way are ready at once: Pending stays false, so Read returns Defs without
    // touching the lock.
    explicit TEntries(std::size_t count) : Defs(count) {}
    // Defs stays empty here and Count remembers how long Read has to make it. Nothing is parsed
    // for a method whose arguments are not asked about.
    TEntries(std::size_t count, const QString &hints) : Hints(hints), Count(count), Pending(true) {}
    TEntries(const TEntries &) = delete;
    TEntries &operator=(const TEntries &) = delete;

    std::vector<TdiDataDef> &Read();

    std::vector<TdiDataDef> Defs;
    QString Hints;
    std::size_t Count = 0; // of the entries the hints fill
    std::atomic<bool> Pending{false}; // Defs still to be made from Hints
    std::mutex ReadLock;
};

namespace {

// Without the blanks and control characters at either end.
QStringView Trimmed(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= 32)
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= 32)
        text.chop(1);
    return text;
}

// Reads `name[:type][=default];...` into the entries, from the first on, as far as both go.
void ParseHints(QStringView hints, std::vector<TdiDataDef> &defs)
{
    // With two entries, " A:Integer=5; B" gives the first the name A, the type name Integer and
    // the default text 5, and the second the name B with empty type and default. Parts beyond the
    // last entry are dropped, and entries beyond the last part keep what they had. An empty part
    // between two semicolons still uses up an entry and blanks its texts.
    QStringView rest = Trimmed(hints);
    std::size_t index = 0;
    while (!rest.isEmpty() && index < defs.size()) {
        QStringView part = rest;
        const qsizetype semi = rest.indexOf(u';');
        if (semi < 0) {
            rest = QStringView();
        } else {
            part = rest.left(semi);
            rest = rest.mid(semi + 1);
        }
        QStringView defaultText;
        // The default is cut off before the colon is looked for, so a colon inside a default stays
        // there: "S:string=a:b" yields the type string and the default a:b. A semicolon cannot be
        // part of a default, because the split above comes first.
        if (const qsizetype eq = part.indexOf(u'='); eq >= 0) {
            defaultText = Trimmed(part.mid(eq + 1));
            part.truncate(eq);
        }
        QStringView typeName;
        if (const qsizetype colon = part.indexOf(u':'); colon >= 0) {
            typeName = Trimmed(part.mid(colon + 1));
            part.truncate(colon);
        }
        TdiDataDef &def = defs[index];
        // Name, type name and default text are overwritten, while DataType and Modifier keep their
        // values. Reading hints into entries that already exist therefore does not undo a moVar
        // set earlier.
        def.Name = Trimmed(part).toString();
        def.DataTypeName = typeName.toString();
        def.DefaultValueText = defaultText.toString();
        ++index;
    }
}

// The entries hints give a method with count arguments and no entries of its own yet, made once
// per process (registrations happen on several threads, hence the lock).
std::shared_ptr<TdiDataDefs::TEntries> SharedHints(const QString &hints, int count)
{
    // The standard library has no hash for a pair, hence this one. The count is multiplied before
    // it is mixed in, so that the same hints with neighbouring counts spread over the table.
    struct THash {
        std::size_t operator()(const std::pair<QString, int> &key) const
        {
            return qHash(key.first) ^ (std::size_t(key.second) * 0x9E3779B97F4A7C15u);
        }
    };
    // The map holds a reference of its own to whatever it hands out and drops none while the
    // process runs. A method using such entries therefore sees a use count of at least two, which
    // is what makes Made() copy them before a write.
    static std::mutex lock;
    static std::unordered_map<std::pair<QString, int>, std::shared_ptr<TdiDataDefs::TEntries>, THash> made;
    const std::lock_guard<std::mutex> guard(lock);
    // The count is part of the key because it fixes how many entries Read makes: "A;B" for one
    // argument and "A;B" for two need separate records. A new key gives a null pointer here,
    // filled in just below.
    std::shared_ptr<TdiDataDefs::TEntries> &defs = made[{hints, count}];
    if (!defs)
        defs = std::make_shared<TdiDataDefs::TEntries>(std::size_t(count), hints);
    return defs;
}

} // namespace

// Returns the entries and parses pending hints on the way. The acquire load pairs with the release
// store at the end of the parsing: a thread that sees Pending as false also sees Defs completely
// filled, and may skip the lock.
std::vector<TdiDataDef> &TdiDataDefs::TEntries::Read()
{
    // Made by the first reader, whatever its thread. A lock nobody else holds costs no system
    // call, where a once-flag wakes its waiters through one each time.
    if (Pending.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> guard(ReadLock);
        // Asked again under the lock, since another thread may have done the parsing while this
        // one waited. A second run would resize and rewrite entries that others are already
        // reading.
        if (Pending.load(std::memory_order_relaxed)) {
            Defs.resize(Count);
            ParseHints(Hints, Defs);
            // Cleared last. Were it cleared before the parsing, another thread could pass the
            // first check and read a half-filled vector.
            Pending.store(false, std::memory_order_release);
        }
    }
    return Defs;
}

// Gives entries that may be written. There are three cases: no record yet, so one with m_count
// blank entries is made; a record shared with another holder, so its entries are copied first; or
// a record of its own, used as it is. Writers have to come through here, because a write to a
// shared record would change other methods too.
std::vector<TdiDataDef> &TdiDataDefs::Made()
{
    if (!m_items) {
        m_items = std::make_shared<TEntries>(std::size_t(m_count));
    } else if (m_items.use_count() > 1) {
        // Shared: this one writes its own.
        auto own = std::make_shared<TEntries>(0);
        // Read comes before the copy because the shared record may still hold unparsed hints, with
        // Defs empty. The new record starts with no entries and takes over the whole vector, so
        // its own Pending stays false.
        own->Defs = m_items->Read();
        m_items = std::move(own);
    }
    return m_items->Read();
}

// The first hints for a method without entries just attach the process-wide record and leave the
// parsing for later. If entries exist, they may carry modifiers or types that must survive, so the
// hints are parsed at once into a private copy. Without arguments there is nothing to fill, so the
// count has to be set before the hints.
void TdiDataDefs::UpdateFromHints(const QString &hints)
{
    if (m_count == 0)
        return;
    if (!m_items) {
        m_items = SharedHints(hints, m_count);
        return;
    }
    ParseHints(hints, Made());
}

// The non-const access counts as a write: it makes missing entries and separates shared ones even
// if the caller merely looks. Code that just reads should go through the const overload.
TdiDataDef &TdiDataDefs::Items(int index)
{
    CheckListIndex(index, Count());
    return Made()[std::size_t(index)];
}

const TdiDataDef &TdiDataDefs::Items(int index) const
{
    CheckListIndex(index, Count());
    // Reading an argument of a method that has no entries yet yields this shared blank one, so a
    // read allocates no record.
    static const TdiDataDef empty;
    return m_items ? m_items->Read()[std::size_t(index)] : empty;
}

TdiDataDef &TdiDataDefs::Add(const QString &name, TdiTypeKind dataType, TdiArgumentModifier modifier)
{
    // The entry is appended before the count goes up. With a count of 2 and no record yet, Made()
    // builds 2 entries and this adds the third; had the count been raised first, there would be 4
    // entries for a count of 3. The returned reference holds until the vector grows again.
    TdiDataDef &d = Made().emplace_back();
    ++m_count;
    d.Name = name;
    d.DataType = dataType;
    d.Modifier = modifier;
    return d;
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

namespace {

// Re-binds a handler that was bound to the source member or to the source's scripter.
TGenericProc Rebind(const TGenericProc &proc, const void *sourceMember, void *targetMember,
                    TdiRegistryHost *sourceScripter, TdiRegistryHost *targetScripter)
{
    // A handler whose Data is the member itself must follow the copy, or the copy would work on
    // the source member and dangle once that is gone. In the same way, one bound to the source's
    // scripter moves to the target's scripter when both exist. Other handlers, including those
    // with null Data, are copied unchanged.
    if (proc.Data && proc.Data == sourceMember)
        return TGenericProc{proc.Code, targetMember};
    if (proc.Data && sourceScripter && targetScripter && proc.Data == sourceScripter->HandlerData())
        return TGenericProc{proc.Code, targetScripter->HandlerData()};
    return proc;
}

TdiClasses *RegistryOf(const TdiClass *c)
{
    return c ? c->Registry() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Methods

TdiMethod::TdiMethod(TdiMethods *owner)
    : m_owner(owner), m_scripter(owner && owner->diClass() ? owner->diClass()->GetScripter() : nullptr)
{
}

void TdiMethod::SetName(const QString &name)
{
    // The comparison is case-sensitive, so a change of letter case alone goes through as a rename.
    if (name == m_name)
        return;
    // This has to come before the name changes: descendants still borrowing this method take their
    // copy while it carries the old name.
    if (m_owner)
        m_owner->HandDown(this);
    // The owner's list is told after the change and needs the old name as well, since by then
    // m_name already holds the new one.
    const QString oldName = std::exchange(m_name, name);
    if (m_owner)
        m_owner->m_list.Renamed(this, oldName);
}

TdiClass *TdiMethod::diClass() const
{
    return m_owner ? m_owner->diClass() : nullptr;
}

int TdiMethod::Index() const
{
    return m_owner ? m_owner->PositionOf(this) : -1;
}

void TdiMethod::SetArgCount(int count)
{
    MembersChanged(); // the overload a call of some argument count finds may change
    m_argCount = count;
    m_argDefs.Resize(count);
}

QString TdiMethod::ResultTypeName() const
{
    // The most exact source wins: the registered meta type, then the class name, then a general
    // name for the kind. A kind without a case below, such as a variant, gives an empty string.
    if (ResultType().isValid())
        return QString::fromLatin1(ResultType().name());
    if (!FResultClassName().isEmpty())
        return FResultClassName();
    switch (ResultDataType) {
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return QStringLiteral("string");
    case tkInteger:
    case tkInt64:
        return QStringLiteral("Integer");
    case tkFloat:
        return QStringLiteral("Double");
    default:
        return QString();
    }
}

bool TdiMethod::ReturnsLibrary() const
{
    return HostClassInherits(FResultClass(), &TdiDirovaerLibrary::staticMetaObject);
}

void TdiMethod::SetVarArgs(std::initializer_list<std::uint8_t> positions)
{
    SetVarArgs(std::vector<std::uint8_t>(positions));
}

void TdiMethod::SetVarArgs(const std::vector<std::uint8_t> &positions)
{
    if (m_owner)
        m_owner->BeforeChange(); // descendants take the change
    // Refuse a bad position before changing anything, so a failed call leaves no half-set mask.
    for (std::uint8_t p : positions) {
        CheckListIndex(int(p), m_argCount);
    }
    m_argDefs.Resize(m_argCount);
    // The mask starts empty and replaces the old one, so the positions passed are the full set of
    // by-reference arguments in the mask and not an addition to it.
    TdiArgMask mask;
    for (std::uint8_t p : positions) {
        m_argDefs.Items(p).Modifier = moVar;
        mask.Set(p);
    }
    SetByRefArgMask(mask);
    if (TdiClass *owner = diClass()) {
        // The change goes down the tree through the recursive call. A descendant's method of the
        // same name but with another argument count is taken for a different method and left
        // alone. The equal count also means the positions checked above are valid there.
        for (TdiClass *d : owner->FDescendants) {
            TdiMethod *m = d->MethodByName(m_name);
            if (m && m->ArgCount() == m_argCount)
                m->SetVarArgs(positions);
        }
    }
}

bool TdiMethod::IsByRefArg(int n) const
{
    return n >= 0 && n < m_argDefs.Count() && m_argDefs.Items(n).Modifier == moVar;
}

void TdiMethod::UpdateParameterHints(const QString &hints)
{
    m_argDefs.UpdateFromHints(hints);
}

// Resolves the registry class of a member's value, registering the host class on demand.
// cache is the member's cache of the answer, read and written through its accessors.
template <typename Member, typename Cache, typename SetCache>
static TdiClass *ResolveValueClass(Member *member, TdiTypeKind kind, TClass hostClass, const QString &className,
                                   Cache cached, SetCache setCache)
{
    // A variant value has no fixed class and gets the shared generic one; a kind that is neither
    // variant nor class has none at all.
    if (kind == tkVariant)
        return GenericVariantClass();
    if (kind != tkClass)
        return nullptr;
    // Resolved before. Redefining the member or removing the class resets this cache, and the next
    // call then goes through the registry again.
    if (TdiClass *known = cached())
        return known;
    TdiClasses *registry = RegistryOf(member->diClass());
    TdiRegistryHost *scripter = registry ? registry->Scripter() : nullptr;
    // Without a host class or registry, or while the scripter defers resolution, the generic class
    // stands in. That answer is not cached, so a later call can still find the real class.
    if (!hostClass || !registry || (scripter && scripter->DeferObjectResolution()))
        return GenericVariantClass();
    TdiClass *result = nullptr;
    // TestCheckLoaded returns true just when this call had to define the class. The class then
    // records the member that brought it in; a class that was registered already keeps the record
    // it has.
    if (registry->TestCheckLoaded(hostClass, result, className) && result)
        result->SetImplicitElement(member);
    setCache(result);
    return result;
}

TdiClass *TdiMethod::UpdateObjectInfo()
{
    return ResolveValueClass(
        this, ResultDataType, FResultClass(), FResultClassName(), [this] { return FResultVirtualClass(); },
        [this](TdiClass *c) { SetResultVirtualClass(c); });
}

TdiMethodExtra &TdiMethod::Extra()
{
    // Rarely needed values live in a separate record made on first use. Callers must come here to
    // write, while the readers cope with a missing record by answering with the default.
    if (!m_extra)
        m_extra = std::make_unique<TdiMethodExtra>();
    return *m_extra;
}

// Each setter leaves the extra record unmade while the value it would hold is the default.
void TdiMethod::SetCode(void *code)
{
    // Once the record exists a null has to be written too, or the earlier code pointer would stay
    // in force.
    if (code || m_extra)
        Extra().Code = code;
}

void TdiMethod::SetResultType(QMetaType type)
{
    if (type.isValid() || m_extra)
        Extra().ResultType = type;
}

void TdiMethod::SetResultClass(TClass resultClass)
{
    if (resultClass || m_extra)
        Extra().ResultClass = resultClass;
}

const QString &TdiMethod::FResultClassName() const
{
    // The accessor returns a reference, so it needs a string that outlives the call when there is
    // no extra record.
    static const QString none;
    return m_extra ? m_extra->ResultClassName : none;
}

void TdiMethod::SetResultClassName(const QString &name)
{
    if (!name.isEmpty() || m_extra)
        Extra().ResultClassName = name;
}

void TdiMethod::SetResultVirtualClass(TdiClass *resultClass)
{
    if (resultClass || m_extra)
        Extra().ResultVirtualClass = resultClass;
    // The mark tells TdiClasses::Remove that some member may point at this class and that the
    // caches must be searched. Resetting a cache to null does not take the mark off the old class,
    // which costs at most a needless search.
    if (resultClass && resultClass->Registry()) // the shared variant class belongs to none
        resultClass->m_cachedValueClass = true;
}

TdiArgMask TdiMethod::ByRefArgMask() const
{
    // The low word sits in the method itself and the higher words in the extra record, shifted by
    // one: word 1 of the mask is HighByRef[0]. Without that record the higher words are zero.
    TdiArgMask mask = TdiArgMask::FromBits(m_byRefLow);
    if (m_extra) {
        for (int w = 1; w < TdiArgMask::Capacity / 64; ++w)
            mask.SetWord(w, m_extra->HighByRef[w - 1]);
    }
    return mask;
}

void TdiMethod::SetByRefArgMask(const TdiArgMask &mask)
{
    m_byRefLow = mask.LowBits();
    bool high = false;
    for (int w = 1; w < TdiArgMask::Capacity / 64; ++w)
        high = high || mask.Word(w) != 0;
    // A mask that fits in the low word needs no extra record. If there is one, its words are
    // written even when they are zero, so that high positions from an earlier mask do not come
    // back.
    if (high || m_extra) {
        for (int w = 1; w < TdiArgMask::Capacity / 64; ++w)
            Extra().HighByRef[w - 1] = mask.Word(w);
    }
}

void TdiMethod::SetByRefArg(int n)
{
    TdiArgMask mask = ByRefArgMask();
    mask.Set(n);
    SetByRefArgMask(mask);
}

// Copies the definition but not the library context: SetAncestorByName stamps its copies
// separately, after this call. The handler is rebound because source and copy can belong to
// different classes and scripters.
void TdiMethod::Assign(const TdiMethod &source)
{
    SetName(source.m_name);
    Proc = Rebind(source.Proc, &source, this, source.m_scripter, m_scripter);
    ResultDataType = source.ResultDataType;
    SetResultType(source.ResultType());
    m_argCount = source.m_argCount;
    DefArgCount = source.DefArgCount;
    SetCode(source.Code());
    SetResultClass(source.FResultClass());
    SetResultVirtualClass(source.FResultVirtualClass());
    m_argDefs.Assign(source.m_argDefs);
    IsClassMethod = source.IsClassMethod;
    SetByRefArgMask(source.ByRefArgMask());
}

TdiMethod *TdiMethods::Add()
{
    // The registry is told before the append, while the class still has its old number of members.
    if (TdiClasses *registry = FClass ? FClass->Registry() : nullptr)
        registry->MemberAdding(FClass);
    return m_list.Append(NewItem());
}

// A false result means that the list could not take over the ancestor's methods this way, and the
// caller must copy them one by one, as SetAncestorByName does.
bool TdiMethods::InheritFrom(TdiMethods &ancestor, const QString &libContext)
{
    MembersChanged(); // the class may answer names it did not before
    return m_list.InheritFrom(ancestor.m_list, [](const TdiMethod &) { return true; }, libContext);
}

TdiMethod *TdiMethods::MethodByName(QStringView name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : m_list.At(i);
}

TdiMethod *TdiMethods::ClassMethodByName(QStringView name) const
{
    return m_list.LastWhere(name, [](const TdiMethod &m) { return m.IsClassMethod; });
}

TdiMethod *TdiMethods::MethodForArgCount(QStringView name, int argCount) const
{
    return m_list.LastWhere(name, [argCount](const TdiMethod &m) {
        // The trailing DefArgCount arguments may be left out. A method with 3 arguments, 1 of them
        // with a default, accepts a call with 2 or 3 but not with 1 or 4.
        return argCount <= m.ArgCount() && argCount >= m.ArgCount() - m.DefArgCount;
    });
}

void TdiMethods::Assign(const TdiMethods &source)
{
    // Clearing the list first would destroy the source when both are the same object.
    if (&source == this)
        return;
    m_list.Clear();
    for (const auto &m : source)
        Add()->Assign(*m);
}

// ---------------------------------------------------------------------------------------------
// Properties

TdiProperty::TdiProperty(TdiProperties *owner)
    : m_owner(owner), m_scripter(owner && owner->diClass() ? owner->diClass()->GetScripter() : nullptr)
{
}

void TdiProperty::SetName(const QString &name)
{
    if (name == m_name)
        return;
    // As for methods, borrowers take their copy before the name changes, so that they keep the old
    // one.
    if (m_owner)
        m_owner->HandDown(this);
    const QString oldName = std::exchange(m_name, name);
    if (m_owner)
        m_owner->m_list.Renamed(this, oldName);
}

TdiClass *TdiProperty::diClass() const
{
    return m_owner ? m_owner->diClass() : nullptr;
}

int TdiProperty::Index() const
{
    return m_owner ? m_owner->PositionOf(this) : -1;
}

QString TdiProperty::PropTypeName() const
{
    // The meta type set at registration comes first, then the class name, and last the type the
    // host class's own meta property reports. An empty string means that none of them is known.
    if (PropType().isValid())
        return QString::fromLatin1(PropType().name());
    if (!FPropertyClassName().isEmpty())
        return FPropertyClassName();
    if (PropInfo().isValid())
        return QString::fromLatin1(PropInfo().typeName());
    return QString();
}

TdiClass *TdiProperty::UpdateObjectInfo()
{
    return ResolveValueClass(
        this, DataType, FPropertyClass(), FPropertyClassName(), [this] { return FVirtualClass(); },
        [this](TdiClass *c) { SetVirtualClass(c); });
}

TdiPropertyExtra &TdiProperty::Extra()
{
    if (!m_extra)
        m_extra = std::make_unique<TdiPropertyExtra>();
    return *m_extra;
}

// Each setter leaves the extra record unmade while the value it would hold is the default.
void TdiProperty::SetPropertyClass(TClass propertyClass)
{
    if (propertyClass || m_extra)
        Extra().PropertyClass = propertyClass;
}

const QString &TdiProperty::FPropertyClassName() const
{
    static const QString none;
    return m_extra ? m_extra->PropertyClassName : none;
}

void TdiProperty::SetPropertyClassName(const QString &name)
{
    if (!name.isEmpty() || m_extra)
        Extra().PropertyClassName = name;
}

void TdiProperty::SetVirtualClass(TdiClass *valueClass)
{
    if (valueClass || m_extra)
        Extra().VirtualClass = valueClass;
    if (valueClass && valueClass->Registry()) // the shared variant class belongs to none
        valueClass->m_cachedValueClass = true;
}

const QMetaProperty &TdiProperty::PropInfo() const
{
    static const QMetaProperty none;
    return m_extra ? m_extra->PropInfo : none;
}

void TdiProperty::SetPropInfo(const QMetaProperty &info)
{
    if (info.isValid() || m_extra)
        Extra().PropInfo = info;
}

void TdiProperty::SetPropType(QMetaType type)
{
    if (type.isValid() || m_extra)
        Extra().PropType = type;
}

const Variant &TdiProperty::Value() const
{
    static const Variant none;
    return m_extra ? m_extra->Value : none;
}

void TdiProperty::SetValue(const Variant &value)
{
    if (!value.IsEmpty() || m_extra)
        Extra().Value = value;
}

void TdiProperty::Assign(const TdiProperty &source)
{
    SetName(source.m_name);
    DataType = source.DataType;
    // Getter and setter are rebound separately, since one may be bound to the source property and
    // the other to something else.
    Getter = Rebind(source.Getter, &source, this, source.m_scripter, m_scripter);
    Setter = Rebind(source.Setter, &source, this, source.m_scripter, m_scripter);
    SetPropertyClass(source.FPropertyClass());
    SetVirtualClass(source.FVirtualClass());
    SetPropInfo(source.PropInfo());
    SetPropType(source.PropType());
    SetValue(source.Value());
    IsClassProp = source.IsClassProp;
    IndexCount = source.IndexCount;
}

void TdiProperty::SetHandlers(const TGenericProc &getter, const TGenericProc &setter, const Variant &value)
{
    if (m_owner)
        m_owner->BeforeChange(); // descendants take the change
    Getter = getter;
    Setter = setter;
    SetValue(value);
    if (TdiClass *owner = diClass()) {
        // Descendants get the handlers and value as they were passed, not rebound, and replace
        // whatever handlers they had. The recursive call carries the change on to their own
        // descendants.
        for (TdiClass *d : owner->FDescendants) {
            if (TdiProperty *p = d->PropertyByName(m_name))
                p->SetHandlers(getter, setter, value);
        }
    }
}

TdiProperty *TdiProperties::Add()
{
    if (TdiClasses *registry = FClass ? FClass->Registry() : nullptr)
        registry->MemberAdding(FClass);
    return m_list.Append(NewItem());
}

// Published properties come from each class's own description and are never inherited.
bool TdiProperties::InheritFrom(TdiProperties &ancestor, const QString &libContext)
{
    // Raised before the attempt, so it also covers the case where borrowing fails and the caller
    // goes on to copy.
    MembersChanged(); // the class may answer names it did not before
    return m_list.InheritFrom(ancestor.m_list, [](const TdiProperty &p) { return !p.PropInfo().isValid(); }, libContext);
}

TdiProperty *TdiProperties::PropertyByName(QStringView name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : m_list.At(i);
}

TdiProperty *TdiProperties::ClassPropertyByName(QStringView name) const
{
    return m_list.LastWhere(name, [](const TdiProperty &p) { return p.IsClassProp; });
}

void TdiProperties::Assign(const TdiProperties &source)
{
    if (&source == this)
        return;
    m_list.Clear();
    for (const auto &p : source)
        Add()->Assign(*p);
}

// ---------------------------------------------------------------------------------------------
// Classes

TdiClass::TdiClass(TdiClasses *owner)
    : m_owner(owner),
      m_properties(std::make_unique<TdiProperties>(this)),
      m_methods(std::make_unique<TdiMethods>(this))
{
}

TdiClass::~TdiClass()
{
    // A descendant may meanwhile have been given another ancestor while still being listed here,
    // since SetAncestorByName does not take it off the old list. Its link is therefore cut just
    // when it still points to this class.
    for (TdiClass *d : FDescendants) {
        if (d->Ancestor == this)
            d->Ancestor = nullptr;
    }
    if (Ancestor) {
        auto &siblings = Ancestor->FDescendants;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FDescendants.clear();
    // The default property is owned by m_properties, so the pointer is dropped before the list
    // that holds its target.
    m_defaultProperty = nullptr;
    m_methods.reset();
    m_properties.reset();
    m_implicitClassRef.reset();
}

void TdiClass::SetName(const QString &name)
{
    if (name == m_name)
        return;
    if (m_owner)
        m_owner->EnsureDefined(); // a deferred definition finds its classes by name
    const QString oldName = std::exchange(m_name, name);
    if (m_owner)
        m_owner->Renamed(this, oldName);
}

TdiRegistryHost *TdiClass::GetScripter() const
{
    return m_owner ? m_owner->Scripter() : nullptr;
}

int TdiClass::Index() const
{
    return m_owner ? m_owner->PositionOf(this) : -1;
}

bool TdiClass::IsInternal() const
{
    return HostClassInherits(ClassRef, &TdiInternalObject::staticMetaObject);
}

bool TdiClass::IsLibrary() const
{
    return HostClassInherits(ClassRef, &TdiDirovaerLibrary::staticMetaObject);
}

bool TdiClass::PassesMembersDown() const
{
    // An entry without a host class is a bare name so far and hands nothing down. Internal and
    // library classes keep their members to themselves.
    return ClassRef && !IsInternal() && !IsLibrary();
}

// Calls fn on every registered descendant that is neither internal nor a library class, when
// this class passes members down at all.
template <typename Fn>
void TdiClass::ForEachPassingDescendant(Fn &&fn)
{
    if (!PassesMembersDown())
        return;
    // A definition on a descendant may register classes on demand; take a copy of the list.
    const std::vector<TdiClass *> descendants = FDescendants;
    for (TdiClass *d : descendants) {
        if (!d->IsInternal() && !d->IsLibrary())
            fn(d);
    }
}

template <typename Member>
void TdiClass::StampLibContext(Member &member) const
{
    // A context already present stays, so a member that is redefined later remains with the
    // library that registered it first. GetScripter is null for a class without an owner, which
    // also guards the use of m_owner.
    if (GetScripter() && member.LibContext().isEmpty())
        member.SetLibContext(m_owner->LibraryNameUnderRegistration());
}

void TdiClass::SetDefaultProperty(TdiProperty *property)
{
    // The flag is set by the owner's DefineWhenAsked, so m_owner is not null here.
    if (m_heirsDeferred)
        m_owner->EnsureDefined(); // descendants take the default
    m_defaultProperty = property;
    // Clearing the default stays local: descendants keep the one they have.
    if (!property)
        return;
    const QString name = property->Name();
    ForEachPassingDescendant([&](TdiClass *d) {
        // A descendant with a default of its own keeps it. Otherwise it takes its own property of
        // that name, not this class's object, because the two can have different handlers and
        // lifetimes. The recursive call then serves the levels below.
        if (!d->m_defaultProperty) {
            if (TdiProperty *own = d->PropertyByName(name))
                d->SetDefaultProperty(own);
        }
    });
}

TdiMethod *TdiClass::OverloadByName(QStringView name, int argCount) const
{
    // An overload that accepts the argument count is preferred. If none does, a method of that
    // name is still returned, so the caller must not assume that the count fits.
    if (TdiMethod *m = m_methods->MethodForArgCount(name, argCount))
        return m;
    return m_methods->MethodByName(name);
}

TdiClass *TdiClass::CastFromString(QStringView className)
{
    // The search starts at the class itself and goes up, so a class can be cast to its own name
    // and to an ancestor's, but not to a descendant's.
    for (TdiClass *c = this; c; c = c->Ancestor) {
        if (SameName(c->m_name, className))
            return c;
    }
    return nullptr;
}

bool TdiClass::IsDefaultInstance() const
{
    TdiRegistryHost *scripter = GetScripter();
    const TdiObjects *instances = scripter ? scripter->DefaultInstances() : nullptr;
    if (!instances)
        return false;
    for (const auto &o : *instances) {
        if (o->diClass() == this)
            return true;
    }
    return false;
}

// The common path for defining methods. With append false it redefines the method found under the
// name, or adds one if there is none; with append true it adds another entry under the same name
// without looking. The definition then goes down to descendants that lack the name. The returned
// method is the one of this class.
TdiMethod *TdiClass::DefineProcImpl(bool append, const QString &name, void *code, int argCount,
                                    TdiTypeKind resultDataType, const TGenericProc &proc, TClass resultClass,
                                    bool isClassMethod, int defArgCount, const QString *parameterHints)
{
    TdiMethod *m = append ? nullptr : m_methods->MethodByName(name);
    if (m)
        m_methods->HandDown(m); // descendants that still borrow it keep the old definition
    else
        m = m_methods->Add();
    StampLibContext(*m);
    m->SetName(name);
    m->SetCode(code);
    // The count must be set before the hints further down are read: they fill as many entries as
    // there are arguments, and with a count of zero they are ignored.
    m->SetArgCount(argCount);
    m->DefArgCount = defArgCount;
    m->ResultDataType = resultDataType;
    m->Proc = proc;
    m->SetResultClass(resultClass);
    // A redefined result class must be resolved again.
    m->SetResultVirtualClass(nullptr);
    m->IsClassMethod = isClassMethod;
    if (parameterHints)
        m->UpdateParameterHints(*parameterHints);

    // If this class has descendants B and C and just B has a method of this name, C gets the
    // definition and B keeps its own. The walk also ends at B, so classes below B are reached
    // through B's own definitions alone. The same test applies to overloads: a descendant that
    // already knows the name does not receive the new one.
    ForEachPassingDescendant([&](TdiClass *d) {
        if (!d->m_methods->MethodByName(name))
            d->DefineProcImpl(append, name, code, argCount, resultDataType, proc, resultClass, isClassMethod,
                              defArgCount, parameterHints);
    });
    return m;
}

TdiMethod *TdiClass::SetProc(const QString &name, void *code, int argCount, TdiTypeKind resultDataType,
                             const TGenericProc &proc, TClass resultClass, bool isClassMethod, int defArgCount,
                             const QString &parameterHints)
{
    return DefineProcImpl(false, name, code, argCount, resultDataType, proc, resultClass, isClassMethod, defArgCount,
                          &parameterHints);
}

// Calling this twice with the same arguments leaves two entries. No parameter hints are passed, so
// the entries start without argument names.
TdiMethod *TdiClass::AddProc(const QString &name, void *code, int argCount, TdiTypeKind resultDataType,
                             const TGenericProc &proc, TClass resultClass, bool isClassMethod, int defArgCount)
{
    return DefineProcImpl(true, name, code, argCount, resultDataType, proc, resultClass, isClassMethod, defArgCount,
                          nullptr);
}

TdiMethod *TdiClass::DefineMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                                  const TGenericProc &proc, bool isClassMethod, int defArgCount,
                                  const QString &parameterHints)
{
    // The code pointer stays null; the method is described by its handler alone.
    return SetProc(name, nullptr, argCount, resultDataType, proc, resultClass, isClassMethod, defArgCount,
                   parameterHints);
}

TdiMethod *TdiClass::DefineNewMethod(const QString &name, int argCount, TdiTypeKind resultDataType,
                                     TClass resultClass, const TGenericProc &proc, bool isClassMethod,
                                     int defArgCount)
{
    return AddProc(name, nullptr, argCount, resultDataType, proc, resultClass, isClassMethod, defArgCount);
}

TdiMethod *TdiClass::AddMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                               const TGenericProc &proc, bool isClassMethod, int defArgCount)
{
    return AddProc(name, nullptr, argCount, resultDataType, proc, resultClass, isClassMethod, defArgCount);
}

// Works like DefineProcImpl: redefine or append here, then hand the definition to descendants
// without a property of that name. Default property and published description are not touched.
TdiProperty *TdiClass::DefinePropImpl(bool append, const QString &name, TdiTypeKind dataType,
                                      const TGenericProc &getter, const TGenericProc &setter, TClass propertyClass,
                                      bool isClassProp, int indexCount)
{
    TdiProperty *p = append ? nullptr : m_properties->PropertyByName(name);
    if (p)
        m_properties->HandDown(p); // descendants that still borrow it keep the old definition
    else
        p = m_properties->Add();
    StampLibContext(*p);
    p->SetName(name);
    p->DataType = dataType;
    p->Getter = getter;
    p->Setter = setter;
    p->SetPropertyClass(propertyClass);
    p->SetVirtualClass(nullptr); // a redefined value class must be resolved again
    p->IsClassProp = isClassProp;
    p->IndexCount = indexCount;

    ForEachPassingDescendant([&](TdiClass *d) {
        if (!d->m_properties->PropertyByName(name))
            d->DefinePropImpl(append, name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
    });
    return p;
}

TdiProperty *TdiClass::SetProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                               const TGenericProc &setter, TClass propertyClass, bool isClassProp, int indexCount)
{
    return DefinePropImpl(false, name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
}

TdiProperty *TdiClass::AddProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                               const TGenericProc &setter, TClass propertyClass, bool isClassProp, int indexCount)
{
    return DefinePropImpl(true, name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
}

static bool DefinesNothing(TdiTypeKind dataType, const TGenericProc &getter, const TGenericProc &setter,
                           TClass propertyClass)
{
    // A variant property with no accessor and no class says nothing a script could use. Another
    // data type counts as a definition even without handlers.
    return dataType == tkVariant && !MethodAssigned(getter) && !MethodAssigned(setter) && !propertyClass;
}

// Returns null when the arguments define nothing, so callers that go on to change the result have
// to check it.
TdiProperty *TdiClass::DefineProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                                  const TGenericProc &setter, TClass propertyClass, bool isClassProp,
                                  int indexCount)
{
    if (DefinesNothing(dataType, getter, setter, propertyClass))
        return nullptr;
    return SetProp(name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
}

TdiProperty *TdiClass::DefineNewProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                                     const TGenericProc &setter, TClass propertyClass, bool isClassProp,
                                     int indexCount)
{
    if (DefinesNothing(dataType, getter, setter, propertyClass))
        return nullptr;
    return AddProp(name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
}

// Booleans are registered as tkInteger and strings as tkLString.
void TdiClass::DefineIntegerProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    DefineProp(name, tkInteger, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::DefineStringProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    DefineProp(name, tkLString, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::DefineBooleanProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    DefineProp(name, tkInteger, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::DefineFloatProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    DefineProp(name, tkFloat, getter, setter, nullptr, isClassProp, 0);
}
// With neither getter nor setter this defines nothing and says nothing, unlike AddVariantProp.
void TdiClass::DefineVariantProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    DefineProp(name, tkVariant, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::DefineObjectProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter,
                                TClass propertyClass, bool isClassProp)
{
    DefineProp(name, tkClass, getter, setter, propertyClass, isClassProp, 0);
}
// The Add variants go straight to SetProp. Despite the name they redefine an existing property of
// that name rather than append a second one, and they skip the check for empty definitions.
void TdiClass::AddIntegerProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    SetProp(name, tkInteger, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::AddStringProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    SetProp(name, tkLString, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::AddBooleanProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    SetProp(name, tkInteger, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::AddFloatProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    SetProp(name, tkFloat, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::AddVariantProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp)
{
    SetProp(name, tkVariant, getter, setter, nullptr, isClassProp, 0);
}
void TdiClass::AddObjectProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter,
                             TClass propertyClass, bool isClassProp)
{
    SetProp(name, tkClass, getter, setter, propertyClass, isClassProp, 0);
}

void TdiClass::RemoveProperty(QStringView name)
{
    TdiProperty *p = PropertyByName(name);
    if (!p)
        return;
    // The pointer is dropped first, since removing the property would leave it dangling.
    if (m_defaultProperty == p)
        m_defaultProperty = nullptr;
    m_properties->Remove(p);
}

void TdiClass::SetImplicitElement(const TdiMethod *element)
{
    SetImplicitElementImpl(element->Name(), element->Index(), true, element->diClass());
}

void TdiClass::SetImplicitElement(const TdiProperty *element)
{
    SetImplicitElementImpl(element->Name(), element->Index(), false, element->diClass());
}

void TdiClass::SetImplicitElementImpl(const QString &elementName, int elementIndex, bool isMethod,
                                      const TdiClass *elementClass)
{
    // Class and element are recorded by position and name instead of by pointer, so the record
    // stays harmless when the member goes away. Positions are those at the time of the call; a
    // missing element class gives -1 and an empty name. A later call replaces the whole record.
    auto ref = std::make_unique<TdiClassRef>();
    ref->ClassIndex = Index();
    ref->FClassName = m_name;
    ref->ElementIndex = elementIndex;
    ref->FElementName = elementName;
    ref->ElementIsMethod = isMethod;
    ref->ElementClassIndex = elementClass ? elementClass->Index() : -1;
    ref->FElementClassName = elementClass ? elementClass->Name() : QString();
    m_implicitClassRef = std::move(ref);
}

void TdiClass::AddDescendant(TdiClass *descendant)
{
    if (std::find(FDescendants.begin(), FDescendants.end(), descendant) == FDescendants.end())
        FDescendants.push_back(descendant);
}

void TdiClass::SetAncestorByName(const QString &ancestorName)
{
    // A class brings its whole chain of ancestors.
    if (ClassRef && ClassRef->superClass() && m_owner)
        m_owner->AddClass(ClassRef->superClass(), QString());
    // The lookup follows the registration above, because the ancestor may have entered the
    // registry just then.
    Ancestor = m_owner ? m_owner->ClassByName(ancestorName) : nullptr;
    if (!Ancestor || Ancestor == this)
        return;
    auto &siblings = Ancestor->FDescendants;
    // Already linked means that the members were taken over before. Going on would add the copied
    // ones a second time.
    if (std::find(siblings.begin(), siblings.end(), this) != siblings.end())
        return;
    Ancestor->AddDescendant(this);
    // An internal class that is not a library is linked to its ancestor but receives no members
    // from it; others, libraries included, do.
    if (!(IsInternal() && !IsLibrary())) {
        const QString libContext = m_owner->LibraryNameUnderRegistration();
        // Borrowing is tried first, because it saves an object per member. If the list declines,
        // each method is copied and stamped with the library now being registered.
        if (!m_methods->InheritFrom(Ancestor->Methods(), libContext)) {
            for (const auto &m : Ancestor->Methods()) {
                TdiMethod *copy = m_methods->Add();
                copy->Assign(*m);
                StampLibContext(*copy);
            }
        }
        if (!m_properties->InheritFrom(Ancestor->Properties(), libContext)) {
            for (const auto &p : Ancestor->Properties()) {
                // The copying path must leave out the same properties as the filter in
                // TdiProperties::InheritFrom, so that both give the same members.
                if (p->PropInfo().isValid())
                    continue;
                TdiProperty *copy = m_properties->Add();
                copy->Assign(*p);
                StampLibContext(*copy);
            }
        }
    }
    // The default is taken over by name. If the property was not inherited and the class has none
    // of that name, m_defaultProperty stays as it was.
    if (TdiProperty *def = Ancestor->DefaultProperty()) {
        if (TdiProperty *own = PropertyByName(def->Name()))
            m_defaultProperty = own;
    }
}

// ---------------------------------------------------------------------------------------------
// Registry

TdiClasses::TdiClasses(TdiRegistryHost *scripter) : FScripter(scripter) {}

TdiClasses::~TdiClasses()
{
    Clear();
}

TdiClass *TdiClasses::ClassByName(QStringView name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : m_list.At(i);
}

TdiClass *TdiClasses::Add()
{
    // A pending definition runs before the new class appears, so it finds the registry as it was
    // when it was put off.
    EnsureDefined();
    TdiClass *c = m_list.Append(std::make_unique<TdiClass>(this));
    m_members.insert(c);
    Changed();
    return c;
}

// Members of the remaining classes forget a class that goes away, so no cache dangles.
static void ForgetClass(const TdiClasses &registry, const TdiClass *gone)
{
    // Borrowed members are copied from these, so the owned ones are all there is to mend.
    for (const auto &c : registry) {
        c->Methods().ForEachOwned([gone](TdiMethod *m) {
            // With the cache empty, the next UpdateObjectInfo on this member resolves its class
            // anew and may register it again.
            if (m->FResultVirtualClass() == gone)
                m->SetResultVirtualClass(nullptr);
        });
        c->Properties().ForEachOwned([gone](TdiProperty *p) {
            if (p->FVirtualClass() == gone)
                p->SetVirtualClass(nullptr);
        });
    }
}

void TdiClasses::Remove(TdiClass *c)
{
    // A class this registry does not hold is left alone.
    if (PositionOf(c) < 0)
        return;
    if (c->m_heirsDeferred)
        EnsureDefined(); // the deferred definition inherits from it
    m_members.erase(c);
    Changed();
    // Only a class some member cached needs the walk over every member: a project that closes
    // frees a class per unit, and walking for each made closing quadratic.
    const bool cached = c->IsCachedValueClass();
    // This frees the class, which is why its mark was read beforehand. ForgetClass afterwards uses
    // the pointer just for comparing addresses, and walks the classes that remain.
    m_list.Remove(c);
    if (cached)
        ForgetClass(*this, c);
}

std::uint64_t TdiClasses::MemberNameChangedAt(QStringView name) const
{
    // Without a log of names the current generation is returned, so whoever compares it must treat
    // the name as possibly changed.
    if (!m_watchingNames)
        return MemberGeneration();
    const auto it = m_nameChangedAt.find(name);
    // If all names last changed at 7 and this one was logged at 9, the answer is 9; a name without
    // an entry gives 7. Taking the larger value also covers an entry older than the last general
    // change.
    return std::max(m_allNamesChangedAt, it == m_nameChangedAt.end() ? 0 : it->second);
}

void TdiClasses::RecordCounts(const TdiClass *c)
{
    for (TRecording *recording : m_recordings) {
        // The first call for a class in a recording stores its counts and later calls leave them,
        // so the recording keeps the earliest numbers however many members follow.
        if (recording->Seen.insert(c).second)
            recording->Changed.push_back({c, c->Methods().Count(), c->Properties().Count()});
    }
}

void TdiClasses::LogMemberName(QStringView name)
{
    const std::uint64_t now = MemberGeneration();
    // The lookup works on the view, so a string is built just for a name seen for the first time.
    if (auto it = m_nameChangedAt.find(name); it != m_nameChangedAt.end())
        it->second = now;
    else
        m_nameChangedAt.emplace(name.toString(), now);
}

void TdiClasses::Clear()
{
    // The pending definition is discarded, not run: its classes would be freed right away. Its
    // list of ancestors also holds plain pointers into the list emptied below.
    DropDeferred();
    // Unlink first: a class's destructor touches its ancestor and descendants, and its member
    // lists those they inherit from (all going now, so nothing needs its copies).
    for (const auto &c : m_list) {
        c->Ancestor = nullptr;
        c->FDescendants.clear();
        c->Methods().AbandonInheritance();
        c->Properties().AbandonInheritance();
    }
    m_members.clear();
    Changed();
    m_list.Clear();
}

bool TdiClasses::TestCheckLoaded(TClass hostClass, TdiClass *&current, const QString &className)
{
    const QString name = className.isEmpty() ? HostClassName(hostClass) : className;
    current = ClassByName(name);
    // An entry known by name but without a host class counts as not loaded and is defined now.
    // True means that this call did the defining; current can still be null afterwards if the
    // scripter supplied no class, so callers check it.
    if (!current || !current->ClassRef) {
        current = DefineHostClass(hostClass, name);
        return true;
    }
    return false;
}

TdiClass *TdiClasses::DefineHostClass(TClass hostClass, const QString &className)
{
    // With automatic loading the scripter does the registration, under the host class's own name
    // and not under className.
    if (FScripter && FScripter->AutoLoadClassUsingRTTI())
        return FScripter->DefineClassOnDemandByRTTI(hostClass, HostClassName(hostClass));
    return AddClass(hostClass, className.isEmpty() ? HostClassName(hostClass) : className);
}

void TdiClasses::SetLibContext(TdiClass *c) const
{
    // Level 1 is the class asked for directly. If a library registers a class that another one
    // brought in earlier, that class moves to the new library, while its ancestors, reached at
    // level 2 or deeper, keep the context they have.
    if (FScripter && (c->LibContext.isEmpty() || FRegLevel == 1))
        c->LibContext = LibraryNameUnderRegistration();
}

void TdiClasses::DefineWhenAsked(TClass hostClass, std::function<void()> define)
{
    // There is room for one pending definition, so an earlier one runs before it would be
    // overwritten.
    EnsureDefined();
    // What the definition will find of its own when it runs: the registered classes of the host
    // class's chain, by host class or by name. A change to any of them runs it first.
    std::vector<QString> names;
    for (TClass c = hostClass; c; c = c->superClass())
        names.push_back(HostClassName(c));
    for (const auto &c : m_list) {
        bool related = false;
        for (TClass h = hostClass; h && !related; h = h->superClass())
            related = c->ClassRef == h;
        for (const QString &name : names)
            related = related || SameName(c->Name(), name);
        // The mark makes SetDefaultProperty and Remove run the pending definition before they
        // change this class. Testing it first keeps a class from being listed twice.
        if (related && !c->m_heirsDeferred) {
            c->m_heirsDeferred = true;
            m_deferredAncestors.push_back(c.get());
        }
    }
    m_deferred = std::move(define);
}

void TdiClasses::DropDeferred()
{
    for (TdiClass *c : m_deferredAncestors)
        c->m_heirsDeferred = false;
    m_deferredAncestors.clear();
    m_deferred = nullptr;
}

void TdiClasses::DefineDeferred()
{
    // Moved out before anything else: DropDeferred empties the member, and the definition may
    // itself register classes, which must not find it still pending. The local copy also keeps the
    // function alive while it runs.
    const std::function<void()> define = std::move(m_deferred);
    DropDeferred();
    // The destructor resets the flag even if the definition throws.
    struct Defining {
        bool &flag;
        explicit Defining(bool &f) : flag(f) { flag = true; }
        ~Defining() { flag = false; }
    } defining(m_definingDeferred);
    define();
}

TdiClass *TdiClasses::AddClass(TClass hostClass, const QString &className)
{
    // AddClass calls itself, directly for an alias and through SetAncestorByName for the
    // ancestors. The guard keeps the depth right on both the early return and the normal one, and
    // SetLibContext relies on it.
    struct LevelGuard {
        int &level;
        explicit LevelGuard(int &l) : level(l) { ++level; }
        ~LevelGuard() { --level; }
    } guard(FRegLevel);

    const QString ownName = HostClassName(hostClass);
    const QString name = className.isEmpty() ? ownName : className;
    TdiClass *entry = ClassByName(name);
    if (!entry) {
        entry = Add();
        entry->SetName(name);
    }
    SetLibContext(entry);
    // An entry that has its host class is complete, which also ends the climb at the first
    // ancestor already registered. Without a host class the result is a bare entry that a later
    // call can fill in.
    if (entry->ClassRef || !hostClass)
        return entry;

    // Does nothing for an entry just made; a bare entry found under a different spelling takes the
    // one given now.
    entry->SetName(name);
    // This must precede the ancestor step, which reads ClassRef to register the parents and to
    // tell internal and library classes apart. For a class C derived from B, itself derived from
    // A, A is finished first, then B takes over A's members, and C takes over B's, including those
    // from A.
    entry->ClassRef = hostClass;
    Changed();
    if (!SameName(name, ownName)) {
        // An alias inherits the members of the class under its own name.
        AddClass(hostClass, ownName);
        entry->AncestorName = ownName;
        entry->SetAncestorByName(ownName);
    } else if (TClass parent = hostClass->superClass()) {
        // A host class without a parent gets here no ancestor name and stays a root.
        entry->AncestorName = HostClassName(parent);
        if (!entry->AncestorName.isEmpty())
            entry->SetAncestorByName(entry->AncestorName);
    }
    // An alias gets the published properties directly too.
    AddPublishedProperties(entry);
    return entry;
}

TdiClass *GenericVariantClass()
{
    // It has no owner, so Registry() is null and the setters of cached classes do not mark it.
    // Registries share this one object, so it must not be changed on behalf of one of them. The
    // first call creates it, and C++ makes that initialization thread-safe.
    static TdiClass *generic = new TdiClass(nullptr); // lives as long as the process
    return generic;
}
