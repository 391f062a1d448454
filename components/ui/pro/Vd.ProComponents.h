#pragma once
// The pro controls: a styled control family in which every control is a rectangle whose fill,
// border, rounding, shadow and text follow one TVdProSettings object instead of a style.
//
// TVdProVisualControl is the base. It owns its settings object, re-applies itself on every
// change notification (ApplySettings: fill, border, rounding, shadow, then ApplyVisuals, then
// ApplyBorder), shows an error state (a red border and a caption under the control), animates
// its colour changes (0.12 s while AnimationsEnabled, at once otherwise), and, while it is in
// an update with an alignment that stretches it, reports the size its alignment will give.
// A script's settings object is copied in (SetvdProSettings), never shared.
//
// The constructors of C++ cannot call a descendant's override, so the settings object of a
// descendant is handed to the base constructor (CreateSettings answers a new object of the
// same kind for anyone who wants one), and each descendant ends its constructor with
// ApplySettings once its own parts exist.
//
// This file pair holds the base, the panel, the label and the button, and the picture loader
// they share (LoadBitmapFromSource, DownloadPicture). The edit family, the date edit and the
// choice controls are declared further down and built in Vd.ProComponents.Edits.cpp,
// Vd.ProComponents.DateEdit.cpp and Vd.ProComponents.Choices.cpp.

#include "FMX.Edit.h"
#include "FMX.Effects.h"
#include "FMX.Layouts.h"
#include "FMX.Memo.h"
#include "FMX.Objects.h"
#include "System.Classes.h"
#include "System.DateUtils.h"

#include "Vd.ProSettings.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

class TBitmap;

