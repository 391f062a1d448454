// The runtime's hooks into the bridge and the engine classes the runtime installs (script form,
// machine).

#include "Vd.EngineScriptRuntime.h"
#include "Vd.LegacyGlobalFunctions.h"

#include "Vd.UiLan.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Controls.h"
#include "diRunWatch.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

namespace {

// The runtime whose hooks are installed: a runtime that stops (or is freed late) clears only
// its own, never those of the runtime that replaced it.
const TVdEngineScriptRuntime *g_hookOwner = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// Installing and clearing

void TVdEngineScriptRuntime::InstallHooks()
{
    // The hooks hold the runtime weakly (they never keep it alive) and strongly for the length
    // of one call (it is never freed under one).
    const std::weak_ptr<TVdEngineScriptRuntime> weak = weak_from_this();
    TVandrelRttiBridge::ScriptLogHook = [weak](const QString &text) {
        if (const auto self = weak.lock())
            self->HandleScriptLog(text);
    };
    TVandrelRttiBridge::RunUnitHook = [weak](const QString &unitName) {
        if (const auto self = weak.lock())
            self->HandleRunUnit(unitName);
    };
    TVandrelRttiBridge::ExposeFormHook = [weak](TComponent *form, const QString &name) {
        if (const auto self = weak.lock())
            self->HandleExposeForm(form, name);
    };
    TVandrelRttiBridge::SleepHook = [](int milliseconds) { HandleSleep(milliseconds); };
    TVandrelRttiBridge::AskAndCallHook = [weak](const QString &ask, const QString &yes, const QString &no) {
        if (const auto self = weak.lock())
            self->HandleVandrelAskAndCall(ask, yes, no);
    };
    TVandrelRttiBridge::CallRoutineHook = [weak](const QString &path) {
        if (const auto self = weak.lock())
            self->CallRoutineByName(path);
    };
    g_hookOwner = this;
}

void TVdEngineScriptRuntime::ClearHooks()
{
    if (g_hookOwner != this)
        return;
    TVandrelRttiBridge::ScriptLogHook = nullptr;
    TVandrelRttiBridge::RunUnitHook = nullptr;
    TVandrelRttiBridge::ExposeFormHook = nullptr;
    TVandrelRttiBridge::SleepHook = nullptr;
    TVandrelRttiBridge::AskAndCallHook = nullptr;
    TVandrelRttiBridge::CallRoutineHook = nullptr;
    g_hookOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The hooks

void TVdEngineScriptRuntime::HandleScriptLog(const QString &text)
{
    EmitLog(QStringLiteral("[Script] ") + text);
}

void TVdEngineScriptRuntime::HandleRunUnit(const QString &unitName)
{
    RunUnit(unitName);
}

void TVdEngineScriptRuntime::HandleExposeForm(TComponent *form, const QString &name)
{
    if (!form)
        return;
    if (!Trim(form->GetName()).isEmpty())
        FScripter->AddForm(form);
    if (!Trim(name).isEmpty())
        FScripter->AddObject(Trim(name), form);
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent *component = form->Components(i);
        if (!Trim(component->GetName()).isEmpty())
            FScripter->AddObject(component->GetName(), component);
    }
}

void TVdEngineScriptRuntime::HandleSleep(int milliseconds)
{
    // The window is held while the script sleeps: the stop question comes in time, and a stop
    // (the question's answer, a close) ends the sleep.
    TdiRunWatch::Sleep(milliseconds);
}

void TVdEngineScriptRuntime::HandleVandrelAskAndCall(const QString &askStr, const QString &yesProc, const QString &noProc)
{
    const auto keepAlive = shared_from_this();
    const bool yes = ScripterDialogs().Confirm(askStr);
    // The project may have closed while the question was open: its answer calls nothing.
    if (FStopped)
        return;
    CallRoutineByName(yes ? yesProc : noProc);
}

void TVdEngineScriptRuntime::CallRoutineByName(const QString &path)
{
    if (Trim(path).isEmpty() || FStopped)
        return;
    const auto keepAlive = shared_from_this();
    TdiDirova *unit = nullptr;
    QString routine = path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        routine = path.mid(dot + 1);
        unit = FindUnit(path.left(dot));
    } else {
        TdiDirovas &units = FScripter->Scripts();
        for (int i = 0; i < units.Count() && !unit; ++i)
            if (units.Items(i)->ScriptInfo().RoutineByName(routine))
                unit = units.Items(i);
    }
    if (!unit || !unit->ScriptInfo().RoutineByName(routine) || !unit->VirtualMachine()) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error (AskAndCall): routine not found |"
                                        "[Runtime] HATA (AskAndCall): rutin bulunamadı ")) +
                path);
        return;
    }
    try {
        unit->VirtualMachine()->ExecuteSubroutine(routine);
    } catch (const Exception &e) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error (AskAndCall |[Runtime] HATA (AskAndCall ")) + path +
                QStringLiteral("): ") + e.Message);
    }
}

// ---------------------------------------------------------------------------------------------
// TVdLifecycleScriptForm

const TComponentClass &TVdLifecycleScriptForm::FormClass()
{
    static const TComponentClass formClass{QStringLiteral("TVdLifecycleScriptForm"), &staticMetaObject,
                                           [](TComponent *owner) -> TComponent * { return new TVdLifecycleScriptForm(owner); }};
    return formClass;
}

void TVdLifecycleScriptForm::AdoptOwnedControls()
{
    for (int i = 0; i < ComponentCount(); ++i) {
        auto *control = dynamic_cast<TControl *>(Components(i));
        if (!control || control->Parent())
            continue;
        control->SetParent(this);
        control->SetVisible(true);
        if (control->GetOpacity() <= 0)
            control->SetOpacity(1);
        control->BringToFront();
    }
}

void TVdLifecycleScriptForm::LoadFromScript(TdiVirtualMachine *machine)
{
    TScriptForm::LoadFromScript(machine);
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(this);
}

void TVdLifecycleScriptForm::DoShow()
{
    AdoptOwnedControls();
    TVdFormBridge::PushFormNavHistory(this);
    TScriptForm::DoShow();
}

void TVdLifecycleScriptForm::DoClose(TCloseAction &action)
{
    TScriptForm::DoClose(action);
    // A form the script closes leaves the navigation stack and is freed, like every script form.
    if (action != TCloseAction::caFree)
        TVdFormBridge::ScriptFormCloseProc(this, action);
}

// ---------------------------------------------------------------------------------------------
// TVdScripterMachine

bool TVdScripterMachine::InputQueryHook(const QString &caption, const QString &prompt, QString &value)
{
    return VdWaitInputQuery(caption, prompt, value);
}
