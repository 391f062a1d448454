// TFrmMain: keeping the focused edit above an on-screen keyboard. Inside a scroll box the box
// scrolls and its content grows for as long as the keyboard is up; inside the join dialog's
// card, which has no scroll box, the card is lifted. Where the platform reports no keyboard
// none of this acts.

#include "uMainForm.h"

#include "FMX.Ani.h"
#include "FMX.Edit.h"
#include "uRegisterView.h"
#include "uVirtualKeyboard.h"

#include <QCoreApplication>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace {

const QString kPositionY = QStringLiteral("Position.Y");

void SetTransientState(bool AValue)
{
    if (IVirtualKeyboardService *service = TVirtualKeyboardServices::Get())
        service->SetTransientState(AValue);
}

void HideVirtualKeyboard()
{
    if (IVirtualKeyboardService *service = TVirtualKeyboardServices::Get())
        service->HideVirtualKeyboard();
}

void Restart(TTimer *ATimer)
{
    ATimer->SetEnabled(false);
    ATimer->SetEnabled(true);
}

TCustomScrollBox *NearestScrollBox(TControl *AControl)
{
    for (TFmxObject *p = AControl->Parent(); p; p = p->Parent())
        if (auto *box = dynamic_cast<TCustomScrollBox *>(p))
            return box;
    return nullptr;
}

bool Contains(TControl *AAncestor, TControl *AControl)
{
    for (TFmxObject *p = AControl; p; p = p->Parent())
        if (p == AAncestor)
            return true;
    return false;
}

// A control's top and bottom in another control's coordinates (or the form's for nullptr).
std::pair<float, float> VerticalSpan(TControl *AControl, TControl *AIn)
{
    const QPointF top = AControl->LocalToAbsolute(QPointF(0, 0));
    const QPointF bottom = AControl->LocalToAbsolute(QPointF(0, AControl->GetHeight()));
    if (!AIn)
        return {float(top.y()), float(bottom.y())};
    return {float(AIn->AbsoluteToLocal(top).y()), float(AIn->AbsoluteToLocal(bottom).y())};
}

float FormYIn(TControl *AIn, float AFormY)
{
    return AIn ? float(AIn->AbsoluteToLocal(QPointF(0, AFormY)).y()) : AFormY;
}

void AnimateY(TControl *AControl, float AY, float ADuration)
{
    StopPropertyAnimations(AControl, kPositionY);
    TAnimator::AnimateFloat(AControl, kPositionY, AY, ADuration, TAnimationType::Out, TInterpolationType::Cubic);
}

} // namespace

void TFrmMain::SetFocused(TControl *AControl)
{
    TControl *before = GetFocused();
    TForm::SetFocused(AControl);
    if (GetFocused() != before)
        HandleFocusChanged();
}

void TFrmMain::HandleKeyboardShown(TObject *, bool AKeyboardVisible, const TRectF &ABounds)
{
    FKeyboardHideTimer->SetEnabled(false);
    FKeyboardVisible = AKeyboardVisible;
    FKeyboardBounds = ABounds;
    QueueAdjustForKeyboard();
}

void TFrmMain::HandleKeyboardHidden(TObject *, bool, const TRectF &)
{
    Restart(FKeyboardHideTimer);
}

void TFrmMain::HandleFocusChanged()
{
    if (dynamic_cast<TEdit *>(GetFocused())) {
        FKeyboardHideTimer->SetEnabled(false);
        SetTransientState(true);
        Restart(FKeyboardFocusTimer);
        QueueAdjustForKeyboard();
    } else if (FKeyboardVisible) {
        FKeyboardFocusTimer->SetEnabled(false);
        SetTransientState(true);
        Restart(FKeyboardHideTimer);
    }
}

void TFrmMain::QueueAdjustForKeyboard()
{
    // After the current focus or layout change has finished.
    const QPointer<TFrmMain> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (self && self->FKeyboardVisible)
                GuardedCall([&] { self->AdjustForKeyboard(); });
        },
        Qt::QueuedConnection);
}

