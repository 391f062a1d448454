#pragma once
// The class registry: the script-visible classes of one scripter, with the methods and
// properties scripts may call on instances of host classes and the native handlers that
// serve them.
//
// Conventions (see docs/engine-registry.md):
// - A host class reference is the class's QMetaObject (`TClass`); host objects that reach
//   scripts derive from QObject (for their class) and TObject (for the live-object table).
// - Member lookups go from the newest member to the oldest, so a later definition shadows an
//   earlier one; class lookups go from the first registered class. Names compare ignoring
//   ASCII case. Every list owns its items in stable heap blocks, so pointers to classes and
//   members stay valid while further classes are registered.
// - A class holds its own copies of its ancestor's members; lookups never walk `Ancestor`.
//   The copies are made when first asked for (see diMemberList.h); until then the class's
//   slots borrow the ancestor's members.

#include "diArgMask.h"
#include "diMemberList.h"
#include "diOwnedList.h"
#include "diSharedText.h"
#include "diRegistryHost.h"
#include "diVariant.h"
#include "diCode.h"

#include <QByteArray>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TdiClass;
class TdiClasses;
class TdiClassRef;
class TdiDirova;
class TdiMethod;
class TdiMethods;
class TdiProperties;
class TdiProperty;

// Kinds of member values; the numbers are those of the run-time type kinds.
enum TdiTypeKind : std::uint8_t {
    tkNone,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
};

enum TdiArgumentModifier : std::uint8_t { moNone, moConst, moVar };

// One argument definition of a method.
struct TdiDataDef {
    QString Name;
    TdiTypeKind DataType = tkNone;
    TdiArgumentModifier Modifier = moNone;
    QString DataTypeName;
    QString DefaultValueText;

    void Assign(const TdiDataDef &source) { *this = source; }
};

// Most registered methods never name their arguments: the entries are made when one is first
// written, and until then every entry reads as empty.
class TdiDataDefs {
public:
    int Count() const { return m_count; }
    TdiDataDef &Items(int index);
    const TdiDataDef &Items(int index) const;
    TdiDataDef &Add(const QString &name, TdiTypeKind dataType, TdiArgumentModifier modifier);
    // Appends empty entries or drops the last ones until there are exactly count.
    void Resize(int count)
    {
        m_count = count < 0 ? 0 : count;
        if (m_items)
            Made().resize(std::size_t(m_count));
    }
    // Entries are shared with the source until either side writes one.
    void Assign(const TdiDataDefs &source)
    {
        m_count = source.m_count;
        m_items = source.m_items;
    }
    // Reads `name[:type][=default];...` into the first entries. Methods registered with the same
    // hints share one set of entries (a runtime names "AOwner: TComponent" hundreds of times),
    // and the hints are read when an entry is first asked for: most registered methods are never
    // looked at that closely.
    void UpdateFromHints(const QString &hints);

    struct TEntries;

private:
    std::vector<TdiDataDef> &Made();
    int m_count = 0;
    // Null while every entry is empty; shared (and copied before a write) between methods with
    // the same entries.
    std::shared_ptr<TEntries> m_items;
};

// ---------------------------------------------------------------------------------------------
// Methods

// What few methods have, kept out of line and made when first set: a registry holds tens of
// thousands of methods, and most of them are plain handlers.
struct TdiMethodExtra {
    void *Code = nullptr;
    QMetaType ResultType;
    TClass ResultClass = nullptr;
    QString ResultClassName;
    TdiClass *ResultVirtualClass = nullptr;
    std::uint64_t HighByRef[TdiArgMask::Capacity / 64 - 1] = {}; // arguments 64 and up
};

class TdiMethod : public TdiListItem {
public:
    explicit TdiMethod(TdiMethods *owner);

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    TdiRegistryHost *Scripter() const { return m_scripter; }
    TdiClass *diClass() const;
    int Index() const; // position in the owning class's method list

    TdiTypeKind ResultDataType = tkNone;
    bool IsClassMethod = false;
    int DefArgCount = 0;

private:
    int m_argCount = 0; // here, beside the other small fields, so that none needs padding

public:
    TGenericProc Proc;

