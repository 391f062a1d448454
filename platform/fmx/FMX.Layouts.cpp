/*
 * Containers that place their visible child controls: in wrapped lines, in equal cells, under a
 * scaling transform, or on a scrollable surface. Each does its placing in DoRealign, from its own
 * size, the padding and the children's margins. The scroll box moves control children given to it
 * into an inner content control, which passes its realign and child changes back to the box.
 * RealignContent then sizes the content, and scrolling is done by placing it at minus the viewport
 * position. The scroll bars are a separate graphics item above the content that calls back into
 * the box to paint.
 */
#include "FMX.Layouts.h"


#include <QGraphicsItem>
#include <QPainter>

#include <cmath>

namespace {

// Returns a new list in child order. Hidden controls and children that are not controls are left
// out, so the layouts below leave no gap for them.
std::vector<TControl *> VisibleControls(const TFmxObject &parent)
{
    std::vector<TControl *> out;
    for (TFmxObject *child : parent.ChildList())
        if (auto *c = qobject_cast<TControl *>(child); c && c->GetVisible())
            out.push_back(c);
    return out;
}

// An item that shows its children but draws nothing itself.
class THostItem : public QGraphicsItem {
public:
    // With ItemHasNoContents Qt does not call paint, so the empty bounding rectangle is enough;
    // child items still draw and follow this item's transform.
    explicit THostItem(QGraphicsItem *parent) : QGraphicsItem(parent) { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TLayout

TLayout::TLayout(TComponent *owner) : TControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 50, 50);
}

// ---------------------------------------------------------------------------------------------
// TScaledLayout

TScaledLayout::TScaledLayout(TComponent *owner) : TControl(owner), m_scaler(new THostItem(Item()))
{
    SetHitTest(false);
    SetBounds(0, 0, 50, 50);
    // The original size starts equal to the bounds, so the scale starts at 1.
    m_originalWidth = 50;
    m_originalHeight = 50;
}

TScaledLayout::~TScaledLayout()
{
    DeleteChildren(); // their items hang under the scaler, which goes with our item
}

QGraphicsItem *TScaledLayout::ChildHostItem() const
{
    // Child items hang under the scaler and not under our own item, which is how the transform
    // reaches the children but not the layout itself.
    return m_scaler;
}

void TScaledLayout::SetOriginalWidth(float w)
{
    // The original size sets both the scale and the area in which children are aligned, so a
    // change needs both steps below.
    m_originalWidth = std::max(0.0f, w);
    UpdateScale();
    Realign();
}

void TScaledLayout::SetOriginalHeight(float h)
{
    m_originalHeight = std::max(0.0f, h);
    UpdateScale();
    Realign();
}

void TScaledLayout::UpdateScale()
{
    // The factor is current size over original size: an original width of 50 shown at 100 gives 2.
    // An original size of 0 would divide by zero, so that axis stays at 1.
    const qreal sx = m_originalWidth > 0 ? GetWidth() / m_originalWidth : 1;
    const qreal sy = m_originalHeight > 0 ? GetHeight() / m_originalHeight : 1;
    m_scaler->setTransform(QTransform::fromScale(sx, sy));
}

void TScaledLayout::GeometryChanged()
{
    // A resize changes only the transform; the children's own coordinates depend on the original
    // size.
    UpdateScale();
}

void TScaledLayout::DoRealign()
{
    // Aligned within the original size, not the current one, because the scaler stretches the
    // result afterwards. Using the current size would apply the resize twice.
    AlignChildControls(*this, QSizeF(m_originalWidth, m_originalHeight), *Padding(), m_lastAlignSize);
}

// ---------------------------------------------------------------------------------------------
// TFlowLayout

TFlowLayout::TFlowLayout(TComponent *owner) : TControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 200, 100);
}

