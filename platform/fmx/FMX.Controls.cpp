/*
 * Ties a tree of controls with float geometry to a parallel tree of Qt graphics items. Setters
 * store a value in the control and push it to the item; while a control is out of view its place
 * and visibility are only marked as behind and are paid back later. Size changes run down through
 * Realign and up through AskParentToRealign, while mouse events go from the item into the
 * control's virtual entry points and on to the stored handlers. Painting takes the same road
 * through PaintWithEvents. Handlers may free the control, so state is set before they run and code
 * after them first checks that it still exists.
 */
#include "FMX.Controls.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.Platform.h"
#include "System.EventRaising.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <vector>

// ---------------------------------------------------------------------------------------------
// TControlItem: the graphics item of one control. It paints through the control and turns
// Qt's mouse events into the control's.

class TControlItem : public QGraphicsItem {
public:
    // Only stores the pointer: TControl's constructor makes the item while the control itself is
    // still being built. The control owns the item and deletes it in its destructor.
    explicit TControlItem(TControl *control) : m_control(control) {}

    // Reads the control's current size, so the scene must be warned before that size changes;
    // SetBounds calls GeometryWillChange first for this reason.
    QRectF boundingRect() const override { return m_control->LocalRect(); }
    void GeometryWillChange() { prepareGeometryChange(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        GuardedCall([&] { m_control->PaintWithEvents(*painter); });
    }

protected:
    // The pressed state and its trigger come before the focus change and MouseDown, so handlers
    // already see IsPressed as true. Accepting the event makes this item the mouse grabber, which
    // brings the release here even when the mouse has moved off the control.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        QPointer<TControl> c(m_control);
        event->accept();
        c->m_pressed = true;
        c->TriggerStateChanged("IsPressed");
        GuardedCall([&] {
            if (c->CanTakeFocus())
                c->SetFocus();
            // Taking the focus can run handlers of this control and of the one losing it, so the
            // control is checked again before the press is raised.
            if (Alive(c))
                c->MouseDown(MouseButtonFromQt(event->button()), Shift(event), float(event->pos().x()),
                             float(event->pos().y()));
        });
        if (Alive(c))
            c->Repaint();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QPointer<TControl> c(m_control);
        // Both flags and the position are copied, and the flags cleared, before the handlers run:
        // a handler finds IsPressed already false, and nothing has to be read from this item after
        // a handler has freed it.
        const bool wasPressed = c->m_pressed;
        const bool secondOfDouble = m_doublePress;
        c->m_pressed = false;
        m_doublePress = false;
        c->Repaint();
        if (wasPressed)
            c->TriggerStateChanged("IsPressed");
        const QPointF p = event->pos();
        GuardedCall([&] {
            if (!Alive(c))
                return;
            c->MouseUp(MouseButtonFromQt(event->button()), Shift(event), float(p.x()), float(p.y()));
            // A press that was cancelled leaves wasPressed false, so MouseUp is raised without a
            // click. So does a release outside: on a control 100 wide, a release at x = 150 gives
            // MouseUp only. A full double click raises down, up, click, tap, then down with
            // ssDouble, up, click, tap and at last DblClick.
            if (Alive(c) && wasPressed && event->button() == Qt::LeftButton && c->LocalRect().contains(p)) {
                c->Click();
                if (Alive(c))
                    c->Tap(TPointF(p));
            }
            if (Alive(c) && secondOfDouble && event->button() == Qt::LeftButton)
                c->DblClick();
        });
    }

    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Qt sends press, release, double click, release: the double click is the second
        // press, so its release is a click like any other, and the pair also raises
        // OnDblClick once that click is through.
        QPointer<TControl> c(m_control);
        event->accept();
        c->m_pressed = true;
        m_doublePress = true;
        c->TriggerStateChanged("IsPressed");
        TShiftState shift = Shift(event);
        // Only the second press carries ssDouble. Focus is not asked for here, since the first
        // press of the pair already did that.
        shift.Include(TShiftStateItem::ssDouble);
        GuardedCall([&] {
            if (Alive(c))
                c->MouseDown(MouseButtonFromQt(event->button()), shift, float(event->pos().x()), float(event->pos().y()));
        });
        if (Alive(c))
            c->Repaint();
    }

    // Comes while a button is held, possibly with a position outside the control; moves without a
    // button arrive through hoverMoveEvent. Both end in the same MouseMove.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        GuardedCall([&] { m_control->MouseMove(Shift(event), float(event->pos().x()), float(event->pos().y())); });
    }

    void wheelEvent(QGraphicsSceneWheelEvent *event) override
    {
        bool handled = false;
        GuardedCall([&] {
            m_control->MouseWheel(ShiftStateFromQt(event->modifiers()), event->delta(),
                                  event->orientation() == Qt::Horizontal, handled);
        });
        // An ignored wheel event is offered by the scene to the items below, so this is what lets
        // an outer scrolling control take it. Only the event and a local are touched here, because
        // the handler may have freed the control.
        event->setAccepted(handled);
    }

    void hoverEnterEvent(QGraphicsSceneHoverEvent *) override
    {
        // The state is set and its trigger started before the handler, which is the last call, so
        // nothing is touched if it frees the control. hoverLeaveEvent keeps the same order.
        m_control->m_mouseOver = true;
        m_control->Repaint();
        m_control->TriggerStateChanged("IsMouseOver");
        GuardedCall([&] { m_control->DoMouseEnter(); });
    }

    void hoverLeaveEvent(QGraphicsSceneHoverEvent *) override
    {
        TControl *c = m_control;
        c->m_mouseOver = false;
        c->Repaint();
        c->TriggerStateChanged("IsMouseOver");
        GuardedCall([&] { c->DoMouseLeave(); });
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override
    {
        GuardedCall([&] {
            m_control->MouseMove(ShiftStateFromQt(event->modifiers()), float(event->pos().x()),
                                 float(event->pos().y()));
        });
    }

private:
    // Handlers may free the control (and with it this item): ask before touching it again.
    static bool Alive(const QPointer<TControl> &c) { return c && !c->IsDestroying(); }
    // On a release Qt has already taken the released button out of buttons(), so button() is added
    // back. Releasing left while right is still held reports both, and a plain left release still
    // reports left.
    static TShiftState Shift(const QGraphicsSceneMouseEvent *e)
    {
        return ShiftStateFromQt(e->modifiers(), e->buttons() | e->button());
    }

    TControl *m_control;

public:
    // Public because SetOutOfView clears it together with the control's pressed state.
    bool m_doublePress = false; // the press under way is the second of a double click
};

