// Reserved words and member names of the dialects' <id> rule.

#include "Languages.Identifiers.h"

#include "diParser.h"

#include <cstring>

TReservedWords::TReservedWords(const char *const *words, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(words[i]);
        Q_ASSERT(length >= 1 && length <= std::size_t(kMaxWord));
        Length &l = m_lengths[length];
        const unsigned char first = static_cast<unsigned char>(words[i][0]);
        l.first[first >> 6] |= std::uint64_t(1) << (first & 63);
        l.words.push_back(words[i]);
    }
}

bool TReservedWords::Contains(const TNoTerminalNode *node) const
{
    const int length = node->TokenLenght();
    if (length < 1 || length > kMaxWord)
        return false;
    const Length &l = m_lengths[std::size_t(length)];
    if (l.words.empty())
        return false;
    char word[kMaxWord];
    for (int i = 0; i < length; ++i) {
        const char16_t c = node->GetInputChar(i).unicode();
        if (c >= 0x80)
            return false;
        word[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
        if (i == 0 && !((l.first[word[0] >> 6] >> (word[0] & 63)) & 1))
            return false;
    }
    for (const char *reserved : l.words)
        if (std::memcmp(word, reserved, std::size_t(length)) == 0)
            return true;
    return false;
}

bool IsMemberName(const TNoTerminalNode *node)
{
    const TNoTerminalNode *parent = node->ParentNode();
    const TNoTerminalNode *grandparent = parent ? parent->ParentNode() : nullptr;
    return grandparent && parent->NoTerminalIndex == grandparent->NoTerminalIndex;
}
