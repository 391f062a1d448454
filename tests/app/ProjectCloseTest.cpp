// Logout and closing the window while a project's script is busy: both wait for the runner's
// deferred close, so nothing is torn down under a running machine.

#include "MainFormFixture.h"

#include "Vd.ProjectRunner.h"

#include <QTimer>

namespace {

// Kept outside the host because the factory's hosts go to the runner and the tests hold no pointer
// to them. Tests steer and count through this one shared state.
struct HostState {
    bool busy = false;
    int closes = 0;
};
HostState g_state;

class BusyHost : public IVdProjectHost {
public:
    void OpenProject(const TVdProject &, TVdRuntimeLogEvent, const QString &, const QString &, int) override {}
    // Counts real closes, so a close put off while busy leaves the count at 0.
    void CloseSession() override { ++g_state.closes; }
    bool IsBusy() const override { return g_state.busy; }
    int OpenLegacyForm(int, const QString &) override { return 0; }
    void SaveProjectAs(const QString &) override {}
    void ReloadFormData() override {}
    bool HasOpenScriptForm() const override { return true; }
};

class ImmediateSource : public IVdProjectSource {
public:
    void BuildProject(const QString &, const QString &, const QString &, std::function<void(const TVdProject &)> onBuilt,
                      TFailed) override
    {
        // Answers from the event loop, so OpenProject returns before the project is built. The
        // lambda copies onBuilt because the parameter is gone by then.
        QTimer::singleShot(0, [onBuilt] { onBuilt(TVdProject{}); });
    }
    void FetchParam(const QString &, const QString &, const QString &, const QString &,
                    std::function<void(const TVdRemoteParamResult &)>, TFailed) override {}
    void FetchProjectUserData(const QString &, const QString &, const QString &, std::function<void(const QString &)>,
                              TFailed) override {}
};

class ProjectCloseTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The state outlives each test, so busy and the close count start afresh here.
        g_state = HostState();
        ProjectRunner().SetProjectSource(std::make_unique<ImmediateSource>());
        ProjectRunner().SetHostFactory([] { return std::make_unique<BusyHost>(); });
    }
    void TearDown() override
    {
        // Must come before CloseProject: a host still busy would put the close off past the end of
        // the test.
        g_state.busy = false;
        TProjectRunner &runner = ProjectRunner();
        runner.CloseProject();
        // Cleared after the close, so its notifications still arrive, and before the base
        // TearDown, so the runner keeps no handlers from this test.
        runner.OnClosed = runner.OnClosing = runner.OnAfterClose = nullptr;
        QCoreApplication::processEvents();
        MainFormTest::TearDown();
    }

    // A project whose script is busy from now on.
    void OpenBusyProject()
    {
        ProjectRunner().OpenProject("F1", "P1", "Demo", 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(WaitUntil([] { return ProjectRunner().IsRunning(); }, 5000));
        // Set only once the project runs, so that opening never meets a busy host. If the wait
        // fails, busy stays false.
        g_state.busy = true;
    }
};

} // namespace

TEST_F(ProjectCloseTest, ClosingTheWindowWaitsForTheDeferredProjectClose)
{
    Start();
    OpenBusyProject();
    form->Close();
    // Gives a close that wrongly did not wait the chance to show.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->GetVisible()); // the window stays while the script runs
    EXPECT_TRUE(ProjectRunner().IsRunning());

    g_state.busy = false; // the script returns; the runner's retry closes the project
    ASSERT_TRUE(WaitUntil([this] { return !form->GetVisible(); }, 5000));
    EXPECT_FALSE(ProjectRunner().IsRunning());
    // Exactly one: attempts made while busy must not reach CloseSession, nor may the retry close
    // twice.
    EXPECT_EQ(g_state.closes, 1);
}

TEST_F(ProjectCloseTest, LogoutDuringABusyScriptEndsAfterTheCloseWithTheLastStatus)
{
    // Comes before Start, which then shows the apps without a sign-in.
    RememberMember(QStringLiteral("busy@vandrel.app"));
    Start();
    ASSERT_TRUE(AppsShown());
    OpenBusyProject();
    form->BeginLogout(QString(), false, false);
    form->HandleSessionExpired(); // replaces the pending status
    QCoreApplication::processEvents();
    // The logout is pending, yet the apps stay on screen until the project has closed.
    EXPECT_TRUE(form->LogoutStarted());
    EXPECT_TRUE(AppsShown());

    g_state.busy = false;
    ASSERT_TRUE(WaitUntil([this] { return !form->LogoutStarted(); }, 5000));
    EXPECT_TRUE(LoginShown());
    // The first logout passed an empty status; the expiry text shows that the later request won.
    EXPECT_EQ(form->Auth()->StatusText(), "Oturum süresi doldu, tekrar giriş yap.");
}
