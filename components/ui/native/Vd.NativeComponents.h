#pragma once
// The native wrappers: the classes scripts get in place of the framework's and the UI pack's
// controls. The native factory makes them and the central registry defines them for scripts
// from their meta-objects.
//
// Most wrappers only add two free storage properties, VdTagInt (0) and VdTagStr (empty), that
// nothing in the system reads. Those with behaviour of their own:
// - TvdComboBox keeps a value per item (AddItem, ValueByIndex, GetValueIndex);
// - TvdEdit has an input kind (VdTypeOfField: filter, keyboard, the Is... tests, IsNull), the
//   SQL quoting of its text and Tab navigation between the form's edits;
// - TVdNumberBox has "-" and "+" step buttons;
// - TVdImage places its picture as its own pro settings say;
// - TvdLabel, TvdButton, TvdEdit and TVdPanel have Left/Top helpers; TvdButton can Detach;
// - TVdMotionSensor answers accelerations and directions with fixed thresholds;
// - TvdStringGrid reads cells with a range check;
// - TvdCanvas draws on a control's canvas; TvdControl is a named handle;
// - TVdStringList (the runtime's) and TvdCanvas tell the object-destroyed hook when they go.
// The list view, chart, layouts and containers have a block of their own at the end.

#include "FMX.Ani.h"
#include "FMX.DateTimeCtrls.h"
#include "FMX.Edit.h"
#include "FMX.Grid.h"
#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.ListView.h"
#include "FMX.Media.h"
#include "FMX.Memo.h"
#include "FMX.NumberBox.h"
#include "FMX.Objects.h"
#include "FMX.SearchBox.h"
#include "FMX.StdCtrls.h"
#include "System.Sensors.Components.h"
#include "Ux.Chart.h"
#include "Ux.HTMLText.h"
#include "Ux.Memo.h"
#include "Ux.PageControl.h"
#include "Ux.QRCode.h"
#include "Ux.RadioGroup.h"

#include "Vd.ProSettings.h"

#include "Data.DB.h"
#include "System.Classes.h"

#include <QPointer>

namespace VdNative {
Q_NAMESPACE
enum class TVdTypeOfField { taString, taText, taNone, taFloat, taInteger, taDate, taTime, taShortTime, taImage, taForFloat };
Q_ENUM_NS(TVdTypeOfField)
enum class TVdAutoResizeDirection { ardNone, ardHorizontal, ardVertical };
Q_ENUM_NS(TVdAutoResizeDirection)
enum class TVdChartType { vdCLine, vdCBar, vdCPie, vdCSizedPie };
Q_ENUM_NS(TVdChartType)
} // namespace VdNative
using VdNative::TVdAutoResizeDirection;
using VdNative::TVdChartType;
using VdNative::TVdTypeOfField;

// The two storage properties, written out in each class (moc reads no macros).
#define VD_TAG_FIELDS                                                                                \
public:                                                                                              \
    int VdTagInt = 0;                                                                                \
    QString VdTagStr;

// ---------------------------------------------------------------------------------------------
// Plain wrappers

class TvdSwitch : public TSwitch {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TvdSwitch(TComponent *owner = nullptr) : TSwitch(owner) {}
};

class TVdCheckBox : public TCheckBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdCheckBox(TComponent *owner = nullptr) : TCheckBox(owner) {}
};

class TVdRadioButton : public TRadioButton {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdRadioButton(TComponent *owner = nullptr) : TRadioButton(owner) {}
};

class TVdExpander : public TExpander {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdExpander(TComponent *owner = nullptr) : TExpander(owner) {}
};

class TVdMemo : public TMemo {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdMemo(TComponent *owner = nullptr) : TMemo(owner) {}
};

class TVdTimer : public TTimer {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdTimer(TComponent *owner = nullptr) : TTimer(owner) {}
};

class TVdScaledLayout : public TScaledLayout {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdScaledLayout(TComponent *owner = nullptr) : TScaledLayout(owner) {}
};

