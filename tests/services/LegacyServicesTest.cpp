// The legacy services for scripts: the console, the device manager, the word game, printing to
// PDF through the printer seam, the two streams with AsBase64 (and the file stream's refusals),
// the share service and the Python engine objects.

#include "LegacyScriptHost.h"

#include "FileSizeLimit.h"
#include "Vd.LegacyPython.h"
#include "Vd.LegacyServices.h"
#include "Vd.LegacyShareService.h"
#include "Vd.LegacyStreams.h"
#include "Vd.LegacySystemRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.MediaLibrary.Actions.h"
#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Turns a raised Exception into its message so a refusal can be compared as a plain string. When
// nothing is raised the result is an empty string, so a call that wrongly succeeds fails the
// comparison with the expected text. Exceptions of other types pass through to the test framework.
template <typename F>
QString ErrorOf(F f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message;
    }
    return {};
}

} // namespace

class LegacyServices : public LegacyScriptHost {};

TEST_F(LegacyServices, TheConsoleWritesToTheRunLogAndEveryProjectSharesIt)
{
    QStringList logged;
    // The hook is process-wide but captures a local list by reference, so it has to be unset
    // before this test ends; a later log line would otherwise write into a dead object.
    TVandrelRttiBridge::ScriptLogHook = [&](const QString &line) { logged << line; };
    // Two projects' scripters, one after another: the family's "Console" is one object.
    for (const char *header : {"first", "second"}) {
        // A fresh scripter in each round rules out the scripter itself as the carrier: whatever
        // the second script sees from the first must come through the shared console.
        TVdScripter scripter;
        scripter.OptionExplicit = false;
        TVdLegacySystemRegistry::RegisterTo(&scripter);
        // Both %1 markers take the same name. Round one logs '' + '>first' and then stores
        // "first"; round two reads that header back and logs "first>second". AddException adds its
        // own "oops" line after each.
        scripter.SetCurrentScript(scripter.AddScriptOf(
            slMRVPascal, QStringLiteral("begin Console.Text(Console.HeaderText + '>%1'); Console.SetHeaderText('%1'); "
                                        "Console.AddException('oops'); end.")
                             .arg(QLatin1String(header))));
        scripter.Compile();
        scripter.Execute();
    }
    TVandrelRttiBridge::ScriptLogHook = nullptr;
    EXPECT_EQ(logged, (QStringList{">first", "oops", "first>second", "oops"}));
    TvdConsole &console = TVdLegacySystemRegistry::Console();
    EXPECT_EQ(console.HeaderText(), "second");
    console.Text(QStringLiteral("no runtime: nowhere")); // the hook unset: nothing happens
    console.Show(true);
    EXPECT_TRUE(console.IsReadOnly());
    EXPECT_TRUE(TLiveObjects::IsHeld(&console));

    // After the whole registration both spellings reach the global object; the class stays.
    EXPECT_EQ(Run(QStringLiteral("var c: TvdConsole;\nbegin\n  Console.GlobalResult := 'shared';\n"
                                 "  Emit(console.GlobalResult); Emit(Vandrel.GlobalResult);\n"
                                 "  c := TvdConsole.Create(nil); c.SetLanguageStyle('pascal'); Emit(c.LanguageStyle);"
                                 " c.Free;\nend.")),
              (QStringList{"shared", "shared", "pascal"}));
}

