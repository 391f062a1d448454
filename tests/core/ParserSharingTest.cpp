// What parsers share: the memory of one parser's released tree serving another's check, and
// the compiled rules of a grammar that several parsers load.

#include "diParser.h"

#include <gtest/gtest.h>

#include <thread>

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

TEST(ParserSharing, MemoryOfAReleasedTreeServesTheNextCheckOfAnyParser)
{
    const QString text = QStringLiteral("a, f(b, g(c, d)), e");
    TdiSyntaxParser first;
    first.SetGrammarText(kList);
    first.SetStringsText(text);
    ASSERT_EQ(first.CheckLanguage().Result, srCorrect);
    const QString expected = TreeDump(first.Node());

    // Another grammar's deeper trees, made and released in between, leave their memory for reuse.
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

// A tree of a few thousand nodes, one of them with thousands of children: it spans several
// chunks of the arena, and its longest child list is too large for one.
const QString kWords = QStringLiteral("<s>:<p>\n<p>:(<w> )\n<w>:@[(<c>)]\n<c>:{@|#}");

QString Words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("w%1x ").arg(i);
    return text;
}

TEST(ParserSharing, ReleasingOneTreeLeavesTheOthersWhole)
{
    TdiSyntaxParser kept;
    kept.SetGrammarText(kWords);
    kept.SetStringsText(Words(3000));
    ASSERT_EQ(kept.CheckLanguage().Result, srCorrect);
    ASSERT_EQ(kept.Node()->Nodes[0]->Nodes.Count(), 3000);
    const QString expected = TreeDump(kept.Node());

    for (int round = 0; round < 3; ++round) {
        // Consecutive checks in one parser, each releasing the last tree; a tree grown by hand
        // and partly freed node by node is released like any other.
        TdiSyntaxParser busy;
        busy.SetGrammarText(kWords);
        for (int words : {2500, 10, 4000}) {
            busy.SetStringsText(Words(words));
            ASSERT_EQ(busy.CheckLanguage().Result, srCorrect);
            TNoTerminalNode *list = busy.Node()->Nodes[0];
            ASSERT_EQ(list->Nodes.Count(), words);
            list->Nodes.Add(1)->Nodes.Add(2);
            list->Nodes[0]->Nodes.Clear();
            list->Nodes.TakeLast().reset();
        }
        busy.ReleaseTree();
        EXPECT_EQ(busy.Node()->Nodes.Count(), 0);
    }
    EXPECT_EQ(TreeDump(kept.Node()), expected);
    EXPECT_TRUE(OwnedBy(kept.Node(), &kept));
}

TEST(ParserSharing, ThreadsCheckAndReleaseTreesSideBySide)
{
    TdiSyntaxParser reference;
    reference.SetGrammarText(kWords);
    reference.SetStringsText(Words(1500));
    ASSERT_EQ(reference.CheckLanguage().Result, srCorrect);
    const QString expected = TreeDump(reference.Node());

    bool same[2] = {true, true};
    auto work = [&](int slot) {
        for (int round = 0; round < 20; ++round) {
            TdiSyntaxParser p;
            p.SetGrammarText(kWords);
            p.SetStringsText(Words(1500));
            same[slot] = same[slot] && p.CheckLanguage().Result == srCorrect && TreeDump(p.Node()) == expected;
            if (round % 2)
                p.ReleaseTree(); // else the tree ends with the parser
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);

    // A tree made on one thread and released on another.
    std::thread([&] { reference.ReleaseTree(); }).join();
    reference.SetStringsText(Words(1500));
    ASSERT_EQ(reference.CheckLanguage().Result, srCorrect);
    EXPECT_EQ(TreeDump(reference.Node()), expected);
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
        p.ReplayFromLength = 0; // the openings are asked for on short texts too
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
