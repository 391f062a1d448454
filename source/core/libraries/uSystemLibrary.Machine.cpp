// The standard function library's routines that talk to the machine and the scripter: dialogs,
// script errors, the last exception, and the Create/Free pair of every object.

#include "uSystemLibrary.h"
#include "uSystemLibrary.Routines.h"

#include "diConvert.h"
#include "diDirova.h"
#include "diDirova.ScriptBased.h"
#include "diErrors.h"
#include "diLibrary.h"
#include "diNativeCall.h"
#include "diRttiDefine.h"
#include "diScripter.h"

#include "System.Classes.h"
#include "System.EventRaising.h"
#include "System.ObjectOwnership.h"

#include <QMetaMethod>

namespace SystemLibrary {

namespace {

TdiCustomScripter *ScripterOf(M &m)
{
    auto *script = dynamic_cast<TdiDirova *>(m.Script());
    return script ? script->Scripter() : nullptr;
}

// The class name an object answers: its own class's, as scripts know it.
QString ObjectClassNameOf(const TObject *object)
{
    return object ? object->ClassName() : QString();
}

// The object a member of TObject is called on; nullptr when it is called on a class.
TObject *InstanceOf(M &m)
{
    return m.CurrentClass() == 0 ? m.CurrentObject() : nullptr;
}

// The registry class a member of TObject is called for: the class named (TButton.ClassName)
// or the object's.
TdiClass *CalledClass(M &m)
{
    TdiCustomScripter *scripter = ScripterOf(m);
    if (!scripter)
        return nullptr;
    if (m.CurrentClass() != 0)
        return scripter->ClassFromReference(m.CurrentClass());
    return m.CurrentObject() ? scripter->ClassOfObject(m.CurrentObject()) : nullptr;
}

// What a script passes for a class: a class reference (TButton in any dialect), a class name
// as text, or an object (its class). nullptr for anything else, nil included.
TdiClass *ClassArgument(M &m, int index, TObject *&object, QString &name)
{
    object = nullptr;
    TdiCustomScripter *scripter = ScripterOf(m);
    const Variant arg = m.GetInputArg(index);
    if (arg.IsText()) {
        name = VarToStr(arg);
        return scripter ? scripter->ClassByName(name) : nullptr;
    }
    const TVarType kind = arg.Deref().VType();
    if (kind != varInt64 && kind != varInteger && kind != varUInt64)
        return nullptr;
    const std::int64_t value = VarToInt64(arg);
    if (scripter && value != 0) {
        if (TdiClass *c = scripter->ClassFromReference(value))
            return c;
    }
    object = TLiveObjects::Find(value);
    return object && scripter ? scripter->ClassOfObject(object) : nullptr;
}

// True when the class c (with host class host) is target or descends from it: by the host
// classes, by the script classes' ancestry, or, for a name that is no registered class, by the
// names of the host class chain.
bool ClassInherits(TdiClass *c, TClass host, TdiClass *target, const QString &targetName)
{
    if (target) {
        if (target->ClassRef && host && HostClassInherits(host, target->ClassRef))
            return true;
        for (TdiClass *a = c; a; a = a->Ancestor) {
            if (a == target || SameText(a->Name(), target->Name()))
                return true;
        }
        return false;
    }
    if (targetName.isEmpty())
        return false;
    if (SameText(targetName, QStringLiteral("TObject")))
        return true;
    for (TClass h = host; h; h = h->superClass()) {
        if (SameText(HostClassName(h), targetName))
            return true;
    }
    for (TdiClass *a = c; a; a = a->Ancestor) {
        if (SameText(a->Name(), targetName))
            return true;
    }
    return false;
}

TComponent *ComponentOf(M &m, const char *member)
{
    auto *component = dynamic_cast<TComponent *>(m.CurrentObject());
    if (!component || !TLiveObjects::Contains(component))
        RaiseRuntimeError(QStringLiteral("%1: the value is not a live component").arg(QLatin1String(member)));
    return component;
}

TComponent *ComponentArgument(M &m, const char *member)
{
    auto *component = dynamic_cast<TComponent *>(m.GetInputArgAsObject(0));
    if (!component)
        RaiseRuntimeError(QStringLiteral("%1: the argument is not a live component").arg(QLatin1String(member)));
    return component;
}

// "TLabel 'Label1'", or the class name alone for an unnamed component.
QString Described(const TComponent *component)
{
    const QString name = component->GetName();
    return name.isEmpty() ? ObjectClassNameOf(component)
                          : QStringLiteral("%1 '%2'").arg(ObjectClassNameOf(component), name);
}

} // namespace

void ShowMessage(M &m) { m.ShowMessageHook(m.GetInputArgAsString(0)); }

void InputQuery(M &m)
{
    QString value = m.GetInputArgAsString(2);
    const bool accepted = m.InputQueryHook(m.GetInputArgAsString(0), m.GetInputArgAsString(1), value);
    m.SetInputArg(2, value);
    m.ReturnOutputArg(accepted);
}

void Raise(M &m) { RaiseRuntimeError(m.GetInputArgAsString(0)); }
void CreateOleObject(M &) {}
void GetActiveOleObject(M &) {}

// The machine is not a host object: its number never turns back into an object.
void Machine(M &m) { m.ReturnOutputArg(PointerToVariant(&m)); }
void Scripter(M &m) { m.ReturnOutputArg(ObjectToVariant(ScripterOf(m))); }

// Runs the text inside the calling routine, which it may read and change.
void Interpret(M &m) { m.InProcessExecute(m.GetInputArgAsString(0)); }

void LastExceptionMessage(M &m) { m.ReturnOutputArg(m.LastExceptionMessage()); }
void LastExceptionHelpContext(M &m) { m.ReturnOutputArg(m.LastExceptionHelpContext()); }
void LastExceptionClassName(M &m) { m.ReturnOutputArg(m.LastExceptionClassName()); }
void LastExceptionLine(M &m) { m.ReturnOutputArg(m.LastExceptionLine()); }
void LastExceptionCol(M &m) { m.ReturnOutputArg(m.LastExceptionCol()); }

void ObjectCreate(M &m)
{
    TdiClass *c = GetCurrentClass(m);
    const QString name = c ? c->Name() : QStringLiteral("TObject");
    TClass host = c ? c->ClassRef : nullptr;
    // Only a constructor the class offers to scripts may build it, the one the arguments fit
    // (an object is never handed out half made).
    TObject *object = host ? RttiConstruct(ScripterOf(m), &m, host, name) : nullptr;
    if (!object)
        RaiseRuntimeError(QStringLiteral("Class %1 has no constructor that scripts can call").arg(name));
    GiveObjectToScript(object); // the script made it: the script may free it
    m.ReturnOutputArg(ObjectToVariant(object));
}

void ObjectFree(M &m)
{
    TObject *object = m.CurrentObject();
    // Freeing nil does nothing (what a lookup did not find, a variable set to nil before its
    // try); a number that names no object, one already freed, stays an error.
    if (!object && m.CurrentObjectIsNil())
        return;
    if (!object || !TLiveObjects::Contains(object))
        RaiseRuntimeError(QStringLiteral("Free: the value is not a live object"));
    if (!ScriptMayFree(object))
        RaiseRuntimeError(QStringLiteral("Free: %1 is not owned by the script").arg(ObjectClassNameOf(object)));
    // The running call must not keep the object as its instance once it is gone.
    m.SetCurrentObject(nullptr);
    if (DeferFreeWhileRaising(object))
        return; // gone for the script now; freed once the event it raises is over
    if (auto *file = dynamic_cast<TFileClass *>(object)) {
        const int closed = file->Close();
        TObject::Free(file); // released even when closing failed
        TFileClass::Check(closed);
        return;
    }
    TObject::Free(object);
}

// --- The members of TObject ------------------------------------------------------------------

void ObjectClassName(M &m)
{
    if (TObject *object = InstanceOf(m)) {
        m.ReturnOutputArg(ObjectClassNameOf(object));
        return;
    }
    TdiClass *c = CalledClass(m);
    m.ReturnOutputArg(c ? c->Name() : QStringLiteral("TObject"));
}

void ObjectClassNameIs(M &m)
{
    QString name;
    if (TObject *object = InstanceOf(m)) {
        name = ObjectClassNameOf(object);
    } else {
        TdiClass *c = CalledClass(m);
        name = c ? c->Name() : QStringLiteral("TObject");
    }
    m.ReturnOutputArg(SameText(name, m.GetInputArgAsString(0)));
}

void ObjectInheritsFrom(M &m)
{
    TObject *argObject = nullptr;
    QString targetName;
    TdiClass *target = ClassArgument(m, 0, argObject, targetName);
    TObject *object = InstanceOf(m);
    TdiClass *c = CalledClass(m);
    TClass host = object ? HostClassOf(object) : (c ? c->ClassRef : nullptr);
    m.ReturnOutputArg(ClassInherits(c, host, target, targetName));
}

// The class reference of the class's ancestor; nil for TObject.
void ObjectClassParent(M &m)
{
    TdiClass *c = CalledClass(m);
    TdiClass *parent = c ? c->Ancestor : nullptr;
    m.ReturnOutputArg(Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(parent))));
}

