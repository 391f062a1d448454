// The alignment pass: places the aligned child controls of a parent.
//
// Edge alignments take space from the parent's client area (its size inside the padding)
// in a fixed order of kinds, siblings in child order within each kind: first the Most*
// kinds (they span the full client area), then Top, Bottom, Left, Right (they span what the
// Most* kinds left). The other kinds then share what remains without taking from it, except
// Contents, which covers the whole parent whatever its padding and its other children.
// A control's margins keep that much space around it in every kind. Controls without an
// alignment keep the distances their anchors name (TControl::ApplyAnchors).

#include "FMX.Controls.h"

#include <QPointer>

#include <algorithm>

namespace {

struct Edges {
    float l, t, r, b;
};

Edges MarginsOf(const TControl &c)
{
    const TBounds &m = *c.Margins();
    return {m.GetLeft(), m.GetTop(), m.GetRight(), m.GetBottom()};
}

QRectF Deflated(const QRectF &r, const Edges &m)
{
    return QRectF(r.left() + m.l, r.top() + m.t, std::max(0.0, r.width() - m.l - m.r),
                  std::max(0.0, r.height() - m.t - m.b));
}

// Takes one edge-aligned control's share from the free area.
QRectF TakeEdge(TAlignLayout align, QRectF &free, const TControl &c)
{
    const Edges m = MarginsOf(c);
    const qreal w = c.BoundsRect().width();
    const qreal h = c.BoundsRect().height();
    const QRectF inner = Deflated(free, m);
    QRectF r;
    switch (align) {
    case TAlignLayout::MostTop:
    case TAlignLayout::Top:
        r = QRectF(inner.left(), free.top() + m.t, inner.width(), h);
        free.setTop(std::min(free.bottom(), free.top() + m.t + h + m.b));
        break;
    case TAlignLayout::MostBottom:
    case TAlignLayout::Bottom:
        r = QRectF(inner.left(), free.bottom() - m.b - h, inner.width(), h);
        free.setBottom(std::max(free.top(), free.bottom() - m.t - h - m.b));
        break;
    case TAlignLayout::MostLeft:
    case TAlignLayout::Left:
        r = QRectF(free.left() + m.l, inner.top(), w, inner.height());
        free.setLeft(std::min(free.right(), free.left() + m.l + w + m.r));
        break;
    default: // MostRight, Right
        r = QRectF(free.right() - m.r - w, inner.top(), w, inner.height());
        free.setRight(std::max(free.left(), free.right() - m.l - w - m.r));
        break;
    }
    return r;
}

// A control aligned in what the edges left (free), or over the whole parent (whole).
QRectF PlaceInside(TAlignLayout align, const QRectF &free, const QRectF &whole, const TControl &c,
                   QSizeF scale)
{
    const Edges m = MarginsOf(c);
    const QRectF area = Deflated(free, m);
    const QRectF current = c.BoundsRect();
    const qreal w = current.width();
    const qreal h = current.height();
    const qreal centerX = area.left() + (area.width() - w) / 2;
    const qreal centerY = area.top() + (area.height() - h) / 2;
    switch (align) {
    case TAlignLayout::Client:
        return area;
    case TAlignLayout::Contents:
        return Deflated(whole, m);
    case TAlignLayout::Center:
        return QRectF(centerX, centerY, w, h);
    case TAlignLayout::VertCenter:
        return QRectF(area.left(), centerY, area.width(), h);
    case TAlignLayout::HorzCenter:
        return QRectF(centerX, area.top(), w, area.height());
    case TAlignLayout::Horizontal:
        return QRectF(area.left(), current.top(), area.width(), h);
    case TAlignLayout::Vertical:
        return QRectF(current.left(), area.top(), w, area.height());
    case TAlignLayout::Fit:
    case TAlignLayout::FitLeft:
    case TAlignLayout::FitRight: {
        if (w <= 0 || h <= 0)
            return current;
        const qreal k = std::min(area.width() / w, area.height() / h);
        const qreal fw = w * k;
        const qreal fh = h * k;
        const qreal top = area.top() + (area.height() - fh) / 2;
        const qreal left = align == TAlignLayout::FitLeft    ? area.left()
                           : align == TAlignLayout::FitRight ? area.right() - fw
                                                             : area.left() + (area.width() - fw) / 2;
        return QRectF(left, top, fw, fh);
    }
    case TAlignLayout::Scale:
        return QRectF(current.left() * scale.width(), current.top() * scale.height(),
                      w * scale.width(), h * scale.height());
    default:
        return current;
    }
}

bool IsEdge(TAlignLayout a)
{
    switch (a) {
    case TAlignLayout::MostTop: case TAlignLayout::MostBottom: case TAlignLayout::MostLeft:
    case TAlignLayout::MostRight: case TAlignLayout::Top: case TAlignLayout::Bottom:
    case TAlignLayout::Left: case TAlignLayout::Right:
        return true;
    default:
        return false;
    }
}

void Apply(TControl &c, const QRectF &r)
{
    c.SetBounds(float(r.x()), float(r.y()), float(std::max(0.0, r.width())), float(std::max(0.0, r.height())));
}

// One axis of an anchored control: its start and length for a parent length that was
// fromParent when the control sat at (start, length) and is toParent now.
void AnchorAxis(bool near, bool far, qreal fromParent, qreal toParent, qreal &start, qreal &length)
{
    const qreal delta = toParent - fromParent;
    if (near && far)
        length = std::max(0.0, length + delta);
    else if (far)
        start += delta;
    else if (!near && fromParent > 0)
        start = (start + length / 2) * toParent / fromParent - length / 2;
}

} // namespace

