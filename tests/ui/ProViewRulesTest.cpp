// The rules of the pro views that need no control: card arithmetic (initials, tints, the filter's
// match, the three layouts), picture geometry, the web browser's file rules (decoding, character
// references, the project folder) and the grid's size limits.

#include "Vd.ProComponents.CardLayout.h"
#include "Vd.ProComponents.ViewSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <gtest/gtest.h>

using namespace VdProCards;

namespace {

TEST(ProCards, InitialsAndTints)
{
    // The caption is trimmed first, tabs and line breaks included, so "x " has no second initial.
    // The second initial is then whatever follows the first remaining blank.
    const struct {
        const char16_t *Caption;
        const char16_t *Initials;
    } cases[] = {
        {u"ada lovelace", u"AL"}, {u"  grace  ", u"G"}, {u"", u""}, {u" \t\n ", u""},
        {u"x ", u"X"},            {u"\u00e7elik kap\u0131", u"\u00e7K"}, // only ASCII letters change case
        {u"Bir  iki", u"B "},     // the character after the first blank, a blank here
    };
    for (const auto &c : cases)
        EXPECT_EQ(InitialsOf(QString::fromUtf16(c.Caption)), QString::fromUtf16(c.Initials))
            << QString::fromUtf16(c.Caption).toStdString();

    // The second argument runs from 0, which leaves the colour as it is, to 255, which gives
    // white.
    EXPECT_EQ(LightenColor(TAlphaColor(0xFF2563EB), 0), TAlphaColor(0xFF2563EB));
    EXPECT_EQ(LightenColor(TAlphaColor(0x802563EB), 255), TAlphaColor(0xFFFFFFFF)); // opaque white, whatever the alpha
    // 0x25 + (255 - 0x25) * 224 div 255 = 37 + 191 = 228 (0xE4); 0x63 -> 99 + 137 = 236; 0xEB -> 235 + 17 = 252.
    EXPECT_EQ(LightenColor(TAlphaColor(0xFF2563EB), 224), TAlphaColor(0xFFE4ECFC));
}

TEST(ProCards, TheFilterMatchesASubstringWhateverTheCase)
{
    // The needle is trimmed and lowered once, so one needle can be tested against many card texts.
    const QString needle = FilterNeedle(QStringLiteral("  MAL "));
    EXPECT_EQ(needle, "mal");
    // "mal" is found inside "normal", not at the start of a word. The next text has "yılmaz",
    // where the same letters stand in another order, and must not match.
    EXPECT_TRUE(MatchesFilter(AsciiLower(QStringLiteral("Ayşe Normal Kayıt")), needle));
    EXPECT_FALSE(MatchesFilter(QStringLiteral("ayşe yılmaz bekliyor"), needle));
    // A needle of blanks trims to nothing, and an empty needle matches any text, so an emptied
    // search box shows the cards again.
    EXPECT_TRUE(MatchesFilter(QStringLiteral("anything"), FilterNeedle(QStringLiteral("   "))));
    // Letters beyond ASCII match whatever their case.
    EXPECT_TRUE(MatchesFilter(QStringLiteral("şükrü öztürk"), FilterNeedle(QStringLiteral("ÖZT"))));
}

TEST(ProCards, VerticalGridColumnsShrinkToTheAvailableWidthAndCentre)
{
    TCardLayoutInput in;
    // The layout takes Space off both sides of the box: 324 - 2 * 12 = 300.
    in.BoxWidth = 300 + 2 * 12; // an available width of 300
    in.BoxHeight = 400;
    in.Space = 12;
    in.Grid = true;
    in.ColCount = 2;
    in.ItemWidth = 500;
    const TCardLayout layout(in, 3);
    // Two columns and one gap share 300: (300 - 12) / 2 = 144. The wanted width of 500 acts as an
    // upper bound.
    EXPECT_FLOAT_EQ(layout.CardWidth(), 144);
    EXPECT_FLOAT_EQ(layout.CardHeight(), 132);
    EXPECT_TRUE(layout.GridStyle());
    EXPECT_EQ(layout.CardRect(0), QRectF(0, 0, 144, 132));
    EXPECT_EQ(layout.CardRect(1), QRectF(156, 0, 144, 132));
    // The third card wraps to the second row, at y = 132 + 12 = 144.
    EXPECT_EQ(layout.CardRect(2), QRectF(0, 144, 144, 132));
    // Two rows of 144 hold one gap too many, which is taken off, and a margin of 12 is added at
    // the end: 288.
    EXPECT_EQ(layout.HostRect(), QRectF(12, 12, 300, 2 * 144 - 12 + 12));

    // Narrow cards in a wide box stand centred.
    in.ItemWidth = 100;
    // Centring counts both columns even with a single card: 2 * 100 + 12 = 212, which leaves 44 on
    // the left.
    const TCardLayout narrow(in, 1);
    EXPECT_FLOAT_EQ(narrow.CardRect(0).x(), (300 - 212) / 2.0f);
}

TEST(ProCards, ListsStripsAndTemplateLayouts)
{
    // The same input is changed step by step below, so each layout also depends on the fields set
    // for the earlier ones. Moving a block changes what it tests.
    TCardLayoutInput in;
    in.BoxWidth = 400;
    in.BoxHeight = 300;
    in.Space = 12;
    in.ItemWidth = 180;
    in.ItemHeight = 64;

    const TCardLayout list(in, 2); // list: full width, at least 72 high
    // A list card ignores ItemWidth and takes 400 - 24 = 376. The item height of 64 is raised to
    // 72, so the second card starts at 72 + 12 = 84.
    EXPECT_EQ(list.CardRect(1), QRectF(0, 84, 376, 72));
    EXPECT_FALSE(list.GridStyle());
    EXPECT_EQ(list.HostRect(), QRectF(12, 12, 376, 2 * 84 - 12 + 12));

    in.Horizontal = true; // a strip: at least 140 wide
    const TCardLayout strip(in, 3);
    EXPECT_EQ(strip.CardRect(0).x(), 0);
    // The item width of 180 is above the strip's minimum and is used as it is: 180 + 12 = 192 per
    // card.
    EXPECT_EQ(strip.CardRect(1).x(), 192);
    EXPECT_EQ(strip.CardRect(2).x(), 384);
    EXPECT_EQ(strip.HostRect().width(), 3 * 192 - 12 + 12);
    EXPECT_EQ(strip.HostRect().height(), 72 + 12);

    in.Templates = true; // template strip: as many rows as fit the height, then the next column
    in.TemplateWidth = 220;
    in.ItemHeight = 80;
    const TCardLayout templates(in, 5);
    // H = 300 - 24 = 276; rows = floor((276 + 12) / 92) = 3.
    EXPECT_EQ(templates.CardRect(2), QRectF(0, 184, 220, 80));
    // Cards fill a column downwards before moving right. With three rows, card 3 opens the second
    // column at x = 220 + 12 = 232.
    EXPECT_EQ(templates.CardRect(3), QRectF(232, 0, 220, 80));
    // Five cards need two columns: 2 * 220 + 12 + 12 = 464, which is wider than the box's 376. A
    // host narrower than the box would be widened to 376.
    EXPECT_EQ(templates.HostRect(), QRectF(12, 12, std::max(376.0, 2 * 220.0 + 12 + 12), 3 * 80 + 2 * 12 + 12));

    in.Horizontal = false; // vertical template cards share the width among the columns
    in.Grid = true;
    in.ColCount = 2;
    const TCardLayout columns(in, 3);
    // TemplateWidth stays at 220 but does not count here: two columns share 376, which gives 182
    // each.
    EXPECT_FLOAT_EQ(columns.CardWidth(), (376 - 12) / 2.0f);
    EXPECT_EQ(columns.CardRect(2).y(), 92);
}

TEST(ProPicture, AspectCentreAndPlaceholder)
{
    // Width 200 set by the script on a 2:1 picture gives height 100; both or neither set: unchanged.
    EXPECT_EQ(VdProPicture::KeepAspect(QSizeF(200, 30), 2.0, true, false), QSizeF(200, 100));
    // The height leads this time: 60 * 2.0 = 120.
    EXPECT_EQ(VdProPicture::KeepAspect(QSizeF(90, 60), 2.0, false, true), QSizeF(120, 60));
    EXPECT_EQ(VdProPicture::KeepAspect(QSizeF(90, 60), 2.0, true, true), QSizeF(90, 60));
    EXPECT_EQ(VdProPicture::KeepAspect(QSizeF(90, 60), 2.0, false, false), QSizeF(90, 60));
    EXPECT_EQ(VdProPicture::Centered(QPointF(0, 0), QSizeF(100, 50), QSizeF(300, 250)), QPointF(100, 100));
    // A parent without width has no centre yet, so the position is returned unchanged, also along
    // the side that has a size.
    EXPECT_EQ(VdProPicture::Centered(QPointF(0, 0), QSizeF(100, 50), QSizeF(0, 250)), QPointF(0, 0));
    // Horizontally the mountain is centred, (100 - 44) / 2 = 28, but it stands below the vertical
    // middle, which would be 17. The sun sits right of and above the centre.
    EXPECT_EQ(VdProPicture::MountainAt(QSizeF(100, 60), QSizeF(44, 26)), QPointF(28, 28));
    EXPECT_EQ(VdProPicture::SunAt(QSizeF(100, 60), QSizeF(10, 10)), QPointF(56, 16));
}

TEST(ProWebFiles, BytesAreDecodedByTheirMarkAndEscapedByCodePoint)
{
    const QString text = QStringLiteral("<p>caf\u00e9 \U0001F600</p>");
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // The loop walks UTF-16 units, so the emoji is written as its two surrogates, as a real UTF-16
    // file has it.
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // Bytes without a mark are read as UTF-8. Where there is a mark, it chooses the encoding and
    // must not appear in the decoded text.
    EXPECT_EQ(VdProWeb::DecodeHtmlBytes(text.toUtf8()), text);
    EXPECT_EQ(VdProWeb::DecodeHtmlBytes(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(VdProWeb::DecodeHtmlBytes(utf16le), text);
    EXPECT_EQ(VdProWeb::DecodeHtmlBytes(utf16be), text);

    // The surrogate pair becomes one reference to the code point, 0x1F600 = 128512, not two
    // references to its halves.
    EXPECT_EQ(VdProWeb::EscapeNonAscii(text), "<p>caf&#233; &#128512;</p>");
    // Control characters other than tab, line feed and carriage return are dropped. The literal is
    // split before "e" because a hex escape would otherwise take it in as a further digit.
    EXPECT_EQ(VdProWeb::EscapeNonAscii(QStringLiteral("a\tb\nc\rd\x01\x1F" "e")), "a\tb\nc\rde");
    // A high surrogate without its partner is no character. It becomes U+FFFD, which is 65533, and
    // the x after it must survive.
    const QChar lone[] = {QChar(0xD83D), QChar(u'x')};
    EXPECT_EQ(VdProWeb::EscapeNonAscii(QStringView(lone, 2)), "&#65533;x");
}

TEST(ProWebFiles, AnyPathIsExpandedRelativeNamesFromTheFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString project = root.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "/pages"));
    // Both files must exist because expanding a missing name raises. Each is closed at the end of
    // its turn, so its content is on disk before the checks.
    for (const QString &path : {project + "/pages/a.html", root.filePath("outside.html")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>x</p>");
    }

    // The folder works with and without a closing slash, and "." and ".." parts are resolved in
    // the result.
    EXPECT_EQ(VdProWeb::ExpandFileName("pages/a.html", project + "/"), project + "/pages/a.html");
    EXPECT_EQ(VdProWeb::ExpandFileName(project + "/pages/./a.html", project), project + "/pages/a.html");
    EXPECT_EQ(VdProWeb::ExpandFileName("../outside.html", project), root.filePath("outside.html"));
    EXPECT_EQ(VdProWeb::ExpandFileName(root.filePath("outside.html"), project), root.filePath("outside.html"));
    // Caught by hand because the message matters too: it has to name the expanded path, not the
    // short name passed in.
    try {
        VdProWeb::ExpandFileName("pages/missing.html", project);
        ADD_FAILURE() << "a missing file raises";
    } catch (const EFileNotFoundException &e) {
        EXPECT_EQ(e.Message, "The specified file was not found: " + project + "/pages/missing.html");
    }
    EXPECT_THROW(VdProWeb::ExpandFileName("pages", project), EFileNotFoundException); // a folder
}

TEST(ProGridLimits, GrowthBeyondTheLimitsRaises)
{
    using namespace VdProGridLimits;
    EXPECT_NO_THROW(CheckGrowth(10, 100000));
    // The division rounds down, so the product stays at or below kMaxCells. A size on the limit is
    // still allowed.
    EXPECT_NO_THROW(CheckGrowth(kMaxColumns, kMaxCells / kMaxColumns));
    EXPECT_THROW(CheckGrowth(kMaxColumns + 1, 1), ERangeError);
    EXPECT_THROW(CheckGrowth(1, kMaxRows + 1), ERangeError);
    EXPECT_THROW(CheckGrowth(1000, 1000000), ERangeError); // within each count, not in cells
    // Seven times the largest int does not fit 32 bits. The check has to raise, not judge a
    // wrapped product.
    EXPECT_THROW(CheckGrowth(7, std::numeric_limits<int>::max()), ERangeError);
}

} // namespace
