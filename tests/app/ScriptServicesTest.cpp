// The program's own start-up wiring fills every seam the script runtime calls upward.

#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "uProgram.h"

#include <gtest/gtest.h>

TEST(ScriptServices, TheProgramFillsEveryFormSeam)
{
    TVdFormBridge::BitmapLoader = nullptr;
    TVdFormBridge::BarcodeScanner = nullptr;
    TVdSystemGlobals::PickImageHandler = nullptr;
    InstallScriptServices();
    EXPECT_TRUE(TVdFormBridge::BitmapLoader);
    EXPECT_TRUE(TVdFormBridge::BarcodeScanner);
    EXPECT_TRUE(TVdSystemGlobals::PickImageHandler);
}