// ---------------------------------------------------------------------------------------------
// TControlSize

float TControlSize::GetWidth() const
{
    // Reads through LaidOutWidth, so a layout still held back is caught up first. Writing goes
    // through the control's SetWidth and so gets the clamping and realigning of SetBounds.
    return m_control->LaidOutWidth();
}

void TControlSize::SetWidth(float value)
{
    m_control->SetWidth(value);
}

float TControlSize::GetHeight() const
{
    return m_control->LaidOutHeight();
}

void TControlSize::SetHeight(float value)
{
    m_control->SetHeight(value);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent *owner)
    : TFmxObject(owner),
      m_item(new TControlItem(this)),
      m_position(NewHeld<TPosition>(QPointF(), [this] { PositionChanged(); })),
      m_scale(NewHeld<TPosition>(QPointF(1, 1), [this] { UpdateTransform(); })),
      m_rotationCenter(NewHeld<TPosition>(QPointF(0.5, 0.5), [this] { UpdateTransform(); })),
      m_size(NewHeld<TControlSize>(this)),
      m_margins(NewHeld<TBounds>([this] { AskParentToRealign(); })),
      m_padding(NewHeld<TBounds>([this] { Realign(); }))
{
    // Brings the new item in line with the default HitTest: a QGraphicsItem takes no hover events
    // until told to.
    UpdateMouseAcceptance();
}

TControl::~TControl()
{
    // Children's items hang under ours: free the children before the item goes.
    DeleteChildren();
    // The parent hooks work on m_item, so the control is detached while the item still exists. The
    // property objects are plain pointers owned here and go last.
    SetParent(nullptr);
    delete m_item;
    delete m_position;
    delete m_scale;
    delete m_rotationCenter;
    delete m_size;
    delete m_margins;
    delete m_padding;
}

void PolishQueuedItems(QGraphicsScene *scene)
{
    // The scene's own slot that its queued call runs; called here, it leaves that call nothing
    // to do.
    static const int polishSlot = QGraphicsScene::staticMetaObject.indexOfMethod("_q_polishItems()");
    // indexOfMethod gives -1 when this Qt has no such slot. Then nothing is run here and the
    // scene's queued call does the work in its own time.
    if (polishSlot >= 0)
        QGraphicsScene::staticMetaObject.method(polishSlot).invoke(scene, Qt::DirectConnection);
}

