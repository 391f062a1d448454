// The system globals: the per-project folder, the identity and its reset, and the script API
// they register (colour constants, the global object under three names, the global functions,
// the string list), run through real scripts.

#include "Vd.GlobalFunctions.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"
#include "Vd.SystemSeams.h"
#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelRttiBridge.h"

#include "PlatformStandIn.h"
#include "SystemGlobalsFixture.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A clipboard and a shell that remember what they were given.
class TMemoryClipboard final : public IVdClipboard {
public:
    bool Available() const override { return true; }
    QString Text() const override { return Value; }
    // Writes counts calls rather than changes, so a test can tell a write that was skipped from
    // one that stored the same text.
    void SetText(const QString &text) override { Value = text; ++Writes; }
    QString Value;
    int Writes = 0;
};

// Nothing is launched: each call becomes one entry, the command and its parameters joined by a
// bar. Empty parameters still leave the bar, as in "echo|".
class TRecordingShell final : public IVdShell {
public:
    void Execute(const QString &command, const QString &params) override { Calls << command + "|" + params; }
    QStringList Calls;
};

} // namespace

// A name is trimmed first, and one left empty gives way to the fallback. Each character that a
// file system may reject becomes one underscore, so the nine in the sixth case give nine
// underscores. Dots are replaced in pairs from the left: "..." is one pair and a single dot, hence
// "_.", while "...." is two pairs, hence "__".
TEST_F(SystemGlobals, FolderNamesAreMadeSafe)
{
    const struct {
        const char *name, *safe;
    } cases[] = {
        {"a/b:c", "a_b_c"}, {"x..y", "x_y"}, {"...", "_."}, {"  ", "Fallback"}, {"", "Fallback"},
        {"\\/:*?\"<>|", "_________"}, {" 7F3A-01 ", "7F3A-01"}, {"....", "__"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdSystemGlobals::SafeFolderName(c.name, "Fallback"), c.safe) << c.name;
}

TEST_F(SystemGlobals, IdentityGivesTheProjectItsFolderAndResetKeepsTheUser)
{
    // The root lies under the private HOME that the fixture sets, so the folders made here vanish
    // with the temporary directory.
    const QString root = Documents() + "/Assets/Projects/";
    // The reference is taken before the identity is set and read again near the end, so the
    // setters have to change this object in place, not replace it.
    TVandrelGlobalObj &global = *TVdSystemGlobals::GlobalObject();
    // With no identity set, the path is the root itself, without an UnknownFirm level, and the
    // folder exists once the path has been asked for.
    EXPECT_EQ(TVdSystemGlobals::CurrentAppFilesPath(), root);
    EXPECT_TRUE(QFileInfo(root).isDir());

    // The firm and the project id each become one folder level after cleaning: "a/b:c" gives
    // a_b_c, not two nested folders. The third argument, the project's name, takes no part in the
    // path.
    TVdSystemGlobals::SetProjectIdentity("a/b:c", "x..y", "Demo");
    TVdSystemGlobals::SetUserIdentity("U-1", "Ayşe", 3);
    EXPECT_EQ(TVdSystemGlobals::CurrentAppFilesPath(), root + "a_b_c/x_y/");
    EXPECT_TRUE(QFileInfo(root + "a_b_c/x_y").isDir());
    // An empty firm id still gets a level of its own, so the project folder stays at the same
    // depth.
    TVdSystemGlobals::SetProjectIdentity("", "p", "Demo");
    EXPECT_EQ(TVdSystemGlobals::CurrentAppFilesPath(), root + "UnknownFirm/p/");

    // Scripts read and write the identity like any other field (it informs scripts only: the
    // platform's requests carry the session's own); opening a project sets it afresh, and what
    // they write elsewhere goes on reset.
    EXPECT_EQ(Run("{ Out(Vandrel.AppUserDisplayName + ' ' + console.Project_GUID + ' ' + VanApp.AppFilesPath); "
                  "Vandrel.FormMain = 5; Vandrel.ShowExceptions = False; Vandrel.GlobalResult = 'r'; "
                  "Vandrel.GlobalVariableStringList.Add('line'); Out(Vandrel.FormMain); }"),
              QStringList({"Ayşe p " + root + "UnknownFirm/p/", "5"}));
    // Six identity fields are written by one script and read back, five of them joined in the
    // order project, firm, name, user id, display name: q, f, n, u, d.
    EXPECT_EQ(Run("{ Vandrel.Project_GUID = 'q'; Vandrel.Firm_GUID = 'f'; Vandrel.AppProjectName = 'n'; "
                  "Vandrel.AppUserGUID = 'u'; Vandrel.AppUserDisplayName = 'd'; Vandrel.AppUserProfile = 7; "
                  "Out(Vandrel.Project_GUID + Vandrel.Firm_GUID + Vandrel.AppProjectName + Vandrel.AppUserGUID + "
                  "Vandrel.AppUserDisplayName); Out(Vandrel.AppUserProfile); }"),
              QStringList({"qfnud", "7"}));
    // Setting the identity from C++ again overwrites what the script wrote. The user part has to
    // be restored before the reset below, which keeps it and would otherwise keep the script's
    // 'u'.
    TVdSystemGlobals::SetProjectIdentity("", "p", "Demo");
    TVdSystemGlobals::SetUserIdentity("U-1", "Ayşe", 3);
    EXPECT_EQ(global.ProjectGUID(), "p");
    EXPECT_EQ(global.AppUserGUID(), "U-1");

    // The reset drops the project's identity, the results and the shared list's lines, but not the
    // user.
    TVdSystemGlobals::ResetProjectState();
    // FormMain reads Null again, and the lower-case spelling shows that member names ignore case.
    // ShowExceptions reads False here although a fresh object reads True, so the reset does not
    // bring back that starting value. With no project id the files path falls back to the root.
    EXPECT_EQ(Run("{ Out(Vandrel.AppUserGUID); Out(Vandrel.Project_GUID); Out(VarIsNull(Vandrel.formmain)); "
                  "Out(Vandrel.ShowExceptions); Out(Vandrel.GlobalResult); "
                  "Out(Vandrel.GlobalVariableStringList.Count); Out(Vandrel.AppFilesPath); }"),
              QStringList({"U-1", "", "True", "False", "", "0", root}));
}

TEST_F(SystemGlobals, OneGlobalObjectUnderThreeNamesAndTheColourConstants)
{
    // Colours are 32-bit ARGB values shown as signed numbers: white is FFFFFFFF, so -1, and black
    // is FF000000, so -16777216. clNull is 0, with no alpha at all, unlike clAlpha, which equals
    // black. What is written through Vandrel is then read through console and VanApp to show that
    // the three names share one object.
    EXPECT_EQ(Run("{ Out(clWhite); Out(clBlack); Out(clAlpha); Out(clNull); Out(clLightgoldenrodyellow); "
                  "Out(clDarkgrey == clDarkgray); Out(clCream); "
                  "Vandrel.GlobalResult = 'x'; Out(console.GlobalResult); Out(VanApp.GlobalResult); "
                  "Vandrel.ScripterList = 'a'; Out(Vandrel.scripterlist); Out(VarIsNull(Vandrel.MainScripter)); "
                  "Out(Vandrel.PlatformIsMobile); Out(Vandrel.ShowExceptions); }"),
              QStringList({"-1", "-16777216", "-16777216", "0", "-329006", "True", "-1040", "x", "x", "a", "True",
                           "False", "True"}));

    // The bridge's result hook writes the same object; TVanApp makes independent ones.
    TVdSystemGlobals::SetProjectIdentity("F", "P", "Demo");
    // The created object starts apart from the shared one: its Project_GUID is empty although the
    // shared identity is "P", its path is the bare root, and writing 'own' to it leaves the shared
    // result alone. The script made it, so the script frees it.
    TVandrelRttiBridge::SetGlobalResultHook("from the bridge");
    EXPECT_EQ(Run("var a; { Out(Vandrel.GlobalResult); a = TVanApp.Create(nil); a.GlobalResult = 'own'; "
                  "Out(Vandrel.GlobalResult); Out(a.GlobalResult); Out(a.Project_GUID); Out(a.AppFilesPath); "
                  "a.Free; }"),
              QStringList({"from the bridge", "from the bridge", "own", "", Documents() + "/Assets/Projects/"}));
}

TEST_F(SystemGlobals, GlobalObjectErrors)
{
    // The messages are compared as parts of the last line, because Run puts "error: " before the
    // exception's text.
    const struct {
        const char *script, *message;
    } cases[] = {
        {"{ Vandrel.GlobalBitmap = nil; }", "GlobalBitmap: atanan değer TBitmap olmalıdır."},
        {"{ Vandrel.GlobalBitmapSaveToFile('x.png'); }", "GlobalBitmapSaveToFile: kaydedilecek GlobalBitmap boş."},
        {"{ Vandrel.GetGlobalVarStringListItemString(-1); }", "indeks aralık dışında (-1)."},
        {"{ Vandrel.StringListItemObject(nil, 0); }", "StringListItemObject: AStringList boş olamaz."},
        {"{ Vandrel.StringListItemObject(Vandrel.StringListNew(), -1); }", "indeks aralık dışında (-1)."},
        {"{ VandrelStreamToBase64(nil); }", "StreamToBase64: gecersiz veya atanmamis stream nesnesi."},
        {"{ VandrelShellExec('rm', '-rf /'); }", "ShellExec bu platformda desteklenmiyor: rm"},
    };
    for (const auto &c : cases) {
        const QStringList out = Run(QString::fromUtf8(c.script));
        EXPECT_TRUE(Contains(out, QString::fromUtf8(c.message))) << c.script << " -> " << out.join("|").toStdString();
        // The error of a shell call names the command but must not repeat its parameters, which
        // could carry private values into a log or a message.
        EXPECT_FALSE(out.join("").contains("-rf")) << c.script;
    }
    // Reading an item's text is lenient where reading its object is strict: a nil list or an index
    // of -1 gives empty text, while the same arguments raise errors in the cases above.
    EXPECT_EQ(Run("{ Out(Vandrel.StringListItemString(nil, 0)); Out(Vandrel.StringListItemString(Vandrel.StringListNew(), -1)); }"),
              QStringList({"", ""}));
}

TEST_F(SystemGlobals, JsonPaths)
{
    // The number is written 1.50 on purpose: a path to it must return that spelling, not 1.5.
    const QString json = R"({"a":{"b":[10,{"c":"x"}],"n":1.50,"t":true,"z":null}})";
    // Path parts are split at dots; on an array a part is an index counted from 0, so "a.b.1.c"
    // goes to the second element and then to its c. "01" counts as 1, but -1 and 2 find nothing. A
    // null that is present gives "null", whereas a missing key or a step into a plain number gives
    // empty text. An object or array comes back as compact JSON, and an empty path returns the
    // whole document.
    const struct {
        const char *keys, *value;
    } cases[] = {
        {"a.b.1.c", "x"}, {"a.b", R"([10,{"c":"x"}])"}, {"a.b.2", ""}, {"a.z", "null"}, {"a.q", ""},
        {"a.b.-1", ""}, {"a.b.01", "{\"c\":\"x\"}"}, {"a.n", "1.50"}, {"a.t", "true"}, {"a.b.0.c", ""},
        {"", R"({"a":{"b":[10,{"c":"x"}],"n":1.50,"t":true,"z":null}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVdGlobalFunctions::ParseJsonPath(json, c.keys), c.value) << c.keys;
    // Text that does not parse gives empty text even for the empty path, so the input is not
    // simply handed back.
    EXPECT_EQ(TVdGlobalFunctions::ParseJsonPath("{not json", ""), "");
    // The global function and the object's method give the same kind of answer, letters outside
    // ASCII survive the trip through the script, and the outermost value may be an array.
    EXPECT_EQ(Run(R"({ Out(VandrelParseJSON('{"a":["ş"]}', 'a.0')); Out(Vandrel.vdParseJSON('[1]', '0')); })"),
              QStringList({"ş", "1"}));
}

TEST_F(SystemGlobals, DateDiffTakesWholeUnitWords)
{
    // Dates are counts of days, so 1.5 is 36 hours, 2160 minutes or 129600 seconds. The half day
    // is what shows that a day count is cut down to 1 and not rounded up to 2.
    const double start = 45000.0, end = start + 1.5; // 36 hours apart
    // A unit matches as a whole word in any case. "n" and "mi" both mean minutes, while "xday", "d
    // d" and the unsupported "weeks" give 0 rather than an error.
    const struct {
        const char *part;
        qint64 value;
    } cases[] = {
        {"dd", 1}, {"d", 1}, {"Day", 1}, {"days", 1}, {"hh", 36}, {"hours", 36}, {"HOUR", 36},
        {"minutes", 2160}, {"n", 2160}, {"mi", 2160}, {"second", 129600}, {"s", 129600}, {"seconds", 129600},
        {"weeks", 0}, {"", 0}, {"d d", 0}, {"xday", 0},
    };
    // Each unit is tried in both directions: the result is the size of the gap, without a sign.
    for (const auto &c : cases) {
        EXPECT_EQ(TVdGlobalFunctions::DateDiff(c.part, start, end), c.value) << c.part;
        EXPECT_EQ(TVdGlobalFunctions::DateDiff(c.part, end, start), c.value) << c.part;
    }
    EXPECT_EQ(Run("{ Out(VandrelDateDiff('hours', EncodeDate(2024, 12, 13), EncodeDate(2024, 12, 14))); }"),
              QStringList({"24"}));
}

TEST_F(SystemGlobals, ScramblingRoundTripsAndKeepsItsFormat)
{
    // The 60 trailing letters force a line break: a 76-character Base64 line holds 57 bytes, so
    // this text needs at least two. The accents and the emoji check that the text goes through as
    // whole UTF-8 bytes.
    const QString text = QString::fromUtf8("Çalışma günü: ĞÜŞİÖç 🚀 ") + QString(60, 'x');
    const QString scrambled = TVdGlobalFunctions::Scramble(text);
    EXPECT_EQ(TVdGlobalFunctions::Unscramble(scrambled), text);
    const QStringList lines = scrambled.split("\r\n");
    ASSERT_GE(lines.size(), 2);
    // The last line is left out, since it holds the remainder and may be shorter.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76);
    EXPECT_FALSE(scrambled.contains('\n') && !scrambled.contains("\r\n"));
    // Empty text stays empty in both directions, with no line break or padding added.
    EXPECT_EQ(TVdGlobalFunctions::Scramble(""), "");
    EXPECT_EQ(TVdGlobalFunctions::Unscramble(""), "");
    // The first byte of the output is the text's first byte XOR the key's first character.
    EXPECT_EQ(QByteArray::fromBase64(TVdGlobalFunctions::Scramble("A").toLatin1()),
              QByteArray(1, char('A' ^ TVdGlobalFunctions::ScramblerKey()[0])));
    EXPECT_EQ(TVdGlobalFunctions::ScramblerKey().size(), 23);

    // Every scripted pair behaves the same.
    EXPECT_EQ(Run("var s; { s = VandrelSysEncrypt('Ağaç 🌳'); Out(s == VandrelProjectEncryptAES('Ağaç 🌳')); "
                  "Out(s == Vandrel.SysEncrypt('Ağaç 🌳')); Out(VandrelProjectDecryptAES(s)); "
                  "Out(Vandrel.ProjectDecryptAES(s)); }"),
              QStringList({"True", "True", "Ağaç 🌳", "Ağaç 🌳"}));
}

TEST_F(SystemGlobals, SmallConversions)
{
    // Six digits, with or without "#", get an opaque alpha of FF; eight digits bring their own.
    // After "$" the digits are a plain number, so $FF0000 has alpha 00. Text that is no colour
    // gives opaque black: this includes a leading blank, a 0x prefix and $123456789, whose nine
    // digits do not fit in 32 bits.
    const struct {
        const char *hex;
        quint32 argb;
    } colours[] = {
        {"#FF0000", 0xFFFF0000}, {"FF0000", 0xFFFF0000}, {"#80FF0000", 0x80FF0000}, {"$FF0000", 0x00FF0000},
        {"#00FF00", 0xFF00FF00}, {"xyz", 0xFF000000}, {"", 0xFF000000}, {"#", 0xFF000000},
        {"0x1234", 0xFF000000}, {" FF0000", 0xFF000000}, {"$123456789", 0xFF000000},
    };
    for (const auto &c : colours)
        EXPECT_EQ(quint32(TVdGlobalFunctions::HexToColor(c.hex)), c.argb) << c.hex;

    // The form is 32 digits and four dashes, 36 characters without braces, in upper case.
    const QString guid = TVdGlobalFunctions::CreateGuid();
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    for (int at : {8, 13, 18, 23})
        EXPECT_EQ(guid[at], '-');

    // A range that is empty or runs backwards returns its first bound instead of failing.
    EXPECT_EQ(TVdGlobalFunctions::Random(5, 5), 5);
    EXPECT_EQ(TVdGlobalFunctions::Random(9, 3), 9);
    // The upper bound is exclusive, so Random(0, 1) can give nothing but 0, and Random(-3, 3)
    // stops at 2. Repeating the draws makes a wrong bound likely to show.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(TVdGlobalFunctions::Random(0, 1), 0);
        const int r = TVdGlobalFunctions::Random(-3, 3);
        EXPECT_TRUE(r >= -3 && r < 3) << r;
    }

    // The file comes first and the folder second, the reverse of the order in the result. One
    // separator is put between them, whether or not the folder already ends in one.
    EXPECT_EQ(TVdGlobalFunctions::PathCombine("f.txt", "/a/b"), "/a/b/f.txt");
    EXPECT_EQ(TVdGlobalFunctions::PathCombine("f.txt", "/a/b/"), "/a/b/f.txt");
    // An absolute file path wins over the folder, and when either part is empty the other is
    // returned as it is.
    EXPECT_EQ(TVdGlobalFunctions::PathCombine("/etc/x", "/a"), "/etc/x");
    EXPECT_EQ(TVdGlobalFunctions::PathCombine("", "/a"), "/a");
    EXPECT_EQ(TVdGlobalFunctions::PathCombine("f", ""), "f");
    // The zero character is appended as a QChar because a C string literal would end at it and the
    // check would see just "a".
    EXPECT_THROW(TVdGlobalFunctions::PathCombine(QString("a") + QChar(0), "/a"), EArgumentException);

    // The same conversions through the script names: -16711936 is FF00FF00 read as a signed
    // number, and VandrelAsk answers False in this run.
    EXPECT_EQ(Run("{ Out(Vandrel.HexToColor('#00FF00')); Out(VandrelID()); Out(Vandrel.VandrelID()); "
                  "Out(VandrelAsk('?')); Out(vdPathCombine('f', 'd')); Out(Length(Vandrel.CreateGUID())); }"),
              QStringList({"-16711936", "4", "4", "False", "d/f", "36"}));
}

TEST_F(SystemGlobals, FilesStreamsAndBase64)
{
    const QString dir = m_home.path();
    // The Base64 text given to the script holds a real line break, which decoding skips, so the
    // file has 5 bytes and encodes back to a single line. Deleting reports True once, then False
    // for the file that is gone and False for a folder. The streams belong to the script, which
    // frees both.
    EXPECT_EQ(Run(QStringLiteral(
                      "var s, t; { VandrelBase64ToFile('%1/a.bin', 'SGVs\r\nbG8='); Out(VandrelFileToBase64('%1/a.bin')); "
                      "s = VandrelFileToStream('%1/a.bin'); Out(s.Size); Out(VandrelStreamToBase64(s)); "
                      "t = Vandrel.Base64ToStream('AAEC'); Out(t.Size); Out(Vandrel.StreamToBase64(t)); "
                      "Out(VandrelDeleteFileFromPath('%1/a.bin')); Out(VandrelDeleteFileFromPath('%1/a.bin')); "
                      "Out(VandrelDeleteFileFromPath('%1')); s.Free; t.Free; }")
                      .arg(dir)),
              QStringList({"SGVsbG8=", "5", "SGVsbG8=", "3", "AAEC", "True", "False", "False"}));
    // The refused deletion must also have left the folder in place, not merely returned False.
    EXPECT_TRUE(QFileInfo(dir).isDir());

    // Long content breaks into 76-character lines with CR LF.
    const QString base64 = TVdGlobalFunctions::ToBase64Lines(QByteArray(100, 'z'));
    // 100 bytes encode to 136 characters, so the first break falls after character 76 and the
    // second line holds the other 60.
    EXPECT_EQ(base64.indexOf("\r\n"), 76);
    EXPECT_EQ(TVdGlobalFunctions::FromBase64(base64), QByteArray(100, 'z'));

    // Objects the functions hand out are reported to the object-tracking hook.
    int tracked = 0;
    // The hook is shared by the whole process and holds a reference to a local counter, so it has
    // to be cleared before this test returns.
    TVandrelRttiBridge::ObjectCreatedHook = [&](TObject *) { ++tracked; };
    Run("var s; { s = VandrelBase64ToStream('AA=='); s = Vandrel.StringListNew(); }");
    TVandrelRttiBridge::ObjectCreatedHook = nullptr;
    // One for the stream and one for the string list: each object is reported exactly once.
    EXPECT_EQ(tracked, 2);
}

TEST_F(SystemGlobals, ClearTemporaryEmptiesOnlyTheProgramsFolder)
{
    // The program's folder is Assets/Temp; the similarly named Documents/Temp belongs to the user
    // and must not be mistaken for it.
    const QString temp = TVdSystemGlobals::TemporaryPath();
    EXPECT_EQ(temp, Documents() + "/Assets/Temp/");
    // A folder of the user's beside it, reached from inside by a link, stays untouched.
    ASSERT_TRUE(QDir().mkpath(Documents() + "/Temp/keep"));
    QFile(Documents() + "/Temp/keep/mine.txt").open(QIODevice::WriteOnly);
    // Two levels of folders with a file at the bottom make the clearing recurse, as a folder
    // cannot be removed while it has content.
    ASSERT_TRUE(QDir().mkpath(temp + "sub/deeper"));
    QFile(temp + "a.txt").open(QIODevice::WriteOnly);
    QFile(temp + "sub/deeper/b.txt").open(QIODevice::WriteOnly);
    // The link itself has to go but its target must not be entered: following it would delete
    // mine.txt.
    ASSERT_TRUE(QFile::link(Documents() + "/Temp/keep", temp + "link"));

    // The second call meets a folder that is already empty and must not raise, since an error
    // would add a line to the output.
    EXPECT_EQ(Run("{ VandrelClearTemporary(); Vandrel.ClearTemporary(); }"), QStringList());
    // Hidden and system entries are asked for as well, so a leftover dot file or a broken link
    // would be noticed.
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(Documents() + "/Temp/keep/mine.txt"));
}

TEST_F(SystemGlobals, ClipboardAndShellGoThroughTheirSeams)
{
    auto clipboard = std::make_unique<TMemoryClipboard>();
    auto shell = std::make_unique<TRecordingShell>();
    // The seams take ownership below, so references are kept for the checks. Moving a unique_ptr
    // does not move the object, and the references hold until TearDown clears the seams.
    TMemoryClipboard &board = *clipboard;
    TRecordingShell &commands = *shell;
    TVdSystemSeams::SetClipboard(std::move(clipboard));
    TVdSystemSeams::SetShell(std::move(shell));

    // Saving blank text is skipped, so the first read is still empty. SetClipBoard keeps the
    // blanks around "hi": text that has content is stored untrimmed.
    EXPECT_EQ(Run("{ VandrelSaveToClipboard('  '); Out(Vandrel.GetClipBoard()); Vandrel.SetClipBoard(' hi '); "
                  "Out(Vandrel.GetClipBoard()); VandrelShellExec('ls', '-l'); Vandrel.ShellExec('echo', ''); }"),
              QStringList({"", " hi "}));
    // One write for two calls proves that the blank text never reached the clipboard.
    EXPECT_EQ(board.Writes, 1);
    EXPECT_EQ(commands.Calls, QStringList({"ls|-l", "echo|"}));
}

TEST_F(SystemGlobals, UrlImageDownloadAgainstALoopbackServer)
{
    // The server runs inside the test, so the download is exercised without an outside network.
    TPlatformStandIn server;
    server.Script("GET", "Img", TPlatformStandIn::Reply{200, "PNGDATA", 0, "image/png"});
    server.Script("GET", "Gone", TPlatformStandIn::Reply{404, "not found", 0, "text/plain"});
    const QString target = m_home.filePath("pic.png");
    EXPECT_EQ(Run(QStringLiteral("{ Out(VandrelUrlImageDownload('%1/Img', '%2')); }").arg(server.BaseUrl(), target)),
              QStringList({"True"}));
    // A 404 reply and a file: address both give False instead of an error, and both name the
    // target that the first download filled.
    EXPECT_EQ(Run(QStringLiteral("{ Out(Vandrel.UrlImageDownLoad('%1/Gone', '%2')); "
                                 "Out(VandrelUrlImageDownload('file:///etc/hostname', '%2')); }")
                      .arg(server.BaseUrl(), target)),
              QStringList({"False", "False"}));
    // The picture is still intact after the two failures, so a failed download must neither empty
    // the target nor save the error page in it.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "PNGDATA");
}

TEST_F(SystemGlobals, ScriptsStringList)
{
    const QString file = m_home.filePath("lines.txt");
    // Add returns the index, 1 for the second line, and L[5] past the end reads as empty. After
    // L[0] = 'c', sorting puts "a=1" first, so 'c' is found at 1. With StrictDelimiter the blank
    // does not split, so "x;y z" is two lines. In M, inserting 'first' and deleting index 1
    // removes x, and CommaText quotes "y z" for its blank.
    EXPECT_EQ(Run(QStringLiteral(
                      "var L, M; { L = TStringList.Create; L.Add('b'); Out(L.Add('a=1')); Out(L.Count); Out(L[0]); "
                      "Out(L.Strings[1]); Out(L.Values['a']); Out(L.Names[1]); Out(L[5]); L[0] = 'c'; "
                      "L.Sorted = True; Out(L.Sorted); Out(L.IndexOf('c')); Out(L.IndexOf('zz')); "
                      "L.Delimiter = ';'; L.StrictDelimiter = True; L.DelimitedText = 'x;y z'; Out(L.Count); Out(L.Strings[1]); "
                      "L.SaveToFile('%1'); M = TStringList.Create; M.LoadFromFile('%1'); Out(M.Text); "
                      "M.Insert(0, 'first'); M.Delete(1); Out(M.CommaText); M.Clear; Out(M.Count); L.Free; M.Free; }")
                      .arg(file)),
              QStringList({"1", "2", "b", "a=1", "1", "a", "", "True", "1", "-1", "2", "y z", "x\ny z\n",
                           "first,\"y z\"", "0"}));
}

// This test works without the fixture: the registry, not SetUp, must bring in the globals.
TEST(SystemGlobalsThroughTheSpine, TheLastStepRegistersTheSystemGlobals)
{
    QStringList worked;
    // Steps are reported even when they had nothing to do, so those are filtered out; the last one
    // kept must be the system globals. The observer refers to the local list and is cleared right
    // after registration.
    TVdScriptRegistry::StepObserver = [&](QStringView step, bool didWork) {
        if (didWork)
            worked << step.toString();
    };
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    TVdScriptRegistry::StepObserver = nullptr;
    EXPECT_EQ(worked.last(), "TVdSystemGlobals.RegisterTo");

    QStringList out;
    scripter.DefineMethod("Out", 1, tkNone, nullptr, TGenericProc{&OutProc, &out});
    // Running a script proves that the step registered usable names: a constant, two names of the
    // global object and a global function.
    scripter.SetSourceCode("{ Out(clWhite); Out(clBlack); Vandrel.GlobalResult = 'x'; Out(console.GlobalResult); "
                           "Out(VandrelParseJSON('{\"a\":[1,2]}', 'a.1')); }");
    scripter.Compile();
    scripter.Execute();
    EXPECT_EQ(out, QStringList({"-1", "-16777216", "x", "2"}));

    // There is no TearDown here, so the shared globals are released by hand to keep 'x' out of
    // later tests.
    TVdSystemGlobals::ReleaseAll();
}
