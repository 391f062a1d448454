#include "Vd.ProjectSession.h"

#include "FMX.Forms.h"
#include "FMX.ScriptForm.h"
#include "FMX.Types.h"
#include "System.Classes.h"
#include "System.EventRaising.h"
#include "System.SysUtils.Format.h"
#include "Vd.MemoryInfo.h"
#include "Vd.UiLan.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"
#include "diDirova.h"
#include "diRunWatch.h"
#include "diVirtualMachine.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

std::atomic<std::int64_t> g_sessionCounter{0};

// The session whose procedures fill the bridge's slots: a session that stops after another
// started leaves the other's hooks alone.
const TVdProjectSession *g_hookOwner = nullptr;

TCommonCustomForm *AsForm(TObject *object)
{
    return dynamic_cast<TCommonCustomForm *>(object);
}

// Disables every timer in the tree below object: the object itself, the components it owns and
// the objects it holds as children, to any depth.
void StopTimersBelow(TObject *object, QSet<TObject *> &visited)
{
    if (!object || visited.contains(object))
        return;
    visited.insert(object);
    if (auto *timer = dynamic_cast<TTimer *>(object))
        timer->SetEnabled(false);
    if (auto *component = dynamic_cast<TComponent *>(object))
        for (int i = 0; i < component->ComponentCount(); ++i)
            StopTimersBelow(component->Components(i), visited);
    if (auto *fmx = dynamic_cast<TFmxObject *>(object))
        for (int i = 0; i < fmx->ChildrenCount(); ++i)
            StopTimersBelow(fmx->Children(i), visited);
}

// True while the script code of this form executes (its own run script's machine runs).
bool FormCodeRunning(TCommonCustomForm *form)
{
    auto *scripted = dynamic_cast<IScriptBasedForm *>(form);
    TdiDirova *script = scripted ? scripted->GetRunScript() : nullptr;
    TdiVirtualMachine *machine = script ? script->VirtualMachine() : nullptr;
    return machine && machine->Running();
}

// Runs steps one after the other whatever they raise, keeping the first failure to raise once
// all of them were tried: one object that fails to close or free keeps no other alive.
class TFirstFailure {
public:
    template <class Step>
    void operator()(Step &&step)
    {
        try {
            step();
        } catch (...) {
            if (!m_failure)
                m_failure = std::current_exception();
        }
    }
    void Rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr m_failure;
};

QString SignedFigure(double value)
{
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + Format(QStringLiteral("%.1f"), {std::abs(value)});
}

QString SignedCount(int value)
{
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(value));
}

} // namespace

TVdProjectSession::TVdProjectSession(const QString &firmGuid, const QString &projectGuid, const QString &projectName,
                                     std::shared_ptr<IVdScriptRuntime> runtime)
{
    if (!runtime)
        throw EArgumentNilException(QStringLiteral("ARuntime"));
    FSessionId = ++g_sessionCounter;
    FFirmGUID = firmGuid;
    FProjectGUID = projectGuid;
    FProjectName = projectName;
    FRuntime = std::move(runtime);
    // Runtime lines reach the session's handler, whichever handler that is by then.
    FRuntime->SetLogHandler([this](const QString &line) { LogMessage(line); });
}

TVdProjectSession::~TVdProjectSession()
{
    if (FState != TVdProjectSessionState::psStopped) {
        try {
            Stop();
        } catch (...) {
            // A destructor must not raise; Stop has released what it could.
        }
    }
    FRuntime->SetLogHandler(nullptr);
    if (ScriptObjectAccount() == this)
        SetScriptObjectAccount(nullptr);
}

void TVdProjectSession::LogMessage(const QString &message) const
{
    if (FOnLog)
        FOnLog(message);
}

