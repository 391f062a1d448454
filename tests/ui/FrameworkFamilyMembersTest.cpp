// The framework's class families a script reaches through the classes registered from their
// run-time type information (fields, data sets, forms, controls, string lists, streams, JSON
// values, bitmaps, canvases, list views, grids, sensors, the data-access and pro classes): one
// table per family of the members the framework documents for them, checked against a fully
// prepared runtime's registry, and beside it the members left out, each with its reason, checked
// to be absent (a member added since moves to its family's table). A sample of every family is
// then read or called through a script, and the members added for scripts (a field's OldValue,
// a data set's OnCalcFields, the mouse entry points of forms and controls) are run with what a
// handler may do to them.

#include "ScriptMemberTable.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"

#include <gtest/gtest.h>

namespace {

// One-letter names keep each table row short. For a property, the number that ends the row counts
// its indexes: 0 for Caption, 1 for Strings, 2 for the column and row of Cells. Events such as
// OnClick are properties too and stand here with 0.
constexpr TReach P = TReach::Property;
// For a method, the number counts the arguments of a call: MouseDown has 4, as in
// MouseDown(mbLeft, [], 60, 50), and MouseMove has 3 because it takes no button. Some members that
// read like properties in a script are tabled as methods without arguments, such as the Canvas of
// a form or bitmap and the Value of a JSON value.
constexpr TReach M = TReach::Method;
// Called on the class name, without an object. This covers constructors, with 1 for
// TFDMemTable.Create(F) and 0 for TStringList.Create, and also plain class functions such as
// ParseJSONValue.
constexpr TReach C = TReach::ClassMethod;

// One group of rows that belong together in a fault report. The grouping has no effect on the
// check itself: a row names its own class, so one family can mix several classes, as the data sets
// do with connections and data sources.
struct TFamily {
    // Put in front of each fault of the family. It is read as Latin-1 when the message is built,
    // so keep it to plain ASCII.
    const char *Name;
    // A vector because the families differ in length. The rows are checked one by one, so their
    // order decides only the order of the faults reported.
    std::vector<TMemberRow> Rows;
};

// A member that can be called with different numbers of arguments has a row for each, as Locate
// has with 2 and with 3. Some members are listed on a base class and again on descendants, such as
// OnCalcFields on TDataSet, TFDMemTable and TFDQuery, so that reaching them through the descendant
// is checked by itself. A new family needs only another entry here, since the test walks the whole
// array.
const TFamily kFamilies[] = {
    {"fields",
     {
         {u"TField", u"FieldName", P, 0},      {u"TField", u"DisplayLabel", P, 0}, {u"TField", u"DisplayName", P, 0},
         {u"TField", u"DisplayText", P, 0},    {u"TField", u"DataType", P, 0},     {u"TField", u"Size", P, 0},
         {u"TField", u"Index", P, 0},          {u"TField", u"FieldNo", P, 0},      {u"TField", u"Required", P, 0},
         {u"TField", u"ReadOnly", P, 0},       {u"TField", u"Visible", P, 0},      {u"TField", u"IsNull", P, 0},
         {u"TField", u"Value", P, 0},          {u"TField", u"OldValue", P, 0},     {u"TField", u"AsString", P, 0},
         {u"TField", u"AsInteger", P, 0},      {u"TField", u"AsLargeInt", P, 0},   {u"TField", u"AsFloat", P, 0},
         {u"TField", u"AsBoolean", P, 0},      {u"TField", u"AsDateTime", P, 0},   {u"TField", u"AsVariant", P, 0},
         {u"TField", u"Text", P, 0},           {u"TField", u"DataSet", P, 0},      {u"TField", u"Clear", M, 0},
         {u"TBlobField", u"BlobSize", P, 0},   {u"TBlobField", u"LoadFromFile", M, 1},
         {u"TBlobField", u"SaveToFile", M, 1}, {u"TBlobField", u"AsString", P, 0},
     }},
    {"data sets",
     {
         {u"TDataSet", u"Active", P, 0},          {u"TDataSet", u"State", P, 0},         {u"TDataSet", u"Eof", P, 0},
         {u"TDataSet", u"Bof", P, 0},             {u"TDataSet", u"RecNo", P, 0},         {u"TDataSet", u"RecordCount", P, 0},
         {u"TDataSet", u"FieldCount", P, 0},      {u"TDataSet", u"IsEmpty", P, 0},       {u"TDataSet", u"Modified", P, 0},
         {u"TDataSet", u"Bookmark", P, 0},        {u"TDataSet", u"FieldDefs", P, 0},     {u"TDataSet", u"Fields", P, 0},
         {u"TDataSet", u"Filter", P, 0},          {u"TDataSet", u"Filtered", P, 0},      {u"TDataSet", u"FieldValues", P, 1},
         {u"TDataSet", u"AutoCalcFields", P, 0},  {u"TDataSet", u"Open", M, 0},          {u"TDataSet", u"Close", M, 0},
         {u"TDataSet", u"First", M, 0},           {u"TDataSet", u"Last", M, 0},          {u"TDataSet", u"Next", M, 0},
         {u"TDataSet", u"Prior", M, 0},           {u"TDataSet", u"MoveBy", M, 1},        {u"TDataSet", u"Insert", M, 0},
         {u"TDataSet", u"Append", M, 0},          {u"TDataSet", u"Edit", M, 0},          {u"TDataSet", u"Post", M, 0},
         {u"TDataSet", u"Cancel", M, 0},          {u"TDataSet", u"Delete", M, 0},        {u"TDataSet", u"Locate", M, 2},
         {u"TDataSet", u"Locate", M, 3},          {u"TDataSet", u"Lookup", M, 3},        {u"TDataSet", u"FieldByName", M, 1},
         {u"TDataSet", u"FindField", M, 1},       {u"TDataSet", u"GetFieldNames", M, 1}, {u"TDataSet", u"Refresh", M, 0},
         {u"TDataSet", u"DisableControls", M, 0}, {u"TDataSet", u"EnableControls", M, 0},
         {u"TDataSet", u"ControlsDisabled", M, 0}, {u"TDataSet", u"GetBookmark", M, 0},
         {u"TDataSet", u"GotoBookmark", M, 1},    {u"TDataSet", u"BookmarkValid", M, 1},
         {u"TDataSet", u"FreeBookmark", M, 1},    {u"TDataSet", u"BeforeOpen", P, 0},    {u"TDataSet", u"AfterOpen", P, 0},
         {u"TDataSet", u"BeforeClose", P, 0},     {u"TDataSet", u"AfterClose", P, 0},    {u"TDataSet", u"BeforeInsert", P, 0},
         {u"TDataSet", u"AfterInsert", P, 0},     {u"TDataSet", u"BeforeEdit", P, 0},    {u"TDataSet", u"AfterEdit", P, 0},
         {u"TDataSet", u"BeforePost", P, 0},      {u"TDataSet", u"AfterPost", P, 0},     {u"TDataSet", u"BeforeCancel", P, 0},
         {u"TDataSet", u"AfterCancel", P, 0},     {u"TDataSet", u"BeforeDelete", P, 0},  {u"TDataSet", u"AfterDelete", P, 0},
         {u"TDataSet", u"BeforeScroll", P, 0},    {u"TDataSet", u"AfterScroll", P, 0},   {u"TDataSet", u"BeforeRefresh", P, 0},
         {u"TDataSet", u"AfterRefresh", P, 0},    {u"TDataSet", u"OnNewRecord", P, 0},   {u"TDataSet", u"OnCalcFields", P, 0},
         {u"TFDMemTable", u"OnCalcFields", P, 0}, {u"TFDMemTable", u"AutoCalcFields", P, 0},
         {u"TFDMemTable", u"Create", C, 1},       {u"TFDMemTable", u"CreateDataSet", M, 0},
         {u"TFDMemTable", u"EmptyDataSet", M, 0}, {u"TFDMemTable", u"IndexFieldNames", P, 0},
         {u"TFDQuery", u"SQL", P, 0},             {u"TFDQuery", u"Params", P, 0},        {u"TFDQuery", u"Connection", P, 0},
         {u"TFDQuery", u"RowsAffected", P, 0},    {u"TFDQuery", u"ExecSQL", M, 0},       {u"TFDQuery", u"ParamByName", M, 1},
         {u"TFDQuery", u"OnCalcFields", P, 0},    {u"TFDConnection", u"Connected", P, 0},
         {u"TFDConnection", u"DriverName", P, 0}, {u"TFDConnection", u"Params", P, 0},
         {u"TFDConnection", u"LoginPrompt", P, 0}, {u"TFDConnection", u"Open", M, 0},
         {u"TFDConnection", u"Close", M, 0},      {u"TFDConnection", u"ExecSQL", M, 1},
         {u"TDataSource", u"DataSet", P, 0},      {u"TDataSource", u"Enabled", P, 0},    {u"TDataSource", u"State", P, 0},
         {u"TDataSource", u"OnDataChange", P, 0}, {u"TDataSource", u"OnStateChange", P, 0},
     }},
    {"forms",
     {
         {u"TForm", u"Caption", P, 0},       {u"TForm", u"ClientWidth", P, 0}, {u"TForm", u"ClientHeight", P, 0},
         {u"TForm", u"Width", P, 0},         {u"TForm", u"Height", P, 0},      {u"TForm", u"Left", P, 0},
         {u"TForm", u"Top", P, 0},           {u"TForm", u"Position", P, 0},    {u"TForm", u"BorderStyle", P, 0},
         {u"TForm", u"WindowState", P, 0},   {u"TForm", u"Fill", P, 0},        {u"TForm", u"Padding", P, 0},
         {u"TForm", u"Visible", P, 0},       {u"TForm", u"Active", P, 0},      {u"TForm", u"ModalResult", P, 0},
         {u"TForm", u"Focused", P, 0},       {u"TForm", u"ActiveControl", P, 0}, {u"TForm", u"OnShow", P, 0},
         {u"TForm", u"OnHide", P, 0},        {u"TForm", u"OnActivate", P, 0},  {u"TForm", u"OnDeactivate", P, 0},
         {u"TForm", u"OnResize", P, 0},      {u"TForm", u"OnClose", P, 0},     {u"TForm", u"OnCloseQuery", P, 0},
         {u"TForm", u"OnKeyDown", P, 0},     {u"TForm", u"OnKeyUp", P, 0},     {u"TForm", u"OnMouseDown", P, 0},
         {u"TForm", u"OnMouseMove", P, 0},   {u"TForm", u"OnMouseUp", P, 0},   {u"TForm", u"OnGesture", P, 0},
         {u"TForm", u"OnDestroy", P, 0},     {u"TForm", u"Show", M, 0},        {u"TForm", u"Hide", M, 0},
         {u"TForm", u"ShowModal", M, 0},     {u"TForm", u"Close", M, 0},       {u"TForm", u"Release", M, 0},
         {u"TForm", u"Activate", M, 0},      {u"TForm", u"Invalidate", M, 0},  {u"TForm", u"SetBounds", M, 4},
         {u"TForm", u"KeyDown", M, 3},       {u"TForm", u"MouseDown", M, 4},   {u"TForm", u"MouseMove", M, 3},
         {u"TForm", u"MouseUp", M, 4},       {u"TForm", u"Canvas", M, 0},      {u"TForm", u"Touch", M, 0},
         {u"TForm", u"Create", C, 1},        {u"TForm", u"Name", P, 0},        {u"TForm", u"FindComponent", M, 1},
         {u"TApplication", u"MainForm", P, 0}, {u"TApplication", u"Title", P, 0},
         {u"TApplication", u"ProcessMessages", M, 0}, {u"TApplication", u"Terminate", M, 0},
     }},
    {"controls",
     {
         {u"TControl", u"MouseDown", M, 4},  {u"TControl", u"MouseMove", M, 3}, {u"TControl", u"MouseUp", M, 4},
         {u"TControl", u"Click", M, 0},      {u"TControl", u"SetFocus", M, 0},  {u"TControl", u"Repaint", M, 0},
         {u"TControl", u"SetBounds", M, 4},  {u"TControl", u"OnMouseDown", P, 0}, {u"TControl", u"OnMouseUp", P, 0},
         {u"TControl", u"OnMouseMove", P, 0}, {u"TControl", u"OnClick", P, 0},  {u"TControl", u"Align", P, 0},
         {u"TControl", u"Visible", P, 0},    {u"TControl", u"Enabled", P, 0},   {u"TControl", u"Opacity", P, 0},
         {u"TButton", u"MouseDown", M, 4},   {u"TButton", u"MouseUp", M, 4},    {u"TRectangle", u"MouseDown", M, 4},
         {u"TLabel", u"MouseUp", M, 4},      {u"TImage", u"MouseDown", M, 4},   {u"TEdit", u"MouseDown", M, 4},
         {u"TListBox", u"MouseDown", M, 4},
     }},
    {"string lists",
     {
         {u"TStrings", u"Count", P, 0},           {u"TStrings", u"Capacity", P, 0},      {u"TStrings", u"Text", P, 0},
         {u"TStrings", u"CommaText", P, 0},       {u"TStrings", u"DelimitedText", P, 0}, {u"TStrings", u"Delimiter", P, 0},
         {u"TStrings", u"QuoteChar", P, 0},       {u"TStrings", u"StrictDelimiter", P, 0},
         {u"TStrings", u"NameValueSeparator", P, 0}, {u"TStrings", u"LineBreak", P, 0},
         {u"TStrings", u"TrailingLineBreak", P, 0}, {u"TStrings", u"Strings", P, 1},     {u"TStrings", u"Objects", P, 1},
         {u"TStrings", u"Names", P, 1},           {u"TStrings", u"Values", P, 1},        {u"TStrings", u"ValueFromIndex", P, 1},
         {u"TStrings", u"Add", M, 1},             {u"TStrings", u"AddObject", M, 2},     {u"TStrings", u"AddPair", M, 2},
         {u"TStrings", u"AddStrings", M, 1},      {u"TStrings", u"Append", M, 1},        {u"TStrings", u"Assign", M, 1},
         {u"TStrings", u"BeginUpdate", M, 0},     {u"TStrings", u"EndUpdate", M, 0},     {u"TStrings", u"Clear", M, 0},
         {u"TStrings", u"Delete", M, 1},          {u"TStrings", u"Equals", M, 1},        {u"TStrings", u"Exchange", M, 2},
         {u"TStrings", u"IndexOf", M, 1},         {u"TStrings", u"IndexOfName", M, 1},   {u"TStrings", u"IndexOfObject", M, 1},
         {u"TStrings", u"Insert", M, 2},          {u"TStrings", u"InsertObject", M, 3},  {u"TStrings", u"Move", M, 2},
         {u"TStrings", u"LoadFromFile", M, 1},    {u"TStrings", u"SaveToFile", M, 1},    {u"TStrings", u"LoadFromStream", M, 1},
         {u"TStrings", u"SaveToStream", M, 1},    {u"TStringList", u"Sorted", P, 0},     {u"TStringList", u"Duplicates", P, 0},
         {u"TStringList", u"CaseSensitive", P, 0}, {u"TStringList", u"OwnsObjects", P, 0},
         {u"TStringList", u"Find", M, 2},         {u"TStringList", u"Sort", M, 0},       {u"TStringList", u"Create", C, 0},
     }},
    {"streams",
     {
         {u"TStream", u"Position", P, 0},       {u"TStream", u"Size", P, 0},             {u"TStream", u"Seek", M, 2},
         {u"TStream", u"CopyFrom", M, 2},       {u"TMemoryStream", u"Clear", M, 0},      {u"TMemoryStream", u"LoadFromFile", M, 1},
         {u"TMemoryStream", u"SaveToFile", M, 1}, {u"TMemoryStream", u"LoadFromStream", M, 1},
         {u"TMemoryStream", u"SaveToStream", M, 1}, {u"TMemoryStream", u"Create", C, 0},
         {u"TBytesStream", u"Bytes", P, 0},     {u"TBytesStream", u"Create", C, 1},      {u"TFileStream", u"FileName", P, 0},
     }},
    {"JSON values",
     {
         {u"TJSONValue", u"Value", M, 0},       {u"TJSONValue", u"ToJSON", M, 0},        {u"TJSONValue", u"ToString", M, 0},
         {u"TJSONValue", u"Format", M, 1},      {u"TJSONValue", u"Clone", M, 0},         {u"TJSONValue", u"FindValue", M, 1},
         {u"TJSONValue", u"TryGetValue", M, 2}, {u"TJSONValue", u"ParseJSONValue", C, 1}, {u"TJSONValue", u"Null", P, 0},
         {u"TJSONObject", u"Count", P, 0},      {u"TJSONObject", u"Pairs", P, 1},        {u"TJSONObject", u"Values", P, 1},
         {u"TJSONObject", u"AddPair", M, 2},    {u"TJSONObject", u"GetValue", M, 1},     {u"TJSONObject", u"RemovePair", M, 1},
         {u"TJSONObject", u"Get", M, 1},        {u"TJSONArray", u"Count", P, 0},         {u"TJSONArray", u"Items", P, 1},
         {u"TJSONArray", u"Add", M, 1},         {u"TJSONArray", u"AddElement", M, 1},    {u"TJSONArray", u"Get", M, 1},
         {u"TJSONArray", u"Remove", M, 1},      {u"TJSONPair", u"JsonString", P, 0},     {u"TJSONPair", u"JsonValue", P, 0},
         {u"TJSONNumber", u"AsInt", P, 0},      {u"TJSONNumber", u"AsInt64", P, 0},      {u"TJSONNumber", u"AsDouble", P, 0},
         {u"TJSONBool", u"AsBoolean", P, 0},
     }},
    {"bitmaps and canvases",
     {
         {u"TBitmap", u"Width", P, 0},          {u"TBitmap", u"Height", P, 0},           {u"TBitmap", u"IsEmpty", P, 0},
         {u"TBitmap", u"BitmapScale", P, 0},    {u"TBitmap", u"SetSize", M, 2},          {u"TBitmap", u"Canvas", M, 0},
         {u"TBitmap", u"GetPixel", M, 2},       {u"TBitmap", u"SetPixel", M, 3},         {u"TBitmap", u"LoadFromFile", M, 1},
         {u"TBitmap", u"SaveToFile", M, 1},     {u"TBitmap", u"Assign", M, 1},           {u"TCanvas", u"BeginScene", M, 0},
         {u"TCanvas", u"EndScene", M, 0},       {u"TCanvas", u"Fill", P, 0},             {u"TCanvas", u"Stroke", P, 0},
         {u"TCanvas", u"Font", P, 0},           {u"TCanvas", u"FillRect", M, 5},         {u"TCanvas", u"DrawLine", M, 3},
         {u"TCanvas", u"FillText", M, 7},       {u"TCanvas", u"TextWidth", M, 1},        {u"TCanvas", u"DrawBitmap", M, 5},
     }},
    {"list views and grids",
     {
         {u"TListView", u"Items", P, 0},        {u"TListView", u"ItemIndex", P, 0},      {u"TListView", u"Selected", P, 0},
         {u"TListView", u"SearchVisible", P, 0}, {u"TListView", u"SearchText", P, 0},    {u"TListView", u"OnItemClick", P, 0},
         {u"TListView", u"ScrollTo", M, 1},     {u"TListViewItem", u"Text", P, 0},       {u"TListViewItem", u"Detail", P, 0},
         {u"TListViewItem", u"Data", P, 1},     {u"TListViewItem", u"HasData", M, 1},    {u"TAppearanceListViewItems", u"Add", M, 0},
         {u"TStringGrid", u"Cells", P, 2},      {u"TStringGrid", u"RowCount", P, 0},     {u"TStringGrid", u"ColumnCount", P, 0},
         {u"TStringGrid", u"Row", P, 0},        {u"TStringGrid", u"Col", P, 0},          {u"TStringGrid", u"RowHeight", P, 0},
         {u"TStringGrid", u"ReadOnly", P, 0},   {u"TStringGrid", u"OnCellClick", P, 0},  {u"TStringGrid", u"SelectCell", M, 2},
         {u"TColumn", u"Header", P, 0},         {u"TColumn", u"Width", P, 0},
     }},
    {"sensors",
     {
         {u"TOrientationSensor", u"Active", P, 0}, {u"TOrientationSensor", u"Sensor", P, 0},
         {u"TOrientationSensor", u"OnDataChanged", P, 0}, {u"TOrientationSensor", u"OnStateChanged", P, 0},
         {u"TOrientationSensor", u"OnSensorChoosing", P, 0}, {u"TCustomOrientationSensor", u"State", P, 0},
         {u"TCustomOrientationSensor", u"TiltX", P, 0}, {u"TCustomOrientationSensor", u"HeadingX", P, 0},
         {u"TCustomOrientationSensor", u"AvailableProperties", P, 0},
         {u"TCustomOrientationSensor", u"HasProperty", M, 1},
     }},
    {"pro controls",
     {
         {u"TVdProPanel", u"ProSettings", P, 0}, {u"TVdProPanel", u"vdProSettings", P, 0},
         {u"TVdProPanel", u"vdTagInt", P, 0},    {u"TVdProPanel", u"vdTagStr", P, 0},
         {u"TVdProPanel", u"AnimationsEnabled", P, 0}, {u"TVdProPanel", u"HasError", P, 0},
         {u"TVdProPanel", u"ErrorText", P, 0},   {u"TVdProPanel", u"Left", P, 0},         {u"TVdProPanel", u"Top", P, 0},
         {u"TVdProPanel", u"ApplySettings", M, 0}, {u"TVdProPanel", u"vdSetPosition", M, 2},
         {u"TVdProPanel", u"Fill", P, 0},        {u"TVdProPanel", u"OnClick", P, 0},      {u"TVdProPanel", u"MouseDown", M, 4},
         {u"TVdProLabel", u"Text", P, 0},        {u"TVdProLabel", u"Caption", P, 0},      {u"TVdProLabel", u"BtFocusControl", P, 0},
         {u"TVdProButton", u"Text", P, 0},       {u"TVdProButton", u"Selected", P, 0},    {u"TVdProButton", u"vdTextSettings", P, 0},
         {u"TVdProButton", u"PictureSourcePath", P, 0}, {u"TVdProButton", u"vdSetImage", M, 1},
         {u"TVdProButton", u"SetVdTextSettings", M, 1}, {u"TVdProButton", u"MouseUp", M, 4},
     }},
};

// Members the framework documents for these classes that scripts do not get here, and why.
struct TLeftOut {
    // UTF-16 like the member name, because both go straight to the registry's lookups. The class
    // has to be registered even though the member is not: a class that cannot be found counts as a
    // fault.
    const char16_t *Class;
    // Looked up both as a property and as a method, so a row here needs no reach and no argument
    // count. Finding the name either way is a fault.
    const char16_t *Member;
    // Shown only when the member turns up after all, so that whoever added it sees which argument
    // no longer holds. A reason that starts with "as" points to a row above it; if that row moves
    // to a family's table or is deleted, its full reason has to be carried over to the rows that
    // lean on it.
    const char *Reason;
};

// No member may stand both here and in a family's table with the same class: the one table asks
// for it to be found and the other for it to be absent, so one of the two checks would fail
// whatever the registry holds. Where scripts have another way to the same result, the reason names
// it, such as AsFloat for AsCurrency or CopyFrom for Read.
const TLeftOut kLeftOut[] = {
    {u"TField", u"NewValue", "cached updates: a post writes the record at once, so there is no pending value besides Value"},
    {u"TField", u"CurValue", "cached updates: the record as another user left it is not tracked"},
    {u"TField", u"FieldKind", "fields are made from the field definitions only: no calculated, lookup or aggregate fields"},
    {u"TField", u"Calculated", "no calculated fields (OnCalcFields computes what a script shows)"},
    {u"TField", u"Lookup", "no lookup fields (Lookup on the other data set gives the value)"},
    {u"TField", u"LookupDataSet", "no lookup fields"},
    {u"TField", u"OnChange", "a data set makes its fields when first asked for and frees them when it closes, so a handler "
                             "set on one would be lost on the next Open: the data source's OnDataChange tells of changes"},
    {u"TField", u"OnValidate", "as OnChange; BeforePost sees the record before it is written"},
    {u"TField", u"OnGetText", "as OnChange; the text of a value is its DisplayText"},
    {u"TField", u"EditMask", "no data-aware edit controls here mask a field's text"},
    {u"TField", u"Alignment", "no data-aware controls here align a field's text (grids lay out their own columns)"},
    {u"TField", u"DisplayWidth", "as Alignment"},
    {u"TField", u"FocusControl", "no data-aware controls here take the focus for a field"},
    {u"TField", u"AsCurrency", "floats are kept as doubles: AsFloat reads and writes them whole"},
    {u"TField", u"AsExtended", "as AsCurrency"},
    {u"TField", u"AsSingle", "as AsCurrency (a Single would narrow the value)"},
    {u"TDataSet", u"OnFilterRecord", "filters are expressions (Filter, Filtered) that the stores apply themselves"},
    {u"TDataSet", u"OnPostError", "an error of Post raises to the script that called it, which catches it"},
    {u"TDataSet", u"OnEditError", "as OnPostError"},
    {u"TDataSet", u"OnDeleteError", "as OnPostError"},
    {u"TDataSet", u"CachedUpdates", "a post writes the record to its store at once"},
    {u"TDataSet", u"ApplyUpdates", "as CachedUpdates"},
    {u"TDataSet", u"AggFields", "no aggregate fields"},
    {u"TDataSet", u"ObjectView", "no object (ADT) fields"},
    {u"TForm", u"OnMouseWheel", "a wheel goes to the control under the pointer; the form is not told of it"},
    {u"TForm", u"OnCreate", "a script makes the form before it can set any handler on it"},
    {u"TForm", u"FormStyle", "window-manager styles the desktop layer does not change at run time"},
    {u"TForm", u"Transparency", "as FormStyle"},
    {u"TForm", u"BorderIcons", "as FormStyle"},
    {u"TForm", u"StyleBook", "the layer draws its controls itself, without style books on forms"},
    {u"TControl", u"DragMode", "the layer has no drag and drop between controls"},
    {u"TControl", u"OnDragDrop", "as DragMode"},
    {u"TControl", u"PopupMenu", "the layer has no popup menu class"},
    {u"TControl", u"TouchTargetExpansion", "enlarges the touch target on touch screens; the desktop has a mouse"},
    {u"TControl", u"ClipParent", "a paint mode of the framework's canvas back ends that the layer's painting has not"},
    {u"TControl", u"Scene", "the framework's scene and root interfaces are not objects scripts can use"},
    {u"TControl", u"Root", "as Scene (the form is Owner or the top Parent)"},
    {u"TStrings", u"OnChange", "the lists tell no one of their changes; the controls that hold lists follow them themselves"},
    {u"TStringList", u"OnChanging", "as OnChange"},
    {u"TStringList", u"CustomSort", "takes a compare function: scripts sort with Sort or Sorted"},
    {u"TStrings", u"Encoding", "files are read and written as LoadFromFile and SaveToFile's encoding argument says"},
    {u"TStrings", u"WriteBOM", "as Encoding"},
    {u"TStream", u"Read", "an untyped buffer, which scripts cannot hold: copy with CopyFrom, load and save whole"},
    {u"TStream", u"Write", "as Read"},
    {u"TStream", u"ReadBuffer", "as Read"},
    {u"TStream", u"WriteBuffer", "as Read"},
    {u"TMemoryStream", u"Memory", "a pointer to the stream's memory, which scripts cannot hold"},
    {u"TBitmap", u"Map", "raw pixel memory: scripts cannot hold a pointer; GetPixel and SetPixel read and write colours"},
    {u"TBitmap", u"Unmap", "as Map"},
    {u"TBitmap", u"PixelFormat", "as Map"},
    {u"TBitmap", u"Handle", "as Map"},
    {u"TCanvas", u"DrawPolygon", "takes an array of point records, which scripts cannot build"},
    {u"TCanvas", u"FillPolygon", "as DrawPolygon"},
    {u"TCanvas", u"Matrix", "a matrix record, which scripts cannot build; draw at the coordinates wanted"},
    {u"TCanvas", u"SetMatrix", "as Matrix"},
    {u"TStringGrid", u"Options", "the layer's grid draws all its rows without editing options"},
    {u"TStringGrid", u"TopRow", "the layer's grid has no scroll model of rows"},
    {u"TStringGrid", u"OnDrawColumnCell", "the layer's grid raises no drawing events"},
    {u"TStringGrid", u"OnSelectCell", "OnCellClick gives the cell clicked"},
    {u"TCustomOrientationSensor", u"Manufacturer", "describes a device the desktop has not (State tells there is none)"},
    {u"TCustomOrientationSensor", u"Model", "as Manufacturer"},
    {u"TCustomOrientationSensor", u"SerialNo", "as Manufacturer"},
    {u"TCustomOrientationSensor", u"UniqueID", "as Manufacturer"},
    {u"TCustomOrientationSensor", u"Start", "the sensor component's Active starts and stops the sensor"},
    {u"TCustomOrientationSensor", u"Stop", "as Start"},
};

} // namespace

