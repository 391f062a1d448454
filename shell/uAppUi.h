#pragma once
// The shell's widget kit: the base view of the signed-out screens, the five-cell code entry,
// the shared focus and press handlers, and the builders every screen is made of. The look of
// the whole shell (palette, radii, font) is fixed here; callers give positions, sizes and texts.
//
// Rectangles are (Left, Top, Right, Bottom); a builder places its control at (Left, Top) with
// the rectangle's width and height.

#include "FMX.Edit.h"
#include "FMX.Effects.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <array>

// The palette.
namespace ShellColors {
constexpr TAlphaColor Ink{0xFF17212B};
constexpr TAlphaColor Muted{0xFF6F7B84};
constexpr TAlphaColor Accent{0xFF1D4ED8};
constexpr TAlphaColor Line{0xFFDCE3E6};
constexpr TAlphaColor FieldFill{0xFFF7F9FA};
constexpr TAlphaColor FocusFill{0xFFF5F9FF};
constexpr TAlphaColor Error{0xFFDD5745};
constexpr TAlphaColor BoxOutline{0xFFB8C4C7};
constexpr TAlphaColor CardOutline{0xFFEBEFF6};
constexpr TAlphaColor White{0xFFFFFFFF};
} // namespace ShellColors

extern const QString ShellFontFamily; // "Segoe UI"
// Where the system has no "Segoe UI", the open UI font Inter stands in for it (once per
// process, for every text that asks for that family); the kit's builders call it.
void UseShellFont();
// What the shell reports when a web page cannot be opened (no browser, no engine).
inline QString PageNotOpenedMessage()
{
    return QStringLiteral("Sayfa açılamadı. Bağlantınızı kontrol edin.");
}

// A status text for the member, or an error to show (Sender is the view).
VD_EVENT_TYPE(TAppStatusEvent, TObject *, const QString &, bool);
Q_DECLARE_METATYPE(TAppStatusEvent)

// Base of the signed-out views: a focusable layout 304 wide that reports through OnStatus.
class TAppView : public TLayout {
    Q_OBJECT
    Q_PROPERTY(TAppStatusEvent OnStatus READ GetOnStatus WRITE SetOnStatus)

public:
    explicit TAppView(TComponent *AOwner = nullptr);

    TAppStatusEvent GetOnStatus() const { return FOnStatus; }
    void SetOnStatus(TAppStatusEvent e) { FOnStatus = e; }

protected:
    // An empty text asks for the banner to go.
    void ReportStatus(const QString &AText, bool AIsError);

private:
    TAppStatusEvent FOnStatus;
};

// Five cells over one hidden edit that really takes typing and pasting; only 0-9 and A-Z (upper
// case) stay, at most five of them.
class TVerificationCodeRow : public TComponent {
    Q_OBJECT

public:
    explicit TVerificationCodeRow(TComponent *AOwner = nullptr) : TComponent(AOwner) {}

    // Builds the row at ABounds; the controls belong to AOwner.
    void Build(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds);
    void Clear();
    void SetError(bool AError);
    void FocusInput();
    QString EnteredCode() const;

    TEdit *Input() const { return FInput; }
    bool HasError() const { return FError; }
    TRectangle *Cell(int i) const { return FBoxes[i]; }
    TLabel *CellLabel(int i) const { return FLabels[i]; }

private:
    void InputChangeTracking(TObject *Sender);
    void InputEnter(TObject *Sender);
    void InputExit(TObject *Sender);
    void ContainerClick(TObject *Sender);
    void RefreshCells();

    std::array<TRectangle *, 5> FBoxes{};
    std::array<TLabel *, 5> FLabels{};
    TEdit *FInput = nullptr;
    bool FError = false;
    bool FHasFocus = false;
};

// The one target of the focus and press handlers the kit installs.
class TUiHooks : public TComponent {
    Q_OBJECT

public:
    explicit TUiHooks(TComponent *AOwner = nullptr) : TComponent(AOwner) {}

