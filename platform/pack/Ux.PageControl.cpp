/*
 * Keeps a list of pages, each pairing a tab with a container control, and shows the container of
 * the active tab while hiding the rest. Changes to the list end in PagesChanged, which finds the
 * active page again by its container, since its index may have moved. A click goes through TabAt
 * to SetActivePageIndex, which asks the before-change handler, lays out the containers and then
 * reports the change. Size and position settings call back into LayoutPages, appearance settings
 * only into Repaint. Tab rectangles are worked out anew on each call, so painting and hit testing
 * agree.
 */
#include "Ux.PageControl.h"

#include "Ux.Grid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace {

void RegisterPageTypes()
{
    // A function-local static runs the lambda once, on the first call, so constructing further
    // page controls registers nothing again.
    static const bool done = [] {
        RegisterPackTypes();
        qRegisterMetaType<TUxPageChangeEvent>("TUxPageChangeEvent");
        qRegisterMetaType<TUxPageBeforeChangeEvent>("TUxPageBeforeChangeEvent");
        return true;
    }();
    (void)done;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Containers and pages

TUxPageControlContainer::TUxPageControlContainer(TComponent *owner) : TControl(owner)
{
    SetClipChildren(true);
}

// The answer comes from the current parent, so it follows a container that is moved and is null
// while the parent is not a page control.
TUxPageControl *TUxPageControlContainer::PageControl() const
{
    return dynamic_cast<TUxPageControl *>(Parent());
}

int TUxPageControlContainer::PageIndex() const
{
    const TUxPageControl *control = PageControl();
    return control ? control->Pages()->IndexOfContainer(this) : -1;
}

TUxPageControlPage::TUxPageControlPage(TUxPageControl &owner, TUxPageControlContainer *container)
    : m_owner(owner), m_container(container)
{
}

// The text can change the width of its own tab and so the place of later ones, but TabRect
// measures afresh and the page area does not depend on it, so a repaint is enough.
void TUxPageControlPage::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_owner.Repaint();
}

// Disabling the active page leaves it showing; it only greys the tab and stops SetActivePageIndex
// from choosing it later.
void TUxPageControlPage::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_owner.Repaint();
}

TUxPageControlPage *TUxPageControlPages::Items(int index) const
{
    CheckListIndex(index, Count());
    return m_pages[std::size_t(index)].get();
}

TUxPageControlPage *TUxPageControlPages::Add()
{
    TUxPageControlContainer *container = m_owner.CreatePageContainer(m_owner.Owner());
    TUxPageControlContainer *active = m_owner.ActiveContainer();
    // Parented before it is listed, because ChildrenChanged drops a listed page whose container
    // has another parent.
    container->SetParent(&m_owner);
    m_pages.push_back(MakeHeld<TUxPageControlPage>(m_owner, container));
    // For the first page active is null and m_activeIndex goes from -1 to 0 without a change
    // event; later pages leave the active one as it was.
    m_owner.PagesChanged(active);
    return m_pages.back().get();
}

void TUxPageControlPages::Delete(int index)
{
    CheckListIndex(index, Count());
    TUxPageControlContainer *active = m_owner.ActiveContainer();
    // The page leaves the list before its container is freed, so a ChildrenChanged during the free
    // no longer finds it. The local pointer keeps the page object alive until the end of the
    // method.
    std::unique_ptr<TUxPageControlPage> page = std::move(m_pages[std::size_t(index)]);
    m_pages.erase(m_pages.begin() + index);
    TObject::Free(page->Container());
    m_owner.PagesChanged(active);
}

void TUxPageControlPages::Clear()
{
    // Deleting from the end leaves earlier indexes alone. With three pages and the last active,
    // changes 2 to 1 and 1 to 0 are reported, and the final deletion sets -1 without an event.
    while (Count() > 0)
        Delete(Count() - 1);
}

int TUxPageControlPages::IndexOfContainer(const TUxPageControlContainer *container) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->Container() == container)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tab settings

TUxTabSetTabSize::TUxTabSetTabSize(std::function<void()> onChange)
    : m_margins(NewHeld<TBounds>(onChange)), m_onChange(std::move(onChange))
{
}

TUxTabSetTabSize::~TUxTabSetTabSize()
{
    delete m_margins;
}

void TUxTabSetTabSize::SetWidth(float w)
{
    // Negative values and NaN fail the first test and are ignored; 0 passes, as it selects widths
    // measured from the text.
    if (w >= 0 && w != m_width) {
        m_width = w;
        m_onChange();
    }
}

void TUxTabSetTabSize::SetHeight(float h)
{
    if (h >= 0 && h != m_height) {
        m_height = h;
        m_onChange();
    }
}

