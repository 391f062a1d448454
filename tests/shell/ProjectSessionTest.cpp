// The project-open controller with the process's project runner, the project script service
// and the stand-in: the road of one open, the handshake wait, the identity retry, every
// failure's card, the deferred close with a pending open, and the developer console.

#include "SignedInFixture.h"
#include "Vd.ApiClient.h"
#include "Vd.ProjectRunner.h"
#include "Vd.ProjectScriptService.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "uProjectSession.h"
#include "uShellOverlays.h"

#include "diRunWatch.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The session manager, with a script that the test can keep "busy".
struct HostControl {
    bool busy = false;
    int lastProfile = -1;
    int opens = 0;
};
HostControl g_hostControl;

class ControlledHost : public IVdProjectHost {
public:
    void OpenProject(const TVdProject &project, TVdRuntimeLogEvent log, const QString &userGuid,
                     const QString &userName, int userProfile) override
    {
        g_hostControl.lastProfile = userProfile;
        ++g_hostControl.opens;
        m_real->OpenProject(project, std::move(log), userGuid, userName, userProfile);
    }
    void CloseSession() override { m_real->CloseSession(); }
    bool IsBusy() const override { return g_hostControl.busy || m_real->IsBusy(); }
    int OpenLegacyForm(int formTemplate, const QString &name) override { return m_real->OpenLegacyForm(formTemplate, name); }
    void SaveProjectAs(const QString &fileName) override { m_real->SaveProjectAs(fileName); }
    void ReloadFormData() override { m_real->ReloadFormData(); }
    bool HasOpenScriptForm() const override { return m_real->HasOpenScriptForm(); }

private:
    std::unique_ptr<IVdProjectHost> m_real = TProjectRunner::ProductionHost();
};

const char *const kFormMain = "uses MainForm;\nvar f;\nbegin\n  console.text('Form açılıyor');\n  f := TMainForm.Create(Application);\n  f.Visible := True;\nend.";
const char *const kFormDesign = "object MainForm: TMainForm\n  Caption = 'Merhaba'\n  ClientWidth = 200\n"
                                "  ClientHeight = 120\nend";
const char *const kFormCode = "//{$FORM TMainForm, MainForm}\nbegin\nend.";

class ProjectSessionTest : public SignedInTest {
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        g_hostControl = HostControl();
        TProjectRunner &runner = ProjectRunner();
        runner.SetProjectSource(TProjectRunner::ProductionSource());
        runner.SetHostFactory([] { return std::make_unique<ControlledHost>(); });
        // P1 shows a form; P2 only logs and ends; P3 does not compile.
        AddRow("P1", "PROJECT.SCRIPT", "MAIN", "", kFormMain);
        AddRow("P1", "PROJECT.SCRIPT.UNIT", "g1_MainForm.dfm", "MRFormDesign", kFormDesign);
        AddRow("P1", "PROJECT.SCRIPT.UNIT", "g2_MainForm", "MRFormCode", kFormCode);
        AddRow("P2", "PROJECT.SCRIPT", "MAIN", "", "begin\n  VandrelLog('Merhaba');\nend.");
        AddRow("P3", "PROJECT.SCRIPT", "MAIN", "", "begin\n  VandrelLog('x'\nend.");
        // P4 compiles and fails while it runs.
        AddRow("P4", "PROJECT.SCRIPT", "MAIN", "", "var a, b;\nbegin\n  b := 0;\n  a := 10 div b;\nend.");

