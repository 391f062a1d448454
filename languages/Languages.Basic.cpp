// The Basic dialect: grammar, rule bindings, reserved words, comments, directives and the
// watch-script template.

#include "Languages.Basic.h"

#include "Languages.GrammarTables.h"

#include "System.SysUtils.h"

namespace {

using S = TdiDialectScript;
using B = TdiBasicScript;

// A generator of the Basic class in a binding row (the conversion is not a constant
// expression, so the table is filled at start-up).
TDialectGenerator Own(void (B::*generator)(TNoTerminalNode *))
{
    return static_cast<TDialectGenerator>(generator);
}

// Rule index, generator before the rule's children, generator after them (nullptr: none). Rule
// n is line n of the grammar. <try_upshot> is bound twice with the same pair, and <statement>
// and <assign> carry no generators: the table keeps every binding call of the dialect. The do
// loops and while ... end while reuse the while and repeat generators under Basic's rules.
const TRuleBinding kBindings[] = {
    {0, Own(&B::ProgramBefore), Own(&B::ProgramAfter)},   // <program>
    {1, Own(&B::MainBefore), Own(&B::MainAfter)},         // <main>
    {2, nullptr, &S::UsesAfter},                          // <uses>
    {3, nullptr, &S::ImportsAfter},                       // <imports>
    {4, &S::SubroutineBefore, Own(&B::SubroutineAfter)},  // <subroutine>
    {5, &S::SubroutineBefore, Own(&B::SubroutineAfter)},  // <function>
    {7, nullptr, Own(&B::ExternalAfter)},                 // <external>
    {11, nullptr, Own(&B::InputArgsAfter)},               // <inputargs>
    {16, nullptr, Own(&B::VarDeclAfter)},                 // <vardecl>
    {17, nullptr, Own(&B::ConstDeclAfter)},               // <constdecl>
    {19, nullptr, Own(&B::VarDeclAfter)},                 // <globaldecl>
    {21, nullptr, nullptr},                               // <statement>
    {23, &S::CallCodeBefore, nullptr},                    // <call_code>
    {25, &S::DataValCodeBefore, nullptr},                 // <data_val_code>
    {27, &S::DataRefCodeBefore, nullptr},                 // <data_ref_code>
    {29, Own(&B::NewCallCodeBefore), nullptr},            // <new_call_code>
    {30, &S::ArgListBefore, &S::ArgListAfter},            // <arg_list>
    {31, &S::IndexingBefore, &S::IndexingAfter},          // <indexing>
    {32, nullptr, nullptr},                               // <assign>
    {33, nullptr, &S::PushOutputAfter},                   // <push_output>
    {34, &S::ForBefore, &S::ForAfter},                    // <for>
    {35, nullptr, &S::ForControlAfter},                   // <for_control>
    {36, nullptr, &S::StepAfter},                         // <step>
    {38, &S::WhileBefore, &S::WhileAfter},                // <test_loop>
    {39, &S::WhileControlBefore, Own(&B::TestLoopExprAfter)}, // <test_loop_expr>
    {40, &S::RepeatBefore, nullptr},                      // <loop_test>
    {41, &S::UntilBefore, Own(&B::LoopTestExprAfter)},    // <loop_test_expr>
    {44, &S::WhileBefore, &S::WhileAfter},                // <whileend>
    {45, &S::WhileControlBefore, &S::WhileControlAfter},  // <whileend_expr>
    {46, &S::IfBefore, &S::IfAfter},                      // <if>
    {47, &S::ThenBefore, &S::ThenAfter},                  // <then>
    {48, &S::ThenBefore, &S::ThenAfter},                  // <then_single>
    {49, Own(&B::ElseIfBefore), Own(&B::ElseIfAfter)},    // <elseif>
    {50, &S::ElseBefore, nullptr},                        // <else>
    {51, &S::ElseBefore, nullptr},                        // <else_single>
    {52, &S::ExpressionBefore, &S::ExpressionAfter},      // <expression>
    {53, nullptr, &S::OperatorAfter},                     // <operator>
    {54, nullptr, &S::UnaryAfter},                        // <unary>
    {55, nullptr, Own(&B::LabelAfter)},                   // <label>
    {56, nullptr, &S::IdAfter},                           // <id>
    {57, nullptr, Own(&B::RealAfter)},                    // <real>
    {58, nullptr, &S::HexAfter},                          // <hex>
    {61, nullptr, &S::StringAfter},                       // <string>
    {62, nullptr, &S::VectorAfter},                       // <vector>
    {63, &S::TryBefore, nullptr},                         // <try>
    {66, nullptr, &S::TryStatementsAfter},                // <try_statements>
    {67, nullptr, &S::TryUpshotAfter},                    // <try_upshot>
    {67, nullptr, &S::TryUpshotAfter},                    // <try_upshot>
    {68, &S::CaseBefore, &S::CaseAfter},                  // <case>
    {69, nullptr, &S::CaseExprAfter},                     // <case_expr>
    {70, &S::CaseBranchBefore, &S::CaseBranchAfter},      // <case_branch>
    {71, nullptr, &S::CaseTestAfter},                     // <case_test>
    {72, &S::CaseMatchBefore, &S::CaseMatchAfter},        // <case_match>
    {74, nullptr, Own(&B::ExitRoutineAfter)},             // <exit_sub>
    {75, nullptr, Own(&B::ExitRoutineAfter)},             // <exit_function>
    {76, nullptr, Own(&B::ExitLoopAfter)},                // <exit_do>
    {77, nullptr, Own(&B::ExitLoopAfter)},                // <exit_for>
    {78, nullptr, Own(&B::ReturnAfter)},                  // <return>
    {79, nullptr, Own(&B::WithAfter)},                    // <with>
    {80, nullptr, Own(&B::WithObjAfter)},                 // <with_obj>
};
static_assert(std::size(kBindings) == 60);

// Indexed by instruction code from inOperNE to inOperNot; a lower level binds tighter.
constexpr TOperatorTable kOperators = {
    {u"<>", 4},  {u">=", 4},  {u"<=", 4},  {u"=", 4},   {u">", 4},   {u"<", 4},   // comparisons
    {u"+", 3},   {u"&", 3},   {u"-", 3},   {u"OR", 3},  {u"XOR", 3},             // add, concat, sub, or, xor
    {u"*", 2},   {u"/", 2},   {u"DIV", 2}, {u"MOD", 2}, {u"AND", 2}, {u"SHL", 2}, {u"SHR", 2},
    {u"^", 1},   {u"IS", 1},                                                     // power, is
    {u"", 0},    {u"NOT", 0},                                                    // unary minus, not
};

constexpr TKeywordConstants kKeywordConstants = {u"TRUE", u"FALSE", u"NULL", u"EMPTY", u"NOTHING"};

// Lower case. Words of the grammar not listed here (lib, alias, byref, byval, new, ...) stay
// usable as names.
constexpr const char *kReservedWords[] = {
    "sub",    "uses",   "imports", "function", "end",    "if",      "then",   "else",
    "elseif", "do",     "loop",    "until",    "for",    "to",      "while",  "step",
    "next",   "select", "case",    "with",     "dim",    "const",   "public", "private",
    "not",    "and",    "or",      "xor",      "div",    "mod",     "shl",    "shr",
    "exit",   "try",    "except",  "catch",    "finally", "return", "as",     "forward",
};
static_assert(std::size(kReservedWords) == 40);
constexpr TReservedWords kReserved(kReservedWords);

// A "REM " or "#" comment opens only at the start of the source or after one of these.
const QString kPriorDelims = QStringLiteral(" :\r\n");

} // namespace