// Asks the registry directly and runs no script. Both tables are walked to the end and the faults
// are gathered before anything is judged, so one run lists every member that is missing, changed
// or newly present, instead of stopping at the first.
TEST(FrameworkFamilyMembers, EveryTabledMemberIsReachableAndEveryLeftOutIsAbsent)
{
    // One prepared runtime serves both loops, so the members that must be there and those that
    // must not are looked up in the same registry.
    TUiScriptHost host;
    // Collects one line per fault from both loops; the test passes when it stays empty.
    QStringList faults;
    for (const TFamily &family : kFamilies)
        for (const TMemberRow &row : family.Rows) {
            // An empty answer means the row matches; otherwise the text says what differs. The
            // fault then reads as family, row and difference, separated by colons. The three texts
            // are put in by a single call of arg, so a percent sign in one of them is not taken
            // for a placeholder of the next.
            const QString why = Mismatch(host.scripter, row);
            if (!why.isEmpty())
                faults << QStringLiteral("%1: %2: %3").arg(QLatin1String(family.Name), RowName(row), why);
        }
    // The reverse check: here finding the member is the fault. It keeps the list of omissions
    // true, since a member added to the registry fails the test until its row is moved.
    for (const TLeftOut &left : kLeftOut) {
        // Class and member joined by a dot, for example TField.NewValue, as the start of the fault
        // line.
        const QString name = QString::fromUtf16(left.Class) + u'.' + QString::fromUtf16(left.Member);
        // Looked up for each row, so several rows of one missing class give a fault each.
        const TdiClass *c = host.scripter.ClassByName(left.Class);
        // Has to come before the member lookups. It guards the use of the pointer in the next
        // branch, and it keeps a renamed or unregistered class from passing as proof that its
        // members are absent.
        if (!c)
            faults << name + QStringLiteral(": left out of a class that is missing");
        else if (c->PropertyByName(left.Member) || c->MethodByName(left.Member))
            faults << name + QStringLiteral(": present now; move it to its family's table (was left out: ") +
                          QLatin1String(left.Reason) + u')';
    }
    // The only expectation of the test. When it fails, it prints the gathered faults one to a
    // line.
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
}

