// Class and record definitions from run-time type information.

#include "diRttiDefine.h"

#include "diErrors.h"
#include "diHostProperty.h"
#include "diVirtualMachine.h"

#include <System.Classes.h>
#include <System.SysUtils.h>

#include <QMetaEnum>

#include <algorithm>

namespace {

// Raises a nesting counter for the life of a scope and lowers it on each way out, an exception
// included. DefineClass and DefineRecord each hold one on FRegLevel; since a class definition can
// define its parent and its members' types on the way, the counter goes up once more for each
// definition still open.
struct LevelGuard {
    int &level;
    explicit LevelGuard(int &l) : level(l) { ++level; }
    ~LevelGuard() { --level; }
};

// The second member is the context stored beside the handler: the registry host here, null when
// the registry has no scripter. AddByRTTI fills the same place with the property itself, so the
// two families of handlers can't be swapped.
TGenericProc HostProc(TGenericProcCode code, TdiRegistryHost *host)
{
    return TGenericProc{code, host};
}

// A missing accessor becomes an empty TGenericProc, so a read-only property reaches DefineProp
// with a getter and an empty setter.
TGenericProc ProcIf(bool present, TGenericProcCode code, TdiRegistryHost *host)
{
    return present ? HostProc(code, host) : TGenericProc{};
}

// Only an empty library context is filled, so a property that already names its library keeps it.
// Without a scripter nothing is stamped.
void StampLib(const TdiClasses &classes, TdiProperty &property)
{
    if (property.LibContext().isEmpty() && classes.Scripter())
        property.SetLibContext(classes.LibraryNameUnderRegistration());
}

// The entry may come back with nothing but its name: ClassRef and FRecordRef are for the caller to
// set. The library context is set on an entry that was found as well as on a new one.
TdiClass *FindOrAdd(TdiClasses &classes, const QString &name)
{
    TdiClass *entry = classes.ClassByName(name);
    if (!entry) {
        entry = classes.Add();
        entry->SetName(name);
    }
    classes.SetLibContext(entry);
    return entry;
}

// Record types a member uses get their record classes.
void DefineUsedRecords(TdiClasses &classes, QMetaType type)
{
    // One level of array is looked through: a list of records defines the record, a list of lists
    // of records defines nothing here.
    if (IsRecordType(type)) {
        DefineRecordByRTTI(classes, type);
    } else if (QMetaType element = DynArrayElementType(type); IsRecordType(element)) {
        DefineRecordByRTTI(classes, element);
    }
}

// The overload a script method is registered with: the one with the most parameters. The
// others are reached by leaving arguments out, and the invoker picks the overload whose
// parameter count matches the call (a C++ default argument is such an overload too).
const TRttiMethod &LongestOverload(const TRttiMethod &method, const std::vector<TRttiMethod> &overloads, int &fewest)
{
    // The search starts from the method itself and replaces it only for a strictly higher count,
    // so among equals the earlier one stays. With overloads of 1, 2 and 3 parameters the result is
    // the third and fewest is 1, which RegisterMethod turns into 3 - 1 = 2 optional arguments.
    const TRttiMethod *longest = &method;
    fewest = method.ParamCount();
    for (const TRttiMethod &o : overloads) {
        // Constructors and ordinary methods that share a name are counted apart, or a
        // constructor's parameters would stretch the method's argument list.
        if (o.IsConstructor != method.IsConstructor)
            continue;
        fewest = std::min(fewest, o.ParamCount());
        if (o.ParamCount() > longest->ParamCount())
            longest = &o;
    }
    return *longest;
}

// Registers a whole overload group as one script method. The name, the result and the class-method
// flag come from the method passed in; the parameter count, names and by-reference marks come from
// the longest overload, so an argument has the name it bears there.
TdiMethod *RegisterMethod(TdiClass *c, const TRttiMethod &method, const std::vector<TRttiMethod> &overloads,
                          TdiTypeKind kind, TClass resultClass, const QString &resultClassName, TGenericProc proc)
{
    int fewest = 0;
    const TRttiMethod &longest = LongestOverload(method, overloads, fewest);
    TdiMethod *m = c->DefineMethod(method.Name, longest.ParamCount(), kind, resultClass, proc,
                                   method.IsClassMethod || method.IsConstructor, longest.ParamCount() - fewest);
    m->SetResultClassName(resultClassName);
    m->SetResultType(method.ReturnType);
    std::vector<std::uint8_t> byRef;
    for (int i = 0; i < longest.ParamCount(); ++i) {
        const TRttiParameter &p = longest.Params[std::size_t(i)];
        TdiDataDef &def = m->ArgDefs().Items(i);
        def.Name = QString::fromLatin1(p.Name);
        def.DataTypeName = QString::fromLatin1(p.TypeName);
        // The by-reference positions are kept as bytes, so a parameter at index 256 or beyond
        // would wrap round to a wrong position; it is left unmarked instead.
        if (p.IsVar && i < 256)
            byRef.push_back(std::uint8_t(i));
    }
    if (!byRef.empty())
        m->SetVarArgs(byRef);
    return m;
}

void DefineMethods(TdiClasses &classes, TdiClass *c, TClass hostClass, const TDefineClassOptions &options)
{
    // Each declared overload passes through this loop, but RegisterMethod gets the full group by
    // name each time. Under roInclude the first overload therefore covers the others, which then
    // find the name taken and are skipped.
    TdiRegistryHost *host = classes.Scripter();
    const TClass formClass = host ? host->ScriptFormClass() : nullptr;
    const bool isForm = formClass && HostClassInherits(hostClass, formClass);
    bool constructorMet = false;
    for (const TRttiMethod &method : RttiDeclaredMethods(hostClass)) {
        if (!InVisibility(options.VisibilityFilter, method.Visibility))
            continue;
        // A constructor's result is an instance of the class being defined, so its kind and class
        // are set here and not read from ReturnType.
        const TdiTypeKind kind = method.IsConstructor ? tkClass : ScrTypeKind(method.ReturnType);
        const TClass resultClass = method.IsConstructor ? hostClass : RttiTypeClass(method.ReturnType);
        const QString resultName = method.IsConstructor ? QString() : RecordTypeName(method.ReturnType);
        bool skip = false;
        // A known name normally blocks the method under roInclude. The first constructor is let
        // through all the same, so that a Create already found under that name doesn't hide the
        // class's own; later constructors are covered by that first registration.
        if (options.Redefine == roInclude && c->MethodByName(method.Name))
            skip = !(method.IsConstructor && !constructorMet);
        // This has to follow the test above: set earlier, it would make the first constructor look
        // like a later one.
        if (method.IsConstructor)
            constructorMet = true;
        if (isForm && SameText(method.Name, QStringLiteral("Create")))
            skip = true;
        if (!skip)
            RegisterMethod(c, method, RttiMethodsByName(hostClass, method.Name), kind, resultClass, resultName,
                           HostProc(&TdiRttiHandlers::GenericMethodProc, host));
        // Member types are followed even for a skipped method, since the type may still be
        // undefined when the method is known. A result of the class itself, which includes each
        // constructor, is left out, as that class is being defined right now.
        if (options.Recursive) {
            if (resultClass != hostClass)
                DefineMemberType(classes, method.ReturnType, options);
            for (const TRttiParameter &p : method.Params)
                DefineMemberType(classes, p.Type, options);
        }
    }
}

// An alias made before its class's constructors were defined keeps the Create it borrowed then
// (TObject's): it answers the class's own constructors (TJSONPair.Create(name, value)) instead.
// Components are made by the component factory's Create and forms by their own.
void DefineAliasConstructors(TdiClasses &classes, TdiClass *alias, TClass hostClass, const TDefineClassOptions &options)
{
    TdiRegistryHost *host = classes.Scripter();
    const TClass formClass = host ? host->ScriptFormClass() : nullptr;
    if (hostClass->constructorCount() == 0 || HostClassInherits(hostClass, &TComponent::staticMetaObject) ||
        (formClass && HostClassInherits(hostClass, formClass)))
        return;
    std::vector<TRttiMethod> constructors = RttiMethodsByName(hostClass, QStringLiteral("Create"));
    // An ordinary method named Create and constructors outside the filter are removed before
    // registering, so that neither the longest nor the fewest parameter count is taken from an
    // overload scripts may not see.
    std::erase_if(constructors, [&](const TRttiMethod &method) {
        return !method.IsConstructor || !InVisibility(options.VisibilityFilter, method.Visibility);
    });
    // Any element would do as the first argument, because LongestOverload searches the whole list.
    // The Redefine option isn't asked: the point is to replace the Create the alias already
    // answers to.
    if (!constructors.empty())
        RegisterMethod(alias, constructors.front(), constructors, tkClass, hostClass, QString(),
                       HostProc(&TdiRttiHandlers::GenericMethodProc, host));
}

// A published property with the generic handlers, which find it by the object's class.
void DefinePublishedProperty(TdiClass *c, const QMetaProperty &p, const QString &name, TdiRegistryHost *host)
{
    const QMetaType type = p.metaType();
    // The handlers are set on the virtual machine class, not on one instance, and are the same
    // three addresses for each property, so repeating the call is harmless.
    TdiVirtualMachine::SetHostPropertyHandlers({&TdiRttiHandlers::GenericPropertyGetProc,
                                                &TdiRttiHandlers::GenericPropertySetProc,
                                                &TdiRttiHandlers::PropertyWriteRefused});
    TdiProperty *prop = c->DefineProp(name, ScrTypeKind(type),
                                      ProcIf(p.isReadable(), &TdiRttiHandlers::GenericPropertyGetProc, host),
                                      ProcIf(p.isWritable(), &TdiRttiHandlers::GenericPropertySetProc, host),
                                      RttiTypeClass(type), false, 0);
    if (prop) {
        // RttiTypeClass gives a class only for pointers to QObject types, so a record property
        // would carry no type name without this.
        prop->SetPropertyClassName(RecordTypeName(type));
        prop->SetPropType(type);
    }
}

void DefineProperties(TdiClasses &classes, TdiClass *c, TClass hostClass, const TDefineClassOptions &options)
{
    // Works in two passes. The first takes the class's own properties, or the caller's list, and
    // lets Redefine decide about known names; the second adds published properties only where the
    // name is still free.
    TdiRegistryHost *host = classes.Scripter();
    const std::vector<QMetaProperty> declared = options.CustomProperties ? options.Properties : RttiDeclaredProperties(hostClass);
    for (const QMetaProperty &p : declared) {
        const QMetaType type = p.metaType();
        if (!InVisibility(options.VisibilityFilter, mvPublished) || !type.isValid())
            continue;
        const QString name = QString::fromLatin1(p.name());
        // A property that is kept as it stands still has its record and member types defined
        // below, since those may be missing even when the property isn't.
        if (!(options.Redefine == roInclude && c->PropertyByName(name)))
            DefinePublishedProperty(c, p, name, host);
        DefineUsedRecords(classes, type);
        if (options.Recursive)
            DefineMemberType(classes, type, options);
    }
    // A custom list is taken as complete: nothing from the ancestors is added to it.
    if (options.CustomProperties)
        return;
    // The published properties of the ancestors: those an ancestor defined by this definition
    // hands down already; those it took from its own published description (the plain
    // definition) stay with it, so the class takes them here.
    // A method of the same name keeps the name, unless the ancestor offers both (a data set's
    // Fields: the list, and the older Fields(i)).
    for (const QMetaProperty &p : RttiPublishedProperties(hostClass)) {
        const QMetaType type = p.metaType();
        const QString name = QString::fromLatin1(p.name());
        // This drops what the first pass defined and what the ancestors' entries already supply,
        // so no property is defined twice over.
        if (!type.isValid() || c->PropertyByName(name))
            continue;
        if (c->MethodByName(name)) {
            // The enclosing meta-object is the class that declares the property. The name is
            // shared only if that class is registered, isn't the one being defined, and itself
            // offers both a property and a method of the name; in all other cases the method wins.
            const TdiClass *declaring = classes.ClassByName(HostClassName(p.enclosingMetaObject()));
            if (!declaring || declaring == c || !declaring->PropertyByName(name) || !declaring->MethodByName(name))
                continue;
        }
        DefinePublishedProperty(c, p, name, host);
        DefineUsedRecords(classes, type);
    }
}

void DefineIndexedProperties(TdiClasses &classes, TdiClass *c, TClass hostClass, const TDefineClassOptions &options)
{
    TdiRegistryHost *host = classes.Scripter();
    for (const TRttiIndexedProperty &ip : RttiDeclaredIndexedProperties(hostClass)) {
        // The reader decides the visibility; the writer's counts only for a write-only property.
        const TMemberVisibility visibility = ip.HasRead() ? ip.Read.Visibility : ip.Write.Visibility;
        if (!InVisibility(options.VisibilityFilter, visibility) || (!ip.HasRead() && !ip.HasWrite()))
            continue;
        const QMetaType type = ip.PropType();
        if (!(options.Redefine == roInclude && c->PropertyByName(ip.Name))) {
            // The writer takes the new value after the indexes, hence one less: a reader of (i, j)
            // has 2 parameters and a writer of (i, j, value) has 3, and both give 2 indexes.
            const int indexCount = ip.HasRead() ? ip.Read.ParamCount() : ip.Write.ParamCount() - 1;
            TdiProperty *prop = c->DefineProp(ip.Name, ScrTypeKind(type),
                                              ProcIf(ip.HasRead(), &TdiRttiHandlers::GenericIndexedGetProc, host),
                                              ProcIf(ip.HasWrite(), &TdiRttiHandlers::GenericIndexedSetProc, host),
                                              RttiTypeClass(type), false, indexCount);
            if (prop) {
                prop->SetPropertyClassName(RecordTypeName(type));
                prop->SetPropType(type);
                // The default is set only for a property defined here, so under roInclude a known
                // property leaves the class's current default alone.
                if (ip.IsDefault)
                    c->SetDefaultProperty(prop);
            }
        }
        DefineUsedRecords(classes, type);
        if (options.Recursive)
            DefineMemberType(classes, type, options);
    }
}

void DefineFields(TdiClasses &classes, TdiClass *c, TClass hostClass, const TDefineClassOptions &options)
{
    TdiRegistryHost *host = classes.Scripter();
    const std::vector<QMetaProperty> fields = options.CustomFields ? options.Fields : RttiDeclaredFields(hostClass);
    for (const QMetaProperty &f : fields) {
        // Fields count as public, where DefineProperties tests mvPublished, so a filter of
        // published members alone yields no fields.
        if (!InVisibility(options.VisibilityFilter, mvPublic))
            continue;
        const QMetaType type = f.metaType();
        const QString name = QString::fromLatin1(f.name());
        if (!(options.Redefine == roInclude && c->PropertyByName(name))) {
            TdiProperty *prop = c->DefineProp(name, ScrTypeKind(type), HostProc(&TdiRttiHandlers::GenericFieldGetProc, host),
                                              HostProc(&TdiRttiHandlers::GenericFieldSetProc, host), RttiTypeClass(type),
                                              false, 0);
            if (prop)
                prop->SetPropertyClassName(RecordTypeName(type));
        }
        if (options.Recursive)
            DefineMemberType(classes, type, options);
    }
}

} // namespace

