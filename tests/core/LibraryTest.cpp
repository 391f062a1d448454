// Libraries in a scripter: the global list, adding and removing instances, a failing Init,
// and the search for a used unit (registered libraries, units, files, the host's event).

#include "TinyGrammar.h"

#include "diErrors.h"
#include "diLibrary.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serves as the handler of each method the test libraries define. It ignores its first parameter,
// so it works both when bound to a library instance and when bound to nullptr.
void Answer42(void *, TdiVirtualMachine *m) { m->ReturnOutputArg(42); }

// Keeps the derived library name: TMathsLib does not override LibraryName, so its name comes from
// the class name with the leading T dropped, giving MathsLib.
class TMathsLib : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;
    void Init() override
    {
        // The handler is bound to this instance, so the method depends on the library staying
        // alive for as long as it is registered.
        FScripter->DefineClass(&TMathsLib::staticMetaObject)
            ->DefineMethod(QStringLiteral("Answer"), 0, tkInteger, nullptr, TGenericProc{&Answer42, this});
    }
};

// Registers a class and a member on an existing class, then fails.
class TBrokenLib : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;
    // Replaces the name that would be derived from the class, which would be BrokenLib. The
    // virtual LibraryName returns the same text, so the class and its instances agree.
    static QString ClassLibraryName() { return QStringLiteral("Broken"); }
    QString LibraryName() const override { return ClassLibraryName(); }
    void Init() override
    {
        FScripter->DefineClass(&TBrokenLib::staticMetaObject);
        // Called on the scripter and not on the class defined above, so the method lands on the
        // internal class, which existed before this library. Undoing it means removing single
        // members, not dropping a whole class.
        FScripter->DefineMethod(QStringLiteral("Half"), 0, tkInteger, nullptr, TGenericProc{&Answer42, this});
        // Bound to nothing of the library's: found by the count the class had before.
        FScripter->DefineMethod(QStringLiteral("Unbound"), 0, tkInteger, nullptr, TGenericProc{&Answer42, nullptr});
        // Thrown only after a class and two methods are registered, so the scripter has something
        // of each kind to roll back.
        throw EConvertError(QStringLiteral("cannot start"));
    }
};

// Lets a test run code in the middle of a compilation, which is how the circular reference test
// asks for another unit while one is still compiling.
class TLoadingScripter : public TdiCustomScripter {
public:
    using TdiCustomScripter::TdiCustomScripter;
    std::function<void()> BeforeCompile;
    // Does nothing while BeforeCompile is empty, which is the case in each test that does not set
    // it.
    void DoBeforeCompile() override
    {
        if (BeforeCompile)
            BeforeCompile();
    }
};

// A new fixture, and so a new scripter, is built for each test. Libraries and units loaded by one
// test are therefore not seen by the next, although the global library list is shared.
class LibraryTest : public ::testing::Test {
protected:
    LibraryTest()
    {
        // This setting is static and belongs to no single scripter, so it is made before the
        // scripter is constructed.
        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TBaseScripterMachine>);
        scripter = std::make_unique<TLoadingScripter>(TTinyScript::ScriptClass());
    }

    // Adds a unit without compiling it; the tests rely on the unit staying uncompiled until a load
    // or an explicit Compile. The returned pointer is not deleted by the tests.
    TdiDirova *AddUnit(const QString &name, const QString &source)
    {
        TdiDirova *unit = scripter->Scripts().Add();
        unit->SetUnitName(name);
        unit->SetSourceText(source);
        return unit;
    }

    // Turns the expected failure into a text that can be compared. Only EdiInternalError is
    // caught, so an exception of another type escapes and fails the test, and the fallback text
    // matches none of the expected messages.
    static QString InternalMessage(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const EdiInternalError &e) {
            return e.Message;
        }
        return QStringLiteral("(no error)");
    }

    std::unique_ptr<TLoadingScripter> scripter;
};

