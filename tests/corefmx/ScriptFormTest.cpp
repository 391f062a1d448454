// Script forms and script-based objects made by Pascal units: designs with events, instances
// with globals of their own, and the form directive's design sources.

#include "../fmx/FmxInput.h"
#include "diScriptBaseObject.h"
#include "FMX.ScriptForm.h"
#include "FMX.ScripterInit.h"
#include "FMX.ScripterMachine.h"
#include "FMX.StdCtrls.h"
#include "Languages.Basic.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"
#include "diScripter.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TShownMessages final : public IScripterDialogs {
public:
    QStringList shown;
    void ShowMessage(const QString &msg) override { shown << msg; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};

// A Pascal scripter with the engine started and the dialogs answered.
class ScriptForms : public testing::Test {
protected:
    void SetUp() override
    {
        InitializeScripterEngine();
        SetScripterDialogs(&dialogs);
        scripter = std::make_unique<TdiCustomScripter>(TdiMRVPascalScript::ScriptClass());
        scripter->LoadFormEvents = true;
    }
    void TearDown() override
    {
        scripter.reset();
        SetScripterDialogs(nullptr);
    }

    // A new unit of the scripter, compiled.
    TdiDirectiveScript *AddUnit(const QString &name, const QString &source, const QString &design = QString())
    {
        auto *unit = static_cast<TdiDirectiveScript *>(scripter->Scripts().Add());
        unit->SetUnitName(name);
        unit->DesignFormResource = design;
        unit->SetSourceText(source);
        unit->Compile();
        return unit;
    }

    Variant Global(TdiDirova *unit, const char *name)
    {
        TdiVariableInfo *v = unit->ScriptInfo().Globals().FindByName(QString::fromLatin1(name));
        return v ? v->Value() : Variant();
    }

    TShownMessages dialogs;
    std::unique_ptr<TdiCustomScripter> scripter;
};

const char *const kFormUnit = R"(//{$FORM TMainForm, MainForm}
var Clicks;
procedure FormShow(Sender);
begin
  Clicks := 0;
end;
procedure FormActivate(Sender);
begin
  ShowMessage('active');
end;
procedure Greet(Name);
begin
  ShowMessage('hello ' + Name + ' from ' + Caption);
end;
procedure Button1Click(Sender);
begin
  Clicks := Clicks + 1;
  ShowMessage('clicked ' + IntToStr(Clicks));
end;
begin
  ShowMessage('never run for an instance');
end.)";

const char *const kFormDesign = R"(object MainForm: TMainForm
  SaveEvents.Strings = (
    'SELF.OnActivate=FormActivate'
    'Ghost.OnClick=Button1Click')
  Caption = 'Main'
  ClientWidth = 200
  ClientHeight = 100
  OnShow = FormShow
  object Button1: TButton
    Position.X = 10
    Position.Y = 10
    Width = 80
    Height = 30
    Text = 'Go'
    OnClick = Button1Click
  end
  SaveProps.Strings = (
    'Visible=False'
    'Caption=Saved')
end
)";

TEST_F(ScriptForms, ADesignedButtonRunsItsRoutineWhenClicked)
{
    TdiDirova *formUnit = AddUnit("MainForm", kFormUnit, kFormDesign);
    TdiDirova *main = AddUnit("Main", "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(nil);\n  f.Visible := True;\n"
                                      "  f.Greet('Ann');\nend.");
    main->VirtualMachine()->Execute();

    auto *form = ObjectFromHandle<TScriptForm>(VariantToInt64Rounded(Global(main, "f")));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(form->GetCaption(), "Saved"); // saved properties come after the design's own
    ASSERT_NE(form->GetRunScript(), nullptr);
    EXPECT_NE(form->GetRunScript(), formUnit);
    // The form's own events are named by the form's name.
    // A design's own lines come first: "SELF" is the form, a component that does not exist binds
    // nothing.
    EXPECT_EQ(form->GetSaveEvents().GetText().trimmed(),
              "SELF.OnActivate=FormActivate\nGhost.OnClick=Button1Click\nMainForm.OnShow=FormShow\n"
              "Button1.OnClick=Button1Click");

    ClickAt(*form, {50, 25});
    ClickAt(*form, {50, 25});
    // A routine called on the instance runs on its copy, with the form's members at hand.
    EXPECT_EQ(dialogs.shown, QStringList({"active", "hello Ann from Saved", "clicked 1", "clicked 2"}));
    // The routine ran on the form's own copy of the unit.
    EXPECT_EQ(VariantToInteger(Global(form->GetRunScript(), "Clicks")), 2);
    EXPECT_NE(VariantToText(Global(formUnit, "Clicks")), "2");

    // Freeing the form frees its unit; the scripter goes on.
    const int units = scripter->Scripts().Count();
    TObject::Free(form);
    EXPECT_EQ(scripter->Scripts().Count(), units - 1);
}

