// The script API export: which classes it describes, how a pro control's settings are
// expanded while its own fill is left out, value texts and defaults, cycles, methods, and the
// file it writes.

#include "UiLanguage.h"
#include "Vd.DesignerCatalog.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptApiExport.h"
#include "Vd.Scripter.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Controls.h"
#include "FMX.Graphics.h"
#include "FMX.StdCtrls.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// --- A small component family shaped like the product's pro controls --------------------------

class TVdTestProButtonSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(TAlphaColor ButtonColor READ GetButtonColor WRITE SetButtonColor)
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(TTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(TVdTestProButtonSettings *Font READ Self) // refers back to the object itself

public:
    // The initial "Go" matters: a fresh instance's caption is what the export must report as the
    // property's default.
    QString GetCaption() const { return FCaption; }
    void SetCaption(const QString &value) { FCaption = value; }
    // A fixed zero colour, expected in the document as "#00000000": all eight digits are written,
    // alpha included. The setter ignores its value, because the tests only read this property.
    TAlphaColor GetButtonColor() const { return TAlphaColor(0); }
    void SetButtonColor(TAlphaColor) {}
    // Declared so that a test can see it left out: neither this height nor the text settings below
    // may appear among a button's expanded settings.
    float GetItemHeight() const { return 44; }
    void SetItemHeight(float) {}
    TTextSettings *TextSettings() { return &FTextSettings; }
    // Gives the type a property that leads back to the same object, so an expansion that followed
    // each object property without a check would never end.
    TVdTestProButtonSettings *Self() { return this; }

private:
    QString FCaption = QStringLiteral("Go");
    TTextSettings FTextSettings;
};

// Carries the Fill that the button inherits. SetUp does not add this class by itself, yet the
// document is expected to list it, because it comes in as the button's ancestor.
class TVdProVisualControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)

public:
    using TControl::TControl;
    TBrush *Fill() { return &FFill; }

private:
    TBrush FFill{TBrushKind::Solid, TAlphaColor(0xFFE0E0E0)};
};

// The pro control under test: it inherits a Fill that must stay out of its description and adds a
// settings object that must be expanded. The settings are a member, so the pointer handed out
// lives as long as the control.
class TVdTestProButton : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(TVdTestProButtonSettings *vdProSettings READ Settings)
    Q_PROPERTY(Fmx::TSides Anchors READ GetAnchors WRITE SetAnchors)

public:
    using TVdProVisualControl::TVdProVisualControl;
    TVdTestProButtonSettings *Settings() { return &FSettings; }
    // Combined flags have no order of their own; the export is expected to write this value as
    // "[Top,Left]", although Left is named first here.
    Fmx::TSides GetAnchors() const { return Fmx::TSide::Left | Fmx::TSide::Top; }
    void SetAnchors(Fmx::TSides) {}

private:
    TVdTestProButtonSettings FSettings;
};

// The counterpart of the pro button: its Fill is declared the same way, but the class derives
// straight from TControl, so here the fill must be described. Its colour differs from the pro
// control's, which shows whose value was read.
class TVdTestPanel : public TControl {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)

public:
    using TControl::TControl;
    TBrush *Fill() { return &FFill; }

private:
    TBrush FFill{TBrushKind::Solid, TAlphaColor(0xFF102030)};
};

// A component that is no control. Its name has the right prefix and it is registered, so its
// absence from the document can only come from its kind.
class TVdTestStore : public TComponent {
    Q_OBJECT

public:
    using TComponent::TComponent;
};

