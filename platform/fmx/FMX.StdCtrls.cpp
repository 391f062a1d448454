/*
 * Implements the standard controls as state plus painting: setters store a value, ask for a
 * repaint and fire an event, and Paint later draws from the stored state with the DefaultStyle
 * colours. For buttons, check boxes, radio buttons and switches, mouse and keyboard meet in Click,
 * which changes the state before it runs the inherited Click. The track bar sends its input
 * through Move instead, and the expander acts on a mouse release in its header. Event handlers may
 * free the control that fires them, so several methods hold a QPointer to themselves and test it
 * before going on.
 */
#include "FMX.StdCtrls.h"

#include "FMX.Forms.h"
#include "FMX.Styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *owner) : TPresentedTextControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 120, 17);
}

void TLabel::SetAutoSize(bool value)
{
    m_autoSize = value;
    FitToText();
}

void TLabel::TextChanged()
{
    TPresentedTextControl::TextChanged();
    FitToText();
}

void TLabel::Resize()
{
    TPresentedTextControl::Resize();
    FitToText(); // a wrapping label keeps the height its text needs at the new width
}

// Measures the text with the current font and sets the bounds to match, keeping the position.
// SetAutoSize, TextChanged and Resize all end here, so the size follows whichever of them changed.
void TLabel::FitToText()
{
    // m_fitting stops recursion: SetBounds below can lead to Resize, which calls this method
    // again.
    if (!m_autoSize || m_fitting || IsDestroying())
        return;
    m_fitting = true;
    const QFontMetricsF metrics(TextSettings()->Font()->ToQFont());
    // A single space stands in for an empty text, so that an empty label still measures one line
    // high.
    const QString text = GetText().isEmpty() ? QStringLiteral(" ") : GetText();
    const float x = Position()->GetX(), y = Position()->GetY();
    if (GetWordWrap()) {
        // The width is fixed and the height practically unlimited, so the result tells how tall
        // the wrapped text gets. The lower limit of 1 keeps the layout rectangle valid for a label
        // without width.
        const QRectF r = metrics.boundingRect(QRectF(0, 0, std::max(1.0f, GetWidth()), 1e6),
                                              Qt::TextWordWrap, text);
        SetBounds(x, y, GetWidth(), float(std::ceil(r.height())));
    } else {
        const QRectF r = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text);
        // Sizes round up, since a fraction cut off would clip the text: a measured 41.2 by 14.5
        // becomes 42 by 15.
        SetBounds(x, y, float(std::ceil(r.width())), float(std::ceil(r.height())));
    }
    m_fitting = false;
}

// ---------------------------------------------------------------------------------------------
// TCustomButton

namespace {

struct ButtonLook {
    TAlphaColor face, border;
};

// Face and border by state: normal, hovered, pressed; a focused button adds the focus ring.
constexpr ButtonLook lookNormal{DefaultStyle::Face, DefaultStyle::Line};
constexpr ButtonLook lookHover{DefaultStyle::AccentSoft, DefaultStyle::LineStrong};
constexpr ButtonLook lookPressed{DefaultStyle::PressedFace, DefaultStyle::LineStrong};

} // namespace

TCustomButton::TCustomButton(TComponent *owner) : TPresentedTextControl(owner)
{
    SetCanFocus(true);
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    SetBounds(0, 0, 80, 22);
}

// Lets the button out by writing m_pressedIn directly, because SetIsPressed ignores calls once
// m_staysPressed is false.
void TCustomButton::SetStaysPressed(bool value)
{
    m_staysPressed = value;
    if (!value && m_pressedIn) {
        m_pressedIn = false;
        Repaint();
    }
}