TEST_F(ScriptForms, BasicFormUnitsMakeFormsToo)
{
    scripter = std::make_unique<TdiCustomScripter>(TdiBasicScript::ScriptClass());
    scripter->LoadFormEvents = true;
    AddUnit("MainForm", "#FORM TMainForm, MainForm\nSub Button1Click(Sender)\n  ShowMessage(\"basic \" & Caption)\nEnd Sub\n",
            "object MainForm: TMainForm\n  Caption = 'click'\n  object Button1: TButton\n    Width = 50\n"
            "    Height = 50\n    OnClick = Button1Click\n  end\nend");
    TdiDirova *main = AddUnit("Main", "Dim f\nf = TMainForm.Create(0)\nf.Visible = True\n");
    main->VirtualMachine()->Execute();
    auto *form = ObjectFromHandle<TScriptForm>(VariantToInt64Rounded(Global(main, "f")));
    ASSERT_NE(form, nullptr);
    ClickAt(*form, {25, 25});
    EXPECT_EQ(dialogs.shown, QStringList({"basic click"}));
}

// A form may free itself in one of its routines: its unit goes once the routine has ended.
TEST_F(ScriptForms, AFormFreedByItsOwnRoutineLetsItFinish)
{
    AddUnit("Closer", "//{$FORM TCloser, Closer}\nprocedure Button1Click(Sender);\nbegin\n  Self.Free;\n"
                      "  ShowMessage('finished');\nend;\nbegin\nend.",
            "object Closer: TCloser\n  object Button1: TButton\n    Width = 50\n    Height = 50\n"
            "    OnClick = Button1Click\n  end\nend");
    TdiDirova *main = AddUnit("Main", "var f;\nbegin\n  f := TCloser.Create(nil);\n  f.Visible := True;\nend.");
    const int units = scripter->Scripts().Count();
    main->VirtualMachine()->Execute();
    QPointer<TScriptForm> form = ObjectFromHandle<TScriptForm>(VariantToInt64Rounded(Global(main, "f")));
    ASSERT_TRUE(form);
    EXPECT_EQ(scripter->Scripts().Count(), units + 1);

    ClickAt(*form, {25, 25});
    EXPECT_EQ(dialogs.shown, QStringList({"finished"}));
    // Freed while it raised the click: gone for scripts at once, destroyed on the loop's next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form);
    EXPECT_EQ(scripter->Scripts().Count(), units);
}

TEST_F(ScriptForms, EventsInADesignFailWhenTheyAreNotLoaded)
{
    scripter->LoadFormEvents = false;
    try {
        AddUnit("MainForm", kFormUnit, kFormDesign);
        ADD_FAILURE() << "no error";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message, "Error reading MainForm.OnShow: Method FormShow not found");
    }
}

TEST_F(ScriptForms, EachObjectHasItsOwnGlobalsAndRunsTheMainBlockOnce)
{
    AddUnit("Counter", R"(//{$CLASS TCounter}
var Count;
procedure Bump;
begin
  Count := Count + 1;
end;
function Total;
begin
  result := Count;
end;
begin
  Count := 10;
  ShowMessage('main block');
end.)");
    TdiDirova *main = AddUnit("Main", "uses Counter;\nvar a, b;\nbegin\n  a := TCounter.Create;\n  b := TCounter.Create;\n"
                                      "  a.Bump;\n  a.Bump;\n  b.Bump;\n  ShowMessage(a.Total);\n  ShowMessage(b.Total);\nend.");
    main->VirtualMachine()->Execute();
    EXPECT_EQ(dialogs.shown, QStringList({"main block", "main block", "12", "11"}));

    auto *a = ObjectFromHandle<TScriptBaseObject>(VariantToInt64Rounded(Global(main, "a")));
    auto *b = ObjectFromHandle<TScriptBaseObject>(VariantToInt64Rounded(Global(main, "b")));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetRunScript(), b->GetRunScript());
    EXPECT_EQ(ScriptClassNameOf(a), "TCounter");
    // The objects go with the scripter's units.
    const std::int64_t handle = a->Handle();
    scripter.reset();
    EXPECT_EQ(ObjectFromHandle<TScriptBaseObject>(handle), nullptr);
}

