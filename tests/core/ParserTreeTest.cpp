// The parse tree: nodes and positions, backtracking, the scan that drives code generation,
// rebuilding the input from the nodes, positions to rows and columns.

#include "diParser.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace {

class ParserTree : public ::testing::Test {
protected:
    TParsingResults Parse(const QString &grammar, const QString &input)
    {
        p.SetGrammarText(grammar);
        p.SetStringsText(input);
        return p.CheckLanguage();
    }
    TNoTerminalNode *Child(int i) const { return p.Node()->Nodes[i]; }

    TdiSyntaxParser p;
};

TEST_F(ParserTree, NodesCarryTheirRuleAndSpan)
{
    ASSERT_EQ(Parse(QStringLiteral("<p>:(<id> )\n<id>:@[(@)]<e>\n<e>:"), QStringLiteral("ab cde")).Result, srCorrect);
    TNoTerminalNode *root = p.Node();
    EXPECT_EQ(root->InputInitialPos, 1);
    EXPECT_EQ(root->InputFinalPos(), 7); // the line feed after the last line included
    ASSERT_EQ(root->Nodes.Count(), 2);
    TNoTerminalNode *cde = Child(1);
    EXPECT_EQ(cde->NoTerminalIndex, 1);
    EXPECT_EQ(cde->NoTerminal()->IdS, QStringLiteral("id"));
    EXPECT_EQ(cde->ParentNode(), root);
    EXPECT_EQ(cde->InputInitialPos, 4);
    EXPECT_EQ(cde->InputFinalPos(), 6);
    EXPECT_EQ(cde->InputToken(), QStringLiteral("cde"));
    EXPECT_EQ(cde->TokenLenght(), 3);
    EXPECT_EQ(cde->GetInputChar(0), QChar(u'c'));
    EXPECT_EQ(cde->InitialPos(), 4);
    // The empty rule matched and made a node that spans nothing.
    ASSERT_EQ(cde->Nodes.Count(), 1);
    TNoTerminalNode *empty = cde->Nodes[0];
    EXPECT_EQ(empty->InputInitialPos, 7);
    EXPECT_EQ(empty->InputFinalPos(), 6);
    EXPECT_EQ(empty->InputToken(), QString());
    EXPECT_EQ(empty->InitialPos(), 4); // relative to its parent
    EXPECT_EQ(cde->Nodes.IndexOf(2), 0);
    EXPECT_EQ(cde->Nodes.FindByNoTerminalName(QStringLiteral("E")), empty);
    EXPECT_EQ(root->Nodes.FindByNoTerminalName(QStringLiteral("nope")), nullptr);
}

TEST_F(ParserTree, BacktrackingRemovesRefusedNodes)
{
    int made = 0;
    std::vector<int> refused;
    p.OnNewNode = [&](TNoTerminalNode *) { ++made; };
    p.OnRefuseNode = [&](TNoTerminalNode *n) { refused.push_back(n->InputInitialPos); };
    ASSERT_EQ(Parse(QStringLiteral("<p>:{<a>x|<a>y|<a>z} \n<a>:@"), QStringLiteral("bz")).Result, srCorrect);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(refused, (std::vector<int>{1, 1}));
    ASSERT_EQ(p.Node()->Nodes.Count(), 1);
    EXPECT_EQ(Child(0)->InputToken(), QStringLiteral("b"));
}

TEST_F(ParserTree, AcceptNodeCanRefuseAMatch)
{
    p.SetGrammarText(QStringLiteral("<p>:(<id> )\n<id>:@[(@)]"));
    p.NoTerminals()[1]->OnAcceptNode = [](TNoTerminalNode *n) {
        return !SameText(n->InputToken(), QStringLiteral("if"));
    };
    p.SetStringsText(QStringLiteral("a b IF c"));
    const TParsingResults r = p.CheckLanguage();
    EXPECT_EQ(r.Result, srOverFlow);
    EXPECT_EQ(r.InputPos, 5);
    EXPECT_EQ(p.Node()->Nodes.Count(), 2);
}

