#pragma once
// What the virtual machine needs from the world around it, as two small interfaces.
//
// IdiScriptHost is the machine's view of its script unit and scripter: the instruction list,
// the symbol-table questions a run asks, how runtime errors are raised and the scripter's
// notifications. IdiClassResolver is its view of the class registry: class lookups, the class
// test of "is" and casts, default properties, and the binding of member calls. Both answer
// with plain values so that the hot loop never depends on who implements them.

#include "diCode.h"

#include <QString>
#include <cstdint>
#include <memory>

class TObject;
class TdiVirtualMachine;

class IdiClassResolver {
public:
    virtual ~IdiClassResolver() = default;

    // A registry class travels as a 64-bit integer; 0 means none.
    virtual std::int64_t FindClass(const QString &name) = 0;
    virtual std::int64_t ClassByIndex(int index) = 0;
    // True when object's class is the registry class's host class or inherits from it.
    virtual bool ObjectIsA(TObject *object, std::int64_t registryClass) = 0;

    // The setter (getter) of the default property of object's class, when it has one with a
    // setter (getter).
    struct DefaultProperty {
        TGenericProc Setter;
        int IndexCount = 0;
        QString Name;
        TGenericProc Getter;
    };
    virtual bool FindDefaultPropertySetter(TObject *object, DefaultProperty &property) = 0;
    virtual bool FindDefaultPropertyGetter(TObject *object, DefaultProperty &property)
    {
        (void)object, (void)property;
        return false;
    }

    // Binds an inCallProc or inCallClassProc: its vPointer (default instance or class) and vProc
    // (the member's handler, or one of the machine's late-bound handlers), from vInteger, vSave2,
    // vString and vString2. The machine clears the handler's code half first: a member left
    // unbound stays "no handler" and fails with "Method '...' was not defined" when called.
    // Also binds the class of an inPushClass or inCastClass (vInteger, vString) into vPointer.
    virtual void BindMember(TdiVirtualMachine &machine, TSimplifiedCode &code) = 0;
};

class IdiScriptHost {
public:
    virtual ~IdiScriptHost() = default;

    // The compiled code: a list in emission order.
    virtual pSimplifiedCode FirstInstruction() const = 0;
    virtual int InstructionCount() const = 0;
    virtual bool IsCompiled() const { return true; }
    virtual void Compile() {}
    virtual bool AddressesSolved() const = 0;
    virtual void SetAddressesSolved(bool solved) = 0;
    // Code kept in a compact form until it is needed: binding then only notes that it was
    // asked for (SetAddressesSolved(true)), and MakeCode makes the instructions, bound when
    // binding was asked for. FirstInstruction makes them too.
    virtual bool CodeInImage() const { return false; }
    virtual void MakeCode() {}
    // Turns character positions into packed line/column positions, once per compilation.
    virtual void ExpandDebugInfo() {}
    virtual bool DebugInfoExpanded() const { return true; }
    // 1-based line and column of a character position (for code whose positions are not packed).
    virtual void PositionToRowCol(int position, int &row, int &col) const { row = position; col = 0; }

    // Symbol-table questions of a run. ParameterCount answers -1 when unknown.
    virtual bool HasRoutine(const QString &label) const { (void)label; return true; }
    virtual int ParameterCount(const QString &label) const { (void)label; return -1; }
    virtual bool IsVarParameter(const QString &label, int index) const { (void)label; (void)index; return false; }
    // The inPrepare of the routine of that name as the symbol table keeps it, so that a call by
    // name costs the same whatever the routine's place; nullptr when the table cannot tell (the
    // machine then looks through the code).
    virtual pSimplifiedCode RoutineEntry(const QString &label) const { (void)label; return nullptr; }
    virtual int GlobalCount() const { return 0; }

    // Raises the runtime error for msg at (row, col), 1-based; the scripter may change the text
    // or turn it into a silent abort. Must not return.
    [[noreturn]] virtual void RuntimeError(TdiVirtualMachine &machine, const QString &msg, int row, int col);

    // Scripter notifications and settings.
    virtual void DoBeforeExecute(TdiVirtualMachine &machine, const QString &label) { (void)machine; (void)label; }
    virtual bool IsAnyScriptRunning() const { return false; }
    virtual void *SwapCurrentScript(void *script) { return script; } // returns the previous one
    virtual void *ScriptIdentity() { return this; }
    virtual bool PreventStackInitialization() const { return false; }
    virtual bool IsDebugScript() const { return false; }
    virtual void CheckRunningChanged() {}
    virtual void DoSingleDebugHook() {}
    // Answers false when no debug hook is assigned, so that a pause cannot wait forever.
    virtual bool DoDebugHook() { return false; }

    // The debugger's side of the scripter. A machine's pause is the scripter's: every machine of
    // the scripter follows it. Running true runs the main block unless something runs.
    virtual void SetScripterPaused(TdiVirtualMachine &machine, bool paused) { (void)machine; (void)paused; }
    virtual void SetScripterRunning(TdiVirtualMachine &machine, bool running);
    virtual void DoBreakpointStop() {}
    // Adds a source-line break that removes itself at its first hit (run to line).
    virtual void AddRunToLineBreak(int line) { (void)line; }
    // Compiles the text against the machine's running routine and runs it there.
    virtual void InProcessExecute(TdiVirtualMachine &machine, const QString &scriptText);

    virtual IdiClassResolver *Classes() { return nullptr; }

    // What binding makes beside the code for every machine that runs it (the code of its integer
    // routines): it lives as long as this host, or until the code is bound again.
    std::shared_ptr<void> &BoundCode() { return FBoundCode; }

private:
    std::shared_ptr<void> FBoundCode;
};
