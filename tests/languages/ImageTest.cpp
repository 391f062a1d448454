// Compiled images: a unit compiled in one scripter runs from its image in another whose class
// registry differs, every fixture survives a save and load unchanged, and damaged images fail
// with the engine's errors instead of loading (or crashing).

#include "DialectHost.h"
#include "FMX.ScripterInit.h"
#include "FMX.ScripterMachine.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

// What a host registers around the tally: its class with Value and Add, and the object Tally.
// Shifted puts a class in front of the tally's class and a property and a method in front of
// its members, so that every position an image of a plain host stores is off by one there.
enum Registration { rTally = 1, rValue = 2, rAdd = 4, rShifted = 8 };
constexpr int kPlain = rTally | rValue | rAdd;

class ImageHost {
public:
    explicit ImageHost(int registrations = kPlain)
    {
        Unit().SetUnitName(QStringLiteral("Main"));
        if (!(registrations & rTally))
            return;
        if (registrations & rShifted)
            Scripter().DefineClass(nullptr, QStringLiteral("TInFront"));
        TdiClass *c = Scripter().DefineClass(&TTally::staticMetaObject);
        if (registrations & rShifted) {
            c->DefineProp(QStringLiteral("Before"), tkInteger, TGenericProc{}, TGenericProc{});
            c->DefineMethod(QStringLiteral("Before"), 0, tkNone, nullptr, TGenericProc{});
        }
        if (registrations & rValue) {
            c->DefineProp(QStringLiteral("Value"), tkInteger,
                          TGenericProc{[](void *, TdiVirtualMachine *m) { m->ReturnOutputArg(TallyOf(m).Value); }, this},
                          TGenericProc{[](void *, TdiVirtualMachine *m) { TallyOf(m).Value = m->GetInputArgAsInteger(0); }, this});
        }
        if (registrations & rAdd) {
            c->DefineMethod(QStringLiteral("Add"), 1, tkNone, nullptr,
                            TGenericProc{[](void *, TdiVirtualMachine *m) { TallyOf(m).Value += m->GetInputArgAsInteger(0); }, this});
        }
        Scripter().AddObject(QStringLiteral("Tally"), &Tally);
        TallyIndex = Scripter().Classes().IndexOf(u"TTally");
    }

    TdiCustomScripter &Scripter() { return *Host.Scripter; }
    TdiDirova &Unit() { return *Scripter().CurrentScript(); }

    QByteArray Compile(const QString &source)
    {
        Scripter().SetSourceCode(source);
        Scripter().Compile();
        return Unit().CodeStream();
    }

    QStringList Execute()
    {
        ShownTexts() = &Host.Shown;
        Host.Shown.clear();
        Scripter().Execute();
        return Host.Shown;
    }

    TDialectHost<TdiMRVScript> Host;
    TTally Tally;
    int TallyIndex = -1;
};

// Uses the tally's class by reference, its members through the object, a routine with a by-
// reference argument, globals, locals, loops, a case test and a try block.
const char *const kProgram =
    "var t: TTally;\nvar i, s;\n"
    "void Bump(var n) { n = n + 41; }\n"
    "function Label(k) { case k of { 1: Result = 'one'; 2: Result = 'two'; else Result = 'many'; } }\n"
    "{\n"
    "  t = Tally;\n"
    "  t.Value = 5;\n"
    "  for i = 1 to 3 t.Add(i);\n"
    "  ShowMessage(t.Value);\n"
    "  ShowMessage(t is TTally); ShowMessage(nil);\n"
    "  s = 1; Bump(s); ShowMessage(s);\n"
    "  ShowMessage(Label(1) + ' ' + Label(2) + ' ' + Label(7));\n"
    "  try s = 1 div 0; except ShowMessage('caught'); }\n"
    "}\n";

const QStringList kProgramOutput = {"11", "True", "0", "42", "one two many", "caught"};

std::int32_t I32At(const QByteArray &image, qsizetype at)
{
    return qFromLittleEndian<std::int32_t>(image.constData() + at);
}

// The byte position of the symbol table: after the header, the class references and the used
// units with their strings.
qsizetype SymbolTableAt(const QByteArray &image)
{
    qsizetype at = 92;
    for (int i = 0; i < I32At(image, 52); ++i)
        at += 28 + 2 * qsizetype(I32At(image, at + 12) + I32At(image, at + 16) + I32At(image, at + 24));
    for (int i = 0; i < I32At(image, 56); ++i)
        at += 12 + 2 * qsizetype(I32At(image, at));
    return at;
}