// Polishing comes first, while the item is still on its scene, and the root is told next, before
// the base class carries on with the destruction.
void TControl::BeforeDestruction()
{
    if (QGraphicsScene *scene = m_item->scene())
        PolishQueuedItems(scene);
    LeaveRoot();
    TFmxObject::BeforeDestruction();
}

// Catches up a delayed move first, so the caller gets an item at the control's real position.
// ChildHostItem gives the item as it stands.
QGraphicsItem *TControl::Item() const
{
    CatchUpItemPlace();
    return m_item;
}

QGraphicsItem *TControl::ChildHostItem() const
{
    return m_item;
}

TControl *TControl::ParentControl() const
{
    return qobject_cast<TControl *>(Parent());
}

// The stored place and size only: scale and rotation are left out, and no pending layout is run.
QRectF TControl::BoundsRect() const
{
    return QRectF(m_position->Point(), QSizeF(m_width, m_height));
}

TRectF TControl::GetAbsoluteRect() const
{
    CatchUpLayout("AbsoluteRect");
    // mapRect gives the upright box around the turned control: 100 by 20 turned by 90 degrees
    // becomes 20 by 100.
    return TRectF(AbsoluteTransform().mapRect(LocalRect()));
}

bool TControl::PointInObject(float x, float y) const
{
    CatchUpLayout("PointInObject");
    // The point is brought into local coordinates instead of testing the absolute box, so the
    // empty corners around a turned control do not count.
    return LocalRect().contains(AbsoluteToLocal(QPointF(x, y)));
}

float TControl::AbsoluteOpacity() const
{
    // Two nested controls at 0.5 each give 0.25. The climb ends at the first parent that is not a
    // control.
    float opacity = 1;
    for (const TControl *c = this; c; c = c->ParentControl())
        opacity *= c->m_opacity;
    return opacity;
}

int TControl::GetTabOrder() const
{
    // Without a given order the answer is the number of controls before this one. With children
    // control, animation, control, the last one gets 1. Off a parent it is 0.
    if (m_tabOrder >= 0)
        return m_tabOrder;
    int place = 0;
    if (const TFmxObject *parent = Parent())
        for (const TFmxObject *child : parent->ChildList()) {
            if (child == this)
                return place;
            if (qobject_cast<const TControl *>(child))
                ++place;
        }
    return place;
}

void TControl::SetHint(const QString &hint)
{
    m_hint = hint;
    UpdateToolTip();
}

bool TControl::GetShowHint() const
{
    // Climbs while each control follows its parent. The first one with a setting of its own
    // decides, or the topmost control when all of them follow.
    if (m_parentShowHint)
        if (const TControl *parent = ParentControl())
            return parent->GetShowHint();
    return m_showHint;
}

void TControl::SetShowHint(bool show)
{
    m_showHint = show;
    m_parentShowHint = false;
    UpdateToolTip();
}

void TControl::SetParentShowHint(bool value)
{
    m_parentShowHint = value;
    UpdateToolTip();
}

// Goes down only into children that follow their parent. A child with its own ShowHint is not
// affected, and neither is anything below it, so its branch is skipped.
void TControl::UpdateToolTip()
{
    m_item->setToolTip(GetShowHint() ? m_hint : QString());
    for (TFmxObject *child : ChildList())
        if (auto *control = qobject_cast<TControl *>(child); control && control->m_parentShowHint)
            control->UpdateToolTip();
}

int TControl::ControlsCount() const
{
    int count = 0;
    for (const TFmxObject *child : ChildList())
        if (qobject_cast<const TControl *>(child))
            ++count;
    return count;
}

TControl *TControl::GetControl(int index) const
{
    TControl *control = ControlAt(index);
    if (!control)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return control;
}

TControl *TControl::ControlAt(int index) const
{
    // The index is counted down only at controls, because the test for a control comes first. With
    // children control, animation, control, index 1 drops to 0 at the first, passes over the
    // animation and matches the last.
    if (index < 0)
        return nullptr;
    for (TFmxObject *child : ChildList())
        if (auto *control = qobject_cast<TControl *>(child); control && index-- == 0)
            return control;
    return nullptr;
}

QPointF TControl::LocalToAbsolute(QPointF p) const
{
    return AbsoluteTransform().map(p);
}

QPointF TControl::AbsoluteToLocal(QPointF p) const
{
    // A scale of 0 cannot be inverted. Qt then gives the identity matrix, and the point comes back
    // unchanged.
    return AbsoluteTransform().inverted().map(p);
}