void TUxTabSetLayout::SetPosition(TUxTabPosition p)
{
    if (p != m_position) {
        m_position = p;
        m_onChange();
    }
}

TUxTabSetAppearance::TUxTabSetAppearance(std::function<void()> onChange)
    : m_fill(NewHeld<TBrush>(TBrushKind::Solid, TAlphaColor(0xFFF4F5F7), onChange)),
      m_activeFill(NewHeld<TBrush>(TBrushKind::Solid, TAlphaColors::White, onChange)),
      m_font(NewHeld<TFont>(onChange)),
      m_onChange(std::move(onChange))
{
}

TUxTabSetAppearance::~TUxTabSetAppearance()
{
    delete m_fill;
    delete m_activeFill;
    delete m_font;
}

// ---------------------------------------------------------------------------------------------
// Page control

TUxPageControl::TUxPageControl(TComponent *owner)
    : TControl(owner),
      m_pages(NewHeld<TUxPageControlPages>(*this)),
      m_tabSize(NewHeld<TUxTabSetTabSize>([this] { LayoutPages(); })),
      m_layout(NewHeld<TUxTabSetLayout>([this] { LayoutPages(); })),
      m_appearance(NewHeld<TUxTabSetAppearance>([this] { Repaint(); }))
{
    RegisterPageTypes();
    SetClipChildren(true);
    // Comes after the four helper objects exist, because GeometryChanged leads to LayoutPages,
    // which reads them.
    SetBounds(0, 0, 300, 250);
}

TUxPageControl::~TUxPageControl()
{
    // The containers are children and go with the control; the pages only point at them.
    delete m_pages;
    delete m_tabSize;
    delete m_layout;
    delete m_appearance;
}

TUxPageControlContainer *TUxPageControl::CreatePageContainer(TComponent *owner)
{
    return new TUxPageControlContainer(owner);
}

TUxPageControlContainer *TUxPageControl::AddPage(const QString &text)
{
    TUxPageControlPage *page = m_pages->Add();
    page->SetText(text);
    return page->Container();
}

TUxPageControlContainer *TUxPageControl::ActiveContainer() const
{
    const TUxPageControlPage *page = m_pages->At(m_activeIndex);
    return page ? page->Container() : nullptr;
}

void TUxPageControl::SetActivePageIndex(int index)
{
    const TUxPageControlPage *page = m_pages->At(index);
    if (index == m_activeIndex || !page || !page->Enabled())
        return;
    bool allow = true;
    const QPointer<TUxPageControl> self(this); // the handler may free the control
    m_onBeforeChangePage(this, m_activeIndex, index, allow);
    // The handler may also have deleted pages, so the index is tested again. self comes first,
    // since the other tests mean nothing once the control is gone.
    if (!self || !allow || !m_pages->At(index))
        return;
    const int previous = m_activeIndex;
    m_activeIndex = index;
    // The containers are switched before the event, so a handler already sees the new page as
    // active.
    LayoutPages();
    DoChangePage(previous, index);
}

void TUxPageControl::DoChangePage(int previous, int current)
{
    m_onChangePage(this, previous, current);
}

// Called after the list has changed, with the container that was active before. That container may
// already be freed, so the pointer is only compared, not followed.
void TUxPageControl::PagesChanged(const TUxPageControlContainer *wasActive)
{
    const int still = m_pages->IndexOfContainer(wasActive);
    if (wasActive && still >= 0) {
        // With page 2 active and page 0 deleted, still is 1; no event is raised, as the same page
        // stays in view.
        m_activeIndex = still; // the same page, perhaps at another index
        LayoutPages();
        return;
    }
    // The active page went (or there was none): its neighbour, or the first page, shows.
    const int count = m_pages->Count();
    const int previous = m_activeIndex;
    // With three pages and the last one deleted while active, 2 is clamped to 1. If page 1 goes
    // instead, the index stays 1 but now means the page that followed, so the event reports 1 and
    // 1.
    m_activeIndex = count == 0 ? -1 : std::clamp(previous, 0, count - 1);
    LayoutPages();
    if (wasActive && m_activeIndex >= 0)
        DoChangePage(previous, m_activeIndex);
}

float TUxPageControl::TabBarHeight() const
{
    return m_tabSize->Margins()->GetTop() + m_tabSize->Height() + m_tabSize->Margins()->GetBottom();
}

QRectF TUxPageControl::PageRect() const
{
    // Capped so that the page height cannot go below zero: a control 20 high with a bar of 32 gets
    // a page area of height 0.
    const float bar = std::min(TabBarHeight(), GetHeight());
    if (m_layout->Position() == TUxTabPosition::tpBottom)
        return QRectF(0, 0, GetWidth(), GetHeight() - bar);
    return QRectF(0, bar, GetWidth(), GetHeight() - bar);
}

