#pragma once
// TdiDirova: one script unit of a scripter.
//
// A unit holds its source text, the parser that checks it against the dialect's grammar, the
// instruction list the dialect's generators emit, its symbol table, its virtual machines and
// the objects that exist for it alone. The dialect classes derive from it: their constructors
// load the grammar into Parser() and bind code generators to the grammar's rules; the
// generators then drive the emission API below (docs/compiler-interface.md).
//
// Files: diDirova.Unit.cpp (life cycle, source guard, clearing, run-time errors, code stream),
// diDirova.Compiler.cpp (the compile driver and the emission API), diDirova.Image.cpp (the
// compiled image as the unit sees it), diBinding.cpp (binding members for the machine).

#include "diClasses.h"
#include "diCode.h"
#include "diCodePool.h"
#include "diImageBytes.h"
#include "diLabels.h"
#include "diNameTable.h"
#include "diMachineHost.h"
#include "diParser.h"
#include "diRegistered.h"
#include "diScriptInfo.h"
#include "diVariant.h"
#include "diVirtualMachine.h"
#include "diVirtualMachines.h"

#include "System.Classes.h"
#include "System.Object.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TdiCustomScripter;
class TdiDirova;
class TdiDirovaBasedLibrary;
class TdiDirovaBreaks;
class TdiDirovaRefactor;
class TdiDirovaerLibrary;
class TdiDirovas;
class TdiVirtualMachine;

// ---------------------------------------------------------------------------------------------
// Compile-time records

// The four compile-time stacks of a unit. The generators use them to hand values from one
// grammar rule's handler to another's: operators waiting for their second operand, the names
// of an identifier list, the context of the construct being generated, hidden variables.
enum TStackType : std::uint8_t { stPendingOperators, stIdentifierList, stContext, stTempVariables };
constexpr int kStackTypeCount = 4;
QString StackTypeName(TStackType stack); // "stContext"

// One element of a compile-time stack. Index is the depth above the nearest mark below it
// (0 for the first element after a mark); a mark itself (a Null value) has Index -1.
struct TStackElement {
    TStackElement *Previous = nullptr;
    Variant Element;
    int Index = 0;
};

// How an identifier is used where the compiler met it.
enum TDataOperation : std::uint8_t { doRead, doWrite, doExec, doAddr };

// What the compiler knows about an identifier it cannot resolve; handed to the scripter's
// OnUnknownElement, which may define the element and ask for another lookup.
struct TElementContext {
    bool HasArgList = false;
    bool HasUpnode = false;
    bool HasSubNode = false;
    bool IsNewClause = false;
    TDataOperation Operation = doRead;
    int ArgCount = 0;
    int IdxCount = 0;
    bool RepeatChecking = false;
    QString ElementName;
    TdiClass *CurrentClass = nullptr;
};

// Makes a script unit for a collection; the scripter's script class (a dialect).
using TdiScriptClass = std::function<std::unique_ptr<TdiDirova>(TdiDirovas *collection)>;

// ---------------------------------------------------------------------------------------------
// The script unit

