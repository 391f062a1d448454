#pragma once
// The reflection service the engine's definitions from run-time type information read: a thin,
// allocation-light view over Qt's meta-object system.
//
// What moc describes by itself:
// - published properties: every Q_PROPERTY (visibility mvPublished);
// - methods: Q_INVOKABLE methods and slots with their access level (signals are not methods
//   scripts call); a parameter declared as a non-const reference ("int &") is a var parameter;
// - constructors: Q_INVOKABLE constructors, known to scripts as "Create";
// - enumerations and sets: Q_ENUM and Q_FLAG, passed by ordinal;
// - records: Q_GADGET types, their Q_PROPERTYs are the fields, their Q_INVOKABLEs the methods.
//
// What moc cannot say is written as class info on the class (see docs/engine-rtti.md):
//   Q_CLASSINFO("ClassMethods", "Twice,Max")            static Q_INVOKABLE methods
//   Q_CLASSINFO("IndexedProperty:Items", "GetItem,SetItem")  read and write method (either empty)
//   Q_CLASSINFO("DefaultProperty", "Items")             the default indexed property
//   Q_CLASSINFO("Fields", "FCount,FName")               MEMBER properties that are plain fields
//   Q_CLASSINFO("Scriptable", "true")                   may be exposed to scripts on demand
//
// Members declared by QObject itself (objectName, deleteLater, ...) are never listed. Names
// compare ignoring ASCII case.

#include "diClasses.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

enum TMemberVisibility : std::uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };
// One bit per TMemberVisibility.
using TMemberVisibilitySet = std::uint8_t;
constexpr TMemberVisibilitySet VisibilityBit(TMemberVisibility v) { return TMemberVisibilitySet(1u << v); }
constexpr TMemberVisibilitySet kDefaultVisibilityFilter = VisibilityBit(mvPublic) | VisibilityBit(mvPublished); // 12
constexpr bool InVisibility(TMemberVisibilitySet set, TMemberVisibility v) { return (set & VisibilityBit(v)) != 0; }

// --- Types -----------------------------------------------------------------------------------

// The script kind of a run-time type: records are tkClass (they travel as wrapper objects);
// class references, pointers and unknown types are tkNone.
TdiTypeKind ScrTypeKind(QMetaType type);
// The kind before records fold into classes (tkRecord for a gadget).
TdiTypeKind RttiTypeKind(QMetaType type);
bool IsRecordType(QMetaType type);
bool IsBooleanType(QMetaType type);
bool IsSetType(QMetaType type);
// The element type of a list type (QList<T>, QStringList, QVariantList); invalid otherwise.
QMetaType DynArrayElementType(QMetaType type);
// The name of a run-time type and of a published property, as text (empty for none).
QString TypeInfoName(QMetaType type);
QString PropInfoName(const QMetaProperty &property);
// The record name of a type (its gadget class name), empty for anything else.
QString RecordTypeName(QMetaType type);
// The enumeration behind an enumeration or set type; invalid when it cannot be found.
QMetaEnum EnumOfType(QMetaType type);

// Event method types: TMethod-shaped {code, data} values published as properties.
void RegisterMethodType(QMetaType type);
bool IsMethodType(QMetaType type);

// --- Members ---------------------------------------------------------------------------------

struct TRttiParameter {
    QByteArray Name;
    QByteArray TypeName; // as declared, without reference and const
    QMetaType Type;      // invalid when the type is not known to the meta-type system
    bool IsVar = false;
};

struct TRttiMethod {
    QString Name;
    QMetaMethod Method;       // invalid for a constructor
    int ConstructorIndex = -1; // position among the class's constructors
    const QMetaObject *Owner = nullptr;
    TMemberVisibility Visibility = mvPublic;
    bool IsConstructor = false;
    bool IsClassMethod = false;
    QMetaType ReturnType;
    std::vector<TRttiParameter> Params;

    int ParamCount() const { return int(Params.size()); }
};

struct TRttiIndexedProperty {
    QString Name;
    TRttiMethod Read;  // Read.Name empty: none
    TRttiMethod Write; // Write.Name empty: none
    bool IsDefault = false;
    bool HasRead() const { return !Read.Name.isEmpty(); }
    bool HasWrite() const { return !Write.Name.isEmpty(); }
    QMetaType PropType() const;
};

// The class's published properties (own and inherited, fields excluded), in declaration order.
std::vector<QMetaProperty> RttiPublishedProperties(const QMetaObject *mo);
// Only those the class declares itself.
std::vector<QMetaProperty> RttiDeclaredProperties(const QMetaObject *mo);
std::vector<QMetaProperty> RttiDeclaredFields(const QMetaObject *mo);
// A published property or field by name (own or inherited); invalid when none.
QMetaProperty RttiFindProperty(const QMetaObject *mo, QStringView name);
QMetaProperty RttiFindField(const QMetaObject *mo, QStringView name);
bool RttiIsField(const QMetaObject *mo, const QMetaProperty &p);

// The methods and constructors the class declares itself, in declaration order.
std::vector<TRttiMethod> RttiDeclaredMethods(const QMetaObject *mo);
// Every method of that name, own ones first, then inherited ones; constructors for "Create".
std::vector<TRttiMethod> RttiMethodsByName(const QMetaObject *mo, QStringView name);

std::vector<TRttiIndexedProperty> RttiDeclaredIndexedProperties(const QMetaObject *mo);
bool RttiFindIndexedProperty(const QMetaObject *mo, QStringView name, TRttiIndexedProperty &out);

// Raises a definition error when the class's own class info names a method, indexed property
// or property the class does not have: such a mistake would otherwise make a member read-only,
// write-only or an instance method without a word.
void RttiCheckClassInfo(const QMetaObject *mo);

// The class info value of key on the class or its ancestors; empty when absent.
QByteArray RttiClassInfo(const QMetaObject *mo, const char *key);

// --- Invocation ------------------------------------------------------------------------------

// Calls a method. args hold one value of each parameter's type; a var parameter's value is
// changed in place. instance is the object (or the gadget's data for a record method); class
// methods ignore it; a constructor answers the new object. Raises EdiDirovaerFatal when the
// call cannot be made.
QVariant RttiInvoke(const TRttiMethod &method, void *instance, std::vector<QVariant> &args);
// A default value of the type (a zero record, an empty text, ...).
QVariant RttiDefaultValue(QMetaType type);
