#pragma once
// Whole-file reading and writing for everything that hands a file to a script or takes one
// from it (streams, string lists, the script routines).
//
// Reading takes regular files only: a FIFO would block forever and a device such as /dev/zero
// never ends. Writing goes through a file beside the target that replaces it only once every
// byte is written and flushed, so a short write (a full disk, a file-size limit) keeps the old
// file and raises; a target that exists and is not a regular file (a device, a FIFO, a folder)
// is refused rather than replaced by a rename.

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <initializer_list>

class TFile {
public:
    // The whole content of a regular file. EFOpenError when it cannot be opened or is not a
    // regular file; EOutOfMemory ("Out of memory") when it holds more than maxBytes.
    static QByteArray ReadAllBytes(const QString &fileName, qint64 maxBytes);

    // Writes the parts one after another as the file's whole content; EFCreateError when the
    // target is not a regular file or any byte, the flush or the final close fails.
    // With permissions, they are set before the first byte is written.
    static void WriteAllBytes(const QString &fileName, std::initializer_list<QByteArrayView> parts,
                              const QFileDevice::Permissions *permissions = nullptr);
    static void WriteAllBytes(const QString &fileName, QByteArrayView data,
                              const QFileDevice::Permissions *permissions = nullptr)
    {
        WriteAllBytes(fileName, {data}, permissions);
    }

    // True when the name is free or names a regular file (through links): what WriteAllBytes
    // may replace.
    static bool IsReplaceable(const QString &fileName);
};