TEST_F(LibraryTest, LibraryNamesComeFromTheClass)
{
    EXPECT_EQ(LibraryClassOf<TMathsLib>().LibraryName(), QStringLiteral("MathsLib"));
    // Only the first T goes: TdiDirovaerLibrary becomes diDirovaerLibrary.
    EXPECT_EQ(TdiDirovaerLibrary::DefaultLibraryName(&TdiDirovaerLibrary::staticMetaObject),
              QStringLiteral("diDirovaerLibrary"));
    EXPECT_EQ(LibraryClassOf<TBrokenLib>().LibraryName(), QStringLiteral("Broken"));
    // The engine's own libraries come first; only the standard one loads into every scripter.
    ASSERT_GE(GlobalLibraryList().Count(), 2);
    EXPECT_EQ(GlobalLibraryList().Items(0).LibraryClass.LibraryName(), QStringLiteral("General"));
    EXPECT_FALSE(GlobalLibraryList().Items(0).ExplicitLoad);
    EXPECT_EQ(GlobalLibraryList().Items(1).LibraryClass.LibraryName(), QStringLiteral("_DLL_"));
    EXPECT_TRUE(GlobalLibraryList().Items(1).ExplicitLoad);
    // A new scripter holds just General, because entries marked ExplicitLoad, such as _DLL_, wait
    // until LoadLibrary asks for them.
    EXPECT_EQ(scripter->LibraryCount(), 1);
    EXPECT_EQ(scripter->Libraries(0)->LibraryName(), QStringLiteral("General"));
}

// Libraries and internal objects are no QObjects, yet the registry sees each one's own class,
// descended from QObject's, as it would for a QObject (a class that forgets to answer its own
// meta-object would pass for its base).
TEST_F(LibraryTest, LibrariesAndInternalObjectsAnswerTheirOwnClass)
{
    for (int i = 0; i < GlobalLibraryList().Count(); ++i) {
        const TdiDirovaerLibraryClass &c = GlobalLibraryList().Items(i).LibraryClass;
        // The instance is made directly from its class and owned here, so it goes away at the end
        // of each pass.
        std::unique_ptr<TdiDirovaerLibrary> library(c.Create(scripter.get()));
        SCOPED_TRACE(c.LibraryName().toStdString());
        EXPECT_TRUE(c.IsClassOf(library.get()));
        EXPECT_EQ(HostClassOf(library.get()), c.MetaClass);
        EXPECT_EQ(library->ClassName(), HostClassName(c.MetaClass));
        // Two steps up must reach QObject: the library's own class, then its base, then QObject. A
        // registered library with a further class in between would fail here.
        EXPECT_EQ(c.MetaClass->superClass()->superClass(), &QObject::staticMetaObject);
    }
    TdiDirovaBasedLibrary based(scripter.get());
    EXPECT_EQ(HostClassOf(&based), &TdiDirovaBasedLibrary::staticMetaObject);

    // The lookup uses the name of the C++ class, not the library name General.
    const TdiClass *general = scripter->Classes().ClassByName(QStringLiteral("TdiSystemLibrary"));
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->IsLibrary());
    EXPECT_FALSE(general->IsInternal());
    EXPECT_EQ(general->AncestorName, QStringLiteral("TdiDirovaerLibrary"));
    // The internal class holds the methods defined on the scripter itself as well as the names of
    // loaded libraries, which is why later tests search it for both.
    const TdiClass *internal = scripter->InternalClass();
    ASSERT_NE(internal, nullptr);
    EXPECT_TRUE(internal->IsInternal());
    EXPECT_EQ(internal->ClassRef, &TdiInternalObject::staticMetaObject);
    EXPECT_EQ(internal->AncestorName, QStringLiteral("QObject"));
}

TEST_F(LibraryTest, RegisteredLibrariesLoadOnceByName)
{
    // The lower case spelling must find the library registered as _DLL_, since names are matched
    // without regard to case.
    TdiDirovaerLibrary *first = scripter->LoadLibrary(QStringLiteral("_dll_"), true, false);
    ASSERT_NE(first, nullptr);
    // A second request returns the instance already loaded instead of creating another, whatever
    // the value of the second argument.
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("_DLL_"), false, false), first);
    EXPECT_NE(scripter->ClassByName(u"TdiDLL"), nullptr);
    // The library is reachable by its name and as a default instance.
    EXPECT_NE(scripter->InternalClass()->MethodByName(u"_DLL_"), nullptr);
    EXPECT_GE(scripter->DefaultInstancesList().IndexOf(u"_DLL_"), 0);

    // Removal has to undo each trace checked above: the method on the internal class, the default
    // instance and the entry found by class.
    scripter->RemoveLibraryInstance(first, QStringLiteral("_DLL_"));
    EXPECT_EQ(scripter->InternalClass()->MethodByName(u"_DLL_"), nullptr);
    EXPECT_LT(scripter->DefaultInstancesList().IndexOf(u"_DLL_"), 0);
    EXPECT_EQ(scripter->FindLibraryByClass(LibraryClassOf<TdiDLL>()), nullptr);
    // Removing the instance only detaches it from the scripter. The caller owns it from then on
    // and has to delete it.
    delete first;
}

