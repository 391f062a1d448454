// The session manager: loading, validating, compiling and running a project, refusing while a
// script runs, closing, and the script services it serves.

#include "../runtime/EngineTexts.h"
#include "../runtime/UiLanguage.h"
#include "Vd.ProjectSession.h"
#include "Vd.SessionManager.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The GUIDs F1 and P1 are also the folder names under which a saved project is looked for below.
TVdProject Project(std::initializer_list<TVdScriptUnit> units)
{
    TVdProject p;
    p.FirmGuid = "F1";
    p.Guid = "P1";
    p.Name = "Demo";
    p.Units = units;
    return p;
}

// A message box that stays open while the test acts (the script's main block waits in it).
class TWaitingDialogs : public TAnsweringDialogs {
public:
    // The callback runs inside the script's own ShowMessage call, so the script has not finished
    // and the session counts as busy. The base class is called first to record the text in Shown.
    void ShowMessage(const QString &msg) override
    {
        TAnsweringDialogs::ShowMessage(msg);
        if (WhileOpen)
            WhileOpen();
    }
    std::function<void()> WhileOpen;
};

class SessionManager : public testing::Test {
protected:
    void TearDown() override
    {
        // The manager goes first, while the logger it was given still exists. The turn of the
        // event loop has to follow it, and the bridge is emptied last.
        manager.reset();
        QCoreApplication::processEvents(); // a discarded session goes on a later turn
        TVandrelRttiBridge::ReleaseAll();
    }

    void Open(const TVdProject &p) { manager->OpenProject(p, logger, "U1", "Ada", 1); }
    // Returns the message of the failure. A call that succeeds gives a fixed text instead, so a
    // missing failure shows up in the comparison. Other exception types are not caught.
    QString FailureOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const Exception &e) {
            return e.Message;
        }
        return QStringLiteral("(no failure)");
    }

    TPinnedUiLanguage english{English()};
    TWaitingDialogs dialogs;
    QStringList log;
    TVdRuntimeLogEvent logger = [this](const QString &line) { log << line; };
    std::unique_ptr<TVdSessionManager> manager = std::make_unique<TVdSessionManager>();
};

} // namespace

TEST_F(SessionManager, OpensAPascalProjectWithItsLibrary)
{
    // Main is listed first but uses Lib, so Lib is checked before it. The units are taken in the
    // order their uses clauses require, not as the project lists them.
    Open(Project({{"Main", "uses Lib;\nbegin\n  VandrelLog(IntToStr(Lib.Add(2,3)))\nend.", ""},
                  {"Lib", "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\nbegin\nend.", ""}}));
    const QStringList expected = {"[Setup] Preparing the script engine…",
                                  "[Session] Starting: Demo",
                                  "[Runtime] Script engine ready",
                                  "[Session] Running",
                                  "[Validate] Checking unit: Lib",
                                  "[Validate] Checking unit: Main",
                                  "[Compile] Compiling 2 unit(s); entry: Main",
                                  "[Compile] Success: Main",
                                  "[Compile] Project ready: 1 unit(s) compiled.",
                                  "[Run] Starting unit: Main",
                                  "[Script] 5"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(manager->Project().Name, "Demo");
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_NE(manager->Debugger(), nullptr);

    log.clear();
    manager->CloseSession();
    // The one object was the runtime's own, as this script creates none.
    EXPECT_EQ(log.last(), "[Session] Closed — objects: 1 -> 0");
    EXPECT_TRUE(manager->IsCleanAfterClose());
    EXPECT_EQ(manager->CurrentObjectCount(), 0);
}

TEST_F(SessionManager, AFailedLoadLeavesNoProject)
{
    // The first script has a syntax error and fails to compile. The second compiles and fails when
    // the division by zero runs, and its message says that compiling had succeeded.
    struct Case {
        TVdProject project;
        const char *failure;
    } cases[] = {
        {Project({{"Main", "begin\n  x := ;\nend.", ""}}), "The project could not be compiled. Entry unit 'Main'. Detail: "},
        {Project({{"Main", "var a;\nbegin\n  a := 0;\n  a := 1 div a;\nend.", ""}}),
         "A native error occurred while running unit 'Main'. Compile succeeded. Detail: "},
    };
    for (const Case &c : cases) {
        const QString failure = FailureOf([&] { Open(c.project); });
        // Just the beginning is compared, because the detail after it is the engine's own wording.
        EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.failure))) << qPrintable(failure);
        EXPECT_EQ(manager->Session(), nullptr);
        EXPECT_TRUE(manager->Project().Units.isEmpty());
        // A failed load discards its session on a later turn of the event loop, so that turn has
        // to pass before asking whether everything is gone.
        QCoreApplication::processEvents();
        EXPECT_TRUE(manager->IsCleanAfterClose());
    }
}

