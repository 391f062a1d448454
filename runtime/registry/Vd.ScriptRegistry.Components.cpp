// The component classes of the UI and network libraries, with the members that run-time type
// information does not give them (the first part of step fifteen).

#include "Vd.ScriptRegistry.Classes.h"

#include "Ux.Grid.h"
#include "diScripter.h"

namespace {

// Handler owners, held as text like the rest of the table. A row's bare handler name belongs to
// the owner of its block, so "StringsAddProc" in a block owned by kBridge stands for
// TVandrelRttiBridge.StringsAddProc. The compiler can't check these strings: a misspelt owner
// still builds, but its rows resolve to nothing and are left out, which shows only in the optional
// missing list.
constexpr const char16_t *kBridge = u"TVandrelRttiBridge";
constexpr const char16_t *kNative = u"TVdNativeFactory";
constexpr const char16_t *kNetwork = u"TVdNetworkFactory";
constexpr const char16_t *kPro = u"TVdProFactory";

// FontStyle travels as a Variant and has both a getter and a setter, so scripts can read and write
// it. The row sits inside the TVdProSettings class row and is therefore defined right after that
// class, without a separate entry in kMemberBlocks.
const TVdMemberRow kProSettingsMembers[] = {
    VdProp(u"FontStyle", tkVariant, u"ProSettingsFontStyleGetProc", u"ProSettingsFontStyleSetProc"),
};
// FontSettingsStyleSetProc serves two rows, as the setter of Style and as the method
// AssignStyleFromVariant, so a change to it affects both. The method uses VdMethodOpt with 0
// optional arguments to make AValue required; VdMethod would store -1 and let the argument be left
// out.
const TVdMemberRow kFontSettingsMembers[] = {
    VdProp(u"Style", tkVariant, u"FontSettingsStyleGetProc", u"FontSettingsStyleSetProc"),
    VdMethodOpt(u"AssignStyleFromVariant", 1, 0, tkNone, u"FontSettingsStyleSetProc", u"AValue:Variant"),
};
// There is no setter, so a script can't replace the settings object, but it can still change what
// the object holds, as in Label.Properties.FontStyle. The value class is named by its script name,
// and TVdProSettings is the first row of kProClasses, defined ahead of TVdProLabel.
const TVdMemberRow kProLabelMembers[] = {
    VdProp(u"Properties", tkClass, u"ProLabelPropertiesGetProc", nullptr, u"TVdProSettings"),
};

// The pro family: own names, not recursive, kept as first defined.
const TVdClassRow kProClasses[] = {
    {u"TVdProSettings", nullptr, false, roNone, {nullptr, kBridge, kProSettingsMembers}},
    {u"TVdProButtonSettings"},
    {u"TVdProListViewSettings"},
    {u"TVdTextSettings"},
    {u"TVdFontSettings", nullptr, false, roNone, {nullptr, kBridge, kFontSettingsMembers}},
    {u"TVdProPanel"},
    {u"TVdProLabel", nullptr, false, roNone, {nullptr, kBridge, kProLabelMembers}},
    {u"TVdProButton"}, {u"TVdProEdit"}, {u"TVdProSearchEdit"}, {u"TVdProDateEdit"}, {u"TVdProRadioGroup"},
    {u"TVdProSwitch"}, {u"TVDProMemo"}, {u"TVDProWebBrowser"}, {u"TVdProBinding"}, {u"TVdProBindings"}, {u"TVdProListViewDesignerPanel"}, {u"TVdProItems"},
    {u"TVdProListView"}, {u"TVdProImagePicture"}, {u"TVdProImageProperties"}, {u"TVdProImage"},
};

// The UI pack's grid options before the record, the pro grid and combo box after it.
const TVdClassRow kGridOptionClasses[] = {
    {u"TUxGridOptions", nullptr, true, roNone},
    {u"TUxGridAppearance", nullptr, true, roNone},
};
// The grid and the combo box carry no members here; theirs come later from kProGrid and
// kProComboBox, matched by class name through kMemberBlocks. The two tab set rows ask for a
// recursive definition, the first two do not.
const TVdClassRow kProGridClasses[] = {
    {u"TVDProGrid", nullptr, false, roNone},
    {u"TVDProComboBox", nullptr, false, roNone},
    {u"TUxTabSetTabSize", nullptr, true, roNone},
    {u"TUxTabSetLayout", nullptr, true, roNone},
};

// Both sizes are floating point and writable. The handlers belong to kNative, the owner given in
// the TVDGridLayout class row.
const TVdMemberRow kGridLayoutMembers[] = {
    VdProp(u"ItemHeight", tkFloat, u"GridLayoutItemHeightGetProc", u"GridLayoutItemHeightSetProc"),
    VdProp(u"ItemWidth", tkFloat, u"GridLayoutItemWidthGetProc", u"GridLayoutItemWidthSetProc"),
};

// One table for several string list classes: the TvdStringList row below uses it directly and
// StringListMembers hands it out for others, so an edit here reaches them all. SaveToFile and
// LoadFromFile have 2 arguments with 1 optional, so a call passes either FileName alone or
// FileName and Encoding. Strings takes one index, as in List.Strings[0], while Count has no setter
// and is read-only.
const TVdMemberRow kStringListMembers[] = {
    VdMethodOpt(u"SaveToFile", 2, 1, tkNone, u"StringsSaveToFileProc", u"FileName:String;Encoding:TObject"),
    VdMethodOpt(u"LoadFromFile", 2, 1, tkNone, u"StringsLoadFromFileProc", u"FileName:String;Encoding:TObject"),
    VdProp(u"Count", tkInteger, u"StringsCountGetProc"),
    VdProp(u"Capacity", tkInteger, u"StringListCapacityGetProc", u"StringListCapacitySetProc"),
    VdProp(u"Sorted", tkVariant, u"StringListSortedGetProc", u"StringListSortedSetProc"),
    VdProp(u"Text", tkString, u"StringsTextGetProc", u"StringsTextSetProc"),
    VdProp(u"Strings", tkString, u"StringsItemGetProc", u"StringsItemSetProc", nullptr, 1),
    VdMethod(u"Add", 1, tkInteger, u"StringsAddProc", u"S:String"),
    VdMethod(u"Insert", 2, tkNone, u"StringListInsertProc", u"Index:Integer;S:String"),
    VdMethod(u"Delete", 1, tkNone, u"StringsDeleteProc", u"Index:Integer"),
    VdMethod(u"Clear", 0, tkNone, u"StringsClearProc"),
    VdMethod(u"IndexOf", 1, tkInteger, u"StringsIndexOfProc", u"S:String"),
};

// Attached through the class row of TVdWebBrowser rather than through kMemberBlocks, with kNetwork
// as owner. TVDProWebBrowser has a Navigate of its own, with a different handler and owner.
const TVdMemberRow kWebBrowserMembers[] = {
    VdMethod(u"Navigate", 1, tkNone, u"WebBrowserNavigateProc", u"AURL:String"),
};

// Native and network classes under their script names, extending what earlier steps defined.
const TVdClassRow kNativeClasses[] = {
    {u"TVDGridDefaultDrawCell", nullptr, false, roInclude},
    {u"TVdLayout", u"TvdLayout", false, roInclude},
    {u"TVdVertScrollBox", u"TvdVertScrollBox", false, roInclude},
    {u"TvdComboBox", nullptr, false, roInclude},
    {u"TvdSwitch", nullptr, false, roInclude},
    {u"TVdCheckBox", nullptr, false, roInclude},
    {u"TVdRadioButton", nullptr, false, roInclude},
    {u"TVdExpander", nullptr, false, roInclude},
    {u"TVdNumberBox", nullptr, false, roInclude},
    {u"TSearchBox", nullptr, false, roInclude},
    {u"TvdRectangle", nullptr, false, roInclude},
    {u"TVdCircle", nullptr, false, roInclude},
    {u"TVdImage", nullptr, false, roInclude},
    {u"TVdDateEdit", nullptr, false, roInclude},
    {u"TVdMemo", nullptr, false, roInclude},
    {u"TVdTimer", nullptr, false, roInclude},
    {u"TVdScaledLayout", nullptr, false, roInclude},
    {u"TVdFramedScrollBox", nullptr, false, roInclude},
    {u"TVdVertScrollBox", u"TVdVertScrollBox", false, roInclude},
    {u"TvdLabel", nullptr, false, roInclude},
    {u"TvdEdit", nullptr, false, roInclude},
    {u"TVdPanel", nullptr, false, roInclude},
    {u"TvdButton", nullptr, false, roInclude},
    {u"TvdListView", nullptr, false, roInclude},
    {u"TvdStringGrid", nullptr, false, roInclude},
    {u"TVDGridLayout", nullptr, false, roInclude, {nullptr, kNative, kGridLayoutMembers}},
    {u"TVdFlowLayout", nullptr, false, roInclude},
    {u"TVdHorzScrollBox", nullptr, false, roInclude},
    {u"TVdPageControl", nullptr, false, roInclude},
    {u"TVdPageControlContainer", nullptr, false, roInclude},
    {u"TVdMediaPlayer", nullptr, false, roInclude},
    {u"TVdBitMapListAnimation", nullptr, false, roInclude},
    {u"TVdMenuFrame", nullptr, false, roInclude},
    {u"TVdStringList", u"TvdStringList", false, roInclude, {nullptr, kBridge, kStringListMembers}},
    {u"TvdCanvas", nullptr, false, roInclude},
    {u"TvdGIFImage", nullptr, false, roInclude},
    {u"TVdRadioGroup", nullptr, false, roInclude},
    {u"TVdHTMLText", nullptr, false, roInclude},
    {u"TVdSyntaxMemo", nullptr, false, roInclude},
    {u"TVdQRCodeGenerator", nullptr, false, roInclude},
    {u"TVdChart", u"TVDChart", false, roInclude},
    {u"TvdControl", nullptr, false, roInclude},
    {u"TVdAnimatedImage", u"TVDAnimatedImage", false, roInclude},
    {u"TVdWebBrowser", nullptr, false, roInclude, {nullptr, kNetwork, kWebBrowserMembers}},
    {u"TVdHttp", nullptr, false, roInclude},
    {u"TVDRest", nullptr, false, roInclude},
    {u"TvdMQTTClient", nullptr, false, roInclude},
    {u"TvdMQTT", nullptr, false, roInclude},
    {u"TvdRemoteService", nullptr, false, roInclude},
    {u"TvdMarvexServices", nullptr, false, roInclude},
    {u"TvdOpenAIEngine", nullptr, false, roInclude},
};

// --- Members added by hand, class by class ------------------------------------------------------

const TVdMemberRow kProListView[] = {
    VdMethod(u"AddItem", 4, tkNone, u"ProListViewAddItemProc",
             u"ACaption:String; ADetail:String; ABadge:String; AAccentColor:Integer"),
    VdMethod(u"ClearList", 0, tkNone, u"ProListViewClearProc"),
};
// Items[2] and GetItemIndex(2) run the same handler and both give a string, so its result can't be
// changed for one without the other. AddItem has 2 arguments with 1 optional: AddItem('Red') and
// AddItem('Red', 'R') are accepted, but the text can't be left out.
const TVdMemberRow kComboBox[] = {
    VdProp(u"Items", tkString, u"ComboBoxGetItemIndexProc", nullptr, nullptr, 1),
    VdMethodOpt(u"AddItem", 2, 1, tkInteger, u"ComboBoxAddItemProc", u"AText:String; AValue:String"),
    VdMethod(u"GetItemIndex", 1, tkString, u"ComboBoxGetItemIndexProc", u"selectedIndex:Integer"),
    VdMethod(u"GetValueIndex", 1, tkString, u"ComboBoxGetValueIndexProc", u"selectedIndex:Integer"),
};
const TVdMemberRow kMediaPlayer[] = {
    VdMethod(u"Play", 0, tkNone, u"MediaPlayerPlayProc"),
    VdMethod(u"Stop", 0, tkNone, u"MediaPlayerStopProc"),
    VdMethod(u"Clear", 0, tkNone, u"MediaPlayerClearProc"),
};
// AddItem gives an integer back to the script. VdMethod leaves the optional count at -1, so the
// row itself doesn't force a caller to pass AText.
const TVdMemberRow kRadioGroup[] = {VdMethod(u"AddItem", 1, tkInteger, u"RadioGroupAddItemProc", u"AText:String")};
const TVdMemberRow kChart[] = {VdMethod(u"InitSample", 0, tkNone, u"ChartInitSampleProc")};
const TVdMemberRow kGIFImage[] = {
    VdMethod(u"LoadFromFile", 1, tkNone, u"GIFImageLoadFromFileProc", u"AFileName:String"),
    VdMethod(u"Play", 0, tkNone, u"GIFImagePlayProc"),
    VdMethod(u"Stop", 0, tkNone, u"GIFImageStopProc"),
};
const TVdMemberRow kCanvas[] = {
    VdMethod(u"AssignControl", 1, tkNone, u"CanvasAssignControlProc", u"AControl:TControl"),
    VdMethod(u"BeginScene", 0, tkNone, u"CanvasBeginSceneProc"),
    VdMethod(u"EndScene", 0, tkNone, u"CanvasEndSceneProc"),
};
// These are methods, not properties: a script calls SetName('Box1') and ComponentName() instead of
// assigning or reading a property.
const TVdMemberRow kControl[] = {
    VdMethod(u"ComponentName", 0, tkString, u"ControlComponentNameProc"),
    VdMethod(u"SetName", 1, tkNone, u"ControlSetNameProc", u"AName:String"),
    VdMethod(u"GetClassName", 0, tkString, u"ControlGetClassNameProc"),
};
const TVdMemberRow kAnimatedImage[] = {
    VdMethod(u"LoadFromFile", 1, tkNone, u"AnimatedImageLoadFromFileProc", u"AFileName:String"),
};
// The argument count and the hint text are written separately and the row helpers don't compare
// them. PostRequest says 2 and its hint lists AURL and AParamsText; adding an argument means
// changing both, and the handler as well.
const TVdMemberRow kHttp[] = {
    VdMethod(u"GetRequest", 1, tkString, u"HttpGetRequestProc", u"AURL:String"),
    VdMethod(u"PostRequest", 2, tkString, u"HttpPostRequestProc", u"AURL:String; AParamsText:String"),
};
const TVdMemberRow kRest[] = {
    VdMethod(u"AddHeader", 2, tkNone, u"RestAddHeaderProc", u"AKey:String; AValue:String"),
    VdMethod(u"AddQuery", 2, tkNone, u"RestAddQueryProc", u"AKey:String; AValue:String"),
    VdMethod(u"AddBody", 2, tkNone, u"RestAddBodyProc", u"ABody:String; AContentType:String"),
    VdMethod(u"Execute", 0, tkNone, u"RestExecuteProc"),
    VdMethod(u"ExecuteAsync", 0, tkNone, u"RestExecuteAsyncProc"),
};
// Send has 3 arguments of which the last 2 are optional, so Send(P), Send(P, 1) and Send(P, 1,
// True) are all accepted. Publish has no such limit and names its topic as the first argument.
const TVdMemberRow kMqttClient[] = {
    VdMethod(u"Connect", 0, tkNone, u"MqttConnectProc"),
    VdMethod(u"Disconnect", 0, tkNone, u"MqttDisconnectProc"),
    VdMethod(u"Subscribe", 2, tkNone, u"MqttSubscribeProc", u"ATopic:String; AQoS:Integer"),
    VdMethod(u"Unsubscribe", 1, tkNone, u"MqttUnsubscribeProc", u"ATopic:String"),
    VdMethod(u"Publish", 3, tkNone, u"MqttPublishProc", u"ATopic:String; APayload:String; AQoS:Integer"),
    VdMethodOpt(u"Send", 3, 2, tkNone, u"MqttSendProc", u"APayload:String; AQoS:Integer; ARetain:Boolean"),
};
// Shares the owner kNetwork with kMqttClient, so the handlers need names of their own; the OldMqtt
// prefix keeps the two sets apart. The signatures differ too: Publish takes 2 arguments here and 3
// there, and Send takes only the payload.
const TVdMemberRow kOldMqtt[] = {
    VdMethod(u"Connect", 0, tkNone, u"OldMqttConnectProc"),
    VdMethod(u"Disconnect", 0, tkNone, u"OldMqttDisconnectProc"),
    VdMethod(u"Publish", 2, tkNone, u"OldMqttPublishProc", u"ATopic:String; APayload:String"),
    VdMethod(u"Send", 1, tkNone, u"OldMqttSendProc", u"APayload:String"),
};
// Result kinds differ from row to row: Connect and RefreshSession give a Variant, Query, ExecProc
// and Health a string, and RemoteExec nothing, so a script can't read an outcome from that call's
// result.
const TVdMemberRow kRemoteService[] = {
    VdMethod(u"Connect", 0, tkVariant, u"RemoteServiceConnectProc"),
    VdMethod(u"RemoteExec", 2, tkNone, u"RemoteServiceRemoteExecProc", u"vdCommand:String; vdData:String"),
    VdMethod(u"Query", 1, tkString, u"RemoteServiceQueryProc", u"ASql:String"),
    VdMethod(u"ExecProc", 2, tkString, u"RemoteServiceExecProcProc", u"AName:String; AData:String"),
    VdMethod(u"RefreshSession", 0, tkVariant, u"RemoteServiceRefreshSessionProc"),
    VdMethod(u"Health", 0, tkString, u"RemoteServiceHealthProc"),
};
// Create is a class method, called on the class itself, and its result is typed as
// TvdMarvexServices so that a script can use the members of the new object. The nullptr before the
// class name fills the hints parameter, which comes first in VdClassMethod. DoOperation returns
// its string directly; DoOperationThread returns nothing and takes its completion and error
// procedures as strings.
const TVdMemberRow kMarvex[] = {
    VdClassMethod(u"Create", 0, tkClass, u"MarvexServicesCreateProc", nullptr, u"TvdMarvexServices"),
    VdMethod(u"DoOperation", 1, tkString, u"MarvexServicesDoOperationProc", u"AParams:String"),
    VdMethod(u"DoOperationThread", 3, tkNone, u"MarvexServicesDoOperationThreadProc",
             u"AParams:String;AOnCompletedProc:String;AOnErrorProc:String"),
};
// None of these return a value, so a script gets no reply as the result of SendAIMessage.
const TVdMemberRow kOpenAI[] = {
    VdMethod(u"SetToken", 1, tkNone, u"OpenAISetTokenProc", u"AToken:String"),
    VdMethod(u"SetTemperature", 1, tkNone, u"OpenAISetTemperatureProc", u"AValue:Single"),
    VdMethod(u"SetModel", 1, tkNone, u"OpenAISetModelProc", u"AValue:String"),
    VdMethod(u"SendAIMessage", 1, tkNone, u"OpenAISendAIMessageProc", u"AText:String"),
};
const TVdMemberRow kProEdit[] = {VdMethod(u"SetNextFocus", 1, tkNone, u"ProEditSetNextFocusProc", u"ANextControl:TObject")};
// EvaluateJavaScript is declared without a result, so the value of the evaluated expression
// doesn't come back from the call.
const TVdMemberRow kProWebBrowser[] = {
    VdMethod(u"EvaluateJavaScript", 1, tkNone, u"ProWebBrowserEvaluateJavaScriptProc", u"AJavaScript:String"),
    VdMethod(u"Navigate", 1, tkNone, u"ProWebBrowserNavigateProc", u"AURL:String"),
    VdMethod(u"GoBack", 0, tkNone, u"ProWebBrowserGoBackProc"),
    VdMethod(u"GoForward", 0, tkNone, u"ProWebBrowserGoForwardProc"),
    VdMethod(u"Reload", 0, tkNone, u"ProWebBrowserReloadProc"),
    VdMethod(u"LoadFile", 1, tkNone, u"ProWebBrowserLoadFileProc", u"AFileName:String"),
    VdMethod(u"ClearCache", 0, tkNone, u"ProWebBrowserClearCacheProc"),
    VdMethod(u"LoadHTML", 1, tkNone, u"ProWebBrowserLoadHTMLProc", u"AHTML:String"),
};
// Unlike kComboBox, AddItem is built with VdMethod, whose optional count of -1 lets both arguments
// be left out, and Items has a getter separate from GetItemIndex. Code shared between the two
// combo boxes can't assume the same rules.
const TVdMemberRow kProComboBox[] = {
    VdMethod(u"AddItem", 2, tkInteger, u"ProComboBoxAddItemProc", u"AText:String; AValue:String"),
    VdMethod(u"GetValueIndex", 1, tkString, u"ProComboBoxGetValueIndexProc", u"selectedIndex:Integer"),
    VdMethod(u"GetItemIndex", 1, tkString, u"ProComboBoxGetItemIndexProc", u"selectedIndex:Integer"),
    VdProp(u"Items", tkString, u"ProComboBoxItemsGetProc", nullptr, nullptr, 1),
    VdMethod(u"SetNextFocus", 1, tkNone, u"ProComboBoxSetNextFocusProc", u"ANextControl:TObject"),
};
const TVdMemberRow kProRadioGroup[] = {VdMethod(u"AddItem", 1, tkInteger, u"ProRadioGroupAddItemProc", u"AText:String")};
// The last number of an indexed property is its index count, and the nullptr before it fills the
// unused value class. Cells and the font, colour and alignment properties take 2 indexes,
// ColumnWidths and RowHeights take 1, and RowCount and ColumnCount take none. A getter must expect
// exactly that many, and a setter the same number plus the value.
const TVdMemberRow kProGrid[] = {
    VdMethod(u"ConnectDataSet", 1, tkNone, u"ProGridConnectDataSetProc", u"ADataSet:TDataSet"),
    VdMethod(u"BeginUpdate", 0, tkNone, u"ProGridBeginUpdateProc"),
    VdMethod(u"EndUpdate", 0, tkNone, u"ProGridEndUpdateProc"),
    VdMethod(u"ClearSelection", 0, tkNone, u"ProGridClearSelectionProc"),
    VdProp(u"Cells", tkString, u"ProGridCellsGetProc", u"ProGridCellsSetProc", nullptr, 2),
    VdProp(u"ColumnWidths", tkFloat, u"ProGridColumnWidthsGetProc", u"ProGridColumnWidthsSetProc", nullptr, 1),
    VdProp(u"RowHeights", tkFloat, u"ProGridRowHeightsGetProc", u"ProGridRowHeightsSetProc", nullptr, 1),
    VdProp(u"HorzAlignments", tkInteger, u"ProGridHorzAlignmentsGetProc", u"ProGridHorzAlignmentsSetProc", nullptr, 2),
    VdProp(u"VertAlignments", tkInteger, u"ProGridVertAlignmentsGetProc", u"ProGridVertAlignmentsSetProc", nullptr, 2),
    VdProp(u"FontSizes", tkFloat, u"ProGridFontSizesGetProc", u"ProGridFontSizesSetProc", nullptr, 2),
    VdProp(u"FontStyles", tkVariant, u"ProGridFontStylesGetProc", u"ProGridFontStylesSetProc", nullptr, 2),
    VdProp(u"FontNames", tkString, u"ProGridFontNamesGetProc", u"ProGridFontNamesSetProc", nullptr, 2),
    VdProp(u"Colors", tkInteger, u"ProGridColorsGetProc", u"ProGridColorsSetProc", nullptr, 2),
    VdProp(u"FontColors", tkInteger, u"ProGridFontColorsGetProc", u"ProGridFontColorsSetProc", nullptr, 2),
    VdProp(u"RowCount", tkInteger, u"ProGridRowCountGetProc", u"ProGridRowCountSetProc"),
    VdProp(u"ColumnCount", tkInteger, u"ProGridColumnCountGetProc", u"ProGridColumnCountSetProc"),
    VdMethod(u"AutoSizeColumns", 2, tkNone, u"ProGridAutoSizeColumnsProc", u"Accurate:Boolean;Padding:Integer"),
};

// The first column is the script name, because a block is looked up among the registered classes.
// It differs from the host name where a class row renames the class: the host class TVdChart is
// registered as TVDChart, and the block uses the latter. Renaming a class in its row without
// changing it here would leave its members undefined.
const TVdMemberBlock kMemberBlocks[] = {
    {u"TVdProListView", kPro, kProListView},
    {u"TvdComboBox", kNative, kComboBox},
    {u"TVdMediaPlayer", kNative, kMediaPlayer},
    {u"TVdRadioGroup", kNative, kRadioGroup},
    {u"TVDChart", kNative, kChart},
    {u"TvdGIFImage", kNative, kGIFImage},
    {u"TvdCanvas", kNative, kCanvas},
    {u"TvdControl", kNative, kControl},
    {u"TVDAnimatedImage", kNative, kAnimatedImage},
    {u"TVdHttp", kNetwork, kHttp},
    {u"TVDRest", kNetwork, kRest},
    {u"TvdMQTTClient", kNetwork, kMqttClient},
    {u"TvdMQTT", kNetwork, kOldMqtt},
    {u"TvdRemoteService", kNetwork, kRemoteService},
    {u"TvdMarvexServices", kNetwork, kMarvex},
    {u"TvdOpenAIEngine", kNetwork, kOpenAI},
    {u"TVdProEdit", kPro, kProEdit},
    {u"TVDProWebBrowser", kPro, kProWebBrowser},
    {u"TVDProComboBox", kPro, kProComboBox},
    {u"TVdProRadioGroup", kPro, kProRadioGroup},
    {u"TVDProGrid", kPro, kProGrid},
};

} // namespace

