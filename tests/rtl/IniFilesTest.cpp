/*
 * Checks the ini classes against real files in a temporary folder. Each reading test first writes
 * exact bytes, then parses them through TMemIniFile. The saving test opens a second instance after
 * UpdateFile, so its expectations come from the disk and not from memory.
 */
#include "System.IniFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFiles, ReadsTrimsAndIgnoresCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // Only the first equals sign splits a line, so k=v=w gives the value v=w, which ReadInteger
    // below turns into its default 7.
    WriteFile(path, "\xEF\xBB\xBF; comment\r\n[Session]\r\n Token = abc \r\nRemember=1\r\n\r\n[other]\nk=v=w\n");
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("session", "token", "d"), "abc");
    EXPECT_TRUE(ini.ReadBool("Session", "Remember", false));
    EXPECT_EQ(ini.ReadString("Other", "K", ""), "v=w");
    EXPECT_EQ(ini.ReadString("Other", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("Other", "k", 7), 7);
    EXPECT_FALSE(ini.ReadBool("Nope", "x", false));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Session", "other"}));
}

TEST(IniFiles, SaveKeepsWhatItDoesNotKnow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[Extra]\nColour=blue\n[Session]\nToken=old\nUnknown=keep\n");
    {
        TMemIniFile ini(path);
        ini.WriteString("Session", "Token", "new");
        ini.WriteBool("Session", "Remember", true);
        ini.FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        ini.UpdateFile();
    }
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadString("Extra", "Colour", ""), "blue");
    EXPECT_EQ(again.ReadString("Session", "Unknown", ""), "keep");
    EXPECT_EQ(again.ReadString("Session", "Token", ""), "new");
    EXPECT_EQ(again.ReadString("Session", "Remember", ""), "1");
    // Qt reports the user bits beside the owner bits when the running user owns the file.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(IniFiles, WriteErrorsReachTheCaller)
{
    QTemporaryDir dir;
    // The parent folders don't exist and UpdateFile is not called, so WriteString itself has to
    // throw.
    TIniFile ini(dir.filePath("missing/folder/a.ini"));
    EXPECT_THROW(ini.WriteString("S", "k", "v"), EFCreateError);
}
