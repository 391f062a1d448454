// The profile page (what it shows of the member, its layout, its buttons) and the bottom
// navigation bar (tabs, the add button, the active mark and the bottom inset).

#include "SignedInFixture.h"
#include "uAppUi.h"
#include "uBottomNav.h"
#include "uProfileView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

// Each test works on a new profile view parented to the signed-in fixture's host form, so sizing
// the host sizes the page and GrabForm can capture it. The tests feed the view through SetEmail,
// SetProfile and SetUpdateAvailable, then read its labels, rows and buttons back.
class ProfileViewTest : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        view = new TProfileView(host);
        view->SetParent(host);
    }
    // Varies just the five fields that the tests look at. The user name, the "10", the bio and the
    // link stay fixed, so a changed label can come from these arguments alone.
    void Profile(const QString &display, const QString &name, const QString &surname, const QString &code,
                 const QString &status)
    {
        view->SetProfile(display, "kullanici", name, surname, code, status, "10", "bio", "https://ornek.com");
    }

    TProfileView *view = nullptr;
};

TEST_F(ProfileViewTest, EmailGivesTheInitialUntilANameIsKnown)
{
    EXPECT_EQ(view->NameLabel()->GetText(), "Vandrel Kullanıcısı");
    // An address of blanks counts as none: the placeholder is shown, and the initial falls back to
    // the "V" of the default name.
    view->SetEmail("   ");
    EXPECT_EQ(view->EmailLabel()->GetText(), TProfileView::PlaceholderEmail());
    EXPECT_EQ(view->InitialLabel()->GetText(), "V");
    view->SetEmail("zeynep@ornek.com");
    EXPECT_EQ(view->EmailLabel()->GetText(), "zeynep@ornek.com");
    // The initial is the address's first letter in upper case, while the name label keeps its
    // default, because an address is not a name.
    EXPECT_EQ(view->InitialLabel()->GetText(), "Z");
    EXPECT_EQ(view->NameLabel()->GetText(), "Vandrel Kullanıcısı");
}

// The full name row joins name and surname with a space and trims the ends only: " Zeynep " and
// "Kaya" give "Zeynep  Kaya", with both inner spaces kept. With both parts empty the display name
// is used, and with that empty too the "Belirtilmemiş" text.
TEST_F(ProfileViewTest, FullNameAndUserCodeRows)
{
    const struct {
        const char *display, *name, *surname;
        const char *fullName;
    } cases[] = {
        {"Zeynep K.", " Zeynep ", "Kaya", "Zeynep  Kaya"},
        {"Zeynep K.", "", "", "Zeynep K."},
        {"", "", "", "Belirtilmemiş"},
        {"  ", "", "Kaya", "Kaya"},
    };
    for (const auto &c : cases) {
        Profile(QString::fromUtf8(c.display), QString::fromUtf8(c.name), QString::fromUtf8(c.surname), "", "");
        EXPECT_EQ(view->AccountValue(0)->GetText(), QString::fromUtf8(c.fullName)) << c.display << "|" << c.name;
    }
    // The loop passed an empty code each time, so the row must still hold the dash it started
    // with.
    EXPECT_EQ(view->AccountValue(1)->GetText(), "—");
    Profile("Zeynep", "", "", " MPG-1 ", "");
    EXPECT_EQ(view->AccountValue(1)->GetText(), "MPG-1");
    Profile("Zeynep", "", "", "", ""); // an empty code keeps the one shown
    EXPECT_EQ(view->AccountValue(1)->GetText(), "MPG-1");
    EXPECT_EQ(view->NameLabel()->GetText(), "Zeynep");
    EXPECT_EQ(view->InitialLabel()->GetText(), "Z");
    GrabForm(*host, "profile");
}

// Status "0" hides the pill, "1" shows it and a blank one changes nothing. The hidden state has to
// survive layout and SetEmail, since both run again after the profile has loaded.
TEST_F(ProfileViewTest, TheStatusPillFollowsTheMemberThroughEveryLayout)
{
    EXPECT_TRUE(view->StatusPill()->GetVisible());
    Profile("Zeynep", "", "", "", "0");
    EXPECT_FALSE(view->StatusPill()->GetVisible());
    host->SetClientSize(700, 844); // a resize lays the page out again
    view->RefreshLayout();
    EXPECT_FALSE(view->StatusPill()->GetVisible());
    view->SetEmail(kEmail); // opening the profile tab
    EXPECT_FALSE(view->StatusPill()->GetVisible());
    Profile("Zeynep", "", "", "", " "); // no status given: unchanged
    EXPECT_FALSE(view->StatusPill()->GetVisible());
    Profile("Zeynep", "", "", "", "1");
    EXPECT_TRUE(view->StatusPill()->GetVisible());
}