// Runs action(target) on the main thread once the current event has been handled, unless the
// target has gone or is going by then (the deferred commits of popups and calendars).
template <typename T, typename Action>
void VdProQueueAfterEvent(T *target, Action action)
{
    QPointer<T> guard(target);
    QMetaObject::invokeMethod(
        qApp,
        [guard, action] {
            if (guard && !guard->IsDestroying())
                GuardedCall([&] { action(guard.data()); });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Picture loading

// Loads a picture source into bitmap: a web address (http or https, letter case ignored) is
// downloaded; anything else is a file path, relative ones joined to baseFolder; a source that
// is neither a web address nor an existing file is taken as a project asset name and loaded
// through the form bridge's picture hook. Blanks and control characters around the source are
// dropped. False for an empty source, a nil bitmap, a missing file that is no known asset and
// every download failure; an invalid path or a local file that cannot be decoded raises.
bool LoadBitmapFromSource(const QString &source, const QString &baseFolder, TBitmap *bitmap);

// One GET of url into bitmap: true when the reply had status 200 and decoded as a picture.
// Only http and https are fetched (redirects too), with a connect and a total time-out and a
// cap on the size of the body; nothing raises.
bool DownloadPicture(const QString &url, TBitmap *bitmap);

// The limits of a picture download.
struct TVdPictureDownloadLimits {
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;
    qint64 MaxBytes = 16LL * 1024 * 1024;
};
// The limits in force (tests shorten them).
TVdPictureDownloadLimits &PictureDownloadLimits();

// ---------------------------------------------------------------------------------------------
// The base

class TVdProVisualControl : public TRectangle {
    Q_OBJECT
    Q_PROPERTY(TVdProSettings *ProSettings READ GetProSettings WRITE SetvdProSettings)
    Q_PROPERTY(TVdProSettings *vdProSettings READ GetProSettings WRITE SetvdProSettings)
    Q_PROPERTY(int vdTagInt READ GetvdTagInt WRITE SetvdTagInt)                        // 0
    Q_PROPERTY(QString vdTagStr READ GetvdTagStr WRITE SetvdTagStr)                    // empty
    Q_PROPERTY(bool AnimationsEnabled READ GetAnimationsEnabled WRITE SetAnimationsEnabled) // True
    Q_PROPERTY(bool HasError READ GetHasError WRITE SetHasError)                       // False
    Q_PROPERTY(QString ErrorText READ GetErrorText WRITE SetErrorText)                 // empty
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)

public:
    explicit TVdProVisualControl(TComponent *owner = nullptr);
    ~TVdProVisualControl() override;

    // While updating with a stretching alignment: the size the alignment will give.
    float GetWidth() const override;
    float GetHeight() const override;

    // --- Own virtual operations, in slot order ---------------------------------------------
    // A new settings object of the kind this control uses.
    virtual TVdProSettings *CreateSettings();
    // The descendant's own look from the settings; nothing in the base.
    virtual void ApplyVisuals();
    // The error state: the border colour and the error caption.
    virtual void ApplyBorder();
    // Re-applies the whole look; settings changes call it, scripts may too.
    Q_INVOKABLE virtual void ApplySettings();

    TVdProSettings *GetProSettings() const { return FSettings; }
    // Copies the given object into the own one (one notification); nil or the own object
    // changes nothing.
    Q_INVOKABLE void SetvdProSettings(TVdProSettings *settings);

    int GetvdTagInt() const { return FvdTagInt; }
    void SetvdTagInt(int value) { FvdTagInt = value; }
    QString GetvdTagStr() const { return FvdTagStr; }
    void SetvdTagStr(const QString &value) { FvdTagStr = value; }
    bool GetAnimationsEnabled() const { return FAnimationsEnabled; }
    void SetAnimationsEnabled(bool value) { FAnimationsEnabled = value; }
    bool GetHasError() const { return FHasError; }
    void SetHasError(bool value);
    QString GetErrorText() const { return FErrorText; }
    void SetErrorText(const QString &value);

    Q_INVOKABLE float GetLeft() const;
    Q_INVOKABLE float GetTop() const;
    Q_INVOKABLE void SetLeft(float value);
    Q_INVOKABLE void SetTop(float value);
    Q_INVOKABLE void vdSetPosition(int posLeft, int posTop);

    TShadowEffect *Shadow() const { return FShadow; }
    // The error caption, nullptr until the first error with a text.
    TText *ErrorCaption() const { return FErrorCaption; }

    // Font application shared by the label, button and edit family: family, size and style
    // from the settings, then the weight (1: bold; 0: left alone; 2..900: one of ten weights).
    static void ApplyFontFromSettings(const TVdProSettings &settings, TFont &font);
    // The framework weight (Qt's 100..900 scale) a CSS-style weight selects; 0 for 0 and 1.
    static int FontWeightFor(int weight);

protected:
    // For descendants with their own kind of settings (taken over, not yet hooked up).
    TVdProVisualControl(TComponent *owner, TVdProSettings *settings);

    // Animates a colour property ("Fill.Color", "Stroke.Color" or another object's path)
    // from its current value: 0.12 s while AnimationsEnabled, else at once. Nothing happens
    // when the value is already there.
    void AnimateColorTo(TFmxObject *target, const QString &path, TAlphaColor color);
    void AnimateFillColor(TAlphaColor color) { AnimateColorTo(this, QStringLiteral("Fill.Color"), color); }
    void AnimateStrokeColor(TAlphaColor color) { AnimateColorTo(this, QStringLiteral("Stroke.Color"), color); }
    // Animates a float property to value (duration in seconds while AnimationsEnabled).
    void AnimateFloatTo(TFmxObject *target, const QString &path, float value, float duration);

    // The border of the interactive controls (search edit, combo box), by the first state that
    // holds: an error, focus or the pointer give a solid border of 1 in their colour (animated);
    // idle, the settings' border, none when its width is 0 or less.
    enum class TBorderState { Error, Focused, PointerOver, Idle };
    TBorderState ApplyStateBorder(bool focused, bool pointerOver);

    // Points field at control and watches it, so that it is dropped when the control is freed.
    void SetWatchedControl(TControl *&field, TControl *control);

    void ChildrenChanged() override;
    void Resize() override;

private:
    void Construct(TVdProSettings *settings);
    void SettingsChanged(TObject *sender);
    void PlaceErrorCaption();

    TVdProSettings *FSettings = nullptr;
    TShadowEffect *FShadow = nullptr;
    bool FAnimationsEnabled = true;
    bool FHasError = false;
    QString FErrorText;
    TText *FErrorCaption = nullptr;
    int FvdTagInt = 0;
    QString FvdTagStr;
    bool FMovingShadow = false;
};

// ---------------------------------------------------------------------------------------------
// Panel: a plain styled container

// Showing a hidden panel first grows it to hold its top-aligned children and, when it is
// top-aligned itself, moves it directly under the visible top-aligned siblings before it.
class TVdProPanel : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)

public:
    Q_INVOKABLE explicit TVdProPanel(TComponent *owner = nullptr);

    void SetVisible(bool visible);

private:
    void RevealLayout();
};

