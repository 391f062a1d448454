#include "uProgram.h"

#include "FMX.Forms.h"
#include "Vd.AppConfig.h"
#include "Vd.ComponentFamilies.h"
#include "uGlobalExceptionHandler.h"
#include "uMacInterop.h"
#include "uMainForm.h"
#include "uUpdateService.h"

void StoreAppVersion()
{
    TAppConfig::SetAppVersion(TUpdateService::CurrentAppVersion());
}

TFrmMain *CreateMainWindow()
{
    Application()->SetOnException(&TGlobalExceptionHandler::HandleCaught);
    VdInstallComponentFamilies();
    auto *form = new TFrmMain;
    Application()->SetMainForm(form);
    form->Show();
    InstallFirstMousePatch();
    return form;
}
