#pragma once
// TVdScriptRegistry: the one place that makes the whole script API visible in a scripter.
//
// RegisterTo runs a fixed sequence of seventeen steps into one scripter: the event dispatchers
// and the streaming classes (once per process), the framework base classes with the script form
// class, the component families, the legacy global routines and typed arrays, the run-time-type
// helpers and base types, the component classes with their factories and constants, the
// runtime's global routines and last the system globals. A later step may redefine what an
// earlier one defined; the order is what scripts see.
//
// The component families (steps 4 to 11) live above the runtime, so the registry calls them
// through slots of Families() that the program fills at start: the program entry, vdrun and the
// tests each make one explicit call (no static initialisers: a static library drops them). An
// empty slot registers nothing.
//
// Main thread only; the once-per-process flags are plain Booleans.

#include <QString>
#include <QStringView>

#include <functional>

class TdiCustomScripter;
class TdiVirtualMachine;

// One family's RegisterTo: registers the family's script API into the scripter.
using TVdFamilyRegisterProc = void (*)(TdiCustomScripter *scripter);

// The family slots, in the order RegisterTo calls them.
struct TVdScriptFamilies {
    TVdFamilyRegisterProc NativeFmx = nullptr;            // TVdNativeFmxRegistry: framework controls
    TVdFamilyRegisterProc LegacyJSON = nullptr;           // TVdLegacyJSONRegistry
    TVdFamilyRegisterProc LegacyCrypto = nullptr;         // TVdLegacyCryptoRegistry
    TVdFamilyRegisterProc LegacySensors = nullptr;        // TVdLegacySensorsRegistry
    TVdFamilyRegisterProc LegacyInfrastructure = nullptr; // TVdLegacyInfrastructureRegistry
    TVdFamilyRegisterProc LegacyDataAccess = nullptr;     // TVdLegacyDataAccessRegistry
    TVdFamilyRegisterProc LegacyPack = nullptr;           // TVdLegacyPackRegistry
    TVdFamilyRegisterProc LegacySystem = nullptr;         // TVdLegacySystemRegistry
};

class TVdScriptRegistry {
public:
    TVdScriptRegistry() = delete;

    // Registers the whole script API into scripter; nothing for nullptr. Errors of the
    // engine's registration calls reach the caller.
    static void RegisterTo(TdiCustomScripter *scripter);

    // Gives the script class named className (as given, ASCII case ignored) the methods Show,
    // ShowModal and TaskDialogMessage it does not have yet. Nothing for nullptr, a blank name or
    // a name that names no script class.
    static void RegisterFormShowMethods(TdiCustomScripter *scripter, const QString &className);

    // What the program does once at start, after filling the family slots and adding the
    // component layers' class lookups: makes the streaming classes known to the form-text
    // reader before any scripter exists. The first RegisterTo does it otherwise.
    static void InitializeProcess();

    // The component families' slots, for the program's start-up call to fill.
    static TVdScriptFamilies &Families();

    static bool DispatchersRegistered();
    static bool StreamingClassesRegistered();

    // Told of every step of RegisterTo as it runs, with its name and whether it did any work (a
    // once-per-process step done before, an empty family slot or a step whose content is not
    // built yet did none). For tests and diagnostics; empty by default.
    using TStepObserver = std::function<void(QStringView step, bool didWork)>;
    static inline TStepObserver StepObserver;

private:
    // The registry's own steps, in their order; the family slots run between
    // RegisterFmxBaseClasses and RegisterLegacyGlobalFunctions. Each answers whether it did any
    // work.
    static bool RegisterEventDispatchers(TdiCustomScripter *scripter);
    static bool RegisterStreamingClasses(TdiCustomScripter *scripter);
    static bool RegisterFmxBaseClasses(TdiCustomScripter *scripter);
    static bool RegisterLegacyGlobalFunctions(TdiCustomScripter *scripter);
    static bool RegisterLegacyCompatibility(TdiCustomScripter *scripter);
    static bool RegisterRttiHelpers(TdiCustomScripter *scripter);
    static bool RegisterComponentClasses(TdiCustomScripter *scripter);
    static bool RegisterRuntimeGlobals(TdiCustomScripter *scripter);
    static bool RegisterSystemGlobals(TdiCustomScripter *scripter);

    // The handlers of Show and ShowModal on a script form class.
    static void ShowFormProc(void *data, TdiVirtualMachine *machine);
    static void ShowModalFormProc(void *data, TdiVirtualMachine *machine);
};