class TVdFramedScrollBox : public TFramedScrollBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdFramedScrollBox(TComponent *owner = nullptr) : TFramedScrollBox(owner) {}
};

class TVDGridLayout : public TGridLayout {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVDGridLayout(TComponent *owner = nullptr) : TGridLayout(owner) {}
};

class TVdMediaPlayer : public TMediaPlayer {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdMediaPlayer(TComponent *owner = nullptr) : TMediaPlayer(owner) {}
};

class TVdBitMapListAnimation : public TBitmapListAnimation {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdBitMapListAnimation(TComponent *owner = nullptr) : TBitmapListAnimation(owner) {}
};

class TVdRadioGroup : public TUxRadioGroup {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdRadioGroup(TComponent *owner = nullptr) : TUxRadioGroup(owner) {}
};

class TVdHTMLText : public TUxHTMLText {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdHTMLText(TComponent *owner = nullptr) : TUxHTMLText(owner) {}
};

// Text reads and writes the memo's lines as one text.
class TVdSyntaxMemo : public TUxMemo {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdSyntaxMemo(TComponent *owner = nullptr) : TUxMemo(owner) {}
};

class TVdQRCodeGenerator : public TUxQRCode {
    Q_OBJECT
public:
    explicit TVdQRCodeGenerator(TComponent *owner = nullptr) : TUxQRCode(owner) {}
};

// ---------------------------------------------------------------------------------------------
// Wrappers with behaviour

// A combo box with a value per item; items and values correspond by index through AddItem.
class TvdComboBox : public TComboBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TvdComboBox(TComponent *owner = nullptr);
    ~TvdComboBox() override;

    // The new item's index.
    Q_INVOKABLE int AddItem(const QString &text, const QString &value = QString());
    // Empty out of range.
    Q_INVOKABLE QString ValueByIndex(int index) const;
    Q_INVOKABLE QString GetItemIndex(int index) const;
    Q_INVOKABLE QString GetValueIndex(int index) const { return ValueByIndex(index); }
    // Empty both lists; nothing is chosen.
    Q_INVOKABLE void Clear();
    Q_INVOKABLE void ClearItems() { Clear(); }

private:
    TStringList *FValues;
};

// Left/Top as the position, the layout held back caught up first as Position is; vdSetPosition
// sets both.
#define VD_POSITION_MEMBERS                                                                          \
public:                                                                                              \
    Q_INVOKABLE float GetLeft() const { return LaidOutPosition()->GetX(); }                          \
    Q_INVOKABLE float GetTop() const { return LaidOutPosition()->GetY(); }                           \
    Q_INVOKABLE void SetLeft(float value) { LaidOutPosition()->SetX(value); }                        \
    Q_INVOKABLE void SetTop(float value) { LaidOutPosition()->SetY(value); }                         \
    Q_INVOKABLE void vdSetPosition(int posLeft, int posTop)                                          \
    {                                                                                                \
        SetLeft(float(posLeft));                                                                     \
        SetTop(float(posTop));                                                                       \
    }

class TvdLabel : public TLabel {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(QString BtTag READ GetBtTag WRITE SetVdTag)
    Q_PROPERTY(QString VdTag READ GetVdTag WRITE SetVdTag)
    Q_PROPERTY(TControl *BtFocusControl READ GetBtFocusControl WRITE SetBtFocusControl)
    Q_PROPERTY(TControl *VdFocusControl READ GetVdFocusControl WRITE SetVdFocusControl)
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)
    VD_TAG_FIELDS
    VD_POSITION_MEMBERS
