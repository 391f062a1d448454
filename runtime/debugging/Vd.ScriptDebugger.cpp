/*
 * Lets a front end follow and steer the debugging of a scripter's units: breakpoints, watches,
 * stepping and a hold on script errors. The scripter's debug hook and the machines' pause handlers
 * lead into NotifyPaused, which hands a snapshot from GetDebugState to the paused handler. These
 * paths share FPauseLatched, so that one stop is told once. A plain pause waits in DebugHook, one
 * round of events per call, while a script error waits in the loop of HandleScriptException until
 * something clears FExceptionPaused. SetDebugEnabled(true) has to come first, since it installs
 * the hook and the handlers.
 */
#include "Vd.ScriptDebugger.h"

#include "Vd.Scripter.h"
#include "Vd.UiLan.h"

#include "diConvert.h"
#include "diDebugger.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kBreakpointSearchLines = 20;

// The debuggers that hold a run on a script error, for ReleaseAllHolds. Main thread only.
std::vector<TVdScriptDebugger *> &HoldingDebuggers()
{
    // One entry per hold on the call stack, so a debugger is listed twice if a second error
    // reaches it during its own hold.
    static std::vector<TVdScriptDebugger *> holding;
    return holding;
}

// Exception carries its text as a QString, which is taken as it is; other exceptions offer only
// bytes, read here as UTF-8.
QString MessageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message;
    return QString::fromUtf8(e.what());
}

} // namespace

// Runs one round of the event loop so that the interface stays alive while a script waits. False
// means that no round is possible (no application, shutdown, or no dispatcher in this thread), and
// a waiting caller has to stop waiting then. True says nothing about whether an event came, so the
// caller checks its own condition again.
bool VdPumpEventsOnce()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return false;
    // Posted events are delivered before the wait, so a resume request already in the queue takes
    // effect without sitting behind it.
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    // The timer only bounds the wait: without any event the round ends after 0.1 s.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(100);
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TVdScriptDebugger::TVdScriptDebugger(TVdScripter *scripter, TLogEvent log) : FScripter(scripter), FLog(std::move(log))
{
}

TVdScriptDebugger::~TVdScriptDebugger()
{
    ReleaseHold();
    if (!FScripter)
        return;
    // The hook and the pause handlers are lambdas that capture this; left in place, they would
    // call into a destroyed object.
    FScripter->OnDebugHook = nullptr;
    TdiDirovas &units = FScripter->Scripts();
    for (int i = 0; i < units.Count(); ++i)
        if (TdiVirtualMachine *machine = units.Items(i)->VirtualMachine())
            machine->OnPauseChanged = nullptr;
}

void TVdScriptDebugger::Log(const QString &line) const
{
    if (FLog)
        FLog(line);
}

bool TVdScriptDebugger::ScripterPaused() const
{
    TdiVirtualMachine *machine = FScripter ? FScripter->CurrentMachine() : nullptr;
    return machine && machine->Paused();
}

// The scripter's pause reaches every machine; without a current unit there is none to pause.
void TVdScriptDebugger::SetScripterPaused(bool paused)
{
    if (FScripter && FScripter->CurrentMachine())
        FScripter->SetPaused(paused);
}

// Switches debugging on or off; either way the latch is cleared and the scripter ends up unpaused.
// Switching off also forgets the recorded error and clears FExceptionPaused, which ends a running
// hold at its next check. The machines keep their pause handlers then, but PauseChanged returns at
// once while FDebugEnabled is false.
void TVdScriptDebugger::SetDebugEnabled(bool enabled)
{
    FDebugEnabled = enabled;
    FPauseLatched = false;
    if (!enabled) {
        // Leaves the exception hold too.
        FExceptionPaused = false;
        FExceptionText.clear();
        FExceptionUnit.clear();
        FExceptionLine = 0;
    }
    if (!FScripter)
        return;
    if (enabled) {
        FScripter->OnDebugHook = [this](TObject *) { DebugHook(); };
        InstallPauseHandlers();
    } else {
        FScripter->OnDebugHook = nullptr;
    }
    SetScripterPaused(false);
}

// Only machines that exist at the time of the call get the handler. Running it again is harmless,
// as the assignment replaces the earlier handler.
void TVdScriptDebugger::InstallPauseHandlers()
{
    TdiDirovas &units = FScripter->Scripts();
    for (int i = 0; i < units.Count(); ++i)
        if (TdiVirtualMachine *machine = units.Items(i)->VirtualMachine())
            machine->OnPauseChanged = [this](TdiVirtualMachine *changed) { PauseChanged(changed); };
}

