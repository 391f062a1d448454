// The legacy registries as the program fills them: every family slot, the event-kind
// constants, the value box's SourceValue, TVandrelOS's addresses, the classes the script API
// export describes, and the rows of the runtime's registration tables still left out for a
// procedure or class nobody supplies.

#include "LegacyScriptHost.h"

#include "Vd.EngineScriptRuntime.h"
#include "Vd.LegacyCore.h"
#include "Vd.LegacyInfrastructureRegistry.h"
#include "Vd.LegacySensorsRegistry.h"
#include "Vd.LegacySystemRegistry.h"
#include "Vd.LegacyValue.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.JSON.h"
#include "diRegistryTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <iostream>

namespace {

class TCapturedUrls : public IVdUrlHandler {
public:
    TCapturedUrls() { TVdUrlHandler::Set(this); }
    ~TCapturedUrls() override { TVdUrlHandler::Set(nullptr); }
    void Open(const QUrl &url) override { Opened << url.toString(QUrl::FullyEncoded); }
    QStringList Opened;
};

} // namespace

class LegacyRegistries : public LegacyScriptHost {};

TEST_F(LegacyRegistries, TheProgramFillsEveryFamilySlotWithTheWholeFamily)
{
    const TVdScriptFamilies &f = TVdScriptRegistry::Families();
    for (const TVdFamilyRegisterProc slot : {f.NativeFmx, f.LegacyJSON, f.LegacyCrypto, f.LegacySensors,
                                             f.LegacyInfrastructure, f.LegacyDataAccess, f.LegacyPack, f.LegacySystem})
        EXPECT_NE(slot, nullptr);
    // The runtime's own parts gave way to the families, which call them.
    EXPECT_NE(f.LegacyInfrastructure, &TvdValue::RegisterScriptClass);
    EXPECT_NE(f.LegacySystem, &TVdLegacyCore::RegisterScriptClasses);
    EXPECT_TRUE(TVdSystemGlobals::MakeLocationManager);

    const char *const classes[] = {
        // sensors
        "TVdLocationManager", "TVdMotionSensor", "TCustomMotionSensor",
        // infrastructure
        "TBasisControl", "TPythonEngine", "TvdPythonEngine", "TvdShareService", "TvdValue",
        // pack
        "TUxPageControl", "TUxPageControlPages", "TUxMemo", "TUxRadioGroupTitle", "TUxChartSeries", "TUxChartSerie",
        // system
        "TVdUtils", "TVdMath", "TvdUnit", "TVDMemoryStream", "TVDFileStream", "TvdPrinterServices", "TvdConsole",
        "TvdDeviceManager", "TvdGameEngine", "TVandrelOS"};
    for (const char *name : classes)
        EXPECT_NE(m_scripter->ClassByName(QString::fromLatin1(name)), nullptr) << name;
    const TdiClass *os = m_scripter->ClassByName(u"TVandrelOS");
    for (const char16_t *method : {u"OpenURL", u"OpenSMS", u"Dial", u"OpenEmail"}) {
        const TdiMethod *m = os->MethodByName(QStringView(method));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsClassMethod);
        EXPECT_EQ(m->DefArgCount, m->ArgCount());
    }
}

TEST_F(LegacyRegistries, ScriptsUseTheEventKindsWithoutDeclaringThem)
{
    EXPECT_EQ(TVdLegacyInfrastructureRegistry::EventConstants().size(), 40u);
    EXPECT_EQ(Run(QStringLiteral("begin Emit(tbeOnClick); Emit(tbeOnKeyDown); Emit(tbeOnMQTTClientMessage + 1); end.")),
              (QStringList{"0", "39", "35"}));
    // The family alone gives them, before the runtime's constant table.
    TVdScripter scripter;
    TVdLegacyInfrastructureRegistry::RegisterTo(&scripter);
    for (const TdiConstantRow &row : TVdLegacyInfrastructureRegistry::EventConstants()) {
        const TdiProperty *constant = scripter.SystemLibrary()->PropertyByName(QStringView(row.Name));
        EXPECT_NE(constant, nullptr) << QString::fromUtf16(row.Name).toStdString();
    }
}

