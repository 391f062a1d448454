#pragma once
// TUxPageControl: a row of tabs over a stack of pages; the page of the active tab shows.
//
// Each page has a tab text and a container, a control parented to the page control (and owned
// by the page control's owner, so forms find it by name) that fills the area under the tabs.
// Subclasses choose the container class through CreatePageContainer.

#include "Ux.Types.h"
#include "FMX.Controls.h"
#include "FMX.Graphics.h"

#include <memory>
#include <vector>

class TUxPageControl;


VD_EVENT_TYPE(TUxPageChangeEvent, TObject *, int, int);
VD_EVENT_TYPE(TUxPageBeforeChangeEvent, TObject *, int, int, bool &);
Q_DECLARE_METATYPE(TUxPageChangeEvent)
Q_DECLARE_METATYPE(TUxPageBeforeChangeEvent)

// What a page shows: a plain container control.
class TUxPageControlContainer : public TControl {
    Q_OBJECT
    Q_PROPERTY(int PageIndex READ PageIndex)

public:
    explicit TUxPageControlContainer(TComponent *owner = nullptr);
    // The page control it belongs to, and its page's index there (-1 when none).
    TUxPageControl *PageControl() const;
    int PageIndex() const;
};

class TUxPageControlPage : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TUxPageControlContainer *Container READ Container)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    TUxPageControlPage(TUxPageControl &owner, TUxPageControlContainer *container);

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    TUxPageControlContainer *Container() const { return m_container; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

private:
    friend class TUxPageControl;
    TUxPageControl &m_owner;
    TUxPageControlContainer *m_container;
    QString m_text;
    bool m_enabled = true;
};

class TUxPageControlPages : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TUxPageControlPages(TUxPageControl &owner) : m_owner(owner) {}

    int Count() const { return int(m_pages.size()); }
    // Raises EListError out of range; At answers nullptr there.
    Q_INVOKABLE TUxPageControlPage *Items(int index) const;
    TUxPageControlPage *At(int index) const
    {
        return index >= 0 && index < Count() ? m_pages[std::size_t(index)].get() : nullptr;
    }
    // Adds a page with a new container at the end.
    Q_INVOKABLE TUxPageControlPage *Add();
    // Removes the page and frees its container; raises EListError out of range.
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();
    int IndexOfContainer(const TUxPageControlContainer *container) const;

private:
    friend class TUxPageControl;
    TUxPageControl &m_owner;
    std::vector<std::unique_ptr<TUxPageControlPage>> m_pages;
};

// The size of the tabs and the room around them.
class TUxTabSetTabSize : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float Width READ Width WRITE SetWidth)
    Q_PROPERTY(float Height READ Height WRITE SetHeight)
    Q_PROPERTY(TBounds *Margins READ Margins)

public:
    explicit TUxTabSetTabSize(std::function<void()> onChange);
    ~TUxTabSetTabSize() override;
    // 0: each tab as wide as its text and spacing.
    float Width() const { return m_width; }
    void SetWidth(float w);
    float Height() const { return m_height; }
    void SetHeight(float h);
    TBounds *Margins() const { return m_margins; }

private:
    float m_width = 0;
    float m_height = 32;
    TBounds *m_margins;
    std::function<void()> m_onChange;
};

// Where the tabs sit.
class TUxTabSetLayout : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Ux::TUxTabPosition Position READ Position WRITE SetPosition)

public:
    explicit TUxTabSetLayout(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    TUxTabPosition Position() const { return m_position; }
    void SetPosition(TUxTabPosition p);

private:
    TUxTabPosition m_position = TUxTabPosition::tpTop;
    std::function<void()> m_onChange;
};

// How the tabs look.
class TUxTabSetAppearance : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)
    Q_PROPERTY(TBrush *ActiveFill READ ActiveFill)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TAlphaColor TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(TAlphaColor ActiveTextColor READ ActiveTextColor WRITE SetActiveTextColor)
    Q_PROPERTY(TAlphaColor ActiveIndicatorColor READ ActiveIndicatorColor WRITE SetActiveIndicatorColor)
    Q_PROPERTY(float TextSpacing READ TextSpacing WRITE SetTextSpacing)

