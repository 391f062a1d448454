#pragma once
// The two streams older scripts create with their constructors, each able to give its whole
// content as Base64 (lines of 76 characters separated by CR LF).
//
// The file stream is the run-time library's: it opens regular files only (never a device, a
// FIFO or a folder, so reading never blocks or runs without end) and raises when a write fails.

#include "System.Classes.Streams.h"

class TVDMemoryStream : public TMemoryStream {
    Q_OBJECT
    Q_PROPERTY(QString AsBase64 READ AsBase64)

public:
    Q_INVOKABLE TVDMemoryStream() = default;
    // The whole content; the position is 0 afterwards.
    QString AsBase64();
};

class TVDFileStream : public TFileStream {
    Q_OBJECT
    Q_PROPERTY(QString AsBase64 READ AsBase64)

public:
    // AMode: the run-time library's fmCreate / fmOpenRead / fmOpenWrite / fmOpenReadWrite.
    Q_INVOKABLE TVDFileStream(const QString &AFileName, int AMode) : TFileStream(AFileName, AMode) {}
    // The whole content, read from the start; the position ends at the end. A file larger than
    // TMemoryStream::MaxFileBytes raises EOutOfMemory.
    QString AsBase64();
};
