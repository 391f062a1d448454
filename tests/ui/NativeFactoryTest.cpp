// The native factory as scripts call it on a form: the creation contract (owner, name, parent,
// creation hook, errors), the button reuse rule, the page control's pages, the member procedures,
// and the framework classes and aliases the registry gives scripts.

#include "UiScriptHost.h"

#include "Vd.LegacyBasisControl.h"
#include "Vd.NativeComponents.h"
#include "Vd.ScriptStringList.h"

#include "FMX.Forms.h"
#include "System.SysUtils.Format.h"

#include <QFile>

namespace {

// The host records what a script shows and which objects the creation hook hears of; the tests
// compare the two. Forms made by scripts are collected in forms and freed in TearDown, which runs
// while the host member still exists.
class NativeFactory : public testing::Test {
protected:
    void TearDown() override
    {
        for (TCommonCustomForm *form : forms)
            TObject::Free(form);
        ProcessDeferred();
    }

    // Runs main after "F := TForm.Create(nil)", with the form's number as the first message;
    // answers the form.
    TForm *Run(const QString &main, const QString &vars = QString())
    {
        // vars is put straight after the declaration of F, so it continues the same var section
        // and starts with a space. main goes between the form's message and the final end, so it
        // may use F but must not close the block.
        host.Run(QStringLiteral("var F: TForm;") + vars + QStringLiteral("\nbegin\n  F := TForm.Create(nil);\n"
                                                                           "  ShowMessage(F);\n") +
                 main + QStringLiteral("\nend."));
        // The script's first message is the form's handle, which Shown turns back into the object.
        // A script that fails has to go through RunForError instead, and its test adds the form to
        // forms itself.
        auto *form = host.Shown<TForm>(0);
        forms.push_back(form);
        return form;
    }
    // The messages after the form's number.
    QStringList Said() const { return host.shown.mid(1); }
    // How often the creation hook heard of object.
    int Announced(const TObject *object) const { return int(std::count(host.created.begin(), host.created.end(), object)); }

    // Its shown list holds the messages in order, with the form at index 0, and its created list
    // holds the objects the hook was told of, repeats included.
    TUiScriptHost host;
    std::vector<TCommonCustomForm *> forms;
};

// The second call finds B1 on the form and returns that button with a new caption. Between the
// calls the script sets the height to 44 and the alignment to 0, which is None, to show that reuse
// does not put the defaults back.
TEST_F(NativeFactory, AButtonMadeTwiceUnderOneNameIsReusedWithTheSecondCaption)
{
    TForm *form = Run(QStringLiteral("B := F.AddNewButton(F, 'B1', 'A');\n"
                                     "ShowMessage(B); ShowMessage(B.Text);\n"
                                     "B.Height := 44; B.Align := 0;\n"
                                     "B2 := F.AddNewButton(F, 'B1', 'Second');\n"
                                     "ShowMessage(B2); ShowMessage(B.Text);"),
                      QStringLiteral(" B, B2: TvdButton;"));
    const QStringList said = Said();
    ASSERT_EQ(said.size(), 4);
    EXPECT_EQ(said[0], said[2]); // the same object both times
    EXPECT_EQ(said[1], "A");
    EXPECT_EQ(said[3], "Second");
    auto *button = ObjectFromHandle<TvdButton>(said[0].toLongLong());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Owner(), form);
    EXPECT_EQ(button->Parent(), form);
    EXPECT_EQ(button->GetHeight(), 44); // size and alignment as the script left them
    EXPECT_EQ(button->GetAlign(), TAlignLayout::None);
    // The hook heard of the button when it was made; reusing it must not announce it a second
    // time.
    EXPECT_EQ(Announced(button), 1);
}

