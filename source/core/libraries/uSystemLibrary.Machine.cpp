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
#include "diScripter.h"

#include "System.Classes.h"
#include "System.ObjectOwnership.h"

namespace SystemLibrary {

namespace {

TdiCustomScripter *ScripterOf(M &m)
{
    auto *script = dynamic_cast<TdiDirova *>(m.Script());
    return script ? script->Scripter() : nullptr;
}

bool IsDefaultInstance(const TdiObjects *instances, const TObject *object)
{
    if (!instances)
        return false;
    for (const auto &entry : *instances) {
        if (entry->Instance == object)
            return true;
    }
    return false;
}

// True when one of the class's properties is a fixed host object registered as this object.
bool IsRegisteredObject(const TdiClass *c, const TObject *object)
{
    if (!c)
        return false;
    const Variant handle = ObjectToVariant(object);
    for (const auto &p : c->Properties()) {
        if (p->Value().VType() == handle.VType() && p->Value().RawInt64() == handle.RawInt64())
            return true;
    }
    return false;
}

// Who made an object decides who frees it. Not the script's: the engine's own objects, objects
// their maker holds (a global, a member or a part another object hands out), default instances,
// fixed objects registered by the host, and components or children that an owner made and
// frees. The script's: what a factory made at its request (its form lets go of it), and any
// other object it made.
bool ScriptMayFree(M &m, TObject *object)
{
    if (dynamic_cast<TdiDirovaerLibrary *>(object) || dynamic_cast<TdiInternalObject *>(object) ||
        dynamic_cast<TdiCustomScripter *>(object) || dynamic_cast<TdiDirova *>(object))
        return false;
    if (TLiveObjects::IsHeld(object))
        return false;
    if (IsScriptsObject(object))
        return true;
    if (auto *component = dynamic_cast<TComponent *>(object); component && component->Owner())
        return false;
    if (auto *q = dynamic_cast<QObject *>(object); q && q->parent())
        return false;
    // A script form or script-based object is its own unit's default instance, and the
    // script's to free.
    if (TdiDirova *runScript = RunScriptOf(object); runScript && InstanceOfRunScript(runScript) == object)
        return true;
    if (TdiCustomScripter *scripter = ScripterOf(m)) {
        if (IsDefaultInstance(scripter->DefaultInstances(), object) ||
            IsRegisteredObject(scripter->InternalClass(), object))
            return false;
        for (int i = 0; i < scripter->Scripts().Count(); ++i) {
            TdiDirova *script = scripter->Scripts().Items(i);
            if (IsDefaultInstance(&script->DefInstances(), object) || IsRegisteredObject(script->InternalClass(), object))
                return false;
        }
    }
    return true;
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
    // Only a constructor the class offers to scripts may build it: an object is never handed
    // out half made.
    QObject *made = host ? host->newInstance() : nullptr;
    if (!made)
        RaiseRuntimeError(QStringLiteral("Class %1 has no constructor that scripts can call").arg(name));
    auto *object = dynamic_cast<TObject *>(made);
    if (!object) {
        delete made;
        RaiseRuntimeError(QStringLiteral("Class %1 has no constructor that scripts can call").arg(name));
    }
    m.ReturnOutputArg(ObjectToVariant(object));
}

void ObjectFree(M &m)
{
    TObject *object = m.CurrentObject();
    if (!object || !TLiveObjects::Contains(object))
        RaiseRuntimeError(QStringLiteral("Free: the value is not a live object"));
    if (!ScriptMayFree(m, object))
        RaiseRuntimeError(QStringLiteral("Free: %1 is not owned by the script").arg(HostClassNameOf(object)));
    // The running call must not keep the object as its instance once it is gone.
    m.SetCurrentObject(nullptr);
    if (auto *file = dynamic_cast<TFileClass *>(object)) {
        const int closed = file->Close();
        TObject::Free(file); // released even when closing failed
        TFileClass::Check(closed);
        return;
    }
    TObject::Free(object);
}

} // namespace SystemLibrary