        overlays = new TShellOverlays(host);
        session = new TProjectSession(host, overlays);
        session->OnOpeningChanged = TNotifyEvent::Bind<&ProjectSessionTest::OpeningChanged>(this);
        session->OnStatus = TAppStatusEvent::Bind<&ProjectSessionTest::Status>(this);
        session->OnRefreshProjects = refreshes.Event();
        session->CompleteHandshake();
        projects = LoadProjects();
    }
    void TearDown() override
    {
        g_hostControl.busy = false;
        TProjectRunner &runner = ProjectRunner();
        runner.OnAfterClose = nullptr;
        runner.CloseProject();
        runner.OnClosed = runner.OnClosing = nullptr;
        TAppSession::SetOnSessionExpired(nullptr);
        SignedInTest::TearDown();
    }

    void AddRow(const QString &project, const char *module, const QString &name, const QString &kind,
                const QString &text)
    {
        server.With([&](TStandInData &d) {
            TStandInModuleRow r;
            r.ProjectGuid = project;
            r.Module = QString::fromLatin1(module);
            // As the platform stores unit rows: the row's GUID, "_", the unit name.
            r.ParamGuid = name.contains(QLatin1Char('_')) ? name.section(QLatin1Char('_'), 0, 0) : project + name;
            r.ParamName = name;
            r.ValueStr = kind;
            r.ValueText = text;
            d.ModuleRows.append(r);
        });
    }
    // P5 shows its form, then its main block asks for a cloud query and logs "sonra".
    void AddCloudQueryProject()
    {
        AddRow("P5", "PROJECT.SCRIPT", "MAIN", "",
               "uses MainForm;\nvar f, q;\nbegin\n  f := TMainForm.Create(Application);\n  f.Visible := True;\n"
               "  q := Vandrel.DBCloudQueryWith(1, '', '');\n  VandrelLog('sonra');\nend.");
        AddRow("P5", "PROJECT.SCRIPT.UNIT", "g5_MainForm.dfm", "MRFormDesign", kFormDesign);
        AddRow("P5", "PROJECT.SCRIPT.UNIT", "g6_MainForm", "MRFormCode", kFormCode);
    }
    void OpeningChanged(TObject *) { openingLog << session->Opening(); }
    void Status(TObject *, const QString &text, bool isError) { statuses << (isError ? "!" : "") + text; }

    TAppEntry Entry(int i) const { return TAppsView::EntryFromProject(projects[i], i); }
    static bool Running() { return ProjectRunner().IsRunning(); }
    bool ErrorShown() const { return overlays->ProjectErrorCard() != nullptr; }
    // Every text of the error card.
    QStringList CardTexts() const
    {
        QStringList texts;
        std::function<void(TFmxObject *)> walk = [&](TFmxObject *o) {
            if (auto *label = dynamic_cast<TLabel *>(o))
                texts << label->GetText();
            for (int i = 0; i < o->ChildrenCount(); ++i)
                walk(o->Children(i));
        };
        if (overlays->ProjectErrorCard())
            walk(overlays->ProjectErrorCard());
        return texts;
    }
    static void CloseScriptForm()
    {
        const QList<TCommonCustomForm *> forms = TVdFormBridge::FormNavHistory();
        ASSERT_FALSE(forms.isEmpty());
        forms.last()->Close();
    }
    // Opens P1 and waits until its form is on screen.
    void OpenFormProject()
    {
        session->Open(Entry(0));
        ASSERT_TRUE(Await([&] { return overlays->IsProjectRunning() || ErrorShown(); }, 10000));
        ASSERT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    }

    TShellOverlays *overlays = nullptr;
    TProjectSession *session = nullptr;
    QList<TMemberProject> projects;
    QList<bool> openingLog;
    QStringList statuses;
    EventCounter refreshes;
};