TEST_F(ParserTree, ScanRunsHandlersInOrderReversedAndPruned)
{
    p.SetGrammarText(QStringLiteral("<p>:(<s> )\n<s>R:<id>=<id>\n<id>:@\n<skip>:"));
    QStringList trace;
    auto before = [&](TNoTerminalNode *n) {
        trace << QStringLiteral("+%1@%2").arg(n->InputToken()).arg(p.ScanningInputPos());
    };
    auto after = [&](TNoTerminalNode *n) {
        trace << QStringLiteral("-%1@%2").arg(n->InputToken()).arg(p.ScanningInputPos());
    };
    p.NoTerminals()[1]->AssignNodeScanningEvents(before, after);
    p.NoTerminals()[2]->AssignNodeScanningEvents(nullptr, after);
    p.SetStringsText(QStringLiteral("a=b c=d"));
    ASSERT_EQ(p.CheckLanguage().Result, srCorrect);
    EXPECT_TRUE(p.ScanSyntaxTree());
    // <s> is marked R: its right-hand side is scanned before its target.
    EXPECT_EQ(trace.join(u' '), QStringLiteral("+a=b@1 -b@3 -a@1 -a=b@3 +c=d@5 -d@7 -c@5 -c=d@7"));

    // A before-handler that disables branching skips the children, not its after-handler.
    trace.clear();
    p.NoTerminals()[1]->OnBeforeNodeScan = [&](TNoTerminalNode *n) {
        before(n);
        p.DisableBranching = n->InputToken().startsWith(u'a');
    };
    p.ScanSyntaxTree();
    EXPECT_EQ(trace.join(u' '), QStringLiteral("+a=b@1 -a=b@3 +c=d@5 -d@7 -c@5 -c=d@7"));
}

// The children of a rule marked ScannedAsTaken are scanned as a repetition takes them, before
// the rest of the node is matched: the handlers run as a scan after the check runs them, and the
// node keeps only what was taken since. A node the check takes back after its scan began
// (the text matched another way) makes ScanSyntaxTree refuse to scan: the caller checks again.
TEST(ParserEarlyScan, MarkedRulesAreScannedAsTheirChildrenAreTaken)
{
    struct Scan {
        QStringList trace;
        int longest = 0; // the most siblings in the tree a statement's scan saw
        bool scanned = false;
        bool disable = false; // <m> disables branching
    };
    const QString grammar = QStringLiteral(
        "<p>:[(<d> )]<m>\n<m>:{<b> . |<b> |(<s> )}\n<b>:\"{\" [({<b>|<s>} )]\"}\"\n<s>:@=@;\n<d>:#");
    auto run = [&](const QString &input, bool early, bool disable = false) {
        TdiSyntaxParser p;
        p.Comments.Clear();
        p.SetGrammarText(grammar);
        Scan scan;
        for (int r = 0; r < p.NoTerminals().Count(); ++r) {
            p.NoTerminals()[r]->AssignNodeScanningEvents(
                [&, r](TNoTerminalNode *n) {
                    scan.trace << QStringLiteral("+%1@%2").arg(n->NoTerminal()->IdS).arg(p.ScanningInputPos());
                    if (r == 1)
                        p.DisableBranching = disable;
                },
                [&](TNoTerminalNode *n) {
                    scan.trace << QStringLiteral("-%1@%2").arg(n->InputToken().trimmed()).arg(p.ScanningInputPos());
                    if (n->NoTerminal()->IdS != u"s")
                        return;
                    // The siblings still in the tree (those given back leave a stand-in).
                    int held = 0;
                    for (int i = 0; i < n->OwnerNodes()->Count(); ++i)
                        held += n->OwnerNodes()->GetItem(i)->InputInitialPos > 0;
                    scan.longest = std::max(scan.longest, held);
                });
        }
        p.NoTerminals()[1]->ScannedAsTaken = true;
        p.NoTerminals()[2]->ScannedAsTaken = true;
        p.ScanWhileChecking = early;
        p.SetStringsText(input);
        EXPECT_EQ(p.CheckLanguage().Result, srCorrect) << input.toStdString();
        scan.scanned = p.ScanSyntaxTree();
        return scan;
    };
    QString many = QStringLiteral("{");
    for (int i = 0; i < 50; ++i)
        many += QStringLiteral(" a=b;");
    many += QStringLiteral(" {c=d;} e=f;}.");
    for (const QString &input : {QStringLiteral("1 2 {a=b; {c=d; {}} e=f;}."), QStringLiteral("a=b; c=d;"),
                                 QStringLiteral("{ {a=b;} }."), many}) {
        for (bool disable : {false, true}) {
            const Scan late = run(input, false, disable);
            const Scan early = run(input, true, disable);
            EXPECT_TRUE(early.scanned) << input.toStdString();
            EXPECT_EQ(early.trace, late.trace) << input.toStdString();
        }
    }
    EXPECT_EQ(run(many, false).longest, 52);
    EXPECT_EQ(run(many, true).longest, 1);

    // Without the dot, the first form takes the block, fails after it and drops it.
    const QString noDot = QStringLiteral("{a=b; {c=d;} e=f;}");
    const Scan withdrawn = run(noDot, true);
    EXPECT_FALSE(withdrawn.scanned);
    EXPECT_FALSE(withdrawn.trace.isEmpty()); // the scan had begun
    const Scan late = run(noDot, false);
    EXPECT_TRUE(late.scanned);
    EXPECT_EQ(late.trace.join(u' '),
              QStringLiteral("+p@1 +m@1 +b@1 +s@2 -a=b;@5 +b@7 +s@8 -c=d;@11 -{c=d;}@12 +s@14 -e=f;@17 "
                             "-{a=b; {c=d;} e=f;}@18 -{a=b; {c=d;} e=f;}@19 -{a=b; {c=d;} e=f;}@19"));
}

