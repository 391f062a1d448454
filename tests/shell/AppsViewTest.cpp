// The apps view against the stand-in's project list: entries and cards, search, modes and
// their texts, the responsive grid, the recents order, favourites through the platform, the
// action panel and the guard against taps that end a scroll.

#include "SignedInFixture.h"
#include "System.DateUtils.Format.h"
#include "uAppsView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace {

class AppsViewTest : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        view = new TAppsView(host);
        view->SetParent(host);
        view->OnOpenProject = [this](const TAppEntry &e) { opened << e.Title; };
        view->OnLeaveProject = [this](const TAppEntry &e) { left << e.Title; };
        view->OnQuietRequest = TNotifyEvent::Bind<&AppsViewTest::Quiet>(this);
        view->OnStatus = TAppStatusEvent::Bind<&AppsViewTest::Status>(this);
    }
    void TearDown() override
    {
        TAppsView::TimeStamp = nullptr;
        SignedInTest::TearDown();
    }

    void Quiet(TObject *) { ++quietRequests; }
    void Status(TObject *, const QString &text, bool isError) { statuses << (isError ? "!" : "") + text; }

    void Load() { view->SetProjects(LoadProjects()); }
    int IndexOf(const QString &title) const
    {
        for (size_t i = 0; i < view->Entries().size(); ++i)
            if (view->Entries()[i].Title == title)
                return int(i);
        return -1;
    }
    // The card of a project in view.
    const TAppTile &Tile(const QString &title) const
    {
        const TAppTile *tile = view->TileOf(IndexOf(title));
        if (!tile)
            throw std::runtime_error("no card in view for " + title.toStdString());
        return *tile;
    }
    // Runs check in each of the three modes, switched to as the bottom bar does.
    void InEveryMode(const std::function<void()> &check)
    {
        for (const auto show : {&TAppsView::ShowApplications, &TAppsView::ShowFavorites, &TAppsView::ShowRecent}) {
            (view->*show)();
            check();
        }
    }
    QStringList Shown() const
    {
        QStringList titles;
        for (int i : view->LayoutOrder())
            titles << view->Entries()[i].Title;
        return titles;
    }

    TAppsView *view = nullptr;
    QStringList opened, left, statuses;
    int quietRequests = 0;
};

TEST_F(AppsViewTest, ListsTheMembersProjectsAsEntriesAndCards)
{
    Load();
    ASSERT_EQ(view->Entries().size(), 5u);
    EXPECT_EQ(Shown(), QStringList({"Satış", "Stok", "Kasa", "Depo Sayımı", "Bordro"}));
    const TAppEntry &kasa = view->Entries()[2];
    EXPECT_EQ(kasa.Badge, "BETA2");
    EXPECT_EQ(kasa.FirmGuid, "F2");
    EXPECT_EQ(kasa.ProjectGuid, "P3");
    EXPECT_EQ(kasa.MemberProfile, 3);
    EXPECT_TRUE(kasa.Favorite);
    EXPECT_FALSE(kasa.Recent);
    EXPECT_TRUE(view->Entries()[4].Recent);
    EXPECT_GT(view->Entries()[4].LastAccess, view->Entries()[3].LastAccess);
    // Accents by position, six of them in turn.
    EXPECT_EQ(view->Entries()[0].Accent, TAlphaColor(0xFF3B82F6));
    EXPECT_EQ(view->Entries()[4].Accent, TAlphaColor(0xFF0891B2));
    EXPECT_EQ(TAppsView::AccentForIndex(6), TAlphaColor(0xFF3B82F6));

    EXPECT_EQ(Tile("Kasa").Initial->GetText(), "K");
    EXPECT_EQ(Tile("Kasa").Title->GetText(), "Kasa");
    EXPECT_EQ(view->CountText()->GetText(), "5 uygulama");
    EXPECT_EQ(view->Headline()->GetText(), "Uygulamalarım");
    EXPECT_EQ(view->Greeting()->GetText(), "Tekrar hoş geldiniz");
    EXPECT_EQ(view->SectionTitle()->GetText(), "Tüm uygulamalar");
    EXPECT_TRUE(view->Banner()->GetVisible());
    EXPECT_FALSE(view->EmptyBox()->GetVisible());
    GrabForm(*host, "apps-all");

    // A new list replaces every card.
    QList<TMemberProject> two = LoadProjects().mid(0, 2);
    view->SetProjects(two);
    EXPECT_EQ(view->Tiles().size(), 2u);
    EXPECT_EQ(view->CountText()->GetText(), "2 uygulama");
}

