// The tiny test language: its grammar and its code generators.

#include "TinyGrammar.h"

#include "diScripter.h"

#include "System.SysUtils.h"

namespace {

// One rule a line; rule 0 is the start rule. "<" inside quotes is a literal.
const char *const kGrammar[] = {
    "<program>: <statements> ",
    "<statements>:<statement>[( ; <statement>)]",
    "<statement>:{<vardecl>|<while>|<block>|<setprop>|<assign>|<callstmt>}",
    "<vardecl>:var~ <id>",
    "<while>:while~ <condition> do~ <statement>",
    "<condition>:<expr>",
    "<block>:begin~ <statements> end",
    "<setprop>:<id>.<id> := <expr>",
    "<assign>R:<target> := <expr>",
    "<target>:<id>",
    "<callstmt>:<call>",
    "<call>:{<id>.<id>|<id>}[ \"(\" [<args>] \")\"]",
    "<args>:<arg>[( , <arg>)]",
    "<arg>:{\"@\"<id>|<expr>}",
    "<expr>:<sum>[ <compare>]",
    "<compare>:<relop> <sum>",
    "<relop>:{\"<=\"|\">=\"|\"<>\"|\"<\"|\">\"|\"=\"}",
    "<sum>:<term>[( <addop>)]",
    "<addop>:{+|-} <term>",
    "<term>:{<number>|<string>|<call>|\"(\" <expr> \")\"}",
    "<number>:#[(#)]",
    "<string>:$",
    "<id>:{@|_}[({@|#|_})]",
};

// Words that the "id" rule refuses, whatever their case. Without this list a word such as "end"
// could be read as a variable or a call where the rules for targets and calls expect a name.
const char *const kKeywords[] = {"var", "while", "do", "begin", "end"};

// Pairs an operator's text with its instruction. Each alternative of the "relop" rule needs an
// entry, because CompareAfter emits nothing for a text it does not find and both operands would
// stay on the stack.
struct RelOp {
    const char *text;
    TInstruction op;
};
const RelOp kRelOps[] = {{"<=", inOperLE}, {">=", inOperGE}, {"<>", inOperNE},
                         {"<", inOperLess}, {">", inOperGreater}, {"=", inOperEqual}};

} // namespace

// Returns a factory instead of a unit, so that the scripter it is handed to can create the unit
// inside its own collection.
TdiScriptClass TTinyScript::ScriptClass()
{
    return [](TdiDirovas *collection) { return std::make_unique<TTinyScript>(collection); };
}