// A failure of a handler while the check runs is held: the check goes on, and ScanSyntaxTree
// raises it, unless the scan was taken back.
TEST(ParserEarlyScan, AHandlersFailureIsRaisedAfterTheCheck)
{
    TdiSyntaxParser p;
    p.Comments.Clear();
    p.SetGrammarText(QStringLiteral("<p>:<m>\n<m>:{<b> . |<b> }\n<b>:\"{\" [(<s> )]\"}\"\n<s>:@=@;"));
    int scans = 0;
    p.NoTerminals()[3]->OnAfterNodeScan = [&](TNoTerminalNode *n) {
        ++scans;
        if (n->InputToken().startsWith(u'x'))
            throw Exception(QStringLiteral("no x"));
    };
    p.NoTerminals()[1]->ScannedAsTaken = true;
    p.NoTerminals()[2]->ScannedAsTaken = true;
    p.ScanWhileChecking = true;
    p.SetStringsText(QStringLiteral("{a=b; x=y; c=d;}."));
    ASSERT_EQ(p.CheckLanguage().Result, srCorrect);
    EXPECT_EQ(scans, 2); // none after the failure
    try {
        p.ScanSyntaxTree();
        ADD_FAILURE() << "the held failure was not raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("no x"));
    }
    // Taken back: the failure may come from a scan of what the text is not.
    p.SetStringsText(QStringLiteral("{a=b; x=y; c=d;}"));
    ASSERT_EQ(p.CheckLanguage().Result, srCorrect);
    EXPECT_FALSE(p.ScanSyntaxTree());
    // A syntax error after the failure is the check's verdict.
    p.SetStringsText(QStringLiteral("{a=b; x=y; c=d;"));
    EXPECT_NE(p.CheckLanguage().Result, srCorrect);
}

TEST_F(ParserTree, FindNodeByPosition)
{
    ASSERT_EQ(Parse(QStringLiteral("<p>:(<s> )\n<s>:<id>=<id>\n<id>:@[(@)]"), QStringLiteral("ab=c de=f")).Result,
              srCorrect);
    EXPECT_EQ(p.FindNodeByPosition(2)->InputToken(), QStringLiteral("ab"));
    EXPECT_EQ(p.FindNodeByPosition(3)->InputToken(), QStringLiteral("ab=c"));
    EXPECT_EQ(p.FindNodeByPosition(5), p.Node());
    EXPECT_EQ(p.FindNodeByPosition(9)->InputToken(), QStringLiteral("f"));
    for (int outside : {0, 11}) {
        try {
            p.FindNodeByPosition(outside);
            ADD_FAILURE() << outside;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QStringLiteral("Tentativa de acessar uma posição inexistente no fonte"));
        }
    }
}

TEST_F(ParserTree, RebuildFromNodesRewritesTextAndKeepsSpans)
{
    p.SetGrammarText(QStringLiteral("<p>:(<pair> )\n<pair>:<id>=<id>\n<id>:@[(@)]"));
    p.NoTerminals()[2]->OnNodeStringChange = [](TNoTerminalNode *n) {
        return n->InputToken().size() == 1 ? QStringLiteral("xyz") : QStringLiteral("q");
    };
    QStringList seen;
    p.NoTerminals()[1]->OnNodeStringChange = [&](TNoTerminalNode *n) {
        seen << n->InputToken(); // children were rewritten first
        return QStringLiteral("[%1]").arg(n->InputToken());
    };
    p.SetStringsText(QStringLiteral("a=bcd ef=g"));
    ASSERT_EQ(p.CheckLanguage().Result, srCorrect);
    EXPECT_EQ(p.RebuildFromNodes(), QStringLiteral("[xyz=q] [q=xyz]\n"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("xyz=q"), QStringLiteral("q=xyz")}));
    ASSERT_EQ(p.Node()->Nodes.Count(), 2);
    EXPECT_EQ(Child(0)->InputToken(), QStringLiteral("[xyz=q]"));
    EXPECT_EQ(Child(1)->InputToken(), QStringLiteral("[q=xyz]"));
    EXPECT_EQ(p.Node()->InputToken(), p.Input());
}

