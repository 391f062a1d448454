// The parts a control or form makes for itself and hands out through properties (its font,
// fills, margins, position, pictures) are its own: a script that frees one is refused with the
// engine's error, the control keeps working and the part is freed with its maker. Freeing one
// used to free memory the control still held.

#include "UiScriptHost.h"

#include "FMX.Forms.h"

namespace {

TEST(HeldSubObjects, FreeIsRefusedOnEveryPartAControlMadeForItself)
{
    const char *const parts[] = {
        "B.TextSettings",   "B.TextSettings.Font", "B.Margins",   "B.Padding",       "B.Position",
        "B.Scale",          "F.Fill",              "F.Padding",   "R.Fill",          "R.Stroke",
        "R.Fill.Gradient",  "R.Fill.Bitmap",       "I.Bitmap",    "I.MultiResBitmap", "B.Touch",
    };
    for (const char *part : parts) {
        TUiScriptHost host;
        const QString source =
            QStringLiteral("var F: TForm; B: TvdButton; R, I, P;\nbegin\n  F := TForm.Create(nil);\n"
                           "  ShowMessage(F);\n"
                           "  B := F.AddNewButton(F, 'B1', 'Hi');\n  R := F.AddNewRectangle(F, 'R1');\n"
                           "  I := F.AddNewImage(F, 'I1');\n  P := %1;\n"
                           "  try\n    P.Free;\n  except\n    ShowMessage('refused');\n  end;\n"
                           "  B.Margins.Left := 3; B.Position.X := 7; R.Fill.Color := $FF112233;\n"
                           "  B.TextSettings.Font.Size := 20;\n"
                           "  ShowMessage(FloatToStr(B.Margins.Left + B.Position.X + B.TextSettings.Font.Size));\n"
                           "end.")
                .arg(QString::fromLatin1(part));
        const QString error = host.RunForError(source);
        EXPECT_TRUE(error.isEmpty()) << part << ": " << error.toStdString();
        ASSERT_EQ(host.shown.size(), 3) << part << ": " << host.shown.join('|').toStdString();
        EXPECT_EQ(host.shown[1], "refused") << part;
        EXPECT_EQ(host.shown[2], "30") << part;
        TObject::Free(host.Shown<TForm>(0)); // frees every part with its maker
        ProcessDeferred();
    }
}

TEST(HeldSubObjects, AFormTheScriptMadeIsStillFreedWithItsParts)
{
    TUiScriptHost host;
    EXPECT_EQ(host.RunForError(QStringLiteral("var F: TForm;\nbegin\n  F := TForm.Create(nil);\n"
                                              "  F.AddNewButton(F, 'B1', 'Hi');\n  F.Free;\n"
                                              "  ShowMessage('freed');\nend.")),
              QString());
    EXPECT_EQ(host.shown, QStringList{"freed"});
    ProcessDeferred();
}

} // namespace