// ---------------------------------------------------------------------------------------------
// Label: styled text

class TVdProLabel : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString Caption READ GetText WRITE SetText)
    Q_PROPERTY(TControl *BtFocusControl READ GetBtFocusControl WRITE SetBtFocusControl)
    Q_PROPERTY(TVdProSettings *Properties READ GetProSettings)

public:
    Q_INVOKABLE explicit TVdProLabel(TComponent *owner = nullptr);

    QString GetText() const { return FText; }
    void SetText(const QString &text);
    TControl *GetBtFocusControl() const { return FBtFocusControl.data(); }
    void SetBtFocusControl(TControl *control) { FBtFocusControl = control; }

    TText *CaptionText() const { return FCaption; }

    void ApplyVisuals() override;

private:
    TText *FCaption = nullptr;
    QString FText;
    QPointer<TControl> FBtFocusControl; // not owned; nil once freed
};

// ---------------------------------------------------------------------------------------------
// Button: caption, picture, hover/press/selection colours and a press animation

class TVdProButton : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString Caption READ GetText WRITE SetText)
    Q_PROPERTY(bool Selected READ GetSelected WRITE SetSelected)                       // False
    Q_PROPERTY(TVdProButtonSettings *ProSettings READ ButtonSettings WRITE SetvdProButtonSettings)
    // Typed as the base: a script's settings object of any kind can be copied in this way.
    Q_PROPERTY(TVdProSettings *vdProSettings READ GetProSettings WRITE SetvdProSettings)
    Q_PROPERTY(TTextSettings *vdTextSettings READ GetVdTextSettings WRITE SetVdTextSettings)
    Q_PROPERTY(QString PictureSourcePath READ GetPictureSourcePath WRITE SetPictureSourcePath) // empty

public:
    Q_INVOKABLE explicit TVdProButton(TComponent *owner = nullptr);

    TVdProSettings *CreateSettings() override;
    void ApplyVisuals() override;
    Q_INVOKABLE void ApplySettings() override;

    QString GetText() const { return FText; }
    void SetText(const QString &text);
    bool GetSelected() const { return FSelected; }
    void SetSelected(bool selected);
    TVdProButtonSettings *ButtonSettings() const;
    void SetvdProButtonSettings(TVdProButtonSettings *settings) { SetvdProSettings(settings); }
    TTextSettings *GetVdTextSettings() const;
    Q_INVOKABLE void SetVdTextSettings(TTextSettings *value);
    QString GetPictureSourcePath() const { return FPictureSourcePath; }
    void SetPictureSourcePath(const QString &path) { FPictureSourcePath = path; }

    // Loads the picture again even when the source is unchanged.
    Q_INVOKABLE void vdSetImage(const QString &source);

    TText *CaptionText() const { return FCaption; }
    TImage *Picture() const { return FImage; }
    bool IsPointerOver() const { return FPointerOver; }
    bool IsButtonPressed() const { return FPressed; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;

private:
    void ApplyStateColors();
    void ApplyPicture();

    TText *FCaption = nullptr;
    TImage *FImage = nullptr;
    QString FText;
    bool FPointerOver = false;
    bool FPressed = false;
    bool FSelected = false;
    QString FPictureSourcePath;
    QString FLoadedSource;
    // A source that failed to load is not tried again on every re-apply, only once it changes
    // (or vdSetImage asks for it).
    QString FFailedSource;
};

// ---------------------------------------------------------------------------------------------
// The edit family (Vd.ProComponents.Edits.cpp)

namespace VdProEdit {
Q_NAMESPACE
// The data kind an edit shows, the view over its input-kind code.
enum class TVdFieldType { cftString, cftInteger, cftFloat, cftDate };
Q_ENUM_NS(TVdFieldType)
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
} // namespace VdProEdit
using VdProEdit::TEditCharCase;
using VdProEdit::TVdFieldType;

class TVdProEdit;