class TdiDirova : public TObject,
                  public IdiScriptHost,
                  public TdiScriptInfoHost,
                  public TdiLoadedCodeResolver {
public:
    explicit TdiDirova(TdiDirovas *collection);
    ~TdiDirova() override;

    QString ClassName() const override { return QStringLiteral("TdiDirova"); }

    TdiCustomScripter *Scripter() const { return FScripter; }
    TdiDirovas *Collection() const { return FCollection; }
    TdiSyntaxParser &Parser() { return *FParser; }
    const TdiSyntaxParser &Parser() const { return *FParser; }
    TdiVirtualMachines &VirtualMachines() { return *FVirtualMachines; }
    TdiVirtualMachine *VirtualMachine() const { return FVirtualMachine; }
    TdiDirovaInfo &ScriptInfo() { return *FScriptInfo; }
    const TdiDirovaInfo &ScriptInfo() const { return *FScriptInfo; }
    TdiUsedUnits &UsedUnits() { return *FUsedUnits; }
    TdiObjects &DefInstances() { return *FDefInstances; }
    TdiObject *IntInstance() const { return FIntInstance; }

    // --- Source text --------------------------------------------------------------------------
    // Every change goes through the source guard: while the machine runs it is rolled back and
    // refused with EdiDirovaerFatal; otherwise the parser follows it and the unit is cleared.
    const TStrings &SourceCode() const;
    void SetSourceCode(const TStrings &lines);
    // headLines: the lines a host put before the author's text (a directive line of its own).
    // Every position the unit reports (compile errors, run-time errors, the lines of its code
    // that a debugger and a script see) counts the author's lines, not those.
    void SetSourceText(const QString &text, int headLines = 0);
    int HeadLines() const { return FHeadLines; }
    QString SourceText() const { return SourceCode().GetText(); }

    const QString &UnitName() const { return FUnitName; }
    void SetUnitName(const QString &name) { FUnitName = name; }
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &name) { FFileName = name; } // the library loader's
    QString DesignFormResource;
    std::function<void(TdiDirova *)> OnDestroy;

    bool IsDebugScript() const override { return FIsDebugScript; }
    void SetIsDebugScript(bool value) { FIsDebugScript = value; }

    // --- Debugging (diDebugger.cpp) ------------------------------------------------------------
    // The source-line breaks of this unit.
    TdiDirovaBreaks &Breaks() { return *FBreaks; }
    // A debug script's main block compiles as this routine (a copy of the paused one).
    TdiRoutineInfo *DebugMainRoutine() const { return FDebugMainRoutine; }
    void SetDebugMainRoutine(TdiRoutineInfo *routine) { FDebugMainRoutine = routine; }
    // The source of the script that evaluates a watch expression into varName; the dialects
    // give it. Empty here: a plain unit has no watch template.
    virtual QString WatchScriptText(const QString &varName, const QString &expression) const;
    // Where compiler-made names start counting: 0 for a unit, 100000 for a debug script.
    virtual void SetCounterInit(int value) { FNameCounterInit = value; }
    // A derived unit (the run script of a form or script-based object) carries the line breaks
    // of the unit it was made from.
    TdiDirova *OriginalScript() const { return FOriginalScript; }
    void SetOriginalScript(TdiDirova *original);
    const std::vector<TdiDirova *> &DerivedScripts() const { return FDerivedScripts; }
    // Places every line break again: those of the originals first, outermost first, then ours.
    void PlaceBreaks();
    // The debugger swaps a debug script's default instances for a copy of the watched unit's.
    std::unique_ptr<TdiObjects> ExchangeDefInstances(std::unique_ptr<TdiObjects> instances);
    void SetIntInstance(TdiObject *instance) { FIntInstance = instance; }

    // --- Refactoring (diDirovaRefactor.cpp) ---------------------------------------------------
    // The editor of this unit's source in its dialect's words; nullptr for a plain unit.
    TdiDirovaRefactor *Refactor();
    // Declares a procedure of that name; the row the refactor answers, 0 without one.
    virtual int DeclareRoutine(const QString &name);
    // The nesting of refactor edits in progress.
    int Refactoring() const { return FRefactoring; }
    void SetRefactoring(int value) { FRefactoring = value; }

    // --- Compiling (diDirova.Compiler.cpp) -----------------------------------------------------
    void Compile() override;
    void SilentCompile();
    bool Compiled() const { return FCompiled; }
    void SetCompiled(bool value); // true compiles, false clears
    bool SilentCompiled() const { return FSilentCompiled; }
    void SetSilentCompiled(bool value);
    // Forgets that the unit was compiled silently, keeping what that compile built (code
    // insight compiles an edited copy of the text and must not pass for the real source).
    void ForgetSilentCompile() { FSilentCompiled = false; }
    bool Compiling() const { return FCompiling; }
    bool SilentCompiling() const { return FSilentCompiling; }
    // Packs every instruction's source position into line and column, once per compile.
    void ExpandDebugInfo(bool requiresCompilation);
    bool ExpandedDebugInfo() const { return FExpandedDebugInfo; }
    // 1-based row and column of a 0-based offset into the source.
    void GetRowColFromSource(int offset, int &row, int &col) const;
    virtual void Clear();

    // --- Emission API, used by the dialects' code generators -----------------------------------
    // See docs/compiler-interface.md for how a dialect drives it.

    // Appends a zero-filled instruction with that opcode and answers it.
    TSimplifiedCode *AppendInstruction(TInstruction opCode);
    // Unlinks the last instruction and answers it (the list must hold at least two).
    TSimplifiedCode *DetachLastInstruction();
    // Appends an instruction made earlier (for example one just detached).
    void AttachInstruction(TSimplifiedCode *code);
    // A compiled unit keeps its code as its image only, until something asks for the records.
    TSimplifiedCode *FirstInstruction() const override
    {
        if (FCodeInImage)
            const_cast<TdiDirova *>(this)->MakeCode();
        return FFirstInstruction;
    }
    TSimplifiedCode *LastInstruction() const
    {
        if (FCodeInImage)
            const_cast<TdiDirova *>(this)->MakeCode();
        return FLastInstruction;
    }
    // The 0-based index of the last instruction appended; -1 for an empty list.
    int CodeLine() const { return FCodeLine; }

    // Makes the last appended instruction jump to the label: answers the target it got
    // (Address + 1 of a defined label) or 0 when the label is defined later, which patches it.
    int ReferenceLabel(QStringView name);
    // Defines (or moves) the label at the current code line and patches pending references.
    void DefineLabel(QStringView name);
    // The compile's shared copy of an identifier's text (diNameTable.h).
    QString InternName(QStringView text) { return FNames.Intern(text); }
    // A fresh compiler-made label or hidden-variable name: prefix + number counted per compile.
    QString NewLabelName(QChar prefix = u'@');

    void PushStackValue(TStackType stack, const Variant &value);
    void PushStackMark(TStackType stack);
    Variant PopStackValue(TStackType stack);
    QString PopStackString(TStackType stack);
    double PopStackFloat(TStackType stack);
    std::int32_t PopStackInteger(TStackType stack);
    bool PopStackBoolean(TStackType stack);
    Variant PeekStackValue(TStackType stack);
    std::int32_t PeekStackInteger(TStackType stack);
    bool PeekStackIsNull(TStackType stack);
    const TStackElement *StackTop(TStackType stack) const { return FStackTops[stack]; }
    bool StackEmpty(TStackType stack) const { return FStackTops[stack] == nullptr; }

    // The routine whose declarations and body are being generated; nullptr: declarations are
    // global. Set by the declaration generators.
    TdiRoutineInfo *CurrentRoutine() const { return FCurrentRoutine; }
    void SetCurrentRoutine(TdiRoutineInfo *routine) { FCurrentRoutine = routine; }

    // A local of the current routine, else a global; an unknown name is declared in the current
    // routine unless OptionExplicit is on (then a compile error and nullptr).
    TdiVariableInfo *FindVariable(const QString &name);
    // sourcePos -1 stands for the parser's scanning position.
    TdiVariableInfo *DeclareVariable(const QString &name, int argIndex, TdiArgumentModifier modifier,
                                     bool global, int sourcePos = -1);
    // Stores the value on top of the run-time stack into the variable, folding a preceding
    // push of a literal, constant or local into one store instruction.
    void EmitStoreVar(TdiVariableInfo *variable, bool initializing);
    // Appends a case-branch test that jumps to the label.
    void EmitVarTest(int varIndex, const QString &varName, const QString &labelName, std::uint8_t testKind);
    // Records the member an inCallProc or inCallClassProc reaches; nullptr binds by name at
    // run time.
    void BindPropertyGetter(const TdiProperty *property, TSimplifiedCode *code);
    void BindPropertySetter(const TdiProperty *property, TSimplifiedCode *code);
    void BindMethod(const TdiMethod *method, TSimplifiedCode *code);

    // Reports a compile error at a 0-based source offset, or at a 1-based row and column.
    // Raises EdiCompileError (or a silent abort the host asked for); nothing in a silent compile.
    // offset is a scanning position: when the scan took line ends after the construct, the
    // error stands at the end of the construct's line.
    void CompileError(const QString &message, int offset);
    void CompileErrorAt(const QString &message, int row, int col);
    // Offers an unresolved identifier to the scripter's OnUnknownElement.
    void DoUnknownElement(TElementContext &context);

    // The parser's scanning position (1-based), the debug position of emitted code.
    int ScanningInputPos() const { return FParser->ScanningInputPos(); }

    // --- Run-time errors (diDirova.Unit.cpp) ---------------------------------------------------
    [[noreturn]] void RuntimeError(const QString &message);
    // ".\r\nSource position: row,col" of an instruction position.
    QString SourcePositionText(std::int32_t debugInfo) const;
    // 1-based row and column of an instruction (0, 0 for nil).
    void InstructionRowCol(const TSimplifiedCode *code, int &row, int &col) const;

    // --- Compiled code as a stream (diDirova.Image.cpp) ----------------------------------------
    // The image of the current code: written by every compile and load.
    // The image written by the last compile or load (empty when none).
    const QByteArray &CodeStream() const;
    // Compiles this unit first when it is not compiled.
    virtual QByteArray SaveCodeToStream();
    // LoadImage with the form or class of a form or class unit defined again.
    virtual void LoadCodeFromStream(const QByteArray &stream);
    // Replaces the code by an image; a damaged one fails with an internal error ("Unable to
    // read stream (...)") and leaves the unit cleared. Copies of a unit for forms and objects
    // pass false: they supply the form or object themselves.
    void LoadImage(const QByteArray &image, bool defineFormAndClass);
    void SaveCodeToFile(const QString &fileName);
    // The file's bytes through the same checked reader as LoadCodeFromStream.
    void LoadCodeFromFile(const QString &fileName);

    // --- The unit as a library (diUnitLoader.Unit.cpp) ----------------------------------------
    // Takes name as UnitName, compiles when needed and registers the unit in scripter as a
    // library (replacing an earlier registration there); answers the new library.
    TdiDirovaerLibrary *SelfRegisterAsLibrary(TdiCustomScripter *scripter, const QString &name);
    TdiDirovaerLibrary *SelfRegisterAsLibrary(const QString &name) { return SelfRegisterAsLibrary(FScripter, name); }
    // Removes the first registration in scripter (with that library name unless name is empty).
    void SelfUnregisterAsLibrary(TdiCustomScripter *scripter, const QString &name);
    void SelfUnregisterAsLibrary(const QString &name) { SelfUnregisterAsLibrary(FScripter, name); }
    bool IsRegisteredAsLibrary(const TdiCustomScripter *scripter) const { return LibraryOfScripter(scripter); }
    TdiDirovaBasedLibrary *LibraryOfScripter(const TdiCustomScripter *scripter) const;
    // The scripter's LoadLibrary, silent while this unit compiles silently.
    TdiDirovaerLibrary *LoadLibrary(const QString &libraryName, bool isDefault);

    // --- Per-unit objects ----------------------------------------------------------------------
    TdiClass *UsesObject(TObject *object, const QString &name, const QString &className);
    void UnuseObject(const QString &className);
    void AddObject(const QString &name, TObject *object);
    void RemoveObject(const QString &name);
    TdiClass *InternalClass() override;

    // --- Binding (diBinding.cpp) ---------------------------------------------------------------
    // The binding word the compiler recorded for a member call; kept apart from the instruction,
    // whose word binding overwrites with the handler.
    bool BindingWordOf(const TSimplifiedCode *code, std::int64_t &word) const;
    // Loaded-code checks: by stored position, else by name outward from it.
    TdiClass *FindClassOfLoadedCode(int index, const QString &name) override;
    TdiMethod *FindMethodOfLoadedCode(TdiClass *c, int index, const QString &name) override;
    TdiProperty *FindPropertyOfLoadedCode(TdiClass *c, int index, const QString &name) override;
    // Set while the code came from an image: binding then checks every name.
    bool CheckNamesWhenBinding() const { return FCheckNamesWhenBinding; }

    // --- IdiScriptHost: what the machine asks of its unit --------------------------------------
    int InstructionCount() const override { return FCodeLine + 1; }
    // After a compile the instruction records go and the image stands for them (a project keeps
    // hundreds of units of which a start runs a few): they are made again from the image when
    // first asked for, and bound then when binding was asked for meanwhile.
    bool CodeInImage() const override { return FCodeInImage; }
    void MakeCode() override;
    // Units of fewer instructions keep their records after a compile: they hold little and
    // mostly run at once (a script run by itself). Tests set 0.
    static std::atomic<int> &ImageOnlyFrom();
    // A unit that runs as soon as it is compiled (a project's entry unit) keeps its records
    // whatever its size: made again from its image at once, they would be held beside the image
    // above the compile's own peak.
    void SetRunsOnceCompiled(bool runs) { FRunsOnceCompiled = runs; }
    bool IsCompiled() const override { return FCompiled; }
    bool AddressesSolved() const override { return FSolvedAddressing; }
    void SetAddressesSolved(bool solved) override;
    void ExpandDebugInfo() override { ExpandDebugInfo(false); }
    bool DebugInfoExpanded() const override { return FExpandedDebugInfo; }
    void PositionToRowCol(int position, int &row, int &col) const override;
    bool HasRoutine(const QString &label) const override;
    int ParameterCount(const QString &label) const override;
    bool IsVarParameter(const QString &label, int index) const override;
    pSimplifiedCode RoutineEntry(const QString &label) const override;
    int GlobalCount() const override;
    [[noreturn]] void RuntimeError(TdiVirtualMachine &machine, const QString &msg, int row, int col) override;
    void DoBeforeExecute(TdiVirtualMachine &machine, const QString &label) override;
    bool IsAnyScriptRunning() const override;
    void *SwapCurrentScript(void *script) override;
    void *ScriptIdentity() override { return static_cast<TdiDirova *>(this); }
    bool PreventStackInitialization() const override;
    void CheckRunningChanged() override;
    void DoSingleDebugHook() override;
    bool DoDebugHook() override;
    void SetScripterPaused(TdiVirtualMachine &machine, bool paused) override;
    void SetScripterRunning(TdiVirtualMachine &machine, bool running) override;
    void DoBreakpointStop() override;
    void AddRunToLineBreak(int line) override;
    void InProcessExecute(TdiVirtualMachine &machine, const QString &scriptText) override;
    IdiClassResolver *Classes() override;

    // --- TdiScriptInfoHost: what the symbol table asks of its unit -----------------------------
    TdiClasses *ScripterClasses() const override;
    void ReportCompileError(const QString &message) override { CompileError(message, ScanningInputPos()); }
    bool HasMachine() const override { return FVirtualMachine != nullptr; }
    void EnsureGlobalsInitialized() override;
    pSimplifiedCode RunningRoutineEntry() const override;
    int StackBase() const override;
    Variant *StackSlot(int index) override;

    // TdiLoadedCodeResolver
    TdiClasses *ScripterClasses() override { return static_cast<const TdiDirova *>(this)->ScripterClasses(); }

    // True while the unit's current machine runs.
    bool MachineRunning() const;