TEST_F(LegacyServices, TheDeviceManagerKeepsContactsAndRefusesWhatThisPlatformLacks)
{
    TvdDeviceManager device;
    // The number is stored trimmed and acts as the key: " 555 01 " becomes "555 01", so the third
    // call below replaces Ada Kaya with Ayşe Demir in the first position instead of adding a third
    // entry.
    device.SetAddressBookContact(QStringLiteral("Ada"), QStringLiteral("Kaya"), QStringLiteral(" 555 01 "));
    // With an empty surname the entry is "Can|555 02", with no space left behind the first name.
    device.SetAddressBookContact(QStringLiteral("Can"), QStringLiteral(""), QStringLiteral("555 02"));
    device.SetAddressBookContact(QStringLiteral("Ayşe"), QStringLiteral("Demir"), QStringLiteral("555 01"));
    EXPECT_EQ(device.ContactsList()->GetText(), "Ayşe Demir|555 01\nCan|555 02\n");
    // Messages are held as UTF-8 bytes because of the Turkish letters and are decoded on
    // comparison. The two Vibrate rows show the order of the checks: 0 fails on the duration,
    // while 200 passes that and fails on the absent provider.
    const struct {
        std::function<void()> Call;
        const char *Message;
    } refusals[] = {
        {[&] { device.SetAddressBookContact(" ", "", "1"); }, "SetAddressBookContact: ad veya soyad gereklidir."},
        {[&] { device.SetAddressBookContact("A", "B", "  "); }, "SetAddressBookContact: telefon numarası gereklidir."},
        {[&] { device.Vibrate(0); }, "Vibrate: titreşim süresi sıfırdan büyük olmalıdır."},
        {[&] { device.Vibrate(200); }, "Vibrate: bu platform için titreşim sağlayıcısı kayıtlı değil."},
        {[&] { device.GetAddressBookContacts(" "); }, "GetAddressBookContacts: callback prosedür adı boş olamaz."},
    };
    for (const auto &r : refusals)
        EXPECT_EQ(ErrorOf(r.Call), QString::fromUtf8(r.Message));
    device.GetAddressBookContacts(QStringLiteral("AfterList"));
    EXPECT_EQ(device.CallOnAfterListProcName(), "AfterList");
    EXPECT_EQ(device.BatteryStatus(), "unsupported");
    // Setting null empties the contacts, yet ContactsList() must still give a usable list, since
    // the next line calls Count() on it.
    device.SetContactsList(nullptr);
    EXPECT_EQ(device.ContactsList()->Count(), 0);
    // From a script, the errors are run-time errors.
    const QStringList out = Run(QStringLiteral("var d: TvdDeviceManager;\nbegin\n  d := TvdDeviceManager.Create;\n"
                                               "  d.SetAddressBookContact('Ali', 'Veli', '1'); Emit(d.ContactsList.Text);\n"
                                               "  d.Vibrate(-1);\nend."));
    // Two lines are needed before indexing: the Emit output, then the "error: " line that Run adds
    // when Vibrate raises. The list text ends in a newline, hence the trim below.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].trimmed(), "Ali Veli|1");
    EXPECT_TRUE(out[1].contains(QString::fromUtf8("Vibrate: titreşim süresi sıfırdan büyük olmalıdır."))) << out[1].toStdString();
}

TEST_F(LegacyServices, WordServiceAnswersFromItsTable)
{
    const QStringList table = TvdGameEngine::WordTable();
    EXPECT_EQ(table.size(), 30);
    // An entry has the form word|meaning, so the position of the bar equals the word's length.
    // Every length that GETWORD accepts, 2 to 11, needs at least two words.
    for (int n = 2; n <= 11; ++n) {
        int count = 0;
        for (const QString &entry : table)
            count += entry.indexOf(u'|') == n;
        EXPECT_GE(count, 2) << n;
    }
    TvdGameEngine game;
    // An empty category, mixed case and padded lower case are all accepted, as is the lower-case
    // command, so neither case nor surrounding spaces may matter here.
    for (const char *data : {"", "ForKids", " forkids "}) {
        const QString json = game.WordService(QStringLiteral("getword:5"), QString::fromLatin1(data));
        const auto parsed = TJSONObject::ParseObject(json);
        // Stops the test on unparsable JSON, since the lines below dereference the result.
        ASSERT_NE(parsed, nullptr) << json.toStdString();
        const QString word = parsed->GetString(QStringLiteral("Word"));
        EXPECT_EQ(word.size(), 5);
        // Joining the two fields again and looking up the whole row proves that the meaning
        // belongs to this word, not merely that both occur somewhere in the table.
        EXPECT_TRUE(table.contains(word + u'|' + parsed->GetString(QStringLiteral("MeanText"))));
        // The raw text is scanned, not the parsed fields, because parsing would already have
        // turned the escapes back into letters.
        for (const QChar c : json)
            EXPECT_TRUE(c.unicode() >= 32 && c.unicode() < 128) << json.toStdString(); // escaped as \u
    }
    // The bad commands cover one above the range, a length that is no number, a wrong verb, one
    // below the range and a missing length; all share one message.
    for (const char *command : {"GETWORD:12", "GETWORD:x", "WORD:5", "GETWORD:1", "GETWORD:"})
        EXPECT_EQ(ErrorOf([&] { game.WordService(QString::fromLatin1(command), {}); }),
                  QString::fromUtf8("WordService: komut GETWORD:2 ile GETWORD:11 arasında olmalıdır."))
            << command;
    // The length 3 is valid, so the refusal can come from the category alone.
    EXPECT_EQ(ErrorOf([&] { game.WordService(QStringLiteral("GETWORD:3"), QStringLiteral("animals")); }),
              "WordService: desteklenmeyen kategori: animals");
}