// Changes the latched state and, when pressing in a button with a group name, releases the others
// of that group. Letting a button out never presses another, so a group can have none pressed.
void TCustomButton::SetIsPressed(bool value)
{
    if (!m_staysPressed || value == m_pressedIn)
        return;
    m_pressedIn = value;
    Repaint();
    TriggerStateChanged("IsPressed");
    if (!value || m_groupName.isEmpty())
        return;
    // Let the other pressed buttons of the group out (on the form, else among the siblings).
    TFmxObject *top = Parent();
    // The form is preferred over the parent, so buttons of one group may sit in different
    // containers. With neither a root nor a parent the search has nothing to visit.
    if (IRoot *root = Root())
        top = root->GetObject();
    std::vector<TFmxObject *> pending;
    if (top)
        pending.push_back(top);
    // Walks the tree with an explicit stack. Matching buttons get m_pressedIn cleared directly
    // rather than through SetIsPressed, so no nested group search starts.
    while (!pending.empty()) {
        TFmxObject *object = pending.back();
        pending.pop_back();
        if (auto *button = qobject_cast<TCustomButton *>(object);
            button && button != this && button->m_pressedIn && button->m_groupName == m_groupName) {
            button->m_pressedIn = false;
            button->Repaint();
            button->TriggerStateChanged("IsPressed");
        }
        for (TFmxObject *child : object->ChildList())
            pending.push_back(child);
    }
}

// Order matters: the latch flips first, so the click handler already sees the new IsPressed, and
// the modal result goes to the form last, after the handler has finished.
void TCustomButton::Click()
{
    if (m_staysPressed)
        SetIsPressed(!m_pressedIn);
    // Copied before the handler runs, so a ModalResult the handler sets on this button takes
    // effect from the next click, not this one.
    const TModalResult result = m_modalResult;
    QPointer<TCustomButton> self(this); // the handler may free the button
    TTextControl::Click();
    if (result == mrNone || !self || IsDestroying())
        return;
    if (IRoot *root = Root())
        if (auto *form = qobject_cast<TCommonCustomForm *>(root->GetObject()))
            form->SetModalResult(result);
}

void TCustomButton::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    // The inherited handler goes first and gets the key by reference. If it sets key to 0, the
    // test below fails and the button isn't clicked.
    TTextControl::KeyDown(key, keyChar, shift);
    if (key == vkReturn || key == vkSpace) {
        // The key is marked as used before Click, because the click may free the button or close
        // its form.
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void TCustomButton::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered, which matters because a button held by the mouse is usually under
    // it too.
    const ButtonLook &look = GetIsPressed() ? lookPressed : IsMouseOver() ? lookHover : lookNormal;
    // The half-unit inset centres the 1-wide border on whole pixels and keeps it inside the
    // bounds.
    const QRectF r = LocalRect().adjusted(0.5, 0.5, -0.5, -0.5);
    // Limits the corner radius to half the height, so a very low button gets round ends rather
    // than overlapping corners.
    const qreal radius = std::min<qreal>(DefaultStyle::Radius, r.height() / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    painter.fillPath(path, AlphaColorToQColor(look.face));
    painter.setPen(QPen(AlphaColorToQColor(IsFocused() ? DefaultStyle::Accent : look.border), 1));
    painter.drawPath(path);
    if (IsFocused())
        DrawFocusRing(painter, r, radius);
    // Opacity drops after face and border are drawn, so on a disabled button only the text fades.
    if (!IsEnabledInTree())
        painter.setOpacity(painter.opacity() * 0.5);
    TextSettings()->DrawText(painter, LocalRect().adjusted(DefaultStyle::TextInset / 2, 0, -DefaultStyle::TextInset / 2, 0),
                             GetText());
}

// ---------------------------------------------------------------------------------------------
// Shared look

namespace {

constexpr TAlphaColor accent = DefaultStyle::Accent;
constexpr TAlphaColor frame = DefaultStyle::LineStrong;
constexpr TAlphaColor face = DefaultStyle::Face;
constexpr TAlphaColor panelFace = DefaultStyle::FieldFill;
constexpr TAlphaColor panelEdge = DefaultStyle::Line;
constexpr TAlphaColor track = DefaultStyle::Line;

QColor Q(TAlphaColor c)
{
    return AlphaColorToQColor(c);
}

// A disabled control draws at half strength.
void DimWhenDisabled(QPainter &painter, const TControl &control)
{
    // Multiplies the current opacity instead of replacing it, so an opacity already set on the
    // painter still counts: 0.8 becomes 0.4.
    if (!control.IsEnabledInTree())
        painter.setOpacity(painter.opacity() * 0.5);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TPanel, TToolBar

TPanel::TPanel(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 120, 100);
}

void TPanel::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), DefaultStyle::Radius, DefaultStyle::Radius);
    painter.fillPath(path, Q(panelFace));
    painter.setPen(QPen(Q(panelEdge), 1));
    painter.drawPath(path);
}

