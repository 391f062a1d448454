/*
 * Builds the shell's controls already styled, animates them and wires their focus, hover, press
 * and wheel events. The builders create a control for an owner, hang it on a parent, place it and
 * give it its look, mostly through SetBoxLook and StyleLabel. The shared event handlers sit in one
 * TUiHooks object, made on first use, which acts on the Sender it is given and so keeps no state
 * per control. TVerificationCodeRow does keep state: a hidden edit holds the text, two flags hold
 * error and focus, and RefreshCells redraws the five cells from them after a change. Its Build has
 * to run before the row can show anything.
 */
#include "uAppUi.h"

#include "FMX.Styles.h"

#include "FMX.Ani.h"
#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLineEdit>

#include <cmath>

const QString ShellFontFamily = QStringLiteral("Segoe UI");

void UseShellFont()
{
    DefaultStyle::UseFont(); // the shell's family is the layer's default one
}

namespace {

void Place(TControl *control, const TRectF &bounds)
{
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

// Owner and parent are separate roles: the owner goes to the constructor and holds the control's
// lifetime, while the parent decides where the control appears.
template <typename T>
T *Make(TComponent *owner, TFmxObject *parent)
{
    auto *control = new T(owner);
    control->SetParent(parent);
    return control;
}

// A kit button is a rectangle with a caption label as its child. ButtonCaption relies on that
// structure to find the text again, so the label has to stay a direct child of the rectangle.
TRectangle *CreateButton(TComponent *owner, TFmxObject *parent, const QString &caption, const TRectF &bounds,
                         TNotifyEvent onClick, bool primary)
{
    auto *button = Make<TRectangle>(owner, parent);
    Place(button, bounds);
    if (primary)
        SetBoxLook(button, ShellColors::Accent, ShellColors::Accent, 0);
    else
        SetBoxLook(button, ShellColors::White, ShellColors::Line, 1);
    const float radius = primary ? 14 : 12;
    button->SetXRadius(radius);
    button->SetYRadius(radius);
    button->SetOnClick(onClick);
    AttachPressFeedback(button);
    // CreateLabel turns hit testing off for the caption, so a click on the text reaches the
    // rectangle and its handlers.
    TLabel *label = CreateLabel(owner, button, caption, TRectF(0, 0, bounds.Width(), bounds.Height()),
                                primary ? ShellColors::White : ShellColors::Ink, true, TTextAlign::Center,
                                primary ? 14 : 13);
    // Client alignment takes over from the bounds given above, so the caption follows the button
    // when it is resized.
    label->SetAlign(TAlignLayout::Client);
    return button;
}

// The property is named by its path, such as "Opacity" or "Position.X", and the duration is in
// seconds. The run starts from the current value, so callers set the starting value first.
void Animate(TControl *control, const char *property, float to, float duration)
{
    TAnimator::AnimateFloat(control, QString::fromLatin1(property), to, duration, TAnimationType::InOut,
                            TInterpolationType::Cubic);
}

// Removes the kit's hooks object at application shutdown, while the object tables still stand.
TUiHooks *g_hooks = nullptr;

// Runs as a Qt post routine, when the application object is destroyed. Resetting the pointer keeps
// Instance from handing out the deleted object.
void FreeHooks()
{
    delete g_hooks;
    g_hooks = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TAppView

TAppView::TAppView(TComponent *AOwner) : TLayout(AOwner)
{
    SetCanFocus(true);
    SetBounds(0, 0, 304, 560);
    SetAlign(TAlignLayout::None);
}

void TAppView::ReportStatus(const QString &AText, bool AIsError)
{
    FOnStatus(this, AText, AIsError);
}

// ---------------------------------------------------------------------------------------------
// TUiHooks

TUiHooks *TUiHooks::Instance()
{
    if (!g_hooks) {
        g_hooks = new TUiHooks;
        // Registered together with the creation, so one object gets one clean-up.
        qAddPostRoutine(FreeHooks);
    }
    return g_hooks;
}

// The edit sends the event, but its parent rectangle is what gets restyled. A control that does
// not sit directly in a TRectangle is left as it is.
void TUiHooks::FieldEnter(TObject *Sender)
{
    if (auto *control = dynamic_cast<TControl *>(Sender))
        if (auto *box = dynamic_cast<TRectangle *>(control->Parent()))
            SetBoxLook(box, ShellColors::FocusFill, ShellColors::Accent, 1.5f);
}

void TUiHooks::FieldExit(TObject *Sender)
{
    if (auto *control = dynamic_cast<TControl *>(Sender))
        if (auto *box = dynamic_cast<TRectangle *>(control->Parent()))
            SetBoxLook(box, ShellColors::White, ShellColors::Line, 1);
}

void TUiHooks::PressEnter(TObject *Sender)
{
    if (auto *control = dynamic_cast<TControl *>(Sender))
        control->SetOpacity(0.94f);
}

void TUiHooks::PressLeave(TObject *Sender)
{
    if (auto *control = dynamic_cast<TControl *>(Sender))
        control->SetOpacity(1);
}

// Press feedback has three levels of opacity: 1 at rest, 0.94 under the mouse and 0.78 while held
// down.
void TUiHooks::PressDown(TObject *Sender, TMouseButton, TShiftState, float, float)
{
    if (auto *control = dynamic_cast<TControl *>(Sender))
        control->SetOpacity(0.78f);
}

void TUiHooks::TakeWheel(TObject *, TShiftState, int, bool &Handled)
{
    // Marking the event as handled is what stops the wheel from travelling on to a scroll box
    // beneath.
    Handled = true;
}

void TUiHooks::PressUp(TObject *Sender, TMouseButton, TShiftState, float, float)
{
    // A press may end away from the control. Released over it, the opacity returns to the hover
    // level of 0.94, elsewhere to 1.
    if (auto *control = dynamic_cast<TControl *>(Sender))
        control->SetOpacity(control->IsMouseOver() ? 0.94f : 1);
}

// ---------------------------------------------------------------------------------------------
// Builders

void StyleLabel(TLabel *ALabel, const QString &AText, TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize)
{
    // Our labels draw their text as it stands (an ampersand shows as itself) and take no
    // font or colour from a style, so only the settings below matter.
    UseShellFont();
    // Text, font, colour and alignment are all set on each call, so calling this again on a label
    // restyles it completely, with nothing left from the earlier look.
    ALabel->SetText(AText);
    TTextSettings *settings = ALabel->TextSettings();
    settings->Font()->SetFamily(ShellFontFamily);
    settings->Font()->SetSize(ASize);
    settings->Font()->SetStyle(ABold ? TFontStyles(TFontStyle::fsBold) : TFontStyles());
    settings->SetFontColor(AColor);
    settings->SetHorzAlign(AAlign);
    settings->SetVertAlign(TTextAlign::Center);
}

TLabel *CreateLabel(TComponent *AOwner, TFmxObject *AParent, const QString &AText, const TRectF &ABounds,
                    TAlphaColor AColor, bool ABold, TTextAlign AAlign, float ASize)
{
    auto *label = Make<TLabel>(AOwner, AParent);
    Place(label, ABounds);
    // Labels let the mouse through, so the control they lie on gets the clicks and the hover.
    label->SetHitTest(false);
    StyleLabel(label, AText, AColor, ABold, AAlign, ASize);
    return label;
}

// Returns the edit and hands its surrounding box back through ABox. The edit is a direct child of
// the box because FieldEnter and FieldExit restyle the edit's parent.
TEdit *CreateInputField(TComponent *AOwner, TFmxObject *AParent, const QString &APrompt, const TRectF &ABounds,
                        TRectangle *&ABox, bool APassword)
{
    UseShellFont();
    ABox = Make<TRectangle>(AOwner, AParent);
    Place(ABox, ABounds);
    SetBoxLook(ABox, ShellColors::FieldFill, ShellColors::Line, 1);
    ABox->SetXRadius(12);
    ABox->SetYRadius(12);

    auto *edit = Make<TEdit>(AOwner, ABox);
    edit->SetAlign(TAlignLayout::Client);
    edit->Margins()->SetBounds(12, 2, 12, 2);
    // The edit has to be transparent here, as the fill and rounded outline of the field are drawn
    // by the box behind it.
    MakeTransparentEdit(edit);
    edit->SetTextPrompt(APrompt);
    edit->SetPassword(APassword);
    edit->TextSettings()->Font()->SetFamily(ShellFontFamily);
    edit->TextSettings()->Font()->SetSize(13);
    edit->TextSettings()->SetFontColor(ShellColors::Ink);
    AttachFieldFocusStyle(edit);
    return edit;
}

TRectangle *CreatePrimaryButton(TComponent *AOwner, TFmxObject *AParent, const QString &ACaption,
                                const TRectF &ABounds, TNotifyEvent AOnClick)
{
    return CreateButton(AOwner, AParent, ACaption, ABounds, AOnClick, true);
}

TRectangle *CreateSecondaryButton(TComponent *AOwner, TFmxObject *AParent, const QString &ACaption,
                                  const TRectF &ABounds, TNotifyEvent AOnClick)
{
    return CreateButton(AOwner, AParent, ACaption, ABounds, AOnClick, false);
}

// Returns the box and hands back the tick through ACheckIcon. No checked state is kept here and no
// click handler is set: the caller shows or hides the tick and colours the box.
TRectangle *CreateCheckBox(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds, TPath *&ACheckIcon)
{
    auto *box = Make<TRectangle>(AOwner, AParent);
    Place(box, ABounds);
    SetBoxLook(box, ShellColors::White, ShellColors::BoxOutline, 1);
    box->SetXRadius(4);
    box->SetYRadius(4);
    AttachPressFeedback(box);
    ACheckIcon = Make<TPath>(AOwner, box);
    const float w = ABounds.Width(), h = ABounds.Height();
    // The tick is inset by 3 on each side, so a 20 x 20 box holds a 14 x 14 tick.
    Place(ACheckIcon, TRectF(3, 3, w - 3, h - 3));
    ACheckIcon->Data()->SetData(QStringLiteral("M 5,12 L 10,17 L 20,7"));
    ACheckIcon->Fill()->SetKind(TBrushKind::None);
    ACheckIcon->Stroke()->SetKind(TBrushKind::Solid);
    // The tick is white, as the box is at first, so it can be seen only once the caller gives the
    // box a darker fill.
    ACheckIcon->Stroke()->SetColor(ShellColors::White);
    ACheckIcon->Stroke()->SetThickness(2);
    ACheckIcon->Stroke()->SetCap(TStrokeCap::Round);
    ACheckIcon->Stroke()->SetJoin(TStrokeJoin::Round);
    ACheckIcon->SetHitTest(false);
    ACheckIcon->SetVisible(false);
    return box;
}

TRectangle *CreateCard(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds, float ARadius)
{
    auto *card = Make<TRectangle>(AOwner, AParent);
    Place(card, ABounds);
    SetBoxLook(card, ShellColors::White, ShellColors::CardOutline, 1);
    card->SetXRadius(ARadius);
    card->SetYRadius(ARadius);
    return card;
}

TVertScrollBox *CreateScrollHost(TComponent *AOwner, TFmxObject *AParent)
{
    // Scrolling, bounds and touch animations are what our scroll box always does; only the
    // bars need turning off.
    auto *scroll = Make<TVertScrollBox>(AOwner, AParent);
    scroll->SetAlign(TAlignLayout::Client);
    scroll->SetShowScrollBars(false);
    return scroll;
}

// With AVertical the colours run from top to bottom. Without it they run diagonally from the top
// left to the bottom right corner, not straight across.
void ApplyGradient(TShape *AShape, TAlphaColor AStartColor, TAlphaColor AEndColor, bool AVertical)
{
    TBrush *fill = AShape->Fill();
    fill->SetKind(TBrushKind::Gradient);
    TGradient *gradient = fill->Gradient();
    gradient->SetStyle(TGradientStyle::Linear);
    // Points already in the gradient would mix with the two added below, so they go first.
    gradient->Points()->Clear();
    gradient->Points()->Add(AStartColor, 0);
    gradient->Points()->Add(AEndColor, 1);
    gradient->StartPosition()->SetPoint(QPointF(0, 0));
    gradient->StopPosition()->SetPoint(AVertical ? QPointF(0, 1) : QPointF(1, 1));
}

// The shadow is both owned by and parented to AControl, so the caller gets the pointer for
// adjustments and does not have to free it.
TShadowEffect *AddShadow(TControl *AControl, TAlphaColor AColor, float AOpacity, float ADistance, float ADirection,
                         float ASoftness)
{
    auto *shadow = new TShadowEffect(AControl);
    shadow->SetShadowColor(AColor);
    shadow->SetOpacity(AOpacity);
    shadow->SetDistance(ADistance);
    shadow->SetDirection(ADirection);
    shadow->SetSoftness(ASoftness);
    shadow->SetParent(AControl);
    return shadow;
}

// Multiplies red, green and blue by AFactor and keeps the alpha. A factor of 0.5 turns 0xFF1D4ED8
// into 0xFF0F276C: 29 becomes 14.5 and rounds to 15, 78 becomes 39 and 216 becomes 108.
TAlphaColor ScaleColor(TAlphaColor AColor, float AFactor)
{
    const std::uint32_t v = AColor.Value;
    auto channel = [AFactor](std::uint32_t c) -> std::uint32_t {
        // Without the clamp a factor above 1 could push a channel past 255 and spill into the
        // neighbouring channel's bits: 216 times 1.2 is 259.2 and is held at 255.
        const double scaled = std::clamp(double(c) * AFactor, 0.0, 255.0);
        return std::uint32_t(std::lround(scaled));
    };
    const std::uint32_t r = channel((v >> 16) & 0xFF), g = channel((v >> 8) & 0xFF), b = channel(v & 0xFF);
    return TAlphaColor((v & 0xFF000000u) | (r << 16) | (g << 8) | b);
}

int ColumnsForWidth(float AWidth)
{
    // The steps must stay sorted from widest to narrowest, because the first one reached wins. A
    // width of 900 misses 1160, reaches 880 and gives 3 columns; exactly 600 gives 2 and anything
    // below gives 1.
    static constexpr struct {
        float MinWidth;
        int Columns;
    } steps[] = {{1160, 4}, {880, 3}, {600, 2}};
    for (const auto &step : steps)
        if (AWidth >= step.MinWidth)
            return step.Columns;
    return 1;
}

// The limits belong to the wider step: 1024 gives 32, 1023 and 720 give 24, and 719 gives 16.
float PagePaddingForWidth(float AWidth)
{
    if (AWidth >= 1024)
        return 32;
    return AWidth >= 720 ? 24 : 16;
}

void FadeIn(TControl *AControl, float ADuration)
{
    AControl->SetVisible(true);
    // Set to 0 before the animation starts, so the fade begins from nothing even when the control
    // was already opaque.
    AControl->SetOpacity(0);
    Animate(AControl, "Opacity", 1, ADuration);
}

// The control ends at X = 0, so this suits views that rest against their parent's left edge. A
// positive AFromX brings it in from the right, a negative one from the left.
void SlideIn(TControl *AControl, float AFromX)
{
    AControl->SetVisible(true);
    // Raised first, so that it slides over its siblings and not beneath them.
    AControl->BringToFront();
    AControl->SetOpacity(0);
    AControl->Position()->SetX(AFromX);
    Animate(AControl, "Position.X", 0, 0.16f);
    Animate(AControl, "Opacity", 1, 0.14f);
}

void PulseOpacity(TControl *AControl, float ALow, float ADownSeconds, float AUpSeconds)
{
    // The way back is delayed by exactly the time of the way down, so the two follow each other.
    // With 0.05 down and 0.15 up the whole pulse takes 0.2 seconds.
    TAnimator::AnimateFloat(AControl, QStringLiteral("Opacity"), ALow, ADownSeconds);
    TAnimator::AnimateFloatDelay(AControl, QStringLiteral("Opacity"), 1, AUpSeconds, ADownSeconds, TAnimationType::In,
                                 TInterpolationType::Linear);
}

void SetEditKeys(TEdit *AEdit, TVirtualKeyboardType AKeyboard, TReturnKeyType AReturnKey, bool AKillFocusByReturn)
{
    AEdit->SetKeyboardType(AKeyboard);
    AEdit->SetReturnKeyType(AReturnKey);
    AEdit->SetKillFocusByReturn(AKillFocusByReturn);
}

void MakeTransparentEdit(TEdit *AEdit)
{
    // Works on the Qt line edit inside the control, since the frame and background to be removed
    // are drawn there.
    QLineEdit *editor = AEdit->Editor();
    editor->setFrame(false);
    editor->setAutoFillBackground(false);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    editor->setPalette(palette);
    editor->setAttribute(Qt::WA_TranslucentBackground);
}

// Takes the edit's OnEnter and OnExit. An edit whose screen sets its own handlers there loses the
// focus look, which is why TVerificationCodeRow colours its cells itself.
void AttachFieldFocusStyle(TEdit *AEdit)
{
    TUiHooks *hooks = TUiHooks::Instance();
    AEdit->SetOnEnter(TNotifyEvent::Bind<&TUiHooks::FieldEnter>(hooks));
    AEdit->SetOnExit(TNotifyEvent::Bind<&TUiHooks::FieldExit>(hooks));
}

void HoldWheel(TControl *AControl)
{
    AControl->SetOnMouseWheel(TMouseWheelEvent::Bind<&TUiHooks::TakeWheel>(TUiHooks::Instance()));
}

// Takes the mouse enter, leave, down and up events but leaves OnClick alone, so a click handler
// can be set before or after this call.
void AttachPressFeedback(TControl *AControl)
{
    TUiHooks *hooks = TUiHooks::Instance();
    AControl->SetCursor(crHandPoint);
    AControl->SetOnMouseEnter(TNotifyEvent::Bind<&TUiHooks::PressEnter>(hooks));
    AControl->SetOnMouseLeave(TNotifyEvent::Bind<&TUiHooks::PressLeave>(hooks));
    AControl->SetOnMouseDown(TMouseEvent::Bind<&TUiHooks::PressDown>(hooks));
    AControl->SetOnMouseUp(TMouseEvent::Bind<&TUiHooks::PressUp>(hooks));
}

// Changes only the outline. The fill stays as it was, so a caller that also needs another fill has
// to set it, as RefreshCells does.
void SetCellError(TRectangle *ABox, bool AError)
{
    ABox->Stroke()->SetKind(TBrushKind::Solid);
    ABox->Stroke()->SetColor(AError ? ShellColors::Error : ShellColors::Line);
    ABox->Stroke()->SetThickness(AError ? 1.5f : 1);
}

void SetPlainFill(TRectangle *ABox, TAlphaColor AFill)
{
    SetBoxLook(ABox, AFill, AFill, 0);
    ABox->Stroke()->SetKind(TBrushKind::None);
}

void SetCornerRadius(TRectangle *ABox, float ARadius)
{
    ABox->SetXRadius(ARadius);
    ABox->SetYRadius(ARadius);
}

void MakeSingleLine(TLabel *ALabel)
{
    ALabel->TextSettings()->SetWordWrap(false);
    ALabel->TextSettings()->SetTrimming(TTextTrimming::Character);
}

void SetBoxLook(TRectangle *ABox, TAlphaColor AFill, TAlphaColor AStroke, float AThickness)
{
    ABox->Fill()->SetKind(TBrushKind::Solid);
    ABox->Fill()->SetColor(AFill);
    // A thickness of 0 switches the stroke off altogether, and a later call with a positive one
    // switches it on again, so no call depends on the look before it.
    ABox->Stroke()->SetKind(AThickness > 0 ? TBrushKind::Solid : TBrushKind::None);
    ABox->Stroke()->SetColor(AStroke);
    ABox->Stroke()->SetThickness(AThickness);
}

// Returns the first direct child that is a label, or null when there is none, so callers must
// check the result for controls not built by CreateButton.
TLabel *ButtonCaption(TControl *AButton)
{
    for (TFmxObject *child : AButton->ChildList())
        if (auto *label = dynamic_cast<TLabel *>(child))
            return label;
    return nullptr;
}

void SetButtonBusy(TControl *AButton, bool ABusy)
{
    AButton->SetEnabled(!ABusy);
    AButton->SetOpacity(ABusy ? 0.6f : 1);
}

// ---------------------------------------------------------------------------------------------
// TVerificationCodeRow

void TVerificationCodeRow::Build(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds)
{
    // The container has neither fill nor outline and only groups the row. It takes clicks that
    // miss the edit and passes them on through ContainerClick.
    auto *container = Make<TRectangle>(AOwner, AParent);
    Place(container, ABounds);
    container->Fill()->SetKind(TBrushKind::None);
    container->Stroke()->SetKind(TBrushKind::None);
    container->SetHitTest(true);
    container->SetClipChildren(false);
    container->SetOnClick(TNotifyEvent::Bind<&TVerificationCodeRow::ContainerClick>(this));

    for (int i = 0; i < 5; ++i) {
        auto *cell = Make<TRectangle>(AOwner, container);
        // Cells are 44 wide with gaps of 6, at 30, 80, 130, 180 and 230 whatever ABounds says. The
        // last ends at 274, which leaves 30 on both sides in a row 304 wide.
        cell->SetBounds(30 + 50 * i, 0, 44, 52);
        SetBoxLook(cell, ShellColors::FieldFill, ShellColors::Line, 1);
        cell->SetXRadius(11);
        cell->SetYRadius(11);
        // Cells only display. A click on one has to reach the hidden edit or the container.
        cell->SetHitTest(false);
        FBoxes[i] = cell;
        FLabels[i] = CreateLabel(AOwner, cell, QString(), TRectF(0, 0, 44, 52), ShellColors::Ink, true,
                                 TTextAlign::Center, 18);
    }

    FInput = Make<TEdit>(AOwner, container);
    FInput->SetAlign(TAlignLayout::Client);
    MakeTransparentEdit(FInput);
    FInput->SetOpacity(0.01f); // invisible, yet it still takes clicks and focus
    FInput->SetMaxLength(5);
    FInput->TextSettings()->SetHorzAlign(TTextAlign::Center);
    FInput->TextSettings()->Font()->SetSize(18);
    FInput->TextSettings()->Font()->SetStyle(TFontStyle::fsBold);
    FInput->TextSettings()->SetFontColor(TAlphaColor(0x00000000));
    SetEditKeys(FInput, TVirtualKeyboardType::Default, TReturnKeyType::Done, true);
    FInput->SetOnChangeTracking(TNotifyEvent::Bind<&TVerificationCodeRow::InputChangeTracking>(this));
    FInput->SetOnEnter(TNotifyEvent::Bind<&TVerificationCodeRow::InputEnter>(this));
    FInput->SetOnExit(TNotifyEvent::Bind<&TVerificationCodeRow::InputExit>(this));
    // The caret always stands after the last character, wherever the row was clicked and
    // whatever was selected: typing fills the cell shown as current, and Backspace empties the
    // last filled one. A caret left in the middle kept the characters after it.
    QLineEdit *editor = FInput->Editor();
    // Moving the caret fires these signals again from inside the handler. The test ends that: on
    // the second pass the caret is at the end with nothing selected, so nothing more is moved.
    const auto caretToEnd = [editor] {
        const int end = int(editor->text().size());
        if (editor->cursorPosition() != end || editor->hasSelectedText())
            editor->setCursorPosition(end);
    };
    QObject::connect(editor, &QLineEdit::cursorPositionChanged, editor, caretToEnd);
    QObject::connect(editor, &QLineEdit::selectionChanged, editor, caretToEnd);
    // The edit lies above the cells, so it is the one that receives clicks on them.
    FInput->BringToFront();
    RefreshCells();
}

void TVerificationCodeRow::Clear()
{
    FError = false;
    if (FInput) {
        // The handler is taken off while the text is emptied, so InputChangeTracking does not run
        // for a change made by the program. The error flag and the cells are therefore updated
        // here directly.
        const TNotifyEvent handler = FInput->GetOnChangeTracking();
        FInput->SetOnChangeTracking({});
        FInput->SetText(QString());
        FInput->SetOnChangeTracking(handler);
    }
    RefreshCells();
}

// The error look lasts until the text changes, Clear is called or SetError(false) arrives.
void TVerificationCodeRow::SetError(bool AError)
{
    FError = AError;
    RefreshCells();
}

void TVerificationCodeRow::FocusInput()
{
    if (!FInput)
        return;
    // Set ahead of the focus request, so the current cell is highlighted without waiting for
    // InputEnter.
    FHasFocus = true;
    RefreshCells();
    FInput->SetFocus();
}

QString TVerificationCodeRow::EnteredCode() const
{
    return FInput ? Trim(FInput->GetText()) : QString();
}

// Normalises what was typed or pasted: letters a to z become capitals, and characters other than
// 0-9 and A-Z are dropped. "a1-b" becomes "A1B".
void TVerificationCodeRow::InputChangeTracking(TObject *)
{
    const QString text = FInput->GetText();
    QString code;
    code.reserve(5);
    for (QChar c : text) {
        if (code.size() == 5)
            break;
        char16_t u = c.unicode();
        // Done by arithmetic on the ASCII range, so the result does not depend on the language.
        // Letters outside it, such as "ı" or "ş", fail the test below and are dropped.
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
            code.append(QChar(u));
    }
    // Writing back only when something changed leaves clean input undisturbed. The handler is
    // detached meanwhile, or SetText would call this method again from within itself.
    if (code != text) {
        const TNotifyEvent handler = FInput->GetOnChangeTracking();
        FInput->SetOnChangeTracking({});
        FInput->SetText(code);
        FInput->Editor()->setCursorPosition(int(code.size()));
        FInput->SetOnChangeTracking(handler);
    }
    // A change to the text withdraws the error, as it referred to the code entered before.
    FError = false;
    RefreshCells();
}

void TVerificationCodeRow::InputEnter(TObject *)
{
    FHasFocus = true;
    RefreshCells();
}

void TVerificationCodeRow::InputExit(TObject *)
{
    FHasFocus = false;
    RefreshCells();
}

void TVerificationCodeRow::ContainerClick(TObject *)
{
    FocusInput();
}

// The single place where the cells get their look, derived afresh from the text, FError and
// FHasFocus. Code that changes one of these has to call it afterwards.
void TVerificationCodeRow::RefreshCells()
{
    // Before Build there are no cells, so the other methods may be called early without effect on
    // the display.
    if (!FBoxes[0])
        return;
    const QString text = FInput ? FInput->GetText() : QString();
    // The current cell is the first empty one: with "AB" entered it is index 2. With all five
    // filled the index is held at 4, so the last cell stays highlighted. Without focus, -1 matches
    // no cell.
    const int active = FHasFocus ? std::min<int>(int(text.size()), 4) : -1;
    for (int i = 0; i < 5; ++i) {
        FLabels[i]->SetText(i < text.size() ? QString(text.at(i)) : QString());
        // An error outranks focus and marks all five cells, filled or not.
        if (FError) {
            SetCellError(FBoxes[i], true);
            // SetCellError leaves the fill alone, so the focus fill of a cell that was current is
            // reset here.
            FBoxes[i]->Fill()->SetColor(ShellColors::FieldFill);
        } else if (i == active) {
            SetBoxLook(FBoxes[i], ShellColors::FocusFill, ShellColors::Accent, 1.5f);
        } else {
            // Filled cells keep the accent outline, and the thinner line tells them from the
            // current cell.
            SetBoxLook(FBoxes[i], ShellColors::FieldFill, i < text.size() ? ShellColors::Accent : ShellColors::Line, 1);
        }
    }
}
