// The main form's start-up, version gate, busy counter, logout, keys and the global exception
// handler, against the platform stand-in.

#include "MainFormFixture.h"

#include "FMX.Edit.h"
#include "System.SysUtils.h"
#include "Vd.CrashReporter.h"
#include "Vd.ErrorTranslator.h"
#include "Vd.ProjectRunner.h"
#include "Vd.UiLan.h"
#include "Vd.UrlOpener.h"
#include "uAppDialogs.h"
#include "uGlobalExceptionHandler.h"
#include "uProgram.h"
#include "SanitizerBuild.h"
#include "uAppsView.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QDir>
#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace {

using Reply = TPlatformStandIn::Reply;

int VersionChecks(const TPlatformStandIn &server)
{
    return server.CountRequests(QStringLiteral("Projects/VersControl"));
}

} // namespace

TEST_F(MainFormTest, FailedVersionCheckStillStartsTheSessionAtTheLogin)
{
    server.Script("POST", "Projects/VersControl", Reply{500, "down"});
    form = std::make_unique<TFrmMain>();
    // Until the check answers neither shell shows.
    EXPECT_FALSE(form->Auth()->Canvas()->GetVisible());
    EXPECT_FALSE(form->AppRoot()->GetVisible());
    Settle();
    EXPECT_TRUE(form->SessionStarted());
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(form->Auth()->CurrentView(), form->Auth()->Login());
    EXPECT_FALSE(form->UpdateGate());
}

TEST_F(MainFormTest, RememberedTokenOpensTheAppsListAndLoadsProjects)
{
    RememberMember(QStringLiteral("kept@vandrel.app"));
    AddProject(QStringLiteral("kept@vandrel.app"));
    Start();
    EXPECT_TRUE(AppsShown());
    EXPECT_EQ(form->UserEmail(), "kept@vandrel.app");
    EXPECT_TRUE(form->Apps()->GetVisible());
    EXPECT_FALSE(form->Profile()->GetVisible());
    EXPECT_EQ(form->Nav()->GetActiveItem(), TNavItem::niApps);
    ASSERT_EQ(form->Apps()->Entries().size(), 1u);
    EXPECT_EQ(form->Apps()->Entries()[0].Title, "Demo");
    EXPECT_EQ(server.CountRequests(QStringLiteral("Projects/Mobile/MemberProjects")), 1);
    EXPECT_EQ(server.CountRequests(QStringLiteral("Auth/GetMemberProfile")), 1);
}

