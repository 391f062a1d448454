/*
 * Tests drive the project runner through opening, running and closing, first with a fake project
 * source and a fake session manager, then with the production ones against a test server. In the
 * fake setup a build stays pending until the test completes it, and completing it runs a lambda
 * that plays the script's main block. Outcomes are read from callbacks, from counters and from
 * global hook slots. The shared runner and those slots outlive a test, so the fixture closes the
 * project and resets its state on both sides of each one. A close waits while the script is busy,
 * so such tests must pump the event loop to see it finish.
 */
#include "Vd.LegacyDataAccess.h"
#include "HostServiceFixture.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.LegacyCompatibility.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "FMX.Forms.h"
#include "Vd.ServiceWait.h"
#include "Vd.SystemGlobals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <optional>
#include <QTimer>

namespace {

// What the fake session manager does; the runner keeps its manager for life, so the fake
// reads the state of the test that runs now.
struct HostState {
    int opens = 0;
    int closes = 0;
    // Answers HasOpenScriptForm(). With false the runner closes the project as soon as the main
    // block has returned; with true it keeps it running.
    bool showsForm = false;
    bool busy = false;
    QString raises;                 // OpenProject raises this when not empty
    std::function<void()> mainBlock; // runs inside OpenProject, like the entry unit
    QString userGuid;
};
// Target for calls that arrive between tests. The host member of a fixture dies with its test
// while the runner's manager lives on, so g_host has to point at something that lasts.
HostState g_idle;
HostState *g_host = &g_idle;

// Holds no state of its own: whatever varies is looked up through g_host at the time of the call,
// so an instance created in one test works for the next.
class FakeHost : public IVdProjectHost {
public:
    void OpenProject(const TVdProject &, TVdRuntimeLogEvent log, const QString &userGuid, const QString &,
                     int) override
    {
        // Counted before anything can throw, so a run that fails still shows up as an open.
        ++g_host->opens;
        g_host->userGuid = userGuid;
        if (log)
            log("[Run] Main");
        if (g_host->mainBlock)
            g_host->mainBlock();
        // Raised only after the main block has run, which lets a test show a form and then fail
        // within the same run.
        if (!g_host->raises.isEmpty())
            throw Exception(g_host->raises);
    }
    void CloseSession() override { ++g_host->closes; }
    bool IsBusy() const override { return g_host->busy; }
    // Template 2 gives 1 and other numbers give 0, so a result of 1 proves that the template
    // number came through unchanged.
    int OpenLegacyForm(int formTemplate, const QString &) override { return formTemplate == 2 ? 1 : 0; }
    void SaveProjectAs(const QString &) override {}
    void ReloadFormData() override {}
    bool HasOpenScriptForm() const override { return g_host->showsForm; }
};

// A project source whose answers the test gives.
class FakeSource : public IVdProjectSource {
public:
    // The callbacks of one BuildProject call, kept uncalled so that the test decides when, and in
    // which order, builds finish.
    struct Build {
        std::function<void(const TVdProject &)> onBuilt;
        TFailed onError;
    };
    QList<Build> builds;
    // Silent calls neither callback, which leaves the runner's own time limit as the way out of
    // the wait.
    enum class Param { Found, Missing, Fails, Silent } param = Param::Found;
    QString lastDataId;
    // An engaged optional means failure even when its text is blank, so a test can tell an empty
    // error from no error.
    std::optional<QString> userDataError;