// Byte positions of the instruction records, and the position just after the last one.
std::vector<qsizetype> InstructionRecords(const QByteArray &image)
{
    std::vector<qsizetype> records;
    qsizetype at = SymbolTableAt(image) + I32At(image, 60);
    while (at + 2 <= image.size()) {
        records.push_back(at);
        const auto size = qFromLittleEndian<std::int32_t>(image.constData() + at);
        const auto size2 = qFromLittleEndian<std::int32_t>(image.constData() + at + 4);
        at += 40 + 2 * qsizetype(size + size2);
    }
    records.push_back(at);
    return records;
}

// The position of the first record with that instruction code.
qsizetype RecordOf(const QByteArray &image, TInstruction op)
{
    for (qsizetype at : InstructionRecords(image)) {
        if (at < image.size() && std::uint8_t(image[at + 8]) == op)
            return at;
    }
    ADD_FAILURE() << "no " << InstructionName(op).toStdString() << " in the image";
    return 0;
}

void PutI32(QByteArray &image, qsizetype at, std::int32_t value)
{
    qToLittleEndian(value, image.data() + at);
}

// The message of a failed load, or empty when the image loaded.
QString LoadError(TdiDirova &unit, const QByteArray &image)
{
    try {
        unit.LoadCodeFromStream(image);
    } catch (const EdiInternalError &e) {
        return e.Message;
    }
    return QString();
}

const QString kUnreadable = QStringLiteral("INTERNAL ERROR\r\nUnable to read stream (");

TEST(Image, RunsInAScripterWhoseClassesAndMembersMoved)
{
    ImageHost writer;
    const QByteArray image = writer.Compile(QString::fromLatin1(kProgram));
    ASSERT_EQ(writer.Execute(), kProgramOutput);

    ImageHost reader(kPlain | rShifted);
    ASSERT_EQ(reader.TallyIndex, writer.TallyIndex + 1);
    reader.Unit().LoadCodeFromStream(image);
    EXPECT_TRUE(reader.Unit().Compiled());
    EXPECT_EQ(reader.Execute(), kProgramOutput);
    EXPECT_EQ(reader.Tally.Value, 11);

    // The loaded unit keeps the image of what it holds; its routines find their entries again.
    EXPECT_EQ(reader.Unit().CodeStream(), image);
    EXPECT_EQ(reader.Unit().ScriptInfo().CodeSize(), int(InstructionRecords(image).size()) - 1);
    for (const auto &routine : reader.Unit().ScriptInfo().Routines())
        EXPECT_NE(routine->DeclarationInstruction, nullptr) << routine->Name().toStdString();
}

// Loaded code binds by name: what the loading scripter does not register fails when the unit
// is first run, naming the class or member.
TEST(Image, LoadedCodeNamingWhatIsMissingFailsWhenBound)
{
    struct Case {
        const char *source;
        int registrations;
        const char *error;
    };
    const Case cases[] = {
        {"{ ShowMessage(nil is TTally); }", 0, "Error in loaded compiled code: Class \"TTally\" not registered"},
        {"{ Tally.Add(1); }", kPlain & ~rAdd, "Error in loaded compiled code: Method \"TTally.Add\" not registered"},
        {"{ ShowMessage(Tally.Value); }", kPlain & ~rValue,
         "Error in loaded compiled code: Property \"TTally.Value\" not registered"},
    };
    for (const Case &c : cases) {
        ImageHost writer;
        const QByteArray image = writer.Compile(QString::fromLatin1(c.source));
        ImageHost reader(c.registrations);
        reader.Unit().LoadCodeFromStream(image);
        try {
            reader.Execute();
            ADD_FAILURE() << c.source << ": the unbound code ran";
        } catch (const EdiDirovaerRuntime &e) {
            EXPECT_EQ(e.OriginalMessage, QStringLiteral("File library Main: ") + QLatin1String(c.error)) << c.source;
        }
    }
}

// A member position far beyond the class's members (the largest a binding word holds) still
// binds by name, without walking the distance.
TEST(Image, MemberPositionFarBeyondTheListBindsByName)
{
    ImageHost writer;
    QByteArray image = writer.Compile(QStringLiteral("{ Tally.Add(3); Tally.Add(4); }"));
    // Every call of Add (a record's first text is its member name) names position 32767.
    int patched = 0;
    for (const qsizetype at : InstructionRecords(image)) {
        if (at >= image.size() || std::uint8_t(image[at + 8]) != inCallProc ||
            QString::fromUtf16(reinterpret_cast<const char16_t *>(image.constData() + at + 40), I32At(image, at)) !=
                QLatin1String("Add"))
            continue;
        const auto bound = qFromLittleEndian<std::int64_t>(image.constData() + at + 32);
        qToLittleEndian<std::int64_t>((bound & ~(std::int64_t(0x7FFF) << 2)) | (std::int64_t(0x7FFF) << 2),
                                      image.data() + at + 32);
        ++patched;
    }
    ASSERT_EQ(patched, 2);

    ImageHost reader(kPlain | rShifted);
    reader.Unit().LoadCodeFromStream(image);
    reader.Execute();
    EXPECT_EQ(reader.Tally.Value, 7);
}

