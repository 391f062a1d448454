// The pro factory as scripts call it on a form: the creation contract for the pro controls and
// settings, the defaults of each kind, the badge and secondary-button styles, and the member
// procedures of the edit, combo box and radio group.

#include "UiScriptHost.h"

#include "Vd.ProComponents.h"

#include "Vd.SystemGlobals.h"

#include "FMX.Forms.h"
#include "System.DateUtils.h"
#include "System.SysUtils.Format.h"

#include <QFile>

namespace {

class ProFactory : public testing::Test {
protected:
    // The scripts create their forms with a nil owner, so no owner frees them. The deferred queue
    // is run afterwards, which keeps leftover work from reaching the next test.
    void TearDown() override
    {
        for (TCommonCustomForm *form : forms)
            TObject::Free(form);
        ProcessDeferred();
    }
    // Runs main after "F := TForm.Create(nil)"; the form's number is the first message.
    TForm *Run(const QString &main, const QString &vars = QString())
    {
        // The extra variables follow the declaration of F directly, so callers start them with a
        // blank. The first message is the form's handle, and the helpers below count on that.
        host.Run(QStringLiteral("var F: TForm;") + vars +
                 QStringLiteral("\nbegin\n  F := TForm.Create(nil);\n  ShowMessage(F);\n") + main +
                 QStringLiteral("\nend."));
        // Reads message 0 of the host. A second Run on the same host needs the message list
        // cleared first, or it would pick up the earlier form.
        auto *form = host.Shown<TForm>(0);
        forms.push_back(form);
        return form;
    }
    // Drops the form's handle, so index 0 is the first message of the test's own script.
    QStringList Said() const { return host.shown.mid(1); }
    template <typename T>
    T *Said(int index) const
    {
        // Scripts show an object as its handle in decimal; this turns the text back into the C++
        // object.
        return ObjectFromHandle<T>(Said().at(index).toLongLong());
    }