    // Entry address given with the definition; nullptr when unset.
    void *Code() const { return m_extra ? m_extra->Code : nullptr; }
    void SetCode(void *code);
    QMetaType ResultType() const { return m_extra ? m_extra->ResultType : QMetaType(); } // invalid when unset
    void SetResultType(QMetaType type);
    TClass FResultClass() const { return m_extra ? m_extra->ResultClass : nullptr; }
    void SetResultClass(TClass resultClass);
    const QString &FResultClassName() const;
    void SetResultClassName(const QString &name);
    // Cache of the resolved result class.
    TdiClass *FResultVirtualClass() const { return m_extra ? m_extra->ResultVirtualClass : nullptr; }
    void SetResultVirtualClass(TdiClass *resultClass);
    const QString &LibContext() const { return m_libContext.Get(); }
    void SetLibContext(const QString &libContext) { m_libContext.Set(libContext); }

    // Bit n set when argument n is passed by reference.
    TdiArgMask ByRefArgMask() const;
    // Sets the bit of argument n alone (the argument definition is the caller's); n must be
    // below the mask's capacity.
    void SetByRefArg(int n);

    int ArgCount() const { return m_argCount; }
    void SetArgCount(int count); // ArgDefs follow: exactly count entries
    TdiDataDefs &ArgDefs() { return m_argDefs; }
    const TdiDataDefs &ArgDefs() const { return m_argDefs; }

    QString ResultTypeName() const;
    bool ReturnsLibrary() const;

    // Marks the listed argument positions as by reference, here and on the same-named methods
    // of registered descendants with the same argument count. Raises EListError for a position
    // at or above ArgCount (before anything changes).
    void SetVarArgs(std::initializer_list<std::uint8_t> positions);
    void SetVarArgs(const std::vector<std::uint8_t> &positions);
    bool IsByRefArg(int n) const;

    // Reads `name[:type][=default];...` into the argument definitions.
    void UpdateParameterHints(const QString &hints);

    // The registry class of the result value (nullptr for non-object results).
    TdiClass *UpdateObjectInfo();

    // Copies the definition; handlers bound to the source method or to its scripter are
    // re-bound to this method or this method's scripter.
    void Assign(const TdiMethod &source);

private:
    friend class TdiMethods;
    TdiMethodExtra &Extra();
    void SetByRefArgMask(const TdiArgMask &mask);

    TdiMethods *m_owner;
    TdiRegistryHost *m_scripter;
    QString m_name;
    TdiDataDefs m_argDefs;
    std::uint64_t m_byRefLow = 0; // arguments 0 to 63; the rest are in the extra record
    TdiSharedText m_libContext;
    std::unique_ptr<TdiMethodExtra> m_extra;
};

class TdiMethods {
public:
    explicit TdiMethods(TdiClass *owner) : FClass(owner) {}

    TdiClass *diClass() const { return FClass; }
    int Count() const { return m_list.Count(); }
    TdiMethod *Items(int index) const { return m_list.Items(index); }
    TdiMethod *At(int index) const { return m_list.At(index); }
    TdiMethod *Add(); // a new empty method at the end
    void Remove(const TdiMethod *method)
    {
        BeforeChange();
        m_list.Remove(method);
    }
    // Frees those of the given members that are in the list, in one pass.
    void RemoveEach(std::span<TdiMethod *const> members)
    {
        BeforeChange();
        m_list.RemoveEach(members);
    }
    void Clear()
    {
        BeforeChange();
        m_list.Clear();
    }
    int PositionOf(const TdiMethod *method) const { return m_list.PositionOf(method); }

    // Newest first.
    int IndexOf(QStringView name) const { return m_list.LastIndexOf(name); }
    // Position of a member of that name, at index or the nearest one to it; -1 when none.
    int FindNear(int index, QStringView name) const { return m_list.FindNear(index, name); }
    TdiMethod *MethodByName(QStringView name) const;
    TdiMethod *ClassMethodByName(QStringView name) const;
    // Overloads: the newest method of that name that takes argCount arguments (with the ones
    // it may leave out); nullptr when none does.
    TdiMethod *MethodForArgCount(QStringView name, int argCount) const;

