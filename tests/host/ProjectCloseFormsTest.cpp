// Closing a project frees every form its scripts made, whichever way they made it, so the next
// project starts with no script form on screen or on the navigation stack. The projects come
// from the demo platform (examples/platform) on the stand-in and run on the real script host.

#include "../client/ServiceTestFixture.h"
#include "../runtime/UiLanguage.h"

#include "FMX.Forms.h"
#include "FMX.Types.h"
#include "Vd.ProjectRunner.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "diRunWatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

const QString kMember = QStringLiteral("demo@vandrel.app");
const QString kFirm = QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a01");
const QString kHelloForm = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b01");
// Projects the test adds to the demo firm: the hello-form units under another entry unit.
const QString kApplicationOwned = QStringLiteral("hf-application");
const QString kFormsApi = QStringLiteral("hf-forms-api");
const QString kNoForm = QStringLiteral("hf-no-form");
const QString kRefusesClose = QStringLiteral("hf-refuses-close");
const QString kLeavesObjects = QStringLiteral("hf-leaves-objects");
const QString kEndlessMain = QStringLiteral("hf-endless-main");
const QString kEndlessClick = QStringLiteral("hf-endless-click");
const QString kEndlessClickInModal = QStringLiteral("hf-endless-click-modal");
const QString kSleepingLoop = QStringLiteral("hf-sleeping-loop");
const QString kLongSleepLoop = QStringLiteral("hf-long-sleep-loop");
const QString kAlignedAdds = QStringLiteral("hf-aligned-adds");

// The hello form whose first button never gives the loop back.
const char kEndlessClickCode[] = "//{$FORM TMainForm, MainForm}\n"
                                 "procedure FormShow(Sender);\nbegin\nend;\n\n"
                                 "procedure Button1Click(Sender);\nvar i;\nbegin\n  i := 0;\n"
                                 "  try\n    while True do\n      i := i + 1;\n  except\n    VandrelLog('caught');\n  end;\n"
                                 "  VandrelLog('after the loop');\nend;\n\n"
                                 "procedure CloseButtonClick(Sender);\nbegin\n  Close;\nend;\n\nbegin\nend.";

// The hello form with close handlers that log and refuse every close.
const char kRefusingDesign[] = "object MainForm: TMainForm\n  Caption = 'Merhaba'\n  ClientWidth = 200\n"
                               "  ClientHeight = 120\n  OnClose = FormClose\n  OnCloseQuery = FormCloseQuery\nend";
const char kRefusingCode[] = "//{$FORM TMainForm, MainForm}\n"
                             "procedure FormCloseQuery(Sender; var CanClose);\nbegin\n  VandrelLog('CloseQuery');\n"
                             "  CanClose := False;\nend;\n\n"
                             "procedure FormClose(Sender; var Action);\nbegin\n  VandrelLog('Close');\nend;\n\n"
                             "begin\nend.";

TPlatformStandIn::Options DemoPlatform()
{
    TPlatformStandIn::Options o;
    o.Seed = TStandInData::LoadSeed(QStringLiteral(VD_TEST_SOURCE_DIR) + "/examples/platform");
    return o;
}

int VisibleWindows()
{
    int count = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        count += w->isVisible() ? 1 : 0;
    return count;
}

