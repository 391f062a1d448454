// The three dialect grammars: they load whole, and a corpus of small programs in each dialect
// parses (no code generators bound), while broken programs fail at the right row and column.

#include "Languages.Basic.h"
#include "Languages.Dialects.h"
#include "Languages.GrammarTables.h"
#include "Languages.Grammars.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diScripter.h"
#include "diParser.Built.h"
#include "diParser.Notation.h"
#include "diParser.h"
#include "ParsingResultsCompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <tuple>
#include <set>

namespace {

struct Dialect {
    const char *name;      // folder and file extension of its corpus
    const char *grammar;
    const diparser::BuiltGrammar *tables;
    std::size_t characters; // of the grammar text, line breaks included
    int rules;
    int idRule;            // the rule whose nodes are identifiers
    QChar delimiter;
    std::vector<TSyntaxComment> comments;
    std::set<QString> reserved;
};

std::set<QString> Words(std::initializer_list<const char *> words)
{
    std::set<QString> out;
    for (const char *w : words)
        out.insert(QString::fromLatin1(w));
    return out;
}

const std::vector<Dialect> &Dialects()
{
    static const std::vector<Dialect> dialects = {
        {"mrv", MRVGrammar, &MRVGrammarTables, 3508, 73, 52, u'\'',
         {{"(*", "*)", ""}, {"/*", "*/", ""}, {"//", "\n", ""}},
         Words({"{", "}", "var", "try", "except", "finally", "do", "if", "then", "while", "for", "repeat",
                "until", "case", "with", "not", "&&", "||", "xor", "div", "mod", "shl", "shr", "is", "as",
                "void", "function", "program", "to", "step", "const", "forward"})},
        {"pas", MRVPascalGrammar, &MRVPascalGrammarTables, 3462, 73, 52, u'\'',
         {{"/*", "*/", ""}, {"(*", "*)", ""}, {"//", "\n", ""}},
         Words({"begin", "end", "var", "try", "except", "finally", "do", "if", "then", "while", "for",
                "repeat", "until", "case", "with", "not", "and", "or", "xor", "div", "mod", "shl", "shr",
                "is", "as", "procedure", "function", "program", "to", "step", "const", "forward"})},
        {"bas", BasicGrammar, &BasicGrammarTables, 3788, 81, 56, u'"',
         {{"'", "\n", ""}, {"REM ", "\n", " :\r\n"}, {"#", "\n", " :\r\n"}},
         Words({"sub", "uses", "imports", "function", "end", "if", "then", "else", "elseif", "do", "loop",
                "until", "for", "to", "while", "step", "next", "select", "case", "with", "dim", "const",
                "public", "private", "not", "and", "or", "xor", "div", "mod", "shl", "shr", "exit", "try",
                "except", "catch", "finally", "return", "as", "forward"})},
    };
    return dialects;
}

enum class From { Tables, Text };

// A parser set up the way the dialect's script class sets it up, minus the code generators:
// grammar (from its built tables, as the dialects load it, or from its text), string
// delimiter, remark pairs and the reserved-word check on identifiers.
void Prepare(TdiSyntaxParser &p, const Dialect &d, From from = From::Tables)
{
    if (from == From::Tables)
        p.SetBuiltGrammar(*d.tables);
    else
        p.SetGrammarText(QString::fromLatin1(d.grammar));
    p.StringDelimitter = d.delimiter;
    p.Comments = TSyntaxComments();
    for (const TSyntaxComment &c : d.comments)
        p.Comments.Add(c.OpenString, c.CloseString).PriorDelims = c.PriorDelims;
    p.NoTerminals()[d.idRule]->OnAcceptNode = [&d](TNoTerminalNode *node) {
        if (!d.reserved.count(LowerCase(node->InputToken())))
            return true;
        // A member name after a dot: the chain rule nests inside itself.
        const TNoTerminalNode *parent = node->ParentNode();
        const TNoTerminalNode *grand = parent ? parent->ParentNode() : nullptr;
        return parent && grand && parent->NoTerminalIndex == grand->NoTerminalIndex;
    };
}

QString CorpusDir()
{
    // CTest names the source tree; a compiler cache may make __FILE__ relative.
    const QString root = qEnvironmentVariable("VD_SOURCE_DIR");
    if (!root.isEmpty())
        return root + QStringLiteral("/tests/scripts/parse/");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../scripts/parse/");
}

TEST(Grammars, LoadWholeWithEveryGroupClosed)
{
    for (const Dialect &d : Dialects()) {
        EXPECT_EQ(std::strlen(d.grammar), d.characters) << d.name;
        TdiSyntaxParser p;
        p.SetGrammarText(QString::fromLatin1(d.grammar));
        ASSERT_EQ(p.NoTerminals().Count(), d.rules) << d.name;
        EXPECT_EQ(p.NoTerminals()[d.idRule]->IdS, QStringLiteral("id")) << d.name;
        EXPECT_EQ(p.NoTerminals()[0]->IdS, QStringLiteral("program")) << d.name;
        for (int i = 0; i < p.NoTerminals().Count(); ++i) {
            const diparser::Program &program = p.NoTerminals()[i]->Compiled();
            for (const diparser::Element &e : program.elements)
                EXPECT_NE(e.op, diparser::Op::Malformed) << d.name << " rule " << i;
        }
    }
}

TEST(Grammars, CorpusParses)
{
    int files = 0;
    for (const Dialect &d : Dialects()) {
        TdiSyntaxParser p;
        Prepare(p, d);
        const QDir dir(CorpusDir() + QLatin1String(d.name));
        const QStringList names = dir.entryList({QStringLiteral("*.") + QLatin1String(d.name)}, QDir::Files);
        EXPECT_FALSE(names.isEmpty()) << dir.path().toStdString();
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            p.SetStringsText(QString::fromUtf8(file.readAll()));
            const TParsingResults r = p.CheckLanguage();
            int row = 0, col = 0;
            PosToRowCol(p.Strings(), r.MaxInputPos - 1, row, col);
            EXPECT_EQ(r.Result, srCorrect)
                << name.toStdString() << ": fails at " << row << ":" << col << " in rule "
                << p.NoTerminals()[r.NoTerminalIndex]->IdS.toStdString();
            ++files;
        }
    }
    EXPECT_GE(files, 3);
}

