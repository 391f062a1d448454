#pragma once
// The basics of the component layer: its enumerations, the small persistent value objects
// (TPosition, TBounds), TFmxObject (the parent/children tree and update brackets) and TTimer.
//
// Visual parents are kept apart from owners: the owner frees a component, the parent shows
// it. A TFmxObject also frees its children when it is freed (a child freed that way leaves
// its owner's list as any freed component does).

#include "System.Classes.h"
#include "System.Method.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

class TControl;
class QGraphicsItem;

namespace Fmx {
Q_NAMESPACE

// Numbered as scripts number them; the values in the gaps align nothing.
enum class TAlignLayout {
    None = 0, Top = 1, Left = 5, Right = 9, Bottom = 13,
    MostTop = 17, MostBottom = 18, MostLeft = 19, MostRight = 20,
    Client = 21, Contents = 22, Center = 23, VertCenter = 24, HorzCenter = 25,
    Horizontal = 26, Vertical = 27, Scale = 28, Fit = 29, FitLeft = 30, FitRight = 31
};
Q_ENUM_NS(TAlignLayout)

enum class TBrushKind { None, Solid, Gradient, Bitmap, Resource };
Q_ENUM_NS(TBrushKind)

enum class TTextAlign { Center, Leading, Trailing };
Q_ENUM_NS(TTextAlign)

enum class TTextTrimming { None, Character, Word };
Q_ENUM_NS(TTextTrimming)

// Sets are bit masks whose bit n is the element of ordinal n.
enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum class TSide { Top = 1, Left = 2, Bottom = 4, Right = 8 };
Q_DECLARE_FLAGS(TSides, TSide)
Q_FLAG_NS(TSides)

// The parent edges a control with no alignment keeps its distance to when the parent resizes;
// bit n is the kind of ordinal n (akLeft 0 ... akBottom 3).
enum class TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

enum class TCorner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8 };
Q_DECLARE_FLAGS(TCorners, TCorner)
Q_FLAG_NS(TCorners)

// How a canvas lays a text out: ftRightToLeft runs it from the right, so a leading alignment
// puts it at the right edge (bit n is the flag of ordinal n).
enum class TFillTextFlag { ftRightToLeft = 1 };
Q_DECLARE_FLAGS(TFillTextFlags, TFillTextFlag)
Q_FLAG_NS(TFillTextFlags)

// The shape of a rectangle's chosen corners: a quarter ellipse bulging out (Round), a straight
// cut (Bevel), a quarter ellipse cut into the corner (InnerRound), a square notch (InnerLine).
enum class TCornerType { Round, Bevel, InnerRound, InnerLine };
Q_ENUM_NS(TCornerType)

enum class TFormPosition {
    Designed, Default, DefaultPosOnly, DefaultSizeOnly, ScreenCenter, DesktopCenter,
    MainFormCenter, OwnerFormCenter
};
Q_ENUM_NS(TFormPosition)

enum class TFmxFormBorderStyle { None, Single, Sizeable, ToolWindow, SizeToolWin };
Q_ENUM_NS(TFmxFormBorderStyle)

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)

enum class TVirtualKeyboardType {
    Default, NumbersAndPunctuation, NumberPad, PhonePad, Alphabet, URL, NamePhonePad, EmailAddress,
    DecimalNumberPad
};
Q_ENUM_NS(TVirtualKeyboardType)

// The return key an on-screen keyboard shows.
enum class TReturnKeyType { Default, Done, Go, Next, Search, Send };
Q_ENUM_NS(TReturnKeyType)

// How a list box's items are selected: one at a time; each click adding or taking away an
// item; a click choosing one, with Ctrl adding or taking away, with Shift a range.
enum class TMultiSelectStyle { None, Default, Extended };
Q_ENUM_NS(TMultiSelectStyle)

// The letter case an edit keeps its text in.
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)

enum class TInterpolationType {
    Linear, Quadratic, Cubic, Quartic, Quintic, Sinusoidal, Exponential, Circular, Elastic, Back, Bounce
};
Q_ENUM_NS(TInterpolationType)

enum class TAnimationType { In, Out, InOut };
Q_ENUM_NS(TAnimationType)

