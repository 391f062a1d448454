// The grammar notation: loading rules and what each element of a rule body matches.

#include "diParser.h"
#include "ParsingResultsCompare.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Loads a grammar and checks an input. The input goes through Strings, so every line ends
// with a line feed; bodies end with a blank to take it.
TParsingResults Check(TdiSyntaxParser &p, const QString &grammar, const QString &input, int target = 0)
{
    p.SetGrammarText(grammar);
    p.SetStringsText(input);
    p.TargetPos = target;
    return p.CheckLanguage();
}

struct ElementCase {
    const char *body;
    const char *input;
    TSyntaxResult result;
    int inputPos = 0; // 0: not checked
    int target = 0;
};

class NotationTest : public ::testing::TestWithParam<ElementCase> {};

TEST_P(NotationTest, MatchesAsWritten)
{
    const ElementCase &c = GetParam();
    TdiSyntaxParser p;
    p.Comments.Clear();
    p.SetCustomLexeme(3, QStringLiteral("xyz"));
    const TParsingResults r =
        Check(p, QStringLiteral("<p>:") + QString::fromUtf8(c.body), QString::fromUtf8(c.input), c.target);
    EXPECT_EQ(r.Result, c.result) << c.body << " on " << c.input;
    if (c.inputPos) {
        EXPECT_EQ(r.InputPos, c.inputPos) << c.body << " on " << c.input;
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, NotationTest, ::testing::Values(
    // keyword end: a blank is taken, "(" and ";" are left for the next element
    ElementCase{"begin~ ", "begin x", srOverFlow, 7},
    ElementCase{"begin~ ", "begin ", srCorrect},
    ElementCase{"begin~\"(x\" ", "begin(x", srCorrect},
    ElementCase{"begin~; ", "begin;", srCorrect},
    ElementCase{"begin~ ", "beginx", srIncorrect, 6},
    ElementCase{"begin~", "begin", srIncomplete, 0, 5},
    // keywords and literal characters ignore ASCII case only
    ElementCase{"begin~ ", "BeGiN ", srCorrect},
    ElementCase{"\xc3\xa4 ", "\xc3\x84", srIncorrect},          // a-umlaut vs A-umlaut
    ElementCase{"i ", "I", srCorrect},
    ElementCase{"i ", "\xc4\xb0", srIncorrect},                 // dotted capital I
    ElementCase{"\xc4\xb1 ", "I", srIncorrect},                 // dotless small i
    // ordered alternatives: a is taken, b stays
    ElementCase{"{a|ab} ", "ab", srOverFlow, 2},
    ElementCase{"{a|ab}b ", "ab", srCorrect},
    ElementCase{"{x|y|z} ", "q", srIncorrect},
    // repetition needs one match; optional group may match nothing
    ElementCase{"(#)", "", srIncomplete},
    ElementCase{"(#) ", "0123", srCorrect},
    ElementCase{"[#]x ", "x", srCorrect},
    ElementCase{"[#]x ", "7x", srCorrect},
    // classes
    ElementCase{"@(@) ", "_aZ", srCorrect},
    ElementCase{"@ ", "1", srIncorrect},
    ElementCase{"@ ", "\xc3\xa4", srIncorrect},
    ElementCase{"% ", "?", srCorrect},
    ElementCase{"&3&3 ", "zx", srCorrect},
    ElementCase{"&3 ", "Z", srIncorrect},
    // string tokens: a doubled delimiter stands for one; an open string is incomplete
    ElementCase{"$ ", "'it''s'", srCorrect},
    ElementCase{"$ $ ", "'a''' 'b'", srCorrect},
    ElementCase{"$ ", "'abc", srIncomplete},
    ElementCase{"$ ", "abc", srIncorrect},
    // a quoted literal takes its characters exactly, blanks included
    ElementCase{"\"end if\" ", "END IF", srCorrect},
    ElementCase{"\"end if\" ", "end  if", srIncorrect},
    ElementCase{"\"(\"@\")\" ", "(a)", srCorrect},
    ElementCase{"\"\"x ", "x", srCorrect},
    // the three blanks
    ElementCase{"a b ", "ab", srCorrect},
    ElementCase{"a \\b ", "a \r\n b", srCorrect},
    ElementCase{"a \\b ", "a b", srIncorrect},
    ElementCase{"a \\b ", "ab", srIncorrect},
    ElementCase{"a ^b ", "a \t b", srCorrect},
    ElementCase{"a ^b ", "a\nb", srIncorrect},
    ElementCase{"a ^b ", "ab", srIncorrect},
    // a backslash or "^" as the last character of a (group) body is a literal character
    ElementCase{"[a \\]x ", "a\\x", srCorrect},
    ElementCase{"[a ^]x ", "a ^x", srCorrect}));

TEST(ParserGrammar, LoadsRulesNamesFlagsAndReferences)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<start>: <Item> [\"<x>\" <empty>]\r\n<item>R:@\r\n<empty>:\r\n"));
    TNoTerminals &rules = p.NoTerminals();
    ASSERT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules[0]->IdS, QStringLiteral("start"));
    EXPECT_EQ(rules[0]->SyntaxText, QStringLiteral(" <Item> [\"<x>\" <empty>]"));
    // References outside quotes become indexes, found ignoring case; quoted text stays.
    EXPECT_EQ(rules[0]->Syntax(), QStringLiteral(" <1> [\"<x>\" <2>]"));
    EXPECT_FALSE(rules[0]->ReverseScanning);
    EXPECT_TRUE(rules[1]->ReverseScanning);
    EXPECT_EQ(rules[2]->Syntax(), QString());
    EXPECT_EQ(rules.IndexOf(QStringLiteral("EMPTY")), 2);
    EXPECT_EQ(rules.IndexOf(QStringLiteral("none")), -1);
    // The same by a Latin-1 name, compared in place.
    EXPECT_EQ(rules.IndexOf(QLatin1String("eMPTY")), 2);
    EXPECT_EQ(rules.IndexOf(QLatin1String("ITEM")), 1);
    EXPECT_EQ(rules.IndexOf(QLatin1String("empt")), -1);
    EXPECT_EQ(rules.IndexOf(QLatin1String("")), -1);
    rules.Delete(7); // ignored
    EXPECT_EQ(rules.Count(), 3);
}