void TFlowLayout::DoRealign()
{
    // Works in two passes: first the children are split into lines by width, then each line is
    // placed, since its justification needs the line's total width and whether it is the last.
    // Only the width limits the flow; lines may run past the bottom.
    const std::vector<TControl *> children = VisibleControls(*this);
    const float left = Padding()->GetLeft(), width = std::max(0.0f, GetWidth() - left - Padding()->GetRight());
    struct Cell {
        TControl *c;
        float w, h; // with margins
    };
    // Starts with one empty line so that lines.back() is valid from the first child on.
    std::vector<std::vector<Cell>> lines(1);
    float used = 0;
    for (TControl *c : children) {
        const float w = c->GetWidth() + c->Margins()->GetLeft() + c->Margins()->GetRight();
        const float h = c->GetHeight() + c->Margins()->GetTop() + c->Margins()->GetBottom();
        const float need = lines.back().empty() ? w : used + m_hGap + w;
        // With width 200, gap 10 and cells 90 wide, the line needs 90, then 190, then 290, so the
        // third cell wraps. The first cell of a line is taken even when it is too wide, which
        // avoids empty lines before it.
        if (!lines.back().empty() && need > width) {
            lines.emplace_back();
            used = w;
        } else {
            used = need;
        }
        lines.back().push_back({c, w, h});
    }
    float y = Padding()->GetTop();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        if (line.empty())
            continue;
        float total = 0, tallest = 0;
        for (const Cell &cell : line) {
            total += cell.w;
            tallest = std::max(tallest, cell.h);
        }
        // A single line is also the last one, so it follows m_justifyLastLine.
        const TFlowJustify justify = i + 1 == lines.size() ? m_justifyLastLine : m_justify;
        float gap = m_hGap;
        // Space left after the cells and normal gaps: two cells of 90 with gap 10 in 200 leave 10.
        // Right shifts the line by all of it, Center by half.
        const float rest = width - total - m_hGap * float(line.size() - 1);
        float x = 0;
        switch (justify) {
        case TFlowJustify::Left: break;
        case TFlowJustify::Right: x = rest; break;
        case TFlowJustify::Center: x = rest / 2; break;
        case TFlowJustify::Justify:
            // The free width is shared between the gaps, so two cells of 90 in 200 get a gap of
            // 20. One cell has no gap to divide by and stays at the start.
            if (line.size() > 1)
                gap = (width - total) / float(line.size() - 1);
            break;
        }
        for (const Cell &cell : line) {
            // x runs from the line's start in either direction; right to left mirrors it. At x = 0
            // a cell of 90 in a width of 200 lands at left + 110.
            const float at = m_direction == TFlowDirection::LeftToRight ? left + x : left + width - x - cell.w;
            cell.c->SetBounds(at + cell.c->Margins()->GetLeft(), y + cell.c->Margins()->GetTop(), cell.c->GetWidth(),
                              cell.c->GetHeight());
            x += cell.w + gap;
        }
        y += tallest + m_vGap;
    }
}

// ---------------------------------------------------------------------------------------------
// TGridLayout

TGridLayout::TGridLayout(TComponent *owner) : TControl(owner)
{
    SetHitTest(false);
    SetBounds(0, 0, 200, 200);
}

void TGridLayout::DoRealign()
{
    // The item size is a divisor below; without a positive size the children stay where they are.
    if (m_itemWidth <= 0 || m_itemHeight <= 0)
        return;
    const float left = Padding()->GetLeft(), top = Padding()->GetTop();
    const float width = GetWidth() - left - Padding()->GetRight();
    const float height = GetHeight() - top - Padding()->GetBottom();
    const bool rows = m_orientation == TOrientation::Horizontal;
    // Whole cells that fit along the filling direction: 200 / 64 gives 3. At least 1 is kept, as
    // across divides the index next.
    const int across = std::max(1, int(std::floor((rows ? width : height) / (rows ? m_itemWidth : m_itemHeight))));
    int index = 0;
    for (TControl *c : VisibleControls(*this)) {
        // Horizontal fills row by row, otherwise column by column. With 3 across, index 4 gives
        // major 1 and minor 1, and index 5 gives row 1, column 2 when horizontal.
        const int major = index / across, minor = index % across;
        const int col = rows ? minor : major, row = rows ? major : minor;
        const TBounds &m = *c->Margins();
        // The child's own size is replaced by the cell less its margins, unlike in the flow
        // layout.
        c->SetBounds(left + col * m_itemWidth + m.GetLeft(), top + row * m_itemHeight + m.GetTop(),
                     m_itemWidth - m.GetLeft() - m.GetRight(), m_itemHeight - m.GetTop() - m.GetBottom());
        ++index;
    }
}

