#pragma once
// TdiDialectScript: the code generators the three script dialects share.
//
// A dialect is a script unit (TdiDirova) that loads its grammar into the parser and binds
// generators to the grammar's rules. Everything the generators need lives here: the label
// counters, the loop and case state, the by-reference bookkeeping of argument lists and the
// generators themselves, grouped by concern:
//
//   Languages.Base.Declarations.cpp  units, globals, routines, parameters, variables, constants
//   Languages.Base.Expressions.cpp   operators with their precedence, literals, vectors
//   Languages.Base.Statements.cpp    loops, if, case, try, with and the statement words
//   Languages.Base.Elements.cpp      names: variables, routines, members, keywords, calls
//
// A dialect class adds only what makes its language: the grammar, the binding table, the
// reserved words, the string delimiter and comments, the operator tokens and the watch-script
// template. Generators find the rules they inspect by name (Rules()), so a dialect whose
// grammar numbers its rules differently still shares them.

#include "diDirova.h"
#include "System.SysUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum TLoopStatement : std::uint8_t { lsNone, lsFor, lsWhile, lsRepeat };

// One row of a dialect's operator table: the upper-case token that selects the entry (empty:
// no token does) and its precedence level (lower binds tighter).
struct TOperatorSpec {
    const char16_t *Token;
    std::uint8_t Level;
};
// Indexed by instruction code from inOperNE to inOperNot.
constexpr int kOperatorTableSize = inOperNot - inOperNE + 1;
using TOperatorTable = TOperatorSpec[kOperatorTableSize];

// The texts of the keyword constants, by constant code (coTrue .. coNil).
using TKeywordConstants = const char16_t *[kCoreConstCount];

class TdiDialectScript;
using TDialectGenerator = void (TdiDialectScript::*)(TNoTerminalNode *node);

// One binding call of a dialect's constructor: rule index and the two handlers (nullptr: none).
struct TRuleBinding {
    int Rule;
    TDialectGenerator Before;
    TDialectGenerator After;
};

// The rule indexes the shared generators inspect; -1 where the grammar has no such rule.
struct TDialectRules {
    int Main = -1, ConstDecl = -1, VarDecl = -1, VarList = -1, VarType = -1, ArrayDecl = -1, Id = -1;
    int External = -1, Forward = -1, Function = -1, ByRef = -1, ByVal = -1, CallingConvention = -1;
    int Except = -1, ForDowntoControl = -1, Step = -1, CaseTest = -1, CaseBranch = -1;
    int ArgList = -1, Expression = -1;
};

class TdiDialectScript : public TdiDirova {
public:
    explicit TdiDialectScript(TdiDirovas *collection);
    ~TdiDialectScript() override;

    // Resets the label counters and the loop state for a new compile.
    void Clear() override;

    // The source of the script that evaluates a debugger watch expression into a variable.
    QString WatchScriptText(const QString &varName, const QString &expression) const override = 0;

    // The value the label counters restart from: 0 for a unit, 100000 for a watch script, so
    // that the names of the two never meet.
    int CounterInit() const { return FCounterInit; }
    void SetCounterInit(int value) override
    {
        TdiDirova::SetCounterInit(value);
        FCounterInit = value;
    }

    const TDialectRules &Rules() const { return FRules; }

    // The literal decoders, shared with the declaration generators (external library names).
    // The low 32 bits of the digits after the token's first character (a character code).
    static std::int32_t HexToInteger(const QString &token);
    // 0 .. 15 for a hexadecimal digit, 0 for any other character (Basic's "x" of "0x").
    static int HexDigitValue(char16_t c);
    QString DecodeStringLiteral(const QString &token) const;
    // Raises the conversion error of a literal, except in a silent compile.
    void LiteralError(const QString &message) const;

protected:
    // The generators scan each routine as soon as the parser has taken it: they read nothing
    // that the rest of the check sets.
    bool ScansWhileChecking() const override { return true; }

    // Construction steps of a dialect: load the grammar, then bind the generators.
    // The grammar comes as the tables it was compiled into when the program was built.
    void LoadGrammar(const diparser::BuiltGrammar &grammar);
    // The table must outlive the dialect (the dialects' tables are static data).
    void BindGenerators(const TRuleBinding *table, int count);
    void SetOperatorTable(const TOperatorTable *table) { FOperators = table; }
    void SetKeywordConstants(const TKeywordConstants *words) { FKeywordConstants = words; }
    // The words CompileKeyword knows for call statements (EXIT, BREAK, ...); off in Basic.
    void SetStatementWords(bool on) { FStatementWords = on; }
    // The text for reading a property without a getter ("%1" the property's name).
    void SetUnreadablePropertyText(const char *text) { FUnreadablePropertyText = text; }