TEST(ParserGrammar, UnknownRuleIsRejectedWhenLoadingWithItsName)
{
    TdiSyntaxParser p;
    try {
        p.SetGrammarText(QStringLiteral("<a>:<b>\n<b>:<missing> x\n"));
        FAIL() << "loaded";
    } catch (const EParserError &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("'missing'"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral("'b'"))) << e.Message.toStdString();
    }
    EXPECT_EQ(p.NoTerminals().Count(), 0);
}

TEST(ParserGrammar, RuleNamesIgnoreAsciiCaseOnlyWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:<ID> \n<id>:i\n"));
    QLocale::setDefault(saved);
    EXPECT_EQ(p.NoTerminals().IndexOf(QStringLiteral("Id")), 1);
    EXPECT_EQ(p.NoTerminals().IndexOf(QString::fromUtf8("\xc4\xb0" "d")), -1);
    EXPECT_EQ(p.NoTerminals().IndexOf(QLatin1String("iD")), 1);
    EXPECT_EQ(p.NoTerminals().IndexOf(QLatin1String("\xcd" "d")), -1); // a Latin-1 capital I with acute
    p.SetStringsText(QStringLiteral("I"));
    EXPECT_EQ(p.CheckLanguage().Result, srCorrect);
}

TEST(ParserGrammar, MalformedGroupsAreReportedWhenReached)
{
    struct Case {
        const char *body;
        const char *message;
    } cases[] = {
        {"x \"abc", "Incorrect grammar. Literal string not terminated on 'p'"},
        {"x [abc", "Incorrect grammar. Subexpression not terminated on 'p'"},
        {"x (a", "Incorrect grammar. Subexpression not terminated on 'p'"},
        {"x {a|b", "Incorrect grammar. Subexpression not terminated on 'p'"},
        {"x []", "Incorrect grammar. Subexpression is empty on 'p'"},
        {"x {}", "Incorrect grammar. Subexpression is empty on 'p'"},
        {"x <q>", "Incorrect grammar. Subexpression is empty on 'q'"},
    };
    for (const Case &c : cases) {
        TdiSyntaxParser p;
        p.SetGrammarText(QStringLiteral("<p>:") + QLatin1String(c.body) + QStringLiteral("\n<q>:()\n"));
        // Elements before the faulty group match as usual: a mismatch there never reaches it.
        p.SetStringsText(QStringLiteral("y"));
        EXPECT_NE(p.CheckLanguage().Result, srCorrect) << c.body;
        p.SetStringsText(QStringLiteral("x"));
        try {
            p.CheckLanguage();
            ADD_FAILURE() << c.body << " raised nothing";
        } catch (const EParserError &e) {
            EXPECT_EQ(e.Message, QLatin1String(c.message)) << c.body;
        }
        EXPECT_FALSE(p.Parsing());
    }
}