void TVdProjectSession::RequireRunning() const
{
    if (FState != TVdProjectSessionState::psRunning)
        throw Exception(QStringLiteral("Project session is not running"));
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TVdProjectSession::InstallHooks()
{
    g_hookOwner = this;
    TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *object) { RegisterObject(object); };
    TVandrelRttiBridge::ObjectTreeReleasedHook = [this](TObject *object) { UnregisterObjectTree(object); };
    TVandrelRttiBridge::ObjectDestroyedHook = [this](TObject *object) { ForgetObject(object); };
    TVandrelRttiBridge::RunAutoTestHook = [this](const QString &csv) { RunAutoWalkthroughCsv(csv, 900, 1); };
    TVandrelRttiBridge::RunStressTestHook = [this](const QString &csv, int repeat) {
        RunAutoWalkthroughCsv(csv, 15, repeat);
    };
    // What scripts construct themselves reaches the session through the live-object table.
    SetScriptObjectAccount(this);
}

void TVdProjectSession::ClearHooks()
{
    // The destruction hook stays until the objects are released: an object freed on the way
    // (by its owner, its parent, or a container that adopted it) must be forgotten.
    TVandrelRttiBridge::ObjectCreatedHook = nullptr;
    TVandrelRttiBridge::ObjectTreeReleasedHook = nullptr;
    TVandrelRttiBridge::RunAutoTestHook = nullptr;
    TVandrelRttiBridge::RunStressTestHook = nullptr;
}

void TVdProjectSession::Start()
{
    if (FState == TVdProjectSessionState::psRunning)
        return;
    if (FState != TVdProjectSessionState::psCreated)
        throw Exception(QStringLiteral("Project session cannot be started from its current state"));
    FState = TVdProjectSessionState::psStarting;
    LogMessage(Format(Localize(QStringLiteral("[Session] Starting: %s|[Oturum] Başlatılıyor: %s")), {FProjectName}));
    try {
        // The hooks first: the runtime's own "Self" object is announced while it prepares.
        InstallHooks();
        FRuntime->Prepare();
        FState = TVdProjectSessionState::psRunning;
        LogMessage(Localize(QStringLiteral("[Session] Running|[Oturum] Çalışıyor")));
    } catch (...) {
        Stop();
        throw;
    }
}

void TVdProjectSession::Stop()
{
    if (FState != TVdProjectSessionState::psCreated && FState != TVdProjectSessionState::psStarting
        && FState != TVdProjectSessionState::psRunning)
        return;
    FState = TVdProjectSessionState::psStopping;
    // A script stopped from outside has unwound by now: the forms close with their handlers run
    // as at any close (the run watch still guards them).
    TdiRunWatch::EndStop();
    LogMessage(Localize(QStringLiteral("[Session] Stopping|[Oturum] Durduruluyor")));
    StopAutoWalkthrough();
    const bool ownsHooks = g_hookOwner == this;
    if (ownsHooks)
        ClearHooks();
    TFirstFailure attempt;
    // No timer may run a handler into a runtime that stops, nor into objects on their way out.
    attempt([this] { StopTimers(); });
    // The forms close while the runtime still holds its state: their handlers see the globals as
    // the run left them. Only then does the runtime stop and the rest go.
    attempt([this] { CloseForms(); });
    attempt([this] { NotifyFormsDestroying(); });
    attempt([this] { FRuntime->Stop(); });
    attempt([this] { ReleaseAllObjects(); });
    if (ownsHooks) {
        TVandrelRttiBridge::ObjectDestroyedHook = nullptr;
        g_hookOwner = nullptr;
    }
    if (ScriptObjectAccount() == this)
        SetScriptObjectAccount(nullptr);
    FState = TVdProjectSessionState::psStopped;
    LogMessage(Localize(QStringLiteral("[Session] Stopped|[Oturum] Durduruldu")));
    attempt.Rethrow();
}

// ---------------------------------------------------------------------------------------------
// Units and runs

void TVdProjectSession::LoadUnit(const QString &unitName, const QString &sourceCode, const QString &designResource)
{
    RequireRunning();
    FRuntime->AddUnit(unitName, sourceCode, designResource);
}

