// The integer constants of the component library (the last part of step fifteen): enumeration
// values, option values and modes that scripts pass to components by name. They go to the
// system library, so every unit sees them as global identifiers.

#include "Vd.ScriptRegistry.Classes.h"

#include "diScripter.h"

namespace {

// 304 constants in 54 families, in registration order.
const TdiConstantRow kConstants[] = {
    // list view layout
    {u"lvList", 0}, {u"lvIcon", 1}, {u"lvWaterFall", 2},
    // alignment
    {u"alNone", 0}, {u"alTop", 1}, {u"alLeft", 5}, {u"alRight", 9}, {u"alBottom", 13}, {u"alClient", 21},
    {u"alCenter", 23}, {u"alContents", 22}, {u"alMostTop", 17}, {u"alMostBottom", 18}, {u"alMostLeft", 19},
    {u"alMostRight", 20}, {u"alVertCenter", 24}, {u"alHorzCenter", 25}, {u"alHorizontal", 26},
    {u"alVertical", 27}, {u"alScale", 28}, {u"alFit", 29}, {u"alFitLeft", 30}, {u"alFitRight", 31},
    // field input type
    {u"taString", 0}, {u"taText", 1}, {u"taNone", 2}, {u"taFloat", 3}, {u"taInteger", 4}, {u"taDate", 5},
    {u"taTime", 6}, {u"taShortTime", 7}, {u"taImage", 8}, {u"taForFloat", 9},
    // auto-resize direction
    {u"ardHorizontal", 1}, {u"ardVertical", 2},
    // pro alignment
    {u"palLeading", 0}, {u"palCenter", 1}, {u"palTrailing", 2},
    // font style
    {u"fsBold", 0}, {u"fsItalic", 1}, {u"fsUnderline", 2}, {u"fsStrikeOut", 3},
    // event kinds
    {u"tbeOnClick", 0}, {u"tbeOnEnter", 1}, {u"tbeOnExit", 2}, {u"tbeOnItemClick", 3}, {u"tbeOnChange", 4},
    {u"tbeOnChangeTracking", 5}, {u"tbeOnGetQRCode", 6}, {u"tbeOnTimer", 7}, {u"tbeOnFormResize", 8},
    {u"tbeOnFormActivate", 9}, {u"tbeOnFormClose", 10}, {u"tbeOnFormCloseQuery", 11},
    {u"tbeOnFormDeactivate", 12}, {u"tbeOnFormHide", 13}, {u"tbeOnFormShow", 14}, {u"tbeOnFormKeyDown", 15},
    {u"tbeOnFormKeyUp", 16}, {u"tbeOnFormBackground", 17}, {u"tbeOnFormTerminate", 18},
    {u"tbeOnMotionSensorChoosing", 19}, {u"tbeOnMotionSensorStateChanged", 20},
    {u"tbeOnMQTTStatusChanged", 21}, {u"tbeOnMQTTPublishReceived", 22}, {u"tbeOnVirtualKeyboardShown", 23},
    {u"tbeOnVirtualKeyboardHidden", 24}, {u"tbeOnGridCellClick", 25}, {u"tbeOnGesture", 26},
    {u"tbeOnMouseDown", 27}, {u"tbeOnMouseMove", 28}, {u"tbeOnMouseUp", 29}, {u"tbeOnProGridCellClick", 30},
    {u"tbeOnProGridCellDblClick", 31}, {u"tbeOnMQTTClientConnected", 32},
    {u"tbeOnMQTTClientDisconnected", 33}, {u"tbeOnMQTTClientMessage", 34},
    {u"tbeOnProWebBrowserBeforeNavigate", 35}, {u"tbeOnProWebBrowserNavigateComplete", 36},
    {u"tbeOnTap", 37}, {u"tbeOnKeyUp", 38}, {u"tbeOnKeyDown", 39}, {u"tbeOnFormCreate", 40},
    {u"tbeOnWebBrowserDidFinishLoad", 41}, {u"tbeOnSwitch", 100},
    // grid lines
    {u"vdGNone", 0}, {u"vdGVertical", 1}, {u"vdGHorizontal", 2}, {u"vdGCross", 3},
    // list-view panel fields
    {u"vdCaption", 0}, {u"vdText", 1}, {u"vdText1", 2}, {u"vdText2", 3}, {u"vdText3", 4}, {u"vdText4", 5},
    {u"vdText5", 6}, {u"vdText6", 7}, {u"vdImage1", 8}, {u"vdImage2", 9}, {u"vdRecord_GUID", 10},
    // orientation
    {u"vdHorizontal", 0}, {u"vdVertical", 1},
    // anchors
    {u"akLeft", 0}, {u"akTop", 1}, {u"akRight", 2}, {u"akBottom", 3},
    // chart kind
    {u"vdCLine", 0}, {u"vdCBar", 1}, {u"vdCPie", 2}, {u"vdCSizedPie", 3},
    // side
    {u"vdRight", 0}, {u"vdLeft", 1},
    // type
    {u"vdTypeDefault", 0}, {u"vdTypeFirst", 1}, {u"vdTypeSecond", 2},
    // form template
    {u"ftNone", 0}, {u"ftItems", 1}, {u"ftProducts", 2}, {u"ftCustomers", 3}, {u"ftTasks", 4},
    {u"ftEmployees", 5}, {u"ftThreads", 6}, {u"ftTypes", 7}, {u"ftMembers", 8}, {u"ftGroups", 9},
    {u"ftMasters", 10}, {u"ftActivities", 11}, {u"ftThreadDetails", 12}, {u"ftBaseCustoms", 13},
    {u"ftThreadsView", 14}, {u"ftSurexams", 15},
    // form display type
    {u"fdtNone", 0}, {u"fdtSingle", 1}, {u"fdtBasket", 2}, {u"fdtGuide", 3}, {u"fdtBasketPopup", 4},
    {u"fdtBasketCheckList", 5}, {u"fdtBasketWithMaster", 6},
    // form list object
    {u"loDefault", 0}, {u"loProListView", 1}, {u"loAlListView", 2}, {u"loTmListView", 3},
    // form record option
    {u"froReadOnly", 0}, {u"froAddNew", 1}, {u"froAddNewDetail", 2}, {u"froUpdate", 3},
    // form filter option
    {u"ffoNoFilter", 0}, {u"ffoDoFilter", 1}, {u"ffoDoFilterWithEmpty", 2},
    // gestures
    {u"igZoom", 0}, {u"igPan", 1}, {u"igRotate", 2}, {u"igTwoFingerTap", 3}, {u"igPressAndTap", 4},
    {u"igLongTap", 5},
    // style setting
    {u"ssFamily", 0}, {u"ssSize", 1}, {u"ssStyle", 2}, {u"ssFontColor", 3},
    // orientation sensor type
    {u"ostTilt", 0}, {u"ostHeading", 1},
    // fill kind
    {u"fbkNone", 0}, {u"fbkSolid", 1}, {u"fbkGradient", 2}, {u"fbkBitmap", 3}, {u"fbkResource", 4},
    // fill wrap mode
    {u"fbwmTile", 0}, {u"fbwmTileOriginal", 1}, {u"fbwmTileStretch", 2},
    // side
    {u"sdTop", 0}, {u"sdLeft", 1}, {u"sdBottom", 2}, {u"sdRight", 3},
    // form border style
    {u"fbsNone", 0}, {u"fbsSingle", 1}, {u"fbsSizeable", 2}, {u"fbsToolWindow", 3}, {u"fbsSizeToolWin", 4},
    // window state
    {u"fwsNormal", 0}, {u"fwsMinimized", 1}, {u"fwsMaximized", 2},
    // form position
    {u"fpDesigned", 0}, {u"fpDefault", 1}, {u"fpDefaultPosOnly", 2}, {u"fpDefaultSizeOnly", 3},
    {u"fpScreenCenter", 4}, {u"fpDesktopCenter", 5}, {u"fpMainFormCenter", 6}, {u"fpOwnerFormCenter", 7},
    // virtual keyboard type
    {u"vktDefault", 0}, {u"vktNumsAndPunctuation", 1}, {u"vktNumberPad", 2}, {u"vktPhonePad", 3},
    {u"vktAlphabet", 4}, {u"vktURL", 5}, {u"vktNamePhonePad", 6}, {u"vktEmailAddress", 7},
    {u"vktDecimalNumberPad", 8},
    // grid selection mode
    {u"smNone", 0}, {u"smSingleCell", 1}, {u"smSingleRow", 2}, {u"smSingleColumn", 3},
    // text alignment (leading first)
    {u"taLeading", 0}, {u"taCenter", 1}, {u"taTrailing", 2},
    // shift state
    {u"ssShift", 0}, {u"ssAlt", 1}, {u"ssCtrl", 2}, {u"ssLeft", 3}, {u"ssRight", 4}, {u"ssMiddle", 5},
    {u"ssDouble", 6}, {u"ssTouch", 7}, {u"ssPen", 8}, {u"ssCommand", 9}, {u"ssHorizontal", 10},
    // image wrap mode
    {u"wmOriginal", 0}, {u"wmFit", 1}, {u"wmStretch", 2}, {u"wmTile", 3}, {u"wmCenter", 4}, {u"wmPlace", 5},
    // locate options
    {u"loCaseInsensitive", 0}, {u"loPartialKey", 1},
    // replace flags
    {u"rfReplaceAll", 0}, {u"rfIgnoreCase", 1},
    // corners
    {u"crAllCorners", 0},
    // file open mode
    {u"fmOpenRead", 0}, {u"fmOpenWrite", 1}, {u"fmOpenReadWrite", 2}, {u"fmExclusive", 4},
    {u"fmShareExclusive", 16}, {u"fmShareDenyWrite", 32}, {u"fmShareDenyNone", 64}, {u"fmCreate", 65535},
    // file state
    {u"fmClosed", 0}, {u"fmInput", 1}, {u"fmOutput", 2}, {u"fmInOut", 3},
    // key length
    {u"kl128", 128}, {u"kl192", 192}, {u"kl256", 256},
    // cipher mode
    {u"diECB", 0}, {u"diCBC", 1}, {u"diOFB", 2}, {u"diCTR", 3}, {u"diCFB", 16},
    // IV mode
    {u"rand", 0}, {u"userdefined", 1},
    // padding mode
    {u"PKCS7", 0}, {u"nopadding", 1}, {u"None", 2}, {u"ISO10126", 3},
    // output encoding
    {u"base64", 0}, {u"hexa", 1}, {u"base64url", 2}, {u"base32", 3}, {u"raw", 4},
    // Unicode flag
    {u"noUni", 0}, {u"yesUni", 1},
    // SHA-3 kind
    {u"tsha", 0}, {u"txof", 1},
    // secure protocol
    {u"SSL2", 0}, {u"SSL3", 1}, {u"TLS1", 2}, {u"TLS11", 3}, {u"TLS12", 4}, {u"TLS13", 5},
    // web engine
    {u"weNone", 0}, {u"weIEOnly", 1}, {u"weEdgeOnly", 2}, {u"weEdgeIfAvailable", 3},
    // corner
    {u"crTopLeft", 0}, {u"crTopRight", 1}, {u"crBottomLeft", 2}, {u"crBottomRight", 3},
    // cursors
    {u"crHandPoint", -21}, {u"crHourGlass", -11}, {u"crNo", -18}, {u"crSQLWait", -17}, {u"crAppStart", -19},
    // tab size mode
    {u"tsmAutoSize", 0}, {u"tsmFixedSize", 1}, {u"tsmFixedSizeAutoShrink", 2}, {u"tsmAutoTabSize", 3},
    // tab layout position
    {u"tlpLeft", 0}, {u"tlpRight", 3}, {u"tlpTop", 1}, {u"tlpBottom", 2},
    // tab multiline
    {u"tlmNone", 0}, {u"tlmEnabled", 1}, {u"tlmEnabledActiveTab", 2},
    // REST parameter kind
    {u"pkCookie", 0}, {u"pkGETorPOST", 1}, {u"pkURLSEGMENT", 2}, {u"pkHTTPHEADER", 3},
    {u"pkREQUESTBODY", 4}, {u"pkFILE", 5}, {u"pkQUERY", 6},
    // REST method
    {u"rmPOST", 0}, {u"rmPUT", 1}, {u"rmGET", 2}, {u"rmDELETE", 3}, {u"rmPATCH", 4},
};

} // namespace

std::span<const TdiConstantRow> TVdScriptClassRegistry::Constants() { return kConstants; }

void TVdScriptClassRegistry::RegisterConstants(TdiCustomScripter &scripter)
{
    if (TdiClass *system = scripter.SystemLibrary())
        AddConstantRows(*system, kConstants);
}
