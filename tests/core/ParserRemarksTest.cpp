// Remarks (comments) in the input, the remark handler, and included buffers.

#include "diParser.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh parser with the same two remark styles. Parse loads grammar and text and
// runs the check. Handlers are set on p before Parse, because they are called while the check
// runs.
class ParserRemarks : public ::testing::Test {
protected:
    ParserRemarks()
    {
        // Drops whatever pairs the parser already holds, so the tests depend only on the two added
        // here.
        p.Comments.Clear();
        p.Comments.Add(QStringLiteral("/*"), QStringLiteral("*/"));
        // The closing line feed belongs to the remark, so handlers receive "// two\n" with its
        // last character.
        p.Comments.Add(QStringLiteral("//"), QStringLiteral("\n"));
    }
    TSyntaxResult Parse(const QString &grammar, const QString &input)
    {
        p.SetGrammarText(grammar);
        p.SetStringsText(input);
        return p.CheckLanguage().Result;
    }
    // The remarks the handler was given, as their texts.
    void RecordRemarks()
    {
        p.OnExtractRemark = [this](TdiSyntaxParser *parser, int start, int final) {
            remarks << parser->Input().mid(start - 1, final - start + 1);
        };
    }

    TdiSyntaxParser p;
    QStringList remarks;
};

TEST_F(ParserRemarks, RemarksAreSkippedBetweenAndInsideTokens)
{
    struct Case {
        const char *grammar;
        const char *input;
        TSyntaxResult result;
    } cases[] = {
        {"<p>:begin~ ", "be/*x*/gin ", srCorrect},
        {"<p>: begin~ ", "/*a*/ begin // end\n", srCorrect},
        {"<p>:a b ", "a/*1*//*2*/b", srCorrect},        // one remark right after another
        {"<p>:a ", "a /* never closed\nb", srCorrect},   // runs to the end of the input
        {"<p>:if~\"(\"x\")\" ", "if(/*c*/x)", srCorrect}, // "(" given back before the remark
        {"<p>:$ ", "'a/*b*/c'", srCorrect},            // no remarks inside a string
        {"<p>:$x ", "'a'/*b*/x", srIncorrect},         // nor right after one
    };
    // The unclosed remark shows why the result matters: the grammar takes a single "a", so
    // srCorrect means that the "b" on the next line was swallowed too.
    for (const Case &c : cases)
        EXPECT_EQ(Parse(QLatin1String(c.grammar), QLatin1String(c.input)), c.result) << c.input;
}

TEST_F(ParserRemarks, StrTokenDropsTheRemark)
{
    ASSERT_EQ(Parse(QStringLiteral("<p>:<id> \n<id>:@[({@|_})]"), QStringLiteral("ab/*x*/d")), srCorrect);
    TNoTerminalNode *id = p.Node()->Nodes[0];
    // InputToken gives the raw span, remark included. StrToken ends where the remark begins, so
    // the "d" that the rule matched after it is absent as well.
    EXPECT_EQ(id->InputToken(), QStringLiteral("ab/*x*/d"));
    EXPECT_EQ(id->StrToken(), QStringLiteral("ab"));
}

TEST_F(ParserRemarks, HandlerGetsEachRemarkWithItsPositions)
{
    RecordRemarks();
    std::vector<std::pair<int, int>> spans;
    // Copied before the handler is replaced, so the new one can check the parser's state and still
    // pass the remark on to the recorder.
    auto record = p.OnExtractRemark;
    p.OnExtractRemark = [&](TdiSyntaxParser *parser, int start, int final) {
        EXPECT_TRUE(parser->ProcessingRemarks());
        // By the time the handler runs, the parser already stands just past the remark: at 10 for
        // the one spanning 3 to 9.
        EXPECT_EQ(parser->CurrentInputPos(), final + 1);
        spans.emplace_back(start, final);
        record(parser, start, final);
    };
    ASSERT_EQ(Parse(QStringLiteral("<p>:(@ )"), QStringLiteral("a /*one*/ b // two\nc")), srCorrect);
    EXPECT_EQ(remarks, (QStringList{QStringLiteral("/*one*/"), QStringLiteral("// two\n")}));
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{3, 9}, {13, 19}}));
    EXPECT_FALSE(p.ProcessingRemarks());
}

TEST_F(ParserRemarks, RemarksOfARefusedBranchAreReported)
{
    RecordRemarks();
    std::vector<int> refusedFrom;
    // A null include means the main input. The position is where the refused branch began, here 1,
    // so a remark starting at 3 falls within what was given back. A handler that collects remarks
    // needs this call to avoid keeping duplicates.
    p.OnRefuseRemarks = [&](TInclude *include, int pos) {
        EXPECT_EQ(include, nullptr);
        refusedFrom.push_back(pos);
    };
    ASSERT_EQ(Parse(QStringLiteral("<p>:{a b|a c} "), QStringLiteral("a /*r*/ c")), srCorrect);
    // The first alternative read the remark and was refused; the second read it again.
    EXPECT_EQ(refusedFrom, (std::vector<int>{1}));
    EXPECT_EQ(remarks, (QStringList{QStringLiteral("/*r*/"), QStringLiteral("/*r*/")}));
}

