// The third registration step: the framework's base classes and the script form class TForm
// with its members, the other names of the form class, the basis form classes and the stubs
// under the names of their design handlers.

#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "diScripter.h"

namespace {

// Builds the script engine's view of the form classes from static tables, whose handlers are
// mostly looked up by name in the bridge class named here. RegisterFmxBaseClasses drives the work:
// it defines the control and form bases, fills TForm, passes the basis form names one by one to
// RegisterFormClass, then has RegisterFormHandlerStubs add the design handlers. That order
// matters, because the stubs are attached to classes found by name in the scripter. The tables are
// constant, so the results live in the scripter, and the caller's optional list gathers the names
// of classes that turned out to be absent.
constexpr const char16_t *kBridge = u"TVandrelRttiBridge";

// The members of TForm in registration order; methods and properties interleave as listed.
const TVdMemberRow kFormMembers[] = {
    VdClassMethod(u"Create", 1, tkClass, u"FormCreateProc", u"AOwner:TComponent", u"TForm"),
    VdMethod(u"Show", 0, tkNone, u"FormShowProc"),
    VdMethod(u"Hide", 0, tkNone, u"FormHideProc"),
    VdMethod(u"Run", 0, tkNone, u"FormShowProc"),
    VdMethod(u"RunModal", 0, tkNone, u"FormRunModalProc"),
    VdMethod(u"Close", 0, tkNone, u"FormCloseProc"),
    VdMethod(u"vdFindComponent", 1, tkClass, u"FormFindComponentProc", u"xObjectName:String", u"TComponent"),
    VdMethod(u"SetFormBGImage", 1, tkNone, u"FormSetBGImageProc", u"imgURL:String"),
    VdMethod(u"vdShow", 0, tkNone, u"FormVdShowProc"),
    VdMethod(u"vdHide", 0, tkNone, u"FormVdHideProc"),
    VdMethod(u"vdSetCaption", 1, tkNone, u"FormVdSetCaptionProc", u"ACaption:String"),
    VdProp(u"Caption", tkString, u"FormCaptionGetProc", u"FormCaptionSetProc"),
    VdProp(u"Width", tkInteger, u"FormWidthGetProc", u"FormWidthSetProc"),
    VdProp(u"Height", tkInteger, u"FormHeightGetProc", u"FormHeightSetProc"),
    VdMethod(u"vdWidth", 0, tkFloat, u"FormVdWidthProc"),
    VdMethod(u"vdHeight", 0, tkFloat, u"FormVdHeightProc"),
    VdMethod(u"vdSetWindowState", 1, tkNone, u"FormVdSetWindowStateProc", u"AState:Integer"),
    VdMethod(u"vdSetPosition", 1, tkNone, u"FormVdSetPositionProc", u"APosition:Integer"),
    VdMethod(u"vdGetChild", 1, tkNone, u"FormVdGetChildProc", u"AComponent:TComponent"),
    VdMethod(u"vdGetChildEx", 2, tkNone, u"FormVdGetChildExProc", u"AComponent:TComponent; AOnComponent:TComponent"),
    VdMethod(u"vdIsIntersectsWith", 2, tkVariant, u"FormVdIsIntersectsWithProc", u"AControl:TControl; BControl:TControl"),
    VdMethod(u"vdIsIntersectsAny", 2, tkVariant, u"FormVdIsIntersectsAnyProc",
             u"AControl:TControl; AOwnerControl:TControl"),
    VdMethod(u"vdIsIntersectsList", 2, tkClass, u"FormVdIsIntersectsListProc",
             u"AControl:TControl; AOwnerControl:TControl", u"TStringList"),
    VdMethod(u"vdSQLDateTimeToDateTime", 1, tkFloat, u"FormVdSQLDateTimeToDateTimeProc", u"AnsiDate:String"),
    VdMethod(u"vdDateTimeToSQLStr", 1, tkString, u"FormVdDateTimeToSQLStrProc", u"DateTimeValue:DateTime"),
    VdMethod(u"DoAnimateFloat", 6, tkNone, u"FormDoAnimateFloatProc",
             u"AFMXObject:TObject; APropertyName:String; NewValue:Float; Duration:Float; AType:Integer; "
             u"AInterpolation:Integer"),
    VdMethod(u"AddAssetFromUrl", 1, tkNone, u"FormAddAssetFromUrlProc", u"AssetFilenameURL:String"),
    VdMethod(u"SetImage", 2, tkNone, u"FormSetImageProc", u"xComponent:TComponent; xImageFile:String"),
    VdMethod(u"CallBarcodeReader", 1, tkNone, u"FormCallBarcodeReaderProc", u"TargetObject:TComponent"),
    VdMethod(u"CallBarcodeReaderWithScript", 2, tkNone, u"FormCallBarcodeReaderWithScriptProc",
             u"TargetObject:TComponent; OnAfterScript:String"),
    VdMethod(u"ActivateFormScripts", 0, tkNone, u"FormNoOpProc"),
    VdMethod(u"AddNewGridBinding", 3, tkNone, u"FormAddNewGridBindingProc",
             u"AGridControl:TComponent; ADataSet:TObject; ABindingName:String"),
    VdMethod(u"RemoveGridBinding", 1, tkNone, u"FormRemoveGridBindingProc", u"ABindingName:String"),
    VdMethod(u"TaskDialogMessage", 1, tkNone, u"ShowMessageProc", u"AMessage:String"),
    VdMethod(u"StartProcessMessages", 1, tkNone, u"FormNoOpProc", u"TimeOut:Integer"),
    VdMethod(u"StopProcessMessages", 0, tkNone, u"FormNoOpProc"),
    VdMethod(u"vdTouch", 0, tkClass, u"FormVdTouchProc", nullptr, u"TTouchManager"),
    VdMethod(u"vdSetTouchIG", 2, tkNone, u"FormVdSetTouchIGProc", u"igT:Integer; AObject:TControl"),
    VdMethod(u"StringGridDefaultDrawColumnCell", 7, tkNone, u"FormNoOpProc",
             u"Sender:TObject; Canvas:TCanvas; Column:TColumn; Bounds:Variant; Row:Integer; Value:Variant; "
             u"State:Variant"),
    VdMethod(u"ClassAndDefs", 1, tkNone, u"FormNoOpProc", u"vdClass:TObject"),
    VdMethod(u"AddNewEvent", 3, tkNone, u"AddNewEventProc", u"AControl:TFmxObject; AEventType:Integer; AProcName:String"),
    // The event state of the form and its furniture.
    VdProp(u"VdSender", tkClass, u"VdSenderGetProc", u"VdSenderSetProc", u"TFmxObject"),
    VdProp(u"vdSenderRow", tkInteger, u"VdSenderRowGetProc"),
    VdProp(u"vdWidth", tkFloat, u"VdWidthGetProc"),
    VdProp(u"vdSenderItem", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderCol", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderMousePosX", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderMousePosY", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderKey", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderKeyChar", tkInteger, u"VdSenderKeyCharGetProc"),
    VdProp(u"vdSenderKeyShift", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderNavigateURL", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderNavigateCancel", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderNavigateSuccess", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderNavigateErrorCode", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdTopic", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdPayload", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdSenderClientID", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdCanClose", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdVKVisible", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdVKBoundsLeft", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdVKBoundsRight", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdVKBoundsWidth", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdVKBoundsHeight", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdFormGestureEvent", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdFormGestureEvent_GestureID", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdFormMousePosX", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdFormMousePosY", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdObjectGestureEvent", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"vdObjectGestureEvent_GestureID", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"NewObject", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"FormOrientationSensorType", tkInteger, u"FormOrientationSensorTypeGetProc",
           u"FormOrientationSensorTypeSetProc"),
    VdProp(u"OwnerObject", tkVariant, u"LegacyFormValueGetProc", u"LegacyFormValueSetProc"),
    VdProp(u"BtnFormMenu", tkClass, u"FormNamedComponentGetProc", nullptr, u"TButton"),
    VdProp(u"BtnGoBack", tkClass, u"FormNamedComponentGetProc", nullptr, u"TButton"),
    VdProp(u"BtnFormPictureShare", tkClass, u"FormNamedComponentGetProc", nullptr, u"TButton"),
    VdProp(u"LytTopBar", tkClass, u"FormNamedComponentGetProc", nullptr, u"TRectangle"),
    VdProp(u"LblFormTitle", tkClass, u"FormNamedComponentGetProc", nullptr, u"TText"),
    VdProp(u"FormWaiting", tkClass, u"FormNamedComponentGetProc", nullptr, u"TUxWaitingIndicator"),
    VdProp(u"FormVdListView", tkClass, u"FormNamedComponentGetProc", nullptr, u"TListView"),
    VdProp(u"FormOrientationSensor", tkClass, u"FormOrientationSensorGetProc", nullptr, u"TOrientationSensor"),
    VdProp(u"FormGridDefaultDrawCell", tkClass, u"FormPublishedObjectGetProc", nullptr, u"TVDGridDefaultDrawCell"),
    VdProp(u"vdTopBarVolume", tkVariant, u"FormTopBarVolumeGetProc", u"FormTopBarVolumeSetProc"),
    VdProp(u"vdStatusBarStyle", tkString, u"FormStatusBarStyleGetProc", u"FormStatusBarStyleSetProc"),
    VdMethod(u"SetFormColor", 3, tkNone, u"SetFormColorProc", u"AColor:String; ABorderColor:String; AGradientKind:Integer"),
};

// Added to TForm once the form classes and stubs stand.
const TVdMemberRow kFormLateMembers[] = {
    VdProp(u"SoundIsActive", tkVariant, u"FormSoundIsActiveGetProc", u"FormSoundIsActiveSetProc"),
    VdMethod(u"AddGameAssetFromUrl", 1, tkNone, u"FormAddAssetFromUrlProc", u"AssetFilenameURL:String"),
};

// The handler name here carries its own class in front, unlike the rows of the form tables,
// because the click is not handled by the bridge class that is passed along with this table.
const TVdMemberRow kControlMembers[] = {
    VdMethod(u"Click", 0, tkNone, u"TVdNativeFactory.ControlClickProc"),
};

// The basis form classes of the component library, in registration order.
constexpr const char16_t *kFormClasses[] = {
    u"TFrmVandrelBasisForm", u"TFrmVandrelBasisGuide", u"TvdForm", u"TvdGuideForm", u"TvdGameForm",
    u"TvdStyleForm", u"TvdDrawForm", u"TvdSyntaxForm", u"TvdPythonForm",
};

// These two buttons have handlers of their own in the bridge, so they are kept apart from kStubs.
// A name listed in both tables would be defined a second time, with the handler that does nothing.
const TVdMemberRow kBasisFormHandlers[] = {
    VdMethod(u"BtnFormMenuClick", 1, tkNone, u"FormBtnFormMenuClickProc", u"Sender:TObject"),
    VdMethod(u"BtnGoBackClick", 1, tkNone, u"FormBtnGoBackClickProc", u"Sender:TObject"),
};

// The design handlers of the basis form classes: stubs that accept their calls.
struct TStubRow {
    // Script name of the class that gets the stub. It has to match a name the scripter knows by
    // then, as the entries of kFormClasses do; otherwise the row ends up in the missing list
    // instead of being defined.
    const char16_t *ClassName;
    // Method name as scripts write it. It is also the second half of the entry reported when the
    // class is absent, such as "TvdStyleForm.FormCreate".
    const char16_t *Name;
    // Number of parameters of the design handler, the sender included. A key handler has 4
    // (sender, key, character, shift state) and a mouse-down handler 5 (sender, button, shift
    // state, X, Y). StubHints builds the parameter list from this number, so it is the one place
    // to change when a signature changes.
    int ArgCount;
};

// A row is identified by class and name together: FormCreate appears under seven classes, and each
// row is registered on its own. The classes TvdForm and TvdGuideForm have no rows here; they get
// only what RegisterFormClass gives them.
const TStubRow kStubs[] = {
    {u"TFrmVandrelBasisForm", u"FormActivate", 1}, {u"TFrmVandrelBasisForm", u"FormVdListViewItemClick", 2},
    {u"TFrmVandrelBasisForm", u"FormClose", 2}, {u"TFrmVandrelBasisForm", u"FormCloseQuery", 2},
    {u"TFrmVandrelBasisForm", u"FormCreate", 1}, {u"TFrmVandrelBasisForm", u"FormDeactivate", 1},
    {u"TFrmVandrelBasisForm", u"FormDestroy", 1}, {u"TFrmVandrelBasisForm", u"FormGesture", 3},
    {u"TFrmVandrelBasisForm", u"FormHide", 1}, {u"TFrmVandrelBasisForm", u"FormKeyDown", 4},
    {u"TFrmVandrelBasisForm", u"FormKeyUp", 4}, {u"TFrmVandrelBasisForm", u"FormMouseDown", 5},
    {u"TFrmVandrelBasisForm", u"FormMouseMove", 4}, {u"TFrmVandrelBasisForm", u"FormMouseUp", 5},
    {u"TFrmVandrelBasisForm", u"FormOrientationSensorSensorChoosing", 3}, {u"TFrmVandrelBasisForm", u"FormResize", 1},
    {u"TFrmVandrelBasisForm", u"FormSafeAreaChanged", 2}, {u"TFrmVandrelBasisForm", u"FormShow", 1},
    {u"TFrmVandrelBasisForm", u"FormVirtualKeyboardHidden", 3}, {u"TFrmVandrelBasisForm", u"FormVirtualKeyboardShown", 3},
    {u"TFrmVandrelBasisForm", u"HandleLifeCycle", 1}, {u"TFrmVandrelBasisForm", u"ShowShareSheetBeforeExecute", 1},
    {u"TFrmVandrelBasisForm", u"TBasisCommonExecScript", 1}, {u"TFrmVandrelBasisForm", u"TBasisEventOnChange", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnChangeTracking", 1}, {u"TFrmVandrelBasisForm", u"TBasisEventOnClick", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnEnter", 1}, {u"TFrmVandrelBasisForm", u"TBasisEventOnExit", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnGesture", 3}, {u"TFrmVandrelBasisForm", u"TBasisEventOnGetQRCode", 2},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnKeyDown", 4}, {u"TFrmVandrelBasisForm", u"TBasisEventOnKeyUp", 4},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMotionSensorChoosing", 3},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMotionSensorStateChanged", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMouseDown", 5}, {u"TFrmVandrelBasisForm", u"TBasisEventOnMouseMove", 4},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMouseUp", 5},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMQTTClientConnected", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMQTTClientDisconnected", 1},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMQTTClientMessage", 4},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMQTTPublishReceived", 4},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnMQTTStatusChanged", 3},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnProWebBrowserBeforeNavigate", 2},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnProWebBrowserNavigateComplete", 2},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnResize", 1}, {u"TFrmVandrelBasisForm", u"TBasisEventOnTap", 2},
    {u"TFrmVandrelBasisForm", u"TBasisEventOnTimer", 1},
    {u"TFrmVandrelBasisGuide", u"FormCreate", 1}, {u"TFrmVandrelBasisGuide", u"FormVdListViewItemClick", 2},
    {u"TvdGameForm", u"FormCreate", 1}, {u"TvdGameForm", u"vdAnimateOnFinish", 1},
    {u"TvdGameForm", u"vdAnimatedPaintBoxAnimationDraw", 5}, {u"TvdGameForm", u"vdAnimatedPaintBoxGesture", 3},
    {u"TvdGameForm", u"vdAnimatedPaintBoxMouseDown", 5}, {u"TvdGameForm", u"FormKeyDown", 4},
    {u"TvdGameForm", u"FormKeyUp", 4},
    {u"TvdStyleForm", u"FormCreate", 1},
    {u"TvdDrawForm", u"BackgroundColorBoxChange", 1}, {u"TvdDrawForm", u"DrawListBoxChange", 1},
    {u"TvdDrawForm", u"DrawListBoxClick", 1}, {u"TvdDrawForm", u"ForegroundColorBoxChange", 1},
    {u"TvdDrawForm", u"FormCreate", 1}, {u"TvdDrawForm", u"FormDestroy", 1}, {u"TvdDrawForm", u"FormMouseMove", 4},
    {u"TvdDrawForm", u"IconsListBoxMouseMove", 4}, {u"TvdDrawForm", u"IconsListBoxMouseUp", 5},
    {u"TvdDrawForm", u"ImageMenuClick", 1}, {u"TvdDrawForm", u"LineThicknessTBChange", 1},
    {u"TvdDrawForm", u"ListBoxItem1MouseDown", 5}, {u"TvdDrawForm", u"ScreenshotButtonClick", 1},
    {u"TvdDrawForm", u"TakePhotoButtonClick", 1}, {u"TvdDrawForm", u"TakePhotoFromCameraDidFinishTaking", 1},
    {u"TvdSyntaxForm", u"BtnClearAllClick", 1}, {u"TvdSyntaxForm", u"BtnLoadClick", 1},
    {u"TvdSyntaxForm", u"BtnRunClick", 1}, {u"TvdSyntaxForm", u"BtnSaveClick", 1},
    {u"TvdSyntaxForm", u"CmbLanguageChange", 1}, {u"TvdSyntaxForm", u"FormCreate", 1},
    {u"TvdSyntaxForm", u"FormKeyDown", 4}, {u"TvdSyntaxForm", u"FormVirtualKeyboardHidden", 3},
    {u"TvdSyntaxForm", u"FormVirtualKeyboardShown", 3},
    {u"TvdPythonForm", u"FormCreate", 1}, {u"TvdPythonForm", u"FormDestroy", 1},
    {u"TvdPythonForm", u"PyFormInputOutputSendUniData", 2},
};

