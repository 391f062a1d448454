// The runtime's debugger: breakpoints moved to the nearest line with code, pauses told once
// while the event loop keeps running, watches, stepping, form units' own line numbers, and the
// texts it shows.

#include "EngineTexts.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptDebugger.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diDebugger.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

// Runs scripts in a real runtime with debugging on. Pauses arrive through the SetOnDebugPaused
// handler while RunUnit or RunProc is still on the stack, so a handler has to continue, step or
// release, or the run does not return. When the call does return, the states gathered by the
// handler are complete and can be compared.
class ScriptDebugger : public testing::Test {
protected:
    void SetUp() override
    {
        runtime = TVdEngineScriptRuntime::Create();
        runtime->SetLogHandler([this](const QString &line) { log << line; });
    }
    void TearDown() override
    {
        // The runtime goes before the bridge's objects are released, so that none of its scripts
        // is left at that point. A test that has already reset it does no harm, since resetting an
        // empty pointer does nothing.
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
    }

    // Takes a runtime from nothing to ready: prepare, add the units, compile, then switch
    // debugging on. Breakpoints are set after this, because moving them needs to know which lines
    // hold code.
    void Load(const QString &main, const QString &formUnitSource = QString())
    {
        runtime->Prepare();
        runtime->AddUnit(QStringLiteral("Main"), main, QString());
        // Form2 is added only when a source is given, and gets a design text as its third
        // argument, where Main gets an empty one.
        if (!formUnitSource.isEmpty())
            runtime->AddUnit(QStringLiteral("Form2"), formUnitSource, QString::fromLatin1(kForm2Design));
        runtime->Compile();
        runtime->SetDebugEnabled(true);
        // Drops what preparing and compiling logged, so tests can compare the whole log with the
        // few lines they expect.
        log.clear();
    }

    // The lines where Main holds its breaks.
    std::vector<int> BreakLines(const char *unitName = "Main") const
    {
        std::vector<int> lines;
        // The result is used unchecked, so the named unit must have been loaded before.
        TdiDirova *unit = runtime->Scripter()->Scripts().FindByUnitName(QString::fromLatin1(unitName));
        for (int i = 0; i < unit->Breaks().Count(); ++i)
            lines.push_back(unit->Breaks().Items(i)->Line());
        return lines;
    }

    QStringList LogLinesStartingWith(const char *prefix) const
    {
        QStringList lines;
        for (const QString &line : log)
            if (line.startsWith(QLatin1String(prefix)))
                lines << line;
        return lines;
    }

    // The object name matches the unit name Form2 under which Load adds it.
    static constexpr const char *kForm2Design = "object Form2: TForm2\n"
                                                "  Caption = 'Second'\n"
                                                "end\n";

    // The tests compare whole log and error texts, so the language is held at English whatever the
    // machine uses.
    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    // Shared so that a test can watch through a weak pointer whether the runtime is really freed.
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    QStringList log;
};