TEST(ParserGrammar, ManyAlternativesInOneGroup)
{
    QString alternatives;
    for (int i = 0; i < 45; ++i)
        alternatives += (i ? QStringLiteral("|") : QString()) + QStringLiteral("k%1~").arg(i);
    TdiSyntaxParser p;
    EXPECT_EQ(Check(p, QStringLiteral("<p>:({%1} )").arg(alternatives), QStringLiteral("k44 k0 k31 k17")).Result,
              srCorrect);
    EXPECT_EQ(Check(p, QStringLiteral("<p>:({%1} )").arg(alternatives), QStringLiteral("k45")).Result, srIncorrect);
}

TEST(ParserGrammar, RepetitionThatTakesNothingEnds)
{
    TdiSyntaxParser p;
    // Each body can be accepted without taking input; the check must still end.
    for (const char *grammar : {"<p>:([#])x \n", "<p>:(<e>)x \n<e>:\n", "<p>:( )x \n", "<p>:({a|[b]})x \n"}) {
        const TParsingResults r = Check(p, QLatin1String(grammar), QStringLiteral("x"));
        EXPECT_EQ(r.Result, srCorrect) << grammar;
    }
    // An accepted iteration that took something still repeats.
    EXPECT_EQ(Check(p, QStringLiteral("<p>:([#])x "), QStringLiteral("123x")).Result, srCorrect);
}

TEST(ParserGrammar, EmptyGrammarMatchesOnlyEmptyInput)
{
    TdiSyntaxParser p;
    p.SetStringsText(QString());
    EXPECT_EQ(p.CheckLanguage().Result, srCorrect);
    p.SetStringsText(QStringLiteral("x"));
    EXPECT_EQ(p.CheckLanguage().Result, srOverFlow);
}

TEST(ParserGrammar, AcceptedCharacterAsksTheRule)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:(<d>)\n<d>:&\n"));
    std::vector<int> asked;
    p.NoTerminals()[1]->OnAcceptCharacter = [&](TNoTerminalNode *node, int pos) {
        EXPECT_EQ(node->NoTerminalIndex, 1);
        asked.push_back(pos);
        return p.Input()[pos - 1] != u'\n';
    };
    p.SetStringsText(QStringLiteral("ab"));
    EXPECT_EQ(p.CheckLanguage().Result, srOverFlow);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.Node()->Nodes.Count(), 2);
}

TEST(ParserGrammar, SuggestionNamesTheExpectedCharacter)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:end~"));
    p.SetStringsText(QStringLiteral("en"));
    p.TargetPos = 2;
    const TParsingResults r = p.CheckLanguage();
    EXPECT_EQ(r.Result, srIncomplete);
    EXPECT_EQ(r.Suggestion, QChar(u'd'));
    // An unterminated string suggests nothing.
    p.TargetPos = 0;
    p.SetGrammarText(QStringLiteral("<p>:x$"));
    p.SetStringsText(QStringLiteral("x'it''s"));
    const TParsingResults open = p.CheckLanguage();
    EXPECT_EQ(open.Result, srIncomplete);
    EXPECT_EQ(open.Suggestion, QChar());
}

