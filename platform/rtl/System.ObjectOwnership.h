#pragma once
// Objects made at a script's request. A factory method that makes an object and hands it to the
// script (a form's AddNewButton) marks it: the script may free it even while a form owns it or
// shows it, and the owner lets go of it. An object its maker holds (TLiveObjects::Hold) stays
// held. The mark lives in the live-object table and leaves with the object.

class TObject;

void GiveObjectToScript(const TObject *object);
bool IsScriptsObject(const TObject *object);
