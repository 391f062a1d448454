// The runtime facade: preparing, adding units, the two-pass compile, running, stopping, the
// run log, and the hooks it installs into the bridge.

#include "EngineTexts.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.StdCtrls.h"
#include "diRunWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class EngineScriptRuntime : public testing::Test {
protected:
    void SetUp() override
    {
        runtime = TVdEngineScriptRuntime::Create();
        runtime->SetLogHandler([this](const QString &line) { log << line; });
    }
    void TearDown() override
    {
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
    }

    // Prepared, with the units added and compiled.
    void Load(std::initializer_list<std::array<const char *, 3>> units)
    {
        runtime->Prepare();
        for (const auto &unit : units)
            runtime->AddUnit(QString::fromUtf8(unit[0]), QString::fromUtf8(unit[1]), QString::fromUtf8(unit[2]));
        runtime->Compile();
    }

    TdiDirova *Unit(const char *name) const
    {
        return runtime->Scripter()->Scripts().FindByUnitName(QString::fromLatin1(name));
    }

    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    QStringList log;
};

const char *const kForm2Design = "object Form2: TForm2\n"
                                 "  Caption = 'Second'\n"
                                 "  object Button1: TButton\n"
                                 "    OnClick = Button1Click\n"
                                 "  end\n"
                                 "end\n";

} // namespace

TEST_F(EngineScriptRuntime, ScriptLogLinesReachTheHandler)
{
    Load({{"Main", "begin\n  VandrelLog('hi');\nend.", ""}});
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(log.first(), "[Runtime] Script engine ready");
    EXPECT_TRUE(log.contains(QStringLiteral("[Script] hi"))) << qPrintable(log.join('\n'));
}

TEST_F(EngineScriptRuntime, CompilesFormAndClassUnitsThenMainWithItsUsedUnits)
{
    Load({{"Main", "uses Lib;\nbegin\n  ShowMessage(Twice(21));\nend.", ""},
          {"Lib", "function Twice(n);\nbegin\n  Result := n * 2;\nend;\nbegin\nend.", ""},
          {"Form2", "procedure Button1Click(Sender);\nbegin\nend;\nbegin\nend.", kForm2Design}});
    EXPECT_EQ(log, QStringList({"[Runtime] Script engine ready", "[Compile] Success: Form2", "[Compile] Success: Main",
                                "[Compile] Project ready: 2 unit(s) compiled."}));
    EXPECT_TRUE(Unit("Lib")->Compiled()); // through Main's uses clause
    EXPECT_EQ(TVdScripter::LanguageOf(Unit("Form2")), slMRVPascal);
    EXPECT_TRUE(Unit("Form2")->SourceText().startsWith(QStringLiteral("//{$FORM TForm2, Form2\n")));
    EXPECT_TRUE(Unit("Form2")->DesignFormResource.contains(QStringLiteral("'Button1.OnClick=Button1Click'")));
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Shown, QStringList({"42"}));
}

TEST_F(EngineScriptRuntime, DesignEventsReachTheirRoutinesOnALifecycleForm)
{
    Load({{"Main", "uses Form2;\nvar f;\nbegin\n  f := TForm2.Create(nil);\n  VandrelLog(f);\nend.", ""},
          {"Form2", "procedure Button1Click(Sender);\nbegin\n  ShowMessage('clicked ' + Caption);\nend;\nbegin\nend.",
           kForm2Design}});
    QString handle;
    runtime->SetLogHandler([&](const QString &line) {
        if (line.startsWith(QLatin1String("[Script] ")))
            handle = line.mid(9);
    });
    runtime->RunUnit(QStringLiteral("Main"));
    auto *form = ObjectFromHandle<TVdLifecycleScriptForm>(handle.toLongLong());
    ASSERT_NE(form, nullptr) << qPrintable(handle);
    auto *button = dynamic_cast<TButton *>(form->FindComponent(QStringLiteral("Button1")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetHitTest());
    button->Click();
    EXPECT_EQ(dialogs.Shown, QStringList({"clicked Second"}));
    TObject::Free(form);
}

TEST_F(EngineScriptRuntime, UnitsTakeTheirDialectAndAReplacedUnitKeepsIt)
{
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("B"), QStringLiteral("Dim a\r\na = 1"), QString());
    runtime->AddUnit(QStringLiteral("K"), QStringLiteral("{$CLASS TK}\nvar x;\nbegin\nend."), QString());
    EXPECT_EQ(TVdScripter::LanguageOf(Unit("B")), slBasic);
    EXPECT_EQ(Unit("B")->SourceText(), "Dim a\na = 1\n");
    EXPECT_EQ(TVdScripter::LanguageOf(Unit("K")), slMRVPascal);
    EXPECT_TRUE(Unit("K")->SourceText().startsWith(QStringLiteral("//{$CLASS TK}")));
    runtime->AddUnit(QStringLiteral("b"), QStringLiteral("begin end."), QString());
    EXPECT_EQ(runtime->Scripter()->Scripts().Count(), 3); // the scripter's own first unit and the two
    EXPECT_EQ(TVdScripter::LanguageOf(Unit("B")), slBasic);
    EXPECT_EQ(Unit("B")->UnitName(), "B");
}