// --- Plain definition ----------------------------------------------------------------------------

TdiProperty *AddByRTTI(TdiProperties &properties, const QMetaProperty &info)
{
    TdiProperty *p = properties.Add();
    p->SetName(QString::fromLatin1(info.name()));
    p->DataType = RttiTypeKind(info.metaType());
    // The handler's context is the property itself, not the host as in the extended definition:
    // PublishedGetProc and PublishedSetProc are handed the object that holds the QMetaProperty set
    // below.
    if (info.isReadable())
        p->Getter = TGenericProc{&TdiRttiHandlers::PublishedGetProc, p};
    if (info.isWritable())
        p->Setter = TGenericProc{&TdiRttiHandlers::PublishedSetProc, p};
    p->SetPropInfo(info);
    p->SetPropType(info.metaType());
    p->SetPropertyClass(p->DataType == tkClass ? RttiTypeClass(info.metaType()) : nullptr);
    // A property list that belongs to no class, or to a class outside a registry, has no library
    // to be stamped with.
    if (TdiClass *c = properties.diClass(); c && c->Registry())
        StampLib(*c->Registry(), *p);
    return p;
}

void AddPublishedProperties(TdiClass *entry)
{
    if (!entry || !entry->ClassRef)
        return;
    TdiRegistryHost *host = entry->GetScripter();
    // Without a host all bits are set, so the kind test below lets each kind but tkArray through.
    const std::uint32_t filter = host ? host->TypeInfoFilter() : ~std::uint32_t(0);
    std::vector<QMetaProperty> list = RttiPublishedProperties(entry->ClassRef);
    // By name in CompareText's order (ASCII letters folded to upper case; a name before the
    // longer names it begins), kept stable: an insertion sort on the names in place (a class
    // publishes a few hundred properties at most), which makes no texts to compare.
    const auto before = [](const char *a, const char *b) {
        for (;; ++a, ++b) {
            // The casts keep bytes above 127 positive; as signed characters they would sort before
            // the letters.
            unsigned x = uchar(*a), y = uchar(*b);
            // Reached when one name ends. For "Top" and "topMost" three letters match, then x is 0
            // and y is 'M', so "Top" comes first. Two equal names end together and give false,
            // which keeps the sort stable.
            if (x == 0 || y == 0)
                return x == 0 && y != 0;
            if (x >= 'a' && x <= 'z')
                x -= 32;
            if (y >= 'a' && y <= 'z')
                y -= 32;
            if (x != y)
                return x < y;
        }
    };
    for (std::size_t i = 1; i < list.size(); ++i) {
        // The item is copied out because the shifting below overwrites its slot. From B, a, C: at
        // i = 1 "a" is before "B", so B moves to slot 1 and a lands in slot 0; at i = 2 C stays
        // where it is.
        const QMetaProperty item = list[i];
        std::size_t j = i;
        for (; j > 0 && before(item.name(), list[j - 1].name()); --j)
            list[j] = list[j - 1];
        list[j] = item;
    }
    for (const QMetaProperty &info : list) {
        const TdiTypeKind kind = RttiTypeKind(info.metaType());
        // The filter has one bit per kind, at the kind's ordinal: a kind of ordinal 5 passes when
        // bit 5 (value 32) is set. Arrays are left out whatever the filter says.
        if (kind == tkArray || !(filter & (1u << kind)))
            continue;
        AddByRTTI(entry->Properties(), info);
    }
}