TEST_F(ScriptForms, CreationChecksTheClassBehindTheConstructor)
{
    TdiDirova *main = AddUnit("Main", "begin\nend.");
    TdiVirtualMachine *machine = main->VirtualMachine();
    // No constructor of a script class is running on this machine.
    for (auto create : {+[](TdiVirtualMachine *m) { TScriptBaseObject::CreateFromScript(m); },
                        +[](TdiVirtualMachine *m) { CreateScriptForm(m, nullptr); }}) {
        try {
            create(machine);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message.contains("CurrentClass not specified.")) << qPrintable(e.Message);
        }
    }
    // The factory makes only forms of the script form class's kind (a scripter takes the
    // default class unchecked when it is made).
    const TComponentClass *installed = DefaultScriptFormClass();
    const TComponentClass plain{"TForm", &TForm::staticMetaObject, [](TComponent *o) -> TComponent * { return new TForm(o); }};
    SetDefaultScriptFormClass(&plain);
    scripter = std::make_unique<TdiCustomScripter>(TdiMRVPascalScript::ScriptClass());
    SetDefaultScriptFormClass(installed);
    EXPECT_THROW(ScriptFormFactory()->CreateScriptForm(nullptr, AddUnit("Main", "begin\nend.")->VirtualMachine()),
                 EAssertionFailed);
}

// A form unit takes its design from a file only when it carries none, and only a plain file
// name in the project's folder.
TEST_F(ScriptForms, FormFilesArePlainNamesInTheProjectFolder)
{
    QTemporaryDir project;
    QFile file(project.filePath("MainForm.sfm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("object MainForm: TMainForm\n  Caption = 'From file'\nend\n");
    file.close();
    scripter->LibOptions().SetSearchPath({project.path()});

    struct Case {
        const char *fileName;
        const char *design;
        const char *caption; // of the unit's form; nullptr: the compile fails
        const char *error;
    };
    const Case cases[] = {
        {"MainForm.sfm", "", "From file", ""},
        {"MainForm.sfm", "object F: TMainForm\n  Caption = 'Own'\nend", "Own", ""},
        {"../MainForm.sfm", "", nullptr, "Invalid form file name \"../MainForm.sfm\""},
        {"sub/MainForm.sfm", "", nullptr, "Invalid form file name \"sub/MainForm.sfm\""},
        {"..", "", nullptr, "Invalid form file name \"..\""},
        {"/etc/passwd", "", nullptr, "Invalid form file name \"/etc/passwd\""},
        {"Missing.sfm", "", nullptr, "Cannot find form file \"Missing.sfm\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString source = QStringLiteral("//{$FORM TMainForm, %1}\nbegin\nend.").arg(QString::fromLatin1(c.fileName));
        try {
            TdiDirectiveScript *unit = AddUnit("MainForm", source, QString::fromLatin1(c.design));
            ASSERT_NE(c.caption, nullptr) << "no error";
            auto *form = qobject_cast<TScriptForm *>(unit->ScriptForm());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetCaption(), QString::fromLatin1(c.caption));
        } catch (const Exception &e) {
            EXPECT_EQ(c.caption, nullptr) << qPrintable(e.Message);
            EXPECT_TRUE(e.Message.contains(QString::fromLatin1(c.error))) << qPrintable(e.Message);
        }
    }
}

TEST_F(ScriptForms, AUnitWhoseFormIsGoneIsFreedQuietly)
{
    TdiDirectiveScript *unit = AddUnit("MainForm", "//{$FORM TMainForm, MainForm}\nbegin\nend.",
                                       "object MainForm: TMainForm\nend");
    ASSERT_NE(unit->ScriptForm(), nullptr);
    TObject::Free(unit->ScriptForm());
    EXPECT_EQ(unit->ScriptForm(), nullptr);
    EXPECT_NO_THROW(scripter.reset());
}

// A paused script keeps the forms alive: a timer's routine still runs, and the error it raises
// ends the pause as a run-time error of the paused script.
TEST_F(ScriptForms, APausedScriptRunsTimerRoutinesAndTakesTheirErrors)
{
    scripter->DefineMethod("Pause", 0, tkNone, nullptr,
                           TGenericProc{[](void *, TdiVirtualMachine *m) { m->SetPaused(true); }, this});
    scripter->DefineMethod("Fail", 0, tkNone, nullptr,
                           TGenericProc{[](void *, TdiVirtualMachine *) { throw EConvertError("boom"); }, this});
    AddUnit("Ticker", "//{$FORM TTicker, Ticker}\nprocedure Timer1Timer(Sender);\nbegin\n  Timer1.Enabled := False;\n"
                      "  ShowMessage('tick');\n  Fail;\nend;\nbegin\nend.",
            "object Ticker: TTicker\n  object Timer1: TTimer\n    Interval = 1\n    OnTimer = Timer1Timer\n  end\nend");
    TdiDirova *main = AddUnit("Main", "var t;\nbegin\n  t := TTicker.Create(nil);\n  Pause;\n  ShowMessage('resumed');\nend.");
    int appErrors = 0;
    Application()->SetOnException([&](const std::exception_ptr &) { ++appErrors; });
    auto *machine = static_cast<TScripterMachine *>(main->VirtualMachine());
    QTimer backstop; // a pause that never ends would hang the test
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [machine] { machine->SetPaused(false); });
    backstop.start(5000);

    try {
        machine->Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.ClassName(), "EdiDirovaerRuntime");
        EXPECT_TRUE(e.Message.contains("boom")) << qPrintable(e.Message);
    }
    // The paused script ended there.
    EXPECT_EQ(dialogs.shown, QStringList({"tick"}));
    EXPECT_FALSE(machine->Running());
    EXPECT_EQ(machine->HookingDepth(), 0);
    // The application's own handler is back once the pause is over.
    Application()->HandleException(std::make_exception_ptr(EConvertError("later")));
    EXPECT_EQ(appErrors, 1);
    Application()->SetOnException(nullptr);
}