void TFrmMain::KeyboardHideTimerTick(TObject *)
{
    FKeyboardHideTimer->SetEnabled(false);
    if (dynamic_cast<TEdit *>(GetFocused()))
        return; // the keyboard stays while an edit has the focus
    SetTransientState(false);
    HideVirtualKeyboard();
    FKeyboardVisible = false;
    RestoreKeyboardShift();
}

void TFrmMain::KeyboardFocusTimerTick(TObject *)
{
    FKeyboardFocusTimer->SetEnabled(false);
    SetTransientState(false);
}

void TFrmMain::AdjustForKeyboard()
{
    TControl *focused = GetFocused();
    if (!FKeyboardVisible || !focused)
        return;
    // The keyboard's rectangle is in screen coordinates.
    QPointF keyboardTopLeft(FKeyboardBounds.Left, FKeyboardBounds.Top);
    if (QGraphicsView *view = View())
        keyboardTopLeft = view->viewport()->mapFromGlobal(keyboardTopLeft.toPoint());
    const float keyboardTop = float(keyboardTopLeft.y());

    if (TCustomScrollBox *box = NearestScrollBox(focused)) {
        if (box != FKeyboardScrollBox) {
            RestoreKeyboardShift();
            FKeyboardOriginalViewportY = box->GetViewportPosition().Y;
        }
        FKeyboardScrollBox = box;
        const float boxHeight = box->GetHeight();
        const float visibleBottom = std::max(80.0f, std::min(boxHeight, FormYIn(box, keyboardTop)) - 16);
        FKeyboardExtraContent = std::max(0.0f, boxHeight - visibleBottom) + 24;
        box->RealignContent();
        const auto [editTop, editBottom] = VerticalSpan(focused, box);
        float delta = 0;
        if (editBottom > visibleBottom)
            delta = editBottom - visibleBottom;
        else if (editTop < 12)
            delta = editTop - 12;
        if (std::abs(delta) > 0.5f) {
            const TPointF viewport = box->GetViewportPosition();
            box->SetViewportPosition(TPointF(viewport.X, std::max(0.0f, viewport.Y + delta)));
        }
        return;
    }

    TRectangle *card = FJoin ? FJoin->Card() : nullptr;
    if (!card || !Contains(card, focused))
        return;
    if (card != FKeyboardShiftControl) {
        RestoreKeyboardShift();
        FKeyboardShiftControl = card;
        FKeyboardOriginalY = float(card->Position()->Point().y());
        // A centred card would be put back by the next alignment pass; it keeps its place now.
        card->SetAlign(TAlignLayout::None);
    }
    TControl *parent = card->ParentControl();
    // Measured where the card stands unlifted: a second adjustment while it is lifted must not
    // take the lift it already has for room to spare and drop the card again.
    const float editBottom =
        VerticalSpan(focused, parent).second + (FKeyboardOriginalY - float(card->Position()->Point().y()));
    const float lift = std::max(0.0f, editBottom + 16 - FormYIn(parent, keyboardTop));
    AnimateY(card, FKeyboardOriginalY - lift, 0.18f);
}

void TFrmMain::HandleContentBounds(TObject *Sender, TRectF &ContentBounds)
{
    if (FKeyboardVisible && Sender && Sender == FKeyboardScrollBox.data() && FKeyboardExtraContent > 0)
        ContentBounds.Bottom += FKeyboardExtraContent;
}

void TFrmMain::RestoreKeyboardShift()
{
    if (TCustomScrollBox *box = FKeyboardScrollBox) {
        const TPointF viewport = box->GetViewportPosition();
        box->SetViewportPosition(TPointF(viewport.X, FKeyboardOriginalViewportY));
        FKeyboardExtraContent = 0;
        box->RealignContent();
    }
    FKeyboardScrollBox = nullptr;
    FKeyboardOriginalViewportY = 0;
    if (TControl *lifted = FKeyboardShiftControl)
        AnimateY(lifted, FKeyboardOriginalY, 0.16f);
    FKeyboardShiftControl = nullptr;
    FKeyboardOriginalY = 0;
}

void TFrmMain::HandleJoinPrepareClose(TObject *)
{
    if (FJoin->Card() && FJoin->Card() == FKeyboardShiftControl.data())
        RestoreKeyboardShift();
    FAuth->FocusRoot();
    SetTransientState(false);
    HideVirtualKeyboard();
}