// The failure shows the order of the creation steps: the panel gets its owner first, then the name
// is refused, and the parent and the creation hook, which come later, are not reached.
TEST_F(NativeFactory, ANameTakenOnTheFormRaisesTheComponentErrorAndLeavesTheControlUnannounced)
{
    const QString error = host.RunForError(QStringLiteral("var F: TForm; begin\n  F := TForm.Create(nil);\n"
                                                          "  ShowMessage(F);\n  F.AddNewPanel(F, 'P1');\n"
                                                          "  F.AddNewPanel(F, 'P1');\nend."));
    // The form was shown before the failing call, so its handle is available even though the
    // script ended in an error. It is registered here because Run, which normally does that, was
    // not used.
    forms.push_back(host.Shown<TForm>(0));
    EXPECT_TRUE(error.contains(QStringLiteral("A component named P1 already exists"))) << error.toStdString();
    // The second panel exists, owned by the form, without parent and not announced.
    TForm *form = static_cast<TForm *>(forms.back());
    // Two panels are expected as components of the form: P1 and the one whose naming failed. The
    // last component is the newest, hence the index below.
    ASSERT_GE(form->ComponentCount(), 2);
    auto *second = dynamic_cast<TVdPanel *>(form->Components(form->ComponentCount() - 1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetName().isEmpty());
    EXPECT_EQ(second->Parent(), nullptr);
    EXPECT_EQ(Announced(second), 0);
}

// One script makes eight objects, and each ShowMessage passes out a handle. The numbers in the
// script's comments count from 1, so message 4 is said[3].
TEST_F(NativeFactory, NamesParentsAndDefaultsFollowTheContract)
{
    TForm *form = Run(QStringLiteral(
        "ShowMessage(F.AddNewLabel(F, '', 'one'));\n"         // 1: unnamed labels, twice
        "ShowMessage(F.AddNewLabel(F, '', 'two'));\n"         // 2
        "ShowMessage(F.AddNewPanel(nil, 'Loose'));\n"         // 3: no parent
        "ShowMessage(F.AddNewTimer(F, 'T1', 500));\n"         // 4: argument 0 not read
        "ShowMessage(F.AddNewChart(F, 'C1', 'ignored'));\n"   // 5
        "ShowMessage(F.AddNewEdit(F, 'E1', 'type here'));\n"  // 6
        "ShowMessage(F.AddNewLayout(nil, 'L1'));\n"           // 7: update begun, no parent
        "ShowMessage(F.AddNewCircle(nil, 'C2'));"));          // 8: shared tail, nil parent
    const QStringList said = Said();
    ASSERT_EQ(said.size(), 8);
    auto *one = ObjectFromHandle<TvdLabel>(said[0].toLongLong());
    auto *two = ObjectFromHandle<TvdLabel>(said[1].toLongLong());
    ASSERT_TRUE(one && two);
    // An empty name is neither a match for reuse nor a duplicate: two labels without names are two
    // objects, and no error is raised.
    EXPECT_NE(one, two);
    EXPECT_TRUE(one->GetName().isEmpty());
    EXPECT_EQ(two->GetText(), "two");
    EXPECT_EQ(two->GetAlign(), TAlignLayout::Center);

    auto *loose = ObjectFromHandle<TVdPanel>(said[2].toLongLong());
    ASSERT_NE(loose, nullptr);
    // A nil parent is no error. The panel still belongs to the form and still gets its default
    // height of 30 and its Top alignment.
    EXPECT_EQ(loose->Parent(), nullptr);
    EXPECT_EQ(loose->Owner(), form);
    EXPECT_EQ(loose->GetHeight(), 30);
    EXPECT_EQ(loose->GetAlign(), TAlignLayout::Top);

    auto *timer = ObjectFromHandle<TVdTimer>(said[3].toLongLong());
    ASSERT_NE(timer, nullptr);
    // The third argument is the interval here, not a caption. The timer has no parent although the
    // script passed the form as the first argument.
    EXPECT_EQ(timer->GetInterval(), 500);
    EXPECT_EQ(timer->Parent(), nullptr);

    auto *chart = ObjectFromHandle<TVdChart>(said[4].toLongLong());
    ASSERT_NE(chart, nullptr);
    // The chart takes its fixed size of 300 by 300; the third argument of its call has no effect
    // that is checked here.
    EXPECT_EQ(chart->GetWidth(), 300);
    EXPECT_EQ(chart->GetHeight(), 300);

    auto *edit = ObjectFromHandle<TvdEdit>(said[5].toLongLong());
    ASSERT_NE(edit, nullptr);
    // For an edit the third argument becomes the prompt, where for a label it is the text.
    EXPECT_EQ(edit->GetTextPrompt(), "type here");
    EXPECT_EQ(edit->GetName(), "E1");
    EXPECT_EQ(form->FindComponent(QStringLiteral("E1")), edit);

    auto *layout = ObjectFromHandle<TVdLayout>(said[6].toLongLong());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->UpdateCount(), 1); // stays in its update until it gets a parent

    auto *circle = ObjectFromHandle<TVdCircle>(said[7].toLongLong());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->Parent(), nullptr);
    EXPECT_EQ(circle->GetName(), "C2");
    // Objects without a parent count as well: the loose panel, the timer, the layout and the
    // circle are announced once, like the others.
    for (const QString &number : said)
        EXPECT_EQ(Announced(ObjectFromHandle<TObject>(number.toLongLong())), 1);
}