// --- Extended definition -------------------------------------------------------------------------

TdiClass *DefineClass(TdiClasses &classes, TClass hostClass, const TDefineClassOptions &options, const QString &className)
{
    LevelGuard guard(classes.FRegLevel);
    const QString ownName = HostClassName(hostClass);
    const QString name = className.isEmpty() ? ownName : className;
    TdiClass *entry = FindOrAdd(classes, name);
    // The entry is found or made before this test, so a null class still gives back a named entry
    // without a ClassRef. Under roNone a class already bound returns untouched, which also stops
    // the climb through ancestors defined earlier.
    if (!hostClass || (entry->ClassRef && options.Redefine == roNone))
        return entry;
    RttiCheckClassInfo(hostClass);
    // Overwriting also drops the default property, which would otherwise point at a property just
    // cleared, and takes the entry out of its old ancestor's descendants, which would otherwise go
    // on listing it after the link is gone.
    if (entry->ClassRef && options.Redefine == roOverwrite) {
        entry->Methods().Clear();
        entry->Properties().Clear();
        entry->SetDefaultProperty(nullptr);
        if (entry->Ancestor) {
            std::erase(entry->Ancestor->FDescendants, entry);
            entry->Ancestor = nullptr;
        }
    }
    entry->SetName(name);
    // Set before any member is defined: when a member's type leads back to this class,
    // DefineMemberType finds it bound and stops, where it would otherwise recurse without end.
    entry->ClassRef = hostClass;
    classes.Changed();
    if (!SameText(name, ownName)) {
        // An alias inherits the class's members and has none of its own.
        DefineClass(classes, hostClass, options, ownName);
        // The class under its own name is defined first, so that the link by name has an entry to
        // find. The constructors follow last, once the alias stands under its class.
        entry->AncestorName = ownName;
        entry->SetAncestorByName(ownName);
        DefineAliasConstructors(classes, entry, hostClass, options);
        return entry;
    }
    // The parent goes first because the member passes below look names up in the class and rely on
    // what its ancestors hand down. The climb ends at the class without a superclass.
    if (TClass parent = hostClass->superClass()) {
        DefineClass(classes, parent, options, HostClassName(parent));
        entry->AncestorName = HostClassName(parent);
        if (!entry->AncestorName.isEmpty())
            entry->SetAncestorByName(entry->AncestorName);
    }
    // Methods come before properties, since DefineProperties asks MethodByName whether a method
    // already holds a property's name.
    DefineMethods(classes, entry, hostClass, options);
    DefineProperties(classes, entry, hostClass, options);
    DefineIndexedProperties(classes, entry, hostClass, options);
    DefineFields(classes, entry, hostClass, options);
    return entry;
}