// The class's own Equals when it has one (two string lists with the same items are equal);
// otherwise an object equals only itself.
void ObjectEquals(M &m)
{
    TObject *object = m.CurrentObject();
    TObject *other = m.GetInputArgAsObject(0);
    if (auto *q = dynamic_cast<QObject *>(object)) {
        const QMetaObject *meta = q->metaObject();
        for (int i = meta->methodCount() - 1; i >= QObject::staticMetaObject.methodCount(); --i) {
            const QMetaMethod own = meta->method(i);
            if (own.name() != "Equals" || own.parameterCount() != 1 || own.access() != QMetaMethod::Public ||
                own.returnMetaType() != QMetaType::fromType<bool>())
                continue;
            const QMetaObject *wanted = own.parameterMetaType(0).metaObject();
            if (!wanted)
                continue;
            QObject *argument = dynamic_cast<QObject *>(other);
            if (!argument || !argument->metaObject()->inherits(wanted)) {
                m.ReturnOutputArg(false);
                return;
            }
            bool equal = false;
            void *argv[] = {&equal, &argument};
            QMetaObject::metacall(q, QMetaObject::InvokeMetaMethod, own.methodIndex(), argv);
            m.ReturnOutputArg(equal);
            return;
        }
    }
    m.ReturnOutputArg(object != nullptr && other == object);
}