TEST(Grammars, BrokenProgramsFailAtTheRightPlace)
{
    struct Case {
        const char *dialect;
        const char *source;
        int row, col;
    } cases[] = {
        {"mrv", "{\n  x = 1;\n  y = ;\n}", 3, 7},
        // A refused identifier is matched before it is refused: the furthest position reached
        // is just after it.
        {"mrv", "var for;\n{ }", 1, 8},
        {"mrv", "{\n  s = 'open;\n}", 4, 1}, // an unterminated string runs to the end
        {"pas", "begin\n  if a b := 1;\nend.", 2, 8},
        {"pas", "procedure P;\nbegin\nend;\nbegin\n  while x do;\nend.", 5, 13},
        {"bas", "a = 1\nif a then b = 2 end\n", 2, 19}, // at the line feed: the line's last column
        {"bas", "dim loop = 1", 1, 9},
        {"bas", "x = 1#c", 1, 6}, // "#" after a digit opens no remark
    };
    for (const Case &c : cases) {
        const Dialect *d = nullptr;
        for (const Dialect &each : Dialects())
            if (QLatin1String(each.name) == QLatin1String(c.dialect))
                d = &each;
        ASSERT_TRUE(d);
        TdiSyntaxParser p;
        Prepare(p, *d);
        p.SetStringsText(QString::fromLatin1(c.source));
        const TParsingResults r = p.CheckLanguage();
        EXPECT_NE(r.Result, srCorrect) << c.source;
        int row = 0, col = 0;
        PosToRowCol(p.Strings(), r.MaxInputPos - 1, row, col);
        EXPECT_EQ(row, c.row) << c.source;
        EXPECT_EQ(col, c.col) << c.source;
    }
}

// The tree in pre-order: rule, span and buffer of every node.
QString TreeDump(const TNoTerminalNode *node)
{
    QString out = QStringLiteral("%1:%2-%3 ").arg(node->NoTerminalIndex).arg(node->InputInitialPos).arg(node->InputFinalPos());
    for (int i = 0; i < node->Nodes.Count(); ++i)
        out += TreeDump(node->Nodes[i]);
    return out;
}

