#pragma once
// What the dialects' <id> rule accepts: a name that is no reserved word, or any name after a
// dot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TNoTerminalNode;

// A dialect's reserved words (lower-case ASCII). The parser asks for every identifier it tries,
// also while backtracking: a lookup allocates nothing, and most identifiers are told apart by
// their length and first character alone.
class TReservedWords {
public:
    template <std::size_t N>
    explicit TReservedWords(const char *const (&words)[N]) : TReservedWords(words, int(N))
    {
    }
    // Whether the text of an <id> node is one of the words, ignoring ASCII case.
    bool Contains(const TNoTerminalNode *node) const;

private:
    TReservedWords(const char *const *words, int count);
    static constexpr int kMaxWord = 15;
    struct Length {
        std::uint64_t first[2] = {0, 0}; // the first characters of the words of this length
        std::vector<const char *> words;
    };
    std::array<Length, kMaxWord + 1> m_lengths;
};
// An <id> that names a member after a dot: the element rules nest inside themselves there.
bool IsMemberName(const TNoTerminalNode *node);