TEST_F(ProfileViewTest, OpeningTheTabKeepsTheLoadedNameButAnotherMemberStartsAfresh)
{
    // The address goes first: a different address clears the loaded profile, so one set after
    // Profile would wipe the values checked below.
    view->SetEmail(kEmail);
    Profile("Zeynep Kaya", "Zeynep", "Kaya", "MPG-1", "0");
    // The same address again must be recognised as the same member; a reset here would replace the
    // loaded name with the default until the next profile reply.
    view->SetEmail(kEmail);
    EXPECT_EQ(view->NameLabel()->GetText(), "Zeynep Kaya");
    EXPECT_EQ(view->InitialLabel()->GetText(), "Z");
    EXPECT_EQ(view->AccountValue(0)->GetText(), "Zeynep Kaya");

    view->SetEmail("baska@ornek.com"); // after a logout, another member signs in
    EXPECT_EQ(view->NameLabel()->GetText(), "Vandrel Kullanıcısı");
    EXPECT_EQ(view->InitialLabel()->GetText(), "B");
    EXPECT_EQ(view->AccountValue(0)->GetText(), "—");
    EXPECT_EQ(view->AccountValue(1)->GetText(), "—");
    // The first member's "0" had hidden the pill. It must be back, or the new member would inherit
    // that status.
    EXPECT_TRUE(view->StatusPill()->GetVisible());
}

TEST_F(ProfileViewTest, LayoutCentresAColumnOfClampedWidth)
{
    const struct {
        int width;
        float left, column;
    } cases[] = {{390, 16, 358}, {200, -20, 240}, {720, 24, 620 + 0}, {1400, 390, 620}};
    for (const auto &c : cases) {
        // No RefreshLayout follows, so the checks below also need the resize itself to lay the
        // page out before SetClientSize returns.
        host->SetClientSize(c.width, 844);
        const float pw = c.column;
        // The expected widths fit the host's width less 32, held between 240 and 620: 390 gives
        // 358, 200 would give 168 and is raised to 240, and 1400 would give 1368 and is cut to
        // 620.
        EXPECT_FLOAT_EQ(view->Column()->GetWidth(), pw) << c.width;
        // On a host narrower than the minimum column the left edge goes negative instead of the
        // column shrinking: (200 - 240) / 2 = -20.
        EXPECT_FLOAT_EQ(view->Column()->Position()->GetX(), (c.width - pw) / 2) << c.width;
        EXPECT_FLOAT_EQ(view->StatusPill()->Position()->GetX(), (pw - 106) / 2);
    }
    host->SetClientSize(390, 844);
    // Hero 22..168, captions and cards of 124 and 62, the two buttons, the version line.
    const float logoutY = 22 + 146 + 28 + 26 + 124 + 26 + 26 + 62 + 28;
    // The sum comes to 488, which puts the delete button at 554, the version line at 626 and the
    // column's end at 694. Changing the height of one block above moves everything below it.
    EXPECT_FLOAT_EQ(view->LogoutButton()->Position()->GetY(), logoutY);
    EXPECT_FLOAT_EQ(view->DeleteButton()->Position()->GetY(), logoutY + 66);
    EXPECT_FLOAT_EQ(view->VersionLabel()->Position()->GetY(), logoutY + 66 + 72);
    EXPECT_FLOAT_EQ(view->Column()->GetHeight(), logoutY + 66 + 72 + 68);
    EXPECT_EQ(view->VersionLabel()->GetText(), "Vandrel App Mobile · Sürüm 1.0.24");
}