TdiClass *DefineClassByRTTI(TdiClasses &classes, TClass hostClass, const QString &className,
                            TMemberVisibilitySet visibilityFilter, bool recursive, TRedefineOption redefine)
{
    // Only the three options passed in are set; custom property and field lists keep the defaults
    // of TDefineClassOptions.
    TDefineClassOptions options;
    options.VisibilityFilter = visibilityFilter;
    options.Recursive = recursive;
    options.Redefine = redefine;
    return DefineClass(classes, hostClass, options, className);
}

bool IsExposableOnDemand(TClass hostClass)
{
    if (!hostClass)
        return false;
    // The name alone isn't enough: a different class registered under the same name has another
    // meta-object and doesn't make this one exposable.
    if (const TComponentClass *registered = GetClass(HostClassName(hostClass)); registered && registered->MetaObject == hostClass)
        return true;
    // Every persistent class of the libraries (a component, a control's position, a brush, a
    // gradient point, a field of a data set) reaches scripts with its own members.
    if (hostClass->inherits(&TPersistent::staticMetaObject))
        return true;
    // Other classes opt in through their class information. Case and surrounding blanks don't
    // matter, so " True " counts too.
    return SameText(QString::fromLatin1(RttiClassInfo(hostClass, "Scriptable")).trimmed(), QStringLiteral("true"));
}