void TVdProjectSession::Compile()
{
    RequireRunning();
    FRuntime->Compile();
}

bool TVdProjectSession::TryEnterRun()
{
    std::int32_t idle = 0;
    return FBusy.compare_exchange_strong(idle, 1);
}

void TVdProjectSession::LeaveRun()
{
    FBusy.exchange(0);
}

bool TVdProjectSession::IsBusy() const
{
    return FBusy.load() != 0 || FRuntime->IsRunning();
}

template <class Run>
void TVdProjectSession::Guarded(Run run)
{
    RequireRunning();
    if (!TryEnterRun()) {
        LogMessage(Format(Localize(QStringLiteral("[Session] Busy; the run was skipped, session %s|"
                                                  "[Oturum] Meşgul; çalıştırma atlandı, oturum %s")),
                          {QString::number(FSessionId)}));
        return;
    }
    struct Leave {
        TVdProjectSession *s;
        ~Leave() { s->LeaveRun(); }
    } leave{this};
    run();
}

void TVdProjectSession::RunUnit(const QString &unitName)
{
    Guarded([&] {
        FLastRunUnitName = unitName;
        FRuntime->RunUnit(unitName);
    });
}

void TVdProjectSession::RunProc(const QString &procPath)
{
    Guarded([&] { FRuntime->RunProc(procPath); });
}

// ---------------------------------------------------------------------------------------------
// Object tracking

QList<TObject *> TVdProjectSession::TrackedInOrder() const
{
    QList<QPair<quint64, TObject *>> byOrder;
    byOrder.reserve(FRegisteredObjects.size());
    for (auto it = FRegisteredObjects.cbegin(); it != FRegisteredObjects.cend(); ++it)
        byOrder.append({it.value(), it.key()});
    std::sort(byOrder.begin(), byOrder.end());
    QList<TObject *> result;
    result.reserve(byOrder.size());
    for (const auto &entry : byOrder)
        result.append(entry.second);
    return result;
}

QList<TCommonCustomForm *> TVdProjectSession::TrackedForms() const
{
    QList<TCommonCustomForm *> forms;
    forms.reserve(FTrackedForms.size());
    for (TCommonCustomForm *form : FTrackedForms)
        if (FRegisteredObjects.contains(form))
            forms.append(form);
    return forms;
}

TCommonCustomForm *TVdProjectSession::FormOfRunningCode() const
{
    // A form's handler may open another form whose code then runs too (a modal form): the
    // one announced last is the innermost.
    const QList<TCommonCustomForm *> forms = TrackedForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        if (TLiveObjects::Contains(*it) && FormCodeRunning(*it))
            return *it;
    return nullptr;
}

void TVdProjectSession::RegisterObject(TObject *object)
{
    if (!object)
        return;
    Track(object);
    if (dynamic_cast<TComponent *>(object))
        return; // its end reaches the session through the free notification
    if (TCommonCustomForm *form = FormOfRunningCode())
        FNonComponentOwners.insert(object, form);
    // A list, stream or value a method handed out: the session frees it unless the script does
    // first, so it is the script's, and its end, whoever frees it, leaves the account at once.
    if (!TLiveObjects::IsHeld(object))
        GiveObjectToScript(object);
}

void TVdProjectSession::ScriptObjectGiven(TObject *object)
{
    // A script constructed it: the project's, whichever form's code runs.
    if (FState != TVdProjectSessionState::psStopped && FState != TVdProjectSessionState::psCreated)
        Track(object);
}

void TVdProjectSession::ScriptObjectGone(const TObject *object)
{
    ForgetAddress(object);
}