TEST_F(ProfileViewTest, ActionCaptionsNeverRunIntoTheirIcons)
{
    // The shell's font stands in for "Segoe UI" where the system has none.
    const QFont shellFont = view->DeleteText()->TextSettings()->Font()->ToQFont();
    if (!QFontDatabase::hasFamily(ShellFontFamily)) {
        // QFontInfo tells which family Qt really resolved, whereas the QFont itself would only
        // repeat the requested name.
        EXPECT_EQ(QFontInfo(shellFont).family(), "Inter");
    }

    // With it, and with a font a few per cent wider, at a phone, a narrow and a desktop width.
    for (const QString &family : {ShellFontFamily, QStringLiteral("DejaVu Sans")}) {
        for (const float width : {390.0f, 300.0f, 1100.0f}) {
            SCOPED_TRACE((family + QStringLiteral(" at %1").arg(width)).toStdString());
            // Both captions get the font before RefreshLayout runs, so that the layout is made
            // with the font measured below.
            for (TLabel *caption : {view->LogoutText(), view->DeleteText()})
                caption->TextSettings()->Font()->SetFamily(family);
            view->SetBounds(0, 0, width, 800);
            view->RefreshLayout();
            const struct {
                TPath *icon;
                TLabel *caption;
            } pairs[] = {{view->LogoutIcon(), view->LogoutText()}, {view->DeleteIcon(), view->DeleteText()}};
            for (const auto &pair : pairs) {
                const QFont font = pair.caption->TextSettings()->Font()->ToQFont();
                const float textWidth = float(QFontMetricsF(font).horizontalAdvance(pair.caption->GetText()));
                // The caption is taken as centred in its label, so half of the free width lies
                // left of the text: a 60 wide text in a 100 wide label at X 40 starts at 60.
                // Comparing label edges instead would miss text that is wider than its label.
                const float textLeft = pair.caption->Position()->GetX() + (pair.caption->GetWidth() - textWidth) / 2;
                const float iconRight = pair.icon->Position()->GetX() + pair.icon->GetWidth();
                const float buttonWidth = pair.caption->ParentControl()->GetWidth();
                EXPECT_GE(textLeft - iconRight, 4) << pair.caption->GetText().toStdString();
                EXPECT_GE(pair.icon->Position()->GetX(), 0);
                EXPECT_LE(textLeft + textWidth, buttonWidth) << pair.caption->GetText().toStdString();
            }
        }
    }
    GrabForm(*host, QStringLiteral("profile-font"));
}

TEST_F(ProfileViewTest, ButtonsReportAndTheUpdateLinkOpensOnlyHttps)
{
    EventCounter logouts, deletes;
    view->OnLogout = logouts.Event();
    view->OnDeleteAccount = deletes.Event();
    // Each press dips its button and brings it back (the way down and the way back start
    // together, so how deep the dip shows depends on the frames).
    for (TRectangle *button : {view->LogoutButton(), view->DeleteButton()}) {
        const TOpacityTrace trace = TraceOpacity(button, [button] { button->Click(); });
        EXPECT_FLOAT_EQ(trace.LowestTarget(), 0.6f);
        EXPECT_FLOAT_EQ(trace.Final, 1);
    }
    EXPECT_EQ(logouts.Count, 1);
    EXPECT_EQ(deletes.Count, 1);

    struct {
        // An error is stored with a leading "!", so one list comparison checks the text, the order
        // and the error flag together.
        QStringList Texts;
        void Status(TObject *, const QString &text, bool isError) { Texts << (isError ? "!" : "") + text; }
    } statuses;
    view->OnStatus = TAppStatusEvent::Bind<&decltype(statuses)::Status>(&statuses);
    UrlRecorder urls;
    TUrlOpener::Set(&urls);
    view->VersionClick(nullptr); // no update offered: nothing to open
    EXPECT_EQ(statuses.Texts, QStringList());
    view->SetUpdateAvailable("1.1.0", "http://ornek.com/indir");
    EXPECT_EQ(view->VersionLabel()->GetText(), "Yeni sürüm hazır: 1.1.0 — indir");
    view->VersionClick(nullptr); // not https: not opened, and the member is told
    EXPECT_EQ(statuses.Texts, QStringList({"!" + PageNotOpenedMessage()}));
    // The blanks around the link must be trimmed before the https check and before opening, as the
    // recorder expects the bare address.
    view->SetUpdateAvailable("1.1.0", " https://vandrel.app/indir ");
    view->VersionClick(nullptr);
    EXPECT_EQ(urls.opened, QStringList({"https://vandrel.app/indir"}));
    // A page that opens adds no status, so the one entry is still that of the refused http link.
    EXPECT_EQ(statuses.Texts.size(), 1);
    urls.succeed = false; // no browser
    view->VersionClick(nullptr);
    EXPECT_EQ(statuses.Texts, QStringList({"!" + PageNotOpenedMessage(), "!" + PageNotOpenedMessage()}));
}

class BottomNavTest : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        nav = new TBottomNav(host);
        nav->SetParent(host);
        nav->OnNavigate = TNavEvent::Bind<&BottomNavTest::Navigated>(this);
    }
    void Navigated(TObject *, TNavItem item) { reported.push_back(item); }
    // Counts the visible pills, which also catches a mark left behind on the previous tab; looking
    // at the clicked tab alone would not.
    int MarkedTabs() const
    {
        int marked = 0;
        for (int i = 0; i < TBottomNav::TabCount; ++i)
            marked += nav->TabPill(i)->GetVisible() ? 1 : 0;
        return marked;
    }

    TBottomNav *nav = nullptr;
    std::vector<TNavItem> reported;
};

