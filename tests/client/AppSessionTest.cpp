/*
 * Checks how TAppSession keeps a session in memory, mirrors it to an INI file while Remember is
 * on, and decides which files to accept on loading. A test either places a file by hand or lets
 * the setters save one, then reads it back through LoadSession or directly with TMemIniFile. The
 * session is shared by all tests, so the fixture clears it before and after each. ClearSession
 * deletes the file as well as the memory, so a test that imitates a restart has to keep the file's
 * bytes itself. Failures show up as false results and as warnings, which WarningLog collects.
 */
#include "Vd.AppSession.h"

#include "System.IniFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AppSession : public testing::Test {
protected:
    void SetUp() override { TAppSession::ClearSession(); }
    void TearDown() override { TAppSession::ClearSession(); }

    // Leaves the file readable and writable by its owner alone, since LoadSession ignores a file
    // that others can read. A failed ASSERT returns only from this helper; the calling test goes
    // on.
    static void WriteSessionFile(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(TAppSession::SessionFilePath()).absolutePath());
        QFile f(TAppSession::SessionFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    static bool FileExists() { return QFile::exists(TAppSession::SessionFilePath()); }
};

} // namespace

TEST_F(AppSession, FileLivesInTheDocumentsFolderUnderHome)
{
    EXPECT_EQ(TAppSession::SessionFilePath(), QDir::home().filePath("Documents/vandrel.session"));
}

TEST_F(AppSession, LoadRestoresOnlyARememberedToken)
{
    // Restoring needs both a token and Remember=1. Without Remember=1, and a missing key counts as
    // off, the file is deleted on loading. With Remember=1 but an empty token the file stays, yet
    // nothing is restored and Remember() is false.
    struct Case {
        const char *file;
        bool restored, remember, fileStays;
        const char *token;
    } cases[] = {
        {"[Session]\nToken=tok\nGuid=g1\nEmail=a@b.c\nRemember=1\n", true, true, true, "tok"},
        {"[Session]\nToken=\nGuid=g1\nRemember=1\n", false, false, true, ""},
        {"[Session]\nToken=tok\nRemember=0\n", false, false, false, ""},
        {"[Session]\nToken=tok\n", false, false, false, ""},
    };
    for (const Case &c : cases) {
        TAppSession::ClearSession();
        WriteSessionFile(c.file);
        EXPECT_EQ(TAppSession::LoadSession(), c.restored) << c.file;
        EXPECT_EQ(TAppSession::Remember(), c.remember) << c.file;
        EXPECT_EQ(FileExists(), c.fileStays) << c.file;
        EXPECT_EQ(TAppSession::Token(), c.token) << c.file;
    }
    TAppSession::ClearSession();
    EXPECT_FALSE(TAppSession::LoadSession()); // no file at all
}

TEST_F(AppSession, LoadRestoresAllThreeFields)
{
    WriteSessionFile("[Session]\nToken=tok\nGuid=g1\nEmail=a@b.c\nRemember=1\n");
    ASSERT_TRUE(TAppSession::LoadSession());
    EXPECT_EQ(TAppSession::Guid(), "g1");
    EXPECT_EQ(TAppSession::Email(), "a@b.c");
    EXPECT_TRUE(TAppSession::HasToken());
}

TEST_F(AppSession, SaveWritesAPrivateFileAndKeepsUnknownSections)
{
    // Holds a section and a key (Theme) that the session does not use; a save must carry both over
    // instead of writing the file anew from memory.
    WriteSessionFile("[Window]\nWidth=390\n[Session]\nToken=old\nRemember=1\nTheme=dark\n");
    ASSERT_TRUE(TAppSession::LoadSession());
    TAppSession::SetSessionToken("new-token");
    // The project user gets no key of its own in the file, as the key list below shows.
    TAppSession::SetProjectUser("pu-guid", "Ayşe");

    TMemIniFile ini(TAppSession::SessionFilePath());
    EXPECT_EQ(ini.ReadString("Window", "Width", ""), "390");
    EXPECT_EQ(ini.ReadString("Session", "Theme", ""), "dark");
    EXPECT_EQ(ini.ReadString("Session", "Token", ""), "new-token");
    EXPECT_EQ(ini.ReadString("Session", "Remember", ""), "1");
    // Keys already in the file keep their places and new ones go to the end: Token, Remember and
    // Theme were there, Guid and Email are added.
    EXPECT_EQ(ini.ReadSection("Session"), QStringList({"Token", "Remember", "Theme", "Guid", "Email"}));
    const auto perms = QFile::permissions(TAppSession::SessionFilePath());
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                          | QFileDevice::WriteOther));
}

