#pragma once
// The bar at the bottom of the signed-in shell: four tabs (apps, favourites, recent, profile)
// and a raised round "add" button in the middle slot that asks for the join dialog.

#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <array>

enum class TNavItem { niApps, niFavorites, niAdd, niRecent, niProfile };

// A tab or the add button was pressed (Sender is the bar).
VD_EVENT_TYPE(TNavEvent, TObject *, TNavItem);
Q_DECLARE_METATYPE(TNavEvent)

class TBottomNav : public TRectangle {
    Q_OBJECT

public:
    static constexpr int TabCount = 4;
    static constexpr float BarHeight = 76;
    // How far the add button stands out above the bar.
    static constexpr float AddButtonRise = 24;

    explicit TBottomNav(TComponent *AOwner = nullptr);

    TNavItem GetActiveItem() const { return FActive; }
    // Marks the tab of AItem (none for niAdd); does not report a navigation.
    void SetActiveItem(TNavItem AItem);
    float GetBottomInset() const { return FBottomInset; }
    // Room below the tabs (a safe area); negative counts as none.
    void SetBottomInset(float AInset);

    TNavEvent OnNavigate;

    // The tab's item and the press handlers (public for the shell's tests).
    static TNavItem TabItem(int ATab);
    void TabClick(TObject *Sender);
    void AddClick(TObject *Sender);

    TRectangle *Tab(int i) const { return FItems[i]; }
    TLabel *TabLabel(int i) const { return FLabels[i]; }
    TPath *TabIcon(int i) const { return FIcons[i]; }
    TRectangle *TabPill(int i) const { return FPills[i]; }
    TEllipse *AddButton() const { return FAddButton; }

private:
    void LayoutNavItems();
    void UpdateActiveItem();
    void Resized(TObject *Sender);

    std::array<TRectangle *, TabCount> FItems{};
    std::array<TLabel *, TabCount> FLabels{};
    std::array<TPath *, TabCount> FIcons{};
    std::array<TRectangle *, TabCount> FPills{};
    TPath *FAddIcon = nullptr;
    TEllipse *FAddButton = nullptr;
    TEllipse *FAddShadow = nullptr; // beneath the button, with its shadow
    TNavItem FActive = TNavItem::niApps;
    float FBottomInset = 0;
};