// A failure the parser has seen once at a position is replayed at later ones instead of being
// walked again; a parser that watches its nodes walks every attempt. Both must agree on every
// field of the result, on the effort and on the tree, for whole programs and for every prefix
// cut at a line end or in mid-line, and for the programs with a stray character put in (which
// fail in all manner of places). The replaying parser reads its openings from the built tables.
TEST(Grammars, ReplayedFailuresMatchWalkedOnes)
{
    for (const Dialect &d : Dialects()) {
        TdiSyntaxParser fast;
        TdiSyntaxParser walked;
        Prepare(fast, d, From::Tables);
        fast.ReplayFromLength = 0; // the cut programs begin a few characters long
        Prepare(walked, d, From::Text);
        int nodesSeen = 0;
        walked.OnNewNode = [&nodesSeen](TNoTerminalNode *) { ++nodesSeen; };
        auto compare = [&](const QString &text, const std::string &where) {
            fast.SetStringsText(text);
            walked.SetStringsText(text);
            const TParsingResults a = fast.CheckLanguage();
            const TParsingResults b = walked.CheckLanguage();
            ExpectSameCheck(a, fast.Effort(), b, walked.Effort(), where);
            ASSERT_EQ(TreeDump(fast.Node()), TreeDump(walked.Node())) << where;
        };
        const QDir dir(CorpusDir() + QLatin1String(d.name));
        for (const QString &name : dir.entryList({QStringLiteral("*.") + QLatin1String(d.name)}, QDir::Files)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (qsizetype at = source.size(); at > 0; at -= 17) {
                const std::string where = name.toStdString() + " at " + std::to_string(at);
                compare(source.left(at), "cut " + where);
                compare(source.left(at) + u')' + source.mid(at), "stray character " + where);
            }
        }
        EXPECT_GT(nodesSeen, 0);
    }
}

auto Fields(const diparser::Element &e)
{
    return std::tuple(int(e.op), int(e.fault), e.ch, e.up, e.start, e.end, e.arg, e.count);
}

auto Fields(const diparser::Body &b)
{
    return std::tuple(b.first, b.count, b.openingUp, b.missSyntaxPos, b.missAttempts, b.blankOpeningUp,
                      b.blankMissSyntaxPos, b.blankMissAttempts, int(b.shape));
}

// The tables the build wrote for each dialect are what a parser works out from the grammar's
// text: the rules, their programs, and the openings for the delimiter the dialect sets. A
// grammar edited without the tables made again fails here (the build makes them again).
TEST(Grammars, BuiltTablesAreWhatTheTextGives)
{
    for (const Dialect &d : Dialects()) {
        SCOPED_TRACE(d.name);
        const diparser::BuiltGrammar &tables = *d.tables;
        EXPECT_TRUE(diparser::IsCurrent(tables));
        EXPECT_EQ(tables.delimiter, d.delimiter.unicode());
        TdiSyntaxParser text;
        text.SetGrammarText(QString::fromLatin1(d.grammar));
        TdiSyntaxParser built;
        built.SetBuiltGrammar(tables);
        const TNoTerminals &want = text.NoTerminals();
        const TNoTerminals &got = built.NoTerminals();
        ASSERT_EQ(got.Built(), &tables);
        ASSERT_EQ(got.Count(), want.Count());
        ASSERT_EQ(tables.ruleCount, want.Count());
        const diparser::Openings openings = diparser::FindOpenings(want, d.delimiter.unicode());
        ASSERT_EQ(std::size_t(tables.bodyCount), openings.bodies.size());
        for (int r = 0; r < want.Count(); ++r) {
            SCOPED_TRACE(r);
            const TNoTerminal &a = *want[r];
            const TNoTerminal &b = *got[r];
            EXPECT_EQ(b.IdS, a.IdS);
            EXPECT_EQ(b.SyntaxText, a.SyntaxText);
            EXPECT_EQ(b.Syntax(), a.Syntax());
            EXPECT_EQ(b.ReverseScanning, a.ReverseScanning);
            const diparser::Program &pa = a.Compiled();
            const diparser::Program &pb = b.Compiled();
            ASSERT_EQ(pb.elements.size(), pa.elements.size());
            for (std::size_t i = 0; i < pa.elements.size(); ++i)
                EXPECT_EQ(Fields(pb.elements[i]), Fields(pa.elements[i])) << "element " << i;
            ASSERT_EQ(pb.bodies.size(), pa.bodies.size());
            for (std::size_t i = 0; i < pa.bodies.size(); ++i) {
                EXPECT_EQ(Fields(pb.bodies[i]), Fields(pa.bodies[i])) << "body " << i;
                EXPECT_EQ(tables.ruleBase[r], openings.ruleBase[std::size_t(r)]);
                const diparser::BodyOpening &oa = openings.Of(r, int(i));
                const diparser::BodyOpening &ob = tables.openings[tables.ruleBase[r] + int(i)];
                EXPECT_EQ(ob.first.bits[0], oa.first.bits[0]) << "body " << i;
                EXPECT_EQ(ob.first.bits[1], oa.first.bits[1]) << "body " << i;
                EXPECT_EQ(ob.empty, oa.empty) << "body " << i;
            }
            EXPECT_TRUE(std::ranges::equal(pb.alternatives, pa.alternatives));
        }
        // The lines of the text are still there for whoever asks.
        ASSERT_EQ(built.Grammar().Count(), want.Count());
        EXPECT_EQ(built.Grammar().Get(0), text.Grammar().Get(0));
    }
}