// ---------------------------------------------------------------------------------------------
// Breakpoints

void TVdScriptDebugger::PrepareDebugInfo()
{
    if (!FScripter)
        return;
    // The loop makes each unit the current one in turn, so the caller's choice is kept here and
    // put back at the end.
    TdiDirova *previous = FScripter->CurrentScript();
    TdiDirovas &units = FScripter->Scripts();
    for (int i = 0; i < units.Count(); ++i) {
        TdiDirova *unit = units.Items(i);
        if (Trim(unit->UnitName()).isEmpty())
            continue;
        FScripter->SetCurrentScript(unit);
        // Two separate try blocks: a unit whose addresses cannot be resolved still gets its debug
        // info expanded, and a unit that fails in both does not keep the others from being
        // prepared.
        try {
            if (TdiVirtualMachine *machine = unit->VirtualMachine())
                machine->SolveAbsoluteAddressing();
        } catch (...) {
        }
        try {
            if (!unit->ExpandedDebugInfo())
                unit->ExpandDebugInfo(false);
        } catch (...) {
        }
    }
    FScripter->SetCurrentScript(previous);
}

int TVdScriptDebugger::ExecutableLineNear(TdiVirtualMachine *machine, int line)
{
    if (!machine)
        return 0;
    if (machine->InstructionByLine(line))
        return line;
    // At equal distance the later line wins: a blank line usually precedes its statement.
    for (int distance = 1; distance <= kBreakpointSearchLines; ++distance) {
        if (machine->InstructionByLine(line + distance))
            return line + distance;
        if (distance < line && machine->InstructionByLine(line - distance))
            return line - distance;
    }
    return 0;
}

// Replaces the whole set: what is not in items is gone afterwards. Entries with a blank unit name
// or a line below 1 are dropped silently, while an unknown unit or a place without code is logged
// and skipped, so one bad entry does not cost the others.
void TVdScriptDebugger::SetBreakpoints(const std::vector<TVdBreakpoint> &items)
{
    if (!FScripter)
        return;
    TdiDirovas &units = FScripter->Scripts();
    for (int i = 0; i < units.Count(); ++i) {
        TdiDirova *unit = units.Items(i);
        TdiDirovaBreaks &breaks = unit->Breaks();
        while (breaks.Count() > 0)
            breaks.Delete(breaks.Items(breaks.Count() - 1));
        // One by one: a breakpoint the paused machine is running keeps its copy until it stops.
        if (TdiVirtualMachine *machine = unit->VirtualMachine()) {
            TdiDirovaBreakPoints &points = machine->BreakPoints();
            while (points.Count() > 0)
                points.Delete(points.Items(points.Count() - 1));
        }
    }
    // Has to run before the loop below, because ExecutableLineNear relies on the machines being
    // able to find instructions by line.
    PrepareDebugInfo();

    TdiDirova *previous = FScripter->CurrentScript();
    for (const TVdBreakpoint &item : items) {
        const QString unitName = Trim(item.UnitName);
        if (unitName.isEmpty() || item.Line <= 0)
            continue;
        TdiDirova *unit = units.FindByUnitName(unitName);
        if (!unit) {
            Log(Format(Localize(QStringLiteral("[Debug] Breakpoint unit not found: %s:%d|"
                                               "[Debug] Kesme unit bulunamadı: %s:%d")),
                       {item.UnitName, item.Line}));
            continue;
        }
        FScripter->SetCurrentScript(unit);
        const int requested = item.Line;
        const int found = requested > 0 ? ExecutableLineNear(unit->VirtualMachine(), requested) : 0;
        if (found == 0) {
            Log(Format(Localize(QStringLiteral("[Debug] No executable code at %s:%d|"
                                               "[Debug] Çalıştırılabilir kod yok: %s:%d")),
                       {item.UnitName, item.Line}));
            continue;
        }
        // A breakpoint that cannot be set is logged with its reason, and the loop goes on with the
        // next one.
        try {
            unit->Breaks().Add()->SetLine(found);
            if (found != requested)
                Log(Format(Localize(QStringLiteral("[Debug] Breakpoint moved %s:%d -> %d|"
                                                   "[Debug] Kesme taşındı %s:%d -> %d")),
                           {item.UnitName, item.Line, found}));
        } catch (const std::exception &e) {
            Log(Format(Localize(QStringLiteral("[Debug] Could not set %s:%d (%s)|[Debug] Ayarlanamadı %s:%d (%s)")),
                       {item.UnitName, item.Line, MessageOf(e)}));
        }
    }
    if (previous)
        FScripter->SetCurrentScript(previous);
}

