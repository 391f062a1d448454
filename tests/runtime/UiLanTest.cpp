// The UI language: which language ids mean Turkish, picking a half of a bilingual text, and
// deciding the language once.

#include "UiLanguage.h"

#include <gtest/gtest.h>

TEST(UiLanguage, LanguageIdsThatMeanTurkish)
{
    // The id is trimmed and its case ignored, and what counts is the language part before "_" or
    // "-". That part must match whole: "tur" and "trk" fail, and so does "en-TR", where only the
    // region is Turkish.
    const struct {
        const char *id;
        bool turkish;
    } cases[] = {
        {"tr", true},  {"TR", true},     {"tu", true},      {"tr_TR", true}, {"tr-CY", true},
        {" tr-TR ", true}, {"tur", false}, {"en-TR", false}, {"en", false},   {"", false},
        {"trk", false}, {"t", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsTurkishLanguageId(QString::fromLatin1(c.id)), c.turkish) << c.id;
        // Each pass needs its own pin: creating it forgets the language cached by the pass before.
        TPinnedUiLanguage pinned(QString::fromLatin1(c.id));
        EXPECT_EQ(IsTurkishLocale(), c.turkish) << c.id;
        EXPECT_EQ(CurrentUiLanguage(), c.turkish ? "tr" : "en") << c.id;
        EXPECT_EQ(IsTurkishUi(), c.turkish) << c.id;
    }
}

TEST(UiLanguage, LocalizePicksTheHalfOfTheLanguage)
{
    const struct {
        const char *text;
        const char *english;
        const char *turkish;
    } cases[] = {
        {"Save|Kaydet", "Save", "Kaydet"},
        {"a|b|c", "a", "b|c"}, // only the first bar separates
        {"whole", "whole", "whole"},
        {"|x", "", "x"},
        {"x|", "x", ""},
        {"", "", ""},
        {"a | b", "a ", " b"}, // no trimming
    };
    for (const auto &c : cases) {
        {
            // The inner block ends the English pin first, so its destructor clears the locale
            // service before the Turkish pin sets its own.
            TPinnedUiLanguage pinned(English());
            EXPECT_EQ(Localize(QString::fromUtf8(c.text)), QString::fromUtf8(c.english)) << c.text;
        }
        TPinnedUiLanguage pinned(Turkish());
        EXPECT_EQ(Localize(QString::fromUtf8(c.text)), QString::fromUtf8(c.turkish)) << c.text;
    }
}

TEST(UiLanguage, AnEmptySeparatorKeepsTheTextWhole)
{
    // Turkish is pinned because a split would then be visible as "Kaydet" alone.
    TPinnedUiLanguage pinned(Turkish());
    EXPECT_EQ(Localize(QStringLiteral("Save|Kaydet"), QString()), "Save|Kaydet");
    EXPECT_EQ(Localize(QStringLiteral("Save::Kaydet"), QStringLiteral("::")), "Kaydet");
}

TEST(UiLanguage, TheLanguageIsDecidedOnce)
{
    TPinnedUiLanguage pinned(Turkish());
    EXPECT_EQ(Localize(QStringLiteral("Save|Kaydet")), "Kaydet");
    // Changing the id does not clear the cached answer, so the Turkish choice made by the first
    // Localize call stands.
    pinned.Locale().SetId(English()); // the system language changes while the program runs
    EXPECT_EQ(Localize(QStringLiteral("Save|Kaydet")), "Kaydet");
    EXPECT_TRUE(IsTurkishUi());
}
