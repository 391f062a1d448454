// The typed array classes and the "Application" facade for scripts.

#include "Vd.LegacyCompatibility.h"

#include "FMX.Forms.h"
#include "System.ObjectOwnership.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "diDirova.ScriptBased.h"

#include <QPointer>

#include "diScripter.h"

namespace {

// A form of the running project: one the script made or a script unit's form; the shell's forms
// are neither.
bool IsProjectForm(TCommonCustomForm *form)
{
    // The live check stands before IsDestroying and the casts, because those need an object that
    // still exists.
    return form && TLiveObjects::Contains(form) && !form->IsDestroying() &&
           (IsScriptsObject(form) || dynamic_cast<IScriptBasedForm *>(form) ||
            TVdFormBridge::FormNavHistory().contains(form));
}

} // namespace

QString TVdApplicationFacade::GetTitle() const
{
    // A flag of its own, not an empty FTitle, marks a title as given, so a script that sets an
    // empty title gets the empty text back and not the project's name.
    if (FTitleSet)
        return FTitle;
    TVandrelGlobalObj *global = TVdSystemGlobals::GlobalObject();
    return global ? global->AppProjectName() : QString();
}

void TVdApplicationFacade::SetTitle(const QString &title)
{
    FTitle = title;
    FTitleSet = true;
}

TCommonCustomForm *TVdApplicationFacade::MainForm() const
{
    // Searched from the front, so the earliest history entry that passes wins; the shown forms are
    // looked at when the history yields none.
    for (TCommonCustomForm *form : TVdFormBridge::FormNavHistory()) {
        if (IsProjectForm(form))
            return form;
    }
    for (TCommonCustomForm *form : Application()->ShownForms()) {
        if (IsProjectForm(form) && form->GetVisible())
            return form;
    }
    return nullptr;
}

void TVdApplicationFacade::ProcessMessages()
{
    Application()->ProcessMessages();
}

void TVdApplicationFacade::HandleMessage()
{
    Application()->ProcessMessages();
}

void TVdApplicationFacade::Terminate()
{
    // A second call stops here, so the hook runs once per project until ResetProjectState clears
    // the flag.
    if (FTerminated)
        return;
    // Set before the forms and the hook are touched, so a Terminate called from within one of them
    // returns at once.
    FTerminated = true;
    // A modal run would hold the script (and the project's close) until the member ends it.
    const std::vector<TCommonCustomForm *> shown = Application()->ShownForms();
    // Walked from the back, so the last entry of the list gets its modal result first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        QPointer<TCommonCustomForm> form(*it);
        if (form && IsProjectForm(form) && form->IsModal())
            form->SetModalResult(mrCancel);
    }
    // The hook is empty while no host has filled it, and calling an empty std::function throws.
    if (TVdLegacyCompatibility::TerminateHook)
        TVdLegacyCompatibility::TerminateHook();
}

void TVdApplicationFacade::BringToFront()
{
    const QList<TCommonCustomForm *> stack = TVdFormBridge::FormNavHistory();
    // Searched from the back, the opposite of MainForm: with the history A, B, C and C hidden, B
    // is activated, while MainForm answers A.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (IsProjectForm(*it) && (*it)->GetVisible()) {
            (*it)->Activate();
            return;
        }
    }
}

void TVdApplicationFacade::ResetProjectState()
{
    // The facade outlives the project, so without this reset the next project would show the old
    // title, and its Terminate would return without doing a thing.
    FTitle.clear();
    FTitleSet = false;
    FTerminated = false;
}

TVdApplicationFacade *TVdLegacyCompatibility::ApplicationFacade()
{
    // Lives as long as the process: every scripter's "Application" names it.
    static TVdApplicationFacade *facade = [] {
        auto *made = new TVdApplicationFacade;
        TLiveObjects::Hold(made); // the process's: no script frees it
        return made;
    }();
    return facade;
}

void TVdLegacyCompatibility::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // Another typed array needs a row here besides its class in the header, or scripts cannot name
    // it.
    const struct {
        TClass Class;
        const char *Name;
    } arrays[] = {
        {&TVdArrayInteger::staticMetaObject, "TVdArrayInteger"}, {&TVdArrayString::staticMetaObject, "TVdArrayString"},
        {&TVdArrayDouble::staticMetaObject, "TVdArrayDouble"},   {&TVdArrayBoolean::staticMetaObject, "TVdArrayBoolean"},
        {&TVdArraySingle::staticMetaObject, "TVdArraySingle"},   {&TVdArrayWord::staticMetaObject, "TVdArrayWord"},
        {&TVdArrayExtended::staticMetaObject, "TVdArrayExtended"},
    };
    for (const auto &a : arrays)
        scripter->DefineClassByRTTI(a.Class, QString::fromLatin1(a.Name), kDefaultVisibilityFilter, false, roInclude);
    scripter->DefineClassByRTTI(&TVdApplicationFacade::staticMetaObject, QStringLiteral("TVdApplicationFacade"));
    ApplicationFacade()->ResetProjectState(); // every project scripter is a new project's
    scripter->SystemLibrary()->AddObject(QStringLiteral("Application"), ApplicationFacade());
}