    // Replaces the whole list with copies of source's methods.
    void Assign(const TdiMethods &source);
    // Takes the ancestor's methods as the front of this empty list (copied when first asked
    // for); false when the list is not empty.
    bool InheritFrom(TdiMethods &ancestor, const QString &libContext);
    // The method is about to change: classes still borrowing it take their copy first.
    void HandDown(const TdiMethod *method)
    {
        BeforeChange();
        m_list.HandDown(method);
    }
    void AbandonInheritance() { m_list.AbandonInheritance(); }
    template <typename Fn>
    void ForEachOwned(Fn &&fn) const { m_list.ForEachOwned(fn); }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

    std::unique_ptr<TdiMethod> NewItem() { return std::make_unique<TdiMethod>(this); }
    // The list tells its class's registry which member names changed.
    void MemberNameChanged(QStringView name) const;
    void AllMemberNamesChanged() const;

private:
    friend class TdiMethod;
    // A member is about to change: classes defined later that inherit from this one are
    // defined first (see TdiClasses::DefineWhenAsked).
    void BeforeChange() const;
    TdiClass *FClass;
    TdiMemberList<TdiMethod, TdiMethods> m_list{this};
};

// ---------------------------------------------------------------------------------------------
// Properties

// What few properties have, kept out of line and made when first set.
struct TdiPropertyExtra {
    TClass PropertyClass = nullptr;
    QString PropertyClassName;
    TdiClass *VirtualClass = nullptr;
    QMetaProperty PropInfo;
    QMetaType PropType;
    Variant Value;
};

class TdiProperty : public TdiListItem {
public:
    explicit TdiProperty(TdiProperties *owner);

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    TdiRegistryHost *Scripter() const { return m_scripter; }
    TdiClass *diClass() const;
    int Index() const;

    TdiTypeKind DataType = tkNone;
    bool IsClassProp = false;
    int IndexCount = 0;
    TGenericProc Getter;
    TGenericProc Setter;

    TClass FPropertyClass() const { return m_extra ? m_extra->PropertyClass : nullptr; }
    void SetPropertyClass(TClass propertyClass);
    const QString &FPropertyClassName() const;
    void SetPropertyClassName(const QString &name);
    // Cache of the resolved value class.
    TdiClass *FVirtualClass() const { return m_extra ? m_extra->VirtualClass : nullptr; }
    void SetVirtualClass(TdiClass *valueClass);
    const QMetaProperty &PropInfo() const; // published description; invalid when unset
    void SetPropInfo(const QMetaProperty &info);
    QMetaType PropType() const { return m_extra ? m_extra->PropType : QMetaType(); } // invalid when unset
    void SetPropType(QMetaType type);
    // Stored value of constants, variables and object properties.
    const Variant &Value() const;
    void SetValue(const Variant &value);
    const QString &LibContext() const { return m_libContext.Get(); }
    void SetLibContext(const QString &libContext) { m_libContext.Set(libContext); }

    bool Writeable() const { return Setter.Code != nullptr; }
    QString PropTypeName() const;

    TdiClass *UpdateObjectInfo();
    void Assign(const TdiProperty &source);

    // Sets handlers and value here and on the same-named property of every registered
    // descendant (recursively); descendants keep handlers bound to this property.
    void SetHandlers(const TGenericProc &getter, const TGenericProc &setter, const Variant &value);

private:
    friend class TdiProperties;
    TdiPropertyExtra &Extra();

    TdiProperties *m_owner;
    TdiRegistryHost *m_scripter;
    QString m_name;
    TdiSharedText m_libContext;
    std::unique_ptr<TdiPropertyExtra> m_extra;
};

class TdiProperties {
public:
    explicit TdiProperties(TdiClass *owner) : FClass(owner) {}

    TdiClass *diClass() const { return FClass; }
    int Count() const { return m_list.Count(); }
    TdiProperty *Items(int index) const { return m_list.Items(index); }
    TdiProperty *At(int index) const { return m_list.At(index); }
    TdiProperty *Add();
    void Remove(const TdiProperty *property)
    {
        BeforeChange();
        m_list.Remove(property);
    }
    // Frees those of the given members that are in the list, in one pass.
    void RemoveEach(std::span<TdiProperty *const> members)
    {
        BeforeChange();
        m_list.RemoveEach(members);
    }
    void Clear()
    {
        BeforeChange();
        m_list.Clear();
    }
    int PositionOf(const TdiProperty *property) const { return m_list.PositionOf(property); }

