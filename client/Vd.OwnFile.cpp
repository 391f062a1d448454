/*
 * Judges the directory entry at a path by its type, owner and mode bits. Both methods go through
 * lstat, so a link is examined itself and not its target. UntrustedReason is for a file about to
 * be read and changes nothing; Claim is for a path about to be written and may remove what stands
 * there.
 */
#include "Vd.OwnFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString TOwnFile::UntrustedReason(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("it cannot be examined");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    // Mode 0600 passes; 0640 fails, because its group read bit lies in S_IRWXG.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("other users can read or write it");
    return {};
}

bool TOwnFile::Claim(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true; // nothing there (the write makes it), or a regular file the write replaces
    if (S_ISDIR(st.st_mode)) {
        if (reason)
            *reason = QStringLiteral("a folder stands in its place");
        return false;
    }
    // The link itself goes, never what it points to.
    if (::unlink(name.constData()) != 0) {
        if (reason)
            *reason = QStringLiteral("the link in its place cannot be removed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
