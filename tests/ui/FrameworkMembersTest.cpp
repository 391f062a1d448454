// The framework's classes as projects written for it know them: one table of the published
// properties and public methods each class documents (inherited ones where a script meets them
// first), checked against a fully prepared runtime's registry; then the everyday members used on
// a form in each dialect, and the game form's sprites carrying their animation's name in
// TagString.

#include "ScriptMemberTable.h"
#include "Vd.LegacyForms.Game.h"

#include "FMX.Ani.h"
#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <QFile>
#include <QGraphicsItem>

#include <gtest/gtest.h>

namespace {

// Checks the script-side face of the framework in two ways: by looking members up in the registry
// and by running code that uses them. The lookup tests pass table rows or Qt meta-objects to the
// scripter of a TUiScriptHost and gather whatever is missing into one list, which must end empty.
// The script tests run a text and compare the strings it showed, in order, with an expected list,
// either on one host or through ExpectEachShows for three dialects. Two of them read their scripts
// from disk and are skipped when a text comes back empty. One test leaves scripts aside and calls
// the controls from C++.
constexpr TReach P = TReach::Property;
// The number that ends a row goes with this reach: for a method it is the arguments taken, for a
// property the indexes. SetBounds has 4, Cells has 2 and a plain property has 0. A name that takes
// several argument counts has a row for each, as DrawBitmap has with 4 and 5, so dropping one row
// leaves that form unchecked.
constexpr TReach M = TReach::Method;
// Constructors are listed under this reach too, next to ClassName and InheritsFrom, because a
// script calls them on the class and not on an object: TButton.Create(F).
constexpr TReach C = TReach::ClassMethod;

// The unit tests/scripts/<dialect>/runtime/NAME.<dialect>, which the runtime fixtures also run as a
// project through vdrun; empty when the sources are not known.
QByteArray RuntimeFixture(const char *dialect, const char *name)
{
    // An unset variable and one set to nothing both give an empty string here, so the test below
    // covers the two cases alike.
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    // Without this return the path would begin with "/tests/scripts" and be looked for at the root
    // of the file system.
    if (sources.isEmpty())
        return {};
    // The dialect is used twice, as folder and as file extension: "pas" with "members_added" gives
    // tests/scripts/pas/runtime/members_added.pas under the source folder. The three values are
    // filled in by one arg call, so a percent sign inside the source path is not taken for a
    // further place marker.
    QFile file(QStringLiteral("%1/tests/scripts/%2/runtime/%3.%2").arg(sources, QLatin1String(dialect), QLatin1String(name)));
    // A file that cannot be opened gives the same empty array as an unknown source folder, so
    // callers need a single isEmpty test. The file is opened without the Text flag, which keeps
    // its line endings as they are stored.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Written from the framework's documented interfaces. What the framework documents but cannot
// mean anything here is left out and listed in docs/fmx-layer.md ("Framework members left out").
const TMemberRow kFramework[] = {
    // TObject and TComponent.
    {u"TComponent", u"ClassName", C, 0},
    {u"TComponent", u"ClassNameIs", C, 1},
    {u"TComponent", u"InheritsFrom", C, 1},
    {u"TComponent", u"Name", P, 0},
    {u"TComponent", u"Tag", P, 0},
    {u"TComponent", u"Owner", P, 0},
    {u"TComponent", u"ComponentCount", P, 0},
    {u"TComponent", u"ComponentIndex", P, 0},
    {u"TComponent", u"Components", P, 1},
    {u"TComponent", u"FindComponent", M, 1},
    {u"TComponent", u"Free", M, 0},
    {u"TComponent", u"Create", C, 1},
    // The application object.
    {u"TApplication", u"Terminate", M, 0},
    {u"TApplication", u"MainForm", P, 0},
    {u"TApplication", u"Title", P, 0},
    {u"TApplication", u"ProcessMessages", M, 0},
    // TFmxObject.
    {u"TFmxObject", u"Parent", P, 0},
    {u"TFmxObject", u"ChildrenCount", P, 0},
    {u"TFmxObject", u"Children", P, 0},
    {u"TFmxObject", u"Index", P, 0},
    {u"TFmxObject", u"TagString", P, 0},
    {u"TFmxObject", u"TagFloat", P, 0},
    {u"TFmxObject", u"TagObject", P, 0},
    {u"TFmxObject", u"StyleName", P, 0},
    {u"TFmxObject", u"AddObject", M, 1},
    {u"TFmxObject", u"InsertObject", M, 2},
    {u"TFmxObject", u"RemoveObject", M, 1},
    {u"TFmxObject", u"IsChild", M, 1},
    {u"TFmxObject", u"BeginUpdate", M, 0},
    {u"TFmxObject", u"EndUpdate", M, 0},
    {u"TFmxObject", u"IsUpdating", M, 0},
    {u"TFmxObject", u"BringToFront", M, 0},
    {u"TFmxObject", u"SendToBack", M, 0},
    {u"TFmxChildrenList", u"Count", P, 0},
    {u"TFmxChildrenList", u"Items", P, 1},
    // TControl: published properties and events.
    {u"TControl", u"Align", P, 0},
    {u"TControl", u"Anchors", P, 0},
    {u"TControl", u"ClipChildren", P, 0},
    {u"TControl", u"Cursor", P, 0},
    {u"TControl", u"Enabled", P, 0},
    {u"TControl", u"Height", P, 0},
    {u"TControl", u"Width", P, 0},
    {u"TControl", u"Size", P, 0},
    {u"TControl", u"Position", P, 0},
    {u"TControl", u"Margins", P, 0},
    {u"TControl", u"Padding", P, 0},
    {u"TControl", u"Opacity", P, 0},
    {u"TControl", u"RotationAngle", P, 0},
    {u"TControl", u"RotationCenter", P, 0},
    {u"TControl", u"Scale", P, 0},
    {u"TControl", u"HitTest", P, 0},
    {u"TControl", u"Locked", P, 0},
    {u"TControl", u"TabOrder", P, 0},
    {u"TControl", u"TabStop", P, 0},
    {u"TControl", u"Visible", P, 0},
    {u"TControl", u"Hint", P, 0},
    {u"TControl", u"ShowHint", P, 0},
    {u"TControl", u"ParentShowHint", P, 0},
    {u"TControl", u"OnClick", P, 0},
    {u"TControl", u"OnDblClick", P, 0},
    {u"TControl", u"OnMouseDown", P, 0},
    {u"TControl", u"OnMouseMove", P, 0},
    {u"TControl", u"OnMouseUp", P, 0},
    {u"TControl", u"OnMouseEnter", P, 0},
    {u"TControl", u"OnMouseLeave", P, 0},
    {u"TControl", u"OnKeyDown", P, 0},
    {u"TControl", u"OnKeyUp", P, 0},
    {u"TControl", u"OnEnter", P, 0},
    {u"TControl", u"OnExit", P, 0},
    {u"TControl", u"OnResize", P, 0},
    {u"TControl", u"OnResized", P, 0},
    {u"TControl", u"OnPainting", P, 0},
    {u"TControl", u"OnPaint", P, 0},
    {u"TControl", u"OnTap", P, 0},
    {u"TControl", u"OnGesture", P, 0},
    {u"TControl", u"OnMouseWheel", P, 0},
    {u"TControl", u"OnCanFocus", P, 0},
    // TControl: public members.
    {u"TControl", u"CanFocus", P, 0},
    {u"TControl", u"IsFocused", P, 0},
    {u"TControl", u"IsMouseOver", P, 0},
    {u"TControl", u"Pressed", P, 0},
    {u"TControl", u"ParentControl", P, 0},
    {u"TControl", u"Controls", P, 1},
    {u"TControl", u"ControlsCount", P, 0},
    {u"TControl", u"AbsoluteOpacity", P, 0},
    {u"TControl", u"AbsoluteEnabled", P, 0},
    {u"TControl", u"AbsoluteRect", P, 0},
    {u"TControl", u"BoundsRect", P, 0},
    {u"TControl", u"LocalRect", P, 0},
    {u"TControl", u"SetBounds", M, 4},
    {u"TControl", u"SetFocus", M, 0},
    {u"TControl", u"ResetFocus", M, 0},
    {u"TControl", u"Repaint", M, 0},
    {u"TControl", u"AbsoluteToLocal", M, 1},
    {u"TControl", u"LocalToAbsolute", M, 1},
    {u"TControl", u"PointInObject", M, 2},
    {u"TControl", u"HasHint", M, 0},
    {u"TControl", u"MakeScreenshot", M, 0},
    // Canvas and Touch are accessor methods here (docs/fmx-layer.md, Graphics).
    {u"TControl", u"Canvas", M, 0},
    {u"TControl", u"Touch", M, 0},
    // Styled, text and presented controls.
    {u"TStyledControl", u"StyleLookup", P, 0},
    {u"TStyledControl", u"ApplyStyleLookup", M, 0},
    {u"TStyledControl", u"NeedStyleLookup", M, 0},
    {u"TStyledControl", u"OnApplyStyleLookup", P, 0},
    {u"TPresentedControl", u"StyleLookup", P, 0},
    {u"TTextControl", u"Text", P, 0},
    {u"TTextControl", u"TextSettings", P, 0},
    {u"TTextControl", u"Font", P, 0},
    {u"TTextControl", u"FontColor", P, 0},
    {u"TTextControl", u"TextAlign", P, 0},
    {u"TTextControl", u"VertTextAlign", P, 0},
    {u"TTextControl", u"WordWrap", P, 0},
    {u"TTextControl", u"Trimming", P, 0},
    {u"TTextControl", u"StyledSettings", P, 0},
    {u"TPresentedTextControl", u"Text", P, 0},
    // Buttons, labels, check boxes.
    {u"TCustomButton", u"StaysPressed", P, 0},
    {u"TCustomButton", u"IsPressed", P, 0},
    {u"TCustomButton", u"GroupName", P, 0},
    {u"TCustomButton", u"ModalResult", P, 0},
    {u"TCustomButton", u"RepeatClick", P, 0},
    {u"TCustomButton", u"Default", P, 0},
    {u"TCustomButton", u"Cancel", P, 0},
    {u"TButton", u"StaysPressed", P, 0},
    {u"TButton", u"IsPressed", P, 0},
    {u"TButton", u"Text", P, 0},
    {u"TButton", u"TagString", P, 0},
    {u"TButton", u"SetBounds", M, 4},
    {u"TButton", u"Create", C, 1},
    {u"TLabel", u"AutoSize", P, 0},
    {u"TLabel", u"WordWrap", P, 0},
    {u"TLabel", u"Text", P, 0},
    {u"TLabel", u"StyledSettings", P, 0},
    {u"TLabel", u"TextSettings", P, 0},
    {u"TLabel", u"Hint", P, 0},
    {u"TLabel", u"Create", C, 1},
    {u"TCheckBox", u"IsChecked", P, 0},
    {u"TCheckBox", u"Text", P, 0},
    {u"TCheckBox", u"OnChange", P, 0},
    {u"TRadioButton", u"GroupName", P, 0},
    {u"TRadioButton", u"IsChecked", P, 0},
    // The edit.
    {u"TEdit", u"Text", P, 0},
    {u"TEdit", u"TextPrompt", P, 0},
    {u"TEdit", u"MaxLength", P, 0},
    {u"TEdit", u"ReadOnly", P, 0},
    {u"TEdit", u"Password", P, 0},
    {u"TEdit", u"FilterChar", P, 0},
    {u"TEdit", u"KeyboardType", P, 0},
    {u"TEdit", u"ReturnKeyType", P, 0},
    {u"TEdit", u"KillFocusByReturn", P, 0},
    {u"TEdit", u"TextSettings", P, 0},
    {u"TEdit", u"StyledSettings", P, 0},
    {u"TEdit", u"AutoSelect", P, 0},
    {u"TEdit", u"CheckSpelling", P, 0},
    {u"TEdit", u"HideSelectionOnExit", P, 0},
    {u"TEdit", u"Font", P, 0},
    {u"TEdit", u"FontColor", P, 0},
    {u"TEdit", u"TextAlign", P, 0},
    {u"TEdit", u"VertTextAlign", P, 0},
    {u"TEdit", u"SelStart", P, 0},
    {u"TEdit", u"SelLength", P, 0},
    {u"TEdit", u"SelText", P, 0},
    {u"TEdit", u"CaretPosition", P, 0},
    {u"TEdit", u"StyleLookup", P, 0},
    {u"TEdit", u"OnChange", P, 0},
    {u"TEdit", u"OnChangeTracking", P, 0},
    {u"TEdit", u"OnTyping", P, 0},
    {u"TEdit", u"OnValidating", P, 0},
    {u"TEdit", u"OnValidate", P, 0},
    {u"TEdit", u"OnApplyStyleLookup", P, 0},
    {u"TEdit", u"OnMouseWheel", P, 0},
    {u"TEdit", u"SelectAll", M, 0},
    {u"TEdit", u"ClearSelection", M, 0},
    {u"TEdit", u"ResetSelection", M, 0},
    {u"TEdit", u"CopyToClipboard", M, 0},
    {u"TEdit", u"CutToClipboard", M, 0},
    {u"TEdit", u"PasteFromClipboard", M, 0},
    {u"TEdit", u"GoToTextBegin", M, 0},
    {u"TEdit", u"GoToTextEnd", M, 0},
    {u"TEdit", u"CharCase", P, 0},
    {u"TMemo", u"ClearSelection", M, 0},
    {u"TMemo", u"CopyToClipboard", M, 0},
    {u"TMemo", u"CutToClipboard", M, 0},
    {u"TMemo", u"PasteFromClipboard", M, 0},
    {u"TMemo", u"UnDo", M, 0},
    {u"TMemo", u"CaretPosition", P, 0},
    {u"TMemo", u"GoToLineBegin", M, 0},
    {u"TMemo", u"GoToLineEnd", M, 0},
    {u"TMemo", u"Font", P, 0},
    {u"TMemo", u"FontColor", P, 0},
    {u"TMemo", u"TextAlign", P, 0},
    {u"TListBox", u"MultiSelectStyle", P, 0},
    {u"TListBox", u"SelectAll", M, 0},
    {u"TListBox", u"ScrollToItem", M, 1},
    {u"TEdit", u"Create", C, 1},
    // Shapes and images.
    {u"TRectangle", u"Fill", P, 0},
    {u"TRectangle", u"Stroke", P, 0},
    {u"TRectangle", u"XRadius", P, 0},
    {u"TRectangle", u"YRadius", P, 0},
    {u"TRectangle", u"Corners", P, 0},
    {u"TRectangle", u"CornerType", P, 0},
    {u"TRectangle", u"OnMouseWheel", P, 0},
    {u"TRectangle", u"Sides", P, 0},
    {u"TRectangle", u"TagString", P, 0},
    {u"TCircle", u"Fill", P, 0},
    {u"TCircle", u"Stroke", P, 0},
    {u"TImage", u"Bitmap", P, 0},
    {u"TImage", u"MultiResBitmap", P, 0},
    {u"TImage", u"WrapMode", P, 0},
    {u"TImage", u"DisableInterpolation", P, 0},
    {u"TImage", u"BitmapMargins", P, 0},
    {u"TImage", u"MarginWrapMode", P, 0},
    // Graphics.
    {u"TBitmap", u"Width", P, 0},
    {u"TBitmap", u"Height", P, 0},
    {u"TBitmap", u"IsEmpty", P, 0},
    {u"TBitmap", u"BitmapScale", P, 0},
    {u"TBitmap", u"SetSize", M, 2},
    {u"TBitmap", u"Clear", M, 1},
    {u"TBitmap", u"ClearRect", M, 2},
    {u"TBitmap", u"Resize", M, 2},
    {u"TBitmap", u"FlipHorizontal", M, 0},
    {u"TBitmap", u"FlipVertical", M, 0},
    {u"TBitmap", u"LoadFromFile", M, 1},
    {u"TBitmap", u"SaveToFile", M, 1},
    {u"TBitmap", u"LoadFromStream", M, 1},
    {u"TBitmap", u"SaveToStream", M, 1},
    {u"TBitmap", u"CreateThumbnail", M, 2},
    {u"TBitmap", u"LoadThumbnailFromFile", M, 3},
    {u"TBitmap", u"Canvas", M, 0},
    {u"TBitmap", u"Create", C, 2},
    {u"TBitmap", u"CreateFromFile", C, 1},
    {u"TMultiResBitmap", u"Count", P, 0},
    {u"TMultiResBitmap", u"Items", P, 1},
    {u"TMultiResBitmap", u"Add", M, 0},
    {u"TMultiResBitmap", u"Clear", M, 0},
    {u"TMultiResBitmap", u"ItemByScale", M, 1},
    {u"TMultiResBitmap", u"Bitmaps", M, 1},
    {u"TCanvas", u"Fill", P, 0},
    {u"TCanvas", u"Stroke", P, 0},
    {u"TCanvas", u"Font", P, 0},
    {u"TCanvas", u"Width", P, 0},
    {u"TCanvas", u"Height", P, 0},
    {u"TCanvas", u"BeginScene", M, 0},
    {u"TCanvas", u"EndScene", M, 0},
    {u"TCanvas", u"Clear", M, 1},
    {u"TCanvas", u"ClearRect", M, 2},
    {u"TCanvas", u"DrawLine", M, 3},
    {u"TCanvas", u"DrawRect", M, 5},
    {u"TCanvas", u"FillRect", M, 5},
    {u"TCanvas", u"DrawEllipse", M, 2},
    {u"TCanvas", u"FillEllipse", M, 2},
    {u"TCanvas", u"DrawArc", M, 5},
    {u"TCanvas", u"FillArc", M, 5},
    {u"TCanvas", u"DrawPath", M, 2},
    {u"TCanvas", u"FillPath", M, 2},
    {u"TCanvas", u"DrawBitmap", M, 4},
    {u"TCanvas", u"DrawBitmap", M, 5},
    {u"TCanvas", u"FillText", M, 7},
    {u"TCanvas", u"FillText", M, 4},
    {u"TCanvas", u"TextWidth", M, 1},
    {u"TCanvas", u"TextHeight", M, 1},
    {u"TTextSettings", u"Font", P, 0},
    {u"TTextSettings", u"FontColor", P, 0},
    {u"TTextSettings", u"HorzAlign", P, 0},
    {u"TTextSettings", u"VertAlign", P, 0},
    {u"TTextSettings", u"WordWrap", P, 0},
    {u"TTextSettings", u"Trimming", P, 0},
    {u"TPathData", u"Data", P, 0},
    {u"TPathData", u"Count", P, 0},
    {u"TPathData", u"MoveTo", M, 1},
    {u"TPathData", u"LineTo", M, 1},
    {u"TPathData", u"QuadCurveTo", M, 2},
    {u"TPathData", u"CurveTo", M, 3},
    {u"TPathData", u"ClosePath", M, 0},
    {u"TPathData", u"AddEllipse", M, 1},
    {u"TPathData", u"AddRectangle", M, 3},
    {u"TPathData", u"Clear", M, 0},
    {u"TPathData", u"GetBounds", M, 0},
    {u"TTouchManager", u"InteractiveGestures", P, 0},
    // Media, animation, styles and sensors.
    {u"TMediaPlayer", u"FileName", P, 0},
    {u"TMediaPlayer", u"State", P, 0},
    {u"TMediaPlayer", u"Duration", P, 0},
    {u"TMediaPlayer", u"CurrentTime", P, 0},
    {u"TMediaPlayer", u"Volume", P, 0},
    {u"TMediaPlayer", u"Play", M, 0},
    {u"TMediaPlayer", u"Stop", M, 0},
    {u"TMediaPlayer", u"Clear", M, 0},
    {u"TBitmapListAnimation", u"AnimationBitmap", P, 0},
    {u"TBitmapListAnimation", u"AnimationCount", P, 0},
    {u"TBitmapListAnimation", u"AnimationRowCount", P, 0},
    {u"TBitmapListAnimation", u"PropertyName", P, 0},
    {u"TBitmapListAnimation", u"Duration", P, 0},
    {u"TBitmapListAnimation", u"Delay", P, 0},
    {u"TBitmapListAnimation", u"Enabled", P, 0},
    {u"TBitmapListAnimation", u"Loop", P, 0},
    {u"TBitmapListAnimation", u"AutoReverse", P, 0},
    {u"TBitmapListAnimation", u"Inverse", P, 0},
    {u"TBitmapListAnimation", u"Interpolation", P, 0},
    {u"TBitmapListAnimation", u"AnimationType", P, 0},
    {u"TBitmapListAnimation", u"Running", P, 0},
    {u"TBitmapListAnimation", u"Trigger", P, 0},
    {u"TBitmapListAnimation", u"TriggerInverse", P, 0},
    {u"TBitmapListAnimation", u"OnProcess", P, 0},
    {u"TBitmapListAnimation", u"OnFinish", P, 0},
    {u"TBitmapListAnimation", u"Start", M, 0},
    {u"TBitmapListAnimation", u"Stop", M, 0},
    {u"TBitmapListAnimation", u"StopAtCurrent", M, 0},
    {u"TStyleBook", u"FileName", P, 0},
    {u"TStyleBook", u"UseStyleManager", P, 0},
    {u"TStyleBook", u"Resource", P, 0},
    {u"TStyleBook", u"LoadFromFile", M, 1},
    {u"TStyleBook", u"Clear", M, 0},
    {u"TOrientationSensor", u"Active", P, 0},
    {u"TOrientationSensor", u"Sensor", P, 0},
    {u"TOrientationSensor", u"OnSensorChoosing", P, 0},
    {u"TOrientationSensor", u"OnDataChanged", P, 0},
    {u"TOrientationSensor", u"OnStateChanged", P, 0},
    {u"TCustomOrientationSensor", u"TiltX", P, 0},
    {u"TCustomOrientationSensor", u"TiltY", P, 0},
    {u"TCustomOrientationSensor", u"TiltZ", P, 0},
    {u"TCustomOrientationSensor", u"HeadingX", P, 0},
    {u"TCustomOrientationSensor", u"HeadingY", P, 0},
    {u"TCustomOrientationSensor", u"HeadingZ", P, 0},
    {u"TCustomOrientationSensor", u"State", P, 0},
    {u"TCustomOrientationSensor", u"AvailableProperties", P, 0},
    // The list view and its items.
    {u"TListView", u"Items", P, 0},
    {u"TListView", u"ItemIndex", P, 0},
    {u"TListView", u"Selected", P, 0},
    {u"TListView", u"ItemAppearanceObjects", P, 0},
    {u"TListView", u"ItemAppearance", P, 0},
    {u"TListView", u"SearchVisible", P, 0},
    {u"TListView", u"PullToRefresh", P, 0},
    {u"TListView", u"EditMode", P, 0},
    {u"TListView", u"OnItemClick", P, 0},
    {u"TListView", u"OnChange", P, 0},
    {u"TListView", u"OnPullRefresh", P, 0},
    {u"TListView", u"TagString", P, 0},
    {u"TListView", u"Create", C, 1},
    {u"TListView", u"ScrollTo", M, 1},
    {u"TAppearanceListViewItems", u"Count", P, 0},
    {u"TAppearanceListViewItems", u"Item", P, 1},
    {u"TAppearanceListViewItems", u"Add", M, 0},
    {u"TAppearanceListViewItems", u"Delete", M, 1},
    {u"TAppearanceListViewItems", u"Insert", M, 1},
    {u"TAppearanceListViewItems", u"IndexOf", M, 1},
    {u"TAppearanceListViewItems", u"Remove", M, 1},
    {u"TAppearanceListViewItems", u"Clear", M, 0},
    {u"TAppearanceListViewItems", u"BeginUpdate", M, 0},
    {u"TAppearanceListViewItems", u"EndUpdate", M, 0},
    {u"TListViewItem", u"Text", P, 0},
    {u"TListViewItem", u"Detail", P, 0},
    {u"TListViewItem", u"Index", P, 0},
    {u"TListViewItem", u"Checked", P, 0},
    {u"TListViewItem", u"Tag", P, 0},
    {u"TListViewItem", u"TagString", P, 0},
    {u"TListViewItem", u"TagObject", P, 0},
    {u"TListViewItem", u"Data", P, 1},
    {u"TListViewItem", u"ButtonText", P, 0},
    {u"TListViewItem", u"Bitmap", P, 0},
    {u"TListViewItem", u"Purpose", P, 0},
    {u"TListViewItem", u"Objects", P, 0},
    {u"TListItemText", u"Text", P, 0},
    {u"TListItemText", u"Visible", P, 0},
    {u"TTextObjectAppearance", u"Font", P, 0},
    {u"TTextObjectAppearance", u"TextColor", P, 0},
    {u"TTextObjectAppearance", u"TextAlign", P, 0},
    {u"TTextObjectAppearance", u"TextVertAlign", P, 0},
    {u"TTextObjectAppearance", u"WordWrap", P, 0},
    {u"TTextObjectAppearance", u"Visible", P, 0},
    {u"TTextObjectAppearance", u"Width", P, 0},
    {u"TTextObjectAppearance", u"Height", P, 0},
    {u"TTextObjectAppearance", u"PlaceOffset", P, 0},
    // The library's wrappers reach their ancestors' members.
    {u"TvdButton", u"StaysPressed", P, 0},
    {u"TvdButton", u"TagString", P, 0},
    {u"TvdButton", u"Hint", P, 0},
    {u"TvdButton", u"OnApplyStyleLookup", P, 0},
    {u"TvdButton", u"OnCanFocus", P, 0},
    {u"TvdLabel", u"AutoSize", P, 0},
    {u"TvdLabel", u"WordWrap", P, 0},
    {u"TvdLabel", u"TagFloat", P, 0},
    {u"TvdEdit", u"SelStart", P, 0},
    {u"TvdEdit", u"SelectAll", M, 0},
    {u"TvdEdit", u"OnValidate", P, 0},
    {u"TvdEdit", u"OnValidating", P, 0},
    {u"TVdPanel", u"SetBounds", M, 4},
    {u"TvdRectangle", u"TagString", P, 0},
    {u"TVdImage", u"TagString", P, 0},
    {u"TVdCheckBox", u"IsChecked", P, 0},
    {u"TVdCheckBox", u"Hint", P, 0},
    {u"TVdLayout", u"ControlsCount", P, 0},
    // String lists and the controls that hold them.
    {u"TStrings", u"Add", M, 1},
    {u"TStrings", u"AddObject", M, 2},
    {u"TStrings", u"AddStrings", M, 1},
    {u"TStrings", u"Assign", M, 1},
    {u"TStrings", u"BeginUpdate", M, 0},
    {u"TStrings", u"EndUpdate", M, 0},
    {u"TStrings", u"Clear", M, 0},
    {u"TStrings", u"Delete", M, 1},
    {u"TStrings", u"Exchange", M, 2},
    {u"TStrings", u"IndexOf", M, 1},
    {u"TStrings", u"IndexOfName", M, 1},
    {u"TStrings", u"Insert", M, 2},
    {u"TStrings", u"Count", P, 0},
    {u"TStrings", u"Strings", P, 1},
    {u"TStrings", u"Objects", P, 1},
    {u"TStrings", u"Names", P, 1},
    {u"TStrings", u"Values", P, 1},
    {u"TStrings", u"ValueFromIndex", P, 1},
    {u"TStrings", u"Text", P, 0},
    {u"TStrings", u"CommaText", P, 0},
    {u"TStrings", u"DelimitedText", P, 0},
    {u"TStrings", u"Delimiter", P, 0},
    {u"TStrings", u"NameValueSeparator", P, 0},
    {u"TStringList", u"Sort", M, 0},
    {u"TStringList", u"Create", C, 1},
    {u"TStringList", u"Find", M, 2},
    {u"TStringList", u"Sorted", P, 0},
    {u"TStringList", u"Duplicates", P, 0},
    {u"TStringList", u"CaseSensitive", P, 0},
    {u"TStringList", u"Exchange", M, 2},
    {u"TStringList", u"AddObject", M, 2},
    {u"TStringList", u"Objects", P, 1},
    {u"TStringList", u"IndexOfName", M, 1},
    {u"TStringList", u"ValueFromIndex", P, 1},
    {u"TStringList", u"Assign", M, 1},
    {u"TStringList", u"AddStrings", M, 1},
    {u"TStringList", u"BeginUpdate", M, 0},
    {u"TStringList", u"NameValueSeparator", P, 0},
    {u"TStringList", u"Create", C, 0},
    {u"TMemo", u"Lines", P, 0},
    {u"TMemo", u"Text", P, 0},
    {u"TMemo", u"TagString", P, 0},
    {u"TMemo", u"Create", C, 1},
    {u"TListBox", u"Items", P, 0},
    {u"TListBox", u"ItemIndex", P, 0},
    {u"TListBox", u"Hint", P, 0},
    {u"TComboEdit", u"Items", P, 0},
    {u"TComboEdit", u"SelStart", P, 0},
    {u"TGrid", u"RowCount", P, 0},
    {u"TStringGrid", u"Cells", P, 2},
    // JSON.
    {u"TJSONArray", u"Count", P, 0},
    {u"TJSONArray", u"Items", P, 1},
    {u"TJSONArray", u"Add", M, 1},
    {u"TJSONArray", u"AddElement", M, 1},
    {u"TJSONArray", u"Get", M, 1},
    {u"TJSONObject", u"Count", P, 0},
    {u"TJSONObject", u"Pairs", P, 1},
    {u"TJSONObject", u"AddPair", M, 2},
    {u"TJSONObject", u"RemovePair", M, 1},
    {u"TJSONObject", u"GetValue", M, 1},
    {u"TJSONValue", u"ToString", M, 0},
    // Data access.
    {u"TDataSet", u"Active", P, 0},
    {u"TDataSet", u"Eof", P, 0},
    {u"TDataSet", u"RecordCount", P, 0},
    {u"TDataSet", u"FieldByName", M, 1},
    {u"TDataSet", u"First", M, 0},
    {u"TDataSet", u"Next", M, 0},
    {u"TDataSet", u"Open", M, 0},
    {u"TDataSet", u"Close", M, 0},
    {u"TField", u"AsString", P, 0},
    {u"TField", u"AsInteger", P, 0},
    {u"TField", u"FieldName", P, 0},
    {u"TField", u"Value", P, 0},
    {u"TDataSource", u"DataSet", P, 0},
    {u"TDataSource", u"Create", C, 1},
    {u"TBindingsList", u"Create", C, 1},
    {u"TBindSourceDB", u"Create", C, 1},
    {u"TLinkGridToDataSource", u"Create", C, 1},
    // Constructors with arguments, data sets' definitions, fields and filters.
    {u"TJSONString", u"Create", C, 1},
    {u"TJSONNumber", u"Create", C, 1},
    {u"TJSONBool", u"Create", C, 1},
    {u"TJSONPair", u"Create", C, 2},
    {u"TJSONObject", u"Create", C, 1},
    {u"TJSONArray", u"Create", C, 2},
    {u"TBytesStream", u"Create", C, 1},
    {u"TDataSet", u"FieldDefs", P, 0},
    {u"TDataSet", u"Fields", P, 0},
    {u"TDataSet", u"Fields", M, 1},
    {u"TDataSet", u"Filter", P, 0},
    {u"TDataSet", u"Filtered", P, 0},
    {u"TDataSet", u"Refresh", M, 0},
    {u"TDataSet", u"FindField", M, 1},
    {u"TDataSet", u"Lookup", M, 3},
    {u"TDataSet", u"GetBookmark", M, 0},
    {u"TDataSet", u"GotoBookmark", M, 1},
    {u"TDataSet", u"FreeBookmark", M, 1},
    {u"TFDMemTable", u"Create", C, 1},
    {u"TFDMemTable", u"CreateDataSet", M, 0},
    {u"TFDMemTable", u"EmptyDataSet", M, 0},
    {u"TFieldDefs", u"Count", P, 0},
    {u"TFieldDefs", u"Items", P, 1},
    {u"TFieldDefs", u"Add", M, 2},
    {u"TFieldDefs", u"Add", M, 4},
    {u"TFieldDefs", u"Clear", M, 0},
    {u"TFieldDefs", u"IndexOf", M, 1},
    {u"TFieldDefs", u"Find", M, 1},
    {u"TFieldDef", u"Name", P, 0},
    {u"TFieldDef", u"DataType", P, 0},
    {u"TFieldDef", u"Size", P, 0},
    {u"TFieldDef", u"Required", P, 0},
    {u"TFields", u"Count", P, 0},
    {u"TFields", u"Fields", P, 1},
    {u"TFields", u"FieldByName", M, 1},
    {u"TFields", u"FindField", M, 1},
    {u"TFields", u"Clear", M, 0},
    // Memos, list boxes and combo boxes: selection, sorting and the chosen item.
    {u"TMemo", u"SelStart", P, 0},
    {u"TMemo", u"SelLength", P, 0},
    {u"TMemo", u"SelText", P, 0},
    {u"TMemo", u"GoToTextBegin", M, 0},
    {u"TMemo", u"GoToTextEnd", M, 0},
    {u"TMemo", u"StyledSettings", P, 0},
    {u"TVdMemo", u"SelStart", P, 0},
    {u"TVdMemo", u"GoToTextBegin", M, 0},
    {u"TVdSyntaxMemo", u"SelStart", P, 0},
    {u"TVdSyntaxMemo", u"SelLength", P, 0},
    {u"TVdSyntaxMemo", u"SelText", P, 0},
    {u"TVdSyntaxMemo", u"GoToTextBegin", M, 0},
    {u"TVdSyntaxMemo", u"GoToTextEnd", M, 0},
    {u"TListBox", u"Sorted", P, 0},
    {u"TListBox", u"ListItems", P, 1},
    {u"TListBox", u"ClearSelection", M, 0},
    {u"TListBox", u"ItemByIndex", M, 1},
    {u"TComboBox", u"Selected", P, 0},
    {u"TvdComboBox", u"Selected", P, 0},
};

// Copying persistent parts, the JSON object's values by name, the string grid's selection and
// columns, constructors of the grid and the plain component, a form's bounds, the bitmap's and
// the edges' remaining public members.
const TMemberRow kFrameworkParts[] = {
    {u"TPersistent", u"Assign", M, 1},
    {u"TBitmap", u"Assign", M, 1},
    {u"TTextSettings", u"Assign", M, 1},
    {u"TFont", u"Assign", M, 1},
    {u"TBounds", u"Assign", M, 1},
    {u"TMultiResBitmap", u"Assign", M, 1},
    {u"TBrush", u"Assign", M, 1},
    {u"TStrings", u"Assign", M, 1},
    {u"TBounds", u"Rect", P, 0},
    {u"TBounds", u"Empty", M, 0},
    {u"TBounds", u"MarginEmpty", M, 0},
    {u"TBounds", u"PaddingRect", M, 1},
    {u"TBounds", u"MarginRect", M, 1},
    {u"TBounds", u"SetBounds", M, 4},
    {u"TPosition", u"Point", P, 0},
    {u"TFont", u"Create", C, 0},
    {u"TGradientPoints", u"Delete", M, 1},
    {u"TStrokeBrush", u"Dash", P, 0},
    {u"TStrings", u"ToStringArray", P, 1},
    {u"TBitmap", u"Rotate", M, 1},
    {u"TBitmap", u"ReplaceOpaqueColor", M, 1},
    {u"TBitmap", u"CopyFromBitmap", M, 4},
    {u"TJSONObject", u"Values", P, 1},
    {u"TStringGrid", u"Create", C, 1},
    {u"TStringGrid", u"Row", P, 0},
    {u"TStringGrid", u"Col", P, 0},
    {u"TStringGrid", u"Selected", P, 0},
    {u"TStringGrid", u"SelectCell", M, 2},
    {u"TStringGrid", u"Columns", P, 1},
    {u"TStringGrid", u"Columns", M, 1},
    {u"TStringGrid", u"ColumnByIndex", M, 1},
    {u"TStringGrid", u"ClearColumns", M, 0},
    {u"TStringGrid", u"ColumnCount", P, 0},
    {u"TvdStringGrid", u"Row", P, 0},
    {u"TForm", u"SetBounds", M, 4},
    {u"TForm", u"KeyDown", M, 3},
    {u"TForm", u"OnDestroy", P, 0},
    {u"TRectF", u"Create", C, 4},
    {u"TRectF", u"Create", C, 3},
    {u"TRectF", u"Create", C, 2},
    {u"TRectF", u"Create", C, 0},
    {u"TPointF", u"Create", C, 2},
    {u"TColumn", u"Visible", P, 0},
    {u"TColumn", u"ReadOnly", P, 0},
    {u"TPathData", u"IsEmpty", M, 0},
    {u"TPathData", u"LastPoint", M, 0},
    {u"TPathData", u"MoveToRel", M, 1},
    {u"TPathData", u"LineToRel", M, 1},
    {u"TPathData", u"HLineTo", M, 1},
    {u"TPathData", u"VLineTo", M, 1},
    {u"TPathData", u"AddArc", M, 4},
    {u"TPathData", u"AddPath", M, 1},
    {u"TPathData", u"Translate", M, 2},
    {u"TPathData", u"Scale", M, 2},
    {u"TPathData", u"FitToRect", M, 1},
};

// Walks both tables and reports once at the end, so a single run names every row that failed
// instead of stopping at the first. To cover a new script member, add a row to one of the tables;
// nothing here needs to change.
TEST(FrameworkMembers, EveryDocumentedMemberIsReachable)
{
    // The rows are looked up in this host's scripter and no script is run, so a row passes on what
    // is registered and says nothing about how the member behaves.
    TUiScriptHost host;
    QStringList missing;
    // The parameter is a reference to the array itself, so its length stays part of the type and
    // the range loop knows where to stop. Being generic, the lambda takes both tables although
    // their lengths differ; a plain pointer parameter would lose the length and not compile in the
    // loop.
    const auto check = [&](const auto &rows) {
        for (const TMemberRow &row : rows) {
            // An empty answer means the row is reachable as described; any other text is the
            // reason it is not, and is put after the row's name in the report.
            const QString why = Mismatch(host.scripter, row);
            if (!why.isEmpty())
                missing << RowName(row) + QStringLiteral(": ") + why;
        }
    };
    // Both calls append to the same list, so a failure in the first table does not hide one in the
    // second.
    check(kFramework);
    check(kFrameworkParts);
    // One missing member per line. The joined text is a temporary, but it lives until the end of
    // this whole statement, long enough for qPrintable's pointer to be streamed.
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
}

// The same members at work in each dialect: a part copied into another (a bitmap, text
// settings, a font, margins into padding), a JSON value by name, the made grid's selection and
// columns under both forms, a plain component made with an owner, a form placed and sized.
const QStringList kPartsAtWork = {
    "30x20", "21", "9", "4", "5", "False", "-1 -1", "1 2 2", "1 2", "0", "Name Name", "True", "10 20 300 200",
};

// The same fixture name is loaded for the three dialects and held against one expected list. A
// change to what one of the scripts shows therefore has to be made in the other two and in
// kPartsAtWork together, in the same order.
TEST(FrameworkMembers, TheAddedMembersWorkInEachDialect)
{
    // The texts are kept in named variables because constData below points into them; they have to
    // stay alive until the scripts have run.
    const QByteArray pas = RuntimeFixture("pas", "members_added");
    const QByteArray mrv = RuntimeFixture("mrv", "members_added");
    const QByteArray bas = RuntimeFixture("bas", "members_added");
    // One absent text skips the whole test, not just its dialect. GTEST_SKIP also leaves the
    // function, so no empty script ever reaches the array below.
    if (pas.isEmpty() || mrv.isEmpty() || bas.isEmpty())
        GTEST_SKIP() << "VD_SOURCE_DIR is not set (run through ctest)";
    // Each text is paired with the language that must parse it. The pairing is by hand, so a new
    // dialect needs its own fixture, its own variable and its own place in the skip condition.
    const TDialectScript scripts[] = {
        {slMRVPascal, pas.constData()}, {slMirovan, mrv.constData()}, {slBasic, bas.constData()},
    };
    // The expected list is shared, which makes this a check that the dialects agree with one
    // another as well as with the framework.
    ExpectEachShows(scripts, kPartsAtWork);
}

// What Assign refuses and what it does at the edges: a source of another kind raises the
// framework's conversion error and changes nothing; nil empties a bitmap and is refused by a
// font; a part assigned itself stays as it was.
TEST(FrameworkMembers, AssignRefusesWhatItCannotCopy)
{
    // A host of its own for the test: the strings compared at the end are those collected in its
    // shown list.
    TUiScriptHost host;
    // The refusals are caught inside the script by try and except and shown as messages, so they
    // do not end the run. After the two refused sources Left is shown to prove that the 3 set
    // earlier survived. The font's nil is then refused, the margins are assigned to themselves,
    // and last the bitmap takes nil, which empties it without an error.
    const QString error = host.RunForError(QStringLiteral(R"(var F, B, Bmp, L;
begin
  F := TForm.Create(nil); B := TButton.Create(F); Bmp := TBitmap.Create(4, 4); L := TStringList.Create;
  B.Margins.Left := 3;
  try B.Margins.Assign(Bmp); except ShowMessage(LastExceptionMessage); end;
  try B.Margins.Assign(L); except ShowMessage(LastExceptionMessage); end;
  ShowMessage(B.Margins.Left);
  try B.TextSettings.Font.Assign(nil); except ShowMessage(LastExceptionMessage); end;
  B.Margins.Assign(B.Margins); ShowMessage(B.Margins.Left);
  Bmp.Assign(nil); ShowMessage(Bmp.IsEmpty);
  L.Free; Bmp.Free; F.Free;
end.)"));
    // An error here would mean that one escaped the script's own handlers. The check does not stop
    // the test, so the messages shown up to that point are still compared and help to find the
    // place.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // The messages name the classes of source and target, and a nil source is worded as "a nil".
    // The first "3" follows the refused sources, the second the self-assignment, and "True" is
    // IsEmpty after nil was assigned to the 4 by 4 bitmap.
    EXPECT_EQ(host.shown, (QStringList{"Cannot assign a TBitmap to a TBounds", "Cannot assign a TStringList to a TBounds",
                                       "3", "Cannot assign a nil to a TFont", "3", "True"}));
}

// The framework's ancestors are script classes under their own names, each the script ancestor
// of the next, so a script may declare, cast and test with any of them.
// A bitmap turned, recoloured and pasted into (a part, then a part far larger than the source,
// which is clamped to it), and the edges as a rectangle.
TEST(FrameworkMembers, TheBitmapAndEdgeMembersAct)
{
    // The steps of the script build on each other: the later pixel checks rely on the turned size
    // and on the recoloured pixels, so moving a step changes the numbers expected after it.
    TUiScriptHost host;
    // The 4x2 bitmap turns into 2x4, which is what makes rows 2 and 3 exist for the later checks.
    // The first paste copies the source rectangle 0,0 to 1,1, a single pixel, to (1,1). The last
    // one asks for a rectangle from -5 to 1e30; cut down to the 2x2 source and placed at (0,2) it
    // fills rows 2 and 3, so (1,3) takes the source's colour.
    const QString error = host.RunForError(QStringLiteral(R"(var B, S, R, F, Btn;
begin
  B := TBitmap.Create(4, 2); B.Clear($FF0000FF);
  B.Rotate(90); ShowMessage(IntToStr(B.Width) + 'x' + IntToStr(B.Height));
  B.ReplaceOpaqueColor($FF00FF00); ShowMessage(B.GetPixel(0, 0));
  S := TBitmap.Create(2, 2); S.Clear($FFFF0000);
  F := TForm.Create(nil); Btn := TButton.Create(F);
  R := Btn.Margins.Rect; R.Left := 0; R.Top := 0; R.Right := 1; R.Bottom := 1;
  B.CopyFromBitmap(S, R, 1, 1);
  ShowMessage(VarToStr(B.GetPixel(1, 1)) + ' ' + VarToStr(B.GetPixel(0, 0)) + ' ' + VarToStr(B.GetPixel(1, 2)));
  Btn.Margins.Left := 2; ShowMessage(Btn.Margins.Empty);
  R := Btn.Margins.PaddingRect(R); ShowMessage(FloatToStr(R.Left) + ' ' + FloatToStr(R.Right));
  Btn.Margins.Rect := R; ShowMessage(Btn.Margins.Right);
  R.Left := -5; R.Top := -1e30; R.Right := 1e30; R.Bottom := 1e30;
  B.CopyFromBitmap(S, R, 0, 2); ShowMessage(VarToStr(B.GetPixel(1, 3)));
  S.Free; B.Free; F.Free;
end.)"));
    // Checked apart from the messages, so a script that broke off halfway tells why, and the list
    // below shows how far it came.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // Pixels are shown as signed 32-bit numbers: $FF00FF00 is 4278255360, less 4294967296 gives
    // -16711936, and $FFFF0000 gives -65536 in the same way. In the third string only the first
    // pixel was pasted; its neighbours keep the replaced colour. "2 1" is the rectangle 0 to 1
    // with a left margin of 2 taken off: Left passes Right and is not put back in order, and "1"
    // is that Right stored as a margin.
    EXPECT_EQ(host.shown, (QStringList{"2x4", "-16711936", "-65536 -16711936 -16711936", "False", "2 1", "1",
                                       "-65536"}));
}

// A path drawn with relative and axis steps, moved, scaled and fitted, an arc turning clockwise
// on the screen (east to south), a path added to itself once; a grid column hidden.
TEST(FrameworkMembers, ThePathAndColumnMembersAct)
{
    // Paths and the grid column share this host and one form, which owns the objects made and is
    // freed at the end of the script.
    TUiScriptHost host;
    // Box rounds the four edges before showing them, so small floating-point differences from
    // curves and scaling do not reach the comparison. The path runs from (10,10) by 5 to (15,10),
    // down to y 30 and back to x 0, which ends at (0,30). Moving, scaling and fitting each act on
    // the result of the step before, so their order fixes the expected boxes.
    const QString error = host.RunForError(QStringLiteral(R"(var F, P, Q, G, C, R;
function Box(R): String;
begin
  Result := FloatToStr(Round(R.Left)) + ' ' + FloatToStr(Round(R.Top)) + ' ' + FloatToStr(Round(R.Right)) + ' ' + FloatToStr(Round(R.Bottom));
end;
begin
  F := TForm.Create(nil);
  P := TPath.Create(F); ShowMessage(P.Data.IsEmpty);
  P.Data.MoveTo(PointF(10, 10)); P.Data.LineToRel(PointF(5, 0)); P.Data.VLineTo(30); P.Data.HLineTo(0);
  ShowMessage(FloatToStr(P.Data.LastPoint.X) + ' ' + FloatToStr(P.Data.LastPoint.Y));
  P.Data.Translate(1, 2); ShowMessage(Box(P.Data.GetBounds));
  P.Data.Scale(2, 2); ShowMessage(Box(P.Data.GetBounds));
  R := P.Data.GetBounds; R.Left := 0; R.Top := 0; R.Right := 100; R.Bottom := 50;
  P.Data.FitToRect(R); ShowMessage(Box(P.Data.GetBounds));
  Q := TPath.Create(F); Q.Data.AddArc(PointF(50, 50), PointF(10, 10), 0, 90); ShowMessage(Box(Q.Data.GetBounds));
  R := Q.Data.Count; Q.Data.AddPath(Q.Data); Q.Data.AddPath(nil); ShowMessage(Q.Data.Count = 2 * R);
  G := TStringGrid.Create(F); C := TColumn.Create(G); C.Parent := G;
  C.Visible := False; C.ReadOnly := True; ShowMessage(VarToStr(C.Visible) + ' ' + VarToStr(C.ReadOnly));
  F.Free;
end.)"));
    // An unknown member or a failed call in the script would come out here as text, ahead of the
    // comparison of boxes.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // The bounds begin as 0 10 15 30. Moved by (1,2) they are 1 12 16 32, doubled about the origin
    // 2 24 32 64, and fitted they fill 0 0 100 50 exactly, so the proportions of the path are not
    // kept. The quarter arc of radius 10 about (50,50) lies in 50 50 60 60; turning the other way
    // would give 50 40 60 50. The next "True" says that adding the path to itself doubled its
    // count once and that adding nil changed nothing.
    EXPECT_EQ(host.shown, (QStringList{"True", "0 30", "1 12 16 32", "2 24 32 64", "0 0 100 50", "50 50 60 60", "True",
                                       "False True"}));
}

// The persistent parts a registered class hands out through its properties (a brush's
// gradient and its stops, a font, edges, a bitmap item) are script classes with their public
// methods before a script first meets one: a class only defined when first met has its
// properties alone, so a part's methods ("Points.Add") were unknown.
TEST(FrameworkMembers, ThePartsClassesHandOutOfferTheirMethods)
{
    // Goes from the registered classes to the types of their properties, and on to the properties
    // of those types, until no new part turns up. Then it asks the registry for the public methods
    // of the parts found. No list is kept by hand, so a part added to some class later is checked
    // without a change here.
    TUiScriptHost host;
    // Holds the part types found so far. Being a set keyed by meta-object, it has one entry for a
    // type however many properties hand it out, as happens with a font.
    QSet<const QMetaObject *> parts;
    // Bound by reference to read the registry in place. The walk only reads it; nothing is
    // registered along the way.
    const TdiClasses &classes = host.scripter.Classes();
    // The work list: classes whose properties are still to be looked at. It starts with the
    // registered classes and grows as parts are found.
    QList<const QMetaObject *> pending;
    // Only entries with a class reference can be walked, since the properties are read from the
    // meta-object; the others are passed over.
    for (int i = 0; i < classes.Count(); ++i)
        if (const QMetaObject *mo = classes.Items(i)->ClassRef)
            pending << mo;
    // A part can be on the list twice, once as a registered class and once as the type of a
    // property. This set keeps it from being gone through again.
    QSet<const QMetaObject *> walked;
    // The list grows inside the loop, so it is used up with takeLast rather than iterated. The
    // order of the visits has no effect, since the results go into sets.
    while (!pending.isEmpty()) {
        const QMetaObject *mo = pending.takeLast();
        if (walked.contains(mo))
            continue;
        // Marked before its properties are read, so a class that hands out its own type, directly
        // or through another part, is still visited once.
        walked.insert(mo);
        // propertyCount includes inherited properties, so what a class gets from its ancestors is
        // looked at as well. Starting at QObject's own count leaves out just the properties
        // QObject itself brings.
        for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
            // Gives the meta-object of the declared type, and null for types that have none, such
            // as numbers and strings. It is the declared type that counts: no object is made, so a
            // more derived part that a property may hold at run time is not seen through it.
            const QMetaObject *type = mo->property(p).metaType().metaObject();
            // A part is a persistent class that is not a component. Components are left out
            // because they are objects in their own right and not pieces of the class with the
            // property. inherits is also true for the class itself, so a property declared as
            // plain TPersistent counts as a part.
            if (type && type->inherits(&TPersistent::staticMetaObject) &&
                !type->inherits(&TComponent::staticMetaObject) && !parts.contains(type)) {
                // Recorded before it is queued, so the next property of the same type fails the
                // contains test and does not queue it again.
                parts.insert(type);
                // The part goes on the list as well, because parts hand out parts: from a brush
                // the walk gets to its gradient, and from there to the gradient's points.
                pending << type;
            }
        }
    }
    // Collects the names over all the parts, so one run shows the whole gap.
    QStringList missing;
    // as_const makes the loop read the set through a const view; without it the range loop could
    // detach the container and copy it.
    for (const QMetaObject *part : std::as_const(parts)) {
        // The registry knows a class by its script name, which HostClassName works out from the
        // meta-object. The result may be null for a part that is not registered; that case is
        // dealt with where the methods are looked up.
        const TdiClass *c = host.scripter.ClassByName(HostClassName(part));
        // Starting at methodOffset takes the methods this class declares itself and leaves out
        // those it inherits, down to QObject's own.
        for (int m = part->methodOffset(); m < part->methodCount(); ++m) {
            const QMetaMethod method = part->method(m);
            // Signals, slots and constructors have another method type and are passed over, as are
            // protected and private methods. What stays are the public invokable methods, those a
            // script could be expected to call.
            if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
                continue;
            // The bare name, without parameter types, so overloads give the same string. The
            // lookup is by name too: a part passes when the name is known, whatever arguments it
            // takes.
            const QString name = QString::fromLatin1(method.name());
            // A name may be offered as a property instead of a method, and either is enough. The
            // null test comes first, so the methods of an unregistered part are reported one by
            // one and the pointer is not followed.
            if (!c || (!c->MethodByName(name) && !c->PropertyByName(name)))
                missing << QString::fromLatin1(part->className()) + u'.' + name;
        }
    }
    // Overloads, and the extra entries Qt makes for default arguments, put the same name on the
    // list several times; one line for each is enough.
    missing.removeDuplicates();
    // The parts come out of a hash set, whose order can differ from run to run. Sorting keeps the
    // report the same, so two failures can be compared.
    missing.sort();
    // Guards against an empty success. If the walk found no parts, for instance because property
    // types no longer carried a meta-object, the list of missing names would be empty and the test
    // would pass without having checked anything.
    EXPECT_GT(parts.size(), 10);
    // Names are printed as class and method with the C++ class name, which may differ from the
    // script name that was looked up.
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
}

// One button is made and then seen through several ancestor names, in declarations and in casts. A
// cast gives another view of the same object and not a copy, which the text written through one
// type and read through another shows.
TEST(FrameworkMembers, TheAncestorsAreClassesUnderTheirOwnNames)
{
    // Unlike the table test, this one needs a run: declaring a variable of an ancestor type and
    // casting to it are matters of the script language as well as of the registry.
    TUiScriptHost host;
    // The variables carry types here, unlike in most scripts of these tests, because the type
    // names are what is tried out. The button goes into a TControl variable without a cast, since
    // that is a step up, while the way back down to TTextControl is written as one. The two casts
    // nested in one another go up and down again before StaysPressed is read.
    const QString error = host.RunForError(QStringLiteral(R"(var F: TForm; B: TButton; C: TControl; T: TTextControl;
begin
  F := TForm.Create(nil);
  B := TButton.Create(F);
  C := B; T := TTextControl(C);
  T.Text := 'Go'; ShowMessage(TCustomButton(C).Text);
  ShowMessage(TCustomButton(TPresentedTextControl(B)).StaysPressed);
  ShowMessage(TStyledControl(B).StyleLookup = '');
  ShowMessage(TFmxObject(B).TagString = '');
  F.Free;
end.)"));
    // A type name the script does not know, or a cast it refuses, would give a text here.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // "Go" was set through TTextControl and read through TCustomButton. The other three are values
    // of a button on which nothing else was set, each read through a different ancestor.
    EXPECT_EQ(host.shown, (QStringList{"Go", "False", "True", "True"}));
}

// The everyday members on a form: tags, hints, a label that sizes itself to its text, a button
// that stays pressed (one of a group at a time), an edit's selection, bounds, children and
// controls.
const QStringList kEveryday = {
    "order-7",  // TagString
    "2.5",      // TagFloat
    "True",     // TagObject is the form
    "Save",     // Hint
    "True",     // ShowHint
    "True",     // a child follows its parent's ShowHint
    "True",     // AutoSize widened the label to its text
    "True",     // WordWrap with AutoSize grows the height at the width given
    "True",     // StaysPressed: pressed after a click
    "False",    // the other button of the group let out
    "False",    // a second click lets it out
    "2 3",      // SelStart, SelLength
    "llo",      // SelText
    "5",        // SelectAll: SelLength
    "hello",    // SelText of everything
    "10 20 30 40", // SetBounds
    "30",       // Size.Width
    "3",        // ControlsCount of the form's panel
    "Lbl",      // Controls[0].Name
    "Lbl",      // Children[0].Name
    "True",     // ParentControl
};

// One sequence of steps written out in three dialects, with kEveryday as the common answer. A step
// added to one script has to be added to the others at the same place, with its line in the list,
// since the messages are compared by position.
TEST(FrameworkMembers, TheEverydayMembersWorkOnAFormInEachDialect)
{
    // The scripts differ in syntax only: Mirovan assigns with = and compares with ==, Basic joins
    // strings with & and passes Nothing where Pascal passes nil. The order of the steps matters.
    // B2 is pressed before B1 is clicked, so that the click has something to let out. The label
    // gets a width of 5 before AutoSize, so that passing 50 can only come from the resizing. The
    // edit's parent is the form and not the panel, so the panel counts three controls, with the
    // label, parented first, at index 0.
    const TDialectScript scripts[] = {
        {slMRVPascal, R"(var F, Pnl, L, B1, B2, E;
begin
  F := TForm.Create(nil);
  Pnl := TLayout.Create(F); Pnl.Parent := F; Pnl.SetBounds(0, 0, 400, 300);
  L := TLabel.Create(F); L.Name := 'Lbl'; L.Parent := Pnl;
  B1 := TButton.Create(F); B1.Parent := Pnl;
  B2 := TButton.Create(F); B2.Parent := Pnl;
  L.TagString := 'order-7'; ShowMessage(L.TagString);
  L.TagFloat := 2.5; ShowMessage(L.TagFloat);
  L.TagObject := F; ShowMessage(L.TagObject = F);
  B1.Hint := 'Save'; ShowMessage(B1.Hint);
  Pnl.ShowHint := True; ShowMessage(Pnl.ShowHint);
  ShowMessage(B1.ShowHint);
  L.Width := 5; L.Text := 'A longer text than five pixels'; L.AutoSize := True;
  ShowMessage(L.Width > 50);
  L.WordWrap := True; L.Width := 60; ShowMessage(L.Height > 20);
  B1.StaysPressed := True; B2.StaysPressed := True;
  B1.GroupName := 'g'; B2.GroupName := 'g';
  B2.IsPressed := True; B1.Click;
  ShowMessage(B1.IsPressed); ShowMessage(B2.IsPressed);
  B1.Click; ShowMessage(B1.IsPressed);
  E := TEdit.Create(F); E.Parent := F; E.Text := 'hello';
  E.SelStart := 2; E.SelLength := 3;
  ShowMessage(IntToStr(E.SelStart) + ' ' + IntToStr(E.SelLength));
  ShowMessage(E.SelText);
  E.SelectAll; ShowMessage(E.SelLength); ShowMessage(E.SelText);
  E.SetBounds(10, 20, 30, 40);
  ShowMessage(FloatToStr(E.Position.X) + ' ' + FloatToStr(E.Position.Y) + ' ' + FloatToStr(E.Width) + ' ' + FloatToStr(E.Height));
  ShowMessage(E.Size.Width);
  ShowMessage(Pnl.ControlsCount);
  ShowMessage(Pnl.Controls[0].Name);
  ShowMessage(Pnl.Children[0].Name);
  ShowMessage(L.ParentControl = Pnl);
  F.Free;
end.)"},
        {slMirovan, R"(var F, Pnl, L, B1, B2, E;
{
  F = TForm.Create(nil);
  Pnl = TLayout.Create(F); Pnl.Parent = F; Pnl.SetBounds(0, 0, 400, 300);
  L = TLabel.Create(F); L.Name = 'Lbl'; L.Parent = Pnl;
  B1 = TButton.Create(F); B1.Parent = Pnl;
  B2 = TButton.Create(F); B2.Parent = Pnl;
  L.TagString = 'order-7'; ShowMessage(L.TagString);
  L.TagFloat = 2.5; ShowMessage(L.TagFloat);
  L.TagObject = F; ShowMessage(L.TagObject == F);
  B1.Hint = 'Save'; ShowMessage(B1.Hint);
  Pnl.ShowHint = True; ShowMessage(Pnl.ShowHint);
  ShowMessage(B1.ShowHint);
  L.Width = 5; L.Text = 'A longer text than five pixels'; L.AutoSize = True;
  ShowMessage(L.Width > 50);
  L.WordWrap = True; L.Width = 60; ShowMessage(L.Height > 20);
  B1.StaysPressed = True; B2.StaysPressed = True;
  B1.GroupName = 'g'; B2.GroupName = 'g';
  B2.IsPressed = True; B1.Click();
  ShowMessage(B1.IsPressed); ShowMessage(B2.IsPressed);
  B1.Click(); ShowMessage(B1.IsPressed);
  E = TEdit.Create(F); E.Parent = F; E.Text = 'hello';
  E.SelStart = 2; E.SelLength = 3;
  ShowMessage(IntToStr(E.SelStart) + ' ' + IntToStr(E.SelLength));
  ShowMessage(E.SelText);
  E.SelectAll(); ShowMessage(E.SelLength); ShowMessage(E.SelText);
  E.SetBounds(10, 20, 30, 40);
  ShowMessage(FloatToStr(E.Position.X) + ' ' + FloatToStr(E.Position.Y) + ' ' + FloatToStr(E.Width) + ' ' + FloatToStr(E.Height));
  ShowMessage(E.Size.Width);
  ShowMessage(Pnl.ControlsCount);
  ShowMessage(Pnl.Controls[0].Name);
  ShowMessage(Pnl.Children[0].Name);
  ShowMessage(L.ParentControl == Pnl);
  F.Free;
})"},
        {slBasic, R"(Dim F, Pnl, L, B1, B2, E
F = TForm.Create(Nothing)
Pnl = TLayout.Create(F) : Pnl.Parent = F : Pnl.SetBounds(0, 0, 400, 300)
L = TLabel.Create(F) : L.Name = "Lbl" : L.Parent = Pnl
B1 = TButton.Create(F) : B1.Parent = Pnl
B2 = TButton.Create(F) : B2.Parent = Pnl
L.TagString = "order-7" : ShowMessage(L.TagString)
L.TagFloat = 2.5 : ShowMessage(L.TagFloat)
L.TagObject = F : ShowMessage(L.TagObject = F)
B1.Hint = "Save" : ShowMessage(B1.Hint)
Pnl.ShowHint = True : ShowMessage(Pnl.ShowHint)
ShowMessage(B1.ShowHint)
L.Width = 5 : L.Text = "A longer text than five pixels" : L.AutoSize = True
ShowMessage(L.Width > 50)
L.WordWrap = True : L.Width = 60 : ShowMessage(L.Height > 20)
B1.StaysPressed = True : B2.StaysPressed = True
B1.GroupName = "g" : B2.GroupName = "g"
B2.IsPressed = True : B1.Click
ShowMessage(B1.IsPressed) : ShowMessage(B2.IsPressed)
B1.Click : ShowMessage(B1.IsPressed)
E = TEdit.Create(F) : E.Parent = F : E.Text = "hello"
E.SelStart = 2 : E.SelLength = 3
ShowMessage(IntToStr(E.SelStart) & " " & IntToStr(E.SelLength))
ShowMessage(E.SelText)
E.SelectAll : ShowMessage(E.SelLength) : ShowMessage(E.SelText)
E.SetBounds(10, 20, 30, 40)
ShowMessage(FloatToStr(E.Position.X) & " " & FloatToStr(E.Position.Y) & " " & FloatToStr(E.Width) & " " & FloatToStr(E.Height))
ShowMessage(E.Size.Width)
ShowMessage(Pnl.ControlsCount)
ShowMessage(Pnl.Controls[0].Name)
ShowMessage(Pnl.Children[0].Name)
ShowMessage(L.ParentControl = Pnl)
F.Free
)"},
    };
    // Positions in a text count from 0: in "hello" a start of 2 and a length of 3 select "llo".
    // SetBounds takes left, top, width and height, so 10 20 30 40 leaves a width of 30, which
    // Size.Width then confirms by another way.
    ExpectEachShows(scripts, kEveryday);
}

// A memo's selection across lines (a line break counts one), clamped to the text; a sorted list
// box that puts a new item at its place; the chosen item of a combo box.
const QStringList kMemoListCombo = {
    "2 7",    // SelStart, SelLength across the line break
    "7 rst",  // SelText: its length and first line
    "12",     // GoToTextEnd
    "0",      // GoToTextBegin
    "3",      // StyledSettings kept
    "6 bc",   // the syntax memo's selection clamped at the end
    "7",      // its GoToTextEnd
    "apple,banana,fig,pear", // sorted, the new item at its place
    "banana", // ListItems[1]
    "pear",   // ItemByIndex(3)
    "fig",    // Selected after ItemIndex
    "-1",     // ClearSelection
    "True",   // no chosen item: Selected is nil
    "green",  // Selected.Text
};

// Works like the other test with fixtures, here for controls that hold several lines or items. The
// expected list is compared by position with what each dialect's script shows.
TEST(FrameworkMembers, MemoListAndComboMembersWorkInEachDialect)
{
    // Held in variables for as long as the test runs, since the array of scripts only gets
    // pointers into them.
    const QByteArray pas = RuntimeFixture("pas", "memo_list_members");
    const QByteArray mrv = RuntimeFixture("mrv", "memo_list_members");
    const QByteArray bas = RuntimeFixture("bas", "memo_list_members");
    // All three texts must be there. With one absent the test is skipped as a whole, so a pass
    // means that the three dialects were run.
    if (pas.isEmpty() || mrv.isEmpty() || bas.isEmpty())
        GTEST_SKIP() << "VD_SOURCE_DIR is not set (run through ctest)";
    // The language beside each text chooses the parser; exchanging two entries would hand a script
    // to the wrong one.
    const TDialectScript scripts[] = {
        {slMRVPascal, pas.constData()}, {slMirovan, mrv.constData()}, {slBasic, bas.constData()},
    };
    // Any difference between the dialects shows up here, as they are held to the same strings.
    ExpectEachShows(scripts, kMemoListCombo);
}

// The same members seen from C++: what the scripts printed is what the controls hold.
TEST(FrameworkMembers, TheMembersActOnTheControls)
{
    // The form is made on the heap with no owner and bound to a reference, so that it can be
    // released by TObject::Free at the end like the objects scripts make. It owns the controls
    // created below.
    TForm &form = *new TForm(nullptr);
    // The constructor's argument names the owner, which answers for the lifetime; SetParent on the
    // next line is what places the label on the form. The two are separate, and the edit further
    // down has only the first.
    auto *label = new TLabel(&form);
    label->SetParent(&form);
    label->SetText(QStringLiteral("Some text"));
    // With word wrap still off the label takes the width of its text on a single line, which gives
    // the starting point for the wrapped case.
    label->SetAutoSize(true);
    // Taken before wrapping is switched on; read later it would already be the grown height and
    // the comparison below would say nothing.
    const float oneLine = label->GetHeight();
    // A loose lower limit: the exact width depends on the font of the machine that runs the test.
    EXPECT_GT(label->GetWidth(), 30);
    // Has to come before the width is set. With wrapping on, AutoSize keeps the width it is given
    // and adjusts the height; without it the width would follow the text.
    label->SetWordWrap(true);
    label->SetWidth(20); // narrower than a word pair: wraps, grows
    // Shows that AutoSize left the width alone. The exact comparison is fine, since 20 has an
    // exact value as a float.
    EXPECT_EQ(label->GetWidth(), 20);
    // Compared with the one-line height instead of a fixed number, so it holds for any font.
    EXPECT_GT(label->GetHeight(), oneLine);

    // This button has no group name, so what follows shows the pressing by itself, without another
    // button being let out.
    auto *button = new TButton(&form);
    button->SetParent(&form);
    button->SetIsPressed(true); // not stays-pressed: ignored
    EXPECT_FALSE(button->GetIsPressed());
    // From here on a click changes the pressed state and keeps it, where before even setting it
    // directly had no effect.
    button->SetStaysPressed(true);
    button->Click();
    // The click ran through the button's own Click, so this covers the way a user's press takes
    // and not only the setter.
    EXPECT_TRUE(button->GetIsPressed());
    button->SetStaysPressed(false); // lets it out
    // The pressed state depends on StaysPressed, so taking that away must not leave a button down
    // that no click could bring up again.
    EXPECT_FALSE(button->GetIsPressed());

    // A hint shows as the tool tip only while ShowHint holds; a child follows its parent.
    button->SetHint(QStringLiteral("Save"));
    // The hint is stored by now but not shown, since neither the button nor its parent has
    // ShowHint switched on. The tool tip is read from the graphics item, the place where Qt looks
    // for it.
    EXPECT_TRUE(button->Item()->toolTip().isEmpty());
    // Setting the value on the button itself also ends its following of the parent, which the last
    // check of this group reads back.
    button->SetShowHint(true);
    // The hint was set first and ShowHint afterwards, so switching it on has to bring out a text
    // that is already there.
    EXPECT_EQ(button->Item()->toolTip(), "Save");
    // Were it still true, a later change of the form's ShowHint would overwrite the choice made on
    // the button.
    EXPECT_FALSE(button->GetParentShowHint());

    // Given an owner but no parent: text and selection can be worked on before the edit is placed
    // anywhere.
    auto *edit = new TEdit(&form);
    edit->SetText(QStringLiteral("abcdef"));
    edit->SetSelStart(10); // clamped to the end
    // Six characters give the positions 0 to 6, and 6 is the one behind the last. No error is
    // raised for a start beyond it.
    EXPECT_EQ(edit->GetCaretPosition(), 6);
    // The start from which the negative length on the next line counts, behind the "d".
    edit->SetSelStart(4);
    edit->SetSelLength(-3); // backwards
    // Three characters back from 4 the selection covers positions 1 to 4, which are "bcd".
    EXPECT_EQ(edit->GetSelText(), "bcd");
    edit->SetReadOnly(true);
    edit->ClearSelection(); // read-only keeps the text
    // The refused call also leaves the selection as it was, which the second attempt needs.
    EXPECT_EQ(edit->GetText(), "abcdef");
    // No new selection is made after this, so the next call works on the one set before read-only
    // was switched on.
    edit->SetReadOnly(false);
    edit->ClearSelection();
    // "bcd" is gone from "abcdef" and the rest has closed up.
    EXPECT_EQ(edit->GetText(), "aef");

    // TagObject is a plain reference: an object freed since reads as nil.
    auto *other = new TRectangle(&form);
    // The label does not own what it refers to: the form owns the rectangle, and the tag only has
    // to notice when it goes.
    label->SetTagObject(other);
    EXPECT_EQ(label->GetTagObject(), other);
    // The reference has to be empty as soon as Free returns; nothing else runs in between before
    // the next line reads it.
    TObject::Free(other);
    // Null and not an old pointer, so code that tests the tag before using it stays within live
    // objects.
    EXPECT_EQ(label->GetTagObject(), nullptr);

    // Controls counts controls only; out of range is nil.
    auto *animation = new TFloatAnimation(&form);
    // An animation is parented to the label like a control but is not one, so the label has a
    // child and still no controls.
    animation->SetParent(label);
    EXPECT_EQ(label->ControlsCount(), 0);
    // With a count of 0 even index 0 is out of range. This accessor answers with null.
    EXPECT_EQ(label->ControlAt(0), nullptr);
    // The second way to the same list is strict: it throws for an index out of range. Which of the
    // two is called decides whether the caller has to test for null or handle an exception.
    EXPECT_THROW(label->GetControl(0), EListError);
    // Comes last, because the label, the button, the edit and the animation belong to the form and
    // their pointers must not be used after it.
    TObject::Free(&form);
    ProcessDeferred();
}

// The game form's sprites carry the name of the animation they play in TagString.
TEST(FrameworkMembers, AGameSpriteCarriesItsAnimationNameInTagString)
{
    // A fresh host again, so the messages compared below come from this script alone.
    TUiScriptHost host;
    // The name is looked for the way a script would have to do it: the result of vdAnimation is
    // not kept, so the children are gone through for one with a TagString. Children count from 0,
    // hence the upper limit of ChildrenCount - 1. If several carried a name the last would win.
    // CallGameAnimation does hand back its sprite, and there the script writes a TagString of its
    // own.
    const QString error = host.RunForError(QStringLiteral(R"(var F, S, I, Found;
begin
  F := TvdGameForm.Create(nil);
  F.vdAnimation(20, 20, 90, 'explosion.png');
  Found := '';
  for I := 0 to F.ChildrenCount - 1 do
    if F.Children[I].TagString <> '' then
      Found := F.Children[I].TagString;
  ShowMessage(Found);
  S := F.CallGameAnimation(0, 0, 90);
  S.TagString := 'by hand'; ShowMessage(S.TagString);
  F.Free;
end.)"));
    // A game form that could not be made, or a child without TagString, would end the script and
    // be named here.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // The first string is the name passed to vdAnimation, just as it was written in the call. The
    // second shows that TagString stays free for a script to use on a sprite.
    EXPECT_EQ(host.shown, (QStringList{"explosion.png", "by hand"}));
}

} // namespace