public:
    explicit TvdLabel(TComponent *owner = nullptr) : TLabel(owner) {}

    Q_INVOKABLE QString GetCaption() const { return GetText(); }
    Q_INVOKABLE void SetCaption(const QString &value) { SetText(value); }
    QString GetBtTag() const { return FBtTag; }
    QString GetVdTag() const { return FVdTag; }
    // Both tags, so they always read the same after a write.
    Q_INVOKABLE void SetVdTag(const QString &value) { FBtTag = FVdTag = value; }
    // Not owned: nil once the control is freed.
    TControl *GetBtFocusControl() const { return FBtFocusControl.data(); }
    void SetBtFocusControl(TControl *control) { FBtFocusControl = control; }
    TControl *GetVdFocusControl() const { return FVdFocusControl.data(); }
    void SetVdFocusControl(TControl *control) { FVdFocusControl = control; }

private:
    QString FBtTag, FVdTag;
    QPointer<TControl> FBtFocusControl, FVdFocusControl;
};

class TvdButton : public TButton {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(QString BtTag READ GetBtTag WRITE SetVdTag)
    Q_PROPERTY(QString VdTag READ GetVdTag WRITE SetVdTag)
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)
    VD_TAG_FIELDS
    VD_POSITION_MEMBERS
public:
    explicit TvdButton(TComponent *owner = nullptr) : TButton(owner) {}

    Q_INVOKABLE QString GetCaption() const { return GetText(); }
    Q_INVOKABLE void SetCaption(const QString &value) { SetText(value); }
    QString GetBtTag() const { return FBtTag; }
    QString GetVdTag() const { return FVdTag; }
    Q_INVOKABLE void SetVdTag(const QString &value) { FBtTag = FVdTag = value; }
    // Unparents, hides and unnames the button (its name is free for a new control).
    Q_INVOKABLE void Detach();

private:
    QString FBtTag, FVdTag;
};

class TVdPanel : public TPanel {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)
    VD_TAG_FIELDS
    VD_POSITION_MEMBERS
public:
    explicit TVdPanel(TComponent *owner = nullptr) : TPanel(owner) {}
};

// An edit with an input kind. The kind sets the typing filter and the touch keyboard; the Is...
// tests name the kind, and IsNull tells whether the trimmed text is no value of the kind (with
// the process's format settings). Tab and Shift+Tab move between the form's edits.
class TvdEdit : public TEdit {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(VdNative::TVdTypeOfField VdTypeOfField READ GetVdTypeOfField WRITE SetVdTypeOfField)
    Q_PROPERTY(QString SQLText READ SQLText)
    Q_PROPERTY(bool IsNull READ IsNull)
    Q_PROPERTY(bool IsString READ IsString)
    Q_PROPERTY(bool IsText READ IsText)
    Q_PROPERTY(bool IsNone READ IsNone)
    Q_PROPERTY(bool IsFloat READ IsFloat)
    Q_PROPERTY(bool IsInteger READ IsInteger)
    Q_PROPERTY(bool IsDate READ IsDate)
    Q_PROPERTY(bool IsTime READ IsTime)
    Q_PROPERTY(bool IsShortTime READ IsShortTime)
    Q_PROPERTY(bool IsImage READ IsImage)
    Q_PROPERTY(bool IsForFloat READ IsForFloat)
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)
    VD_TAG_FIELDS
    VD_POSITION_MEMBERS
public:
    explicit TvdEdit(TComponent *owner = nullptr);

    TVdTypeOfField GetVdTypeOfField() const { return FVdTypeOfField; }
    Q_INVOKABLE void SetVdTypeOfField(VdNative::TVdTypeOfField value);

    // The text in single quotes, every single quote doubled.
    QString SQLText() const;
    bool IsNull() const;
    bool IsString() const { return FVdTypeOfField == TVdTypeOfField::taString; }
    bool IsText() const { return FVdTypeOfField == TVdTypeOfField::taText; }
    bool IsNone() const { return FVdTypeOfField == TVdTypeOfField::taNone; }
    bool IsFloat() const { return FVdTypeOfField == TVdTypeOfField::taFloat; }
    bool IsInteger() const { return FVdTypeOfField == TVdTypeOfField::taInteger; }
    bool IsDate() const { return FVdTypeOfField == TVdTypeOfField::taDate; }
    bool IsTime() const { return FVdTypeOfField == TVdTypeOfField::taTime; }
    bool IsShortTime() const { return FVdTypeOfField == TVdTypeOfField::taShortTime; }
    bool IsImage() const { return FVdTypeOfField == TVdTypeOfField::taImage; }
    bool IsForFloat() const { return FVdTypeOfField == TVdTypeOfField::taForFloat; }

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

