// What parsers share: nodes handed from one parser's tree to another's check, and the compiled
// rules of a grammar that several parsers load.

#include "diParser.h"

#include <gtest/gtest.h>

namespace {

QString TreeDump(const TNoTerminalNode *node)
{
    QString out = QStringLiteral("%1:%2-%3[").arg(node->NoTerminalIndex).arg(node->InputInitialPos).arg(node->InputFinalPos());
    for (int i = 0; i < node->Nodes.Count(); ++i)
        out += TreeDump(node->Nodes[i]);
    return out + u']';
}

// Every node below the root belongs to this parser's main input.
bool OwnedBy(const TNoTerminalNode *node, const TdiSyntaxParser *parser)
{
    for (int i = 0; i < node->Nodes.Count(); ++i) {
        const TNoTerminalNode *child = node->Nodes[i];
        if (child->diSyntaxParser != parser || child->Include || child->ParentNode() != node || !OwnedBy(child, parser))
            return false;
    }
    return true;
}

const QString kList = QStringLiteral("<list>:<item>[(, <item>)] \n<item>:{<call>|<name>}\n<call>:<name>\"(\"<list>\")\"\n<name>:@[(@)]");

TEST(ParserSharing, NodesOfAReleasedTreeServeTheNextCheckOfAnyParser)
{
    const QString text = QStringLiteral("a, f(b, g(c, d)), e");
    TdiSyntaxParser first;
    first.SetGrammarText(kList);
    first.SetStringsText(text);
    ASSERT_EQ(first.CheckLanguage().Result, srCorrect);
    const QString expected = TreeDump(first.Node());

    // Another grammar's deeper trees, made and released in between, leave their nodes for reuse.
    {
        TdiSyntaxParser other;
        other.SetGrammarText(QStringLiteral("<p>:(<w> )\n<w>:@[(<c>)]\n<c>:{@|#}"));
        other.SetStringsText(QStringLiteral("abc1 de2f g3h4i5 ").repeated(50));
        ASSERT_EQ(other.CheckLanguage().Result, srCorrect);
        other.ReleaseTree();
        EXPECT_EQ(other.Node()->Nodes.Count(), 0);
        EXPECT_EQ(other.Input(), QStringLiteral("abc1 de2f g3h4i5 ").repeated(50) + u'\n'); // kept
    }
    first.ReleaseTree();

    TdiSyntaxParser again;
    again.SetGrammarText(kList);
    again.SetStringsText(text);
    ASSERT_EQ(again.CheckLanguage().Result, srCorrect);
    EXPECT_EQ(TreeDump(again.Node()), expected);
    EXPECT_TRUE(OwnedBy(again.Node(), &again));
}

TEST(ParserSharing, ParsersOfOneGrammarKeepTheirOwnRules)
{
    TdiSyntaxParser a;
    TdiSyntaxParser b;
    a.SetGrammarText(kList);
    b.SetGrammarText(kList);
    // b's names become digits; a, loaded from the same text, keeps letters.
    b.NoTerminals().GetItem(3)->SetSyntax(QStringLiteral("#[(#)]"));
    const auto check = [](TdiSyntaxParser &p, const QString &text) {
        p.SetStringsText(text);
        return p.CheckLanguage().Result;
    };
    EXPECT_EQ(check(a, QStringLiteral("f(x, y)")), srCorrect);
    EXPECT_NE(check(a, QStringLiteral("1(2, 3)")), srCorrect);
    EXPECT_EQ(check(b, QStringLiteral("1(2, 3)")), srCorrect);
    EXPECT_NE(check(b, QStringLiteral("f(x, y)")), srCorrect);
    // A parser with another string delimiter works out its own openings from the same rules.
    TdiSyntaxParser c;
    c.SetGrammarText(QStringLiteral("<p>:($ )"));
    c.StringDelimitter = QLatin1Char('"');
    TdiSyntaxParser d;
    d.SetGrammarText(QStringLiteral("<p>:($ )"));
    EXPECT_EQ(check(c, QStringLiteral("\"x\" \"y\"")), srCorrect);
    EXPECT_EQ(check(d, QStringLiteral("'x' 'y'")), srCorrect);
    EXPECT_NE(check(d, QStringLiteral("\"x\" \"y\"")), srCorrect);
}

} // namespace
