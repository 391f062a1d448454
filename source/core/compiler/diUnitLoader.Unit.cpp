// A script unit as a library: registering it in a scripter, dropping the registration again,
// and loading the units it uses.

#include "diDirova.h"

#include "diDirova.ScriptBased.h"
#include "diErrors.h"
#include "diLibrary.h"
#include "diScripter.h"

TdiDirovaBasedLibrary *TdiDirova::LibraryOfScripter(const TdiCustomScripter *scripter) const
{
    for (const auto &library : FLibraries) {
        if (library->Scripter() == scripter)
            return library.get();
    }
    return nullptr;
}

TdiDirovaerLibrary *TdiDirova::LoadLibrary(const QString &libraryName, bool isDefault)
{
    if (!FScripter)
        RaiseInternalError(QStringLiteral("Library '%1' not found").arg(libraryName));
    return FScripter->LoadLibrary(libraryName, isDefault, FSilentCompiling);
}

TdiDirovaerLibrary *TdiDirova::SelfRegisterAsLibrary(TdiCustomScripter *scripter, const QString &name)
{
    if (!scripter)
        RaiseInternalError(QStringLiteral("Library '%1' not found").arg(name));
    FUnitName = name;
    if (!FCompiled)
        Compile();

    // A plain unit becomes a default instance whose routines other units call unqualified, with
    // a global method named after the unit for qualified use; a class unit only registers its
    // class, a form unit its form class (the script form class the GUI side installs).
    TClass regClass = &TdiDirovaBasedLibrary::staticMetaObject;
    QString regName;
    bool asDefault = false;
    switch (FScriptInfo->Behavior) {
    case sbNormal:
        regName = QStringLiteral("TdiDirovaBasedLibrary") + name;
        asDefault = true;
        break;
    case sbClass:
        regName = FScriptInfo->ScriptClassName;
        break;
    case sbForm:
        if (!scripter->GetScriptFormClass())
            RaiseScriptFormClassMissing();
        regClass = scripter->GetScriptFormClass()->MetaObject;
        regName = FScriptInfo->ScriptClassName;
        break;
    }

    SelfUnregisterAsLibrary(scripter, QString());
    auto library = std::make_unique<TdiDirovaBasedLibrary>(scripter);
    library->FInternalScript = this;
    library->FName = name;
    library->FRegClass = regClass;
    library->FRegClassName = regName;
    TdiDirovaBasedLibrary *raw = library.get();
    scripter->AddLibraryInstance(raw, name, asDefault, asDefault, regName); // on failure nothing stays
    FLibraries.push_back(std::move(library));
    return raw;
}

void TdiDirova::SelfUnregisterAsLibrary(TdiCustomScripter *scripter, const QString &name)
{
    for (auto it = FLibraries.begin(); it != FLibraries.end(); ++it) {
        TdiDirovaBasedLibrary *library = it->get();
        if (library->Scripter() != scripter || (!name.isEmpty() && !SameText(library->FName, name)))
            continue;
        std::unique_ptr<TdiDirovaBasedLibrary> owned = std::move(*it);
        FLibraries.erase(it);
        scripter->RemoveLibraryInstance(owned.get(), owned->FName);
        return;
    }
}

void TdiDirova::UnregisterAllLibraries()
{
    // Each registration leaves its scripter even when another one fails to.
    std::exception_ptr failure;
    while (!FLibraries.empty()) {
        std::unique_ptr<TdiDirovaBasedLibrary> owned = std::move(FLibraries.back());
        FLibraries.pop_back();
        try {
            owned->Scripter()->RemoveLibraryInstance(owned.get(), owned->FName);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