TEST_F(SessionManager, AnUnknownMemberStopsTheLoadAtItsUnit)
{
    const QString failure = FailureOf([&] {
        // The project lists Main, B, A, but the uses clause asks for A and then B, and that is the
        // order of checking. A passes, B fails, and Main is not checked.
        Open(Project({{"Main", "uses A, B;\nbegin\nend.", ""},
                      {"B", "var x;\nbegin\n  x := 1;\n  Self.Frobnicate;\nend.", ""},
                      {"A", "procedure DoIt;\nbegin\nend;\nbegin\nend.", ""}}));
    });
    const QString issue = "Tanımsız property/metot: 'Frobnicate'  (Unit 'B', satır 4)\n  Source line: Self.Frobnicate;";
    EXPECT_EQ(failure, "[Validate] 1 unknown property/method found; the script was not run:\n" + issue + "\n");
    EXPECT_EQ(log.filter("[Validate]"), QStringList({"[Validate] Checking unit: A", "[Validate] Checking unit: B",
                                                     "[Validate] " + issue}));
    EXPECT_EQ(manager->Session(), nullptr);
    EXPECT_TRUE(manager->Project().Units.isEmpty());
}

TEST_F(SessionManager, ARunningScriptRefusesAReloadAndDefersTheClose)
{
    const TVdProject p = Project({{"Main", "begin\n  ShowMessage('wait');\n  VandrelLog('after');\nend.", ""}});
    QString refused;
    TVdProjectSession *during = nullptr;
    // Everything in here happens while Main waits in its message box. A second run is skipped with
    // a log line, a reload throws, and a close is put off with a log line.
    dialogs.WhileOpen = [&] {
        during = manager->Session();
        EXPECT_TRUE(manager->IsBusy());
        during->RunUnit("Main");
        refused = FailureOf([&] { manager->LoadAndCompile(p, logger, "U1", "Ada", 1); });
        manager->CloseSession();
    };
    Open(p);
    EXPECT_EQ(refused, "Proje scripti halen çalışıyor; yinelenen açma veya yenileme isteği iptal edildi.");
    // The session that was running is still the current one after the script has ended, so the
    // refused reload did not replace it.
    EXPECT_EQ(manager->Session(), during); // untouched
    EXPECT_EQ(dialogs.Shown, QStringList({"wait"}));
    EXPECT_TRUE(log.contains(QStringLiteral("[Session] Busy; the run was skipped, session %1").arg(during->SessionId())));
    EXPECT_TRUE(log.contains("[Session] Close was deferred because the script is still running."));
    EXPECT_TRUE(log.contains("[Script] after"));

    dialogs.WhileOpen = nullptr;
    // The deferred close left the session open, so it is asked for again now that no script is
    // running.
    manager->CloseSession();
    EXPECT_EQ(manager->Session(), nullptr);
    EXPECT_EQ(log.last(), "[Session] Closed — objects: 1 -> 0");
}

