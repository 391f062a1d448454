// The pro settings: the coupled setters and their corrections, the update bracket and the number
// of notifications, the copy order of Assign, the list view's own layout fields, the text and
// font views, and the font-style conversions.

#include "Vd.ProSettings.h"

#include "System.SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the change notifications of a settings object.
struct TChangeCounter {
    // OnChange keeps this counter's address, so a counter must not be copied or moved, and must
    // stay alive as long as its settings can still notify.
    explicit TChangeCounter(TVdProSettings &settings) { settings.OnChange = TNotifyEvent::Bind<&TChangeCounter::Changed>(this); }
    void Changed(TObject *) { ++Count; }
    int Count = 0;
};

TEST(ProSettings, ColoursAndRoundingTurnOnTheirFlagsOnceAndEqualValuesNotifyNothing)
{
    TVdProSettings s;
    TChangeCounter changes(s);
    // One colour write also sets the border width to 1, turns the fill on and ends the
    // transparency, yet the counter reads 1. The coupled changes have to stay inside a single
    // notification.
    s.SetBorderColor(TAlphaColor(0xFF112233));
    EXPECT_EQ(s.GetBorderWidth(), 1.0);
    EXPECT_TRUE(s.GetIsFill());
    EXPECT_FALSE(s.GetIsTransparent());
    EXPECT_EQ(changes.Count, 1);

    // A new object is needed here: s is already filled and opaque, so a flag wrongly turned on by
    // writing back an equal colour would not show on it.
    TVdProSettings fresh;
    TChangeCounter none(fresh);
    fresh.SetBackgroundColor(fresh.GetBackgroundColor());
    EXPECT_TRUE(fresh.GetIsTransparent());
    EXPECT_FALSE(fresh.GetIsFill());
    EXPECT_EQ(none.Count, 0);

    s.SetRoundWidth(10);
    EXPECT_TRUE(s.GetIsRound());
    // The flag and the radius are separate values. Turning rounding off keeps the width of 10.
    s.SetIsRound(false);
    EXPECT_EQ(s.GetRoundWidth(), 10);
}

TEST(ProSettings, OutOfRangeValuesAreCorrected)
{
    TVdProSettings s;
    // The cases share s and run in order, so the weight goes to 900 and then to 0. The getters
    // return double so that whole and fractional settings fit one table.
    struct {
        const char *what;
        std::function<void()> set;
        std::function<double()> get;
        double stored;
    } const cases[] = {
        {"weight 1200", [&] { s.SetFontWeight(1200); }, [&] { return s.GetFontWeight(); }, 900},
        {"weight -5", [&] { s.SetFontWeight(-5); }, [&] { return s.GetFontWeight(); }, 0},
        {"font size 0", [&] { s.SetFontSize(0); }, [&] { return s.GetFontSize(); }, 1},
        {"shadow opacity 2", [&] { s.SetShadowOpacity(2); }, [&] { return s.GetShadowOpacity(); }, 1},
        {"shadow softness -1", [&] { s.SetShadowSoftness(-1); }, [&] { return s.GetShadowSoftness(); }, 0},
        {"border width -3", [&] { s.SetBorderWidth(-3); }, [&] { return s.GetBorderWidth(); }, 0},
        {"corner radius -1", [&] { s.SetCornerRadius(-1); }, [&] { return s.GetCornerRadius(); }, 0},
    };
    for (const auto &c : cases) {
        c.set();
        EXPECT_EQ(c.get(), c.stored) << c.what;
    }

    TVdProListViewSettings list;
    // The list view corrects upwards to a minimum instead of refusing: 0 columns become 1, a
    // height of 10 becomes 24 and a width of 5 becomes 40.
    list.SetColCount(0);
    EXPECT_EQ(list.GetColCount(), 1);
    list.SetItemHeight(10);
    EXPECT_EQ(list.GetItemHeight(), 24);
    list.SetItemWidth(5);
    EXPECT_EQ(list.GetItemWidth(), 40);
}

