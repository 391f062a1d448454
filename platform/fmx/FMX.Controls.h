#pragma once
// TControl: a visual object with float geometry, alignment, focus and mouse and key events.
//
// Every control owns one graphics item. The item sits under its parent control's item (or
// under the form's root item), carries the control's position, opacity, rotation and scale,
// and paints the control with QPainter through the virtual Paint, so those combine down the
// tree. Position is the top-left corner in the parent's coordinates; rotation turns around
// the centre, scale grows from the top-left corner.

#include "FMX.Graphics.h"
#include "FMX.Types.h"

#include <QRectF>
#include <QTransform>

#include <memory>

class QGraphicsItem;
class QGraphicsScene;
class QMenu;
class QPoint;
class QKeyEvent;
class QPainter;
class TControlItem;
class TControl;

// A control's size as the framework's Size property gives it: Width and Height are the control's
// own. PlatformDefault (a platform's preferred size) is kept; this layer has no such size.
class TControlSize : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(float Height READ GetHeight WRITE SetHeight)
    Q_PROPERTY(bool PlatformDefault READ GetPlatformDefault WRITE SetPlatformDefault)

public:
    explicit TControlSize(TControl *control) : m_control(control) {}
    float GetWidth() const;
    void SetWidth(float value);
    float GetHeight() const;
    void SetHeight(float value);
    bool GetPlatformDefault() const { return m_platformDefault; }
    void SetPlatformDefault(bool value) { m_platformDefault = value; }

private:
    TControl *m_control;
    bool m_platformDefault = false;
};

