// The identifier texts of a compile.

#include "diNameTable.h"

#include <QHashFunctions>

// Probes linearly from the hash's slot; a slot holds a name's index plus 1, with 0 ending the
// search. A repeated text gets a QString sharing the first one's buffer.
QString TdiNameTable::Intern(QStringView text)
{
    const auto hash = std::uint32_t(qHash(text));
    if (!m_slots.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask; m_slots[i]; i = (i + 1) & mask) {
            const std::uint32_t n = m_slots[i] - 1;
            if (m_hashes[n] == hash && QStringView(m_names[n]) == text)
                return m_names[n];
        }
    }
    // Staying at most half full keeps an empty slot for the probe loops to stop at: with 256
    // slots, the 129th name doubles the table. The mask must be taken afterwards.
    if ((m_names.size() + 1) * 2 > m_slots.size())
        Grow();
    m_names.push_back(text.toString());
    m_hashes.push_back(hash);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i])
        i = (i + 1) & mask;
    m_slots[i] = std::uint32_t(m_names.size());
    return m_names.back();
}

void TdiNameTable::Grow()
{
    std::vector<std::uint32_t> table(m_slots.empty() ? 256 : m_slots.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    // The names are distinct and their hashes kept, so reinsertion needs neither comparing nor
    // rehashing.
    for (std::size_t n = 0; n < m_names.size(); ++n) {
        std::size_t i = m_hashes[n] & mask;
        while (table[i])
            i = (i + 1) & mask;
        table[i] = std::uint32_t(n + 1);
    }
    m_slots = std::move(table);
}

void TdiNameTable::Clear()
{
    m_names.clear();
    m_names.shrink_to_fit();
    m_hashes.clear();
    m_hashes.shrink_to_fit();
    // With no slots, the next Intern skips its search and Grow starts again at 256.
    m_slots.clear();
    m_slots.shrink_to_fit();
}
