// Who may free what: an object a class hands out (a member, a part held by its owner) stays its
// owner's, so a script's Free of it is refused with "not owned by the script" and the owner goes
// on working and is freed later without harm; a control a factory made at the script's request
// is the script's to free, and its form lets go of it.

#include "CollectedRuns.h"

#include "FMX.Forms.h"

namespace {

using HandedOutObjects = CollectedRuns;

TEST_F(HandedOutObjects, FreeIsRefusedAndTheOwnerKeepsWorking)
{
    const struct {
        const char *Setup;   // makes the owner O (and F when a form is needed)
        const char *Reached; // the object handed out
        const char *Use;     // a use of it afterwards, shown
        const char *Expected;
        const char *Cleanup; // frees what the script made
    } cases[] = {
        {"O := TVDRest.Create(nil)", "O.FormDataBody", "IntToStr(O.FormDataBody.Count)", "0", "O.Free"},
        {"O := TVDRest.Create(nil)", "O.ResponseHeaders", "IntToStr(O.ResponseHeaders.Count)", "0", "O.Free"},
        {"O := TVDRest.Create(nil); S := TMemoryStream.Create; S.Size := 3; O.StreamBody := S; S.Free",
         "O.StreamBody", "IntToStr(O.StreamBody.Size)", "3", "O.Free"},
        {"O := TvdMarvexServices.Create", "O.ReturnStringList", "IntToStr(O.ReturnStringList.Count)", "0",
         "O.Free"},
        {"O := TVDCrypto.Create", "O.AES", "IntToStr(O.AES.AType)", "1", "O.Free"},
        {"O := TVDCrypto.Create", "O.SHA2Hash", "Copy(O.SHA2Hash.Hash('abc'), 1, 6)", "ba7816", "O.Free"},
        {"O := TVDCrypto.Create", "O.SHA3Hash", "VarToStr(O.SHA3Hash.Hash('') <> '')", "True", "O.Free"},
        {"O := TVDCrypto.Create", "O.JWT", "VarToStr(O.JWT.CompactToken('k', 256) <> '')", "True", "O.Free"},
        {"O := TvdForm.Create(nil)", "O.FormBindSourceDB.DataSource",
         "VarToStr(O.FormBindSourceDB.DataSource.Enabled)", "True", "O.Free"},
        {"O := TvdForm.Create(nil)", "O.FormGridDefaultDrawCell", "IntToStr(O.FormGridDefaultDrawCell.ColorControlColID)",
         "0", "O.Free"},
        {"F := TForm.Create(nil); O := F.CreateProSettings", "O.TextSettings",
         "VarToStr(O.TextSettings.WordWrap = O.TextSettings.WordWrap)", "True", "O.Free; F.Free"},
        {"F := TForm.Create(nil); O := F.CreateProSettings", "O.TextSettings.Font",
         "VarToStr(O.TextSettings.Font.Size > 0)", "True", "O.Free; F.Free"},
        {"O := TImage.Create(nil)", "O.MultiResBitmap.Add", "IntToStr(O.MultiResBitmap.Count)", "1", "O.Free"},
        {"O := TImage.Create(nil)", "O.MultiResBitmap", "IntToStr(O.MultiResBitmap.Count)", "0", "O.Free"},
        // A data set's fields are its own, however the script reached them.
        {"O := TFDMemTable.Create(nil); O.FieldDefs.Add('a', ftString, 10); O.CreateDataSet", "O.Fields[0]",
         "O.Fields[0].FieldName + O.FieldByName('a').FieldName", "aa", "O.Free"},
        {"O := TFDMemTable.Create(nil); O.FieldDefs.Add('a', ftInteger); O.CreateDataSet", "O.FieldByName('a')",
         "IntToStr(O.Fields.Count)", "1", "O.Free"},
        {"O := TFDMemTable.Create(nil); O.FieldDefs.Add('a', ftInteger); O.CreateDataSet", "O.Fields.Fields[0]",
         "O.Fields[0].FieldName", "a", "O.Free"},
    };
    for (const auto &c : cases) {
        const QStringList shown = Run(QStringLiteral("var O, F, S, X;\nbegin\n  %1;\n  X := %2;\n"
                                                     "  try\n    X.Free;\n    ShowMessage('freed');\n"
                                                     "  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
                                                     "  ShowMessage(%3);\n"
                                                     "  %4;\n  ShowMessage('gone');\nend.")
                                          .arg(QString::fromLatin1(c.Setup), QString::fromLatin1(c.Reached),
                                               QString::fromLatin1(c.Use), QString::fromLatin1(c.Cleanup)));
        ASSERT_EQ(shown.size(), 3) << c.Reached << ": " << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("not owned by the script"))) << c.Reached << ": "
                                                                                  << shown[0].toStdString();
        EXPECT_EQ(shown.mid(1), (QStringList{QString::fromLatin1(c.Expected), QStringLiteral("gone")})) << c.Reached;
    }
}