    void BuildProject(const QString &, const QString &, const QString &, std::function<void(const TVdProject &)> onBuilt,
                      TFailed onError) override
    {
        builds.append({std::move(onBuilt), std::move(onError)});
    }
    void FetchParam(const QString &, const QString &, const QString &, const QString &name,
                    std::function<void(const TVdRemoteParamResult &)> onFound, TFailed onError) override
    {
        // Copied now, so the answer fits the mode at the time of the request and the timer's
        // lambda needs no access to this object.
        const Param mode = param;
        // The answer comes from the event loop after this method has returned, as a network reply
        // would. A caller that wants it synchronously has to pump events.
        QTimer::singleShot(0, [mode, name, onFound, onError] {
            if (mode == Param::Fails)
                onError(TApiClient::ConnectFailedText());
            else if (mode == Param::Found)
                onFound({true, "str:" + name, "text", 7, "01.02.2026", {}});
            else if (mode == Param::Missing)
                onFound({});
        });
    }
    void FetchProjectUserData(const QString &, const QString &, const QString &dataId,
                              std::function<void(const QString &)> onData, TFailed onError) override
    {
        lastDataId = dataId;
        QTimer::singleShot(0, [onData, onError, failure = userDataError] {
            if (failure)
                onError(*failure);
            else
                onData(R"([{"a":1}])");
        });
    }
    // The index is the order of the BuildProject calls. Entries are not removed, so an index stays
    // valid however late the build is completed.
    void Complete(int i) { builds[i].onBuilt(TVdProject{}); }
};

class ProjectRunnerTest : public RunnerServiceTest {
protected:
    void SetUp() override
    {
        // Comes before the close below, since closing a leftover project can call into a FakeHost,
        // which reads g_host.
        g_host = &host;
        RunnerServiceTest::SetUp();
        ProjectRunner().CloseProject();
        // Reset after the close, so that a CloseSession from the clean-up is not counted in the
        // test's own numbers.
        host = HostState();
        auto owned = std::make_unique<FakeSource>();
        // The runner takes ownership in SetProjectSource; this raw pointer only lets the test
        // steer the source and is valid as long as the runner keeps it.
        source = owned.get();
        ProjectRunner().SetProjectSource(std::move(owned));
        ProjectRunner().SetHostFactory([] { return std::make_unique<FakeHost>(); });
        ProjectRunner().WaitTimes = {};
    }
    void TearDown() override
    {
        // A busy host would put the close off, and the project would still be running when the
        // next test starts.
        host.busy = false;
        TProjectRunner &runner = ProjectRunner();
        runner.CloseProject();
        // These lambdas capture locals of the test body by reference, so they must not stay in a
        // runner that later tests share.
        runner.OnClosed = runner.OnClosing = runner.OnAfterClose = nullptr;
        runner.WaitTimes = {};
        // Delivers events that are already queued while g_host still points at this test's state.
        QCoreApplication::processEvents();
        RunnerServiceTest::TearDown();
        g_host = &g_idle; // the runner keeps its manager after this test
    }

    // Opens a project and completes its build.
    void Open(bool showsForm)
    {
        // Has to be set before Complete(), because the session opens inside that call.
        host.showsForm = showsForm;
        ProjectRunner().OpenProject(kFirm, kProject, "Merhaba", 1, [this](const QString &t) { log << t; },
                                    [this] { ++opened; }, [this](const QString &t) { errors << t; },
                                    [this] { ++reveals; });
        // The newest build is the one just requested; a test that opens several times has older
        // entries before it.
        source->Complete(int(source->builds.size()) - 1);
    }

    static bool AnyHookInstalled()
    {
        // True as soon as one hook is set. A false result therefore proves that all of those
        // listed are empty, while a true one does not prove that they are all filled.
        return TVandrelRttiBridge::FetchProjectParamHook || TVandrelRttiBridge::ConsoleRevealHook ||
               TVandrelRttiBridge::ScriptFormShownHook || TVandrelRttiBridge::SendNotificationHook ||
               TVandrelRttiBridge::SendNotifyAllUsersHook || TVandrelRttiBridge::LastNotificationErrorHook ||
               TVandrelRttiBridge::ScriptFormClosedHook;
    }

    HostState host;
    FakeSource *source = nullptr;
    QStringList log;
    QStringList errors;
    int opened = 0;
    int reveals = 0;
};

} // namespace

TEST_F(ProjectRunnerTest, AProjectWithoutAFormClosesAtOnce)
{
    int closed = 0;
    ProjectRunner().OnClosed = [&] { ++closed; };
    Open(false);
    // Nothing is pumped here: build, run and close all happen inside Complete(), so the counts are
    // final when Open() returns.
    EXPECT_EQ(host.opens, 1);
    EXPECT_EQ(closed, 1);
    // The opened callback reports a shown form, not a finished build, so it stays at 0 although
    // the session was opened.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(ProjectRunner().IsRunning());
    EXPECT_FALSE(AnyHookInstalled());
    EXPECT_EQ(log, QStringList{"[Run] Main"});
    EXPECT_EQ(ProjectRunner().CurrentProjectGuid(), kProject); // kept after the close
}