class ProjectClose : public testing::Test {
protected:
    void SetUp() override
    {
        TAppSession::ClearSession();
        server.With([](TStandInData &d) {
            d.Tokens.insert(QStringLiteral("tok-demo"), kMember);
            AddVariant(d, kApplicationOwned, "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(Application);\n"
                                             "  f.Visible := True;\nend.");
            AddVariant(d, kFormsApi, "var f;\nbegin\n  f := TForm.Create(nil);\n  f.Show;\nend.");
            AddVariant(d, kNoForm, "begin\n  VandrelLog('Formsuz');\nend.");
            AddVariant(d, kRefusesClose, nullptr, kRefusingDesign, kRefusingCode);
            AddVariant(d, kEndlessMain, "var i;\nbegin\n  i := 0;\n  while True do\n    i := i + 1;\nend.");
            AddVariant(d, kEndlessClick, nullptr, nullptr, kEndlessClickCode);
            AddVariant(d, kEndlessClickInModal,
                       "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(nil);\n  f.ShowModal;\n"
                       "  VandrelLog('after the modal form');\nend.",
                       nullptr, kEndlessClickCode);
            // Loops whose every turn waits in a native call, on a form on screen.
            const char *const head = "var f, b;\nbegin\n  f := TForm.Create(nil);\n  f.Show;\n  VandrelLog('looping');\n";
            AddVariant(d, kSleepingLoop, QByteArray(head).append("  while True do\n    VandrelSleep(1);\nend.").constData());
            AddVariant(d, kLongSleepLoop,
                       QByteArray(head).append("  while True do\n    VandrelSleep(60000);\nend.").constData());
            AddVariant(d, kAlignedAdds, QByteArray(head)
                                            .append("  while True do begin\n    b := TButton.Create(f);\n"
                                                    "    b.Parent := f;\n    b.Align := alTop;\n  end;\nend.")
                                            .constData());
            AddVariant(d, kLeavesObjects,
                       "procedure Tick(Sender);\nbegin\n  VandrelLog('tick');\nend;\n\n"
                       "var f, SL, J, MS, L, T;\nbegin\n  SL := TStringList.Create;\n  J := TJSONObject.Create;\n"
                       "  MS := TMemoryStream.Create;\n  L := TLabel.Create(nil);\n  T := TTimer.Create(nil);\n"
                       "  T.Interval := 1;\n  f := TForm.Create(nil);\n  f.AddNewEvent(T, tbeOnTimer, 'Tick');\n  f.Show;\n"
                       "  VandrelLog('made ' + VarToStr(SL) + ' ' + VarToStr(J) + ' ' + VarToStr(MS) + ' ' +\n"
                       "             VarToStr(L) + ' ' + VarToStr(T));\nend.");
        });
        TAppSession::SetSessionToken(QStringLiteral("tok-demo"));
        TApiClient::TrustCurrentToken();
        windowsBefore = VisibleWindows();
    }
    void TearDown() override
    {
        runner.CloseProject();
        Settle();
        server.ReleaseAll();
        DrainRequests();
        TAppSession::ClearSession();
    }

    // A copy of the hello-form project with other texts for the units given.
    static void AddVariant(TStandInData &d, const QString &guid, const char *main, const char *design = nullptr,
                           const char *formCode = nullptr)
    {
        d.Projects.append({kFirm, guid, guid, QStringLiteral("HFVAR"), {}, {}});
        TStandInMembership m = *d.FindMembership(d.FindMember(kMember)->Guid, kHelloForm);
        m.ProjectGuid = guid;
        d.Memberships.append(m);
        const QList<TStandInModuleRow> rows = d.ModuleRows;
        for (TStandInModuleRow row : rows) {
            if (row.ProjectGuid != kHelloForm)
                continue;
            row.ProjectGuid = guid;
            const char *text = row.Module == QLatin1String("PROJECT.SCRIPT")  ? main
                               : row.ValueStr == QLatin1String("MRFormDesign") ? design
                               : row.ValueStr == QLatin1String("MRFormCode")   ? formCode
                                                                               : nullptr;
            if (text)
                row.ValueText = QString::fromUtf8(text);
            d.ModuleRows.append(row);
        }
    }

    // Lets queued steps and forms freed "later" go, as the event loop does between events.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Opens the project and waits until it is on screen or has ended; the script forms on the
    // navigation stack afterwards.
    QList<QPointer<TCommonCustomForm>> Open(const QString &project)
    {
        const int openedBefore = opened, closedBefore = closed;
        runner.OnClosed = [this] { ++closed; }; // one-shot: each open sets it again
        runner.OpenProject(kFirm, project, project, 1, [this](const QString &t) { log << t; }, [this] { ++opened; },
                           [this](const QString &t) { errors << t; }, {});
        EXPECT_TRUE(WaitUntil([&] { return opened > openedBefore || closed > closedBefore || !errors.isEmpty(); }))
            << log.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        QList<QPointer<TCommonCustomForm>> forms;
        for (TCommonCustomForm *form : TVdFormBridge::FormNavHistory())
            forms << form;
        return forms;
    }

    // The project is closed and nothing of it stays on screen, on the stack or alive.
    void ExpectClosedClean(const QList<QPointer<TCommonCustomForm>> &forms)
    {
        EXPECT_FALSE(runner.IsRunning());
        EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
        EXPECT_TRUE(TVdFormBridge::FormNavHistory().isEmpty());
        for (const QPointer<TCommonCustomForm> &form : forms)
            EXPECT_TRUE(!form || !form->GetVisible()) << "a closed project's form is still shown";
        Settle();
        for (const QPointer<TCommonCustomForm> &form : forms)
            EXPECT_TRUE(form.isNull()) << "a closed project's form was not freed";
        EXPECT_EQ(VisibleWindows(), windowsBefore);
    }

