#pragma once
// TdiBasicScript: the script unit of the Basic dialect. It shares most generators with the
// other dialects and adds its own where Basic differs:
//
//   Languages.Basic.cpp               grammar, bindings, reserved words, comments, directives
//   Languages.Basic.Declarations.cpp  global section, routines with visibility, dim and const
//   Languages.Basic.Statements.cpp    do loops, while ... end while, elseif, exit, return, with
//   Languages.Basic.Expressions.cpp   integer literals up to unsigned 64 bits, New
//
// A function's result variable bears the function's name ("Main" for the main block); exit
// and return are statements of their own, so the statement words of the other dialects are
// off.

#include "Languages.Directives.h"

class TdiBasicScript : public TdiDirectiveScript {
public:
    explicit TdiBasicScript(TdiDirovas *collection);

    QString ClassName() const override { return QStringLiteral("TdiBasicScript"); }

    // The unit class for a scripter (TdiCustomScripter's script class).
    static TdiScriptClass ScriptClass();

    QString WatchScriptText(const QString &varName, const QString &expression) const override;

    // The rule <id> refuses a reserved word, except as a member name after a dot.
    bool IdAccept(TNoTerminalNode *node) const;

    // The parser's remark handler: a "#" comment beginning with "#FORM" or "#CLASS".
    void ApplyRemarkDirectives(TdiSyntaxParser *parser, int startPos, int finalPos);
    // What follows the first blank of the comment, without its closing line feed, trimmed.
    static QString ExtractDirectiveArgs(const QString &text);

    // --- Declarations (Languages.Basic.Declarations.cpp) --------------------------------------
    void ProgramBefore(TNoTerminalNode *node);
    void ProgramAfter(TNoTerminalNode *node);
    void MainBefore(TNoTerminalNode *node);
    void LabelAfter(TNoTerminalNode *node);
    void InputArgsAfter(TNoTerminalNode *node);
    void SubroutineAfter(TNoTerminalNode *node);
    void MainAfter(TNoTerminalNode *node);
    void VarDeclAfter(TNoTerminalNode *node);
    void ConstDeclAfter(TNoTerminalNode *node);
    void ExternalAfter(TNoTerminalNode *node);

    // --- Statements (Languages.Basic.Statements.cpp) ------------------------------------------
    void TestLoopExprAfter(TNoTerminalNode *node);
    void LoopTestExprAfter(TNoTerminalNode *node);
    void ElseIfBefore(TNoTerminalNode *node);
    void ElseIfAfter(TNoTerminalNode *node);
    void ExitRoutineAfter(TNoTerminalNode *node);
    void ExitLoopAfter(TNoTerminalNode *node);
    void ReturnAfter(TNoTerminalNode *node);
    void WithObjAfter(TNoTerminalNode *node);
    void WithAfter(TNoTerminalNode *node);

    // --- Expressions and New (Languages.Basic.Expressions.cpp) --------------------------------
    void RealAfter(TNoTerminalNode *node);
    void NewCallCodeBefore(TNoTerminalNode *node);

    // The rule numbers of the Basic grammar that its own generators inspect.
    enum TBasicRule : int {
        brMain = 1,
        brSubroutine = 4,
        brFunction = 5,
        brSubVisibility = 6,
        brExternal = 7,
        brExternalName = 9,
        brCallingConvention = 10,
        brForward = 12,
        brByRef = 13,
        brArgType = 15,
        brVarList = 18,
        brGlobalVisibility = 20,
        brWhile = 42,
        brExpression = 52,
        brId = 56,
        brExitSub = 74,
        brExitFunction = 75,
        brExitDo = 76,
        brExitFor = 77,
    };

protected:
    // The dialect's refactor object (Languages.Refactor.cpp).
    std::unique_ptr<TdiDirovaRefactor> CreateRefactor() override;

private:
    // The result variable of a routine: its own name ("Main" for the main routine).
    QString ResultName(const TdiRoutineInfo *routine) const;
    void DeclareResult(TdiRoutineInfo *routine);
    void JumpToEndSub();
};
