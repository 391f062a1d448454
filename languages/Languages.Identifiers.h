#pragma once
// What the dialects' <id> rule accepts: a name that is no reserved word, or any name after a
// dot.

#include <array>
#include <cstddef>
#include <cstdint>

class TNoTerminalNode;

// A dialect's reserved words (lower-case ASCII). The parser asks for every identifier it tries,
// also while backtracking: a lookup allocates nothing, and most identifiers are told apart by
// their length and first character alone. The table is made when the program is compiled: it
// holds the words' characters rather than pointers to them, so a start neither builds it nor
// has the loader relocate it.
class TReservedWords {
public:
    template <std::size_t N>
    constexpr explicit TReservedWords(const char *const (&words)[N])
    {
        static_assert(N <= std::size_t(kMaxWords), "more reserved words than the table holds");
        // The words ordered by length, each length's words side by side.
        int next = 0;
        for (int length = 1; length <= kMaxWord; ++length) {
            Length &l = m_lengths[std::size_t(length)];
            l.begin = std::uint8_t(next);
            for (const char *word : words) {
                if (LengthOf(word) != length)
                    continue;
                const auto first = static_cast<unsigned char>(word[0]);
                l.first[first >> 6] |= std::uint64_t(1) << (first & 63);
                for (int i = 0; i < length; ++i)
                    m_words[std::size_t(next)][std::size_t(i)] = word[i];
                ++next;
            }
            l.count = std::uint8_t(next - l.begin);
        }
        if (next != int(N))
            throw "a reserved word is empty or longer than the table holds"; // stops the compile
    }
    // Whether the text of an <id> node is one of the words, ignoring ASCII case.
    bool Contains(const TNoTerminalNode *node) const;

private:
    static constexpr int kMaxWord = 15;
    static constexpr int kMaxWords = 64;
    static constexpr int LengthOf(const char *word)
    {
        int n = 0;
        while (word[n] != '\0')
            ++n;
        return n;
    }
    struct Length {
        std::uint64_t first[2] = {0, 0}; // the first characters of the words of this length
        std::uint8_t begin = 0;          // the first of them in m_words
        std::uint8_t count = 0;
    };
    std::array<Length, kMaxWord + 1> m_lengths {};
    std::array<std::array<char, kMaxWord>, kMaxWords> m_words {};
};
// An <id> that names a member after a dot: the element rules nest inside themselves there.
bool IsMemberName(const TNoTerminalNode *node);
