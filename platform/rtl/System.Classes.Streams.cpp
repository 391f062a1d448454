#include "System.Classes.Streams.h"

#include "System.IOUtils.h"
#include "System.SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// A memory stream never holds more than MaxFileBytes: a larger size (a stray huge number) is
// refused before any memory is asked for, and the stream stays as it was.
static void CheckMemoryStreamSize(qint64 size)
{
    if (size > TMemoryStream::MaxFileBytes)
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream: %1 bytes asked, at most %2")
                               .arg(size)
                               .arg(TMemoryStream::MaxFileBytes));
}

void TMemoryStream::SetSize(qint64 size)
{
    CheckMemoryStreamSize(size);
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
    if (m_position + count > GetSize()) {
        CheckMemoryStreamSize(count > TMemoryStream::MaxFileBytes ? count : m_position + count);
        m_data.resize(m_position + count);
    }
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

namespace {

// Opens the file without ever waiting (a FIFO without a writer would make open wait) and keeps
// the descriptor only for a regular file: a device, a FIFO or a socket could block a read
// forever or never end. The descriptor goes back to blocking mode; -1 with the reason when not.
int OpenRegularFile(const QString &fileName, int flags, QString &why)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = qt_error_string(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = QStringLiteral("Not a regular file");
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

TFileStream::TFileStream(const QString &fileName, int mode) : m_file(fileName)
{
    const int access = mode & 0x0003;
    const bool create = (mode & fmCreate) == fmCreate;
    // Writing changes the file in place: a write-only open would empty it first. Unbuffered, so
    // a write that fails says so at once instead of being lost when the buffer is flushed.
    m_writable = create || access != fmOpenRead;
    QString why;
    const int fd = OpenRegularFile(fileName, m_writable ? O_RDWR | (create ? O_CREAT : 0) : O_RDONLY, why);
    // The file is emptied only once it is known to be a regular one.
    if (fd >= 0 && create && ::ftruncate(fd, 0) != 0) {
        why = qt_error_string(errno);
        ::close(fd);
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, why));
    }
    const QIODevice::OpenMode openMode = m_writable ? QIODevice::ReadWrite | QIODevice::Unbuffered
                                                    : QIODevice::ReadOnly | QIODevice::Unbuffered;
    if (fd >= 0 && !m_file.open(fd, openMode, QFileDevice::AutoCloseHandle)) {
        why = m_file.errorString();
        ::close(fd);
    } else if (fd >= 0) {
        return;
    }
    if (create)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, why));
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why));
}

TFileStream::~TFileStream() = default;

void TFileStream::SetSize(qint64 size)
{
    if (!m_writable)
        return;
    if (!m_file.resize(std::max<qint64>(0, size)))
        throw EWriteError(QStringLiteral("Stream write error"));
    if (m_position > size)
        m_position = std::max<qint64>(0, size);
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
    if (!m_writable)
        return 0;
    const qint64 written = m_file.write(buffer, count);
    if (written != count)
        throw EWriteError(QStringLiteral("Stream write error"));
    m_position += written;
    return written;
}

// --- Members every stream shares -----------------------------------------------------------------

qint64 TStream::Seek(qint64 Offset, int Origin)
{
    qint64 base = 0;
    switch (Origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = GetSize(); break;
    default: throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(Origin));
    }
    // Clamped before adding: an offset near the Int64 limits must not wrap.
    const qint64 limit = std::numeric_limits<qint64>::max() - base;
    SetPosition(Offset > limit ? std::numeric_limits<qint64>::max() : base + Offset);
    return m_position;
}

qint64 TStream::CopyFrom(TStream *Source, qint64 Count)
{
    if (!Source)
        throw EStreamError(QStringLiteral("A source stream is required"));
    if (Count < 0)
        throw EStreamError(QStringLiteral("Invalid stream copy count %1").arg(Count));
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    constexpr qint64 kChunk = qint64(1) << 16;
    QByteArray buffer(qsizetype(std::min(Count, kChunk)), Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < Count) {
        const qint64 want = std::min(Count - copied, kChunk);
        const qint64 got = Source->Read(buffer.data(), want);
        if (got != want)
            throw EReadError(QStringLiteral("Stream read error"));
        if (Write(buffer.constData(), got) != got)
            throw EWriteError(QStringLiteral("Stream write error"));
        copied += got;
    }
    return copied;
}

void TMemoryStream::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        throw EStreamError(QStringLiteral("A source stream is required"));
    if (Stream == this) {
        SetPosition(0);
        return;
    }
    SetData({});
    CopyFrom(Stream, 0);
    SetPosition(0);
}

void TMemoryStream::SaveToStream(TStream *Stream) const
{
    if (!Stream)
        throw EStreamError(QStringLiteral("A target stream is required"));
    const QByteArray data = m_data; // a copy: saving to itself must not read what it writes
    if (Stream->Write(data.constData(), data.size()) != data.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}