namespace {

// Builds a lookup entry whose factory makes a new T under the given owner. T must have a
// constructor that takes the owner, which the classes here get by inheriting their base's
// constructors.
template <typename T>
TComponentClass ClassOf(const char *name)
{
    return {QString::fromLatin1(name), &T::staticMetaObject, [](TComponent *owner) -> TComponent * { return new T(owner); }};
}

// The table has static storage, so the pointers TestLookup hands out stay valid after it returns.
const TComponentClass kClasses[] = {ClassOf<TVdTestProButton>("TVdTestProButton"),
                                    ClassOf<TVdTestPanel>("TVdTestPanel")};

// Letter case is ignored because the panel is registered with the scripter as "tvdTestPanel" while
// the table spells it "TVdTestPanel". An unknown name answers nullptr.
const TComponentClass *TestLookup(const QString &name)
{
    for (const TComponentClass &c : kClasses)
        if (name.compare(c.Name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Registers the small family with a scripter of its own and offers helpers to search the exported
// document. GoogleTest makes a new fixture object for each test, so classes and methods that one
// test adds do not reach the next.
class ScriptApiExport : public testing::Test {
protected:
    void SetUp() override
    {
        // The lookup is registered outside the scripter and would outlive the fixture, so TearDown
        // has to take it out again.
        AddComponentClassLookup(&TestLookup);
        scripter.Classes().AddClass(&TVdTestProButton::staticMetaObject);
        // The odd letter case is deliberate input: the class must still count as having the
        // prefix, and the document must keep this spelling.
        scripter.Classes().AddClass(&TVdTestPanel::staticMetaObject, QStringLiteral("tvdTestPanel"));
        scripter.Classes().AddClass(&TVdTestStore::staticMetaObject);
        scripter.Classes().AddClass(&TButton::staticMetaObject);
        // A definition with a name only. It has the prefix but no meta-object behind it, so the
        // export must pass it over.
        scripter.Classes().Add()->SetName(QStringLiteral("TVdWithoutNativeClass"));
    }
    void TearDown() override { RemoveComponentClassLookup(&TestLookup); }

    // Compares names exactly, letter case included, so the panel is found only as "tvdTestPanel".
    // The document must have a "classes" array, and the result points into it, so callers keep the
    // document in a local variable while they use the result.
    const TJSONObject *ClassNamed(const TJSONObject &document, const QString &name) const
    {
        const TJSONArray *classes = document.GetValue(QStringLiteral("classes"))->AsArray();
        for (int i = 0; i < classes->Count(); ++i)
            if (classes->Items(i)->AsObject()->GetString(QStringLiteral("name")) == name)
                return classes->Items(i)->AsObject();
        return nullptr;
    }

    // A null list answers nullptr like a name that is not there, so a missing "properties" or
    // "children" shows up as a failed expectation in the caller. The result belongs to the
    // document the list came from.
    static const TJSONObject *Named(const TJSONValue *list, const QString &name)
    {
        const TJSONArray *items = list ? list->AsArray() : nullptr;
        for (int i = 0; items && i < items->Count(); ++i)
            if (items->Items(i)->AsObject()->GetString(QStringLiteral("name")) == name)
                return items->Items(i)->AsObject();
        return nullptr;
    }

    // Keeps the order of the list, so comparing the result with a QStringList checks the order as
    // well as the names. A missing list gives an empty one.
    static QStringList Names(const TJSONValue *list)
    {
        QStringList names;
        const TJSONArray *items = list ? list->AsArray() : nullptr;
        for (int i = 0; items && i < items->Count(); ++i)
            names << items->Items(i)->AsObject()->GetString(QStringLiteral("name"));
        return names;
    }

    TVdScripter scripter;
};

} // namespace

// Five definitions go in and three names come out: the button, its pro ancestor and the panel. The
// comparison also fixes their order, the ancestor following the class that brought it in.
TEST_F(ScriptApiExport, DescribesOnlyPlaceableClassesWithTheProductPrefix)
{
    const auto document = TVdScriptApiExport::BuildJSON(&scripter);
    const QStringList names = Names(document->GetValue(QStringLiteral("classes")));
    // Not TButton (no prefix), not a plain component, not a class without a native class; the
    // prefix is matched in any letter case, and a registered ancestor control counts too.
    EXPECT_EQ(names, QStringList({"TVdTestProButton", "TVdProVisualControl", "tvdTestPanel"}));
    const TJSONObject *button = ClassNamed(*document, QStringLiteral("TVdTestProButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetString(QStringLiteral("ancestor")), "TVdProVisualControl");
    QStringList members;
    // Collects the keys in the order they are written, so a key that is added, dropped or moved
    // fails the comparison below.
    for (int i = 0; i < button->Count(); ++i)
        members << button->Pairs(i).JsonString();
    EXPECT_EQ(members, QStringList({"name", "ancestor", "properties", "events", "methods"}));
}

TEST_F(ScriptApiExport, AProControlHasNoTopLevelFillAndItsSettingsAreExpanded)
{
    const auto document = TVdScriptApiExport::BuildJSON(&scripter);
    const TJSONObject *button = ClassNamed(*document, QStringLiteral("TVdTestProButton"));
    ASSERT_NE(button, nullptr);
    const TJSONValue *properties = button->GetValue(QStringLiteral("properties"));
    // Named also answers nullptr when the whole list is missing; the lookup of vdProSettings in
    // the same list, asserted next, rules that out.
    EXPECT_EQ(Named(properties, QStringLiteral("Fill")), nullptr);

    const TJSONObject *settings = Named(properties, QStringLiteral("vdProSettings"));
    ASSERT_NE(settings, nullptr);
    const TJSONValue *children = settings->GetValue(QStringLiteral("children"));
    // Settings of lists and nested text settings are left out of a button's settings; the
    // settings' reference to themselves ends there instead of repeating.
    EXPECT_EQ(Names(children), QStringList({"Caption", "ButtonColor", "Font"}));
    // The default is the value of a live settings object, here the "Go" its caption starts with.
    const TJSONObject *caption = Named(children, QStringLiteral("Caption"));
    EXPECT_EQ(caption->GetString(QStringLiteral("default")), "Go");
    EXPECT_EQ(caption->GetValue(QStringLiteral("dfmDefault")), nullptr); // settings are not stored apart
    const TJSONObject *color = Named(children, QStringLiteral("ButtonColor"));
    EXPECT_EQ(color->GetString(QStringLiteral("type")), "TAlphaColor");
    EXPECT_EQ(color->GetString(QStringLiteral("default")), "#00000000");
    // Font is the settings object itself: it is named once among the children and has no children
    // of its own, which is where the cycle is cut.
    EXPECT_EQ(Named(children, QStringLiteral("Font"))->GetValue(QStringLiteral("children")), nullptr);

    // The same fill on a plain control is described with its two designer properties.
    const TJSONObject *panel = ClassNamed(*document, QStringLiteral("tvdTestPanel"));
    // The panel's brush is made with 0xFF102030 and Solid, and both values must come back as text,
    // the colour with its alpha byte first.
    const TJSONObject *fill = Named(panel->GetValue(QStringLiteral("properties")), QStringLiteral("Fill"));
    ASSERT_NE(fill, nullptr);
    const TJSONValue *fillChildren = fill->GetValue(QStringLiteral("children"));
    EXPECT_EQ(Names(fillChildren), QStringList({"Kind", "Color"}));
    EXPECT_EQ(Named(fillChildren, QStringLiteral("Color"))->GetString(QStringLiteral("default")), "#FF102030");
    EXPECT_EQ(Named(fillChildren, QStringLiteral("Kind"))->GetString(QStringLiteral("default")), "Solid");
}

// Covers one property of each kind in turn: an enumeration, a set, a Boolean and an object with
// parts, then the events and a property that must be absent.
TEST_F(ScriptApiExport, ValuesAllowedValuesAndStoredDefaults)
{
    const auto document = TVdScriptApiExport::BuildJSON(&scripter);
    const TJSONValue *properties =
        ClassNamed(*document, QStringLiteral("TVdTestProButton"))->GetValue(QStringLiteral("properties"));
    EXPECT_EQ(Names(properties).first(), "Name"); // the native name comes first

    const TJSONObject *align = Named(properties, QStringLiteral("Align"));
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->GetString(QStringLiteral("selectionMode")), "single");
    // Only a lower bound, so the alignment type may gain values without breaking the test; the
    // first value is pinned just below.
    EXPECT_GT(align->GetValue(QStringLiteral("allowedValues"))->AsArray()->Count(), 3);
    EXPECT_EQ(align->GetValue(QStringLiteral("allowedValues"))->AsArray()->Items(0)->Value(), "None");
    EXPECT_EQ(align->GetValue(QStringLiteral("dfmDefault")), nullptr); // "None" is never stored

    const TJSONObject *anchors = Named(properties, QStringLiteral("Anchors"));
    ASSERT_NE(anchors, nullptr);
    // A set is marked "multiple" and its default is written in brackets, whereas an enumeration
    // such as Align is marked "single" and written as a bare name.
    EXPECT_EQ(anchors->GetString(QStringLiteral("selectionMode")), "multiple");
    EXPECT_EQ(anchors->GetString(QStringLiteral("default")), "[Top,Left]");

    const TJSONObject *visible = Named(properties, QStringLiteral("Visible"));
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->GetValue(QStringLiteral("allowedValues")), nullptr); // Boolean
    EXPECT_EQ(visible->GetString(QStringLiteral("default")), "True");
    // True is expected both as the default and as the stored default, unlike Align, whose "None"
    // has no stored form.
    EXPECT_EQ(visible->GetString(QStringLiteral("dfmDefault")), "True");

    const TJSONObject *position = Named(properties, QStringLiteral("Position"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(Names(position->GetValue(QStringLiteral("children"))), QStringList({"X", "Y"}));

    // Only the designer's events; no property that is not offered at the top level.
    const QStringList events = Names(ClassNamed(*document, QStringLiteral("TVdTestProButton"))->GetValue(QStringLiteral("events")));
    EXPECT_TRUE(events.contains(QStringLiteral("OnClick")));
    EXPECT_FALSE(events.contains(QStringLiteral("OnPaint")));
    EXPECT_EQ(Named(properties, QStringLiteral("RotationAngle")), nullptr);
}

// A form is described from its native class with the designer's defaults of a new form; only
// the form class of the product's name is placeable.
TEST_F(ScriptApiExport, TheFormClassCarriesTheDesignersDefaults)
{
    // Both names stand for the same native class and both match the prefix when letter case is
    // ignored, so only the name can decide that one is described and the other is not.
    scripter.Classes().AddClass(&TForm::staticMetaObject, QStringLiteral("TvdForm"));
    scripter.Classes().AddClass(&TForm::staticMetaObject, QStringLiteral("TvdOtherForm"));
    const auto document = TVdScriptApiExport::BuildJSON(&scripter);
    EXPECT_EQ(ClassNamed(*document, QStringLiteral("TvdOtherForm")), nullptr);
    const TJSONObject *form = ClassNamed(*document, QStringLiteral("TvdForm"));
    ASSERT_NE(form, nullptr);
    const TJSONValue *properties = form->GetValue(QStringLiteral("properties"));
    struct Expected {
        const char *name;
        const char *value;
        const char *stored; // nullptr: no "dfmDefault"
    };
    // The size and position are expected as stored defaults too, while the window state and border
    // style have a default but no stored one.
    for (const Expected &e : {Expected{"ClientWidth", "707", "707"}, Expected{"ClientHeight", "760", "760"},
                              Expected{"Position", "ScreenCenter", "ScreenCenter"},
                              Expected{"WindowState", "wsNormal", nullptr}, Expected{"BorderStyle", "Sizeable", nullptr}}) {
        SCOPED_TRACE(e.name);
        const TJSONObject *p = Named(properties, QString::fromLatin1(e.name));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetString(QStringLiteral("default")), e.value);
        // The second argument is what GetString answers when the key is missing. The marker
        // "(none)" thus tells an absent "dfmDefault" from one that is present with another text.
        EXPECT_EQ(p->GetString(QStringLiteral("dfmDefault"), QStringLiteral("(none)")), e.stored ? e.stored : "(none)");
    }
    EXPECT_EQ(Named(properties, QStringLiteral("Left")), nullptr); // not offered at the top level
    // A form's fill is no pro control's: described from its type, without values.
    EXPECT_EQ(Names(Named(properties, QStringLiteral("Fill"))->GetValue(QStringLiteral("children"))),
              QStringList({"Kind", "Color"}));
}

// The procedures are left empty because the methods are only described here, never called. They
// are added before BuildJSON, which describes the classes as they stand at that moment.
TEST_F(ScriptApiExport, MethodsNameTheirParametersAndMarkTheOptionalOnes)
{
    TdiClass *c = scripter.Classes().ClassByName(u"TVdTestProButton");
    // Three parameters of which one is optional, with no names given: the export must call them
    // Arg1 to Arg3 and mark only the last, as 3 - 1 = 2 are required.
    c->DefineMethod(QStringLiteral("Plain"), 3, tkNone, nullptr, TGenericProc{}, false, 1);
    // The hint text separates parameters by semicolons and gives a type after a colon and a
    // default after an equals sign. ACount has a default but no type, so its type is expected as
    // "tkUnknown".
    c->DefineMethod(QStringLiteral("Hinted"), 2, tkInteger, nullptr, TGenericProc{}, true, 1,
                    QStringLiteral("AText:string;ACount=3"));
    // Defined so that the check below means something: Free is registered as a method and must
    // still be missing from the document.
    c->DefineMethod(QStringLiteral("Free"), 0, tkNone, nullptr, TGenericProc{});
    const auto document = TVdScriptApiExport::BuildJSON(&scripter);
    const TJSONValue *methods = ClassNamed(*document, QStringLiteral("TVdTestProButton"))->GetValue(QStringLiteral("methods"));
    EXPECT_EQ(Named(methods, QStringLiteral("Free")), nullptr);

    const TJSONObject *plain = Named(methods, QStringLiteral("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetString(QStringLiteral("returnType")), "void");
    EXPECT_EQ(plain->GetString(QStringLiteral("classMethod")), "false");
    // Comparing the whole JSON text pins the order of the keys too, and shows that a parameter
    // without a hint has an empty type and no "default" key.
    EXPECT_EQ(plain->GetValue(QStringLiteral("parameters"))->ToJSON(),
              R"([{"name":"Arg1","type":"","byRef":false,"optional":false},)"
              R"({"name":"Arg2","type":"","byRef":false,"optional":false},)"
              R"({"name":"Arg3","type":"","byRef":false,"optional":true}])");

    const TJSONObject *hinted = Named(methods, QStringLiteral("Hinted"));
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(hinted->GetString(QStringLiteral("returnType")), "Integer");
    EXPECT_EQ(hinted->GetString(QStringLiteral("classMethod")), "true");
    EXPECT_EQ(hinted->GetValue(QStringLiteral("parameters"))->ToJSON(),
              R"([{"name":"AText","type":"string","byRef":false,"optional":false},)"
              R"({"name":"ACount","type":"tkUnknown","byRef":false,"optional":true,"default":"3"}])");
}

TEST_F(ScriptApiExport, WritesTheDocumentAsUtf8WithAByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("api.json"));
    TVdScriptApiExport::ExportToFile(&scripter, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The mark takes three bytes and is cut off before parsing, since it is not part of the JSON
    // text.
    const auto parsed = TJSONObject::ParseObject(QString::fromUtf8(bytes.mid(3)));
    ASSERT_NE(parsed, nullptr);
    // Both sides go through ToJSON, so the file's own spacing and line breaks do not matter, only
    // its content.
    EXPECT_EQ(parsed->ToJSON(), TVdScriptApiExport::BuildJSON(&scripter)->ToJSON());

    // Folders on the way are not created: a path that cannot be written has to raise the engine's
    // Exception rather than pass silently.
    EXPECT_THROW(TVdScriptApiExport::ExportToFile(&scripter, dir.filePath(QStringLiteral("no/such/dir/api.json"))),
                 Exception);
}

// Every class a prepared runtime registers can be described: its throw-away instances are made
// and freed, and the runtime says where the document went.
TEST(ScriptApiExportOfARuntime, ThePreparedScriptApiIsExported)
{
    // The log line is compared word for word below, so the language is pinned to English for as
    // long as this object lives.
    TPinnedUiLanguage english{English()};
    auto runtime = TVdEngineScriptRuntime::Create();
    QStringList log;
    // The handler holds a reference to log, so log has to exist for as long as the runtime may
    // still write a line.
    runtime->SetLogHandler([&](const QString &line) { log << line; });
    runtime->Prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("api.json"));
    runtime->ExportApiJSON(path);
    EXPECT_EQ(log.last(), "[Runtime] Script API JSON exported: " + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto parsed = TJSONObject::ParseObject(QString::fromUtf8(file.readAll().mid(3)));
    ASSERT_NE(parsed, nullptr);
    const TJSONArray *classes = parsed->GetValue(QStringLiteral("classes"))->AsArray();
    for (int i = 0; i < classes->Count(); ++i)
        EXPECT_TRUE(classes->Items(i)->AsObject()->GetString(QStringLiteral("name")).toUpper().startsWith("TVD"));
    // log was declared after runtime and would be destroyed before it at the end of the scope.
    // Ending the runtime here keeps log alive for its handler, and lets the bridge release what it
    // holds only once the runtime is gone.
    runtime.reset();
    TVandrelRttiBridge::ReleaseAll();
}

#include "ScriptApiExportTest.moc"