class TControl : public TFmxObject {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Controls", "ControlAt,")
    Q_PROPERTY(TPosition *Position READ LaidOutPosition)
    Q_PROPERTY(float Width READ LaidOutWidth WRITE SetWidth)
    Q_PROPERTY(float Height READ LaidOutHeight WRITE SetHeight)
    Q_PROPERTY(TControlSize *Size READ Size)
    Q_PROPERTY(Fmx::TAlignLayout Align READ GetAlign WRITE SetAlign)
    Q_PROPERTY(Fmx::TAnchors Anchors READ GetAnchors WRITE SetAnchors)
    Q_PROPERTY(TBounds *Margins READ Margins)
    Q_PROPERTY(TBounds *Padding READ Padding)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(float Opacity READ GetOpacity WRITE SetOpacity)
    Q_PROPERTY(float RotationAngle READ GetRotationAngle WRITE SetRotationAngle)
    Q_PROPERTY(TPosition *Scale READ Scale)
    Q_PROPERTY(TPosition *RotationCenter READ RotationCenter)
    Q_PROPERTY(bool HitTest READ GetHitTest WRITE SetHitTest)
    Q_PROPERTY(bool ClipChildren READ GetClipChildren WRITE SetClipChildren)
    Q_PROPERTY(int Cursor READ GetCursor WRITE SetCursor)
    Q_PROPERTY(bool TabStop READ GetTabStop WRITE SetTabStop)
    Q_PROPERTY(int TabOrder READ GetTabOrder WRITE SetTabOrder)
    Q_PROPERTY(QString Hint READ GetHint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ GetShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ GetParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(bool Locked READ GetLocked WRITE SetLocked)
    Q_PROPERTY(TControl *ParentControl READ ParentControl)
    Q_PROPERTY(int ControlsCount READ ControlsCount)
    Q_PROPERTY(float AbsoluteOpacity READ AbsoluteOpacity)
    Q_PROPERTY(bool AbsoluteEnabled READ IsEnabledInTree)
    Q_PROPERTY(TRectF AbsoluteRect READ GetAbsoluteRect)
    Q_PROPERTY(TRectF BoundsRect READ LaidOutBoundsRect WRITE SetBoundsRect)
    Q_PROPERTY(TRectF LocalRect READ GetLocalRect)
    Q_PROPERTY(bool Pressed READ IsPressed)
    Q_PROPERTY(bool CanFocus READ GetCanFocus WRITE SetCanFocus)
    Q_PROPERTY(bool IsFocused READ IsFocused)
    Q_PROPERTY(bool IsMouseOver READ IsMouseOver)
    Q_PROPERTY(bool IsPressed READ IsPressed)
    Q_PROPERTY(TNotifyEvent OnClick READ GetOnClick WRITE SetOnClick)
    Q_PROPERTY(TNotifyEvent OnDblClick READ GetOnDblClick WRITE SetOnDblClick)
    Q_PROPERTY(TMouseEvent OnMouseDown READ GetOnMouseDown WRITE SetOnMouseDown)
    Q_PROPERTY(TMouseMoveEvent OnMouseMove READ GetOnMouseMove WRITE SetOnMouseMove)
    Q_PROPERTY(TMouseEvent OnMouseUp READ GetOnMouseUp WRITE SetOnMouseUp)
    Q_PROPERTY(TNotifyEvent OnMouseEnter READ GetOnMouseEnter WRITE SetOnMouseEnter)
    Q_PROPERTY(TNotifyEvent OnMouseLeave READ GetOnMouseLeave WRITE SetOnMouseLeave)
    Q_PROPERTY(TMouseWheelEvent OnMouseWheel READ GetOnMouseWheel WRITE SetOnMouseWheel)
    Q_PROPERTY(TCanFocusEvent OnCanFocus READ GetOnCanFocus WRITE SetOnCanFocus)
    Q_PROPERTY(TKeyEvent OnKeyDown READ GetOnKeyDown WRITE SetOnKeyDown)
    Q_PROPERTY(TKeyEvent OnKeyUp READ GetOnKeyUp WRITE SetOnKeyUp)
    Q_PROPERTY(TNotifyEvent OnEnter READ GetOnEnter WRITE SetOnEnter)
    Q_PROPERTY(TNotifyEvent OnExit READ GetOnExit WRITE SetOnExit)
    Q_PROPERTY(TNotifyEvent OnResize READ GetOnResize WRITE SetOnResize)
    Q_PROPERTY(TNotifyEvent OnResized READ GetOnResized WRITE SetOnResized)
    Q_PROPERTY(TNotifyEvent OnTap READ GetOnTap WRITE SetOnTap)
    Q_PROPERTY(TGestureEvent OnGesture READ GetOnGesture WRITE SetOnGesture)
    Q_PROPERTY(TPaintEvent OnPainting READ GetOnPainting WRITE SetOnPainting)
    Q_PROPERTY(TPaintEvent OnPaint READ GetOnPaint WRITE SetOnPaint)

public:
    explicit TControl(TComponent *owner = nullptr);
    ~TControl() override;

    // Geometry (float, in the parent's coordinates). A class may report another size than the
    // stored one (the size its alignment will give while it is updating); the alignment pass
    // works with the stored size (BoundsRect).
    TPosition *Position() const { return m_position; }
    virtual float GetWidth() const { return m_width; }
    void SetWidth(float w) { SetBounds(float(m_position->Point().x()), float(m_position->Point().y()), w, m_height); }
    virtual float GetHeight() const { return m_height; }
    void SetHeight(float h) { SetBounds(float(m_position->Point().x()), float(m_position->Point().y()), m_width, h); }
    TControlSize *Size() const { return m_size; }
    Q_INVOKABLE void SetBounds(float x, float y, float width, float height);
    QRectF BoundsRect() const; // in the parent's coordinates
    QRectF LocalRect() const { return QRectF(0, 0, m_width, m_height); }
    // Geometry as scripts read it: the layout an update holds back is caught up first.
    TPosition *LaidOutPosition() const { CatchUpLayout("Position"); return m_position; }
    float LaidOutWidth() const { CatchUpLayout("Width"); return GetWidth(); }
    float LaidOutHeight() const { CatchUpLayout("Height"); return GetHeight(); }
    TRectF LaidOutBoundsRect() const { CatchUpLayout("BoundsRect"); return GetBoundsRect(); }
    // The same as records, for scripts.
    TRectF GetBoundsRect() const { return TRectF(BoundsRect()); }
    void SetBoundsRect(const TRectF &r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    TRectF GetLocalRect() const { CatchUpLayout("LocalRect"); return TRectF(LocalRect()); }
    // The control's box in its form's client coordinates (its bounding box when turned).
    TRectF GetAbsoluteRect() const;
    // Maps between this control's coordinates and its form's client coordinates.
    QPointF LocalToAbsolute(QPointF p) const;
    QPointF AbsoluteToLocal(QPointF p) const;
    Q_INVOKABLE TPointF LocalToAbsolute(const TPointF &p) const
    {
        CatchUpLayout("LocalToAbsolute");
        return TPointF(LocalToAbsolute(p.ToQPointF()));
    }
    Q_INVOKABLE TPointF AbsoluteToLocal(const TPointF &p) const
    {
        CatchUpLayout("AbsoluteToLocal");
        return TPointF(AbsoluteToLocal(p.ToQPointF()));
    }
    // True when the point (in the form's client coordinates) lies on the control.
    Q_INVOKABLE bool PointInObject(float x, float y) const;

    TAlignLayout GetAlign() const { return m_align; }
    void SetAlign(TAlignLayout align);
    TBounds *Margins() const { return m_margins; }
    TBounds *Padding() const { return m_padding; }

    // The parent edges the control keeps its distances to while it has no alignment (left and
    // top by default). Anchored to both sides of an axis it stretches with the parent; to the
    // right or bottom alone it moves with that edge; to neither side its centre keeps its
    // proportional place.
    TAnchors GetAnchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);
    // The alignment pass's step for a control with no alignment: places it by its anchors for
    // a parent area that is now size and was lastSize at the previous pass. The distances are
    // those of the control's place when it was last put there by anything but this step.
    void ApplyAnchors(QSizeF lastSize, QSizeF size);

    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // A container showing thousands of children (cards in a list) marks those far from its
    // viewport out of view: their items leave the scene (not painted, never under the mouse,
    // no focus) while the controls stay children, visible, placed and reachable. Their moves
    // and visibility changes cost no graphics work; the item catches up when the control comes
    // back into view. Mapping to and from the form still works.
    bool IsOutOfView() const { return m_outOfView; }
    void SetOutOfView(bool outOfView);
    // Visible and enabled up to the top of the tree.
    bool IsVisibleInTree() const;
    bool IsEnabledInTree() const;

    float GetOpacity() const { return m_opacity; }
    void SetOpacity(float opacity);
    // The opacity the control shows with: its own times its parents'.
    float AbsoluteOpacity() const;
    float GetRotationAngle() const { return m_rotationAngle; }
    void SetRotationAngle(float angle);
    TPosition *Scale() const { return m_scale; }
    // The point the rotation turns around, as fractions of the control's size (0.5, 0.5: the centre).
    TPosition *RotationCenter() const { return m_rotationCenter; }

    bool GetHitTest() const { return m_hitTest; }
    void SetHitTest(bool hitTest);
    bool GetClipChildren() const { return m_clipChildren; }
    void SetClipChildren(bool clip);
    int GetCursor() const { return m_cursor; }
    void SetCursor(int cursor);

    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop) { m_tabStop = tabStop; }
    // The place given to the control in its parent's Tab order; until one is given, its place
    // among the parent's controls. The Tab key itself follows the child order.
    int GetTabOrder() const;
    void SetTabOrder(int order) { m_tabOrder = order < 0 ? -1 : order; }

