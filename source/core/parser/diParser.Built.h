#pragma once
// A grammar compiled when the program is built.
//
// Every parser of a dialect loads the same grammar text, and loading it costs: cutting the
// text into rules, each body into a program, and working out the openings of every body. For
// the grammars the program ships with that work is done by the grammar-tables tool when the
// program is built, with the same code, and written as tables of plain data; a parser given
// them (TdiSyntaxParser::SetBuiltGrammar) reads neither the text nor its bodies. A grammar
// loaded from a text at run time, or changed after loading, is worked out as before.

#include "diParser.Notation.h"
#include "diParser.Openings.h"

#include <cstddef>
#include <cstdint>

namespace diparser {

struct BuiltRule {
    int name = 0; // offsets and lengths in BuiltGrammar::chars
    int nameLength = 0;
    int text = 0; // the body as written
    int textLength = 0;
    int syntax = 0; // the body with rule references as "<index>"
    int syntaxLength = 0;
    int elements = 0; // the rule's program: its first element, body and alternative
    int elementCount = 0;
    int bodyCount = 0; // its first body is BuiltGrammar::ruleBase[rule]
    int alternatives = 0;
    int alternativeCount = 0;
    bool reverse = false;
};

struct BuiltGrammar {
    const char *text = nullptr; // the grammar text the tables were made from, in Latin-1
    int textLength = 0;
    std::uint64_t textHash = 0; // GrammarTextHash of that text when the tables were made
    char16_t delimiter = 0;     // the string delimiter the openings were worked out for
    int ruleCount = 0;
    int bodyCount = 0;
    const char16_t *chars = nullptr;
    const BuiltRule *rules = nullptr;
    const Element *elements = nullptr;
    const Body *bodies = nullptr;
    const int *alternatives = nullptr;
    const int *ruleBase = nullptr;           // ruleCount entries
    const BodyOpening *openings = nullptr;   // bodyCount entries, rule by rule
};

std::uint64_t GrammarTextHash(const char *text, std::size_t length);

// Whether the tables still describe the text they carry: a build that did not make them again
// after the text changed leaves them stale, and stale tables are not used.
bool IsCurrent(const BuiltGrammar &grammar);

// Rule r's program: views of the grammar's tables.
Program ProgramOf(const BuiltGrammar &grammar, int rule);

} // namespace diparser