// ---------------------------------------------------------------------------------------------
// Scroll boxes

class TScrollBarsItem : public QGraphicsItem {
public:
    TScrollBarsItem(QGraphicsItem *parent, TCustomScrollBox *box) : QGraphicsItem(parent), m_box(box)
    {
        setZValue(1e6); // over the content
        // Without accepted buttons, presses over the bars go on to the items beneath.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return m_box->LocalRect(); }
    void Resized() { prepareGeometryChange(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        GuardedCall([&] { m_box->PaintScrollBars(*painter); });
    }

private:
    // Not owned. The box's own item owns this one, so the pointer is used only as long as the
    // box's item lives.
    TCustomScrollBox *m_box;
};

namespace {

// The wheel moves a scroll box by three lines of this many units per notch.
constexpr float wheelStep = 48;

// Finds the bars among the item's direct children instead of keeping a pointer in the box. Callers
// must be ready for null.
TScrollBarsItem *BarsOf(const TControl &box)
{
    for (QGraphicsItem *child : box.Item()->childItems())
        if (auto *bars = dynamic_cast<TScrollBarsItem *>(child))
            return bars;
    return nullptr;
}

} // namespace

TScrollContent::TScrollContent(TCustomScrollBox *box) : TControl(box), m_box(box)
{
    SetHitTest(false);
}

void TScrollContent::DoRealign()
{
    // The content cannot align itself alone: its size depends on the box's view and on the
    // children's extent, so the box does the work.
    m_box->RealignContent();
}

void TScrollContent::ChildrenChanged()
{
    m_box->ContentChildrenChanged();
}

void TScrollContent::ChildOrderChanged()
{
    m_box->ContentOrderChanged();
}

TCustomScrollBox::TCustomScrollBox(TComponent *owner) : TControl(owner), m_content(nullptr)
{
    new TScrollBarsItem(Item(), this); // owned by our item
    SetClipChildren(true);
    m_content = NewHeld<TScrollContent>(this);
    // Calls the base version by name to put the content directly under the box. The bounds are set
    // last, when both the bars and the content exist.
    TFmxObject::InsertObject(0, m_content);
    SetBounds(0, 0, 200, 200);
}

TCustomScrollBox::~TCustomScrollBox() = default;

void TCustomScrollBox::InsertObject(int index, TFmxObject *child)
{
    // The content itself, children that are not controls, and anything added before the content
    // exists stay on the box. Other controls go into the content, or they would not scroll.
    const bool staysHere = child == m_content || !m_content || !qobject_cast<TControl *>(child);
    if (staysHere)
        TFmxObject::InsertObject(index, child);
    else // an index past the box's own children means the end of the content
        m_content->InsertObject(index >= ChildrenCount() ? m_content->ChildrenCount() : index, child);
}

void TCustomScrollBox::DoRealign()
{
    TControl::DoRealign(); // aligned children of the box itself (rare)
    RealignContent();
}

void TCustomScrollBox::GeometryChanged()
{
    if (TScrollBarsItem *bars = BarsOf(*this))
        bars->Resized();
}

QSizeF TCustomScrollBox::ContentSize() const
{
    return QSizeF(m_content->GetWidth(), m_content->GetHeight());
}

void TCustomScrollBox::CalcContentBounds(TRectF &bounds)
{
    // The handler gets the bounds by reference and may change them; RealignContent reads them back
    // to size the content.
    m_onCalcContentBounds(this, bounds);
}

void TCustomScrollBox::RealignContent()
{
    // Setting the content's bounds below can lead back here through TScrollContent::DoRealign; the
    // flag stops that recursion.
    if (m_realigning || !m_content || IsDestroying())
        return;
    if (m_content->IsUpdating()) {
        m_content->Realign(); // once, at the end of the update
        return;
    }
    m_realigning = true;
    // The destructor clears the flag on every way out, also when an event handler throws;
    // otherwise the box would not realign again.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_realigning};

    const float viewW = GetWidth(), viewH = GetHeight();
    const TBounds &pad = *m_content->Padding();
    const std::vector<TControl *> children = VisibleControls(*m_content);
    // Edge-aligned children stack up: the scrolling directions grow to hold them all.
    float alignW = viewW, alignH = viewH;
    // Sums the edge-aligned children with margins and padding. Three Top children of 100 in a view
    // of 200 give 300, so a vertically scrolling box aligns them in 300 and none is squeezed out.
    float stackW = pad.GetLeft() + pad.GetRight(), stackH = pad.GetTop() + pad.GetBottom();
    for (TControl *c : children) {
        const TBounds &m = *c->Margins();
        switch (c->GetAlign()) {
        case TAlignLayout::Top: case TAlignLayout::Bottom: case TAlignLayout::MostTop: case TAlignLayout::MostBottom:
            stackH += c->BoundsRect().height() + m.GetTop() + m.GetBottom();
            break;
        case TAlignLayout::Left: case TAlignLayout::Right: case TAlignLayout::MostLeft: case TAlignLayout::MostRight:
            stackW += c->BoundsRect().width() + m.GetLeft() + m.GetRight();
            break;
        default: break;
        }
    }
    if (ScrollsVertically())
        alignH = std::max(alignH, stackH);
    if (ScrollsHorizontally())
        alignW = std::max(alignW, stackW);
    m_content->SetBounds(m_content->Position()->GetX(), m_content->Position()->GetY(), alignW, alignH);
    AlignChildControls(*m_content, QSizeF(alignW, alignH), pad, m_lastAlignSize);

    // The extent of what the children cover.
    TRectF bounds(0, 0, 0, 0);
    // Measured after the alignment, since that moves and sizes the children. The extent starts at
    // 0, so children left of or above the origin do not enlarge it.
    for (TControl *c : children) {
        const QRectF r = c->BoundsRect();
        const TBounds &m = *c->Margins();
        bounds.Right = std::max(bounds.Right, float(r.right() + m.GetRight()));
        bounds.Bottom = std::max(bounds.Bottom, float(r.bottom() + m.GetBottom()));
    }
    bounds.Right += pad.GetRight();
    bounds.Bottom += pad.GetBottom();
    // An axis that does not scroll is held to the view size, whatever its children cover.
    if (!ScrollsHorizontally())
        bounds.Right = viewW;
    if (!ScrollsVertically())
        bounds.Bottom = viewH;
    CalcContentBounds(bounds);
    m_contentBounds = bounds;

    // The content is at least as large as the view, so a short list still fills the box.
    const float contentW = ScrollsHorizontally() ? std::max(viewW, bounds.Right) : viewW;
    const float contentH = ScrollsVertically() ? std::max(viewH, bounds.Bottom) : viewH;
    m_content->SetBounds(m_content->Position()->GetX(), m_content->Position()->GetY(), contentW, contentH);
    // SetViewportPosition returns early when the position is unchanged, so PlaceContent is still
    // called after it.
    SetViewportPosition(m_viewport); // keeps the view inside the new content
    PlaceContent();
    Repaint();
}

void TCustomScrollBox::SetViewportPosition(const TPointF &p)
{
    const QSizeF content = ContentSize();
    // With content 500 high and a view of 200, Y stays within 0 to 300. The inner max keeps the
    // upper bound from going below 0, as std::clamp needs low <= high.
    const TPointF clamped(std::clamp(p.X, 0.0f, std::max(0.0f, float(content.width()) - GetWidth())),
                          std::clamp(p.Y, 0.0f, std::max(0.0f, float(content.height()) - GetHeight())));
    if (clamped == m_viewport)
        return;
    m_viewport = clamped;
    PlaceContent();
    Repaint();
    // Raised last and only for a real change, so a handler reads the new position with the content
    // already moved.
    m_onViewportChange(this);
}

void TCustomScrollBox::PlaceContent()
{
    m_content->SetBounds(-m_viewport.X, -m_viewport.Y, m_content->GetWidth(), m_content->GetHeight());
    if (TScrollBarsItem *bars = BarsOf(*this))
        bars->update();
}

void TCustomScrollBox::ScrollBy(float dx, float dy)
{
    // Positive amounts move the content right or down, so the viewport goes the other way: dy = 48
    // takes Y from 100 to 52.
    SetViewportPosition(TPointF(m_viewport.X - dx, m_viewport.Y - dy));
}

void TCustomScrollBox::ScrollToTop()
{
    SetViewportPosition(TPointF(m_viewport.X, 0));
}

void TCustomScrollBox::ScrollToControl(TControl *control)
{
    if (!control || control == m_content)
        return;
    bool inside = false;
    // Walks up the parents, so controls nested deeper in the content count too; one from elsewhere
    // is ignored.
    for (TFmxObject *p = control->Parent(); p && !inside; p = p->Parent())
        inside = p == m_content;
    if (!inside)
        return;
    const QPointF topLeft = m_content->AbsoluteToLocal(control->LocalToAbsolute(QPointF(0, 0)));
    const QRectF r(topLeft, QSizeF(control->GetWidth(), control->GetHeight()));
    // Moves as little as needed: for a view at 0 with extent 200, a control from 250 to 300 gives
    // 100. One larger than the view, 250 to 600, gives 250, so its start is shown and not its end.
    auto axis = [](float view, float extent, qreal lo, qreal hi) {
        if (lo < view)
            return float(lo);
        if (hi > view + extent)
            return float(std::min(lo, hi - extent));
        return view;
    };
    SetViewportPosition(TPointF(axis(m_viewport.X, GetWidth(), r.left(), r.right()),
                                axis(m_viewport.Y, GetHeight(), r.top(), r.bottom())));
}

void TCustomScrollBox::MouseWheel(TShiftState shift, int delta, bool horizontal, bool &handled)
{
    TControl::MouseWheel(shift, delta, horizontal, handled);
    if (handled)
        return;
    // A delta of 120 moves 48 units, and a positive one moves towards the start. Shift, or a box
    // that does not scroll vertically, turns the wheel sideways.
    const float step = float(delta) / 120 * wheelStep;
    const bool sideways = horizontal || shift.Contains(TShiftStateItem::ssShift) || !ScrollsVertically();
    const TPointF before = m_viewport;
    if (sideways)
        ScrollBy(step, 0);
    else
        ScrollBy(0, step);
    handled = !(before == m_viewport); // at an end, the wheel goes on to the parent
}

void TCustomScrollBox::DoMouseEnter()
{
    TControl::DoMouseEnter();
    // PaintScrollBars depends on IsMouseOver when auto-hide is on, so entering and leaving must
    // redraw the bars.
    if (TScrollBarsItem *bars = BarsOf(*this))
        bars->update();
}

void TCustomScrollBox::DoMouseLeave()
{
    TControl::DoMouseLeave();
    if (TScrollBarsItem *bars = BarsOf(*this))
        bars->update();
}

void TCustomScrollBox::Paint(QPainter &) {}

void TCustomScrollBox::PaintScrollBars(QPainter &painter)
{
    if (!m_showScrollBars || (m_autoHide && !IsMouseOver()))
        return;
    const QSizeF content = ContentSize();
    const qreal w = GetWidth(), h = GetHeight();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    constexpr qreal thickness = 5;
    // Drawn only when the content exceeds the view, which also keeps the divisor below above zero.
    // For h = 200 and content 800 the thumb is 50 long, and at the end, Y = 600, its top is 150.
    // The minimum of 16 keeps it visible for very long content.
    if (content.height() > h && h > 0) {
        const qreal length = std::max<qreal>(16, h * h / content.height());
        const qreal top = (h - length) * (m_viewport.Y / (content.height() - h));
        painter.drawRoundedRect(QRectF(w - thickness - 2, top, thickness, length), 2.5, 2.5);
    }
    if (content.width() > w && w > 0) {
        const qreal length = std::max<qreal>(16, w * w / content.width());
        const qreal left = (w - length) * (m_viewport.X / (content.width() - w));
        painter.drawRoundedRect(QRectF(left, h - thickness - 2, length, thickness), 2.5, 2.5);
    }
}

void TFramedScrollBox::Paint(QPainter &painter)
{
    painter.fillRect(LocalRect(), Qt::white);
    painter.setPen(QPen(QColor(0xAD, 0xAD, 0xAD), 1));
    // A pen of width 1 is centred on its path, so the half-unit inset keeps the whole frame inside
    // the box.
    painter.drawRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5));
}