// How an image fills its control.
enum class TImageWrapMode { Original, Fit, Stretch, Tile, Center, Place };
Q_ENUM_NS(TImageWrapMode)

// How a bitmap fill covers a shape.
enum class TWrapMode { Tile, TileOriginal, TileStretch };
Q_ENUM_NS(TWrapMode)

enum class TGradientStyle { Linear, Radial };
Q_ENUM_NS(TGradientStyle)

enum class TOrientation { Horizontal, Vertical };
Q_ENUM_NS(TOrientation)

enum class TFlowJustify { Left, Right, Center, Justify };
Q_ENUM_NS(TFlowJustify)

enum class TFlowDirection { LeftToRight, RightToLeft };
Q_ENUM_NS(TFlowDirection)

// How a path's figure fills its control.
enum class TPathWrapMode { Original, Fit, Stretch, Tile };
Q_ENUM_NS(TPathWrapMode)

// How an outline ends and how its segments meet.
enum class TStrokeCap { Flat, Round };
Q_ENUM_NS(TStrokeCap)
enum class TStrokeJoin { Miter, Round, Bevel };
Q_ENUM_NS(TStrokeJoin)
// The pattern of an outline's line (Custom without a pattern of its own draws solid).
enum class TStrokeDash { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
Q_ENUM_NS(TStrokeDash)

// Where a popup opens relative to its placement target.
enum class TPlacement { Bottom, Top, Left, Right, Center, BottomCenter, TopCenter, LeftCenter, RightCenter, Absolute, Mouse, MouseCenter };
Q_ENUM_NS(TPlacement)

// The gestures a touch manager lets through; bit n is the gesture of ordinal n.
enum class TInteractiveGesture { Zoom = 1, Pan = 2, Rotate = 4, TwoFingerTap = 8, PressAndTap = 16, LongTap = 32, DoubleTap = 64 };
Q_DECLARE_FLAGS(TInteractiveGestures, TInteractiveGesture)
Q_FLAG_NS(TInteractiveGestures)

enum class TNumValueType { Integer, Float };
Q_ENUM_NS(TNumValueType)

enum class TMediaState { Unavailable, Playing, Stopped };
Q_ENUM_NS(TMediaState)

enum class TSensorState { Added, Removed, Initializing, Ready, NoData, AccessDenied, Error };
Q_ENUM_NS(TSensorState)

enum class TScrollBarVisibility { Visible, Hidden, AutoHide };
Q_ENUM_NS(TScrollBarVisibility)

} // namespace Fmx

using Fmx::TAlignLayout;
using Fmx::TAnchorKind;
using Fmx::TAnchors;
using Fmx::TAnimationType;
using Fmx::TBrushKind;
using Fmx::TCorner;
using Fmx::TCorners;
using Fmx::TCornerType;
using Fmx::TFillTextFlag;
using Fmx::TFillTextFlags;
using Fmx::TFmxFormBorderStyle;
using Fmx::TFontStyle;
using Fmx::TFontStyles;
using Fmx::TFormPosition;
using Fmx::TInterpolationType;
using Fmx::TSide;
using Fmx::TSides;
using Fmx::TTextAlign;
using Fmx::TTextTrimming;
using Fmx::TVirtualKeyboardType;
using Fmx::TReturnKeyType;
using Fmx::TWindowState;
using Fmx::TImageWrapMode;
using Fmx::TWrapMode;
using Fmx::TGradientStyle;
using Fmx::TOrientation;
using Fmx::TFlowJustify;
using Fmx::TFlowDirection;
using Fmx::TPathWrapMode;
using Fmx::TStrokeCap;
using Fmx::TStrokeJoin;
using Fmx::TStrokeDash;
using Fmx::TPlacement;
using Fmx::TInteractiveGesture;
using Fmx::TInteractiveGestures;
using Fmx::TNumValueType;
using Fmx::TMediaState;
using Fmx::TSensorState;
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TSides)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TAnchors)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TCorners)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TFillTextFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fmx::TInteractiveGestures)

#include "System.Rtti.h"
#include "System.Types.h"

