// The colour-name object: its fields follow the script globals' colour list and take the
// framework's alpha-colour names, the hexadecimal reader, and both through the global object
// "vdAlphaColor" in a script.

#include "UiScriptHost.h"

#include "Vd.LegacyColors.h"
#include "Vd.SystemGlobals.Colors.h"

#include <QMetaProperty>

namespace {

// The text is cut into pairs for red, green and blue, and the alpha is FF whatever the text says.
// "#12345" gives the pairs 12, 34 and 5, and so FF123405.
TEST(LegacyColors, HexTextGivesAnOpaqueColourFromItsFirstSixDigits)
{
    const struct {
        const char *Name;
        const char16_t *Text;
        // Written as alpha, red, green, blue. "#80FF8000" is not read in that order: its first
        // three pairs become red, green and blue, and the last 00 is dropped.
        std::uint32_t Expected;
    } cases[] = {
        {"hash", u"#FF8000", 0xFFFF8000},
        {"dollar, lower case", u"$00ff00", 0xFF00FF00},
        {"eight digits: only six count", u"#80FF8000", 0xFF80FF80},
        {"empty", u"", 0xFF000000},
        {"trimmed, short: missing pairs are 0", u"  #12 ", 0xFF120000},
        {"odd length: the last pair has one digit", u"#12345", 0xFF123405},
        {"unreadable pair is 0", u"#GG8000", 0xFF008000},
        {"every # and $ removed", u"#$#0000FF", 0xFF0000FF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvdAlphaColor::HexToColor(QString::fromUtf16(c.Text)).Value, c.Expected) << c.Name;
}

TEST(LegacyColors, FieldsFollowTheGlobalsListAndTakeTheFrameworksNames)
{
    // A default-constructed object already holds its colours; nothing has to be loaded first.
    const TvdAlphaColor colors;
    EXPECT_EQ(colors.clRed, TAlphaColor(0xFFFF0000));
    EXPECT_EQ(colors.clAliceblue, TAlphaColor(0xFFF0F8FF));
    EXPECT_EQ(colors.clOrange, TAlphaColor(0xFFFFA500));
    EXPECT_EQ(colors.clGrey, colors.clGray);
    EXPECT_EQ(colors.clAlpha, TAlphaColor(0xFF000000));
    EXPECT_EQ(colors.clNull, TAlphaColor(0));
    // The classic desktop names are no alpha-colour names.
    for (TAlphaColor c : {colors.clCream, colors.clLtGray, colors.clMedGray, colors.clDkGray, colors.clMoneyGreen,
                          colors.clLegacySkyBlue})
        EXPECT_EQ(c, TAlphaColor(0));

    // One field per row of the list, in its order; keyword rows hold the list's colour.
    const QMetaObject &mo = TvdAlphaColor::staticMetaObject;
    // propertyOffset skips the inherited properties, so index i means the same colour in both
    // lists. A colour added to one must be added to the other at the same place.
    const auto rows = VdColorConstants();
    // Has to stop the test on a mismatch, since the loop uses the row's index to pick a property.
    ASSERT_EQ(mo.propertyCount() - mo.propertyOffset(), int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QMetaProperty p = mo.property(mo.propertyOffset() + int(i));
        EXPECT_EQ(QString::fromLatin1(p.name()), QString::fromUtf16(rows[i].Name));
        if (rows[i].IsAlphaColorName) {
            // An opaque colour is negative as a signed int, 0xFFFF0000 being -65536; the cast back
            // to 32 unsigned bits makes the comparison exact.
            EXPECT_EQ(quint32(p.read(&colors).toInt()), rows[i].Argb) << p.name();
        }
    }
}

TEST(LegacyColors, TheFrameworksNameTableIgnoresCaseAndKnowsOnlyItsOwnNames)
{
    TAlphaColor color;
    EXPECT_TRUE(TvdAlphaColor::IdentToAlphaColor(u"CLAALICEBLUE", color));
    EXPECT_EQ(color, TAlphaColor(0xFFF0F8FF));
    EXPECT_TRUE(TvdAlphaColor::IdentToAlphaColor(u"claNull", color));
    EXPECT_EQ(color, TAlphaColor(0));
    // The cla prefix is required, and having a field is not enough: clAlpha exists on the object,
    // but claAlpha is not in the table.
    for (const char16_t *name : {u"claCream", u"claAlpha", u"clRed", u"cla", u"Red"})
        EXPECT_FALSE(TvdAlphaColor::IdentToAlphaColor(name, color)) << QString::fromUtf16(name).toStdString();
}

TEST(LegacyColors, ScriptsReadTheColoursAndTheHexReaderThroughTheGlobalObject)
{
    TUiScriptHost host;
    // Eight hexadecimal digits make the alpha visible too. The last statement compares the
    // object's field with the script's own constant, and a difference would leave 'same' out of
    // the list.
    host.Run(QStringLiteral("begin\n"
                            "  ShowMessage(IntToHex(vdAlphaColor.clRed, 8));\n"
                            "  ShowMessage(IntToHex(vdAlphaColor.vdHexToColor('#FF8000'), 8));\n"
                            "  ShowMessage(IntToStr(vdAlphaColor.clCream));\n"
                            "  if vdAlphaColor.clWhite = clWhite then ShowMessage('same');\n"
                            "end."));
    EXPECT_EQ(host.shown, QStringList({"FFFF0000", "FFFF8000", "0", "same"}));
}

} // namespace