TEST_F(ParserRemarks, PriorDelimsLimitWhereAnOpenerCounts)
{
    p.Comments.Clear();
    // An opener counts only at the start of the text or right after one of these characters. In
    // "a#1 #c" the first "#" follows "a" and is ordinary text, while the second follows a space
    // and opens a remark.
    p.Comments.Add(QStringLiteral("#"), QStringLiteral("\n")).PriorDelims = QStringLiteral(" :\r\n");
    p.Comments.Add(QStringLiteral("REM "), QStringLiteral("\n")).PriorDelims = QStringLiteral(" :\r\n");
    RecordRemarks();
    ASSERT_EQ(Parse(QStringLiteral("<p>:(%)"), QStringLiteral("#top\na#1 #c\n:#d\nxrem y\nrem z")), srCorrect);
    // "REM " matches "rem " in any case, but not inside "xrem". The last remark ends in a line
    // feed that the source lacks, since the parser adds one to the text.
    EXPECT_EQ(remarks, (QStringList{QStringLiteral("#top\n"), QStringLiteral("#c\n"), QStringLiteral("#d\n"),
                                    QStringLiteral("rem z\n")}));
    // StrToken honours the same condition.
    ASSERT_EQ(Parse(QStringLiteral("<p>:<t>\n<t>:(%)"), QStringLiteral("a#1 #c")), srCorrect);
    EXPECT_EQ(p.Node()->Nodes[0]->StrToken(), QStringLiteral("a#1 "));
}

TEST_F(ParserRemarks, ContinueOnRemarksSkipsARegion)
{
    p.Comments.Clear();
    p.Comments.Add(QStringLiteral("{"), QStringLiteral("}"));
    // From "{skip}" until "{end}" the parser passes over ordinary text and only looks for remarks,
    // so "b c" yields no nodes and just "a" and "d" remain.
    p.OnExtractRemark = [](TdiSyntaxParser *parser, int start, int final) {
        const QString text = parser->Input().mid(start - 1, final - start + 1);
        if (text == QStringLiteral("{skip}"))
            parser->SetContinueOnRemarks(true);
        else if (text == QStringLiteral("{end}"))
            parser->SetContinueOnRemarks(false);
    };
    ASSERT_EQ(Parse(QStringLiteral("<p>:(<id> )\n<id>:@"), QStringLiteral("a {skip} b c {end} d")), srCorrect);
    ASSERT_EQ(p.Node()->Nodes.Count(), 2);
    EXPECT_EQ(p.Node()->Nodes[1]->InputToken(), QStringLiteral("d"));
}

TEST_F(ParserRemarks, RemarkTimeOperationsAreRefusedOutsideTheHandler)
{
    // Each name must be spelled exactly like its method, because the expected message is built
    // from it.
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"SetContinueOnRemarks", [&] { p.SetContinueOnRemarks(true); }},
        {"SetCurrentInputPos", [&] { p.SetCurrentInputPos(3); }},
        {"SetCurrentMaxInputPos", [&] { p.SetCurrentMaxInputPos(3); }},
        {"SetInput", [&] { p.SetInput(QStringLiteral("x")); }},
        {"IncludeInput", [&] { p.IncludeInput(QStringLiteral("x")); }},
    };
    for (const auto &[name, call] : operations) {
        try {
            call();
            ADD_FAILURE() << name;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QLatin1String(name) + QStringLiteral(" should only be called when processing input remarks"));
        }
    }
}

TEST_F(ParserRemarks, IncludedBufferIsParsedInPlace)
{
    p.Comments.Clear();
    p.Comments.Add(QStringLiteral("{"), QStringLiteral("}"));
    int asked = 0;
    p.OnIncludeInput = [&](TdiSyntaxParser *, const QString &name, QString &text, TObject *&) {
        ++asked;
        // Only lower-case "inc" gets text here. Were the handler asked again for "INC", the second
        // include would come out empty.
        text = name == QStringLiteral("inc") ? QStringLiteral("two three ") : QString();
    };
    p.OnExtractRemark = [](TdiSyntaxParser *parser, int start, int final) {
        const QString text = parser->Input().mid(start - 1, final - start + 1);
        if (text.startsWith(QStringLiteral("{$I ")))
            parser->IncludeInput(text.mid(4, text.size() - 5));
    };
    const QString source = QStringLiteral("one {$I inc} four {$I INC} five");
    ASSERT_EQ(Parse(QStringLiteral("<p>:(<id> )\n<id>:@[(@)]"), source), srCorrect);
    QStringList words;
    for (int i = 0; i < p.Node()->Nodes.Count(); ++i) {
        TNoTerminalNode *n = p.Node()->Nodes[i];
        // The star marks nodes whose Include is set, that is, those read from the included buffer
        // and not from the main text.
        words << n->InputToken() + (n->Include ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(words.join(u' '), QStringLiteral("one two* three* four two* three* five"));
    EXPECT_EQ(asked, 1); // the second include of the same name (any case) reuses the buffer
    EXPECT_EQ(p.Includes().Count(), 1);
    // Included text is never spliced into the main input, which keeps its directives and gains
    // only the final line feed.
    EXPECT_EQ(p.Input(), source + u'\n');
}

} // namespace
