// Reserved words and member names of the dialects' <id> rule.

#include "Languages.Identifiers.h"

#include "diParser.h"

#include <cstring>

// Answers the two questions the dialects' <id> handlers ask: whether a name is a reserved word and
// whether it follows a dot. Contains narrows by length, then by first character, and only then
// compares against the words of that length; IsMemberName looks only at the tree, never at the
// text.
bool TReservedWords::Contains(const TNoTerminalNode *node) const
{
    const int length = node->TokenLenght();
    if (length < 1 || length > kMaxWord)
        return false;
    const Length &l = m_lengths[std::size_t(length)];
    if (l.count == 0)
        return false;
    char word[kMaxWord];
    for (int i = 0; i < length; ++i) {
        const char16_t c = node->GetInputChar(i).unicode();
        if (c >= 0x80)
            return false;
        word[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
        // For "c" (99) this tests bit 35 of the second mask.
        if (i == 0 && !((l.first[word[0] >> 6] >> (word[0] & 63)) & 1))
            return false;
    }
    for (int i = l.begin; i < l.begin + l.count; ++i)
        if (std::memcmp(word, m_words[std::size_t(i)].data(), std::size_t(length)) == 0)
            return true;
    return false;
}

bool IsMemberName(const TNoTerminalNode *node)
{
    const TNoTerminalNode *parent = node->ParentNode();
    const TNoTerminalNode *grandparent = parent ? parent->ParentNode() : nullptr;
    return grandparent && parent->NoTerminalIndex == grandparent->NoTerminalIndex;
}