// Objects added for one unit live in the unit's own class; a copy that adds them in another
// order still reaches each by its name.
TEST(Image, ObjectsOfTheUnitAreFoundByName)
{
    ImageHost writer;
    TTally first, second;
    writer.Unit().AddObject(QStringLiteral("First"), &first);
    writer.Unit().AddObject(QStringLiteral("Second"), &second);
    const QByteArray image = writer.Compile(QStringLiteral("{ First.Add(1); Second.Add(5); }"));
    writer.Execute();
    ASSERT_EQ(first.Value, 1);
    ASSERT_EQ(second.Value, 5);

    ImageHost reader;
    TTally readerFirst, readerSecond;
    reader.Unit().AddObject(QStringLiteral("Second"), &readerSecond);
    reader.Unit().AddObject(QStringLiteral("First"), &readerFirst);
    reader.Unit().LoadCodeFromStream(image);
    reader.Execute();
    EXPECT_EQ(readerSecond.Value, 5);
    EXPECT_EQ(readerFirst.Value, 1);
}

// A class the writer registered on demand (the value class of a routine's result) is
// registered again by the reader; a reference whose member no longer exists fails the load.
TEST(Image, ImplicitClassesAreRegisteredAgain)
{
    ImageHost writer;
    const QByteArray image = writer.Compile(QStringLiteral("var f;\n{\n  AssignFile(f, 'notes.txt');\n}\n"));
    ASSERT_EQ(I32At(image, 52), 1);
    const qsizetype nameAt = 92 + 28;
    const QString className = QString::fromUtf16(reinterpret_cast<const char16_t *>(image.constData() + nameAt),
                                                  I32At(image, 92 + 12));
    ImageHost reader;
    ASSERT_EQ(reader.Scripter().Classes().ClassByName(className), nullptr) << className.toStdString();
    reader.Unit().LoadCodeFromStream(image);
    EXPECT_NE(reader.Scripter().Classes().ClassByName(className), nullptr) << className.toStdString();

    QByteArray damaged = image;
    damaged[nameAt + 2 * className.size()] = 'Q'; // the member's name
    ImageHost other;
    EXPECT_TRUE(LoadError(other.Unit(), damaged)
                    .startsWith(QStringLiteral("INTERNAL ERROR\r\nError loading implicit class reference.\r\n")))
        << LoadError(other.Unit(), damaged).toStdString();
}

// The host routine Reload: loads the unit's own image into the unit that runs it.
struct TReloader {
    TdiDirova *Unit = nullptr;
    QString Refusal;

    static void Call(void *data, TdiVirtualMachine *)
    {
        auto *self = static_cast<TReloader *>(data);
        try {
            self->Unit->LoadCodeFromStream(self->Unit->CodeStream());
        } catch (const EdiDirovaerFatal &e) {
            self->Refusal = e.Message;
        }
    }
};