TEST_F(ProjectSessionTest, AFormProjectOpensRunsAndClosesThroughTheOverlays)
{
    session->Open(Entry(0));
    EXPECT_TRUE(overlays->IsProjectLoading()); // at once, before any answer
    EXPECT_TRUE(session->Opening());
    EXPECT_EQ(openingLog, QList<bool>({true}));
    session->Open(Entry(1)); // a second tap while opening is ignored
    ASSERT_TRUE(Await([&] { return overlays->IsProjectRunning() || ErrorShown(); }, 10000));
    EXPECT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_FALSE(session->Opening());
    EXPECT_EQ(openingLog.last(), false);
    EXPECT_EQ(TAppSession::ProjectUserGuid(), "U1");
    EXPECT_EQ(g_hostControl.lastProfile, 1);
    EXPECT_EQ(g_hostControl.opens, 1);
    EXPECT_EQ(ProjectRunner().CurrentProjectName(), "Satış");
    EXPECT_EQ(refreshes.Count, 1) << "the recent list learns of the project as soon as it runs";

    // The script asked for the console: it is on the main form with the script's line.
    ASSERT_NE(session->DevConsole(), nullptr);
    EXPECT_EQ(session->DevConsole()->Parent(), host);
    ASSERT_GE(session->DevConsole()->ListBox()->Count(), 1);
    EXPECT_TRUE(session->DevConsole()->ListBox()->ItemByIndex(0)->GetText().contains("Form açılıyor"));
    GrabForm(*host, "session-running");

    CloseScriptForm();
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty(); }, 5000));
    EXPECT_EQ(statuses, QStringList({"Projeden çıkıldı."}));
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_EQ(session->DevConsole(), nullptr);
    EXPECT_FALSE(Running());
    EXPECT_EQ(refreshes.Count, 1) << "the list is fetched again once the project has opened, not at its close";
}

TEST_F(ProjectSessionTest, AnOpenBeforeTheHandshakeWaitsForIt)
{
    session->BeginHandshake();
    session->Open(Entry(1));
    Settle();
    EXPECT_TRUE(overlays->IsProjectLoading());
    EXPECT_TRUE(session->Opening());
    EXPECT_TRUE(session->HasPendingOpen());
    EXPECT_EQ(server.CountRequests("Params/ProjectUserData"), 0);

    // The project shows no form: no running overlay, and the status follows at once.
    session->CompleteHandshake();
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty() || ErrorShown(); }, 10000));
    EXPECT_EQ(statuses, QStringList({"Projeden çıkıldı."}));
    EXPECT_FALSE(ErrorShown());
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_FALSE(session->Opening());
    EXPECT_FALSE(session->HasPendingOpen());
    EXPECT_EQ(TAppSession::ProjectUserGuid(), "U2");
}

TEST_F(ProjectSessionTest, AnIdentityErrorTwiceChecksTheSessionOnceAndRetriesOnce)
{
    TAppEntry stranger = Entry(0);
    stranger.FirmGuid = "F9";
    stranger.ProjectGuid = "P9";
    stranger.Title = "Yabancı";
    session->Open(stranger);
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/SessionKontrol"), 1);
    EXPECT_EQ(server.CountRequests("Params/ProjectUserData"), 2);
    EXPECT_TRUE(CardTexts().contains("Proje çalıştırılamadı")) << CardTexts().join(" | ").toStdString();
    EXPECT_TRUE(CardTexts().join('\n').contains(TProjectScriptService::AccessDeniedMessage()));
    EXPECT_TRUE(overlays->ProjectErrorText().contains("Member ID is invalid")); // the raw text to copy
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_FALSE(session->Opening());
    EXPECT_EQ(refreshes.Count, 1);
    GrabForm(*host, "session-error");
}

TEST_F(ProjectSessionTest, ASessionGoneDuringTheRetryEndsQuietly)
{
    server.Script("GET", "Auth/SessionKontrol",
                  TPlatformStandIn::Envelope(false, QStringLiteral("Oturum geçersiz."), nullptr, 401));
    TAppSession::SetOnSessionExpired([] { TAppSession::ClearSession(); }); // what the logout does
    TAppEntry stranger = Entry(0);
    stranger.ProjectGuid = "P9";
    session->Open(stranger);
    ASSERT_TRUE(Await([&] { return !session->Opening(); }, 10000));
    Settle();
    EXPECT_FALSE(ErrorShown());
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_EQ(server.CountRequests("Params/ProjectUserData"), 1);
    EXPECT_EQ(refreshes.Count, 0);
}