TEST_F(AppsViewTest, SearchMatchesNamesAndFirmCodesIgnoringCaseAndBlanks)
{
    Load();
    const struct {
        const char *query;
        QStringList shown;
    } cases[] = {
        {"  beta ", {"Kasa", "Bordro"}}, // part of a firm code, any case, blanks around
        {"DEPO", {"Depo Sayımı"}},       // name and code alike
        {"stok", {"Stok"}},
        {"   ", {"Satış", "Stok", "Kasa", "Depo Sayımı", "Bordro"}},
        {"yok-böyle", {}},
    };
    for (const auto &c : cases) {
        view->SearchEdit()->SetText(QString::fromUtf8(c.query));
        EXPECT_EQ(Shown(), c.shown) << c.query;
        EXPECT_EQ(view->CountText()->GetText(), QString::number(c.shown.size()) + " uygulama");
        // The banner goes as soon as there is something to search for.
        EXPECT_EQ(view->Banner()->GetVisible(), Trim(QString::fromUtf8(c.query)).isEmpty()) << c.query;
    }
    EXPECT_TRUE(view->EmptyBox()->GetVisible());
    EXPECT_EQ(view->EmptyTitle()->GetText(), "Sonuç bulunamadı");
    EXPECT_EQ(view->EmptyText()->GetText(), "Farklı bir anahtar kelime deneyin ya da filtreyi değiştirin.");
}

TEST_F(AppsViewTest, ColumnsFollowThePageWidth)
{
    Load();
    const struct {
        int width;
        int columns;
    } cases[] = {{390, 1}, {631, 1}, {632, 2}, {927, 2}, {928, 3}, {1223, 3}, {1224, 4}};
    for (const auto &c : cases) {
        host->SetClientSize(c.width, 844);
        EXPECT_EQ(view->Columns(), c.columns) << c.width;
    }
    // Two columns at 632: page 600 wide, cards (600 - 8) / 2, second row below the tallest.
    host->SetClientSize(632, 844);
    const TRectangle *first = Tile("Satış").Card, *second = Tile("Stok").Card, *third = Tile("Kasa").Card;
    EXPECT_FLOAT_EQ(view->Column()->Position()->GetX(), 16);
    EXPECT_FLOAT_EQ(first->GetWidth(), 296);
    EXPECT_FLOAT_EQ(second->Position()->GetX(), 304);
    EXPECT_FLOAT_EQ(second->Position()->GetY(), first->Position()->GetY());
    EXPECT_FLOAT_EQ(third->Position()->GetY(), first->Position()->GetY() + 58 + 8);
    EXPECT_FLOAT_EQ(third->Position()->GetX(), 0);
    // The fifth card is a last row of its own: centred under the full rows, not at their left.
    EXPECT_FLOAT_EQ(Tile("Bordro").Card->Position()->GetX(), (600 - 296) / 2.f);
    // The favourite and more buttons keep to the card's right edge.
    EXPECT_FLOAT_EQ(Tile("Satış").FavButton->Position()->GetX(), 296 - 80);
    EXPECT_FLOAT_EQ(Tile("Satış").MoreButton->Position()->GetX(), 296 - 44);
    GrabForm(*host, "apps-two-columns");
}

TEST_F(AppsViewTest, TheBannerTitleStaysOnOneLineOnANarrowWindow)
{
    // The title's box is one line high; the fallback font of a desktop without the design font
    // is wider, and a wrapped title ran into the text below it at the phone width.
    Load();
    for (int width : {390, 632}) {
        host->SetClientSize(width, 844);
        const TLabel *title = view->BannerTitle();
        const QFontMetricsF metrics(title->TextSettings()->Font()->ToQFont());
        EXPECT_LE(metrics.horizontalAdvance(title->GetText()), title->GetWidth()) << width;
        EXPECT_GE(title->TextSettings()->Font()->GetSize(), 12) << width;
    }
    host->SetClientSize(1224, 844);
    EXPECT_FLOAT_EQ(view->BannerTitle()->TextSettings()->Font()->GetSize(), 16);
}