TEST_F(LegacyServices, PrintingGoesToAPdfThroughThePrinterSeam)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // The printer seam is process-wide: it must be set before the script begins a document, and it
    // is cleared at the end of the test because the PDF path lies in a folder that is deleted with
    // it.
    TVdPrinter::Set(TVdQtPrinter::ToPdf(pdf));
    // The script walks through the document's states: drawing before BeginDoc, a second BeginDoc
    // and a second EndDoc each raise, and each is caught so that the script goes on. A successful
    // DrawText answers with the text it was given.
    const QStringList out = Run(QStringLiteral(
        "var P: TvdPrinterServices;\n"
        "begin\n"
        "  P := TvdPrinterServices.Create;\n"
        "  Emit(P.vdFontSize); Emit(P.vdtCenter); Emit(P.vdtLeading); Emit(P.vdtTrailing);\n"
        "  try P.DrawText(0, 0, 10, 10, 'x', False, 0, 0); except Emit(LastExceptionMessage); end;\n"
        "  P.vdDefaultPrinter := 'pdf';\n"
        "  P.BeginDoc;\n"
        "  Emit(P.vdPageWidth > 500);\n"
        "  try P.BeginDoc; except Emit(LastExceptionMessage); end;\n"
        "  Emit(P.DrawText(40, 40, 400, 120, 'Merhaba dünya', True, 1, 1));\n"
        "  P.EndDoc;\n"
        "  try P.EndDoc; except Emit(LastExceptionMessage); end;\n"
        "  P.Free;\n"
        "end."));
    EXPECT_EQ(out, (QStringList{"12", "0", "1", "2", QString::fromUtf8("DrawText: önce BeginDoc çağrılmalıdır."),
                                "True", QString::fromUtf8("BeginDoc: belge zaten başlatılmış."),
                                QString::fromUtf8("Merhaba dünya"), QString::fromUtf8("EndDoc: başlatılmış belge yok.")}));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature at the start shows that a PDF was written; the page content is not examined.
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));

    // With a drawing routine, BeginDoc runs it and ends the document itself.
    QFile::remove(pdf);
    TvdPrinterServices printer;
    // The routine is given by name, and BeginDoc reaches it through CallRoutineHook, which plays
    // the part of the running script here.
    printer.setProperty("OnDrawContentProc", QStringLiteral("DrawPage"));
    QStringList called;
    // Drawing inside the hook works because BeginDoc calls it while the document is open; outside
    // a document DrawText raises, as the script above showed. The hook captures locals, so it is
    // unset right after the call.
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) {
        called << name;
        printer.DrawText(10, 10, 200, 40, QStringLiteral("page"), false, 0, 2);
    };
    printer.BeginDoc();
    TVandrelRttiBridge::CallRoutineHook = nullptr;
    EXPECT_EQ(called, QStringList{"DrawPage"});
    EXPECT_FALSE(printer.DocumentStarted());
    // The file from the first half was removed, so its presence now proves that this second
    // document was written.
    EXPECT_TRUE(QFile::exists(pdf));
    TVdPrinter::Set(nullptr);
}