// A group that fails on its opening character reports exactly what a full match of it reports.
// A remark opener right after that character makes the matcher take the full road; one that
// never completes changes nothing else, so both checks must agree field by field.
TEST(ParserGrammar, OpeningCharacterFailureReportsAsAFullMatch)
{
    const char *grammars[] = {
        "<p>:x{\"ab\"|\"cd\"} ",  "<p>:x[\"ab\"]q! ", "<p>:x(\"ab\") ",  "<p>:x{ab|\"c\"d|<q>} \n<q>:q!",
        "<p>:x{<q>|\"zz\"} \n<q>:\"qq\"",
    };
    for (const char *grammar : grammars) {
        for (const char *input : {"xq!", "xz!", "xa!"}) {
            TParsingResults got[2];
            int effort[2] = {};
            for (int full = 0; full < 2; ++full) {
                TdiSyntaxParser p;
                p.ReplayFromLength = 0;
                p.Comments.Clear();
                if (full)
                    p.Comments.Add(QStringLiteral("!!"), QStringLiteral("\n"));
                p.SetGrammarText(QString::fromUtf8(grammar));
                p.SetStringsText(QString::fromUtf8(input));
                got[full] = p.CheckLanguage();
                effort[full] = p.Effort();
            }
            ExpectSameCheck(got[0], effort[0], got[1], effort[1], std::string(grammar) + " on " + input);
        }
    }
}

// A failure on a character a body cannot open with is replayed at later positions instead of
// being walked again; a parser that watches its nodes walks every attempt. Over many small
// inputs both must agree on the result, the effort and the tree. The grammars put every kind
// of element at the opening of a rule: word ends (which give "(" and ";" back), blanks with
// and without a line break, string tokens, rules that match nothing, optional prefixes, and
// remarks (the default pair "{" "}") with a handler, so that remarks are pending when a rule
// gives them up.
TEST(ParserGrammar, ReplayedFailuresMatchWalkedOnes)
{
    const char *grammars[] = {
        "<p>:({<k>|<n>|<s>|<w>|<o>} )\n<k>:if~\n<n>:(#)\n<s>:$\n<w>:{@|_}[({@|#})]\n<o>:{\"(\"|\";\"|\")\"}",
        "<p>:(<e>[;])\n<e>:{<t> \\<t>|<t> ^x|\"(\"<e>\")\"|<t>}\n<t>:[-]{a|b|1}",
        "<p>:{<a>|<b>}[(<c>)] \n<a>:[<z>]x\n<b>:<z>y\n<c>:{<a>|<b>|;|<d>}\n<z>:\n<d>:[( )]q",
        "<p>:(<a>)\n<a>:{<b>|<c>}[ ]\n<b>:\"if\"(<c>)\n<c>:[\"(\"]{#|a}[\")\"]",
    };
    const char16_t alphabet[] = u"ab1x;()q- \n'if{}y";
    const int letters = int(std::size(alphabet)) - 1;
    unsigned seed = 12345;
    auto random = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (const char *grammar : grammars) {
        TdiSyntaxParser fast;
        TdiSyntaxParser walked;
        fast.SetGrammarText(QString::fromUtf8(grammar));
        fast.ReplayFromLength = 0; // the inputs are short
        walked.SetGrammarText(QString::fromUtf8(grammar));
        walked.OnNewNode = [](TNoTerminalNode *) {};
        fast.OnExtractRemark = [](TdiSyntaxParser *, int, int) {};
        walked.OnExtractRemark = fast.OnExtractRemark;
        for (int n = 0; n < 400; ++n) {
            QString input;
            const int length = 1 + random(16);
            for (int i = 0; i < length; ++i)
                input += QChar(alphabet[random(letters)]);
            const int target = random(4) == 0 ? 1 + random(length) : 0;
            const std::string where = std::string(grammar) + " on \"" + input.toStdString() + "\"";
            fast.SetStringsText(input);
            walked.SetStringsText(input);
            fast.TargetPos = walked.TargetPos = target;
            const TParsingResults a = fast.CheckLanguage();
            const TParsingResults b = walked.CheckLanguage();
            ExpectSameCheck(a, fast.Effort(), b, walked.Effort(), where);
        }
    }
}

} // namespace