void TVdProjectSession::Track(TObject *object)
{
    if (FRegisteredObjects.contains(object))
        return;
    FRegisteredObjects.insert(object, FNextSeq++);
    TCommonCustomForm *form = AsForm(object);
    if (form) {
        FTrackedForms.removeAll(form); // a stale entry of an earlier object at this address
        FTrackedForms.append(form);
    }
    if (auto *component = dynamic_cast<TComponent *>(object))
        TVandrelRttiBridge::RegisterForFreeNotification(component);
    if (form) {
        FCurrentBuildForm = form;
        if (!FAutoQuiet)
            LogMessage(Format(Localize(QStringLiteral("[Test] Form opened (unit=%s) — %s — objects: %d|"
                                                      "[Test] Ekran açıldı (unit=%s) — %s — Canlı nesne: %d")),
                              {FLastRunUnitName, MemoryLine(), ObjectCount()}));
    }
}

void TVdProjectSession::UnregisterObjectTree(TObject *object)
{
    if (!object)
        return;
    // The components: the object itself and every tracked component it owns, directly or
    // through owners of owners. Their owner frees them.
    int releasedComponents = 0;
    const QList<TObject *> tracked = TrackedInOrder();
    for (TObject *candidate : tracked) {
        bool released = candidate == object;
        if (!released)
            if (auto *component = dynamic_cast<TComponent *>(candidate))
                for (TComponent *owner = component->Owner(); owner && !released; owner = owner->Owner())
                    released = static_cast<TObject *>(owner) == object;
        if (released) {
            FRegisteredObjects.remove(candidate);
            ++releasedComponents;
        }
    }
    // The non-components the form's code made.
    QList<TObject *> owned;
    for (auto it = FNonComponentOwners.cbegin(); it != FNonComponentOwners.cend(); ++it)
        if (static_cast<TObject *>(it.value()) == object)
            owned.append(it.key());
    for (TObject *item : owned) {
        FNonComponentOwners.remove(item);
        FRegisteredObjects.remove(item);
        if (TLiveObjects::Contains(item))
            TObject::Free(item);
    }
    FTrackedForms.removeIf([this](TCommonCustomForm *form) { return !FRegisteredObjects.contains(form); });
    if (static_cast<TObject *>(FCurrentBuildForm) == object)
        FCurrentBuildForm = nullptr;
    if ((releasedComponents > 0 || !owned.isEmpty()) && !FAutoQuiet)
        LogMessage(Format(Localize(QStringLiteral(
                              "[Session] Form closed: %d objects released (+%d non-components) — %s — objects: %d|"
                              "[Oturum] Form kapatıldı: %d nesne serbest (+%d TComponent olmayan) — %s — Canlı nesne: %d")),
                          {releasedComponents, int(owned.size()), MemoryLine(), ObjectCount()}));
}

void TVdProjectSession::ForgetObject(TObject *object)
{
    ForgetAddress(object);
}

void TVdProjectSession::ForgetAddress(const TObject *object)
{
    if (!object)
        return;
    auto *key = const_cast<TObject *>(object);
    FRegisteredObjects.remove(key);
    FNonComponentOwners.remove(key);
    // Forms are compared by address: the object may be past its destructors.
    TCommonCustomForm *form = nullptr;
    for (TCommonCustomForm *tracked : std::as_const(FTrackedForms))
        if (static_cast<TObject *>(tracked) == object)
            form = tracked;
    if (!form)
        return;
    FTrackedForms.removeAll(form);
    // What the form's code made now belongs to the session: a later object at the same address
    // must not inherit it.
    for (auto it = FNonComponentOwners.begin(); it != FNonComponentOwners.end();)
        it = it.value() == form ? FNonComponentOwners.erase(it) : std::next(it);
    if (FCurrentBuildForm == form)
        FCurrentBuildForm = nullptr;
}

void TVdProjectSession::StopTimers()
{
    QSet<TObject *> visited;
    for (TObject *object : TrackedInOrder())
        if (TLiveObjects::Contains(object))
            StopTimersBelow(object, visited);
}

bool TVdProjectSession::Standing(TObject *object) const
{
    return FRegisteredObjects.contains(object) && TLiveObjects::Contains(object);
}

