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

TEST_F(LegacyRegistries, SourceValueGivesObjectsAsObjectsAndNilWhenEmpty)
{
    EXPECT_EQ(Run(QStringLiteral("var v: TvdValue; F: TForm; o;\n"
                                 "begin\n"
                                 "  v := TvdValue.Create;\n"
                                 "  Emit(v.SourceValue = nil);\n"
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
TEST_F(LegacyRegistries, RowsStillLeftOutForAMissingProcedure)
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

    // Row (as listed) and the issue of the library that supplies it.
    static const struct {
        const char *Row;
        const char *SuppliedBy;
    } kExpected[] = {
        {"class TvdAlphaColor (legacy system family)", "61 paint box and colour names"},
        {"class TvdComponentSetup (legacy system family)", "61 component set-up"},
        {"TForm.FormGridDefaultDrawCell (untyped TVDGridDefaultDrawCell)", "60 pro grid: its default cell drawing class"},
        {"class TFrmVandrelBasisForm", "58 basis form family"},
        {"class TFrmVandrelBasisGuide", "58 basis form family"},
        {"class TvdForm", "58 basis form family"},
        {"class TvdGuideForm", "58 basis form family"},
        {"class TvdGameForm", "61 game, style, drawing, syntax and Python forms"},
        {"class TvdStyleForm", "61 game, style, drawing, syntax and Python forms"},
        {"class TvdDrawForm", "61 game, style, drawing, syntax and Python forms"},
        {"class TvdSyntaxForm", "61 game, style, drawing, syntax and Python forms"},
        {"class TvdPythonForm", "61 game, style, drawing, syntax and Python forms"},
        {"TFrmVandrelBasisForm.BtnFormMenuClick", "58 basis form family"},
        {"TFrmVandrelBasisForm.BtnGoBackClick", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormActivate", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormVdListViewItemClick", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormClose", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormCloseQuery", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormCreate", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormDeactivate", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormDestroy", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormGesture", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormHide", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormKeyDown", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormKeyUp", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormMouseDown", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormMouseMove", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormMouseUp", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormOrientationSensorSensorChoosing", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormResize", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormSafeAreaChanged", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormShow", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormVirtualKeyboardHidden", "58 basis form family"},
        {"TFrmVandrelBasisForm.FormVirtualKeyboardShown", "58 basis form family"},
        {"TFrmVandrelBasisForm.HandleLifeCycle", "58 basis form family"},
        {"TFrmVandrelBasisForm.ShowShareSheetBeforeExecute", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisCommonExecScript", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnChange", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnChangeTracking", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnClick", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnEnter", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnExit", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnGesture", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnGetQRCode", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnKeyDown", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnKeyUp", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMotionSensorChoosing", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMotionSensorStateChanged", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMouseDown", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMouseMove", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMouseUp", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMQTTClientConnected", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMQTTClientDisconnected", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMQTTClientMessage", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMQTTPublishReceived", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnMQTTStatusChanged", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnProWebBrowserBeforeNavigate", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnProWebBrowserNavigateComplete", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnResize", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnTap", "58 basis form family"},
        {"TFrmVandrelBasisForm.TBasisEventOnTimer", "58 basis form family"},
        {"TFrmVandrelBasisGuide.FormCreate", "58 basis form family"},
        {"TFrmVandrelBasisGuide.FormVdListViewItemClick", "58 basis form family"},
        {"TvdGameForm.FormCreate", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.vdAnimateOnFinish", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.vdAnimatedPaintBoxAnimationDraw", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.vdAnimatedPaintBoxGesture", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.vdAnimatedPaintBoxMouseDown", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.FormKeyDown", "61 game, style, drawing, syntax and Python forms"},
        {"TvdGameForm.FormKeyUp", "61 game, style, drawing, syntax and Python forms"},
        {"TvdStyleForm.FormCreate", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.BackgroundColorBoxChange", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.DrawListBoxChange", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.DrawListBoxClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.ForegroundColorBoxChange", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.FormCreate", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.FormDestroy", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.FormMouseMove", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.IconsListBoxMouseMove", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.IconsListBoxMouseUp", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.ImageMenuClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.LineThicknessTBChange", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.ListBoxItem1MouseDown", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.ScreenshotButtonClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.TakePhotoButtonClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdDrawForm.TakePhotoFromCameraDidFinishTaking", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.BtnClearAllClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.BtnLoadClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.BtnRunClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.BtnSaveClick", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.CmbLanguageChange", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.FormCreate", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.FormKeyDown", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.FormVirtualKeyboardHidden", "61 game, style, drawing, syntax and Python forms"},
        {"TvdSyntaxForm.FormVirtualKeyboardShown", "61 game, style, drawing, syntax and Python forms"},
        {"TvdPythonForm.FormCreate", "61 game, style, drawing, syntax and Python forms"},
        {"TvdPythonForm.FormDestroy", "61 game, style, drawing, syntax and Python forms"},
        {"TvdPythonForm.PyFormInputOutputSendUniData", "61 game, style, drawing, syntax and Python forms"},
        {"class TVdProPanel", "59 pro controls"},
        {"class TVdProLabel", "59 pro controls"},
        {"class TVdProButton", "59 pro controls"},
        {"class TVdProEdit", "59 pro controls"},
        {"class TVdProSearchEdit", "59 pro controls"},
        {"class TVdProDateEdit", "59 pro controls"},
        {"class TVdProRadioGroup", "59 pro controls"},
        {"class TVdProSwitch", "59 pro controls"},
        {"class TVDProMemo", "59 pro controls"},
        {"class TVDProWebBrowser", "60 pro list view, grid, image and web browser"},
        {"class TVdProListViewDesignerPanel", "60 pro list view, grid, image and web browser"},
        {"class TVdProItems", "60 pro list view, grid, image and web browser"},
        {"class TVdProListView", "60 pro list view, grid, image and web browser"},
        {"class TVdProImagePicture", "60 pro list view, grid, image and web browser"},
        {"class TVdProImageProperties", "60 pro list view, grid, image and web browser"},
        {"class TVdProImage", "60 pro list view, grid, image and web browser"},
        {"class TVDProGrid", "60 pro list view, grid, image and web browser"},
        {"class TVDProComboBox", "59 pro controls"},
        {"class TVDGridDefaultDrawCell", "60 pro list view, grid, image and web browser"},
        {"TVdProListView.AddItem", "60 pro list view, grid, image and web browser"},
        {"TVdProListView.ClearList", "60 pro list view, grid, image and web browser"},
        {"TVdProEdit.SetNextFocus", "59 pro controls"},
        {"TVDProWebBrowser.EvaluateJavaScript", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.Navigate", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.GoBack", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.GoForward", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.Reload", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.LoadFile", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.ClearCache", "60 pro list view, grid, image and web browser"},
        {"TVDProWebBrowser.LoadHTML", "60 pro list view, grid, image and web browser"},
        {"TVDProComboBox.AddItem", "59 pro controls"},
        {"TVDProComboBox.GetValueIndex", "59 pro controls"},
        {"TVDProComboBox.GetItemIndex", "59 pro controls"},
        {"TVDProComboBox.Items", "59 pro controls"},
        {"TVDProComboBox.SetNextFocus", "59 pro controls"},
        {"TVdProRadioGroup.AddItem", "59 pro controls"},
        {"TVDProGrid.ConnectDataSet", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.BeginUpdate", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.EndUpdate", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.ClearSelection", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.Cells", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.ColumnWidths", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.RowHeights", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.HorzAlignments", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.VertAlignments", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.FontSizes", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.FontStyles", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.FontNames", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.Colors", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.FontColors", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.RowCount", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.ColumnCount", "60 pro list view, grid, image and web browser"},
        {"TVDProGrid.AutoSizeColumns", "60 pro list view, grid, image and web browser"},
        {"TForm.CreateProSettings", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProPanel", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProLabel", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProButton", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProEdit", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProSearchEdit", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProDateEdit", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProRadioGroup", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProSwitch", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProMemo", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProWebBrowser", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProListViewDesignerPanel", "60 pro factory: its creation procedure"},
        {"TForm.NewProItems", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProListView", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProImage", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProStatusBadge", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProSecondaryButton", "60 pro factory: its creation procedure"},
        {"TForm.AddNewVertScrollBox", "57 native layouts: the native factory's scroll box"},
        {"TForm.AddNewProComboBox", "60 pro factory: its creation procedure"},
        {"TForm.AddNewProGrid", "60 pro factory: its creation procedure"},
    };
    QStringList expected;
    for (const auto &e : kExpected)
        expected << QString::fromLatin1(e.Row);
    QStringList unexpected, nowSupplied;
    for (const QString &row : missing)
        if (!expected.contains(row))
            unexpected << row;
    for (const QString &row : expected)
        if (!missing.contains(row))
            nowSupplied << row;
    EXPECT_TRUE(unexpected.isEmpty()) << "left out but not expected: " << unexpected.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(nowSupplied.isEmpty()) << "supplied now, take off the list: "
                                       << nowSupplied.join(QStringLiteral(", ")).toStdString();
}