// Finds the nearest such control only. Others further up are met when AbsoluteTransform calls
// itself on the parent.
const TControl *TControl::OutOfViewBranch() const
{
    for (const TControl *c = this; c; c = c->ParentControl())
        if (c->m_outOfView)
            return c;
    return nullptr;
}

QTransform TControl::AbsoluteTransform() const
{
    // The items are used for the mapping, so the moves they missed must reach them first.
    CatchUpItemPlace();
    const TControl *branch = OutOfViewBranch();
    if (!branch)
        return m_item->sceneTransform();
    // The branch's item has no parent item: its scene transform takes it into its parent
    // control's coordinates, from where the parent goes on.
    QTransform t = m_item->itemTransform(branch->m_item) * branch->m_item->sceneTransform();
    // In Qt the left factor of a product acts first, so each step up is multiplied on at the
    // right. For a branch at (0, 500) in a parent at (10, 20), the branch's local point (1, 1)
    // becomes (1, 501) and then (11, 521).
    if (const TControl *parent = branch->ParentControl()) {
        // The parent may host its children in an item of its own (a scaled layout).
        QGraphicsItem *host = parent->ChildHostItem();
        if (host && host != parent->m_item)
            t *= host->itemTransform(parent->m_item);
        t *= parent->AbsoluteTransform();
    }
    return t;
}

// The ancestors are included because a mapping runs through their items too. The method is const
// since it changes no visible value, only the item and its mutable flag.
void TControl::CatchUpItemPlace() const
{
    for (const TControl *c = this; c; c = c->ParentControl())
        if (c->m_itemPlaceBehind) {
            c->m_itemPlaceBehind = false;
            c->m_item->setPos(c->m_position->Point());
        }
}

void TControl::SetBounds(float x, float y, float width, float height)
{
    // A negative size becomes 0. The comparisons below use the clamped values, so setting -5 on a
    // width that is already 0 counts as no change.
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    const bool sized = width != m_width || height != m_height;
    const bool moved = QPointF(x, y) != m_position->Point();
    if (!sized && !moved)
        return;
    // An invalid size makes the next pass take the current bounds as the new reference. While
    // m_anchoring is set the reference is kept, so repeated stretching does not measure from its
    // own results.
    if (!m_anchoring)
        m_anchorParentSize = QSizeF(); // the anchors measure from here now
    // Must come before m_width and m_height change, because boundingRect reads them and the scene
    // still needs the old area.
    if (sized)
        m_item->GeometryWillChange();
    m_width = width;
    m_height = height;
    m_position->SetPointQuietly(QPointF(x, y));
    if (m_outOfView)
        m_itemPlaceBehind = true;
    else
        m_item->setPos(x, y);
    // The transform depends on the size, since the rotation centre is a fraction of it, but not on
    // the position, so a plain move skips all this. Hosted content is placed before the resize
    // handlers run, and the children are laid out after them.
    if (sized) {
        UpdateTransform();
        GeometryChanged();
        Resize();
        Realign();
    }
    AskParentToRealign();
}

// Runs when the Position object itself is changed, and does what SetBounds does for a plain move.
void TControl::PositionChanged()
{
    if (!m_anchoring)
        m_anchorParentSize = QSizeF();
    if (m_outOfView)
        m_itemPlaceBehind = true;
    else
        m_item->setPos(m_position->Point());
    AskParentToRealign();
}

void TControl::AskParentToRealign()
{
    // A child without alignment does not affect its siblings, so the parent is left alone unless
    // it places every child itself.
    if (Parent() && (m_align != TAlignLayout::None || Parent()->PlacesEveryChild()))
        Parent()->RealignForChild();
}

void TControl::SetAlign(TAlignLayout align)
{
    if (align == m_align)
        return;
    m_align = align;
    // Asked directly and not through AskParentToRealign, which would skip a change to None,
    // although the siblings must then fill the space the control gives up.
    if (Parent())
        Parent()->RealignForChild();
}

void TControl::SetAnchors(TAnchors anchors)
{
    m_anchors = anchors;
    m_anchorParentSize = QSizeF(); // distances from where the control is now
}

void TControl::DoRealign()
{
    AlignChildControls(*this, QSizeF(m_width, m_height), *m_padding, m_lastAlignSize);
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // A hidden control takes no part in alignment, so the parent lays out its children again
    // below. Out of view, only the flag is set and SetOutOfView passes the visibility on later.
    m_visible = visible;
    if (m_outOfView)
        m_itemVisibilityBehind = true;
    else
        m_item->setVisible(visible);
    if (!visible)
        LeaveRoot();
    AskParentToRealign();
}