    TUiScriptHost host;
    std::vector<TCommonCustomForm *> forms;
};

// The checks below go by the order of the calls: message i belongs to the i-th control, so a new
// call in the middle moves the later indexes. Two calls stray from the pattern, the memo without a
// parent and the search edit without a name.
TEST_F(ProFactory, EachKindGetsItsOwnerParentNameAndDefaults)
{
    TForm *form = Run(QStringLiteral(
        "ShowMessage(F.AddNewProPanel(F, 'P1'));\n"
        "ShowMessage(F.AddNewProLabel(F, 'L1', 'Merhaba'));\n"
        "ShowMessage(F.AddNewProButton(F, 'B1', 'Kaydet'));\n"
        "ShowMessage(F.AddNewProEdit(F, 'E1', 'Ad'));\n"
        "ShowMessage(F.AddNewProDateEdit(F, 'D1'));\n"
        "ShowMessage(F.AddNewProRadioGroup(F, 'R1'));\n"
        "ShowMessage(F.AddNewProSwitch(F, 'S1'));\n"
        "ShowMessage(F.AddNewProMemo(nil, 'M1', 'Not'));\n"
        "ShowMessage(F.AddNewProComboBox(F, 'C1'));\n"
        "ShowMessage(F.AddNewProSearchEdit(F, '', 'Bul'));"));
    auto *panel = Said<TVdProPanel>(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Owner(), form);
    EXPECT_EQ(panel->Parent(), form);
    EXPECT_EQ(panel->GetName(), QStringLiteral("P1"));
    EXPECT_EQ(panel->UpdateCount(), form->UpdateCount()); // the parent's count once parented
    EXPECT_FLOAT_EQ(panel->GetHeight(), 30);
    EXPECT_EQ(panel->GetAlign(), TAlignLayout::Center);

    EXPECT_EQ(Said<TVdProLabel>(1)->GetText(), QStringLiteral("Merhaba"));
    auto *button = Said<TVdProButton>(2);
    EXPECT_EQ(button->GetText(), QStringLiteral("Kaydet"));
    // The plain button starts with a picture folder; the secondary button further down must not
    // have one.
    EXPECT_FALSE(button->GetPictureSourcePath().isEmpty());
    EXPECT_FLOAT_EQ(button->GetHeight(), 30);
    EXPECT_EQ(Said<TVdProEdit>(3)->GetTextPrompt(), QStringLiteral("Ad"));
    auto *date = Said<TVdProDateEdit>(4);
    // A border width of 1 is what makes the stroke solid here. The radio group below starts
    // without a fill.
    EXPECT_DOUBLE_EQ(date->GetProSettings()->GetBorderWidth(), 1);
    EXPECT_EQ(date->Stroke()->GetKind(), TBrushKind::Solid);
    auto *group = Said<TVdProRadioGroup>(5);
    EXPECT_EQ(group->GetAlign(), TAlignLayout::Top);
    EXPECT_EQ(group->Fill()->GetKind(), TBrushKind::None);
    EXPECT_EQ(Said<TVdProSwitch>(6)->GetAlign(), TAlignLayout::Center);
    auto *memo = Said<TVDProMemo>(7);
    EXPECT_EQ(memo->Parent(), nullptr);
    EXPECT_EQ(memo->GetTextPrompt(), QStringLiteral("Not"));
    EXPECT_FLOAT_EQ(memo->GetHeight(), 30);
    EXPECT_FLOAT_EQ(Said<TVDProComboBox>(8)->GetHeight(), 30);
    auto *search = Said<TVdProSearchEdit>(9);
    EXPECT_TRUE(search->GetName().isEmpty());
    EXPECT_EQ(search->GetTextPrompt(), QStringLiteral("Bul"));
    // Ten is the number of calls in the script. Each control has to be in the host's list of
    // created objects exactly once, neither missed nor entered twice.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::count(host.created.begin(), host.created.end(), Said<TObject>(i)), 1) << i;
}

TEST_F(ProFactory, APanelWithoutParentStaysInItsUpdate)
{
    // The result goes through a typed variable, so the script also has to accept the returned
    // value as a TVdProPanel.
    Run(QStringLiteral("P := F.AddNewProPanel(nil, 'P1'); ShowMessage(P);"), QStringLiteral(" P: TVdProPanel;"));
    auto *panel = Said<TVdProPanel>(0);
    ASSERT_NE(panel, nullptr);
    // The count of 1 is an update still open. With a parent the count follows the parent instead,
    // as the test above checks.
    EXPECT_EQ(panel->UpdateCount(), 1);
}

TEST_F(ProFactory, ATakenNameRaisesAndSettingsAreCopiedIntoControls)
{
    // The form's handle is shown before the names collide, so it can be fetched and freed although
    // the script stopped with an error.
    const QString error = host.RunForError(QStringLiteral(
        "var F: TForm; begin F := TForm.Create(nil); ShowMessage(F);\n"
        "F.AddNewProLabel(F, 'X', ''); F.AddNewProLabel(F, 'X', ''); end."));
    forms.push_back(host.Shown<TForm>(0));
    EXPECT_TRUE(error.contains(QStringLiteral("A component named X already exists"))) << error.toStdString();

    // The host is used twice here. Without this, the form of the failed script would be read again
    // as message 0 and freed twice.
    host.shown.clear();
    // The settings object is filled before it is assigned. Because the values are copied, a later
    // write to S would not reach the button.
    Run(QStringLiteral("S := F.CreateProSettings; S.BackgroundColor := $FF336699; S.CornerRadius := 9;\n"
                       "B := F.AddNewProButton(F, 'B2', 'x'); B.vdProSettings := S;\n"
                       "ShowMessage(S); ShowMessage(B);"),
        QStringLiteral(" S: TVdProSettings; B: TVdProButton;"));
    auto *settings = Said<TVdProSettings>(0);
    auto *button = Said<TVdProButton>(1);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetProSettings(), settings); // copied, not shared
    EXPECT_EQ(button->Fill()->GetColor(), TAlphaColor(0xFF336699));
    EXPECT_FLOAT_EQ(button->GetXRadius(), 9);
    delete settings; // unowned: the session would free it
}

TEST_F(ProFactory, BadgesTakeTheirColoursFromTheStatusIgnoringCase)
{
    // The status is written in mixed case to show that case does not matter. 'error' is not a
    // known status, so it gets the same neutral colours as the empty one.
    Run(QStringLiteral("ShowMessage(F.AddNewProStatusBadge(F, 'A', 'Tamam', 'OK'));\n"
                       "ShowMessage(F.AddNewProStatusBadge(F, 'B', 'Dikkat', 'Warn'));\n"
                       "ShowMessage(F.AddNewProStatusBadge(F, 'C', 'Hata', 'bad'));\n"
                       "ShowMessage(F.AddNewProStatusBadge(F, 'D', 'Bilinmiyor', 'error'));\n"
                       "ShowMessage(F.AddNewProStatusBadge(F, 'E', 'Bos', ''));"));
    // In the order of the calls above; the last two rows are the neutral fallback.
    const struct {
        std::uint32_t Background, Font;
    } expected[] = {{0xFFE3F5E9, 0xFF1E7A3D}, {0xFFFFF0D9, 0xFFB4700A}, {0xFFFDE7E7, 0xFFC62828},
                    {0xFFF1F4F9, 0xFF1F2937}, {0xFFF1F4F9, 0xFF1F2937}};
    for (int i = 0; i < 5; ++i) {
        auto *badge = Said<TVdProLabel>(i);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->Fill()->GetColor(), TAlphaColor(expected[i].Background)) << i;
        EXPECT_EQ(badge->CaptionText()->TextSettings()->GetFontColor(), TAlphaColor(expected[i].Font)) << i;
        // From here on the expectations are the same for each badge: the status picks the colours
        // and leaves shape, margin and weight alone.
        EXPECT_EQ(badge->GetAlign(), TAlignLayout::Top);
        EXPECT_FLOAT_EQ(badge->GetXRadius(), 15);
        EXPECT_FLOAT_EQ(badge->Margins()->GetBottom(), 14);
        EXPECT_TRUE(badge->CaptionText()->TextSettings()->Font()->GetStyle().testFlag(TFontStyle::fsBold));
    }
}