TdiClass *DefineClassOnDemand(TdiClasses &classes, TClass hostClass, const QString &className)
{
    // A refused class gives null and leaves the registry without a new entry, so callers have to
    // test the result.
    if (!IsExposableOnDemand(hostClass))
        return nullptr;
    return DefineClass(classes, hostClass, TDefineClassOptions(), className);
}

void DefineMemberType(TdiClasses &classes, QMetaType type, const TDefineClassOptions &options)
{
    if (!type.isValid())
        return;
    const TdiTypeKind kind = RttiTypeKind(type);
    // Booleans are enumerations by kind but travel as plain true and false, so they have no
    // element names to register. Without a scripter there is nowhere to add the names.
    if (kind == tkEnumeration && !IsBooleanType(type)) {
        const QMetaEnum e = EnumOfType(type);
        if (e.isValid() && classes.Scripter())
            classes.Scripter()->AddEnumeration(e);
    } else if (kind == tkClass) {
        TClass c = RttiTypeClass(type);
        TdiClass *known = c ? classes.ClassByName(HostClassName(c)) : nullptr;
        // A class already bound is left alone even under roOverwrite, which keeps a recursive
        // definition from clearing classes it merely passes by. An entry that has only a name is
        // still completed.
        if (c && !(known && known->ClassRef))
            DefineClass(classes, c, options, HostClassName(c));
    }
}