TEST_F(ProjectRunnerTest, AFormProjectReportsItsOpeningOnce)
{
    // The hook is called from inside the main block, so the runner must have installed it before
    // it opened the session.
    host.mainBlock = [] { TVandrelRttiBridge::ScriptFormShownHook(); };
    Open(true);
    EXPECT_EQ(opened, 1);
    TVandrelRttiBridge::ScriptFormShownHook();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(ProjectRunner().IsRunning());
    EXPECT_TRUE(TVandrelRttiBridge::FetchProjectParamHook && TVandrelRttiBridge::ScriptFormClosedHook &&
                TVandrelRttiBridge::SendNotificationHook && TVandrelRttiBridge::LastNotificationErrorHook);

    // Refused before a build is requested: the error arrives at once and the source still has its
    // single entry.
    ProjectRunner().OpenProject(kFirm, kProject, "x", 1, {}, {}, [this](const QString &t) { errors << t; }, {});
    EXPECT_EQ(errors, QStringList{"A project is already open. Close it first."});
    EXPECT_EQ(source->builds.size(), 1);

    ProjectRunner().CloseProject();
    EXPECT_FALSE(AnyHookInstalled()); // all sixteen go at a close
    EXPECT_FALSE(ProjectRunner().IsRunning());
}

TEST_F(ProjectRunnerTest, ABusyScriptDefersTheCloseUntilItIsIdle)
{
    Open(true);
    int afterClose = 0;
    ProjectRunner().OnAfterClose = [&] { ++afterClose; };
    host.busy = true;
    ProjectRunner().CloseProject();
    ProjectRunner().CloseProject(); // no second retry chain
    ProjectRunner().OpenProject(kFirm, kProject, "x", 1, {}, {}, [this](const QString &t) { errors << t; }, {});
    EXPECT_TRUE(errors.isEmpty()); // an open during a deferred close is ignored silently
    QElapsedTimer t;
    t.start();
    // Looped on elapsed time because processEvents can return early. The 180 ms let close retries
    // come round while the script is still busy, and none of them may go through.
    while (t.elapsed() < 180)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(afterClose, 0);
    EXPECT_EQ(host.closes, 0);
    EXPECT_TRUE(ProjectRunner().IsRunning());

    host.busy = false;
    ASSERT_TRUE(WaitUntil([&] { return afterClose == 1; }, 2000));
    // Two CloseProject calls were made, yet the session is closed once and OnAfterClose is heard
    // once.
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(ProjectRunner().IsRunning());
}

TEST_F(ProjectRunnerTest, ClosingTheLastFormClosesAfterTheScriptIsIdle)
{
    Open(true);
    int closing = 0, closed = 0;
    ProjectRunner().OnClosing = [&] { ++closing; };
    ProjectRunner().OnClosed = [&] { ++closed; };
    host.busy = true;
    // OnClosing is heard within this call, but OnClosed only arrives through the event loop. It
    // does not wait for the script: the project still counts as running at that point, until busy
    // is cleared.
    TVandrelRttiBridge::ScriptFormClosedHook();
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(WaitUntil([&] { return closed == 1; }, 2000)); // called after the deferred close
    EXPECT_TRUE(ProjectRunner().IsRunning());
    host.busy = false;
    ASSERT_TRUE(WaitUntil([&] { return !ProjectRunner().IsRunning(); }, 2000));
    // Still 1: the later retry that really closes does not announce the closing again.
    EXPECT_EQ(closing, 1);
}