// A list that fails at start-up (a server fault, a reply that cannot be read, a refusal) shows
// its failure and a retry where the empty state stands, never "no projects" nor a count; before
// the list comes nothing is said. The retry brings the list.
TEST_F(MainFormTest, AFailedListAtStartUpShowsItsFailureAndARetry)
{
    RememberMember(QStringLiteral("kept@vandrel.app"));
    AddProject(QStringLiteral("kept@vandrel.app"));
    const struct {
        const char *What;
        Reply Answer;
        const char *Text;
    } cases[] = {
        {"a server fault", Reply{500, R"({"message":"Bakımdayız"})"}, "Bakımdayız"},
        {"a reply that is no JSON", Reply{200, "<html>"}, "Proje listesi alınamadı."},
        {"a refusal", Reply{200, R"({"status":false})"}, "Proje listesi alınamadı."},
        // Cut off by the client (status 0, as when no answer comes).
        {"a reply past the client's bound", Reply{200, QByteArray(17 * 1024 * 1024, ' ')},
         "Sunucunun yanıtı çok büyük; istek tamamlanamadı."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        server.Script("POST", "Projects/Mobile/MemberProjects", c.Answer);
        form = std::make_unique<TFrmMain>();
        form->Show();
        TAppsView *apps = form->Apps();
        EXPECT_FALSE(apps->EmptyBox()->GetVisible()) << "no list yet, and the page says there is none";
        Settle();
        ASSERT_TRUE(AppsShown());
        EXPECT_TRUE(apps->Entries().empty());
        EXPECT_TRUE(apps->EmptyBox()->GetVisible());
        EXPECT_EQ(apps->EmptyTitle()->GetText(), TAppsView::ListFailedTitle());
        EXPECT_EQ(apps->EmptyText()->GetText(), QString::fromUtf8(c.Text));
        EXPECT_TRUE(apps->RetryButton()->GetVisible());
        EXPECT_EQ(apps->CountText()->GetText(), QString());
        EXPECT_EQ(form->AppStatusLabel()->GetText(), QString::fromUtf8(c.Text));
        // Shown whole inside the page, below the search box.
        EXPECT_GE(apps->RetryButton()->LocalToAbsolute(TPointF(0, 0)).Y, apps->EmptyText()->LocalToAbsolute(TPointF(0, 0)).Y + apps->EmptyText()->GetHeight());

        server.Unscript("POST", "Projects/Mobile/MemberProjects");
        apps->RefreshClick(apps->RetryButton());
        Settle();
        ASSERT_EQ(apps->Entries().size(), 1u);
        EXPECT_FALSE(apps->EmptyBox()->GetVisible());
        EXPECT_FALSE(apps->RetryButton()->GetVisible());
        EXPECT_EQ(apps->CountText()->GetText(), QStringLiteral("1 uygulama"));
        form.reset();
    }
}

// A hostile list at start-up: elements that name no project, a name of 10 MB, half a surrogate
// pair and a byte that is not UTF-8 in names among sound projects. Every project is shown (no
// card without a name or a project, no empty state), and the window paints at once, the first
// time and again.
TEST_F(MainFormTest, AHostileListShowsItsProjectsAndPaintsAtOnce)
{
    RememberMember(QStringLiteral("kept@vandrel.app"));
    const QByteArray body = R"({"status":true,"data":[{},{"Project_GUID":null,"Project_Name":"null"},
        {"Project_GUID":{},"Project_Name":"object"},{"Project_GUID":"","Project_Name":"empty"},
        {"Firm_GUID":"F1","Project_GUID":"P1","Project_Name":"Demo"},
        {"Firm_GUID":"F1","Project_GUID":"P2","Project_Name":")" + QByteArray(10 * 1024 * 1024, 'a') + R"("},
        {"Firm_GUID":"F1","Project_GUID":"P3","Project_Name":"Yarım \ud800 ad"},
        {"Firm_GUID":"F1","Project_GUID":"P4","Project_Name":"Bozuk )" + QByteArray("\xC3") + R"( bayt"}]})";
    server.Script("POST", "Projects/Mobile/MemberProjects", Reply{200, body});
    Start();
    ASSERT_TRUE(AppsShown());
    TAppsView *apps = form->Apps();
    ASSERT_EQ(apps->Entries().size(), 4u);
    const QStringList titles = {QStringLiteral("Demo"), QString(399, 'a') + QChar(0x2026),
                                QStringLiteral("Yarım \uFFFD ad"), QStringLiteral("Bozuk \uFFFD bayt")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(apps->Entries()[size_t(i)].Title, titles[i]);
        EXPECT_EQ(apps->Entries()[size_t(i)].ProjectGuid, QStringLiteral("P%1").arg(i + 1));
    }
    EXPECT_FALSE(apps->EmptyBox()->GetVisible());
    EXPECT_EQ(apps->CountText()->GetText(), QStringLiteral("4 uygulama"));

    const qint64 limitMs = kAddressSanitizerBuild ? 500 : 100;
    QGraphicsView *view = form->View();
    QElapsedTimer clock;
    clock.start();
    view->grab(); // the first paint of the list
    EXPECT_LT(clock.elapsed(), limitMs);
    const TAppTile *tile = apps->TileOf(1);
    ASSERT_TRUE(tile);
    tile->Card->SetOpacity(0.9f); // what a hover does to a card
    clock.restart();
    view->grab();
    EXPECT_LT(clock.elapsed(), limitMs);
}

