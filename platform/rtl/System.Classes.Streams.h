#pragma once
// Streams: a memory stream, a byte stream and a file stream that scripts can hold (persistent
// objects, so their classes are known at run time), with the members the script API uses.

#include "System.Classes.h"

#include <QByteArray>
#include <QFile>

#include <memory>

class TStream : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(qint64 Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(qint64 Size READ GetSize WRITE SetSize)

public:
    virtual qint64 GetSize() const = 0;
    virtual void SetSize(qint64 size) = 0;
    qint64 GetPosition() const { return m_position; }
    void SetPosition(qint64 position) { m_position = position < 0 ? 0 : position; }
    // Reads at most count bytes from the position on and moves past them; the bytes read.
    virtual qint64 Read(char *buffer, qint64 count) = 0;
    // Writes count bytes at the position (growing the stream) and moves past them.
    virtual qint64 Write(const char *buffer, qint64 count) = 0;

    // Moves the position by offset from the start (origin 0, soFromBeginning), the position
    // (1, soFromCurrent) or the end (2, soFromEnd); answers the new position (never below 0).
    // Another origin raises EStreamError.
    Q_INVOKABLE qint64 Seek(qint64 Offset, int Origin);
    // Copies count bytes of source from its position to this stream's position; a count of 0
    // copies the whole source from its start. Answers the bytes copied; a source shorter than
    // count raises EReadError, a write the stream does not take EWriteError.
    Q_INVOKABLE qint64 CopyFrom(TStream *Source, qint64 Count);

protected:
    qint64 m_position = 0;
};

class TMemoryStream : public TStream {
    Q_OBJECT

public:
    Q_INVOKABLE TMemoryStream() = default;

    qint64 GetSize() const override { return m_data.size(); }
    void SetSize(qint64 size) override;
    qint64 Read(char *buffer, qint64 count) override;
    qint64 Write(const char *buffer, qint64 count) override;

    const QByteArray &Data() const { return m_data; }
    // Replaces the content; the position goes to 0.
    void SetData(const QByteArray &data);
    Q_INVOKABLE void Clear() { SetData({}); }
    // The whole of stream (from its start) becomes the content, position 0; SaveToStream
    // writes the whole content at stream's position.
    Q_INVOKABLE void LoadFromStream(TStream *Stream);
    Q_INVOKABLE void SaveToStream(TStream *Stream) const;

    // The whole file becomes the content (position 0); a file that cannot be read or is not a
    // regular file raises EFOpenError, one above MaxFileBytes EOutOfMemory. SaveToFile writes
    // the whole content or leaves the old file (TFile::WriteAllBytes); failure raises
    // EFCreateError.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    Q_INVOKABLE void SaveToFile(const QString &fileName) const;

    // The largest file LoadFromFile takes: 512 MB, the engine's ceiling for one block.
    static constexpr qint64 MaxFileBytes = qint64(1) << 29;

private:
    QByteArray m_data;
};

// A memory stream over a byte array given at creation.
class TBytesStream : public TMemoryStream {
    Q_OBJECT
    Q_PROPERTY(QByteArray Bytes READ Bytes)

public:
    Q_INVOKABLE TBytesStream() = default;
    Q_INVOKABLE explicit TBytesStream(const QByteArray &bytes) { SetData(bytes); }
    QByteArray Bytes() const { return Data(); }
};

// Open modes of a file stream, as scripts number them.
constexpr quint16 fmCreate = 0xFF00;
constexpr quint16 fmOpenRead = 0x0000;
constexpr quint16 fmOpenWrite = 0x0001;
constexpr quint16 fmOpenReadWrite = 0x0002;

// A stream over a file: fmCreate makes (or empties) the file, fmOpenRead reads it,
// fmOpenWrite and fmOpenReadWrite change it in place. A file that cannot be opened, or that is
// not a regular file (a device, a FIFO, a folder: reading one could block forever or never
// end), raises EFCreateError (fmCreate) or EFOpenError; opening never waits. A write, or a new
// size, that the file does not take raises EWriteError; a read-only stream writes nothing.
class TFileStream : public TStream {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName)

public:
    Q_INVOKABLE TFileStream(const QString &fileName, int mode);
    ~TFileStream() override;

    QString FileName() const { return m_file.fileName(); }
    qint64 GetSize() const override { return m_file.size(); }
    void SetSize(qint64 size) override;
    qint64 Read(char *buffer, qint64 count) override;
    qint64 Write(const char *buffer, qint64 count) override;

private:
    QFile m_file;
    bool m_writable = false;
};
