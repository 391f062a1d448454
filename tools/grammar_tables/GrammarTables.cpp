// grammar_tables OUTPUT: writes the dialects' grammars as built tables (see diParser.Built.h).
//
// Each grammar is loaded by a parser exactly as a dialect loaded it from its text, and what the
// parser worked out (the rules, their programs, the openings of every body) is written as plain
// data. The file is rewritten only when its contents change, so a build that remade this tool
// without changing a grammar recompiles nothing.

#include "diParser.Built.h"
#include "diParser.h"

#include "Languages.Grammars.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Source {
    const char *table;   // the C++ name of the tables
    const char *symbol;  // the C++ name of the grammar text
    const char *text;
    char16_t delimiter;  // the string delimiter the dialect sets after loading
};

// The string delimiters are the dialects' own (their constructors set them); a dialect that
// changes its delimiter works its openings out at run time until this list follows.
const Source kSources[] = {
    {"MRVGrammarTables", "MRVGrammar", MRVGrammar, u'\''},
    {"MRVPascalGrammarTables", "MRVPascalGrammar", MRVPascalGrammar, u'\''},
    {"BasicGrammarTables", "BasicGrammar", BasicGrammar, u'"'},
};

std::string Format(const char *format, auto... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The characters as a UTF-16 literal, one line of source per rule field.
void AppendChars(std::string &out, const QString &text)
{
    out += "    u\"";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            out += Format("\\%c", char(u));
        else if (u >= 32 && u < 127 && u != u'?') // "?" could begin a trigraph in older compilers
            out += char(u);
        else
            out += Format("\\u%04x", unsigned(u));
    }
    out += "\"\n";
}

class Writer {
public:
    Writer(std::string &out, const Source &source) : m_out(out), m_source(source) {}

    void Write()
    {
        TdiSyntaxParser parser;
        parser.SetGrammarText(QString::fromLatin1(m_source.text));
        const TNoTerminals &rules = parser.NoTerminals();
        const diparser::Openings openings = diparser::FindOpenings(rules, m_source.delimiter);
        const std::string prefix = std::string("k") + m_source.table;

        std::string chars, ruleRows, elementRows, bodyRows, alternativeRows, baseRows, openingRows;
        int charCount = 0, elementCount = 0, alternativeCount = 0, bodyCount = 0;
        auto addChars = [&](const QString &text) {
            const int at = charCount;
            AppendChars(chars, text);
            charCount += int(text.size());
            return at;
        };
        for (int r = 0; r < rules.Count(); ++r) {
            const TNoTerminal &rule = *rules.GetItem(r);
            const diparser::Program &program = rule.Compiled();
            diparser::BuiltRule row;
            row.name = addChars(rule.IdS);
            row.nameLength = int(rule.IdS.size());
            row.text = addChars(rule.SyntaxText);
            row.textLength = int(rule.SyntaxText.size());
            row.syntax = addChars(rule.Syntax());
            row.syntaxLength = int(rule.Syntax().size());
            row.elements = elementCount;
            row.elementCount = int(program.elements.size());
            row.bodyCount = int(program.bodies.size());
            row.alternatives = alternativeCount;
            row.alternativeCount = int(program.alternatives.size());
            row.reverse = rule.ReverseScanning;
            ruleRows += Format("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %s},\n", row.name, row.nameLength,
                               row.text, row.textLength, row.syntax, row.syntaxLength, row.elements,
                               row.elementCount, row.bodyCount, row.alternatives, row.alternativeCount,
                               row.reverse ? "true" : "false");
            for (const diparser::Element &e : program.elements)
                elementRows += Format("    {Op(%d), Fault(%d), %d, %d, %d, %d, %d, %d},\n", int(e.op), int(e.fault),
                                      int(e.ch), int(e.up), e.start, e.end, e.arg, e.count);
            for (const diparser::Body &b : program.bodies)
                bodyRows += Format("    {%d, %d, %d, %d, %d, %d, %d, %d, Shape(%d)},\n", b.first, b.count,
                                   int(b.openingUp), b.missSyntaxPos, b.missAttempts, int(b.blankOpeningUp),
                                   b.blankMissSyntaxPos, b.blankMissAttempts, int(b.shape));
            for (int alternative : program.alternatives)
                alternativeRows += Format("    %d,\n", alternative);
            baseRows += Format("    %d,\n", bodyCount);
            for (int b = 0; b < int(program.bodies.size()); ++b) {
                const diparser::BodyOpening &o = openings.Of(r, b);
                openingRows += Format("    {{{0x%016llxULL, 0x%016llxULL}}, %s},\n", (unsigned long long)o.first.bits[0],
                                      (unsigned long long)o.first.bits[1], o.empty ? "true" : "false");
            }
            elementCount += int(program.elements.size());
            alternativeCount += int(program.alternatives.size());
            bodyCount += int(program.bodies.size());
        }
        if (alternativeRows.empty())
            alternativeRows = "    0, // none\n";

        const std::size_t length = std::strlen(m_source.text);
        m_out += "\n// " + std::string(m_source.symbol) + Format(": %d rules, %d bodies, %d elements.\n", rules.Count(), bodyCount, elementCount);
        m_out += "constexpr char16_t " + prefix + "Chars[] =\n" + chars + "    ;\n";
        m_out += "constexpr BuiltRule " + prefix + "Rules[] = {\n" + ruleRows + "};\n";
        m_out += "constexpr Element " + prefix + "Elements[] = {\n" + elementRows + "};\n";
        m_out += "constexpr Body " + prefix + "Bodies[] = {\n" + bodyRows + "};\n";
        m_out += "constexpr int " + prefix + "Alternatives[] = {\n" + alternativeRows + "};\n";
        m_out += "constexpr int " + prefix + "RuleBase[] = {\n" + baseRows + "};\n";
        m_out += "constexpr BodyOpening " + prefix + "Openings[] = {\n" + openingRows + "};\n";
        m_out += "\n} // namespace\n\n";
        m_out += "const diparser::BuiltGrammar " + std::string(m_source.table) + " = {\n";
        m_out += Format("    %s, %zu, 0x%016llxULL, %d, %d, %d,\n", m_source.symbol, length,
                        (unsigned long long)diparser::GrammarTextHash(m_source.text, length), int(m_source.delimiter),
                        rules.Count(), bodyCount);
        m_out += "    " + prefix + "Chars, " + prefix + "Rules, " + prefix + "Elements, " + prefix + "Bodies,\n";
        m_out += "    " + prefix + "Alternatives, " + prefix + "RuleBase, " + prefix + "Openings,\n};\n";
        m_out += "\nnamespace {\n";
    }

private:
    std::string &m_out;
    const Source &m_source;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: grammar_tables OUTPUT.cpp\n");
        return 2;
    }
    std::string out = "// The dialects' grammars as built tables, written by the grammar-tables tool\n"
                      "// (tools/grammar_tables) when the program is built; do not edit.\n\n"
                      "#include \"Languages.GrammarTables.h\"\n\n"
                      "#include \"Languages.Grammars.h\"\n\n"
                      "namespace {\n\n"
                      "using diparser::Body;\n"
                      "using diparser::BodyOpening;\n"
                      "using diparser::BuiltRule;\n"
                      "using diparser::Element;\n"
                      "using diparser::Fault;\n"
                      "using diparser::Op;\n"
                      "using Shape = diparser::Body::Shape;\n";
    try {
        for (const Source &source : kSources)
            Writer(out, source).Write();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "grammar_tables: %s\n", e.what());
        return 1;
    }
    out += "\n} // namespace\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray::fromStdString(out))
        return 0;
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        std::fprintf(stderr, "grammar_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