bool TVdProjectSession::IsOpen(TCommonCustomForm *form) const
{
    return Standing(form) && form->GetVisible() && !form->IsReleasing();
}

void TVdProjectSession::ReleaseForm(TCommonCustomForm *form)
{
    TCloseAction action = TCloseAction::caFree;
    TVdFormBridge::ScriptFormCloseProc(form, action);
    form->Hide();
    form->Release();
}

void TVdProjectSession::CloseForms()
{
    TFirstFailure attempt;
    // A form a close handler opens is closed in a further round.
    QSet<TObject *> handled;
    for (int round = 0; round < 4; ++round) {
        QList<TCommonCustomForm *> open;
        for (TCommonCustomForm *form : TrackedForms())
            if (!handled.contains(form) && IsOpen(form))
                open.append(form);
        if (open.isEmpty())
            break;
        for (TCommonCustomForm *form : open)
            handled.insert(form);
        for (TCommonCustomForm *form : open) {
            // A form closed during the run, or by the handlers of one closed before it, is not
            // closed again.
            if (!IsOpen(form))
                continue;
            attempt([form] {
                if (TComponent *owner = form->Owner())
                    owner->RemoveComponent(form);
                form->Close();
            });
            // The project ends: a form whose handlers refused the close (or raised) cannot stay
            // on screen with nothing behind it, so it goes the way a closed script form goes.
            if (Standing(form) && !form->IsReleasing())
                attempt([form] { ReleaseForm(form); });
        }
    }
    // What the handlers freed while their forms raised goes now, while the runtime still stands.
    FreeDeferredObjects();
    attempt.Rethrow();
}

void TVdProjectSession::NotifyFormsDestroying()
{
    TFirstFailure attempt;
    QList<QPointer<TCommonCustomForm>> forms;
    for (TCommonCustomForm *form : TrackedForms())
        forms.append(form);
    for (const QPointer<TCommonCustomForm> &form : forms)
        if (form && Standing(form))
            attempt([&form] { form->DoDestroy(); });
    attempt.Rethrow();
}

void TVdProjectSession::ReleaseAllObjects()
{
    const int count = ObjectCount();
    TFirstFailure attempt;
    auto standing = [this](TObject *object) { return Standing(object); };
    // An object goes with a tracked ancestor: its owner (or an owner of that) or its parent
    // (or a parent of that) frees it.
    auto goesWithAncestor = [this](TObject *object) {
        if (auto *component = dynamic_cast<TComponent *>(object))
            for (TComponent *owner = component->Owner(); owner; owner = owner->Owner())
                if (FRegisteredObjects.contains(owner))
                    return true;
        if (auto *fmx = dynamic_cast<TFmxObject *>(object))
            for (TFmxObject *parent = fmx->Parent(); parent; parent = parent->Parent())
                if (FRegisteredObjects.contains(parent))
                    return true;
        return false;
    };
    // Objects made while the runtime stopped are released in a further round.
    QSet<TObject *> handled;
    for (int round = 0; round < 4; ++round) {
        QList<TObject *> tracked;
        for (TObject *object : TrackedInOrder())
            if (!handled.contains(object))
                tracked.append(object);
        if (tracked.isEmpty())
            break;
        for (TObject *object : tracked)
            handled.insert(object);
        // The open forms were closed before the runtime stopped (CloseForms): one still standing
        // that is not on its way out (never shown, closed to hidden, or opened since) goes
        // without its handlers, which have no runtime left to run in.
        for (TObject *object : tracked) {
            TCommonCustomForm *form = AsForm(object);
            if (form && standing(form) && !form->IsReleasing())
                attempt([form] { ReleaseForm(form); });
        }
        // What no tracked owner or parent frees and the script may free goes now, the newest
        // first (a container made after its items goes before them; an item it adopted is held).
        QList<TObject *> doomed;
        for (TObject *object : tracked) {
            if (!standing(object) || AsForm(object) || goesWithAncestor(object) || !ScriptMayFree(object))
                continue;
            doomed.prepend(object);
        }
        for (TObject *object : doomed)
            if (standing(object))
                attempt([object] { TObject::Free(object); });
    }
    FRegisteredObjects.clear();
    FTrackedForms.clear();
    FNonComponentOwners.clear();
    FCurrentBuildForm = nullptr;
    FreeDeferredObjects();
    LogMessage(Format(Localize(QStringLiteral("[Session] Cleanup: %s objects released|"
                                              "[Oturum] Temizlik: %s nesne serbest bırakıldı")),
                      {QString::number(count)}));
    attempt.Rethrow();
}