TEST(ProSettings, AssignCopiesExactlyTheSourcesValuesWithOneNotification)
{
    TVdProSettings source;
    source.SetBorderColor(TAlphaColor(0xFF010203)); // makes it filled and opaque...
    source.SetIsFill(false);                          // ...which the source then undoes
    source.SetIsTransparent(true);
    // Undoes the width of 1 that came with the border colour, so a target that merely replayed the
    // colour would differ from the source.
    source.SetBorderWidth(0);
    source.SetRoundHeight(9);
    source.SetIsRound(false);
    source.SetFontStyle(TFontStyle::fsItalic);
    source.SetPictureSource(QStringLiteral("a.png"));

    TVdProSettings target;
    TChangeCounter changes(target);
    // The target must end with the source's flags even though writing a colour or a radius turns
    // flags on. A copy that goes through the setters has to write colours and radii first, then
    // the border width and the flags.
    target.Assign(&source);
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(target.GetBorderColor(), TAlphaColor(0xFF010203));
    EXPECT_FALSE(target.GetIsFill());
    EXPECT_TRUE(target.GetIsTransparent());
    EXPECT_EQ(target.GetBorderWidth(), 0);
    EXPECT_EQ(target.GetRoundHeight(), 9);
    EXPECT_FALSE(target.GetIsRound());
    // Italic is bit 1 of the style mask, hence 2.
    EXPECT_EQ(FontStylesToInt(target.GetFontStyle()), 2);
    EXPECT_EQ(target.GetPictureSource(), "a.png");

    // Nested in an open bracket: nothing until the bracket closes.
    target.BeginUpdate();
    // Gives the second copy a real difference to carry, so the silence checked next comes from the
    // open bracket.
    source.SetFontSize(20);
    target.Assign(&source);
    EXPECT_EQ(changes.Count, 1);
    target.EndUpdate();
    EXPECT_EQ(changes.Count, 2);

    TVdProButtonSettings button;
    TVdProButtonSettings buttonSource;
    buttonSource.SetHoverColor(TAlphaColor(0xFF00FF00));
    // The hover colour belongs to the button settings, not to the base, and is still covered by
    // the same single notification. The list view below behaves differently.
    TChangeCounter buttonChanges(button);
    button.Assign(&buttonSource);
    EXPECT_EQ(button.GetHoverColor(), TAlphaColor(0xFF00FF00));
    EXPECT_EQ(buttonChanges.Count, 1);

    EXPECT_THROW(target.Assign(nullptr), EConvertError);
    EXPECT_THROW(button.Assign(nullptr), EConvertError);
    button.SetHoverColor(TAlphaColor(0xFF000001)); // the failed copy left no bracket open
    // With a bracket left open by the failed copy, this write would be held back and the count
    // would stay at 1.
    EXPECT_EQ(buttonChanges.Count, 2);
}

TEST(ProSettings, AListViewsLayoutNotifiesOncePerDifferingValueAfterTheBase)
{
    TVdProListViewSettings source;
    source.SetColCount(3);
    source.SetItemHeight(80);
    TVdProListViewSettings target;
    TChangeCounter changes(target);
    target.Assign(&source);
    // No base value was changed on the source, so the base part notifies once even when it has
    // nothing new to copy.
    EXPECT_EQ(changes.Count, 3); // the base part, then ColCount and ItemHeight
    EXPECT_EQ(target.GetColCount(), 3);
    // The qualified call reaches the base getter, which the list view's own version hides. The two
    // read different values, 3 and -1.
    EXPECT_EQ(target.TVdProSettings::GetColCount(), -1); // the base layout fields stay unused
}

TEST(ProSettings, TheViewsWriteThroughTheOwnersSetters)
{
    TVdProSettings s;
    TChangeCounter changes(s);
    TVdTextSettings *text = s.TextSettings();
    EXPECT_EQ(text->GetHorzAlign(), TTextAlign::Center);
    text->SetHorzAlign(TTextAlign::Trailing);
    EXPECT_EQ(s.GetFontHorzAlign(), TVdFontAlign::faTrailing);
    text->Font()->SetFamily(QStringLiteral("Inter"));
    EXPECT_EQ(s.GetFontName(), "Inter");
    // Mask 3 is bits 0 and 1, so two styles are set by one write and one notification.
    text->Font()->AssignStyleFromVariant(Variant(3));
    EXPECT_EQ(text->Font()->StyleAsInt(), 3);
    EXPECT_EQ(changes.Count, 3);
    // The settings object hands out itself as BackColor, not a separate view object.
    EXPECT_EQ(s.BackColor(), &s);
}

TEST(FontStyles, ScriptValuesConvertToStyleSets)
{
    // The bounds are inclusive, so 0 to 2 makes three elements.
    Variant ordinals = Variant::Array(0, 2);
    ordinals.ArrayItemForWrite(0) = Variant(0);
    ordinals.ArrayItemForWrite(1) = Variant(2);
    // An ordinal beyond the known styles is dropped: 0 and 2 give 1 + 4 = 5, and 7 adds nothing.
    // In the same way a mask keeps its low four bits, so 0x1F becomes 0xF.
    ordinals.ArrayItemForWrite(2) = Variant(7);
    struct {
        const char *what;
        Variant value;
        int mask;
    } const cases[] = {
        {"array 0, 2, 7", ordinals, 5},
        {"mask 3", Variant(3), 3},
        {"mask with high bits", Variant(0x1F), 0xF},
        {"empty", Variant(), 0},
        {"null", Variant::Null(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontStylesToInt(FontStylesFromVariant(c.value)), c.mask) << c.what;
}

} // namespace