void TControl::SetOutOfView(bool outOfView)
{
    if (outOfView == m_outOfView)
        return;
    m_outOfView = outOfView;
    if (outOfView) {
        // The root is told while the item is still in place. Clearing the parent item leaves the
        // item on the scene as a top-level one, so it has to be removed as a second step.
        LeaveRoot();
        m_item->setParentItem(nullptr);
        if (m_item->scene())
            m_item->scene()->removeItem(m_item);
        // The mouse can no longer be over it, nor finish a press on it.
        m_pressed = false;
        m_item->m_doublePress = false;
        // The item leaves without a hover event, so the leave is raised here; otherwise
        // IsMouseOver would stay true.
        if (m_mouseOver) {
            m_mouseOver = false;
            TriggerStateChanged("IsMouseOver");
            GuardedCall([&] { DoMouseLeave(); }); // may free the control: nothing after it
        }
        return;
    }
    // Place and visibility are brought up to date before the item joins its host, so it does not
    // show at an old position. The stacking order needs no catching up, because it is passed on
    // even while out of view.
    CatchUpItemPlace();
    if (m_itemVisibilityBehind) {
        m_itemVisibilityBehind = false;
        m_item->setVisible(m_visible);
    }
    if (QGraphicsItem *host = Parent() ? Parent()->ChildHostItem() : nullptr)
        m_item->setParentItem(host);
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Qt disables the child items along with this one, while the children's own m_enabled stays as
    // it was. IsEnabledInTree therefore climbs the tree to find the effective state.
    m_item->setEnabled(enabled);
    if (!enabled)
        LeaveRoot();
    EnabledChanged();
    Repaint();
}

// Stops at the first parent that is not a control, so the visibility of the form itself is not
// part of the answer.
bool TControl::IsVisibleInTree() const
{
    for (const TControl *c = this; c; c = c->ParentControl())
        if (!c->m_visible)
            return false;
    return true;
}

bool TControl::IsEnabledInTree() const
{
    for (const TControl *c = this; c; c = c->ParentControl())
        if (!c->m_enabled)
            return false;
    return true;
}

void TControl::SetOpacity(float opacity)
{
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    m_item->setOpacity(opacity);
}

void TControl::SetRotationAngle(float angle)
{
    if (angle == m_rotationAngle)
        return;
    m_rotationAngle = angle;
    UpdateTransform();
}

// Scale grows from the top-left corner; rotation turns around the centre of the scaled box.
void TControl::UpdateTransform()
{
    // The calls act on a point in reverse order: scale first, then the turn around (cx, cy). A
    // control of 100 by 50 with scale (2, 1) and centre (0.5, 0.5) has cx = 100 and cy = 25, the
    // middle of its scaled box of 200 by 50.
    const QPointF s = m_scale->Point();
    const QPointF c = m_rotationCenter->Point();
    const qreal cx = m_width * s.x() * c.x();
    const qreal cy = m_height * s.y() * c.y();
    QTransform t;
    t.translate(cx, cy);
    t.rotate(m_rotationAngle);
    t.translate(-cx, -cy);
    t.scale(s.x(), s.y());
    m_item->setTransform(t);
}

void TControl::SetHitTest(bool hitTest)
{
    m_hitTest = hitTest;
    UpdateMouseAcceptance();
}

void TControl::UpdateMouseAcceptance()
{
    // With HitTest off both presses and hovering are refused, so they go to whatever lies below
    // the control.
    m_item->setAcceptedMouseButtons(m_hitTest ? Qt::AllButtons : Qt::NoButton);
    m_item->setAcceptHoverEvents(m_hitTest);
}

void TControl::SetClipChildren(bool clip)
{
    m_clipChildren = clip;
    m_item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, clip);
}

void TControl::SetCursor(int cursor)
{
    m_cursor = cursor;
    // Unset is not the same as an arrow: the item then has no cursor of its own, and that of an
    // item beneath it can show.
    if (cursor == crDefault)
        m_item->unsetCursor();
    else
        m_item->setCursor(QCursor(CursorShapeFromCursor(TCursor(cursor))));
}

void TControl::SetCanFocus(bool canFocus)
{
    m_canFocus = canFocus;
    if (!canFocus)
        ResetFocus();
}

bool TControl::IsFocused() const
{
    IRoot *root = Root();
    return root && root->GetFocused() == this;
}