TEST_F(SessionManager, OpenLegacyFormTriesTheKindsUnitNames)
{
    EXPECT_EQ(manager->OpenLegacyForm(2, ""), 0); // no session
    Open(Project({{"Main", "begin end.", ""},
                  {"uProductForm", "begin VandrelLog('products'); end.", ""},
                  {"FrmCustomer", "begin VandrelLog('customers'); end.", ""},
                  {"Report", "begin VandrelLog('report'); end.", ""}}));
    log.clear();
    // The names are tried in turn, and the fourth, uProductForm, is the first that this project
    // has. The result 1 means a unit was run.
    EXPECT_EQ(manager->OpenLegacyForm(2, ""), 1);        // ftProducts: Product, uProduct, FrmProduct, uProductForm
    EXPECT_EQ(manager->OpenLegacyForm(0, "  Report "), 1); // a custom name wins over the kind
    // Having no name to look for gives 0 quietly. A kind that has names but no matching unit in
    // the project, as with Task below, is an exception.
    EXPECT_EQ(manager->OpenLegacyForm(0, ""), 0);        // ftNone has no name
    EXPECT_EQ(log.filter("[Script]"), QStringList({"[Script] products", "[Script] report"}));
    EXPECT_EQ(FailureOf([&] { manager->OpenLegacyForm(4, ""); }), "Açılacak form unit'i projede bulunamadı: Task");

    // A parameter object of the data-access library, read through the reader the program installs.
    struct TFormParams : TObject {
        int Kind = 3;
        QString Custom;
    } params;
    EXPECT_EQ(manager->OpenLegacyForm(&params), 0); // no reader yet
    // The reader returns whether it knows the object and, if so, fills in the kind and the custom
    // name. Kind 3 with an empty name leads to the customer names, of which the project has
    // FrmCustomer.
    TVdSessionManager::LegacyFormRequestReader = [](TObject *o, TVdLegacyFormRequest &r) {
        auto *p = dynamic_cast<TFormParams *>(o);
        if (p)
            r = {p->Kind, p->Custom};
        return p != nullptr;
    };
    EXPECT_EQ(manager->OpenLegacyForm(&params), 1); // ftCustomers: FrmCustomer
    // The reader is static and outlives this manager, so it is taken out again. It also captures
    // nothing from the test.
    TVdSessionManager::LegacyFormRequestReader = nullptr;
    EXPECT_EQ(log.filter("[Script]").last(), "[Script] customers");
}

TEST_F(SessionManager, SaveProjectAsWritesOnlyInsideTheProjectsFolder)
{
    Open(Project({{"Main", "begin end.", ""}}));
    // The spaces around the name are trimmed, and the rest is taken relative to the project's own
    // folder, built from the firm and project GUIDs.
    manager->SaveProjectAs(" exports/demo.json ");
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath("Assets/Projects/F1/P1");
    QFile saved(folder + "/exports/demo.json");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << qPrintable(saved.fileName());
    EXPECT_TRUE(saved.readAll().contains(R"("Name":"Demo")"));

    EXPECT_EQ(FailureOf([&] { manager->SaveProjectAs("   "); }), "Proje dosya adı boş olamaz.");
    // An absolute path, a step up, and a path that goes down one folder and up two all leave the
    // folder. The last name, with backslashes read as separators, would end inside it and is
    // refused all the same.
    for (const char *name : {"/tmp/x.json", "../x.json", "a/../../x.json", R"(a\..\x.json)"})
        EXPECT_TRUE(FailureOf([&] { manager->SaveProjectAs(name); }).startsWith("Proje dosyası yalnızca")) << name;
}

TEST(SessionManagerIssues, ExtractLineNumber)
{
    struct Case {
        const char *issue;
        int line;
    } cases[] = {
        {"Tanımsız property/metot: 'Foo'  (Unit 'Main', satır 12)", 12},
        {"Tanımsız property/metot: 'Foo'  (Unit 'Main', Satır 12)", 0}, // letter case counts
        {"satır x", 0},
        {"no line", 0},
        {"satır 99999999999999", 0},
    };
    // The number has to follow "satır" in exactly that spelling. A missing word, no digits, or a
    // number too large for an int all give 0, which cannot be mistaken for a line because lines
    // count from one.
    for (const Case &c : cases)
        EXPECT_EQ(TVdSessionManager::ExtractLineNumber(QString::fromUtf8(c.issue)), c.line) << c.issue;
}