protected:
    // The compile driver; dialects may extend the steps around it.
    virtual void InternalCompile(bool silent);
    // Reports labels that are still referenced but never defined.
    void ResolveCallLabels();
    // Writes the compiled image into the code stream (diDirova.Image.cpp).
    // Writes the image of the code to FImageBytes.
    virtual void SaveImage();
    void ForgetImage();
    // Called while an image of a class or form unit is loaded with its definitions: define the
    // unit's class or form again from the loaded symbol table. Nothing by default.
    virtual void DefineScriptClass();
    virtual void DefineScriptForm();
    // The dialect's refactor object, made on first use.
    virtual std::unique_ptr<TdiDirovaRefactor> CreateRefactor();
    // Whether the dialect's generators may scan the unit's routines while the parser still
    // checks the rest of the text (TdiSyntaxParser::ScanWhileChecking): nothing the check does
    // (a remark's directive, say) may change what they make. No by default.
    virtual bool ScansWhileChecking() const { return false; }

private:
    void SourceChanged();
    // A row of the text as parsed, as a row of the author's text (the head lines off).
    int AuthorRow(int row) const { return row > FHeadLines ? row - FHeadLines : (row > 0 ? 1 : row); }
    void ClearCode();
    void ClearLabels();
    void ClearStacks();
    void FreeSpareElements();
    TStackElement *PopElement(TStackType stack);
    void RecordBindingWords();
    void SortBindingWords();
    void RequireMachine() const;
    void RecordMember(int kind, int memberIndex, const TdiClass *owner, TSimplifiedCode *code);

    void UnregisterAllLibraries();

    // Answers the symbol table's bytes in stream, which a load writes to the unit's image as
    // they are.
    QByteArrayView ReadImage(const QByteArray &stream, TdiClassRefs &classRefs, bool defineFormAndClass);
    // SaveImage, with the symbol table's bytes given (empty: written from the table).
    void WriteImage(QByteArrayView symbolTable);
    void CheckLoadedScriptInfo() const;
    void AbandonLoad();

    // A compile error met by a scan that ran while the text was checked: reported once the
    // check found no syntax error, as it would have been had the scan begun after the check.
    struct TEarlyCompileError {
        QString message;
        int row = 0;
        int col = 0;
    };
    std::optional<TEarlyCompileError> FEarlyCompileError;
    struct TEarlyCompileErrorRaised {}; // ends the early scan; the parser holds it

    TdiCustomScripter *FScripter;
    TdiDirovas *FCollection;
    std::vector<std::unique_ptr<TdiDirovaBasedLibrary>> FLibraries; // this unit's registrations
    std::unique_ptr<TdiSyntaxParser> FParser;
    std::unique_ptr<TdiVirtualMachines> FVirtualMachines;
    TdiVirtualMachine *FVirtualMachine = nullptr;
    TStackElement *FStackTops[kStackTypeCount] = {};
    TStackElement *FSpareElements = nullptr; // popped elements, pushed again before new ones
    int FCodeLine = -1;
    TdiLabelTable FLabels; // while compiling
    TdiNameTable FNames;   // while compiling
    int FNameCounter = 0;
    TdiRoutineInfo *FCurrentRoutine = nullptr;
    bool FIsDebugScript = false;
    // The lines of the source. Set as one text, they are split by the parser alone and copied
    // here (sharing the strings) only when asked for; the list itself is made then too (a
    // string list is a QObject, and a unit that is only compiled and run needs none).
    mutable std::unique_ptr<TStringList> FSourceCode;
    TStringList &SourceLines() const;
    mutable bool FSourceLinesStale = false;
    TdiCodePool FCodePool;
    // The routines' entry records, kept apart while the code is in its image (the symbol
    // table points at them), with their list positions; in the list again once it is made.
    std::unique_ptr<TSimplifiedCode[]> FEntries;
    std::vector<int> FEntryPositions;
    bool FCodeInImage = false;
    bool FRunsOnceCompiled = false;
    std::size_t FImageCodeAt = 0; // where the records begin in the image
    void KeepCodeInImage();
    TSimplifiedCode *FFirstInstruction = nullptr;
    TSimplifiedCode *FLastInstruction = nullptr;
    std::unique_ptr<TdiDirovaInfo> FScriptInfo;
    bool FCompiled = false;
    bool FSilentCompiled = false;
    bool FSolvedAddressing = false;
    bool FExpandedDebugInfo = false;
    int FHeadLines = 0;
    std::unique_ptr<TdiUsedUnits> FUsedUnits;
    bool FRollingBack = false;
    bool FSilentCompiling = false;
    QString FFileName;
    QString FUnitName;
    std::unique_ptr<TdiObjects> FDefInstances;
    TdiObject *FIntInstance = nullptr;
    std::unique_ptr<TdiInternalObject> FInternalObject;
    // The image as written, and as one array once asked for (then the written bytes go).
    mutable TdiImageBytes FImageBytes;
    mutable QByteArray FCodeStream;
    bool FCompiling = false;
    bool FClearing = false;
    bool FCheckNamesWhenBinding = false;
    // Member calls and their binding words, sorted by instruction address.
    std::vector<std::pair<const TSimplifiedCode *, std::int64_t>> FBindingWords;
    int FNameCounterInit = 0;
    TdiRoutineInfo *FDebugMainRoutine = nullptr;
    std::unique_ptr<TdiDirovaBreaks> FBreaks;
    TdiDirova *FOriginalScript = nullptr;
    std::vector<TdiDirova *> FDerivedScripts;
    std::unique_ptr<TdiDirovaRefactor> FRefactor;
    bool FRefactorMade = false;
    int FRefactoring = 0;
};

// The units of one scripter; owns them.
class TdiDirovas {
public:
    explicit TdiDirovas(TdiCustomScripter *scripter) : m_scripter(scripter) {}
    ~TdiDirovas();

    TdiCustomScripter *Scripter() const { return m_scripter; }
    int Count() const { return int(m_items.size()); }
    TdiDirova *Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    // A new unit of the scripter's script class (a plain TdiDirova when it names none).
    TdiDirova *Add();
    // A new unit of exactly that class (a plain TdiDirova when it is empty).
    TdiDirova *Add(const TdiScriptClass &scriptClass);
    void Delete(int index);
    int IndexOf(const TdiDirova *script) const;
    TdiDirova *FindByUnitName(const QString &unitName) const;

private:
    TdiCustomScripter *m_scripter;
    std::vector<std::unique_ptr<TdiDirova>> m_items;
};

// The class name prefix of a unit's own internal class.
inline constexpr char16_t TATINTERNALOBJECT[] = u"TdiInternalObject";