TToolBar::TToolBar(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 200, 40);
    SetAlign(TAlignLayout::Top);
}

void TToolBar::Paint(QPainter &painter)
{
    painter.fillRect(LocalRect(), Q(panelFace));
    painter.setPen(QPen(Q(panelEdge), 1));
    // With a height of 40 the line runs at 39.5, the middle of the bar's last pixel row.
    painter.drawLine(QPointF(0, GetHeight() - 0.5), QPointF(GetWidth(), GetHeight() - 0.5));
}

// ---------------------------------------------------------------------------------------------
// TCheckBox, TRadioButton

TCheckBox::TCheckBox(TComponent *owner) : TPresentedTextControl(owner)
{
    SetCanFocus(true);
    SetBounds(0, 0, 120, 19);
}

// Setting the current value again does nothing, so OnChange handlers may set the same state
// without looping. The handler is called last because it may free the control.
void TCheckBox::SetIsChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Repaint();
    m_onChange(this);
}

void TCheckBox::Click()
{
    // OnChange fires inside SetIsChecked and may free this control, so the inherited Click runs
    // only if it still exists.
    QPointer<TCheckBox> self(this);
    SetIsChecked(!m_checked);
    if (self && !IsDestroying())
        TTextControl::Click();
}

void TCheckBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TTextControl::KeyDown(key, keyChar, shift);
    if (key == vkSpace) {
        key = 0;
        keyChar = QChar();
        // Click is virtual, so the same key code serves TRadioButton, where Space selects and
        // never clears.
        Click();
    }
}

// Gives a square of at most 16, centred vertically with 1 unit to its left. At the default height
// of 19 that is x 1, y 1.5, side 16; a lower control shrinks the square to its height.
QRectF TCheckBox::MarkRect() const
{
    const qreal side = std::min<qreal>(16, GetHeight());
    return QRectF(1, (GetHeight() - side) / 2, side, side);
}

void TCheckBox::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DimWhenDisabled(painter, *this);
    const QRectF box = MarkRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, DefaultStyle::SmallRadius, DefaultStyle::SmallRadius);
    painter.fillPath(path, Q(GetIsChecked() ? accent : face));
    painter.setPen(QPen(Q(GetIsChecked() ? accent : (IsFocused() ? accent : frame)), 1));
    painter.drawPath(path);
    if (IsFocused())
        DrawFocusRing(painter, box, DefaultStyle::SmallRadius);
    if (GetIsChecked()) {
        // The tick's points are fractions of the box, so it scales with MarkRect. In a box 15 wide
        // they lie about 3.3, 6.3 and 11.7 from the left.
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        painter.strokePath(tick, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    TextSettings()->DrawText(painter, LocalRect().adjusted(MarkRect().right() + 6, 0, 0, 0), GetText());
}

// The other buttons fire their OnChange before this one does, so during those calls this button
// still reads as unchecked. Clearing from code is allowed and leaves the group with none checked.
void TRadioButton::SetIsChecked(bool checked)
{
    if (checked == GetIsChecked())
        return;
    if (checked) {
        // Clear the others of the group first, so only one is ever checked.
        TFmxObject *scope = Root() ? Root()->GetObject() : Parent();
        std::function<void(TFmxObject *)> clear = [&](TFmxObject *node) {
            // Iterates over a copy of the child list, because clearing a button fires OnChange,
            // and a handler that changes the real list would invalidate the iterators.
            for (TFmxObject *child : std::vector<TFmxObject *>(node->ChildList())) {
                auto *radio = qobject_cast<TRadioButton *>(child);
                // Only checked buttons are cleared, so the rest fire no event. Their own children
                // are searched as well, since groups can span nested containers.
                if (radio && radio != this && radio->GetIsChecked() && SameText(radio->m_groupName, m_groupName))
                    radio->TCheckBox::SetIsChecked(false);
                clear(child);
            }
        };
        if (scope)
            clear(scope);
    }
    TCheckBox::SetIsChecked(checked);
}

void TRadioButton::Click()
{
    QPointer<TRadioButton> self(this);
    // On a button already checked this returns at once without OnChange, yet the inherited Click
    // below still runs.
    SetIsChecked(true);
    if (self && !IsDestroying())
        TTextControl::Click();
}

void TRadioButton::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DimWhenDisabled(painter, *this);
    const QRectF box = MarkRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Q(face));
    painter.setPen(QPen(Q(GetIsChecked() || IsFocused() ? accent : frame), 1));
    painter.drawEllipse(box);
    if (IsFocused())
        DrawFocusRing(painter, box, box.width() / 2);
    if (GetIsChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Q(accent));
        // The dot's radius is 0.28 of the box: 4.2 in a box 15 wide.
        painter.drawEllipse(box.center(), box.width() * 0.28, box.height() * 0.28);
    }
    TextSettings()->DrawText(painter, LocalRect().adjusted(MarkRect().right() + 6, 0, 0, 0), GetText());
}