    int IndexOf(QStringView name) const { return m_list.LastIndexOf(name); }
    // Position of a member of that name, at index or the nearest one to it; -1 when none.
    int FindNear(int index, QStringView name) const { return m_list.FindNear(index, name); }
    TdiProperty *PropertyByName(QStringView name) const;
    TdiProperty *ClassPropertyByName(QStringView name) const;

    void Assign(const TdiProperties &source);
    // Takes the ancestor's properties that have no published description as the front of this
    // empty list (copied when first asked for); false when the list is not empty.
    bool InheritFrom(TdiProperties &ancestor, const QString &libContext);
    void HandDown(const TdiProperty *property)
    {
        BeforeChange();
        m_list.HandDown(property);
    }
    void AbandonInheritance() { m_list.AbandonInheritance(); }
    template <typename Fn>
    void ForEachOwned(Fn &&fn) const { m_list.ForEachOwned(fn); }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

    std::unique_ptr<TdiProperty> NewItem() { return std::make_unique<TdiProperty>(this); }
    // The list tells its class's registry which member names changed.
    void MemberNameChanged(QStringView name) const;
    void AllMemberNamesChanged() const;

private:
    friend class TdiProperty;
    void BeforeChange() const; // as TdiMethods::BeforeChange
    TdiClass *FClass;
    TdiMemberList<TdiProperty, TdiProperties> m_list{this};
};

// ---------------------------------------------------------------------------------------------
// Classes

