#pragma once
// Objects made at a script's request. A factory method that makes an object and hands it to the
// script (a form's AddNewButton) marks it: the script may free it even while a form owns it or
// shows it, and the owner lets go of it. An object its maker holds (TLiveObjects::Hold) stays
// held. The mark lives in the live-object table and leaves with the object.

class TObject;

void GiveObjectToScript(const TObject *object);
bool IsScriptsObject(const TObject *object);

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