private:
    TVdTypeOfField FVdTypeOfField = TVdTypeOfField::taString;
};

// A number box with "-" and "+" buttons that step by HorzIncrement (1 when that is 0 or less),
// clamped to Min..Max.
class TVdNumberBox : public TNumberBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdNumberBox(TComponent *owner = nullptr);

    TButton *DecreaseButton() const { return FBtnDecrease; }
    TButton *IncreaseButton() const { return FBtnIncrease; }

private:
    void StepClick(TObject *sender);

    TButton *FBtnIncrease;
    TButton *FBtnDecrease;
};

class TvdRectangle : public TRectangle {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(float Thickness READ GetThickness WRITE SetThickness)
    VD_TAG_FIELDS
public:
    explicit TvdRectangle(TComponent *owner = nullptr) : TRectangle(owner) {}
    float GetThickness() const { return Stroke()->GetThickness(); }
    void SetThickness(float value) { Stroke()->SetThickness(value); }
};

class TVdCircle : public TCircle {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(float Thickness READ GetThickness WRITE SetThickness)
    VD_TAG_FIELDS
public:
    explicit TVdCircle(TComponent *owner = nullptr) : TCircle(owner) {}
    float GetThickness() const { return Stroke()->GetThickness(); }
    void SetThickness(float value) { Stroke()->SetThickness(value); }
};

// An image placed as its own pro settings say: Stretch, else Fit, else Original.
class TVdImage : public TImage {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(TVdProSettings *vdProSettings READ GetvdProSettings WRITE SetvdProSettings)
    VD_TAG_FIELDS
public:
    explicit TVdImage(TComponent *owner = nullptr);
    ~TVdImage() override;

    TVdProSettings *GetvdProSettings() const { return FVdProSettings; }
    // Copies settings into the image's own object; nil or the own object re-applies at once.
    Q_INVOKABLE void SetvdProSettings(TVdProSettings *settings);

private:
    void SettingsChanged(TObject *sender);
    void ApplyWrapMode();

    TVdProSettings *FVdProSettings;
};

class TVdDateEdit : public TDateEdit {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString DateStr READ DateStr)
    VD_TAG_FIELDS
public:
    explicit TVdDateEdit(TComponent *owner = nullptr) : TDateEdit(owner) {}
    QString DateStr() const;
};

// Accelerations of the sensor (0 without one) and directions: 1 or 2 past a hundredfold
// acceleration of 11 either way, else 0.
class TVdMotionSensor : public TMotionSensor {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdMotionSensor(TComponent *owner = nullptr) : TMotionSensor(owner) {}

    Q_INVOKABLE double SensorAccelerationX() const;
    Q_INVOKABLE double SensorAccelerationY() const;
    // Left (1) or right (2).
    Q_INVOKABLE int GetDirectionX() const;
    // Up (1) or down (2).
    Q_INVOKABLE int GetDirectionY() const;
};