// ---------------------------------------------------------------------------------------------
// Watches

void TVdScriptDebugger::EvaluateWatch(const QString &expression, QString &value, QString &error)
{
    value.clear();
    error.clear();
    try {
        EvaluateExpression(expression, value, error);
    } catch (const std::exception &e) {
        value.clear();
        const QString raw = MessageOf(e);
        error = CompactErrorText(raw);
        if (error.isEmpty())
            error = raw;
    }
}

void TVdScriptDebugger::EvaluateExpression(const QString &expression, QString &value, QString &error)
{
    static const QString notAccessible = QStringLiteral("Process is not accessible");
    TdiDirova *unit = FScripter ? FScripter->CurrentScript() : nullptr;
    TdiVirtualMachine *machine = unit ? unit->VirtualMachine() : nullptr;
    // Watches need a machine in the middle of a run; outside of one there are no variables to
    // read.
    if (!machine || !machine->Running()) {
        error = notAccessible;
        return;
    }
    TdiDebugWatches &watches = DebugWatchesOf(*machine);
    TdiDebugWatch *watch = watches.Add();
    // Removes the temporary watch on every way out, including an exception from compiling or
    // evaluating it, so the machine's watch list does not grow with each refresh.
    struct Free {
        TdiDebugWatches &watches;
        TdiDebugWatch *watch;
        ~Free() { watches.Delete(watch); }
    } free{watches, watch};
    watch->SetExpression(expression);
    watch->CompileAndEvaluate();
    auto lastMessage = [&](const QString &fallback) {
        const QString message = machine->LastExceptionMessage();
        return message.isEmpty() ? fallback : message;
    };
    switch (watch->WatchStatus()) {
    case wsEvaluated:
        value = FormatWatchValue(watch->LastResult());
        break;
    case wsCompileError:
        error = lastMessage(QStringLiteral("Compile error"));
        break;
    case wsRuntimeError:
        error = lastMessage(QStringLiteral("Runtime error"));
        break;
    case wsProcessNotAvailable:
        error = notAccessible;
        break;
    case wsNotEvaluated:
        error = QStringLiteral("Not evaluated");
        break;
    }
}

// Strings come out quoted with inner quotes doubled: it's becomes 'it''s'. An empty string
// therefore shows as '' and stays distinct from an empty or null value, which shows as (empty). A
// value that cannot be converted gives ? rather than an exception.
QString TVdScriptDebugger::FormatWatchValue(const Variant &value)
{
    static const QString empty = QStringLiteral("(empty)");
    try {
        if (value.IsEmpty() || value.IsNull())
            return empty;
        if (VariantIsString(value)) {
            QString text = VarToStr(value);
            text.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + text + QLatin1Char('\'');
        }
        // Objects travel as their handle: only a handle of a live object names one.
        if (value.BaseType() == varInt64 || value.BaseType() == varUInt64)
            if (TObject *object = VariantToObject(value))
                return QLatin1Char('(') + object->ClassName() + QLatin1Char(')');
        const QString text = VarToStr(value);
        return text.isEmpty() ? empty : text;
    } catch (...) {
        return QStringLiteral("?");
    }
}

// ---------------------------------------------------------------------------------------------
// Running, stepping, pausing

void TVdScriptDebugger::DebugContinue()
{
    // Continuing does not leave an exception hold. It only tells the front end the same paused
    // state again, without a second log line; Step does likewise.
    if (FExceptionPaused) {
        NotifyPaused(false);
        return;
    }
    FPauseLatched = false;
    SetScripterPaused(false);
}

void TVdScriptDebugger::DebugStepInto()
{
    Step(&TdiCustomScripter::DebugTraceIntoLine);
}

void TVdScriptDebugger::DebugStepOver()
{
    Step(&TdiCustomScripter::DebugStepOverLine);
}

void TVdScriptDebugger::Step(void (TdiCustomScripter::*lineStep)())
{
    if (FExceptionPaused) {
        NotifyPaused(false);
        return;
    }
    // Cleared so that the stop after the step counts as a new one; with the latch still set it
    // would be taken for the pause already told.
    FPauseLatched = false;
    SetScripterPaused(true);
    // The scripter is put into the paused state first, and a step is asked for only during a run
    // with a current machine.
    if (FScripter && FScripter->CurrentMachine() && FScripter->Running())
        (FScripter->*lineStep)();
}