// Each dialect's units load its grammar from the tables and keep the string delimiter the
// openings were worked out for: a dialect that fell back to its text would only be slower.
TEST(Grammars, DialectsUseTheirBuiltTables)
{
    const struct {
        TdiScriptClass scriptClass;
        const diparser::BuiltGrammar *tables;
    } dialects[] = {
        {TdiMRVScript::ScriptClass(), &MRVGrammarTables},
        {TdiMRVPascalScript::ScriptClass(), &MRVPascalGrammarTables},
        {TdiBasicScript::ScriptClass(), &BasicGrammarTables},
    };
    for (const auto &d : dialects) {
        TdiCustomScripter scripter(d.scriptClass);
        const TdiSyntaxParser &parser = scripter.CurrentScript()->Parser();
        EXPECT_EQ(parser.NoTerminals().Built(), d.tables);
        EXPECT_EQ(parser.StringDelimitter.unicode(), d.tables->delimiter);
    }
}

// A file's extension names its dialect whatever the ASCII case; nothing else does.
TEST(Grammars, ExtensionsNameTheirDialects)
{
    const auto typeOf = [](const TdiScriptClass &c) -> const std::type_info * { return c ? &c.target_type() : nullptr; };
    const std::type_info *mrv = typeOf(TdiMRVScript::ScriptClass());
    const std::type_info *pas = typeOf(TdiMRVPascalScript::ScriptClass());
    const std::type_info *bas = typeOf(TdiBasicScript::ScriptClass());
    const struct {
        QString extension;
        const std::type_info *dialect;
    } cases[] = {
        {QStringLiteral("mrv"), mrv},   {QStringLiteral("MRV"), mrv},    {QStringLiteral("Pas"), pas},
        {QStringLiteral("bAS"), bas},   {QStringLiteral(""), nullptr},    {QStringLiteral("mr"), nullptr},
        {QStringLiteral("mrvc"), nullptr}, {QStringLiteral(".mrv"), nullptr}, {QStringLiteral("pa\u017F"), nullptr},
        {QStringLiteral("b\u00C1s"), nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typeOf(ScriptClassOfExtension(c.extension)), c.dialect) << qPrintable(c.extension);
}

// Tables that no longer describe their text are not used: the grammar is read from the text.
TEST(Grammars, StaleTablesAreLeftForTheText)
{
    diparser::BuiltGrammar stale = MRVGrammarTables;
    stale.textHash ^= 1;
    TdiSyntaxParser p;
    p.SetBuiltGrammar(stale);
    EXPECT_EQ(p.NoTerminals().Built(), nullptr);
    ASSERT_EQ(p.NoTerminals().Count(), MRVGrammarTables.ruleCount);
    p.StringDelimitter = u'\'';
    p.SetStringsText(QStringLiteral("var s;\n{\n  s = 'a';\n}\n"));
    EXPECT_EQ(p.CheckLanguage().Result, srCorrect);
}

// A built grammar changed after loading (a rule's body, the string delimiter) has its openings
// worked out again: the replaying parser agrees with one that walks every attempt on the
// changed grammar loaded from its text.
TEST(Grammars, BuiltGrammarChangedAfterLoadingIsWorkedOutAgain)
{
    const Dialect &mrv = Dialects()[0];
    struct Case {
        const char *what;
        std::function<void(TdiSyntaxParser &)> change;
        const char *source;
    } cases[] = {
        {"a statement that opens with a new character",
         [](TdiSyntaxParser &p) {
             TNoTerminal *statement = p.NoTerminals()[p.NoTerminals().IndexOf(QStringLiteral("statement"))];
             statement->SetSyntax(QStringLiteral("{!|") + statement->Syntax().mid(1));
         },
         "var a;\n{\n  a = 1;\n  !;\n  !;\n}\n"},
        {"strings between double quotes", [](TdiSyntaxParser &p) { p.StringDelimitter = u'"'; },
         "var s;\n{\n  s = \"a\";\n  s = \"b\";\n}\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TdiSyntaxParser fast;
        TdiSyntaxParser walked;
        Prepare(fast, mrv, From::Tables);
        fast.ReplayFromLength = 0;
        Prepare(walked, mrv, From::Text);
        walked.OnNewNode = [](TNoTerminalNode *) {};
        // The first check works the unchanged grammar's openings out.
        fast.SetStringsText(QStringLiteral("{ }"));
        ASSERT_EQ(fast.CheckLanguage().Result, srCorrect);
        c.change(fast);
        c.change(walked);
        fast.SetStringsText(QString::fromLatin1(c.source));
        walked.SetStringsText(QString::fromLatin1(c.source));
        const TParsingResults a = fast.CheckLanguage();
        const TParsingResults b = walked.CheckLanguage();
        EXPECT_EQ(a.Result, srCorrect);
        ExpectSameCheck(a, fast.Effort(), b, walked.Effort(), c.what);
        EXPECT_EQ(TreeDump(fast.Node()), TreeDump(walked.Node()));
    }
}

} // namespace

namespace {

// Processor time of this thread: the figure stays meaningful on a busy machine.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A generated Mirovan unit of about 10,000 lines of ordinary code.
QString LargeUnit(int wantedLines)
{
    QString src = QStringLiteral("uses Classes;\nvar i, s, total;\n");
    int lines = 2;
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

TEST(Grammars, NestingBeyondTheStackIsRefusedNotCrashed)
{
    TdiSyntaxParser p;
    Prepare(p, Dialects()[0]);
    auto nested = [](int depth) {
        return QStringLiteral("{ x = ") + QString(depth, u'(') + u'a' + QString(depth, u')') + QStringLiteral("; }");
    };
    p.SetStringsText(nested(30000));
    try {
        p.CheckLanguage();
        FAIL() << "parsed";
    } catch (const ESourceNestedTooDeeply &e) {
        EXPECT_EQ(e.Message, QStringLiteral("The source is nested too deeply to be parsed"));
    }
    EXPECT_FALSE(p.Parsing());
    // Ordinary nesting still parses, and the parser stays usable.
    p.SetStringsText(nested(500));
    EXPECT_EQ(p.CheckLanguage().Result, srCorrect);
}

TEST(Grammars, LargeUnitParsesWithLinearEffort)
{
    TdiSyntaxParser p;
    Prepare(p, Dialects()[0]);
    for (int lines : {1000, 10000}) {
        p.SetStringsText(LargeUnit(lines));
        const double before = ThreadSeconds();
        const TParsingResults r = p.CheckLanguage();
        const double ms = (ThreadSeconds() - before) * 1000;
        ASSERT_EQ(r.Result, srCorrect);
        // Backtracking re-reads a statement a bounded number of times: the work per line must
        // not grow with the size of the unit.
        const double perLine = double(p.Effort()) / p.Strings().Count();
        EXPECT_LT(perLine, 2000.0);
        std::printf("%d lines: %.0f ms of processor time, %d match attempts (%.0f a line)\n",
                    int(p.Strings().Count()), ms, p.Effort(), perLine);
    }
}

} // namespace