// Neither TabStop nor the OnCanFocus handler is asked here; QueryCanFocus puts that question
// separately.
bool TControl::CanTakeFocus() const
{
    // A control inside a closed popup is hidden by its item only.
    return m_canFocus && Root() && IsVisibleInTree() && IsEnabledInTree() && m_item->isVisible() && !OutOfViewBranch();
}

void TControl::SetFocus()
{
    if (CanTakeFocus())
        Root()->SetFocused(this);
}

bool TControl::QueryCanFocus()
{
    bool canFocus = true;
    m_onCanFocus(this, canFocus);
    return canFocus;
}

void TControl::ResetFocus()
{
    // Only the focused control may clear the focus, so this cannot take it from another one.
    if (IsFocused())
        Root()->SetFocused(nullptr);
}

// Shared by hiding, disabling, going out of view, leaving the parent and destruction. Off a form
// there is no root and nothing happens.
void TControl::LeaveRoot()
{
    if (IRoot *root = Root())
        root->ControlLeaving(this);
}

void TControl::ParentChanged()
{
    // The old distances were measured against the former parent's area and mean nothing in the new
    // one.
    m_anchorParentSize = QSizeF();
    // A new parent may show hints or not (the children's own follow when the hint settings
    // change; a move alone does not walk the subtree).
    if (m_parentShowHint && !m_hint.isEmpty())
        m_item->setToolTip(GetShowHint() ? m_hint : QString());
    // The item follows the new host when in view, takes only its stacking order when out of view,
    // and leaves the scene when there is no host. The child index serves as Z value, so later
    // children lie over earlier ones.
    QGraphicsItem *host = Parent() ? Parent()->ChildHostItem() : nullptr;
    if (host && !m_outOfView) {
        m_item->setParentItem(host);
        m_item->setZValue(Index());
    } else if (host) {
        m_item->setZValue(Index()); // joins the parent's item when it comes into view
    } else {
        m_item->setParentItem(nullptr);
        if (m_item->scene())
            m_item->scene()->removeItem(m_item);
    }
}

void TControl::LeavingParent()
{
    LeaveRoot();
}

void TControl::StackIndexChanged(int index)
{
    m_item->setZValue(index);
}

void TControl::Repaint()
{
    m_item->update();
}

void TControl::Paint(QPainter &) {}

void TControl::Resize()
{
    QPointer<TControl> self(this); // the handler may free the control
    m_onResize(this);
    // A QPointer is cleared only once the QObject part is destroyed, so IsDestroying is needed to
    // catch a destruction that has begun but not finished.
    if (self && !IsDestroying())
        m_onResized(this);
}

void TControl::Click()
{
    m_onClick(this);
}

void TControl::DblClick()
{
    m_onDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    m_onMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, float x, float y)
{
    m_onMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    m_onMouseUp(this, button, shift, x, y);
}

// The handler is not told whether the wheel is horizontal; a class that needs to know overrides
// this method.
void TControl::MouseWheel(TShiftState shift, int delta, bool, bool &handled)
{
    m_onMouseWheel(this, shift, delta, handled);
}

void TControl::DoMouseEnter()
{
    m_onMouseEnter(this);
}

void TControl::DoMouseLeave()
{
    m_onMouseLeave(this);
}

void TControl::DoEnter()
{
    // Repaint and trigger come before the handler, which may free the control. DoExit keeps the
    // same order.
    Repaint();
    TriggerStateChanged("IsFocused");
    m_onEnter(this);
}

void TControl::DoExit()
{
    Repaint();
    TriggerStateChanged("IsFocused");
    m_onExit(this);
}

void TControl::TriggerStateChanged(const char *state)
{
    GuardedCall([&] { TAnimation::StartTriggerAnimations(this, QString::fromLatin1(state)); });
}

void TControl::Tap(TPointF)
{
    m_onTap(this);
}

void TControl::Gesture(const TGestureEventInfo &info, bool &handled)
{
    m_onGesture(this, info, handled);
    // Stops once a handler has taken the gesture or has begun to destroy this control, since the
    // parent could then no longer be looked up.
    if (handled || IsDestroying())
        return;
    // Each parent runs this same method, so the form is reached only from the topmost control.
    if (TControl *parent = ParentControl())
        parent->Gesture(info, handled);
    else if (IRoot *root = Root())
        if (auto *form = qobject_cast<TCommonCustomForm *>(root->GetObject()))
            form->Gesture(info, handled);
}

TTouchManager *TControl::Touch()
{
    if (!m_touch)
        m_touch = MakeHeld<TTouchManager>();
    return m_touch.get();
}

