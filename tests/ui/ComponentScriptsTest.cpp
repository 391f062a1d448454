// Component behaviours as a project's Pascal unit meets them on a form: the guide form writing
// the chosen item back, one tracking event per typed change of the date edit, the pro image's
// aspect after the script wrote its width, the image chooser's answer on this platform, the pro
// edit's settings reaching its inner edit, component set-up's prompt and the pro grid's row
// height after ConnectDataSet.

#include "UiScriptHost.h"

#include "Vd.LegacyForms.h"
#include "Vd.ProComponents.Grid.h"
#include "Vd.ProComponents.Image.h"
#include "Vd.ProComponents.h"

#include "FMX.Forms.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// A click on a list item as the user makes it.
struct TListClick : TListView {
    // The member pointer is taken through TListClick, the form C++ requires for a protected
    // member, and then applied to a plain TListView. No TListClick object is ever made.
    static void On(TListView *list, int index)
    {
        (list->*(&TListClick::DoItemClick))(list->Items()->Item(index));
    }
};

// Frees the forms a unit showed (by their numbers) when the test ends.
struct TShownForms {
    // Held by reference, so the host must be declared before this guard: locals are destroyed in
    // reverse order, and the destructor still asks the host for its forms.
    TUiScriptHost &host;
    // Positions in the host's list of shown values, counted from 0 over all ShowMessage calls and
    // not over forms alone. A unit that shows its form first needs {0}.
    std::vector<int> indexes;
    ~TShownForms()
    {
        // A form that is already gone gives a null pointer here and is passed over, so a test may
        // free a listed form itself.
        for (int i : indexes)
            if (QPointer<TForm> form = host.Shown<TForm>(i))
                TObject::Free(form);
        ProcessDeferred();
    }
};

