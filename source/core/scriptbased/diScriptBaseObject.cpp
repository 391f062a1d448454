// Script-based objects, the run scripts of script instances and the classes scripts make
// instances of.

#include "diScriptBaseObject.h"

#include "diConvert.h"
#include "diDirova.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The texts of the creation checks, for a form ("script form") or an object.
struct TCreationTexts {
    const char *noScripter;
    const char *noClass;
    const char *noBaseScript;
};

constexpr TCreationTexts kFormTexts = {
    "Cannot creat script form: Scripter property of machine is not specified.",
    "Cannot create script form: CurrentClass not specified.",
    "Cannot create script form: BaseScript not assigned.",
};

constexpr TCreationTexts kObjectTexts = {
    "Cannot creat script-based object: Scripter property of machine is not specified.",
    "Cannot create script-based object: CurrentClass not specified.",
    "Cannot create script-based object: BaseScript not assigned.",
};

// The unit of the class whose constructor machine runs.
TdiDirova *BaseScriptOf(TdiVirtualMachine *machine, const TCreationTexts &texts)
{
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    TdiCustomScripter *scripter = script ? script->Scripter() : nullptr;
    if (!scripter)
        machine->RuntimeError(QString::fromLatin1(texts.noScripter));
    TdiClass *current = machine->CurrentClass() ? scripter->ClassFromReference(machine->CurrentClass()) : nullptr;
    if (!current)
        machine->RuntimeError(QString::fromLatin1(texts.noClass));
    if (!current->FBaseScript)
        machine->RuntimeError(QString::fromLatin1(texts.noBaseScript));
    return current->FBaseScript;
}

// A new unit of the base script's scripter with the base script's source, which reaches
// instance without qualification. The code is loaded afterwards, once the unit's objects are
// in place, so the loaded code binds to them.
TdiDirova *NewRunScript(TdiDirova *base, TObject *instance)
{
    TdiDirova *script = base->Scripter()->Scripts().Add();
    AttachRunScript(script, instance);
    try {
        script->SetUnitName(base->UnitName());
        script->SetSourceCode(base->SourceCode());
        script->UsesObject(instance, QString(), base->ScriptInfo().ScriptClassName);
    } catch (...) {
        FreeRunScript(script);
        throw;
    }
    return script;
}

void LoadBaseCode(TdiDirova *script, TdiDirova *base, TdiDirovaBehavior behavior)
{
    // The copy supplies its form or object itself: its image defines nothing again.
    script->LoadImage(base->CodeStream(), false);
    script->ScriptInfo().Behavior = behavior;
    script->ScriptInfo().FormResource = base->ScriptInfo().FormResource;
    script->SetOriginalScript(base); // the base's line breaks hold in the copy too
}

void SelfObjectGetter(void *data, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(ObjectToVariant(static_cast<TScriptBaseObject *>(data)));
}

// Makes an instance of the scripter's script-based object class.
void ScriptObjectCreateProc(void *data, TdiVirtualMachine *machine)
{
    const TScriptBaseObjectClass *objectClass = static_cast<TdiCustomScripter *>(data)->ScriptBaseObjectClass();
    TObject *object = objectClass && objectClass->CreateFromScript ? objectClass->CreateFromScript(machine)
                                                                    : TScriptBaseObject::CreateFromScript(machine);
    machine->ReturnOutputArg(ObjectToVariant(object));
}

