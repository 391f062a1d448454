#include "uProgram.h"

#include "FMX.Forms.h"
#include "FMX.Media.Qt.h"
#include "Vd.AppConfig.h"
#include "Vd.AssetManager.h"
#include "Vd.ComponentFamilies.h"
#include "Vd.FormSeams.h"
#include "Vd.InAppBrowser.h"
#include "uGlobalExceptionHandler.h"
#include "uMacInterop.h"
#include "uMainForm.h"
#include "uUpdateService.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

void StoreAppVersion()
{
    TAppConfig::SetAppVersion(TUpdateService::CurrentAppVersion());
}

void InstallScriptServices()
{
    VdInstallComponentFamilies();
    TVdFormSeams::Install(&TVdAssetManager::ResolvePictureUrl);
    InstallQtMediaDevice();
    // A build for the platform stand-in lets the in-app browser open the stand-in's pages.
    TVdInAppBrowser::SetTrustedAuthority(TAppConfig::StandInAuthorityPem());
}

QString InterfaceLanguage()
{
    return QStringLiteral("tr");
}

bool InstallToolkitTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // The toolkit's own texts (a field's edit menu, standard buttons) stand inside the shell's
    // screens, which are Turkish whatever the operating system's locale says (under C.UTF-8 the
    // menus read "Undo", "Copy" among Turkish texts): they follow the interface, not the locale.
    // "qt_tr" gathers the toolkit's catalogues (qtbase_tr and the modules').
    if (!translator->load(QStringLiteral("qt_") + InterfaceLanguage(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = translator.release();
    return true;
}

TFrmMain *CreateMainWindow()
{
    Application()->SetOnException(&TGlobalExceptionHandler::HandleCaught);
    InstallToolkitTranslations();
    InstallScriptServices();
    auto *form = new TFrmMain;
    Application()->SetMainForm(form);
    form->Show();
    InstallFirstMousePatch();
    return form;
}
