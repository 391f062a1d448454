// The native wrappers' own behaviour: Tab between a form's edits, input kinds and their
// parsing under the format settings, the number box's step buttons, the image's wrap mode from
// its settings, the motion sensor's thresholds, the grid's range check, the button's detach,
// the basis control, and aliases that differ from the class name only in letter case.

#include "UiScriptHost.h"

#include "Vd.EditFocusTraversal.h"
#include "Vd.LegacyBasisControl.h"
#include "Vd.NativeComponents.h"

#include "Vd.DesignerCatalog.h"

#include "FMX.Forms.h"
#include "System.SysUtils.Format.h"
#include "diScripter.h"

#include <memory>

namespace {

// A shown form; freed with the fixture.
class FormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 300);
        form->Show();
    }
    // Freeing the form also frees the controls that Add made, because the form is their owner.
    // Tests therefore delete nothing themselves and must not use those pointers after teardown.
    void TearDown() override
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    // The form is the owner whatever the parent is; a null parent means the control is placed
    // directly on the form. The order of the Add calls sets the order of siblings, which the
    // traversal tests depend on.
    template <typename T>
    T *Add(TFmxObject *parent = nullptr)
    {
        auto *control = new T(form);
        control->SetParent(parent ? parent : form);
        return control;
    }
    TForm *form = nullptr;
};

using EditTraversal = FormFixture;

// The order walked is first, second (inside the panel), last. Tab on last wraps to first, and
// Shift+Tab on first wraps back to last, so both ends of the list are covered.
TEST_F(EditTraversal, TabOnTheLastOfThreeEditsFocusesTheFirstAndShiftTabGoesBack)
{
    auto *first = Add<TvdEdit>();
    auto *panel = Add<TVdPanel>();
    auto *second = Add<TvdEdit>(panel); // depth first: inside the panel, in the panel's place
    auto *last = Add<TvdEdit>();
    // Placed after last on purpose: if invisible edits were collected, Tab on last would go here
    // instead of wrapping to first.
    auto *hidden = Add<TvdEdit>();
    hidden->SetVisible(false);

    last->SetFocus();
    ASSERT_TRUE(last->IsFocused());
    // KeyDown takes the key by reference and sets it to 0 once it has used it, so the variable has
    // to be loaded with vkTab again before the second press.
    Word key = vkTab;
    QChar keyChar(9);
    last->KeyDown(key, keyChar, {});
    EXPECT_TRUE(first->IsFocused());
    EXPECT_EQ(key, 0); // swallowed

    key = vkTab;
    first->KeyDown(key, keyChar, {TShiftStateItem::ssShift});
    EXPECT_TRUE(last->IsFocused());

    // With false the move goes forward: from first it reaches second, where a backward move would
    // have wrapped to last.
    EXPECT_TRUE(MoveEditFocus(first, false));
    EXPECT_TRUE(second->IsFocused());
}

// A false answer has three causes here: the list holds a single edit, the control is null, or the
// control is not in the list because it is disabled.
TEST_F(EditTraversal, ASingleEditOrAnEditOffTheListMovesNothing)
{
    auto *only = Add<TvdEdit>();
    only->SetFocus();
    EXPECT_FALSE(MoveEditFocus(only, false));
    EXPECT_FALSE(MoveEditFocus(nullptr, false));
    auto *disabled = Add<TvdEdit>();
    disabled->SetEnabled(false);
    EXPECT_FALSE(MoveEditFocus(disabled, false)); // not among the collected edits

    auto *panel = Add<TVdPanel>();
    auto *inner = Add<TvdEdit>(panel);
    // The search is limited to what lies under the given parent. The edit named only comes earlier
    // on the form and is enabled, yet inner gets the focus.
    EXPECT_TRUE(FocusFirstEdit(panel));
    EXPECT_TRUE(inner->IsFocused());
    EXPECT_FALSE(FocusFirstEdit(nullptr));
}