void TVdScriptDebugger::DebugPause()
{
    SetScripterPaused(true);
}

// ---------------------------------------------------------------------------------------------
// The paused state

TVdDebugState TVdScriptDebugger::GetDebugState()
{
    TVdDebugState state;
    if (!FScripter)
        return state;
    state.Running = FScripter->Running();
    state.Paused = ScripterPaused() || FExceptionPaused;
    state.ExceptionText = FExceptionText;

    TdiDirova *current = FScripter->CurrentScript();
    // A form's or object's run script is derived from the unit the user wrote.
    TdiDirova *debugUnit = current && current->OriginalScript() ? current->OriginalScript() : current;
    if (debugUnit)
        state.UnitName = Trim(debugUnit->UnitName());
    if (state.UnitName.isEmpty() && current)
        state.UnitName = Trim(current->UnitName());

    TdiVirtualMachine *machine = current && current->VirtualMachine()
                                     ? current->VirtualMachine()
                                     : (debugUnit ? debugUnit->VirtualMachine() : nullptr);
    if (machine) {
        state.Line = std::max(machine->DebugExecutionLine(), 0);
    }

    // The recorded error only fills gaps: a unit or line known from the scripter wins over the one
    // read from the message.
    if (state.UnitName.isEmpty())
        state.UnitName = FExceptionUnit;
    if (state.Line <= 0 && FExceptionLine > 0)
        state.Line = FExceptionLine;

    // The stack has at most one frame, the current position; it stays empty if neither unit nor
    // line is known.
    if (!state.UnitName.isEmpty() || state.Line > 0) {
        TVdDebugFrame frame;
        frame.UnitName = state.UnitName;
        frame.Line = state.Line;
        if (TdiDirova *unit = current ? current : debugUnit) {
            if (unit->CurrentRoutine())
                frame.Routine = unit->CurrentRoutine()->Name();
            if (frame.Routine.isEmpty())
                frame.Routine = unit->ScriptInfo().MainRoutineName();
        }
        state.Stack.push_back(frame);
    }

    state.Watches.reserve(FWatchExprs.size());
    for (const QString &expression : FWatchExprs) {
        TVdWatchValue watch;
        watch.Expression = expression;
        // A blank expression still gets its entry, so the results match FWatchExprs index by
        // index.
        if (!Trim(expression).isEmpty())
            EvaluateWatch(expression, watch.Value, watch.Error);
        state.Watches.push_back(std::move(watch));
    }
    return state;
}

void TVdScriptDebugger::NotifyPaused(bool log)
{
    // Evaluating the watches or running the handler can lead back here, for example through
    // DebugContinue during a hold; such nested calls are dropped. Without a handler the pause is
    // not logged either.
    if (FNotifyingPause || !FOnDebugPaused)
        return;
    FNotifyingPause = true;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{FNotifyingPause};

    TVdDebugState state = GetDebugState();
    state.Line = std::max(state.Line, 0);
    state.Paused = true;
    if (log) {
        if (!state.UnitName.isEmpty() || state.Line > 0)
            Log(Format(Localize(QStringLiteral("[Debug] Paused at %s:%d|[Debug] Duraklatıldı %s:%d")),
                       {state.UnitName, state.Line}));
        else
            Log(Localize(QStringLiteral("[Debug] Paused|[Debug] Duraklatıldı")));
    }
    // The handler is an observer: its failure must not change the script's course.
    try {
        FOnDebugPaused(state);
    } catch (...) {
    }
}

void TVdScriptDebugger::DebugHook()
{
    if (FDebugEnabled && FScripter) {
        if (!ScripterPaused()) {
            // Seeing the scripter unpaused re-arms the latch, so the next pause is told again.
            FPauseLatched = false;
        } else if (!FPauseLatched) {
            // Set before the call, since the handler may run code that comes back to this hook or
            // to PauseChanged during the same stop.
            FPauseLatched = true;
            NotifyPaused(true);
        }
    }
    // The handler may have resumed already: then there is nothing to wait for.
    if (ScripterPaused())
        VdPumpEventsOnce();
}

void TVdScriptDebugger::PauseChanged(TdiVirtualMachine *changed)
{
    // The scripter's pause reaches its machines one after the other: only the current one's
    // change is the scripter's, the others would tell of a state half set.
    if (!FDebugEnabled || !FScripter || changed != FScripter->CurrentMachine())
        return;
    if (ScripterPaused()) {
        if (!FPauseLatched) {
            FPauseLatched = true;
            NotifyPaused(true);
        }
    } else {
        FPauseLatched = false;
    }
}

