// The canvas's ToJSON with a list of properties to leave out, called from Pascal units.

#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonObject returns its keys sorted, so two results can be compared directly whatever order the
// texts list their properties in. Text that is no JSON object records a failure and yields an
// empty list.
QStringList KeysOf(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    EXPECT_TRUE(doc.isObject()) << json.toStdString();
    return doc.object().keys();
}

// Takes the keys by value, so the caller's full list survives for the next case. The removal is
// case-sensitive: a name in Gone must be spelled as the JSON spells it, however the script spelled
// it.
QStringList Without(QStringList keys, const QStringList &gone)
{
    for (const QString &name : gone)
        keys.removeAll(name);
    return keys;
}

struct TExclusionCase {
    const char *Call;     // the ToJSON call on the canvas C
    QStringList Gone;     // the properties that must be missing from the text
};

TEST(CanvasJSONTest, ToJSONLeavesOutTheNamedPropertiesIgnoringCase)
{
    const QStringList all = KeysOf(TvdCanvas().ToJSON());
    // Without this check, excluding a property that was never written would pass unnoticed.
    ASSERT_TRUE(all.contains("MyControl") && all.contains("Canvas")) << all.join(',').toStdString();

    const TExclusionCase cases[] = {
        {"C.ToJSON", {}},
        {"C.ToJSON()", {}},
        {"C.ToJSON(nil)", {}},
        {"C.ToJSON(['MyControl'])", {"MyControl"}},
        {"C.ToJSON('MyControl')", {"MyControl"}},
        {"C.ToJSON(['mycontrol', 'CANVAS'])", {"MyControl", "Canvas"}},
        {"C.ToJSON([' fCanvas '])", {"fCanvas"}},
        {"C.ToJSON(['NoSuchProperty'])", {}},
        {"C.ToJSON(['NoSuchProperty', 'fmycontrol'])", {"fmyControl"}},
        {"C.ToJSON(L)", {"Canvas", "fCanvas"}},
    };
    for (const TExclusionCase &c : cases) {
        SCOPED_TRACE(c.Call);
        // A fresh host for each case starts with nothing shown, which the count of two below
        // relies on.
        TUiScriptHost host;
        // L is filled in every case, though a single one passes it.
        host.Run(QStringLiteral("var F, C, L;\nbegin\n  F := TForm.Create(nil);\n  C := F.NewCanvas;\n"
                                "  L := TStringList.Create;\n  L.Add('canvas');\n  L.Add('FCANVAS');\n"
                                "  ShowMessage(%1);\n  ShowMessage(C.JSON);\n  L.Free;\n  F.Free;\nend.")
                     .arg(QLatin1String(c.Call)));
        ASSERT_EQ(host.shown.size(), 2);
        EXPECT_EQ(KeysOf(host.shown.at(0)), Without(all, c.Gone)) << host.shown.at(0).toStdString();
        // The JSON property is untouched by an exclusion made before it.
        EXPECT_EQ(KeysOf(host.shown.at(1)), all);
    }
}

TEST(CanvasJSONTest, ToJSONRefusesAnArgumentThatIsNoListOfNames)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(R"(var F, C;
begin
  F := TForm.Create(nil);
  C := F.NewCanvas;
  try
    ShowMessage(C.ToJSON(F));
  finally
    F.Free;
  end;
end.)"));
    // The refusal comes while ShowMessage's argument is evaluated, so nothing is shown.
    EXPECT_TRUE(error.contains("A list of property names is required")) << error.toStdString();
    EXPECT_TRUE(host.shown.isEmpty());
}

} // namespace