TEST_F(MainFormTest, BottomBarMovesBetweenTheViewsAndOpensTheJoinDialog)
{
    RememberMember(QStringLiteral("nav@vandrel.app"));
    Start();
    form->Nav()->OnNavigate(form->Nav(), TNavItem::niProfile);
    EXPECT_TRUE(form->Profile()->GetVisible());
    EXPECT_FALSE(form->Apps()->GetVisible());

    form->Nav()->SetActiveItem(TNavItem::niFavorites);
    form->Nav()->OnNavigate(form->Nav(), TNavItem::niFavorites);
    EXPECT_TRUE(form->Apps()->GetVisible());
    EXPECT_TRUE(form->Apps()->FavoriteMode());
    EXPECT_EQ(form->Nav()->GetActiveItem(), TNavItem::niFavorites); // the bar keeps its choice

    form->Nav()->OnNavigate(form->Nav(), TNavItem::niAdd);
    EXPECT_TRUE(form->JoinDialog()->IsOpen());
    EXPECT_TRUE(form->Apps()->GetVisible());

    // A join reported while signed in shows on the signed-in shell's own banner.
    form->JoinDialog()->OnJoined(form->JoinDialog(), QStringLiteral("Projeye başarıyla katıldın."));
    ASSERT_TRUE(form->AppStatus()->GetVisible());
    EXPECT_TRUE(form->AppStatus()->IsVisibleInTree());
    EXPECT_EQ(form->AppStatusLabel()->GetText(), "Projeye başarıyla katıldın.");

    // The profile's log-out button signs out at once without a status.
    form->JoinDialog()->Close(nullptr);
    form->Profile()->OnLogout(form->Profile());
    EXPECT_TRUE(LoginShown());
}

TEST_F(MainFormTest, RefusedRememberedAccountGoesBackToTheLoginWithTheReason)
{
    RememberMember(QStringLiteral("dev@vandrel.app"));
    server.Script("GET", "Auth/GetAccountType",
                  TPlatformStandIn::Envelope(false, QStringLiteral("Bu bir developer hesabıdır.")));
    Start();
    EXPECT_TRUE(LoginShown());
    EXPECT_TRUE(form->Auth()->StatusIsError());
    EXPECT_EQ(form->Auth()->StatusText(), "Bu bir developer hesabıdır.");
}

TEST_F(MainFormTest, RequiredUpdateGatesUntilOneRecheckStartsTheSessionOnce)
{
    RequireUpdate();
    Start();
    ASSERT_TRUE(form->UpdateGateVisible());
    EXPECT_FALSE(form->SessionStarted());
    EXPECT_FALSE(form->Auth()->Canvas()->GetVisible());
    EXPECT_EQ(form->UpdateTitle()->GetText(), "Yeni sürüm");
    EXPECT_EQ(form->UpdateStoreUrl(), "https://store.example/app");

    // Keys are swallowed while the gate is up.
    Word key = vkTab;
    QChar ch(9);
    form->KeyDown(key, ch, TShiftState());
    EXPECT_EQ(key, 0);

    // Still required: the gate stays, the link reads its text again.
    form->RecheckUpdateClick(nullptr);
    EXPECT_EQ(form->UpdateRecheck()->GetText(), "Kontrol ediliyor...");
    form->RecheckUpdateClick(nullptr); // ignored while the first runs
    Settle();
    EXPECT_EQ(VersionChecks(server), 2);
    EXPECT_EQ(form->UpdateRecheck()->GetText(), "Tekrar Kontrol Et");
    EXPECT_TRUE(form->UpdateGateVisible());

    server.Unscript("POST", "Projects/VersControl");
    form->RecheckUpdateClick(nullptr);
    Settle();
    EXPECT_FALSE(form->UpdateGateVisible());
    EXPECT_TRUE(form->SessionStarted());
    EXPECT_TRUE(LoginShown());

    // A later re-check that finds no update does not start a second session.
    const int loginShows = form->Auth()->Login()->GetVisible();
    form->RecheckUpdateClick(nullptr);
    Settle();
    EXPECT_EQ(form->Auth()->Login()->GetVisible(), loginShows);
}