// ---------------------------------------------------------------------------------------------
// Walkthrough

void TVdProjectSession::RunAutoWalkthroughCsv(const QString &unitNamesCsv, int stepDelayMs, int repeatCount)
{
    QStringList names;
    for (const QString &piece : unitNamesCsv.split(QLatin1Char(','))) {
        const QString name = Trim(piece);
        if (!name.isEmpty())
            names << name;
    }
    RunAutoWalkthrough(names, stepDelayMs, repeatCount);
}

void TVdProjectSession::RunAutoWalkthrough(const QStringList &unitNames, int stepDelayMs, int repeatCount)
{
    RequireRunning();
    if (FAutoTimer) {
        LogMessage(Localize(QStringLiteral("[Test] Walkthrough already running; ignored|"
                                           "[Test] Otomatik gezinti zaten çalışıyor, yok sayıldı")));
        return;
    }
    if (unitNames.isEmpty()) {
        LogMessage(Localize(QStringLiteral("[Test] Walkthrough: unit list is empty|"
                                           "[Test] Otomatik gezinti: unit listesi boş")));
        return;
    }
    const int laps = std::max(repeatCount, 1);
    FAutoBaseUnitCount = int(unitNames.size());
    FAutoRepeatCount = laps;
    FAutoQuiet = laps > 5;
    FAutoUnits.clear();
    for (int lap = 0; lap < laps; ++lap)
        FAutoUnits << unitNames;
    FAutoIndex = -1;
    FAutoStepDelayMs = stepDelayMs;
    FAutoMemBefore = ProcessMemoryMB();
    FAutoHeapBefore = HeapMemoryMB();
    FAutoObjBefore = ObjectCount();
    FAutoBaselineForms = std::make_unique<QList<TObject *>>();
    for (TCommonCustomForm *form : TrackedForms())
        FAutoBaselineForms->append(form);

    if (laps == 1)
        LogMessage(Format(Localize(QStringLiteral("[Test] Walkthrough starting: %d screens — %s — objects: %d|"
                                                  "[Test] Otomatik gezinti başlıyor: %d ekran — %s — Canlı nesne: %d")),
                          {FAutoBaseUnitCount, MemoryLine(), ObjectCount()}));
    else
        LogMessage(Format(Localize(QStringLiteral(
                              "[Test] Stress test starting: %d laps x %d screens = %d steps — %s — objects: %d|"
                              "[Test] Stres testi başlıyor: %d tur x %d ekran = %d adım — %s — Canlı nesne: %d")),
                          {laps, FAutoBaseUnitCount, int(FAutoUnits.size()), MemoryLine(), ObjectCount()}));

    FAutoTimer = std::make_unique<QTimer>();
    FAutoTimer->setSingleShot(true);
    QObject::connect(FAutoTimer.get(), &QTimer::timeout, [this] { OpeningStep(); });
    FAutoTimer->start(50);
}