TEST_F(ProjectRunnerTest, StaleBuildsNeverOpen)
{
    // A close while the build is pending: the late build is dropped.
    ProjectRunner().OpenProject(kFirm, kProject, "a", 1, {}, [this] { ++opened; }, {}, {});
    // The build cannot be recalled, so its callback is still there to be fired; the runner has to
    // recognise the result as outdated.
    ProjectRunner().CloseProject();
    source->Complete(0);
    EXPECT_EQ(host.opens, 0);
    EXPECT_FALSE(ProjectRunner().IsRunning());

    // A second open while the first builds: only the second opens, once.
    host.showsForm = true;
    ProjectRunner().OpenProject(kFirm, kProject, "b", 1, {}, [this] { ++opened; }, {}, {});
    ProjectRunner().OpenProject(kFirm, kProject, "c", 1, {}, [this] { ++opened; }, {}, {});
    // Entry 0 belongs to "a", so 2 is "c" and 1 is "b". The newer build finishes first, and the
    // older one then arrives while "c" is already running and must be dropped.
    source->Complete(2);
    source->Complete(1);
    EXPECT_EQ(host.opens, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ProjectRunner().CurrentProjectName(), "c");
}

TEST_F(ProjectRunnerTest, FailuresOfTheBuildAndOfTheSessionManager)
{
    ProjectRunner().OpenProject(kFirm, kProject, "a", 1, {}, {}, [this](const QString &t) { errors << t; }, {});
    // A failed build ends the opening before any session exists, and its text reaches the error
    // callback unchanged.
    source->builds[0].onError("Proje bulunamadı.");
    EXPECT_EQ(errors, QStringList{"Proje bulunamadı."});
    EXPECT_FALSE(ProjectRunner().IsRunning());

    errors.clear();
    // This time the build succeeds and the session manager throws. The runner turns the exception
    // into the error callback and takes its hooks out again.
    host.raises = "Unit 'Main' could not be compiled.";
    Open(true);
    EXPECT_EQ(errors, QStringList{"Unit 'Main' could not be compiled."});
    EXPECT_FALSE(ProjectRunner().IsRunning());
    EXPECT_FALSE(AnyHookInstalled());
    EXPECT_EQ(opened, 0);

    // A main block that showed a form and then failed leaves nothing running either.
    errors.clear();
    host.mainBlock = [] { TVandrelRttiBridge::ScriptFormShownHook(); };
    host.raises = "Runtime error in Main";
    Open(true);
    EXPECT_EQ(errors, QStringList{"Runtime error in Main"});
    EXPECT_FALSE(ProjectRunner().IsRunning());
    EXPECT_FALSE(AnyHookInstalled());
}

TEST_F(ProjectRunnerTest, ProjectParameterFailureIsNotNotFound)
{
    Open(true);
    // Returns a finished result although FakeSource answers from a timer, so the runner has to
    // pump the event loop inside this call.
    const auto fetch = [] { return TVandrelRttiBridge::FetchProjectParamHook("PROJECT.DATA.REMOTESERVICE", "Kasa"); };
    TVdRemoteParamResult r = fetch();
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.ValueStr, "str:Kasa");
    EXPECT_EQ(r.ValueInteger, 7);
    EXPECT_EQ(r.ErrorMessage, "");

    // A missing parameter is Found false with an empty message; a failed request is Found false
    // with a text. Scripts can tell the two apart only by ErrorMessage.
    source->param = FakeSource::Param::Missing;
    r = fetch();
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(r.ErrorMessage, "");

    source->param = FakeSource::Param::Fails;
    r = fetch();
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(r.ErrorMessage, TApiClient::ConnectFailedText());

    source->param = FakeSource::Param::Silent;
    // Shortened so that the silent source runs into the time limit after 50 ms.
    ProjectRunner().WaitTimes.ShortDataMs = 50;
    r = fetch();
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(r.ErrorMessage, "The project parameter request timed out.");
}

