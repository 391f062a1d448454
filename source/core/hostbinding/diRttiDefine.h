#pragma once
// Definitions from run-time type information: host classes and records become visible to
// scripts without hand-written handlers.
//
// - The plain definition (TdiClasses::AddClass) gives a class its published properties, each
//   served by PublishedGetProc/PublishedSetProc with the property as handler data.
// - The extended definition (DefineClass with TDefineClassOptions, DefineRecordByRTTI)
//   registers methods, constructors, properties, indexed properties and fields filtered by
//   visibility. Every member is served by one generic handler whose data is the scripter (its
//   TdiRegistryHost); the handler finds the member again by name at each call, converts the
//   script arguments, invokes through the meta-object system and converts the result back.
// - Records travel through scripts as TGenericRecordWrapper objects owned by the scripter's
//   TdiRecordWrappers: "Create" makes one, "Free" frees it once, the rest go with the scripter.

#include "diClasses.h"
#include "diRtti.h"

#include <System.Object.h>

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

class TdiVirtualMachine;

enum TRedefineOption : std::uint8_t { roNone, roInclude, roOverwrite };

struct TDefineClassOptions {
    bool Recursive = false;
    TMemberVisibilitySet VisibilityFilter = kDefaultVisibilityFilter;
    TRedefineOption Redefine = roNone;
    std::vector<QMetaProperty> Properties; // taken instead of the declared ones with CustomProperties
    std::vector<QMetaProperty> Fields;     // taken instead of the declared ones with CustomFields
    bool CustomProperties = false;
    bool CustomFields = false;
};

// --- Records -------------------------------------------------------------------------------------

class TdiRecordWrapper : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TdiRecordWrapper"); }
};

// A copy of a record value. It answers the record type's name as its class name, so member
// calls on it bind to the record's registry class.
class TGenericRecordWrapper : public TdiRecordWrapper {
public:
    // A copy of value, which must hold a record (Q_GADGET) value.
    explicit TGenericRecordWrapper(const QVariant &value);

    QString ClassName() const override;
    QMetaType RecordType() const { return FRecordValue.metaType(); }
    const QMetaObject *RecordMeta() const { return FRecordValue.metaType().metaObject(); }
    void *Rec() { return FRecordValue.data(); }
    const QVariant &Value() const { return FRecordValue; }

private:
    QVariant FRecordValue;
};

// The record wrappers of one scripter. A wrapper is freed exactly once: by a script's "Free",
// or with this list.
class TdiRecordWrappers {
public:
    TdiRecordWrappers() = default;
    ~TdiRecordWrappers();
    TdiRecordWrappers(const TdiRecordWrappers &) = delete;
    TdiRecordWrappers &operator=(const TdiRecordWrappers &) = delete;

    TGenericRecordWrapper *Add(const QVariant &value);
    // Frees object when it is one of this list's wrappers; false otherwise.
    bool Free(TObject *object);
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TGenericRecordWrapper>> m_items;
};

// A new object of class mo made by the constructor (Q_INVOKABLE) the call's arguments fit: the
// one taking as many, and among those the one whose parameter kinds they match best. nullptr
// when the class has no such constructor at all; a run-time error naming className when none
// takes the arguments given.
TObject *RttiConstruct(TdiRegistryHost *host, TdiVirtualMachine *m, const QMetaObject *mo, const QString &className);

// --- Values --------------------------------------------------------------------------------------