TEST_F(AppSession, RememberDecidesWhetherTheFileExists)
{
    TAppSession::SetSessionToken("t1");
    EXPECT_FALSE(FileExists()); // not remembered: nothing written
    TAppSession::SetRemember(true);
    EXPECT_FALSE(FileExists()); // turning it on writes nothing yet
    TAppSession::SetSessionEmail("a@b.c");
    EXPECT_TRUE(FileExists());
    TAppSession::SetRemember(false);
    EXPECT_FALSE(FileExists());
    EXPECT_EQ(TAppSession::Token(), "t1"); // memory keeps the session
    // With Remember off again the setters change memory only.
    TAppSession::SetSessionToken("t2");
    EXPECT_FALSE(FileExists());

    TAppSession::SetRemember(true);
    TAppSession::SetSessionGuid("g");
    ASSERT_TRUE(FileExists());
    TAppSession::ClearSession();
    EXPECT_FALSE(FileExists());
    EXPECT_FALSE(TAppSession::HasToken());
    // Clearing turns Remember off too, so a test that wants a file after ClearSession has to set
    // it again.
    EXPECT_FALSE(TAppSession::Remember());
    EXPECT_EQ(TAppSession::Guid(), "");
}

TEST_F(AppSession, ExpiryNoticeOncePerToken)
{
    TAppSession::SetSessionToken("t1");
    // The first call for a token answers true and later ones false, so several refusals of one
    // token lead to one notice. Only the next SetSessionToken makes it answer true again.
    EXPECT_TRUE(TAppSession::MarkExpiredOnce());
    EXPECT_FALSE(TAppSession::MarkExpiredOnce());
    EXPECT_FALSE(TAppSession::MarkExpiredOnce());
    TAppSession::ClearSession(); // keeps the notice until the next token
    EXPECT_FALSE(TAppSession::MarkExpiredOnce());
    TAppSession::SetSessionToken("t2");
    EXPECT_TRUE(TAppSession::MarkExpiredOnce());
}

