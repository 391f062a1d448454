#pragma once
// Containers that only place their children: TLayout, TScaledLayout, TFlowLayout, TGridLayout,
// and the scroll boxes (TScrollBox, TVertScrollBox, THorzScrollBox, TFramedScrollBox).

#include "FMX.Controls.h"

class QGraphicsItem;

// An invisible container that only places its children.
class TLayout : public TControl {
    Q_OBJECT

public:
    explicit TLayout(TComponent *owner = nullptr);
};

// Lays its children out at OriginalWidth x OriginalHeight and shows them scaled to its own size.
class TScaledLayout : public TControl {
    Q_OBJECT
    Q_PROPERTY(float OriginalWidth READ GetOriginalWidth WRITE SetOriginalWidth)
    Q_PROPERTY(float OriginalHeight READ GetOriginalHeight WRITE SetOriginalHeight)

public:
    explicit TScaledLayout(TComponent *owner = nullptr);
    ~TScaledLayout() override;

    float GetOriginalWidth() const { return m_originalWidth; }
    void SetOriginalWidth(float w);
    float GetOriginalHeight() const { return m_originalHeight; }
    void SetOriginalHeight(float h);
    QGraphicsItem *ChildHostItem() const override;

protected:
    void GeometryChanged() override;
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }

private:
    void UpdateScale();

    QGraphicsItem *m_scaler;
    float m_originalWidth = 0;
    float m_originalHeight = 0;
    QSizeF m_lastAlignSize;
};

// Places its visible children in lines, wrapping at its width. Justify aligns each full line,
// JustifyLastLine the last one; Justify spreads a line's children over the whole width.
class TFlowLayout : public TControl {
    Q_OBJECT
    Q_PROPERTY(Fmx::TFlowJustify Justify READ GetJustify WRITE SetJustify)
    Q_PROPERTY(Fmx::TFlowJustify JustifyLastLine READ GetJustifyLastLine WRITE SetJustifyLastLine)
    Q_PROPERTY(Fmx::TFlowDirection FlowDirection READ GetFlowDirection WRITE SetFlowDirection)
    Q_PROPERTY(float HorizontalGap READ GetHorizontalGap WRITE SetHorizontalGap)
    Q_PROPERTY(float VerticalGap READ GetVerticalGap WRITE SetVerticalGap)

public:
    explicit TFlowLayout(TComponent *owner = nullptr);

    TFlowJustify GetJustify() const { return m_justify; }
    void SetJustify(TFlowJustify j) { m_justify = j; Realign(); }
    TFlowJustify GetJustifyLastLine() const { return m_justifyLastLine; }
    void SetJustifyLastLine(TFlowJustify j) { m_justifyLastLine = j; Realign(); }
    TFlowDirection GetFlowDirection() const { return m_direction; }
    void SetFlowDirection(TFlowDirection d) { m_direction = d; Realign(); }
    float GetHorizontalGap() const { return m_hGap; }
    void SetHorizontalGap(float g) { m_hGap = std::max(0.0f, g); Realign(); }
    float GetVerticalGap() const { return m_vGap; }
    void SetVerticalGap(float g) { m_vGap = std::max(0.0f, g); Realign(); }
    bool PlacesEveryChild() const override { return true; }

protected:
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }

private:
    TFlowJustify m_justify = TFlowJustify::Left;
    TFlowJustify m_justifyLastLine = TFlowJustify::Left;
    TFlowDirection m_direction = TFlowDirection::LeftToRight;
    float m_hGap = 0;
    float m_vGap = 0;
};

// Places its visible children in cells of ItemWidth x ItemHeight, in rows (Horizontal) or
// columns (Vertical), wrapping at its size.
class TGridLayout : public TControl {
    Q_OBJECT
    Q_PROPERTY(float ItemWidth READ GetItemWidth WRITE SetItemWidth)
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(Fmx::TOrientation Orientation READ GetOrientation WRITE SetOrientation)

public:
    explicit TGridLayout(TComponent *owner = nullptr);

    float GetItemWidth() const { return m_itemWidth; }
    void SetItemWidth(float w) { m_itemWidth = std::max(0.0f, w); Realign(); }
    float GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float h) { m_itemHeight = std::max(0.0f, h); Realign(); }
    TOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TOrientation o) { m_orientation = o; Realign(); }
    bool PlacesEveryChild() const override { return true; }

protected:
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }

private:
    float m_itemWidth = 64;
    float m_itemHeight = 64;
    TOrientation m_orientation = TOrientation::Horizontal;
};

// ---------------------------------------------------------------------------------------------
// Scroll boxes

class TCustomScrollBox;

// The part of a scroll box that moves: controls given to the box become its children.
class TScrollContent : public TControl {
    Q_OBJECT

public:
    explicit TScrollContent(TCustomScrollBox *box);
    TCustomScrollBox *ScrollBox() const { return m_box; }
    // Any child moving or resizing changes the content's extent.
    bool PlacesEveryChild() const override { return true; }

protected:
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }
    void ChildrenChanged() override;
    void ChildOrderChanged() override;

private:
    TCustomScrollBox *m_box;
};

VD_EVENT_TYPE(TOnCalcContentBoundsEvent, TObject *, TRectF &);
Q_DECLARE_METATYPE(TOnCalcContentBoundsEvent)