TEST_F(ParserTree, ChangeNodeStringShiftsTheOtherNodes)
{
    ASSERT_EQ(Parse(QStringLiteral("<p>:(<s> )\n<s>:<id>=<id>\n<id>:@[(@)]"), QStringLiteral("a=b c=d")).Result,
              srCorrect);
    TNoTerminalNode *firstPair = Child(0);
    firstPair->Nodes[1]->ChangeNodeString(QStringLiteral("long"));
    EXPECT_EQ(p.Input(), QStringLiteral("a=long c=d\n"));
    EXPECT_EQ(firstPair->InputToken(), QStringLiteral("a=long"));
    EXPECT_EQ(firstPair->Nodes[0]->InputToken(), QStringLiteral("a"));
    EXPECT_EQ(Child(1)->InputToken(), QStringLiteral("c=d"));
    EXPECT_EQ(Child(1)->Nodes[1]->InputToken(), QStringLiteral("d"));
    // A node's new text frees its children.
    Child(1)->ChangeNodeString(QStringLiteral("x"));
    EXPECT_EQ(Child(1)->Nodes.Count(), 0);
    EXPECT_EQ(p.Input(), QStringLiteral("a=long x\n"));
}

TEST_F(ParserTree, ClearIsRefusedWhileParsing)
{
    p.SetGrammarText(QStringLiteral("<p>:<a>\n<a>:x"));
    p.OnNewNode = [&](TNoTerminalNode *) { p.Clear(); };
    p.SetStringsText(QStringLiteral("x"));
    try {
        p.CheckLanguage();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Cannot clear parser when parsing"));
    }
    EXPECT_FALSE(p.Parsing());
    p.OnNewNode = nullptr;
    EXPECT_EQ(p.CheckLanguage().Result, srOverFlow);
}

TEST(ParserInput, TestInputStringAndCustomLexemes)
{
    TdiSyntaxParser p;
    p.SetStringsText(QStringLiteral("Begin X"));
    struct Case {
        int pos;
        const char *text;
        bool caseSensitive, result;
    } cases[] = {
        {1, "begin", false, true}, {1, "begin", true, false}, {1, "Begin", true, true},
        {7, "x\n", false, true},    {7, "x\n?", false, false}, {3, "", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.TestInputString(c.pos, QLatin1String(c.text), c.caseSensitive), c.result) << c.pos << c.text;
    p.SetCustomLexeme(9, QStringLiteral("+-"));
    EXPECT_EQ(p.GetCustomLexeme(9), QStringLiteral("+-"));
    EXPECT_THROW(p.SetCustomLexeme(10, QString()), EListError);
    EXPECT_THROW(p.GetCustomLexeme(-1), EListError);
}

// A text set whole is cut into lines only when they are asked for: they must be the lines of
// the text that was set, whatever happened to the input since.
TEST(ParserInput, LinesAreThoseOfTheTextSetLast)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:(<w> )\n<w>:@[(@)]"));
    struct Case {
        const char *text;
        const char *lines; // joined by '|'
        const char *input;
    } cases[] = {
        {"one two\nthree\n", "one two|three", "one two\nthree\n"},
        {"one\r\ntwo\n", "one|two", "one\ntwo\n"},
        {"one\ntwo", "one|two", "one\ntwo\n"},
        {"\n", "", "\n"},
        {"a\r\rb\r", "a|b", "a\n\nb\n"},
        {"a\r\n\r\nb\n\r", "a|b", "a\n\nb\n\n"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        p.SetStringsText(QString::fromLatin1(c.text));
        EXPECT_EQ(p.Input(), QString::fromLatin1(c.input)) << c.text;
        EXPECT_EQ(p.Strings().GetText().split(u'\n', Qt::SkipEmptyParts).join(u'|'), QString::fromLatin1(c.lines))
            << c.text;
    }

    // Lines asked for after the input was rewritten are still those of the text set.
    p.SetStringsText(QStringLiteral("alpha beta\n"));
    ASSERT_EQ(p.CheckLanguage().Result, srCorrect);
    p.Node()->Nodes[0]->ChangeNodeString(QStringLiteral("gamma"));
    EXPECT_EQ(p.Input(), QStringLiteral("gamma beta\n"));
    EXPECT_EQ(p.Strings().Count(), 1);
    EXPECT_EQ(p.Strings().Get(0), QStringLiteral("alpha beta"));

    // Lines set as lines replace a text not yet cut.
    p.SetStringsText(QStringLiteral("left\n"));
    TStringList lines;
    lines.Add(QStringLiteral("right"));
    p.SetStrings(lines);
    ASSERT_EQ(p.Strings().Count(), 1);
    EXPECT_EQ(p.Strings().Get(0), QStringLiteral("right"));
    EXPECT_EQ(p.Input(), QStringLiteral("right\n"));
}

TEST(ParserPositions, PosToRowCol)
{
    TStringList lines;
    lines.SetText(QStringLiteral("ab\ncd"));
    struct Case {
        int offset, row, col;
    } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 2}, {3, 2, 1}, {5, 2, 2}, {6, 3, 1}, {40, 3, 1}};
    for (const Case &c : cases) {
        int row = -1, col = -1;
        PosToRowCol(lines, c.offset, row, col);
        EXPECT_EQ(row, c.row) << c.offset;
        EXPECT_EQ(col, c.col) << c.offset;
    }
    // An empty line reports column 0.
    lines.SetText(QStringLiteral("ab\n\ncd"));
    int row = 0, col = 0;
    PosToRowCol(lines, 3, row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);
}

