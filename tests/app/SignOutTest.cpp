// What a member meets after another signed out: nothing of the previous member stays on screen
// (dialogs, cards, the list, the profile), and no reply asked for the previous member lands on
// the next one. Also the keys, the failed account deletion, the safe area of the signed-in
// shell and the way from a card to its join code.

#include "MainFormFixture.h"
#include "../shell/ShellTestSupport.h"

#include "FMX.Edit.h"

#include <QGraphicsView>

#include <algorithm>
#include <QKeyEvent>
#include "uAppDialogs.h"

namespace {

const QString kPassword = QStringLiteral("secret1");
const QString kExpired = QStringLiteral("Oturum süresi doldu, tekrar giriş yap.");

// Where a control stands in the window.
QRectF WindowRect(TControl *c)
{
    return QRectF(c->LocalToAbsolute(QPointF(0, 0)), c->LocalToAbsolute(QPointF(c->GetWidth(), c->GetHeight())));
}

class SignOutTest : public MainFormTest {
protected:
    // A member with a display name and one project of their own.
    void AddMember(const QString &email, const QString &name, const QString &project)
    {
        server.AddMemberWithToken(email, kPassword);
        const QString guid = QStringLiteral("P-") + project;
        server.With([&](TStandInData &d) {
            TStandInMember *member = d.FindMember(email);
            member->DisplayName = name;
            if (d.Firms.isEmpty())
                d.Firms.append({"F1", "Firm", "FIRMA"});
            d.Projects.append({"F1", guid, project, "PROJE", {}, {}});
            TStandInMembership m;
            m.MemberGuid = member->Guid;
            m.ProjectGuid = guid;
            m.UserGuid = "U-" + project;
            d.Memberships.append(m);
        });
    }

    // Signs in through the login view and waits for the apps list (requests at the stand-in's
    // gate stay there).
    void SignIn(const QString &email)
    {
        form->Auth()->Login()->SignIn(email, kPassword);
        ASSERT_TRUE(WaitUntil([&] { return AppsShown() && form->UserEmail() == email; }, 10000));
    }