TEST_F(EngineScriptRuntime, BrokenUnitsFailTheCompileOnce)
{
    runtime->Prepare();
    // A class unit is compiled as it is added: its error is logged and raised there, and the
    // unit stays, uncompiled, for the compile to try again.
    EXPECT_THROW(runtime->AddUnit(QStringLiteral("Shape"), QStringLiteral("{$CLASS TShape}\nbegin\n  x := ;\nend."),
                                  QString()),
                 Exception);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("[Runtime] Error (Compile Shape): Unit Shape: Syntax error")))
        << qPrintable(log.last());
    runtime->AddUnit(QStringLiteral("Main"), QStringLiteral("begin\n  y := 1;\nend."), QString());
    log.clear();
    try {
        runtime->Compile();
        FAIL() << "the compile succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral(
            "Compile failed: 2 unit(s) have errors. The script was not run.\nUnit \"Shape\": Syntax error.")))
            << qPrintable(e.Message);
        EXPECT_TRUE(e.Message.contains(QStringLiteral("\nUnit \"Main\": "))) << qPrintable(e.Message);
    }
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("[Compile] Error: Unit \"Shape\"")));
    EXPECT_TRUE(log.at(1).startsWith(QStringLiteral("[Compile] Error: Unit \"Main\"")));
}

TEST_F(EngineScriptRuntime, AUsedUnitsCompileErrorShowsThatUnitsLine)
{
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Main"), QStringLiteral("uses Lib;\nbegin\nend."), QString());
    runtime->AddUnit(QStringLiteral("Lib"), QStringLiteral("procedure P;\nbegin\n  x := ;\nend;\nbegin\nend."), QString());
    try {
        runtime->Compile();
        FAIL() << "the compile succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("\nUnit \"Lib\": Syntax error."))) << qPrintable(e.Message);
        EXPECT_TRUE(e.Message.contains(QStringLiteral("  Source line 3: x := ;"))) << qPrintable(e.Message);
    }
}

TEST_F(EngineScriptRuntime, RunErrorsAreLoggedAndRaisedWithTheirPosition)
{
    Load({{"Main", "var a;\nbegin\n  a := StrToInt('x');\nend.", ""}});
    try {
        runtime->RunUnit(QStringLiteral("Main"));
        FAIL() << "the run succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Source position: 3,"))) << qPrintable(e.Message);
    }
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("[Runtime] Error (RunUnit Main): RUNTIME ERROR")));
    // The stack dump never reaches the log.
    EXPECT_TRUE(log.last().contains(QStringLiteral("Stack content is: [REDACTED].\nSource position: 3,")))
        << qPrintable(log.last());

    log.clear();
    runtime->RunUnit(QStringLiteral("Nowhere"));
    EXPECT_EQ(log, QStringList({"[Runtime] Error: unit not found Nowhere"}));
}

namespace {

// "r,c" of the first "Source position: r,c" in text; empty when there is none.
QString PositionIn(const QString &text)
{
    static const QRegularExpression position(QStringLiteral(R"(Source position: (\d+,\d+))"));
    return position.match(text).captured(1);
}

} // namespace