// The control comes with a page of its own, so the one the script adds is at index 1 and the count
// is 2. Asking for a page on a nil page control answers nil instead of raising an error.
TEST_F(NativeFactory, APageControlStartsWithOnePageAndGetsMoreWithTheirCaptions)
{
    Run(QStringLiteral("P := F.AddNewPageControl(F, 'Pages');\n"
                       "ShowMessage(P);\n"
                       "ShowMessage(F.AddNewPageControlContainer(P, 'Second', 'Two'));\n"
                       "if F.AddNewPageControlContainer(nil, 'None', 'x') = nil then ShowMessage('nil');"),
        QStringLiteral(" P: TVdPageControl;"));
    const QStringList said = Said();
    ASSERT_EQ(said.size(), 3);
    auto *pages = ObjectFromHandle<TVdPageControl>(said[0].toLongLong());
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->Pages()->Count(), 2);
    EXPECT_EQ(pages->Pages()->Items(1)->Text(), "Two");
    auto *container = ObjectFromHandle<TVdPageControlContainer>(said[1].toLongLong());
    ASSERT_NE(container, nullptr);
    // The function returns the container, while the caption belongs to the tab item. This check
    // ties the two together; the second argument named the container and the third the tab.
    EXPECT_EQ(pages->Pages()->Items(1)->Container(), container);
    EXPECT_EQ(container->GetName(), "Second");
    EXPECT_EQ(said[2], "nil");
}

TEST_F(NativeFactory, TheComboBoxKeepsAValuePerItemAndAnswersEmptyOutOfRange)
{
    Run(QStringLiteral("C := F.AddNewComboBox(F, 'Cities');\n"
                       "C.AddItem('Ankara', '06'); C.AddItem('Izmir');\n"
                       "ShowMessage(C.GetItemIndex(0) + '|' + C.GetValueIndex(0));\n"
                       "ShowMessage(C.Items[1] + '|' + C.GetValueIndex(1) + '|');\n"
                       "ShowMessage('[' + C.GetItemIndex(-1) + C.GetItemIndex(2) + C.GetValueIndex(5) + ']');"),
        QStringLiteral(" C: TvdComboBox;"));
    // Izmir was added without a value, so its value reads as empty text. With two items the
    // indexes -1, 2 and 5 are out of range, and all three reads add nothing between the brackets.
    EXPECT_EQ(Said(), QStringList({"Ankara|06", "Izmir||", "[]"}));
}

TEST_F(NativeFactory, TheEditQuotesItsTextForSqlAndKnowsItsInputKind)
{
    Run(QStringLiteral("E := F.AddNewEdit(F, 'E1', '');\n"
                       "E.Text := 'it''s'; ShowMessage(E.SQLText);\n"
                       "E.Text := ''; ShowMessage(E.SQLText);\n"
                       "E.Text := '   '; if E.IsNull then ShowMessage('null');\n"
                       "E.VdTypeOfField := taInteger; ShowMessage(E.FilterChar);\n"
                       "if E.IsInteger then ShowMessage('integer');"),
        QStringLiteral(" E: TvdEdit;"));
    // The Pascal literal 'it''s' is the text it's; SQLText doubles the quote again and adds the
    // outer ones. Empty text gives a pair of quotes, not the word null, while IsNull answers true
    // for the three blanks.
    EXPECT_EQ(Said(), QStringList({"'it''s'", "''", "null", "0123456789", "integer"}));
}

TEST_F(NativeFactory, ScriptsSeeTheBasisEventsTheSettingsStyleAndTheComponentAlias)
{
    Run(QStringLiteral("ShowMessage(IntToStr(tbeOnKeyDown) + ' ' + IntToStr(tbeOnClick));\n"
                       "S := TVdProSettings.Create;\n"
                       "S.FontStyle := [0, 2, 7]; ShowMessage(IntToStr(S.FontStyle));\n"
                       "S.FontStyle := 3; ShowMessage(IntToStr(S.FontStyle));\n"
                       "S.Free;\n"
                       "C := F.AddNewTimer(F, 'Tick', 100);\n"
                       "ShowMessage(C.Name);\n"
                       "C.Visible := False; if C.Visible then ShowMessage('still visible');\n"
                       "C := F.AddNewLabel(F, 'L1', 'x'); C.Visible := False;\n"
                       "if not C.Visible then ShowMessage('hidden');"),
        QStringLiteral(" S: TVdProSettings; C: TvdComponent;"));
    // The set [0, 2, 7] reads back as 5, which is 1 + 4: styles 0 and 2 are kept as bits and 7 is
    // dropped. A plain number such as 3 is taken as the bits themselves. The timer ignores Visible
    // because it is no visual control, so it stays true; the label, reached through the same
    // TvdComponent variable, does hide.
    EXPECT_EQ(Said(), QStringList({"39 0", "5", "3", "Tick", "still visible", "hidden"}));
}