// ---------------------------------------------------------------------------------------------
// TSwitch

TSwitch::TSwitch(TComponent *owner) : TControl(owner)
{
    SetCanFocus(true);
    SetBounds(0, 0, 78, 27);
}

// Same pattern as the check box: no event for an unchanged value, and the handler last.
void TSwitch::SetIsChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Repaint();
    m_onSwitch(this);
}

void TSwitch::Click()
{
    QPointer<TSwitch> self(this);
    SetIsChecked(!m_checked);
    if (self && !IsDestroying())
        TControl::Click();
}

void TSwitch::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    if (key == vkSpace) {
        key = 0;
        keyChar = QChar();
        Click();
    }
}

void TSwitch::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DimWhenDisabled(painter, *this);
    const QRectF r = LocalRect().adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    QPainterPath body;
    body.addRoundedRect(r, radius, radius);
    painter.fillPath(body, Q(m_checked ? accent : track));
    if (IsFocused())
        DrawFocusRing(painter, r, radius);
    // The knob leaves a gap of 3 on each side. At the default 78 by 27 the body is 76 by 25 from x
    // 1, so the knob is 19 wide and starts at x 4 when off and at 55 when on.
    const qreal d = r.height() - 6;
    const qreal x = m_checked ? r.right() - 3 - d : r.left() + 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, r.top() + 3, d, d));
}

// ---------------------------------------------------------------------------------------------
// TTrackBar

TTrackBar::TTrackBar(TComponent *owner) : TControl(owner)
{
    SetCanFocus(true);
    SetBounds(0, 0, 100, 20);
}

// Pushes Max up when the new Min lies above it, because Snap's std::clamp requires Min <= Max.
// With 0..10 and a value of 3, SetMin(12) gives the range 12..12 and the value 12.
void TTrackBar::SetMin(float v)
{
    m_min = v;
    m_max = std::max(m_max, v);
    SetValue(m_value);
    // Needed even though SetValue may repaint: an unchanged value skips that, while the thumb's
    // place still depends on the new range.
    Repaint();
}

// Mirror of SetMin: a Max below Min pulls Min down with it, and the value is then fitted into the
// range.
void TTrackBar::SetMax(float v)
{
    m_max = v;
    m_min = std::min(m_min, v);
    SetValue(m_value);
    Repaint();
}

void TTrackBar::SetOrientation(TOrientation o)
{
    m_orientation = o;
    Repaint();
}

// Steps are counted from Min, not from 0. With Min 1, Max 10 and Frequency 4, the value 6 gives
// round(1.25) = 1 step, so 5.
float TTrackBar::Snap(float v) const
{
    v = std::clamp(v, m_min, m_max);
    // Rounding can overshoot, hence the second clamp: in 0..10 with Frequency 4, the value 10
    // rounds to 3 steps, 12, and comes back to 10.
    if (m_frequency > 0)
        v = std::clamp(m_min + std::round((v - m_min) / m_frequency) * m_frequency, m_min, m_max);
    return v;
}

void TTrackBar::SetValue(float v)
{
    Move(v, true);
}