// The grammar has to be set before anything is bound, because the rules are then looked up by name
// among the parser's nonterminals. Code comes out in scanning order: a "before" handler emits
// ahead of a node's children, an "after" handler behind them.
TTinyScript::TTinyScript(TdiDirovas *collection) : TdiDirova(collection)
{
    TStringList grammar;
    for (const char *line : kGrammar)
        grammar.Add(QString::fromLatin1(line));
    Parser().SetGrammar(grammar);
    Parser().Comments.Clear();

    using namespace std::placeholders;
    // Serves both kinds of handler in spite of its name. The bound functions hold a plain this
    // pointer.
    auto before = [this](void (TTinyScript::*m)(TNoTerminalNode *)) { return TNodeScanProc(std::bind(m, this, _1)); };
    Bind("program", before(&TTinyScript::ProgramBefore), before(&TTinyScript::ProgramAfter));
    Bind("vardecl", nullptr, before(&TTinyScript::VarDecl));
    Bind("while", before(&TTinyScript::WhileBefore), before(&TTinyScript::WhileAfter));
    Bind("condition", nullptr, before(&TTinyScript::ConditionAfter));
    Bind("setprop", nullptr, before(&TTinyScript::SetPropAfter));
    Bind("target", before(&TTinyScript::TargetBefore), nullptr);
    Bind("call", before(&TTinyScript::CallBefore), before(&TTinyScript::CallAfter));
    Bind("arg", before(&TTinyScript::ArgBefore), nullptr);
    Bind("compare", nullptr, before(&TTinyScript::CompareAfter));
    Bind("addop", nullptr, before(&TTinyScript::AddOpAfter));
    // The operator waits on its own stack until the right-hand sum has been generated. In a < (b =
    // c) the inner "=" is pushed above "<" and popped first, so nested comparisons do not mix.
    Bind("relop", nullptr, [this](TNoTerminalNode *node) { PushStackValue(stPendingOperators, node->InputToken()); });
    // The rule takes digits without a sign, and there is no unary minus in "term": minus five is
    // written 0 - 5.
    Bind("number", nullptr, [this](TNoTerminalNode *node) {
        Emit(inPushInteger, node->InputInitialPos)->valueInt64 = node->InputToken().toLongLong();
    });
    // Drops the enclosing quotes, then halves the doubled ones: the seven characters 'it''s'
    // become it's.
    Bind("string", nullptr, [this](TNoTerminalNode *node) {
        const QString token = node->InputToken();
        Emit(inPushString, node->InputInitialPos)->vString = token.mid(1, token.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    });
    // Returning false makes the parser refuse the node as an identifier. The whole token is
    // compared, so "END" is refused while "ending" is accepted.
    Parser().NoTerminals().GetItem(IndexOfRule("id"))->OnAcceptNode = [](TNoTerminalNode *node) {
        for (const char *keyword : kKeywords) {
            if (SameText(node->InputToken(), QLatin1String(keyword)))
                return false;
        }
        return true;
    };
}

// The name is written without angle brackets. The result goes straight to GetItem, so a rule
// renamed in kGrammar must be renamed in the constructor too.
int TTinyScript::IndexOfRule(const char *name) const
{
    return Parser().NoTerminals().IndexOf(QLatin1String(name));
}

void TTinyScript::Bind(const char *rule, TNodeScanProc before, TNodeScanProc after)
{
    Parser().NoTerminals().GetItem(IndexOfRule(rule))->AssignNodeScanningEvents(std::move(before), std::move(after));
}

// Appends an instruction and ties it to a source position. Position 0 is a real one, so a negative
// value asks for the current scanning position instead. Callers fill in the operands through the
// returned pointer.
TSimplifiedCode *TTinyScript::Emit(TInstruction op, int pos)
{
    TSimplifiedCode *code = AppendInstruction(op);
    code->vDebugInfo = pos >= 0 ? pos : ScanningInputPos();
    return code;
}

// The token of the child-th child of node.
QString TTinyScript::Token(TNoTerminalNode *node, int child) const
{
    return node->GetItem(child)->InputToken();
}

// Opens the main routine before any statement is scanned, so that a current routine exists while
// they are compiled. The inPrepare instruction is kept because its operand is known only at the
// end. An identifier cannot start with "#", so no script name equals "#main".
void TTinyScript::ProgramBefore(TNoTerminalNode *)
{
    m_prepare = Emit(inPrepare);
    m_prepare->vString = QStringLiteral("#main");
    TdiRoutineInfo *routine = ScriptInfo().DeclareRoutine(m_prepare->vString, m_prepare, false);
    ScriptInfo().MainRoutine = routine;
    SetCurrentRoutine(routine);
}

// Fills in the number of locals now that the declarations have been scanned, then closes the
// routine.
void TTinyScript::ProgramAfter(TNoTerminalNode *)
{
    m_prepare->vInteger = CurrentRoutine()->LocalVarCount();
    Emit(inRet);
}

// One name per declaration. The position handed over is that of the name, not of the word "var".
void TTinyScript::VarDecl(TNoTerminalNode *node)
{
    DeclareVariable(Token(node, 0), -1, moNone, false, node->GetItem(0)->InputInitialPos);
}

// Lays a loop out as top: condition, jump to exit if false, body, jump to top, exit. The exit
// label is pushed last so that ConditionAfter finds it uppermost. An inner loop pushes and pops
// its own pair, which leaves the outer pair intact.
void TTinyScript::WhileBefore(TNoTerminalNode *)
{
    const QString top = NewLabelName();
    const QString exit = NewLabelName();
    PushStackValue(stContext, top);
    PushStackValue(stContext, exit);
    DefineLabel(top);
}

// Only peeks at the exit label, since WhileAfter still has to pop it. This relies on calls inside
// the condition having already popped what CallBefore put on the same stack.
void TTinyScript::ConditionAfter(TNoTerminalNode *)
{
    Emit(inJumpIfFalse);
    ReferenceLabel(PeekStackValue(stContext).RawText());
}

// Pops in the reverse order of WhileBefore. The exit label is defined after the backward jump, so
// leaving the loop lands behind it.
void TTinyScript::WhileAfter(TNoTerminalNode *)
{
    const QString exit = PopStackString(stContext);
    const QString top = PopStackString(stContext);
    Emit(inJump);
    ReferenceLabel(top);
    DefineLabel(exit);
}

// Picks one of four instructions from the slot's kind and the way of passing. A null variable
// emits nothing.
void TTinyScript::PushVariable(TdiVariableInfo *v, int pos, bool byRef)
{
    if (!v)
        return;
    const bool global = v->IsGlobalSlot();
    TSimplifiedCode *code = Emit(byRef ? (global ? inPushGlobalVarByRef : inPushVarByRef) : (global ? inPushGlobalVar : inPushVar), pos);
    code->vInteger = v->VarIndex();
    code->vString = v->VarName();
}

// Pushes the object named name: a global object property, else a variable. knownClass gets
// the object's registry class when the compiler can know it.
void TTinyScript::PushObject(const QString &name, int pos, TdiClass *&knownClass)
{
    // Stays null when the name turns out to be a variable, whose class is not looked up here; the
    // callers then bind members without a registry entry.
    knownClass = nullptr;
    TdiProperty *property = nullptr;
    // Global properties are tried first, so one of them hides a variable of the same name.
    const int instance = Scripter()->DefaultInstancesList().FindInstanceByPropertyName(name, property);
    if (instance >= 0) {
        TSimplifiedCode *get = Emit(inCallProc, pos);
        get->vInteger = instance;
        get->vString = name;
        BindPropertyGetter(property, get);
        // The getter's result is an output, so it takes a second instruction to put it on the
        // stack.
        Emit(inPushOutput, pos);
        knownClass = property->UpdateObjectInfo();
        return;
    }
    PushVariable(FindVariable(name), pos, false);
}

// Runs after the expression, so the object is pushed on top of the value. Method arguments are the
// other way round, see CallBefore.
void TTinyScript::SetPropAfter(TNoTerminalNode *node)
{
    const int pos = node->InputInitialPos;
    TdiClass *c = nullptr;
    PushObject(Token(node, 0), pos, c);
    TSimplifiedCode *set = Emit(inCallProc, pos);
    set->vByte = 255;
    // A registered instance would have its index here; -1 goes with an object pushed on the stack.
    set->vInteger = -1;
    set->vString = Token(node, 1);
    BindPropertySetter(c ? c->PropertyByName(set->vString) : nullptr, set);
}

// The store needs the expression's value, so its code must follow that of the expression although
// the target is written first. The "assign" rule is the one marked R in the grammar.
void TTinyScript::TargetBefore(TNoTerminalNode *node)
{
    EmitStoreVar(FindVariable(Token(node, 0)), false);
}

// Acts only on the obj.Member form. For f(x) the second child is "args", and for a bare f there is
// none, so both return at once.
void TTinyScript::CallBefore(TNoTerminalNode *node)
{
    if (node->Nodes.Count() < 2 || node->GetItem(1)->NoTerminal()->IdS != QLatin1String("id"))
        return;
    // obj.Member: the object goes below the arguments.
    TdiClass *c = nullptr;
    PushObject(Token(node, 0), node->InputInitialPos, c);
    // Pushed even when the class is null, because CallAfter pops one entry for each member call.
    PushStackValue(stContext, Variant(qint64(reinterpret_cast<std::intptr_t>(c))));
}

// Emits the call once the arguments are on the stack. Without an object, Counter becomes a
// property read, Print(s) a registered method, s a variable read and an unregistered foo() a jump
// to a script label, tried in that order.
void TTinyScript::CallAfter(TNoTerminalNode *node)
{
    const int pos = node->InputInitialPos;
    const bool member = node->Nodes.Count() >= 2 && node->GetItem(1)->NoTerminal()->IdS == QLatin1String("id");
    // Parentheses are not child nodes, and f() has no "args" node either, so the last character of
    // the text decides.
    const bool parens = node->InputToken().trimmed().endsWith(u')');
    const TNoTerminalNode *args = node->Nodes.FindByNoTerminalName(QStringLiteral("args"));
    const int argCount = args ? args->Nodes.Count() : 0;
    // A call used as a statement leaves its result unpushed, since nothing would take it off the
    // stack.
    const bool isExpression = node->ParentNode()->NoTerminal()->IdS != QLatin1String("callstmt");
    const QString name = Token(node, member ? 1 : 0);

    TSimplifiedCode *call = nullptr;
    if (member) {
        auto *c = reinterpret_cast<TdiClass *>(std::intptr_t(VarToInt64(PopStackValue(stContext))));
        call = Emit(inCallProc, pos);
        call->vInteger = -1;
        call->vByte = std::uint8_t(argCount);
        call->vSmallInt = parens ? 1 : 0;
        call->vString = name;
        TdiMethod *method = c ? c->MethodByName(name) : nullptr;
        TdiProperty *property = c && !method ? c->PropertyByName(name) : nullptr;
        // A method wins over a property of the same name. If neither is known, the parentheses
        // choose: c.Add(1, 2) is bound as a method and c.Caption as a getter, by name alone.
        if (method)
            BindMethod(method, call);
        else if (property)
            BindPropertyGetter(property, call);
        else if (parens)
            BindMethod(nullptr, call);
        else
            BindPropertyGetter(nullptr, call);
    } else {
        TdiObjects &instances = Scripter()->DefaultInstancesList();
        TdiMethod *method = nullptr;
        TdiProperty *property = nullptr;
        // With parentheses the name is not tried as a property, and a property found makes the
        // method search unnecessary.
        const int byProperty = parens ? -1 : instances.FindInstanceByPropertyName(name, property);
        const int byMethod = byProperty >= 0 ? -1 : instances.FindInstanceByMethodName(name, method);
        if (byProperty >= 0 || byMethod >= 0) {
            call = Emit(inCallProc, pos);
            call->vInteger = byProperty >= 0 ? byProperty : byMethod;
            call->vByte = std::uint8_t(argCount);
            call->vSmallInt = parens ? 1 : 0;
            call->vString = name;
            if (property)
                BindPropertyGetter(property, call);
            else
                BindMethod(method, call);
        } else if (!parens) {
            PushVariable(FindVariable(name), pos, false);
            // The variable's value is already on the stack, so the inPushOutput below must be
            // skipped.
            return;
        } else {
            // A script routine: resolved by its label, which the routine's declaration defines.
            call = Emit(inCall, pos);
            call->vByte = std::uint8_t(argCount);
            call->vString = name;
            ReferenceLabel(name);
        }
    }
    if (isExpression)
        Emit(inPushOutput, pos);
}

// Handles "@x", where the identifier is a direct child. A plain x arrives as an expression and is
// pushed by value in CallAfter.
void TTinyScript::ArgBefore(TNoTerminalNode *node)
{
    if (node->GetItem(0)->NoTerminal()->IdS == QLatin1String("id"))
        PushVariable(FindVariable(Token(node, 0)), node->InputInitialPos, true);
}

// Runs when both sums have been generated, so the operands lie on the stack in source order.
void TTinyScript::CompareAfter(TNoTerminalNode *)
{
    const QString op = PopStackString(stPendingOperators);
    for (const RelOp &relOp : kRelOps) {
        if (op == QLatin1String(relOp.text)) {
            Emit(relOp.op);
            return;
        }
    }
}

// The node covers the sign and its right-hand term, so a - b + c gives a, b, subtract, c, add and
// groups from the left.
void TTinyScript::AddOpAfter(TNoTerminalNode *node)
{
    Emit(node->GetInputChar(0) == u'+' ? inOperAdd : inOperSub);
}

// ---------------------------------------------------------------------------------------------
// The test host

#include "diVirtualMachine.h"

namespace {

// Wraps a host function as a code and data pair. The function is a template argument, so the
// lambda captures nothing and the host travels through the data pointer.
template <auto Fn>
TGenericProc HostProc(TTinyHost *host)
{
    TGenericProc proc;
    proc.Data = host;
    proc.Code = [](void *data, TdiVirtualMachine *machine) { Fn(*static_cast<TTinyHost *>(data), *machine); };
    return proc;
}

// Also throws when there is no current object, because dynamic_cast gives null for null.
TTestWidget &WidgetOf(TdiVirtualMachine &machine)
{
    auto *widget = dynamic_cast<TTestWidget *>(machine.CurrentObject());
    if (!widget)
        throw Exception(QStringLiteral("not a widget"));
    return *widget;
}

void Print(TTinyHost &host, TdiVirtualMachine &m) { host.Printed << m.GetInputArgAsString(0); }
// Writes the result back into the argument, which reaches the script's variable when it was passed
// as Inc(@i).
void Inc(TTinyHost &, TdiVirtualMachine &m) { m.SetInputArg(0, m.GetInputArgAsInteger(0) + 1); }
void GetCaption(TTinyHost &, TdiVirtualMachine &m) { m.ReturnOutputArg(WidgetOf(m).Caption); }
void SetCaption(TTinyHost &, TdiVirtualMachine &m) { WidgetOf(m).Caption = m.GetInputArgAsString(0); }
// Sums as many arguments as were given, so the optional third needs no default: Add(1, 2) gives 3
// and Add(1, 2, 3) gives 6.
void Add(TTinyHost &, TdiVirtualMachine &m)
{
    int sum = 0;
    for (int i = 0; i < m.InputArgCount(); ++i)
        sum += m.GetInputArgAsInteger(i);
    m.ReturnOutputArg(sum);
}
// Stores what the machine hands to a setter. ProbeCount starts at -1, which tells a setter that
// was not called from one that was.
void SetProbe(TTinyHost &, TdiVirtualMachine &m)
{
    TTestWidget &w = WidgetOf(m);
    w.ProbeCount = m.InputArgCount();
    w.ProbeArg0 = m.GetInputArg(0);
    w.ProbeArg1 = m.GetInputArg(1);
}
// Hands out the host's own member by address, so changes made by a script show up in Counter.
void GetCounter(TTinyHost &host, TdiVirtualMachine &m) { m.ReturnOutputArg(ObjectToVariant(&host.Counter)); }

} // namespace

// The machine class is set before the scripter is created. It is a static setting, so it is not
// confined to this host.
TTinyHost::TTinyHost()
{
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TBaseScripterMachine>);
    Scripter = std::make_unique<TdiCustomScripter>(TTinyScript::ScriptClass());
    Scripter->CurrentScript()->SetUnitName(QStringLiteral("Main"));

    Scripter->DefineMethod(QStringLiteral("Print"), 1, tkNone, nullptr, HostProc<Print>(this));
    Scripter->DefineMethod(QStringLiteral("Inc"), 1, tkNone, nullptr, HostProc<Inc>(this));
    WidgetClass = Scripter->DefineClass(&TTestWidget::staticMetaObject);
    WidgetClass->DefineProp(QStringLiteral("Caption"), tkString, HostProc<GetCaption>(this), HostProc<SetCaption>(this));
    // The empty getter makes this property write-only.
    WidgetClass->DefineProp(QStringLiteral("Probe"), tkVariant, TGenericProc(), HostProc<SetProbe>(this));
    // Three parameters, of which the last one may be left out.
    WidgetClass->DefineMethod(QStringLiteral("Add"), 3, tkInteger, nullptr, HostProc<Add>(this), false, 1);
    // Naming the meta-object lets PushObject learn the class while compiling. Without a setter,
    // scripts can change the widget but not replace it.
    Scripter->DefineProp(QStringLiteral("Counter"), tkClass, HostProc<GetCounter>(this), TGenericProc(),
                         &TTestWidget::staticMetaObject);
}

TTinyHost::~TTinyHost() = default;

// Registrations, Printed and Counter carry over from one run to the next, so a test that runs
// twice sees the output of both.
Variant TTinyHost::Run(const QString &source)
{
    Scripter->SetSourceCode(source);
    return Scripter->Execute();
}