namespace {

// A printer of our own: a given printer list, a dialog that answers as told, calls recorded.
class TFakePrinter final : public IVdPrinter {
public:
    explicit TFakePrinter(QStringList names, bool dialogAnswer = true) : Names(std::move(names)), Answer(dialogAnswer) {}
    QStringList RefreshPrinters() override { return Names; }
    int ActivePrinterIndex() const override { return Active; }
    void SetActivePrinterIndex(int index) override { Active = index; }
    // The width depends on the selected index, so a test can tell from the page size which printer
    // was in use: index 1 gives 101.
    int PageWidth() override { return 100 + Active; }
    int PageHeight() override { return 200; }
    bool ShowPrintDialog() override
    {
        ++Dialogs;
        return Answer;
    }
    void BeginDoc() override { Open = true; }
    bool Printing() const override { return Open; }
    void EndDoc() override { Open = false; }
    // Reports success only while a document is open; the text and its layout are ignored.
    bool DrawText(const QRectF &, const QString &, float, bool, Qt::Alignment, Qt::Alignment) override { return Open; }

    QStringList Names;
    // Public and changeable, so one test can cancel the dialog first and accept it later on the
    // same printer.
    bool Answer;
    int Active = 0;
    int Dialogs = 0;
    bool Open = false;
};

} // namespace

TEST_F(LegacyServices, PrintingPicksItsPrinterAndHonoursTheDialog)
{
    {
        // An empty printer list makes PrepareDoc fail before any document exists. The seam owns
        // this fake, and the next Set replaces it.
        TVdPrinter::Set(std::make_unique<TFakePrinter>(QStringList()));
        TvdPrinterServices printer;
        EXPECT_EQ(ErrorOf([&] { printer.PrepareDoc(); }), QString::fromUtf8("PrepareDoc: kullanılabilir yazıcı bulunamadı."));
    }
    auto owned = std::make_unique<TFakePrinter>(QStringList{"Office", "Label Writer"}, false);
    // The reference is taken before ownership moves to the seam. It stays valid until Set(nullptr)
    // at the end, so all checks on the fake must come before that.
    TFakePrinter &fake = *owned;
    TVdPrinter::Set(std::move(owned));
    {
        TvdPrinterServices printer;
        // The name differs from "Label Writer" in case, yet it must select that entry, which has
        // index 1.
        printer.setProperty("vdDefaultPrinter", QStringLiteral("label writer"));
        printer.setProperty("vdShowPrinterDialog", true);
        printer.BeginDoc(); // the dialog was cancelled: no document
        EXPECT_EQ(fake.Dialogs, 1);
        EXPECT_EQ(fake.Active, 1);
        // 100 + 1: the chosen printer stays active even though the dialog was cancelled.
        EXPECT_EQ(printer.property("vdPageWidth").toInt(), 101);
        EXPECT_FALSE(printer.DocumentStarted());
        EXPECT_FALSE(fake.Open);
        // A cancelled dialog must not leave the object stuck: the same object can begin its
        // document once the dialog is accepted.
        fake.Answer = true;
        printer.BeginDoc();
        EXPECT_TRUE(fake.Open);
    }
    EXPECT_FALSE(fake.Open); // freeing the object ended its document
    TVdPrinter::Set(nullptr);
}

TEST_F(LegacyServices, StreamsGiveTheirContentAsBase64Lines)
{
    TVDMemoryStream memory;
    // 100 bytes make 34 groups of three, the last one padded, so 34 * 4 = 136 characters. Broken
    // after 76 they give lines of 76 and 60, and with the CR LF between them 138 characters, the
    // length the script emits below.
    const QByteArray bytes(100, 'v');
    memory.Write(bytes.constData(), bytes.size());
    const QString base64 = memory.AsBase64();
    const QStringList lines = base64.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 60);
    EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), bytes);
    // The write had left the position at 100; reading AsBase64 leaves a memory stream at its
    // start, while the file stream below ends at 100.
    EXPECT_EQ(memory.GetPosition(), 0);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("data.bin"));
    {
        // The inner block closes the file before the script opens it by name.
        TVDFileStream file(name, fmCreate);
        file.Write(bytes.constData(), bytes.size());
        // The position is at the end after the write, so AsBase64 has to encode from the beginning
        // and not from where the stream stands.
        EXPECT_EQ(file.AsBase64(), base64);
        EXPECT_EQ(file.GetPosition(), 100); // the content was read
    }
    // Scripts make both and read AsBase64.
    EXPECT_EQ(Run(QStringLiteral("var f: TVDFileStream; m: TVDMemoryStream;\nbegin\n"
                                 "  f := TVDFileStream.Create('%1', 0); Emit(Length(f.AsBase64)); f.Free;\n"
                                 "  m := TVDMemoryStream.Create; Emit('[' + m.AsBase64 + ']'); m.Free;\nend.")
                      .arg(name)),
              (QStringList{"138", "[]"}));
}