// --- Records -------------------------------------------------------------------------------------

TdiClass *DefineRecord(TdiClasses &classes, QMetaType recordType, const QString &recordName)
{
    LevelGuard guard(classes.FRegLevel);
    const QString name = recordName.isEmpty() ? RecordTypeName(recordType) : recordName;
    // Tested before FindOrAdd, so a type without a name raises the error and leaves no nameless
    // entry behind.
    if (name.isEmpty())
        RaiseDefinitionError(QStringLiteral("Invalid record type information"));
    TdiClass *entry = FindOrAdd(classes, name);
    // The first record type bound to a name stays; a later call for that name only defines Create
    // and Free again.
    if (!entry->FRecordRef) {
        entry->SetName(name);
        entry->FRecordRef = recordType.metaObject();
    }
    TdiRegistryHost *host = classes.Scripter();
    // Scripts hold a record through a wrapper object, hence the class kind of the result. Create
    // is called on the type and Free on a value, which is what the last argument tells apart.
    entry->DefineMethod(QStringLiteral("Create"), 0, tkClass, nullptr, HostProc(&TdiRttiHandlers::RecordCreateProc, host), true);
    entry->DefineMethod(QStringLiteral("Free"), 0, tkNone, nullptr, HostProc(&TdiRttiHandlers::RecordFreeProc, host), false);
    return entry;
}

