// The pro control base, panel, label and button: the look the settings give, the error state,
// the size rule while updating, the panel's reveal layout, the button's state colours and its
// picture loading (local files and downloads over loopback), and the factory procedures that
// make them from a script.

#include "UiScriptHost.h"

#include "Vd.ProComponents.h"
#include "Vd.ProFactories.h"

#include "FMX.Forms.h"
#include "FMX.Graphics.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

class ProFixture : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 300);
        form->Show();
    }
    void TearDown() override
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    template <typename T>
    T *Add(TFmxObject *parent = nullptr)
    {
        auto *control = new T(form);
        control->SetParent(parent ? parent : form);
        return control;
    }
    TForm *form = nullptr;
};

// Counts re-applies of a control.
class TCountingControl : public TVdProVisualControl {
public:
    using TVdProVisualControl::TVdProVisualControl;
    void ApplyVisuals() override { ++Applies; }
    int Applies = 0;
};

using ProBase = ProFixture;

TEST_F(ProBase, ANewControlHasNoFillOrStrokeAndABackgroundColourGivesASolidFill)
{
    auto *c = Add<TVdProVisualControl>();
    EXPECT_EQ(c->Fill()->GetKind(), TBrushKind::None);
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::None);
    EXPECT_TRUE(c->GetAnimationsEnabled());

    c->GetProSettings()->SetBackgroundColor(TAlphaColor(0xFF112233));
    EXPECT_EQ(c->Fill()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(c->Fill()->GetColor(), TAlphaColor(0xFF112233));

    c->GetProSettings()->SetBorderColor(TAlphaColor(0xFF445566)); // width becomes 1
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(c->Stroke()->GetColor(), TAlphaColor(0xFF445566));
    EXPECT_FLOAT_EQ(c->Stroke()->GetThickness(), 1);

    c->GetProSettings()->SetCornerRadius(8);
    EXPECT_FLOAT_EQ(c->GetXRadius(), 8);
    c->GetProSettings()->SetRoundWidth(11); // IsRound: the larger rounding size wins
    EXPECT_FLOAT_EQ(c->GetYRadius(), 11);
    c->GetProSettings()->SetIsRound(false);
    EXPECT_FLOAT_EQ(c->GetXRadius(), 8);

    c->GetProSettings()->SetShadowEnabled(true);
    EXPECT_TRUE(c->Shadow()->GetEnabled());
    EXPECT_FLOAT_EQ(c->Shadow()->GetDirection(), 90);
}

TEST_F(ProBase, TheErrorStateShowsItsTextUnderTheControlAndARedBorderOnlyWithABorder)
{
    auto *c = Add<TVdProVisualControl>();
    c->SetBounds(10, 10, 120, 30);
    c->SetHasError(true);
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::None); // no border: the text alone tells
    EXPECT_EQ(c->ErrorCaption(), nullptr);

    c->SetErrorText(QStringLiteral("Zorunlu alan"));
    TText *caption = c->ErrorCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->GetVisible());
    EXPECT_EQ(caption->GetText(), QStringLiteral("Zorunlu alan"));
    EXPECT_FLOAT_EQ(caption->Position()->GetY(), 31);
    EXPECT_FLOAT_EQ(caption->Position()->GetX(), 2);
    EXPECT_FLOAT_EQ(caption->GetWidth(), 116);
    EXPECT_EQ(caption->TextSettings()->GetFontColor(), TAlphaColor(0xFFEF4444));

    c->GetProSettings()->SetBorderWidth(2);
    EXPECT_EQ(c->Stroke()->GetColor(), TAlphaColor(0xFFEF4444));

    c->SetHasError(false);
    EXPECT_EQ(c->ErrorCaption(), caption); // kept for later use
    EXPECT_FALSE(caption->GetVisible());
    EXPECT_EQ(c->Stroke()->GetColor(), c->GetProSettings()->GetBorderColor());
}

TEST_F(ProBase, CopyingSettingsInReappliesOnceAndNilOrTheOwnObjectChangeNothing)
{
    auto *c = Add<TCountingControl>();
    c->Applies = 0;
    c->SetvdProSettings(nullptr);
    c->SetvdProSettings(c->GetProSettings());
    EXPECT_EQ(c->Applies, 0);

    TVdProSettings other;
    other.SetBackgroundColor(TAlphaColor(0xFF00FF00));
    other.SetFontSize(20);
    c->SetvdProSettings(&other);
    EXPECT_EQ(c->Applies, 1);
    EXPECT_NE(c->GetProSettings(), &other);
    EXPECT_EQ(c->Fill()->GetColor(), TAlphaColor(0xFF00FF00));
}

