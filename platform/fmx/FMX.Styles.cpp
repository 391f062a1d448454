/*
 * Draws the default look of text fields and prepares its font. AttachFieldFrame hangs a frame item
 * under the field's own item. On each paint that item reads the field's current size and focus,
 * fills and outlines the box, and calls DrawFocusRing when the field is focused.
 */
#include "FMX.Styles.h"

#include "FMX.Controls.h"

#include <QFont>
#include <QFontDatabase>
#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

QString DefaultStyle::FontFamily()
{
    return QStringLiteral("Segoe UI");
}

void DefaultStyle::UseFont()
{
    // The static initialiser runs on the first call only, so a font added to the database later
    // does not change the outcome.
    static const bool installed = [] {
        const QString standIn = QStringLiteral("Inter");
        if (QFontDatabase::hasFamily(FontFamily()) || !QFontDatabase::hasFamily(standIn))
            return false;
        QFont::insertSubstitution(FontFamily(), standIn);
        return true;
    }();
    (void)installed;
}

void DrawFocusRing(QPainter &painter, const QRectF &outline, qreal radius)
{
    // With a ring width of 2, grow is 2, so the pen covers 1 to 3 units outside the outline.
    const qreal grow = DefaultStyle::FocusRingWidth / 2 + 1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AlphaColorToQColor(DefaultStyle::FocusRing), DefaultStyle::FocusRingWidth));
    painter.drawRoundedRect(outline.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    painter.restore();
}

namespace {

class TFieldFrameItem : public QGraphicsItem {
public:
    TFieldFrameItem(TControl *field, std::function<bool()> framed) : m_field(field), m_framed(std::move(framed))
    {
        setZValue(-1); // under the editor
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override
    {
        // The ring reaches 2.5 outside LocalRect (3 less the 0.5 inset in paint), so growing by 3
        // contains it.
        const qreal grow = DefaultStyle::FocusRingWidth + 1;
        return m_field ? m_field->LocalRect().adjusted(-grow, -grow, grow, grow) : QRectF();
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // The null test comes first because m_framed may rely on a live field.
        if (!m_field || m_field->IsDestroying() || !m_framed())
            return;
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = m_field->LocalRect().adjusted(0.5, 0.5, -0.5, -0.5);
        // Caps the corners for low fields: a height of 16 gives r 15 and a radius of 7.5.
        const qreal radius = std::min<qreal>(DefaultStyle::Radius, r.height() / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter->fillPath(path, AlphaColorToQColor(DefaultStyle::Face));
        const bool focused = m_field->IsFocused();
        painter->setPen(QPen(AlphaColorToQColor(focused ? DefaultStyle::Accent : DefaultStyle::Line), 1));
        painter->drawPath(path);
        if (focused)
            DrawFocusRing(*painter, r, radius);
    }

private:
    QPointer<TControl> m_field;
    std::function<bool()> m_framed;
};

} // namespace

QGraphicsItem *AttachFieldFrame(TControl *field, std::function<bool()> framed)
{
    auto *item = new TFieldFrameItem(field, std::move(framed));
    // The field's item now owns the frame and deletes it with itself.
    item->setParentItem(field->Item());
    return item;
}

QString FieldEditorStyleSheet(const char *editorClass)
{
    return QStringLiteral("%1 { border: none; background: transparent; padding: 0px %2px; }")
        .arg(QLatin1String(editorClass))
        .arg(int(DefaultStyle::TextInset) - 4);
}