// A form unit without a form directive gets one in front, a class unit's directive (also one
// written over several lines) is rewritten in place: whatever the runtime does to the text,
// every position a unit reports is the one its author wrote, the same as the text gives as a
// plain unit. At compile time (as the unit is added), in the main block, in a routine run by
// name, and in what the script reads of its error.
TEST_F(EngineScriptRuntime, ErrorsNameTheAuthorsLinesWhateverTheRuntimeAddsToTheText)
{
    const struct {
        const char *name;
        const char *source;
        const char *design;
        const char *run; // a unit or unit.routine; empty: the error is the compile's
        int line;
    } cases[] = {
        {"form unit, compile", "procedure Work;\nvar a;\nbegin\n  a := 1 +;\nend;\nbegin\nend.", kForm2Design, "", 4},
        {"form unit, main block", "var a;\nbegin\n  a := 1;\n  a := StrToInt('x');\nend.", kForm2Design, "Form2", 4},
        {"form unit, routine", "procedure Work;\nvar a;\nbegin\n\n  a := StrToInt('x');\nend;\nbegin\nend.",
         kForm2Design, "Form2.Work", 5},
        {"class unit over two lines, compile", "{$CLASS\n  TShape}\nvar x;\nbegin\n  x := ;\nend.", "", "", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // What the unit reports, as the runtime's log and the text the run raises hold it.
        const auto outcome = [&](const char *unitName, const char *design) {
            runtime = TVdEngineScriptRuntime::Create();
            runtime->SetLogHandler([this](const QString &line) { log << line; });
            log.clear();
            runtime->Prepare();
            QString raised;
            try {
                // A plain unit compiles when a unit uses it: Main does, where the error is the compile's.
                const bool usedByMain = !*design && !*c.run;
                runtime->AddUnit(QStringLiteral("Main"),
                                 usedByMain ? QStringLiteral("uses %1;\nbegin\nend.").arg(QString::fromLatin1(unitName))
                                            : QStringLiteral("begin\nend."),
                                 QString());
                runtime->AddUnit(QString::fromLatin1(unitName), QString::fromUtf8(c.source), QString::fromUtf8(design));
                runtime->Compile();
                QString run = QString::fromLatin1(c.run);
                run.replace(QStringLiteral("Form2"), QString::fromLatin1(unitName));
                if (run.contains(QLatin1Char('.')))
                    runtime->RunProc(run);
                else
                    runtime->RunUnit(run);
            } catch (const Exception &e) {
                raised = e.Message;
            }
            return log.join(QLatin1Char('\n')) + QLatin1Char('\n') + raised;
        };
        const QString hosted = outcome("Form2", c.design);
        const QString plain = outcome("Plain", "");
        const QString position = PositionIn(hosted);
        EXPECT_EQ(position.section(QLatin1Char(','), 0, 0).toInt(), c.line) << qPrintable(hosted);
        EXPECT_EQ(position, PositionIn(plain)) << qPrintable(plain);
    }

    // The line a script reads of the error it caught.
    runtime = TVdEngineScriptRuntime::Create();
    Load({{"Main", "begin\nend.", ""},
          {"Form2", "begin\n  try\n    StrToInt('x');\n  except\n    ShowMessage(IntToStr(LastExceptionLine));\n  end;\nend.",
           kForm2Design}});
    runtime->RunUnit(QStringLiteral("Form2"));
    EXPECT_EQ(dialogs.Shown, QStringList({"3"}));
}

// A stop wakes a sleeping script at once, from any thread: VandrelSleep, Sleep and a
// SleepAndCall with nothing to call afterwards end within milliseconds of it, not at the end
// of a slice of their wait.
TEST_F(EngineScriptRuntime, AStopEndsASleepAtOnce)
{
    for (const char *call : {"VandrelSleep(60000)", "Vandrel.Sleep(60000)", "Vandrel.SleepAndCall(60000, '', '')"}) {
        SCOPED_TRACE(call);
        runtime = TVdEngineScriptRuntime::Create();
        const std::string source = std::string("begin\n  ") + call + ";\n  ShowMessage('after');\nend.";
        Load({{"Main", source.c_str(), ""}});
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> stoppedAt{0};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stoppedAt = clock.nsecsElapsed();
            TdiRunWatch::Stop();
        });
        bool stopped = false;
        try {
            runtime->RunUnit(QStringLiteral("Main"));
        } catch (const EdiScriptStopped &) {
            stopped = true;
        }
        const qint64 ended = clock.nsecsElapsed();
        stopper.join();
        TdiRunWatch::EndStop();
        EXPECT_TRUE(stopped);
        EXPECT_GE(ended, 100'000'000) << "the sleep ended before the stop";
        EXPECT_LT(ended - stoppedAt, 10'000'000) << "the stop ended the sleep after " << (ended - stoppedAt) / 1000 << " us";
        EXPECT_TRUE(dialogs.Shown.isEmpty());
    }
}