TEST_F(ProFactory, TheSecondaryButtonIsOutlinedAndHasNoPictureFolder)
{
    Run(QStringLiteral("ShowMessage(F.AddNewProSecondaryButton(F, 'S', 'Vazgec'));"));
    auto *button = Said<TVdProButton>(0);
    ASSERT_NE(button, nullptr);
    // The style differs from the plain button's in size as well, 46 against 30, and it draws a
    // white fill with an outline.
    EXPECT_FLOAT_EQ(button->GetHeight(), 46);
    EXPECT_TRUE(button->GetPictureSourcePath().isEmpty());
    EXPECT_EQ(button->Fill()->GetColor(), TAlphaColor(0xFFFFFFFF));
    EXPECT_EQ(button->Stroke()->GetColor(), TAlphaColor(0xFF4C6FFF));
    EXPECT_FLOAT_EQ(button->Stroke()->GetThickness(), 1.5f);
    EXPECT_TRUE(button->Shadow()->GetEnabled());
    EXPECT_EQ(button->ButtonSettings()->GetSelectedHoverColor(), TAlphaColor(0xFF3F5FF5));
}

TEST_F(ProFactory, MemberProceduresOfTheComboRadioGroupAndEdit)
{
    // S is declared but never assigned, so E2.SetNextFocus(S) passes nil. The items are added as
    // pairs of shown text and stored value, and the two getters read one half each.
    Run(QStringLiteral("C := F.AddNewProComboBox(F, 'C1');\n"
                       "C.AddItem('Ankara', '06'); C.AddItem('Izmir', '35');\n"
                       "ShowMessage(C.GetItemIndex(1)); ShowMessage(C.GetValueIndex(0));\n"
                       "ShowMessage(C.GetItemIndex(-1)); ShowMessage(C.Items[0]);\n"
                       "R := F.AddNewProRadioGroup(F, 'R1'); R.AddItem('A'); R.AddItem('B');\n"
                       "ShowMessage(R.Height);\n"
                       "E := F.AddNewProEdit(F, 'E1', ''); E2 := F.AddNewProEdit(F, 'E2', '');\n"
                       "E.SetNextFocus(E2); C.SetNextFocus(E); E2.SetNextFocus(S);\n"
                       "ShowMessage(C); ShowMessage(E); ShowMessage(E2);"),
        QStringLiteral(" C: TVDProComboBox; R: TVdProRadioGroup; E, E2: TVdProEdit; S: TVdProSettings;"));
    const QStringList said = Said();
    // Four messages from the combo box, one height and three handles make eight. The check stops
    // the test before a short list is indexed.
    ASSERT_EQ(said.size(), 8);
    EXPECT_EQ(said[0], QStringLiteral("Izmir")); // the text, not an index
    EXPECT_EQ(said[1], QStringLiteral("06"));
    // Index -1 gives an empty text and raises no error, so a script may ask without a selection.
    EXPECT_EQ(said[2], QString());
    EXPECT_EQ(said[3], QStringLiteral("Ankara"));
    // The script never sets a height. The group sizes itself as items are added, and two of them
    // give 72.
    EXPECT_EQ(said[4].toDouble(), 72);
    auto *combo = Said<TVDProComboBox>(5);
    auto *edit = Said<TVdProEdit>(6);
    auto *edit2 = Said<TVdProEdit>(7);
    EXPECT_EQ(edit->NextFocus(), edit2);
    EXPECT_EQ(edit2->NextFocus(), nullptr); // nil is no control
    EXPECT_EQ(combo->ValueByIndex(1), QStringLiteral("35"));
}

} // namespace

