// The parts a control or form makes for itself and hands out through properties (its font,
// fills, margins, position, pictures) are its own: a script that frees one is refused with the
// engine's error, the control keeps working and the part is freed with its maker. Freeing one
// used to free memory the control still held.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "FMX.Forms.h"

#include "diRegistryHost.h"
#include "diRtti.h"

#include <QMetaProperty>

namespace {

TEST(HeldSubObjects, FreeIsRefusedOnEveryPartAControlMadeForItself)
{
    const char *const parts[] = {
        "B.TextSettings",   "B.TextSettings.Font", "B.Margins",   "B.Padding",       "B.Position",
        "B.Scale",          "F.Fill",              "F.Padding",   "R.Fill",          "R.Stroke",
        "R.Fill.Gradient",  "R.Fill.Bitmap",       "I.Bitmap",    "I.MultiResBitmap", "B.Touch",
        "R.Fill.Gradient.Points.Points[0]",        "R.Fill.Gradient.Points.GetPoint(1)",
    };
    for (const char *part : parts) {
        TUiScriptHost host;
        const QString source =
            QStringLiteral("var F: TForm; B: TvdButton; R, I, P;\nbegin\n  F := TForm.Create(nil);\n"
                           "  ShowMessage(F);\n"
                           "  B := F.AddNewButton(F, 'B1', 'Hi');\n  R := F.AddNewRectangle(F, 'R1');\n"
                           "  I := F.AddNewImage(F, 'I1');\n  P := %1;\n"
                           "  try\n    P.Free;\n  except\n    ShowMessage('refused');\n  end;\n"
                           "  B.Align := alNone; B.Margins.Left := 3; B.Position.X := 7; R.Fill.Color := $FF112233;\n"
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

// What a game form or a list view item makes for itself on request (a shader builder, an item's
// drawable) is held where it is made: the script's Free is refused, an owning list lets go of it,
// and it works on until its maker goes. Freeing one used to leave the maker reading freed memory.
TEST(HeldSubObjects, PartsMadeOnRequestAreHeldWhereTheyAreMade)
{
    const struct {
        const char *Setup; // makes the maker, freed with G
        const char *Part;
        const char *Use;
        const char *Expected;
    } cases[] = {
        {"G := TvdGameForm.Create(nil); G.vdBuildShader(1, 'uniform float t; half4 main(float2 p) { return half4(t); }')",
         "G.FormShaderBuild1", "G.FormShaderBuild1.UniformName(0)", "t"},
        {"G := TvdGameForm.Create(nil); G.vdBuildShader(2, 'uniform float w; half4 main(float2 p) { return half4(w); }')",
         "G.FormShaderBuild2", "G.FormShaderBuild2.UniformName(0)", "w"},
        {"G := TForm.Create(nil); V := TListView.Create(G); V.Items.Add.Text := 'apples'",
         "V.Items[0].FindDrawable('Text')", "V.Items[0].FindDrawable('Text').Text", "apples"},
    };
    for (const auto &c : cases) {
        TUiScriptHost host;
        const QString error = host.RunForError(
            QStringLiteral("var G, V, P, L;\nbegin\n  %1;\n  P := %2;\n"
                           "  try\n    P.Free;\n    ShowMessage('freed');\n"
                           "  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
                           "  L := TStringList.Create;\n  L.OwnsObjects := True;\n  L.AddObject('part', P);\n"
                           "  L.Free;\n  ShowMessage(%3);\n  G.Free;\n  ShowMessage('gone');\nend.")
                .arg(QString::fromLatin1(c.Setup), QString::fromLatin1(c.Part), QString::fromLatin1(c.Use)));
        EXPECT_TRUE(error.isEmpty()) << c.Part << ": " << error.toStdString();
        ASSERT_EQ(host.shown.size(), 3) << c.Part << ": " << host.shown.join('|').toStdString();
        EXPECT_TRUE(host.shown[0].contains(QStringLiteral("not owned by the script"))) << c.Part << ": "
                                                                                       << host.shown[0].toStdString();
        EXPECT_EQ(host.shown.mid(1), (QStringList{QString::fromLatin1(c.Expected), QStringLiteral("gone")})) << c.Part;
        ProcessDeferred();
    }
}

// The whole library, swept: every script-visible control and form is made, and every object any of its
// published properties hands out (and those the parts hand out in turn) is one a script cannot
// free: held, or a component or child its owner frees. A part that is neither would be freed by
// the script's Free while its control still holds it. The way back up (Owner, Parent,
// ParentControl) and a tag's plain reference name no part.
void CollectLooseParts(const QObject *from, const QString &path, int depth, QSet<const QObject *> &seen,
                       QStringList &loose)
{
    const QMetaObject *mo = from->metaObject();
    for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
        const QMetaProperty property = mo->property(p);
        const QByteArray name = property.name();
        if (!(property.metaType().flags() & QMetaType::PointerToQObject) || name == "Owner" || name == "Parent" ||
            name == "ParentControl" || name == "TagObject" ||
            !property.isReadable())
            continue;
        QObject *part = property.read(from).value<QObject *>();
        if (!part || part == from || seen.contains(part))
            continue;
        seen.insert(part);
        const auto *object = dynamic_cast<const TObject *>(part);
        const auto *component = dynamic_cast<const TComponent *>(part);
        const QString where = path + u'.' + QString::fromLatin1(name);
        if (object && !TLiveObjects::IsHeld(object) && !(component && component->Owner()) && !part->parent())
            loose << where + QStringLiteral(" (") + QString::fromLatin1(part->metaObject()->className()) + u')';
        else if (depth > 0)
            CollectLooseParts(part, where, depth - 1, seen, loose);
    }
}

TEST(HeldSubObjects, NoControlHandsOutAPartAScriptCouldFree)
{
    TUiScriptHost host;
    TFakeWebBrowserViews views;
    QStringList loose;
    int swept = 0;
    const TdiClasses &classes = host.scripter.Classes();
    for (int i = 0; i < classes.Count(); ++i) {
        const QMetaObject *mo = classes.Items(i)->ClassRef;
        if (!mo || !(mo->inherits(&TControl::staticMetaObject) || mo->inherits(&TCommonCustomForm::staticMetaObject)))
            continue;
        // Made as a script's Create makes it, without an owner: through the component registry,
        // else through the constructor the class offers scripts.
        const TComponentClass *registered = GetClass(HostClassName(mo));
        QObject *made = registered && registered->MetaObject == mo && registered->Create ? registered->Create(nullptr)
                                                                                          : mo->newInstance();
        auto *control = dynamic_cast<TObject *>(made);
        if (!control) {
            delete made;
            continue;
        }
        ++swept;
        QSet<const QObject *> seen{made};
        CollectLooseParts(made, QString::fromLatin1(mo->className()), 2, seen, loose);
        TObject::Free(control);
        ProcessDeferred();
    }
    EXPECT_GT(swept, 50);
    EXPECT_TRUE(loose.isEmpty()) << qPrintable(loose.join(u'\n'));
}

} // namespace