// Exceptions raised inside handlers that the event loop calls end here, never in Qt.
// The application installs its handler; without one the message goes to the Qt log.
using TExceptionHandler = std::function<void(const std::exception_ptr &)>;
void SetEventExceptionHandler(TExceptionHandler handler);
void HandleEventException(const std::exception_ptr &error);
// Writes the exception's class and message to the Qt log.
void LogException(const std::exception_ptr &error);

// Runs f and hands any exception it raises to the event exception handler.
template <typename F>
void GuardedCall(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        HandleEventException(std::current_exception());
    }
}

// The errors of the handlers a change made by code sets off at once (a script's call sets a text
// and the editor tells of the change before the call returns): while a TErrorsForCaller scope of
// the control is open, Guarded keeps the first such error, skips the handlers after it, and the
// scope raises it in the caller (RaiseKept), so a handler's error ends the script's call as the
// handler's own call would; a change by the user (no scope open) goes to GuardedCall.
class TErrorsForCaller {
public:
    explicit TErrorsForCaller(TErrorsForCaller *&slot) : m_slot(slot), m_outer(slot) { slot = this; }
    ~TErrorsForCaller() { m_slot = m_outer; }
    TErrorsForCaller(const TErrorsForCaller &) = delete;
    TErrorsForCaller &operator=(const TErrorsForCaller &) = delete;

    // Closes the scope and raises the error it kept, if any.
    void RaiseKept()
    {
        m_slot = m_outer;
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }
    template <typename F>
    static void Guarded(TErrorsForCaller *scope, F &&f) noexcept
    {
        if (!scope) {
            GuardedCall(std::forward<F>(f));
            return;
        }
        if (scope->m_error)
            return;
        try {
            f();
        } catch (...) {
            scope->m_error = std::current_exception();
        }
    }

private:
    TErrorsForCaller *&m_slot;
    TErrorsForCaller *m_outer;
    std::exception_ptr m_error;
};

// A point that tells its holder when it changes (Position, Scale).
class TPosition : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float X READ GetX WRITE SetX)
    Q_PROPERTY(float Y READ GetY WRITE SetY)
    Q_PROPERTY(TPointF Point READ GetPointF WRITE SetPointF)

public:
    explicit TPosition(QPointF initial = {}, std::function<void()> onChange = {})
        : m_point(initial), m_onChange(std::move(onChange)) {}
    void Assign(const TPersistent *source) override;

    float GetX() const { return float(m_point.x()); }
    float GetY() const { return float(m_point.y()); }
    void SetX(float x) { SetPoint({x, m_point.y()}); }
    void SetY(float y) { SetPoint({m_point.x(), y}); }
    QPointF Point() const { return m_point; }
    void SetPoint(QPointF p);
    // The point as a record (Position.Point := PointF(X, Y)).
    TPointF GetPointF() const { return TPointF(GetX(), GetY()); }
    void SetPointF(const TPointF &p) { SetPoint(QPointF(p.X, p.Y)); }
    // Stores without telling the holder (the holder is the one changing it).
    void SetPointQuietly(QPointF p) { m_point = p; }

private:
    QPointF m_point;
    std::function<void()> m_onChange;
};

// Four edges: Margins (space around a control) and Padding (space inside).
class TBounds : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)
    Q_PROPERTY(float Right READ GetRight WRITE SetRight)
    Q_PROPERTY(float Bottom READ GetBottom WRITE SetBottom)
    Q_PROPERTY(TRectF Rect READ GetRect WRITE SetRect)

