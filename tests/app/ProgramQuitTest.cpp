// Closing the program's window while a project's script waits on something (its message, a
// modal form, a message inside a handler of that modal form) ends the project and the program:
// the event loop returns, as the program's exec does when it ends.

#include "MainFormFixture.h"

#include "FMX.DialogService.h"
#include "FMX.Forms.h"
#include "Vd.ProjectRunner.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "diRunWatch.h"
#include "uProgram.h"

#include <QGraphicsView>
#include <QTimer>

namespace {

const char kDesign[] = "object MainForm: TMainForm\n  Caption = 'Modal'\n  ClientWidth = 200\n  ClientHeight = 120\n"
                       "  OnShow = FormShow\nend";
const char kCode[] = "//{$FORM TMainForm, MainForm}\nprocedure FormShow(Sender);\nbegin\n"
                     "  ShowMessage('modal içinde');\n  VandrelLog('after the message in the modal form');\nend;\n\n"
                     "begin\nend.";

class ProgramQuitTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        static const bool installed = [] {
            InstallScriptServices(); // the component families, as the program has them
            return true;
        }();
        (void)installed;
        TProjectRunner &runner = ProjectRunner();
        runner.Shutdown(); // a session manager another test's seams made
        runner.SetProjectSource(TProjectRunner::ProductionSource());
        runner.SetHostFactory(&TProjectRunner::ProductionHost);
        RememberMember(kEmail);
        AddProject(kEmail);
    }
    void TearDown() override
    {
        TDialogService::BeforeShow = nullptr;
        Application()->SetMainForm(nullptr);
        ProjectRunner().Shutdown(); // the next test's seams make their own session manager
        QCoreApplication::processEvents();
        MainFormTest::TearDown();
    }

    void AddUnit(const char *module, const QString &name, const QString &kind, const QString &text)
    {
        server.With([&](TStandInData &d) {
            TStandInModuleRow r;
            r.ProjectGuid = "P1";
            r.Module = QString::fromLatin1(module);
            r.ParamGuid = name.contains('_') ? name.section('_', 0, 0) : "P1" + name;
            r.ParamName = name;
            r.ValueStr = kind;
            r.ValueText = text;
            d.ModuleRows.append(r);
        });
    }

    // Opens the project inside the program's event loop; its first message closes the window
    // as its frame button does. The loop's return code (7: it did not return by itself).
    int RunUntilTheWindowCloses()
    {
        Start();
        EXPECT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
        Application()->SetMainForm(form.get());
        TDialogService::BeforeShow = [this](const QString &text) {
            shown << text;
            if (shown.size() == 1)
                QTimer::singleShot(100, form.get(), [this] { form->View()->window()->close(); }); // its ✕
        };
        QTimer::singleShot(0, [this] {
            ProjectRunner().OpenProject("F1", "P1", "Demo", 1, [this](const QString &t) { log << t; }, nullptr,
                                        [this](const QString &t) { errors << t; }, nullptr);
        });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
        return QCoreApplication::exec();
    }

    static constexpr const char *kEmail = "uye@ornek.com";
    QStringList shown, log, errors;
};

} // namespace

TEST_F(ProgramQuitTest, ClosingTheWindowInsideAScriptsWaitEndsTheProjectAndTheProgram)
{
    struct TCase {
        const char *name;
        const char *main;
        bool form;
    };
    const TCase cases[] = {
        {"a message of the main block",
         "begin\n  ShowMessage('bir');\n  ShowMessage('iki');\n  VandrelLog('after the messages');\nend.", false},
        {"a message in a modal form's handler, the main block waiting on that form",
         "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(nil);\n  f.ShowModal;\n"
         "  ShowMessage('iki');\n  VandrelLog('after the modal form');\nend.",
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.With([](TStandInData &d) { d.ModuleRows.clear(); });
        AddUnit("PROJECT.SCRIPT", "MAIN", "", QString::fromUtf8(c.main));
        if (c.form) {
            AddUnit("PROJECT.SCRIPT.UNIT", "g1_MainForm.dfm", "MRFormDesign", kDesign);
            AddUnit("PROJECT.SCRIPT.UNIT", "g2_MainForm", "MRFormCode", kCode);
        }
        shown.clear();
        log.clear();
        errors.clear();
        EXPECT_EQ(RunUntilTheWindowCloses(), 0) << "the program's loop did not end: " << log.join('\n').toStdString();
        EXPECT_EQ(shown.size(), 1) << "the script went on after the window closed: " << shown.join('|').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(form->GetVisible());
        EXPECT_FALSE(ProjectRunner().IsRunning());
        EXPECT_FALSE(ProjectRunner().IsScriptBusy());
        EXPECT_FALSE(TdiRunWatch::Stopping());
        EXPECT_TRUE(TDialogService::OpenMessageBoxes().isEmpty());
        EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
        for (const QString &line : log)
            EXPECT_FALSE(line.contains("after the")) << line.toStdString();
        Application()->SetMainForm(nullptr);
        form.reset();
        QCoreApplication::processEvents();
    }
}