TEST_F(LibraryTest, ANameNothingAnswersFailsUnlessSilentOrTheHostHandlesIt)
{
    EXPECT_EQ(InternalMessage([&] { scripter->LoadLibrary(QStringLiteral("Nowhere"), true, false); }),
              QStringLiteral("INTERNAL ERROR\r\nLibrary 'Nowhere' not found"));
    // The last argument makes the search silent, so the same unknown name gives nullptr and no
    // exception.
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("Nowhere"), true, true), nullptr);

    TMathsLib *offered = nullptr;
    // The event answers through its reference parameters: it stores the instance in library and
    // sets handled. The name Maths differs from the library's own name MathsLib, so only the event
    // can resolve it.
    scripter->OnLoadLibrary = [&](TObject *, const QString &name, bool, TdiDirovaerLibrary *&library, bool &handled) {
        if (name == QStringLiteral("Maths")) {
            // AddLibrary registers the instance and runs its Init before the event returns, so the
            // class and its method exist by the time LoadLibrary ends.
            library = scripter->AddLibrary(LibraryClassOf<TMathsLib>(), true);
            offered = static_cast<TMathsLib *>(library);
            handled = true;
        }
    };
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("Maths"), true, false), offered);
    // Rules out that the comparison above passed with null on both sides, which would happen if
    // the event had not run.
    ASSERT_NE(offered, nullptr);
    EXPECT_NE(scripter->ClassByName(u"TMathsLib")->MethodByName(u"Answer"), nullptr);
    // Members defined while Init runs carry the library's name.
    EXPECT_EQ(scripter->ClassByName(u"TMathsLib")->MethodByName(u"Answer")->LibContext(), QStringLiteral("MathsLib"));
}

TEST_F(LibraryTest, AnInitThatRaisesLeavesNothingBehind)
{
    // These counts are taken before the failure, because comparing totals also reveals leftovers
    // whose names the test does not know.
    const int libraries = scripter->LibraryCount();
    const int classes = scripter->Classes().Count();
    const int internalMethods = scripter->InternalClass()->Methods().Count();
    // Counts live objects, so a library instance that was created but not freed after the failed
    // Init shows up as a difference.
    const std::size_t live = TLiveObjects::Count();
    // The exception must reach the caller with its own type, not wrapped in another error.
    EXPECT_THROW(scripter->AddLibrary(LibraryClassOf<TBrokenLib>(), true), EConvertError);
    EXPECT_EQ(scripter->InternalClass()->Methods().Count(), internalMethods);
    EXPECT_EQ(scripter->InternalClass()->MethodByName(u"Unbound"), nullptr);
    EXPECT_EQ(scripter->LibraryCount(), libraries);
    EXPECT_EQ(scripter->Classes().Count(), classes);
    EXPECT_EQ(scripter->ClassByName(u"TBrokenLib"), nullptr);
    EXPECT_EQ(scripter->InternalClass()->MethodByName(u"Half"), nullptr);
    EXPECT_EQ(scripter->InternalClass()->MethodByName(u"Broken"), nullptr);
    EXPECT_EQ(TLiveObjects::Count(), live);
    // Members are labelled with this name while a library registers. If it stayed set after the
    // failure, later definitions would be attributed to Broken.
    EXPECT_EQ(scripter->LibraryNameUnderRegistration(), QString());
}

TEST_F(LibraryTest, UnitsUsingEachOtherAreACircularReference)
{
    TdiDirova *a = AddUnit(QStringLiteral("A"), QStringLiteral("x := 1"));
    AddUnit(QStringLiteral("B"), QStringLiteral("y := 2"));
    int depth = 0;
    // Compiling A runs the hook with depth 1, which loads B. Compiling B runs it with depth 2,
    // which asks for A while A is still compiling. That second request must be refused, or the two
    // would go on loading each other.
    scripter->BeforeCompile = [&] {
        ++depth;
        scripter->LoadLibrary(depth == 1 ? QStringLiteral("B") : QStringLiteral("A"), true, false);
    };
    EXPECT_EQ(InternalMessage([&] { a->Compile(); }), QStringLiteral("INTERNAL ERROR\r\nCircular reference for unit A."));
}

