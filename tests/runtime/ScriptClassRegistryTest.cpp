// The class steps of the central registration: the script form class, component classes and
// factories supplied by name, the stubs of the basis forms and the constants.

#include "EngineTexts.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptRegistry.Classes.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "FMX.ScriptForm.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <gtest/gtest.h>

// Stand-ins for component classes the component library will supply, under their names (a
// script object is known by its class's own name).
class TvdComboBox : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    QStringList Items;
};

class TvdMQTTClient : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
};

class TvdGameForm : public TForm {
    Q_OBJECT
public:
    using TForm::TForm;
};

namespace {

// Collects what the native procedures see, so a test can compare it after the script has run.
// Procedures reach it through their untyped data pointer, which therefore has to be the address of
// a TCalls.
struct TCalls {
    QList<int> argCounts;
    QList<QVariant> values;
};

// Stands in for two script methods, TvdComboBox.AddItem and TvdMQTTClient.Send. The argument count
// is recorded before the object is looked at, so a call on something other than a combo still
// counts but adds no item.
void ComboAddItemProc(void *data, TdiVirtualMachine *machine)
{
    static_cast<TCalls *>(data)->argCounts << machine->InputArgCount();
    if (auto *combo = dynamic_cast<TvdComboBox *>(machine->CurrentObject()))
        combo->Items << TVandrelRttiBridge::InputString(machine, 0);
}

// Creates the combo with the script's first argument as owner; an argument that is no TComponent
// gives a null owner. The name is set before it is read back, so the recorded value proves that
// the second argument reached the component.
void AddNewComboBoxProc(void *data, TdiVirtualMachine *machine)
{
    auto *owner = dynamic_cast<TComponent *>(TVandrelRttiBridge::InputObject(machine, 0));
    auto *combo = new TvdComboBox(owner);
    TVandrelRttiBridge::SetComponentName(combo, TVandrelRttiBridge::InputString(machine, 1));
    static_cast<TCalls *>(data)->values << combo->GetName();
    machine->ReturnOutputArg(ObjectToVariant(combo));
}

// Carries a script value out to the test: each Probe(x) appends x to values, so their order is the
// order in which the script made the calls.
void ProbeProc(void *data, TdiVirtualMachine *machine)
{
    static_cast<TCalls *>(data)->values << VariantToQVariant(machine->GetInputArg(0));
}

// Compiles and runs the text in one go. The tests register classes, constants and objects before
// calling this, because the text uses those names.
void RunPascal(TVdScripter &scripter, const QString &text)
{
    TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, text);
    scripter.SetCurrentScript(unit);
    scripter.Compile();
    scripter.Execute();
}

// Gives each test its own scripter, while the class supply and the bridge's hooks are static and
// outlive it. What a test supplies therefore goes through SupplyClass and SupplyProc, which
// remember the names for TearDown.
class ScriptClassRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        scripter.DefineMethod(QStringLiteral("Probe"), 1, tkNone, nullptr, TGenericProc{&ProbeProc, &calls});
        // The hook is static but captures this fixture, so it must be cleared before the fixture
        // goes away. It notes script-made objects in creation order, which lets a test take the
        // form as created.first().
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *object) { created << object; };
    }
    void TearDown() override
    {
        for (const QString &name : suppliedClasses)
            TVdScriptClassSupply::RemoveClass(name);
        for (const QString &name : suppliedProcs)
            TVdScriptClassSupply::RemoveProc(name);
        // Cleared before the objects are freed. The shown hook captures a local counter of the
        // test body, which no longer exists when TearDown runs.
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        TVandrelRttiBridge::ScriptFormShownHook = nullptr;
        // A script may already have freed an object, as F.Close can, and freeing one may take
        // others with it. The pointer is therefore looked up among the live objects before each
        // Free.
        for (TObject *object : created) {
            if (TLiveObjects::Contains(object))
                TObject::Free(object);
        }
    }
    void SupplyClass(const QString &name, TClass hostClass)
    {
        TVdScriptClassSupply::AddClass(name, hostClass);
        suppliedClasses << name;
    }
    void SupplyProc(const QString &name, TGenericProcCode code, void *data = nullptr)
    {
        TVdScriptClassSupply::AddProc(name, code, data);
        suppliedProcs << name;
    }

    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    TCalls calls;
    QList<TObject *> created;
    QStringList suppliedClasses;
    QStringList suppliedProcs;
    // Filled by the registration steps with what they left out: a member as "TForm.Caption", a
    // whole class as "class TVdProLabel".
    QStringList missing;
};

} // namespace