// A running unit keeps its code; a file is read as a stream is: a saved unit runs again, a
// damaged one fails with the reader's error.
TEST(Image, LoadingIsRefusedWhileRunningAndFilesAreCheckedAsStreams)
{
    ImageHost host;
    TReloader reloader{&host.Unit(), QString()};
    host.Scripter().DefineMethod(QStringLiteral("Reload"), 0, tkNone, nullptr, TGenericProc{&TReloader::Call, &reloader});
    host.Compile(QStringLiteral("{ Reload; ShowMessage('still here'); }"));
    EXPECT_EQ(host.Execute(), QStringList{QStringLiteral("still here")});
    EXPECT_EQ(reloader.Refusal, QStringLiteral("Cannot load code from stream while script is running."));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.vdc"));
    host.Unit().SaveCodeToFile(file);
    EXPECT_TRUE(QFile::exists(file));
    host.Unit().LoadCodeFromFile(file);
    EXPECT_TRUE(host.Unit().Compiled());
    EXPECT_EQ(host.Execute(), QStringList{QStringLiteral("still here")});

    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.resize(damaged.size() / 2);
    damaged.close();
    try {
        host.Unit().LoadCodeFromFile(file);
        ADD_FAILURE() << "a truncated file loaded";
    } catch (const EdiInternalError &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Unable to read stream ("))) << e.Message.toStdString();
    }
    EXPECT_THROW(host.Unit().LoadCodeFromFile(dir.filePath(QStringLiteral("missing.vdc"))), EInOutError);
}

// "PCode" carries a compiled unit inside a stored scripter: written with its size, read back
// through the checked reader into another scripter, and refused whole when cut short.
TEST(Image, PCodeCarriesTheImageWithItsSize)
{
    ImageHost source;
    source.Compile(QString::fromLatin1(kProgram));
    EXPECT_FALSE(source.Scripter().StoresPCode());
    source.Scripter().SaveCompiledCode = true;
    EXPECT_TRUE(source.Scripter().StoresPCode());

    QBuffer stored;
    stored.open(QIODevice::ReadWrite);
    source.Scripter().WritePCode(stored);
    const QByteArray bytes = stored.data();
    ASSERT_EQ(I32At(bytes, 0), source.Unit().CodeStream().size());
    EXPECT_EQ(bytes.mid(4), source.Scripter().PCode());
    // An ancestor holding an image of the same size does not make the scripter store it again.
    EXPECT_FALSE(source.Scripter().StoresPCode(&source.Scripter()));

    ImageHost loaded;
    QBuffer in;
    in.setData(bytes + QByteArray("next property"));
    in.open(QIODevice::ReadOnly);
    loaded.Scripter().ReadPCode(in);
    EXPECT_EQ(in.pos(), bytes.size()); // the stream stops where the image ends
    EXPECT_EQ(loaded.Scripter().PCode(), source.Scripter().PCode());
    EXPECT_EQ(loaded.Execute(), kProgramOutput);
    loaded.Scripter().Clear();
    EXPECT_TRUE(loaded.Scripter().PCode().isEmpty());

    for (const QByteArray &damaged : {bytes.left(2), bytes.left(bytes.size() - 3), QByteArray("\xff\xff\xff\xff", 4),
                                      QByteArray("\x00\x00\x00\x7f", 4) + bytes.mid(4)}) {
        ImageHost target;
        QBuffer cut;
        cut.setData(damaged);
        cut.open(QIODevice::ReadOnly);
        try {
            target.Scripter().ReadPCode(cut);
            ADD_FAILURE() << "a damaged PCode of " << damaged.size() << " bytes loaded";
        } catch (const EdiInternalError &e) {
            EXPECT_TRUE(e.Message.startsWith(kUnreadable)) << e.Message.toStdString();
        }
        EXPECT_TRUE(target.Scripter().PCode().isEmpty());
    }
}

class TCollectedMessages final : public IScripterDialogs {
public:
    QStringList Shown;
    void ShowMessage(const QString &msg) override { Shown << msg; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};

// A class unit loaded from its image into another scripter defines its class again, and the
// class makes objects that run copies of the loaded code.
TEST(Image, AClassUnitDefinesItsClassAgain)
{
    InitializeScripterEngine();
    TCollectedMessages dialogs;
    SetScripterDialogs(&dialogs);
    QByteArray image;
    {
        TdiCustomScripter writer(TdiMRVPascalScript::ScriptClass());
        writer.SetSourceCode(QStringLiteral(
            "//{$CLASS TCounter}\nvar Count;\nprocedure Bump;\nbegin\n  Count := Count + 1;\nend;\n"
            "function Total;\nbegin\n  result := Count;\nend;\nbegin\n  Count := 10;\nend."));
        writer.Compile();
        image = writer.CurrentScript()->CodeStream();
    }

    TdiCustomScripter reader(TdiMRVPascalScript::ScriptClass());
    TdiDirova *counter = reader.CurrentScript();
    counter->SetUnitName(QStringLiteral("Counter"));
    counter->LoadCodeFromStream(image);
    TdiClass *counterClass = reader.Classes().ClassByName(u"TCounter");
    ASSERT_NE(counterClass, nullptr);
    EXPECT_EQ(counterClass->FBaseScript, counter);

    TdiDirova *main = reader.Scripts().Add();
    main->SetSourceText(QStringLiteral("uses Counter;\nvar a;\nbegin\n  a := TCounter.Create;\n  a.Bump;\n"
                                       "  ShowMessage(a.Total);\nend."));
    main->Compile();
    main->VirtualMachine()->Execute();
    EXPECT_EQ(dialogs.Shown, QStringList{QStringLiteral("11")});

    // An image that uses a unit loads that unit again; without it the load fails.
    TdiDirova *copy = reader.Scripts().Add();
    copy->LoadCodeFromStream(main->CodeStream());
    ASSERT_EQ(copy->UsedUnits().Count(), 1);
    EXPECT_EQ(copy->UsedUnits().Items(0)->UnitName, QStringLiteral("Counter"));
    copy->VirtualMachine()->Execute();
    EXPECT_EQ(dialogs.Shown, QStringList({"11", "11"}));
    TdiCustomScripter stranger(TdiMRVPascalScript::ScriptClass());
    EXPECT_EQ(LoadError(*stranger.CurrentScript(), main->CodeStream()),
              QStringLiteral("INTERNAL ERROR\r\nLibrary 'Counter' not found"));
    EXPECT_FALSE(stranger.CurrentScript()->Compiled());
    SetScripterDialogs(nullptr);
}

// Every fixture that compiles comes back from its image byte for byte, with the same number of
// instructions: the reader accepts all code the dialects generate.
// The folder of the script fixtures. CTest runs the area in its source folder, beside them; by
// hand it runs anywhere.
QString FixtureFolder()
{
    const QString sourceDir = qEnvironmentVariable("VD_SOURCE_DIR");
    QString scripts = sourceDir.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("../scripts"))
                                          : sourceDir + QStringLiteral("/tests/scripts");
    if (!QDir(scripts).exists())
        scripts = QDir::current().absoluteFilePath(QStringLiteral("tests/scripts"));
    return scripts;
}

const struct {
    const char *folder;
    TdiScriptClass (*scriptClass)();
} kDialects[] = {{"mrv", &TdiMRVScript::ScriptClass},
                 {"pas", &TdiMRVPascalScript::ScriptClass},
                 {"bas", &TdiBasicScript::ScriptClass}};

TEST(Image, EveryFixtureSurvivesSaveAndLoad)
{
    const QString scripts = FixtureFolder();
    ASSERT_TRUE(QDir(scripts).exists()) << "no fixtures at " << scripts.toStdString();
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
    ShownTexts() = nullptr;
    int loaded = 0;
    for (const auto &dialect : kDialects) {
        QDir dir(scripts + QLatin1Char('/') + QLatin1String(dialect.folder));
        const QStringList files = dir.entryList({QStringLiteral("*.") + QLatin1String(dialect.folder)}, QDir::Files);
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            TdiCustomScripter writer(dialect.scriptClass());
            writer.SetSourceCode(QString::fromUtf8(file.readAll()));
            try {
                writer.Compile();
            } catch (const Exception &) {
                continue; // a fixture of compile errors
            }
            const QByteArray image = writer.CurrentScript()->CodeStream();
            TdiCustomScripter reader(dialect.scriptClass());
            EXPECT_EQ(LoadError(*reader.CurrentScript(), image), QString()) << name.toStdString();
            // The reader registered the writer's implicit classes as its own plain classes.
            const QByteArray reloaded = reader.CurrentScript()->CodeStream();
            EXPECT_EQ(reloaded.mid(SymbolTableAt(reloaded)), image.mid(SymbolTableAt(image))) << name.toStdString();
            EXPECT_EQ(reader.CurrentScript()->ScriptInfo().CodeSize(), writer.CurrentScript()->ScriptInfo().CodeSize());
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 10);
}

// --- Code kept as its image -------------------------------------------------------------------------

// Every field an instruction has before binding, one line per instruction.
QStringList RecordFields(TdiDirova &unit)
{
    QStringList lines;
    for (const TSimplifiedCode *c = unit.FirstInstruction(); c; c = c->Next) {
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 [%9] [%10]")
                     .arg(InstructionName(c->OpCode)).arg(c->vByte).arg(c->vSmallInt).arg(c->vDebugInfo)
                     .arg(c->vInteger).arg(c->vInteger1).arg(c->vSave1).arg(c->vSave2).arg(c->vString, c->vString2);
        if (c == unit.LastInstruction())
            break;
    }
    return lines;
}

// A compiled unit keeps only its image; the records made from it when first asked for are those
// a load of the image makes, whether the image is still in its compact form or was handed out
// whole, and the routines' entries the symbol table points at are the same records before and
// after, now in the list.
TEST(Image, CompiledCodeIsMadeFromItsImageAsALoadWouldMakeIt)
{
    const TEveryUnitAnImage images;
    const QString scripts = FixtureFolder();
    ASSERT_TRUE(QDir(scripts).exists()) << "no fixtures at " << scripts.toStdString();
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
    ShownTexts() = nullptr;
    struct Case {
        QString name;
        TdiScriptClass scriptClass;
        QString source;
    };
    std::vector<Case> cases = {
        {QStringLiteral("wide texts"), TdiMRVPascalScript::ScriptClass(),
         QStringLiteral("function Greet(n); begin Result := 'Grüße, € ' + n; end;\n"
                        "procedure Nothing; begin end;\n"
                        "begin ShowMessage(Greet('Ωmega')); ShowMessage('ascii'); end.")},
        {QStringLiteral("no routine"), TdiMRVScript::ScriptClass(), QStringLiteral("{ ShowMessage(1); }")},
    };
    for (const auto &dialect : kDialects) {
        QDir dir(scripts + QLatin1Char('/') + QLatin1String(dialect.folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.") + QLatin1String(dialect.folder)}, QDir::Files)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            cases.push_back({name, dialect.scriptClass(), QString::fromUtf8(file.readAll())});
        }
    }
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TdiCustomScripter writer(c.scriptClass);
        writer.SetSourceCode(c.source);
        try {
            writer.Compile();
        } catch (const Exception &) {
            continue; // a fixture of compile errors
        }
        TdiDirova &unit = *writer.CurrentScript();
        EXPECT_TRUE(unit.CodeInImage());
        const int count = unit.InstructionCount();
        std::vector<std::pair<const TdiRoutineInfo *, const TSimplifiedCode *>> entries;
        for (const auto &routine : unit.ScriptInfo().Routines())
            entries.emplace_back(routine.get(), routine->DeclarationInstruction);

        const QStringList fields = RecordFields(unit); // made from the compact image
        EXPECT_FALSE(unit.CodeInImage());
        EXPECT_EQ(fields.size(), count);
        for (const auto &[routine, entry] : entries) {
            EXPECT_EQ(routine->DeclarationInstruction, entry) << routine->Name().toStdString();
            if (!entry)
                continue;
            bool inList = false;
            for (const TSimplifiedCode *code = unit.FirstInstruction(); code && !inList; code = code->Next)
                inList = code == entry;
            EXPECT_TRUE(inList) << routine->Name().toStdString();
        }

        TdiCustomScripter reader(c.scriptClass);
        ASSERT_EQ(LoadError(*reader.CurrentScript(), unit.CodeStream()), QString());
        EXPECT_FALSE(reader.CurrentScript()->CodeInImage()); // loaded code is checked, so it is made
        EXPECT_EQ(RecordFields(*reader.CurrentScript()), fields);

        TdiCustomScripter whole(c.scriptClass);
        whole.SetSourceCode(c.source);
        whole.Compile();
        (void)whole.CurrentScript()->CodeStream(); // the compact form goes
        EXPECT_EQ(RecordFields(*whole.CurrentScript()), fields);
        ++made;
    }
    EXPECT_GT(made, 10);
}

// A project's units stay images until they run: binding asked for meanwhile waits for the code,
// a unit that runs is made (and only it), its errors name their lines, and a unit compiled again
// is kept as its image again.
TEST(Image, UnitsOfAProjectStayImagesUntilTheyRun)
{
    std::optional<TEveryUnitAnImage> images(std::in_place);
    TDialectHost<TdiMRVPascalScript> host;
    TdiCustomScripter &scripter = *host.Scripter;
    TdiDirova *numbers = scripter.AddScriptOfClass(TdiMRVScript::ScriptClass(),
                                                   QStringLiteral("function Twice(x) { Result = x * 2; }\n"
                                                                  "function Fail(x)\n"
                                                                  "{\n"
                                                                  "  Result = x div 0;\n"
                                                                  "}\n"));
    numbers->SetUnitName(QStringLiteral("Numbers"));
    TdiDirova *words = scripter.AddScriptOfClass(
        TdiBasicScript::ScriptClass(), QStringLiteral("Function Greet(name)\n  Greet = \"hello \" & name\nEnd Function\n"));
    words->SetUnitName(QStringLiteral("Words"));
    TdiDirova &main = host.Unit();
    scripter.SetSourceCode(QStringLiteral("uses Numbers, Words;\nbegin\n  ShowMessage(Greet('you'));\nend."));
    scripter.Compile();
    for (TdiDirova *unit : {&main, numbers, words}) {
        EXPECT_TRUE(unit->Compiled());
        EXPECT_TRUE(unit->CodeInImage());
        unit->VirtualMachine()->SolveAbsoluteAddressing();
        EXPECT_TRUE(unit->AddressesSolved());
        EXPECT_TRUE(unit->CodeInImage());
    }
    host.Shown.clear();
    scripter.Execute();
    EXPECT_EQ(host.Shown, QStringList({"hello you"}));
    EXPECT_FALSE(main.CodeInImage());
    EXPECT_FALSE(words->CodeInImage());
    EXPECT_TRUE(numbers->CodeInImage());
    // Asked for, the code comes bound, as binding was asked for.
    EXPECT_NE(words->FirstInstruction()->Compute.Code, nullptr);

    const QString error = host.RunErrorOf(QStringLiteral("uses Numbers;\nbegin\n  ShowMessage(Twice(21));\n  Fail(1);\nend."));
    EXPECT_EQ(host.Shown, QStringList({"42"}));
    EXPECT_TRUE(error.contains(QStringLiteral("Source position: 4,"))) << error.toStdString();
    EXPECT_FALSE(numbers->CodeInImage());

    // Compiled again with a new text, the unit is an image again and runs its new code.
    numbers->SetSourceText(QStringLiteral("function Twice(x) { Result = x * 3; }\n"));
    EXPECT_EQ(host.Run(QStringLiteral("uses Numbers;\nbegin\n  ShowMessage(Twice(21));\nend.")), QStringList({"63"}));
    EXPECT_FALSE(numbers->CodeInImage());
    numbers->Compile();
    EXPECT_TRUE(numbers->CodeInImage());
    EXPECT_EQ(VariantToText(numbers->VirtualMachine()->ExecuteSubroutine(QStringLiteral("Twice"), Variant(5))),
              QStringLiteral("15"));

    // A unit that runs once compiled keeps its records whatever its size; the units it loads
    // through its uses clause stay images until they run.
    main.SetRunsOnceCompiled(true);
    scripter.SetSourceCode(QStringLiteral("uses Words;\nbegin\n  ShowMessage(Greet('me'));\nend."));
    words->SetSourceText(QStringLiteral("Function Greet(name)\n  Greet = \"hi \" & name\nEnd Function\n"));
    scripter.Compile();
    EXPECT_FALSE(main.CodeInImage());
    EXPECT_TRUE(words->CodeInImage());
    host.Shown.clear();
    scripter.Execute();
    EXPECT_EQ(host.Shown, QStringList({"hi me"}));
    main.SetRunsOnceCompiled(false);

    // Otherwise a unit this small keeps its records: it would run at once, and they are few.
    images.reset();
    numbers->Compile();
    EXPECT_FALSE(numbers->CodeInImage());
    EXPECT_EQ(VariantToText(numbers->VirtualMachine()->ExecuteSubroutine(QStringLiteral("Twice"), Variant(5))),
              QStringLiteral("15"));
}

// The image of a large unit is written in pieces and handed out whole: it loads back into
// another scripter, runs there, and is the same after a run and a second save as before.
// Its texts (a thousand and more, narrow and wide, each name used in several places) come back
// each in its place.
TEST(Image, LargeUnitImageComesBackWhole)
{
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
    QStringList shown;
    ShownTexts() = &shown;
    QString source = QStringLiteral("var total;\n");
    for (int n = 0; n < 600; ++n)
        source += QStringLiteral("function Calc%1(a);\nvar s;\nbegin\n  s := 'çizgi %1';\n  s := 'text %1' + IntToStr(a);\n"
                                 "  result := Length(s) + %1;\nend;\n").arg(n);
    source += QStringLiteral("begin\n  total := Calc599(7);\n  ShowMessage(total);\nend.\n");

    TdiCustomScripter writer(TdiMRVPascalScript::ScriptClass());
    writer.SetSourceCode(source);
    writer.Compile();
    const QByteArray image = writer.CurrentScript()->CodeStream();
    ASSERT_GT(image.size(), 4 * 64 * 1024);
    EXPECT_EQ(writer.CurrentScript()->SaveCodeToStream(), image);

    TdiCustomScripter reader(TdiMRVPascalScript::ScriptClass());
    ASSERT_EQ(LoadError(*reader.CurrentScript(), image), QString());
    EXPECT_EQ(reader.CurrentScript()->CodeStream(), image);
    reader.CurrentScript()->VirtualMachine()->Execute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("608")}); // the length of "text 5997", plus 599
    EXPECT_EQ(reader.CurrentScript()->CodeStream(), image);
    ShownTexts() = nullptr;
}