TEST_F(EngineScriptRuntime, AdjustErrorPositionMovesOffABlankLine)
{
    const QString source = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n  x := 1  \n   \nz");
    const QString message = QStringLiteral("RUNTIME ERROR\r\nFile library Main: boom.\r\nSource position: 12,1\r\nPosition: 12, 1");
    EXPECT_EQ(TVdEngineScriptRuntime::AdjustErrorPosition(message, source),
              "RUNTIME ERROR\r\nFile library Main: boom.\r\nSource position: 11,1\r\nPosition: 11, 1");
    const struct {
        const char *message;
        const char *source;
    } unchanged[] = {
        {"Source position: 2,4", "x\ny"},       // not blank
        {"Source position: 2,4", "\n\n"},      // the line above is blank too
        {"Source position: 1,4", ""},          // the first line
        {"no position", "x\n\n"},
        {"Source position: ,4", "x\n\n"},      // no row
    };
    for (const auto &c : unchanged)
        EXPECT_EQ(TVdEngineScriptRuntime::AdjustErrorPosition(QString::fromLatin1(c.message), QString::fromLatin1(c.source)),
                  QString::fromLatin1(c.message))
            << c.message;
}

TEST_F(EngineScriptRuntime, RedactStackDump)
{
    EXPECT_EQ(TVdEngineScriptRuntime::RedactStackDump(
                  QStringLiteral("x when evaluating.\r\nStack content is: [1, 'secret'].\r\nSource position: 3,4\r\nPosition: 3, 4")),
              "x when evaluating.\r\nStack content is: [REDACTED].\nSource position: 3,4\r\nPosition: 3, 4");
    EXPECT_EQ(TVdEngineScriptRuntime::RedactStackDump(QStringLiteral("a Stack content is: [x]")), "a Stack content is: [REDACTED].");
    EXPECT_EQ(TVdEngineScriptRuntime::RedactStackDump(QStringLiteral("plain")), "plain");
}

TEST_F(EngineScriptRuntime, RunProcPaths)
{
    Load({{"Main", "uses Unit1;\nbegin\nend.", ""},
          {"Unit1", "procedure DoIt;\nbegin\n  ShowMessage('done');\nend;\nprocedure Fail;\nbegin\n  StrToInt('x');\nend;\nbegin\nend.", ""}});
    log.clear();
    runtime->RunProc(QStringLiteral("unit1.DoIt"));
    EXPECT_EQ(dialogs.Shown, QStringList({"done"}));
    runtime->RunProc(QStringLiteral("DoIt"));
    runtime->RunProc(QStringLiteral(".DoIt"));
    runtime->RunProc(QStringLiteral("A.B.C"));
    runtime->RunProc(QStringLiteral("Unit1.Fail")); // never raises
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log.at(0), "[Runtime] Error (RunProc): invalid path DoIt");
    EXPECT_EQ(log.at(1), "[Runtime] Error (RunProc): invalid path .DoIt");
    EXPECT_EQ(log.at(2), "[Runtime] Error (RunProc): unit not found A.B");
    EXPECT_TRUE(log.at(3).startsWith(QStringLiteral("[Runtime] Error (RunProc Unit1.Fail): RUNTIME ERROR")));
}

TEST_F(EngineScriptRuntime, AskAndCallRunsTheChosenRoutine)
{
    Load({{"Main", "uses Unit1;\nbegin\n  VandrelAskAndCall('Sure?', 'Unit1.Greet', 'Decline');\nend.", ""},
          {"Unit1", "procedure Greet;\nbegin\n  ShowMessage('hello');\nend;\n"
                    "procedure Decline;\nbegin\n  ShowMessage('no');\nend;\nbegin\nend.", ""}});
    dialogs.ConfirmAnswer = true;
    runtime->RunUnit(QStringLiteral("Main"));
    dialogs.ConfirmAnswer = false;
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Asked, QStringList({"Sure?", "Sure?"}));
    EXPECT_EQ(dialogs.Shown, QStringList({"hello", "no"}));
}

