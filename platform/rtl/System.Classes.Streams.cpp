#include "System.Classes.Streams.h"

#include "System.IOUtils.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::SetSize(qint64 size)
{
    m_data.resize(std::max<qint64>(0, size));
    m_position = std::min(m_position, GetSize());
}

qint64 TMemoryStream::Read(char *buffer, qint64 count)
{
    const qint64 n = std::clamp<qint64>(GetSize() - m_position, 0, std::max<qint64>(0, count));
    if (n > 0)
        std::memcpy(buffer, m_data.constData() + m_position, std::size_t(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Write(const char *buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    if (m_position + count > GetSize())
        m_data.resize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, std::size_t(count));
    m_position += count;
    return count;
}

void TMemoryStream::SetData(const QByteArray &data)
{
    m_data = data;
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const QString &fileName)
{
    SetData(TFile::ReadAllBytes(fileName, MaxFileBytes));
}

void TMemoryStream::SaveToFile(const QString &fileName) const
{
    TFile::WriteAllBytes(fileName, m_data);
}