TEST_F(ProjectSessionTest, FailuresBeforeTheRunnerShowTheirCardAndReloadTheList)
{
    // No GUIDs: nothing is asked.
    TAppEntry blank = Entry(0);
    blank.ProjectGuid = "  ";
    session->Open(blank);
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(overlays->ProjectErrorText(), "FirmGuid/ProjectGuid boş");
    EXPECT_EQ(server.CountRequests("Params/ProjectUserData"), 0);
    EXPECT_EQ(refreshes.Count, 1);
    overlays->CloseProjectError(nullptr);
    QCoreApplication::processEvents();

    // A project user of blanks only.
    server.With([](TStandInData &d) { d.Memberships[2].UserGuid = "   "; });
    session->Open(Entry(2));
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    EXPECT_TRUE(CardTexts().contains(TProjectSession::NoProjectUserMessage()));
    EXPECT_TRUE(overlays->ProjectErrorText().contains("RESULT_DATA")); // the reply is the copy text
    EXPECT_EQ(refreshes.Count, 2);
    EXPECT_FALSE(session->Opening());
    overlays->CloseProjectError(nullptr);
    QCoreApplication::processEvents();

    // A reply that is no array, and one whose first element is no object.
    for (const char *data : {R"({"RESULT_DATA":"U1"})", R"(["U1"])"}) {
        server.Script("GET", "Params/ProjectUserData",
                      TPlatformStandIn::Envelope(true, {}, TJSONValue::ParseJSONValue(QByteArray(data))));
        session->Open(Entry(0));
        ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000)) << data;
        EXPECT_TRUE(CardTexts().contains(TProjectSession::NoProjectUserMessage())) << data;
        overlays->CloseProjectError(nullptr);
        QCoreApplication::processEvents();
    }
    // A platform failure: the service's message, and the raw reply to copy.
    const QByteArray body = R"({"status":false,"message":"Sunucu meşgul."})";
    server.Script("GET", "Params/ProjectUserData", TPlatformStandIn::Reply(500, body));
    session->Open(Entry(0));
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    EXPECT_TRUE(CardTexts().contains(QString::fromUtf8("Sunucu meşgul."))) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(overlays->ProjectErrorText(), QString::fromUtf8(body));
    EXPECT_EQ(refreshes.Count, 5);
    EXPECT_FALSE(Running());
}

TEST_F(ProjectSessionTest, AMemberProfileThatIsNoNumberCountsAsZero)
{
    server.Script("GET", "Params/ProjectUserData",
                  TPlatformStandIn::Envelope(
                      true, {}, TJSONValue::ParseJSONValue(QByteArray(R"([{"RESULT_DATA":" U7 ","Member_Profile":"x"}])"))));
    session->Open(Entry(1));
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty() || ErrorShown(); }, 10000));
    EXPECT_EQ(g_hostControl.lastProfile, 0);
    EXPECT_EQ(TAppSession::ProjectUserGuid(), "U7");
}

TEST_F(ProjectSessionTest, ABuildErrorIsExplainedWithoutReloadingTheList)
{
    session->Open(Entry(2)); // "Kasa": its main block does not compile
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_FALSE(session->Opening());
    EXPECT_TRUE(CardTexts().contains("Kasa")) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(refreshes.Count, 0);
    EXPECT_FALSE(Running());
}

// A project that failed while it ran was opened all the same: the list is fetched again, so
// "Geçmiş" shows it without ↻ (a build error, above, opened nothing).
TEST_F(ProjectSessionTest, AFailureWhileRunningReloadsTheListOnce)
{
    session->Open(Entry(3)); // "Depo Sayımı": divides by zero in its main block
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    ASSERT_TRUE(ProjectRunner().LastFailureWhileRunning()) << CardTexts().join(" | ").toStdString();
    EXPECT_TRUE(CardTexts().contains(QStringLiteral("Proje çalışırken hata oluştu")));
    EXPECT_EQ(refreshes.Count, 1);
    EXPECT_FALSE(session->Opening());
}

