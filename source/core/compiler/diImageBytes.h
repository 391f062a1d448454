#pragma once
// The compiled image of a unit as it is written: bytes appended to blocks carved from the
// compiler's bulk memory. A compile writes the image of every unit it compiles while only a few
// callers ever read it, and a project keeps the images of all its units: so the instruction
// records, the bulk of an image, are kept in a compact form (only the fields that are set, as
// variable-length numbers, and texts of Latin-1 characters one byte each) and become the
// image's 40-byte records and UTF-16 texts when the bytes are asked for as one QByteArray.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// One instruction record of the image, as the writer fills it.
struct TdiImageInstruction {
    std::uint8_t OpCode = 0;
    std::uint8_t Byte = 0;
    std::int16_t SmallInt = 0;
    std::int32_t DebugInfo = 0;
    std::int32_t Integer = 0;
    std::int32_t Integer1 = 0;
    std::int64_t Save1 = 0;
    std::int64_t Save2 = 0;
};

class TdiImageBytes {
public:
    // Bytes are kept in blocks of this size, so that a small image holds little memory and a
    // project's images, kept for all its units, waste little in their last blocks.
    static constexpr std::size_t kBlockSize = 2 * 1024;
    // The size of an instruction record in the image, before its two texts.
    static constexpr std::size_t kInstructionRecordSize = 40;

    TdiImageBytes() = default;
    ~TdiImageBytes() { Clear(); }
    TdiImageBytes(const TdiImageBytes &) = delete;
    TdiImageBytes &operator=(const TdiImageBytes &) = delete;

    // Appends bytes as they stand in the image. They precede every instruction record.
    void Append(const char *bytes, std::size_t size)
    {
        AppendStored(bytes, size);
        m_plainSize += size;
        m_plainStored += size;
    }
    // Overwrites bytes already appended with Append, from offset on, before the first
    // instruction record.
    void Patch(std::size_t offset, const char *bytes, std::size_t size);
    // Appends an instruction record and its two texts; nothing plain may follow.
    void AppendInstruction(const TdiImageInstruction &record, QStringView text, QStringView text2);
    // The size of the image as ToByteArray gives it.
    std::size_t Size() const { return m_plainSize + m_recordsSize; }
    // Where the instruction records begin in the image.
    std::size_t PlainSize() const { return m_plainSize; }

    // Reads the instruction records back, in order, handing each with its two texts to visit.
    using TInstructionVisitor = void (*)(void *context, const TdiImageInstruction &record, QString &&text,
                                         QString &&text2);
    void ReadInstructions(void *context, TInstructionVisitor visit) const;
    // The same over the records of an image as ToByteArray gave it (from their first byte on).
    static void ReadExpandedInstructions(const char *at, const char *end, void *context, TInstructionVisitor visit);
    QByteArray ToByteArray() const;
    void Clear();


private:
    void AppendStored(const char *bytes, std::size_t size)
    {
        if (size <= kBlockSize - m_used && !m_blocks.empty()) {
            std::memcpy(m_blocks.back() + m_used, bytes, size);
            m_used += size;
            return;
        }
        AppendSlow(bytes, size);
    }
    void AppendSlow(const char *bytes, std::size_t size);
    void NewBlock();
    std::vector<char> Stored() const; // the stored bytes in one piece
    // Called at the first instruction record: the bytes before it (the symbol table, a
    // stream of property names and values that repeat from one variable to the next) are
    // stored packed from then on, where that makes them smaller.
    void ClosePlain();
    std::size_t StoredSize() const { return m_blocks.empty() ? 0 : (m_blocks.size() - 1) * kBlockSize + m_used; }

    std::vector<char *> m_blocks;
    std::size_t m_used = 0;        // bytes stored in the last block
    std::size_t m_plainSize = 0;   // bytes appended as they stand
    std::size_t m_recordsSize = 0; // image bytes of the instruction records appended
    std::size_t m_plainStored = 0; // stored bytes of those appended as they stand
    bool m_plainClosed = false;    // an instruction record was appended
    bool m_plainPacked = false;    // the plain bytes are stored packed

};
