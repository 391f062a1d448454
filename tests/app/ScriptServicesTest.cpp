// The program's own start-up wiring fills every seam the script runtime calls upward.

#include "System.JSON.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "uProgram.h"

#include <QFile>
#include <QTemporaryDir>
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

// The program's wiring fills the component families' slots, and the script API it exports
// describes their classes.
TEST(ScriptServices, TheProgramFillsTheComponentFamiliesAndExportsTheirClasses)
{
    TVdScriptRegistry::Families() = {};
    InstallScriptServices();
    const TVdScriptFamilies &families = TVdScriptRegistry::Families();
    EXPECT_TRUE(families.NativeFmx);
    EXPECT_TRUE(families.LegacyJSON);
    EXPECT_TRUE(families.LegacyCrypto);
    EXPECT_TRUE(families.LegacyDataAccess);

    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("api.json"));
    runtime->ExportApiJSON(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto parsed = TJSONObject::ParseObject(QString::fromUtf8(file.readAll().mid(3)));
    ASSERT_NE(parsed, nullptr);
    const TJSONArray *classes = parsed->GetValue(QStringLiteral("classes"))->AsArray();
    QStringList names;
    for (int i = 0; i < classes->Count(); ++i)
        names << classes->Items(i)->AsObject()->GetString(QStringLiteral("name")).toUpper();
    // The export describes the component classes the designer offers (an empty list before the
    // program filled the families).
    for (const char *name : {"TVDBUTTON", "TVDEDIT", "TVDSTRINGGRID", "TVDCOMBOBOX", "TVDNUMBERBOX", "TVDWEBBROWSER"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " in " << names.join(' ').toStdString();
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
}
