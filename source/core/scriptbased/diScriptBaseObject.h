#pragma once
// Script-based objects and the run scripts of script instances.
//
// A unit with a class directive defines a script class; "TCustomer.Create" in a script makes a
// TScriptBaseObject whose run script is a fresh unit loaded from the class unit's compiled
// image, so each instance has its own globals. The object runs the unit's main block once, when
// it is made, and owns its run script. Script forms get their run script the same way
// (CreateScriptForm), without running the main block.
//
// None of this needs a user interface: the script forms themselves, their design loader and
// their factory live on the user-interface side (source/fmx), which the engine reaches only
// through the interfaces of diDirova.ScriptBased.h.

#include "diDirova.ScriptBased.h"

#include "System.Classes.h"

class TdiClass;
class TdiCustomScripter;
class TdiDirova;
class TdiVirtualMachine;

class TScriptBaseObject : public TPersistent, public IScriptBasedObject {
    Q_OBJECT

public:
    TScriptBaseObject() = default;
    ~TScriptBaseObject() override;

    // A new instance of the class whose constructor machine runs: its run script is made and
    // its main block run (errors of the main block propagate; the object is freed then).
    static TScriptBaseObject *CreateFromScript(TdiVirtualMachine *machine);

    TdiDirova *GetRunScript() const override { return FRunScript; }

protected:
    void BeforeDestruction() override;

private:
    void LoadRunScript(TdiVirtualMachine *machine);

    bool FDestroying = false;
    TdiDirova *FRunScript = nullptr; // owned
};

// The run script of a new form instance (its main block is not run). The form is not owned.
TdiDirova *CreateScriptForm(TdiVirtualMachine *machine, TComponent *form);

// Frees a run script: at once, or as soon as its machine has stopped when it is running (an
// instance freed from one of its own routines).
void FreeRunScript(TdiDirova *script);

// Makes className a script class of scripter whose instances run on baseScript, with the
// constructor "Create" that makes them.
TdiClass *DefineScriptObjectClass(TdiCustomScripter *scripter, const QString &className, TdiDirova *baseScript);

// The "Create" of script form classes (data: the scripter): the installed form factory's form,
// with argument 0 as its owner; without a factory the script form class is missing.
void ScriptFormCreateProc(void *data, TdiVirtualMachine *machine);