// The common path for code, mouse and keys. The comparison comes after snapping, so small drags
// that land on the same step fire nothing. OnTracking comes before OnChange, which is skipped if
// the first handler freed the control.
void TTrackBar::Move(float v, bool fireChange)
{
    v = Snap(v);
    if (v == m_value)
        return;
    m_value = v;
    Repaint();
    QPointer<TTrackBar> self(this);
    m_onTracking(this);
    if (fireChange && self && !IsDestroying())
        m_onChange(this);
}

// Returns a line rather than an area: the rectangle has no thickness across the track. The default
// width of 100 gives a track from x 8 to 92, and both painting and hit calculation use it.
QRectF TTrackBar::TrackRect() const
{
    constexpr qreal thumb = 8; // the thumb's half width keeps it inside the bounds
    return m_orientation == TOrientation::Horizontal ? QRectF(thumb, GetHeight() / 2, GetWidth() - 2 * thumb, 0)
                                                     : QRectF(GetWidth() / 2, thumb, 0, GetHeight() - 2 * thumb);
}

float TTrackBar::ValueAt(float x, float y) const
{
    const QRectF t = TrackRect();
    const qreal f = m_orientation == TOrientation::Horizontal ? (t.width() > 0 ? (x - t.left()) / t.width() : 0)
                                                              : (t.height() > 0 ? (y - t.top()) / t.height() : 0);
    return float(m_min + std::clamp(f, 0.0, 1.0) * (m_max - m_min));
}

// A press anywhere moves the thumb there at once and starts a drag. With Tracking off, Move fires
// only OnTracking and m_movedInDrag remembers that OnChange is still owed.
void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !IsEnabledInTree())
        return;
    m_dragging = true;
    m_movedInDrag = false;
    const float before = m_value;
    Move(ValueAt(x, y), m_tracking);
    m_movedInDrag = m_value != before;
}

void TTrackBar::MouseMove(TShiftState shift, float x, float y)
{
    TControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    const float before = m_value;
    Move(ValueAt(x, y), m_tracking);
    // Once set, the flag stays set for the drag, so going from 2 to 5 and back to 2 still reports
    // OnChange at the end.
    m_movedInDrag = m_movedInDrag || m_value != before;
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    // Worked out before m_dragging is cleared. With Tracking on, OnChange already fired during the
    // moves, so it isn't repeated here.
    const bool report = m_dragging && m_movedInDrag && !m_tracking;
    m_dragging = false;
    TControl::MouseUp(button, shift, x, y);
    if (report && !IsDestroying())
        m_onChange(this);
}

void TTrackBar::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    // Without a Frequency the step is a tenth of the range, 1 for the default 0..10.
    const float step = m_frequency > 0 ? m_frequency : (m_max - m_min) / 10;
    float target = m_value;
    switch (key) {
    case vkLeft: case vkDown: target -= step; break;
    case vkRight: case vkUp: target += step; break;
    case vkHome: target = m_min; break;
    case vkEnd: target = m_max; break;
    // Other keys return before key is cleared, so they stay available to whoever handles them
    // next.
    default: return;
    }
    key = 0;
    // SetValue keeps the target in range, so an arrow key at the end of the track changes nothing
    // and fires nothing. Keys fire OnChange even with Tracking off, as no drag end will follow.
    SetValue(target);
}

