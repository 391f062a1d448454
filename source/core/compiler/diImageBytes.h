#pragma once
// The compiled image of a unit as it is written: bytes appended to chunks of the compiler's
// bulk memory. A compile writes the image of every unit it compiles, megabytes for a large
// one, while only a few callers ever read it; the bytes become one QByteArray when one does.

#include "diBulkMemory.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

class TdiImageBytes {
public:
    TdiImageBytes() = default;
    ~TdiImageBytes() { Clear(); }
    TdiImageBytes(const TdiImageBytes &) = delete;
    TdiImageBytes &operator=(const TdiImageBytes &) = delete;

    void Append(const char *bytes, std::size_t size)
    {
        if (size <= dibulk::kChunkSize - m_used && !m_chunks.empty()) {
            std::memcpy(m_chunks.back() + m_used, bytes, size);
            m_used += size;
            return;
        }
        while (size > 0) {
            if (m_used == dibulk::kChunkSize || m_chunks.empty())
                NewChunk();
            const std::size_t n = std::min(size, dibulk::kChunkSize - m_used);
            std::memcpy(m_chunks.back() + m_used, bytes, n);
            m_used += n;
            bytes += n;
            size -= n;
        }
    }
    // Overwrites bytes already appended, from offset on.
    void Patch(std::size_t offset, const char *bytes, std::size_t size);
    std::size_t Size() const { return m_chunks.empty() ? 0 : (m_chunks.size() - 1) * dibulk::kChunkSize + m_used; }
    QByteArray ToByteArray() const;
    void Clear();

private:
    void NewChunk();
    std::vector<char *> m_chunks;
    std::size_t m_used = 0; // bytes written in the last chunk
};