TEST_F(ProjectSessionTest, AnOpenDuringADeferredCloseStartsWhenTheCloseFinishes)
{
    OpenFormProject();
    ASSERT_NE(session->DevConsole(), nullptr);

    // The old script is busy: the tap is kept, nothing visible happens yet.
    g_hostControl.busy = true;
    session->Open(Entry(1));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(session->Opening());
    EXPECT_TRUE(session->HasPendingOpen());
    EXPECT_EQ(session->PendingOpenEntry().Title, "Stok");
    EXPECT_FALSE(overlays->IsProjectLoading());
    // A newer tap replaces the pending one.
    session->Open(Entry(1));
    EXPECT_EQ(server.CountRequests("Params/ProjectUserData"), 1);

    // The script becomes idle: the close finishes, the old project's overlay and console go
    // and the pending project starts.
    g_hostControl.busy = false;
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty() || ErrorShown(); }, 10000));
    EXPECT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(statuses, QStringList({"Projeden çıkıldı."})); // "Stok" shows no form
    EXPECT_EQ(g_hostControl.opens, 2);
    EXPECT_EQ(TAppSession::ProjectUserGuid(), "U2");
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_EQ(session->DevConsole(), nullptr);
    EXPECT_FALSE(session->HasPendingOpen());
}

TEST_F(ProjectSessionTest, ClosingTheLastFormWhileBusyResumesThePendingOpenAfterTheClose)
{
    OpenFormProject();
    g_hostControl.busy = true;
    session->Open(Entry(1));
    ASSERT_TRUE(session->HasPendingOpen());
    // The script's form closes while the script is still busy: the runner reports the project
    // closed before its close has finished; the pending open must wait for that close.
    CloseScriptForm();
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty(); }, 5000));
    EXPECT_EQ(statuses, QStringList({"Projeden çıkıldı."}));
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_TRUE(session->HasPendingOpen());
    EXPECT_EQ(g_hostControl.opens, 1);

    g_hostControl.busy = false;
    ASSERT_TRUE(Await([&] { return statuses.size() == 2 || ErrorShown(); }, 10000));
    EXPECT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(g_hostControl.opens, 2);
    EXPECT_EQ(ProjectRunner().CurrentProjectName(), "Stok");
}

TEST_F(ProjectSessionTest, ALogoutWhileWaitingWinsOverThePendingOpen)
{
    OpenFormProject();
    g_hostControl.busy = true;
    session->Open(Entry(1));
    // The main form's logout waits for the same close and resets the controller.
    int finished = 0;
    ProjectRunner().OnAfterClose = [&] {
        ++finished;
        session->Reset();
    };
    session->Open(Entry(1));
    g_hostControl.busy = false;
    ASSERT_TRUE(Await([&] { return finished == 1; }, 5000));
    Settle();
    EXPECT_FALSE(session->HasPendingOpen());
    EXPECT_FALSE(session->HandshakeDone());
    EXPECT_EQ(g_hostControl.opens, 1);
    EXPECT_FALSE(Running());

    // An answer that comes after a logout starts nothing.
    session->CompleteHandshake();
    server.Hold("Params/ProjectUserData");
    session->Open(Entry(1));
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    session->Reset();
    server.ReleaseAll();
    Settle();
    EXPECT_EQ(g_hostControl.opens, 1);
    EXPECT_FALSE(ErrorShown());
}

