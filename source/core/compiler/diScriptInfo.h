#pragma once
// The symbol table of a compiled script unit: its routines with their arguments and locals, its
// globals, its main routine and what kind of unit it is.
//
// The code generators fill it while compiling; the machine, the scripter, the debugger, code
// insight and refactoring read it; the compiled image carries its published properties
// (SaveToBytes / LoadFromBytes, diScriptInfo.Stream.cpp).

#include "diArgMask.h"
#include "diClasses.h"
#include "diCode.h"
#include "diOwnedList.h"
#include "diVariant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TdiDirovaInfo;
class TdiImageBytes;
class TdiRoutineInfo;
class TdiRoutinesInfo;
class TdiVariablesInfo;

enum TdiDirovaBehavior : std::uint8_t { sbNormal, sbClass, sbForm };
enum TdiCallingConvention : std::uint8_t { ccStdCall, ccRegister, ccPascal, ccCDecl, ccSafeCall };
enum TdiRoutineVisibility : std::uint8_t { rvPublic, rvPrivate };
enum TdiVariableVisibility : std::uint8_t { vvPublic, vvPrivate };

// What a symbol table needs of the script unit that owns it. The script unit implements it by
// forwarding to its scripter and its current virtual machine.
class TdiScriptInfoHost {
public:
    virtual ~TdiScriptInfoHost() = default;

    // The scripter's class registry; nullptr outside a scripter.
    virtual TdiClasses *ScripterClasses() const = 0;
    // Reports a compile error at the parser's scanning position (raises).
    virtual void ReportCompileError(const QString &message) = 0;

    // The running machine, as far as variable values need it.
    virtual bool HasMachine() const = 0;
    // Runs the global initialisation once (with the before-execute notification) when it has
    // not run yet.
    virtual void EnsureGlobalsInitialized() = 0;
    // The inPrepare of the routine the machine runs; nullptr when no routine runs.
    virtual pSimplifiedCode RunningRoutineEntry() const = 0;
    virtual int StackBase() const = 0;
    // The stack slot at an absolute index; nullptr outside the stack.
    virtual Variant *StackSlot(int index) = 0;
};

// ---------------------------------------------------------------------------------------------

class TdiVariableInfo {
public:
    explicit TdiVariableInfo(TdiVariablesInfo *owner) : m_owner(owner) {}
    // A large unit declares thousands: they come from bulk blocks (diRecordBlocks.h).
    static void *operator new(std::size_t size);
    static void operator delete(void *block);

    const QString &VarName() const { return m_varName; }
    void SetVarName(const QString &name);
    const QString &Name() const { return m_varName; }

    int DeclarationSourcePos = 0;
    int ArgIndex = -1; // 0-based argument position; -1 for a local or global variable
    TdiArgumentModifier Modifier = moNone;
    TdiClass *DeclaredClass = nullptr; // not owned
    bool Global = false;
    QString TypeDecl;
    int SystemType = -1;
    TdiVariableVisibility Visibility = vvPublic;

    QString DeclaredClassName() const { return DeclaredClass ? DeclaredClass->Name() : QString(); }
    void SetDeclaredClassName(const QString &name) { SetTypeFromString(name); }

    // DeclaredClass := the scripter's class of that name; SystemType from TypeDecl.
    void SetTypeFromString(const QString &typeName);
    void UpdateSystemType();

    TdiVariablesInfo *Collection() const { return m_owner; }
    TdiDirovaInfo *ScriptInfo() const;
    // The routine that holds the variable; the main routine for a variable of the globals.
    TdiRoutineInfo *Routine() const;
    bool IsGlobalSlot() const; // a global of the globals table: absolute stack slot
    int VarIndex() const;
    bool SameDeclaration(const TdiVariableInfo &other) const;
    bool Internal() const { return m_varName.startsWith(u'#'); }

    // The variable's value in the script's running machine.
    Variant Value() const;
    void SetValue(const Variant &value);

    // Copies name, position, argument index, modifier, declared class and the global flag.
    void Assign(const TdiVariableInfo &source);

private:
    friend class TdiVariablesInfo;
    TdiVariablesInfo *m_owner;
    QString m_varName;
    int m_position = -1; // in the owner's list; variables are only appended or cleared together
};