TEST_F(BottomNavTest, TabsReportTheirItemAndMarkThemselves)
{
    EXPECT_EQ(nav->GetActiveItem(), TNavItem::niApps);
    EXPECT_TRUE(nav->TabPill(0)->GetVisible());
    EXPECT_EQ(nav->TabLabel(0)->GetText(), "Uygulamalar");
    const TNavItem expected[] = {TNavItem::niApps, TNavItem::niFavorites, TNavItem::niRecent, TNavItem::niProfile};
    // Going from the last tab to the first makes each click a real change, because tab 0 is active
    // at the start. It also leaves niApps active for the add button check below.
    for (int i = TBottomNav::TabCount - 1; i >= 0; --i) {
        nav->Tab(i)->Click();
        EXPECT_EQ(reported.back(), expected[i]);
        EXPECT_EQ(nav->GetActiveItem(), expected[i]);
        EXPECT_EQ(MarkedTabs(), 1);
        EXPECT_TRUE(nav->TabPill(i)->GetVisible());
        EXPECT_EQ(nav->TabLabel(i)->TextSettings()->GetFontColor(), TAlphaColor(0xFF1D4ED8));
    }
    // Tab 1 was active during the loop, so this shows that losing the mark restores the grey
    // caption.
    EXPECT_EQ(nav->TabLabel(1)->TextSettings()->GetFontColor(), TAlphaColor(0xFF95A1B0));

    // The add button asks for the join dialog and leaves the mark where it was.
    const TOpacityTrace trace = TraceOpacity(nav->AddButton(), [&] { nav->AddButton()->Click(); });
    EXPECT_EQ(reported.back(), TNavItem::niAdd);
    EXPECT_EQ(nav->GetActiveItem(), TNavItem::niApps);
    EXPECT_FLOAT_EQ(trace.LowestTarget(), 0.72f) << "the add button answers the press";
    EXPECT_FLOAT_EQ(trace.Final, 1);

    // Setting the item marks without reporting; the add item marks no tab.
    reported.clear();
    nav->SetActiveItem(TNavItem::niAdd);
    EXPECT_EQ(MarkedTabs(), 0);
    nav->SetActiveItem(TNavItem::niRecent);
    EXPECT_TRUE(nav->TabPill(2)->GetVisible());
    EXPECT_TRUE(reported.empty());
}

TEST_F(BottomNavTest, FiveSlotsAcrossAndTheInsetBelow)
{
    host->SetClientSize(400, 844);
    EXPECT_FLOAT_EQ(nav->GetHeight(), 76);
    // The bar's 400 is split into five slots of 80. The slot at 160 belongs to the add button, so
    // tabs 2 and 3 sit one slot further right than their index says.
    const float slotX[] = {0, 80, 240, 320};
    for (int i = 0; i < TBottomNav::TabCount; ++i) {
        EXPECT_FLOAT_EQ(nav->Tab(i)->Position()->GetX(), slotX[i]);
        EXPECT_FLOAT_EQ(nav->Tab(i)->GetWidth(), 80);
        EXPECT_FLOAT_EQ(nav->TabPill(i)->Position()->GetX(), 17);
        EXPECT_FLOAT_EQ(nav->TabLabel(i)->GetWidth(), 80);
    }
    EXPECT_FLOAT_EQ(nav->AddButton()->Position()->GetX(), 171);
    // The negative Y lets the button rise 24 above the bar's top edge.
    EXPECT_FLOAT_EQ(nav->AddButton()->Position()->GetY(), -24);

    const struct {
        float inset, height;
    } cases[] = {{-5, 76}, {0, 76}, {10, 86}, {-1, 76}};
    for (const auto &c : cases) {
        // The height is 76 plus the inset, with a negative inset counted as 0. Going from 10 to -1
        // must return from 86 to 76, which shows that a new inset replaces the old one and does
        // not add to it.
        nav->SetBottomInset(c.inset);
        EXPECT_FLOAT_EQ(nav->GetHeight(), c.height) << c.inset;
        EXPECT_FLOAT_EQ(nav->GetBottomInset(), std::max(0.0f, c.inset));
    }
    // Relies on the last case having brought the height back to 76: the bar rests on the host's
    // bottom edge, at 768.
    EXPECT_FLOAT_EQ(nav->Position()->GetY(), 844 - 76);
    GrabForm(*host, "bottom-nav");
}

} // namespace
