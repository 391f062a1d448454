#include "uBottomNav.h"

#include "uAppIcons.h"
#include "uAppUi.h"

namespace {

constexpr TAlphaColor kActiveColor{0xFF1D4ED8};
constexpr TAlphaColor kIdleColor{0xFF95A1B0};
constexpr TAlphaColor kPillFill{0xFFEFF6FF};
constexpr float kTabHeight = 72;
constexpr float kPillWidth = 46, kPillHeight = 30;
constexpr float kIconSize = 21;
constexpr float kAddSize = 58;

// The four tabs in order: their slot of five (the middle slot is the add button's), icon,
// caption, caption size and the item they report.
struct TNavTab {
    int Slot;
    TAppIcon Icon;
    const char *Caption;
    float CaptionSize;
    TNavItem Item;
};
constexpr TNavTab kTabs[TBottomNav::TabCount] = {
    {0, TAppIcon::aiGrid, "Uygulamalar", 9, TNavItem::niApps},
    {1, TAppIcon::aiHeart, "Favoriler", 10, TNavItem::niFavorites},
    {3, TAppIcon::aiClock, "Geçmiş", 10, TNavItem::niRecent},
    {4, TAppIcon::aiUser, "Profil", 10, TNavItem::niProfile},
};

void NoHits(TControl *control)
{
    control->SetHitTest(false);
}

} // namespace

TBottomNav::TBottomNav(TComponent *AOwner) : TRectangle(AOwner)
{
    SetAlign(TAlignLayout::Bottom);
    SetHeight(BarHeight);
    SetPlainFill(this, ShellColors::White);
    SetClipChildren(false); // the add button stands out above the bar

    auto *line = new TRectangle(this);
    line->SetParent(this);
    line->SetAlign(TAlignLayout::Top);
    line->SetHeight(1);
    SetPlainFill(line, ShellColors::CardOutline);
    NoHits(line);

    for (int i = 0; i < TabCount; ++i) {
        auto *tab = new TRectangle(this);
        tab->SetParent(this);
        tab->Fill()->SetKind(TBrushKind::None);
        tab->Stroke()->SetKind(TBrushKind::None);
        tab->SetCursor(crHandPoint);
        tab->SetTag(i);
        tab->SetOnClick(TNotifyEvent::Bind<&TBottomNav::TabClick>(this));
        FItems[i] = tab;

        auto *pill = new TRectangle(this);
        pill->SetParent(tab);
        pill->SetBounds(0, 8, kPillWidth, kPillHeight);
        SetPlainFill(pill, kPillFill);
        SetCornerRadius(pill, 15);
        NoHits(pill);
        FPills[i] = pill;

        FIcons[i] = CreateIcon(this, tab, kTabs[i].Icon, TRectF(0, 13, kIconSize, 13 + kIconSize), kIdleColor, 1.8f);
        NoHits(FIcons[i]);
        FLabels[i] = CreateLabel(this, tab, QString::fromUtf8(kTabs[i].Caption), TRectF(0, 42, 60, 62), kIdleColor,
                                 true, TTextAlign::Center, kTabs[i].CaptionSize);
        FLabels[i]->TextSettings()->SetWordWrap(false);
    }

    // The disc's shadow is drawn by a disc of its own beneath the button: a shadow effect draws
    // its control and the children through a picture it keeps, and the "+" went missing from
    // that picture for good after a resize, a sign-out and a sign-in.
    const auto disc = [this] {
        auto *e = new TEllipse(this);
        e->SetParent(this);
        e->SetBounds(0, -AddButtonRise, kAddSize, kAddSize);
        ApplyGradient(e, TAlphaColor(0xFF3B82F6), kActiveColor, true);
        e->Stroke()->SetKind(TBrushKind::Solid);
        e->Stroke()->SetColor(ShellColors::White);
        e->Stroke()->SetThickness(4);
        return e;
    };
    FAddShadow = disc();
    AddShadow(FAddShadow, kActiveColor, 0.38f, 6, 90, 0.5f);
    NoHits(FAddShadow);
    FAddButton = disc();
    FAddButton->SetCursor(crHandPoint);
    FAddButton->SetOnClick(TNotifyEvent::Bind<&TBottomNav::AddClick>(this));
    FAddIcon = CreateIcon(this, FAddButton, TAppIcon::aiPlus, TRectF(19, 19, 39, 39), ShellColors::White, 2.2f);
    NoHits(FAddIcon);

    SetOnResize(TNotifyEvent::Bind<&TBottomNav::Resized>(this));
    LayoutNavItems();
    UpdateActiveItem();
}

TNavItem TBottomNav::TabItem(int ATab)
{
    return kTabs[ATab].Item;
}

void TBottomNav::SetActiveItem(TNavItem AItem)
{
    FActive = AItem;
    UpdateActiveItem();
}

void TBottomNav::SetBottomInset(float AInset)
{
    const float inset = std::max(0.0f, AInset);
    if (inset == FBottomInset)
        return;
    FBottomInset = inset;
    SetHeight(BarHeight + inset);
    LayoutNavItems();
}

void TBottomNav::Resized(TObject *)
{
    LayoutNavItems();
}

void TBottomNav::LayoutNavItems()
{
    const float slot = GetWidth() / 5;
    for (int i = 0; i < TabCount; ++i) {
        FItems[i]->SetBounds(kTabs[i].Slot * slot, 2, slot, kTabHeight);
        FPills[i]->Position()->SetX((slot - kPillWidth) / 2);
        FIcons[i]->Position()->SetX((slot - kIconSize) / 2);
        FLabels[i]->SetBounds(0, 42, slot, 20);
    }
    FAddShadow->Position()->SetX((GetWidth() - kAddSize) / 2);
    FAddButton->Position()->SetX((GetWidth() - kAddSize) / 2);
}

void TBottomNav::UpdateActiveItem()
{
    for (int i = 0; i < TabCount; ++i) {
        const bool active = kTabs[i].Item == FActive; // niAdd marks none
        const TAlphaColor color = active ? kActiveColor : kIdleColor;
        FPills[i]->SetVisible(active);
        FIcons[i]->Stroke()->SetColor(color);
        FLabels[i]->TextSettings()->SetFontColor(color);
    }
}

void TBottomNav::TabClick(TObject *Sender)
{
    auto *tab = dynamic_cast<TRectangle *>(Sender);
    if (!tab || tab->GetTag() < 0 || tab->GetTag() >= TabCount)
        return;
    const TNavItem item = kTabs[tab->GetTag()].Item;
    SetActiveItem(item);
    OnNavigate(this, item);
}

void TBottomNav::AddClick(TObject *)
{
    // The active tab stays as it was: the add button only asks for the join dialog.
    PulseOpacity(FAddButton, 0.72f, 0.07f, 0.1f);
    OnNavigate(this, TNavItem::niAdd);
}
