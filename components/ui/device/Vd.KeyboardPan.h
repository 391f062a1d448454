#pragma once
// Keyboard panning: keeps the focused control visible above an on-screen keyboard.
//
// Each form that asks for it gets one TVdKeyboardPanState (owned by the form) that takes the
// form's keyboard-shown and keyboard-hidden events. While panning is on, a shown keyboard
// scrolls the focused control's scroll box (growing its content so the last control can come
// up), or, without a scroll box, raises the form's bottom padding (an aligned top control) or
// moves the top control up; a hidden keyboard puts everything back exactly. The script's own
// keyboard handlers run after the state's, whether panning is on or not. The desktop has no
// on-screen keyboard: the events come only from a device service or a test.
//
// Main thread only; nothing here raises.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"

#include <QPointer>

class TVdKeyboardPanState : public TComponent {
    Q_OBJECT

public:
    explicit TVdKeyboardPanState(TCommonCustomForm *form);
    ~TVdKeyboardPanState() override;

    void KeyboardShown(TObject *sender, bool keyboardVisible, const TRectF &bounds);
    void KeyboardHidden(TObject *sender, bool keyboardVisible, const TRectF &bounds);
    // Adjusts for the keyboard now shown (only while enabled and the keyboard is visible).
    void ApplyKeyboardPan();
    void RestoreAll();
    // The scroll box's content-bounds handler while it is adjusted.
    void ExtendContentBounds(TObject *sender, TRectF &contentBounds);
    // Sets the form's two keyboard events to the state's, keeping a script handler that was
    // there as the script's own.
    void HookForm();

    // What the state did (for tests and diagnostics).
    float Extra() const { return FExtra; }
    TCustomScrollBox *AdjustedScrollBox() const { return FScrollBox; }
    bool PaddingApplied() const { return FPaddingApplied; }
    bool ShiftApplied() const { return FShiftApplied; }

    QPointer<TCommonCustomForm> FForm;
    bool FEnabled = false;
    TVirtualKeyboardEvent FShown, FHidden;
    bool FKeyboardVisible = false;
    TRectF FBounds;

private:
    void RestoreScrollBox();
    void RestorePadding();
    void RestoreShift();
    TVirtualKeyboardEvent ShownEvent();
    TVirtualKeyboardEvent HiddenEvent();

    QPointer<TCustomScrollBox> FScrollBox;
    float FSavedViewportY = 0;
    TOnCalcContentBoundsEvent FSavedCalc;
    float FExtra = 0;
    float FSavedPadding = 0;
    bool FPaddingApplied = false;
    QPointer<TControl> FShiftControl;
    float FSavedShiftY = 0;
    bool FShiftApplied = false;
};

class TVdKeyboardPan {
public:
    TVdKeyboardPan() = delete;

    static bool GetEnabled(TCommonCustomForm *form);
    static void SetEnabled(TCommonCustomForm *form, bool value);
    static void SetShownHandler(TCommonCustomForm *form, TVirtualKeyboardEvent handler);
    static void SetHiddenHandler(TCommonCustomForm *form, TVirtualKeyboardEvent handler);

    static TVdKeyboardPanState *FindPanState(const TCommonCustomForm *form);
    static TVdKeyboardPanState *FindOrCreatePanState(TCommonCustomForm *form);

    // Screen and form client coordinates (the keyboard's bounds come in screen coordinates).
    static QPointF ScreenToClient(const TCommonCustomForm *form, QPointF screen);
    static QPointF ClientToScreen(const TCommonCustomForm *form, QPointF client);

    // Makes the forms' "KeyboardPan" property reach this service (once).
    static void Install();
};