TCanvas *TControl::Canvas()
{
    if (m_painting)
        return m_paintCanvas.get();
    IRoot *root = Root();
    auto *form = root ? qobject_cast<TCommonCustomForm *>(root->GetObject()) : nullptr;
    return form ? form->Canvas() : nullptr;
}

void TControl::PaintWithEvents(QPainter &painter)
{
    // Can run the style handler, so destruction is checked for before anything is drawn.
    PrepareForPaint();
    if (IsDestroying())
        return;
    // Without paint handlers no canvas is made, which keeps the usual paint cheap.
    if (!m_onPainting && !m_onPaint) {
        Paint(painter);
        return;
    }
    // Made once and kept for later paints. It has no device of its own and draws only through the
    // painter attached for the moment.
    if (!m_paintCanvas)
        m_paintCanvas = MakeHeld<TCanvas>(std::function<QPaintDevice *()>{}, std::function<void()>{});
    m_paintCanvas->AttachPainter(&painter);
    m_painting = true;
    // Detaches on every way out, even when a handler throws, so the canvas does not keep a painter
    // that is gone.
    struct Done {
        TControl *c;
        ~Done()
        {
            c->m_painting = false;
            c->m_paintCanvas->DetachPainter();
        }
    } done{this};
    const TRectF bounds(LocalRect());
    // Pen, clip or transform changes made by a handler are undone before Paint runs, and again
    // after OnPaint.
    painter.save();
    m_onPainting(this, m_paintCanvas.get(), bounds);
    painter.restore();
    Paint(painter);
    painter.save();
    m_onPaint(this, m_paintCanvas.get(), bounds);
    painter.restore();
}

namespace {

// Renders an item and the items in it as though nothing else were on its scene: every other
// branch is made fully transparent, the item's ancestors paint nothing of their own and clip
// nothing, the item ignores their opacity and the scene's background is left out. All of it is
// put back once the picture is taken. An item on no scene is put on one of its own meanwhile.
class TBranchRender {
public:
    explicit TBranchRender(QGraphicsItem *item) : m_item(item)
    {
        QGraphicsItem *top = item->topLevelItem();
        m_scene = item->scene();
        // The whole tree up to its top item moves onto the temporary scene, not just the wanted
        // item. Without an index the scene is spared building a search structure for a single
        // picture.
        if (!m_scene) {
            m_own = std::make_unique<QGraphicsScene>();
            m_own->setItemIndexMethod(QGraphicsScene::NoIndex);
            m_own->addItem(top);
            m_scene = m_own.get();
        }
        // kept is the child the climb came from, so each ancestor hides all its children except
        // the one leading down to the item.
        QGraphicsItem *kept = item;
        for (QGraphicsItem *p = item->parentItem(); p; kept = p, p = p->parentItem()) {
            HideAllBut(p->childItems(), kept);
            m_flags.emplace_back(p, p->flags());
            p->setFlag(QGraphicsItem::ItemHasNoContents, true);
            p->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
        }
        QList<QGraphicsItem *> tops;
        // Only top-level items are collected, because opacity passes down to their children.
        for (QGraphicsItem *other : m_scene->items())
            if (!other->parentItem())
                tops << other;
        HideAllBut(tops, top);
        m_flags.emplace_back(item, item->flags());
        // Must follow the saving of the flags just above. The ancestors keep their opacity, and
        // the item simply does not inherit it.
        item->setFlag(QGraphicsItem::ItemIgnoresParentOpacity, true);
        m_background = m_scene->backgroundBrush();
        m_scene->setBackgroundBrush(Qt::NoBrush);
    }

    ~TBranchRender()
    {
        m_scene->setBackgroundBrush(m_background);
        // Undone in reverse, so the value saved first is the one that remains.
        for (auto it = m_flags.rbegin(); it != m_flags.rend(); ++it)
            it->first->setFlags(it->second);
        for (auto it = m_hidden.rbegin(); it != m_hidden.rend(); ++it)
            it->first->setOpacity(it->second);
        // A scene deletes the items still on it, so the borrowed tree has to leave before m_own is
        // destroyed.
        if (m_own)
            m_own->removeItem(m_item->topLevelItem());
    }

    void Render(QPainter &painter, const QRectF &local) const
    {
        // Source and target have the same size, so the scene is drawn without scaling, moved to
        // start at (0, 0).
        const QRectF area = m_item->mapRectToScene(local);
        m_scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    }

private:
    void HideAllBut(const QList<QGraphicsItem *> &items, const QGraphicsItem *kept)
    {
        // Opacity is used because hiding an item in Qt also takes away its focus and mouse grab.
        // Items already at 0 need neither changing nor restoring.
        for (QGraphicsItem *other : items)
            if (other != kept && other->opacity() > 0) {
                m_hidden.emplace_back(other, other->opacity());
                other->setOpacity(0);
            }
    }

