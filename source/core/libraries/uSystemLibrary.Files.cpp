// Text files and the file system: the file object behind a script's file variable and the
// routines that act on it. Every operation answers an I/O result; a non-zero result raises
// "I/O error <code>".

#include "uSystemLibrary.h"
#include "uSystemLibrary.Routines.h"

#include "diConvert.h"
#include "diVariant.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unordered_set>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// The file object

EInOutErrorCode::EInOutErrorCode(int code) : EInOutError(QStringLiteral("I/O error %1").arg(code)), ErrorCode(code) {}

void TFileClass::Check(int ioResult)
{
    if (ioResult != 0)
        throw EInOutErrorCode(ioResult);
}

namespace {

// Every live file object. A script that never frees its file must not keep the descriptor for
// the life of the process: the unit releases what is left when its code goes.
std::unordered_set<TFileClass *> &LiveFiles()
{
    static std::unordered_set<TFileClass *> files;
    return files;
}

} // namespace

TFileClass::TFileClass(const QString &fileName) : m_fileName(fileName)
{
    if (fileName.size() > 259)
        throw EInOutErrorCode(ioPathNotFound);
    LiveFiles().insert(this);
}

TFileClass::~TFileClass()
{
    LiveFiles().erase(this);
    if (m_file)
        m_file->close(); // QFile::close never throws; a failed flush is lost with the object
}

// Only regular files are opened: a FIFO would wait for its other end for ever, and a device
// such as /dev/zero never ends. The file is opened without waiting and checked as opened.
int TFileClass::Open(QIODevice::OpenMode mode, TMode fileMode)
{
    if (m_file)
        m_file->close();
    m_mode = fmClosed;
    m_file.reset();
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (!(mode & QIODevice::WriteOnly))
        flags |= O_RDONLY;
    else
        flags |= O_WRONLY | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : O_TRUNC);
    const int fd = m_fileName.contains(QChar(0)) ? -1 : ::open(QFile::encodeName(m_fileName).constData(), flags, 0666);
    if (fd < 0) {
        const QFileInfo info(m_fileName);
        return !info.dir().exists()                                      ? ioPathNotFound
               : (!info.exists() && !(mode & QIODevice::Truncate)) ? ioFileNotFound
                                                                    : ioAccessDenied;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ioAccessDenied;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_file.reset();
        return ioAccessDenied;
    }
    m_mode = fileMode;
    return 0;
}

int TFileClass::Reset() { return Open(QIODevice::ReadOnly, fmInput); }
int TFileClass::Rewrite() { return Open(QIODevice::WriteOnly | QIODevice::Truncate, fmOutput); }

int TFileClass::Append()
{
    if (!QFileInfo::exists(m_fileName))
        return ioFileNotFound;
    return Open(QIODevice::WriteOnly | QIODevice::Append, fmOutput);
}

int TFileClass::Close()
{
    if (m_mode == fmClosed)
        return ioFileNotOpen;
    const bool flushed = m_file->flush() || m_mode == fmInput;
    m_file->close();
    m_file.reset();
    m_mode = fmClosed;
    return flushed ? 0 : ioAccessDenied;
}

int TFileClass::Write(const QString &text)
{
    if (m_mode != fmOutput)
        return m_mode == fmClosed ? ioFileNotOpen : ioNotOpenForOutput;
    const QByteArray bytes = text.toUtf8();
    return m_file->write(bytes) == bytes.size() ? 0 : ioAccessDenied;
}

int TFileClass::ReadLn(QString &line)
{
    if (m_mode != fmInput)
        return m_mode == fmClosed ? ioFileNotOpen : ioNotOpenForInput;
    // A line longer than a script text may be is the script's "Out of memory", not a read
    // that grows for as long as the file gives bytes.
    QByteArray bytes = m_file->readLine(MaxTextLength() + 2); // the text and its CR LF
    if (!bytes.endsWith('\n') && !m_file->atEnd())
        CheckTextLength(MaxTextLength() + 1); // cut short by the limit, not by the line's end
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return 0;
}

int TFileClass::Eof(bool &atEnd)
{
    if (m_mode != fmInput)
        return m_mode == fmClosed ? ioFileNotOpen : ioNotOpenForInput;
    atEnd = m_file->atEnd();
    return 0;
}

int TFileClass::FilePos(qint64 &blocks) const
{
    if (m_mode == fmClosed)
        return ioFileNotOpen;
    blocks = m_file->pos() / 128;
    return 0;
}

int TFileClass::FileSize(qint64 &blocks) const
{
    if (m_mode == fmClosed)
        return ioFileNotOpen;
    blocks = m_file->size() / 128;
    return 0;
}

void TFileClass::ReleaseUnitFiles(const void *unit)
{
    std::vector<TFileClass *> left;
    for (TFileClass *file : LiveFiles()) {
        if (file->m_ownerUnit == unit)
            left.push_back(file);
    }
    for (TFileClass *file : left)
        TObject::Free(file);
}

// ---------------------------------------------------------------------------------------------
// The routines

namespace SystemLibrary {

namespace {

// F must hold a live file object; anything else reads as a file that is not open.
TFileClass &FileArg(M &m)
{
    auto *file = dynamic_cast<TFileClass *>(VariantToObject(m.GetInputArg(0)));
    if (!file)
        throw EInOutErrorCode(ioFileNotOpen);
    return *file;
}

} // namespace

void AssignFile(M &m)
{
    auto file = std::make_unique<TFileClass>(m.GetInputArgAsString(1));
    file->SetOwnerUnit(m.Script());
    m.SetInputArg(0, ObjectToVariant(file.get()));
    file.release(); // the script holds it now and frees it with Free
}

void Reset(M &m) { TFileClass::Check(FileArg(m).Reset()); }
void Rewrite(M &m) { TFileClass::Check(FileArg(m).Rewrite()); }
void Append(M &m) { TFileClass::Check(FileArg(m).Append()); }
void CloseFile(M &m) { TFileClass::Check(FileArg(m).Close()); }
void Write(M &m) { TFileClass::Check(FileArg(m).Write(VariantToText(m.GetInputArg(1)))); }

void WriteLn(M &m)
{
    TFileClass::Check(FileArg(m).Write(VariantToText(m.GetInputArg(1)) + u'\n'));
}

void ReadLn(M &m)
{
    QString line;
    TFileClass::Check(FileArg(m).ReadLn(line));
    m.ReturnOutputArg(line);
}

void Eof(M &m)
{
    bool atEnd = true;
    TFileClass::Check(FileArg(m).Eof(atEnd));
    m.ReturnOutputArg(atEnd);
}

void FilePos(M &m)
{
    qint64 blocks = 0;
    TFileClass::Check(FileArg(m).FilePos(blocks));
    m.ReturnOutputArg(int(blocks));
}

void FileSize(M &m)
{
    qint64 blocks = 0;
    TFileClass::Check(FileArg(m).FileSize(blocks));
    m.ReturnOutputArg(int(blocks));
}

void Chdir(M &m)
{
    if (!QDir::setCurrent(m.GetInputArgAsString(0)))
        throw EInOutErrorCode(ioPathNotFound);
}

void Beep(M &)
{
    if (isatty(STDERR_FILENO))
        std::fputc(7, stderr);
    else if (isatty(STDOUT_FILENO))
        std::fputc(7, stdout);
}

} // namespace SystemLibrary
