// The page control: pages and their containers, switching by tab clicks and by code, the
// change events, and pages that go away.

#include "../fmx/FmxInput.h"
#include "Ux.PageControl.h"

#include <gtest/gtest.h>

namespace {

// Exercises a page control with three pages on a 400 by 300 form, switching by tab clicks and by
// index. The control asks Before whether a page may be entered and reports a completed switch to
// Changed, which stores the previous and the new index. The tests compare that log with the active
// page and the visibility and bounds of the containers, including after pages are deleted or a
// container is freed.
struct PageLog {
    std::vector<std::pair<int, int>> changes;
    int refuse = -1; // a page that may not be entered
    void Changed(TObject *, int previous, int current) { changes.push_back({previous, current}); }
    void Before(TObject *, int, int next, bool &allow) { allow = next != refuse; }
};

class PageControl : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientSize(400, 300);
        pages = new TUxPageControl(&form);
        pages->SetParent(&form);
        pages->SetAlign(TAlignLayout::Client);
        // Tab n spans x from 100n to 100n + 100, so three tabs end at 300 and a click at x 350
        // meets none.
        pages->TabSize()->SetWidth(100);
        first = pages->AddPage("First");
        second = pages->AddPage("Second");
        third = pages->AddPage("Third");
        // Bound once the pages exist, so the log covers what happens from here on.
        pages->SetOnChangePage(TUxPageChangeEvent::Bind<&PageLog::Changed>(&log));
        pages->SetOnBeforeChangePage(TUxPageBeforeChangeEvent::Bind<&PageLog::Before>(&log));
        form.Show();
    }
    TForm form;
    TUxPageControl *pages = nullptr;
    TUxPageControlContainer *first = nullptr, *second = nullptr, *third = nullptr;
    PageLog log;
};

TEST_F(PageControl, TheFirstPageShowsAndContainersFillTheRoomUnderTheTabs)
{
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_TRUE(first->GetVisible());
    EXPECT_FALSE(second->GetVisible());
    EXPECT_EQ(first->Parent(), pages);
    EXPECT_EQ(first->Owner(), &form) << "owned by the form, so the form finds it by name";
    EXPECT_EQ(second->PageIndex(), 1);
    const float bar = pages->TabSize()->Height();
    EXPECT_EQ(first->BoundsRect(), QRectF(0, bar, 400, 300 - bar));

    pages->TabSize()->Margins()->SetTop(15);
    // The second page is hidden at this point, yet its container must already follow the new
    // margin: 15 lower and 15 shorter.
    EXPECT_EQ(second->BoundsRect(), QRectF(0, bar + 15, 400, 300 - bar - 15));
    form.SetClientSize(500, 320);
    EXPECT_EQ(third->BoundsRect().size(), QSizeF(500, 320 - bar - 15));
    EXPECT_TRUE(log.changes.empty()) << "no change while building";
}

TEST_F(PageControl, ClickingATabSwitchesPagesAndFiresTheChange)
{
    const QRectF tab = pages->TabRect(1);
    EXPECT_EQ(tab, QRectF(0 + 100, 0, 100, pages->TabSize()->Height()));
    ClickAt(form, tab.center());
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_FALSE(first->GetVisible());
    EXPECT_TRUE(second->GetVisible());
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0], std::make_pair(0, 1));

    ClickAt(form, tab.center()); // the active tab again: nothing
    ClickAt(form, QPointF(350, 10)); // no tab there
    EXPECT_EQ(log.changes.size(), 1u);

    // Before now answers no for page 2, so the active page stays and no change is logged.
    log.refuse = 2;
    pages->SetActivePageIndex(2);
    EXPECT_EQ(pages->ActivePageIndex(), 1) << "refused";
    pages->Pages()->Items(0)->SetEnabled(false);
    pages->SetActivePageIndex(0);
    pages->SetActivePageIndex(7);
    EXPECT_EQ(pages->ActivePageIndex(), 1) << "a disabled page or no page at all";
    EXPECT_EQ(log.changes.size(), 1u);
}

TEST_F(PageControl, PagesThatGoAwayTakeTheirContainers)
{
    pages->SetActivePageIndex(2);
    // Drops the switch to page 2, so that only events caused by the deletions remain.
    log.changes.clear();
    pages->Pages()->Delete(0);
    // An index that moves only because an earlier page went is not a page change, so no event may
    // follow.
    EXPECT_EQ(pages->ActivePageIndex(), 1) << "the same page, one place earlier";
    EXPECT_EQ(pages->ActiveContainer(), third);
    EXPECT_TRUE(log.changes.empty());

    // Freeing the container removes its page too. Page 1 was active, so the control falls back to
    // page 0 and, unlike the deletion above, reports the change. The fixture's pointer is not used
    // after this.
    TObject::Free(third); // a script frees the active page's container
    EXPECT_EQ(pages->Pages()->Count(), 1);
    EXPECT_EQ(pages->ActiveContainer(), second);
    EXPECT_TRUE(second->GetVisible());
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0], std::make_pair(1, 0));

    pages->Pages()->Clear();
    // With no pages left the index is -1, not 0.
    EXPECT_EQ(pages->ActivePageIndex(), -1);
    EXPECT_EQ(pages->ActiveContainer(), nullptr);
    EXPECT_EQ(form.FindComponent("x"), nullptr);
}

} // namespace
