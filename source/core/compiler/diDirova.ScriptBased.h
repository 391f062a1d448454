#pragma once
// How the engine reaches the script unit behind a script-based object or a script form.
//
// A unit with a class directive defines a script class and a unit with a form directive a form
// class; each instance of such a class runs on a unit of its own (its run script), a copy of the
// class's unit loaded from that unit's compiled image. The engine core knows these instances
// only through the two interfaces below. The script-based objects live beside the core
// (scriptbased/); the forms and their design loader belong to the user-interface side
// (source/fmx), which installs the process-wide script form class and form factory at engine
// start-up, so the core and the dialects never link the GUI.

#include "System.Classes.h"

#include <QString>

#include <functional>

class TdiDirova;
class TdiVirtualMachine;

// An object that runs on a script unit of its own.
class IScriptBasedObject {
public:
    virtual TdiDirova *GetRunScript() const = 0;

protected:
    ~IScriptBasedObject() = default;
};

// A form made from a form unit: its design's saved properties and events, and its run script.
class IScriptBasedForm : public IScriptBasedObject {
public:
    // "Name=Value" lines applied after the design is read.
    virtual TStrings &GetSaveProps() = 0;
    // "Component.Event=Routine" lines bound once the design is read.
    virtual TStrings &GetSaveEvents() = 0;
    virtual TComponent *GetForm() = 0;
    virtual void SetRunScript(TdiDirova *script) = 0;
    // Called when the form has read its design.
    virtual void SetOnReadState(std::function<void()> handler) = 0;

protected:
    ~IScriptBasedForm() = default;
};

// Makes the instances of script form classes ("TMainForm.Create(AOwner)" in a script) and reads
// a form unit's design into its design-time form.
class TScriptFormFactory {
public:
    virtual ~TScriptFormFactory() = default;
    virtual TComponent *CreateScriptForm(TComponent *owner, TdiVirtualMachine *machine) = 0;
    // With loadEvents, the design's events are bound to the form's run script's routines;
    // without, they are reading errors.
    virtual void LoadFormDesign(IScriptBasedForm *form, const QString &design, bool loadEvents) = 0;
};

// A class of script-based objects: TScriptBaseObject or one of its descendants. CreateFromScript
// makes the instance a script class's "Create" answers, running on a copy of the calling unit.
struct TScriptBaseObjectClass {
    QString Name;
    const QMetaObject *MetaObject = nullptr;
    TObject *(*CreateFromScript)(TdiVirtualMachine *machine) = nullptr;
};

// Process-wide defaults installed at engine start-up (nullptr until then; not owned). Each
// scripter copies the two classes when it is made.
void SetDefaultScriptFormClass(const TComponentClass *formClass);
const TComponentClass *DefaultScriptFormClass();
void SetDefaultScriptBaseObjectClass(const TScriptBaseObjectClass *objectClass);
const TScriptBaseObjectClass *DefaultScriptBaseObjectClass();
void SetScriptFormFactory(TScriptFormFactory *factory);
TScriptFormFactory *ScriptFormFactory();

// Run scripts: the instance a unit runs for (nullptr when the unit is no run script). A run
// script's directives define nothing: its class and form exist already.
void AttachRunScript(const TdiDirova *script, TObject *instance);
void DetachRunScript(const TdiDirova *script);
TObject *InstanceOfRunScript(const TdiDirova *script);

// The run script of a script-based object or form; nullptr for any other object.
TdiDirova *RunScriptOf(TObject *object);
// The script class name of a script-based object or form (its unit's script class name);
// empty for any other object.
QString ScriptClassNameOf(TObject *object);