TEST_F(ProjectRunnerTest, DataOperationsAskTheStandIn)
{
    Open(true);
    server.With([](TStandInData &d) { d.CloudStores[QString(kProject) + "/Products"] = {R"({"GUID":"p1"})"}; });
    const TVdCloudQueryResult listed = ProjectRunner().HandleCloudQuery(2, "", "");
    EXPECT_TRUE(listed.Success) << listed.ErrorMessage.toStdString();
    EXPECT_TRUE(listed.Json.startsWith(R"({"status":true)")) << listed.Json.toStdString();
    const auto sent = RequestsTo("Products/listoff");
    ASSERT_EQ(sent.size(), 1);
    // The two empty arguments of the query arrive as FilterGuid and FilterStr; the firm and
    // project come from the open project.
    EXPECT_EQ(sent[0].Body, QStringLiteral(R"({"FirmGuid":"%1","ProjectGuid":"%2","FilterGuid":"","FilterStr":""})")
                                .arg(kFirm, kProject)
                                .toUtf8());

    // A message of blanks counts as no message, so the fallback text is used. Json is "[]" rather
    // than empty, which still parses as a list.
    server.Script("POST", "Products/listoff", {200, R"({"status":false,"message":"   "})"});
    const TVdCloudQueryResult blank = ProjectRunner().HandleCloudQuery(2, "", "");
    EXPECT_FALSE(blank.Success);
    EXPECT_EQ(blank.ErrorMessage, "The cloud query service returned a failed response.");
    EXPECT_EQ(blank.Json, "[]");

    const TVdCloudQueryResult saved = ProjectRunner().HandleCloudPost(2, R"({"Name":"Elma"})");
    EXPECT_TRUE(saved.Success);
    EXPECT_EQ(saved.Json, "Kayıt tamamlandı.");
    EXPECT_FALSE(saved.ResultGuid.isEmpty());
    // Text that is not JSON throws to the caller instead of coming back as a failed result.
    EXPECT_THROW(ProjectRunner().HandleCloudPost(2, "not json"), EConvertError);

    TAppSession::SetProjectUser(kProjectUser, "Deniz");
    // A blank data id is replaced by the signed-in project user, as the id recorded by the source
    // shows.
    const TVdCloudQueryResult user = ProjectRunner().HandleProjectUserData("  ");
    EXPECT_TRUE(user.Success);
    EXPECT_EQ(source->lastDataId, kProjectUser);
    EXPECT_EQ(user.Json, R"([{"a":1}])");
    // Engaged but blank, so the source reports a failure without a usable text and the runner has
    // to supply its own.
    source->userDataError = "  ";
    const TVdCloudQueryResult blankError = ProjectRunner().HandleProjectUserData("42");
    EXPECT_FALSE(blankError.Success);
    EXPECT_EQ(blankError.ErrorMessage, "Project user service returned an empty error.");
    EXPECT_EQ(blankError.Json, "[]");

    EXPECT_EQ(ProjectRunner().HandleOpenForm(2, ""), 1);
    // The script's parameter object goes the same way.
    TOpenFormParams params;
    params.SetOpenFormTemplate(2);
    EXPECT_EQ(TVdSystemGlobals::OpenFormHandler(&params), 1);
}

TEST_F(ProjectRunnerTest, ANotificationWithoutAnswerTimesOutAndTheLateAnswerIsLogged)
{
    Open(true);
    ProjectRunner().WaitTimes.SendMs = 100;
    // The server keeps the request unanswered until ReleaseAll(), so the 100 ms wait is certain to
    // run out first.
    server.Hold("Notification/SendToUser");
    EXPECT_FALSE(TVandrelRttiBridge::SendNotificationHook("Başlık", "Gövde", kProjectUser));
    // The text is fixed: it speaks of 20s although this wait lasted 100 ms.
    EXPECT_EQ(TVandrelRttiBridge::LastNotificationErrorHook(), "Request timed out (20s); no response from the server.");
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(log.last(), "[Notify] Request timed out (20s); no response from the server.");

    // The timeout ended the wait but not the request, so the answer is still received and logged
    // as sent.
    server.ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return log.last() == "[Notify] Sent: " + kProjectUser; }));

    // The mails below are answered: they wait as long as the runner does, since a round trip to
    // the stand-in on a busy machine can take longer than the short wait above.
    ProjectRunner().WaitTimes.SendMs = TProjectRunner::TWaitTimes{}.SendMs;
    EXPECT_TRUE(ProjectRunner().HandleSendMailNoReplay("Konu", "Metin", "a@b.c"));
    EXPECT_EQ(log.last(), "[Mail] E-posta gönderildi.");
    EXPECT_FALSE(ProjectRunner().HandleSendMailNoReplay("Konu", "Metin", ""));
    // Mail and notifications share the last error: a mail without a recipient is refused and
    // leaves its reason here.
    EXPECT_EQ(ProjectRunner().HandleLastNotificationError(), "Alıcı belirtilmedi.");
}

