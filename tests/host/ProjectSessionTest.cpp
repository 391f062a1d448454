// The project session: its states, the run guard, the tracking and release of the objects a
// script creates, and the walkthrough.

#include "../runtime/EngineTexts.h"
#include "../runtime/UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ProjectSession.h"
#include "Vd.ProjectSessionLegacy.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.StdCtrls.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

// An object scripts hold that is no component.
class TThing : public TObject {
public:
    TThing() { ++Alive; }
    ~TThing() override { --Alive; }
    // Counts the living instances, which is how the tests see what a session has freed. The
    // counter is shared by the whole program, so an object left alive in one test would spoil the
    // numbers of the next.
    static inline int Alive = 0;
};

// "MakeThing": a new ownerless object, announced as script factories announce theirs.
void MakeThingProc(void *, TdiVirtualMachine *machine)
{
    auto *thing = new TThing;
    // The hook is how a session learns of an object that has no owner. It is empty when no
    // tracking session is running, hence the check before the call.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(thing);
    machine->ReturnOutputArg(ObjectToVariant(thing));
}

// Both places marked %1 take the same name: "FormA" gives "object FormA: TFormA". The button's
// OnClick names Button1Click, so the units loaded with this design each declare that procedure.
const char *const kFormDesign = "object %1: T%1\n"
                                "  object Button1: TButton\n"
                                "    OnClick = Button1Click\n"
                                "  end\n"
                                "end\n";

QString Design(const char *form)
{
    return QString::fromLatin1(kFormDesign).arg(QLatin1String(form));
}

class ProjectSession : public testing::Test {
protected:
    // The session is created but not started, so a test can look at the created state first. The
    // handler is set before any start, so the log begins with the first line.
    void SetUp() override
    {
        runtime = TVdEngineScriptRuntime::Create();
        session = std::make_unique<TVdProjectSession>("F", "P", "Demo", runtime);
        session->SetLogHandler([this](const QString &line) { log << line; });
    }
    void TearDown() override
    {
        // The session goes before the runtime it works on. The bridge is emptied after both, and
        // the event loop then gets a turn so that queued work does not run into the next test.
        session.reset();
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
        QCoreApplication::processEvents();
    }

    // Starts the session and gives its script engine MakeThing, which takes no arguments and
    // returns a variant. This has to come before Compile, or units that call MakeThing would not
    // know the name.
    void Start()
    {
        session->Start();
        TVdScripter *s = runtime->Scripter();
        s->DefineMethod("MakeThing", 0, tkVariant, nullptr, TGenericProc{&MakeThingProc, this}, false, 0, "");
    }

    // The objects the script logged, by their handles.
    template <class T>
    T *Logged(int index) const
    {
        // VandrelLog writes an object as its handle number. The prefix "[Script] " is nine
        // characters long, so what follows it is the number. The index counts the script lines
        // since the log was last cleared, so other script output moves it.
        QStringList handles;
        for (const QString &line : log)
            if (line.startsWith(QLatin1String("[Script] ")))
                handles << line.mid(9);
        return index < handles.size() ? ObjectFromHandle<T>(handles[index].toLongLong()) : nullptr;
    }

    // The walkthrough advances through the event loop, so waiting means running that loop. After
    // ten seconds the wait gives up and returns false instead of hanging the test run.
    bool WaitUntilFinished()
    {
        QDeadlineTimer deadline(10000);
        while (session->WalkthroughRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !session->WalkthroughRunning();
    }

    // The text may stand anywhere in a line, not just at its start, so callers pass one that
    // includes the bracketed tag.
    QStringList Lines(const char *prefix) const { return log.filter(QString::fromUtf8(prefix)); }

    // The tests compare whole log lines and messages, so the language is pinned before SetUp
    // creates the session.
    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    std::unique_ptr<TVdProjectSession> session;
    QStringList log;
};

} // namespace