// Whatever a search edit can filter live (the pro list view): it is told the current text.
class IVdProTextFilterTarget {
public:
    virtual ~IVdProTextFilterTarget() = default;
    virtual void Filter(const QString &text) = 0;
};

// The framework edit inside a pro edit. A Tab goes to the pro edit's key handler first; when
// that moved the focus the framework's own handling is skipped.
class TVdProInnerEdit : public TEdit {
    Q_OBJECT

public:
    explicit TVdProInnerEdit(TVdProEdit *owner);

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;
    // Space kept free at the sides of the text (the pro edit's content margins).
    void SetContentInsets(float left, float right) { SetEditorInsets(left, right); }

private:
    TVdProEdit *FProEdit;
};

// A single-line pro edit: input kinds with their character filters, Tab to a chosen control,
// the inner edit's events fired as its own.
class TVdProEdit : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString TextPrompt READ GetTextPrompt WRITE SetTextPrompt)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Password READ GetPassword WRITE SetPassword)
    Q_PROPERTY(bool IsPassword READ GetPassword WRITE SetPassword)
    Q_PROPERTY(VdProEdit::TVdFieldType FieldType READ GetFieldType WRITE SetFieldType)          // cftString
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
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnChangeTracking READ GetOnChangeTracking WRITE SetOnChangeTracking)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)                               // 0: no limit
    Q_PROPERTY(Fmx::TVirtualKeyboardType KeyboardType READ GetKeyboardType WRITE SetKeyboardType)
    Q_PROPERTY(QString SelText READ GetSelText WRITE SetSelText)
    Q_PROPERTY(bool AutoSelect READ GetAutoSelect WRITE SetAutoSelect)                           // True
    Q_PROPERTY(bool CheckSpelling READ GetCheckSpelling WRITE SetCheckSpelling)                  // False
    Q_PROPERTY(bool KillFocusByReturn READ GetKillFocusByReturn WRITE SetKillFocusByReturn)      // False
    Q_PROPERTY(Fmx::TReturnKeyType ReturnKeyType READ GetReturnKeyType WRITE SetReturnKeyType)
    Q_PROPERTY(bool HideSelectionOnExit READ GetHideSelectionOnExit WRITE SetHideSelectionOnExit) // True
    Q_PROPERTY(int StyledSettings READ GetStyledSettings WRITE SetStyledSettings)                // 0
    Q_PROPERTY(Fmx::TTextAlign TextAlign READ GetTextAlign WRITE SetTextAlign)
    Q_PROPERTY(Fmx::TTextAlign VertTextAlign READ GetVertTextAlign WRITE SetVertTextAlign)
    Q_PROPERTY(VdProEdit::TEditCharCase CharCase READ GetCharCase WRITE SetCharCase)             // ecNormal
    Q_PROPERTY(int SelStart READ GetSelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ GetSelLength WRITE SetSelLength)
    Q_PROPERTY(int CaretPosition READ GetCaretPosition WRITE SetCaretPosition)
    Q_PROPERTY(QString FilterChar READ GetFilterChar WRITE SetFilterChar)                        // empty: any
    Q_PROPERTY(QString PasswordChar READ GetPasswordChar WRITE SetPasswordChar)
    Q_PROPERTY(TTextSettings *TextSettings READ GetTextSettings WRITE SetTextSettings)
    Q_PROPERTY(TTextSettings *vdTextSettings READ GetTextSettings WRITE SetVdTextSettings)
    Q_PROPERTY(int VdTypeOfField READ GetVdTypeOfField WRITE SetVdTypeOfField)                  // 0
    Q_PROPERTY(QString SQLText READ SQLText)
    Q_PROPERTY(bool CanFocus READ GetProCanFocus WRITE SetProCanFocus)
    Q_PROPERTY(TControl *VdGuideButton READ GetVdGuideButton WRITE SetVdGuideButton)
    Q_PROPERTY(float ContentMarginsLeft READ GetContentMarginsLeft WRITE SetContentMarginsLeft)
    Q_PROPERTY(float ContentMarginsTop READ GetContentMarginsTop WRITE SetContentMarginsTop)
    Q_PROPERTY(float ContentMarginsRight READ GetContentMarginsRight WRITE SetContentMarginsRight)
    Q_PROPERTY(float ContentMarginsBottom READ GetContentMarginsBottom WRITE SetContentMarginsBottom)