TEST_F(EngineScriptRuntime, CallRoutineByNameFindsTheUnitOrLogs)
{
    Load({{"Main", "uses Unit1;\nbegin\nend.", ""},
          {"Unit1", "procedure Greet;\nbegin\n  ShowMessage('hello');\nend;\nprocedure Boom;\nbegin\n  StrToInt('x');\nend;\nbegin\nend.", ""}});
    log.clear();
    runtime->CallRoutineByName(QStringLiteral("Greet")); // the first unit that declares it
    runtime->CallRoutineByName(QStringLiteral("  "));
    runtime->CallRoutineByName(QStringLiteral(".Greet"));
    runtime->CallRoutineByName(QStringLiteral("Main.Greet"));
    runtime->CallRoutineByName(QStringLiteral("Unit1.Boom"));
    EXPECT_EQ(dialogs.Shown, QStringList({"hello"}));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0), "[Runtime] Error (AskAndCall): routine not found .Greet");
    EXPECT_EQ(log.at(1), "[Runtime] Error (AskAndCall): routine not found Main.Greet");
    EXPECT_TRUE(log.at(2).startsWith(QStringLiteral("[Runtime] Error (AskAndCall Unit1.Boom): RUNTIME ERROR")));
}

TEST_F(EngineScriptRuntime, AnAnswerAfterTheProjectClosedCallsNothing)
{
    Load({{"Main", "uses Unit1;\nbegin\nend.", ""},
          {"Unit1", "procedure Greet;\nbegin\n  ShowMessage('hello');\nend;\nbegin\nend.", ""}});
    dialogs.ConfirmAnswer = true;
    dialogs.OnConfirm = [this] { runtime->Stop(); }; // the project closes while the question is open
    runtime->HandleVandrelAskAndCall(QStringLiteral("Sure?"), QStringLiteral("Unit1.Greet"), QString());
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST_F(EngineScriptRuntime, StopDuringAQuestionHaltsAndKeepsTheUnits)
{
    Load({{"Main", "uses Unit1;\nbegin\n  VandrelAskAndCall('Sure?', 'Unit1.Greet', '');\n  ShowMessage('after');\nend.", ""},
          {"Unit1", "procedure Greet;\nbegin\n  ShowMessage('hello');\nend;\nbegin\nend.", ""}});
    bool runningMeanwhile = false;
    dialogs.ConfirmAnswer = true;
    dialogs.OnConfirm = [&] {
        runtime->Stop(); // the project closes while the question is open
        runningMeanwhile = runtime->IsRunning();
    };
    try {
        runtime->RunUnit(QStringLiteral("Main"));
    } catch (const Exception &) {
        // a halted run may end with the engine's halt error; either way nothing more runs
    }
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Runtime] Stop: VM is still running (blocked in a native call); Clear was skipped.")));
    EXPECT_TRUE(Unit("Main")->Compiled());
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << qPrintable(dialogs.Shown.join(','));
    EXPECT_FALSE(runtime->IsRunning());
}

TEST_F(EngineScriptRuntime, TheLastReferenceGoingUnderItsMachineFreesItLater)
{
    // An event handler runs on the unit's machine without the runtime on the stack; it closes
    // the project, and with it the last reference.
    Load({{"Main", "begin\n  VandrelLog('close');\nend.", ""}});
    const std::int64_t scripter = runtime->Scripter()->Handle(); // lives exactly as long as the runtime
    TdiVirtualMachine *machine = Unit("Main")->VirtualMachine();
    runtime->SetLogHandler([this](const QString &line) {
        if (line == QLatin1String("[Script] close"))
            runtime.reset();
    });
    machine->Execute();
    EXPECT_EQ(runtime, nullptr);
    EXPECT_NE(TLiveObjects::Find(scripter), nullptr); // its machine was running when the reference went
    QCoreApplication::processEvents();
    EXPECT_EQ(TLiveObjects::Find(scripter), nullptr);
}

