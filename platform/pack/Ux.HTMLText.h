#pragma once
// TUxHTMLText: a text in HTML markup drawn with Qt's rich text.
//
// Nothing outside the text is ever loaded: images, style sheets and other resources that the
// markup names (files or URLs) stay empty. A click on a link reports the link's target through
// OnAnchorClick; opening it is the handler's decision.

#include "FMX.Controls.h"

#include <memory>

class QTextDocument;

VD_EVENT_TYPE(TUxAnchorClickEvent, TObject *, const QString &);
Q_DECLARE_METATYPE(TUxAnchorClickEvent)

class TUxHTMLText : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString PlainText READ PlainText)
    Q_PROPERTY(TUxAnchorClickEvent OnAnchorClick READ OnAnchorClick WRITE SetOnAnchorClick)

public:
    explicit TUxHTMLText(TComponent *owner = nullptr);
    ~TUxHTMLText() override;

    QString Text() const { return m_text; }
    void SetText(const QString &html);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    // With it on, the height follows the text.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    // The text without its markup.
    QString PlainText() const;
    // The link target under a point of the control; empty for none.
    QString AnchorAt(float x, float y) const;

    TUxAnchorClickEvent OnAnchorClick() const { return m_onAnchorClick; }
    void SetOnAnchorClick(TUxAnchorClickEvent e) { m_onAnchorClick = e; }

protected:
    void Paint(QPainter &painter) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void GeometryChanged() override;

private:
    void Relayout();
    // The width the text wraps at; -1 when it does not wrap.
    qreal TextWidth() const;

    std::unique_ptr<QTextDocument> m_document;
    QString m_text;
    bool m_wordWrap = true;
    bool m_autoSize = false;
    bool m_sizing = false;
    TUxAnchorClickEvent m_onAnchorClick;
};