void TVdScriptDebugger::BreakpointStopped()
{
    // The pause-changed handler usually told of this stop already, and the front end may have
    // resumed from there: a stop that no longer pauses is not told again.
    if (FDebugEnabled && !FPauseLatched && ScripterPaused()) {
        FPauseLatched = true;
        NotifyPaused(true);
    }
}

// ---------------------------------------------------------------------------------------------
// The exception hold

QString TVdScriptDebugger::CompactErrorText(const QString &text)
{
    QString result = Trim(text);
    const qsizetype cut = result.indexOf(QLatin1String("Stack content is:"));
    if (cut >= 0)
        result = Trim(result.left(cut));
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    return Trim(result);
}

// Takes the text between the marker and the next colon: "File library Main: ..." gives Main.
// Without the marker or the colon the result is empty.
QString TVdScriptDebugger::ErrorUnitOf(const QString &message)
{
    static const QString marker = QStringLiteral("File library ");
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return QString();
    const qsizetype from = at + marker.size();
    const qsizetype colon = message.indexOf(QLatin1Char(':'), from);
    return colon < 0 ? QString() : Trim(message.mid(from, colon - from));
}

// Takes the number between the marker and the next comma, or up to the end if there is no comma:
// "Source position: 12, 5" gives 12. A missing marker or text that is no number gives 0, which
// GetDebugState treats as unknown.
int TVdScriptDebugger::ErrorLineOf(const QString &message)
{
    static const QString marker = QStringLiteral("Source position:");
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return 0;
    const qsizetype from = at + marker.size();
    const qsizetype comma = message.indexOf(QLatin1Char(','), from);
    return StrToIntDef(Trim(comma < 0 ? message.mid(from) : message.mid(from, comma - from)), 0);
}

void TVdScriptDebugger::ClearRecordedError()
{
    FExceptionPaused = false;
    FExceptionText.clear();
    FExceptionUnit.clear();
    FExceptionLine = 0;
}

// Ends the hold but keeps text, unit and line, so later snapshots still report the error;
// ClearRecordedError forgets those too.
void TVdScriptDebugger::ReleaseHold()
{
    FExceptionPaused = false;
}

void TVdScriptDebugger::ReleaseAllHolds()
{
    // Safe to iterate, as ReleaseHold only clears a flag; each debugger leaves the list later,
    // when its own wait returns.
    for (TVdScriptDebugger *debugger : HoldingDebuggers())
        debugger->ReleaseHold();
}

// Records the error, tells the front end and then keeps the caller inside until the hold is
// released, so the script's state can be looked at meanwhile. With debugging off the wait is
// skipped and the call returns after logging and notifying.
void TVdScriptDebugger::HandleScriptException(const QString &message)
{
    // Unit and line are read from the raw message, since compacting may cut away the part that
    // holds them.
    FExceptionText = CompactErrorText(message);
    FExceptionUnit = ErrorUnitOf(message);
    FExceptionLine = ErrorLineOf(message);

    FExceptionPaused = true;
    // Latched before the pause is set, so that PauseChanged does not report it first; the one
    // notice comes below, after the error has been logged.
    FPauseLatched = true;
    SetScripterPaused(true);
    Log(FExceptionText.isEmpty()
            ? Localize(QStringLiteral("[Runtime] Error: script exception|[Runtime] HATA: script exception"))
            : Localize(QStringLiteral("[Runtime] Error: |[Runtime] HATA: ")) + FExceptionText);
    NotifyPaused(true);

    std::vector<TVdScriptDebugger *> &holding = HoldingDebuggers();
    holding.push_back(this);
    struct Leave {
        std::vector<TVdScriptDebugger *> &holding;
        TVdScriptDebugger *self;
        ~Leave() { holding.erase(std::find(holding.begin(), holding.end(), self)); }
    } leave{holding, this};
    // Each round checks all three conditions again, because the events just handled may have
    // released the hold or switched debugging off. If no events can be pumped, nothing could end
    // the wait, so it is given up.
    while (FExceptionPaused && FDebugEnabled && FScripter) {
        if (!VdPumpEventsOnce())
            break;
    }
    // Whatever ended the hold, the machines do not stay paused for the next run.
    FExceptionPaused = false;
    FPauseLatched = false;
    SetScripterPaused(false);
}