TEST_F(ProjectRunnerTest, AskingToCloseEndsAWaitingScriptsRequest)
{
    Open(true);
    server.Hold("Template/ExecuteQuery");
    host.busy = true; // the script is inside its call
    // Fires inside the event loop that the call below runs while it waits; without that nested
    // loop the close could not get in.
    QTimer::singleShot(50, [] { ProjectRunner().CloseProject(); });
    QElapsedTimer t;
    t.start();
    const TVdCloudQueryResult r = ProjectRunner().HandleCloudSqlSelect("SELECT * FROM Products");
    // The server holds the request throughout, so an early return can only come from the close.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.ErrorMessage, "The request was abandoned because the project is closing.");
    // The abandoned wait must also leave the list of active waits. The project itself closes only
    // after busy is cleared.
    EXPECT_EQ(TVdServiceWait::ActiveCount(), 0);
    host.busy = false;
    server.ReleaseAll();
    ASSERT_TRUE(WaitUntil([] { return !ProjectRunner().IsRunning(); }, 2000));
}

// A script error held for the debugger keeps the script's call open like a wait on the
// platform does: asking to close releases it, and the run reports the error it held.
TEST_F(ProjectRunnerTest, AskingToCloseReleasesAScriptErrorHeldForTheDebugger)
{
    Open(true);
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Main"), QStringLiteral("begin\n  Raise('held');\nend."), QString());
    runtime->Compile();
    runtime->SetDebugEnabled(true);
    // The close is queued instead of called here, so it runs from the event loop while the error
    // is being held and not inside the pause callback.
    runtime->SetOnDebugPaused([](const TVdDebugState &) {
        QTimer::singleShot(0, [] { ProjectRunner().CloseProject(); });
    });
    host.busy = true; // the session is inside the run
    // RunUnit comes back only once the hold is released, and then throws the held error instead of
    // swallowing it.
    EXPECT_THROW(runtime->RunUnit(QStringLiteral("Main")), Exception);
    EXPECT_FALSE(runtime->GetDebugState().Paused);
    host.busy = false;
    ASSERT_TRUE(WaitUntil([] { return !ProjectRunner().IsRunning(); }, 2000));
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
}

// The whole road with the real project script service and session manager: the project comes
// from the stand-in's module rows, compiles, runs its main block and, showing no form, closes.
TEST_F(HostServiceTest, AProjectFromThePlatformRunsAndClosesWithoutAForm)
{
    AddRow("PROJECT.SCRIPT", "m1", "MAIN", "", "begin\n  VandrelLog('Merhaba');\nend.");
    TProjectRunner runner; // production seams; the process's runner keeps the tests' fakes
    QStringList log, errors;
    int opened = 0, closed = 0;
    runner.OnClosed = [&] { ++closed; };
    runner.OpenProject(kFirm, kProject, "Demo", 1, [&](const QString &t) { log << t; }, [&] { ++opened; },
                       [&](const QString &t) { errors << t; }, {});
    // Ends on success or on the first error, so a failing run shows its message at once instead of
    // using up the whole wait.
    ASSERT_TRUE(WaitUntil([&] { return closed == 1 || !errors.isEmpty(); })) << log.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_TRUE(log.contains("[Script] Merhaba")) << log.join('\n').toStdString();
    EXPECT_FALSE(TVandrelRttiBridge::ScriptFormClosedHook);

    // A main block that does not compile reaches the error callback; no operation stays behind.
    server.With([](TStandInData &d) { d.ModuleRows[0].ValueText = "begin\n  VandrelLog('x'\nend."; });
    errors.clear();
    log.clear();
    // The same runner opens again after a finished run. The closed counter is still 1 from before,
    // so the wait below looks at errors alone.
    runner.OpenProject(kFirm, kProject, "Demo", 1, [&](const QString &t) { log << t; }, [&] { ++opened; },
                       [&](const QString &t) { errors << t; }, {});
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }, 5000)) << log.join('\n').toStdString();
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_FALSE(TVandrelRttiBridge::FetchProjectParamHook);
    EXPECT_EQ(opened, 0);
}