    // A key through the window, as the member types it.
    void PressKey(int key, Qt::KeyboardModifiers mods, const QString &text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(form->View(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(form->View(), &up);
    }

    QStringList ProjectTitles() const
    {
        QStringList titles;
        for (const TAppEntry &entry : form->Apps()->Entries())
            titles << entry.Title;
        return titles;
    }

    // What a signed-out member could still see of the one before.
    QStringList Leftovers() const
    {
        QStringList left;
        if (form->JoinDialog()->IsOpen())
            left << "join dialog";
        if (form->LeaveDialog()->IsOpen())
            left << "leave dialog";
        if (form->ActivationDialog()->IsOpen())
            left << "code dialog";
        if (form->Overlays()->ProjectErrorCard())
            left << "error card";
        if (form->Overlays()->IsServiceLoading())
            left << "busy overlay";
        if (form->AppStatus()->GetVisible())
            left << "signed-in banner";
        if (!form->Apps()->Entries().empty())
            left << "cards " + ProjectTitles().join(",");
        if (!form->Apps()->SearchEdit()->GetText().isEmpty())
            left << "search text";
        if (form->Profile()->NameLabel()->GetText() != TProfileView::DefaultName())
            left << "profile " + form->Profile()->NameLabel()->GetText();
        // Anything still drawn over the login: every visible control on the form above the canvas.
        const std::vector<TFmxObject *> &children = form->ChildList();
        const auto canvas = std::find(children.begin(), children.end(), form->Auth()->Canvas());
        for (size_t i = size_t(canvas - children.begin()) + 1; i < children.size(); ++i)
            if (auto *control = dynamic_cast<TControl *>(children[i]); control && control->GetVisible())
                left << QStringLiteral("above the login: ") + control->metaObject()->className();
        return left;
    }
};

} // namespace

TEST_F(SignOutTest, ASignOutTakesDownWhateverTheMemberHadOpenAndDropsTheirReplies)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    const struct {
        const char *what;
        std::function<void()> open;
    } cases[] = {
        {"join dialog", [&] { form->JoinDialog()->Show(); }},
        {"join dialog sending",
         [&] {
             server.Hold("Params/JoinDeveloperProject");
             form->JoinDialog()->Show();
             form->JoinDialog()->FirmEdit()->SetText("FIRMA");
             form->JoinDialog()->ProjectEdit()->SetText("PROJE");
             form->JoinDialog()->SubmitJoinProject(nullptr);
             ASSERT_TRUE(server.WaitForHeld(1, 5000));
         }},
        {"code dialog", [&] { form->ActivationDialog()->Show("Demo", "FIRMA", "PROJE"); }},
        {"error card", [&] { form->ShowRuntimeError("Bir hata", "EConvertError: x", "Main.pas(3,1)"); }},
        {"signed-in banner and search", [&] {
             form->Apps()->SearchEdit()->SetText("De");
             form->ShowShellStatus(form.get(), "Projeye katıldın.", false);
         }},
        {"profile page", [&] { form->Nav()->OnNavigate(form->Nav(), TNavItem::niProfile); }},
        // Last: the platform does remove the member from the project once the request goes on.
        {"leave dialog sending",
         [&] {
             server.Hold("Params/RemoveSelfFromProject");
             form->LeaveDialog()->Show({"Demo", "F1", "P-Demo"});
             form->LeaveDialog()->SubmitLeaveProject(nullptr);
             ASSERT_TRUE(server.WaitForHeld(1, 5000));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SignIn("a@vandrel.app");
        Settle();
        ASSERT_EQ(ProjectTitles(), QStringList{"Demo"});
        ASSERT_EQ(form->Profile()->NameLabel()->GetText(), "Ayşe");
        c.open();
        form->HandleSessionExpired(); // a 401 on any request
        EXPECT_TRUE(LoginShown());
        EXPECT_EQ(Leftovers(), QStringList());
        // Replies to what the member had asked arrive after all: none of them shows.
        server.ReleaseAll();
        Settle();
        EXPECT_EQ(Leftovers(), QStringList());
        EXPECT_EQ(form->Auth()->StatusText(), kExpired);
        EXPECT_TRUE(LoginShown());
    }
}

TEST_F(SignOutTest, TheNextMemberNeverSeesThePreviousListOrProfile)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    AddMember("b@vandrel.app", "Burak", "Stok");
    Start();
    // A's profile is slow to come; A leaves before it does.
    server.Hold("Auth/GetMemberProfile");
    SignIn("a@vandrel.app");
    ASSERT_TRUE(WaitUntil([&] { return ProjectTitles() == QStringList{"Demo"}; }));
    form->Profile()->OnLogout(form->Profile());
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(Leftovers(), QStringList());

    // B signs in; B's list is still loading: none of A's cards shows meanwhile.
    server.Hold("Projects/Mobile/MemberProjects");
    SignIn("b@vandrel.app");
    ASSERT_TRUE(server.WaitForHeld(2, 5000)); // A's profile, B's profile (B's list may queue behind)
    EXPECT_EQ(ProjectTitles(), QStringList());
    EXPECT_EQ(form->Profile()->NameLabel()->GetText(), TProfileView::DefaultName());

    // The two profiles answer one after the other, in either order: only B's lands.
    const int pending = TApiClient::PendingRequests();
    server.Release(1);
    ASSERT_TRUE(WaitUntil([&] { return TApiClient::PendingRequests() < pending; }));
    QCoreApplication::processEvents();
    EXPECT_NE(form->Profile()->NameLabel()->GetText(), "Ayşe");
    server.ReleaseAll();
    Settle();
    EXPECT_EQ(form->Profile()->NameLabel()->GetText(), "Burak");
    EXPECT_EQ(ProjectTitles(), QStringList{"Stok"});
}

TEST_F(SignOutTest, APlatformThatForgotTheSessionSignsOutWithTheExpiryText)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    server.With([](TStandInData &d) { d.Tokens.clear(); }); // the platform restarted
    form->Apps()->RefreshClick(form->Apps());
    Settle();
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(form->Auth()->StatusText(), kExpired);
    EXPECT_TRUE(form->Auth()->StatusIsError());
}

TEST_F(SignOutTest, AFailedAccountDeletionKeepsTheMemberSignedInWithTheServicesMessage)
{
    struct Yes : IAppDialogs {
        void ShowMessage(const QString &) override {}
        void AskWarningYesNo(const QString &, std::function<void(bool)> onResult) override { onResult(true); }
    } dialogs;
    TAppDialogs::Set(&dialogs);
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    server.Script("DELETE", "Profile", TPlatformStandIn::Envelope(false, "Hesap şu an silinemiyor."));
    form->Profile()->OnDeleteAccount(form->Profile());
    Settle();
    TAppDialogs::Set(nullptr);
    EXPECT_TRUE(AppsShown());
    EXPECT_TRUE(TAppSession::HasToken());
    EXPECT_EQ(form->AppStatusLabel()->GetText(), "Hesap şu an silinemiyor.");
    EXPECT_TRUE(form->Auth()->StatusIsError());
}

TEST_F(SignOutTest, TabMovesTheFocusWhileSignedIn)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    // Tab belongs to the login view while it shows...
    form->Auth()->Login()->EmailEdit()->SetFocus();
    Word key = vkTab;
    QChar ch(9);
    form->KeyDown(key, ch, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->GetFocused(), form->Auth()->Login()->PasswordEdit());