TEST_F(MainFormTest, StoreButtonOpensOnlyAnHttpsAddress)
{
    server.Script("POST", "Projects/VersControl",
                  {200, R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":true,"storeUrl":"http://s/x"}})"});
    RecordingOpener opener;
    TUrlOpener::Set(&opener);
    Start();
    ASSERT_TRUE(form->UpdateGateVisible());
    form->StoreButtonClick(nullptr);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].startsWith("https://")) << qPrintable(opener.opened[0]);

    // The main form's own rule, whatever the update service passed on: what is not an https
    // address becomes the public site.
    const struct {
        const char *storeUrl;
        QString kept;
    } cases[] = {
        {"http://s/x", TFrmMain::PublicSiteUrl},
        {"", TFrmMain::PublicSiteUrl},
        {"ftp://store.example/app", TFrmMain::PublicSiteUrl},
        {"  HTTPS://store.example/app  ", "HTTPS://store.example/app"},
    };
    for (const auto &c : cases) {
        form->ShowUpdateGate("Yeni sürüm", "Güncelleyin.", QString::fromUtf8(c.storeUrl));
        EXPECT_EQ(form->UpdateStoreUrl(), c.kept) << c.storeUrl;
        opener.opened.clear();
        form->StoreButtonClick(nullptr);
        EXPECT_EQ(opener.opened, QStringList{c.kept}) << c.storeUrl;
    }
    TUrlOpener::Set(nullptr);
}

TEST_F(MainFormTest, StoreButtonWithoutABrowserSaysThePageDidNotOpen)
{
    server.Script("POST", "Projects/VersControl",
                  {200, R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":true,"storeUrl":"https://s/x"}})"});
    RecordingOpener opener;
    opener.succeed = false;
    TUrlOpener::Set(&opener);
    Start();
    ASSERT_TRUE(form->UpdateGateVisible());
    EXPECT_FALSE(form->UpdateNotice()->GetVisible());
    form->StoreButtonClick(nullptr);
    EXPECT_TRUE(form->UpdateNotice()->GetVisible());
    EXPECT_EQ(form->UpdateNotice()->GetText(), QStringLiteral("Sayfa açılamadı. Bağlantınızı kontrol edin."));
    opener.succeed = true;
    form->StoreButtonClick(nullptr);
    EXPECT_FALSE(form->UpdateNotice()->GetVisible());
    TUrlOpener::Set(nullptr);
}

TEST_F(MainFormTest, ReturnAfterAnHourChecksTheVersionOnceWithoutANewSession)
{
    QDateTime now = QDateTime::currentDateTime();
    Start();
    form->SetClock([&now] { return now; });
    const int checks = VersionChecks(server);

    struct Case {
        qint64 awayMs;
        int newChecks;
    };
    for (const Case c : {Case{59 * 60 * 1000, 0}, Case{60 * 60 * 1000, 1}}) {
        form->HandleEnteredBackground(nullptr);
        now = now.addMSecs(c.awayMs);
        form->HandleBecameActive(nullptr);
        Settle();
        EXPECT_EQ(VersionChecks(server), checks + c.newChecks) << c.awayMs;
        if (c.newChecks == 0) {
            // Still away from the first time: the clock goes on from there.
            now = now.addMSecs(-c.awayMs);
        }
    }
    // The 59-minute return kept the background mark; the next return an hour after it checks.
    form->HandleBecameActive(nullptr);
    Settle();
    EXPECT_EQ(VersionChecks(server), checks + 1);
    EXPECT_TRUE(LoginShown()); // no second session start replaced anything
}

TEST_F(MainFormTest, BusyCounterBalancesAndShowsOnlyWhileSignedInAndUncovered)
{
    Start();
    // Signed out: never the overlay, but the count still balances.
    form->HandleApiActivity(true);
    EXPECT_FALSE(form->Overlays()->IsServiceLoading());
    form->HandleApiActivity(false);
    form->HandleApiActivity(false); // more ends than starts
    EXPECT_EQ(form->ServiceRequestCount(), 0);

    form->AppRoot()->SetVisible(true);
    form->HandleApiActivity(true);
    EXPECT_TRUE(form->Overlays()->IsServiceLoading());
    form->HandleApiActivity(false);
    EXPECT_FALSE(form->Overlays()->IsServiceLoading());

    // A dialog is up: no overlay.
    form->JoinDialog()->Show();
    form->HandleApiActivity(true);
    EXPECT_FALSE(form->Overlays()->IsServiceLoading());
    form->HandleApiActivity(false);
    EXPECT_EQ(form->ServiceRequestCount(), 0);
}

TEST_F(MainFormTest, SessionExpiryLogsOutWithItsStatus)
{
    RememberMember(QStringLiteral("exp@vandrel.app"));
    Start();
    ASSERT_TRUE(AppsShown());
    form->AppRoot()->SetVisible(true);
    form->HandleApiActivity(true);
    form->HandleSessionExpired();
    EXPECT_FALSE(TAppSession::HasToken());
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(form->ServiceRequestCount(), 0);
    EXPECT_EQ(form->Auth()->StatusText(), "Oturum süresi doldu, tekrar giriş yap.");
    EXPECT_TRUE(form->Auth()->StatusIsError());
}

namespace {

struct Answerer : IAppDialogs {
    bool answer = false;
    QStringList asked, shown;
    void ShowMessage(const QString &text) override { shown << text; }
    void AskWarningYesNo(const QString &text, std::function<void(bool)> onResult) override
    {
        asked << text;
        onResult(answer);
    }
};

} // namespace

TEST_F(MainFormTest, DeletingTheAccountAsksFirstAndLogsOutOnSuccess)
{
    Answerer dialogs;
    TAppDialogs::Set(&dialogs);
    RememberMember(QStringLiteral("gone@vandrel.app"));
    Start();
    server.ClearLog();

    form->DeleteAccount(nullptr); // "No": nothing is sent
    Settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].startsWith("Hesabınız, profil bilgileriniz"));
    EXPECT_EQ(server.Requests().size(), 0);
    EXPECT_TRUE(AppsShown());

    dialogs.answer = true;
    form->DeleteAccount(nullptr);
    Settle();
    EXPECT_EQ(server.CountRequests(QStringLiteral("Profile")), 1);
    EXPECT_TRUE(LoginShown());
    EXPECT_FALSE(form->Auth()->StatusIsError());
    TAppDialogs::Set(nullptr);
}