TEST_F(LegacyRegistries, SourceValueReadsAsAsVariant)
{
    EXPECT_EQ(Run(QStringLiteral("var v: TvdValue; F: TForm; o;\n"
                                 "begin\n"
                                 "  v := TvdValue.Create;\n"
                                 "  Emit(VarIsNull(v.SourceValue));\n"
                                 "  v.SourceValue := 5; Emit(v.SourceValue + 1);\n"
                                 "  v.SourceValue := 'text'; Emit(v.SourceValue);\n"
                                 "  F := TForm.Create(nil); F.Name := 'Held';\n"
                                 "  v.SourceValue := F; o := v.SourceValue; Emit(TForm(o).Name);\n"
                                 "  F.Free; Emit(v.SourceValue = nil);\n"
                                 "  v.Free;\n"
                                 "end.")),
              (QStringList{"True", "6", "text", "Held", "True"}));
    // Only on value boxes: on another object it is an invalid cast.
    EXPECT_TRUE(Run(QStringLiteral("var v: TvdValue;\nbegin\n  v := TvdValue(TvdConsole.Create(nil));\n"
                                   "  Emit(v.SourceValue);\nend."))
                    .value(0)
                    .contains("Invalid class typecast"));
}

TEST_F(LegacyRegistries, VandrelOSOpensOnlyWebMessageAndPhoneAddresses)
{
    TCapturedUrls urls;
    Run(QStringLiteral("begin\n"
                       "  TVandrelOS.OpenSMS('555', '');\n"
                       "  TVandrelOS.OpenSMS('555', 'a b');\n"
                       "  TVandrelOS.Dial('+90 555');\n"
                       "  TVandrelOS.OpenEmail('a@b.c', 'S', 'B');\n"
                       "  TVandrelOS.OpenURL('https://vandrel.app/x');\n"
                       "  TVandrelOS.OpenURL('file:///etc/passwd');\n"
                       "  TVandrelOS.OpenURL('javascript:alert(1)');\n"
                       "  TVandrelOS.OpenURL('/usr/bin/xterm');\n"
                       "  VandrelOS.OpenURL('http://vandrel.app');\n"
                       "end."));
    EXPECT_EQ(urls.Opened, (QStringList{"sms:555", "sms:555?body=a%20b", "tel:%2B90%20555",
                                        "mailto:a@b.c?subject=S&body=B", "https://vandrel.app/x",
                                        "http://vandrel.app"}));
}

TEST_F(LegacyRegistries, TheProgramsRuntimeHasTheFamiliesClassesAndExportsItsApi)
{
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    for (const char *name :
         {"TVdLocationManager", "TVdMotionSensor", "TCustomMotionSensor", "TBasisControl", "TPythonEngine",
          "TvdPythonEngine", "TvdShareService", "TvdValue", "TUxPageControl", "TUxPageControlPages", "TUxMemo",
          "TUxRadioGroupTitle", "TUxChartSeries", "TUxChartSerie", "TVdUtils", "TVdMath", "TvdUnit", "TVDMemoryStream",
          "TVDFileStream", "TvdPrinterServices", "TvdConsole", "TvdDeviceManager", "TvdGameEngine", "TVandrelOS",
          "TVDCrypto", "TVDAES", "TVDJWT", "TvdSQLiteQuery"})
        EXPECT_NE(runtime->Scripter()->ClassByName(QString::fromLatin1(name)), nullptr) << name;
    // The export (designable classes only) is still written whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("api.json"));
    runtime->ExportApiJSON(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto parsed = TJSONObject::ParseObject(QString::fromUtf8(file.readAll().mid(3)));
    ASSERT_NE(parsed, nullptr);
    EXPECT_GT(parsed->GetValue(QStringLiteral("classes"))->AsArray()->Count(), 0);
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
}

// Every row of the runtime's registration tables that the program still leaves out because no
// library supplies its class or procedure. The list is printed; the entries below name who
// brings each one (the issue of the library that supplies it) or why it cannot be built here.
// When a library lands, its rows leave the printed list and come off this one.
TEST_F(LegacyRegistries, NoRowIsLeftOutForAMissingProcedure)
{
    // The registration's class steps again on the fully registered scripter: what they leave
    // out now is what the program leaves out.
    QStringList missing;
    TVdScriptClassRegistry::RegisterFmxBaseClasses(*m_scripter, &missing);
    TVdScriptClassRegistry::RegisterComponentClasses(*m_scripter, &missing);
    // The legacy system family registers the UI library's colour and set-up classes once that
    // library supplies them by name.
    for (const char16_t *name : {u"TvdAlphaColor", u"TvdComponentSetup"})
        if (!TVdScriptClassSupply::ClassOf(QStringView(name)))
            missing << QStringLiteral("class %1 (legacy system family)").arg(QString::fromUtf16(name));
    missing.removeDuplicates();
    std::cout << "Rows left out (" << missing.size() << "):\n";
    for (const QString &row : missing)
        std::cout << "  " << row.toStdString() << '\n';

    // Every row of the runtime's tables has its procedure or class: the program leaves nothing out.
    EXPECT_TRUE(missing.isEmpty()) << "left out: " << missing.join(QStringLiteral(", ")).toStdString();
}