TEST(EditInputKinds, KindsSetTheFilterAndIsNullFollowsTheFormatSettings)
{
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    // The comma settings hold as long as this object lives. Both the float filter and the parsing
    // behind IsNull depend on them, so the scope has to stay in place to the end of the test.
    TFormatSettingsScope scope(comma);
    auto edit = std::make_unique<TvdEdit>(nullptr);

    edit->SetVdTypeOfField(TVdTypeOfField::taInteger);
    EXPECT_EQ(edit->GetFilterChar(), "0123456789");
    EXPECT_EQ(edit->GetKeyboardType(), TVirtualKeyboardType::NumberPad);
    edit->SetVdTypeOfField(TVdTypeOfField::taString);
    EXPECT_EQ(edit->GetFilterChar(), "");
    EXPECT_EQ(edit->GetKeyboardType(), TVirtualKeyboardType::Default);

    // A float edit lets through the separator numbers are read with, and a sign.
    edit->SetVdTypeOfField(TVdTypeOfField::taFloat);
    EXPECT_EQ(edit->GetFilterChar(), "0123456789,-");
    // For a float edit, null means the text does not parse as a number. With a comma as separator
    // "3,5" is a number and "3.5" is not; blanks and letters are null too.
    struct {
        const char *text;
        bool isNull;
    } const cases[] = {{"3,5", false}, {"-2,25", false}, {"3.5", true}, {"  ", true}, {"abc", true}};
    for (const auto &c : cases) {
        edit->SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit->IsNull(), c.isNull) << c.text;
    }

    // For a string edit the content is not parsed: blanks alone count as null, while "x", which
    // would be null in a float edit, does not.
    edit->SetVdTypeOfField(TVdTypeOfField::taString);
    edit->SetText(QStringLiteral("   "));
    EXPECT_TRUE(edit->IsNull());
    edit->SetText(QStringLiteral("x"));
    EXPECT_FALSE(edit->IsNull());
}

using NumberBox = FormFixture;

// With an increment of 0 a click moves by 1: 1 to 2, then 3, and the third click is held at the
// maximum of 3. With an increment of 2 the way down is 3 to 1, and then 0 rather than -1.
TEST_F(NumberBox, StepButtonsStepByOneWithoutAnIncrementAndStopAtTheBounds)
{
    auto *box = Add<TVdNumberBox>();
    box->SetMin(0);
    box->SetMax(3);
    box->SetHorzIncrement(0);
    box->SetValue(1);
    box->IncreaseButton()->Click();
    EXPECT_EQ(box->GetValue(), 2);
    box->IncreaseButton()->Click();
    box->IncreaseButton()->Click();
    EXPECT_EQ(box->GetValue(), 3);
    box->SetHorzIncrement(2);
    box->DecreaseButton()->Click();
    EXPECT_EQ(box->GetValue(), 1);
    box->DecreaseButton()->Click();
    EXPECT_EQ(box->GetValue(), 0);
    EXPECT_EQ(box->DecreaseButton()->GetText(), "-");
    EXPECT_FALSE(box->IncreaseButton()->GetCanFocus());
}

TEST(NativeImage, TheWrapModeFollowsItsOwnSettingsCopiedFromTheScripts)
{
    auto image = std::make_unique<TVdImage>(nullptr);
    TVdProSettings script;
    script.SetPictureStretch(true);
    image->SetvdProSettings(&script);
    EXPECT_EQ(image->GetWrapMode(), TImageWrapMode::Stretch);
    EXPECT_NE(image->GetvdProSettings(), &script); // copied, not shared
    // The script's object is changed after the assignment to show that the image no longer looks
    // at it: the mode stays Stretch.
    script.SetPictureStretch(false);
    EXPECT_EQ(image->GetWrapMode(), TImageWrapMode::Stretch);
    // Writing to the image's own copy takes effect without assigning the settings again. With
    // stretch and auto-fit both off the mode is Original; auto-fit alone gives Fit.
    image->GetvdProSettings()->SetPictureStretch(false);
    EXPECT_EQ(image->GetWrapMode(), TImageWrapMode::Original);
    image->GetvdProSettings()->SetPictureAutoFit(true);
    EXPECT_EQ(image->GetWrapMode(), TImageWrapMode::Fit);
}