class TdiClass : public TdiListItem {
public:
    explicit TdiClass(TdiClasses *owner);
    ~TdiClass();
    TdiClass(const TdiClass &) = delete;
    TdiClass &operator=(const TdiClass &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    TdiClasses *Registry() const { return m_owner; }
    TdiRegistryHost *GetScripter() const;
    int Index() const; // position in the registry, -1 outside one

    TdiProperties &Properties() { return *m_properties; }
    const TdiProperties &Properties() const { return *m_properties; }
    TdiMethods &Methods() { return *m_methods; }
    const TdiMethods &Methods() const { return *m_methods; }
    void SetProperties(const TdiProperties &source) { m_properties->Assign(source); }
    void SetMethods(const TdiMethods &source) { m_methods->Assign(source); }

    TClass ClassRef = nullptr;
    TRecordType FRecordRef = nullptr;
    QString AncestorName;
    TdiClass *Ancestor = nullptr;
    std::vector<TdiClass *> FDescendants; // the registered classes whose Ancestor is this one
    TdiDirova *FBaseScript = nullptr;
    QString LibContext;

    TdiProperty *DefaultProperty() const { return m_defaultProperty; }
    void SetDefaultProperty(TdiProperty *property);

    // True once a method or property of the registry cached this class as its value class: only
    // such a class makes the registry's members forget it when it goes.
    bool IsCachedValueClass() const { return m_cachedValueClass; }

    // Internal class: host class derived from TdiInternalObject; library class: derived from
    // TdiDirovaerLibrary. Neither passes its members down to registered descendants.
    bool IsInternal() const;
    bool IsLibrary() const;

    // Lookups (nullptr when nothing matches).
    TdiProperty *PropertyByName(QStringView name) const { return m_properties->PropertyByName(name); }
    TdiProperty *ClassPropertyByName(QStringView name) const { return m_properties->ClassPropertyByName(name); }
    TdiMethod *MethodByName(QStringView name) const { return m_methods->MethodByName(name); }
    TdiMethod *ClassMethodByName(QStringView name) const { return m_methods->ClassMethodByName(name); }
    // The overload of a method that a call with argCount arguments runs: the newest one of that
    // name that takes that many, else the newest of that name (whose argument check then
    // reports the mismatch); nullptr when no method has that name.
    TdiMethod *OverloadByName(QStringView name, int argCount) const;
    TdiClass *CastFromString(QStringView className);
    bool IsDefaultInstance() const;

    // Methods: Define... and SetProc define or redefine; DefineNew..., AddMethod, AddProc
    // always append.
    TdiMethod *DefineMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                            const TGenericProc &proc, bool isClassMethod = false, int defArgCount = 0,
                            const QString &parameterHints = QString());
    TdiMethod *DefineNewMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                               const TGenericProc &proc, bool isClassMethod = false, int defArgCount = 0);
    TdiMethod *AddMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                         const TGenericProc &proc, bool isClassMethod = false, int defArgCount = 0);
    TdiMethod *SetProc(const QString &name, void *code, int argCount, TdiTypeKind resultDataType,
                       const TGenericProc &proc, TClass resultClass, bool isClassMethod, int defArgCount,
                       const QString &parameterHints);
    TdiMethod *AddProc(const QString &name, void *code, int argCount, TdiTypeKind resultDataType,
                       const TGenericProc &proc, TClass resultClass, bool isClassMethod, int defArgCount);

    // Properties. DefineProp and DefineNewProp define nothing (nullptr) for tkVariant with
    // neither handler and no class.
    TdiProperty *DefineProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                            const TGenericProc &setter, TClass propertyClass = nullptr, bool isClassProp = false,
                            int indexCount = 0);
    TdiProperty *DefineNewProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                               const TGenericProc &setter, TClass propertyClass = nullptr, bool isClassProp = false,
                               int indexCount = 0);
    TdiProperty *SetProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                         const TGenericProc &setter, TClass propertyClass = nullptr, bool isClassProp = false,
                         int indexCount = 0);
    TdiProperty *AddProp(const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                         const TGenericProc &setter, TClass propertyClass = nullptr, bool isClassProp = false,
                         int indexCount = 0);

    void DefineIntegerProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void DefineStringProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void DefineBooleanProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void DefineFloatProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void DefineVariantProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void DefineObjectProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, TClass propertyClass, bool isClassProp = false);
    void AddIntegerProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void AddStringProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void AddBooleanProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void AddFloatProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void AddVariantProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, bool isClassProp = false);
    void AddObjectProp(const QString &name, const TGenericProc &getter, const TGenericProc &setter, TClass propertyClass, bool isClassProp = false);

    void RemoveProperty(QStringView name);

    // Registered values (diRegistered.cpp).
    TdiProperty *AddConstant(const QString &name, const Variant &value);
    void AddEnumeration(const QMetaEnum &typeInfo);
    TdiProperty *AddVariable(const QString &name, Variant &var);
    TdiProperty *AddVariable(const QString &name, long double &var);
    TdiProperty *AddVariable(const QString &name, double &var);
    TdiProperty *AddVariable(const QString &name, float &var);
    TdiProperty *AddVariable(const QString &name, QString &var);
    TdiProperty *AddVariable(const QString &name, QByteArray &var);       // short string: at most 255 8-bit characters
    TdiProperty *AddVariable(const QString &name, std::u16string &var);   // wide text
    TdiProperty *AddVariable(const QString &name, std::int32_t &var);
    TdiProperty *AddVariable(const QString &name, bool &var);
    TdiProperty *AddObject(const QString &name, TObject *object);

    // Implicit registration (the member whose value class made this class register).
    bool IsImplicit() const { return m_implicitClassRef != nullptr; }
    const TdiClassRef *ImplicitClassRef() const { return m_implicitClassRef.get(); }
    void SetImplicitElement(const TdiMethod *element);
    void SetImplicitElement(const TdiProperty *element);

    void AddDescendant(TdiClass *descendant);
    // Links the registered class of that name as ancestor and copies its members.
    void SetAncestorByName(const QString &ancestorName);

private:
    template <typename Fn>
    void ForEachPassingDescendant(Fn &&fn);
    bool PassesMembersDown() const;
    TdiMethod *DefineProcImpl(bool append, const QString &name, void *code, int argCount, TdiTypeKind resultDataType,
                              const TGenericProc &proc, TClass resultClass, bool isClassMethod, int defArgCount,
                              const QString *parameterHints);
    TdiProperty *DefinePropImpl(bool append, const QString &name, TdiTypeKind dataType, const TGenericProc &getter,
                                const TGenericProc &setter, TClass propertyClass, bool isClassProp, int indexCount);
    void SetImplicitElementImpl(const QString &elementName, int elementIndex, bool isMethod, const TdiClass *elementClass);
    template <typename Member>
    void StampLibContext(Member &member) const;

    TdiClasses *m_owner;
    QString m_name;
    std::unique_ptr<TdiProperties> m_properties;
    std::unique_ptr<TdiMethods> m_methods;
    TdiProperty *m_defaultProperty = nullptr;
    std::unique_ptr<TdiClassRef> m_implicitClassRef;
    bool m_cachedValueClass = false;
    bool m_heirsDeferred = false; // a definition the registry defers inherits from this class

    friend class TdiMethod;
    friend class TdiProperty;
    friend class TdiMethods;
    friend class TdiProperties;
    friend class TdiClasses;
};