public:
    Q_INVOKABLE explicit TVdProEdit(TComponent *owner = nullptr);
    ~TVdProEdit() override;

    void ApplyVisuals() override;
    // --- Handlers of the inner edit's events, in slot order ----------------------------------
    virtual void InnerChange(TObject *sender);
    virtual void InnerChangeTracking(TObject *sender);
    virtual void InnerEnter(TObject *sender);
    virtual void InnerExit(TObject *sender);
    virtual void InnerKeyUp(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);
    // Every key the inner edit receives: the filter, Tab, then the own OnKeyDown.
    void InnerKeyDown(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);

    TVdProInnerEdit *InnerEdit() const { return FInnerEdit; }

    QString GetText() const;
    void SetText(const QString &text);
    QString GetTextPrompt() const;
    void SetTextPrompt(const QString &prompt);
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    bool GetPassword() const;
    void SetPassword(bool value);
    TVdFieldType GetFieldType() const;
    void SetFieldType(VdProEdit::TVdFieldType value);
    int GetVdTypeOfField() const { return FTypeOfField; }
    void SetVdTypeOfField(int code);

    bool IsNull() const;
    bool IsString() const { return FTypeOfField == 0; }
    bool IsText() const { return FTypeOfField == 1; }
    bool IsNone() const { return FTypeOfField == 2; }
    bool IsFloat() const { return FTypeOfField == 3; }
    bool IsInteger() const { return FTypeOfField == 4; }
    bool IsDate() const { return FTypeOfField == 5; }
    bool IsTime() const { return FTypeOfField == 6; }
    bool IsShortTime() const { return FTypeOfField == 7; }
    bool IsImage() const { return FTypeOfField == 8; }
    bool IsForFloat() const { return FTypeOfField == 9; }

    TNotifyEvent GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent e) { FOnChange = e; }
    TNotifyEvent GetOnChangeTracking() const { return FOnChangeTracking; }
    void SetOnChangeTracking(TNotifyEvent e) { FOnChangeTracking = e; }

    int GetMaxLength() const;
    void SetMaxLength(int value);
    TVirtualKeyboardType GetKeyboardType() const;
    void SetKeyboardType(TVirtualKeyboardType value);
    QString GetSelText() const;
    void SetSelText(const QString &text);
    bool GetAutoSelect() const;
    void SetAutoSelect(bool value);
    bool GetCheckSpelling() const;
    void SetCheckSpelling(bool value);
    bool GetKillFocusByReturn() const;
    void SetKillFocusByReturn(bool value);
    TReturnKeyType GetReturnKeyType() const;
    void SetReturnKeyType(TReturnKeyType value);
    bool GetHideSelectionOnExit() const;
    void SetHideSelectionOnExit(bool value);
    int GetStyledSettings() const;
    void SetStyledSettings(int value);
    TTextAlign GetTextAlign() const;
    void SetTextAlign(TTextAlign value);
    TTextAlign GetVertTextAlign() const;
    void SetVertTextAlign(TTextAlign value);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(VdProEdit::TEditCharCase value);
    // Writes are clamped to the text.
    int GetSelStart() const;
    void SetSelStart(int value);
    int GetSelLength() const;
    void SetSelLength(int value);
    int GetCaretPosition() const;
    void SetCaretPosition(int value);
    QString GetFilterChar() const { return FFilterChar; }
    void SetFilterChar(const QString &chars) { FFilterChar = chars; }
    // "*" in password mode, else #0; any character but #0 turns password mode on.
    QString GetPasswordChar() const;
    void SetPasswordChar(const QString &value);
    TTextSettings *GetTextSettings() const;
    void SetTextSettings(TTextSettings *value);
    Q_INVOKABLE void SetVdTextSettings(TTextSettings *value);
    // The text in single quotes, each single quote inside doubled.
    QString SQLText() const;
    bool GetProCanFocus() const;
    void SetProCanFocus(bool value);
    TControl *GetVdGuideButton() const { return FGuideButton.data(); }
    void SetVdGuideButton(TControl *control) { FGuideButton = control; }
    float GetContentMarginsLeft() const;
    void SetContentMarginsLeft(float value);
    float GetContentMarginsTop() const;
    void SetContentMarginsTop(float value);
    float GetContentMarginsRight() const;
    void SetContentMarginsRight(float value);
    float GetContentMarginsBottom() const;
    void SetContentMarginsBottom(float value);

    // The trimmed text as a number in the user's format settings; 0 when it is none.
    Q_INVOKABLE double GetAsFloat() const;
    Q_INVOKABLE void SetNextFocus(TControl *control);
    TControl *NextFocus() const { return FNextFocus; }
    // The pro edit itself takes no focus: focusing it focuses its inner edit.
    Q_INVOKABLE void SetFocus();

    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void DeleteSelection();
    Q_INVOKABLE void CopyToClipboard();
    Q_INVOKABLE void CutToClipboard();
    Q_INVOKABLE void PasteFromClipboard();
    Q_INVOKABLE void ResetSelection();
    Q_INVOKABLE void GoToTextEnd();
    Q_INVOKABLE void GoToTextBegin();
    Q_INVOKABLE void Undo();
    Q_INVOKABLE bool HasSelection() const;