TEST_F(ProjectSession, StatesAndTheirRefusals)
{
    EXPECT_THROW(TVdProjectSession("F", "P", "Demo", nullptr), EArgumentNilException);
    EXPECT_EQ(session->State(), TVdProjectSessionState::psCreated);
    // Loading needs a running session; one that was merely created refuses.
    EXPECT_THROW(session->LoadUnit("Main", "begin end.", ""), Exception);
    Start();
    session->Start(); // running: no effect
    EXPECT_EQ(session->State(), TVdProjectSessionState::psRunning);
    EXPECT_EQ(session->ObjectCount(), 1); // the runtime's "Self"
    session->Stop();
    session->Stop(); // stopped: no effect
    EXPECT_EQ(session->State(), TVdProjectSessionState::psStopped);
    // Stopping takes the hook away, so objects made afterwards are not announced to a stopped
    // session.
    EXPECT_FALSE(TVandrelRttiBridge::ObjectCreatedHook);
    try {
        // Stopped is final. A project that is to run again needs a new session.
        session->Start();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Project session cannot be started from its current state");
    }
    // The log is compared whole, so it also shows that the second Start and the second Stop wrote
    // nothing.
    EXPECT_EQ(log, QStringList({"[Session] Starting: Demo", "[Runtime] Script engine ready", "[Session] Running",
                                "[Session] Stopping", "[Session] Cleanup: 1 objects released", "[Session] Stopped"}));
    // Every session takes the next number.
    TVdProjectSession next("F", "P", "Demo", TVdEngineScriptRuntime::Create());
    // The construction with a null runtime was refused after this fixture's session was made, yet
    // the numbers are still adjacent: the refused one used none up.
    EXPECT_EQ(next.SessionId(), session->SessionId() + 1);
}

TEST_F(ProjectSession, TheRunGuardSkipsASecondRunAndIsReleasedAfterAFailure)
{
    Start();
    session->LoadUnit("Main", "begin VandrelLog('ran'); end.", "");
    // The divisor is a variable, so the division by zero appears when the unit runs and Compile
    // still succeeds.
    session->LoadUnit("Bad", "var a; begin a := 0; a := 1 div a; end.", "");
    session->Compile();

    // The test takes the guard itself and so plays the part of a script that is still running.
    // Each successful TryEnterRun needs its LeaveRun, or later runs would be skipped.
    ASSERT_TRUE(session->TryEnterRun());
    EXPECT_TRUE(session->IsBusy());
    session->RunUnit("Main");
    // Main declares no X, yet the result is the busy line and no error: the guard is asked before
    // the name is looked up.
    session->RunProc("Main.X");
    session->LeaveRun();
    const QString busy = QStringLiteral("[Session] Busy; the run was skipped, session %1").arg(session->SessionId());
    EXPECT_EQ(Lines("[Session] Busy"), QStringList({busy, busy}));
    EXPECT_TRUE(Lines("[Script] ran").isEmpty());

    // The failure reaches the caller, but the guard is given back on the way. Without that, the
    // run of Main below would be skipped as busy.
    EXPECT_THROW(session->RunUnit("Bad"), Exception);
    EXPECT_FALSE(session->IsBusy());
    EXPECT_EQ(session->LastRunUnitName(), "Bad");
    session->RunUnit("Main");
    EXPECT_EQ(Lines("[Script] ran").size(), 1);
}