// The registry of one scripter.
class TdiClasses {
public:
    explicit TdiClasses(TdiRegistryHost *scripter);
    ~TdiClasses();
    TdiClasses(const TdiClasses &) = delete;
    TdiClasses &operator=(const TdiClasses &) = delete;

    TdiRegistryHost *Scripter() const { return FScripter; }
    int FRegLevel = 0; // nesting depth of class definitions in progress

    int Count() const
    {
        EnsureDefined();
        return m_list.Count();
    }
    TdiClass *Items(int index) const
    {
        EnsureDefined();
        return m_list.Items(index);
    }
    TdiClass *At(int index) const
    {
        EnsureDefined();
        return m_list.At(index);
    }
    int IndexOf(QStringView name) const
    {
        EnsureDefined();
        return m_list.FirstIndexOf(name);
    }
    // Position of the class of that name, at index or the nearest one to it; -1 when none.
    int FindNear(int index, QStringView name) const
    {
        EnsureDefined();
        return m_list.FindNear(index, name);
    }
    TdiClass *ClassByName(QStringView name) const;
    int PositionOf(const TdiClass *c) const { return m_list.PositionOf(c); }
    // True when c is one of this registry's classes; c is compared, never followed, so any
    // number may be asked about.
    bool Contains(const TdiClass *c) const { return m_members.count(c) != 0; }
    // Goes up whenever a class is added, removed, renamed or given its host class, so that a
    // cache of answers from this registry knows when to forget them.
    std::uint64_t Generation() const { return m_generation; }
    void Changed() { ++m_generation; }

    TdiClass *Add(); // a new empty class at the end
    // Frees the class; members elsewhere that cached it as their value class forget it.
    void Remove(TdiClass *c);
    void Clear();

    // Makes sure the host class is registered with a host class reference under className (or
    // its own name); true when it was registered just now. current receives the class.
    bool TestCheckLoaded(TClass hostClass, TdiClass *&current, const QString &className);
    TdiClass *DefineHostClass(TClass hostClass, const QString &className);

    // The plain class definition: the class under that name (its own name when empty), with its
    // chain of ancestors. An entry that already has a host class is answered unchanged.
    TdiClass *AddClass(TClass hostClass, const QString &className = QString());
    void SetLibContext(TdiClass *c) const;

    void Renamed(const TdiClass *c, const QString &oldName)
    {
        m_list.Renamed(c, oldName);
        Changed();
    }

    auto begin() const
    {
        EnsureDefined();
        return m_list.begin();
    }
    auto end() const
    {
        EnsureDefined();
        return m_list.end();
    }

    // The implicit classes (those a member's value class registered) in registry order. A
    // deferred definition stays deferred: it defines no implicit class, and it appends its
    // classes after every class there is, so the positions of these do not depend on it.
    template <typename Fn>
    void ForEachImplicit(Fn &&fn) const
    {
        for (const auto &c : m_list) {
            if (c->IsImplicit())
                fn(static_cast<const TdiClass *>(c.get()));
        }
    }

    // Defers a definition of classes (define, which starts from hostClass: the class and its
    // ancestors) until the registry is first asked about its classes, is given a class, or a
    // class the definition inherits from changes; then it runs as if it had run now (no library
    // name under registration is stamped on what it defines). A scripter whose units never
    // name a class then never reads those classes' run-time type information. One at a time.
    void DefineWhenAsked(TClass hostClass, std::function<void()> define);
    // Runs the deferred definition, if any.
    void EnsureDefined() const
    {
        if (m_deferred) [[unlikely]]
            const_cast<TdiClasses *>(this)->DefineDeferred();
    }
    // The library name definitions stamp on what they define: the scripter's, none while the
    // deferred definition runs.
    QString LibraryNameUnderRegistration() const
    {
        return FScripter && !m_definingDeferred ? FScripter->LibraryNameUnderRegistration() : QString();
    }