public:
    explicit TBounds(std::function<void()> onChange = {}) : m_onChange(std::move(onChange)) {}
    void Assign(const TPersistent *source) override;

    float GetLeft() const { return m_left; }
    float GetTop() const { return m_top; }
    float GetRight() const { return m_right; }
    float GetBottom() const { return m_bottom; }
    void SetLeft(float v) { Set(m_left, v); }
    void SetTop(float v) { Set(m_top, v); }
    void SetRight(float v) { Set(m_right, v); }
    void SetBottom(float v) { Set(m_bottom, v); }
    Q_INVOKABLE void SetBounds(float left, float top, float right, float bottom);
    bool IsEmpty() const { return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0; }
    // The four edges as one rectangle's sides (Left, Top, Right, Bottom).
    TRectF GetRect() const { return TRectF(m_left, m_top, m_right, m_bottom); }
    void SetRect(const TRectF &r) { SetBounds(r.Left, r.Top, r.Right, r.Bottom); }
    Q_INVOKABLE bool Empty() const { return IsEmpty(); }
    Q_INVOKABLE bool MarginEmpty() const { return IsEmpty(); }
    // R less the edges (what padding leaves inside it) and R grown by them (what margins take).
    Q_INVOKABLE TRectF PaddingRect(const TRectF &R) const
    {
        return TRectF(R.Left + m_left, R.Top + m_top, R.Right - m_right, R.Bottom - m_bottom);
    }
    Q_INVOKABLE TRectF MarginRect(const TRectF &R) const
    {
        return TRectF(R.Left - m_left, R.Top - m_top, R.Right + m_right, R.Bottom + m_bottom);
    }

private:
    void Set(float &field, float v);

    float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    std::function<void()> m_onChange;
};

class TFmxObject;

// The top of a control tree (a form): keeps the focused control.
class IRoot {
public:
    virtual ~IRoot() = default;
    virtual TControl *GetFocused() const = 0;
    virtual void SetFocused(TControl *control) = 0;
    // A control leaves the tree (hidden, disabled, unparented or freed): forget it.
    virtual void ControlLeaving(TControl *control) = 0;
    virtual TFmxObject *GetObject() = 0;
};

class TFmxChildrenList;

class TFmxObject : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TFmxObject *Parent READ Parent WRITE SetParent)
    Q_PROPERTY(int ChildrenCount READ ChildrenCount)
    Q_PROPERTY(TFmxChildrenList *Children READ ChildrenList)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(QString TagString READ GetTagString WRITE SetTagString)
    Q_PROPERTY(double TagFloat READ GetTagFloat WRITE SetTagFloat)
    Q_PROPERTY(TObject *TagObject READ GetTagObject WRITE SetTagObject)
    Q_PROPERTY(QString StyleName READ GetStyleName WRITE SetStyleName)

