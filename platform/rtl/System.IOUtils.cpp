/*
 * Reads whole files under a size limit and writes whole files by replacement. Both ways refuse an
 * empty name, a name with a NUL in it and anything that exists but is not a regular file. Failures
 * surface as exceptions: EFOpenError for reading, EFCreateError for writing, and EOutOfMemory for
 * a file over the limit.
 */
#include "System.IOUtils.h"

#include "System.SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseOpen(const QString &fileName, const QString &reason)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason));
}

[[noreturn]] void RaiseCreate(const QString &fileName, const QString &reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor on every way out.
struct TFd {
    // A copy of this struct would close the same descriptor twice, so keep it in one place.
    int fd;
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray TFile::ReadAllBytes(const QString &fileName, qint64 maxBytes)
{
    // The system call would stop at a NUL and open a different, shorter name.
    if (fileName.isEmpty() || fileName.contains(QChar(0)))
        RaiseOpen(fileName, QStringLiteral("No such file or directory"));
    // Opened without waiting (a FIFO would wait for a writer), then checked on the open file, so
    // what is read is what was checked.
    TFd file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        RaiseOpen(fileName, ErrnoText(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        RaiseOpen(fileName, ErrnoText(errno));
    if (!S_ISREG(info.st_mode))
        RaiseOpen(fileName, QStringLiteral("Not a regular file"));
    if (info.st_size > maxBytes)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qint64 filled = 0;
    // The file may grow while it is read: the ceiling holds for what is read, not the size seen.
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would look like the end of the file.
        if (filled == bytes.size()) {
            if (filled >= maxBytes) {
                // At the limit, one extra byte tells a file of exactly maxBytes from a longer one.
                char probe;
                const ssize_t more = ::read(file.fd, &probe, 1);
                if (more > 0)
                    throw EOutOfMemory(QStringLiteral("Out of memory"));
                if (more == 0)
                    break;
                if (errno == EINTR)
                    continue;
                RaiseOpen(fileName, ErrnoText(errno));
            }
            // A 100-byte file grows to 65636 here if the limit allows, reads 0 at its end and is
            // trimmed below.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes, std::max<qint64>(filled * 2, filled + 65536))));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before any data came; try again.
            if (errno == EINTR)
                continue;
            RaiseOpen(fileName, ErrnoText(errno));
        }
        filled += n;
    }
    bytes.resize(qsizetype(filled));
    return bytes;
}

// A name that does not exist yet counts as replaceable.
bool TFile::IsReplaceable(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !info.exists() || info.isFile();
}

void TFile::WriteAllBytes(const QString &fileName, std::initializer_list<QByteArrayView> parts,
                          const QFileDevice::Permissions *permissions)
{
    if (fileName.isEmpty() || fileName.contains(QChar(0)))
        RaiseCreate(fileName, QStringLiteral("No such file or directory"));
    if (!IsReplaceable(fileName))
        RaiseCreate(fileName, QStringLiteral("Not a regular file"));
    // QSaveFile collects the data in a temporary file, so the target keeps its old content until
    // commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        RaiseCreate(fileName, file.errorString());
    if (permissions && !file.setPermissions(*permissions)) {
        // Taken before cancelWriting, which sets an error of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        RaiseCreate(fileName, reason);
    }
    for (const QByteArrayView part : parts) {
        qint64 written = 0;
        // A write may take only part of the data; zero counts as failure, or the loop would not
        // end.
        while (written < part.size()) {
            const qint64 n = file.write(part.data() + written, part.size() - written);
            if (n <= 0) {
                const QString reason = file.errorString();
                file.cancelWriting();
                RaiseCreate(fileName, reason.isEmpty() ? QStringLiteral("Short write") : reason);
            }
            written += n;
        }
    }
    if (!file.commit())
        RaiseCreate(fileName, file.errorString());
}
