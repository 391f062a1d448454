// Registered values: constants, enumeration elements, host variables and fixed host objects,
// as properties of a class whose handlers are bound to the property itself.

#include "diClasses.h"

#include "diConvert.h"
#include "diErrors.h"
#include "diVirtualMachine.h"

#include "System.Object.h"

#include <QMetaEnum>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Handlers of registered values. Each is bound to its TdiProperty and keeps what it needs in
// the property's Value: the constant, the host variable's address, or the object.

namespace {

// The cast is unchecked, so data must be the TdiProperty itself. The registration methods below
// keep this rule by putting p beside the handler in each TGenericProc they bind.
TdiProperty *PropertyOf(void *data)
{
    return static_cast<TdiProperty *>(data);
}

void ConstantGetter(void *data, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(PropertyOf(data)->Value());
}

void ObjectGetter(void *data, TdiVirtualMachine *machine)
{
    // Through the live-object table: an object that died reads as nil.
    const Variant &value = PropertyOf(data)->Value();
    // A varInt64 value is taken as a handle and looked up; any other type goes through
    // VariantToObject. Either way the result may be null, which the next line turns into handle 0.
    TObject *object = value.VType() == varInt64 ? TLiveObjects::Find(value.RawInt64()) : VariantToObject(value);
    machine->ReturnOutputInt64(object ? object->Handle() : 0);
}

// Where ObjectGetter reads its object: the execution loop reads it there itself.
const Variant *HeldObjectValue(void *data)
{
    return &PropertyOf(data)->Value();
}

// How each host variable type is read into a script value and written from one. Write
// converts first and stores afterwards, so a value that does not convert leaves the variable
// as it was. Conversions are the general ones, not the engine's lenient rules.
template <typename T>
struct VariableAccess;

template <>
struct VariableAccess<Variant> {
    static Variant Read(const Variant &v) { return v; }
    // The one host type stored without conversion: the variable takes the type of the dereferenced
    // argument, so its type can change from one write to the next.
    static void Write(Variant &v, const Variant &arg) { v = arg.Deref(); }
};

template <>
struct VariableAccess<long double> {
    static Variant Read(const long double &v) { return Variant(double(v)); }
    static void Write(long double &v, const Variant &arg) { v = VarToDouble(arg); }
};

template <>
struct VariableAccess<double> {
    static Variant Read(const double &v) { return Variant(v); }
    static void Write(double &v, const Variant &arg) { v = VarToDouble(arg); }
};

template <>
struct VariableAccess<float> {
    static Variant Read(const float &v) { return Variant(double(v)); }
    // Converts in double and narrows last. A script that writes 0.1 reads back about 0.100000001,
    // the nearest float widened to double again.
    static void Write(float &v, const Variant &arg) { v = float(VarToDouble(arg)); }
};

template <>
struct VariableAccess<QString> {
    static Variant Read(const QString &v) { return Variant(v); }
    static void Write(QString &v, const Variant &arg) { v = VarToStr(arg); }
};

// Short strings: at most 255 one-byte characters.
template <>
struct VariableAccess<QByteArray> {
    static constexpr qsizetype MaxLength = 255;
    static Variant Read(const QByteArray &v) { return Variant::AnsiString(QString::fromLatin1(v)); }
    static void Write(QByteArray &v, const Variant &arg)
    {
        const QString text = VarToStr(arg);
        // Longer text is cut without an error: of 300 characters the first 255 are kept.
        const qsizetype n = std::min(text.size(), MaxLength);
        QByteArray bytes(n, Qt::Uninitialized);
        // Keeps the low byte of each UTF-16 unit. Codes up to U+00FF come back unchanged through
        // fromLatin1 in Read, while U+0141 is stored as 0x41 and reads as the letter A.
        for (qsizetype i = 0; i < n; ++i)
            bytes[i] = char(text.at(i).unicode() & 0xFF);
        v = bytes;
    }
};

template <>
struct VariableAccess<std::u16string> {
    static Variant Read(const std::u16string &v) { return Variant::OleStr(QString::fromStdU16String(v)); }
    static void Write(std::u16string &v, const Variant &arg) { v = VarToStr(arg).toStdU16String(); }
};

template <>
struct VariableAccess<std::int32_t> {
    static Variant Read(const std::int32_t &v) { return Variant(int(v)); }
    static void Write(std::int32_t &v, const Variant &arg) { v = VarToInt32(arg); }
};

template <>
struct VariableAccess<bool> {
    static Variant Read(const bool &v) { return Variant(v); }
    static void Write(bool &v, const Variant &arg) { v = VarToBool(arg); }
};

template <typename T>
T &VariableOf(void *data)
{
    // The property's Value holds the address DefineVariable stored, not a copy of the variable. T
    // must be the type the variable was registered with, and the variable must stay where it is as
    // long as a handler can run.
    return *static_cast<T *>(VariantToPointer(PropertyOf(data)->Value()));
}

template <typename T>
void VariableGetter(void *data, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(VariableAccess<T>::Read(VariableOf<T>(data)));
}

template <typename T>
void VariableSetter(void *data, TdiVirtualMachine *machine)
{
    VariableAccess<T>::Write(VariableOf<T>(data), machine->GetInputArg(0));
}

} // namespace