    TPlatformStandIn server{DemoPlatform()};
    TApiBaseUrlTestOverride url{server.BaseUrl()};
    TPinnedUiLanguage english{English()};
    TProjectRunner runner; // production seams
    QStringList log, errors;
    int opened = 0, closed = 0;
    int windowsBefore = 0;
};

} // namespace

// Each way a script makes its form: the form is the project's and goes with the project.
TEST_F(ProjectClose, FreesTheFormsOfEveryKindOfCreation)
{
    const QString projects[] = {kHelloForm, kApplicationOwned, kFormsApi, kRefusesClose};
    for (const QString &project : projects) {
        SCOPED_TRACE(project.toStdString());
        const int openedBefore = opened;
        const QList<QPointer<TCommonCustomForm>> forms = Open(project);
        ASSERT_EQ(opened, openedBefore + 1) << log.join('\n').toStdString();
        ASSERT_EQ(forms.size(), 1);
        ASSERT_TRUE(forms[0] && forms[0]->GetVisible());

        runner.CloseProject();
        ExpectClosedClean(forms);
    }
}

// The next project is judged by its own forms only: one without a form ends at once, and the
// hello form opened again is the only form on the stack.
TEST_F(ProjectClose, TheNextProjectStartsWithNoScriptForm)
{
    QList<QPointer<TCommonCustomForm>> forms = Open(kHelloForm);
    ASSERT_EQ(opened, 1);
    runner.CloseProject();
    ExpectClosedClean(forms);
    EXPECT_EQ(closed, 0) << "the runner's own close was reported as the project ending by itself";
    const int closedBefore = closed;

    forms = Open(kNoForm);
    EXPECT_TRUE(forms.isEmpty());
    EXPECT_EQ(opened, 1) << "a project without a form counted as opened";
    EXPECT_EQ(closed, closedBefore + 1);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_TRUE(log.contains("[Script] Formsuz")) << log.join('\n').toStdString();

    forms = Open(kHelloForm);
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_TRUE(runner.IsRunning());
    runner.CloseProject();
    ExpectClosedClean(forms);
}

// What the project's script made without an owner and never freed goes when the runner closes
// the project, and its timer stops with it.
TEST_F(ProjectClose, FreesWhatTheScriptLeftWithoutAnOwner)
{
    const QList<QPointer<TCommonCustomForm>> forms = Open(kLeavesObjects);
    ASSERT_EQ(forms.size(), 1) << log.join('\n').toStdString();
    const QStringList made = log.filter("[Script] made ");
    ASSERT_EQ(made.size(), 1) << log.join('\n').toStdString();
    // Each object by its handle and the class it had.
    QList<QPair<std::int64_t, QString>> objects;
    for (const QString &handle : made[0].mid(int(strlen("[Script] made "))).split(' ')) {
        TObject *object = TLiveObjects::Find(handle.toLongLong());
        ASSERT_TRUE(object) << handle.toStdString();
        objects.append({handle.toLongLong(), object->ClassName()});
    }
    ASSERT_TRUE(WaitUntil([&] { return log.contains("[Script] tick"); })) << "the timer never fired";

    runner.CloseProject();
    const qsizetype ticks = log.count("[Script] tick");
    ExpectClosedClean(forms);
    for (int i = 0; i < 5; ++i)
        Settle();
    EXPECT_EQ(log.count("[Script] tick"), ticks) << "the timer fired after the project closed";
    for (const auto &[handle, className] : objects) {
        TObject *object = TLiveObjects::Find(handle);
        EXPECT_FALSE(object && object->ClassName() == className) << qPrintable(className) << " outlived its project";
    }
}

