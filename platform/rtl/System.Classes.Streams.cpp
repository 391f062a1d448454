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

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const QString &fileName, int mode) : m_file(fileName)
{
    const int access = mode & 0x0003;
    if ((mode & fmCreate) == fmCreate) {
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file.errorString()));
        return;
    }
    // Writing changes the file in place: a write-only open would empty it first.
    const QIODevice::OpenMode openMode = access == fmOpenRead ? QIODevice::ReadOnly
                                                              : QIODevice::ReadWrite | QIODevice::ExistingOnly;
    if (!m_file.open(openMode))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file.errorString()));
}

TFileStream::~TFileStream() = default;

void TFileStream::SetSize(qint64 size)
{
    if (m_file.resize(std::max<qint64>(0, size)) && m_position > size)
        m_position = size;
}

qint64 TFileStream::Read(char *buffer, qint64 count)
{
    if (count <= 0 || !m_file.seek(m_position))
        return 0;
    const qint64 read = m_file.read(buffer, count);
    if (read <= 0)
        return 0;
    m_position += read;
    return read;
}

qint64 TFileStream::Write(const char *buffer, qint64 count)
{
    if (count <= 0 || !m_file.seek(m_position))
        return 0;
    const qint64 written = m_file.write(buffer, count);
    if (written <= 0)
        return 0;
    m_position += written;
    return written;
}
