#pragma once
// Objects made at a script's request. A factory method that makes an object and hands it to the
// script (a form's AddNewButton) marks it: the script may free it even while a form owns it or
// shows it, and the owner lets go of it. An object its maker holds (TLiveObjects::Hold) stays
// held. The mark lives in the live-object table and leaves with the object.

class TObject;

void GiveObjectToScript(const TObject *object);
bool IsScriptsObject(const TObject *object);

// Who made an object decides who frees it, and this is the one place that decides it for every
// path a script takes to free one: Free and Destroy, an owning list letting go of its objects, a
// component moved between owners. Never the script's: an object that is gone, one its maker holds
// (TLiveObjects::Hold), a component an owner frees, a child its parent frees, and whatever a
// keeper (below) keeps. The script's: what a factory made at its request, and any other object
// it made.
bool ScriptMayFree(const TObject *object);

// A layer above that keeps objects of its own which scripts can reach (the engine: its units,
// libraries and scripters, the default instances and fixed objects its scripters register).
class IObjectKeeper {
public:
    // True when object is the keeper's and never the script's; madeForScript: the object is
    // marked as the script's (GiveObjectToScript). Called with object live, on any thread.
    virtual bool Keeps(const TObject *object, bool madeForScript) = 0;

protected:
    ~IObjectKeeper() = default;
};

// A keeper is asked from when it is added until it is removed (both may come from any thread).
void AddObjectKeeper(IObjectKeeper *keeper);
void RemoveObjectKeeper(IObjectKeeper *keeper);

// Who keeps the account of what scripts make (the project session while a project runs, so that
// nothing a script made outlives its project). It is told of every object marked as the
// script's, and of the end of every such object, on the thread that installed it only: objects
// marked or destroyed on other threads are not reported.
class IScriptObjectAccount {
public:
    // The object was just marked as the script's.
    virtual void ScriptObjectGiven(TObject *object) = 0;
    // The object has left the live-object table: its destructors have run, only its address is
    // left to compare with.
    virtual void ScriptObjectGone(const TObject *object) = 0;

protected:
    ~IScriptObjectAccount() = default;
};

// Installs account (nullptr: none) for the calling thread's objects.
void SetScriptObjectAccount(IScriptObjectAccount *account);
IScriptObjectAccount *ScriptObjectAccount();
