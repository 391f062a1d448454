#pragma once
// A scripter with the maths library, the legacy routines and the typed arrays registered the
// way a project scripter has them, and a Pascal unit run in it with its messages collected.

#include "EngineTexts.h"
#include "ap_Math.h"
#include "Vd.LegacyCompatibility.h"
#include "Vd.LegacyGlobalFunctions.h"

#include <QStringList>

struct TLegacyRun {
    QStringList Shown;
    QString Error; // empty when the unit ran to its end
};

inline void RegisterLegacyApi(TVdScripter &scripter)
{
    TVdLegacyGlobalFunctions::RegisterTo(&scripter);
    TVdLegacyCompatibility::RegisterTo(&scripter);
    scripter.AddLibrary(LibraryClassOf<TdiMathLibrary>(), true);
}

// Runs source (Pascal) in scripter; dialogs answer through dialogs.
inline TLegacyRun RunPascalIn(TVdScripter &scripter, TAnsweringDialogs &dialogs, const QString &source)
{
    TLegacyRun run;
    TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, source);
    scripter.SetCurrentScript(unit);
    try {
        scripter.Compile();
        scripter.Execute();
    } catch (const Exception &e) {
        run.Error = e.Message;
    }
    run.Shown = dialogs.Shown;
    return run;
}

inline TLegacyRun RunPascal(const QString &source)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    return RunPascalIn(scripter, dialogs, source);
}

inline TLegacyRun RunPascal(const char *source)
{
    return RunPascal(QString::fromUtf8(source));
}
