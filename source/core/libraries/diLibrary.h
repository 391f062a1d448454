#pragma once
// Libraries: host objects that register a set of classes, methods and properties into one
// scripter when they are added to it.
//
// - TdiDirovaerLibrary is the base of every library. The registry treats classes derived from
//   it as library classes (their members are not passed down to registered descendants) and
//   names library default instances after LibraryName.
// - TdiDirovaerLibraryClass is a library class reference: what the process-wide list keeps and
//   what a scripter instantiates (make one with LibraryClassOf<T>()).
// - GlobalLibraryList holds the library classes of the process; RegisterScripterLibrary adds
//   one. Classes without the explicit-load flag are added to every new scripter; the others
//   when a uses clause names them.
// - TdiDLL only registers its class: external routines are refused on this platform.
// - TdiDirovaBasedLibrary turns a compiled script unit into a library: the unit's public
//   routines and globals become methods and properties whose handlers run them in the unit.

#include "diClasses.h"
#include "diRegistryHost.h"

#include <QString>

#include <memory>
#include <vector>

class TdiCustomScripter;
class TdiDirova;
class TdiRoutineInfo;
class TdiVariableInfo;
class TdiVirtualMachine;

class TdiDirovaerLibrary : public TdiHostObject {
    Q_GADGET
public:
    explicit TdiDirovaerLibrary(TdiCustomScripter *scripter = nullptr) : FScripter(scripter) {}

    // Every library class answers its own meta-object here (a library is no QObject).
    TClass HostClass() const override { return &staticMetaObject; }
    QString ClassName() const override { return HostClassName(HostClass()); }

    // The class name without a leading "T" (either case), else the whole class name.
    static QString DefaultLibraryName(TClass libraryClass);
    // The name by which scripts load the library.
    virtual QString LibraryName() const { return DefaultLibraryName(HostClass()); }

    // Registers the library's members; runs while the scripter stamps them with the library's
    // name.
    virtual void Init() {}
    // Undoes what Init registered that must not outlive the instance; runs before the instance
    // leaves its scripter.
    virtual void Finalize() {}

    TdiCustomScripter *Scripter() const { return FScripter; }
    const QString &DefaultInstanceName() const { return FDefaultInstanceName; }
    void SetDefaultInstanceName(const QString &name) { FDefaultInstanceName = name; }

protected:
    TdiCustomScripter *FScripter;
    QString FDefaultInstanceName;
};

// A library class reference. Two references are equal when they name the same class.
struct TdiDirovaerLibraryClass {
    TClass MetaClass = nullptr;
    TdiDirovaerLibrary *(*Create)(TdiCustomScripter *scripter) = nullptr;
    QString (*LibraryName)() = nullptr; // the class-level name

    explicit operator bool() const { return MetaClass != nullptr; }
    friend bool operator==(const TdiDirovaerLibraryClass &a, const TdiDirovaerLibraryClass &b)
    {
        return a.MetaClass == b.MetaClass;
    }
    // True when the instance is of exactly this class.
    bool IsClassOf(const TdiDirovaerLibrary *library) const
    {
        return library && library->HostClass() == MetaClass;
    }
};

// The reference of library class T: T is constructed with the scripter; its class-level name is
// T::ClassLibraryName() when T declares one, else the default rule.
template <typename T>
TdiDirovaerLibraryClass LibraryClassOf()
{
    TdiDirovaerLibraryClass c;
    c.MetaClass = &T::staticMetaObject;
    c.Create = [](TdiCustomScripter *scripter) -> TdiDirovaerLibrary * { return new T(scripter); };
    c.LibraryName = []() -> QString {
        if constexpr (requires { T::ClassLibraryName(); })
            return T::ClassLibraryName();
        else
            return TdiDirovaerLibrary::DefaultLibraryName(&T::staticMetaObject);
    };
    return c;
}

struct TdiLibraryListItem {
    TdiDirovaerLibraryClass LibraryClass;
    bool ExplicitLoad = false;
};

class TdiLibraryList {
public:
    int Count() const { return int(m_items.size()); }
    TdiLibraryListItem &Items(int index) { return *m_items.at(std::size_t(index)); }
    const TdiLibraryListItem &Items(int index) const { return *m_items.at(std::size_t(index)); }
    TdiLibraryListItem &Add(); // a new empty entry at the end
    // Drops the first entry of that class.
    void Remove(const TdiDirovaerLibraryClass &libraryClass);
    // The first entry whose class answers that name (ASCII case ignored); nullptr when none.
    const TdiLibraryListItem *FindByLibraryName(const QString &libName) const;

private:
    std::vector<std::unique_ptr<TdiLibraryListItem>> m_items;
};

// The process-wide list; on first use it holds the standard function library (loaded into
// every scripter) and the external-routine library (loaded on demand).
TdiLibraryList &GlobalLibraryList();
// Appends an entry; a class registered twice gets two entries.
void RegisterScripterLibrary(const TdiDirovaerLibraryClass &libraryClass, bool explicitLoad);

template <typename T>
void RegisterScripterLibrary(bool explicitLoad)
{
    RegisterScripterLibrary(LibraryClassOf<T>(), explicitLoad);
}

// The external-routine library: registers its class; no routine can be bound on this platform.
class TdiDLL : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;
    static QString ClassLibraryName() { return QStringLiteral("_DLL_"); }
    QString LibraryName() const override { return ClassLibraryName(); }
    void Init() override;
    void Finalize() override;

    TdiDirova *FScript = nullptr;
    QString FFileName;
    TdiClass *FatClass = nullptr;
};

// A compiled script unit as a library. Its creator sets the four fields below before adding
// it to a scripter.
class TdiDirovaBasedLibrary : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;
    ~TdiDirovaBasedLibrary() override;

    QString LibraryName() const override { return FName; }
    void Init() override;
    void Finalize() override;

    // The unit whose routines and globals a call on the machine's current object uses.
    TdiDirova *GetTargetScript(TdiVirtualMachine *machine);

    // Native handlers.
    void RoutineCallProc(TdiVirtualMachine *machine);
    void GlobalGetProc(TdiVirtualMachine *machine);
    void GlobalSetProc(TdiVirtualMachine *machine);

    TdiDirova *FInternalScript = nullptr; // not owned
    QString FName;
    TClass FRegClass = nullptr;
    QString FRegClassName;
    TdiClass *FNewClass = nullptr;

    const std::vector<TdiMethod *> &Methods() const { return FMethodList; }
    const std::vector<TdiProperty *> &Properties() const { return FPropList; }

private:
    void DefineRoutine(TdiRoutineInfo *routine);
    void DefineGlobal(TdiVariableInfo *variable);

    std::vector<TdiMethod *> FMethodList;  // members of FNewClass, not owned
    std::vector<TdiProperty *> FPropList;
};