TEST_F(ScriptClassRegistry, FormCreatedByScriptRunsTheLifecycleMembers)
{
    int shown = 0;
    TVandrelRttiBridge::ScriptFormShownHook = [&shown] { ++shown; };
    TVdScriptClassRegistry::RegisterFmxBaseClasses(scripter, &missing);
    RunPascal(scripter, QStringLiteral("var F: TForm;\n"
                                       "begin\n"
                                       "  F := TForm.Create(nil);\n"
                                       "  F.Run;\n"
                                       "  F.StartProcessMessages(5);\n"
                                       "  F.StopProcessMessages;\n"
                                       "  F.ActivateFormScripts;\n"
                                       "  F.Close;\n"
                                       "end."));
    // An assertion that stops the test, because created.first() below needs at least one element.
    ASSERT_GE(created.size(), 1);
    EXPECT_NE(dynamic_cast<TCommonCustomForm *>(created.first()), nullptr);
    // Run shows the form and fires the hook; exactly one means that none of the other lifecycle
    // calls reports it as shown again.
    EXPECT_EQ(shown, 1);
    // Closing took the form off the screen (and freed it).
    EXPECT_TRUE(!TLiveObjects::Contains(created.first()) ||
                !dynamic_cast<TCommonCustomForm *>(created.first())->GetVisible());

    // The other two names of the framework form class: the engine's script form derives from
    // it, so forms made by TForm.Create and by form units answer to all three names.
    for (const char16_t *name : {u"TScriptForm", u"TBaseForm"}) {
        const TdiClass *c = scripter.ClassByName(QStringView(name));
        ASSERT_NE(c, nullptr) << QString::fromUtf16(name).toStdString();
        // Both names lead to the class reference of TForm itself, not to that of the derived
        // TScriptForm.
        EXPECT_EQ(c->ClassRef, &TForm::staticMetaObject);
        EXPECT_NE(c->MethodByName(u"StartProcessMessages"), nullptr);
    }
    EXPECT_TRUE(TScriptForm::staticMetaObject.inherits(&TForm::staticMetaObject));
    // Run is a second name of Show.
    const TdiClass *tform = scripter.ClassByName(u"TForm");
    EXPECT_EQ(tform->MethodByName(u"Run")->Proc, tform->MethodByName(u"Show")->Proc);
    // Members whose procedures the form API has not supplied yet are listed, not defined.
    if (!TVdScriptClassSupply::ProcOf(u"TVandrelRttiBridge.FormCaptionGetProc").Code) {
        // Checked only when no caption getter is supplied. Once one is, the member is defined and
        // this expectation no longer applies.
        EXPECT_TRUE(missing.contains(QStringLiteral("TForm.Caption")));
    }
}