TEST_F(ProjectSessionTest, ALogoutHidesTheConsoleAndTheNextProjectStartsWithAnEmptyOne)
{
    OpenFormProject();
    TDevConsolePanel *console = session->DevConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->GetVisible());
    ASSERT_GE(console->ListBox()->Count(), 1);

    // As the main form's logout does: the runner's close callbacks and the running overlay go,
    // the controller resets.
    TProjectRunner &runner = ProjectRunner();
    runner.OnClosed = runner.OnClosing = nullptr;
    overlays->HideProjectRunning();
    session->Reset();
    EXPECT_EQ(session->DevConsole(), console) << "a logout does not free the console";
    EXPECT_FALSE(console->GetVisible());
    EXPECT_EQ(console->ListBox()->Count(), 0);
    EXPECT_EQ(console->HeaderLabel()->GetText(), "Konsol");
    runner.CloseProject();
    ASSERT_TRUE(Await([] { return !Running(); }, 5000));

    // The next member's project: the console comes back with this project's lines alone.
    session->CompleteHandshake();
    OpenFormProject();
    ASSERT_EQ(session->DevConsole(), console);
    EXPECT_TRUE(console->GetVisible());
    int opening = 0;
    for (int i = 0; i < console->ListBox()->Count(); ++i)
        opening += console->ListBox()->ItemByIndex(i)->GetText().contains("Form açılıyor") ? 1 : 0;
    EXPECT_EQ(opening, 1);
}

// The console on its own: the cap, the header and the two states.
class DevConsoleTest : public SignedInTest {};

TEST_F(DevConsoleTest, KeepsFiveHundredLinesAndCountsThemAll)
{
    auto *console = new TDevConsolePanel(host);
    console->SetParent(host);
    EXPECT_EQ(console->HeaderLabel()->GetText(), "Konsol");
    EXPECT_FLOAT_EQ(console->GetHeight(), 30);
    for (int i = 1; i <= 501; ++i)
        console->AddLine("satır " + QString::number(i));
    EXPECT_EQ(console->ListBox()->Count(), 500);
    EXPECT_EQ(console->LineCount(), 501);
    EXPECT_EQ(console->HeaderLabel()->GetText(), "Konsol (501)");
    EXPECT_TRUE(console->ListBox()->ItemByIndex(0)->GetText().endsWith("] satır 2"));
    EXPECT_TRUE(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] satır 501$)")
                    .match(console->ListBox()->ItemByIndex(499)->GetText())
                    .hasMatch());
    EXPECT_EQ(console->ListBox()->GetItemIndex(), -1); // collapsed: nothing selected

    console->Header()->Click();
    EXPECT_TRUE(console->Expanded());
    EXPECT_FLOAT_EQ(console->GetHeight(), 250);
    EXPECT_FLOAT_EQ(console->Body()->GetHeight(), 220);
    EXPECT_EQ(console->Chevron()->GetText(), "▼");
    EXPECT_EQ(console->ListBox()->GetItemIndex(), 499);
    console->AddLine("son");
    EXPECT_EQ(console->ListBox()->GetItemIndex(), 499);
    EXPECT_TRUE(console->ListBox()->Selected()->GetText().endsWith("son"));
    GrabForm(*host, "console");

    console->ClearButton()->Click();
    EXPECT_EQ(console->HeaderLabel()->GetText(), "Konsol");
    EXPECT_EQ(console->ListBox()->Count(), 0);
    console->AddLine("yeni");
    EXPECT_EQ(console->HeaderLabel()->GetText(), "Konsol (1)");
    console->Header()->Click();
    EXPECT_FALSE(console->Expanded());
    EXPECT_FLOAT_EQ(console->GetHeight(), 30);
    EXPECT_EQ(console->Chevron()->GetText(), "▲");
}

} // namespace

// Every open of a sign-in makes its project the member's most recent one: the list is fetched
// again for the second and third project too (one that ends at once, one that fails while it
// runs), not only for the first.
TEST_F(ProjectSessionTest, EveryProjectOfASignInReloadsTheList)
{
    OpenFormProject();
    EXPECT_EQ(refreshes.Count, 1);
    CloseScriptForm();
    ASSERT_TRUE(Await([&] { return statuses.size() == 1; }, 5000));

    session->Open(Entry(1)); // "Stok": logs and ends
    ASSERT_TRUE(Await([&] { return statuses.size() == 2 || ErrorShown(); }, 10000));
    EXPECT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(refreshes.Count, 2);

    session->Open(Entry(3)); // "Depo Sayımı": fails while it runs
    ASSERT_TRUE(Await([&] { return ErrorShown(); }, 10000));
    EXPECT_EQ(refreshes.Count, 3);

    overlays->CloseProjectError(nullptr);
    OpenFormProject();
    EXPECT_EQ(refreshes.Count, 4) << "the same project opened again is the most recent one again";
}