class TvdStringGrid : public TStringGrid {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(int ColorControlColID MEMBER FColorControlColID)
    Q_PROPERTY(QString ColorControlCellValue MEMBER FColorControlCellValue)
    Q_PROPERTY(bool VDUseDefaultDrawCell MEMBER FVDUseDefaultDrawCell)
    Q_PROPERTY(int SelectedRow MEMBER FSelectedRow)
    VD_TAG_FIELDS
public:
    explicit TvdStringGrid(TComponent *owner = nullptr) : TStringGrid(owner) {}
    // Empty outside the grid.
    Q_INVOKABLE QString GetCellValue(int column, int row) const;

protected:
    // The cells in the program's text font, as every other control's texts.
    void Paint(QPainter &painter) override;

private:
    int FColorControlColID = 0;
    QString FColorControlCellValue;
    bool FVDUseDefaultDrawCell = false;
    int FSelectedRow = 0;
};

// An image that shows a file's first picture as a still (Play and Stop do nothing).
class TvdGIFImage : public TImage {
    Q_OBJECT
public:
    explicit TvdGIFImage(TComponent *owner = nullptr) : TImage(owner) {}
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    Q_INVOKABLE void Play() {}
    Q_INVOKABLE void Stop() {}
};

// A plain component owned by the form: a handle scripts name and rename.
class TvdControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TvdControl(TComponent *owner = nullptr) : TComponent(owner) {}
    Q_INVOKABLE QString ComponentName() const { return GetName(); }
    Q_INVOKABLE void SetName(const QString &name) { TComponent::SetName(name); }
    Q_INVOKABLE QString GetClassName() const { return ClassName(); }
};

// Draws on the canvas of a bound control: its paint canvas while it paints, else its form's.
// Drawing before a control is bound does nothing. Tells the destroyed hook when it goes.
class TvdCanvas : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TCanvas *Canvas READ Canvas)
    Q_PROPERTY(TCanvas *fCanvas READ Canvas)
    Q_PROPERTY(TControl *MyControl READ MyControl)
    Q_PROPERTY(TControl *fmyControl READ MyControl)
    Q_PROPERTY(QString JSON READ ToJSON WRITE FromJSON)

public:
    Q_INVOKABLE TvdCanvas() = default;
    ~TvdCanvas() override;

    TCanvas *Canvas() const;
    TControl *MyControl() const { return FMyControlValue; }

    Q_INVOKABLE void AssignControl(TControl *control);
    Q_INVOKABLE void BeginScene();
    Q_INVOKABLE void EndScene();
    Q_INVOKABLE void DrawArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle,
                             float opacity);
    Q_INVOKABLE void DrawEllipse(const TRectF &rect, float opacity);
    Q_INVOKABLE void DrawLine(const TPointF &pt1, const TPointF &pt2, float opacity);
    Q_INVOKABLE void DrawRect(const TRectF &rect, float xRadius, float yRadius, Fmx::TCorners corners, float opacity);
    Q_INVOKABLE QString ToJSON() const;
    // The same without the properties named (letter case ignored; unknown names do nothing).
    QString ToJSON(const QStringList &excludedProperties) const;
    Q_INVOKABLE void FromJSON(const QString &value);
    Q_INVOKABLE void Log() const;
    Q_INVOKABLE void SaveToJSONFile(const QString &fileName) const;
    Q_INVOKABLE void LoadFromJSONFile(const QString &fileName);

private:
    QPointer<TControl> FMyControlValue;
};

class QMovie;

// An animated picture (GIF, WebP, animated PNG: what the image readers can play), drawn fitted
// into the control and looping by default. The four queries report the animation's state.
class TVdAnimatedImage : public TControl {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdAnimatedImage(TComponent *owner = nullptr);
    ~TVdAnimatedImage() override;

    // Loads and starts the file's animation; a file no reader can open shows nothing and
    // raises the bitmap loading error.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);

    // True when the picture is held at one place of the animation (a still picture or a stopped
    // animation).
    Q_INVOKABLE bool FixedProgress() const;
    Q_INVOKABLE bool Loop() const { return FLoop; }
    Q_INVOKABLE void SetLoop(bool loop) { FLoop = loop; }
    // 0 to 1 through the animation.
    Q_INVOKABLE double Progress() const;
    Q_INVOKABLE bool RunningAnimation() const;
    Q_INVOKABLE int FrameCount() const;

protected:
    void Paint(QPainter &painter) override;

private:
    void FrameChanged(int frame);