TEST(Image, DamagedImagesFailWithTheirErrors)
{
    ImageHost writer;
    const QByteArray image = writer.Compile(QString::fromLatin1(kProgram));
    const qsizetype first = InstructionRecords(image).front();

    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
        QString error; // a prefix of the message
    };
    const Case cases[] = {
        {"version 3", [](QByteArray &b) { b[50] = 3; },
         QStringLiteral("INTERNAL ERROR\r\n3 not is a valid executable file version, expected 4")},
        {"signature", [](QByteArray &b) { b[0] = 'R'; }, QStringLiteral("INTERNAL ERROR\r\nInvalid executable file signature")},
        {"string length", [&](QByteArray &b) { PutI32(b, first, 0x3FFFFFFF); }, kUnreadable},
        {"negative string length", [&](QByteArray &b) { PutI32(b, first + 4, -1); }, kUnreadable},
        {"symbol table length", [](QByteArray &b) { PutI32(b, 60, b.size()); }, kUnreadable},
        {"used unit count", [](QByteArray &b) { PutI32(b, 56, 1000000); }, kUnreadable},
        {"negative class reference count", [](QByteArray &b) { PutI32(b, 52, -1); }, kUnreadable},
        {"symbol table bytes", [](QByteArray &b) { b[92 + 10] = char(0x7F); }, kUnreadable},
        {"opcode 200", [&](QByteArray &b) { b[first + 8] = char(200); }, kUnreadable},
        {"breakpoint", [&](QByteArray &b) { b[first + 8] = char(inBreakPoint); }, kUnreadable},
        {"jump target", [&](QByteArray &b) { PutI32(b, RecordOf(b, inJumpIfFalse) + 16, 100000); }, kUnreadable},
        {"call of no routine", [&](QByteArray &b) { PutI32(b, RecordOf(b, inCall) + 16, 3); }, kUnreadable},
        {"try target", [&](QByteArray &b) { PutI32(b, RecordOf(b, inTryExcept) + 24, -5); }, kUnreadable},
        {"local slot", [&](QByteArray &b) { PutI32(b, RecordOf(b, inPushVar) + 16, 2500); }, kUnreadable},
        {"global slot", [&](QByteArray &b) { PutI32(b, RecordOf(b, inPushGlobalVar) + 16, 3); }, kUnreadable},
        {"core constant", [&](QByteArray &b) { b[RecordOf(b, inPushConst) + 9] = 9; }, kUnreadable},
        {"frame size", [&](QByteArray &b) { PutI32(b, RecordOf(b, inPrepare) + 16, -1); }, kUnreadable},
        {"two stray bytes", [](QByteArray &b) { b.append(2, '\0'); }, kUnreadable},
        {"39 stray bytes", [](QByteArray &b) { b.append(39, '\0'); }, kUnreadable},
        {"one stray byte", [](QByteArray &b) { b.append(1, '\0'); }, QString()},
    };
    ImageHost reader;
    for (const Case &c : cases) {
        QByteArray damaged = image;
        c.damage(damaged);
        const QString error = LoadError(reader.Unit(), damaged);
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, QString()) << c.what;
            EXPECT_EQ(reader.Execute(), kProgramOutput) << c.what;
            continue;
        }
        EXPECT_TRUE(error.startsWith(c.error)) << c.what << ": " << error.toStdString();
        // A failed load leaves nothing half read.
        EXPECT_FALSE(reader.Unit().Compiled()) << c.what;
        EXPECT_TRUE(reader.Unit().CodeStream().isEmpty()) << c.what;
        EXPECT_EQ(reader.Unit().FirstInstruction(), nullptr) << c.what;
    }
}