// A program whose statements stand on the given lines (1: var, 2: begin; every other line up
// to the last is blank); "end." closes it on line last.
QString ProgramWithCodeOn(std::initializer_list<int> codeLines, int last)
{
    QStringList lines;
    for (int line = 1; line <= last; ++line) {
        if (line == 1)
            lines << QStringLiteral("var x;");
        else if (line == 2)
            lines << QStringLiteral("begin");
        else if (line == last)
            lines << QStringLiteral("end.");
        else if (std::find(codeLines.begin(), codeLines.end(), line) != codeLines.end())
            lines << QStringLiteral("  x := x + 1;");
        else
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// --- Breakpoints ---------------------------------------------------------------------------------

TEST_F(ScriptDebugger, BreakpointsMoveToTheNearestLineWithCodeLaterLineFirst)
{
    struct Case {
        std::initializer_list<int> code;
        int requested;
        int placed; // 0: not placed
        const char *logged;
    };
    const Case cases[] = {
        {{3, 4, 5, 6, 7, 8, 12}, 10, 12, "[Debug] Breakpoint moved Main:10 -> 12"},
        {{3, 9, 11}, 10, 11, "[Debug] Breakpoint moved Main:10 -> 11"},
        {{3, 9, 12}, 10, 9, "[Debug] Breakpoint moved Main:10 -> 9"},
        {{3, 10}, 10, 10, nullptr},
        {{3}, 30, 0, "[Debug] No executable code at Main:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        // Each case gets a new runtime, as the previous one already holds a unit named Main. The
        // log handler belongs to the runtime and has to be set again, while Load empties the log.
        runtime = TVdEngineScriptRuntime::Create();
        runtime->SetLogHandler([this](const QString &line) { log << line; });
        Load(ProgramWithCodeOn(c.code, 60));
        runtime->SetBreakpoints({{QStringLiteral("Main"), c.requested}});
        EXPECT_EQ(BreakLines(), c.placed ? std::vector<int>{c.placed} : std::vector<int>{});
        EXPECT_EQ(log, c.logged ? QStringList{QString::fromLatin1(c.logged)} : QStringList{});
    }
}

TEST_F(ScriptDebugger, ASecondSetReplacesTheFirstAndUnknownOrEmptyItemsAreSkipped)
{
    Load(ProgramWithCodeOn({3, 4, 5}, 7));
    // The unit name is matched without regard to case: "main" puts its break into Main as well.
    runtime->SetBreakpoints({{QStringLiteral("Main"), 3}, {QStringLiteral("main"), 4}});
    EXPECT_EQ(BreakLines(), (std::vector<int>{3, 4}));

    runtime->SetBreakpoints({{QStringLiteral("Main"), 5},
                             {QStringLiteral("Nowhere"), 2},
                             {QStringLiteral("  "), 3},
                             {QStringLiteral("Main"), 0}});
    EXPECT_EQ(BreakLines(), (std::vector<int>{5}));
    EXPECT_EQ(log, QStringList{"[Debug] Breakpoint unit not found: Nowhere:2"});

    // The breaks are real: a run stops on line 5 only.
    std::vector<int> paused;
    runtime->SetOnDebugPaused([&](const TVdDebugState &state) {
        paused.push_back(state.Line);
        runtime->DebugContinue();
    });
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(paused, std::vector<int>{5});
}

// --- Pausing, watches, stepping ------------------------------------------------------------------

TEST_F(ScriptDebugger, APauseIsToldOnceWhileTheEventLoopRunsAndWatchesSeeTheRoutine)
{
    Load(QStringLiteral("var x, s, o;\n"         // 1
                        "begin\n"                // 2
                        "  x := 41;\n"           // 3
                        "  s := 'it''s';\n"      // 4
                        "  o := Self;\n"         // 5
                        "\n"                     // 6
                        "  x := x + 1;\n"        // 7
                        "  VandrelLog(x);\n"     // 8
                        "end."));
    runtime->SetBreakpoints({{QStringLiteral("Main"), 6}}); // moves to 7
    // Five watches, each keeping its place in the result: the blank one yields neither value nor
    // error, and the broken expression yields an error without disturbing the others.
    runtime->SetWatchExpressions({QStringLiteral("x"), QStringLiteral("s"), QStringLiteral("o"), QString(),
                                  QStringLiteral("nosuchname +")});

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(2);

    std::vector<TVdDebugState> states;
    int ticksAtPause = -1;
    runtime->SetOnDebugPaused([&](const TVdDebugState &state) {
        states.push_back(state);
        // Remembers the tick count at the moment of the pause. The timer can fire only if events
        // are processed, so a higher count after the run shows that the pause did not block them.
        ticksAtPause = ticks;
        // Continued later, from the event loop the pause keeps running.
        QTimer::singleShot(40, [&] { runtime->DebugContinue(); });
    });
    runtime->RunUnit(QStringLiteral("Main"));

    // The pause lasts about 40 ms, yet the handler is told of it once, not on every turn of the
    // waiting loop.
    ASSERT_EQ(states.size(), 1u);
    const TVdDebugState &state = states.front();
    EXPECT_TRUE(state.Paused);
    // At a breakpoint the state is both paused and running, as the script is stopped midway and
    // will go on.
    EXPECT_TRUE(state.Running);
    EXPECT_EQ(state.UnitName, "Main");
    EXPECT_EQ(state.Line, 7);
    // One entry, because the pause is in the main body and no routine has been called.
    ASSERT_EQ(state.Stack.size(), 1u);
    EXPECT_EQ(state.Stack[0].Line, 7);
    ASSERT_EQ(state.Watches.size(), 5u);
    EXPECT_EQ(state.Watches[0].Value, "41");
    // Strings are shown as Pascal literals, with quotes around them and inner quotes doubled,
    // while objects show their class name in brackets.
    EXPECT_EQ(state.Watches[1].Value, "'it''s'");
    EXPECT_EQ(state.Watches[2].Value, "(TComponent)");
    EXPECT_EQ(state.Watches[3].Value, "");
    EXPECT_EQ(state.Watches[3].Error, "");
    EXPECT_EQ(state.Watches[4].Value, "");
    EXPECT_FALSE(state.Watches[4].Error.isEmpty());
    EXPECT_GT(ticks, ticksAtPause); // timers ran while the script was paused
    EXPECT_EQ(LogLinesStartingWith("[Debug] Paused"), QStringList{"[Debug] Paused at Main:7"});
    EXPECT_TRUE(log.contains(QStringLiteral("[Script] 42")));
    EXPECT_FALSE(runtime->GetDebugState().Paused);
}

TEST_F(ScriptDebugger, StepsGoLineByLineIntoOrOverCalledRoutines)
{
    const QString source = QStringLiteral("function Twice(n);\n"   // 1
                                          "begin\n"                // 2
                                          "  Result := n * 2;\n"   // 3
                                          "end;\n"                 // 4
                                          "var a;\n"               // 5
                                          "begin\n"                // 6
                                          "  a := Twice(1);\n"     // 7
                                          "  a := a + 1;\n"        // 8
                                          "end.");
    for (const bool into : {false, true}) {
        SCOPED_TRACE(into);
        runtime = TVdEngineScriptRuntime::Create();
        Load(source);
        runtime->SetBreakpoints({{QStringLiteral("Main"), 7}});
        std::vector<int> lines;
        runtime->SetOnDebugPaused([&](const TVdDebugState &state) {
            lines.push_back(state.Line);
            // Only the first pause steps. The second one continues, so the run ends and exactly
            // two lines are collected.
            if (lines.size() == 1)
                into ? runtime->DebugStepInto() : runtime->DebugStepOver();
            else
                runtime->DebugContinue();
        });
        runtime->RunUnit(QStringLiteral("Main"));
        EXPECT_EQ(lines, (std::vector<int>{7, into ? 3 : 8}));
    }
}

TEST_F(ScriptDebugger, AWatchWhileNothingRunsIsNotAccessible)
{
    Load(QStringLiteral("var x;\nbegin\n  x := 1;\nend."));
    // Filled beforehand to prove that a failed evaluation empties the value instead of leaving the
    // old one.
    QString value = QStringLiteral("stale");
    QString error;
    runtime->EvaluateWatch(QStringLiteral("x"), value, error);
    EXPECT_EQ(value, "");
    EXPECT_EQ(error, "Process is not accessible");
}

// A form unit's text gets a directive line in front: breakpoints, the paused line and an
// error's line are all in the lines the project wrote.
TEST_F(ScriptDebugger, FormUnitsKeepTheirOwnLineNumbers)
{
    Load(QStringLiteral("begin\nend."), QStringLiteral("procedure Work;\n"     // 1
                                                       "var a;\n"              // 2
                                                       "begin\n"               // 3
                                                       "  a := 1;\n"           // 4
                                                       "  a := a + 1;\n"       // 5
                                                       "end;\n"                // 6
                                                       "procedure Fails;\n"    // 7
                                                       "begin\n"               // 8
                                                       "  Raise('boom');\n"    // 9
                                                       "end;\n"                // 10
                                                       "begin\n"               // 11
                                                       "end."));
    runtime->SetBreakpoints({{QStringLiteral("Form2"), 5}});
    EXPECT_TRUE(log.isEmpty()) << qPrintable(log.join('\n')); // not moved
    runtime->SetWatchExpressions({QStringLiteral("a")});
    std::vector<TVdDebugState> states;
    runtime->SetOnDebugPaused([&](const TVdDebugState &state) {
        states.push_back(state);
        // Serves both kinds of stop. A breakpoint has no exception text and can be continued at
        // once; an error hold is not ended by DebugContinue, so its release is queued for the
        // event loop that the hold keeps running.
        if (state.ExceptionText.isEmpty())
            runtime->DebugContinue();
        else
            QTimer::singleShot(0, [] { TVdScriptDebugger::ReleaseAllHolds(); });
    });
    runtime->RunProc(QStringLiteral("Form2.Work"));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].UnitName, "Form2");
    EXPECT_EQ(states[0].Line, 5);
    EXPECT_EQ(states[0].Watches.at(0).Value, "1"); // line 4 ran, line 5 did not

    runtime->RunProc(QStringLiteral("Form2.Fails"));
    // The list still holds the state from Work, so the failing routine adds exactly one.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[1].ExceptionText.contains(QStringLiteral("boom")));
    EXPECT_EQ(states[1].UnitName, "Form2");
    EXPECT_EQ(states[1].Line, 9);
    // The break itself also reports the project's line, not only the states and messages made from
    // it.
    EXPECT_EQ(runtime->Scripter()->Scripts().FindByUnitName(QStringLiteral("Form2"))->Breaks().Items(0)->Line(), 5);
}

// --- The exception hold --------------------------------------------------------------------------

// A script error while debugging holds the run on the error with the event loop running. The
// debugger's buttons only show the state again; a close request (or Stop) releases it, and the
// run then reports the error it held, never success. The hold keeps no script running, so
// nothing stands in the way of closing and freeing the project.
TEST_F(ScriptDebugger, AScriptErrorHoldsTheRunUntilACloseRequestThenTheRunFails)
{
    Load(QStringLiteral("procedure Fails;\n"     // 1
                        "begin\n"                // 2
                        "  Raise('boom');\n"     // 3
                        "end;\n"                 // 4
                        "begin\n"                // 5
                        "  Fails;\n"             // 6
                        "end."));
    std::vector<TVdDebugState> states;
    // Starts as true, so the later check passes only if the handler has really seen the runtime as
    // not running.
    bool runningWhileHeld = true;
    runtime->SetOnDebugPaused([&](const TVdDebugState &state) {
        states.push_back(state);
        runningWhileHeld = runtime->IsRunning();
        // Only the first notification queues anything. Continue and StepOver then each make the
        // handler run once more, giving three states in all, and without this condition every
        // repeat would queue further calls. The release is queued behind them, so the hold ends
        // after both repeats.
        if (states.size() == 1)
            QTimer::singleShot(0, [&] {
                runtime->DebugContinue(); // shows the state again, holds on
                runtime->DebugStepOver();
                QTimer::singleShot(0, [] { TVdScriptDebugger::ReleaseAllHolds(); });
            });
    });

    try {
        runtime->RunUnit(QStringLiteral("Main"));
        // Reached only if RunUnit returns normally, which would pass a failed run off as a
        // success.
        ADD_FAILURE() << "a released hold must report the error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("boom"))) << qPrintable(e.Message);
    }
    ASSERT_EQ(states.size(), 3u);
    for (const TVdDebugState &state : states) {
        EXPECT_TRUE(state.Paused);
        EXPECT_FALSE(state.ExceptionText.contains(QLatin1Char('\n')));
        EXPECT_TRUE(state.ExceptionText.contains(QStringLiteral("boom")));
        EXPECT_EQ(state.UnitName, "Main");
        EXPECT_EQ(state.Line, 3);
    }
    EXPECT_FALSE(runningWhileHeld);
    EXPECT_EQ(LogLinesStartingWith("[Debug] Paused").size(), 1); // the repeats are not logged
    EXPECT_EQ(LogLinesStartingWith("[Runtime] Error: ").size(), 1);
    EXPECT_FALSE(runtime->GetDebugState().Paused);

    // Stop releases a hold as well; a routine's run never raises.
    runtime->SetOnDebugPaused([&](const TVdDebugState &) { QTimer::singleShot(0, [&] { runtime->Stop(); }); });
    // Unlike RunUnit above, RunProc needs no try block here: the held error ends the routine
    // without an exception reaching the caller.
    runtime->RunProc(QStringLiteral("Main.Fails"));
    EXPECT_FALSE(runtime->GetDebugState().Paused);
    // The handlers capture by reference and so hold no share of the runtime, which leaves the
    // fixture's pointer as the only owner this test knows of. If a hold or queued call kept
    // another, the weak pointer would not expire on reset.
    const std::weak_ptr<TVdEngineScriptRuntime> weak = runtime;
    runtime.reset();
    EXPECT_TRUE(weak.expired()); // freed at once, not on a later turn
}

TEST_F(ScriptDebugger, SwitchingDebuggingOffReleasesTheHoldAndForgetsTheError)
{
    Load(QStringLiteral("begin\n  Raise('boom');\nend."));
    runtime->SetOnDebugPaused([&](const TVdDebugState &) {
        // Queued, so that debugging is switched off from inside the hold's event loop and not
        // while the handler is still being called.
        QTimer::singleShot(0, [&] { runtime->SetDebugEnabled(false); });
    });
    EXPECT_THROW(runtime->RunUnit(QStringLiteral("Main")), Exception);
    // Read after the run has failed. Neither the pause nor the error text may linger, although the
    // error itself was thrown to the caller.
    const TVdDebugState state = runtime->GetDebugState();
    EXPECT_FALSE(state.Paused);
    EXPECT_EQ(state.ExceptionText, "");
}

// --- Texts ---------------------------------------------------------------------------------------

TEST(ScriptDebuggerTexts, CompactErrorTextIsOneTrimmedLineWithoutTheStackDump)
{
    // Each run of spaces and line breaks becomes one space and the ends are trimmed. Text from
    // "Stack content is:" onwards is cut, so a message that starts with it becomes empty.
    const std::map<QString, QString> cases = {
        {"  Error\r\nin   line\n\nthree\r ", "Error in line three"},
        {"Boom.\r\nStack content is:\r\n  frame 1\r\n  frame 2", "Boom."},
        {"Stack content is: only", ""},
        {"", ""},
    };
    for (const auto &[text, compact] : cases)
        EXPECT_EQ(TVdScriptDebugger::CompactErrorText(text), compact) << qPrintable(text);
}

TEST(ScriptDebuggerTexts, ErrorPositionsAreReadFromTheEngineText)
{
    // The unit stands between "File library " and the colon, and the line is the number before the
    // comma: "12,5" gives 12. Without a comma the whole number counts, a position that is no
    // number gives 0, and a text without a unit gives an empty name.
    const QString message = QStringLiteral("File library Lib: Boom.\r\nSource position: 12,5");
    EXPECT_EQ(TVdScriptDebugger::ErrorUnitOf(message), "Lib");
    EXPECT_EQ(TVdScriptDebugger::ErrorLineOf(message), 12);
    EXPECT_EQ(TVdScriptDebugger::ErrorLineOf(QStringLiteral("Source position: 7")), 7);
    EXPECT_EQ(TVdScriptDebugger::ErrorLineOf(QStringLiteral("Source position: x,1")), 0);
    EXPECT_EQ(TVdScriptDebugger::ErrorUnitOf(QStringLiteral("Boom.")), "");
}

TEST(ScriptDebuggerTexts, WatchValuesShowTheirKind)
{
    TComponent component;
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant()), "(empty)");
    // Unassigned and Null look the same in a watch, but an empty string is shown as two quotes and
    // so can be told apart from them.
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant::Null()), "(empty)");
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant(QStringLiteral("it's"))), "'it''s'");
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant(QString())), "''");
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant(42)), "42");
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(ObjectToVariant(&component)), "(TComponent)");
    EXPECT_EQ(TVdScriptDebugger::FormatWatchValue(Variant(static_cast<long long>(123456))), "123456");
}