// Arguments first (in argument order), then locals; or the globals of a unit.
class TdiVariablesInfo {
public:
    TdiVariablesInfo(TdiRoutineInfo *routine, TdiDirovaInfo *table) : m_routine(routine), m_table(table) {}

    TdiRoutineInfo *OwnerRoutine() const { return m_routine; }
    TdiDirovaInfo *OwnerTable() const { return m_table; }

    int Count() const { return int(m_items.size()); }
    TdiVariableInfo *GetItem(int index) const;
    TdiVariableInfo *At(int index) const { return m_items[std::size_t(index)].get(); }
    TdiVariableInfo *Add();
    void Clear();
    int PositionOf(const TdiVariableInfo *v) const;

    // The LAST variable of that name (ignoring ASCII case); -1 when none.
    int IndexOf(QStringView name) const;
    TdiVariableInfo *FindByName(QStringView name) const;

    // Replaces the items with copies of source's.
    void Assign(const TdiVariablesInfo &source);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class TdiVariableInfo;
    void Renamed(const TdiVariableInfo *v, const QString &oldName);

    // Routines hold a handful of variables and are scanned; a long list (the globals of a large
    // unit) gets a name index, built on the first lookup and kept up to date afterwards.
    static constexpr int kScanLimit = 16;
    TdiRoutineInfo *m_routine;
    TdiDirovaInfo *m_table;
    std::vector<std::unique_ptr<TdiVariableInfo>> m_items;
    mutable TdiNameIndex m_index;
    mutable bool m_indexed = false;
};

// ---------------------------------------------------------------------------------------------

class TdiRoutineInfo : public TdiListItem {
public:
    explicit TdiRoutineInfo(TdiRoutinesInfo *owner);
    static void *operator new(std::size_t size);
    static void operator delete(void *block);

    TdiVariablesInfo &Variables() { return m_variables; }
    const TdiVariablesInfo &Variables() const { return m_variables; }
    void SetVariables(const TdiVariablesInfo &source) { m_variables.Assign(source); }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name);

    pSimplifiedCode DeclarationInstruction = nullptr; // not owned
    bool IsFunction = false;
    int ArgCount = 0;
    TdiArgMask ByRefArgMask;
    int ResultIndex = 0;
    TdiRoutineInfo *Prototype = nullptr; // not owned
    TdiCallingConvention CallingConvention = ccRegister;
    QString ExternalDll;
    QString ExternalName;
    TdiRoutineVisibility Visibility = rvPublic;

    const QString &ResultTypeDecl() const { return m_resultTypeDecl; }
    void SetResultTypeDecl(const QString &typeDecl); // also resolves the result class
    TdiClass *ResultClass() const { return m_resultClass; }
    QString ResultClassName() const { return m_resultClass ? m_resultClass->Name() : QString(); }
    void SetResultClassName(const QString &name); // looks the class up; TypeDecl stays

    TdiRoutinesInfo *Collection() const { return m_owner; }
    TdiDirovaInfo *ScriptInfo() const;
    TdiVariableInfo *VariableByName(QStringView name) const { return m_variables.FindByName(name); }
    bool IsByRefArg(int n) const { return ByRefArgMask.Test(n); }
    int LocalVarCount() const { return m_variables.Count() - ArgCount; }
    bool Internal() const { return m_name.startsWith(u'#'); }

    // Appends a variable. An argument index of 0 or more counts an argument; moVar marks it as
    // by reference (raises a ScriptInfo error for a position beyond the by-reference mask).
    TdiVariableInfo *DeclareVariable(const QString &name, int sourcePos, int argIndex, TdiArgumentModifier modifier);

    // External routines are never callable here: reports "Dll calls not allowed in this platform.".
    void PrepareExternalClass();

    // Copies everything but Prototype and Visibility.
    void Assign(const TdiRoutineInfo &source);

