#pragma once
// TdiCustomScripter: the one object through which the rest of the system uses the engine.
//
// It owns the script units, the class registry and the default instances of one running
// project; it compiles and runs the current unit, runs single routines by label (events),
// halts every machine, takes the registrations that make host classes, objects, constants and
// routines visible to every unit, and reports compile errors, run-time errors and running-state
// changes through its events. The runtime derives its own scripter from it and overrides
// InitScriptClass and GetScriptClass (both reach the override: see InitScriptClass).
//
// Files: diScripter.cpp (life cycle, compile and run, errors, registration), diBinding.cpp
// (member binding for the machine and the late-bound handlers).

#include "diClasses.h"
#include "diConvert.h"
#include "diDirova.ScriptBased.h"
#include "diDirova.h"
#include "diErrors.h"
#include "diEvents.h"
#include "diMachineHost.h"
#include "diRegistered.h"
#include "diRegistryHost.h"
#include "diRegistryTable.h"
#include "diRttiDefine.h"
#include "diUnitLoader.h"
#include "diVariant.h"

#include "System.Object.h"
#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"

#include <QIODevice>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TdiVirtualMachine;
class TdiDirovaerLibrary;
class TdiDirovaerWatches;
struct TdiDirovaerLibraryClass;

// The silent form of a compile or run-time error: an error handler of the host chose not to
// show it. It is still a failure: it propagates out of Compile, Execute and ExecuteSubroutine
// like any error, carrying the (possibly rewritten) message, and leaves the unit uncompiled when
// it ends a compile.
class EdiSilentAbort : public EAbort {
public:
    using EAbort::EAbort;
    const char *ClassName() const override { return "EAbort"; }
};

// Sender; var message; row; column; var show flag (clear it to make the error silent).
using TScriptErrorEvent = std::function<void(TObject *sender, QString &msg, int row, int col, bool &showException)>;
using TBeforeExecuteEvent = std::function<void(TdiVirtualMachine *machine, const QString &label)>;
using TUnknownElementEvent = std::function<void(TObject *sender, TElementContext &context)>;
using TScripterNotifyEvent = std::function<void(TObject *sender)>;
// Sender; library name; default flag; var library; var handled (set it when library is the answer).
using TLoadLibraryEvent = std::function<void(TObject *sender, const QString &libraryName, bool isDefault,
                                             TdiDirovaerLibrary *&library, bool &handled)>;