// Saved properties by kind: each line sets its property from text; a line for no property of
// the form is passed over; text that is not of the property's kind is an error.
TEST(ScriptFormLoader, SavedPropertiesAreSetByTheirKind)
{
    const char *const design = "object F: TScriptForm\n  object Button1: TButton\n  end\n  SaveProps.Strings = (\n%1)\nend";
    struct Case {
        const char *lines;
        const char *error; // nullptr: loads
    };
    const Case good = {"    'ClientWidth=300'\n    'Caption=Saved'\n    'WindowState=wsMaximized'\n"
                       "    'BorderStyle=None'\n    'Position=ScreenCenter'\n    'ActiveControl=Button1'\n"
                       "    'NoSuchProperty=1'\n    'Tag=$10'",
                       nullptr};
    const Case bad[] = {
        {"    'ClientWidth=wide'", "EConvertError"},
        {"    'WindowState=wsHuge'", "EConvertError"},
        {"    'Visible=maybe'", "EConvertError"},
    };
    {
        TScriptForm form;
        TScriptFormLoader(&form).LoadFormResource(QString::fromLatin1(design).arg(QString::fromLatin1(good.lines)), false);
        EXPECT_EQ(form.GetClientWidth(), 300);
        EXPECT_EQ(form.GetCaption(), "Saved");
        EXPECT_EQ(form.GetWindowState(), TWindowState::wsMaximized);
        EXPECT_EQ(form.GetBorderStyle(), TFmxFormBorderStyle::None);
        EXPECT_EQ(form.GetPosition(), TFormPosition::ScreenCenter);
        EXPECT_EQ(form.GetFocused(), form.FindComponent("Button1"));
        EXPECT_EQ(form.GetTag(), 16);
        EXPECT_FALSE(form.GetVisible()); // nothing in the design's list shows it
    }
    for (const Case &c : bad) {
        SCOPED_TRACE(c.lines);
        TScriptForm form;
        try {
            TScriptFormLoader(&form).LoadFormResource(QString::fromLatin1(design).arg(QString::fromLatin1(c.lines)), false);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), c.error);
        }
    }
}

TEST(ScriptFormLoader, ANewFormIsHiddenAndSavesOnlyItsVisibility)
{
    TScriptForm form;
    EXPECT_FALSE(form.GetVisible());
    EXPECT_EQ(form.GetSaveProps().GetText().trimmed(), "Visible=False");
    EXPECT_EQ(form.GetSaveEvents().Count(), 0);
    EXPECT_EQ(form.GetRunScript(), nullptr);
}

TEST(ScriptFormLoader, SetsInSavedPropertiesAreTrimmedAndChecked)
{
    const QMetaEnum styles = QMetaEnum::fromType<TFontStyles>();
    struct Case {
        const char *text;
        int bits; // -1: an error naming the element
    };
    const Case cases[] = {
        {"[]", 0},
        {"", 0},
        {"[fsBold, fsItalic]", 3},
        {"[ fsItalic ,fsUnderline ]", 6},
        {"fsBold", 1},
        {"[fsBold, fsNope]", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.bits >= 0) {
            EXPECT_EQ(TScriptFormLoader::ParseSet(QString::fromLatin1(c.text), styles), c.bits);
            continue;
        }
        try {
            TScriptFormLoader::ParseSet(QString::fromLatin1(c.text), styles);
            ADD_FAILURE() << "no error";
        } catch (const EReadError &e) {
            EXPECT_EQ(e.Message, "Invalid set element fsNope");
        }
    }
}

} // namespace