TEST_F(NativeFactory, AStringListTheScriptFreesIsReportedToTheDestroyedHookOnce)
{
    std::vector<TObject *> destroyed;
    QStringList destroyedClasses;
    // The class name is read inside the hook, while the object can still answer. Afterwards the
    // stored pointers may be compared but not followed.
    TVandrelRttiBridge::ObjectDestroyedHook = [&](TObject *object) {
        destroyed.push_back(object);
        destroyedClasses << object->ClassName();
    };
    Run(QStringLiteral("L := F.NewStringList; L.Add('a'); ShowMessage(L); ShowMessage(IntToStr(L.Count));\n"
                       "L.Free;\n"
                       "K := F.NewCanvas; ShowMessage(K); K.Free;"),
        QStringLiteral(" L: TvdStringList; K: TvdCanvas;"));
    const QStringList said = Said();
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[1], "1");
    ASSERT_EQ(destroyed.size(), 2u);
    // The entries are in the order the script freed the objects. The first name is the class's own
    // spelling, TVdStringList, and not the TvdStringList the script declared.
    EXPECT_EQ(destroyedClasses, QStringList({"TVdStringList", "TvdCanvas"}));
    EXPECT_EQ(Announced(destroyed[0]), 1);
    EXPECT_EQ(Announced(destroyed[1]), 1);
}

// The settings object is no component, so it cannot serve as a parent. The cast fails before the
// panel is made, unlike the duplicate name, which leaves a panel behind on the form.
TEST_F(NativeFactory, ACurrentObjectOrParentThatIsNoComponentIsAnInvalidCast)
{
    const QString error = host.RunForError(QStringLiteral(
        "var F: TForm; S: TVdProSettings; begin\n  F := TForm.Create(nil); ShowMessage(F);\n"
        "  S := TVdProSettings.Create;\n  F.AddNewPanel(S, 'P');\nend."));
    // The form's message came before the failing call, so the form can be picked up here for
    // teardown.
    forms.push_back(host.Shown<TForm>(0));
    EXPECT_TRUE(error.contains(QStringLiteral("Invalid class typecast"))) << error.toStdString();
    const TCommonCustomForm *form = forms.back();
    for (int i = 0; i < form->ComponentCount(); ++i) // nothing was made
        EXPECT_EQ(dynamic_cast<TVdPanel *>(form->Components(i)), nullptr);
}

} // namespace

namespace {

// The demo project of the platform stand-in builds its whole form from script: it runs, and its
// button adds what the edits hold to the grid.
TEST(NativeFactoryDemo, TheDemoFormAddsARowFromItsEditsWhenTheButtonIsClicked)
{
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/native-form/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    // The settings must be in force before the script runs and stay so until the click below,
    // because the price is typed as 12,5 with a comma.
    TFormatSettingsScope scope(comma);
    TUiScriptHost host;
    host.Run(QString::fromUtf8(file.readAll()));
    TForm *form = nullptr;
    // The script shows no handle of its form, so the form is found among the announced objects;
    // the first one of type TForm is taken and later ones are passed over.
    for (TObject *object : host.created)
        if (!form)
            form = dynamic_cast<TForm *>(object);
    ASSERT_NE(form, nullptr);
    // The names are those the demo script gives its controls. A renamed control, or one of another
    // class, comes back as null and stops the test at the assertion below.
    auto *name = dynamic_cast<TvdEdit *>(form->FindComponent(QStringLiteral("NameEdit")));
    auto *price = dynamic_cast<TvdEdit *>(form->FindComponent(QStringLiteral("PriceEdit")));
    auto *grid = dynamic_cast<TvdStringGrid *>(form->FindComponent(QStringLiteral("Items")));
    auto *add = dynamic_cast<TvdButton *>(form->FindComponent(QStringLiteral("AddButton")));
    auto *info = dynamic_cast<TvdLabel *>(form->FindComponent(QStringLiteral("Info")));
    ASSERT_TRUE(name && price && grid && add && info);
    EXPECT_EQ(grid->ColumnCount(), 4);
    EXPECT_TRUE(price->IsFloat());

    // With both edits empty the click must add no row, so the count of 1 further down is due to
    // the second click alone.
    add->Click(); // nothing typed yet
    EXPECT_EQ(grid->GetRowCount(), 0);
    name->SetText(QStringLiteral("Kalem"));
    price->SetText(QStringLiteral("12,5"));
    add->Click();
    ASSERT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(grid->GetCellValue(0, 0), "Kalem");
    EXPECT_EQ(grid->GetCellValue(1, 0), "12,5");
    // The test does not enter this text anywhere: the last of the four columns is filled from what
    // the demo form itself holds.
    EXPECT_EQ(grid->GetCellValue(3, 0), QStringLiteral("İstanbul (34)"));
    EXPECT_EQ(info->GetText(), QStringLiteral("Eklendi: 'Kalem'"));
    // There is no fixture here, so the form the script made has to be freed by hand.
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