class TdiCustomScripter : public TObject,
                          public TdiRegistryHost,
                          public IdiClassResolver,
                          public IdiEventScripter,
                          private IObjectKeeper {
public:
    // scriptClass makes the units (a dialect); empty makes plain TdiDirova units. It is taken
    // here because the first unit is made while the scripter is being built, when an override
    // of GetScriptClass cannot answer yet.
    explicit TdiCustomScripter(TdiScriptClass scriptClass = {});
    ~TdiCustomScripter() override;

    QString ClassName() const override { return QStringLiteral("TdiCustomScripter"); }
    static QString ProductVersion() { return QStringLiteral("8.1"); }

    // Process-wide defaults every new scripter copies (installed at engine start-up).
    static void SetDefaultMachineClass(TdiVirtualMachineClass machineClass);
    static TdiVirtualMachineClass DefaultMachineClass();

    // --- Owned objects -------------------------------------------------------------------------
    TdiDirovas &Scripts() { return *FScripts; }
    TdiClasses &Classes() { return *FClasses; }
    const TdiClasses &Classes() const { return *FClasses; }
    TdiObjects &DefaultInstancesList() { return *FDefaultInstances; }
    TdiObject *InternalInstance() const { return FInternalInstance; }
    TdiClass *InternalClass() const { return FInternalInstance ? FInternalInstance->diClass() : nullptr; }
    TdiDirovaerEventBroker &EventBroker() { return *FEventBroker; }
    TdiVirtualMachineClass MachineClass() const { return FMachineClass; }
    void SetMachineClass(TdiVirtualMachineClass machineClass) { FMachineClass = machineClass; }
    // The classes of this scripter's script forms and script-based objects, copied from the
    // process-wide defaults when the scripter is made. A form class must make forms that
    // implement IScriptBasedForm (else a definition error). Set them before compiling the
    // units that use them: classes already defined keep the class they were defined on.
    const TComponentClass *GetScriptFormClass() const { return FScriptFormClass; }
    void SetScriptFormClass(const TComponentClass *formClass);
    const TScriptBaseObjectClass *ScriptBaseObjectClass() const { return FScriptBaseObjectClass; }
    void SetScriptBaseObjectClass(const TScriptBaseObjectClass *objectClass) { FScriptBaseObjectClass = objectClass; }

    TdiDirova *CurrentScript() const { return FCurrentScript; }
    void SetCurrentScript(TdiDirova *script) { FCurrentScript = script; }
    // The current unit's source, symbol table and compiled flags.
    QString SourceCode() const;
    void SetSourceCode(const QString &text);
    TdiDirovaInfo &ScriptInfo();
    bool Compiled() const;
    void SetCompiled(bool value);
    bool SilentCompiled() const;
    void SetSilentCompiled(bool value);
    TdiVirtualMachine *CurrentMachine() const;

    // --- Settings -------------------------------------------------------------------------------
    bool OptionExplicit = false;
    bool ShortBooleanEval = false;
    bool SaveCompiledCode = false;
    bool LoadFormEvents = false;
    bool AllowDLLCalls = false; // kept for hosts; external routines are refused on this platform
    bool PreventStackInitialization = false;
    bool FDeferObjectResolution = false;
    bool FAutoLoadClassUsingRTTI = false;

    // Event properties read and written by scripts go through the broker while event support
    // is on (the default); off, scripts neither see nor set them.
    bool EventSupport() const { return FEventSupport; }
    void SetEventSupport(bool value);
    TEventSetMode EventSetMode() const { return FEventBroker->EventSetMode; }
    void SetEventSetMode(TEventSetMode mode) { FEventBroker->EventSetMode = mode; }
    TEventUnsetMode EventUnsetMode() const { return FEventBroker->EventUnsetMode; }
    void SetEventUnsetMode(TEventUnsetMode mode) { FEventBroker->EventUnsetMode = mode; }
    // The property kinds the plain class definition publishes: bit n stands for TdiTypeKind n.
    void SetTypeInfoFilter(std::uint32_t filter) { FTypeInfoFilter = filter; }

    // --- Events ---------------------------------------------------------------------------------
    TScriptErrorEvent OnCompileError;
    TScriptErrorEvent OnRuntimeError;
    TBeforeExecuteEvent OnBeforeExecute;
    TUnknownElementEvent OnUnknownElement;
    TScripterNotifyEvent OnRunningChanged;
    TScripterNotifyEvent OnDebugHook;
    TScripterNotifyEvent OnSingleDebugHook;
    TScripterNotifyEvent OnBreakpointStop;

    // --- Compile and run ------------------------------------------------------------------------
    virtual void Compile();
    void SilentCompile();
    virtual Variant Execute(const Variant &input);
    Variant Execute() { return Execute(Variant::Null()); }
    Variant ExecuteAsVariant() { return Execute(); }
    // Runs a routine by label. A label "[n]name" runs name on the unit whose label id
    // (ScriptLabelId) is n; n must name one of this scripter's units (0 runs nothing).
    Variant ExecuteSubroutine(const QString &label, const Variant &input);
    Variant ExecuteSubroutine(const QString &label) { return ExecuteSubroutine(label, Variant::Null()); }
    Variant ExecuteSubroutine(const QString &label, const std::vector<TVarRec> &input);
    Variant ExecuteSubroutineAsVariant(const QString &label) { return ExecuteSubroutine(label); }
    Variant ExecuteSubroutineAsVariant(const QString &label, const std::vector<TVarRec> &input)
    {
        return ExecuteSubroutine(label, input);
    }
    // Halts the current machine, then every other unit's machine.
    void Halt();
    bool Running() const; // any unit's machine runs
    void SetRunning(bool value);
    bool Paused() const;
    void SetPaused(bool value);
    bool Halted() const;
    // Sets the pause of every unit's machine and tells the single-debug hook when something
    // runs; origin is the machine the pause came from.
    void SetAllPaused(bool value, TdiVirtualMachine *origin);
    pSimplifiedCode EntryPoint(const QString &label);

    // --- Debugging: the current machine's operations (diVirtualMachine.Debug.cpp) ---------------
    void DebugTraceInto();
    void DebugStepOver();
    void DebugTraceIntoLine();
    void DebugStepOverLine();
    void DebugRunUntilReturn();
    void DebugRunToPoint(pSimplifiedCode instruction);
    void DebugRunToLine(int line);
    bool DebugToggleBreakPoint(pSimplifiedCode instruction);
    pSimplifiedCode DebugToggleBreakLine(int line);
    int DebugExecutionLine() const;
    void InProcessExecute(const QString &scriptText);
    TdiDirovaerWatches &Watches() { return *FWatches; }
    bool Destroying() const { return FDestroying; }
    void SolveAbsoluteAddressing();
    void GetRowColFromSource(int offset, int &row, int &col) const;
    bool ExpandedDebugInfo() const;
    void ExpandDebugInfo(bool requiresCompilation);
    QByteArray SaveCodeToStream();
    void LoadCodeFromStream(const QByteArray &stream);
    void SaveCodeToFile(const QString &fileName);
    void LoadCodeFromFile(const QString &fileName);
    // Empties PCode and clears every unit.
    virtual void Clear();

    // --- "PCode": the compiled image stored with the scripter (diScripter.PCode.cpp) -----------
    // The image last written or read; empty until then and after Clear.
    const QByteArray &PCode() const { return FPCode; }
    // Whether a stored scripter carries "PCode": the current unit is compiled and
    // SaveCompiledCode is on; against an ancestor scripter holding an image, only when the two
    // images differ in size.
    bool StoresPCode(const TdiCustomScripter *ancestor = nullptr) const;
    // Saves the current unit's image into PCode and writes it as a 4-byte size (little-endian)
    // followed by the image.
    void WritePCode(QIODevice &stream);
    // Reads a 4-byte size and that many bytes, loads them into the current unit through the
    // checked image reader and keeps them as PCode. A short or damaged image fails like any
    // damaged image ("Unable to read stream (...)") and leaves PCode as it was.
    void ReadPCode(QIODevice &stream);

    // The last exception the current machine saw.
    QString LastExceptionMessage() const;
    int LastExceptionLine() const;
    int LastExceptionCol() const;
    QString LastExceptionClassName() const;

    // The name a designer gives the handler of a component's event: the component's name and
    // the property name without a leading "on" (Button1 + OnClick gives Button1Click).
    static QString BuildEventHandlerName(const QString &componentName, const QString &propName);
    static QString BuildEventHandlerName(const QObject *instance, const QString &propName);

    // --- Argument interface of the current machine ----------------------------------------------
    int InputArgCount() const;
    Variant GetInputArg(int index) const;
    QString GetInputArgAsString(int index) const;
    std::int32_t GetInputArgAsInteger(int index) const;
    std::int64_t GetInputArgAsInt64(int index) const;
    std::uint64_t GetInputArgAsUInt64(int index) const;
    bool GetInputArgAsBoolean(int index) const;
    double GetInputArgAsFloat(int index) const;
    double GetInputArgAsDateTime(int index) const;
    QString GetInputArgAsWideString(int index) const;
    TClass GetInputArgAsClass(int index) const;
    Variant GetArrayIndex(int dim) const;
    void SetInputArg(int index, const Variant &value);
    void SetInputArgIfByRef(int index, const Variant &value);
    void ReturnOutputArg(const Variant &value);
    TObject *CurrentObject() const;
    TdiClass *CurrentClass() const;

    // --- Registration for every unit ------------------------------------------------------------
    TdiClass *DefineClass(TClass hostClass, const QString &className = QString());
    TdiClass *AddHostClass(TClass hostClass) { return DefineClass(hostClass); }
    // The extended definitions from run-time type information (methods, constructors, indexed
    // properties, fields, records).
    TdiClass *DefineClassByRTTI(TClass hostClass, const QString &className = QString(),
                                TMemberVisibilitySet visibilityFilter = kDefaultVisibilityFilter, bool recursive = false,
                                TRedefineOption redefine = roNone);
    // A record class with "Create" and "Free"; ByRTTI adds its fields and methods.
    TdiClass *DefineRecord(QMetaType recordType, const QString &recordName = QString());
    TdiClass *DefineRecordByRTTI(QMetaType recordType);
    TdiClass *ClassByName(QStringView name) const;
    TdiMethod *DefineMethod(const QString &name, int argCount, TdiTypeKind resultDataType, TClass resultClass,
                            const TMachineProc &proc, bool isClassMethod = false, int defArgCount = 0,
                            const QString &parameterHints = QString());
    TdiProperty *DefineProp(const QString &name, TdiTypeKind dataType, const TMachineProc &getter,
                            const TMachineProc &setter, TClass propertyClass = nullptr, bool isClassProp = false,
                            int indexCount = 0);
    void RemoveProperty(const QString &name);
    bool PropertyExists(const QString &name) const;
    TdiProperty *AddConstant(const QString &name, const Variant &value);
    // Registrations as data (diRegistryTable.h): global routines with their handlers bound to
    // data, and integer constants.
    void DefineMethods(std::span<const TdiMethodRow> rows, void *data) { DefineMethodRows(*InternalClass(), rows, data); }
    void AddConstants(std::span<const TdiConstantRow> rows) { AddConstantRows(*InternalClass(), rows); }
    // A global variable bound to the host variable: scripts read and write var itself, which
    // must outlive the scripter's use of it.
    TdiProperty *AddVariable(const QString &name, Variant &var);
    TdiProperty *AddVariable(const QString &name, long double &var);
    TdiProperty *AddVariable(const QString &name, double &var);
    TdiProperty *AddVariable(const QString &name, float &var);
    TdiProperty *AddVariable(const QString &name, QString &var);
    TdiProperty *AddVariable(const QString &name, QByteArray &var);     // short string: at most 255 8-bit characters
    TdiProperty *AddVariable(const QString &name, std::u16string &var); // wide text
    TdiProperty *AddVariable(const QString &name, std::int32_t &var);
    TdiProperty *AddVariable(const QString &name, bool &var);
    TdiProperty *AddObject(const QString &name, TObject *object);
    // A component as a global object under its name; AddComponents: every component owner owns.
    TdiProperty *AddComponent(TComponent *component);
    void AddComponents(TComponent *owner);
    // A form (or data module) under its name with its class: DefineFormClass defines the form's
    // class under className and gives it a property for each named component it owns.
    TdiClass *DefineFormClass(TComponent *form, const QString &className);
    TdiClass *AddForm(TComponent *form, const QString &className = QString());
    TdiClass *AddDataModule(TComponent *dataModule, const QString &className = QString());
    TdiClass *SystemLibrary() const { return ClassByName(u"TdiSystemLibrary"); }
    // The default instance (its index) that serves a global name: what the host defined on the
    // scripter itself comes before the libraries' routines of the same name; then the other
    // default instances, from the last added. -1 when none has it.
    int FindGlobalMethod(QStringView name, TdiMethod *&method) const;
    int FindGlobalProperty(QStringView name, TdiProperty *&property) const;
    // The enumeration's element names as global constants.
    void AddEnumeration(const QMetaEnum &typeInfo) override;
    TdiClass *UsesObject(TObject *object, const QString &name = QString(), const QString &className = QString());
    [[noreturn]] void AddFunction(const QString &name, void *address);

    // --- Libraries (diUnitLoader.cpp) ---------------------------------------------------------
    // Resolves a used unit's name: a registered library, another unit of this scripter, a file
    // on the search path (only with UseScriptFiles), then OnLoadLibrary. Not found: nullptr when
    // silent, else the internal error "Library '<name>' not found".
    TdiDirovaerLibrary *LoadLibrary(const QString &libraryName, bool isDefault, bool silent);
    TdiDirovaerLibrary *LoadLibrary2(const QString &libraryName, bool isDefault)
    {
        return LoadLibrary(libraryName, isDefault, false);
    }
    // The existing instance of exactly that class, else a new one added under its library name.
    TdiDirovaerLibrary *AddLibrary(const TdiDirovaerLibraryClass &libraryClass, bool isDefault);
    TdiDirovaerLibrary *FindLibraryByClass(const TdiDirovaerLibraryClass &libraryClass) const;
    // Takes ownership of library. When its Init raises, everything it registered is rolled back,
    // the instance leaves the scripter again and is freed, and the exception passes on.
    void AddLibraryInstance(TdiDirovaerLibrary *library, const QString &name, bool isDefault, bool addMethod,
                            const QString &libName);
    // Finalizes the library and takes it out of the scripter; the caller owns it afterwards.
    void RemoveLibraryInstance(TdiDirovaerLibrary *library, const QString &name);
    int LibraryCount() const { return int(FLibInstances.size()); }
    TdiDirovaerLibrary *Libraries(int index) const { return FLibInstances.at(std::size_t(index)); }
    TScripterLibraryOptions &LibOptions() { return FLibOptions; }
    const TScripterLibraryOptions &LibOptions() const { return FLibOptions; }
    const std::vector<TdiDirova *> &LoadedScripts() const { return FLoadedScripts; }
    QString FindLibraryFile(const QString &libraryName) const;
    QString FindFormFile(const QString &fileName) const;
    QString FindInSearchPath(const QString &fileName1, const QString &fileName2) const;
    TLoadLibraryEvent OnLoadLibrary;

    // --- Error routes ---------------------------------------------------------------------------
    // A compile error of a unit: "Unit X: " prefix, OnCompileError, then EdiCompileError with
    // ".\r\nSource position: row,col", or the silent abort.
    [[noreturn]] void ScriptCompileError(TdiDirova *script, const QString &msg, int row, int col);
    // A run-time error of a unit: "File library X: " prefix, OnRuntimeError, then
    // EdiDirovaerRuntime, or the silent abort.
    [[noreturn]] void ScriptRuntimeError(TdiDirova *script, const QString &msg, int row, int col);

    // --- Notifications from units and machines --------------------------------------------------
    virtual void DoCompileError(QString &msg, int row, int col, bool &showException, TdiDirova *script);
    // Sets FScriptClass for the units made after construction. The base does nothing. It runs
    // once, the first time the scripter needs the class of a new unit (ScriptClassOfNewUnit),
    // which is after every constructor has run, so an override of a derived scripter is the one
    // called. The first unit is made inside the base constructor, of the class the constructor
    // was given.
    virtual void InitScriptClass() {}
    virtual void DoBeforeCompile() {}
    virtual void DoBeforeLoadCode() {}
    virtual void DoRunningChanged(TObject *sender);
    virtual bool DoDebugHook(TdiVirtualMachine *machine);
    virtual void DoSingleDebugHook(TdiVirtualMachine *machine);
    virtual void DoSourceChanged(TdiDirova *script) { (void)script; }
    // The unit class of new scripts; empty: plain TdiDirova.
    virtual TdiScriptClass GetScriptClass() { return FScriptClass; }
    // What the unit collection asks for a unit it makes by itself: InitScriptClass once (never
    // from the base constructor), then GetScriptClass.
    TdiScriptClass ScriptClassOfNewUnit();
    // A new unit of the given class (a dialect's ScriptClass; empty: the class GetScriptClass
    // answers) holding source, so one project can mix units of several dialects. The current
    // unit stays as it was.
    TdiDirova *AddScriptOfClass(const TdiScriptClass &scriptClass, const QString &source = QString());
    virtual void DoBreakpointStop();
    void DoBeforeExecute(TdiVirtualMachine *machine, const QString &label);
    void CheckRunningChanged(TObject *sender);
    bool IsAnyScriptRunning() const;

    // --- TdiRegistryHost -----------------------------------------------------------------------
    QString LibraryNameUnderRegistration() const override { return FLibraryNameUnderRegistration; }
    bool DeferObjectResolution() const override { return FDeferObjectResolution; }
    bool AutoLoadClassUsingRTTI() const override { return FAutoLoadClassUsingRTTI; }
    TdiClass *DefineClassOnDemandByRTTI(TClass hostClass, const QString &className) override;
    TClass ScriptFormClass() const override { return FScriptFormClass ? FScriptFormClass->MetaObject : nullptr; }
    const TdiObjects *DefaultInstances() const override { return FDefaultInstances.get(); }
    // The same pointer the definitions from run-time type information bind their handlers to.
    void *HandlerData() override { return static_cast<TdiRegistryHost *>(this); }
    std::uint32_t TypeInfoFilter() const override { return FTypeInfoFilter; }
    bool TranslateMethodGetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                               Variant &value) override;
    bool TranslateMethodSetter(TdiVirtualMachine *machine, TObject *instance, const QMetaProperty &prop,
                               const Variant &value) override;
    TdiRecordWrappers *RecordWrappers() override { return FRecordWrappers.get(); }

    // --- IdiEventScripter ------------------------------------------------------------------------
    TdiDirova *CurrentEventScript() const override { return FCurrentScript; }
    // A unit's id in routine labels: a number this scripter gives each of its units when first
    // asked (1, 2, ...), never reused; "0" for no unit or a unit that is not ours.
    QString ScriptLabelId(TdiDirova *script) const override;
    Variant ExecuteEventRoutine(const QString &label, const std::vector<TVarRec> &args) override;
    // A unit leaves the scripter: its id is forgotten and the events it bound are given back.
    void ScriptRemoved(TdiDirova *script);

    // --- IdiClassResolver (diBinding.cpp) -------------------------------------------------------
    std::int64_t FindClass(const QString &name) override;
    std::int64_t ClassByIndex(int index) override;
    bool ObjectIsA(TObject *object, std::int64_t registryClass) override;
    bool FindDefaultPropertySetter(TObject *object, DefaultProperty &property) override;
    bool FindDefaultPropertyGetter(TObject *object, DefaultProperty &property) override;
    void BindMember(TdiVirtualMachine &machine, TSimplifiedCode &code) override;

    // A registry class from its travelling form; nullptr when it is none of this scripter's.
    TdiClass *ClassFromReference(std::int64_t reference) const;
    // The registry class of an object (by its class name), registering it on demand.
    TdiClass *ClassOfObject(TObject *object);

