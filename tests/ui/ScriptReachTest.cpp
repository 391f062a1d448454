// What a script of a fully prepared project reaches: the members each class must offer (a table
// kept beside the classes' interfaces), every published property type read and written back in
// each dialect, nil as the reference 0, and the classes met only through a property.

#include "ScriptMemberTable.h"
#include "Vd.LegacyForms.h"

#include "diRtti.h"
#include "diRttiValueTypes.h"

#include <QMetaProperty>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The script members the classes offer, as their interfaces give them.
const TMemberRow kMembers[] = {
    // Forms: the published properties come from the form's ancestors too.
    {u"TFrmVandrelBasisForm", u"Name", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Left", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Top", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"ClientWidth", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Visible", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Fill", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Padding", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"OnShow", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"OnClose", TReach::Property, 0},
    {u"TvdForm", u"Name", TReach::Property, 0},
    {u"TvdForm", u"Visible", TReach::Property, 0},
    {u"TvdGameForm", u"ClientWidth", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Run", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"RunModal", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"vdShow", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"ApplyVolumeChrome", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"ApplyStatusBarStyle", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"SetTopBarVolume", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"SetStatusBarStyle", TReach::Method, 1},
    {u"TvdPythonForm", u"SetTopBarVolume", TReach::Method, 1},
    // The drawing form's published components, list items included.
    {u"TvdDrawForm", u"ScreenshotButton", TReach::Property, 0},
    {u"TvdDrawForm", u"TakePhotoButton", TReach::Property, 0},
    {u"TvdDrawForm", u"BtnNoneDraw", TReach::Property, 0},
    {u"TvdDrawForm", u"BtnDrawClear", TReach::Property, 0},
    {u"TvdDrawForm", u"ListBoxItem1", TReach::Property, 0},
    {u"TvdDrawForm", u"ListBoxItem9", TReach::Property, 0},
    {u"TvdDrawForm", u"DrawApp", TReach::Method, 1},
    {u"TvdDrawForm", u"IconsListAddNewItemByBitmap", TReach::Method, 1},
    // Components of the service families.
    {u"TVDRest", u"Name", TReach::Property, 0},
    {u"TVDRest", u"Owner", TReach::Property, 0},
    {u"TvdMQTT", u"Name", TReach::Property, 0},
    {u"TvdMQTT", u"Owner", TReach::Property, 0},
    {u"TVDMemoryStream", u"Position", TReach::Property, 0},
    {u"TVDMemoryStream", u"Size", TReach::Property, 0},
    {u"TVdWebBrowser", u"Width", TReach::Property, 0},
    {u"TVdWebBrowser", u"ApplyLegacyNavigationFix", TReach::Method, 0},
    {u"TVDAES", u"Name", TReach::Property, 0},
    {u"TVDAES", u"Tag", TReach::Property, 0},
    {u"TVDAES", u"Owner", TReach::Property, 0},
    {u"TVDSHA2Hash", u"Name", TReach::Property, 0},
    {u"TVDJWT", u"Tag", TReach::Property, 0},
    {u"TVdJSonQuery", u"RecordCount", TReach::Property, 0},
    {u"TVdJSonQuery", u"Eof", TReach::Property, 0},
    {u"TVdJSonQuery", u"Active", TReach::Property, 0},
    {u"TVdJSonQuery", u"CreateFromJSON", TReach::ClassMethod, 1},
    {u"TVdJSonQuery", u"DataSetToJSONString", TReach::ClassMethod, 1},
    {u"TvdMQTT", u"Create", TReach::ClassMethod, 3},
    {u"TvdMQTT", u"Create", TReach::ClassMethod, 1},
    // The REST client's parameter, body and accessor members.
    {u"TVDRest", u"GetHeader", TReach::Method, 1},
    {u"TVDRest", u"RemoveHeader", TReach::Method, 1},
    {u"TVDRest", u"ListHeaders", TReach::Method, 0},
    {u"TVDRest", u"GetQuery", TReach::Method, 1},
    {u"TVDRest", u"RemoveQuery", TReach::Method, 1},
    {u"TVDRest", u"ListQuery", TReach::Method, 0},
    {u"TVDRest", u"AddUrlSegment", TReach::Method, 2},
    {u"TVDRest", u"GetUrlSegment", TReach::Method, 1},
    {u"TVDRest", u"RemoveUrlSegment", TReach::Method, 1},
    {u"TVDRest", u"ListUrlSegment", TReach::Method, 0},
    {u"TVDRest", u"AddStreamBody", TReach::Method, 2},
    {u"TVDRest", u"ClearBody", TReach::Method, 0},
    {u"TVDRest", u"ClearParams", TReach::Method, 0},
    {u"TVDRest", u"CompletedTrigger", TReach::Method, 0},
    {u"TVDRest", u"GetSecureProtocols", TReach::Method, 0},
    {u"TVDRest", u"SetSecureProtocols", TReach::Method, 1},
    {u"TVDRest", u"GetConnectTimeout", TReach::Method, 0},
    {u"TVDRest", u"SetConnectTimeout", TReach::Method, 1},
    {u"TVDRest", u"GetProxyPassword", TReach::Method, 0},
    {u"TVDRest", u"SetProxyPassword", TReach::Method, 1},
    {u"TVDRest", u"GetProxyPort", TReach::Method, 0},
    {u"TVDRest", u"SetProxyPort", TReach::Method, 1},
    {u"TVDRest", u"GetProxyServer", TReach::Method, 0},
    {u"TVDRest", u"SetProxyServer", TReach::Method, 1},
    {u"TVDRest", u"GetProxyUsername", TReach::Method, 0},
    {u"TVDRest", u"SetProxyUsername", TReach::Method, 1},
    {u"TVDRest", u"GetResource", TReach::Method, 0},
    {u"TVDRest", u"SetResource", TReach::Method, 1},
    {u"TVDRest", u"GetResponseHeaders", TReach::Method, 0},
    // The chat engine, the SOAP client and the MQTT streams.
    {u"TvdOpenAIEngine", u"API", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"ChatMemo", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"MemoQuery", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"LastRequest", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"ParentForm", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"SetAPI", TReach::Method, 1},
    {u"TvdOpenAIEngine", u"SetChatId", TReach::Method, 1},
    {u"TvdMarvexServices", u"KorvaneService", TReach::Property, 0},
    {u"TvdMQTT", u"SendStream", TReach::Method, 1},
    {u"TvdMQTT", u"ReceivedStream", TReach::Property, 0},
    {u"TvdMQTTClient", u"SendStream", TReach::Method, 4},
    // The value box.
    {u"TvdValue", u"SourceValue", TReach::Property, 0},
    {u"TvdValue", u"AsVariant", TReach::Method, 0},
    {u"TvdValue", u"SetVariant", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"BtnGoBackClick", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"BtnFormMenuClick", TReach::Method, 1},
    {u"TVdStringList", u"VdTagInt", TReach::Property, 0},
    {u"TVdStringList", u"VdTagStr", TReach::Property, 0},
    {u"TVdInAppBrowserObject", u"Open", TReach::Method, 0},
    {u"TVdInAppBrowserObject", u"Open", TReach::Method, 1},
    // Constructors.
    {u"TVdProPanel", u"Create", TReach::ClassMethod, 1},
    {u"TVdProLabel", u"Create", TReach::ClassMethod, 1},
    {u"TVdProButton", u"Create", TReach::ClassMethod, 1},
    {u"TVdProEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVdProSearchEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVDProMemo", u"Create", TReach::ClassMethod, 1},
    {u"TVdProDateEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVdProSwitch", u"Create", TReach::ClassMethod, 1},
    {u"TVdProRadioGroup", u"Create", TReach::ClassMethod, 1},
    {u"TBasisControl", u"Create", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Create", TReach::ClassMethod, 1},
    {u"TVdTextSettings", u"Create", TReach::ClassMethod, 1},
    {u"TVdFontSettings", u"Create", TReach::ClassMethod, 1},
    {u"TVdFontSettings", u"AssignStyleFromVariant", TReach::Method, 1},
    {u"TVdFontSettings", u"StyleAsInt", TReach::Method, 0},
    {u"TVDJSONValue", u"Raw", TReach::Property, 0},
    {u"TVDJSONObject", u"Raw", TReach::Property, 0},
    {u"TVDJSONArray", u"Raw", TReach::Property, 0},
    {u"TVdProListViewDesignerPanel", u"Bindings", TReach::Property, 0},
    {u"TVdProListViewDesignerPanel", u"AddPanelObject", TReach::Method, 2},
    // The members the registry adds to the component classes.
    {u"TVdProListView", u"AddItem", TReach::Method, 4},
    {u"TVdProListView", u"ClearList", TReach::Method, 0},
    {u"TvdComboBox", u"Items", TReach::Property, 1},
    {u"TvdComboBox", u"AddItem", TReach::Method, 2},
    {u"TvdComboBox", u"GetItemIndex", TReach::Method, 1},
    {u"TvdComboBox", u"GetValueIndex", TReach::Method, 1},
    {u"TVdMediaPlayer", u"Play", TReach::Method, 0},
    {u"TVdMediaPlayer", u"Stop", TReach::Method, 0},
    {u"TVdMediaPlayer", u"Clear", TReach::Method, 0},
    {u"TVdRadioGroup", u"AddItem", TReach::Method, 1},
    {u"TVDChart", u"InitSample", TReach::Method, 0},
    {u"TvdGIFImage", u"LoadFromFile", TReach::Method, 1},
    {u"TvdGIFImage", u"Play", TReach::Method, 0},
    {u"TvdGIFImage", u"Stop", TReach::Method, 0},
    {u"TvdCanvas", u"AssignControl", TReach::Method, 1},
    {u"TvdCanvas", u"BeginScene", TReach::Method, 0},
    {u"TvdCanvas", u"EndScene", TReach::Method, 0},
    {u"TvdControl", u"ComponentName", TReach::Method, 0},
    {u"TvdControl", u"SetName", TReach::Method, 1},
    {u"TvdControl", u"GetClassName", TReach::Method, 0},
    {u"TVDAnimatedImage", u"LoadFromFile", TReach::Method, 1},
    {u"TVdHttp", u"GetRequest", TReach::Method, 1},
    {u"TVdHttp", u"PostRequest", TReach::Method, 2},
    {u"TVDRest", u"AddHeader", TReach::Method, 2},
    {u"TVDRest", u"AddQuery", TReach::Method, 2},
    {u"TVDRest", u"AddBody", TReach::Method, 2},
    {u"TVDRest", u"Execute", TReach::Method, 0},
    {u"TVDRest", u"ExecuteAsync", TReach::Method, 0},
    {u"TvdMQTTClient", u"Connect", TReach::Method, 0},
    {u"TvdMQTTClient", u"Disconnect", TReach::Method, 0},
    {u"TvdMQTTClient", u"Subscribe", TReach::Method, 2},
    {u"TvdMQTTClient", u"Unsubscribe", TReach::Method, 1},
    {u"TvdMQTTClient", u"Publish", TReach::Method, 3},
    {u"TvdMQTTClient", u"Send", TReach::Method, 3},
    {u"TvdMQTT", u"Connect", TReach::Method, 0},
    {u"TvdMQTT", u"Disconnect", TReach::Method, 0},
    {u"TvdMQTT", u"Publish", TReach::Method, 2},
    {u"TvdMQTT", u"Send", TReach::Method, 1},
    {u"TvdRemoteService", u"Connect", TReach::Method, 0},
    {u"TvdRemoteService", u"RemoteExec", TReach::Method, 2},
    {u"TvdRemoteService", u"Query", TReach::Method, 1},
    {u"TvdRemoteService", u"ExecProc", TReach::Method, 2},
    {u"TvdRemoteService", u"RefreshSession", TReach::Method, 0},
    {u"TvdRemoteService", u"Health", TReach::Method, 0},
    {u"TvdMarvexServices", u"Create", TReach::ClassMethod, 0},
    {u"TvdMarvexServices", u"DoOperation", TReach::Method, 1},
    {u"TvdMarvexServices", u"DoOperationThread", TReach::Method, 3},
    {u"TvdOpenAIEngine", u"SetToken", TReach::Method, 1},
    {u"TvdOpenAIEngine", u"SetTemperature", TReach::Method, 1},
    {u"TvdOpenAIEngine", u"SetModel", TReach::Method, 1},
    {u"TvdOpenAIEngine", u"SendAIMessage", TReach::Method, 1},
    {u"TVdProEdit", u"SetNextFocus", TReach::Method, 1},
    {u"TVDProWebBrowser", u"EvaluateJavaScript", TReach::Method, 1},
    {u"TVDProWebBrowser", u"Navigate", TReach::Method, 1},
    {u"TVDProWebBrowser", u"GoBack", TReach::Method, 0},
    {u"TVDProWebBrowser", u"GoForward", TReach::Method, 0},
    {u"TVDProWebBrowser", u"Reload", TReach::Method, 0},
    {u"TVDProWebBrowser", u"LoadFile", TReach::Method, 1},
    {u"TVDProWebBrowser", u"ClearCache", TReach::Method, 0},
    {u"TVDProWebBrowser", u"LoadHTML", TReach::Method, 1},
    {u"TVDProComboBox", u"AddItem", TReach::Method, 2},
    {u"TVDProComboBox", u"GetValueIndex", TReach::Method, 1},
    {u"TVDProComboBox", u"GetItemIndex", TReach::Method, 1},
    {u"TVDProComboBox", u"Items", TReach::Property, 1},
    {u"TVDProComboBox", u"SetNextFocus", TReach::Method, 1},
    {u"TVdProRadioGroup", u"AddItem", TReach::Method, 1},
    {u"TVDProGrid", u"ConnectDataSet", TReach::Method, 1},
    {u"TVDProGrid", u"BeginUpdate", TReach::Method, 0},
    {u"TVDProGrid", u"EndUpdate", TReach::Method, 0},
    {u"TVDProGrid", u"ClearSelection", TReach::Method, 0},
    {u"TVDProGrid", u"AutoSizeColumns", TReach::Method, 2},
    {u"TVDProGrid", u"Cells", TReach::Property, 2},
    {u"TVDProGrid", u"ColumnWidths", TReach::Property, 1},
    {u"TVDProGrid", u"RowHeights", TReach::Property, 1},
    {u"TVDProGrid", u"HorzAlignments", TReach::Property, 2},
    {u"TVDProGrid", u"VertAlignments", TReach::Property, 2},
    {u"TVDProGrid", u"FontSizes", TReach::Property, 2},
    {u"TVDProGrid", u"FontStyles", TReach::Property, 2},
    {u"TVDProGrid", u"FontNames", TReach::Property, 2},
    {u"TVDProGrid", u"Colors", TReach::Property, 2},
    {u"TVDProGrid", u"FontColors", TReach::Property, 2},
    {u"TVDProGrid", u"RowCount", TReach::Property, 0},
    {u"TVDProGrid", u"ColumnCount", TReach::Property, 0},
    {u"TvdStringList", u"SaveToFile", TReach::Method, 2},
    {u"TvdStringList", u"LoadFromFile", TReach::Method, 2},
    {u"TvdStringList", u"Count", TReach::Property, 0},
    {u"TvdStringList", u"Capacity", TReach::Property, 0},
    {u"TvdStringList", u"Sorted", TReach::Property, 0},
    {u"TvdStringList", u"Text", TReach::Property, 0},
    {u"TvdStringList", u"Strings", TReach::Property, 1},
    {u"TvdStringList", u"Add", TReach::Method, 1},
    {u"TvdStringList", u"Insert", TReach::Method, 2},
    {u"TvdStringList", u"Delete", TReach::Method, 1},
    {u"TvdStringList", u"Clear", TReach::Method, 0},
    {u"TvdStringList", u"IndexOf", TReach::Method, 1},
    // The script form class: its members and factory methods.
    {u"TForm", u"CreateProSettings", TReach::Method, 0},
    {u"TForm", u"AddNewProPanel", TReach::Method, 2},
    {u"TForm", u"AddNewProLabel", TReach::Method, 3},
    {u"TForm", u"AddNewProButton", TReach::Method, 3},
    {u"TForm", u"AddNewProEdit", TReach::Method, 3},
    {u"TForm", u"AddNewProSearchEdit", TReach::Method, 3},
    {u"TForm", u"AddNewProDateEdit", TReach::Method, 2},
    {u"TForm", u"AddNewProRadioGroup", TReach::Method, 2},
    {u"TForm", u"AddNewProSwitch", TReach::Method, 2},
    {u"TForm", u"AddNewProMemo", TReach::Method, 3},
    {u"TForm", u"AddNewProWebBrowser", TReach::Method, 2},
    {u"TForm", u"AddNewProListViewDesignerPanel", TReach::Method, 2},
    {u"TForm", u"NewProItems", TReach::Method, 0},
    {u"TForm", u"AddNewProListView", TReach::Method, 2},
    {u"TForm", u"AddNewProImage", TReach::Method, 2},
    {u"TForm", u"AddNewProStatusBadge", TReach::Method, 4},
    {u"TForm", u"AddNewProSecondaryButton", TReach::Method, 3},
    {u"TForm", u"AddNewLayout", TReach::Method, 2},
    {u"TForm", u"AddNewMediaPlayer", TReach::Method, 2},
    {u"TForm", u"AddNewBitmapListAnimation", TReach::Method, 2},
    {u"TForm", u"AddNewMenuFrame", TReach::Method, 2},
    {u"TForm", u"NewStringList", TReach::Method, 0},
    {u"TForm", u"NewCanvas", TReach::Method, 0},
    {u"TForm", u"AddNewRadioGroup", TReach::Method, 3},
    {u"TForm", u"AddNewHTMLText", TReach::Method, 3},
    {u"TForm", u"AddNewSyntaxMemo", TReach::Method, 2},
    {u"TForm", u"AddNewQRCodeGenerator", TReach::Method, 3},
    {u"TForm", u"AddNewChart", TReach::Method, 3},
    {u"TForm", u"AddNewGIFImage", TReach::Method, 2},
    {u"TForm", u"NewControl", TReach::Method, 1},
    {u"TForm", u"AddNewAnimatedImage", TReach::Method, 2},
    {u"TForm", u"AddNewWebBrowser", TReach::Method, 2},
    {u"TForm", u"AddNewHttp", TReach::Method, 2},
    {u"TForm", u"NewRest", TReach::Method, 1},
    {u"TForm", u"AddNewMqttClient", TReach::Method, 2},
    {u"TForm", u"NewMQTT", TReach::Method, 2},
    {u"TForm", u"NewRemoteService", TReach::Method, 1},
    {u"TForm", u"AddNewRemoteService", TReach::Method, 1},
    {u"TForm", u"NewMarvexServices", TReach::Method, 1},
    {u"TForm", u"NewOpenAIEngine", TReach::Method, 1},
    {u"TForm", u"AddNewVertScrollBox", TReach::Method, 2},
    {u"TForm", u"AddNewComboBox", TReach::Method, 2},
    {u"TForm", u"AddNewSwitch", TReach::Method, 2},
    {u"TForm", u"AddNewCheckBox", TReach::Method, 3},
    {u"TForm", u"AddNewRadioButton", TReach::Method, 3},
    {u"TForm", u"AddNewExpander", TReach::Method, 3},
    {u"TForm", u"AddNewNumberBox", TReach::Method, 2},
    {u"TForm", u"AddNewSearchBox", TReach::Method, 3},
    {u"TForm", u"AddNewRectangle", TReach::Method, 2},
    {u"TForm", u"AddNewCircle", TReach::Method, 2},
    {u"TForm", u"AddNewImage", TReach::Method, 2},
    {u"TForm", u"AddNewDateEdit", TReach::Method, 2},
    {u"TForm", u"AddNewMemo", TReach::Method, 3},
    {u"TForm", u"AddNewTimer", TReach::Method, 3},
    {u"TForm", u"AddNewSensorsMotion", TReach::Method, 2},
    {u"TForm", u"AddNewScaledLayout", TReach::Method, 2},
    {u"TForm", u"AddNewFramedScrollBox", TReach::Method, 2},
    {u"TForm", u"AddNewLabel", TReach::Method, 3},
    {u"TForm", u"AddNewEdit", TReach::Method, 3},
    {u"TForm", u"AddNewPanel", TReach::Method, 2},
    {u"TForm", u"AddNewButton", TReach::Method, 3},
    {u"TForm", u"AddNewListView", TReach::Method, 2},
    {u"TForm", u"AddNewNativeLabel", TReach::Method, 3},
    {u"TForm", u"AddNewNativeEdit", TReach::Method, 3},
    {u"TForm", u"AddNewNativePanel", TReach::Method, 2},
    {u"TForm", u"AddNewNativeButton", TReach::Method, 3},
    {u"TForm", u"AddNewNativeListView", TReach::Method, 2},
    {u"TForm", u"AddNewStringGrid", TReach::Method, 2},
    {u"TForm", u"AddNewGridLayout", TReach::Method, 2},
    {u"TForm", u"AddNewFlowLayout", TReach::Method, 2},
    {u"TForm", u"AddNewHorzScrollBox", TReach::Method, 2},
    {u"TForm", u"AddNewPageControl", TReach::Method, 2},
    {u"TForm", u"AddNewPageControlContainer", TReach::Method, 3},
    {u"TForm", u"AddNewProComboBox", TReach::Method, 2},
    {u"TForm", u"AddNewProGrid", TReach::Method, 2},
    {u"TForm", u"AddNewMQTTConnection", TReach::Method, 2},
    {u"TForm", u"KeyboardPan", TReach::Property, 0},
    // What the component library's interfaces name, family by family.
    // Script factory contract and native factory.
    {u"TVdBitMapListAnimation", u"PropertyName", TReach::Property, 0},
    {u"TVdHTMLText", u"Text", TReach::Property, 0},
    {u"TVdQRCodeGenerator", u"Text", TReach::Property, 0},
    {u"TVdCheckBox", u"Text", TReach::Property, 0},
    {u"TVdRadioButton", u"Text", TReach::Property, 0},
    {u"TVdExpander", u"Text", TReach::Property, 0},
    {u"TVdNumberBox", u"TextPrompt", TReach::Property, 0},
    {u"TVdMemo", u"Text", TReach::Property, 0},
    {u"TVdTimer", u"Interval", TReach::Property, 0},
    {u"TvdLabel", u"Text", TReach::Property, 0},
    {u"TvdEdit", u"TextPrompt", TReach::Property, 0},
    {u"TvdButton", u"Text", TReach::Property, 0},
    {u"TvdListView", u"Items", TReach::Property, 0},
    {u"TVdMemo", u"Clear", TReach::Method, 0},
    {u"TVDGridLayout", u"ItemHeight", TReach::Property, 0},
    {u"TVDGridLayout", u"ItemWidth", TReach::Property, 0},
    {u"TVdPageControl", u"Click", TReach::Method, 0},
    // Native control wrappers.
    {u"TvdComboBox", u"Clear", TReach::Method, 0},
    {u"TvdComboBox", u"ClearItems", TReach::Method, 0},
    {u"TvdButton", u"Caption", TReach::Property, 0},
    {u"TvdButton", u"BtTag", TReach::Property, 0},
    {u"TvdButton", u"VdTag", TReach::Property, 0},
    {u"TvdButton", u"Left", TReach::Property, 0},
    {u"TvdButton", u"Top", TReach::Property, 0},
    {u"TvdButton", u"GetCaption", TReach::Method, 0},
    {u"TvdButton", u"SetCaption", TReach::Method, 1},
    {u"TvdButton", u"GetLeft", TReach::Method, 0},
    {u"TvdButton", u"GetTop", TReach::Method, 0},
    {u"TvdButton", u"Detach", TReach::Method, 0},
    {u"TvdEdit", u"VdTypeOfField", TReach::Property, 0},
    {u"TvdEdit", u"SQLText", TReach::Property, 0},
    {u"TvdEdit", u"IsNull", TReach::Property, 0},
    {u"TvdEdit", u"IsString", TReach::Property, 0},
    {u"TvdEdit", u"IsText", TReach::Property, 0},
    {u"TvdEdit", u"IsNone", TReach::Property, 0},
    {u"TvdEdit", u"IsFloat", TReach::Property, 0},
    {u"TvdEdit", u"IsInteger", TReach::Property, 0},
    {u"TvdEdit", u"IsDate", TReach::Property, 0},
    {u"TvdEdit", u"IsTime", TReach::Property, 0},
    {u"TvdEdit", u"IsShortTime", TReach::Property, 0},
    {u"TvdEdit", u"IsImage", TReach::Property, 0},
    {u"TvdEdit", u"IsForFloat", TReach::Property, 0},
    {u"TvdEdit", u"Left", TReach::Property, 0},
    {u"TvdEdit", u"Top", TReach::Property, 0},
    {u"TVdPanel", u"Left", TReach::Property, 0},
    {u"TVdPanel", u"Top", TReach::Property, 0},
    {u"TVdImage", u"vdProSettings", TReach::Property, 0},
    {u"TVdDateEdit", u"DateStr", TReach::Property, 0},
    {u"TVdCircle", u"Thickness", TReach::Property, 0},
    {u"TvdCanvas", u"JSON", TReach::Property, 0},
    {u"TvdCanvas", u"ToJSON", TReach::Method, 1},
    {u"TvdCanvas", u"FromJSON", TReach::Method, 1},
    {u"TvdCanvas", u"Log", TReach::Method, 0},
    {u"TVdSyntaxMemo", u"Text", TReach::Property, 0},
    // Native list view.
    {u"TvdListView", u"CheckedProperty", TReach::Property, 0},
    {u"TvdListView", u"ListFieldDefs", TReach::Property, 0},
    {u"TvdListView", u"SearchBox", TReach::Property, 0},
    {u"TvdListView", u"vdSelectedItem", TReach::Method, 0},
    {u"TvdListView", u"vdSelectedItemData", TReach::Method, 1},
    {u"TvdListView", u"vdFindTextItemDataObject", TReach::Method, 2},
    {u"TvdListView", u"vdGetItem", TReach::Method, 1},
    {u"TvdListView", u"vdLoadListViewDataFromDataset", TReach::Method, 1},
    {u"TvdListView", u"GetCheckedItem", TReach::Method, 1},
    {u"TvdListView", u"GetCheckedItemCount", TReach::Method, 0},
    {u"TvdListView", u"GetSearchBox", TReach::Method, 0},
    {u"TvdListView", u"ClearList", TReach::Method, 0},
    {u"TvdListView", u"GetValueCheckBoxList", TReach::Method, 1},
    // Native chart.
    {u"TVdChart", u"vdLoadDataFromJSONStr", TReach::Method, 1},
    {u"TVdChart", u"vdLoadDataFromDataset", TReach::Method, 1},
    {u"TVdChart", u"SetInteractionPanning", TReach::Method, 1},
    {u"TVdChart", u"SetInteractionScaleMode", TReach::Method, 1},
    {u"TVdChart", u"ChartType", TReach::Property, 0},
    // Native layouts and containers.
    {u"TVdVertScrollBox", u"ClearCards", TReach::Method, 0},
    {u"TVdFlowLayout", u"JustifyText", TReach::Property, 0},
    {u"TVdFlowLayout", u"JustifyLastLineText", TReach::Property, 0},
    {u"TVdFlowLayout", u"FlowDirectionText", TReach::Property, 0},
    {u"TVdLayout", u"AutoResize", TReach::Property, 0},
    {u"TVdPageControl", u"OnChange", TReach::Property, 0},
    {u"TVdPageControlContainer", u"Text", TReach::Property, 0},
    {u"TVdMenuFrame", u"Show", TReach::Method, 0},
    {u"TVdMenuFrame", u"CloseMenuBar", TReach::Method, 0},
    {u"TVdMenuFrame", u"VdMenuPosition", TReach::Property, 0},
    {u"TVdMenuFrame", u"SetMenuPosition", TReach::Method, 1},
    // Script basis form and form family.
    {u"TvdPythonForm", u"Run", TReach::Method, 0},
    {u"TvdPythonForm", u"WindowState", TReach::Property, 0},
    {u"TvdPythonForm", u"RunModal", TReach::Method, 0},
    {u"TvdPythonForm", u"vdShow", TReach::Method, 0},
    {u"TvdPythonForm", u"vdHide", TReach::Method, 0},
    {u"TvdPythonForm", u"Close", TReach::Method, 0},
    {u"TvdPythonForm", u"ApplyVolumeChrome", TReach::Method, 0},
    {u"TvdPythonForm", u"ApplyStatusBarStyle", TReach::Method, 0},
    {u"TvdPythonForm", u"SetStatusBarStyle", TReach::Method, 1},
    {u"TvdPythonForm", u"vdTopBarVolume", TReach::Property, 0},
    {u"TvdPythonForm", u"vdStatusBarStyle", TReach::Property, 0},
    {u"TvdPythonForm", u"SetFormColor", TReach::Method, 3},
    {u"TFrmVandrelBasisForm", u"FormActivate", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormVdListViewItemClick", TReach::Method, 2},
    {u"TFrmVandrelBasisForm", u"FormClose", TReach::Method, 2},
    {u"TFrmVandrelBasisForm", u"FormCloseQuery", TReach::Method, 2},
    {u"TFrmVandrelBasisForm", u"FormCreate", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormDeactivate", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormDestroy", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormGesture", TReach::Method, 3},
    {u"TFrmVandrelBasisForm", u"FormHide", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormKeyDown", TReach::Method, 4},
    {u"TFrmVandrelBasisForm", u"FormKeyUp", TReach::Method, 4},
    {u"TFrmVandrelBasisForm", u"FormMouseDown", TReach::Method, 5},
    {u"TFrmVandrelBasisForm", u"FormMouseMove", TReach::Method, 4},
    {u"TFrmVandrelBasisForm", u"FormMouseUp", TReach::Method, 5},
    {u"TFrmVandrelBasisForm", u"FormOrientationSensorSensorChoosing", TReach::Method, 3},
    {u"TFrmVandrelBasisForm", u"FormResize", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormSafeAreaChanged", TReach::Method, 2},
    {u"TFrmVandrelBasisForm", u"FormShow", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"FormVirtualKeyboardHidden", TReach::Method, 3},
    {u"TFrmVandrelBasisForm", u"FormVirtualKeyboardShown", TReach::Method, 3},
    {u"TFrmVandrelBasisForm", u"HandleLifeCycle", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"ShowShareSheetBeforeExecute", TReach::Method, 1},
    {u"TFrmVandrelBasisGuide", u"FormCreate", TReach::Method, 1},
    {u"TFrmVandrelBasisGuide", u"FormVdListViewItemClick", TReach::Method, 2},
    // Legacy paint box and colour names.
    {u"TvdPaintBox", u"Width", TReach::Property, 0},
    {u"TvdPaintBox", u"Height", TReach::Property, 0},
    {u"TvdPaintBox", u"MouseLeave", TReach::Method, 0},
    {u"TvdAlphaColor", u"Create", TReach::ClassMethod, 0},
    // Game, style, drawing, syntax and Python forms.
    {u"TvdStyleForm", u"StyleBook", TReach::Property, 0},
    {u"TvdDrawForm", u"IconsListClear", TReach::Method, 0},
    {u"TvdGameForm", u"FormCreate", TReach::Method, 1},
    {u"TvdGameForm", u"vdAnimateOnFinish", TReach::Method, 1},
    {u"TvdGameForm", u"vdAnimatedPaintBoxAnimationDraw", TReach::Method, 5},
    {u"TvdGameForm", u"vdAnimatedPaintBoxGesture", TReach::Method, 3},
    {u"TvdGameForm", u"vdAnimatedPaintBoxMouseDown", TReach::Method, 5},
    {u"TvdGameForm", u"FormKeyDown", TReach::Method, 4},
    {u"TvdGameForm", u"FormKeyUp", TReach::Method, 4},
    {u"TvdStyleForm", u"FormCreate", TReach::Method, 1},
    {u"TvdDrawForm", u"BackgroundColorBoxChange", TReach::Method, 1},
    {u"TvdDrawForm", u"DrawListBoxChange", TReach::Method, 1},
    {u"TvdDrawForm", u"DrawListBoxClick", TReach::Method, 1},
    {u"TvdDrawForm", u"ForegroundColorBoxChange", TReach::Method, 1},
    {u"TvdDrawForm", u"FormCreate", TReach::Method, 1},
    {u"TvdDrawForm", u"FormDestroy", TReach::Method, 1},
    {u"TvdDrawForm", u"FormMouseMove", TReach::Method, 4},
    {u"TvdDrawForm", u"IconsListBoxMouseMove", TReach::Method, 4},
    {u"TvdDrawForm", u"IconsListBoxMouseUp", TReach::Method, 5},
    {u"TvdDrawForm", u"ImageMenuClick", TReach::Method, 1},
    {u"TvdDrawForm", u"LineThicknessTBChange", TReach::Method, 1},
    {u"TvdDrawForm", u"ListBoxItem1MouseDown", TReach::Method, 5},
    {u"TvdDrawForm", u"ScreenshotButtonClick", TReach::Method, 1},
    {u"TvdDrawForm", u"TakePhotoButtonClick", TReach::Method, 1},
    {u"TvdDrawForm", u"TakePhotoFromCameraDidFinishTaking", TReach::Method, 1},
    {u"TvdSyntaxForm", u"BtnClearAllClick", TReach::Method, 1},
    {u"TvdSyntaxForm", u"BtnLoadClick", TReach::Method, 1},
    {u"TvdSyntaxForm", u"BtnRunClick", TReach::Method, 1},
    {u"TvdSyntaxForm", u"BtnSaveClick", TReach::Method, 1},
    {u"TvdSyntaxForm", u"CmbLanguageChange", TReach::Method, 1},
    {u"TvdSyntaxForm", u"FormCreate", TReach::Method, 1},
    {u"TvdSyntaxForm", u"FormKeyDown", TReach::Method, 4},
    {u"TvdSyntaxForm", u"FormVirtualKeyboardHidden", TReach::Method, 3},
    {u"TvdSyntaxForm", u"FormVirtualKeyboardShown", TReach::Method, 3},
    {u"TvdPythonForm", u"FormCreate", TReach::Method, 1},
    {u"TvdPythonForm", u"FormDestroy", TReach::Method, 1},
    {u"TvdPythonForm", u"PyFormInputOutputSendUniData", TReach::Method, 2},
    // Basis events.
    {u"TBasisControl", u"LastBasisEvent", TReach::Property, 0},
    {u"TBasisControl", u"LastEventCode", TReach::Property, 0},
    // Pro settings.
    {u"TVdProSettings", u"Assign", TReach::Method, 1},
    {u"TVdProListViewSettings", u"Assign", TReach::Method, 1},
    {u"TVdProListViewSettings", u"TextSettings", TReach::Property, 0},
    {u"TVdTextSettings", u"Font", TReach::Property, 0},
    {u"TVdProListViewSettings", u"BackColor", TReach::Property, 0},
    {u"TVdProListViewSettings", u"FontStyle", TReach::Property, 0},
    {u"TVdProSettings", u"FontStyle", TReach::Property, 0},
    {u"TVdFontSettings", u"Style", TReach::Property, 0},
    // Pro control base, panel, label and button.
    {u"TVdProButtonSettings", u"Create", TReach::ClassMethod, 0},
    {u"TVdProVisualControl", u"ApplySettings", TReach::Method, 0},
    {u"TVdProVisualControl", u"SetvdProSettings", TReach::Method, 1},
    {u"TVdProVisualControl", u"GetLeft", TReach::Method, 0},
    {u"TVdProVisualControl", u"GetTop", TReach::Method, 0},
    {u"TVdProVisualControl", u"SetLeft", TReach::Method, 1},
    {u"TVdProVisualControl", u"SetTop", TReach::Method, 1},
    {u"TVdProVisualControl", u"vdSetPosition", TReach::Method, 2},
    {u"TVdProSettings", u"PictureSource", TReach::Property, 0},
    {u"TVdProVisualControl", u"OnClick", TReach::Property, 0},
    // Pro list view and designer panel.
    {u"TVdProListView", u"Create", TReach::ClassMethod, 1},
    {u"TVdProListView", u"Filter", TReach::Method, 1},
    {u"TVdProListView", u"SetListType", TReach::Method, 1},
    {u"TVdProListView", u"SetDesignerPanel", TReach::Method, 1},
    {u"TVdProListView", u"vdLoadProListViewDataFromDataset", TReach::Method, 1},
    {u"TVdProListView", u"vdAddItem", TReach::Method, 1},
    {u"TVdProListView", u"vdSelectedItem", TReach::Method, 0},
    {u"TVdProListView", u"vdSelectedItemData", TReach::Method, 1},
    {u"TVdProListViewDesignerPanel", u"Create", TReach::ClassMethod, 1},
    {u"TVdProListView", u"OnItemClick", TReach::Property, 0},
    // Pro grid.
    {u"TVdProVisualControl", u"Create", TReach::ClassMethod, 1},
    {u"TVDProGrid", u"GridBeginUpdate", TReach::Method, 0},
    {u"TVDProGrid", u"GridEndUpdate", TReach::Method, 0},
    {u"TVDProGrid", u"GridClearSelection", TReach::Method, 0},
    {u"TVdProVisualControl", u"BeginUpdate", TReach::Method, 0},
    {u"TVdProVisualControl", u"EndUpdate", TReach::Method, 0},
    {u"TVDProGrid", u"GetCellValue", TReach::Method, 2},
    {u"TVDProGrid", u"OnCellClick", TReach::Property, 0},
    {u"TVDProGrid", u"OnCellDblClick", TReach::Property, 0},
    {u"TVDProGrid", u"SelectedRow", TReach::Property, 0},
    {u"TVDProGrid", u"SelectedCol", TReach::Property, 0},
    // Pro image and web browser.
    {u"TVdProImage", u"Create", TReach::ClassMethod, 1},
    {u"TVdProImage", u"vdSetImage", TReach::Method, 1},
    {u"TVdProImage", u"ResetSizeTracking", TReach::Method, 0},
    {u"TVdProImage", u"Width", TReach::Property, 0},
    {u"TVdProImage", u"Height", TReach::Property, 0},
    {u"TVdProImageProperties", u"Create", TReach::ClassMethod, 0},
    {u"TVdProImagePicture", u"Create", TReach::ClassMethod, 0},
    {u"TVDProWebBrowser", u"Create", TReach::ClassMethod, 1},
    // Pro factory.
    {u"TVdProPanel", u"BeginUpdate", TReach::Method, 0},
    {u"TVdProLabel", u"Text", TReach::Property, 0},
    {u"TVdProButton", u"Text", TReach::Property, 0},
    {u"TVdProButton", u"PictureSourcePath", TReach::Property, 0},
    {u"TVdProEdit", u"TextPrompt", TReach::Property, 0},
    {u"TVdProSearchEdit", u"TextPrompt", TReach::Property, 0},
    {u"TVdProDateEdit", u"TextPrompt", TReach::Property, 0},
    {u"TVdProSettings", u"IsTransparent", TReach::Property, 0},
    {u"TVdProSettings", u"IsFill", TReach::Property, 0},
    {u"TVdProSettings", u"BorderWidth", TReach::Property, 0},
    {u"TVDProMemo", u"TextPrompt", TReach::Property, 0},
    {u"TVdProImage", u"PictureSourcePath", TReach::Property, 0},
    {u"TVdProSettings", u"BackgroundColor", TReach::Property, 0},
    {u"TVdProSettings", u"BorderColor", TReach::Property, 0},
    {u"TVDProGrid", u"Width", TReach::Property, 0},
    {u"TVDProGrid", u"Height", TReach::Property, 0},
    {u"TVDProGrid", u"Parent", TReach::Property, 0},
    {u"TVDProGrid", u"ProSettings", TReach::Property, 0},
    {u"TVDProComboBox", u"ValueByIndex", TReach::Method, 1},
    {u"TVDProComboBox", u"ItemByIndex", TReach::Method, 1},
    // Remote-service gateway client.
    {u"TvdRemoteService", u"Create", TReach::ClassMethod, 1},
    // MQTT client and project channel.
    {u"TvdMQTTClient", u"UseSSL", TReach::Property, 0},
    {u"TvdMQTTClient", u"Username", TReach::Property, 0},
    {u"TvdMQTTClient", u"Password", TReach::Property, 0},
    {u"TvdMQTTClient", u"KeepAliveInterval", TReach::Property, 0},
    {u"TvdMQTTClient", u"AutoReconnect", TReach::Property, 0},
    {u"TvdMQTTClient", u"AutoReconnectInterval", TReach::Property, 0},
    {u"TvdMQTTClient", u"PingTimeout", TReach::Property, 0},
    {u"TvdMQTTClient", u"WillMessage", TReach::Property, 0},
    {u"TvdMQTTClient", u"WillDelayInterval", TReach::Property, 0},
    {u"TvdMQTT", u"OnPublishReceived", TReach::Property, 0},
    {u"TvdMQTTClient", u"OnConnected", TReach::Property, 0},
    {u"TvdMQTTClient", u"OnDisconnected", TReach::Property, 0},
    {u"TvdMQTTClient", u"OnMessage", TReach::Property, 0},
    {u"TvdMQTT", u"OnStatusChanged", TReach::Property, 0},
    // REST client, HTTP component and web browser wrapper.
    {u"TVDRest", u"OnCompleted", TReach::Property, 0},
    {u"TVDRest", u"Body", TReach::Property, 0},
    {u"TVDRest", u"FormDataBody", TReach::Property, 0},
    {u"TVDRest", u"StreamBody", TReach::Property, 0},
    {u"TVdWebBrowser", u"Create", TReach::ClassMethod, 1},
    // Legacy JSON library.
    {u"TVDJSONValue", u"ToString", TReach::Method, 0},
    {u"TVDJSONValue", u"AsString", TReach::Method, 0},
    {u"TVDJSONValue", u"AsInteger", TReach::Method, 0},
    {u"TVDJSONValue", u"AsFloat", TReach::Method, 0},
    {u"TVDJSONValue", u"AsBoolean", TReach::Method, 0},
    {u"TVDJSONValue", u"AsDateTime", TReach::Method, 0},
    {u"TVDJSONValue", u"IsNull", TReach::Method, 0},
    {u"TVDJSONValue", u"IsString", TReach::Method, 0},
    {u"TVDJSONValue", u"IsNumber", TReach::Method, 0},
    {u"TVDJSONValue", u"IsBoolean", TReach::Method, 0},
    {u"TVDJSONValue", u"IsDateTime", TReach::Method, 0},
    {u"TVDJSONValue", u"GetValueByPath", TReach::Method, 1},
    {u"TVDJSONValue", u"Str", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Num", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Int", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Bool", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"DT", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Null", TReach::ClassMethod, 0},
    {u"TVDJSONArray", u"Create", TReach::ClassMethod, 0},
    {u"TVDJSONArray", u"CreateFromJSON", TReach::ClassMethod, 1},
    {u"TVDJSONArray", u"AddValue", TReach::Method, 1},
    {u"TVDJSONArray", u"AddObject", TReach::Method, 1},
    {u"TVDJSONObject", u"AddArray", TReach::Method, 2},
    {u"TVDJSONArray", u"GetItem", TReach::Method, 1},
    {u"TVDJSONArray", u"Count", TReach::Method, 0},
    {u"TVDJSONArray", u"Remove", TReach::Method, 1},
    {u"TVDJSONArray", u"RemoveValue", TReach::Method, 1},
    {u"TVDJSONArray", u"Clone", TReach::Method, 0},
    {u"TVDJSONArray", u"Merge", TReach::Method, 1},
    {u"TVDJSONArray", u"ToJSONString", TReach::Method, 0},
    {u"TVDJSONArray", u"Clear", TReach::Method, 0},
    {u"TVDJSONObject", u"Create", TReach::ClassMethod, 0},
    {u"TVDJSONObject", u"CreateFromJSON", TReach::ClassMethod, 1},
    {u"TVDJSONObject", u"AddPair", TReach::Method, 2},
    {u"TVDJSONObject", u"AddObject", TReach::Method, 2},
    {u"TVDJSONObject", u"AddJsonPair", TReach::Method, 1},
    {u"TVDJSONObject", u"RemovePair", TReach::Method, 1},
    {u"TVDJSONObject", u"GetValue", TReach::Method, 1},
    {u"TVDJSONObject", u"SetValue", TReach::Method, 2},
    {u"TVDJSONObject", u"GetValueAsPair", TReach::Method, 1},
    {u"TVDJSONObject", u"Count", TReach::Method, 0},
    {u"TVDJSONObject", u"HasKey", TReach::Method, 1},
    {u"TVDJSONObject", u"ToJSONString", TReach::Method, 0},
    {u"TVDJSONObject", u"Clone", TReach::Method, 0},
    {u"TVDJSONObject", u"Merge", TReach::Method, 1},
    {u"TVDJSONObject", u"Clear", TReach::Method, 0},
    {u"TVDJSONPair", u"Create", TReach::ClassMethod, 2},
    {u"TVDJSONPair", u"Key", TReach::Method, 0},
    {u"TVDJSONPair", u"Value", TReach::Method, 0},
    {u"TVDJSON", u"LoadObjectFromFile", TReach::ClassMethod, 1},
    {u"TVDJSON", u"ParseToJSONObject", TReach::ClassMethod, 1},
    {u"TVDJSON", u"SaveObjectToFile", TReach::ClassMethod, 2},
    {u"TVDJSON", u"IsValidJSON", TReach::ClassMethod, 1},
    {u"TVDJSON", u"ParseToJSONArray", TReach::ClassMethod, 1},
    {u"TVDJSON", u"ParseObjectToString", TReach::ClassMethod, 1},
    {u"TVDJSON", u"ParseArrayToString", TReach::ClassMethod, 1},
    // Network factory.
    {u"TvdRemoteService", u"RemoteServiceName", TReach::Property, 0},
    // JSON query data set.
    {u"TVdJsonQuery", u"Create", TReach::ClassMethod, 1},
    {u"TVdJsonQuery", u"UpdateDataset", TReach::Method, 0},
    {u"TVdJsonQuery", u"Post", TReach::Method, 1},
    {u"TVdJsonQuery", u"Delete", TReach::Method, 0},
    {u"TVdJsonQuery", u"IfFieldExists", TReach::Method, 1},
    {u"TVdJsonQuery", u"KeyLocate", TReach::Method, 2},
    {u"TVdJsonQuery", u"GetJSONString", TReach::Method, 0},
    {u"TVdJsonQuery", u"FieldName", TReach::Method, 1},
    {u"TVdJsonQuery", u"RowCount", TReach::Method, 0},
    {u"TVdJsonQuery", u"Value", TReach::Method, 2},
    {u"TVdJsonQuery", u"Fields", TReach::Property, 1},
    // SQL Server and SQLite components and the data-access registry.
    {u"TvdSQLiteQuery", u"FirstRow", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"NextRow", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"EndOfRows", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"FieldText", TReach::Method, 1},
    {u"TvdSQLiteQuery", u"FieldInteger", TReach::Method, 1},
    {u"TvdSQLiteQuery", u"GetFound", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"Exec", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"OpenOrExecute", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"Post", TReach::Method, 0},
    {u"TvdSQLiteQuery", u"Fields", TReach::Method, 1},
    {u"TvdSQLServerConnection", u"Connect", TReach::Method, 0},
    // Legacy crypto.
    {u"TVDAES", u"Decrypt", TReach::Method, 1},
    {u"TVDAES", u"AType", TReach::Property, 0},
    {u"TVDAES", u"IVMode", TReach::Property, 0},
    {u"TVDAES", u"paddingMode", TReach::Property, 0},
    {u"TVDAES", u"Encrypt", TReach::Method, 1},
    {u"TVDAES", u"DecryptStr", TReach::Method, 1},
    // Location, sensors and permissions.
    {u"TVdLocationManager", u"Create", TReach::ClassMethod, 1},
    {u"TVdLocationManager", u"StartLocationSensor", TReach::Method, 0},
    {u"TVdLocationManager", u"StopLocationSensor", TReach::Method, 0},
    {u"TVdLocationManager", u"StopLocationProcess", TReach::Method, 0},
    {u"TVdLocationManager", u"GetLocationInfo", TReach::Method, 0},
    {u"TVdLocationManager", u"FetchLocationBlocking_BG", TReach::Method, 1},
    {u"TVdPermissionManager", u"GetStatus", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"IsGranted", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"Request", TReach::ClassMethod, 2},
    {u"TVdPermissionManager", u"RequestLocation", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"RequestCamera", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"RequestMicrophone", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"RequestPhotos", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"RequestNotifications", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"RequestContacts", TReach::ClassMethod, 1},
    {u"TVdPermissionManager", u"OpenAppSettings", TReach::ClassMethod, 0},
    // Legacy services, streams, share and Python.
    {u"TvdConsole", u"Text", TReach::Method, 1},
    {u"TvdConsole", u"ConsoleForm", TReach::Property, 0},
    {u"TvdDeviceManager", u"CallOnAfterListProcName", TReach::Property, 0},
    {u"TvdDeviceManager", u"ContactsList", TReach::Property, 0},
    {u"TvdPrinterServices", u"BeginDoc", TReach::Method, 0},
    {u"TvdPrinterServices", u"EndDoc", TReach::Method, 0},
    {u"TvdShareService", u"Clear", TReach::Method, 0},
    {u"TvdShareService", u"Share", TReach::Method, 0},
    {u"TvdShareService", u"ShareControl", TReach::Property, 0},
};

TEST(ScriptReach, EveryListedMemberIsReachable)
{
    // One host serves the whole table, since Mismatch takes the scripter by const reference and
    // only looks names up. No row can affect the next, so the order of the table is free and
    // serves the reader only.
    TUiScriptHost host;
    QStringList missing;
    // Some classes stand in the table under two spellings, such as TVdJSonQuery and TVdJsonQuery,
    // or TVDChart and TVdChart. Each row is looked up with its own spelling, so both have to
    // resolve through ClassByName for the test to pass.
    for (const TMemberRow &row : kMembers) {
        // Mismatch stops at the first difference: class, then member, then kind, then count. A
        // property's index count must match exactly, so TVDProGrid.Cells needs an IndexCount of 2.
        // A method's count needs only to lie in a range: TvdMQTT.Create is listed with 3 and with
        // 1, and both rows pass when ArgCount is 3 and DefArgCount is 2, because the range is then
        // 1 to 3.
        const QString why = Mismatch(host.scripter, row);
        // An empty text is the sign of a match, so only rows with a reason are kept. Collecting
        // them instead of failing at once lets one run name every row that differs, which matters
        // when a renamed class breaks many rows together.
        if (!why.isEmpty())
            missing << RowName(row) + QStringLiteral(": ") + why;
    }
    // The joined text is built only when the expectation fails, with one row to a line in the form
    // class.member: reason. A row whose class is unknown reads "class missing", and so does every
    // other row of that class.
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
}

// Every published property of every class the prepared registry knows has a conversion: none
// reads as nothing for want of one.
TEST(ScriptReach, EveryPublishedPropertyTypeHasAConversion)
{
    // No script runs in this test, so the classes walked below are those the preparation of the
    // host has registered. A class registered later than that would not be covered here.
    TUiScriptHost host;
    // A set, because the same text can come up twice: two registry entries that share one
    // meta-object walk the same properties and produce identical lines. The set folds these into
    // one.
    QSet<QString> missing;
    const TdiClasses &classes = host.scripter.Classes();
    // The walk covers the registry itself and not the table of members above, so a newly
    // registered class is checked without any change to this test.
    for (int i = 0; i < classes.Count(); ++i) {
        // ClassRef is the Qt meta-object behind the script class. The types are read from it, so
        // no instance has to be created, and classes that would be awkward to construct in a test
        // are covered as well.
        const QMetaObject *mo = classes.Items(i)->ClassRef;
        // An entry without a meta-object declares no Qt properties that could be walked, so it is
        // passed over. Without this check the next loop would dereference a null pointer.
        if (!mo)
            continue;
        // propertyCount includes inherited properties and numbers those of the base first, so
        // starting at QObject's own count leaves out just objectName. For a class with 3
        // properties over a base with 4 that derives from QObject, the count is 1 + 4 + 3 = 8 and
        // p runs from 1 to 7. Starting at mo->propertyOffset() instead would drop the 4 of the
        // base, which matters when that base is not registered itself.
        for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
            // The handle describes the declaration only. Nothing is read from an object, so a
            // property whose getter has side effects is not disturbed.
            const QMetaProperty property = mo->property(p);
            // tkNone is what RttiTypeKind answers for a type it has no kind for, and this test
            // counts that as a missing conversion. The entry puts the type name first, then class
            // and property in brackets, so that sorting brings all uses of one missing type
            // together. The class named is the one being walked, so an inherited property is
            // listed once under each registered class that inherits it.
            if (RttiTypeKind(property.metaType()) == tkNone)
                missing.insert(QString::fromLatin1(property.typeName()) + QStringLiteral(" (") +
                               QString::fromLatin1(mo->className()) + u'.' + QString::fromLatin1(property.name()) + u')');
        }
    }
    // A QSet has no fixed order and its hash seed can change from run to run, so the entries go
    // into a list that can be sorted. This keeps the failure text the same between runs and easy
    // to compare.
    QStringList sorted(missing.begin(), missing.end());
    sorted.sort();
    // One line for each offending property. Since the type leads the line, a block of lines with
    // the same beginning usually calls for a single new conversion and not for one per property.
    EXPECT_TRUE(sorted.isEmpty()) << qPrintable(sorted.join(u'\n'));
}

// One property of every distinct published type, written and read back, in each dialect: an
// integer, a float, a text, a Boolean, an enumeration, a set, a colour, a class met only through a
// property (the position), an object, nil, an event with a handler and one without.
const QStringList kRoundTrip = {"7", "2.5", "Box", "False", "1", "5", "-65536", "True", "10",
                                "True", "True", "True", "True"};

// Each script makes a form F with two rectangles: R takes the writes, and B stays without a parent
// so that there is a nil object property to read. Every value goes out through ShowMessage after a
// trip through the property, so the texts prove both directions, the write and the read. The form
// is the owner of both rectangles, and the scripts free nothing else.
TEST(ScriptReach, EveryPropertyTypeReadsBackWhatWasWritten)
{
    // The three sources must stay in step, statement by statement, because one list is expected of
    // all. Align takes the ordinal 1, and Sides takes the bit mask 5, binary 101, which is the
    // elements 0 and 2. The colour $FFFF0000 is 4294901760 unsigned and reads back as the signed
    // 32-bit value 4294901760 - 4294967296 = -65536; the comparison after it must still be True
    // against the literal. An event reads back as text: the handler's name is only searched for
    // with Pos, while an unset event has to equal the empty text.
    const TDialectScript scripts[] = {
        {slMRVPascal, R"(var F, R, B;
procedure Clicked(Sender);
begin
end;
begin
  F := TForm.Create(nil);
  R := TRectangle.Create(F);
  B := TRectangle.Create(F);
  R.Parent := F;
  R.Tag := 7; ShowMessage(R.Tag);
  R.XRadius := 2.5; ShowMessage(R.XRadius);
  R.Name := 'Box'; ShowMessage(R.Name);
  R.Visible := False; ShowMessage(R.Visible);
  R.Align := 1; ShowMessage(R.Align);
  R.Sides := 5; ShowMessage(R.Sides);
  R.Fill.Color := $FFFF0000; ShowMessage(R.Fill.Color); ShowMessage(R.Fill.Color = $FFFF0000);
  R.Position.X := 10; ShowMessage(R.Position.X);
  ShowMessage(R.Owner = F);
  ShowMessage(B.Parent = nil);
  R.OnClick := 'Clicked'; ShowMessage(Pos('Clicked', R.OnClick) > 0);
  ShowMessage(R.OnPaint = '');
  F.Free;
end.)"},
        {slMirovan, R"(var F, R, B;
void Clicked(Sender)
{
}
{
  F = TForm.Create(nil);
  R = TRectangle.Create(F);
  B = TRectangle.Create(F);
  R.Parent = F;
  R.Tag = 7; ShowMessage(R.Tag);
  R.XRadius = 2.5; ShowMessage(R.XRadius);
  R.Name = 'Box'; ShowMessage(R.Name);
  R.Visible = False; ShowMessage(R.Visible);
  R.Align = 1; ShowMessage(R.Align);
  R.Sides = 5; ShowMessage(R.Sides);
  R.Fill.Color = $FFFF0000; ShowMessage(R.Fill.Color); ShowMessage(R.Fill.Color == $FFFF0000);
  R.Position.X = 10; ShowMessage(R.Position.X);
  ShowMessage(R.Owner == F);
  ShowMessage(B.Parent == nil);
  R.OnClick = 'Clicked'; ShowMessage(Pos('Clicked', R.OnClick) > 0);
  ShowMessage(R.OnPaint == '');
  F.Free;
})"},
        {slBasic, R"(Sub Clicked(Sender)
End Sub
Dim F, R, B
F = TForm.Create(Nothing)
R = TRectangle.Create(F)
B = TRectangle.Create(F)
R.Parent = F
R.Tag = 7 : ShowMessage(R.Tag)
R.XRadius = 2.5 : ShowMessage(R.XRadius)
R.Name = "Box" : ShowMessage(R.Name)
R.Visible = False : ShowMessage(R.Visible)
R.Align = 1 : ShowMessage(R.Align)
R.Sides = 5 : ShowMessage(R.Sides)
R.Fill.Color = 0xFFFF0000 : ShowMessage(R.Fill.Color) : ShowMessage(R.Fill.Color = 0xFFFF0000)
R.Position.X = 10 : ShowMessage(R.Position.X)
ShowMessage(R.Owner = F)
ShowMessage(B.Parent = Nothing)
R.OnClick = "Clicked" : ShowMessage(Pos("Clicked", R.OnClick) > 0)
ShowMessage(R.OnPaint = "")
F.Free
)"},
    };
    // The size of the array is deduced, so a further dialect needs only another entry. Each script
    // gets a host of its own, so the routine Clicked and the component name Box of one dialect
    // cannot meet those of another. An exception is recorded as a failure and the texts are
    // compared all the same, so the report also shows how far the script came.
    ExpectEachShows(scripts, kRoundTrip);
}

// What a project author meets first: the published properties a class inherits, the members of
// a class met only through a property, the constructors, and nil that compares equal to nil.
TEST(ScriptReach, AProjectAuthorsFirstLinesRun)
{
    // The host gathers the texts of ShowMessage in shown, and RunForError hands back the error as
    // text, empty when the script ran through. Both are needed here: a script can end without an
    // error and still have shown a wrong value.
    TUiScriptHost host;
    // Whatever gets F as its owner is left to F.Free at the end, while J, S and Q have no owner
    // and are freed by hand. The list view L is empty, so vdSelectedItem gives nil and the script
    // takes the 'no item' branch; reading Item.Text there would fail. The colour 4278190335 is
    // $FF0000FF and comes back signed, as 4278190335 - 4294967296 = -16776961.
    const QString error = host.RunForError(QStringLiteral(R"(var F, B, P, J, R, S, L, Item, Img, Q;
begin
  F := TvdForm.Create(nil);
  F.Name := 'Main'; ShowMessage(F.Name);
  F.Visible := False; ShowMessage(F.Visible);
  B := TButton.Create(F);
  B.Position.X := 10; ShowMessage(B.Position.X);
  P := TVdProButton.Create(F); ShowMessage(P.Owner = F);
  J := TVDJSONValue.Create(nil); ShowMessage(J.ToString); J.Free;
  R := TVDRest.Create(F); R.Name := 'Api'; ShowMessage(R.Name);
  S := TVDMemoryStream.Create; S.Size := 5; S.Position := 3; ShowMessage(S.Position); S.Free;
  L := TVdProListView.Create(F);
  Item := L.vdSelectedItem;
  if Item = nil then ShowMessage('no item') else ShowMessage(Item.Text);
  ShowMessage(F.vdFindComponent('Nobody') = nil);
  F.LytTopBar.Fill.Color := 4278190335; ShowMessage(F.LytTopBar.Fill.Color);
  ShowMessage(F.FormVdListView.Items.Count);
  Img := TVdProImage.Create(F); Img.Properties.AutoSize := True; ShowMessage(Img.Properties.AutoSize);
  Q := TVdJSonQuery.CreateFromJSON('[{"a":1},{"a":2}]'); ShowMessage(Q.RecordCount);
  ShowMessage(TVdJSonQuery.DataSetToJSONString(Q)); Q.Free;
  F.Free;
end.)"));
    // An EXPECT and not an ASSERT, so that the list below is compared even after an error. The
    // last text that was shown then tells which statement of the script failed.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // The list needs its own round brackets: the preprocessor does not treat braces as grouping,
    // so the commas inside would otherwise split it into further macro arguments. There are 14
    // texts, one for each ShowMessage that runs, since the if statement shows only one of its two.
    // The JSON value made from nil shows as "null", and the data set made from two objects counts
    // 2 records and turns back into the same JSON text.
    EXPECT_EQ(host.shown, (QStringList{"Main", "False", "10", "True", "null", "Api", "3", "no item", "True", "-16776961",
                                       "0", "True", "2", "[{\"a\":1},{\"a\":2}]"}));
}

// A form of the basis family runs, shows and runs modally its own way: "Run" and "vdShow"
// stack it once on the family's stack and on the navigation history; "RunModal" returns only
// once the form is closed. Its chrome members reach the form's own.
TEST(ScriptReach, ABasisFormRunsShowsAndRunsModallyItsOwnWay)
{
    // The host is captured by reference in the timer's function below, so it has to be alive when
    // the timer fires. That holds because RunModal spins the event loop while RunForError is still
    // running.
    TUiScriptHost host;
    // The navigation history is static and outlives a single test, so forms left in it by an
    // earlier test would spoil the exact comparison at the end. It has to be emptied before the
    // script runs, not after, because the entry made by the script is what is checked.
    TVdFormBridge::ClearFormNavHistory();
    // Closes the modal form from inside its modal run, as the user's back button would.
    QTimer::singleShot(0, [&host] {
        // The timer fires once only, at the first turn of an event loop, and has to find the modal
        // form then. For that reason the script must not pump events before RunModal: the shot
        // would be spent while no form is modal, and nothing would be left to close M.
        for (TObject *object : host.created) {
            // The list holds objects of whatever class the script created, so the cast picks out
            // the basis forms and gives null for the others. M is made as a TvdGameForm and is
            // found this way because that class derives from the basis form.
            auto *form = dynamic_cast<TFrmVandrelBasisForm *>(object);
            // Two basis forms exist at this moment, F shown normally and M run modally. IsModalRun
            // tells them apart, so F stays open for the checks that follow the script. The null
            // test must come first, as the cast fails for other objects.
            if (form && form->IsModalRun()) {
                // The text goes into the same list as the script's own messages, which makes the
                // order of events visible. With "closing" ahead of "after", RunModal is shown to
                // have held the script until the form was closed; if it had returned at once,
                // "after" would come first or "closing" would be absent.
                host.shown << QStringLiteral("closing");
                // The click takes the form's own way out through its back button and not a direct
                // call that ends the modal run, so the button's handler is tested too. If it did
                // not close the form, RunModal would not return and the test would hang here.
                form->GetBtnGoBack()->Click();
            }
        }
    });
    // F is shown twice on purpose, by Run and then by vdShow, so that the checks below can tell
    // whether the second call adds it again. ShowMessage(F) puts a reference to the form first in
    // the list, from which the C++ side finds it later. The style is given as ' Dark ' with blanks
    // and a capital to see it brought to its plain form. The script does not free F, because the
    // form is still examined after the script has ended.
    const QString error = host.RunForError(QStringLiteral(R"(var F, M;
begin
  F := TvdForm.Create(nil);
  ShowMessage(F);
  F.Run;
  F.vdShow;
  F.SetStatusBarStyle(' Dark ');
  F.SetTopBarVolume(False);
  ShowMessage(F.vdTopBarVolume);
  F.ApplyVolumeChrome;
  F.ApplyStatusBarStyle;
  ShowMessage(F.BtnGoBack.Position.X);
  M := TvdGameForm.Create(nil);
  M.RunModal;
  ShowMessage('after');
end.)"));
    // An ASSERT this time, because what follows looks up and uses the form the script should have
    // left behind. After an error there may be no such form, and further checks would only hide
    // the first cause.
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // The first text is the reference to F, which is not a fixed value, so mid(1) leaves it out of
    // the comparison. Of the rest, "False" is the top bar volume as just set, "8" the horizontal
    // position of the back button, and the last two give the order in which the modal run ended.
    EXPECT_EQ(host.shown.mid(1), (QStringList{"False", "8", "closing", "after"}));
    // Index 0 is the text of ShowMessage(F), the first one the script shows, so no other
    // ShowMessage may be put in front of it. A QPointer turns null by itself if the form is
    // deleted, where a plain pointer would dangle.
    QPointer<TFrmVandrelBasisForm> form = host.Shown<TFrmVandrelBasisForm>(0);
    // Stops the test when the reference cannot be resolved to a living basis form, since each
    // check below goes through the pointer.
    ASSERT_TRUE(form);
    // F must still be visible after M has been opened over it, run modally and closed: ending the
    // modal run may close M only and must not reach the form below.
    EXPECT_TRUE(form->GetVisible());
    // Both Run and vdShow have been called on F, so a count of 1 shows that the second call did
    // not push it again. Only F is counted, and the whole stack is not compared, because this test
    // does not empty the stack beforehand as it does the history. The two iterators come from
    // separate calls, so BasisFormStack has to give the same container each time.
    EXPECT_EQ(std::count(TFrmVandrelBasisForm::BasisFormStack().begin(), TFrmVandrelBasisForm::BasisFormStack().end(),
                         form.data()),
              1);
    // Here the whole list can be compared, since it was emptied at the start. F stands in it once
    // in spite of two calls, and M is not in it, so a modal run that has ended leaves no entry
    // that a later step back could lead to.
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), (QList<TCommonCustomForm *>{form.data()}));
    // The script passed ' Dark ', so the result "dark" shows that the outer blanks are removed and
    // the letters made small before the style takes effect. A script author need not hit the exact
    // spelling.
    EXPECT_EQ(form->EffectiveStatusBarStyle(), u"dark");
    // The script left F alive for the checks above, so the test has to free it itself, and only
    // after the last use of the pointer. Otherwise the form would stay on the static stack and in
    // the history for the tests that run later in the same program.
    TObject::Free(form.data());
    ProcessDeferred();
}

// The drawing form's buttons and list items reach the script as what they are: the tool
// list's items and the icon list's first nine, each with its own members.
TEST(ScriptReach, TheDrawingFormsButtonsAndItemsCarryTheirClasses)
{
    // Nothing is shown on screen in this test: the form is created, its components are read
    // through their published properties, and it is freed again. The components must therefore
    // exist as soon as the constructor is done.
    TUiScriptHost host;
    // The members used are the point here, since each needs the right class behind the property:
    // Text on a button, Text on a list item, and IsSelected on an item of the tool list. Setting
    // IsSelected on the line tool must move the selection of the list that holds it, which the
    // script reads through DrawListBox.ItemIndex. If the property gave only a general component,
    // the late-bound access would end in an error.
    const QString error = host.RunForError(QStringLiteral(R"(var D;
begin
  D := TvdDrawForm.Create(nil);
  D.ScreenshotButton.Text := 'Shot'; ShowMessage(D.ScreenshotButton.Text);
  ShowMessage(D.BtnDrawPen.Text);
  ShowMessage(D.BtnDrawClear.Text);
  ShowMessage(D.ListBoxItem1.Text + ' ' + D.ListBoxItem9.Text);
  D.BtnDrawLine.IsSelected := True;
  ShowMessage(D.DrawListBox.ItemIndex);
  D.Free;
end.)"));
    // Checked before the texts, so that a member that cannot be reached is reported by the
    // script's own message as well as by a list that ends early.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // "Pen" and "Clear" are the captions the form itself gives its tools, and "Shot" is the one
    // the script wrote. The icon items carry their own component names as text, hence
    // "ListBoxItem1 ListBoxItem9". The final "2" is a zero-based index: the line tool is the third
    // item of the list, so moving or inserting a tool ahead of it changes this number.
    EXPECT_EQ(host.shown, (QStringList{"Shot", "Pen", "Clear", "ListBoxItem1 ListBoxItem9", "2"}));
}

// The text and font settings are views of the settings object given to their constructor; a
// nil owner, or one freed since, reads the defaults and takes writes without effect.
TEST(ScriptReach, TheTextAndFontSettingsViewTheirOwnerOrNothing)
{
    // Four views are tried on one host: T and Fo look at a living settings object that is freed
    // midway, while N and E have had no owner from the start.
    TUiScriptHost host;
    // The values are written through a view and read from S, and so prove that the view stores
    // nothing itself. The style 3 is a bit mask with bits 0 and 1 set, and appears both in the
    // view and as S.FontStyle. S is freed while T and Fo still exist, which is the case that needs
    // care: the views must notice that their owner is gone and not follow a stale pointer. They do
    // not belong to S, so the script frees each of them afterwards.
    const QString error = host.RunForError(QStringLiteral(R"(var S, T, Fo, N, E;
begin
  S := TVdProSettings.Create;
  T := TVdTextSettings.Create(S); T.WordWrap := True; ShowMessage(S.WordWrap);
  Fo := TVdFontSettings.Create(S); Fo.AssignStyleFromVariant(3); ShowMessage(Fo.StyleAsInt);
  ShowMessage(S.FontStyle);
  N := TVdFontSettings.Create(nil); N.Size := 12; N.AssignStyleFromVariant(1);
  ShowMessage(N.Size); ShowMessage(N.StyleAsInt);
  E := TVdTextSettings.Create(nil); E.Font.Size := 3; E.WordWrap := True; ShowMessage(E.WordWrap);
  S.Free;
  ShowMessage(T.WordWrap); ShowMessage(Fo.StyleAsInt);
  T.Free; Fo.Free; N.Free; E.Free;
end.)"));
    // For the views without an owner this is half of the proof: writing Size, Font.Size or
    // WordWrap to them has to pass silently, so an exception raised for a missing owner would show
    // up here.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // The first three texts come from the living owner. The next three show that the size 12, the
    // style 1 and the WordWrap written without an owner are not kept: they read 0, 0 and False.
    // The last two repeat reads that gave True and 3 earlier, and give False and 0 once S is
    // freed, so the views look to their owner at each read and do not cache.
    EXPECT_EQ(host.shown, (QStringList{"True", "3", "3", "0", "0", "False", "False", "0"}));
}

// The JSON wrappers' Raw reads as a framework JSON value of a copy and takes one; the designer
// panel's Bindings list the bound controls with their field numbers.
TEST(ScriptReach, TheJSONWrappersRawAndTheDesignerPanelsBindings)
{
    // The host is used for two scripts in turn, the first expected to run through and the second
    // to be refused.
    TUiScriptHost host;
    // Ownership is what the order of statements tests. A value read from Raw is a copy that the
    // script must free, and freeing it leaves the wrapper whole. A value assigned to Raw is copied
    // too, so R is freed before O and V are read again; had the wrapper kept the pointer, those
    // reads would touch freed memory. A wrapper made from nil gives nil as its Raw. The panel and
    // the labels belong to F, so only the wrappers O, A and V are freed one by one.
    const QString error = host.RunForError(QStringLiteral(R"(var F, O, A, V, R, P, L, B;
begin
  O := TVDJSONObject.CreateFromJSON('{"a":1}');
  R := O.Raw; ShowMessage(R.ToJSON); R.Free;
  R := TJSONObject.ParseJSONValue('{"b":[true]}'); O.Raw := R; R.Free; ShowMessage(O.ToJSONString);
  A := TVDJSONArray.CreateFromJSON('[1,2]'); R := A.Raw; ShowMessage(R.ToJSON); R.Free;
  V := TVDJSONValue.Create(nil); ShowMessage(V.Raw = nil);
  R := TJSONValue.ParseJSONValue('"x"'); V.Raw := R; R.Free; ShowMessage(V.AsString);
  O.Free; A.Free; V.Free;
  F := TForm.Create(nil);
  P := TVdProListViewDesignerPanel.Create(F);
  L := TLabel.Create(F);
  P.AddPanelObject(L, 2);
  P.AddPanelObject(TLabel.Create(F), 5);
  ShowMessage(P.Bindings.Count);
  B := P.Bindings.Items[1]; ShowMessage(B.Key = L); ShowMessage(B.Value); ShowMessage(P.Bindings.Items[0].Key = L);
  F.Free;
end.)"));
    // The assignment of a framework value to Raw is accepted when its kind fits the wrapper: an
    // object for O, any value for V. An error here would mean that a fitting value was refused.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // Compared before the second script runs on the same host, so that it judges the first one
    // alone. The bindings keep the order in which they were added: item 1 belongs to the second
    // label, so its key is not L ("False") and its value is 5, while item 0 has L as its key
    // ("True"). The values are the field numbers given to AddPanelObject, not positions in the
    // list.
    EXPECT_EQ(host.shown, (QStringList{"{\"a\":1}", "{\"b\":[true]}", "[1,2]", "True", "x", "2", "False", "5", "True"}));
    // An object where an array belongs is refused by name.
    const QString refused = host.RunForError(QStringLiteral(R"(var A, R;
begin
  A := TVDJSONArray.CreateFromJSON('[]');
  R := TJSONObject.ParseJSONValue('{}');
  try
    A.Raw := R;
  finally
    A.Free; R.Free;
  end;
end.)"));
    // The message is searched for and not compared as a whole, which leaves room for text around
    // it, such as a place in the script. An assignment that went through would leave the error
    // empty and fail here as well. The finally block in the script frees both values and then lets
    // the exception go on, so it still reaches RunForError.
    EXPECT_TRUE(refused.contains(u"Raw: the value is not a JSON array")) << qPrintable(refused);
}

} // namespace

namespace {

// Indexes after a member the script reaches late-bound: a string list in a variable, the lines of
// a query's SQL (a property that takes no index, so the index goes to the list's default property), a
// character of a text property (written back through the property), and the designer panel's
// Bindings read directly or through a variable.
const QStringList kIndexedMembers = {"c", "zy", "z", "Qy", "True", "2", "5"};

// The compiler does not know the class of a variable, so whether an index belongs to the property
// or to the object it returns can be settled only when the statement runs. The scripts go through
// the cases in order: a default property on a variable, one behind a property that takes no index,
// a single character of a text, and a list of pairs reached directly and by way of a variable.
TEST(ScriptReach, IndexesAfterALateBoundMemberReachTheDefaultProperty)
{
    // List indexes count from 0 but the characters of a text from 1. SL holds a, b and SL[1] :=
    // 'c' changes the second line. The query's lines x, y become z, y, so the sum shows "zy" and
    // Text[1] is "z". Writing 'Q' to Text[1] must change the character and assign the whole text
    // back to the property, which gives the lines Q, y; were only a temporary copy changed, "zy"
    // would be shown again. Basic joins texts with & where the other two use +, and all three
    // index with square brackets.
    const TDialectScript scripts[] = {
        {slMRVPascal, R"(var F, M, SL, P, L, S;
begin
  F := TForm.Create(nil);
  SL := TStringList.Create; SL.Add('a'); SL.Add('b');
  SL[1] := 'c'; ShowMessage(SL[1]); SL.Free;
  M := TFDQuery.Create(F); M.SQL.Add('x'); M.SQL.Add('y');
  M.SQL[0] := 'z'; ShowMessage(M.SQL[0] + M.SQL[1]);
  ShowMessage(M.SQL.Text[1]);
  M.SQL.Text[1] := 'Q'; ShowMessage(M.SQL[0] + M.SQL[1]);
  P := TVdProListViewDesignerPanel.Create(F);
  L := TLabel.Create(F);
  P.AddPanelObject(L, 2); P.AddPanelObject(TLabel.Create(F), 5);
  ShowMessage(P.Bindings[0].Key = L); ShowMessage(P.Bindings[0].Value);
  S := P.Bindings; ShowMessage(S[1].Value);
  F.Free;
end.)"},
        {slMirovan, R"(var F, M, SL, P, L, S;
{
  F = TForm.Create(nil);
  SL = TStringList.Create; SL.Add('a'); SL.Add('b');
  SL[1] = 'c'; ShowMessage(SL[1]); SL.Free;
  M = TFDQuery.Create(F); M.SQL.Add('x'); M.SQL.Add('y');
  M.SQL[0] = 'z'; ShowMessage(M.SQL[0] + M.SQL[1]);
  ShowMessage(M.SQL.Text[1]);
  M.SQL.Text[1] = 'Q'; ShowMessage(M.SQL[0] + M.SQL[1]);
  P = TVdProListViewDesignerPanel.Create(F);
  L = TLabel.Create(F);
  P.AddPanelObject(L, 2); P.AddPanelObject(TLabel.Create(F), 5);
  ShowMessage(P.Bindings[0].Key == L); ShowMessage(P.Bindings[0].Value);
  S = P.Bindings; ShowMessage(S[1].Value);
  F.Free;
})"},
        {slBasic, R"(Dim F, M, SL, P, L, S
F = TForm.Create(Nothing)
SL = TStringList.Create : SL.Add("a") : SL.Add("b")
SL[1] = "c" : ShowMessage(SL[1]) : SL.Free
M = TFDQuery.Create(F) : M.SQL.Add("x") : M.SQL.Add("y")
M.SQL[0] = "z" : ShowMessage(M.SQL[0] & M.SQL[1])
ShowMessage(M.SQL.Text[1])
M.SQL.Text[1] = "Q" : ShowMessage(M.SQL[0] & M.SQL[1])
P = TVdProListViewDesignerPanel.Create(F)
L = TLabel.Create(F)
P.AddPanelObject(L, 2) : P.AddPanelObject(TLabel.Create(F), 5)
ShowMessage(P.Bindings[0].Key = L) : ShowMessage(P.Bindings[0].Value)
S = P.Bindings : ShowMessage(S[1].Value)
F.Free
)"},
    };
    // The same seven texts are expected in each dialect. The last three come from the bindings:
    // the key of the first is L, its value is 2, and the value of the second is 5 when read
    // through the variable S, so the variable must hold the list itself for the index to find its
    // default property.
    ExpectEachShows(scripts, kIndexedMembers);
}

} // namespace

namespace {

// The permission manager from a script: every kind is granted on the desktop, a request answers
// Granted (1) through the named routine of the unit, an empty name asks for no answer, and a
// kind out of range is refused.
TEST(ScriptReach, ThePermissionManagerAnswersThroughTheNamedRoutine)
{
    // The permission manager is used through class methods alone, so the script creates no
    // instance, and the host has only texts to collect and no objects to release.
    TUiScriptHost host;
    // The valid kinds end at 6, as the script reads the status of 6 without an error and is
    // refused at 7. The call with 7 must remain the last statement, because its exception ends the
    // script and anything after it would not run. Answered has one parameter, the status as a
    // number, and is found by the name given as text, so it must stand in the same unit under
    // exactly the name that the requests pass.
    const QString error = host.RunForError(QStringLiteral(R"(procedure Answered(Status);
begin
  ShowMessage('answer ' + IntToStr(Status));
end;
begin
  ShowMessage(TVdPermissionManager.IsGranted(0));
  ShowMessage(TVdPermissionManager.GetStatus(6));
  TVdPermissionManager.RequestLocation('Answered');
  TVdPermissionManager.Request(1, 'Answered');
  TVdPermissionManager.RequestContacts('');
  TVdPermissionManager.OpenAppSettings;
  TVdPermissionManager.IsGranted(7);
end.)"));
    // The two requests that name a routine give one "answer 1" each, and the one with the empty
    // name adds nothing, nor does OpenAppSettings. The list is read as soon as RunForError
    // returns, so the answers have to arrive while the script is still running; a manager that
    // answered later from the event loop would fail here.
    EXPECT_EQ(host.shown, (QStringList{"True", "1", "answer 1", "answer 1"}));
    // In this test an error is the expected end, and the message must name the refused number so
    // that a script author can find the wrong call. An empty error, meaning that kind 7 was
    // accepted, fails the search too. The texts were compared first, and with EXPECT, so a fault
    // in one part does not hide the other.
    EXPECT_TRUE(error.contains(u"Unknown permission kind: 7")) << qPrintable(error);
}

} // namespace