// The nine handler slots and the two asset slots of the system globals answer for the open
// project and go at its close.
TEST_F(ProjectRunnerTest, FillsAndEmptiesTheSystemGlobalsSlots)
{
    // Turns each slot into filled or empty, so one comparison covers all 11 and a single slot left
    // out fails the test.
    const auto slotsFilled = [] {
        return QList<bool>{bool(TVdSystemGlobals::CloudQueryHandler),     bool(TVdSystemGlobals::CloudPostHandler),
                           bool(TVdSystemGlobals::CloudSqlHandler),       bool(TVdSystemGlobals::ProjectUserDataHandler),
                           bool(TVdSystemGlobals::NotificationsHandler),  bool(TVdSystemGlobals::OpenFormHandler),
                           bool(TVdSystemGlobals::SaveProjectHandler),    bool(TVdSystemGlobals::ReloadFormDataHandler),
                           bool(TVdSystemGlobals::SendMailHandler),       bool(TVdSystemGlobals::ListAssetsHandler),
                           bool(TVdSystemGlobals::AddAssetHandler)};
    };
    Open(true);
    EXPECT_EQ(slotsFilled(), QList<bool>(11, true));
    server.With([](TStandInData &d) { d.CloudStores[QString(kProject) + "/Products"] = {R"({"GUID":"p1"})"}; });
    const TVdCloudQueryResult listed = TVdSystemGlobals::CloudQueryHandler(2, "", "");
    EXPECT_TRUE(listed.Success) << listed.ErrorMessage.toStdString();
    EXPECT_TRUE(listed.Json.contains(R"("GUID":"p1")"));
    EXPECT_TRUE(TVdSystemGlobals::SendMailHandler("Konu", "Metin", "a@b.c"));

    // The asset slots are the asset manager's script operations on the folder they are given.
    const QString folder = TVdSystemGlobals::CurrentAppFilesPath();
    // The name is appended directly, which relies on the path ending in a separator; otherwise the
    // file would land beside the folder and the listing would miss it.
    QFile logo(folder + "logo.png");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.close();
    EXPECT_TRUE(TVdSystemGlobals::ListAssetsHandler(folder).contains(QDir(folder).filePath("logo.png")));
    // An empty string is the refusal; a file that was added would give a name or path back.
    EXPECT_EQ(TVdSystemGlobals::AddAssetHandler(folder, "/etc/hostname", "x.txt"), "") << "not from outside the project";

    ProjectRunner().CloseProject();
    EXPECT_EQ(slotsFilled(), QList<bool>(11, false));
}

// Application.Terminate ends the running project as its last form closing would, once the
// script's call has returned: the statements after it run, the shell hears OnClosing and
// OnClosed, the project's form goes, and the program's own application object goes on.
TEST_F(HostServiceTest, ApplicationTerminateEndsOnlyTheProject)
{
    // The script logs Terminated before and after the call. False and then True in the log shows
    // both that the flag changed and that the statement after Terminate still ran.
    AddRow("PROJECT.SCRIPT", "m1", "MAIN", "",
           "var F;\nbegin\n  F := TForm.Create(nil);\n  F.Show;\n  VandrelLog(VarToStr(Application.Terminated));\n"
           "  Application.Terminate;\n  VandrelLog(VarToStr(Application.Terminated));\nend.");
    TProjectRunner runner;
    QStringList log, errors;
    int opened = 0, closing = 0, closed = 0;
    runner.OnClosing = [&] { ++closing; };
    runner.OnClosed = [&] { ++closed; };
    runner.OpenProject(kFirm, kProject, "Demo", 1, [&](const QString &t) { log << t; }, [&] { ++opened; },
                       [&](const QString &t) { errors << t; }, {});
    ASSERT_TRUE(WaitUntil([&] { return closed == 1 || !errors.isEmpty(); })) << log.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Terminate takes the same way as closing the last form, so the shell hears OnClosing exactly
    // once.
    EXPECT_EQ(closing, 1);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_TRUE(log.contains("[Script] False")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("[Script] True")) << log.join('\n').toStdString();
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
    EXPECT_FALSE(TVdLegacyCompatibility::TerminateHook);
    // The script saw its Application as terminated, but the program's own object must not be: the
    // shell has to go on after the project ends.
    EXPECT_FALSE(Application()->Terminated());
}