    // --- Declarations, routines and units (Languages.Base.Declarations.cpp) -------------------
public:
    void IdAfter(TNoTerminalNode *node);
    void GlobalDeclBefore(TNoTerminalNode *node);
    void MainBefore(TNoTerminalNode *node);
    void MainAfter(TNoTerminalNode *node);
    void UsesAfter(TNoTerminalNode *node);
    void ImportsAfter(TNoTerminalNode *node);
    void SubroutineBefore(TNoTerminalNode *node);
    void SubroutineAfter(TNoTerminalNode *node);
    void CheckAgainstPrototype(const TdiRoutineInfo &routine);
    bool RefuseRedeclaration(const TdiRoutineInfo &existing, const QString &name, bool hasBody);
    bool EnterDebugMainRoutine(pSimplifiedCode entry);
    void ExternalAfter(TNoTerminalNode *node);
    void InputArgsAfter(TNoTerminalNode *node);
    void ConstExprAfter(TNoTerminalNode *node);
    void VarListAfter(TNoTerminalNode *node);
    void LabelAfter(TNoTerminalNode *node);

    // --- Expressions and operators (Languages.Base.Expressions.cpp) ---------------------------
    void ExpressionBefore(TNoTerminalNode *node);
    void ExpressionAfter(TNoTerminalNode *node);
    void OperatorAfter(TNoTerminalNode *node);
    void UnaryAfter(TNoTerminalNode *node);
    void RealAfter(TNoTerminalNode *node);
    void HexAfter(TNoTerminalNode *node);
    void StringAfter(TNoTerminalNode *node);
    void VectorAfter(TNoTerminalNode *node);

    // --- Statements and control flow (Languages.Base.Statements.cpp) --------------------------
    void ForBefore(TNoTerminalNode *node);
    void ForControlAfter(TNoTerminalNode *node);
    void StepAfter(TNoTerminalNode *node);
    void ForAfter(TNoTerminalNode *node);
    void WhileBefore(TNoTerminalNode *node);
    void WhileControlBefore(TNoTerminalNode *node);
    void WhileControlAfter(TNoTerminalNode *node);
    void WhileAfter(TNoTerminalNode *node);
    void RepeatBefore(TNoTerminalNode *node);
    void UntilBefore(TNoTerminalNode *node);
    void UntilAfter(TNoTerminalNode *node);
    void IfBefore(TNoTerminalNode *node);
    void ThenBefore(TNoTerminalNode *node);
    void ThenAfter(TNoTerminalNode *node);
    void ElseBefore(TNoTerminalNode *node);
    void IfAfter(TNoTerminalNode *node);
    void CaseBefore(TNoTerminalNode *node);
    void CaseExprAfter(TNoTerminalNode *node);
    void CaseBranchBefore(TNoTerminalNode *node);
    void CaseTestAfter(TNoTerminalNode *node);
    void CaseMatchBefore(TNoTerminalNode *node);
    void CaseMatchAfter(TNoTerminalNode *node);
    void CaseBranchAfter(TNoTerminalNode *node);
    void CaseAfter(TNoTerminalNode *node);
    void TryBefore(TNoTerminalNode *node);
    void TryStatementsAfter(TNoTerminalNode *node);
    void TryUpshotAfter(TNoTerminalNode *node);
    void WithObjAfter(TNoTerminalNode *node);
    void DeclareWithObject(const QString &objectRequired);
    void WithAfter(TNoTerminalNode *node);
    void PushOutputAfter(TNoTerminalNode *node);
    // The statement words of a call statement; true when Name (upper case) was one of them.
    bool CompileKeyword(const QString &name, TDataOperation operation);

    // --- Names and calls (Languages.Base.Elements.cpp) ----------------------------------------
    void ArgListBefore(TNoTerminalNode *node);
    void ArgListAfter(TNoTerminalNode *node);
    void IndexingBefore(TNoTerminalNode *node);
    void IndexingAfter(TNoTerminalNode *node);
    void CallCodeBefore(TNoTerminalNode *node);
    void CallPtrCodeBefore(TNoTerminalNode *node);
    void DataValCodeBefore(TNoTerminalNode *node);
    void DataRefCodeBefore(TNoTerminalNode *node);
    void AsClassAfter(TNoTerminalNode *node);

protected:
    // What one element of a name chain resolved to, and the facts about it that decide which
    // lookups apply and what is emitted.
    enum class TElementKind : std::uint8_t { None, Variable, Property, Method, Routine, ClassReference, Keyword, Cast };
    struct TElement {
        TNoTerminalNode *Node = nullptr; // the element's code node
        QString Name;
        TDataOperation Operation = doRead;
        int ArgCount = 0;
        int IdxCount = 0;
        bool HasArgList = false;
        bool HasUpnode = false;
        bool HasSubNode = false;
        bool IsNewClause = false;
        TElementKind Kind = TElementKind::None;
        TdiVariableInfo *Variable = nullptr;
        TdiProperty *Property = nullptr;
        TdiMethod *Method = nullptr;
        TdiRoutineInfo *Routine = nullptr;
        int InstanceIndex = -1;
        TdiProperty *DefaultProperty = nullptr; // set when the indexes belong to it
    };
    using TElementLookup = bool (TdiDialectScript::*)(TElement &e);

