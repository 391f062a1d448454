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

TFrmMain *CreateMainWindow()
{
    Application()->SetOnException(&TGlobalExceptionHandler::HandleCaught);
    InstallScriptServices();
    auto *form = new TFrmMain;
    Application()->SetMainForm(form);
    form->Show();
    InstallFirstMousePatch();
    return form;
}