namespace {

// What scripts/run.sh gives the program under C.UTF-8: an English locale.
class FixedLocale : public IVdLocaleService {
public:
    explicit FixedLocale(const char *id) : m_id(QString::fromLatin1(id)) {}
    QString GetCurrentLangID() const override { return m_id; }

private:
    QString m_id;
};

} // namespace

// The toolkit's own texts follow the interface, Turkish, not the operating system's locale: a
// field's edit menu (opened by a right-click on the apps view's search field, as the member
// does) and the delete-account question's answers read Turkish under an English locale. The
// menu is a window of its own, not drawn inside the form: nothing covers it and it stays on the
// screen, even for a field at the window's right edge.
TEST_F(MainFormTest, TheToolkitsTextsFollowTheInterfaceAndItsMenusStandAboveEverything)
{
    static FixedLocale english("en-US"), turkish("tr-TR");
    SetLocaleService(&english);
    ForgetUiLanguage();
    ASSERT_EQ(CurrentUiLanguage(), QStringLiteral("en"));
    ASSERT_TRUE(InstallToolkitTranslations());

    RememberMember(QStringLiteral("kept@vandrel.app"));
    AddProject(QStringLiteral("kept@vandrel.app"));
    Start();
    TEdit *search = form->Apps()->SearchEdit();
    ASSERT_TRUE(search && search->IsVisibleInTree());
    QLineEdit *editor = search->Editor();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Right-clicks on the field, the second where the menu would run past the screen's edge.
    for (const QPoint at : {QPoint(20, 10), QPoint(screen.right() - 4, screen.bottom() - 4)}) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), at);
        QCoreApplication::sendEvent(editor, &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        EXPECT_TRUE(menu->isWindow());
        EXPECT_EQ(menu->graphicsProxyWidget(), nullptr) << "drawn inside the form, under its controls";
        EXPECT_TRUE(screen.contains(menu->frameGeometry())) << at.x() << "," << at.y();
        QStringList shown;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                shown << action->text();
        EXPECT_FALSE(shown.isEmpty());
        for (const char *english : {"&Undo", "&Copy", "Select All", "&Paste"})
            EXPECT_FALSE(shown.contains(QString::fromLatin1(english))) << shown.join(", ").toStdString();
        const QPointer<QMenu> gone(menu);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull()) << "the menu frees itself when it closes";
    }

    TAppDialogs::Set(nullptr); // the system's message boxes
    bool answered = false;
    TAppDialogs::Get().AskWarningYesNo(QStringLiteral("Hesabınız silinsin mi?"), [&](bool) { answered = true; });
    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(widget); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("Evet"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("Hayır"));
    TAppDialogs::Get().DismissQuestions();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    SetLocaleService(&turkish); // as the test program pins it
    ForgetUiLanguage();
}