    QMovie *FMovie = nullptr;
    bool FLoop = true;
};

// ---------------------------------------------------------------------------------------------
// List view, chart, layouts and containers

// Keeps a data set's controls disabled while the loaders run over its records, and enables
// them again however the scope is left.
class TDataSetControlsOff {
public:
    explicit TDataSetControlsOff(TDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~TDataSetControlsOff() { m_dataSet.EnableControls(); }
    TDataSetControlsOff(const TDataSetControlsOff &) = delete;
    TDataSetControlsOff &operator=(const TDataSetControlsOff &) = delete;

private:
    TDataSet &m_dataSet;
};

// The list scripts make: a fixed card layout of ten named objects (IMG_SYMBOL, MAIN_TEXT,
// SUB_TEXT, SIDE_TEXT_TOP/CENTER/BOTTOM, IMG_CONTENT, FOOTER_TEXT, BTN_EDIT, CheckItem), the
// search box and pull-to-refresh on, a loader from any data set and lookups of an item's named
// values. In check mode (CheckedProperty) a click toggles the item's check mark and adds its Detail
// to the checked identifiers (once) or removes it; the identifiers survive a reload and go only
// with ClearList.
class TvdListView : public TListView {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(bool CheckedProperty READ GetCheckedProperty WRITE SetCheckedProperty)
    Q_PROPERTY(QString ListFieldDefs MEMBER FListFieldDefs)
    Q_PROPERTY(TSearchBox *SearchBox READ GetSearchBoxField WRITE SetSearchBoxField)
    VD_TAG_FIELDS
public:
    Q_INVOKABLE explicit TvdListView(TComponent *owner = nullptr);
    ~TvdListView() override;

    bool GetCheckedProperty() const { return FCheckedProperty; }
    // Also switches edit mode off.
    void SetCheckedProperty(bool value);
    TSearchBox *GetSearchBoxField() const { return FSearchBox; }
    void SetSearchBoxField(TSearchBox *box) { FSearchBox = box; }

    Q_INVOKABLE TListViewItem *vdSelectedItem() const { return Selected(); }
    // The selected item's text object of that name, else its named value, else (for MAIN_TEXT)
    // its Text or (SUB_TEXT, SIDE_TEXT_BOTTOM, RECORD_GUID) its Detail; empty without one.
    Q_INVOKABLE QString vdSelectedItemData(const QString &itemDataName) const;
    // The item's (nil: the first item's) text object of that name, or nil.
    Q_INVOKABLE TListItemText *vdFindTextItemDataObject(const QString &itemDataName,
                                                         TListViewItem *defaultItem = nullptr) const;
    // The appearance's main (0) or detail (1) text object; nil for any other index.
    Q_INVOKABLE TTextObjectAppearance *vdGetItem(int index) const;
    // Replaces the items with the records of an open data set (nil or closed: no items). Text is
    // MAIN_TEXT or the first field; Detail is RECORD_GUID, else SIDE_TEXT_BOTTOM, else SUB_TEXT,
    // else the second field; every field is also a named value.
    Q_INVOKABLE void vdLoadListViewDataFromDataset(TDataSet *source);
    // Empty out of range.
    Q_INVOKABLE QString GetCheckedItem(int index) const;
    Q_INVOKABLE int GetCheckedItemCount() const;
    // The first search box the script placed in the list view (the built-in one is no
    // TSearchBox), remembered once found; nil when there is none.
    Q_INVOKABLE TSearchBox *GetSearchBox();
    Q_INVOKABLE void ClearList();
    // A new list, handed to the creation hook, of the checked items' named value of that name
    // (when they have one; else Text for MAIN_TEXT and Detail for any other name), in item order.
    Q_INVOKABLE TStringList *GetValueCheckBoxList(const QString &itemDataName) const;