void TControl::ApplyAnchors(QSizeF lastSize, QSizeF size)
{
    if (!m_anchorParentSize.isValid()) {
        // Placed since the last pass, when the parent's area was lastSize (or, on the first
        // pass, is the size it has now).
        m_anchorBounds = BoundsRect();
        m_anchorParentSize = lastSize.width() > 0 && lastSize.height() > 0 ? lastSize : size;
    }
    qreal x = m_anchorBounds.x(), w = m_anchorBounds.width();
    qreal y = m_anchorBounds.y(), h = m_anchorBounds.height();
    AnchorAxis(m_anchors.testFlag(TAnchorKind::akLeft), m_anchors.testFlag(TAnchorKind::akRight),
               m_anchorParentSize.width(), size.width(), x, w);
    AnchorAxis(m_anchors.testFlag(TAnchorKind::akTop), m_anchors.testFlag(TAnchorKind::akBottom),
               m_anchorParentSize.height(), size.height(), y, h);
    m_anchoring = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_anchoring};
    SetBounds(float(x), float(y), float(w), float(h));
}

void AlignChildControls(const TFmxObject &parent, QSizeF size, const TBounds &padding, QSizeF &lastSize)
{
    static const TAnchors kDefaultAnchors = TAnchorKind::akLeft | TAnchorKind::akTop;
    // Each placing raises the control's OnResize, whose handler may free or move away a
    // sibling still to be placed: such a one is passed over.
    std::vector<QPointer<TControl>> aligned, anchored;
    for (TFmxObject *child : parent.ChildList()) {
        auto *c = qobject_cast<TControl *>(child);
        if (!c)
            continue;
        if (c->GetAlign() != TAlignLayout::None) {
            if (c->GetVisible())
                aligned.emplace_back(c);
        } else if (c->GetAnchors() != kDefaultAnchors) {
            anchored.emplace_back(c); // hidden ones too: they keep their distances for later
        }
    }
    const auto stays = [&parent](const QPointer<TControl> &c) { return c && c->Parent() == &parent; };
    const QSizeF previous = lastSize;
    lastSize = size;
    for (const QPointer<TControl> &c : anchored)
        if (stays(c))
            c->ApplyAnchors(previous, size);
    if (aligned.empty())
        return;

    const QRectF whole(QPointF(0, 0), size);
    QRectF free(padding.GetLeft(), padding.GetTop(),
                std::max(0.0, size.width() - padding.GetLeft() - padding.GetRight()),
                std::max(0.0, size.height() - padding.GetTop() - padding.GetBottom()));

    static constexpr TAlignLayout edgeOrder[] = {
        TAlignLayout::MostTop, TAlignLayout::MostBottom, TAlignLayout::MostLeft, TAlignLayout::MostRight,
        TAlignLayout::Top,     TAlignLayout::Bottom,     TAlignLayout::Left,     TAlignLayout::Right};
    for (TAlignLayout kind : edgeOrder)
        for (const QPointer<TControl> &c : aligned)
            if (stays(c) && c->GetAlign() == kind)
                Apply(*c, TakeEdge(kind, free, *c));

    QSizeF scale(1, 1);
    if (previous.width() > 0 && previous.height() > 0)
        scale = QSizeF(size.width() / previous.width(), size.height() / previous.height());
    for (const QPointer<TControl> &c : aligned)
        if (stays(c) && !IsEdge(c->GetAlign()))
            Apply(*c, PlaceInside(c->GetAlign(), free, whole, *c, scale));
}