// A text given whole is not cut into lines to turn a position into a row and column: the
// answer must be the one the lines give, at every position in and around the text.
TEST(ParserPositions, RowColOfATextAgreesWithItsLines)
{
    for (const char *text : {"ab\ncd\n", "ab\n\n\ncd\n", "\n", "x\n", "ab\r\ncd", "", "ab\ncd"}) {
        TdiSyntaxParser p;
        p.SetStringsText(QString::fromLatin1(text));
        TStringList lines; // cut apart from the parser, which would keep them
        lines.SetText(QString::fromLatin1(text));
        for (int offset = -2; offset <= int(std::strlen(text)) + 2; ++offset) {
            int row = -1, col = -1, wantRow = -1, wantCol = -1;
            p.RowColOf(offset, row, col);
            PosToRowCol(lines, offset, wantRow, wantCol);
            EXPECT_EQ(row, wantRow) << text << " at " << offset;
            EXPECT_EQ(col, wantCol) << text << " at " << offset;
        }
    }
    TdiSyntaxParser none; // no text yet
    int row = 0, col = 0;
    none.RowColOf(5, row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
}

TEST(ParserPositions, SyntaxErrorIsReportedAtTheFailingCharacter)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:(<s> )\n<s>:@[(@)] \"=\" (#)\";\"\n"));
    struct Case {
        const char *source;
        int row, col;
    } cases[] = {
        {"a = 1;\nbb = 22;\ncc = 3x;\n", 3, 7},
        {"a = 1;\n  b == 2;", 2, 6},
        {"a = 1;\nb = 2", 2, 5}, // at the line feed: its line's last column
    };
    for (const Case &c : cases) {
        p.SetStringsText(QString::fromLatin1(c.source));
        const TParsingResults r = p.CheckLanguage();
        EXPECT_NE(r.Result, srCorrect) << c.source;
        int row = 0, col = 0;
        PosToRowCol(p.Strings(), r.MaxInputPos - 1, row, col);
        EXPECT_EQ(row, c.row) << c.source;
        EXPECT_EQ(col, c.col) << c.source;
        EXPECT_EQ(r.NoTerminalIndex, 1) << c.source;
    }
}

TEST(ParserPositions, TargetPosAcceptsAMatchCutShort)
{
    TdiSyntaxParser p;
    p.SetGrammarText(QStringLiteral("<p>:(<w> )\n<w>:hello~"));
    p.SetStringsText(QStringLiteral("hello hel"));
    EXPECT_EQ(p.CheckLanguage().Result, srOverFlow);
    EXPECT_EQ(p.Node()->Nodes.Count(), 1);
    p.TargetPos = 9;
    EXPECT_EQ(p.CheckLanguage().Result, srCorrect);
    ASSERT_EQ(p.Node()->Nodes.Count(), 2);
    EXPECT_EQ(p.Node()->Nodes[1]->InputToken(), QStringLiteral("hel"));
}

} // namespace