    // What a click in check mode does to an item's check mark.
    void ToggleChecked(TListViewItem *item);

protected:
    void DoItemClick(TListViewItem *item) override;

private:
    bool FCheckedProperty = false;
    QString FListFieldDefs;
    QPointer<TSearchBox> FSearchBox;
    QStringList FCheckedItemGUIDs; // the clicked items' Details, in the order they were checked
};

// One series of one kind (line, bar, pie, sized pie) filled from a JSON text or a data set.
// A load raises its (Turkish) errors: text that is no JSON array of points, or a data set that
// is no open one with a numeric field, leaves the chart as it was; a point or record that fails
// leaves the new series with the points before it.
class TVdChart : public TUxChart {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString XAxisText MEMBER FXAxisText)
    Q_PROPERTY(QString ChartItemsValue MEMBER FChartItemsValue)
    Q_PROPERTY(QString ChartItemText MEMBER FChartItemText)
    Q_PROPERTY(QString ChartTitle MEMBER FChartTitle)
    Q_PROPERTY(VdNative::TVdChartType ChartType READ GetChartType WRITE SetChartType)
    Q_PROPERTY(double XValuesAngle MEMBER FXValuesAngle)
    Q_PROPERTY(QString FormatLabel MEMBER FFormatLabel)
    VD_TAG_FIELDS
public:
    explicit TVdChart(TComponent *owner = nullptr);

    TVdChartType GetChartType() const { return FChartType; }
    // Applies the kind to every series and the legends at once.
    void SetChartType(VdNative::TVdChartType value);

    // An array of points, or an object whose "data" is one. A point is a number or an object
    // with the value member (ChartItemsValue, else the first numeric member of the first
    // object), the label member (XAxisText) and "color".
    Q_INVOKABLE void vdLoadDataFromJSONStr(const QString &json);
    // The records of an open data set: value field ChartItemsValue (else the first numeric
    // field), label field XAxisText, colour field "color"; null values are skipped.
    Q_INVOKABLE void vdLoadDataFromDataset(TDataSet *source);
    Q_INVOKABLE void SetInteractionPanning(bool state);
    // 0 none, 1 horizontal, 2 vertical; anything else raises.
    Q_INVOKABLE void SetInteractionScaleMode(int type);

    // The colour of a name ("clGreen", ...; case ignored); any other text gives azure.
    static TAlphaColor ColorByName(const QString &name);

private:
    void ReplaceSeries(std::vector<TUxChartPointData> &&points, const QString &legendText);

    QString FXAxisText;
    QString FChartItemsValue;
    QString FChartItemText = QStringLiteral("Chart Item Text");
    QString FChartTitle = QStringLiteral("Chart Title");
    TVdChartType FChartType = TVdChartType::vdCBar;
    double FXValuesAngle = 0;
    QString FFormatLabel;
};

// Grows or shrinks to its children after every realignment and resize; Justify,
// JustifyLastLine and FlowDirection also as texts (names or aliases, case ignored).
class TVdFlowLayout : public TFlowLayout {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString JustifyText READ GetJustifyText WRITE SetJustifyText)
    Q_PROPERTY(QString JustifyLastLineText READ GetJustifyLastLineText WRITE SetJustifyLastLineText)
    Q_PROPERTY(QString FlowDirectionText READ GetFlowDirectionText WRITE SetFlowDirectionText)
    VD_TAG_FIELDS
public:
    explicit TVdFlowLayout(TComponent *owner = nullptr) : TFlowLayout(owner) {}

    QString GetJustifyText() const;
    void SetJustifyText(const QString &value);
    QString GetJustifyLastLineText() const;
    void SetJustifyLastLineText(const QString &value);
    QString GetFlowDirectionText() const;
    void SetFlowDirectionText(const QString &value);

protected:
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }
    void Resize() override;

private:
    void FitHeight();
};

