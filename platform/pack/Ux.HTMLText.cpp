#include "Ux.HTMLText.h"

#include "FMX.Graphics.h"
#include "FMX.TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

namespace {

// A document that loads nothing: what the markup names from outside stays empty. Images get
// a transparent pixel, since Qt's image handler reads an image the document does not supply
// straight from the file the markup names.
class TClosedDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl &) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
};

} // namespace

TUxHTMLText::TUxHTMLText(TComponent *owner) : TControl(owner), m_document(std::make_unique<TClosedDocument>())
{
    static const bool registered = [] {
        qRegisterMetaType<TUxAnchorClickEvent>("TUxAnchorClickEvent");
        return true;
    }();
    (void)registered;
    m_document->setDocumentMargin(2);
    m_document->setDefaultFont(TFont().ToQFont());
    SetBounds(0, 0, 200, 50);
}

TUxHTMLText::~TUxHTMLText() = default;

void TUxHTMLText::SetText(const QString &html)
{
    if (html == m_text)
        return;
    m_text = html;
    // Emptied first: each change of how the document lays out lays its whole text out again.
    m_document->clear();
    // A long run without spaces is wrapped anywhere: laid out in linear time.
    QTextOption option = m_document->defaultTextOption();
    option.setWrapMode(WrapModeForText(html));
    m_document->setDefaultTextOption(option);
    // The text is laid out once, at the width it is shown at.
    m_document->setTextWidth(TextWidth());
    m_document->setHtml(html);
    Relayout();
}

void TUxHTMLText::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    Relayout();
}

void TUxHTMLText::SetAutoSize(bool on)
{
    m_autoSize = on;
    Relayout();
}

QString TUxHTMLText::PlainText() const
{
    return m_document->toPlainText();
}

void TUxHTMLText::Relayout()
{
    // The document lays everything out again for any width it is given, even its own.
    if (m_document->textWidth() != TextWidth())
        m_document->setTextWidth(TextWidth());
    if (m_autoSize && !m_sizing) {
        m_sizing = true;
        SetHeight(float(std::ceil(m_document->size().height())));
        m_sizing = false;
    }
    Repaint();
}

qreal TUxHTMLText::TextWidth() const
{
    return m_wordWrap ? GetWidth() : -1;
}

void TUxHTMLText::GeometryChanged()
{
    TControl::GeometryChanged();
    if (!m_sizing)
        Relayout();
}

QString TUxHTMLText::AnchorAt(float x, float y) const
{
    return m_document->documentLayout()->anchorAt(QPointF(x, y));
}

void TUxHTMLText::Paint(QPainter &painter)
{
    // Only what can be seen: a text sized to its content may be far taller than the view.
    QRectF area = LocalRect();
    if (painter.hasClipping())
        area &= painter.clipBoundingRect();
    if (const QPaintDevice *device = painter.device())
        area &= painter.worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(area);
    m_document->drawContents(&painter, area);
    painter.restore();
}

void TUxHTMLText::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    const QString anchor = AnchorAt(x, y);
    if (!anchor.isEmpty())
        m_onAnchorClick(this, anchor);
}