// Makes a QString from a table entry. No length is passed, so the text must end with a zero
// character, as the literals in these tables do.
QString Text(const char16_t *text) { return QString::fromUtf16(text); }

// "A1:Variant; A2:Variant; ..." for argCount parameters.
QString StubHints(int argCount)
{
    // Collecting the entries first and joining them afterwards keeps the separator strictly
    // between parameters, with no trailing "; " to trim.
    QStringList entries;
    for (int i = 1; i <= argCount; ++i)
        entries << QStringLiteral("A%1:Variant").arg(i);
    // For argCount 3 this gives "A1:Variant; A2:Variant; A3:Variant", and for 1 just "A1:Variant".
    // With 0 the loop does not run and the result is empty. The parameters are typed Variant
    // because the stub table records how many there are, not what they are.
    return entries.join(QStringLiteral("; "));
}

} // namespace

// Runs the whole step in a fixed order: control bases, TForm and its other names, the basis form
// classes, their handlers, and last the late TForm members and helper classes. A class that cannot
// be defined does not stop the run; the remaining ones are still registered, so one pass can
// report several absent classes. The list may be null when the caller does not want a report.
void TVdScriptClassRegistry::RegisterFmxBaseClasses(TdiCustomScripter &scripter, QStringList *missing)
{
    // The plain definition first, so the button keeps what its ancestors publish (Name).
    scripter.DefineClass(TVdScriptClassSupply::ClassOf(u"TButton"));
    // The same class is registered again under the same name, this time through the row helper,
    // which can also report it in the missing list; the plain call above has its result ignored.
    DefineClassRow(scripter, {u"TButton", u"TButton", false, roInclude}, missing);
    // TForm's FormWaiting property names this class as its type. The row leaves the second field
    // null, where the TScriptForm and TBaseForm rows below put a script name that differs from the
    // class name.
    DefineClassRow(scripter, {u"TUxWaitingIndicator", nullptr, false, roNone}, missing);
    // TForm's members refer to this class: VdSender has it as its type, and AddNewEvent takes its
    // control as one.
    scripter.DefineClass(TVdScriptClassSupply::ClassOf(u"TFmxObject"), QStringLiteral("TFmxObject"));
    // Click is attached only if the definition succeeds. A null result skips the member table
    // without an entry in the missing list.
    if (TdiClass *control = scripter.DefineClass(TVdScriptClassSupply::ClassOf(u"TControl"), QStringLiteral("TControl")))
        DefineMemberRows(scripter, *control, {nullptr, kBridge, kControlMembers}, missing);
    // The table is handed over together with the class just defined, so its first field, which
    // would name the class, stays null. Without a class the whole member table is skipped, and
    // this branch reports nothing.
    if (TdiClass *form = scripter.DefineClass(TVdScriptClassSupply::ClassOf(u"TForm"), QStringLiteral("TForm")))
        DefineMemberRows(scripter, *form, {nullptr, kBridge, kFormMembers}, missing);
    // Two more names of the framework form: the engine's script form derives from it, so every
    // form a script holds answers to all three.
    DefineClassRow(scripter, {u"TForm", u"TScriptForm", false, roInclude}, missing);
    DefineClassRow(scripter, {u"TForm", u"TBaseForm", false, roInclude}, missing);
    // The classes have to be defined before the handlers below, since a stub whose class is not
    // yet known to the scripter is reported as missing rather than held back for later.
    for (const char16_t *formClass : kFormClasses)
        RegisterFormClass(scripter, formClass, missing);
    // Runs once for all the form classes and not inside the loop, because its tables cover several
    // classes at a time.
    RegisterFormHandlerStubs(scripter, missing);
    // The pointer to TForm from above is out of scope here, so the block gives the class by name.
    // AddGameAssetFromUrl shares its handler with AddAssetFromUrl in the main table, so a change
    // to that handler affects both script names.
    DefineMemberBlock(scripter, {u"TForm", kBridge, kFormLateMembers}, missing);
    // The classes of the forms' global helper objects ("Toast", "InAppBrowser"), when the
    // component library supplies them; the system globals add the objects themselves.
    for (const char16_t *helper : {u"TVdToastObject", u"TVdInAppBrowserObject"})
        DefineClassRow(scripter, {helper, nullptr, false, roInclude}, nullptr);
}