TEST_F(ScriptClassRegistry, SuppliedComponentClassesGetTheirMembersAndFactories)
{
    // Classes and procedures are supplied before the two registration steps, since a row is
    // defined only if its procedure is there and is otherwise written to missing.
    SupplyClass(QStringLiteral("TvdComboBox"), &TvdComboBox::staticMetaObject);
    SupplyClass(QStringLiteral("TvdMQTTClient"), &TvdMQTTClient::staticMetaObject);
    SupplyProc(QStringLiteral("TVdNativeFactory.ComboBoxAddItemProc"), &ComboAddItemProc, &calls);
    SupplyProc(QStringLiteral("TVdNativeFactory.AddNewComboBoxProc"), &AddNewComboBoxProc, &calls);
    // Borrows the combo's procedure just to have code behind Send. The script never calls Send;
    // only its definition is checked.
    SupplyProc(QStringLiteral("TVdNetworkFactory.MqttSendProc"), &ComboAddItemProc, &calls);
    TVdScriptClassRegistry::RegisterFmxBaseClasses(scripter, &missing);
    TVdScriptClassRegistry::RegisterComponentClasses(scripter, &missing);

    // args counts all parameters and optional those that may be left out. AddItem with 2 and 1
    // takes one or two arguments, Send with 3 and 2 takes one to three, and AddNewComboBox with 2
    // and 2 may be called with none.
    const struct {
        const char16_t *className, *method;
        int args, optional;
        const char *firstArg;
    } cases[] = {
        {u"TvdComboBox", u"AddItem", 2, 1, "AText"},
        {u"TvdMQTTClient", u"Send", 3, 2, "APayload"},
        {u"TForm", u"AddNewComboBox", 2, 2, "xOwner"},
    };
    for (const auto &c : cases) {
        const TdiClass *cls = scripter.ClassByName(QStringView(c.className));
        ASSERT_NE(cls, nullptr);
        const TdiMethod *m = cls->MethodByName(QStringView(c.method));
        ASSERT_NE(m, nullptr) << QString::fromUtf16(c.method).toStdString();
        EXPECT_EQ(m->ArgCount(), c.args);
        EXPECT_EQ(m->DefArgCount, c.optional);
        EXPECT_EQ(m->ArgDefs().Items(0).Name, QString::fromLatin1(c.firstArg));
    }
    // Rows whose procedures nobody supplied stay out, and say so.
    EXPECT_EQ(scripter.ClassByName(u"TvdComboBox")->MethodByName(u"GetItemIndex"), nullptr);
    EXPECT_TRUE(missing.contains(QStringLiteral("TvdComboBox.GetItemIndex")));
    // No test supplies a class under this name, so the class as a whole is reported, with the word
    // "class" in front instead of a member name behind.
    EXPECT_TRUE(missing.contains(QStringLiteral("class TVdProLabel")));

    RunPascal(scripter, QStringLiteral("var F: TForm; C: TvdComboBox;\n"
                                       "begin\n"
                                       "  F := TForm.Create(nil);\n"
                                       "  C := F.AddNewComboBox(F, 'Combo1');\n"
                                       "  C.AddItem('one');\n"
                                       "  C.AddItem('two', 'v2');\n"
                                       "end."));
    EXPECT_EQ(calls.argCounts, QList<int>({1, 2})); // the value may be left out
    // The script never calls Probe, so the single entry comes from AddNewComboBoxProc.
    EXPECT_EQ(calls.values, QList<QVariant>({QStringLiteral("Combo1")}));
}

TEST_F(ScriptClassRegistry, BasisFormStubsAcceptShortCalls)
{
    // Only this one basis form is supplied; TvdDrawForm is left out on purpose, so that its stubs
    // show up in missing further down.
    SupplyClass(QStringLiteral("TvdGameForm"), &TvdGameForm::staticMetaObject);
    TVdScriptClassRegistry::RegisterFmxBaseClasses(scripter, &missing);
    const TdiClass *game = scripter.ClassByName(u"TvdGameForm");
    ASSERT_NE(game, nullptr);
    const TdiMethod *keyDown = game->MethodByName(u"FormKeyDown");
    ASSERT_NE(keyDown, nullptr);
    EXPECT_EQ(keyDown->ArgCount(), 4);
    // All four parameters are optional, which is what lets the script below call FormKeyDown with
    // a single argument.
    EXPECT_EQ(keyDown->DefArgCount, 4);
    EXPECT_EQ(keyDown->ArgDefs().Items(3).Name, "A4");
    const TdiMethod *create = game->MethodByName(u"Create");
    ASSERT_NE(create, nullptr);
    // Create is called on the class, not on an object, and its result class is the supplied form
    // class rather than plain TForm.
    EXPECT_TRUE(create->IsClassMethod);
    EXPECT_EQ(create->FResultClass(), &TvdGameForm::staticMetaObject);
    // The stubs of a class nobody supplied are listed.
    EXPECT_TRUE(missing.contains(QStringLiteral("TvdDrawForm.FormCreate")));

    auto *form = new TvdGameForm(nullptr);
    // Made here with new and not by a script, so it is added by hand for TearDown to free.
    created << form;
    scripter.AddObject(QStringLiteral("G"), form);
    RunPascal(scripter, QStringLiteral("begin\n  G.FormKeyDown(1);\n  G.vdAnimateOnFinish;\n  Probe(1);\nend."));
    // The stubs record nothing. The one value comes from the Probe after them and shows that the
    // script got past both short calls.
    EXPECT_EQ(calls.values.size(), 1);
}