private:
    TdiClasses *Classes() const;

    TdiRoutinesInfo *m_owner;
    TdiVariablesInfo m_variables;
    QString m_name;
    QString m_resultTypeDecl;
    TdiClass *m_resultClass = nullptr;
};

class TdiRoutinesInfo {
public:
    explicit TdiRoutinesInfo(TdiDirovaInfo *table) : m_table(table) {}

    TdiDirovaInfo *ScriptInfo() const { return m_table; }
    int Count() const { return m_list.Count(); }
    TdiRoutineInfo *GetItem(int index) const { return m_list.Items(index); }
    TdiRoutineInfo *At(int index) const { return m_list.At(index); }
    TdiRoutineInfo *Add();
    void Clear() { m_list.Clear(); }

    // The FIRST routine of that name (ignoring ASCII case); -1 when none.
    int IndexOf(QStringView name) const { return m_list.FirstIndexOf(name); }
    // The routine's position in the list; -1 when it is none of these.
    int PositionOf(const TdiRoutineInfo *routine) const { return m_list.PositionOf(routine); }
    void GetNames(QStringList &names) const;

    void Assign(const TdiRoutinesInfo &source);
    void Renamed(const TdiRoutineInfo *r, const QString &oldName) { m_list.Renamed(r, oldName); }

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    TdiDirovaInfo *m_table;
    TdiOwnedList<TdiRoutineInfo> m_list;
};

// ---------------------------------------------------------------------------------------------

class TdiDirovaInfo {
public:
    explicit TdiDirovaInfo(TdiScriptInfoHost *script = nullptr);
    ~TdiDirovaInfo();
    TdiDirovaInfo(const TdiDirovaInfo &) = delete;
    TdiDirovaInfo &operator=(const TdiDirovaInfo &) = delete;

    TdiRoutinesInfo &Routines() { return m_routines; }
    const TdiRoutinesInfo &Routines() const { return m_routines; }
    void SetRoutines(const TdiRoutinesInfo &source) { m_routines.Assign(source); }
    TdiVariablesInfo &Globals() { return m_globals; }
    const TdiVariablesInfo &Globals() const { return m_globals; }
    void SetGlobals(const TdiVariablesInfo &source) { m_globals.Assign(source); }

    int CodeSize() const { return m_codeSize; }
    void SetCodeSize(int size) { m_codeSize = size; }
    TdiScriptInfoHost *Script() const { return m_script; }

    TdiRoutineInfo *MainRoutine = nullptr; // not owned
    QString MainRoutineName() const { return MainRoutine ? MainRoutine->Name() : QString(); }
    void SetMainRoutineName(const QString &name) { MainRoutine = RoutineByName(name); }

    QString ScriptClassName;
    QString FormResource;
    TdiDirovaBehavior Behavior = sbNormal;
    QString UnitName;

    bool IsForm() const { return Behavior == sbForm; }
    bool IsClass() const { return Behavior == sbClass; }

    void Clear();
    TdiRoutineInfo *RoutineByName(QStringView name) const;
    // Appends a routine (no check for an existing name).
    TdiRoutineInfo *DeclareRoutine(const QString &name, pSimplifiedCode entry, bool isFunction);
    // While an image is loaded: the inPrepare entry is its routine's entry (the routine is
    // appended when missing). Answers the routine.
    TdiRoutineInfo *RebuildRoutineEntry(pSimplifiedCode entry);

    // The published properties, in order, in a self-describing binary form: Routines, Globals,
    // MainRoutineName, ScriptClassName, FormResource, Behavior, UnitName. Empty strings are not
    // written. Loading raises EReadError for malformed input and keeps the values of the
    // properties that are absent.
    QByteArray SaveToBytes() const;
    // The same bytes appended to an image being written.
    void SaveTo(TdiImageBytes &out) const;
    void LoadFromBytes(const QByteArray &bytes);

private:
    TdiScriptInfoHost *m_script;
    TdiRoutinesInfo m_routines;
    TdiVariablesInfo m_globals;
    int m_codeSize = 0;
};

// SystemType of a declared type name (ASCII case ignored); -2 when the name is not built in.
int BuiltInSystemType(QStringView typeName);