// The result is a view and copies nothing. Its rows point into a table that lives as long as the
// program, but className is kept as a bare pointer, so the caller's text must outlive the block; a
// string literal does.
TVdMemberBlock TVdScriptClassRegistry::StringListMembers(const char16_t *className)
{
    return {className, kBridge, kStringListMembers};
}

// Classes come first and member blocks last, since a block needs its class to be registered. A
// null missing list is passed on unchanged and means that nothing is reported.
void TVdScriptClassRegistry::RegisterComponentFamilies(TdiCustomScripter &scripter, QStringList *missing)
{
    // The returned class is ignored on purpose: a null result only means that the host class
    // wasn't supplied, and the loop goes on with the next row.
    for (const TVdClassRow &row : kProClasses)
        DefineClassRow(scripter, row, missing);
    for (const TVdClassRow &row : kGridOptionClasses)
        DefineClassRow(scripter, row, missing);
    // This record is a compiled C++ type taken from the grid header, not a name resolved through
    // the supply. It is thus defined even when the classes around it are left out, and it never
    // appears in the missing list.
    scripter.DefineRecordByRTTI(QMetaType::fromType<TUxGridCellRecRange>());
    for (const TVdClassRow &row : kProGridClasses)
        DefineClassRow(scripter, row, missing);
    // These rows use roInclude, where the earlier tables use roNone. One host class can also serve
    // two script names: TVdVertScrollBox is listed once as TvdVertScrollBox and once under its own
    // spelling, so dropping either row takes a name away from scripts.
    for (const TVdClassRow &row : kNativeClasses)
        DefineClassRow(scripter, row, missing);
    // Runs after every class loop because it finds classes by name. If TVdHttp wasn't supplied,
    // its class row was skipped above, and unless an earlier step registered that name, its block
    // here adds only a note and the remaining blocks still follow.
    for (const TVdMemberBlock &block : kMemberBlocks)
        DefineMemberBlock(scripter, block, missing);
}