// Cut anywhere, an image loads only when the cut falls between instruction records (or one
// byte after); everywhere else it fails cleanly.
TEST(Image, EveryTruncationFailsCleanly)
{
    ImageHost writer;
    const QByteArray image = writer.Compile(QString::fromLatin1(kProgram));
    std::vector<qsizetype> records = InstructionRecords(image);
    ImageHost reader;
    for (qsizetype cut = 0; cut < image.size(); ++cut) {
        const auto boundary = std::find_if(records.begin(), records.end(),
                                           [&](qsizetype at) { return cut == at || cut == at + 1; });
        const QString error = LoadError(reader.Unit(), image.left(cut));
        if (boundary != records.end() && error.isEmpty())
            continue; // a shorter program whose jumps still land
        EXPECT_TRUE(error.startsWith(kUnreadable)) << "cut at " << cut << ": " << error.toStdString();
        EXPECT_FALSE(reader.Unit().Compiled());
    }
}

// Random damage anywhere in an image never gets past the reader's checks into a crash: each
// load ends in success or in the engine's internal error, and a loaded unit still runs or
// fails with an exception.
TEST(Image, RandomDamageNeverCrashes)
{
    ImageHost writer;
    const QByteArray image = writer.Compile(QString::fromLatin1(kProgram));
    ImageHost reader;
    std::mt19937 random(14);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = image;
        const int flips = 1 + int(random() % 3);
        for (int i = 0; i < flips; ++i)
            damaged[qsizetype(random() % std::uint32_t(damaged.size()))] = char(random());
        if (!LoadError(reader.Unit(), damaged).isEmpty())
            continue;
        // Damaged jumps may loop: stop after a bounded number of steps.
        TdiVirtualMachine *machine = reader.Unit().VirtualMachine();
        int steps = 0;
        machine->SetCallExecHookEvent(true);
        machine->OnExecHook = [&](TdiVirtualMachine *) {
            if (++steps > 5000)
                machine->Halt();
        };
        try {
            reader.Execute();
        } catch (const Exception &) {
        }
        EXPECT_FALSE(reader.Unit().VirtualMachine()->Running());
    }
}

} // namespace
