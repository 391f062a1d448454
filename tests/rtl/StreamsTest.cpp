// File and byte streams: what a file stream's modes do to the file, reading and writing at the
// position, and the errors of files that cannot be opened.

#include "System.Classes.Streams.h"
#include "System.SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(TStream &stream)
{
    QByteArray bytes(int(stream.GetSize()), '\0');
    stream.SetPosition(0);
    bytes.resize(int(stream.Read(bytes.data(), bytes.size())));
    return bytes;
}

TEST(FileStream, CreateEmptiesTheFileAndTheOpenModesChangeItInPlace)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("data.bin"));
    {
        TFileStream created(name, fmCreate);
        EXPECT_EQ(created.Write("hello world", 11), 11);
        EXPECT_EQ(created.GetPosition(), 11);
    }
    {
        TFileStream write(name, fmOpenWrite);
        EXPECT_EQ(write.GetSize(), 11); // opening to write keeps what is there
        write.SetPosition(6);
        write.Write("there", 5);
    }
    {
        TFileStream read(name, fmOpenRead);
        EXPECT_EQ(ReadAll(read), "hello there");
        EXPECT_EQ(read.Write("x", 1), 0); // a read-only stream writes nothing
        read.SetPosition(20);
        char c = 0;
        EXPECT_EQ(read.Read(&c, 1), 0);
    }
    {
        TFileStream again(name, fmCreate);
        EXPECT_EQ(again.GetSize(), 0);
    }
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing.bin")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing.bin")), fmOpenReadWrite), EFOpenError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.bin"))));
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/folder.bin")), fmCreate), EFCreateError);
}

TEST(BytesStream, HoldsTheBytesItWasMadeWithAndGrowsOnWrite)
{
    TBytesStream stream(QByteArray("abc"));
    EXPECT_EQ(stream.GetPosition(), 0);
    stream.SetPosition(3);
    stream.Write("de", 2);
    EXPECT_EQ(stream.Bytes(), "abcde");
}

} // namespace
