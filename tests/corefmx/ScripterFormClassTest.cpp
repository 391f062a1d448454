// A scripter's own script form class and script-based object class, and host forms added to
// a scripter.

#include "diScriptBaseObject.h"
#include "FMX.ScriptForm.h"
#include "FMX.ScripterInit.h"
#include "FMX.StdCtrls.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"
#include "diScripter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Told apart from TScriptForm by its C++ type (it adds nothing scripts see).
class TOwnScriptForm : public TScriptForm {
public:
    explicit TOwnScriptForm(TComponent *owner = nullptr) : TScriptForm(owner) {}
};

// The meta-object is that of TScriptForm, so the creation function is what makes forms of this
// class different. It lives at namespace scope because scripters are given its address.
const TComponentClass kOwnFormClass{QStringLiteral("TOwnScriptForm"), &TScriptForm::staticMetaObject,
                                    [](TComponent *owner) -> TComponent * { return new TOwnScriptForm(owner); }};

const char *const kFormUnit = "//{$FORM TMainForm, MainForm}\nbegin\nend.";
const char *const kFormDesign = "object MainForm: TMainForm\n  Caption = 'Main'\nend\n";

// Scripters are made inside the tests and not held by the fixture, since a test may need two of
// them with different form classes.
class ScripterFormClass : public testing::Test {
protected:
    void SetUp() override { InitializeScripterEngine(); }

    std::unique_ptr<TdiCustomScripter> NewScripter()
    {
        return std::make_unique<TdiCustomScripter>(TdiMRVPascalScript::ScriptClass());
    }

    // The design and source are set before Compile, which is the step that handles the form
    // directive. The cast is unchecked: it relies on the scripter's units being
    // TdiDirectiveScript, the type that has DesignFormResource.
    static TdiDirova *AddUnit(TdiCustomScripter &scripter, const QString &name, const QString &source,
                              const QString &design = QString())
    {
        auto *unit = static_cast<TdiDirectiveScript *>(scripter.Scripts().Add());
        unit->SetUnitName(name);
        unit->DesignFormResource = design;
        unit->SetSourceText(source);
        unit->Compile();
        return unit;
    }

    static Variant Global(TdiDirova *unit, const char *name)
    {
        TdiVariableInfo *v = unit->ScriptInfo().Globals().FindByName(QString::fromLatin1(name));
        // An unknown name gives an empty Variant, not an error.
        return v ? v->Value() : Variant();
    }

    // The form a script made with "f := TMainForm.Create(nil)".
    static TComponent *FormMadeBy(TdiCustomScripter &scripter)
    {
        // The form unit goes in first, because Main names it in its uses clause when it is
        // compiled.
        AddUnit(scripter, "MainForm", kFormUnit, kFormDesign);
        TdiDirova *main = AddUnit(scripter, "Main", "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(nil);\nend.");
        main->VirtualMachine()->Execute();
        // The script variable holds the object as an integer handle, which is turned back into a
        // pointer here. The form was created with nil as owner, so the tests free it themselves.
        return ObjectFromHandle<TComponent>(VariantToInt64Rounded(Global(main, "f")));
    }
};

TEST_F(ScripterFormClass, AClassWithoutTheFormInterfaceIsRefused)
{
    // One candidate is a form and the other is not a form at all; both are turned down for the
    // same reason, the absent interface.
    const TComponentClass plainForm{QStringLiteral("TForm"), &TForm::staticMetaObject,
                                    [](TComponent *owner) -> TComponent * { return new TForm(owner); }};
    const TComponentClass button{QStringLiteral("TButton"), &TButton::staticMetaObject,
                                 [](TComponent *owner) -> TComponent * { return new TButton(owner); }};
    auto scripter = NewScripter();
    const TComponentClass *before = scripter->GetScriptFormClass();
    ASSERT_NE(before, nullptr);
    for (const TComponentClass *formClass : {&plainForm, &button}) {
        try {
            scripter->SetScriptFormClass(formClass);
            ADD_FAILURE() << "accepted " << qPrintable(formClass->Name);
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, "Definition ERROR\r\nInvalid value for property ScriptFormClass. Class " + formClass->Name +
                                     " does not implement interface IScriptBasedForm");
        }
        // A refused class must leave the earlier setting in place, so the pointer is compared with
        // the one taken before the loop.
        EXPECT_EQ(scripter->GetScriptFormClass(), before);
    }
}

TEST_F(ScripterFormClass, EachScripterMakesFormsOfItsOwnClass)
{
    auto own = NewScripter();
    own->SetScriptFormClass(&kOwnFormClass);
    auto standard = NewScripter(); // made after: still takes the process-wide default

    TComponent *ownForm = FormMadeBy(*own);
    TComponent *standardForm = FormMadeBy(*standard);
    ASSERT_NE(ownForm, nullptr);
    ASSERT_NE(standardForm, nullptr);
    // Only dynamic_cast can tell the two classes apart: they share a meta-object, so qobject_cast
    // would accept either form as a TScriptForm.
    EXPECT_NE(dynamic_cast<TOwnScriptForm *>(ownForm), nullptr);
    EXPECT_EQ(dynamic_cast<TOwnScriptForm *>(standardForm), nullptr);
    EXPECT_NE(qobject_cast<TScriptForm *>(standardForm), nullptr);
    EXPECT_EQ(static_cast<TScriptForm *>(ownForm)->GetCaption(), "Main");
    TObject::Free(ownForm);
    TObject::Free(standardForm);
}

TEST_F(ScripterFormClass, AScripterWithoutAFormClassCannotCompileFormUnits)
{
    auto scripter = NewScripter();
    // Clearing the class is accepted here; the error comes later, when a unit with a form
    // directive is compiled.
    scripter->SetScriptFormClass(nullptr);
    try {
        AddUnit(*scripter, "MainForm", kFormUnit, kFormDesign);
        ADD_FAILURE() << "compiled";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains("DefaultScriptFormClass class not specified.")) << qPrintable(e.Message);
    }
}

TEST_F(ScripterFormClass, HostFormsNeedANameAndAreSeenByScripts)
{
    auto scripter = NewScripter();
    // The class name passed along does not make up for the missing form name. The same form is
    // then offered as a data module, which has a message of its own.
    TForm unnamed;
    try {
        scripter->AddForm(&unnamed, "TSettingsForm");
        ADD_FAILURE() << "form added";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Definition ERROR\r\nCannot add form without a name");
    }
    try {
        scripter->AddDataModule(&unnamed, "TDataModule1");
        ADD_FAILURE() << "data module added";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Definition ERROR\r\nCannot add data module without a name");
    }

    // Declared after the scripter, so the form is destroyed before it when the test ends. The
    // button is owned by the form and goes with it.
    TForm settings;
    settings.SetName("Settings");
    auto *ok = new TButton(&settings);
    ok->SetName("OkButton");
    ok->SetText("OK");
    // Under its own class name: scripts reach it through the class of its C++ type.
    TdiClass *c = scripter->AddForm(&settings);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(scripter->ClassByName(u"TForm"), c);
    // No uses clause is needed: the added form is known to scripts by its name, and its button is
    // reached as a member under the component's name.
    TdiDirova *main = AddUnit(*scripter, "Main", "var t;\nbegin\n  Settings.Caption := 'Set';\n  t := Settings.OkButton.Text;\nend.");
    main->VirtualMachine()->Execute();
    // The assignment in the script changed the host's own form, not a copy.
    EXPECT_EQ(settings.GetCaption(), "Set");
    EXPECT_EQ(VariantToText(Global(main, "t")), "OK");
}

} // namespace