    // The hint shows as the control's tool tip while ShowHint holds. With ParentShowHint (the
    // default) ShowHint follows the parent control's; setting ShowHint clears ParentShowHint.
    QString GetHint() const { return m_hint; }
    void SetHint(const QString &hint);
    bool GetShowHint() const;
    void SetShowHint(bool show);
    bool GetParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    Q_INVOKABLE bool HasHint() const { return !m_hint.isEmpty(); }
    // A designer's lock against moving the control; kept for scripts, nothing moves it here.
    bool GetLocked() const { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }

    // The child controls (non-visual children such as animations are not counted).
    int ControlsCount() const;
    // The child control at index: GetControl raises EListError out of range, ControlAt (which
    // the Controls property reads) answers nil there.
    Q_INVOKABLE TControl *GetControl(int index) const;
    Q_INVOKABLE TControl *ControlAt(int index) const;
    bool GetCanFocus() const { return m_canFocus; }
    void SetCanFocus(bool canFocus);
    bool IsFocused() const;
    // Focuses the control when it can take focus (on a form, visible, enabled, CanFocus).
    Q_INVOKABLE void SetFocus();
    Q_INVOKABLE void ResetFocus();
    bool CanTakeFocus() const;
    // Asks OnCanFocus whether the control may take the focus now (True without a handler).
    bool QueryCanFocus();

    // Does what a user click does: fires OnClick (and what the class adds to it).
    Q_INVOKABLE virtual void Click();
    Q_INVOKABLE void Repaint();
    // A tap at a point in local coordinates: fires OnTap. A mouse click counts as a tap too.
    virtual void Tap(TPointF point);
    // A step of a gesture: OnGesture, then, while not handled, the parent's (up to the form).
    virtual void Gesture(const TGestureEventInfo &info, bool &handled);