    static TUiHooks *Instance();

    void FieldEnter(TObject *Sender);
    void FieldExit(TObject *Sender);
    void PressEnter(TObject *Sender);
    void PressLeave(TObject *Sender);
    void PressDown(TObject *Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
    void TakeWheel(TObject *Sender, TShiftState Shift, int WheelDelta, bool &Handled);
    void PressUp(TObject *Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
};

// Builders.
TLabel *CreateLabel(TComponent *AOwner, TFmxObject *AParent, const QString &AText, const TRectF &ABounds,
                    TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize);
void StyleLabel(TLabel *ALabel, const QString &AText, TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize);
TEdit *CreateInputField(TComponent *AOwner, TFmxObject *AParent, const QString &APrompt, const TRectF &ABounds,
                        TRectangle *&ABox, bool APassword);
TRectangle *CreatePrimaryButton(TComponent *AOwner, TFmxObject *AParent, const QString &ACaption,
                                const TRectF &ABounds, TNotifyEvent AOnClick);
TRectangle *CreateSecondaryButton(TComponent *AOwner, TFmxObject *AParent, const QString &ACaption,
                                  const TRectF &ABounds, TNotifyEvent AOnClick);
TRectangle *CreateCheckBox(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds, TPath *&ACheckIcon);
TRectangle *CreateCard(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds, float ARadius);
TVertScrollBox *CreateScrollHost(TComponent *AOwner, TFmxObject *AParent);
void ApplyGradient(TShape *AShape, TAlphaColor AStartColor, TAlphaColor AEndColor, bool AVertical);
TShadowEffect *AddShadow(TControl *AControl, TAlphaColor AColor, float AOpacity, float ADistance, float ADirection,
                         float ASoftness);
TAlphaColor ScaleColor(TAlphaColor AColor, float AFactor);

// Responsive metrics.
int ColumnsForWidth(float AWidth);
float PagePaddingForWidth(float AWidth);

// Entrance animations.
void FadeIn(TControl *AControl, float ADuration);
void SlideIn(TControl *AControl, float AFromX);
// A press answered with a short dip of the opacity to ALow and back to 1.
void PulseOpacity(TControl *AControl, float ALow, float ADownSeconds, float AUpSeconds);

// Edits.
void SetEditKeys(TEdit *AEdit, TVirtualKeyboardType AKeyboard, TReturnKeyType AReturnKey, bool AKillFocusByReturn);
// An edit with neither frame nor background of its own (it sits in a field box).
void MakeTransparentEdit(TEdit *AEdit);
void AttachFieldFocusStyle(TEdit *AEdit);
void AttachPressFeedback(TControl *AControl);
// The control keeps the wheel: turned over it (or over a child that leaves it), nothing beneath
// scrolls. For the dim of an overlay that covers a view.
void HoldWheel(TControl *AControl);
void SetCellError(TRectangle *ABox, bool AError);

// A control of class T made for AOwner and put on AParent.
template <typename T>
T *MakeControl(TComponent *AOwner, TFmxObject *AParent)
{
    auto *control = new T(AOwner);
    control->SetParent(AParent);
    return control;
}
// A rectangle filled with one colour and drawn without an outline.
void SetPlainFill(TRectangle *ABox, TAlphaColor AFill);
void SetCornerRadius(TRectangle *ABox, float ARadius);
// A label kept on one line and cut with an ellipsis when it does not fit.
void MakeSingleLine(TLabel *ALabel);

// Sets a rectangle's fill and outline in one go (kept here since every screen does it).
void SetBoxLook(TRectangle *ABox, TAlphaColor AFill, TAlphaColor AStroke, float AThickness);
// The caption label a kit button was built with.
TLabel *ButtonCaption(TControl *AButton);
// A request button while its request runs: disabled and drawn at 0.6.
void SetButtonBusy(TControl *AButton, bool ABusy);