public:
    explicit TFmxObject(TComponent *owner = nullptr);
    ~TFmxObject() override;

    TFmxObject *Parent() const { return m_parent; }
    void SetParent(TFmxObject *parent);
    int ChildrenCount() const { return int(m_children.size()); }
    TFmxObject *Children(int index) const; // raises EListError out of range
    const std::vector<TFmxObject *> &ChildList() const { return m_children; }
    int Index() const;           // place among the parent's children, -1 without parent
    void SetIndex(int index);

    // The children as the framework's Children property gives them (made on first use).
    TFmxChildrenList *ChildrenList() const;

    // Free storage for scripts: nothing in the layer reads the tags. TagObject is a plain
    // reference (not owned); an object freed since reads as nil, also when another took its place.
    QString GetTagString() const { return m_tagString; }
    void SetTagString(const QString &value) { m_tagString = value; }
    double GetTagFloat() const { return m_tagFloat; }
    void SetTagFloat(double value) { m_tagFloat = value; }
    TObject *GetTagObject() const { return m_tagObject.Get(); }
    void SetTagObject(TObject *value) { m_tagObject = value; }
    // The name a style gives the object; kept, the layer draws its own look.
    QString GetStyleName() const { return m_styleName; }
    void SetStyleName(const QString &value) { m_styleName = value; }

    Q_INVOKABLE void AddObject(TFmxObject *child) { InsertObject(ChildrenCount(), child); }
    // Containers may place a child elsewhere (a scroll box puts controls into its content).
    Q_INVOKABLE virtual void InsertObject(int index, TFmxObject *child);
    Q_INVOKABLE void RemoveObject(TFmxObject *child);
    // Frees every child, the last one first. Not for scripts: controls keep inner parts (a scroll
    // box's content, a number box's buttons) as children.
    void DeleteChildren();
    // True when child hangs anywhere below this object.
    Q_INVOKABLE bool IsChild(TFmxObject *child) const;

    // Z-order among the siblings: the last child is drawn on top.
    Q_INVOKABLE void BringToFront();
    Q_INVOKABLE void SendToBack();

    // Update brackets nest and reach the children; changes that need a realignment wait
    // until the outermost EndUpdate, which realigns once.
    Q_INVOKABLE void BeginUpdate();
    Q_INVOKABLE void EndUpdate();
    Q_INVOKABLE bool IsUpdating() const { return m_updating > 0; }
    int UpdateCount() const { return m_updating; }

    // Lays the children out again now (or at EndUpdate when updating).
    void Realign();
    // Lays the children out again for a change of a child: one came, went or moved in the
    // order, or changed its alignment, size or visibility. Under a form that lays out lazily,
    // a pass that places the children only (PlacesChildrenOnly) waits until a size or position
    // is read (CatchUpLayout), the form paints or takes a picture, or the event loop turns
    // (RunHeldLayouts), so a script adding thousands of aligned controls to a shown form lays
    // them out once, not once for each.
    void RealignForChild();
    // Set on a form: its children's changes are laid out lazily (the forms scripts make).
    void SetLaysOutLazily(bool lazy) { m_laysOutLazily = lazy; }
    // Runs now every layout a lazy form holds back, the parents' first.
    static void RunHeldLayouts();
    // How many children the alignment passes of this process went through (the work a test of
    // scale counts).
    static std::uint64_t ChildrenAligned() { return s_childrenAligned; }
    // Runs now the layouts an update holds back on the way down from the top of the tree to
    // this object, so that its place and size read as the alignment gives them (the children of
    // a form not yet shown, whose update the first show ends). For what scripts read (member
    // names the read); the update keeps building the tree linear.
    // The passes raise events (OnResize). While they run, this object counts as raising, and so
    // does what would take it along when freed (its parents and owners), so a handler's free of
    // any of them waits until the read has returned. Should the object go all the same (a free
    // that does not wait), the read raises rather than go on with it.
    void CatchUpLayout(const char *member) const;
    // The error of a read whose object a handler freed while the read ran.
    [[noreturn]] static void RaiseGoneDuringRead(const char *member);

    // The form at the top of the tree, nullptr when the object is not on one.
    IRoot *Root() const;
    virtual IRoot *AsRoot() { return nullptr; }

    // True when the parent's alignment pass places this object.
    virtual bool TakesPartInAlign() const { return false; }
    // True for containers that place every visible child, aligned or not (flow, grid).
    virtual bool PlacesEveryChild() const { return false; }

    // The graphics item children's items hang under (none for non-visual objects).
    virtual QGraphicsItem *ChildHostItem() const { return nullptr; }

    // Off for a parent whose children never overlap (the rows of a list): their stacking order
    // is left as they came, so a child coming, going or moving touches none of the others.
    void SetStacksChildren(bool stacks) { m_stacksChildren = stacks; }

protected:
    void BeforeDestruction() override;

    // Hooks for the visual classes.
    virtual void ParentChanged() {}
    // Called on a child just before it leaves its parent, while both links still stand.
    virtual void LeavingParent() {}
    // Called on each child when the stacking order of the siblings changes.
    virtual void StackIndexChanged(int /*index*/) {}
    virtual void ChildrenChanged() {}
    virtual void ChildOrderChanged() {}
    virtual void DoRealign() {}
    // True when laying the children out changes only their places and sizes, nothing this
    // object reports of itself (its size, its content's size): such a pass may wait until a
    // child's geometry is read. A class whose pass sizes itself or its content says false.
    virtual bool PlacesChildrenOnly() const { return false; }

private:
    void AddToUpdate(int delta);
    void Detach();
    // The passes CatchUpLayout runs, the top's first.
    void CatchUpParents() const;
    // One alignment pass of the children (Realign's, or one that waited).
    void RunPass();

    TFmxObject *m_parent = nullptr;
    std::vector<TFmxObject *> m_children;
    mutable std::unique_ptr<TFmxChildrenList> m_childrenList;
    QString m_tagString;
    double m_tagFloat = 0;
    TObjectRef<TObject> m_tagObject;
    QString m_styleName;
    int m_updating = 0;
    bool m_needsRealign = false;
    bool m_aligning = false;
    bool m_childLeftDuringPass = false; // a handler took a child away while the pass ran
    static inline std::uint64_t s_childrenAligned = 0;
    bool m_laysOutLazily = false;
    bool m_layoutHeld = false; // in the list RunHeldLayouts runs
    bool m_stacksChildren = true;
};