// Registers one basis form class in two layers: first the members found through its RTTI, then a
// constructor and a set of bridge members added by hand. The class name serves both as the key
// into the component library and as the name scripts use.
void TVdScriptClassRegistry::RegisterFormClass(TdiCustomScripter &scripter, const char16_t *className,
                                               QStringList *missing)
{
    const QString name = Text(className);
    const TClass hostClass = TVdScriptClassSupply::ClassOf(name);
    // An absent class is reported once here as "class " plus its name, and again for each of its
    // rows in kStubs. If TvdStyleForm is absent, for example, the list receives "class
    // TvdStyleForm" and later "TvdStyleForm.FormCreate".
    if (!hostClass) {
        // Both branches of the conditional have type void, so a null list simply means that
        // nothing is recorded.
        missing ? missing->append(QStringLiteral("class ") + name) : void();
        return;
    }
    // The basis form shows only what it publishes; the others their public members too.
    const TMemberVisibilitySet visibility = name == u"TFrmVandrelBasisForm" ? VisibilityBit(mvPublished)
                                                                            : kDefaultVisibilityFilter;
    // The RTTI members go in first, and the handwritten ones follow. Caption, Width and Height are
    // therefore set up through the bridge after whatever the class itself publishes under those
    // names.
    scripter.DefineClassByRTTI(hostClass, name, visibility, false, roInclude);
    // Asks for the class under the same host class and name as the line above, to get the
    // description that Create and the bridge members are added to.
    TdiClass *c = scripter.DefineClass(hostClass, name);
    // Without a description there is nothing to add members to. Unlike the absent host class
    // above, this case leaves no entry in the missing list.
    if (!c)
        return;
    // ProcOf is called directly here, so the handler needs its full name with the class in front.
    // The table rows can use the short name because kBridge is passed along with them.
    const TGenericProc create = TVdScriptClassSupply::ProcOf(u"TVandrelRttiBridge.FormCreateProc");
    // Create is defined by hand because its result type differs for each class: a shared table row
    // could not carry hostClass. A script that calls Create on TvdGameForm thus gets a result
    // typed as that class, where TForm's own row declares TForm. The handler is the same one in
    // both cases.
    c->DefineMethod(QStringLiteral("Create"), 1, tkClass, hostClass, create, true, 1, QStringLiteral("AOwner:TComponent"));
    // The geometry through the bridge, and the family's own showing and chrome members (a
    // form of the family runs, shows and runs modally its own way, not as the plain form does).
    static const TVdMemberRow kGeometry[] = {
        VdProp(u"Caption", tkString, u"FormCaptionGetProc", u"FormCaptionSetProc"),
        VdProp(u"Width", tkInteger, u"FormWidthGetProc", u"FormWidthSetProc"),
        VdProp(u"Height", tkInteger, u"FormHeightGetProc", u"FormHeightSetProc"),
        VdMethod(u"Run", 0, tkNone, u"BasisFormRunProc"),
        VdMethod(u"vdShow", 0, tkNone, u"BasisFormVdShowProc"),
        VdMethod(u"RunModal", 0, tkNone, u"BasisFormRunModalProc"),
        VdMethod(u"ApplyVolumeChrome", 0, tkNone, u"FormApplyVolumeChromeProc"),
        VdMethod(u"ApplyStatusBarStyle", 0, tkNone, u"FormApplyStatusBarStyleProc"),
        VdMethodOpt(u"SetTopBarVolume", 1, 0, tkNone, u"FormTopBarVolumeSetProc", u"Value:Boolean"),
        VdMethodOpt(u"SetStatusBarStyle", 1, 0, tkNone, u"FormStatusBarStyleSetProc", u"Value:String"),
    };
    // One static table serves every class that reaches this point, so its rows must not depend on
    // a particular form. Run shows the difference from the plain form: here it goes to
    // BasisFormRunProc, while TForm's Run shares FormShowProc with Show.
    DefineMemberRows(scripter, *c, {nullptr, kBridge, kGeometry}, missing);
}