TEST_F(EngineScriptRuntime, StopClearsItsHooksAndTheScripter)
{
    Load({{"Main", "begin\nend.", ""}});
    EXPECT_TRUE(TVandrelRttiBridge::ScriptLogHook);
    EXPECT_TRUE(TVandrelRttiBridge::RunUnitHook);
    EXPECT_TRUE(TVandrelRttiBridge::SleepHook);
    EXPECT_TRUE(TVandrelRttiBridge::AskAndCallHook);
    runtime->Stop();
    EXPECT_FALSE(TVandrelRttiBridge::ScriptLogHook);
    EXPECT_FALSE(TVandrelRttiBridge::RunUnitHook);
    EXPECT_FALSE(TVandrelRttiBridge::ExposeFormHook);
    EXPECT_FALSE(TVandrelRttiBridge::SleepHook);
    EXPECT_FALSE(TVandrelRttiBridge::AskAndCallHook);
    EXPECT_FALSE(TVandrelRttiBridge::CallRoutineHook);
    EXPECT_FALSE(Unit("Main")->Compiled());
    EXPECT_FALSE(runtime->IsRunning());

    // A runtime that stops late leaves the hooks of the one that replaced it alone.
    auto next = TVdEngineScriptRuntime::Create();
    next->Prepare();
    runtime->Stop();
    EXPECT_TRUE(TVandrelRttiBridge::ScriptLogHook);
}

TEST_F(EngineScriptRuntime, ScriptHooksRunTheirUnitsAndTheSelfObjectIsTracked)
{
    QList<TObject *> created;
    TVandrelRttiBridge::ObjectCreatedHook = [&](TObject *object) { created << object; };
    Load({{"Main", "uses Other;\nbegin\n  VandrelRunUnit('Other');\n  VandrelSleep(0);\n  VandrelLog();\nend.", ""},
          {"Other", "begin\n  ShowMessage('other ran');\nend.", ""}});
    ASSERT_EQ(created.size(), 1); // the global object "Self", handed to the session
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Shown, QStringList({"other ran"}));
    EXPECT_TRUE(log.contains(QStringLiteral("[Script] ")));
    TObject::Free(created.first());
}

TEST_F(EngineScriptRuntime, IsNotFreedUnderANativeCallOfItsOwnRun)
{
    // The script closes its own project: the last reference goes inside the log hook, and the
    // run goes on to its end before the runtime is freed.
    Load({{"Main", "begin\n  VandrelLog('close');\n  ShowMessage('still here');\nend.", ""}});
    const std::int64_t scripter = runtime->Scripter()->Handle();
    TVdEngineScriptRuntime *raw = runtime.get();
    raw->SetLogHandler([this](const QString &line) {
        if (line == QLatin1String("[Script] close"))
            runtime.reset();
    });
    raw->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Shown, QStringList({"still here"}));
    EXPECT_EQ(TLiveObjects::Find(scripter), nullptr); // freed once the run returned
}

TEST_F(EngineScriptRuntime, ExposedFormsAndTheirComponentsBecomeScriptObjects)
{
    Load({{"Main", "begin\nend.", ""}});
    auto *form = new TForm(nullptr); // no name: reachable only under the name it is exposed with
    auto *button = new TButton(form);
    button->SetName(QStringLiteral("OkButton"));
    TVandrelRttiBridge::ExposeFormHook(form, QStringLiteral("CallerForm"));
    runtime->AddUnit(QStringLiteral("Probe"), QStringLiteral("begin\n  ShowMessage(CallerForm.Name + '/' + OkButton.Name);\nend."),
                     QString());
    runtime->RunUnit(QStringLiteral("Probe"));
    EXPECT_EQ(dialogs.Shown, QStringList({"/OkButton"}));
    runtime.reset();
    TObject::Free(form);
}

TEST(LifecycleScriptForm, ShowingAdoptsOnlyControlsWithoutParent)
{
    auto *form = new TVdLifecycleScriptForm(nullptr);
    auto *orphan = new TButton(form); // made with the form as owner but never placed
    orphan->SetVisible(false);
    orphan->SetOpacity(0);
    auto *hidden = new TButton(form); // placed and hidden by the script
    hidden->SetParent(form);
    hidden->SetVisible(false);
    form->Show();
    EXPECT_EQ(orphan->Parent(), form);
    EXPECT_TRUE(orphan->GetVisible());
    EXPECT_EQ(orphan->GetOpacity(), 1.0f);
    EXPECT_FALSE(hidden->GetVisible());
    TObject::Free(form);
}