protected:
    void Notification(TComponent *component, TOperation operation) override;
    void ApplyContentInsets();

    TVdProInnerEdit *FInnerEdit = nullptr;
    TControl *FNextFocus = nullptr;

private:
    void ApplyFieldKind();

    int FTypeOfField = 0;
    TNotifyEvent FOnChange, FOnChangeTracking;
    QPointer<TControl> FGuideButton; // not owned; nil once freed
    QString FFilterChar;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    bool FCasing = false;
};

// A pro edit with a search icon, focus and hover colours and a live filter of its target.
class TVdProSearchEdit : public TVdProEdit {
    Q_OBJECT
    Q_PROPERTY(TPath *SearchIcon READ SearchIcon)
    Q_PROPERTY(bool vdBarcodeReader READ GetvdBarcodeReader WRITE SetvdBarcodeReader)            // False
    Q_PROPERTY(TControl *TargetListView READ GetTargetListView WRITE SetTargetListView)

public:
    Q_INVOKABLE explicit TVdProSearchEdit(TComponent *owner = nullptr);

    void ApplyBorder() override;
    Q_INVOKABLE void ApplySettings() override;
    void InnerChange(TObject *sender) override;
    void InnerChangeTracking(TObject *sender) override;

    TPath *SearchIcon() const { return FIcon; }
    bool GetvdBarcodeReader() const { return FvdBarcodeReader; }
    void SetvdBarcodeReader(bool value) { FvdBarcodeReader = value; }
    // Any control that can filter by text (the pro list view); it is filtered at once.
    TControl *GetTargetListView() const { return FTarget; }
    void SetTargetListView(TControl *target);

protected:
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void Notification(TComponent *component, TOperation operation) override;

private:
    void SearchEnter(TObject *sender);
    void SearchExit(TObject *sender);
    void InnerMouseEnter(TObject *sender);
    void InnerMouseLeave(TObject *sender);
    void ApplyStateColors();
    void FilterTarget();

    TLayout *FIconSlot = nullptr;
    TPath *FIcon = nullptr;
    bool FvdBarcodeReader = false;
    TControl *FTarget = nullptr;
    bool FPointerOver = false;
    bool FFocused = false;
};

// A multi-line pro edit: every keystroke fires OnChangeTracking and then OnChange.
class TVDProMemo : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString TextPrompt READ GetTextPrompt WRITE SetTextPrompt)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TStrings *Lines READ GetLines WRITE SetLines)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TNotifyEvent OnChangeTracking READ GetOnChangeTracking WRITE SetOnChangeTracking)
    Q_PROPERTY(TTextSettings *vdTextSettings READ GetVdTextSettings WRITE SetVdTextSettings)

public:
    Q_INVOKABLE explicit TVDProMemo(TComponent *owner = nullptr);

    void ApplyVisuals() override;

    TMemo *Memo() const { return FMemo; }
    // Focusing the pro memo focuses its memo.
    Q_INVOKABLE void SetFocus();
    QString GetText() const;
    void SetText(const QString &text);
    QString GetTextPrompt() const { return FTextPrompt; }
    void SetTextPrompt(const QString &text) { FTextPrompt = text; }
    // The inner memo's lines.
    TStrings *GetLines() const { return FMemo->LinesObject(); }
    void SetLines(TStrings *lines) { FMemo->SetLines(lines); }
    bool GetReadOnly() const;
    void SetReadOnly(bool value);
    TNotifyEvent GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent e) { FOnChange = e; }
    TNotifyEvent GetOnChangeTracking() const { return FOnChangeTracking; }
    void SetOnChangeTracking(TNotifyEvent e) { FOnChangeTracking = e; }
    TTextSettings *GetVdTextSettings() const;
    Q_INVOKABLE void SetVdTextSettings(TTextSettings *value);