// A read-only view of an object's children, as the framework's Children property gives it:
// Count and Items in child order (EListError out of range). It follows the object's current
// children.
class TFmxChildrenList : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem,")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TFmxChildrenList(const TFmxObject *owner = nullptr) : m_owner(owner) {}
    int Count() const { return m_owner ? m_owner->ChildrenCount() : 0; }
    Q_INVOKABLE TFmxObject *GetItem(int index) const
    {
        CheckListIndex(index, Count());
        return m_owner->ChildList()[std::size_t(index)];
    }

private:
    const TFmxObject *m_owner;
};

// Calls OnTimer every Interval milliseconds while Enabled.
class TTimer : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ GetInterval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(TNotifyEvent OnTimer READ GetOnTimer WRITE SetOnTimer)

public:
    explicit TTimer(TComponent *owner = nullptr);

    int GetInterval() const { return m_interval; }
    void SetInterval(int ms);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TNotifyEvent GetOnTimer() const { return m_onTimer; }
    void SetOnTimer(TNotifyEvent e);

protected:
    virtual void DoOnTimer();

private:
    void UpdateTimer();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = true;
    TNotifyEvent m_onTimer;
};

// ---------------------------------------------------------------------------------------------
// Gestures

// Gesture identities: the interactive gestures, numbered as the framework numbers them.
constexpr int igiZoom = 257;
constexpr int igiPan = 258;
constexpr int igiRotate = 259;
constexpr int igiTwoFingerTap = 260;
constexpr int igiPressAndTap = 261;
constexpr int igiLongTap = 262;
constexpr int igiDoubleTap = 263;

// One step of a gesture. Flags: 1 begin, 2 inertia, 4 end.
struct TGestureEventInfo {
    Q_GADGET
    Q_PROPERTY(int GestureID MEMBER GestureID)
    Q_PROPERTY(TPointF Location MEMBER Location)
    Q_PROPERTY(int Flags MEMBER Flags)
    Q_PROPERTY(double Angle MEMBER Angle)
    Q_PROPERTY(TPointF InertiaVector MEMBER InertiaVector)
    Q_PROPERTY(int Distance MEMBER Distance)
    Q_PROPERTY(TPointF TapLocation MEMBER TapLocation)

public:
    int GestureID = 0;
    TPointF Location;
    int Flags = 0;
    double Angle = 0;
    TPointF InertiaVector;
    int Distance = 0;
    TPointF TapLocation;

    bool operator==(const TGestureEventInfo &) const = default;
};
Q_DECLARE_METATYPE(TGestureEventInfo)

VD_EVENT_TYPE(TGestureEvent, TObject *, const TGestureEventInfo &, bool &);
Q_DECLARE_METATYPE(TGestureEvent)

// The wheel turned over a control: WheelDelta in eighths of a degree (120 a notch, positive
// away from the user); a handler that sets Handled stops the control's own scrolling.
VD_EVENT_TYPE(TMouseWheelEvent, TObject *, TShiftState, int, bool &);
Q_DECLARE_METATYPE(TMouseWheelEvent)
// A control is about to take the focus; a handler that clears ACanFocus keeps it away.
VD_EVENT_TYPE(TCanFocusEvent, TObject *, bool &);
Q_DECLARE_METATYPE(TCanFocusEvent)

// Which gestures a control answers (scripts add them by ordinal).
class TTouchManager : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Fmx::TInteractiveGestures InteractiveGestures READ GetInteractiveGestures WRITE SetInteractiveGestures)

public:
    TInteractiveGestures GetInteractiveGestures() const { return m_gestures; }
    void SetInteractiveGestures(TInteractiveGestures g) { m_gestures = g; }
    // Adds the gesture of that ordinal; ordinals outside the enumeration add nothing.
    Q_INVOKABLE void AddGesture(int ordinal);
    void Assign(const TPersistent *source) override;

private:
    TInteractiveGestures m_gestures;
};

// Registers the layer's records and its own event types with the meta-type system.
void RegisterFmxTypes();
