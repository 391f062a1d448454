#pragma once
// Default instances, implicit class references and used units.
//
// Registered constants, variables, enumerations and objects are properties of a TdiClass
// (TdiClass::AddConstant and friends, diRegistered.cpp) whose handlers are bound to the property
// itself and keep what they need in its Value.

#include "diClasses.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Default instances: objects whose members scripts reach without naming them.

class TdiObjects;

class TdiObject : public TdiListItem {
public:
    explicit TdiObject(TdiObjects *owner) : m_owner(owner) {}

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);
    TObject *Instance = nullptr; // not owned

    TdiClass *diClass() const { return m_class; }
    // Takes the registry's class of the same name; raises a definition error when the
    // registry holds none.
    void SetdiClass(const TdiClass *c);
    // Sets the class as given (the registry's own).
    void SetClassDirect(TdiClass *c);

    void Assign(const TdiObject &source);

private:
    friend class TdiObjects;
    TdiObjects *m_owner;
    QString m_name;
    TdiClass *m_class = nullptr; // not owned
};

class TdiObjects {
public:
    explicit TdiObjects(TdiClasses *classes) : FClasses(classes) {}

    TdiClasses *Classes() const { return FClasses; }
    int Count() const { return m_list.Count(); }
    TdiObject *Items(int index) const { return m_list.Items(index); }
    TdiObject *At(int index) const { return m_list.At(index); }

    // Adds a default instance; an instance already registered under that name is answered
    // unchanged. Raises a definition error for a nil instance.
    TdiObject *Add(TObject *instance, const QString &name = QString(), const QString &className = QString());
    void Remove(const TdiObject *o)
    {
        m_list.Remove(o);
        Changed();
    }

    int IndexOf(QStringView name) const { return m_list.FirstIndexOf(name); }

    // From the last instance to the first: the first whose class has a member of that name.
    int FindInstanceByMethodName(QStringView methodName, TdiMethod *&method) const;
    int FindInstanceByPropertyName(QStringView propertyName, TdiProperty *&property) const;
    // The last instance whose class has that name; nullptr when none.
    TdiObject *FindInstanceByClassName(QStringView className) const;

    void Renamed(const TdiObject *o, const QString &oldName) { m_list.Renamed(o, oldName); }
    // An instance was removed or took another class: answers found before are stale.
    void Changed() { ++m_version; }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    // The answers of the two member searches, by name. Every unit of a project that uses
    // another adds a default instance, and the compiler asks for each global routine it meets
    // (IntToStr, Length) that only the first instances answer: without the answers kept, each
    // question would ask every instance's class again. An answer holds for the instances it
    // saw while no member of its name changed in the registry (MemberNameChangedAt) and no
    // instance went or changed class; instances added since are asked on the next question.
    struct TFound {
        std::uint64_t Generation = 0;
        std::uint64_t Version = 0;
        int Seen = 0; // the instances the answer was made from
        int Index = -1;
        void *Member = nullptr;
    };
    using TFoundByName = std::unordered_map<QString, TFound, TdiNameKeyHash, TdiSameNameKey>;

    template <typename Member, typename Find>
    int FindInstanceBy(TFoundByName &found, QStringView name, Find &&find, Member *&member) const;

    TdiClasses *FClasses;
    TdiOwnedList<TdiObject> m_list;
    std::uint64_t m_version = 0;
    mutable TFoundByName m_methodsFound;
    mutable TFoundByName m_propertiesFound;
};

// ---------------------------------------------------------------------------------------------
// Implicit class references: a class registered on demand because a member's value needed it.
// A compiled image keeps them so that the loading scripter registers the classes again.

// What CheckLoaded needs of the script unit that loads an image.
class TdiLoadedCodeResolver {
public:
    virtual ~TdiLoadedCodeResolver() = default;
    virtual TdiClasses *ScripterClasses() = 0;
    // The class of the unit's own internal instance.
    virtual TdiClass *InternalClass() = 0;
    // The loaded-code checks: by stored position first, else by name outward from it; they
    // raise when nothing matches.
    virtual TdiClass *FindClassOfLoadedCode(int index, const QString &name) = 0;
    virtual TdiMethod *FindMethodOfLoadedCode(TdiClass *c, int index, const QString &name) = 0;
    virtual TdiProperty *FindPropertyOfLoadedCode(TdiClass *c, int index, const QString &name) = 0;
};

class TdiClassRef {
public:
    std::int32_t ClassIndex = 0;
    std::int32_t ElementIndex = 0;
    bool ElementIsMethod = false;
    QString FElementName;
    QString FClassName;
    QString FElementClassName;
    std::int32_t ElementClassIndex = 0;

    const QString &Name() const { return FClassName; }

    // Registers the implicitly registered class again in the loading scripter. Raises an
    // internal error "Error loading implicit class reference." with the failure's message.
    void CheckLoaded(TdiLoadedCodeResolver &script) const;
};

class TdiClassRefs {
public:
    explicit TdiClassRefs(TdiLoadedCodeResolver *script) : FScript(script) {}

    int Count() const { return int(m_items.size()); }
    TdiClassRef *Items(int index) const;
    TdiClassRef *Add(int classIndex, int elementIndex, int elementClassIndex, bool elementIsMethod,
                     const QString &className, const QString &elementName, const QString &elementClassName);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TdiLoadedCodeResolver *FScript;
    std::vector<std::unique_ptr<TdiClassRef>> m_items;
};

// True when the class name is that of a unit's own internal class ("TdiInternalObject" and
// the object's number): such names never match across units.
bool IsInternalClassName(QStringView className);

// ---------------------------------------------------------------------------------------------
// Used units of a script.

struct TdiUsedUnit {
    bool IsDefault = false;
    QString UnitName;
    bool IsScript = false;
    std::int32_t DeclSourcePos = 0;

    const QString &Name() const { return UnitName; }
};

class TdiUsedUnits {
public:
    explicit TdiUsedUnits(TdiRegistryHost *scripter = nullptr) : FScripter(scripter) {}

    TdiRegistryHost *Scripter() const { return FScripter; }
    int Count() const { return int(m_items.size()); }
    TdiUsedUnit *Items(int index) const;
    TdiUsedUnit *Add(); // a new empty entry
    // The first entry with that unit name; nullptr when none.
    TdiUsedUnit *FindByName(QStringView unitName) const;
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TdiRegistryHost *FScripter;
    std::vector<std::unique_ptr<TdiUsedUnit>> m_items;
};