// The member closes the project's form while its main block waits on a server that does not
// answer: the wait is given up at once, the script stops there (it neither shows the
// abandoned request's error nor goes on), the shell is back at once, and the request left
// behind raises no busy signal that would hold the shell's busy overlay until it times out.
TEST_F(ProjectSessionTest, ClosingWhileTheScriptWaitsOnASilentServerShowsNoErrorAndReturnsAtOnce)
{
    AddCloudQueryProject();
    server.Hold("Items/listof");
    int busySignals = 0;
    QElapsedTimer clock;
    qint64 closedAt = -1;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (server.CountRequests("Items/listof") < 1 || closedAt >= 0)
            return;
        poll.stop();
        closedAt = clock.elapsed();
        CloseScriptForm();
    });
    // Once the project's form is on screen only the script's own request is asked for. The main
    // block runs on (to its request) before the event loop turns.
    TApiClient::SetOnApiActivity([&](bool started) { busySignals += started && overlays->IsProjectRunning() ? 1 : 0; });
    clock.start();
    poll.start();
    session->Open(Entry(4));
    ASSERT_TRUE(Await([&] { return !statuses.isEmpty() || ErrorShown(); }, 20000));
    const qint64 backAt = clock.elapsed();
    TApiClient::SetOnApiActivity(nullptr);
    ASSERT_GE(closedAt, 0);
    EXPECT_LT(backAt - closedAt, 3000) << "the close waited for the silent server";
    EXPECT_FALSE(ErrorShown()) << CardTexts().join(" | ").toStdString();
    EXPECT_EQ(statuses, QStringList({"Projeden çıkıldı."}));
    EXPECT_FALSE(overlays->IsProjectRunning());
    EXPECT_FALSE(overlays->IsProjectLoading());
    EXPECT_EQ(busySignals, 0) << "the script's request held the shell's busy overlay";
    ASSERT_TRUE(Await([&] { return !Running() && !ProjectRunner().IsScriptBusy(); }, 5000));
    EXPECT_FALSE(TdiRunWatch::Stopping());
    server.ReleaseAll();
}

// A project's close cancels the requests it left on the wire: four projects abandoned while
// their queries hang would otherwise hold the pool's four clients until the server's time-out,
// and the next project would wait for them at "Proje hazırlanıyor".
TEST_F(ProjectSessionTest, AClosedProjectsRequestsGiveTheirClientsBackAtOnce)
{
    AddCloudQueryProject();
    server.Hold("Items/listof");
    QTimer poll;
    poll.setInterval(10);
    int asked = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (server.CountRequests("Items/listof") > asked) {
            asked = server.CountRequests("Items/listof");
            CloseScriptForm();
        }
    });
    poll.start();
    for (int i = 1; i <= TApiClient::PoolSize; ++i) {
        SCOPED_TRACE(i);
        statuses.clear();
        session->Open(Entry(4));
        ASSERT_TRUE(Await([&] { return statuses.size() == 1 || ErrorShown(); }, 20000));
        ASSERT_EQ(asked, i);
        ASSERT_TRUE(Await([&] { return !Running() && !ProjectRunner().IsScriptBusy(); }, 5000));
    }
    poll.stop();
    EXPECT_TRUE(server.WaitForHeld(TApiClient::PoolSize, 5000)); // still unanswered at the server

    QElapsedTimer clock;
    clock.start();
    OpenFormProject();
    EXPECT_LT(clock.elapsed(), 5000) << "the next project waited for a client";
    EXPECT_TRUE(Await([] { return TApiClient::PendingRequests() == 0; }, 5000))
        << "a cancelled request's worker is still waiting";
    server.ReleaseAll();
}
