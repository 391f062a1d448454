// What scripts write and read stays sound at the edges: a short write (a file-size limit) keeps
// the old file and raises, nothing but a regular file is replaced or read, reads and made texts
// stop at the engine's ceiling with its catchable "Out of memory", enumerations take only their
// own values, and the string list's members are the bridge's (Capacity, byte-order marks).

#include "FileSizeLimit.h"
#include "RegisteredScripts.h"

#include "diVariant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A lower text ceiling for one test.
class TTextCeiling {
public:
    explicit TTextCeiling(std::int64_t units) : m_old(MaxTextLength()) { SetMaxTextLength(units); }
    ~TTextCeiling() { SetMaxTextLength(m_old); }

private:
    std::int64_t m_old;
};

class ScriptLimits : public RegisteredScripts {
protected:
    QString Path(const char *name) const { return m_home.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ScriptLimits, AShortWriteKeepsTheOldFileAndRaises)
{
    const QString target = Path("target.txt");
    const QByteArray big(6000, 'x');
    const QString base64 = QString::fromLatin1(big.toBase64());
    const struct {
        const char *Writer;
        QString Code; // TARGET is the target, TEXT the text
        bool KeepsOld;
    } cases[] = {
        {"vdSaveToFile", "vdSaveToFile('TARGET', TEXT);", true},
        {"TStringList.SaveToFile", "l := TStringList.Create; l.Text := TEXT; l.SaveToFile('TARGET'); l.Free;", true},
        {"StringListNew.SaveToFile", "l := Vandrel.StringListNew; l.Text := TEXT; l.SaveToFile('TARGET');", true},
        {"VandrelBase64ToFile", "VandrelBase64ToFile('TARGET', '" + base64 + "');", true},
        {"TMemoryStream.SaveToFile", "l := VandrelBase64ToStream('" + base64 + "'); l.SaveToFile('TARGET'); l.Free;", true},
        // Rewrite empties the file by its nature; the failure must still be told.
        {"WriteLn and CloseFile", "AssignFile(f, 'TARGET'); Rewrite(f); WriteLn(f, TEXT); CloseFile(f);", false},
    };
    const QString text = "'" + QString(6000, 'x') + "'";
    for (const auto &c : cases) {
        WriteFile(target, "old");
        QStringList shown;
        {
            const TFileSizeLimit limit(1000);
            shown = Run("var l, f;\nbegin\n  " + QString(c.Code).replace("TARGET", target).replace("TEXT", text) +
                        "\n  ShowMessage('reported success');\nend.");
        }
        ASSERT_EQ(shown.size(), 1) << c.Writer;
        EXPECT_TRUE(shown[0].startsWith("error: ")) << c.Writer << ": " << shown[0].toStdString();
        if (c.KeepsOld) {
            EXPECT_EQ(ReadAll(target), "old") << c.Writer;
        }
        EXPECT_EQ(QDir(m_home.path()).entryList({"target*"}, QDir::Files | QDir::Hidden), QStringList{"target.txt"})
            << c.Writer << ": a temporary file stayed behind";
    }
    // Without the limit the same writes succeed.
    const QStringList shown = Run(QStringLiteral("begin vdSaveToFile('%1', %2); "
                                                 "ShowMessage(IntToStr(Length(vdLoadFromFile('%1')))); end.")
                                      .arg(target, text));
    EXPECT_EQ(shown, QStringList{"6000"});
}

// Neither the save routines nor the readers touch what is not a regular file: a FIFO (reading
// one would wait for ever), a folder, an endless device.
TEST_F(ScriptLimits, OnlyRegularFilesAreReplacedOrRead)
{
    const QString fifo = Path("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Path("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const char *const writers[] = {
        "vdSaveToFile('%1', 'x');",
        "l := TStringList.Create; try l.SaveToFile('%1'); finally l.Free; end;",
        "VandrelBase64ToFile('%1', 'eA==');",
    };
    const char *const readers[] = {
        "ShowMessage(vdLoadFromFile('%1'));",
        "l := TStringList.Create; try l.LoadFromFile('%1'); finally l.Free; end;",
        "ShowMessage(VandrelFileToBase64('%1'));",
        "l := VandrelFileToStream('%1');",
        "AssignFile(f, '%1'); Reset(f); s := ReadLn(f); CloseFile(f);",
    };
    for (const QString &path : {fifo, folder, QStringLiteral("/dev/zero")}) {
        for (const char *code : writers) {
            if (path.startsWith("/dev/"))
                continue; // never aim a write at the system's devices, even one that must be refused
            const QStringList shown = Run("var l;\nbegin\n  " + QString::fromLatin1(code).arg(path) + "\nend.");
            ASSERT_EQ(shown.size(), 1) << code << " " << path.toStdString();
            EXPECT_TRUE(shown[0].startsWith("error: ")) << code << " " << path.toStdString();
        }
        for (const char *code : readers) {
            const QStringList shown = Run("var l, f, s;\nbegin\n  " + QString::fromLatin1(code).arg(path) + "\nend.");
            ASSERT_EQ(shown.size(), 1) << code << " " << path.toStdString();
            EXPECT_TRUE(shown[0].startsWith("error: ")) << code << " " << path.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A device is not written through Rewrite either: /dev/full would swallow the text.
    EXPECT_TRUE(Run("var f;\nbegin\n  AssignFile(f, '/dev/full'); Rewrite(f); WriteLn(f, 'x'); CloseFile(f);\n"
                    "  ShowMessage('reported success');\nend.")
                    .value(0)
                    .startsWith("error: "));
}

// Reads, made texts, arrays and reserved lists stop at the engine's ceiling with the same
// catchable error as a text that grows too long.
TEST_F(ScriptLimits, ReadsTextsAndBlocksStopAtTheCeiling)
{
    const QString file = Path("big.txt");
    WriteFile(file, QByteArray(3000, 'a'));
    const QString line = Path("line.txt");
    WriteFile(line, QByteArray(3000, 'b') + "\nshort\n");
    const QString cases[] = {
        "s := vdLoadFromFile('" + file + "');",
        "l := TStringList.Create; try l.LoadFromFile('" + file + "'); finally l.Free; end;",
        "s := VandrelFileToBase64('" + file + "');",
        "AssignFile(f, '" + line + "'); Reset(f); try s := ReadLn(f); finally CloseFile(f); end;",
        "s := IntToHex(5, 300000000);",
        "s := IntToHex(5, 2147483647);",
        "s := vdGetStringReplace('" + QString(600, 'a') + "', 'a', 'bb');",
        "s := QuotedStr('" + QString(1200, '\'') + "');",
        "s := VarArrayCreate([0, 2147483646], 12);",
        "l := TStringList.Create; try l.Capacity := 2147483647; finally l.Free; end;",
    };
    const TTextCeiling ceiling(1000);
    for (const QString &code : cases) {
        const QStringList shown =
            Run("var l, f, s;\nbegin\n  try\n    " + code +
                "\n    ShowMessage('passed');\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\nend.");
        EXPECT_EQ(shown, QStringList{"Out of memory"}) << code.left(80).toStdString();
    }
    // Below the ceiling the same routines work.
    EXPECT_EQ(Run("begin ShowMessage(vdGetStringReplace('aXa', 'x', 'yy') + QuotedStr('it''s') + IntToHex(255, 4)); end."),
              QStringList{"ayya'it''s'00FF"});
}

TEST_F(ScriptLimits, AnEnumerationTakesOnlyItsOwnValues)
{
    const QStringList shown = Run(QStringLiteral(
        "var F;\nbegin\n  F := TForm.Create(nil);\n"
        "  try F.WindowState := 2147483647; except ShowMessage('refused'); end;\n"
        "  try F.WindowState := -1; except ShowMessage('refused'); end;\n"
        "  F.WindowState := 2;\n  ShowMessage(IntToStr(F.WindowState));\n  F.Free;\nend."));
    EXPECT_EQ(shown, (QStringList{"refused", "refused", "2"}));
}

// The list's members are the bridge's: Capacity keeps what is asked, and a file's byte-order
// mark names its encoding.
TEST_F(ScriptLimits, StringListsKeepTheirCapacityAndReadByteOrderMarks)
{
    const QString utf16le = Path("le.txt");
    WriteFile(utf16le, QByteArray("\xFF\xFE", 2) +
                           QByteArray(reinterpret_cast<const char *>(u"bir\r\nçay"), 16));
    const QString utf16be = Path("be.txt");
    QByteArray be("\xFE\xFF", 2);
    for (char16_t c : std::u16string(u"iki\nsu"))
        be += char(c >> 8), be += char(c & 0xFF);
    WriteFile(utf16be, be);
    const QString utf8 = Path("u8.txt");
    WriteFile(utf8, "\xEF\xBB\xBF" "üç\nbeş");
    const QStringList shown = Run(QStringLiteral(
        "var l;\nbegin\n  l := TStringList.Create;\n  l.Capacity := 100;\n  ShowMessage(IntToStr(l.Capacity));\n"
        "  l.LoadFromFile('%1');\n  ShowMessage(IntToStr(l.Count) + ' ' + l.CommaText);\n"
        "  l.LoadFromFile('%2');\n  ShowMessage(IntToStr(l.Count) + ' ' + l.CommaText);\n"
        "  l.LoadFromFile('%3');\n  ShowMessage(IntToStr(l.Count) + ' ' + l.CommaText);\n  l.Free;\nend.")
                                      .arg(utf16le, utf16be, utf8));
    EXPECT_EQ(shown, (QStringList{"100", "2 bir,çay", "2 iki,su", "2 üç,beş"}));
}