TdiBasicScript::TdiBasicScript(TdiDirovas *collection) : TdiDirectiveScript(collection)
{
    LoadGrammar(BasicGrammarTables);
    BindGenerators(kBindings, int(std::size(kBindings)));
    Parser().NoTerminals().GetItem(brId)->OnAcceptNode = [this](TNoTerminalNode *node) { return IdAccept(node); };
    Parser().StringDelimitter = QLatin1Char('"');
    Parser().Comments.Clear();
    Parser().Comments.Add(QStringLiteral("'"), QStringLiteral("\n"));
    Parser().Comments.Add(QStringLiteral("REM "), QStringLiteral("\n")).PriorDelims = kPriorDelims;
    Parser().Comments.Add(QStringLiteral("#"), QStringLiteral("\n")).PriorDelims = kPriorDelims;
    Parser().OnExtractRemark = [this](TdiSyntaxParser *parser, int startPos, int finalPos) {
        ApplyRemarkDirectives(parser, startPos, finalPos);
    };
    SetOperatorTable(&kOperators);
    SetKeywordConstants(&kKeywordConstants);
    SetStatementWords(false);
    SetUnreadablePropertyText("Property '%1' cannot be readed");
}

TdiScriptClass TdiBasicScript::ScriptClass()
{
    return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> { return std::make_unique<TdiBasicScript>(collection); };
}

bool TdiBasicScript::IdAccept(TNoTerminalNode *node) const
{
    return !kReserved.Contains(node) || IsMemberName(node);
}

QString TdiBasicScript::WatchScriptText(const QString &varName, const QString &expression) const
{
    return QStringLiteral("SUB ____Dummy____ END SUB\r\nDIM %1\r\n%1 = %2").arg(varName, expression);
}

// ---------------------------------------------------------------------------------------------
// Directives

QString TdiBasicScript::ExtractDirectiveArgs(const QString &text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    // Trimming drops the closing line feed; a directive on the source's last line has none.
    return blank < 0 ? QString() : Trim(text.mid(blank + 1));
}

void TdiBasicScript::ApplyRemarkDirectives(TdiSyntaxParser *parser, int startPos, int finalPos)
{
    const QString text = RemarkText(parser, startPos, finalPos);
    const QString head = UpperCase(text.left(6));
    int kind = 0;
    if (head.startsWith(QLatin1String("#FORM")))
        kind = 1;
    if (head.startsWith(QLatin1String("#CLASS")))
        kind = 2;
    if (kind == 0)
        return;
    const QString args = ExtractDirectiveArgs(text);
    const int pos = parser->ScanningInputPos();
    if (kind == 1)
        ApplyFormArgs(args, pos, QStringLiteral("Invalid FORM directive syntax. Correct syntax is: \"#FORM CLASSNAME, FILENAME\""));
    else
        ApplyClassName(args, pos, QStringLiteral("Invalid CLASS directive syntax. Correct syntax is \"#CLASS CLASSNAME\""));
}