// Adds the design handlers by name, so a script or form definition that refers to them finds a
// method. It relies on the form classes having been registered already and creates none itself.
void TVdScriptClassRegistry::RegisterFormHandlerStubs(TdiCustomScripter &scripter, QStringList *missing)
{
    // The two button handlers that do real work go in first, and only on the basis form.
    DefineMemberBlock(scripter, {u"TFrmVandrelBasisForm", kBridge, kBasisFormHandlers}, missing);
    // Each row is checked separately, so rows of an absent class are reported while those of the
    // other classes are still defined.
    for (const TStubRow &stub : kStubs) {
        // The view wraps the literal directly, so no QString is built just for the check; the
        // strings are made only once a row is reported or registered.
        if (!scripter.ClassByName(QStringView(stub.ClassName))) {
            // Writes class and method joined by a dot, one entry per row. An absent TvdPythonForm
            // therefore adds three entries here, on top of the one for the class itself.
            missing ? missing->append(Text(stub.ClassName) + u'.' + Text(stub.Name)) : void();
            continue;
        }
        RegisterFormHandlerStub(scripter, Text(stub.ClassName), Text(stub.Name), stub.ArgCount);
    }
}

// Defines a single handler that accepts its arguments and does nothing. It takes names rather than
// a class pointer and looks the class up itself, so it does not depend on the check made in the
// loop above.
void TVdScriptClassRegistry::RegisterFormHandlerStub(TdiCustomScripter &scripter, const QString &className,
                                                     const QString &name, int argCount)
{
    TdiClass *c = scripter.ClassByName(className);
    // Returns quietly for an unknown class, since this method has no list to report to; the loop
    // in RegisterFormHandlerStubs has recorded such rows before it would get here.
    if (!c)
        return;
    // All stubs share the one FormNoOpProc, which also serves TForm members such as
    // ActivateFormScripts, so giving it any behaviour would change them all. The stubs return
    // nothing, hence tkNone with a null result class, and they are not class methods, unlike
    // Create. The argument count and the hint text both come from argCount and so cannot disagree:
    // 2 goes with "A1:Variant; A2:Variant".
    c->DefineMethod(name, argCount, tkNone, nullptr, TVdScriptClassSupply::ProcOf(u"TVandrelRttiBridge.FormNoOpProc"), false,
                    argCount, StubHints(argCount));
}
