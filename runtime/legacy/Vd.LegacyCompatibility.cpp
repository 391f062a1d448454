// The typed array classes and the "Application" facade for scripts.

#include "Vd.LegacyCompatibility.h"

#include "FMX.Forms.h"

#include "diScripter.h"

QString TVdApplicationFacade::GetTitle() const
{
    return Application()->GetTitle();
}

void TVdApplicationFacade::ProcessMessages()
{
    Application()->ProcessMessages();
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
    scripter->SystemLibrary()->AddObject(QStringLiteral("Application"), ApplicationFacade());
}