// A viewport over a content larger than itself. Controls added to the box go into Content;
// the content is laid out at the viewport's size (the scrolling directions grow as the
// children need) and ContentBounds, which OnCalcContentBounds may change, is its extent.
// ViewportPosition is the content point shown at the box's top-left corner, kept inside the
// content. The mouse wheel scrolls; scroll bars show where the view is (with AutoHide only
// while the mouse is over the box).
class TCustomScrollBox : public TControl {
    Q_OBJECT
    Q_PROPERTY(TScrollContent *Content READ Content)
    Q_PROPERTY(TPointF ViewportPosition READ GetViewportPosition WRITE SetViewportPosition)
    Q_PROPERTY(TRectF ContentBounds READ GetContentBounds)
    Q_PROPERTY(bool ShowScrollBars READ GetShowScrollBars WRITE SetShowScrollBars)
    Q_PROPERTY(bool AutoHide READ GetAutoHide WRITE SetAutoHide)
    Q_PROPERTY(TOnCalcContentBoundsEvent OnCalcContentBounds READ GetOnCalcContentBounds WRITE SetOnCalcContentBounds)
    Q_PROPERTY(TNotifyEvent OnViewportPositionChange READ GetOnViewportPositionChange WRITE SetOnViewportPositionChange)

public:
    explicit TCustomScrollBox(TComponent *owner = nullptr);
    ~TCustomScrollBox() override;

    TScrollContent *Content() const { return m_content; }
    TPointF GetViewportPosition() const { return m_viewport; }
    void SetViewportPosition(const TPointF &p);
    TRectF GetContentBounds() const { return m_contentBounds; }
    bool GetShowScrollBars() const { return m_showScrollBars; }
    void SetShowScrollBars(bool show) { m_showScrollBars = show; Repaint(); }
    bool GetAutoHide() const { return m_autoHide; }
    void SetAutoHide(bool hide) { m_autoHide = hide; Repaint(); }
    TOnCalcContentBoundsEvent GetOnCalcContentBounds() const { return m_onCalcContentBounds; }
    void SetOnCalcContentBounds(TOnCalcContentBoundsEvent e) { m_onCalcContentBounds = e; RealignContent(); }
    TNotifyEvent GetOnViewportPositionChange() const { return m_onViewportChange; }
    void SetOnViewportPositionChange(TNotifyEvent e) { m_onViewportChange = e; }

    Q_INVOKABLE void ScrollBy(float dx, float dy);
    Q_INVOKABLE void ScrollToTop();
    // Scrolls the least that shows control (a control inside the content) whole, or its
    // top-left part when it is larger than the viewport.
    Q_INVOKABLE void ScrollToControl(TControl *control);
    // Lays the content out again and measures it (at the content's EndUpdate while it is in an
    // update).
    Q_INVOKABLE void RealignContent();

    // Controls go into the content; animations, effects and the content itself stay here.
    void InsertObject(int index, TFmxObject *child) override;

protected:
    friend class TScrollContent;
    // A control came into the content or left it: lays the content out again.
    virtual void ContentChildrenChanged() { RealignContent(); }
    // The content's children changed places.
    virtual void ContentOrderChanged() {}
    // Which directions grow beyond the viewport.
    virtual bool ScrollsHorizontally() const { return true; }
    virtual bool ScrollsVertically() const { return true; }
    virtual void CalcContentBounds(TRectF &bounds);
    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return false; }
    void GeometryChanged() override;
    void Paint(QPainter &painter) override;
    friend class TScrollBarsItem;
    void PaintScrollBars(QPainter &painter);
    void MouseWheel(TShiftState shift, int delta, bool horizontal, bool &handled) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;

private:
    void PlaceContent();
    QSizeF ContentSize() const;

    TScrollContent *m_content;
    TPointF m_viewport;
    TRectF m_contentBounds;
    QSizeF m_lastAlignSize;
    bool m_showScrollBars = true;
    bool m_autoHide = true;
    bool m_realigning = false;
    TOnCalcContentBoundsEvent m_onCalcContentBounds;
    TNotifyEvent m_onViewportChange;
};

class TScrollBox : public TCustomScrollBox {
    Q_OBJECT

public:
    explicit TScrollBox(TComponent *owner = nullptr) : TCustomScrollBox(owner) {}
};

class TVertScrollBox : public TCustomScrollBox {
    Q_OBJECT

public:
    explicit TVertScrollBox(TComponent *owner = nullptr) : TCustomScrollBox(owner) {}

protected:
    bool ScrollsHorizontally() const override { return false; }
};

class THorzScrollBox : public TCustomScrollBox {
    Q_OBJECT

public:
    explicit THorzScrollBox(TComponent *owner = nullptr) : TCustomScrollBox(owner) {}

protected:
    bool ScrollsVertically() const override { return false; }
};

// A scroll box with a frame drawn around its viewport.
class TFramedScrollBox : public TCustomScrollBox {
    Q_OBJECT

public:
    explicit TFramedScrollBox(TComponent *owner = nullptr) : TCustomScrollBox(owner) {}

protected:
    void Paint(QPainter &painter) override;
};