    // ...and no longer once the member is in: from the search box it moves on.
    SignIn("a@vandrel.app");
    Settle();
    TEdit *search = form->Apps()->SearchEdit();
    search->SetFocus();
    ASSERT_EQ(form->GetFocused(), search);
    PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_NE(form->GetFocused(), search);
    ASSERT_NE(form->GetFocused(), nullptr);
    EXPECT_TRUE(form->GetFocused()->IsVisibleInTree()) << form->GetFocused()->metaObject()->className();
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form->GetFocused(), search);
}

TEST_F(SignOutTest, SafeAreaInsetsReachTheSignedInRootAndTheSignedOutShell)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    form->HandleSafeAreaChanged(form.get(), TRectF(4, 44, 6, 34));
    EXPECT_FLOAT_EQ(form->AppRoot()->Margins()->GetLeft(), 4);
    EXPECT_FLOAT_EQ(form->AppRoot()->Margins()->GetTop(), 44);
    EXPECT_FLOAT_EQ(form->AppRoot()->Margins()->GetRight(), 6);
    EXPECT_FLOAT_EQ(form->AppRoot()->Margins()->GetBottom(), 0);
    EXPECT_FLOAT_EQ(form->Auth()->WebLink()->Margins()->GetTop(), 44);
    EXPECT_FLOAT_EQ(form->Auth()->WebLink()->Margins()->GetBottom(), 34);
    EXPECT_FLOAT_EQ(form->Auth()->Canvas()->Position()->GetY(), 44) << "the login starts below the top inset";
    SignIn("a@vandrel.app");
    Settle();
    EXPECT_FLOAT_EQ(form->Apps()->LocalToAbsolute(QPointF(0, 0)).y(), 44);
}

TEST_F(SignOutTest, ACardsCodeButtonOpensTheCodeDialogWithTheCombinedCode)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    ASSERT_EQ(ProjectTitles(), QStringList{"Demo"});
    ASSERT_NE(form->Apps()->TileOf(0), nullptr);
    const TAppTile &tile = *form->Apps()->TileOf(0);
    ASSERT_TRUE(tile.CodeButton->GetVisible());
    form->Apps()->MoreClick(tile.MoreButton);
    form->Apps()->CodeClick(tile.CodeButton);
    ASSERT_TRUE(form->ActivationDialog()->IsOpen());
    EXPECT_EQ(form->ActivationDialog()->Code(), "FIRMA-PROJE");
}