TEST_F(LegacyServices, FileStreamsTakeRegularFilesOnlyAndAFailedWriteRaises)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Neither opening a FIFO (which would wait for a writer) nor a device (which never ends)
    // is taken, whatever the mode; nor a folder.
    for (const QString &name : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        // The stream is a temporary: the constructor itself must refuse, before any read or write.
        // The create mode reports with its own wording.
        EXPECT_TRUE(ErrorOf([&] { TVDFileStream(name, fmOpenRead); }).startsWith("Cannot open file")) << name.toStdString();
        EXPECT_TRUE(ErrorOf([&] { TVDFileStream(name, fmOpenReadWrite); }).startsWith("Cannot open file"));
        EXPECT_TRUE(ErrorOf([&] { TVDFileStream(name, fmCreate); }).startsWith("Cannot create file"));
    }
    // From a script, the refusal is a run-time error.
    EXPECT_TRUE(Run(QStringLiteral("var f: TVDFileStream;\nbegin\n  f := TVDFileStream.Create('/dev/zero', 0);\n"
                                   "  Emit(f.AsBase64);\nend."))
                    .value(0)
                    .contains("Cannot open file"));

    // A write the file does not take raises instead of reporting success.
    const QString name = dir.filePath(QStringLiteral("big.bin"));
    TVDFileStream file(name, fmCreate);
    const QByteArray chunk(64 * 1024, 'x');
    {
        // The block confines the limit to the two calls that must fail: a 64 KiB write and growth
        // to 1 MiB, both well beyond 16 KiB.
        TFileSizeLimit limit(16 * 1024);
        EXPECT_THROW(file.Write(chunk.constData(), chunk.size()), EWriteError);
        EXPECT_THROW(file.SetSize(1024 * 1024), EWriteError);
    }
    TVDFileStream readOnly(name, fmOpenRead);
    // Unlike the failed writes above, this one does not raise: the count of 0 is the only sign
    // that nothing was written.
    EXPECT_EQ(readOnly.Write("x", 1), 0); // a read-only stream writes nothing
}

namespace {

class TRecordingShare final : public IShareSheetService {
public:
    // Left empty, so that the recorded list counts calls of ShareItems alone.
    void Share(const QString &, const QImage &) override {}
    void ShareItems(const TShareItems &items, const QRectF &anchor) override
    {
        Shared << items;
        Anchors << anchor;
    }
    QList<TShareItems> Shared;
    QList<QRectF> Anchors;
};

} // namespace

TEST_F(LegacyServices, TheShareServiceJoinsRelativeNamesToItsAssetsFolder)
{
    // Shared ownership lets the test go on reading the recordings from its own pointer.
    auto sheet = std::make_shared<TRecordingShare>();
    SetShareSheetService(sheet);
    TvdShareService share;
    share.ShareFile(QStringLiteral("a.png"), QStringLiteral("image/png")); // no root: as it is
    // The root applies to relative names given from here on; an absolute name such as /tmp/b.png
    // is passed unchanged.
    share.SetAssetsRootPath(QStringLiteral("/assets/p1"));
    share.ShareFile(QStringLiteral("a.png"), QString());
    share.ShareFile(QStringLiteral("/tmp/b.png"), QString());
    share.ShareText(QStringLiteral("merhaba"));
    share.AddText(QStringLiteral("one"));
    // A null image is skipped without an error, which is why one image is counted below and not
    // two.
    share.AddImage(nullptr);
    TBitmap picture(4, 4);
    share.AddImage(&picture);
    share.AddFile(QStringLiteral("c.txt"));
    share.Share();
    // Three ShareFile calls, one ShareText and one Share make five; the Add calls send nothing by
    // themselves.
    ASSERT_EQ(sheet->Shared.size(), 5);
    EXPECT_EQ(sheet->Shared[0].Files, QStringList{"a.png"});
    EXPECT_EQ(sheet->Shared[1].Files, QStringList{"/assets/p1/a.png"});
    EXPECT_EQ(sheet->Shared[2].Files, QStringList{"/tmp/b.png"});
    EXPECT_EQ(sheet->Shared[3].Texts, QStringList{"merhaba"});
    EXPECT_TRUE(sheet->Shared[3].Files.isEmpty());
    // The text from ShareText is still held when Share sends the collected items, so it comes
    // before "one". The files from the earlier ShareFile calls are not carried along.
    EXPECT_EQ(sheet->Shared[4].Texts, (QStringList{"merhaba", "one"}));
    EXPECT_EQ(sheet->Shared[4].Images.size(), 1);
    EXPECT_EQ(sheet->Shared[4].Files, QStringList{"/assets/p1/c.txt"});
    SetShareSheetService(nullptr);
    share.Share(); // no share service on this machine: nothing happens
}

