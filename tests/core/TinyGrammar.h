#pragma once
// A tiny test-only language that drives the compiler interface the way a dialect does:
//
//     var s; s := 0; i := 1;
//     while i <= 10 do begin s := s + i; i := i + 1 end;
//     Print(s); Counter.Caption := 'x'; c := Counter; c.Add(1, 2); Inc(@i)
//
// Statements: var declarations, assignments, while loops, begin..end blocks, property writes
// (obj.Prop := expr) and calls. Expressions: integers, strings, + and -, comparisons, reads of
// variables, global properties and members (obj.Member), calls of global routines and members.
// "@x" passes x by reference. A call of a name that is neither a registered routine nor
// anything else becomes a script call to a label of that name.

#include "diDirova.h"

class TTinyScript : public TdiDirova {
public:
    explicit TTinyScript(TdiDirovas *collection);

    static TdiScriptClass ScriptClass();

private:
    TSimplifiedCode *Emit(TInstruction op, int pos = -1);
    QString Token(TNoTerminalNode *node, int child) const;
    int IndexOfRule(const char *name) const;
    void Bind(const char *rule, TNodeScanProc before, TNodeScanProc after);

    void ProgramBefore(TNoTerminalNode *node);
    void ProgramAfter(TNoTerminalNode *node);
    void VarDecl(TNoTerminalNode *node);
    void WhileBefore(TNoTerminalNode *node);
    void ConditionAfter(TNoTerminalNode *node);
    void WhileAfter(TNoTerminalNode *node);
    void SetPropAfter(TNoTerminalNode *node);
    void TargetBefore(TNoTerminalNode *node);
    void CallBefore(TNoTerminalNode *node);
    void CallAfter(TNoTerminalNode *node);
    void ArgBefore(TNoTerminalNode *node);
    void CompareAfter(TNoTerminalNode *node);
    void AddOpAfter(TNoTerminalNode *node);
    void PushObject(const QString &name, int pos, TdiClass *&knownClass);
    void PushVariable(TdiVariableInfo *v, int pos, bool byRef);

    TSimplifiedCode *m_prepare = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A host for tests: a scripter of tiny units with a registered class and routines.

#include "diScripter.h"

#include <QObject>
#include <QStringList>

// A registered host class: property Caption, method Add(a, b[, c]) and property Probe whose
// setter records what it was called with.
class TTestWidget : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TTestWidget"); }
    QString Caption;
    int ProbeCount = -1;
    Variant ProbeArg0;
    Variant ProbeArg1;
};

class TTinyHost {
public:
    // Registers Print(x), Inc(var x), Fail(), the class TTestWidget and the global object Counter.
    TTinyHost();
    ~TTinyHost();

    // Sets the current unit's source (unit name Main) and runs its main block.
    Variant Run(const QString &source);
    TdiDirova &Unit() { return *Scripter->CurrentScript(); }

    TTestWidget Counter;
    QStringList Printed;
    TdiClass *WidgetClass = nullptr;
    std::unique_ptr<TdiCustomScripter> Scripter;
};