TEST_F(MainFormTest, HardwareBackGoesToTheLeaveDialogButNeverTheJoinDialog)
{
    Start();
    form->JoinDialog()->Show();
    Word key = TFrmMain::vkHardwareBack;
    QChar ch;
    form->KeyDown(key, ch, TShiftState());
    EXPECT_TRUE(form->JoinDialog()->IsOpen());

    form->JoinDialog()->Close(nullptr);
    form->LeaveDialog()->Show({QStringLiteral("Demo"), QStringLiteral("F"), QStringLiteral("P")});
    key = TFrmMain::vkHardwareBack;
    form->KeyDown(key, ch, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(form->LeaveDialog()->IsOpen());
}

namespace {

// An object whose event handler fails: what escapes it reaches the application's notify.
class Failing : public QObject {
public:
    bool event(QEvent *) override { throw EConvertError(QStringLiteral("'abc' is not a valid integer value")); }
};

int QueuedCrashRecords()
{
    return QDir(TCrashReporter::QueueFolder()).entryList({QStringLiteral("*.json")}, QDir::Files).size();
}

} // namespace

TEST_F(MainFormTest, UnhandledExceptionShowsTheErrorCardAndWritesOneCrashRecord)
{
    Start();
    TCrashReporter::ResetRun();
    QDir(TCrashReporter::QueueFolder()).removeRecursively();
    Failing failing;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    ASSERT_TRUE(form->Overlays()->ProjectErrorCard());
    EXPECT_TRUE(form->Overlays()->ProjectErrorText().contains("Kod çalıştırılırken beklenmeyen bir hata oluştu."));
    EXPECT_TRUE(form->Overlays()->ProjectErrorText().contains("EConvertError: 'abc' is not a valid integer value"));
    EXPECT_EQ(QueuedCrashRecords(), 1);
}

TEST_F(MainFormTest, AScriptErrorNamesItsSourcePositionOnce)
{
    Start();
    struct Failing : QObject {
        bool event(QEvent *) override
        {
            throw EZeroDivide(QStringLiteral("Division by zero. Source position: 3,5"));
        }
    } failing;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);
    ASSERT_TRUE(form->Overlays()->ProjectErrorCard());
    TLabel *detail = nullptr;
    std::function<void(TFmxObject *)> find = [&](TFmxObject *o) {
        if (auto *label = dynamic_cast<TLabel *>(o); label && label->objectName() == "ProjectErrorDetail")
            detail = label;
        for (TFmxObject *child : o->ChildList())
            find(child);
    };
    find(form->Overlays()->ProjectErrorCard());
    ASSERT_NE(detail, nullptr);
    const QString shown = detail->GetText();
    const QString position = TranslateRuntimeError("Error: x. Source position: 3,5").Position;
    ASSERT_FALSE(position.isEmpty());
    EXPECT_EQ(shown.count(position), 1) << shown.toStdString();
    EXPECT_EQ(form->Overlays()->ProjectErrorText().count(position), 1)
        << form->Overlays()->ProjectErrorText().toStdString();
    // The technical detail keeps the raw text, position included.
    EXPECT_TRUE(form->Overlays()->ProjectErrorText().contains("EZeroDivide: Division by zero. Source position: 3,5"));
}

TEST(GlobalExceptionHandler, FriendlyTextFollowsTheMessage)
{
    // An empty message keeps the translator's summary as it is.
    const Exception empty;
    EXPECT_EQ(TGlobalExceptionHandler::RawText(empty), "[HATA] Exception: ");
    const QString summary = TranslateRuntimeError(TGlobalExceptionHandler::RawText(empty)).Summary;
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_EQ(TGlobalExceptionHandler::FriendlyText(empty), summary);
    const EConvertError convert(QStringLiteral("bad"));
    EXPECT_EQ(TGlobalExceptionHandler::FriendlyText(convert), "Kod çalıştırılırken beklenmeyen bir hata oluştu.");
}
