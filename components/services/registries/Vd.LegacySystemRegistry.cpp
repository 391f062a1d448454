#include "Vd.LegacySystemRegistry.h"

#include "Vd.LegacyCore.h"
#include "Vd.LegacyServices.h"
#include "Vd.LegacyStreams.h"
#include "Vd.ScriptClassSupply.h"

#include "diRegistryTable.h"
#include "diScripter.h"

TvdConsole &TVdLegacySystemRegistry::Console()
{
    static const std::unique_ptr<TvdConsole> console = MakeHeld<TvdConsole>(nullptr);
    return *console;
}

void TVdLegacySystemRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // The runtime's utility, maths, unit-runner and operating-system classes (TVandrelOS with
    // its four class methods), with their process objects.
    TVdLegacyCore::RegisterScriptClasses(scripter);

    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        if (hostClass)
            scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TVDMemoryStream::staticMetaObject, u"TVDMemoryStream");
    define(&TVDFileStream::staticMetaObject, u"TVDFileStream");
    define(&TvdPrinterServices::staticMetaObject, u"TvdPrinterServices");
    define(&TvdConsole::staticMetaObject, u"TvdConsole");
    define(&TvdDeviceManager::staticMetaObject, u"TvdDeviceManager");
    define(&TvdGameEngine::staticMetaObject, u"TvdGameEngine");
    // The colour and set-up classes belong to the UI library, which supplies them by name.
    define(TVdScriptClassSupply::ClassOf(u"TvdAlphaColor"), u"TvdAlphaColor");
    define(TVdScriptClassSupply::ClassOf(u"TvdComponentSetup"), u"TvdComponentSetup");

    scripter->SystemLibrary()->AddObject(QStringLiteral("Console"), &Console());
}
