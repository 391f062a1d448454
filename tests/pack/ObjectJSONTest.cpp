// The object JSON helper: published properties out and back in, nested sub-objects, references
// written by name and never restored, and bad input.

#include "FMX.Objects.h"
#include "Ux.ObjectJSON.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes a rectangle's properties to JSON and reads them into another, directly as text or through
// a file. The tests check the written form of enumerations, sets, nested objects and references,
// then what the reader restores, skips or refuses. A reference goes out as a name only, so reading
// it back leaves the target's own reference as it was.
TEST(ObjectJSON, PropertiesRoundTripThroughText)
{
    TRectangle source;
    source.SetName("Card");
    source.SetBounds(0, 0, 120, 40);
    source.SetXRadius(6);
    source.SetAlign(TAlignLayout::Client);
    source.SetCorners(TCorner::TopLeft | TCorner::BottomRight);
    source.Fill()->SetColor(TAlphaColor(0xFF336699));
    source.SetVisible(false);
    const QString json = TUxObjectJSON::ToJSON(&source, {"name", "Tag"});
    EXPECT_TRUE(json.contains("\"Align\":\"Client\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"Corners\":\"TopLeft|BottomRight\""));
    // 0xFF336699 is 4281558681 unsigned; less 4294967296 that gives -13408615.
    EXPECT_TRUE(json.contains("\"Fill\":{\"Kind\":\"Solid\",\"Color\":-13408615}"))
        << "a nested object, the colour the signed word scripts read";
    EXPECT_FALSE(json.contains("\"Name\"")) << "excluded";
    EXPECT_FALSE(json.contains("OnClick")) << "events are not written";

    TRectangle copy;
    TUxObjectJSON::FromJSON(&copy, json);
    EXPECT_EQ(copy.GetWidth(), 120);
    EXPECT_EQ(copy.GetXRadius(), 6);
    EXPECT_EQ(copy.GetAlign(), TAlignLayout::Client);
    EXPECT_EQ(copy.GetCorners(), TCorner::TopLeft | TCorner::BottomRight);
    EXPECT_EQ(copy.Fill()->GetColor(), TAlphaColor(0xFF336699));
    EXPECT_FALSE(copy.GetVisible());
    // Writing the copy again also compares the properties not checked one by one above.
    EXPECT_EQ(TUxObjectJSON::ToJSON(&copy, {"name", "Tag"}), json);
}

TEST(ObjectJSON, ReferencesAreNamesAndAreNotRestored)
{
    TRectangle parent, child, other;
    parent.SetName("Outer");
    child.SetParent(&parent);
    const QString json = TUxObjectJSON::ToJSON(&child);
    EXPECT_TRUE(json.contains("\"Parent\":\"Outer\"")) << json.toStdString();
    TUxObjectJSON::FromJSON(&other, json);
    // The JSON names a parent, yet the rectangle that read it stays without one.
    EXPECT_EQ(other.Parent(), nullptr);
}

TEST(ObjectJSON, BadInputRaisesAndFilesRoundTrip)
{
    TRectangle r;
    EXPECT_THROW(TUxObjectJSON::FromJSON(&r, "[1,2]"), EConvertError);
    EXPECT_THROW(TUxObjectJSON::FromJSON(&r, "{\"Width\":\"wide\"}"), EConvertError);
    EXPECT_THROW(TUxObjectJSON::FromJSON(&r, "{\"Align\":\"Sideways\"}"), EConvertError);
    // The first two values lie one past the largest unsigned and one below the smallest signed
    // 32-bit number. The others are far too large, a fraction, and a text.
    for (const char *colour : {"4294967296", "-2147483649", "1e300", "0.5", "\"red\""})
        EXPECT_THROW(TUxObjectJSON::FromJSON(&r, QStringLiteral("{\"Fill\":{\"Color\":%1}}").arg(colour)), EConvertError)
            << colour;
    // The same rectangle is used after the refused inputs, and its width must now come from the
    // lower-case key.
    TUxObjectJSON::FromJSON(&r, "{\"NoSuchThing\":1,\"width\":33}");
    EXPECT_EQ(r.GetWidth(), 33) << "unknown names skipped, names ignore case";

    QTemporaryDir dir;
    const QString file = dir.filePath("r.json");
    TUxObjectJSON::SaveToJSONFile(&r, file);
    TRectangle back;
    TUxObjectJSON::LoadFromJSONFile(&back, file);
    EXPECT_EQ(back.GetWidth(), 33);
    EXPECT_THROW(TUxObjectJSON::LoadFromJSONFile(&back, dir.filePath("missing.json")), EFOpenError);
}

} // namespace