protected:
    QString FLibraryNameUnderRegistration;
    TdiScriptClass FScriptClass;

private:
    // What a script never frees: the engine's own objects, and the default instances and fixed
    // objects registered here or in a unit, unless the script made them or the object is a
    // script form's or script object's own instance.
    bool Keeps(const TObject *object, bool madeForScript) override;
    bool IsFixedObject(const TObject *object);

    // Library life cycle (diUnitLoader.cpp).
    void AddDefaultLibraries();
    void FreeLibraries();
    TdiDirovaerLibrary *LoadLibraryFromUnits(const QString &libraryName);
    TdiDirovaerLibrary *LoadLibraryFromFile(const QString &libraryName);

    std::vector<TdiDirovaerLibrary *> FLibInstances; // owned, in the order added
    std::vector<TdiDirova *> FLoadedScripts;         // units made from library files
    TScripterLibraryOptions FLibOptions;
    bool FDestroying = false;

    void CheckCurrentScript() const;
    TdiVirtualMachine &CheckCurrentMachine() const;
    TdiDirova *ScriptOfLabel(const QString &label, QString &routine) const;
    TdiClass *ExposedAncestorClass(TClass hostClass);
    TdiClass *FindExposedAncestorClass(TClass hostClass);
    // The answers of ExposedAncestorClass while the registry stays as it was: a late-bound
    // member access asks it at every call.
    std::unordered_map<TClass, TdiClass *> FExposedClasses;
    std::pair<TClass, TdiClass *> FExposedLast{};
    std::uint64_t FExposedGeneration = ~std::uint64_t(0);
    int InternalInstanceIndex() const;
    // Internal objects and libraries: classes that define their members by hand.
    static bool IsEngineClass(TClass hostClass);

    struct TScriptId {
        const TdiDirova *Script;
        std::int64_t Id;
    };
    mutable std::vector<TScriptId> FScriptIds;
    mutable std::int64_t FLastScriptId = 0;

    TdiVirtualMachineClass FMachineClass = nullptr;
    const TComponentClass *FScriptFormClass = nullptr;
    const TScriptBaseObjectClass *FScriptBaseObjectClass = nullptr;
    std::unique_ptr<TdiClasses> FClasses;
    std::unique_ptr<TdiDirovas> FScripts;
    TdiDirova *FCurrentScript = nullptr;
    std::unique_ptr<TdiObjects> FDefaultInstances;
    std::unique_ptr<TdiInternalObject> FInternalObject;
    TdiObject *FInternalInstance = nullptr;
    std::unique_ptr<TdiDirovaerEventBroker> FEventBroker;
    std::unique_ptr<TdiRecordWrappers> FRecordWrappers;
    std::uint32_t FTypeInfoFilter = 0;
    bool FEventSupport = false;
    bool FLastRunning = false;
    bool FConstructed = false;         // the base constructor has finished
    bool FScriptClassInitialized = false;
    bool FSettingPaused = false;
    std::unique_ptr<TdiDirovaerWatches> FWatches;
    QByteArray FPCode;
};