    // Which gestures the control answers (made on first use).
    Q_INVOKABLE TTouchManager *Touch();
    // The canvas of the paint in progress; outside a paint, the canvas of the control's form
    // (nullptr off a form).
    Q_INVOKABLE TCanvas *Canvas();
    // Draws the control and its children, as on screen, into a new bitmap the caller owns.
    Q_INVOKABLE TBitmap *MakeScreenshot();

    TControl *ParentControl() const;
    bool TakesPartInAlign() const override { return m_visible && m_align != TAlignLayout::None; }
    QGraphicsItem *Item() const;
    QGraphicsItem *ChildHostItem() const override;

    // Mouse entry points, called by the control's item with local coordinates once it took the
    // press (focus and the pressed state are the item's; a click is raised on a release inside):
    // OnMouseDown, OnMouseMove, OnMouseUp and the control's own reaction. A script that calls
    // them raises the same, without a click.
    Q_INVOKABLE virtual void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
    Q_INVOKABLE virtual void MouseMove(TShiftState Shift, float X, float Y);
    Q_INVOKABLE virtual void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);

    // Keyboard entry points, called by the form for the focused control.
    virtual void KeyDown(Word &key, QChar &keyChar, TShiftState shift);
    virtual void KeyUp(Word &key, QChar &keyChar, TShiftState shift);
    // A key the handlers left alone; controls that host a Qt editor pass it on. True when used.
    virtual bool ForwardKey(QKeyEvent *event);

    TNotifyEvent GetOnClick() const { return m_onClick; }
    void SetOnClick(TNotifyEvent e) { m_onClick = e; }
    TNotifyEvent GetOnDblClick() const { return m_onDblClick; }
    void SetOnDblClick(TNotifyEvent e) { m_onDblClick = e; }
    TMouseEvent GetOnMouseDown() const { return m_onMouseDown; }
    void SetOnMouseDown(TMouseEvent e) { m_onMouseDown = e; }
    TMouseMoveEvent GetOnMouseMove() const { return m_onMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent e) { m_onMouseMove = e; }
    TMouseEvent GetOnMouseUp() const { return m_onMouseUp; }
    void SetOnMouseUp(TMouseEvent e) { m_onMouseUp = e; }
    TNotifyEvent GetOnMouseEnter() const { return m_onMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent e) { m_onMouseEnter = e; }
    TNotifyEvent GetOnMouseLeave() const { return m_onMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent e) { m_onMouseLeave = e; }
    TMouseWheelEvent GetOnMouseWheel() const { return m_onMouseWheel; }
    void SetOnMouseWheel(TMouseWheelEvent e) { m_onMouseWheel = e; }
    TCanFocusEvent GetOnCanFocus() const { return m_onCanFocus; }
    void SetOnCanFocus(TCanFocusEvent e) { m_onCanFocus = e; }
    TKeyEvent GetOnKeyDown() const { return m_onKeyDown; }
    void SetOnKeyDown(TKeyEvent e) { m_onKeyDown = e; }
    TKeyEvent GetOnKeyUp() const { return m_onKeyUp; }
    void SetOnKeyUp(TKeyEvent e) { m_onKeyUp = e; }
    TNotifyEvent GetOnEnter() const { return m_onEnter; }
    void SetOnEnter(TNotifyEvent e) { m_onEnter = e; }
    TNotifyEvent GetOnExit() const { return m_onExit; }
    void SetOnExit(TNotifyEvent e) { m_onExit = e; }
    TNotifyEvent GetOnResize() const { return m_onResize; }
    void SetOnResize(TNotifyEvent e) { m_onResize = e; }
    TNotifyEvent GetOnResized() const { return m_onResized; }
    void SetOnResized(TNotifyEvent e) { m_onResized = e; }
    TNotifyEvent GetOnTap() const { return m_onTap; }
    void SetOnTap(TNotifyEvent e) { m_onTap = e; }
    TGestureEvent GetOnGesture() const { return m_onGesture; }
    void SetOnGesture(TGestureEvent e) { m_onGesture = e; }
    TPaintEvent GetOnPainting() const { return m_onPainting; }
    void SetOnPainting(TPaintEvent e) { m_onPainting = e; }
    TPaintEvent GetOnPaint() const { return m_onPaint; }
    void SetOnPaint(TPaintEvent e) { m_onPaint = e; }

    bool IsPressed() const { return m_pressed; }
    bool IsMouseOver() const { return m_mouseOver; }