public:
    explicit TUxTabSetAppearance(std::function<void()> onChange);
    ~TUxTabSetAppearance() override;

    TBrush *Fill() const { return m_fill; }
    TBrush *ActiveFill() const { return m_activeFill; }
    TFont *Font() const { return m_font; }
    TAlphaColor TextColor() const { return m_textColor; }
    void SetTextColor(TAlphaColor c) { Set(m_textColor, c); }
    TAlphaColor ActiveTextColor() const { return m_activeTextColor; }
    void SetActiveTextColor(TAlphaColor c) { Set(m_activeTextColor, c); }
    TAlphaColor ActiveIndicatorColor() const { return m_indicatorColor; }
    void SetActiveIndicatorColor(TAlphaColor c) { Set(m_indicatorColor, c); }
    // Room left and right of a tab's text.
    float TextSpacing() const { return m_textSpacing; }
    void SetTextSpacing(float s) { Set(m_textSpacing, s); }

private:
    template <typename T>
    void Set(T &field, T v)
    {
        if (field == v)
            return;
        field = v;
        if (m_onChange)
            m_onChange();
    }

    TBrush *m_fill;
    TBrush *m_activeFill;
    TFont *m_font;
    TAlphaColor m_textColor{0xFF606060};
    TAlphaColor m_activeTextColor{0xFF1E6FD9};
    TAlphaColor m_indicatorColor{0xFF1E6FD9};
    float m_textSpacing = 10;
    std::function<void()> m_onChange;
};

class TUxPageControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(TUxPageControlPages *Pages READ Pages)
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
    Q_PROPERTY(TUxTabSetTabSize *TabSize READ TabSize)
    Q_PROPERTY(TUxTabSetLayout *Layout READ Layout)
    Q_PROPERTY(TUxTabSetAppearance *TabAppearance READ TabAppearance)
    Q_PROPERTY(TUxPageChangeEvent OnChangePage READ OnChangePage WRITE SetOnChangePage)
    Q_PROPERTY(TUxPageBeforeChangeEvent OnBeforeChangePage READ OnBeforeChangePage WRITE SetOnBeforeChangePage)

public:
    explicit TUxPageControl(TComponent *owner = nullptr);
    ~TUxPageControl() override;

    TUxPageControlPages *Pages() const { return m_pages; }
    // -1 without pages. Setting an index out of range or of a disabled page does nothing;
    // OnBeforeChangePage may refuse; OnChangePage follows a change.
    int ActivePageIndex() const { return m_activeIndex; }
    void SetActivePageIndex(int index);
    Q_INVOKABLE TUxPageControlContainer *ActiveContainer() const;
    // Adds a page with that tab text; returns its container.
    Q_INVOKABLE TUxPageControlContainer *AddPage(const QString &text);

    TUxTabSetTabSize *TabSize() const { return m_tabSize; }
    TUxTabSetLayout *Layout() const { return m_layout; }
    TUxTabSetAppearance *TabAppearance() const { return m_appearance; }

    // The tab's rectangle in the control, and the tab under a point (-1 for none).
    QRectF TabRect(int index) const;
    int TabAt(QPointF p) const;
    // The area under (or over) the tabs that the containers fill.
    QRectF PageRect() const;

    TUxPageChangeEvent OnChangePage() const { return m_onChangePage; }
    void SetOnChangePage(TUxPageChangeEvent e) { m_onChangePage = e; }
    TUxPageBeforeChangeEvent OnBeforeChangePage() const { return m_onBeforeChangePage; }
    void SetOnBeforeChangePage(TUxPageBeforeChangeEvent e) { m_onBeforeChangePage = e; }

protected:
    // The container a new page gets; subclasses return their own class.
    virtual TUxPageControlContainer *CreatePageContainer(TComponent *owner);
    // A page changed (its previous and new index), after the containers were switched.
    virtual void DoChangePage(int previous, int current);
    void Paint(QPainter &painter) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void GeometryChanged() override;
    // A container freed or moved elsewhere takes its page with it.
    void ChildrenChanged() override;

private:
    friend class TUxPageControlPages;
    friend class TUxPageControlPage;
    void PagesChanged(const TUxPageControlContainer *wasActive);
    void LayoutPages();
    float TabWidth(int index) const;
    float TabBarHeight() const;

    TUxPageControlPages *m_pages;
    TUxTabSetTabSize *m_tabSize;
    TUxTabSetLayout *m_layout;
    TUxTabSetAppearance *m_appearance;
    int m_activeIndex = -1;
    TUxPageChangeEvent m_onChangePage;
    TUxPageBeforeChangeEvent m_onBeforeChangePage;
};
