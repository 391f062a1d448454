// Grammars compiled when the program is built (see diParser.Built.h).

#include "diParser.Built.h"

#include <cstring>

namespace diparser {

// Hashes a grammar's text to tell whether its tables are current, and cuts one rule's program out
// of arrays that all rules share.
std::uint64_t GrammarTextHash(const char *text, std::size_t length)
{
    // Eight bytes a step: the check runs at every grammar load, the tables are made rarely.
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
    // The length goes into the seed because the tail is padded with zeros: "a" and "a\0" both end
    // in the word 0x61.
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ length;
    auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        mix(word);
    }
    // Takes the last 0 to 7 bytes, lowest first: 11 bytes make one full step and a 3-byte tail.
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < length; ++i, shift += 8)
        tail |= std::uint64_t(static_cast<unsigned char>(text[i])) << shift;
    mix(tail);
    return hash;
}

bool IsCurrent(const BuiltGrammar &grammar)
{
    // A negative length must be refused before the cast, which would turn it into a huge size.
    return grammar.text && grammar.textLength >= 0 &&
           GrammarTextHash(grammar.text, std::size_t(grammar.textLength)) == grammar.textHash;
}

Program ProgramOf(const BuiltGrammar &grammar, int rule)
{
    const BuiltRule &r = grammar.rules[rule];
    Program program;
    // Indices inside a program count from the rule's own start, so body 0 is the rule's whole
    // body.
    program.elements = {grammar.elements + r.elements, std::size_t(r.elementCount)};
    program.bodies = {grammar.bodies + grammar.ruleBase[rule], std::size_t(r.bodyCount)};
    program.alternatives = {grammar.alternatives + r.alternatives, std::size_t(r.alternativeCount)};
    return program;
}

} // namespace diparser