TEST_F(ProjectSession, AnOwnerlessObjectBelongsToTheFormWhoseCodeMadeIt)
{
    Start();
    session->LoadUnit("FormA", "var Kept;\nprocedure Button1Click(Sender);\nbegin\n  Kept := MakeThing;\nend;\nbegin\nend.",
                      Design("FormA"));
    session->LoadUnit("FormB", "procedure Button1Click(Sender);\nbegin\nend;\nbegin\nend.", Design("FormB"));
    session->LoadUnit("Main",
                      "uses FormA, FormB;\nvar a, b, t;\nbegin\n  a := TFormA.Create(nil);\n"
                      "  b := TFormB.Create(nil);\n  t := MakeThing;\n  VandrelLog(a); VandrelLog(b);\nend.",
                      "");
    session->Compile();
    session->RunUnit("Main");
    auto *a = Logged<TCommonCustomForm>(0);
    auto *b = Logged<TCommonCustomForm>(1);
    ASSERT_TRUE(a && b);
    // This object was made by Main's code after both forms existed, so it belongs to neither of
    // them and outlives their closing.
    EXPECT_EQ(TThing::Alive, 1); // Main's own, the session's

    // Form B was announced last, but form A's code makes the object: it is A's.
    dynamic_cast<TButton *>(a->FindComponent("Button1"))->Click();
    EXPECT_EQ(TThing::Alive, 2);
    // Closing form B frees neither object, although B was the last form created. Ownership follows
    // the unit whose code ran, not the latest form.
    session->UnregisterObjectTree(b);
    EXPECT_EQ(TThing::Alive, 2);
    log.clear();
    session->UnregisterObjectTree(a);
    EXPECT_EQ(TThing::Alive, 1);
    // The one object released is the form, and the extra non-component is the thing its button
    // made. The two that remain are the runtime's "Self" and Main's own object.
    EXPECT_EQ(log, QStringList({"[Session] Form closed: 1 objects released (+1 non-components) — "
                                "Bellek: 0.0 MB (Bellek: 0.0 MB) — objects: 2"}));

    // Stopping frees what is left, the session's object among it.
    session->Stop();
    EXPECT_EQ(TThing::Alive, 0);
    EXPECT_EQ(session->ObjectCount(), 0);
    EXPECT_TRUE(log.contains("[Session] Cleanup: 2 objects released")) << qPrintable(log.join('\n'));
    // Unregistering a form ends its tracking and frees what belonged to it, but the form itself is
    // left to whoever closes it, here the test.
    TObject::Free(a);
    TObject::Free(b);
}

TEST_F(ProjectSession, StopClosesTrackedFormsAndFreesFreeStandingObjects)
{
    Start();
    session->LoadUnit("FormA", "procedure Button1Click(Sender);\nbegin\nend;\nbegin\nend.", Design("FormA"));
    // The script throws away the result of this MakeThing call. The session still counts the
    // object, because tracking comes from the hook and not from a script variable.
    session->LoadUnit("Main",
                      "uses FormA;\nvar a, b;\nbegin\n  a := TFormA.Create(nil);\n"
                      "  b := TFormA.Create(nil);\n  MakeThing;\n  VandrelLog(a); VandrelLog(b);\nend.",
                      "");
    session->Compile();
    session->RunUnit("Main");
    auto *a = Logged<TCommonCustomForm>(0);
    auto *b = Logged<TCommonCustomForm>(1);
    ASSERT_TRUE(a && b);
    a->Show();
    b->Show();
    EXPECT_EQ(session->ObjectCount(), 4); // Self, two forms, the object
    EXPECT_EQ(Lines("[Test] Form opened").size(), 2);

    session->Stop();
    EXPECT_EQ(TThing::Alive, 0);
    EXPECT_EQ(session->ObjectCount(), 0);
    EXPECT_TRUE(log.contains("[Session] Cleanup: 4 objects released"));
    // Stop may already have destroyed a form, so the pointer is looked up among the live objects
    // before it is used. A form that still exists has to be hidden, and the test frees it.
    for (auto *form : {a, b})
        if (TLiveObjects::Contains(form)) {
            EXPECT_FALSE(form->GetVisible());
            TObject::Free(form);
        }
}

TEST_F(ProjectSession, ObjectsDestroyedElsewhereAreForgotten)
{
    Start();
    auto *owner = new TComponent(nullptr);
    // The child belongs to the owner and is destroyed with it, so one Free has to take two entries
    // off the session's list, from three down to "Self" alone.
    auto *child = new TComponent(owner);
    session->RegisterObject(owner);
    session->RegisterObject(child);
    EXPECT_EQ(session->ObjectCount(), 3);
    TObject::Free(owner); // the free notification reaches the session for both
    EXPECT_EQ(session->ObjectCount(), 1);
}