TdiProperty *TdiClass::AddConstant(const QString &name, const Variant &value)
{
    // Registered first without handlers, because the handler needs the property's own address as
    // its data, known only once SetProp has returned. DefineVariable and AddObject work in the
    // same two steps.
    TdiProperty *p = SetProp(name, tkVariant, TGenericProc(), TGenericProc(), nullptr, false, 0);
    p->SetHandlers(TGenericProc{&ConstantGetter, p}, TGenericProc(), value);
    return p;
}

void TdiClass::AddEnumeration(const QMetaEnum &typeInfo)
{
    if (!typeInfo.isValid())
        RaiseInternalError(QStringLiteral("Invalid type information on call to AddEnumeration"));
    for (int i = 0; i < typeInfo.keyCount(); ++i) {
        const QString element = QString::fromLatin1(typeInfo.key(i));
        // The comparison ignores case, so an element spelled TRUE or false gets no constant
        // either.
        if (SameText(element, QStringLiteral("False")) || SameText(element, QStringLiteral("True")))
            continue;
        // Uses the declared value, not the position i: elements declared as 1, 2 and 4 become the
        // constants 1, 2 and 4, where i would give 0, 1 and 2.
        AddConstant(element, Variant(int(typeInfo.value(i))));
    }
}

template <typename T>
static TdiProperty *DefineVariable(TdiClass &c, const QString &name, T &var)
{
    // An Exception raised while the property is set up leaves as one definition error with a fixed
    // text; its own message is not passed on.
    try {
        TdiProperty *p = c.SetProp(name, tkVariant, TGenericProc(), TGenericProc(), nullptr, false, 0);
        p->SetHandlers(TGenericProc{&VariableGetter<T>, p}, TGenericProc{&VariableSetter<T>, p},
                       PointerToVariant(&var));
        return p;
    } catch (const Exception &) {
        RaiseDefinitionError(QStringLiteral("Variable is unassigned or not a variant"));
    }
}

// The overload chosen for var fixes T, and T selects the VariableAccess specialization used in
// both directions. A further host type needs a specialization above and an overload here.
TdiProperty *TdiClass::AddVariable(const QString &name, Variant &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, long double &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, double &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, float &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, QString &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, QByteArray &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, std::u16string &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, std::int32_t &var) { return DefineVariable(*this, name, var); }
TdiProperty *TdiClass::AddVariable(const QString &name, bool &var) { return DefineVariable(*this, name, var); }

TdiProperty *TdiClass::AddObject(const QString &name, TObject *object)
{
    // Tested before SetProp, so a null object leaves no property without handlers behind.
    if (!object)
        RaiseDefinitionError(QStringLiteral("Object '%1' is not assigned").arg(name));
    TdiProperty *p = SetProp(name, tkClass, TGenericProc(), TGenericProc(), HostClassOf(object), false, 0);
    p->SetHandlers(TGenericProc{&ObjectGetter, p}, TGenericProc(), ObjectToVariant(object));
    // Hands over the getter together with its reader, so that the execution loop can tell which
    // properties it may read directly.
    TdiVirtualMachine::SetHeldObjectHandler(&ObjectGetter, &HeldObjectValue);
    return p;
}