// The class's own ToString when it has one (a JSON value's text, a value box's value): a class
// registered to include its members keeps the name it inherits from here, so this answers for it.
void ObjectToString(M &m)
{
    if (auto *q = dynamic_cast<QObject *>(InstanceOf(m))) {
        const int index = q->metaObject()->indexOfMethod("ToString()");
        if (index >= 0) {
            const QMetaMethod own = q->metaObject()->method(index);
            if (own.returnMetaType() == QMetaType::fromType<QString>() && own.access() == QMetaMethod::Public) {
                QString text;
                own.invoke(q, Qt::DirectConnection, Q_RETURN_ARG(QString, text));
                m.ReturnOutputArg(text);
                return;
            }
        }
    }
    ObjectClassName(m);
}

// --- The members of TComponent ---------------------------------------------------------------

void ComponentFindComponent(M &m)
{
    TComponent *component = ComponentOf(m, "FindComponent");
    m.ReturnOutputArg(ObjectToVariant(component->FindComponent(m.GetInputArgAsString(0))));
}

void ComponentComponents(M &m)
{
    TComponent *component = ComponentOf(m, "Components");
    const std::int64_t index = VarToInt64(m.GetArrayIndex(0));
    if (index < 0 || index >= component->ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m.ReturnOutputArg(ObjectToVariant(component->Components(int(index))));
}

// Who owns a component decides who frees it: the script moves only what it may free.
void ComponentInsertComponent(M &m)
{
    TComponent *owner = ComponentOf(m, "InsertComponent");
    TComponent *component = ComponentArgument(m, "InsertComponent");
    if (component->Owner() == owner)
        return;
    for (TComponent *o = owner; o; o = o->Owner()) {
        if (o == component)
            RaiseRuntimeError(QStringLiteral("InsertComponent: %1 cannot own %2, which owns it")
                                  .arg(Described(owner), Described(component)));
    }
    if (!ScriptMayFree(component) || owner->IsDestroying())
        RaiseRuntimeError(QStringLiteral("InsertComponent: %1 is not owned by the script").arg(Described(component)));
    owner->InsertComponent(component);
}

void ComponentRemoveComponent(M &m)
{
    TComponent *owner = ComponentOf(m, "RemoveComponent");
    TComponent *component = ComponentArgument(m, "RemoveComponent");
    if (component->Owner() != owner)
        return;
    if (!ScriptMayFree(component))
        RaiseRuntimeError(QStringLiteral("RemoveComponent: %1 is not owned by the script").arg(Described(component)));
    owner->RemoveComponent(component);
}

// Frees every owned component, or none when one of them is not the script's to free.
void ComponentDestroyComponents(M &m)
{
    TComponent *owner = ComponentOf(m, "DestroyComponents");
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent *component = owner->Components(i);
        if (!ScriptMayFree(component))
            RaiseRuntimeError(
                QStringLiteral("DestroyComponents: %1 is not owned by the script").arg(Described(component)));
    }
    owner->DestroyComponents();
}

} // namespace SystemLibrary