private:
    void MemoChangeTracking(TObject *sender);
    void MemoEnter(TObject *sender);
    void MemoExit(TObject *sender);
    void MemoKeyDown(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);
    void MemoKeyUp(TObject *sender, Word &key, QChar &keyChar, TShiftState shift);

    TMemo *FMemo = nullptr;
    TNotifyEvent FOnChange, FOnChangeTracking;
    QString FTextPrompt;
};

// ---------------------------------------------------------------------------------------------
// Date edit (Vd.ProComponents.DateEdit.cpp)

// A pro edit for dates: typing is masked to DateFormat's day, month and year segments and a
// complete valid date is taken at once; a calendar button opens a month calendar (Turkish
// texts, weeks from Monday) whose day, "Bugün" and "Temizle" commit after their click.
// Without a date (nothing typed yet, the text erased or incomplete, or cleared) the date
// properties read 0 and HasDate is False; the last date is kept for the calendar's highlight.
class TVdProDateEdit : public TVdProEdit {
    Q_OBJECT
    Q_PROPERTY(double Date READ GetDateValue WRITE SetDateValue)
    Q_PROPERTY(double DateValue READ GetDateValue WRITE SetDateValue)
    Q_PROPERTY(double DateTime READ GetDateValue WRITE SetDateValue)
    Q_PROPERTY(QString DateStr READ GetDateStr)
    Q_PROPERTY(QString DateFormat READ GetDateFormat WRITE SetDateFormat)                        // "dd.mm.yyyy"
    Q_PROPERTY(bool HasDate READ GetHasDate)

public:
    Q_INVOKABLE explicit TVdProDateEdit(TComponent *owner = nullptr);

    void InnerChangeTracking(TObject *sender) override;

    TDateTime GetDateValue() const { return FHasDate ? FDateValue : 0; }
    void SetDateValue(TDateTime value);
    bool GetHasDate() const { return FHasDate; }
    // The date, or the current date and time without one, as the user's settings write it.
    Q_INVOKABLE QString GetDateStr() const;
    QString GetDateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString &format);
    // The stored date, also while no date is set (the calendar's soft highlight).
    TDateTime StoredDate() const { return FDateValue; }

    // The calendar: toggled by the button; opened on the stored date's month (else today's).
    Q_INVOKABLE void ToggleCalendar();
    void ShowPreviousMonth();
    void ShowNextMonth();
    TPopup *CalendarPopup() const { return FPopup; }
    TLayout *DaysContainer() const { return FDays; }
    TText *HeaderLabel() const { return FHeader; }
    TLayout *CalendarButton() const { return FCalendarButton; }
    int ViewYear() const { return FViewYear; }
    int ViewMonth() const { return FViewMonth; }
    // The footer's actions, as their clicks queue them.
    void TodayClick(TObject *sender);
    void ClearClick(TObject *sender);

    struct TSegment {
        QChar Kind;      // 'D', 'M' or 'Y'
        int Length;
        QString Separator;
    };
    // The segments a format gives ("dd.mm.yyyy": D 2 ".", M 2 ".", Y 4 "").
    static std::vector<TSegment> ParseSegments(const QString &format);
    const std::vector<TSegment> &Segments() const { return FSegments; }

private:
    void ButtonClick(TObject *sender);
    void PreviousClick(TObject *sender);
    void NextClick(TObject *sender);
    void DayClick(TObject *sender);
    void RenderCalendar();
    void SetTextGuarded(const QString &text);

    TDateTime FDateValue = 0;
    bool FHasDate = false;
    QString FDateFormat;
    std::vector<TSegment> FSegments;
    bool FMaskGuard = false;
    bool FMasking = false; // the mask is rewriting the typed text: the typing reports once
    TLayout *FCalendarButton = nullptr;
    TRectangle *FIconBody = nullptr;
    TPopup *FPopup = nullptr;
    TRectangle *FPanel = nullptr;
    TText *FHeader = nullptr;
    TLayout *FDays = nullptr;
    int FViewYear = 0;
    int FViewMonth = 1;
};