    // Resolves and emits one element of a name chain.
    void CompileElement(TNoTerminalNode *codeNode, TDataOperation operation);
    bool RunLookups(TElement &e);
    bool LookupVariable(TElement &e);
    bool LookupRoutine(TElement &e);
    bool LookupWithProperty(TElement &e);
    bool LookupWithMethod(TElement &e);
    bool LookupProperty(TElement &e);
    bool LookupMethod(TElement &e);
    bool LookupClassReference(TElement &e);
    bool LookupClassCast(TElement &e);
    bool LookupKeyword(TElement &e);
    bool AskUnknownElement(TElement &e);
    void ReportUnknownElement(const TElement &e);
    void ApplyDefaultProperty(TElement &e);
    void EmitVariableAccess(TElement &e);
    // name: the element's name, or the default property's.
    void EmitPropertyAccess(TElement &e, const QString &name, TdiProperty *property, int idxCount, bool push);
    void EmitMethodCall(TElement &e);
    void EmitRoutineCall(TElement &e);
    void EmitClassReference(TElement &e);
    void EmitCast(TElement &e);
    bool CheckByRefArgs(const TElement &e, const TdiArgMask &wanted, const QString &message);
    void FixByRefPushes(const TElement &e);
    bool IsPushed(const TElement &e) const { return e.HasSubNode || e.DefaultProperty; }

    // --- Helpers shared by the generators -----------------------------------------------------
    // Appends an instruction stamped with the parser's scanning position.
    TSimplifiedCode *Emit(TInstruction opCode);
    // Appends a jump (or any instruction taking a label) to the label.
    TSimplifiedCode *EmitTo(TInstruction opCode, const QString &label);
    // Appends a push or store of a variable (vInteger its index, vString its name).
    TSimplifiedCode *EmitVar(TInstruction opCode, const TdiVariableInfo *variable);
    // A hidden local of the current routine ("#ForStop1", "#Case2", ...).
    TdiVariableInfo *DeclareHidden(const QString &name);
    // The label that ends routine r: "@EndSub" + r.
    QString EndSubLabel(const TdiRoutineInfo *routine) const;
    int RoutineIndex(const TdiRoutineInfo *routine) const;
    // The text of an identifier node, shared with its other occurrences in this compile.
    QString NameOf(const TNoTerminalNode *node) { return InternName(node->InputTokenView()); }
    static QString Numbered(QStringView prefix, int n) { return IntToStr(prefix, n); }

    // Compile-time stack values that are pointers.
    void PushPointer(TStackType stack, const void *p);
    template <typename T>
    T *PopPointer(TStackType stack)
    {
        return reinterpret_cast<T *>(static_cast<std::intptr_t>(PopStackValue(stack).RawInt64()));
    }

    static bool IsChildOfRule(const TNoTerminalNode *node, int rule);
    static TNoTerminalNode *LastChild(const TNoTerminalNode *node);

    // --- State of one compile -----------------------------------------------------------------
    int FForCount = 0, FCurrentFor = 0;
    int FWhileCount = 0, FCurrentWhile = 0;
    int FRepeatCount = 0, FCurrentRepeat = 0;
    int FIfCount = 0, FCurrentIf = 0;
    int FCaseCount = 0, FCurrentCase = 0;
    int FWithCount = 0, FCurrentWith = 0;
    int FOperatorCount = 0, FCurrentOperator = 0;
    int FCaseVarIndex = 0;
    int FCaseBranchLevel = 0;
    TLoopStatement FCurrentLoop = lsNone;
    TdiClass *FCurrentClass = nullptr;
    bool FIsClassReference = false;
    TdiArgMask FLastByRefArgMask;
    TdiArgMask FByRefArgMask;
    std::vector<TdiArgMask> FMaskStack; // saved masks of the enclosing argument lists
    bool FThereIsAnySubrot = false;
    // Every list of by-reference pushes made while compiling; an element frees its own.
    std::vector<std::unique_ptr<std::vector<TSimplifiedCode *>>> FPushVarListObjects;
    std::vector<std::unique_ptr<std::vector<TSimplifiedCode *>>> FSparePushVarLists; // released, empty
    std::vector<TSimplifiedCode *> *FPushVarList = nullptr;
    std::vector<TSimplifiedCode *> *FLastPushVarList = nullptr;
    int FCounterInit = 0;

    // Loads a unit named in a uses (default) or imports clause; true when it is a script unit.
    virtual bool LoadUsedUnit(const QString &name, bool isDefault);

    // Frees the by-reference list of an element once it is compiled.
    void ReleasePushVarList(std::vector<TSimplifiedCode *> *list);

private:
    void LoadUnits(TNoTerminalNode *node, bool isDefault);
    void ResetCounters();
    TInstruction OperatorCode(QStringView token) const;
    std::uint8_t OperatorLevel(int code) const;
    void EmitPendingOperator();

    TDialectRules FRules;
    const TOperatorTable *FOperators = nullptr;
    const TKeywordConstants *FKeywordConstants = nullptr;
    bool FStatementWords = true;
    const char *FUnreadablePropertyText = "Property '%1' cannot be read";
};