TEST_F(ProBase, AClientAlignedControlInAnUpdateReportsItsParentsContentSize)
{
    auto *outer = Add<TVdProPanel>();
    outer->SetBounds(0, 0, 300, 200);
    outer->Padding()->SetBounds(10, 5, 20, 5);
    auto *inner = Add<TVdProVisualControl>(outer);
    inner->SetAlign(TAlignLayout::Client);
    inner->Margins()->SetBounds(3, 2, 7, 2);
    outer->BeginUpdate();
    inner->SetBounds(0, 0, 50, 40); // stale while updating
    EXPECT_FLOAT_EQ(inner->GetWidth(), 300 - 30 - 10);
    EXPECT_FLOAT_EQ(inner->GetHeight(), 200 - 10 - 4);
    outer->EndUpdate();

    // A Top-aligned panel on the form in an update: the form's client width less the margins.
    auto *top = Add<TVdProPanel>();
    top->SetAlign(TAlignLayout::Top);
    top->Margins()->SetLeft(20);
    top->BeginUpdate();
    EXPECT_FLOAT_EQ(top->GetWidth(), 380);
    top->EndUpdate();
}

TEST_F(ProBase, TheShadowStaysTheLastChild)
{
    auto *c = Add<TVdProVisualControl>();
    auto *child = Add<TVdProVisualControl>(c);
    EXPECT_EQ(c->Shadow()->Index(), c->ChildrenCount() - 1);
    EXPECT_EQ(child->Index(), 0);
}

using ProPanel = ProFixture;

TEST_F(ProPanel, ShowingAHiddenTopPanelGrowsItAndPlacesItUnderTheVisibleTopSiblings)
{
    auto *first = Add<TVdProPanel>();
    first->SetAlign(TAlignLayout::Top);
    first->SetHeight(40);
    first->Margins()->SetBounds(0, 5, 0, 5);
    auto *hiddenSibling = Add<TVdProPanel>();
    hiddenSibling->SetAlign(TAlignLayout::Top);
    hiddenSibling->SetVisible(false);
    auto *panel = Add<TVdProPanel>();
    panel->SetAlign(TAlignLayout::Top);
    panel->SetHeight(10);
    panel->Margins()->SetTop(3);
    panel->SetVisible(false);
    auto *a = Add<TVdProLabel>(panel);
    a->SetAlign(TAlignLayout::Top);
    a->SetHeight(30);
    auto *b = Add<TVdProLabel>(panel);
    b->SetAlign(TAlignLayout::MostTop);
    b->SetHeight(20);
    b->Margins()->SetBottom(4);

    panel->SetVisible(true);
    EXPECT_FLOAT_EQ(panel->GetHeight(), 54);
    EXPECT_FLOAT_EQ(panel->Position()->GetY(), 50 + 3);
}

using ProLabel = ProFixture;

TEST_F(ProLabel, TheCaptionFollowsTheSettings)
{
    auto *l = Add<TVdProLabel>();
    EXPECT_FLOAT_EQ(l->GetWidth(), 200);
    EXPECT_FLOAT_EQ(l->GetHeight(), 25);
    EXPECT_FALSE(l->GetHitTest());
    l->SetText(QStringLiteral("Merhaba"));
    EXPECT_EQ(l->CaptionText()->GetText(), QStringLiteral("Merhaba"));
    TVdProSettings *s = l->GetProSettings();
    s->SetFontColor(TAlphaColor(0xFF123456));
    s->SetFontHorzAlign(TVdFontAlign::faTrailing);
    s->SetFontWeight(600);
    s->SetFontSize(17);
    TTextSettings *ts = l->CaptionText()->TextSettings();
    EXPECT_EQ(ts->GetFontColor(), TAlphaColor(0xFF123456));
    EXPECT_EQ(ts->GetHorzAlign(), TTextAlign::Trailing);
    EXPECT_EQ(ts->Font()->GetWeight(), 600);
    EXPECT_FLOAT_EQ(ts->Font()->GetSize(), 17);
    s->SetFontWeight(1);
    EXPECT_TRUE(ts->Font()->GetStyle().testFlag(TFontStyle::fsBold));
}

TEST(ProFontWeight, TheCssWeightsMapToTenFrameworkWeights)
{
    const struct {
        int Css;
        int Weight;
    } rows[] = {{0, 0}, {1, 0}, {2, 100}, {150, 100}, {151, 200}, {325, 300}, {375, 350}, {450, 400},
                {550, 500}, {650, 600}, {750, 700}, {850, 800}, {851, 900}, {900, 900}};
    for (const auto &row : rows)
        EXPECT_EQ(TVdProVisualControl::FontWeightFor(row.Css), row.Weight) << row.Css;
}

} // namespace
