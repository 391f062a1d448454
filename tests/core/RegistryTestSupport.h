#pragma once
// Host classes and a stand-in scripter for the registry tests.

#include "diClasses.h"
#include "diLibrary.h"
#include "diRegistered.h"

#include <QObject>

class TBaseThing : public QObject, public TObject {
    Q_OBJECT
};

class TDerivedThing : public TBaseThing {
    Q_OBJECT
};

class TGrandChildThing : public TDerivedThing {
    Q_OBJECT
};

class TOtherThing : public QObject, public TObject {
    Q_OBJECT
};

class TTestInternal : public TdiInternalObject {
    Q_GADGET
public:
    // Q_GADGET gives this class its own staticMetaObject but no virtual accessor, so the override
    // is what reports the real class through a base pointer.
    TClass HostClass() const override { return &staticMetaObject; }
};

class TTestLib : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
};

class TRunnerA : public QObject, public TObject {
    Q_OBJECT
};

class TRunnerB : public QObject, public TObject {
    Q_OBJECT
};

class TColorHolder : public QObject {
    Q_OBJECT
public:
    // The values run 0, 1, 2, so leaving out True must not renumber gamma.
    enum TColorKind { alpha, True, gamma };
    Q_ENUM(TColorKind)
};

// What the registry asks of its scripter, answered from plain fields.
class FakeScripter : public TdiRegistryHost {
public:
    // Members are built in declaration order: the answer fields come before Classes, and Classes
    // before Instances, which takes its address.
    FakeScripter() : Classes(this), Instances(&Classes) {}

    QString LibName;
    bool Defer = false;
    bool AutoRtti = false;
    int RttiDefinitions = 0;
    TdiClasses Classes;
    TdiObjects Instances;

    QString LibraryNameUnderRegistration() const override { return LibName; }
    bool DeferObjectResolution() const override { return Defer; }
    bool AutoLoadClassUsingRTTI() const override { return AutoRtti; }
    TdiClass *DefineClassOnDemandByRTTI(TClass hostClass, const QString &className) override
    {
        ++RttiDefinitions;
        return Classes.AddClass(hostClass, className);
    }
    const TdiObjects *DefaultInstances() const override { return &Instances; }
    void *HandlerData() override { return this; }
};

// A handler that does nothing; its data tells handlers apart.
inline void NoOpHandler(void *, TdiVirtualMachine *) {}
inline TGenericProc Handler(void *data)
{
    return TGenericProc{&NoOpHandler, data};
}