namespace {

// The demo project of the platform stand-in: a sign-up form of pro controls. Saving with empty
// fields shows the errors under them; filled in, it hands one record to the cloud save.
TEST(ProSignupDemo, EmptyFieldsShowTheirErrorsAndAFilledFormIsSavedToTheCloud)
{
    // The project is read from the source tree, so VD_SOURCE_DIR has to be set; without it the
    // path is wrong and the open below stops the test.
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/pro-signup/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    TFormatSettingsScope scope(comma);
    QStringList posted;
    // Takes the place of the real cloud save, so no request leaves the test. It is a static hook
    // that holds a reference to a local list, which is why it is reset at the end.
    TVdSystemGlobals::CloudPostHandler = [&posted](int source, const QString &json) {
        // Source number and JSON are joined into one string, so a single comparison such as "3
        // [{..." covers both.
        posted << QString::number(source) + QLatin1Char(' ') + json;
        TVdCloudQueryResult result;
        result.Success = true;
        return result;
    };
    TUiScriptHost host;
    host.Run(QString::fromUtf8(file.readAll()));
    TForm *form = nullptr;
    // The script does not show its form, so the first TForm among the created objects is taken.
    for (TObject *object : host.created)
        if (!form)
            form = dynamic_cast<TForm *>(object);
    ASSERT_NE(form, nullptr);
    // Looks controls up by the names the script gave them. Renaming one in the demo breaks this
    // test.
    const auto find = [form](const char *name) { return form->FindComponent(QString::fromLatin1(name)); };
    auto *name = dynamic_cast<TVdProEdit *>(find("NameEdit"));
    auto *mail = dynamic_cast<TVdProEdit *>(find("MailEdit"));
    auto *phone = dynamic_cast<TVdProEdit *>(find("PhoneEdit"));
    auto *height = dynamic_cast<TVdProEdit *>(find("HeightEdit"));
    auto *pass = dynamic_cast<TVdProEdit *>(find("PassEdit"));
    auto *birth = dynamic_cast<TVdProDateEdit *>(find("BirthEdit"));
    auto *city = dynamic_cast<TVDProComboBox *>(find("City"));
    auto *kind = dynamic_cast<TVdProRadioGroup *>(find("Kind"));
    auto *save = dynamic_cast<TVdProButton *>(find("SaveButton"));
    auto *badge = dynamic_cast<TVdProLabel *>(find("Badge"));
    // A missing name or a wrong type both end as null in the casts, and this one check catches
    // them before any pointer is used.
    ASSERT_TRUE(name && mail && phone && height && pass && birth && city && kind && save && badge);
    EXPECT_TRUE(phone->IsInteger());
    EXPECT_TRUE(pass->GetPassword());
    EXPECT_EQ(city->Items()->Count(), 12);
    EXPECT_FLOAT_EQ(kind->GetHeight(), 104);

    // First save with everything empty: nothing may be posted, and the errors must be on the
    // fields.
    save->Click();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(name->GetHasError());
    ASSERT_NE(name->ErrorCaption(), nullptr);
    EXPECT_TRUE(name->ErrorCaption()->GetVisible());
    EXPECT_TRUE(birth->GetHasError());
    EXPECT_TRUE(city->GetHasError());

    // Quotes inside the name and a letter outside ASCII, so the JSON escaping and the encoding are
    // both put to the test.
    name->SetText(QStringLiteral("Ayşe \"Ay\" Kaya"));
    mail->SetText(QStringLiteral("ayse@ornek.com"));
    phone->SetText(QStringLiteral("5321234567"));
    height->SetText(QStringLiteral("168"));
    pass->SetText(QStringLiteral("gizli123"));
    birth->SetDateValue(EncodeDate(1995, 4, 23));
    // The record must carry the value of the chosen city, "06", and not its shown text or its
    // index.
    city->SetItemIndex(1);
    kind->SetItemIndex(2);
    save->Click();
    // Stops here if nothing was posted, since the lines below read the first entry.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted[0].startsWith(QStringLiteral("3 [{\"Name\":\"Ayşe \\\"Ay\\\" Kaya\""))) << posted[0].toStdString();
    EXPECT_TRUE(posted[0].contains(QStringLiteral("\"City\":\"06\""))) << posted[0].toStdString();
    // The date is saved as day, month and year with points, although the settings in force are
    // invariant ones with just the decimal separator changed.
    EXPECT_TRUE(posted[0].contains(QStringLiteral("\"BirthDate\":\"23.04.1995\""))) << posted[0].toStdString();
    // A successful save also clears the earlier errors. The caption object is still there, merely
    // hidden.
    EXPECT_FALSE(name->GetHasError());
    EXPECT_FALSE(name->ErrorCaption()->GetVisible());
    EXPECT_EQ(badge->GetText(), QStringLiteral("Kaydedildi (1)"));
    TVdSystemGlobals::CloudPostHandler = nullptr;
    // The form is freed while the script host still exists, and work it left in the queue is run
    // before the test returns.
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