void TTrackBar::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DimWhenDisabled(painter, *this);
    const QRectF t = TrackRect();
    // An empty range puts the thumb at the start instead of dividing by zero.
    const qreal f = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    const QPointF at = m_orientation == TOrientation::Horizontal ? QPointF(t.left() + f * t.width(), t.top())
                                                                 : QPointF(t.left(), t.top() + f * t.height());
    painter.setPen(QPen(Q(track), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(t.topLeft(), t.bottomRight());
    painter.setPen(QPen(Q(accent), 4, Qt::SolidLine, Qt::RoundCap));
    // Drawn over the full track, so the part from the start to the thumb shows in the accent
    // colour.
    painter.drawLine(t.topLeft(), at);
    painter.setPen(QPen(Q(accent), IsFocused() ? 2 : 1.5));
    painter.setBrush(Q(face));
    painter.drawEllipse(at, 7, 7);
}

// ---------------------------------------------------------------------------------------------
// TExpander

TExpander::TExpander(TComponent *owner) : TTextControl(owner)
{
    SetBounds(0, 0, 150, 120);
    m_expandedHeight = 120;
    Padding()->SetTop(m_headerHeight);
    SetClipChildren(true);
}

// Folding stores the present height and shrinks to the header; unfolding restores it. m_expanded
// must change before SetHeight, because Resize records heights while it is true and would
// otherwise overwrite the stored height with the header's.
void TExpander::SetIsExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (expanded) {
        SetHeight(m_expandedHeight);
    } else {
        m_expandedHeight = GetHeight();
        SetHeight(m_headerHeight);
    }
    Repaint();
    m_onExpandedChanged(this);
}

void TExpander::SetIsChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Repaint();
    m_onCheckChange(this);
}

void TExpander::SetShowCheck(bool show)
{
    m_showCheck = show;
    Repaint();
}

void TExpander::SetHeaderHeight(float h)
{
    m_headerHeight = std::max(0.0f, h);
    Padding()->SetTop(m_headerHeight);
    // A folded expander is exactly as high as its header, so it follows the change;
    // m_expandedHeight stays as it was.
    if (!m_expanded)
        SetHeight(m_headerHeight);
    Repaint();
}

void TExpander::Resize()
{
    // Keeps the height to return to current when layout or code resizes the open expander.
    if (m_expanded)
        m_expandedHeight = GetHeight();
    TTextControl::Resize();
}

QRectF TExpander::CheckRect() const
{
    return QRectF(24, (m_headerHeight - 14) / 2, 14, 14);
}

void TExpander::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    // The inherited MouseUp can run handlers that free the expander, so the pointer is tested
    // before any member is read.
    QPointer<TExpander> self(this);
    TTextControl::MouseUp(button, shift, x, y);
    if (!self || IsDestroying() || button != TMouseButton::mbLeft || y < 0 || y >= m_headerHeight)
        return;
    // The clickable area is 2 larger than the drawn box on each side, x 22 to 40. A click there
    // changes only the check; elsewhere in the header it folds or unfolds.
    if (m_showCheck && CheckRect().adjusted(-2, -2, 2, 2).contains(x, y))
        SetIsChecked(!m_checked);
    else
        SetIsExpanded(!m_expanded);
}

void TExpander::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DimWhenDisabled(painter, *this);
    const QRectF header(0, 0, GetWidth(), m_headerHeight);
    QPainterPath outline;
    outline.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), DefaultStyle::Radius, DefaultStyle::Radius);
    // The clip gives the header fill the outline's rounded corners. Save and restore limit it to
    // this fill, so the border drawn next isn't cut.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(header, Q(panelFace));
    painter.restore();
    painter.setPen(QPen(Q(panelEdge), 1));
    painter.drawPath(outline);
    // The arrow points right when folded, down when open.
    QPainterPath arrow;
    const QPointF c(12, m_headerHeight / 2);
    if (m_expanded) {
        arrow.moveTo(c + QPointF(-4, -2));
        arrow.lineTo(c + QPointF(0, 2));
        arrow.lineTo(c + QPointF(4, -2));
    } else {
        arrow.moveTo(c + QPointF(-2, -4));
        arrow.lineTo(c + QPointF(2, 0));
        arrow.lineTo(c + QPointF(-2, 4));
    }
    painter.strokePath(arrow, QPen(Q(frame), 1.5));
    qreal textLeft = 24;
    if (m_showCheck) {
        const QRectF box = CheckRect();
        painter.setPen(QPen(Q(m_checked ? accent : frame), 1));
        painter.setBrush(Q(m_checked ? accent : face));
        painter.drawRoundedRect(box, DefaultStyle::SmallRadius, DefaultStyle::SmallRadius);
        // The text moves right to make room for the box: it starts at 38 + 6 = 44 instead of 24.
        textLeft = box.right() + 6;
    }
    TextSettings()->DrawText(painter, header.adjusted(textLeft, 0, -4, 0), GetText());
}