// ---------------------------------------------------------------------------------------------
// Choices (Vd.ProComponents.Choices.cpp)

// An on/off toggle with a sliding thumb; a click inverts IsChecked, which fires OnSwitch.
class TVdProSwitch : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(bool IsChecked READ GetIsChecked WRITE SetIsChecked)                             // False
    Q_PROPERTY(TNotifyEvent OnSwitch READ GetOnSwitch WRITE SetOnSwitch)

public:
    Q_INVOKABLE explicit TVdProSwitch(TComponent *owner = nullptr);

    Q_INVOKABLE void ApplySettings() override;
    void Click() override;

    bool GetIsChecked() const { return FIsChecked; }
    void SetIsChecked(bool value);
    TNotifyEvent GetOnSwitch() const { return FOnSwitch; }
    void SetOnSwitch(TNotifyEvent e) { FOnSwitch = e; }

    TRectangle *Track() const { return FTrack; }
    TCircle *Thumb() const { return FThumb; }

protected:
    void Resize() override;

private:
    void UpdateState();
    void PlaceTrack();

    TRectangle *FTrack = nullptr;
    TCircle *FThumb = nullptr;
    bool FIsChecked = false;
    TNotifyEvent FOnSwitch;
};

// A vertical list of exclusive options, 32 high each; a row click selects it.
class TVdProRadioGroup : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)                              // -1
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TVdProRadioGroup(TComponent *owner = nullptr);
    ~TVdProRadioGroup() override;

    // The new item's index.
    Q_INVOKABLE int AddItem(const QString &text);

    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    TNotifyEvent GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent e) { FOnChange = e; }

    TStringList *Items() const { return FItems; }
    TCircle *Ring(int index) const { return FRings.at(std::size_t(index)); }
    TCircle *Dot(int index) const { return FDots.at(std::size_t(index)); }

private:
    void RowClick(TObject *sender);
    void UpdateMarks();

    TStringList *FItems;
    int FItemIndex = -1;
    TNotifyEvent FOnChange;
    std::vector<TCircle *> FRings;
    std::vector<TCircle *> FDots;
};

// A drop-down list of texts, each with a hidden value. A click opens a popup of at most eight
// 36-high rows; a row click closes it and selects the row once the click has been handled.
class TVDProComboBox : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)                              // -1
    Q_PROPERTY(QString Text READ GetText)
    Q_PROPERTY(TNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TVDProComboBox(TComponent *owner = nullptr);
    ~TVDProComboBox() override;

    void ApplyVisuals() override;
    void ApplyBorder() override;
    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

    // The new item's index.
    Q_INVOKABLE int AddItem(const QString &text, const QString &value);
    Q_INVOKABLE QString ValueByIndex(int index) const;
    Q_INVOKABLE QString ItemByIndex(int index) const;
    Q_INVOKABLE void SetNextFocus(TControl *control);

    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    QString GetText() const { return ItemByIndex(FItemIndex); }
    TNotifyEvent GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent e) { FOnChange = e; }

    TStringList *Items() const { return FItems; }
    TStringList *Values() const { return FValues; }
    TPopup *Popup() const { return FPopup; }
    TRectangle *ListPanel() const { return FListPanel; }
    TText *ValueText() const { return FValueText; }

protected:
    void DoEnter() override;
    void DoExit() override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void Notification(TComponent *component, TOperation operation) override;

private:
    void FillRows();
    void RowClick(TObject *sender);
    void RowEnter(TObject *sender);
    void RowLeave(TObject *sender);
    void ApplyBorderState();

    TStringList *FItems;
    TStringList *FValues;
    int FItemIndex = -1;
    TText *FValueText = nullptr;
    TPath *FChevron = nullptr;
    TPopup *FPopup = nullptr;
    TRectangle *FListPanel = nullptr;
    TNotifyEvent FOnChange;
    bool FPointerOver = false;
    TControl *FNextFocus = nullptr;
};