TEST_F(AppsViewTest, ModesFilterAndTheRecentTabSortsByLastUse)
{
    Load();
    view->SearchEdit()->SetText("kasa");
    view->ScrollBox()->SetViewportPosition(TPointF{0, 40});
    view->ShowFavorites();
    EXPECT_TRUE(view->FavoriteMode());
    EXPECT_TRUE(view->SearchEdit()->GetText().isEmpty()); // switching clears the search
    EXPECT_FLOAT_EQ(view->ScrollBox()->GetViewportPosition().Y, 0);
    EXPECT_EQ(Shown(), QStringList({"Kasa", "Bordro"}));
    EXPECT_EQ(view->Headline()->GetText(), "Favoriler");
    EXPECT_EQ(view->Greeting()->GetText(), "Hızlı erişim listeniz");
    EXPECT_EQ(view->SectionTitle()->GetText(), "Favorilerim");
    EXPECT_FALSE(view->Banner()->GetVisible());

    view->ShowRecent();
    EXPECT_FALSE(view->FavoriteMode());
    EXPECT_EQ(Shown(), QStringList({"Bordro", "Depo Sayımı"})); // the later use first
    EXPECT_EQ(view->Headline()->GetText(), "Geçmiş");
    EXPECT_EQ(view->SectionTitle()->GetText(), "Son kullanılanlar");
    const TAppTile &bordro = Tile("Bordro");
    EXPECT_FLOAT_EQ(bordro.Card->GetHeight(), 74);
    EXPECT_TRUE(bordro.When->GetVisible());
    EXPECT_EQ(bordro.When->GetText(),
              FormatDateTime("dd.MM.yyyy HH:nn", view->Entries()[IndexOf("Bordro")].LastAccess));
    EXPECT_FLOAT_EQ(bordro.Title->Position()->GetY(), 14);
    GrabForm(*host, "apps-recent");

    view->ShowApplications();
    EXPECT_FALSE(Tile("Bordro").When->GetVisible());
    EXPECT_FLOAT_EQ(Tile("Bordro").Card->GetHeight(), 58);
}

TEST_F(AppsViewTest, AnEmptyListSaysSoInEveryMode)
{
    view->SetProjects({});
    InEveryMode([&] {
        EXPECT_TRUE(view->EmptyBox()->GetVisible());
        EXPECT_EQ(view->EmptyText()->GetText(), "Henüz kayıtlı bir projen yok.");
        EXPECT_EQ(view->CountText()->GetText(), "0 uygulama");
        EXPECT_FALSE(view->Banner()->GetVisible());
    });
    // With projects but none that fits the tab, the tab says what is missing.
    server.With([](TStandInData &d) {
        for (auto &m : d.Memberships)
            m.Favorite = false, m.LastAccess.clear();
    });
    Load();
    view->ShowFavorites();
    EXPECT_EQ(view->EmptyText()->GetText(), "Henüz favori projen yok.");
    view->ShowRecent();
    EXPECT_EQ(view->EmptyText()->GetText(), "Henüz son kullanılan projen yok.");
}

// Before a list comes the page says nothing; a failed request with no list shown says it failed
// and offers a retry (the refresh's event) in every mode; a list shown before stays when a
// later request fails; a sign-out forgets the failure.
TEST_F(AppsViewTest, AFailedListSaysSoAndOffersARetryButKeepsAListShown)
{
    EventCounter refresh;
    view->OnRefresh = refresh.Event();
    EXPECT_FALSE(view->EmptyBox()->GetVisible()) << "no list yet";
    EXPECT_FALSE(view->RetryButton()->GetVisible());

    view->SetListFailed(QStringLiteral("Sunucuya bağlanılamadı. Bağlantınızı kontrol edin."));
    InEveryMode([&] {
        EXPECT_TRUE(view->EmptyBox()->GetVisible());
        EXPECT_EQ(view->EmptyTitle()->GetText(), TAppsView::ListFailedTitle());
        EXPECT_EQ(view->EmptyText()->GetText(), "Sunucuya bağlanılamadı. Bağlantınızı kontrol edin.");
        EXPECT_TRUE(view->RetryButton()->GetVisible());
        EXPECT_EQ(view->CountText()->GetText(), QString());
    });
    GrabForm(*host, "apps-list-failed");
    view->RefreshClick(view->RetryButton());
    EXPECT_EQ(refresh.Count, 1);

    Load();
    EXPECT_EQ(view->Entries().size(), std::size(kProjects));
    view->SetListFailed(QStringLiteral("Proje listesi alınamadı."));
    view->ShowApplications();
    EXPECT_EQ(view->Entries().size(), std::size(kProjects)) << "the list shown went";
    EXPECT_FALSE(view->EmptyBox()->GetVisible());
    EXPECT_EQ(view->CountText()->GetText(), QStringLiteral("%1 uygulama").arg(std::size(kProjects)));

    view->Forget();
    EXPECT_FALSE(view->EmptyBox()->GetVisible()) << "a sign-out left the failure or an empty state";
    view->SetProjects({});
    EXPECT_EQ(view->EmptyTitle()->GetText(), "Sonuç bulunamadı");
    EXPECT_EQ(view->EmptyText()->GetText(), "Henüz kayıtlı bir projen yok.");
    EXPECT_FALSE(view->RetryButton()->GetVisible());
}