TEST_F(ProjectSession, WalkthroughOpensEachUnitAndReportsAtTheEnd)
{
    Start();
    session->LoadUnit("A", "begin VandrelLog('A'); end.", "");
    session->LoadUnit("B", "begin VandrelLog('B'); end.", "");
    session->Compile();
    log.clear();

    // Blank entries in the list are dropped, so "A, ,B," means two screens. The last argument is
    // the number of laps; zero still runs one, as the closing line reports.
    session->RunAutoWalkthroughCsv("A, ,B,", 0, 0);
    // The event loop has not run since the first call, so that walkthrough is still waiting to
    // open its first unit. The second request is logged and dropped, not queued.
    session->RunAutoWalkthroughCsv("A", 0, 1);
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(log, QStringList({
                       "[Test] Walkthrough starting: 2 screens — Bellek: 0.0 MB (Bellek: 0.0 MB) — objects: 1",
                       "[Test] Walkthrough already running; ignored",
                       "[Test] Opening: A",
                       "[Script] A",
                       "[Test] Warning: no open form for A",
                       "[Test] Opening: B",
                       "[Script] B",
                       "[Test] Warning: no open form for B",
                       "[Test] Walkthrough finished: 1 laps — memory: 0.0 MB -> 0.0 MB (+0.0 MB) — Bellek: 0.0 MB -> "
                       "0.0 MB (+0.0 MB) — objects: 1 -> 1 (+0)",
                   }));

    // More than five laps run quiet: one progress line, no opening lines.
    log.clear();
    // Six laps are just above the limit of five. The warnings about a missing form are not
    // silenced and come once for each lap.
    session->RunAutoWalkthrough({"A"}, 0, 6);
    ASSERT_TRUE(WaitUntilFinished());
    EXPECT_EQ(Lines("[Test] Progress"), QStringList({"[Test] Progress: lap 1/6 — Bellek: 0.0 MB (Bellek: 0.0 MB) — objects: 1"}));
    EXPECT_TRUE(Lines("[Test] Opening").isEmpty());
    EXPECT_EQ(Lines("[Test] Warning").size(), 6);

    log.clear();
    // An empty list is reported inside the call, so there is nothing to wait for.
    session->RunAutoWalkthrough({}, 0, 1);
    EXPECT_EQ(log, QStringList({"[Test] Walkthrough: unit list is empty"}));
}

TEST_F(ProjectSession, TheLegacySessionRunsWithoutTrackingAnything)
{
    auto legacyRuntime = TVdEngineScriptRuntime::Create();
    // Declared outside the block because the session still writes to it while it is being
    // destroyed.
    QStringList lines;
    {
        TVdProjectSessionLegacy legacy("F", "P", "Old", legacyRuntime);
        legacy.SetLogHandler([&](const QString &line) { lines << line; });
        legacy.Start();
        // With no hook installed, objects that scripts announce reach no session, which is why
        // this one cannot release them.
        EXPECT_FALSE(TVandrelRttiBridge::ObjectCreatedHook);
        legacy.LoadUnit("Main", "begin VandrelLog('hi'); end.");
        legacy.RunUnit("Main");
        // Destroyed while running: it stops.
    }
    // The last two lines come from the destructor, as nothing in the block calls Stop.
    EXPECT_EQ(lines, QStringList({"[Legacy] Starting: Old", "[Runtime] Script engine ready", "[Legacy] Running",
                                  "[Script] hi", "[Legacy] Stopping (objects are not released)",
                                  "[Legacy] Stopped; script forms may still be in memory"}));
}

TEST_F(ProjectSession, AFormThatFailsToCloseDoesNotKeepTheOthersAlive)
{
    struct TStubbornForm : TForm {
        using TForm::TForm;
        // Stop asks a visible form to close, and this one answers with an exception.
        bool CloseQuery() override { throw Exception("no"); }
    };
    Start();
    auto *form = new TStubbornForm(nullptr);
    form->Show();
    session->RegisterObject(form);
    session->RegisterObject(new TThing);
    // The exception reaches the caller after the cleanup is complete, not in place of it: the
    // state is stopped, nothing is tracked, and the object registered after the form is freed.
    EXPECT_THROW(session->Stop(), Exception);
    EXPECT_EQ(session->State(), TVdProjectSessionState::psStopped);
    EXPECT_EQ(session->ObjectCount(), 0);
    EXPECT_EQ(TThing::Alive, 0);
    // The form that refused to close was not destroyed by Stop, so the test has to free it.
    TObject::Free(form);
}