// An overlay over the signed-in view takes the keys as it takes the clicks and the wheel:
// nothing is typed into the search box beneath, Tab does not walk into the cards.
TEST_F(SignOutTest, AnOverlayOverTheViewTakesTheKeys)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    TEdit *search = form->Apps()->SearchEdit();
    const struct {
        const char *overlay;
        std::function<void()> show, hide;
    } cases[] = {
        {"error card", [&] { form->ShowRuntimeError("Bir hata", "EConvertError: x", ""); },
         [&] { form->Overlays()->CloseProjectError(nullptr); }},
        {"running", [&] { form->Overlays()->ShowProjectRunning(); }, [&] { form->Overlays()->HideProjectRunning(); }},
        {"loading", [&] { form->Overlays()->ShowProjectLoading("Demo"); },
         [&] { form->Overlays()->HideProjectLoading(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.overlay);
        search->SetText(QString());
        search->SetFocus();
        c.show();
        PressKey(Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        PressKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        EXPECT_EQ(search->GetText(), QString());
        // The busy and running overlays hide the search box's editor (and its focus) besides.
        EXPECT_TRUE(form->GetFocused() == search || form->GetFocused() == nullptr)
            << form->GetFocused()->metaObject()->className();
        c.hide();
        QCoreApplication::processEvents();
        search->SetFocus();
        PressKey(Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        EXPECT_EQ(search->GetText(), QStringLiteral("d")); // the view has its keys back
    }
}

TEST_F(SignOutTest, TheAddButtonLeavesTheProfilesLastLineAndTheBannerClear)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    for (const QSize size : {QSize(390, 900), QSize(1000, 800), QSize(1100, 800), QSize(1280, 1024)}) {
        SCOPED_TRACE(size.width());
        form->SetClientSize(size.width(), size.height());
        form->Nav()->OnNavigate(form->Nav(), TNavItem::niProfile);
        const QRectF add = WindowRect(form->Nav()->AddButton());
        // As the page opens and at its end: what is seen of the version line is clear of it.
        TVertScrollBox *page = form->Profile()->ScrollBox();
        for (const float scroll : {0.f, -10000.f}) {
            page->ScrollBy(0, scroll);
            const QRectF seen = WindowRect(form->Profile()->VersionLabel()).intersected(WindowRect(page));
            EXPECT_FALSE(seen.intersects(add)) << scroll;
        }
        form->ShowShellStatus(form.get(), "Projeye katıldın.", false);
        EXPECT_FALSE(WindowRect(form->AppStatus()).intersects(add));
        EXPECT_FALSE(WindowRect(form->AppStatus()).intersects(WindowRect(form->Nav())));
    }
}

// The banner follows the window after it was shown ("Projeden çıkıldı." at 700 x 900, then
// 1000 x 800 covered the "Favoriler" tab) and stays above the view a tab brings forward (it was
// drawn behind a card after switching to "Geçmiş"): 12 above the add button, centred.
TEST_F(SignOutTest, TheBannerFollowsTheWindowAndStaysAboveTheViews)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    SignIn("a@vandrel.app");
    Settle();
    const auto expectPlaced = [&] {
        const QRectF banner = WindowRect(form->AppStatus());
        const QRectF add = WindowRect(form->Nav()->AddButton());
        EXPECT_FLOAT_EQ(float(banner.bottom()), float(add.top() - 12));
        EXPECT_FLOAT_EQ(float(banner.center().x()), float(form->GetClientWidth()) / 2);
        EXPECT_FALSE(banner.intersects(WindowRect(form->Nav())));
    };
    form->SetClientSize(700, 900);
    form->ShowShellStatus(form.get(), QStringLiteral("Projeden çıkıldı."), false);
    expectPlaced();
    for (const QSize size : {QSize(1000, 800), QSize(390, 900), QSize(1280, 600)}) {
        SCOPED_TRACE(size.width());
        form->SetClientSize(size.width(), size.height());
        expectPlaced();
    }
    const auto drawnAbove = [&](TControl *view) {
        const TFmxObject *root = form->AppRoot();
        const auto &children = root->ChildList();
        const auto at = [&](const TFmxObject *o) { return std::find(children.begin(), children.end(), o) - children.begin(); };
        return at(form->AppStatus()) > at(view); // children are drawn in their order
    };
    for (TNavItem item : {TNavItem::niRecent, TNavItem::niFavorites, TNavItem::niProfile, TNavItem::niApps}) {
        form->Nav()->OnNavigate(form->Nav(), item);
        ASSERT_TRUE(form->AppStatus()->GetVisible());
        EXPECT_TRUE(drawnAbove(form->Apps()) && drawnAbove(form->Profile()) && drawnAbove(form->Nav()))
            << int(item);
        expectPlaced();
    }
}

// Signed in on a wide window, narrowed to the phone's size, signed out and in again: the add
// button still shows its white "+" on the blue disc.
TEST_F(SignOutTest, TheAddButtonKeepsItsPlusAfterAResizeAndASecondSignIn)
{
    AddMember("a@vandrel.app", "Ayşe", "Demo");
    Start();
    // The window draws after every step, as on screen.
    const auto drawn = [&] { form->View()->viewport()->grab(); };
    // Resized as the window system does it: the view first, the form following.
    const auto resize = [&](int w, int h) {
        form->View()->resize(w, h);
        QCoreApplication::processEvents();
        drawn();
    };
    resize(1000, 800);
    SignIn("a@vandrel.app");
    Settle();
    drawn();
    resize(390, 900);
    form->Nav()->OnNavigate(form->Nav(), TNavItem::niProfile);
    QCoreApplication::processEvents();
    drawn();
    form->Profile()->OnLogout(form->Profile());
    ASSERT_TRUE(WaitUntil([&] { return LoginShown(); }, 10000));
    Settle();
    drawn();
    SignIn("a@vandrel.app");
    Settle();
    drawn();
    for (const QSize size : {QSize(390, 900), QSize(1000, 800)}) {
        resize(size.width(), size.height());
        // What the window shows (the view's own painting), not a fresh render of the scene.
        const QImage image = form->View()->viewport()->grab().toImage();
        image.save(GrabFolder() + QStringLiteral("/add-button-second-sign-in-%1.png").arg(size.width()));
        TEllipse *add = form->Nav()->AddButton();
        const QPointF centre = add->LocalToAbsolute(QPointF(add->GetWidth() / 2, add->GetHeight() / 2));
        // The plus's two bars cross at the disc's centre: white there and along the bars.
        const QRect middle(int(centre.x()) - 8, int(centre.y()) - 2, 16, 4);
        EXPECT_GT(CountNear(image, middle, TAlphaColor(0xFFFFFFFF), 90), 20) << size.width();
    }
}
