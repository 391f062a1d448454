// The label table of a compile.

#include "diLabels.h"

#include "diNameIndex.h"

#include <cstring>

TLabelSpec *TdiLabelTable::FindOrAdd(QStringView name)
{
    const auto hash = std::uint32_t(TdiNameIndex::Hash(name));
    const std::size_t mask = m_capacity - 1;
    std::size_t i = hash & mask;
    if (m_capacity) {
        for (; m_slots[i]; i = (i + 1) & mask) {
            TLabelSpec &label = m_labels[m_slots[i] - 1];
            if (label.Hash == hash && SameName(label.Name(), name))
                return &label;
        }
    }
    // At most three quarters full.
    if ((m_labels.Count() + 1) * 4 > m_capacity * 3) {
        Grow();
        i = hash & (m_capacity - 1);
        while (m_slots[i])
            i = (i + 1) & (m_capacity - 1);
    }
    auto *text = m_arena.MakeArray<char16_t>(std::size_t(name.size()));
    if (!name.isEmpty())
        std::memcpy(text, name.utf16(), std::size_t(name.size()) * sizeof(char16_t));
    TLabelSpec *label = m_labels.Add();
    label->NameData = text;
    label->NameSize = std::int32_t(name.size());
    label->Hash = hash;
    m_slots[i] = std::uint32_t(m_labels.Count());
    return label;
}

void TdiLabelTable::AddRef(TLabelSpec *label, std::int64_t address, TSimplifiedCode *code)
{
    TLabelRef *ref = m_arena.Make<TLabelRef>(address, code, nullptr);
    if (label->LastRef)
        label->LastRef->Next = ref;
    else
        label->FirstRef = ref;
    label->LastRef = ref;
}

void TdiLabelTable::Grow()
{
    // Earlier generations stay in the arena until the compile ends; together they are smaller
    // than the last one. The first (1 KB) leaves room for a short unit's names in the arena's
    // first block, so that its compile takes no chunk for them.
    const std::size_t capacity = m_capacity ? m_capacity * 2 : 256;
    std::uint32_t *table = m_arena.MakeArray<std::uint32_t>(capacity);
    std::memset(table, 0, capacity * sizeof(std::uint32_t));
    const std::size_t mask = capacity - 1;
    for (std::size_t s = 0; s < m_capacity; ++s) {
        if (const std::uint32_t entry = m_slots[s]) {
            std::size_t i = m_labels[entry - 1].Hash & mask;
            while (table[i])
                i = (i + 1) & mask;
            table[i] = entry;
        }
    }
    m_slots = table;
    m_capacity = capacity;
}

void TdiLabelTable::Clear()
{
    m_labels.Clear();
    m_arena.Release();
    m_slots = nullptr;
    m_capacity = 0;
}