TEST_F(ScriptClassRegistry, ConstantsAreGlobalWithTheirValues)
{
    TVdScriptClassRegistry::RegisterConstants(scripter);
    RunPascal(scripter, QStringLiteral("begin\n"
                                       "  Probe(fmCreate); Probe(crHandPoint); Probe(diCFB); Probe(tlpRight);\n"
                                       "  Probe(tlpBottom); Probe(tbeOnSwitch); Probe(tbeOnFormCreate);\n"
                                       "  Probe(tbeOnWebBrowserDidFinishLoad); Probe(tbeOnKeyDown); Probe(alClient);\n"
                                       "  Probe(alCenter); Probe(alLeft); Probe(vdText1); Probe(ftItems); Probe(rmPATCH);\n"
                                       "end."));
    // In the order of the Probe calls above: fmCreate is 65535, crHandPoint -21, and so on to
    // rmPATCH with 4. A probe added to the script needs its value at the same place here.
    const QList<int> expected = {65535, -21, 16, 3, 2, 100, 40, 41, 39, 21, 23, 5, 2, 1, 4};
    // Stops the test on a different count, because the loop indexes both lists together.
    ASSERT_EQ(calls.values.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls.values.at(i).toInt(), expected.at(i)) << i;
    // Pins the size of the whole table, so adding or removing a constant means changing this
    // number too.
    EXPECT_EQ(TVdScriptClassRegistry::Constants().size(), 304u);
}

TEST_F(ScriptClassRegistry, TheCentralRegistrationRunsTheClassSteps)
{
    int shown = 0;
    TVandrelRttiBridge::ScriptFormShownHook = [&shown] { ++shown; };
    // The one call replaces the single steps used in the other tests, and nothing is supplied by
    // the fixture; Caption, which the first test allows to be missing, has to work here.
    TVdScriptRegistry::RegisterTo(&scripter);
    RunPascal(scripter, QStringLiteral("var F: TForm;\n"
                                       "begin\n"
                                       "  F := TForm.Create(nil);\n"
                                       "  F.Caption := 'Hello';\n"
                                       "  F.Run;\n"
                                       "  F.StartProcessMessages(5);\n"
                                       "  Probe(vdRTGetProperty(F, 'Caption'));\n"
                                       "  F.Close;\n"
                                       "  Probe(fmCreate); Probe(VdHexToColor('#FF0000'));\n"
                                       "end."));
    EXPECT_EQ(shown, 1);
    // The caption is read before F.Close, while the form surely exists. '#FF0000' gets a full
    // alpha byte in front, 0xFFFF0000, which as a signed 32-bit number is -65536.
    EXPECT_EQ(calls.values, QList<QVariant>({QStringLiteral("Hello"), 65535, std::int32_t(0xFFFF0000)}));
    const TdiProperty *style = scripter.ClassByName(u"TFont")->PropertyByName(u"Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->DataType, tkVariant);
}

#include "ScriptClassRegistryTest.moc"
