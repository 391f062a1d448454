// Parse speed of the dialect grammars on generated units of ordinary code.
// Run: build/bench/parser/bench_parser

#include "Languages.Grammars.h"
#include "diParser.h"

#include <QSet>
#include <benchmark/benchmark.h>

namespace {

// Builds the unit from whole nine-line functions, so the result is at least wantedLines long and
// overshoots by at most eight. For 1000 the loop stops after 111 functions at 2 + 999 = 1001
// lines, and the three-line main block brings it to 1004.
QString MirovanUnit(int wantedLines)
{
    QString src = QStringLiteral("uses Classes;\nvar i, s, total;\n");
    int lines = 2;
    // The 3 held back is the main block appended after the loop; 9 per pass must match the
    // newlines the body really appends.
    for (int n = 0; lines < wantedLines - 3; ++n) {
        src += QStringLiteral("function Calc%1(a, b: integer): integer\n{\n").arg(n);
        src += QStringLiteral("  result = a + b * %1 - (a div 2);\n").arg(n);
        src += QStringLiteral("  if (a > b) { result = result - 1; } else { result = result + 1; }\n");
        src += QStringLiteral("  for i = 0 to 10 { s = s + Memo1.Lines[i]; } // sum\n");
        src += QStringLiteral("  while (i < 10) { i = i + 1; }\n");
        src += QStringLiteral("  Memo1.Lines.Add('line ' + IntToStr(i) + #13#10);\n");
        src += QStringLiteral("  total = Max(total, Form1.Edit1.Text.Length) * 2;\n");
        src += QStringLiteral("}\n");
        lines += 9;
    }
    src += QStringLiteral("{\n  total = Calc1(1, 2);\n}\n");
    return src;
}

void MirovanParse(benchmark::State &state)
{
    TdiSyntaxParser parser;
    parser.SetGrammarText(QString::fromLatin1(MRVGrammar));
    parser.Comments.Clear();
    parser.Comments.Add(QStringLiteral("(*"), QStringLiteral("*)"));
    parser.Comments.Add(QStringLiteral("/*"), QStringLiteral("*/"));
    parser.Comments.Add(QStringLiteral("//"), QStringLiteral("\n"));
    // The dialect refuses reserved words as identifiers, except as member names after a dot.
    static const QSet<QString> reserved = {
        "{", "}", "var", "try", "except", "finally", "do", "if", "then", "while", "for", "repeat",
        "until", "case", "with", "not", "&&", "||", "xor", "div", "mod", "shl", "shr", "is", "as",
        "void", "function", "program", "to", "step", "const", "forward"};
    // The index is a position in the loaded grammar, so a change to the grammar's rules can move
    // it. Input is lowercased before the lookup, so entries in the set must be lower case. A
    // reserved word passes only when parent and grandparent are the same nonterminal; a node
    // lacking either is refused.
    parser.NoTerminals()[52]->OnAcceptNode = [](TNoTerminalNode *node) {
        if (!reserved.contains(LowerCase(node->InputToken())))
            return true;
        const TNoTerminalNode *parent = node->ParentNode();
        const TNoTerminalNode *grand = parent ? parent->ParentNode() : nullptr;
        return parent && grand && parent->NoTerminalIndex == grand->NoTerminalIndex;
    };
    parser.SetStringsText(MirovanUnit(int(state.range(0))));
    for (auto _ : state) {
        const TParsingResults r = parser.CheckLanguage();
        // A parse that stops early would look fast, so it is reported as an error.
        if (r.Result != srCorrect)
            state.SkipWithError("the unit does not parse");
        benchmark::DoNotOptimize(parser.Node());
    }
    state.counters["lines"] = double(parser.Strings().Count());
    state.counters["attempts/line"] = double(parser.Effort()) / parser.Strings().Count();
    // Items are lines, so the reported rate is lines per second and comparable between both sizes.
    state.SetItemsProcessed(state.iterations() * parser.Strings().Count());
}

BENCHMARK(MirovanParse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Times the parser's construction and destruction along with the grammar load, since each pass
// makes a new one; the text conversion stays outside.
void GrammarLoad(benchmark::State &state)
{
    const QString text = QString::fromLatin1(BasicGrammar);
    for (auto _ : state) {
        TdiSyntaxParser parser;
        parser.SetGrammarText(text);
        benchmark::DoNotOptimize(parser.NoTerminals().Count());
    }
}

BENCHMARK(GrammarLoad)->Unit(benchmark::kMicrosecond);

} // namespace