    QGraphicsItem *m_item;
    QGraphicsScene *m_scene = nullptr;
    // Set only when the item was on no scene; otherwise m_scene is borrowed.
    std::unique_ptr<QGraphicsScene> m_own;
    std::vector<std::pair<QGraphicsItem *, qreal>> m_hidden;
    std::vector<std::pair<QGraphicsItem *, QGraphicsItem::GraphicsItemFlags>> m_flags;
    QBrush m_background;
};

} // namespace

// The control and its children only, as the control draws them: a sibling lying over or under
// it, its parent's own drawing and the form's background stay out of the picture.
TBitmap *TControl::MakeScreenshot()
{
    // The waiting passes raise events, and so may the painting: a handler freeing this control
    // (or its parents) frees it once the picture is taken.
    const QPointer<TControl> alive(this);
    const TRaisingEvent taking(this);
    // Held layouts may run handlers that free the control, so its existence is checked before any
    // member is read.
    RunHeldLayouts();
    if (!alive)
        RaiseGoneDuringRead("MakeScreenshot");
    CatchUpLayout("MakeScreenshot");
    // Rounded up so a partial pixel is kept, and at least 1 because an empty image cannot be
    // painted on: 100.2 gives 101, and 0 gives 1.
    auto *bitmap = new TBitmap(std::max(1, int(std::ceil(m_width))), std::max(1, int(std::ceil(m_height))));
    QPainter painter(&bitmap->ImageForWriting());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // A branch out of view comes back for the picture.
    auto *away = const_cast<TControl *>(OutOfViewBranch());
    // Only the nearest branch is brought back. If one further up is still out of view, the item
    // has no scene and TBranchRender supplies one.
    if (away)
        away->SetOutOfView(false);
    CatchUpItemPlace();
    {
        // The inner block ends before the branch goes out of view again, so everything
        // TBranchRender changed is restored while the items are still where it found them.
        const TBranchRender branch(m_item);
        branch.Render(painter, LocalRect());
    }
    // The painter must let go of the bitmap's image before the bitmap is handed over.
    painter.end();
    if (away)
        away->SetOutOfView(true);
    return bitmap;
}

void TControl::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    m_onKeyDown(this, key, keyChar, shift);
}

void TControl::KeyUp(Word &key, QChar &keyChar, TShiftState shift)
{
    m_onKeyUp(this, key, keyChar, shift);
}

bool TControl::ForwardKey(QKeyEvent *)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// TTextControl

TTextControl::TTextControl(TComponent *owner)
    : TStyledControl(owner), m_textSettings(NewHeld<TTextSettings>([this] { TextChanged(); }))
{
}

// Called both for a new text and by the text settings when one of them changes, so an override
// that measures the text covers both.
void TTextControl::TextChanged()
{
    Repaint();
}

TTextControl::~TTextControl()
{
    delete m_textSettings;
}

void TTextControl::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    TextChanged();
}

void TTextControl::Paint(QPainter &painter)
{
    m_textSettings->DrawText(painter, LocalRect(), m_text);
}

// ---------------------------------------------------------------------------------------------
// TStyledControl

void TStyledControl::SetStyleLookup(const QString &value)
{
    if (value == m_styleLookup)
        return;
    m_styleLookup = value;
    NeedStyleLookup();
}

void TStyledControl::ApplyStyleLookup()
{
    // m_applyingStyle stops a handler that calls NeedStyleLookup and then ApplyStyleLookup from
    // entering itself. In that case m_styleApplied stays false and the next paint applies the
    // style again.
    if (m_styleApplied || m_applyingStyle)
        return;
    m_styleApplied = true;
    m_applyingStyle = true;
    // Clears the flag even when the handler throws, which would otherwise block every later
    // application.
    struct TDone {
        QPointer<TStyledControl> Self; // the handler may free the control
        ~TDone()
        {
            if (Self)
                Self->m_applyingStyle = false;
        }
    } done{this};
    m_onApplyStyleLookup(this);
}

void TStyledControl::NeedStyleLookup()
{
    // The repaint is what gets the style applied again, since PrepareForPaint runs at the start of
    // each paint.
    m_styleApplied = false;
    Repaint();
}

void TStyledControl::PrepareForPaint()
{
    ApplyStyleLookup();
}