protected:
    friend class TControlItem;
    friend class TCommonCustomForm;

    // Draws the control in local coordinates (0, 0, Width, Height).
    virtual void Paint(QPainter &painter);
    virtual void Resize();
    // The wheel turned over the control (delta in eighths of a degree, 120 a notch): OnMouseWheel
    // first; a control that scrolls calls this, then scrolls unless handled is set and sets it
    // when it scrolled. Left unhandled, the wheel goes to the control below.
    virtual void MouseWheel(TShiftState shift, int delta, bool horizontal, bool &handled);
    // Called before each paint of the control.
    virtual void PrepareForPaint() {}
    virtual void DblClick();
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    virtual void DoEnter();
    virtual void DoExit();
    // The control's own size changed: reposition what it hosts (an embedded editor...).
    virtual void GeometryChanged() {}
    virtual void EnabledChanged() {}
    void ParentChanged() override;
    void LeavingParent() override;
    void StackIndexChanged(int index) override;
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return true; }
    void BeforeDestruction() override;

    // A state that animation triggers watch changed ("IsMouseOver", "IsPressed", "IsFocused").
    void TriggerStateChanged(const char *state);

private:
    // OnPainting, Paint and OnPaint, with the canvas attached to painter.
    void PaintWithEvents(QPainter &painter);
    void UpdateTransform();
    void UpdateMouseAcceptance();
    // Puts the hint into the item's tool tip, here and in the children that follow this one.
    void UpdateToolTip();
    void PositionChanged();
    void AskParentToRealign();
    void LeaveRoot();
    // Gives the item the position a move out of view left for later (this control and its
    // ancestors), before anything maps through it.
    void CatchUpItemPlace() const;
    // This control or its nearest ancestor that is out of view (nullptr when none is).
    const TControl *OutOfViewBranch() const;
    // Local coordinates to the form's client coordinates, through branches out of view too.
    QTransform AbsoluteTransform() const;

    TControlItem *m_item = nullptr;
    TPosition *m_position;
    TPosition *m_scale;
    TPosition *m_rotationCenter;
    TControlSize *m_size;
    TBounds *m_margins;
    TBounds *m_padding;
    float m_width = 0;
    float m_height = 0;
    TAlignLayout m_align = TAlignLayout::None;
    QSizeF m_lastAlignSize;
    TAnchors m_anchors = TAnchorKind::akLeft | TAnchorKind::akTop;
    // Where the anchors measure from: the control's bounds and its parent's area size at that
    // time (invalid: the current bounds, taken at the next pass). Anchoring itself keeps them.
    QRectF m_anchorBounds;
    QSizeF m_anchorParentSize;
    bool m_anchoring = false;
    bool m_visible = true;
    bool m_outOfView = false;
    mutable bool m_itemPlaceBehind = false; // moved out of view: the item has an old position
    bool m_itemVisibilityBehind = false;     // shown or hidden out of view: the item has not
    bool m_enabled = true;
    float m_opacity = 1;
    float m_rotationAngle = 0;
    bool m_hitTest = true;
    bool m_clipChildren = false;
    int m_cursor = crDefault;
    bool m_tabStop = true;
    int m_tabOrder = -1;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    bool m_locked = false;
    bool m_canFocus = false;
    bool m_pressed = false;
    bool m_mouseOver = false;

    std::unique_ptr<TTouchManager> m_touch;
    std::unique_ptr<TCanvas> m_paintCanvas;
    bool m_painting = false;

    TNotifyEvent m_onClick, m_onDblClick, m_onMouseEnter, m_onMouseLeave, m_onEnter, m_onExit, m_onResize, m_onResized,
        m_onTap;
    TGestureEvent m_onGesture;
    TMouseWheelEvent m_onMouseWheel;
    TCanFocusEvent m_onCanFocus;
    TPaintEvent m_onPainting, m_onPaint;
    TMouseEvent m_onMouseDown, m_onMouseUp;
    TMouseMoveEvent m_onMouseMove;
    TKeyEvent m_onKeyDown, m_onKeyUp;
};

// A control a style could dress. The layer draws its own look, so applying a style changes
// nothing on screen; what the framework does around it is kept: the style counts as applied
// before the control's first paint (or when ApplyStyleLookup asks for it), which fires
// OnApplyStyleLookup, and again after NeedStyleLookup or a new StyleLookup.
class TStyledControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString StyleLookup READ GetStyleLookup WRITE SetStyleLookup)
    Q_PROPERTY(TNotifyEvent OnApplyStyleLookup READ GetOnApplyStyleLookup WRITE SetOnApplyStyleLookup)

