#pragma once
// Host classes as the registry sees them, and what the registry asks of its scripter.

#include "diCrossCast.h"

#include <System.Object.h>

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>

class QMetaEnum;
class QMetaProperty;
class TdiClass;
class TdiObjects;
class TdiRecordWrappers;
class TdiVirtualMachine;
class Variant;

// A host class reference: the meta-object of a QObject class. nullptr is "no class".
using TClass = const QMetaObject *;
// The run-time description of a record type (a Q_GADGET's meta-object).
using TRecordType = const QMetaObject *;

inline QString HostClassName(TClass c)
{
    return c ? QString::fromLatin1(c->className()) : QString();
}

// True when c is base or derives from it.
inline bool HostClassInherits(TClass c, TClass base)
{
    return c && base && c->inherits(base);
}

// A host object with a class of the registry's that is no QObject. The objects every scripter and
// unit makes (their internal objects, the libraries) are of this kind: the first QObject of a
// process sets up Qt's per-thread data, which costs a third of a millisecond a run. A class
// derived from it declares Q_GADGET and answers its own meta-object in HostClass; the gadget's
// super class is QObject's (moc takes it from this base), so the registry sees the classes and
// ancestors it would see for QObjects. Such a class declares no properties, methods or
// enumerations for the meta-object: there is no QObject for Qt to call them on.
class TdiHostObject : public TObject {
public:
    // What moc names as the super class of a gadget derived from this one: it takes a base's
    // meta-object when the base looks like a gadget (these two declarations, as Q_GADGET makes).
    static constexpr const QMetaObject &staticMetaObject = QObject::staticMetaObject;
    void qt_check_for_QGADGET_macro();
    using QtGadgetHelper = void;

    virtual TClass HostClass() const = 0;
};

// The host class of an object: its meta-object when it is a QObject or a TdiHostObject, else
// nullptr.
inline TClass HostClassOf(const TObject *object)
{
    if (auto *q = CachedCast<const QObject>(object))
        return q->metaObject();
    auto *h = CachedCast<const TdiHostObject>(object);
    return h ? h->HostClass() : nullptr;
}

// The class name scripts and messages show for an object.
inline QString HostClassNameOf(const TObject *object)
{
    if (!object)
        return QString();
    TClass c = HostClassOf(object);
    return c ? HostClassName(c) : object->ClassName();
}

// The object behind each scripter's and each script unit's own global class. A registered
// class whose host class derives from it is an internal class: members defined on it are not
// passed down to registered descendants.
class TdiInternalObject : public TdiHostObject {
    Q_GADGET
public:
    TdiInternalObject() = default;
    TClass HostClass() const override { return &staticMetaObject; }
    QString ClassName() const override { return QStringLiteral("TdiInternalObject"); }
};

// What the class registry needs of the scripter that owns it. The scripter implements it.
class TdiRegistryHost {
public:
    virtual ~TdiRegistryHost() = default;

    // The name of the library whose registration is running; members and classes defined
    // meanwhile get it as their LibContext. Empty outside a library's registration.
    virtual QString LibraryNameUnderRegistration() const = 0;
    // Members resolve object values to the generic class instead of registering classes.
    virtual bool DeferObjectResolution() const = 0;
    // Classes met on demand are defined from run-time type information.
    virtual bool AutoLoadClassUsingRTTI() const = 0;
    // The extended definition of a class met on demand: public and published members, not
    // recursive, no redefinition. Called only when AutoLoadClassUsingRTTI is set.
    virtual TdiClass *DefineClassOnDemandByRTTI(TClass hostClass, const QString &className) = 0;
    // The scripter's default instances (may be nullptr while the scripter is being built).
    virtual const TdiObjects *DefaultInstances() const = 0;
    // The data pointer that handlers bound to the scripter carry.
    virtual void *HandlerData() = 0;

    // --- Definitions from run-time type information (diRttiDefine.h) ---------------------------
    // The property kinds the plain definition takes: bit n stands for TdiTypeKind n.
    virtual std::uint32_t TypeInfoFilter() const { return ~std::uint32_t(0); }
    // Event properties read and written by scripts; false when no translator is installed.
    virtual bool TranslateMethodGetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                                       Variant &value)
    {
        (void)machine; (void)instance; (void)prop; (void)value;
        return false;
    }
    virtual bool TranslateMethodSetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                                       const Variant &value)
    {
        (void)machine; (void)instance; (void)prop; (void)value;
        return false;
    }
    // The registry class a script class reference names; nullptr when it is none of ours.
    virtual TdiClass *ClassFromReference(std::int64_t reference) const { (void)reference; return nullptr; }
    // The owner of the record wrappers scripts hold (freed with the scripter); nullptr: none.
    virtual TdiRecordWrappers *RecordWrappers() { return nullptr; }
    // The scripter's script form class: its descendants keep the form's own "Create".
    virtual TClass ScriptFormClass() const { return nullptr; }
    // Makes an enumeration's element names global constants.
    virtual void AddEnumeration(const QMetaEnum &typeInfo) { (void)typeInfo; }
};