    // Records what a change is about to alter, so that it can be undone (a library whose
    // registration fails): the classes there were, and the member counts of each class before
    // its first member was added while recording. Recordings nest; each keeps its own.
    struct TRecording {
        struct Counts {
            const TdiClass *Class;
            int Methods;
            int Properties;
        };
        int ClassCount = 0;
        std::vector<Counts> Changed;
        std::unordered_set<const TdiClass *> Seen;
    };
    void BeginRecording(TRecording &recording)
    {
        recording.ClassCount = Count(); // a deferred definition is none of the change
        m_recordings.push_back(&recording);
    }
    void EndRecording(TRecording &recording) { std::erase(m_recordings, &recording); }
    // A member is about to be added to c.
    void MemberAdding(const TdiClass *c)
    {
        if (c->m_heirsDeferred)
            EnsureDefined();
        if (!m_recordings.empty())
            RecordCounts(c);
    }

    // When the members of a name last changed in any class of this registry, as a member
    // generation: a cache of answers by name (the default instances') keeps an answer while its
    // name did not change, whatever else did. Kept from the first WatchMemberNames on; before
    // that, every name answers the generation of the call.
    void WatchMemberNames() { m_watchingNames = true; }
    std::uint64_t MemberNameChangedAt(QStringView name) const;
    void MemberNameChanged(QStringView name)
    {
        if (m_watchingNames)
            LogMemberName(name);
    }
    void AllMemberNamesChanged()
    {
        if (!m_watchingNames)
            return;
        m_allNamesChangedAt = MemberGeneration();
        // Every name changed now, none later: what each name remembered says no more.
        m_nameChangedAt.clear();
    }
    static void MemberNameChangedIn(const TdiClass *c, QStringView name, bool all = false)
    {
        if (TdiClasses *registry = c ? c->Registry() : nullptr) {
            if (all)
                registry->AllMemberNamesChanged();
            else
                registry->MemberNameChanged(name);
        }
    }

private:
    void LogMemberName(QStringView name);
    void RecordCounts(const TdiClass *c);
    void DefineDeferred();
    void DropDeferred();

    std::function<void()> m_deferred;
    std::vector<TdiClass *> m_deferredAncestors; // the classes with m_heirsDeferred set
    bool m_definingDeferred = false;

    TdiRegistryHost *FScripter;
    TdiOwnedList<TdiClass> m_list;
    std::unordered_set<const TdiClass *> m_members; // the classes of m_list, for Contains
    std::uint64_t m_generation = 0;
    bool m_watchingNames = false;
    std::uint64_t m_allNamesChangedAt = 0;
    std::unordered_map<QString, std::uint64_t, TdiNameKeyHash, TdiSameNameKey> m_nameChangedAt;
    std::vector<TRecording *> m_recordings;
};

inline void TdiMethods::BeforeChange() const
{
    if (FClass && FClass->m_heirsDeferred)
        FClass->Registry()->EnsureDefined();
}
inline void TdiProperties::BeforeChange() const
{
    if (FClass && FClass->m_heirsDeferred)
        FClass->Registry()->EnsureDefined();
}

// The member lists of a class in no registry (the shared variant class) tell nobody.
inline void TdiMethods::MemberNameChanged(QStringView name) const { TdiClasses::MemberNameChangedIn(FClass, name); }
inline void TdiMethods::AllMemberNamesChanged() const { TdiClasses::MemberNameChangedIn(FClass, {}, true); }
inline void TdiProperties::MemberNameChanged(QStringView name) const { TdiClasses::MemberNameChangedIn(FClass, name); }
inline void TdiProperties::AllMemberNamesChanged() const { TdiClasses::MemberNameChangedIn(FClass, {}, true); }

// The nameless class of values whose class is known only when the script runs. Made once,
// shared by every scripter, never part of a registry.
TdiClass *GenericVariantClass();