public:
    explicit TStyledControl(TComponent *owner = nullptr) : TControl(owner) {}

    QString GetStyleLookup() const { return m_styleLookup; }
    void SetStyleLookup(const QString &value);
    // Applies the style when it is not applied yet: OnApplyStyleLookup fires.
    Q_INVOKABLE void ApplyStyleLookup();
    // The style is applied again before the next paint (or the next ApplyStyleLookup).
    Q_INVOKABLE void NeedStyleLookup();
    TNotifyEvent GetOnApplyStyleLookup() const { return m_onApplyStyleLookup; }
    void SetOnApplyStyleLookup(TNotifyEvent e) { m_onApplyStyleLookup = e; }

protected:
    void PrepareForPaint() override;

private:
    QString m_styleLookup;
    bool m_styleApplied = false;
    bool m_applyingStyle = false;
    TNotifyEvent m_onApplyStyleLookup;
};

// A styled control whose look could come from the platform; here always the layer's own.
class TPresentedControl : public TStyledControl {
    Q_OBJECT

public:
    explicit TPresentedControl(TComponent *owner = nullptr) : TStyledControl(owner) {}
};

// A control that shows a text with its text settings (labels, buttons). Font, FontColor,
// TextAlign, VertTextAlign, WordWrap and Trimming are the text settings' own.
class TTextControl : public TStyledControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(TFont *Font READ GetFont)
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(Fmx::TTextAlign TextAlign READ GetTextAlign WRITE SetTextAlign)
    Q_PROPERTY(Fmx::TTextAlign VertTextAlign READ GetVertTextAlign WRITE SetVertTextAlign)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(Fmx::TTextTrimming Trimming READ GetTrimming WRITE SetTrimming)
    Q_PROPERTY(int StyledSettings READ GetStyledSettings WRITE SetStyledSettings)

public:
    explicit TTextControl(TComponent *owner = nullptr);
    ~TTextControl() override;

    QString GetText() const { return m_text; }
    virtual void SetText(const QString &text);
    TTextSettings *TextSettings() const { return m_textSettings; }

    TFont *GetFont() const { return m_textSettings->Font(); }
    TAlphaColor GetFontColor() const { return m_textSettings->GetFontColor(); }
    void SetFontColor(TAlphaColor c) { m_textSettings->SetFontColor(c); }
    TTextAlign GetTextAlign() const { return m_textSettings->GetHorzAlign(); }
    void SetTextAlign(TTextAlign a) { m_textSettings->SetHorzAlign(a); }
    TTextAlign GetVertTextAlign() const { return m_textSettings->GetVertAlign(); }
    void SetVertTextAlign(TTextAlign a) { m_textSettings->SetVertAlign(a); }
    bool GetWordWrap() const { return m_textSettings->GetWordWrap(); }
    void SetWordWrap(bool w) { m_textSettings->SetWordWrap(w); }
    TTextTrimming GetTrimming() const { return m_textSettings->GetTrimming(); }
    void SetTrimming(TTextTrimming t) { m_textSettings->SetTrimming(t); }
    // Which text settings a style would set (a set of TStyledSetting); kept, no style here.
    int GetStyledSettings() const { return m_styledSettings; }
    void SetStyledSettings(int value) { m_styledSettings = value; }

protected:
    // Draws the text in the bounds with the text settings.
    void Paint(QPainter &painter) override;
    // The text or its settings changed (repaints; a label that sizes itself measures again).
    virtual void TextChanged();

private:
    QString m_text;
    TTextSettings *m_textSettings;
    int m_styledSettings = 0;
};

// A text control whose look could come from the platform; here always the layer's own.
class TPresentedTextControl : public TTextControl {
    Q_OBJECT

public:
    explicit TPresentedTextControl(TComponent *owner = nullptr) : TTextControl(owner) {}
};

// Lays out the child controls of a parent whose client area is size, inside padding.
// lastSize is the size of the previous pass (for Scale); it is updated.
void AlignChildControls(const TFmxObject &parent, QSizeF size, const TBounds &padding, QSizeF &lastSize);