TEST(MotionSensor, DirectionsNeedMoreThanElevenHundredthsEitherWay)
{
    TVdMotionSensor component(nullptr);
    EXPECT_EQ(component.SensorAccelerationX(), 0.0); // no sensor
    EXPECT_EQ(component.GetDirectionX(), 0);

    // The manager takes ownership of the sensor, so a reference is kept beforehand to feed
    // readings to it. The reference is good until Clear.
    auto owned = std::make_unique<TCustomMotionSensor>(QStringLiteral("Accelerometer"));
    TCustomMotionSensor &sensor = *owned;
    TSensorManager::Add(std::move(owned));
    // The sensor is registered first, so that there is one to find when the component becomes
    // active.
    component.SetActive(true);
    // The limit itself does not count: 0.11 still gives 0, and 0.12 is the first value in the
    // table to give a direction. The two axes number their directions the opposite way round: a
    // positive reading is 2 on X but 1 on Y.
    struct {
        double value;
        int dirX;
        int dirY;
    } const cases[] = {{0.11, 0, 0}, {-0.11, 0, 0}, {0.12, 2, 1}, {-0.12, 1, 2}, {0, 0, 0}};
    for (const auto &c : cases) {
        sensor.SetReading(c.value, c.value, 0);
        EXPECT_EQ(component.GetDirectionX(), c.dirX) << c.value;
        EXPECT_EQ(component.GetDirectionY(), c.dirY) << c.value;
    }
    // The component is switched off before the manager drops its sensors. The manager is static,
    // so a sensor left in it would still be there for later tests.
    component.SetActive(false);
    TSensorManager::Clear();
}

TEST(NativeControls, GridCellsOutsideTheGridReadEmptyAndADetachedButtonFreesItsName)
{
    TForm form(nullptr);
    auto *grid = new TvdStringGrid(&form);
    // One column and two rows make column 0 with rows 0 and 1 the valid cells. The reads below go
    // past the column, past the row and below zero; the arguments are column first, then row.
    grid->AddObject(new TStringColumn(&form));
    grid->SetRowCount(2);
    grid->SetCells(0, 1, QStringLiteral("x"));
    EXPECT_EQ(grid->GetCellValue(0, 1), "x");
    EXPECT_EQ(grid->GetCellValue(1, 1), "");
    EXPECT_EQ(grid->GetCellValue(0, 2), "");
    EXPECT_EQ(grid->GetCellValue(-1, 0), "");

    auto *button = new TvdButton(&form);
    button->SetName(QStringLiteral("Go"));
    button->SetParent(&form);
    button->SetVdTag(QStringLiteral("t"));
    EXPECT_EQ(button->GetBtTag(), "t");
    button->Detach();
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_FALSE(button->GetVisible());
    // The owner is the same form, where a second component of one name raises an error. That
    // SetName passes without one is the check that Detach gave the name up.
    auto *again = new TvdButton(&form);
    again->SetName(QStringLiteral("Go")); // the name is free again

    // Both controls are locals declared after the form, so they are destroyed before it and the
    // form does not try to free them as their owner.
    TBasisControl onForm(&form);
    EXPECT_EQ(onForm.OwnerForm(), &form);
    // The owner itself has to be a form. The grid belongs to one, but OwnerForm does not look
    // further up, so the answer is null.
    TBasisControl loose(grid);
    EXPECT_EQ(loose.OwnerForm(), nullptr);
    loose.Event(tbeOnKeyDown, QStringLiteral("k"));
    // Scripts print the same number for tbeOnKeyDown, so moving the value within its enumeration
    // would change what they see.
    EXPECT_EQ(int(loose.LastBasisEvent()), 39);
    EXPECT_EQ(loose.LastEventCode(), "k");
}