// Every pro control's settings object, under each name it is handed out by: a script's Free is
// refused, the control reads and uses it again, and the form frees the control and its settings.
// Freeing one used to leave the control reading freed memory.
TEST_F(HandedOutObjects, AProControlsSettingsStayItsOwn)
{
    const struct {
        const char *Make; // makes the control C on the form F
        const char *Part; // the member that hands the settings out
    } cases[] = {
        {"TVdProPanel.Create(F)", "ProSettings"},
        {"TVdProLabel.Create(F)", "ProSettings"},
        {"TVdProLabel.Create(F)", "Properties"},
        {"F.AddNewProButton(F, 'B1', 'Go')", "ProSettings"},
        {"F.AddNewProButton(F, 'B1', 'Go')", "vdProSettings"},
        {"TVdProEdit.Create(F)", "ProSettings"},
        {"TVdProSearchEdit.Create(F)", "ProSettings"},
        {"TVdProDateEdit.Create(F)", "ProSettings"},
        {"TVdProRadioGroup.Create(F)", "ProSettings"},
        {"TVdProSwitch.Create(F)", "ProSettings"},
        {"TVDProMemo.Create(F)", "ProSettings"},
        {"F.AddNewProComboBox(F, 'C1')", "ProSettings"},
        {"TVDProWebBrowser.Create(F)", "ProSettings"},
        {"TVdProListViewDesignerPanel.Create(F)", "ProSettings"},
        {"TVdProListView.Create(F)", "ProSettings"},
        {"TVdProListView.Create(F)", "vdProSettings"},
        {"TVdProListView.Create(F)", "Properties"},
        {"TVdProListView.Create(F)", "SelfOwnMaterial"},
        {"TVdProImage.Create(F)", "ProSettings"},
        {"TVdProImage.Create(F)", "Properties"},
        {"TVDProGrid.Create(F)", "ProSettings"},
        {"TVdImage.Create(F)", "vdProSettings"},
    };
    for (const auto &c : cases) {
        const QString part = QString::fromLatin1(c.Part);
        const QStringList shown = Run(
            QStringLiteral("var F, C, S;\nbegin\n  F := TForm.Create(nil);\n  C := %1;\n  S := C.%2;\n"
                           "  try\n    S.Free;\n    ShowMessage('freed');\n"
                           "  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
                           "  if S = C.%2 then\n    ShowMessage('kept')\n  else\n    ShowMessage('another');\n  C.vdProSettings.BorderWidth := 2;\n"
                           "  C.Width := 120;\n  ShowMessage(FloatToStr(C.vdProSettings.BorderWidth));\n"
                           "  F.Free;\n  ShowMessage('gone');\nend.")
                .arg(QString::fromLatin1(c.Make), part));
        ASSERT_EQ(shown.size(), 4) << c.Make << "." << c.Part << ": " << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("not owned by the script")))
            << c.Make << "." << c.Part << ": " << shown[0].toStdString();
        EXPECT_EQ(shown.mid(1), (QStringList{"kept", "2", "gone"})) << c.Make << "." << c.Part;
    }
}

TEST_F(HandedOutObjects, AControlAFactoryMadeIsTheScriptsToFree)
{
    const QStringList shown = Run(QStringLiteral(
        "var F, B;\nbegin\n  F := TForm.Create(nil);\n"
        "  B := F.AddNewButton(F, 'B', 'Tamam');\n  ShowMessage(IntToStr(F.ComponentCount));\n"
        "  B.Free;\n  ShowMessage(IntToStr(F.ComponentCount));\n"
        "  B := F.AddNewButton(nil, 'B', 'Yeni');\n  ShowMessage(B.Text);\n  B.Free;\n"
        "  B := F.AddNewProButton(F, 'P', 'Pro');\n  B.Free;\n"
        "  ShowMessage(IntToStr(F.ComponentCount));\n  F.Free;\n  ShowMessage('gone');\nend."));
    // The form's own furniture counts too: the button adds one, and its Free takes it away.
    ASSERT_EQ(shown.size(), 5) << shown.join(QStringLiteral(" | ")).toStdString();
    const int furniture = shown[1].toInt();
    EXPECT_EQ(shown, (QStringList{QString::number(furniture + 1), QString::number(furniture), "Yeni",
                                  QString::number(furniture), "gone"}));
}

TEST_F(HandedOutObjects, APartOfAFactoryMadeControlStaysItsOwners)
{
    // The control is the script's; its parts are still the control's.
    const QStringList shown = Run(QStringLiteral(
        "var F, B, X;\nbegin\n  F := TForm.Create(nil);\n  B := F.AddNewButton(F, 'B', 'Tamam');\n"
        "  X := B.Margins;\n  try\n    X.Free;\n  except\n    ShowMessage('refused');\n  end;\n"
        "  B.Free;\n  F.Free;\n  ShowMessage('gone');\nend."));
    EXPECT_EQ(shown, (QStringList{"refused", "gone"}));
}

} // namespace
