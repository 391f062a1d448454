// Image bytes in chunks of the compiler's bulk memory.

#include "diImageBytes.h"

void TdiImageBytes::NewChunk()
{
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.push_back(static_cast<char *>(dibulk::TakeChunk()));
    m_used = 0;
}

QByteArray TdiImageBytes::ToByteArray() const
{
    QByteArray out(qsizetype(Size()), Qt::Uninitialized);
    char *to = out.data();
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const std::size_t n = c + 1 == m_chunks.size() ? m_used : dibulk::kChunkSize;
        std::memcpy(to, m_chunks[c], n);
        to += n;
    }
    return out;
}

void TdiImageBytes::Clear()
{
    for (char *chunk : m_chunks)
        dibulk::GiveChunk(chunk);
    m_chunks.clear();
    m_used = 0;
}