TEST(ScriptAliases, AnAliasDifferingOnlyInLetterCaseIsNeverItsOwnAncestor)
{
    TUiScriptHost host;
    for (const char *name : {"TvdLayout", "TVdVertScrollBox", "TvdVertScrollBox", "TVDChart", "TvdComponent", "TSearchBox"}) {
        const TdiClass *c = host.scripter.ClassByName(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        int depth = 0;
        // The walk stops after 64 steps so that a circular chain fails the test instead of hanging
        // it. A loop through c itself is caught by the assertion inside; a loop among its
        // ancestors shows up as a depth of 64.
        for (const TdiClass *a = c->Ancestor; a && depth < 64; a = a->Ancestor, ++depth)
            ASSERT_NE(a, c) << name;
        EXPECT_LT(depth, 64) << name;
    }
    // The alias of a class under another name inherits from the class under its own name.
    const TdiClass *alias = host.scripter.ClassByName(u"TvdComponent");
    ASSERT_NE(alias->Ancestor, nullptr);
    EXPECT_EQ(alias->Ancestor->Name(), "TComponent");
}

} // namespace

namespace {

// The path is built from VD_SOURCE_DIR. Without that variable the prefix is empty and the files
// are looked for under /tests/ui/data, so the loads fail.
QString DataFile(const char *name)
{
    return qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/tests/ui/data/") + QLatin1String(name);
}

TEST(AnimatedImage, GifAndWebPAnimationsLoadAndRunWhileOthersAreRefused)
{
    for (const char *file : {"anim.gif", "anim.webp"}) {
        TVdAnimatedImage image(nullptr);
        EXPECT_FALSE(image.RunningAnimation());
        image.LoadFromFile(DataFile(file));
        EXPECT_EQ(image.FrameCount(), 3) << file;
        EXPECT_TRUE(image.RunningAnimation()) << file;
        EXPECT_FALSE(image.FixedProgress()) << file;
        EXPECT_TRUE(image.Loop());
        // The animation is running, so its exact progress depends on the time passed; just the
        // range from 0 to 1 can be checked.
        EXPECT_GE(image.Progress(), 0.0);
        EXPECT_LE(image.Progress(), 1.0);
    }
    TVdAnimatedImage image(nullptr);
    EXPECT_THROW(image.LoadFromFile(DataFile("missing.gif")), EBitmapLoadingFailed);
    // This file exists but is no image, so it tests the refusal of the content, where the load
    // before it tests a missing file. After both failures the image must still not be running.
    EXPECT_THROW(image.LoadFromFile(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt")),
                 EBitmapLoadingFailed);
    EXPECT_FALSE(image.RunningAnimation());
}

} // namespace

namespace {

// The designer catalogue's rows of the native wrappers resolve to the library's classes, each
// of which a design can make.
TEST(DesignerCatalogue, TheWrapperRowsResolveToClassesThatMakeComponents)
{
    QStringList unresolved;
    int resolved = 0;
    for (const TVdDesignerComponentInfo &info : DesignerComponentCatalog()) {
        // The prefix TVd also matches names that start with TVdPro, so those rows have to be
        // excluded separately. Both comparisons ignore case because the wrappers are spelled both
        // TVd and Tvd.
        if (!info.ClassName.startsWith(u"TVd", Qt::CaseInsensitive) || info.ClassName.startsWith(u"TVdPro", Qt::CaseInsensitive))
            continue;
        if (!info.CompClass) {
            unresolved << info.ClassName;
            continue;
        }
        ++resolved;
        // Made without an owner, so nothing else frees it and the loop has to do so.
        TComponent *made = info.CompClass->Create(nullptr);
        EXPECT_EQ(made->ClassName().compare(info.ClassName, Qt::CaseInsensitive), 0) << info.ClassName.toStdString();
        TObject::Free(made);
    }
    // The exact count makes a new wrapper row in the catalogue fail here until the number is
    // raised. It also keeps the test from passing on an empty catalogue.
    EXPECT_EQ(resolved, 33);
    EXPECT_EQ(unresolved, QStringList({"TVdWebBrowser"})); // the network library's
}

} // namespace