TdiClass *DefineRecordByRTTI(TdiClasses &classes, QMetaType recordType)
{
    TdiClass *entry = DefineRecord(classes, recordType);
    TdiRegistryHost *host = classes.Scripter();
    // The type has to carry a meta-object, since its properties and methods are read from there.
    const QMetaObject *mo = recordType.metaObject();
    // Starting at 0 takes in the properties of base records as well, which is needed because a
    // record's entry is given no ancestor to inherit from.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty f = mo->property(i);
        const QMetaType type = f.metaType();
        TdiProperty *prop = entry->DefineProp(QString::fromLatin1(f.name()), ScrTypeKind(type),
                                              HostProc(&TdiRttiHandlers::RecordFieldGetProc, host),
                                              HostProc(&TdiRttiHandlers::RecordFieldSetProc, host), RttiTypeClass(type),
                                              false, 0);
        if (prop) {
            prop->SetPropertyClassName(RecordTypeName(type));
            prop->SetPropType(type);
        }
    }
    std::vector<TRttiMethod> constructors;
    for (const TRttiMethod &method : RttiDeclaredMethods(mo)) {
        if (method.IsConstructor)
            constructors.push_back(method);
        // Constructors are only gathered here, as they run through RecordCreateProc and not
        // RecordMethodProc. The name test skips the further overloads of a registered method, and
        // keeps a record's own Free from replacing the one DefineRecord made.
        if (method.IsConstructor || entry->MethodByName(method.Name))
            continue;
        RegisterMethod(entry, method, RttiMethodsByName(mo, method.Name), ScrTypeKind(method.ReturnType),
                       RttiTypeClass(method.ReturnType),
                       RecordTypeName(method.ReturnType), HostProc(&TdiRttiHandlers::RecordMethodProc, host));
    }
    // "Create" takes as many arguments as the record's longest constructor, every one optional:
    // none gives the empty record, any other count the constructor of that many.
    if (!constructors.empty()) {
        int fewest = 0;
        const TRttiMethod &longest = LongestOverload(constructors.front(), constructors, fewest);
        // The optional count is the full parameter count, not the longest less the fewest as in
        // RegisterMethod: with constructors of 2 and 4 parameters Create takes 4 with all 4
        // optional, so that a call without arguments stays possible.
        TdiMethod *create = entry->DefineMethod(QStringLiteral("Create"), longest.ParamCount(), tkClass, nullptr,
                                                HostProc(&TdiRttiHandlers::RecordCreateProc, host), true,
                                                longest.ParamCount());
        for (int i = 0; i < longest.ParamCount(); ++i) {
            TdiDataDef &def = create->ArgDefs().Items(i);
            def.Name = QString::fromLatin1(longest.Params[std::size_t(i)].Name);
            def.DataTypeName = QString::fromLatin1(longest.Params[std::size_t(i)].TypeName);
        }
    }
    return entry;
}
