// The Pascal dialect: grammar, rule bindings, reserved words, comments, directives and the
// watch-script template.

#include "Languages.MRVPascal.h"

#include "Languages.GrammarTables.h"
#include "Languages.MRV.h"

#include "System.SysUtils.h"

namespace {

using S = TdiDialectScript;

constexpr int kIdRule = 52;

// Indexed by instruction code from inOperNE to inOperNot; a lower level binds tighter.
constexpr TOperatorTable kOperators = {
    {u"<>", 4},  {u">=", 4},  {u"<=", 4},  {u"=", 4},   {u">", 4},   {u"<", 4},   // comparisons
    {u"+", 3},   {u"", 3},    {u"-", 3},   {u"OR", 3},  {u"XOR", 3},             // add, (concat), sub, or, xor
    {u"*", 2},   {u"/", 2},   {u"DIV", 2}, {u"MOD", 2}, {u"AND", 2}, {u"SHL", 2}, {u"SHR", 2},
    {u"^", 1},   {u"IS", 1},                                                     // power, is
    {u"", 0},    {u"NOT", 0},                                                    // unary minus, not
};

constexpr TKeywordConstants kKeywordConstants = {u"TRUE", u"FALSE", u"NULL", u"UNASSIGNED", u"NIL"};

// Lower case.
constexpr const char *kReservedWords[] = {
    "begin", "end", "var", "try", "except", "finally", "do", "if", "then", "while", "for",
    "repeat", "until", "case", "with", "not", "and", "or", "xor", "div", "mod", "shl",
    "shr", "is", "as", "procedure", "function", "program", "to", "step", "const", "forward",
};
static_assert(std::size(kReservedWords) == 32);
// An empty word or one over 15 characters stops the compile here. A word with a capital letter
// would compile but never match, because Contains folds the node's text to lower case first.
constexpr TReservedWords kReserved(kReservedWords);

} // namespace

TdiMRVPascalScript::TdiMRVPascalScript(TdiDirovas *collection) : TdiDirectiveScript(collection)
{
    // The grammar is loaded first: the bindings and the <id> handler below are attached by rule
    // number to the rules it brings.
    LoadGrammar(MRVPascalGrammarTables);
    // The Pascal grammar numbers its rules as Mirovan's does, so the binding table is Mirovan's.
    const std::span<const TRuleBinding> bindings = MRVRuleBindings();
    BindGenerators(bindings.data(), int(bindings.size()));
    Parser().NoTerminals().GetItem(kIdRule)->OnAcceptNode = [this](TNoTerminalNode *node) { return IdAccept(node); };
    Parser().StringDelimitter = QLatin1Char('\'');
    Parser().Comments.Clear();
    Parser().Comments.Add(QStringLiteral("/*"), QStringLiteral("*/"));
    Parser().Comments.Add(QStringLiteral("(*"), QStringLiteral("*)"));
    Parser().Comments.Add(QStringLiteral("//"), QStringLiteral("\n"));
    Parser().OnExtractRemark = [this](TdiSyntaxParser *parser, int startPos, int finalPos) {
        ApplyRemarkDirectives(parser, startPos, finalPos);
    };
    SetOperatorTable(&kOperators);
    SetKeywordConstants(&kKeywordConstants);
}

TdiScriptClass TdiMRVPascalScript::ScriptClass()
{
    return [](TdiDirovas *collection) -> std::unique_ptr<TdiDirova> {
        return std::make_unique<TdiMRVPascalScript>(collection);
    };
}

bool TdiMRVPascalScript::IdAccept(TNoTerminalNode *node) const
{
    // "end" is refused as a plain name but accepted in "obj.end".
    return !kReserved.Contains(node) || IsMemberName(node);
}

QString TdiMRVPascalScript::WatchScriptText(const QString &varName, const QString &expression) const
{
    // The two-argument arg fills both places in one pass, so a "%1" inside the expression stays as
    // typed.
    return QStringLiteral("procedure ____Dummy; begin end;\r\nvar %1;\r\nbegin\r\n  %1 := %2;\r\nend;")
        .arg(varName, expression);
}

// ---------------------------------------------------------------------------------------------
// Directives

namespace {

// Both markers must stay upper case, because they are searched for in upper-cased text.
const QString kClassMarker = QStringLiteral("{$CLASS");
const QString kFormMarker = QStringLiteral("{$FORM");

} // namespace

QString TdiMRVPascalScript::ExtractDirectiveArgs(const QString &text)
{
    // The marker is found in an upper-cased copy, but the arguments are cut from the original so
    // that their case survives. This relies on both strings having the same length.
    const QString upper = UpperCase(text);
    int marker = upper.indexOf(kClassMarker);
    int length = int(kClassMarker.size());
    if (marker < 0) {
        marker = upper.indexOf(kFormMarker);
        length = int(kFormMarker.size());
    }
    if (marker < 0)
        return QString();
    // The directive ends at its own closing brace, not at the comment's closer behind it.
    const int start = marker + length;
    const int close = text.indexOf(QLatin1Char('}'), start);
    // "//{$FORM TMainForm, MainForm}" gives "TMainForm, MainForm". Without a closing brace the
    // length is -1, which takes the rest of the comment.
    return Trim(text.mid(start, close < 0 ? -1 : close - start));
}

void TdiMRVPascalScript::ApplyRemarkDirectives(TdiSyntaxParser *parser, int startPos, int finalPos)
{
    const QString text = RemarkText(parser, startPos, finalPos);
    const QString upper = UpperCase(text);
    int kind = 0;
    if (upper.contains(kFormMarker))
        kind = 1;
    // Tested second so that the class directive wins when a comment holds both.
    // ExtractDirectiveArgs prefers the class marker too; the two orders must agree, or one
    // directive would be applied with the other's arguments.
    if (upper.contains(kClassMarker))
        kind = 2;
    if (kind == 0)
        return;
    const QString args = ExtractDirectiveArgs(text);
    // The position passed on for the syntax message.
    const int pos = parser->ScanningInputPos();
    if (kind == 1) {
        ApplyFormArgs(args, pos, QStringLiteral("Invalid FORM directive syntax. Correct syntax is: \"$FORM CLASSNAME, FILENAME\""));
        return;
    }
    QString className = args;
    className = Trim(className.remove(QLatin1Char('{')).remove(QLatin1Char('}')));
    // Only a capital T counts as the class prefix.
    if (!className.isEmpty() && className.front() != QLatin1Char('T'))
        className.prepend(QLatin1Char('T'));
    // "TCustomer" stays as it is, "customer" becomes "Tcustomer" and "tCustomer" becomes
    // "TtCustomer". An empty name gets no prefix, so it arrives here still empty and
    // ApplyClassName can report the syntax message.
    ApplyClassName(className, pos, QStringLiteral("Invalid CLASS directive syntax. Correct syntax is \"$CLASS CLASSNAME\""));
}