void TVdProjectSession::OpeningStep()
{
    FAutoTimer->stop();
    ++FAutoIndex;
    if (FAutoIndex >= FAutoUnits.size() || FState != TVdProjectSessionState::psRunning)
        return FinishWalkthrough();
    const QString unit = FAutoUnits[FAutoIndex];
    if (FAutoQuiet) {
        if (FAutoIndex % (FAutoBaseUnitCount * 100) == 0)
            LogMessage(Format(Localize(QStringLiteral("[Test] Progress: lap %d/%d — %s — objects: %d|"
                                                      "[Test] İlerleme: tur %d/%d — %s — Canlı nesne: %d")),
                              {FAutoIndex / FAutoBaseUnitCount + 1, FAutoRepeatCount, MemoryLine(), ObjectCount()}));
    } else {
        LogMessage(Localize(QStringLiteral("[Test] Opening: |[Test] Açılıyor: ")) + unit);
    }
    QTimer *timer = FAutoTimer.get();
    try {
        RunUnit(unit);
    } catch (...) {
        // The step failed; the walkthrough goes on with the next one (the runtime logged it).
    }
    if (FAutoTimer.get() == timer) // not stopped from within the unit
        NextStep(&TVdProjectSession::ClosingStep);
}

void TVdProjectSession::NextStep(void (TVdProjectSession::*step)())
{
    FAutoTimer->disconnect();
    QObject::connect(FAutoTimer.get(), &QTimer::timeout, [this, step] { (this->*step)(); });
    FAutoTimer->start(FAutoStepDelayMs);
}

void TVdProjectSession::ClosingStep()
{
    FAutoTimer->stop();
    if (FState != TVdProjectSessionState::psRunning)
        return FinishWalkthrough();
    const QString unit = FAutoUnits.value(FAutoIndex);
    TCommonCustomForm *opened = nullptr;
    for (TCommonCustomForm *form : TrackedForms())
        if (!FAutoBaselineForms->contains(form)) {
            opened = form;
            break;
        }
    QTimer *timer = FAutoTimer.get();
    if (opened) {
        if (!FAutoQuiet)
            LogMessage(Localize(QStringLiteral("[Test] Closing: |[Test] Kapatılıyor: ")) + unit);
        opened->Close();
    } else {
        LogMessage(Localize(QStringLiteral("[Test] Warning: no open form for |[Test] UYARI: açık ekran yok: ")) + unit);
    }
    if (FAutoTimer.get() == timer)
        NextStep(&TVdProjectSession::OpeningStep);
}

void TVdProjectSession::DropAutoTimer()
{
    // The timer may be the one whose signal is being delivered: it goes on a later turn.
    FAutoTimer->stop();
    FAutoTimer->disconnect();
    FAutoTimer.release()->deleteLater();
    FAutoBaselineForms.reset();
}

void TVdProjectSession::FinishWalkthrough()
{
    DropAutoTimer();
    const double memAfter = ProcessMemoryMB();
    const double heapAfter = HeapMemoryMB();
    const int objAfter = ObjectCount();
    // The differences carry their sign as text: "+0.0", "-1.5".
    QString line = Localize(QStringLiteral(
        "[Test] Walkthrough finished: %d laps — memory: %.1f MB -> %.1f MB (%s MB) — %s: %.1f MB -> %.1f MB (%s MB) — "
        "objects: %d -> %d (%s)|[Test] Otomatik gezinti bitti: %d tur — Bellek: %.1f MB -> %.1f MB (%s MB) — %s: %.1f MB "
        "-> %.1f MB (%s MB) — Canlı nesne: %d -> %d (%s)"));
    LogMessage(Format(line, {FAutoRepeatCount, FAutoMemBefore, memAfter, SignedFigure(memAfter - FAutoMemBefore),
                             HeapMemoryLabel(), FAutoHeapBefore, heapAfter, SignedFigure(heapAfter - FAutoHeapBefore),
                             FAutoObjBefore, objAfter, SignedCount(objAfter - FAutoObjBefore)}));
}

void TVdProjectSession::StopAutoWalkthrough()
{
    if (!FAutoTimer)
        return;
    DropAutoTimer();
    LogMessage(Localize(QStringLiteral("[Test] Walkthrough stopped|[Test] Otomatik gezinti durduruldu")));
}