// The index must be valid, as the page is used without a null test. Without a fixed width, a text
// 40 wide with spacing 10 gives a tab of 60.
float TUxPageControl::TabWidth(int index) const
{
    if (m_tabSize->Width() > 0)
        return m_tabSize->Width();
    const QFontMetricsF metrics(m_appearance->Font()->ToQFont());
    return float(metrics.horizontalAdvance(m_pages->At(index)->Text()) + 2 * m_appearance->TextSpacing());
}

QRectF TUxPageControl::TabRect(int index) const
{
    if (!m_pages->At(index))
        return {};
    // Tabs follow each other without gaps from the left margin: with a fixed width of 80 and no
    // margin, tab 2 starts at 160.
    float x = m_tabSize->Margins()->GetLeft();
    for (int i = 0; i < index; ++i)
        x += TabWidth(i);
    const float top = m_layout->Position() == TUxTabPosition::tpBottom
        ? GetHeight() - TabBarHeight() + m_tabSize->Margins()->GetTop()
        : m_tabSize->Margins()->GetTop();
    return QRectF(x, top, TabWidth(index), m_tabSize->Height());
}

// QRectF counts its edges as inside, so a point on the border shared by two tabs goes to the left
// one, which is tried first.
int TUxPageControl::TabAt(QPointF p) const
{
    for (int i = 0; i < m_pages->Count(); ++i)
        if (TabRect(i).contains(p))
            return i;
    return -1;
}

// Hidden containers get the same bounds as the visible one. An active index of -1 hides them all.
void TUxPageControl::LayoutPages()
{
    const QRectF page = PageRect();
    for (int i = 0; i < m_pages->Count(); ++i) {
        TUxPageControlContainer *container = m_pages->At(i)->Container();
        container->SetBounds(float(page.x()), float(page.y()), float(page.width()), float(page.height()));
        container->SetVisible(i == m_activeIndex);
    }
    Repaint();
}

void TUxPageControl::GeometryChanged()
{
    TControl::GeometryChanged();
    LayoutPages();
}

void TUxPageControl::ChildrenChanged()
{
    TControl::ChildrenChanged();
    auto &pages = m_pages->m_pages;
    // Taken before remove_if, which moves the remaining pages forward so that m_activeIndex may no
    // longer match.
    TUxPageControlContainer *active = ActiveContainer();
    const auto gone = std::remove_if(pages.begin(), pages.end(),
                                     [this](const auto &page) { return page->Container()->Parent() != this; });
    if (gone == pages.end())
        return;
    pages.erase(gone, pages.end());
    PagesChanged(active);
}

void TUxPageControl::Paint(QPainter &painter)
{
    const bool bottom = m_layout->Position() == TUxTabPosition::tpBottom;
    const QRectF bar = bottom ? QRectF(0, GetHeight() - TabBarHeight(), GetWidth(), TabBarHeight())
                              : QRectF(0, 0, GetWidth(), TabBarHeight());
    if (m_appearance->Fill()->Paints())
        painter.fillRect(bar, m_appearance->Fill()->ToQBrush());
    painter.setFont(m_appearance->Font()->ToQFont());
    for (int i = 0; i < m_pages->Count(); ++i) {
        const QRectF tab = TabRect(i);
        const bool active = i == m_activeIndex;
        if (active && m_appearance->ActiveFill()->Paints())
            painter.fillRect(tab, m_appearance->ActiveFill()->ToQBrush());
        TAlphaColor ink = active ? m_appearance->ActiveTextColor() : m_appearance->TextColor();
        // Grey wins over the active colour too, since an active page can be disabled.
        if (!m_pages->At(i)->Enabled())
            ink = TAlphaColor(0xFFB0B0B0);
        painter.setPen(AlphaColorToQColor(ink));
        painter.drawText(tab, Qt::AlignCenter, m_pages->At(i)->Text());
        if (active) {
            // The line lies on the tab's edge facing the pages: the top edge for tabs at the
            // bottom, otherwise the bottom edge.
            const QRectF line = bottom ? QRectF(tab.left(), tab.top(), tab.width(), 3)
                                       : QRectF(tab.left(), tab.bottom() - 3, tab.width(), 3);
            painter.fillRect(line, AlphaColorToQColor(m_appearance->ActiveIndicatorColor()));
        }
    }
}

void TUxPageControl::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    const int tab = TabAt(QPointF(x, y));
    // Disabled tabs need no test here, as SetActivePageIndex ignores them. The button is not
    // looked at, so each one switches pages.
    if (tab >= 0)
        SetActivePageIndex(tab);
}