void FreeStoppedRunScript(TdiDirova *script)
{
    if (!script->MachineRunning()) {
        FreeRunScript(script);
        return;
    }
    const TObjectRef<TdiDirova> unit(script);
    QTimer::singleShot(50, QCoreApplication::instance(), [unit] {
        if (TdiDirova *later = unit.Get())
            FreeStoppedRunScript(later);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Run scripts

void FreeRunScript(TdiDirova *script)
{
    if (!script)
        return;
    script->OnDestroy = [](TdiDirova *gone) { DetachRunScript(gone); };
    if (script->MachineRunning() && QCoreApplication::instance()) {
        // Freed from one of its own routines: the unit goes once its machine has stopped,
        // looked at again after the current event and then every 50 ms.
        const TObjectRef<TdiDirova> unit(script);
        QTimer::singleShot(0, QCoreApplication::instance(), [unit] {
            if (TdiDirova *later = unit.Get())
                FreeStoppedRunScript(later);
        });
        return;
    }
    TdiDirovas *units = script->Collection();
    units->Delete(units->IndexOf(script));
}

TdiDirova *CreateScriptForm(TdiVirtualMachine *machine, TComponent *form)
{
    TdiDirova *base = BaseScriptOf(machine, kFormTexts);
    TdiDirova *script = NewRunScript(base, form);
    try {
        script->AddObject(QStringLiteral("Self"), form);
        LoadBaseCode(script, base, sbForm);
    } catch (...) {
        FreeRunScript(script);
        throw;
    }
    return script;
}

// ---------------------------------------------------------------------------------------------
// Script-based objects

TScriptBaseObject::~TScriptBaseObject()
{
    FDestroying = true;
    FreeRunScript(std::exchange(FRunScript, nullptr));
}

void TScriptBaseObject::BeforeDestruction()
{
    FDestroying = true;
    TPersistent::BeforeDestruction();
}

TScriptBaseObject *TScriptBaseObject::CreateFromScript(TdiVirtualMachine *machine)
{
    auto *object = new TScriptBaseObject;
    try {
        object->LoadRunScript(machine);
        object->FRunScript->VirtualMachine()->Execute();
    } catch (...) {
        TObject::Free(object);
        throw;
    }
    return object;
}

void TScriptBaseObject::LoadRunScript(TdiVirtualMachine *machine)
{
    TdiDirova *base = BaseScriptOf(machine, kObjectTexts);
    FRunScript = NewRunScript(base, this);
    // The unit goes with its scripter: then the object it runs goes too.
    FRunScript->OnDestroy = [this](TdiDirova *gone) {
        DetachRunScript(gone);
        FRunScript = nullptr;
        if (!FDestroying)
            TObject::Free(this);
    };
    if (TdiClass *own = FRunScript->InternalClass())
        own->DefineProp(QStringLiteral("Self"), tkVariant, TGenericProc{SelfObjectGetter, this}, TGenericProc{});
    LoadBaseCode(FRunScript, base, sbClass);
    if (!FRunScript->VirtualMachine())
        RaiseMachineClassMissing();
}

// ---------------------------------------------------------------------------------------------
// Classes

TdiClass *DefineScriptObjectClass(TdiCustomScripter *scripter, const QString &className, TdiDirova *baseScript)
{
    // The constructor goes on the common class first, so every script class inherits it.
    TdiClass *common = scripter->DefineClass(&TScriptBaseObject::staticMetaObject);
    common->DefineMethod(QStringLiteral("Create"), 0, tkClass, &TScriptBaseObject::staticMetaObject,
                             TGenericProc{ScriptObjectCreateProc, scripter}, true);
    const TScriptBaseObjectClass *objectClass = scripter->ScriptBaseObjectClass();
    TClass hostClass = objectClass && objectClass->MetaObject ? objectClass->MetaObject : &TScriptBaseObject::staticMetaObject;
    TdiClass *c = scripter->DefineClass(hostClass, className);
    c->FBaseScript = baseScript;
    return c;
}

void ScriptFormCreateProc(void *, TdiVirtualMachine *machine)
{
    TScriptFormFactory *factory = ScriptFormFactory();
    if (!factory)
        RaiseScriptFormClassMissing();
    auto *owner = dynamic_cast<TComponent *>(machine->GetInputArgAsObject(0));
    machine->ReturnOutputArg(ObjectToVariant(factory->CreateScriptForm(owner, machine)));
}