// A script that keeps the event loop (in its main block, in a button's handler, in a handler of
// a modal form its main block waits on) is offered to the member once the period is over; at
// "Durdur" it ends there, uncaught by its own try statement and without an error, the project
// closes as when it ends by itself, and the next project runs.
TEST_F(ProjectClose, AScriptThatNeverGivesTheLoopBackIsStoppedAtTheMembersWord)
{
    QStringList asked;
    runner.UnresponsiveMs = 300;
    runner.OnUnresponsive = [&](const QString &name) {
        asked << name;
        return true;
    };
    struct TCase {
        const char *name;
        QString project;
        bool click;
    };
    const TCase cases[] = {
        {"main block", kEndlessMain, false},
        {"button handler", kEndlessClick, true},
        {"handler of a modal form the main block waits on", kEndlessClickInModal, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        log.clear();
        const int closedBefore = closed;
        QList<QPointer<TCommonCustomForm>> forms;
        if (c.click) {
            // The form is on screen (the modal one while the main block waits on it): the
            // member clicks its first button.
            runner.OnClosed = [this] { ++closed; };
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (TCommonCustomForm *form : TVdFormBridge::FormNavHistory()) {
                    auto *button = dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("Button1")));
                    if (button && form->GetVisible()) {
                        poll.stop();
                        forms << form;
                        GuardedCall([button] { button->Click(); });
                        return;
                    }
                }
            });
            poll.start();
            runner.OpenProject(kFirm, c.project, c.project, 1, [this](const QString &t) { log << t; },
                               [this] { ++opened; }, [this](const QString &t) { errors << t; }, {});
            ASSERT_TRUE(WaitUntil([&] { return closed > closedBefore || !errors.isEmpty(); }, 20000))
                << log.join('\n').toStdString();
        } else {
            forms = Open(c.project);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(asked, QStringList{c.project});
        EXPECT_EQ(closed, closedBefore + 1);
        EXPECT_FALSE(runner.IsScriptBusy());
        EXPECT_FALSE(TdiRunWatch::Stopping());
        EXPECT_FALSE(log.contains("[Script] caught")) << "the script's own handler caught the stop";
        EXPECT_FALSE(log.contains("[Script] after the loop"));
        EXPECT_FALSE(log.contains("[Script] after the modal form")) << "the main block went on after the stop";
        ExpectClosedClean(forms);
    }

    // Nothing else was lost: the next project opens and runs its handlers.
    asked.clear();
    const QList<QPointer<TCommonCustomForm>> forms = Open(kHelloForm);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_TRUE(asked.isEmpty());
    runner.CloseProject();
    ExpectClosedClean(forms);
}

// A loop whose every turn waits in a native call (a short sleep, one long sleep, a control added
// to a growing aligned list) holds the window as a busy loop does: the member is asked within
// the period of the loop's start (plus a second), not after thousands of turns, and a close of
// the project's window, sent while the question is up or before it came, lands and ends the
// project. The documented five seconds once, the other cases with a shorter period.
TEST_F(ProjectClose, ALoopThatWaitsInNativeCallsIsAskedInTimeAndItsWindowCloses)
{
    struct TCase {
        const char *name;
        QString project;
        int periodMs;
        bool closeBeforeTheQuestion;
    };
    const TCase cases[] = {
        {"a sleep of 1 ms a turn, the documented period", kSleepingLoop, 5000, false},
        {"a sleep of 1 ms a turn, closed before the question", kSleepingLoop, 400, true},
        {"one sleep of a minute", kLongSleepLoop, 400, false},
        {"a control added to an aligned list a turn", kAlignedAdds, 400, false},
        {"a control added to an aligned list a turn, closed before the question", kAlignedAdds, 400, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        runner.UnresponsiveMs = c.periodMs;
        log.clear();
        QElapsedTimer looping;
        QList<qint64> askedAfter;
        QPointer<TCommonCustomForm> form;
        const auto closeTheWindow = [&form] {
            if (form && form->View())
                QCoreApplication::postEvent(form->View()->window(), new QCloseEvent); // its ✕, queued
        };
        runner.OnUnresponsive = [&](const QString &) {
            askedAfter << looping.elapsed();
            // The question's own loop, until the close takes it down.
            QEventLoop question;
            runner.OnUnresponsiveEnd = [&question] { question.quit(); };
            if (!c.closeBeforeTheQuestion)
                closeTheWindow();
            QTimer::singleShot(10000, &question, &QEventLoop::quit);
            question.exec();
            runner.OnUnresponsiveEnd = nullptr;
            return false;
        };
        runner.OnClosed = [this] { ++closed; };
        const int closedBefore = closed;
        runner.OpenProject(
            kFirm, c.project, c.project, 1,
            [&](const QString &t) {
                log << t;
                if (!t.endsWith(QLatin1String("looping")))
                    return;
                looping.start();
                const QList<TCommonCustomForm *> history = TVdFormBridge::FormNavHistory();
                form = history.isEmpty() ? nullptr : history.last();
                if (c.closeBeforeTheQuestion)
                    closeTheWindow();
            },
            [this] { ++opened; }, [this](const QString &t) { errors << t; }, {});
        ASSERT_TRUE(WaitUntil(
            [&] { return (closed > closedBefore && !runner.IsScriptBusy() && !runner.IsRunning()) || !errors.isEmpty(); },
            30000))
            << log.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(askedAfter.size(), 1) << "the close did not answer the question";
        EXPECT_LE(askedAfter[0], c.periodMs + 1000) << "asked too late";
        EXPECT_FALSE(runner.IsScriptBusy());
        EXPECT_FALSE(TdiRunWatch::Stopping());
        ExpectClosedClean({form});
    }
    runner.OnUnresponsive = nullptr;
}
