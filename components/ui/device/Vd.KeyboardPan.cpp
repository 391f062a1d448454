/*
 * Moves a form's content out of the way of an on-screen keyboard and later undoes it from saved
 * values. The bridge hooks filled by Install lead to the service functions, which find or create
 * one state object among the form's components. That state stands in for the form's two keyboard
 * handlers, records visibility and bounds, publishes the event, adjusts the layout and then calls
 * the script's handler. Each adjustment begins by restoring the previous one, so at most one of
 * the scroll box, padding or shift changes is in force.
 */
#include "Vd.KeyboardPan.h"

#include "Vd.VandrelRttiBridge.Events.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace {

// Lengths are in the form's coordinate units. kMinVisibleBottom is a floor for the visible part of
// a scroll box, and kLeast is the movement that must be exceeded before anything is scrolled or
// shifted.
constexpr float kMinVisibleBottom = 80;
constexpr float kBottomGap = 16;
constexpr float kExtraRoom = 24;
constexpr float kTopGap = 12;
constexpr float kShiftGap = 16;
constexpr float kLeast = 0.5f;

bool Alive(const TObject *object)
{
    return object && !object->IsDestroying();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The state

TVdKeyboardPanState::TVdKeyboardPanState(TCommonCustomForm *form) : TComponent(form), FForm(form)
{
}

// Puts the script's handlers back only where the form still points to this state; a handler
// assigned over it later is left in place.
TVdKeyboardPanState::~TVdKeyboardPanState()
{
    TCommonCustomForm *form = FForm;
    if (!Alive(form))
        return;
    RestoreAll();
    if (form->GetOnVirtualKeyboardShown() == ShownEvent())
        form->SetOnVirtualKeyboardShown(FShown);
    if (form->GetOnVirtualKeyboardHidden() == HiddenEvent())
        form->SetOnVirtualKeyboardHidden(FHidden);
}

// Builds an equal event on each call, so comparing it with the form's current handler tells
// whether the state is already hooked.
TVirtualKeyboardEvent TVdKeyboardPanState::ShownEvent()
{
    return TVirtualKeyboardEvent::Bind<&TVdKeyboardPanState::KeyboardShown>(this);
}

TVirtualKeyboardEvent TVdKeyboardPanState::HiddenEvent()
{
    return TVirtualKeyboardEvent::Bind<&TVdKeyboardPanState::KeyboardHidden>(this);
}

// May be called repeatedly: the state's own events are never saved as the script's, which would
// make a handler call itself without end.
void TVdKeyboardPanState::HookForm()
{
    TCommonCustomForm *form = FForm;
    if (!Alive(form))
        return;
    // A handler the script bound before stays the script's own, called after the state's.
    if (const TVirtualKeyboardEvent current = form->GetOnVirtualKeyboardShown(); current && current != ShownEvent())
        FShown = current;
    if (const TVirtualKeyboardEvent current = form->GetOnVirtualKeyboardHidden(); current && current != HiddenEvent())
        FHidden = current;
    form->SetOnVirtualKeyboardShown(ShownEvent());
    form->SetOnVirtualKeyboardHidden(HiddenEvent());
}

void TVdKeyboardPanState::KeyboardShown(TObject *sender, bool keyboardVisible, const TRectF &bounds)
{
    // Visibility and bounds are recorded even while panning is off, so that SetEnabled can adjust
    // at once for a keyboard that is already up.
    FKeyboardVisible = true;
    FBounds = bounds;
    if (Alive(FForm.data()))
        TVdEventBridge::PublishVirtualKeyboard(FForm, keyboardVisible, bounds);
    if (FEnabled)
        ApplyKeyboardPan();
    FShown(sender, keyboardVisible, bounds);
}

void TVdKeyboardPanState::KeyboardHidden(TObject *sender, bool keyboardVisible, const TRectF &bounds)
{
    FKeyboardVisible = false;
    // Not tied to FEnabled, and done before the event is published and the script's handler runs,
    // so both find the original layout.
    RestoreAll();
    if (Alive(FForm.data()))
        TVdEventBridge::PublishVirtualKeyboard(FForm, keyboardVisible, bounds);
    FHidden(sender, keyboardVisible, bounds);
}

void TVdKeyboardPanState::ApplyKeyboardPan()
{
    TCommonCustomForm *form = FForm;
    if (!FEnabled || !FKeyboardVisible || !Alive(form))
        return;
    TControl *focused = form->GetFocused();
    if (!Alive(focused))
        return;
    // The nearest enclosing scroll box wins when several are nested.
    TCustomScrollBox *box = nullptr;
    for (TFmxObject *p = focused->Parent(); p && p != form; p = p->Parent())
        if ((box = dynamic_cast<TCustomScrollBox *>(p)))
            break;
    const QPointF keyboardTopLeft = TVdKeyboardPan::ScreenToClient(form, QPointF(FBounds.Left, FBounds.Top));
    const float keyboardTop = float(keyboardTopLeft.y());

    // Measurements must come from the unadjusted layout. Otherwise a second shown event, for
    // instance after a focus change, would save panned values as the originals and add to the
    // shift.
    RestoreAll();

    if (box && Alive(box)) {
        FScrollBox = box;
        FSavedViewportY = box->GetViewportPosition().Y;
        FSavedCalc = box->GetOnCalcContentBounds();
        const float boxHeight = box->GetHeight();
        const float localTop = float(box->AbsoluteToLocal(keyboardTopLeft).y());
        // With a box 600 high and the keyboard starting at 350 inside it, visibleBottom is 334 and
        // FExtra is 600 - 334 + 24 = 290.
        const float visibleBottom = std::max(kMinVisibleBottom, std::min(boxHeight, localTop) - kBottomGap);
        FExtra = std::max(0.0f, boxHeight - visibleBottom) + kExtraRoom;
        // The handler and realignment come before scrolling, so the content is already taller when
        // the viewport is moved.
        box->SetOnCalcContentBounds(TOnCalcContentBoundsEvent::Bind<&TVdKeyboardPanState::ExtendContentBounds>(this));
        box->RealignContent();

        const float top = float(box->AbsoluteToLocal(focused->LocalToAbsolute(QPointF(0, 0))).y());
        const float bottom = top + focused->GetHeight();
        // With visibleBottom at 334, a control ending at 400 scrolls by 66. One that fits but
        // starts at 5 scrolls by -7, back to the 12-unit top gap.
        float amount = 0;
        if (bottom > visibleBottom)
            amount = bottom - visibleBottom;
        else if (top < kTopGap)
            amount = top - kTopGap;
        if (std::abs(amount) > kLeast) {
            TPointF viewport = box->GetViewportPosition();
            viewport.Y = std::max(0.0f, viewport.Y + amount);
            box->SetViewportPosition(viewport);
        }
        return;
    }

    // A client height of 800 with the keyboard at 500 overlaps by 300. Below 1 the keyboard does
    // not reach the form in a way that matters.
    const float overlap = float(form->GetClientHeight()) - keyboardTop;
    if (overlap < 1)
        return;
    // Climbs to the outermost control, because the form lays out or positions that one and its
    // children move with it.
    TControl *top = focused;
    while (TControl *parent = top->ParentControl())
        top = parent;
    // An aligned control gets its position from the layout, so a changed Y would not last;
    // shrinking the form's padded area moves it instead.
    if (top->GetAlign() != TAlignLayout::None) {
        FSavedPadding = form->Padding()->GetBottom();
        form->Padding()->SetBottom(FSavedPadding + overlap);
        FPaddingApplied = true;
        return;
    }
    // Both edges in the coordinates of the top control's parent (the form's client area).
    TControl *frame = top->ParentControl();
    auto toFrame = [frame](QPointF client) { return frame ? frame->AbsoluteToLocal(client) : client; };
    const float focusedBottom = float(toFrame(focused->LocalToAbsolute(QPointF(0, focused->GetHeight()))).y());
    // A focused control ending at 620 above a keyboard at 500 gives a shift of 620 + 16 - 500 =
    // 136.
    const float shift = focusedBottom + kShiftGap - float(toFrame(keyboardTopLeft).y());
    if (shift > kLeast) {
        FShiftControl = top;
        FSavedShiftY = top->Position()->GetY();
        top->Position()->SetY(FSavedShiftY - shift);
        FShiftApplied = true;
    }
}

void TVdKeyboardPanState::ExtendContentBounds(TObject *sender, TRectF &contentBounds)
{
    // The handler that was there before computes its bounds first, and the extra height is then
    // added to its result.
    FSavedCalc(sender, contentBounds);
    if (sender == FScrollBox.data() && FExtra > 0)
        contentBounds.Bottom += FExtra;
}

// Can be called at any time, since each part undoes only what was applied and then clears its
// record.
void TVdKeyboardPanState::RestoreAll()
{
    RestoreScrollBox();
    RestorePadding();
    RestoreShift();
}

void TVdKeyboardPanState::RestoreScrollBox()
{
    TCustomScrollBox *box = FScrollBox;
    if (box && Alive(box)) {
        // The extra is dropped and the old handler returned before realigning, so the content is
        // measured at its own height again.
        FExtra = 0;
        box->SetOnCalcContentBounds(FSavedCalc);
        TPointF viewport = box->GetViewportPosition();
        viewport.Y = FSavedViewportY;
        box->SetViewportPosition(viewport);
        box->RealignContent();
    }
    // Cleared even when the box has been destroyed, so no stale values reach the next adjustment.
    FScrollBox = nullptr;
    FSavedCalc = {};
    FExtra = 0;
}

void TVdKeyboardPanState::RestorePadding()
{
    if (FPaddingApplied && Alive(FForm.data()))
        FForm->Padding()->SetBottom(FSavedPadding);
    FPaddingApplied = false;
}

void TVdKeyboardPanState::RestoreShift()
{
    if (FShiftApplied && FShiftControl && Alive(FShiftControl.data()))
        FShiftControl->Position()->SetY(FSavedShiftY);
    FShiftApplied = false;
    FShiftControl = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The service

TVdKeyboardPanState *TVdKeyboardPan::FindPanState(const TCommonCustomForm *form)
{
    if (!form)
        return nullptr;
    // The form's component list serves as the registry, so a state needs no separate table and
    // goes away with its form.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto *state = dynamic_cast<TVdKeyboardPanState *>(form->Components(i)))
            return state;
    return nullptr;
}

TVdKeyboardPanState *TVdKeyboardPan::FindOrCreatePanState(TCommonCustomForm *form)
{
    if (!Alive(form))
        return nullptr;
    TVdKeyboardPanState *state = FindPanState(form);
    return state ? state : new TVdKeyboardPanState(form);
}

bool TVdKeyboardPan::GetEnabled(TCommonCustomForm *form)
{
    const TVdKeyboardPanState *state = FindPanState(form);
    return state && state->FEnabled;
}

void TVdKeyboardPan::SetEnabled(TCommonCustomForm *form, bool value)
{
    if (!form)
        return;
    if (value) {
        TVdKeyboardPanState *state = FindOrCreatePanState(form);
        if (!state)
            return;
        state->FEnabled = true;
        // Hooking again on each enable picks up a handler that was assigned to the form since the
        // last time.
        state->HookForm();
        if (state->FKeyboardVisible)
            state->ApplyKeyboardPan();
    } else if (TVdKeyboardPanState *state = FindPanState(form)) {
        // The form's events stay hooked, so visibility is still tracked and the script's handlers
        // still run.
        state->FEnabled = false;
        state->RestoreAll();
    }
}

void TVdKeyboardPan::SetShownHandler(TCommonCustomForm *form, TVirtualKeyboardEvent handler)
{
    if (TVdKeyboardPanState *state = FindOrCreatePanState(form)) {
        // HookForm goes first because it may store the form's current handler in FShown, which
        // would overwrite the new one.
        state->HookForm();
        state->FShown = handler;
    }
}

void TVdKeyboardPan::SetHiddenHandler(TCommonCustomForm *form, TVirtualKeyboardEvent handler)
{
    if (TVdKeyboardPanState *state = FindOrCreatePanState(form)) {
        state->HookForm();
        state->FHidden = handler;
    }
}

// Subtracts the viewport's global origin; a form without a view gets the point back unchanged.
// ClientToScreen is the inverse.
QPointF TVdKeyboardPan::ScreenToClient(const TCommonCustomForm *form, QPointF screen)
{
    QGraphicsView *view = form ? form->View() : nullptr;
    if (!view)
        return screen;
    return screen - QPointF(view->viewport()->mapToGlobal(QPoint(0, 0)));
}

QPointF TVdKeyboardPan::ClientToScreen(const TCommonCustomForm *form, QPointF client)
{
    QGraphicsView *view = form ? form->View() : nullptr;
    if (!view)
        return client;
    return client + QPointF(view->viewport()->mapToGlobal(QPoint(0, 0)));
}

void TVdKeyboardPan::Install()
{
    TVdFormBridge::KeyboardPanGetter = &GetEnabled;
    TVdFormBridge::KeyboardPanSetter = &SetEnabled;
    // AddNewEvent's keyboard kinds: the script's handlers, called after the state's.
    TVdEventBridge::KeyboardHandlerGetter = [](TCommonCustomForm *form, bool shown) {
        if (const TVdKeyboardPanState *state = FindPanState(form))
            return shown ? state->FShown : state->FHidden;
        return form ? (shown ? form->GetOnVirtualKeyboardShown() : form->GetOnVirtualKeyboardHidden())
                    : TVirtualKeyboardEvent();
    };
    TVdEventBridge::KeyboardHandlerSetter = [](TCommonCustomForm *form, bool shown, TVirtualKeyboardEvent handler) {
        (shown ? SetShownHandler : SetHiddenHandler)(form, handler);
    };
}