TEST_F(LegacyServices, PythonFindsAnInterpreterButNeverRunsOne)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("python3"));
    // An empty file without execute permission is enough, since the engine looks for a file and
    // does not start it. The temporary QFile closes it at once.
    QFile(fake).open(QIODevice::WriteOnly);
    // The expected results below depend on whether the test machine has this interpreter, so both
    // outcomes are covered.
    const bool systemPython = QFileInfo(QStringLiteral("/usr/bin/python3")).isFile();
    const QByteArray savedPython = qgetenv("PYTHON");
    // A PYTHON value from the caller's environment would change which interpreter is found, so it
    // is removed for the test and put back near the end.
    qunsetenv("PYTHON");

    TvdPythonEngine engine;
    EXPECT_EQ(engine.PyEngine()->Loaded(), systemPython);
    // The script would create a file if it ran; the answer must instead be one of two fixed
    // messages, depending on whether an interpreter was found.
    EXPECT_EQ(engine.ExecScript(QStringLiteral("import os; os.system('touch x')")),
              systemPython ? TPythonEngine::kNotAvailable : TPythonEngine::kNotFound);
    EXPECT_TRUE(engine.PyEngine()->property("UseLastKnownVersion").toBool());

    // The property first, then PYTHON; a name that is no file is passed over.
    TPythonEngine python;
    python.SetPythonExecutable(fake);
    EXPECT_TRUE(python.LoadDll());
    EXPECT_EQ(python.PythonExecutable(), fake);
    qputenv("PYTHON", fake.toUtf8());
    // A new engine, because the previous one already has its executable from the property and
    // would not show what the environment does.
    TPythonEngine fromEnvironment;
    EXPECT_TRUE(fromEnvironment.LoadDll());
    EXPECT_EQ(fromEnvironment.PythonExecutable(), fake);
    qputenv("PYTHON", dir.filePath(QStringLiteral("none")).toUtf8());
    TPythonEngine missing;
    // The result is not checked because it depends on the machine; the path below shows the
    // fallback, either the system interpreter or an empty string.
    missing.LoadDll();
    EXPECT_EQ(missing.PythonExecutable(), systemPython ? QStringLiteral("/usr/bin/python3") : QString());
    EXPECT_EQ(python.ExecuteScript(QStringLiteral("print(1)")), TPythonEngine::kNotAvailable);
    python.ExecStrings(nullptr);
    EXPECT_EQ(python.LastOutput(), "");
    python.UnloadDll();
    EXPECT_FALSE(python.Loaded());

    // Without an inner engine, ExecScript answers with a message instead of raising or
    // dereferencing null.
    engine.SetPyEngine(nullptr);
    EXPECT_EQ(engine.ExecScript(QStringLiteral("x")), "Python engine is not assigned.");
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so testing for null restores either state exactly.
    if (savedPython.isNull())
        qunsetenv("PYTHON");
    else
        qputenv("PYTHON", savedPython);

    EXPECT_EQ(Run(QStringLiteral("var p: TvdPythonEngine;\nbegin\n  p := TvdPythonEngine.Create(nil);\n"
                                 "  Emit(p.ExecScript('print(1)')); p.Free;\nend.")),
              QStringList{systemPython ? TPythonEngine::kNotAvailable : TPythonEngine::kNotFound});
}