TEST_F(AppsViewTest, UnfavouritingUnderFavouritesRemovesTheCardOnlyAfterTheReply)
{
    Load();
    view->ShowFavorites();
    server.Hold("Projects/ToggleFavorite");
    view->FavoriteClick(Tile("Kasa").FavButton);
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    EXPECT_EQ(quietRequests, 1);
    EXPECT_TRUE(view->FavoriteBusy());
    EXPECT_EQ(Shown(), QStringList({"Kasa", "Bordro"})); // nothing changes before the reply
    EXPECT_TRUE(view->Entries()[IndexOf("Kasa")].Favorite);
    // While the request runs, card taps and further favourite taps do nothing.
    view->CardClick(Tile("Bordro").Card);
    view->FavoriteClick(Tile("Bordro").FavButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(quietRequests, 1);

    server.ReleaseAll();
    Settle();
    EXPECT_FALSE(view->FavoriteBusy());
    EXPECT_EQ(Shown(), QStringList({"Bordro"}));
    EXPECT_FALSE(view->Entries()[IndexOf("Kasa")].Favorite);
    EXPECT_FALSE(MembershipOf("P3").Favorite);
    EXPECT_EQ(server.CountRequests("Projects/ToggleFavorite"), 1);

    // Favouriting from the all-apps tab fills the heart.
    view->ShowApplications();
    view->FavoriteClick(Tile("Satış").FavButton);
    Settle();
    EXPECT_TRUE(MembershipOf("P1").Favorite);
    EXPECT_EQ(Tile("Satış").FavIcon->Fill()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(Tile("Satış").FavIcon->Stroke()->GetColor(), TAlphaColor(0xFFEF7E64));
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(AppsViewTest, AFailedOrStaleFavouriteReplyChangesNothing)
{
    Load();
    server.Script("POST", "Projects/ToggleFavorite",
                  TPlatformStandIn::Envelope(false, QStringLiteral("Favori güncellenemedi.")));
    view->FavoriteClick(Tile("Satış").FavButton);
    Settle();
    EXPECT_EQ(statuses, QStringList({"!Favori güncellenemedi."}));
    EXPECT_FALSE(view->Entries()[0].Favorite);
    EXPECT_FALSE(view->FavoriteBusy());
    server.Unscript("POST", "Projects/ToggleFavorite");

    // The list changed while the reply was on its way: the entry now at that index is another
    // project and stays as it is.
    server.Hold("Projects/ToggleFavorite");
    view->FavoriteClick(Tile("Satış").FavButton);
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    QList<TMemberProject> reordered = LoadProjects();
    std::swap(reordered[0], reordered[1]);
    view->SetProjects(reordered);
    server.ReleaseAll();
    Settle();
    EXPECT_EQ(view->Entries()[0].Title, "Stok");
    EXPECT_FALSE(view->Entries()[0].Favorite);
    EXPECT_FALSE(view->FavoriteBusy());

    // A favourite tap on an entry without a project GUID sends nothing.
    QList<TMemberProject> blank = reordered;
    blank[0].ProjectGuid = "  ";
    view->SetProjects(blank);
    server.ClearLog();
    view->FavoriteClick(view->TileOf(0)->FavButton);
    EXPECT_FALSE(view->FavoriteBusy());
    EXPECT_EQ(server.CountRequests("Projects/ToggleFavorite"), 0);
}

TEST_F(AppsViewTest, ATapRightAfterAScrollDoesNotOpenTheProject)
{
    Load();
    host->SetClientSize(390, 320); // short enough to scroll
    qint64 now = 5 * TAppsView::TicksPerSecond;
    TAppsView::TimeStamp = [&] { return now; };
    view->ScrollBox()->SetViewportPosition(TPointF{0, 120});
    ASSERT_GT(view->ScrollBox()->GetViewportPosition().Y, 0);
    now += TAppsView::TicksPerSecond / 10;
    view->CardClick(Tile("Stok").Card);
    EXPECT_TRUE(opened.isEmpty());
    now += TAppsView::TicksPerSecond / 5;
    view->CardClick(Tile("Stok").Card);
    EXPECT_EQ(opened, QStringList({"Stok"}));

    // A card removed by a new list (its tag beyond the entries) is ignored.
    TRectangle stray;
    stray.SetTag(9);
    view->CardClick(&stray);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AppsViewTest, TheActionPanelOpensOneCardAtATimeAndOffersLeaving)
{
    Load();
    const TAppTile &stok = Tile("Stok");
    view->MoreClick(stok.MoreButton);
    EXPECT_EQ(view->ExpandedIndex(), 1);
    EXPECT_TRUE(stok.Panel->GetVisible());
    // The card makes room for its panel (58 for the leave button; a project with a join code
    // adds its code button beside it, or above it on a narrow card).
    EXPECT_GE(stok.Panel->GetHeight(), 58);
    EXPECT_FLOAT_EQ(stok.Card->GetHeight(), 58 + stok.Panel->GetHeight());
    EXPECT_EQ(stok.MoreButton->Fill()->GetColor(), TAlphaColor(0xFF3B82F6));
    EXPECT_FLOAT_EQ(Tile("Kasa").Card->Position()->GetY(),
                    stok.Card->Position()->GetY() + stok.Card->GetHeight() + 8);
    GrabForm(*host, "apps-panel");

    view->MoreClick(Tile("Kasa").MoreButton); // another card's panel replaces it
    EXPECT_EQ(view->ExpandedIndex(), 2);
    EXPECT_FALSE(stok.Panel->GetVisible());
    EXPECT_EQ(stok.MoreButton->Fill()->GetColor(), TAlphaColor(0xFFF1F4F9));
    view->MoreClick(Tile("Kasa").MoreButton); // the same card again closes it
    EXPECT_EQ(view->ExpandedIndex(), -1);
    EXPECT_FLOAT_EQ(Tile("Kasa").Card->GetHeight(), 58);

    view->MoreClick(stok.MoreButton);
    view->LeaveClick(stok.LeaveButton);
    EXPECT_EQ(left, QStringList({"Stok"}));
    EXPECT_EQ(view->ExpandedIndex(), -1);
    // A card tap closes an open panel before it opens the project.
    view->MoreClick(stok.MoreButton);
    view->CardClick(stok.Card);
    EXPECT_EQ(view->ExpandedIndex(), -1);
    EXPECT_EQ(opened, QStringList({"Stok"}));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int Count = 0;
};

// The list a join or a leave brings replaces the old one in one step on screen: nothing paints
// the window while the old cards go and the new ones come (a paint for every freed card showed
// the list half gone, titles without their cards), and the window is painted once it is done.
TEST_F(AppsViewTest, ANewListIsNotPaintedHalfWay)
{
    QList<TMemberProject> projects = LoadProjects();
    view->SetProjects(projects);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    PaintCounter paints(host->View()->viewport());
    view->MoreClick(Tile("Stok").MoreButton);
    projects.removeFirst();
    view->SetProjects(projects);
    EXPECT_EQ(paints.Count, 0);
    EXPECT_EQ(view->CountText()->GetText(), "4 uygulama");
    EXPECT_TRUE(WaitUntil([&] { return paints.Count > 0; }));
}

TEST_F(AppsViewTest, APanelOffersTheJoinCodeOfAProjectThatHasOne)
{
    QList<TMemberProject> projects = LoadProjects();
    ASSERT_GE(projects.size(), 2);
    projects[0].FirmActivationCode = QStringLiteral("FIRMA");
    projects[0].ProjectActivationCode = QStringLiteral("PROJE");
    projects[1].FirmActivationCode.clear();
    projects[1].ProjectActivationCode.clear();
    QStringList codes;
    view->OnActivationCode = [&](const TAppEntry &e) { codes << e.Badge + "-" + e.ProjectActivationCode; };
    for (const float width : {390.0f, 300.0f}) {
        SCOPED_TRACE(width);
        view->SetBounds(0, 0, width, 800);
        view->SetProjects(projects);
        const TAppTile &coded = *view->TileOf(0);
        const TAppTile &plain = *view->TileOf(1);
        EXPECT_TRUE(coded.CodeButton->GetVisible());
        EXPECT_FALSE(plain.CodeButton->GetVisible());

        view->MoreClick(coded.MoreButton);
        // Both buttons fit the opened card, side by side or one above the other, apart.
        const QRectF code = coded.CodeButton->BoundsRect(), leave = coded.LeaveButton->BoundsRect();
        EXPECT_FALSE(code.intersects(leave)) << RectText(code) << " " << RectText(leave);
        EXPECT_LE(coded.Panel->Position()->GetY() + leave.bottom(), coded.Card->GetHeight());
        EXPECT_LE(leave.right(), coded.Card->GetWidth() - 14);
        view->CodeClick(coded.CodeButton);
        EXPECT_EQ(view->ExpandedIndex(), -1);

        view->MoreClick(plain.MoreButton);
        EXPECT_FLOAT_EQ(plain.Card->GetHeight(), 58 + 58) << "without a code the panel keeps its height";
        view->MoreClick(plain.MoreButton);
    }
    EXPECT_EQ(codes, QStringList({"FIRMA-PROJE", "FIRMA-PROJE"}));
}

// The process's resident memory now, in MB.
double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096 / (1024 * 1024) : 0;
}

// The calling thread's processor time, in ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// The member's five projects and then count projects more, each as a 10 MB reply's 200 bytes
// give them.
QList<TMemberProject> LongList(QList<TMemberProject> list, int count)
{
    list.reserve(list.size() + count);
    for (int i = 0; i < count; ++i) {
        TMemberProject p;
        p.FirmGuid = QStringLiteral("F-%1").arg(i / 100, 6, 10, QLatin1Char('0'));
        p.ProjectGuid = QStringLiteral("P-%1").arg(i, 8, 10, QLatin1Char('0'));
        p.FirmActivationCode = QStringLiteral("FIRM%1").arg(i % 997);
        p.ProjectName = QStringLiteral("Proje %1").arg(i);
        p.ProjectMetaFileLink = QStringLiteral("https://cdn.example/meta/%1.json").arg(i);
        p.Recent = true;
        p.LastAccess = 46000 + (i % 50) / 10.0; // many equal dates
        list.append(p);
    }
    return list;
}

// A list as long as the reply cap admits is shown within a bound near its size and at once:
// cards are built for the rows in view only (a card per project took 6.6 GB and 80 s for
// 50,000), and they follow the scroll to the list's end and back.
TEST_F(AppsViewTest, FiftyThousandProjectsCostTheirEntriesAndAScreenfulOfCards)
{
    const int count = 50000;
    qint64 now = TAppsView::TicksPerSecond;
    TAppsView::TimeStamp = [&] { return now; };
    const QList<TMemberProject> projects = LongList(LoadProjects(), count);
    const int total = int(projects.size());
    QCoreApplication::processEvents();
    const double before = ResidentMb();
    // The main thread's own time, which a loaded machine does not stretch; the wall clock is
    // held to a looser bound (a card per project took 80 s of both).
    QElapsedTimer clock;
    clock.start();
    double cpu = ThreadCpuMs();
    view->SetProjects(projects);
    const qint64 ms = clock.elapsed();
    cpu = ThreadCpuMs() - cpu;
    QCoreApplication::processEvents(); // painted
    const double grown = ResidentMb() - before;
    EXPECT_LT(cpu, 1000) << "ms of the main thread in SetProjects";
    EXPECT_LT(ms, 5000) << "ms in SetProjects";
    EXPECT_LT(grown, 100) << "MB (a card per project took 6.6 GB)";
    std::printf("[ figures  ] %d projects: %lld ms (%.0f ms of the main thread), %.1f MB more\n", total,
                static_cast<long long>(ms), cpu, grown);
    EXPECT_EQ(view->CountText()->GetText(), QString::number(total) + " uygulama");
    EXPECT_LT(view->Tiles().size(), 40u) << "a screenful of cards and a margin";
    ASSERT_NE(view->TileOf(0), nullptr);
    EXPECT_EQ(view->TileOf(total - 1), nullptr);

    // A favourite whose reply comes after its card left the view.
    view->FavoriteClick(Tile("Satış").FavButton);

    // To the end: the last project is there, whole within the view.
    view->ScrollBox()->SetViewportPosition(TPointF{0, 1e9f});
    Settle();
    const TAppTile *last = view->TileOf(total - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->Card->GetVisible());
    EXPECT_EQ(last->Title->GetText(), QStringLiteral("Proje %1").arg(count - 1));
    EXPECT_EQ(last->Card->GetTag(), total - 1);
    const QRectF seen = view->ScrollBox()->GetAbsoluteRect().ToQRectF();
    EXPECT_TRUE(seen.contains(last->Card->GetAbsoluteRect().ToQRectF()))
        << RectText(seen) << " " << RectText(last->Card->GetAbsoluteRect().ToQRectF());
    EXPECT_EQ(view->TileOf(1), nullptr);
    EXPECT_LT(view->Tiles().size(), 40u) << "the cards were passed on, not built anew";
    opened.clear();
    now += TAppsView::TicksPerSecond;
    view->CardClick(last->Card);
    EXPECT_EQ(opened, QStringList({QStringLiteral("Proje %1").arg(count - 1)}));

    // And back: the favourite the reply made is drawn; a panel left open out of view is open
    // when its card comes back.
    view->ScrollBox()->ScrollToTop();
    EXPECT_TRUE(view->Entries()[0].Favorite);
    EXPECT_EQ(Tile("Satış").FavIcon->Fill()->GetKind(), TBrushKind::Solid);
    view->MoreClick(Tile("Stok").MoreButton);
    view->ScrollBox()->SetViewportPosition(TPointF{0, 1e9f});
    EXPECT_EQ(view->TileOf(IndexOf("Stok")), nullptr);
    view->ScrollBox()->ScrollToTop();
    EXPECT_EQ(view->ExpandedIndex(), IndexOf("Stok"));
    EXPECT_TRUE(Tile("Stok").Panel->GetVisible());
    EXPECT_FLOAT_EQ(Tile("Kasa").Card->Position()->GetY(),
                    Tile("Stok").Card->Position()->GetY() + Tile("Stok").Card->GetHeight() + 8);
    EXPECT_FALSE(Tile("Kasa").Panel->GetVisible());

    // Search and the recent tab run over the whole list in time.
    cpu = ThreadCpuMs();
    view->SearchEdit()->SetText(QStringLiteral("Proje 49999"));
    EXPECT_EQ(Shown(), QStringList({"Proje 49999"}));
    view->ShowRecent();
    EXPECT_LT(ThreadCpuMs() - cpu, 1000);
    EXPECT_EQ(view->LayoutOrder().size(), size_t(count + 2)); // two demo projects are recent
    // The most recent first; equal dates keep the list's order.
    for (size_t i = 1; i < view->LayoutOrder().size(); ++i) {
        const TAppEntry &a = view->Entries()[size_t(view->LayoutOrder()[i - 1])];
        const TAppEntry &b = view->Entries()[size_t(view->LayoutOrder()[i])];
        ASSERT_TRUE(a.LastAccess > b.LastAccess ||
                    (a.LastAccess == b.LastAccess && view->LayoutOrder()[i - 1] < view->LayoutOrder()[i]))
            << i;
    }

    // The next list gives the cards and the entries back.
    view->SetProjects(LoadProjects());
    EXPECT_LE(view->Tiles().size(), 5u);
    EXPECT_EQ(view->Entries().capacity(), 5u);
}

// Cards passed on between projects carry nothing of the one before: title, initial, colour,
// heart, code button, panel and the tag every button answers with.
TEST_F(AppsViewTest, ACardPassedOnShowsOnlyItsNewProject)
{
    QList<TMemberProject> projects = LongList(LoadProjects(), 400);
    projects[0].FirmActivationCode = QStringLiteral("FIRMA");
    projects[1].FirmActivationCode.clear();
    projects[1].ProjectActivationCode.clear();
    view->SetProjects(projects);
    view->MoreClick(Tile("Satış").MoreButton);
    const float end = view->Column()->GetHeight();
    for (const float y : {1200.0f, 5000.0f, end, 2500.0f, 0.0f, end / 2}) {
        SCOPED_TRACE(y);
        view->ScrollBox()->SetViewportPosition(TPointF{0, y});
        int bound = 0;
        for (const TAppTile &tile : view->Tiles()) {
            if (tile.Entry < 0) {
                EXPECT_FALSE(tile.Card->GetVisible());
                continue;
            }
            ++bound;
            const TAppEntry &entry = view->Entries()[size_t(tile.Entry)];
            ASSERT_EQ(view->TileOf(tile.Entry), &tile);
            EXPECT_TRUE(view->EntryShown(tile.Entry));
            EXPECT_EQ(tile.Title->GetText(), entry.Title);
            EXPECT_EQ(tile.Initial->GetText(), entry.Title.left(1));
            EXPECT_EQ(tile.CodeButton->GetVisible(), !entry.Badge.isEmpty() || !entry.ProjectActivationCode.isEmpty());
            EXPECT_EQ(tile.Panel->GetVisible(), tile.Entry == view->ExpandedIndex());
            EXPECT_EQ(tile.FavIcon->Fill()->GetKind(), entry.Favorite ? TBrushKind::Solid : TBrushKind::None);
            for (TControl *button : {static_cast<TControl *>(tile.Card), static_cast<TControl *>(tile.FavButton),
                                     static_cast<TControl *>(tile.MoreButton),
                                     static_cast<TControl *>(tile.LeaveButton)})
                EXPECT_EQ(button->GetTag(), tile.Entry);
            EXPECT_EQ(tile.Cover->Fill()->Gradient()->Points()->GetPoint(0)->GetColor(), entry.Accent);
        }
        EXPECT_GT(bound, 5);
    }
    // A card is where its place in the grid says: the rows below the open panel start lower.
    view->ScrollBox()->ScrollToTop();
    const TAppTile &open = Tile("Satış");
    const TAppTile &next = Tile("Stok");
    EXPECT_FLOAT_EQ(next.Card->Position()->GetY(), open.Card->Position()->GetY() + open.Card->GetHeight() + 8);
}

TEST_F(AppsViewTest, TopBarAvatarAndRefresh)
{
    EXPECT_EQ(view->AvatarText()->GetText(), "V");
    view->SetUser("ayse@ornek.com");
    EXPECT_EQ(view->AvatarText()->GetText(), "A");
    view->SetUser("");
    EXPECT_EQ(view->AvatarText()->GetText(), "V");

    EventCounter refreshes, profiles;
    view->OnRefresh = refreshes.Event();
    view->OnProfile = profiles.Event();
    view->RefreshClick(view->RefreshButton());
    view->RefreshClick(view->RefreshButton()); // disabled until the list request ends
    EXPECT_EQ(refreshes.Count, 1);
    EXPECT_FALSE(view->RefreshButton()->GetEnabled());
    EXPECT_FLOAT_EQ(view->RefreshButton()->GetOpacity(), 0.6f);
    view->SetRefreshEnabled(true);
    view->RefreshClick(view->RefreshButton());
    EXPECT_EQ(refreshes.Count, 2);
    view->AvatarClick(view->AvatarButton());
    EXPECT_EQ(profiles.Count, 1);

    UrlRecorder urls;
    TUrlOpener::Set(&urls);
    view->BannerClick(nullptr);
    EXPECT_EQ(urls.opened, QStringList({TAppsView::DocumentationUrl()}));
    EXPECT_EQ(statuses, QStringList());
    urls.succeed = false; // no browser: the member is told at once
    view->BannerClick(nullptr);
    EXPECT_EQ(statuses, QStringList({"!" + PageNotOpenedMessage()}));

    view->SetSearchEditReachable(false); // covered: the text stays in view, the focus goes
    EXPECT_TRUE(view->SearchEdit()->GetVisible());
    EXPECT_FALSE(view->SearchEdit()->GetCanFocus());
    view->SetListEnabled(false);
    EXPECT_FALSE(view->ScrollBox()->GetEnabled());
}

} // namespace
