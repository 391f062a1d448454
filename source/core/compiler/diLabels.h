#pragma once
// The jump targets of one compile, by name.
//
// The generators name a label for every loop, branch, short-circuit operator and routine
// ("@EndIf12", "@EndSub3", a routine's own name), so a large unit makes tens of thousands of
// them. Labels are numbered records in bulk chunks; their names and pending references live
// in the compile's arena, and the index (label numbers, folding ASCII case on the fly) fits
// one chunk for ten thousand labels. A lookup allocates nothing.

#include "diBulkArena.h"
#include "diRecordPool.h"

#include <QStringView>

#include <cstddef>
#include <cstdint>

struct TSimplifiedCode;

// A reference to a label made before the label was defined.
struct TLabelRef {
    std::int64_t Address = 0;        // the code line when the reference was made
    TSimplifiedCode *Code = nullptr; // the instruction whose vInteger gets the target
    TLabelRef *Next = nullptr;
};

// A named jump target. Address is -1 while undefined, else the code line at its definition.
struct TLabelSpec {
    const char16_t *NameData = nullptr;
    std::int32_t NameSize = 0;
    std::uint32_t Hash = 0;
    std::int64_t Address = -1;
    TLabelRef *FirstRef = nullptr; // pending references, in the order they were made
    TLabelRef *LastRef = nullptr;

    QStringView Name() const { return QStringView(NameData, NameSize); }
    bool HasRefs() const { return FirstRef != nullptr; }
    void ClearRefs() { FirstRef = LastRef = nullptr; }
};

class TdiLabelTable {
public:
    // The label of that name (ASCII case ignored), made undefined when it is new.
    TLabelSpec *FindOrAdd(QStringView name);
    // Records a reference to a label that is not defined yet.
    void AddRef(TLabelSpec *label, std::int64_t address, TSimplifiedCode *code);

    // The labels in the order they were made.
    int Count() const { return int(m_labels.Count()); }
    TLabelSpec &At(int index) const { return m_labels[std::size_t(index)]; }

    // Forgets every label and frees their memory.
    void Clear();

private:
    void Grow();

    TdiRecordPool<TLabelSpec> m_labels;
    TBulkArena m_arena;
    std::uint32_t *m_slots = nullptr; // label number + 1, 0 when empty; a power of two
    std::size_t m_capacity = 0;
};