// Gives the items the scene still holds for their first polish that polish now, and runs none of
// the scene's other queued work. An item that leaves the scene while it waits is looked for in
// the whole waiting list, so controls freed in numbers right after they were made would cost
// time squared; running all the scene's queued work instead would also paint the window for
// every control freed, half-way through whatever frees them.
void PolishQueuedItems(QGraphicsScene *scene);

// ---------------------------------------------------------------------------------------------
// Popups and style books

class TPopupDismissItem;

// Opens a field's menu (its standard edit menu) at a point of the screen as a window of its
// own: above every control and form, kept inside the screen, in the toolkit's interface
// language. Drawn inside the form, as the field's own menu would be, the neighbouring controls
// covered it and the window's edge cut it. The menu frees itself when it closes.
void OpenFieldMenu(QMenu *menu, const QPoint &screenPos);

// A panel that stays hidden until Popup opens it over the form, next to PlacementTarget (its
// parent when none) as Placement says; a click outside it or ClosePopup closes it.
class TPopup : public TControl {
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ GetIsOpen WRITE SetIsOpen)
    Q_PROPERTY(TControl *PlacementTarget READ GetPlacementTarget WRITE SetPlacementTarget)
    Q_PROPERTY(Fmx::TPlacement Placement READ GetPlacement WRITE SetPlacement)
    Q_PROPERTY(float HorizontalOffset READ GetHorizontalOffset WRITE SetHorizontalOffset)
    Q_PROPERTY(float VerticalOffset READ GetVerticalOffset WRITE SetVerticalOffset)
    Q_PROPERTY(TNotifyEvent OnPopup READ GetOnPopup WRITE SetOnPopup)
    Q_PROPERTY(TNotifyEvent OnClosePopup READ GetOnClosePopup WRITE SetOnClosePopup)

public:
    explicit TPopup(TComponent *owner = nullptr);
    ~TPopup() override;

    bool GetIsOpen() const { return m_open; }
    void SetIsOpen(bool open) { open ? Popup() : ClosePopup(); }
    TControl *GetPlacementTarget() const { return m_target; }
    void SetPlacementTarget(TControl *target);
    TPlacement GetPlacement() const { return m_placement; }
    void SetPlacement(TPlacement p) { m_placement = p; }
    float GetHorizontalOffset() const { return m_hOffset; }
    void SetHorizontalOffset(float v) { m_hOffset = v; }
    float GetVerticalOffset() const { return m_vOffset; }
    void SetVerticalOffset(float v) { m_vOffset = v; }
    TNotifyEvent GetOnPopup() const { return m_onPopup; }
    void SetOnPopup(TNotifyEvent e) { m_onPopup = e; }
    TNotifyEvent GetOnClosePopup() const { return m_onClosePopup; }
    void SetOnClosePopup(TNotifyEvent e) { m_onClosePopup = e; }

    // Opens the popup (nothing happens off a form).
    Q_INVOKABLE void Popup();
    Q_INVOKABLE void ClosePopup();

protected:
    void Paint(QPainter &painter) override;
    void ParentChanged() override;
    void Notification(TComponent *component, TOperation operation) override;
    void BeforeDestruction() override;

private:
    QPointF PlacementPoint() const;

    bool m_open = false;
    TControl *m_target = nullptr;
    TPlacement m_placement = TPlacement::Bottom;
    float m_hOffset = 0;
    float m_vOffset = 0;
    TPopupDismissItem *m_dismiss = nullptr;
    TNotifyEvent m_onPopup, m_onClosePopup;
};

// A set of styles loaded from a style file. The layer draws its own look, so the styles are
// kept (for scripts that read or swap them) but change nothing on screen.
class TStyleBook : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(bool UseStyleManager READ GetUseStyleManager WRITE SetUseStyleManager)
    Q_PROPERTY(QString Resource READ GetResource)

public:
    explicit TStyleBook(TComponent *owner = nullptr) : TFmxObject(owner) {}

    QString GetFileName() const { return m_fileName; }
    // Loads the file when it exists (a missing file leaves the book empty).
    void SetFileName(const QString &fileName);
    bool GetUseStyleManager() const { return m_useStyleManager; }
    void SetUseStyleManager(bool use) { m_useStyleManager = use; }
    QString GetResource() const { return m_resource; }

    // Raises EFOpenError when the file cannot be read.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    Q_INVOKABLE void Clear() { m_resource.clear(); }

private:
    QString m_fileName;
    QString m_resource;
    bool m_useStyleManager = false;
};
