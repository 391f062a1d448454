#pragma once
// Which input characters a grammar body can open with.
//
// Most attempts the matcher makes fail on the very character they start at: a statement is
// tried as an if, a for, a while... and each of those rules fails on the first letter. For a
// character a body cannot open with, the body's match takes the same road every time: each
// element reached at that position fails, or succeeds without taking anything, whatever the
// character is. The matcher uses that to replay such a failure instead of walking it again
// (see TdiSyntaxParser::MatchBody). This file works out, once per grammar, for every body of
// every rule:
//   - `first`: the ASCII characters for which the match may take another road: those it may
//     take, those an element may look at in another way (word ends, blanks), and every
//     character where an element can call out or raise (accepted characters, malformed
//     groups, unknown rules);
//   - `empty`: whether, for the other characters, the body matches without taking any.
// Characters outside ASCII are never replayed.

#include <cstdint>
#include <vector>

class TNoTerminals;

namespace diparser {

struct CharSet {
    std::uint64_t bits[2] = {0, 0};

    bool Has(char16_t c) const { return c < 128 && (bits[c >> 6] >> (c & 63)) & 1; }
    void Add(char16_t c)
    {
        if (c < 128)
            bits[c >> 6] |= std::uint64_t(1) << (c & 63);
    }
    void AddRange(char16_t from, char16_t to)
    {
        for (char16_t c = from; c <= to; ++c)
            Add(c);
    }
    void AddAll() { bits[0] = bits[1] = ~std::uint64_t(0); }
    // Returns whether anything was added.
    bool Merge(const CharSet &other)
    {
        const CharSet before = *this;
        bits[0] |= other.bits[0];
        bits[1] |= other.bits[1];
        return bits[0] != before.bits[0] || bits[1] != before.bits[1];
    }
};

struct BodyOpening {
    CharSet first;
    bool empty = false;
};

// Every body of every rule in one table: rule r's body b is bodies[ruleBase[r] + b].
struct Openings {
    std::vector<int> ruleBase;
    std::vector<BodyOpening> bodies;

    const BodyOpening &Of(int rule, int body) const { return bodies[std::size_t(ruleBase[std::size_t(rule)] + body)]; }
    BodyOpening &Of(int rule, int body) { return bodies[std::size_t(ruleBase[std::size_t(rule)] + body)]; }
};

// Openings kept elsewhere (in an Openings, or in a built grammar's tables).
struct OpeningsView {
    const int *ruleBase = nullptr;
    const BodyOpening *bodies = nullptr;
    int ruleCount = 0;
    int bodyCount = 0;

    const BodyOpening &Of(int rule, int body) const { return bodies[ruleBase[rule] + body]; }
    // The bodies of a rule.
    int BodiesOf(int rule) const { return (rule + 1 < ruleCount ? ruleBase[rule + 1] : bodyCount) - ruleBase[rule]; }
};

// Works out the openings of every body of every rule; delimiter is the string delimiter.
Openings FindOpenings(const TNoTerminals &rules, char16_t delimiter);

} // namespace diparser
