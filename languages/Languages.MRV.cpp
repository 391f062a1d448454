// The Mirovan dialect: grammar, rule bindings, reserved words, comments and operator tokens.

#include "Languages.MRV.h"

#include "Languages.GrammarTables.h"
#include "Languages.Identifiers.h"

#include "System.SysUtils.h"


namespace {

using S = TdiDialectScript;

// Rule index, generator before the rule's children, generator after them (nullptr: none). Rule
// n is line n of the grammar. <try_upshot> is bound twice with the same pair, and <statement>,
// <block> and <assign> carry no generators: the table keeps every binding call of the dialect.
constexpr TRuleBinding kBindings[] = {
    {1, &S::GlobalDeclBefore, nullptr},          // <globaldecl>
    {2, &S::MainBefore, &S::MainAfter},          // <main>
    {4, nullptr, &S::UsesAfter},                 // <uses>
    {5, nullptr, &S::ImportsAfter},              // <imports>
    {6, &S::SubroutineBefore, &S::SubroutineAfter}, // <subroutine>
    {8, nullptr, &S::ExternalAfter},             // <external>
    {13, nullptr, &S::InputArgsAfter},           // <inputargs>
    {17, nullptr, &S::ConstExprAfter},           // <constexpr>
    {20, nullptr, &S::VarListAfter},             // <varlist>
    {23, nullptr, nullptr},                      // <statement>
    {24, nullptr, nullptr},                      // <block>
    {26, &S::CallCodeBefore, nullptr},           // <call_code>
    {28, &S::CallPtrCodeBefore, nullptr},        // <call_ptr_code>
    {30, &S::DataValCodeBefore, nullptr},        // <data_val_code>
    {32, &S::DataRefCodeBefore, nullptr},        // <data_ref_code>
    {33, &S::ArgListBefore, &S::ArgListAfter},   // <arg_list>
    {34, &S::IndexingBefore, &S::IndexingAfter}, // <indexing>
    {35, nullptr, nullptr},                      // <assign>
    {36, nullptr, &S::PushOutputAfter},          // <push_output>
    {37, &S::ForBefore, &S::ForAfter},           // <for>
    {38, nullptr, &S::ForControlAfter},          // <for_control>
    {39, nullptr, &S::ForControlAfter},          // <for_downto_control>
    {40, nullptr, &S::StepAfter},                // <step>
    {41, &S::WhileBefore, &S::WhileAfter},       // <while>
    {42, &S::WhileControlBefore, &S::WhileControlAfter}, // <while_control>
    {43, &S::RepeatBefore, nullptr},             // <repeat>
    {44, &S::UntilBefore, &S::UntilAfter},       // <until>
    {45, &S::IfBefore, &S::IfAfter},             // <if>
    {46, &S::ThenBefore, &S::ThenAfter},         // <then>
    {47, &S::ElseBefore, nullptr},               // <else>
    {48, &S::ExpressionBefore, &S::ExpressionAfter}, // <expression>
    {49, nullptr, &S::OperatorAfter},            // <operator>
    {50, nullptr, &S::UnaryAfter},               // <unary>
    {51, nullptr, &S::LabelAfter},               // <label>
    {52, nullptr, &S::IdAfter},                  // <id>
    {53, nullptr, &S::RealAfter},                // <real>
    {54, nullptr, &S::HexAfter},                 // <hex>
    {57, nullptr, &S::StringAfter},              // <string>
    {58, nullptr, &S::VectorAfter},              // <vector>
    {59, &S::TryBefore, nullptr},                // <try>
    {62, nullptr, &S::TryStatementsAfter},       // <try_statements>
    {63, nullptr, &S::TryUpshotAfter},           // <try_upshot>
    {63, nullptr, &S::TryUpshotAfter},           // <try_upshot>
    {64, &S::CaseBefore, &S::CaseAfter},         // <case>
    {65, nullptr, &S::CaseExprAfter},            // <case_expr>
    {66, &S::CaseBranchBefore, &S::CaseBranchAfter}, // <case_branch>
    {67, nullptr, &S::CaseTestAfter},            // <case_test>
    {68, &S::CaseMatchBefore, &S::CaseMatchAfter}, // <case_match>
    {69, nullptr, &S::WithAfter},                // <with>
    {70, nullptr, &S::WithObjAfter},             // <with_obj>
    {71, nullptr, &S::AsClassAfter},             // <as_class>
};
static_assert(std::size(kBindings) == 51);

constexpr int kIdRule = 52;

// Indexed by instruction code from inOperNE to inOperNot; a lower level binds tighter.
constexpr TOperatorTable kOperators = {
    {u"<>", 4},  {u">=", 4},  {u"<=", 4},  {u"==", 4},  {u">", 4},   {u"<", 4},   // comparisons
    {u"+", 3},   {u"", 3},    {u"-", 3},   {u"||", 3},  {u"XOR", 3},             // add, (concat), sub, or, xor
    {u"*", 2},   {u"/", 2},   {u"DIV", 2}, {u"MOD", 2}, {u"&&", 2},  {u"SHL", 2}, {u"SHR", 2},
    {u"^", 1},   {u"IS", 1},                                                     // power, is
    {u"", 0},    {u"NOT", 0},                                                    // unary minus, not
};

constexpr TKeywordConstants kKeywordConstants = {u"TRUE", u"FALSE", u"NULL", u"UNASSIGNED", u"NIL"};

} // namespace

std::span<const TRuleBinding> MRVRuleBindings()
{
    return kBindings;
}

TdiMRVScript::TdiMRVScript(TdiDirovas *collection) : TdiDialectScript(collection)
{
    LoadGrammar(MRVGrammarTables);
    BindGenerators(kBindings, int(std::size(kBindings)));
    Parser().NoTerminals().GetItem(kIdRule)->OnAcceptNode = [this](TNoTerminalNode *node) { return IdAccept(node); };
    Parser().StringDelimitter = QLatin1Char('\'');
    Parser().Comments.Clear();
    Parser().Comments.Add(QStringLiteral("(*"), QStringLiteral("*)"));
    Parser().Comments.Add(QStringLiteral("/*"), QStringLiteral("*/"));
    Parser().Comments.Add(QStringLiteral("//"), QStringLiteral("\n"));
    SetOperatorTable(&kOperators);
    SetKeywordConstants(&kKeywordConstants);
}

TdiScriptClass TdiMRVScript::ScriptClass()
{
    return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> { return std::make_unique<TdiMRVScript>(collection); };
}

namespace {

// Lower case.
constexpr const char *kReservedWords[] = {
    "{",  "}",   "var", "try",  "except", "finally", "do",       "if",      "then", "while", "for",
    "repeat", "until", "case", "with", "not", "&&", "||", "xor", "div", "mod", "shl",
    "shr", "is", "as", "void", "function", "program", "to", "step", "const", "forward",
};
static_assert(std::size(kReservedWords) == 32);
constexpr TReservedWords kReserved(kReservedWords);

} // namespace

bool TdiMRVScript::IdAccept(TNoTerminalNode *node) const
{
    return !kReserved.Contains(node) || IsMemberName(node);
}

QString TdiMRVScript::WatchScriptText(const QString &varName, const QString &expression) const
{
    return QStringLiteral("void ____Dummy\r\n{\r\n}\r\nvar %1;\r\n{\r\n  %1 = %2;\r\n}").arg(varName, expression);
}
