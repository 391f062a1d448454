/*
 * Reads the arguments of native calls, names components and reports their destruction through one
 * shared notifier. RegisterForFreeNotification makes the notifier on first use and subscribes the
 * component to it; when that component goes, Notification passes it to ObjectDestroyedHook.
 * ReleaseAll ends this by emptying the hook slots and deleting the notifier.
 */
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>

void TVdFreeNotifier::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The slot is tested at each removal because it may be filled or emptied while subscriptions
    // exist.
    if (operation == TOperation::opRemove && TVandrelRttiBridge::ObjectDestroyedHook)
        TVandrelRttiBridge::ObjectDestroyedHook(component);
}

TObject *TVandrelRttiBridge::InputObject(TdiVirtualMachine *machine, int index)
{
    return VariantToObject(machine->GetInputArg(index));
}

QString TVandrelRttiBridge::InputString(TdiVirtualMachine *machine, int index)
{
    return machine->GetInputArgAsString(index);
}

void TVandrelRttiBridge::SetComponentName(TComponent *component, const QString &name)
{
    if (component && !name.isEmpty())
        component->SetName(name);
}

void TVandrelRttiBridge::RegisterForFreeNotification(TComponent *component)
{
    if (!component)
        return;
    if (!FFreeNotifier) {
        // It is made without an owner; ReleaseAll deletes it.
        FFreeNotifier = new TVdFreeNotifier(nullptr);
        // Released with the application, while the object tables still stand.
        if (QCoreApplication::instance())
            qAddPostRoutine(&TVandrelRttiBridge::ReleaseAll);
    }
    component->FreeNotification(FFreeNotifier);
}

void TVandrelRttiBridge::ReleaseAll()
{
    // The slots are emptied before the notifier is deleted, so a removal reported during its
    // destruction finds no hook to call.
    ObjectCreatedHook = nullptr;
    ObjectTreeReleasedHook = nullptr;
    ObjectDestroyedHook = nullptr;
    ScriptLogHook = nullptr;
    RunUnitHook = nullptr;
    ExposeFormHook = nullptr;
    SleepHook = nullptr;
    AskAndCallHook = nullptr;
    CallRoutineHook = nullptr;
    RunAutoTestHook = nullptr;
    RunStressTestHook = nullptr;
    ConsoleRevealHook = nullptr;
    SendNotificationHook = nullptr;
    SendNotifyAllUsersHook = nullptr;
    LastNotificationErrorHook = nullptr;
    ScriptFormShownHook = nullptr;
    ScriptFormClosedHook = nullptr;
    FetchProjectParamHook = nullptr;
    SetGlobalResultHook = nullptr;
    ShowUserProfileHook = nullptr;
    LastNotificationError.clear();
    delete FFreeNotifier;
    // Resetting the pointer lets a later registration make a new notifier instead of using a
    // deleted one.
    FFreeNotifier = nullptr;
}