// A layout that can size itself to its children (AutoResize); while it is updating it reports
// the height its alignment will give.
class TVdLayout : public TLayout {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(VdNative::TVdAutoResizeDirection AutoResize READ GetAutoResize WRITE SetAutoResize)
    VD_TAG_FIELDS
public:
    explicit TVdLayout(TComponent *owner = nullptr) : TLayout(owner) {}

    TVdAutoResizeDirection GetAutoResize() const { return FAutoResize; }
    void SetAutoResize(VdNative::TVdAutoResizeDirection value);
    float GetHeight() const override;

protected:
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return !FAutoResizeSelected; }

private:
    TVdAutoResizeDirection FAutoResize = TVdAutoResizeDirection::ardNone;
    bool FAutoResizeSelected = false;
};

// The scroll boxes report, while they or their parent are updating, the size their alignment
// will give. The vertical one is the card container: ClearCards frees its cards.
class TVdVertScrollBox : public TVertScrollBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdVertScrollBox(TComponent *owner = nullptr) : TVertScrollBox(owner) {}
    float GetWidth() const override;
    float GetHeight() const override;
    // Frees the content's children, the last one first.
    Q_INVOKABLE void ClearCards();
};

class TVdHorzScrollBox : public THorzScrollBox {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    VD_TAG_FIELDS
public:
    explicit TVdHorzScrollBox(TComponent *owner = nullptr) : THorzScrollBox(owner) {}
    float GetWidth() const override;
    float GetHeight() const override;
};

// A page's container; Text is its tab's text (empty, and not written, off a TVdPageControl).
class TVdPageControlContainer : public TUxPageControlContainer {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    VD_TAG_FIELDS
public:
    explicit TVdPageControlContainer(TComponent *owner = nullptr) : TUxPageControlContainer(owner) {}
    QString GetText() const;
    void SetText(const QString &value);
};

// Its pages hold TVdPageControlContainer; OnChange follows a change of page.
class TVdPageControl : public TUxPageControl {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER FOnChange)
    VD_TAG_FIELDS
public:
    explicit TVdPageControl(TComponent *owner = nullptr);
    // Adds a page with an empty tab text; answers its container.
    Q_INVOKABLE TVdPageControlContainer *AddContainer();

protected:
    TUxPageControlContainer *CreatePageContainer(TComponent *owner) override;
    void DoChangePage(int previous, int current) override;

private:
    TNotifyEvent FOnChange;
};

// A slide-in side menu: a dimmed background, a white bar (left, or right for position 0) and a
// vertical scroll box in the bar that takes the menu's objects.
class TVdMenuFrame : public TVdLayout {
    Q_OBJECT
    Q_PROPERTY(int VdMenuPosition READ GetMenuPosition WRITE SetMenuPosition)
public:
    explicit TVdMenuFrame(TComponent *owner = nullptr);

    int GetMenuPosition() const { return FMenuPosition; }
    Q_INVOKABLE void SetMenuPosition(int value);
    Q_INVOKABLE void Show() { SetVisible(true); }
    Q_INVOKABLE void CloseMenuBar() { SetVisible(false); }
    // Moves a framework object into the menu's scroll box (anything else is ignored).
    Q_INVOKABLE void AddNewObjectToMenu(TComponent *object);

    TvdRectangle *GetRecBlankSpace() const { return RecBlankSpace; }
    TvdRectangle *GetMenuBar() const { return MenuBar; }
    TVdVertScrollBox *GetVertScrollBox() const { return VertScrollBox; }
    TFloatAnimation *GetMenuAnimation() const { return MenuAnimation; }

private:
    int FMenuPosition = 1;
    TvdRectangle *RecBlankSpace;
    TvdRectangle *MenuBar;
    TVdVertScrollBox *VertScrollBox;
    TFloatAnimation *MenuAnimation;
};

#undef VD_TAG_FIELDS
#undef VD_POSITION_MEMBERS