namespace {

// Collects the warnings logged while it lives.
class WarningLog {
public:
    // The list is static and outlives the object, so it is emptied here; otherwise warnings from
    // an earlier WarningLog would be counted again.
    WarningLog() { m_previous = qInstallMessageHandler(&Handler); Lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    // Static because Qt takes a plain function as message handler, which has no object to store
    // the lines in.
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    // Messages of other types are dropped while the log lives; they are not passed on to the
    // previous handler.
    static void Handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            Lines() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(AppSession, AFileOthersCouldReadOrReplaceIsIgnored)
{
    const QByteArray text = "[Session]\nToken=planted\nRemember=1\n";
    const QString path = TAppSession::SessionFilePath();
    // Each make puts one kind of unacceptable entry at the session path. The content would be
    // accepted, so a refusal can come only from the kind of entry or its permissions.
    struct Case {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"readable by others", [&] { WriteSessionFile(text); QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther); }},
        {"writable by the group", [&] { WriteSessionFile(text); ::chmod(QFile::encodeName(path).constData(), 0620); }},
        {"a link to a private file", [&] {
             // The target is a regular file private to its owner, which leaves the link itself as
             // the only reason to refuse.
             const QString target = QDir(QFileInfo(path).absolutePath()).filePath("target.session");
             QFile f(target);
             f.open(QIODevice::WriteOnly);
             f.write(text);
             f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             f.close();
             QFile::link(target, path);
         }},
        {"a folder", [&] { QDir().mkpath(path); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        WarningLog log;
        EXPECT_FALSE(TAppSession::LoadSession());
        EXPECT_FALSE(TAppSession::HasToken());
        // One warning for each refused load. The log starts after make, so nothing from the
        // preparation is counted.
        ASSERT_EQ(log.Lines().size(), 1);
        EXPECT_TRUE(log.Lines()[0].startsWith("Session file " + path + " ignored: "));
        // Each call fits one kind of entry and fails without effect on the others. Removing a link
        // leaves its target, which therefore needs a line of its own.
        QFile::remove(path);
        QDir().rmdir(path);
        QFile::remove(QDir(QFileInfo(path).absolutePath()).filePath("target.session"));
    }
    WriteSessionFile(text); // private to its owner: trusted
    EXPECT_TRUE(TAppSession::LoadSession());
    EXPECT_EQ(TAppSession::Token(), "planted");
}

TEST_F(AppSession, AFileThatCannotBeWrittenIsReportedOnceAndMemoryStays)
{
    const QString path = TAppSession::SessionFilePath();
    QDir().mkpath(path); // a folder in the file's place
    TAppSession::SetRemember(true);
    WarningLog log;
    // False means that the file could not be written, not that the value was refused: memory takes
    // it either way. The second failure adds no warning.
    EXPECT_FALSE(TAppSession::SetSessionToken("t1"));
    EXPECT_FALSE(TAppSession::SetSessionEmail("a@b.c"));
    EXPECT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines().value(0).startsWith("Session file " + path + " could not be written: "));
    EXPECT_EQ(TAppSession::Token(), "t1");
    EXPECT_EQ(TAppSession::Email(), "a@b.c");
    EXPECT_TRUE(TAppSession::Remember());

    QDir().rmdir(path);
    // The folder is gone, so this save succeeds, and that success makes the next failure count as
    // a new one. The total of warnings then goes from 1 to 2.
    EXPECT_TRUE(TAppSession::SetSessionGuid("g"));
    EXPECT_TRUE(QFileInfo(path).isFile());
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_FALSE(TAppSession::SetSessionToken("t2")); // a new failure after a success is reported again
    EXPECT_EQ(log.Lines().size(), 2);
    QDir().rmdir(path);
}

TEST_F(AppSession, TheFileIsWrittenAsARegularFileOfOurOwnAndReadOnlyWhenSound)
{
    const QString path = TAppSession::SessionFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    const QString victim = QDir(folder).filePath("notes.txt");
    // Only the sound file is restored, and the unreadable one when run as the superuser. The
    // overlong token is one character past the limit, the shortest that must be refused. The
    // literal with the control character is split because the hex escape would otherwise take in
    // the digit 1 that follows it.
    struct Case {
        const char *name;
        QByteArray file;   // the session file before the start ("" for none)
        bool link = false; // the session file is a link to notes.txt, which holds `file`
        int mode = 0600;
        bool restored;
    } cases[] = {
        {"a sound file", "[Session]\nToken=tok-1\nRemember=1\n", false, 0600, true},
        {"a link to another file of the user", "[Session]\nToken=tok-1\nRemember=1\n", true, 0600, false},
        // (the superuser reads it all the same)
        {"an unreadable file", "[Session]\nToken=tok-1\nRemember=1\n", false, 0000, ::geteuid() == 0},
        {"a token with a tab", "[Session]\nToken=tok\t1\nRemember=1\n", false, 0600, false},
        {"a token with a control character", "[Session]\nToken=tok\x01" "1\nRemember=1\n", false, 0600, false},
        {"a token far too long", "[Session]\nToken=" + QByteArray(TAppSession::MaxTokenLength + 1, 'x') + "\nRemember=1\n",
         false, 0600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(folder);
        {
            // The inner block closes the file, and so writes its bytes out, before chmod sets the
            // mode. For a link both steps act on the target.
            QFile f(c.link ? victim : path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        ::chmod(QFile::encodeName(c.link ? victim : path).constData(), c.mode);
        if (c.link) {
            ASSERT_TRUE(QFile::link(victim, path));
        }
        EXPECT_EQ(TAppSession::LoadSession(), c.restored);
        EXPECT_EQ(TAppSession::HasToken(), c.restored);

        // Whatever stood there, a save writes a private regular file and nothing else.
        TAppSession::SetRemember(true);
        // Remember has to be switched on by hand first, because a refused load leaves it off and
        // the setter would then write nothing.
        TAppSession::SetSessionToken("tok-2");
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        // lstat describes the entry itself, where stat would follow a link and report on its
        // target.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(TMemIniFile(path).ReadString("Session", "Token", ""), "tok-2");
        if (c.link) {
            // Shows that the save replaced the link: had it written through the link, the new
            // token would now stand in notes.txt.
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.file); // the link's target is untouched
        }
        TAppSession::ClearSession();
        EXPECT_FALSE(QFileInfo::exists(path));
        QFile::remove(victim);
    }
}

// Values the server or the member chose cannot add a line or a section to the file, and come
// back from it as they went in; the file of an earlier version, written plain, reads the same.
TEST_F(AppSession, NoValueAddsALineOrASectionAndEachComesBackAsItWent)
{
    const QString path = TAppSession::SessionFilePath();
    // Not an identifier, so the setter does not keep it; the later call with "9c1f-44a0" supplies
    // the GUID that is expected in the end.
    const QString hostileGuid = "g1\r\nToken=planted\r\n[Evil]\r\nEmail=x";
    struct Case {
        const char *name;
        QString email;
    } cases[] = {
        {"plain", "ayse@example.com"},
        {"a line break and a section", "a@b.c\r\nToken=planted\n[Evil]\nRemember=0"},
        {"blanks at the ends and a tab", "  a@b.c\t"},
        {"quotes and backslashes", "\"x\\\"@b.c\""},
        {"a line separator and a control character", QString::fromUtf8("a\u2028b\x01@c")},
        {"Turkish letters and an escape look-alike", QString::fromUtf8("Şule\\nİş@örnek.com")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAppSession::ClearSession();
        TAppSession::SetRemember(true);
        TAppSession::SetSessionToken("tok-1");
        TAppSession::SetSessionEmail(c.email);
        TAppSession::SetSessionGuid(hostileGuid);
        TAppSession::SetProjectUser("pu\n[Evil]", "Ad\r\nToken=planted");
        TAppSession::SetSessionGuid("9c1f-44a0"); // the next save reads the file back first
        TAppSession::SetSessionEmail(c.email);

        const TMemIniFile ini(path);
        // Written raw, the line breaks in these values would turn "[Evil]" into a second section
        // and "Token=planted" into another line. The section list, the key list and the line count
        // would each show that.
        EXPECT_EQ(ini.ReadSections(), QStringList({"Session"}));
        EXPECT_EQ(ini.ReadSection("Session"), QStringList({"Token", "Guid", "Email", "Remember"}));
        EXPECT_EQ(ini.ReadString("Session", "Token", ""), "tok-1");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().count('\n'), 6); // the section, four keys, a blank line

        // In memory as on the next start.
        TAppSession::SetRemember(true);
        ASSERT_TRUE(TAppSession::LoadSession());
        EXPECT_EQ(TAppSession::Email(), c.email);
        EXPECT_EQ(TAppSession::Guid(), "9c1f-44a0");
        EXPECT_EQ(TAppSession::Token(), "tok-1");
    }

    // Tokens come back as they went, a quoted one too: one read back raw went out as
    // 'Bearer "\"abc\""' after a restart and ended the session.
    for (const char *token : {"\"abc\"", "\"", "a\"b", "\\x", "\"a\\u0041\"", "tok-2"}) {
        SCOPED_TRACE(token);
        TAppSession::ClearSession();
        TAppSession::SetRemember(true);
        TAppSession::SetSessionToken(QString::fromLatin1(token));
        ASSERT_EQ(TAppSession::Token(), QString::fromLatin1(token));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are kept because ClearSession deletes the file; writing them back leaves the
        // state of a fresh start.
        const QByteArray written = f.readAll();
        f.close();
        TAppSession::ClearSession(); // a restart: nothing in memory, the file as it was written
        WriteSessionFile(written);
        ASSERT_TRUE(TAppSession::LoadSession());
        EXPECT_EQ(TAppSession::Token(), QString::fromLatin1(token));
    }

    // A GUID that is no identifier is kept neither in memory nor in the file.
    TAppSession::SetSessionGuid(hostileGuid);
    EXPECT_EQ(TAppSession::Guid(), "");
    // The default "?" would come back if the key were missing, so an empty result means that the
    // key is there without a value.
    EXPECT_EQ(TMemIniFile(path).ReadString("Session", "Guid", "?"), "");

    // Earlier versions wrote values plain: they read as they were, and a GUID planted in such
    // a file is not taken.
    const struct {
        // Quoting is undone only when the whole value is well formed. Row one has a backslash but
        // no quotes, row two lacks the closing quote, and row three has the unknown escape \q, so
        // each email is kept character for character. "x y" and the quoted GUID are no identifiers
        // and come back empty.
        QByteArray file;
        const char *guid, *email;
    } older[] = {
        {"[Session]\nToken=tok\nGuid=AB-12\nEmail=a\\nb@c.d\nRemember=1\n", "AB-12", "a\\nb@c.d"},
        {"[Session]\nToken=tok\nGuid=x y\nEmail=\"unfinished@c.d\nRemember=1\n", "", "\"unfinished@c.d"},
        {"[Session]\nToken=tok\nGuid=\"a\\u00\"\nEmail=\"a\\qb\"\nRemember=1\n", "", "\"a\\qb\""},
    };
    for (const auto &o : older) {
        SCOPED_TRACE(o.file.constData());
        TAppSession::ClearSession();
        WriteSessionFile(o.file);
        // An unusable GUID is dropped and the rest still loads, unlike an unusable token, which
        // makes the whole load fail.
        ASSERT_TRUE(TAppSession::LoadSession());
        EXPECT_EQ(TAppSession::Guid(), o.guid);
        EXPECT_EQ(TAppSession::Email(), o.email);
    }
}