// A sample of each family read or called through a script: a field and its data set, a form and
// a control, a string list, a stream, a JSON value, a bitmap and its canvas, a list view, a grid
// and a sensor.
TEST(FrameworkFamilyMembers, ASampleOfEachFamilyAnswersThroughAScript)
{
    // A host of its own, because the test compares the complete list of messages shown, and lines
    // from another script would break the comparison.
    TUiScriptHost host;
    // The field is set to 2 in an edit of a record posted with 1, and OldValue is read before
    // Cancel, while both values exist. The table, list view, grid, sensor and button are created
    // with the form as owner and go with F.Free; the string list, stream, JSON value and bitmap
    // have no owner and are freed one by one. The script stands in a raw string, so a closing
    // parenthesis directly followed by a double quote would end it early.
    const QString error = host.RunForError(QStringLiteral(R"(var F, T, L, S, J, Bmp, V, G, O, P;
begin
  F := TForm.Create(nil);
  T := TFDMemTable.Create(F);
  T.FieldDefs.Add('N', ftInteger);
  T.CreateDataSet;
  T.Append; T.FieldByName('N').AsInteger := 1; T.Post;
  T.Edit; T.FieldByName('N').AsInteger := 2;
  ShowMessage(VarToStr(T.FieldByName('N').OldValue) + ' ' + VarToStr(T.Fields[0].DataSet = T) + ' ' + VarToStr(T.AutoCalcFields));
  T.Cancel;
  L := TStringList.Create; L.AddPair('a', '1'); L.Move(0, 0); ShowMessage(L.Values['a'] + ' ' + IntToStr(L.IndexOfName('a')));
  S := TMemoryStream.Create; L.SaveToStream(S); ShowMessage(S.Size > 0); S.Position := 0; S.Clear; ShowMessage(S.Size);
  J := TJSONObject.ParseJSONValue('{"a":[1,2]}'); ShowMessage(J.FindValue('a').ToJSON);
  Bmp := TBitmap.Create(4, 3); Bmp.SetPixel(1, 1, $FFFF0000); ShowMessage(IntToStr(Bmp.Width) + 'x' + IntToStr(Bmp.Height) + ' ' + IntToStr(Bmp.GetPixel(1, 1)));
  ShowMessage(Bmp.Canvas.TextWidth('') = 0);
  V := TListView.Create(F); V.Items.Add.Text := 'row'; ShowMessage(V.Items.Item[0].Text);
  G := TStringGrid.Create(F); ShowMessage(G.RowHeight > 0);
  O := TOrientationSensor.Create(F); ShowMessage(O.Active);
  P := TButton.Create(F); P.Parent := F; ShowMessage(F.ChildrenCount > 0);
  ShowMessage(mbRight);
  J.Free; Bmp.Free; S.Free; L.Free; F.Free;
end.)"));
    // Does not stop the test, so after a script error the comparison below still runs, and the
    // messages it prints show how far the script came.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    // One entry per ShowMessage, in script order, so a call added to the script needs its entry at
    // the same place. "1 0" is the value of the pair a=1 and its index. The pixel $FFFF0000 comes
    // back as a signed 32-bit number: 4294901760 less 4294967296 is -65536. The last "1" is the
    // value of mbRight.
    EXPECT_EQ(host.shown, (QStringList{"1 True True", "1 0", "True", "0", "[1,2]", "4x3 -65536", "True", "row", "True",
                                       "False", "True", "1"}));
}

// What an OnCalcFields handler may do, in each of the operations that raise it: write a field
// (refused), move the cursor (no second calculation, the operation ends), close the data set
// (refused), free it (it goes once the event returns), raise (the error ends the operation's
// call). Nothing crashes and the data set stays usable where it stands.
TEST(FrameworkFamilyMembers, AnOnCalcFieldsHandlerMayDoAnythingToItsDataSet)
{
    // What the event handler does, combined below with each operation. The bodies reach the table
    // through the handler's parameter DataSet, not through T, as a handler shared between data
    // sets would.
    const struct {
        // Used for more than the trace: the checks after the run compare it with "frees", "writes"
        // and "closes" to choose what to expect. Renaming an entry means changing those
        // comparisons too.
        const char *name;
        // Pasted as the whole body of the handler, so it ends with its own semicolon. The "posts"
        // body asks for the state first, because the event is also raised while the table only
        // browses, where there is no record to post.
        const char *body;
    } handlers[] = {
        {"writes", "DataSet.FieldByName('N').AsInteger := 99;"},
        {"moves", "DataSet.Last; DataSet.First;"},
        {"closes", "DataSet.Close;"},
        {"frees", "DataSet.Free;"},
        {"raises", "Raise('from the handler');"},
        {"posts", "if DataSet.State <> dsBrowse then DataSet.Post;"},
    };
    // Each starts on the first of three records. The script puts a semicolon after the pasted
    // text, so none ends with one. Some leave the table in another state than they found it:
    // T.Edit alone leaves it editing, which the script has to undo before it counts. The values 5
    // and 7 differ from the 1 to 3 already stored and from the 99 of the "writes" handler.
    const char *operations[] = {"T.Next", "T.Edit", "T.Edit; T.FieldByName('N').AsInteger := 5", "T.Refresh",
                                "T.Close; T.Open", "T.Delete", "T.Edit; T.Cancel", "T.Append; T.FieldByName('N').AsInteger := 7; T.Post"};
    // Shared by all combinations, so whatever one run leaves behind in the runtime meets the next.
    // The checks below rely on the shown list holding the lines of the latest run only.
    TUiScriptHost host;
    // Six handlers with eight operations each make 48 scripts.
    for (const auto &handler : handlers)
        for (const char *operation : operations) {
            // Names the combination in a failure, for example "closes in T.Refresh". It has to
            // stay inside the inner loop, as it holds until the end of its scope.
            SCOPED_TRACE(std::string(handler.name) + " in " + operation);
            // The handler is attached after the three records are posted and the cursor is back on
            // the first, so filling the table does not raise it and the operation is the first to
            // do so. The operation has its own try, which turns an error into an "error" line and
            // lets the script go on. What follows stands outside that try: an error there ends the
            // script and comes back as the result. A pending edit is cancelled before the count,
            // and a table that is gone or closed gives no count line.
            const QString error = host.RunAlone(QStringLiteral(R"(var T, I;
procedure Calc(DataSet);
begin
  %1
end;
begin
  T := TFDMemTable.Create(nil);
  T.FieldDefs.Add('N', ftInteger);
  T.CreateDataSet;
  for I := 1 to 3 do begin T.Append; T.FieldByName('N').AsInteger := I; T.Post; end;
  T.First;
  T.OnCalcFields := 'Calc';
  try
    %2;
  except
    ShowMessage('error ' + LastExceptionMessage);
  end;
  T.OnCalcFields := '';
  if Assigned(T) and (T.Active) then begin
    if T.State <> dsBrowse then T.Cancel;
    ShowMessage('count ' + IntToStr(T.RecordCount));
  end;
  T.Free;
end.)")
                                                       .arg(QLatin1String(handler.body), QLatin1String(operation)));
            // A free asked for inside the event is put off until the event has returned. Both
            // calls run here, within the iteration, so that the objects of this combination are
            // gone before the next script starts.
            ProcessDeferred();
            FreeDeferredObjects();
            // A handler that frees the data set leaves the script a reference to nothing, which
            // its next use names; anything else runs to the end.
            if (QLatin1String(handler.name) != QLatin1String("frees")) {
                // Errors of the operation itself were caught and shown by the script, so an error
                // here comes from the lines after its try: the data set could not be used normally
                // once the operation was over.
                EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
                // Exactly one count line means that the table was still there and open at the end,
                // also after a handler tried to close it. The number is left out of the check
                // because it depends on the operation: T.Next keeps 3 records, T.Delete leaves 2.
                EXPECT_TRUE(host.shown.filter(QStringLiteral("count ")).size() == 1) << qPrintable(host.shown.join(u'|'));
            }
            // 99 is the value the "writes" handler tries to store. No line of any combination may
            // carry it, whether it tells of an error or of the count.
            for (const QString &line : host.shown)
                EXPECT_FALSE(line.contains(QLatin1String("99"))) << qPrintable(line);
            // (A table in memory closed loses its records: reopened, it has none to calculate.)
            const bool calculates = QLatin1String(operation) != QLatin1String("T.Close; T.Open");
            // Writing a field and closing the data set are the two acts refused during the event.
            // The handler does not catch the refusal, so it has to travel through the operation to
            // the script's except. It needs a record to calculate, hence the exception for the
            // reopened table.
            if (calculates && (QLatin1String(handler.name) == QLatin1String("writes") ||
                               QLatin1String(handler.name) == QLatin1String("closes"))) {
                // The error line comes first because the except shows it before the script counts:
                // with "writes" in T.Next, the list is an error line followed by "count 3".
                EXPECT_TRUE(host.shown.first().startsWith(QLatin1String("error "))) << qPrintable(host.shown.join(u'|'));
            }
        }
}

// What a form's or a control's mouse handler may do while a press called by a script goes
// through the form: free the form, free the control, close the form, press again (refused),
// raise. The call returns, nothing crashes, and what was freed goes once the events return.
TEST(FrameworkFamilyMembers, AMouseHandlerMayFreeCloseOrPressAgainDuringACalledPress)
{
    // Each is pasted into the handler inside its own try. The two calls that press again aim at
    // different places: 1, 1 is on the bare form, while 60, 50 is on the button, which covers 50
    // to 150 across and 40 to 70 down. F.Free and F.Release are both here because they are two
    // ways for a handler to give up the form it is being called from.
    const char *bodies[] = {"F.Free;", "B.Free;", "F.Close;", "F.MouseDown(mbLeft, [], 1, 1);",
                            "F.MouseUp(mbLeft, [], 60, 50);", "Raise('from the handler');",
                            "F.Release;"};
    // The property that gets the handler, pasted on the left of an assignment; one event is
    // handled per run. The form's and the button's own events are both listed because one press
    // goes through both. OnMouseMove comes before the press, so a form freed there is already gone
    // when the script calls MouseDown.
    const char *events[] = {"F.OnMouseDown", "F.OnMouseUp", "B.OnMouseDown", "B.OnMouseUp", "B.OnClick", "F.OnMouseMove"};
    // Kept for all 42 combinations of seven bodies and six events, so a form or a pressed button
    // left half released by one run would be met by those that follow.
    TUiScriptHost host;
    for (const char *body : bodies)
        for (const char *event : events) {
            // Gives the event and then the body, for example "B.OnClick: F.Free;".
            SCOPED_TRACE(std::string(event) + ": " + body);
            // Move, press and release at 60, 50 make one full click, 10 across and 10 down inside
            // the button, so the form's and the button's events each get their turn. The handler
            // catches its own errors, the Raise body included, and shows them as "refused". Each
            // of the three calls has a separate try, so that a form lost in one does not skip the
            // next. The last F.Free is guarded too, because the handler may have freed the form
            // already.
            const QString error = host.RunAlone(QStringLiteral(R"(var F, B;
procedure Handler(Sender);
begin
  try
    %1
  except
    ShowMessage('refused ' + LastExceptionMessage);
  end;
end;
begin
  F := TForm.Create(nil);
  B := TButton.Create(F); B.Parent := F; B.SetBounds(50, 40, 100, 30);
  %2 := 'Handler';
  // After a handler freed the form, the script's reference names nothing: the next call says so.
  try F.MouseMove([], 60, 50); except ShowMessage('gone ' + LastExceptionMessage); end;
  try F.MouseDown(mbLeft, [], 60, 50); except ShowMessage('gone ' + LastExceptionMessage); end;
  try F.MouseUp(mbLeft, [], 60, 50); except ShowMessage('gone ' + LastExceptionMessage); end;
  ShowMessage('returned');
  try F.Free; except end;
end.)")
                                                       .arg(QLatin1String(body), QLatin1String(event)));
            // The handler and each mouse call catch their own errors, so an error that still
            // arrives here got past them.
            EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
            // Looks for this one line rather than comparing the whole list, since the number of
            // "refused" and "gone" lines changes with the body and the event.
            EXPECT_TRUE(host.shown.contains(QStringLiteral("returned"))) << qPrintable(host.shown.join(u'|'));
            // Carries out the frees put off while the events ran. It stays inside the loop so that
            // a form or button freed by this handler does not live on into the next combination.
            ProcessDeferred();
            FreeDeferredObjects();
        }
}