TEST_F(LibraryTest, AUnitIsCompiledOnDemandAndRegisteredOnce)
{
    TdiDirova *main = AddUnit(QStringLiteral("Main"), QStringLiteral("x := 1"));
    TdiDirova *utils = AddUnit(QStringLiteral("Utils"), QStringLiteral("y := 2"));
    // Loading finds the unit by name in any case and compiles it first, since it has not been
    // compiled yet.
    TdiDirovaerLibrary *library = scripter->LoadLibrary(QStringLiteral("utils"), true, false);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(utils->Compiled());
    // The unit takes over the spelling of the request, so Utils is now utils. The class name
    // checked below, TdiDirovaBasedLibraryutils, ends in that same spelling.
    EXPECT_EQ(utils->UnitName(), QStringLiteral("utils"));
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("UTILS"), true, false), library);
    EXPECT_EQ(utils->LibraryOfScripter(scripter.get()), library);
    EXPECT_NE(scripter->ClassByName(u"TdiDirovaBasedLibraryutils"), nullptr);
    EXPECT_GE(scripter->DefaultInstancesList().IndexOf(u"TdiDirovaBasedLibraryutils"), 0);

    // Dropping the registration makes the other units compile again.
    main->Compile();
    EXPECT_TRUE(main->Compiled());
    utils->SelfUnregisterAsLibrary(QString());
    // Main does not mention utils in its source, yet it loses its compiled state as well.
    EXPECT_FALSE(main->Compiled());
    EXPECT_FALSE(utils->IsRegisteredAsLibrary(scripter.get()));
    EXPECT_LT(scripter->DefaultInstancesList().IndexOf(u"TdiDirovaBasedLibraryutils"), 0);
}

TEST_F(LibraryTest, LibraryFilesAreOffByDefaultAndOnlyPlainNamesAreLookedUp)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Tools.tiny")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content has to be valid for the tiny grammar, because loading the file as a library
    // compiles it.
    file.write("z := 3");
    file.close();
    scripter->LibOptions().SetSourceFileExt(QStringLiteral(".tiny"));
    scripter->LibOptions().SetSearchPath({QStringLiteral("$(CURDIR)"), dir.path()});

    EXPECT_FALSE(scripter->LibOptions().UseScriptFiles());
    // The file exists and its directory is on the search path, so only the switched-off option can
    // explain the empty result.
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("Tools"), true, true), nullptr);

    scripter->LibOptions().SetUseScriptFiles(true);
    TdiDirovaerLibrary *tools = scripter->LoadLibrary(QStringLiteral("Tools"), true, false);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(scripter->LoadedScripts().size(), 1u);
    EXPECT_EQ(scripter->LoadedScripts()[0]->FileName(), QFileInfo(file).absoluteFilePath());
    // The second load must return the library made from the file the first time, not read the file
    // again as another script.
    EXPECT_EQ(scripter->LoadLibrary(QStringLiteral("Tools"), true, false), tools);

    // A path in a uses clause never reaches a file, nor does the current directory, which a
    // script can change.
    EXPECT_EQ(scripter->LoadLibrary(dir.path() + QStringLiteral("/Tools"), true, true), nullptr);
    // The current directory belongs to the whole process, so it is saved here and restored below
    // for the tests that follow. The check in between is an EXPECT, which does not leave the
    // function, so the restoring line is still reached if it fails.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    scripter->LibOptions().SetSearchPath({QStringLiteral("$(CURDIR)"), QStringLiteral(".")});
    // Tools.tiny now lies in the current directory, and both entries of the search path name that
    // directory. An empty result shows that each of them is passed over.
    EXPECT_EQ(scripter->FindLibraryFile(QStringLiteral("Tools")), QString());
    QDir::setCurrent(previous);
}

TEST(LibrarySearchTest, MacrosAndExtensions)
{
    // Macro names are matched in any case, and the current directory expands to a relative dot.
    EXPECT_EQ(ExpandSearchPathMacros(QStringLiteral("$(curdir)/lib")), QStringLiteral("./lib"));
    EXPECT_TRUE(ExpandSearchPathMacros(QStringLiteral("$(APPDIR)")).startsWith(u'/'));
    // A macro is expanded only at the start of the path, so here the text comes back unchanged.
    EXPECT_EQ(ExpandSearchPathMacros(QStringLiteral("/x/$(APPDIR)")), QStringLiteral("/x/$(APPDIR)"));
    // The dot in the directory name b.c does not count as the start of an extension, so the new
    // one is appended to Utils. An empty extension, as in the next line, removes the old one
    // together with its dot.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("a/b.c/Utils"), QStringLiteral(".mrv")), QStringLiteral("a/b.c/Utils.mrv"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("Utils.pas"), QString()), QStringLiteral("Utils"));
    // A library file name must look like an identifier: a letter or underscore first, digits only
    // after that, and no path characters.
    EXPECT_TRUE(IsLibraryFileName(QStringLiteral("_Utils2")));
    EXPECT_FALSE(IsLibraryFileName(QStringLiteral("../Utils")));
    EXPECT_FALSE(IsLibraryFileName(QStringLiteral("2Utils")));
}

} // namespace

#include "LibraryTest.moc"