// The unit ties the guide to the edit through ReturnItemData, the field to read, and
// ReturnItemObject, the control to write. The click then has to carry MAIN_TEXT of the chosen
// record into E1. The data set is freed before the click, so the choice must work without it.
TEST(ComponentScripts, TheGuideFormWritesTheChosenItemIntoTheProEdit)
{
    TUiScriptHost host;
    TShownForms forms{host, {0}};
    host.Run(QString::fromUtf8(
        "var F: TForm; G: TvdGuideForm; E: TVdProEdit; Q: TDataSet;\n"
        "begin\n"
        "  F := TvdForm.Create(nil); ShowMessage(F);\n"
        "  E := F.AddNewProEdit(F, 'E1', 'Meyve');\n"
        "  Q := VandrelDataSetFromJSON('[{\"MAIN_TEXT\":\"Elma\"},{\"MAIN_TEXT\":\"Armut\"},{\"MAIN_TEXT\":\"Kiraz\"}]');\n"
        "  G := TvdGuideForm.Create(nil); ShowMessage(G);\n"
        "  G.ReturnItemData := 'MAIN_TEXT';\n"
        "  G.ReturnItemObject := E;\n"
        "  G.CallGuide(Q);\n"
        "  Q.Free;\n"
        "end."));
    // The unit shows F first and G second, hence index 1. The pointer is a QPointer because
    // choosing an item may end the guide's life before the test does.
    QPointer<TvdGuideForm> guide = host.Shown<TvdGuideForm>(1);
    ASSERT_NE(guide, nullptr);
    TvdListView *list = guide->GetFormVdListView();
    ASSERT_EQ(list->Items()->Count(), 3);
    // Items count from 0, so index 1 is the second record, "Armut".
    TListClick::On(list, 1);
    auto *edit = dynamic_cast<TVdProEdit *>(host.Shown<TForm>(0)->FindComponent("E1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), "Armut");
    ProcessDeferred();
    // The guard above lists the main form alone, so the guide is freed here if the deferred work
    // has not already done so.
    if (guide)
        TObject::Free(guide);
}

// A mask that rewrites the text inside a change could raise a second event for the same key. The
// expected list has one entry for each of the three digits, which rules that out.
TEST(ComponentScripts, ADateEditReportsEachTypedChangeOnceEvenWhenTheMaskRewritesIt)
{
    TUiScriptHost host;
    TShownForms forms{host, {0}};
    host.Run(QStringLiteral("var F: TForm; D: TVdProDateEdit;\n"
                            "procedure Tracked(Sender); begin ShowMessage('tracked ' + D.Text); end;\n"
                            "begin\n"
                            "  F := TvdForm.Create(nil); ShowMessage(F);\n"
                            "  D := F.AddNewProDateEdit(F, 'D1');\n"
                            "  F.AddNewEvent(D, tbeOnChangeTracking, 'Tracked');\n"
                            "end."));
    auto *date = dynamic_cast<TVdProDateEdit *>(host.Shown<TForm>(0)->FindComponent("D1"));
    ASSERT_NE(date, nullptr);
    // The digits go into the Qt editor inside the component, so they pass through the same
    // text-change path as typing and not through the component's Text property.
    QLineEdit *editor = date->InnerEdit()->Editor();
    for (const char *digit : {"1", "2", "0"}) // the second one completes the day: the mask adds "."
        editor->insert(QString::fromLatin1(digit));
    // The first shown value is the form, so mid(1) leaves the tracking messages. Typing "2"
    // reports "tracked 12." once: the handler sees the text with the mask's dot already added, and
    // never a bare "12".
    EXPECT_EQ(host.shown.mid(1), QStringList({"tracked 1", "tracked 12.", "tracked 12.0"}));
}

TEST(ComponentScripts, AWidthTheScriptWroteKeepsAndTheHeightFollowsThePicture)
{
    // Declared before the host, so the picture's folder is removed only after the host and its
    // forms are gone.
    QTemporaryDir dir;
    const QString picture = dir.filePath("wide.png");
    // Twice as wide as high, so a height that follows the picture must be half the width.
    QImage wide(100, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(picture));

    TUiScriptHost host;
    TShownForms forms{host, {0}};
    // Both images load the same file, since arg() replaces every %1. The one difference is the
    // assignment to I.Width, so a difference in height comes from that write and not from the
    // picture.
    host.Run(QStringLiteral("var F: TForm; I: TVdProImage; J: TVdProImage;\n"
                            "begin\n"
                            "  F := TvdForm.Create(nil); ShowMessage(F);\n"
                            "  I := F.AddNewProImage(F, 'I1');\n"
                            "  I.Width := I.Width;\n" // the same value still counts as written
                            "  I.vdSetImage('%1');\n"
                            "  ShowMessage(FloatToStr(I.Width) + 'x' + FloatToStr(I.Height));\n"
                            "  J := F.AddNewProImage(F, 'I2');\n"
                            "  J.vdSetImage('%1');\n" // nothing written: the size stays
                            "  ShowMessage(FloatToStr(J.Width) + 'x' + FloatToStr(J.Height));\n"
                            "end.")
                 .arg(picture));
    ASSERT_EQ(host.shown.size(), 3);
    const QStringList first = host.shown[1].split('x');
    const QStringList second = host.shown[2].split('x');
    EXPECT_EQ(first.value(1).toDouble(), first.value(0).toDouble() / 2) << host.shown[1].toStdString();
    // J never had its width written, so loading the 2:1 picture must leave its height at 30.
    EXPECT_EQ(second.value(1), "30") << host.shown[2].toStdString();
}

// The call must fail by raising, not by waiting for an answer that cannot come. The time limit
// catches a wait, and the missing "after" shows that the exception left the unit before its next
// statement.
TEST(ComponentScripts, TheImageChooserRaisesAtOnceThatThisPlatformHasNone)
{
    TUiScriptHost host;
    TShownForms forms{host, {0}};
    QElapsedTimer timer;
    // Started before the unit runs, so the limit also covers creating and showing the form. That
    // is why it is generous.
    timer.start();
    const QString error = host.RunForError(QStringLiteral("var F: TForm; I: TVdImage;\n"
                                                          "begin\n"
                                                          "  F := TvdForm.Create(nil); ShowMessage(F);\n"
                                                          "  I := F.AddNewImage(F, 'Img');\n"
                                                          "  Vandrel.ImageChooser(F, I);\n"
                                                          "  ShowMessage('after');\n"
                                                          "end."));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(error.contains(QString::fromUtf8("ImageChooser: bu platformda görsel seçici desteklenmiyor.")))
        << error.toStdString();
    EXPECT_FALSE(host.shown.contains("after"));
}

// The unit shows three settings before it changes them, then writes the opposite of each. The
// inner edit therefore cannot pass the checks below by merely holding its starting values.
TEST(ComponentScripts, ProEditSettingsReachTheInnerEditAndSetUpSetsThePrompt)
{
    TUiScriptHost host;
    TShownForms forms{host, {0}};
    host.Run(QString::fromUtf8("var F: TForm; E: TVdProEdit;\n"
                               "begin\n"
                               "  F := TvdForm.Create(nil); ShowMessage(F);\n"
                               "  E := F.AddNewProEdit(F, 'E1', 'Ad');\n"
                               "  ShowMessage(E.AutoSelect); ShowMessage(E.HideSelectionOnExit);\n"
                               "  ShowMessage(E.CheckSpelling);\n"
                               "  E.AutoSelect := False; E.CheckSpelling := True;\n"
                               "  E.HideSelectionOnExit := False; E.StyledSettings := 5;\n"
                               "  vdComponent.SetupComponent(E, '{\"PromptText\": \"Adınız\"}');\n"
                               "  ShowMessage(E.TextPrompt);\n"
                               "end."));
    auto *edit = dynamic_cast<TVdProEdit *>(host.Shown<TForm>(0)->FindComponent("E1"));
    ASSERT_NE(edit, nullptr);
    // In order: AutoSelect, HideSelectionOnExit and CheckSpelling as they stood before the writes,
    // then the prompt that SetupComponent took from its JSON.
    EXPECT_EQ(host.shown.mid(1), QStringList({"True", "True", "False", QString::fromUtf8("Adınız")}));
    // The values are read from the inner edit because the outer component could remember a setting
    // without passing it on.
    TEdit *inner = edit->InnerEdit();
    EXPECT_FALSE(inner->GetAutoSelect());
    EXPECT_TRUE(inner->GetCheckSpelling());
    EXPECT_FALSE(inner->GetHideSelectionOnExit());
    EXPECT_EQ(inner->GetStyledSettings(), 5);
    EXPECT_EQ(inner->GetTextPrompt(), QString::fromUtf8("Adınız"));
}

// The height is shown before and after ConnectDataSet, so the test pins the change from 25 to 30
// and not just the final value. Cells[0, 1] is column 0, row 1, and holds the first record's
// "Ayşe". It is read before the data set is freed.
TEST(ComponentScripts, AConnectedProGridHasRowsThirtyHigh)
{
    TUiScriptHost host;
    TShownForms forms{host, {0}};
    host.Run(QString::fromUtf8("var F: TForm; G: TVDProGrid; Q: TDataSet;\n"
                               "begin\n"
                               "  F := TvdForm.Create(nil); ShowMessage(F);\n"
                               "  G := F.AddNewProGrid(F, 'G1');\n"
                               "  ShowMessage(FloatToStr(G.DefaultRowHeight));\n"
                               "  Q := VandrelDataSetFromJSON('[{\"ad\":\"Ayşe\"},{\"ad\":\"Can\"}]');\n"
                               "  G.ConnectDataSet(Q);\n"
                               "  ShowMessage(FloatToStr(G.DefaultRowHeight));\n"
                               "  ShowMessage(G.Cells[0, 1]);\n"
                               "  Q.Free;\n"
                               "end."));
    EXPECT_EQ(host.shown.mid(1), QStringList({"25", "30", QString::fromUtf8("Ayşe")}));
}

} // namespace