// A script value as a host value of exactly type target. Raises EConvertError ("Invalid class
// typecast") for a value that cannot be cast.
QVariant ScrPrepareValue(TdiRegistryHost *host, QMetaType target, const Variant &value);
// An integer as a host integer type of at most 32 bits (target), which must hold it: a value
// outside the type's range raises the overflow error naming from, the script value's kind,
// rather than keeping the low bits.
QVariant ScrOrdinalValue(std::int64_t value, TVarType from, QMetaType target);
// A host value as a script value: records come back boxed in new wrappers, objects as
// references, lists as arrays; class references, pointers and events as Null.
Variant ScrValueOf(TdiRegistryHost *host, const QVariant &value);
// The types most members take and answer, passed without a QVariant on the hot paths of the
// generic handlers. The conversions are those of ScrPrepareValue and ScrValueOf.
enum TdiPlainType : std::uint8_t { ptOther, ptVoid, ptInt, ptInt64, ptDouble, ptBool, ptString };
TdiPlainType ScrPlainType(QMetaType type);
// Storage for one plain value. A text is made only where one is wanted, so a call's row of
// these costs nothing to set up and take down for the other types.
class TdiPlainValue {
public:
    TdiPlainValue() = default;
    TdiPlainValue(const TdiPlainValue &) = delete;
    TdiPlainValue &operator=(const TdiPlainValue &) = delete;
    ~TdiPlainValue()
    {
        if (m_type == ptString)
            std::launder(reinterpret_cast<QString *>(m_bytes))->~QString();
    }
    // Holds a value of that type from here on (zero, false or an empty text) and answers where
    // it lies: what a meta-call reads or writes.
    void *Prepare(TdiPlainType type)
    {
        if (type == ptString) {
            if (m_type != ptString)
                new (m_bytes) QString();
        } else {
            if (m_type == ptString)
                std::launder(reinterpret_cast<QString *>(m_bytes))->~QString();
            std::memset(m_bytes, 0, sizeof(qint64));
        }
        m_type = type;
        return m_bytes;
    }
    void *Data() { return m_bytes; }

private:
    alignas(QString) alignas(qint64) alignas(double) unsigned char m_bytes[sizeof(QString)];
    TdiPlainType m_type = ptVoid;
};
// value as ScrPrepareValue makes it for a parameter of that plain type (not ptOther / ptVoid).
void ScrPreparePlain(TdiPlainType type, const Variant &value, TdiPlainValue &into);
// The value at data (of that plain type) as ScrValueOf gives it.
Variant ScrPlainValueOf(TdiPlainType type, const void *data);
// The member class of a type: its class for an object type, else none (records are named by
// their record type name instead).
TClass RttiTypeClass(QMetaType type);
// The plain conversion between the script value and Qt's variant (no target type).
QVariant VariantToQVariant(const Variant &value);

// --- Definitions ---------------------------------------------------------------------------------

// A published property with the published getter and setter.
TdiProperty *AddByRTTI(TdiProperties &properties, const QMetaProperty &info);
// The plain definition's published properties: those whose kind passes the scripter's
// TypeInfoFilter, in name order; static arrays are left out.
void AddPublishedProperties(TdiClass *entry);

TdiClass *DefineClass(TdiClasses &classes, TClass hostClass, const TDefineClassOptions &options,
                      const QString &className = QString());
TdiClass *DefineClassByRTTI(TdiClasses &classes, TClass hostClass, const QString &className = QString(),
                            TMemberVisibilitySet visibilityFilter = kDefaultVisibilityFilter,
                            bool recursive = false, TRedefineOption redefine = roNone);
// Classes met on demand: only a class registered with the component class registry or opted in
// with Q_CLASSINFO("Scriptable", "true") is defined; others answer nullptr.
bool IsExposableOnDemand(TClass hostClass);
TdiClass *DefineClassOnDemand(TdiClasses &classes, TClass hostClass, const QString &className = QString());
void DefineMemberType(TdiClasses &classes, QMetaType type, const TDefineClassOptions &options);

TdiClass *DefineRecord(TdiClasses &classes, QMetaType recordType, const QString &recordName = QString());
TdiClass *DefineRecordByRTTI(TdiClasses &classes, QMetaType recordType);

// --- Handlers ------------------------------------------------------------------------------------

// The native handlers the definitions install (TMachineProc shape: data, machine).
struct TdiRttiHandlers {
    static void PublishedGetProc(void *property, TdiVirtualMachine *machine);
    static void PublishedSetProc(void *property, TdiVirtualMachine *machine);
    static void GenericMethodProc(void *host, TdiVirtualMachine *machine);
    static void GenericPropertyGetProc(void *host, TdiVirtualMachine *machine);
    static void GenericPropertySetProc(void *host, TdiVirtualMachine *machine);
    // What the setter raises when the property's meta-call refuses a write.
    [[noreturn]] static void PropertyWriteRefused(TdiVirtualMachine *machine);
    static void GenericIndexedGetProc(void *host, TdiVirtualMachine *machine);
    static void GenericIndexedSetProc(void *host, TdiVirtualMachine *machine);
    static void GenericFieldGetProc(void *host, TdiVirtualMachine *machine);
    static void GenericFieldSetProc(void *host, TdiVirtualMachine *machine);
    static void RecordFieldGetProc(void *host, TdiVirtualMachine *machine);
    static void RecordFieldSetProc(void *host, TdiVirtualMachine *machine);
    static void RecordMethodProc(void *host, TdiVirtualMachine *machine);
    static void RecordCreateProc(void *host, TdiVirtualMachine *machine);
    static void RecordFreeProc(void *host, TdiVirtualMachine *machine);
};
