#pragma once
// The styling model of the pro controls: one TVdProSettings object per control carries fill,
// border, rounding, font, picture, list layout and shadow. The control owns its object, listens to
// OnChange and re-applies itself on every notification; a script's own settings object is copied
// in with Assign (one notification), never shared.
//
// Every setter compares first (floats with SameValue) and does nothing for an equal value; a
// changed value is stored, corrected where the property says so, and notified through OnChange
// unless an update bracket is open. Some setters are coupled: a colour makes the object filled
// and opaque, a border colour gives a zero border a width of 1, a rounding size turns IsRound on.
// Assign copies in an order that lets the source's own flags win over those side effects.
//
// TVdTextSettings and TVdFontSettings are thin views over a settings object under the names the
// framework's text settings use; every write goes through the owner's setter.
//
// The two conversions between font-style sets and script values live here too.

#include "FMX.Types.h"
#include "System.Classes.h"
#include "System.Method.h"
#include "System.UITypes.h"

#include "diVariant.h"

#include <QPointer>

class TVdTextSettings;
class TVdFontSettings;
class TdiVirtualMachine;

namespace VdPro {
Q_NAMESPACE
enum class TVdFontAlign { faLeading, faCenter, faTrailing };
Q_ENUM_NS(TVdFontAlign)
enum class TVdListViewType { lvList, lvIcon, lvWaterFall };
Q_ENUM_NS(TVdListViewType)
} // namespace VdPro
using VdPro::TVdFontAlign;
using VdPro::TVdListViewType;

// The framework's alignment for a stored one, and back (Leading for anything unknown).
TTextAlign VdFontAlignToTextAlign(TVdFontAlign align);
TVdFontAlign VdTextAlignToFontAlign(TTextAlign align);

// The set's bits as an integer: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
int FontStylesToInt(TFontStyles styles);
// An empty or null value gives the empty set; an array adds the style of every element from 0
// to 3 (others are ignored); any other value is an integer whose low bits are the set.
TFontStyles FontStylesFromVariant(const Variant &value);

class TVdProSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor BackgroundColor READ GetBackgroundColor WRITE SetBackgroundColor)  // $FFFFFFFF
    Q_PROPERTY(TAlphaColor BorderColor READ GetBorderColor WRITE SetBorderColor)              // $FF000000
    Q_PROPERTY(bool IsTransparent READ GetIsTransparent WRITE SetIsTransparent)               // True
    Q_PROPERTY(bool IsFill READ GetIsFill WRITE SetIsFill)                                    // False
    Q_PROPERTY(double RoundHeight READ GetRoundHeight WRITE SetRoundHeight)                   // 6
    Q_PROPERTY(double RoundWidth READ GetRoundWidth WRITE SetRoundWidth)                      // 6
    Q_PROPERTY(bool IsRound READ GetIsRound WRITE SetIsRound)                                 // False
    Q_PROPERTY(double BorderWidth READ GetBorderWidth WRITE SetBorderWidth)                   // 0
    Q_PROPERTY(float CornerRadius READ GetCornerRadius WRITE SetCornerRadius)                 // 0
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)                    // $FF000000
    Q_PROPERTY(QString FontName READ GetFontName WRITE SetFontName)                           // "Segoe UI"
    Q_PROPERTY(float FontSize READ GetFontSize WRITE SetFontSize)                             // 12
    Q_PROPERTY(int FontWeight READ GetFontWeight WRITE SetFontWeight)                         // 0
    Q_PROPERTY(VdPro::TVdFontAlign FontVertAlign READ GetFontVertAlign WRITE SetFontVertAlign)       // faCenter
    Q_PROPERTY(VdPro::TVdFontAlign FontHorzAlign READ GetFontHorzAlign WRITE SetFontHorzAlign)       // faCenter
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)                              // False
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)                              // False
    Q_PROPERTY(bool PictureAutoFit READ GetPictureAutoFit WRITE SetPictureAutoFit)            // False
    Q_PROPERTY(bool PictureStretch READ GetPictureStretch WRITE SetPictureStretch)            // False
    Q_PROPERTY(QString PictureSource READ GetPictureSource WRITE SetPictureSource)            // empty
    Q_PROPERTY(VdPro::TVdListViewType ViewType READ GetViewType WRITE SetViewType)                   // lvIcon
    Q_PROPERTY(int ColCount READ GetColCount WRITE SetColCount)                               // -1
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)                       // 60
    Q_PROPERTY(float ItemWidth READ GetItemWidth WRITE SetItemWidth)                          // 60
    Q_PROPERTY(float ItemSpace READ GetItemSpace WRITE SetItemSpace)                          // 0
    Q_PROPERTY(bool ShadowEnabled READ GetShadowEnabled WRITE SetShadowEnabled)               // False
    Q_PROPERTY(TAlphaColor ShadowColor READ GetShadowColor WRITE SetShadowColor)              // $FF000000
    Q_PROPERTY(float ShadowOpacity READ GetShadowOpacity WRITE SetShadowOpacity)              // 0.25
    Q_PROPERTY(float ShadowSoftness READ GetShadowSoftness WRITE SetShadowSoftness)           // 0.3
    Q_PROPERTY(float ShadowDistance READ GetShadowDistance WRITE SetShadowDistance)           // 3
    Q_PROPERTY(TVdTextSettings *TextSettings READ TextSettings)
    Q_PROPERTY(TVdProSettings *BackColor READ BackColor)

public:
    Q_INVOKABLE TVdProSettings();
    ~TVdProSettings() override;

    // Copies a settings object by its setters within one update bracket: one notification. Any
    // other source raises the framework's assignment error.
    Q_INVOKABLE void Assign(const TPersistent *source) override;

    TAlphaColor GetBackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor value);
    TAlphaColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TAlphaColor value);
    bool GetIsTransparent() const { return FIsTransparent; }
    void SetIsTransparent(bool value);
    bool GetIsFill() const { return FIsFill; }
    void SetIsFill(bool value);
    double GetRoundHeight() const { return FRoundHeight; }
    void SetRoundHeight(double value);
    double GetRoundWidth() const { return FRoundWidth; }
    void SetRoundWidth(double value);
    bool GetIsRound() const { return FIsRound; }
    void SetIsRound(bool value);
    double GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(double value);
    TAlphaColor GetFontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor value);
    QString GetFontName() const { return FFontName; }
    void SetFontName(const QString &value);
    float GetFontSize() const { return FFontSize; }
    void SetFontSize(float value);
    TFontStyles GetFontStyle() const { return FFontStyle; }
    void SetFontStyle(TFontStyles value);
    int GetFontWeight() const { return FFontWeight; }
    void SetFontWeight(int value);
    TVdFontAlign GetFontVertAlign() const { return FFontVertAlign; }
    void SetFontVertAlign(TVdFontAlign value);
    TVdFontAlign GetFontHorzAlign() const { return FFontHorzAlign; }
    void SetFontHorzAlign(TVdFontAlign value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool GetPictureAutoFit() const { return FPictureAutoFit; }
    void SetPictureAutoFit(bool value);
    bool GetPictureStretch() const { return FPictureStretch; }
    void SetPictureStretch(bool value);
    QString GetPictureSource() const { return FPictureSource; }
    void SetPictureSource(const QString &value);
    // The layout fields; a list view's settings hide them behind their own (below).
    TVdListViewType GetViewType() const { return FViewType; }
    void SetViewType(TVdListViewType value);
    int GetColCount() const { return FColCount; }
    void SetColCount(int value);
    float GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(float value);
    float GetItemWidth() const { return FItemWidth; }
    void SetItemWidth(float value);
    float GetItemSpace() const { return FItemSpace; }
    void SetItemSpace(float value);
    float GetCornerRadius() const { return FCornerRadius; }
    void SetCornerRadius(float value);
    bool GetShadowEnabled() const { return FShadowEnabled; }
    void SetShadowEnabled(bool value);
    TAlphaColor GetShadowColor() const { return FShadowColor; }
    void SetShadowColor(TAlphaColor value);
    float GetShadowOpacity() const { return FShadowOpacity; }
    void SetShadowOpacity(float value);
    float GetShadowSoftness() const { return FShadowSoftness; }
    void SetShadowSoftness(float value);
    float GetShadowDistance() const { return FShadowDistance; }
    void SetShadowDistance(float value);

    TVdTextSettings *TextSettings() const { return FTextSettings; }
    TVdProSettings *BackColor() { return this; }

    // Set by the owning control; fired by every change outside an update bracket.
    TNotifyEvent OnChange;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

protected:
    virtual void DoChanged();

private:
    TAlphaColor FBackgroundColor{0xFFFFFFFF};
    TAlphaColor FBorderColor{0xFF000000};
    bool FIsTransparent = true;
    bool FIsFill = false;
    double FRoundHeight = 6.0;
    double FRoundWidth = 6.0;
    bool FIsRound = false;
    double FBorderWidth = 0.0;
    TAlphaColor FFontColor{0xFF000000};
    QString FFontName = QStringLiteral("Segoe UI");
    float FFontSize = 12;
    TFontStyles FFontStyle;
    int FFontWeight = 0;
    TVdFontAlign FFontVertAlign = TVdFontAlign::faCenter;
    TVdFontAlign FFontHorzAlign = TVdFontAlign::faCenter;
    bool FAutoSize = false;
    bool FWordWrap = false;
    bool FPictureAutoFit = false;
    bool FPictureStretch = false;
    QString FPictureSource;
    TVdListViewType FViewType = TVdListViewType::lvIcon;
    int FColCount = -1;
    float FItemHeight = 60;
    float FItemWidth = 60;
    float FItemSpace = 0;
    float FCornerRadius = 0;
    bool FShadowEnabled = false;
    TAlphaColor FShadowColor{0xFF000000};
    float FShadowOpacity = 0.25f;
    float FShadowSoftness = 0.3f;
    float FShadowDistance = 3;
    int FUpdateCount = 0;
    TVdTextSettings *FTextSettings = nullptr;
};

// The pro button's states: hover, pressed, disabled and the selected look.
class TVdProButtonSettings : public TVdProSettings {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor HoverColor READ GetHoverColor WRITE SetHoverColor)                        // 0: BackgroundColor
    Q_PROPERTY(TAlphaColor PressedColor READ GetPressedColor WRITE SetPressedColor)                  // 0: BackgroundColor
    Q_PROPERTY(TAlphaColor DisabledColor READ GetDisabledColor WRITE SetDisabledColor)               // $FF94A3B8
    Q_PROPERTY(TAlphaColor SelectedColor READ GetSelectedColor WRITE SetSelectedColor)               // $FF2563EB
    Q_PROPERTY(TAlphaColor SelectedHoverColor READ GetSelectedHoverColor WRITE SetSelectedHoverColor) // $FF1D4ED8
    Q_PROPERTY(TAlphaColor SelectedPressedColor READ GetSelectedPressedColor WRITE SetSelectedPressedColor) // $FF1E40AF
    Q_PROPERTY(TAlphaColor SelectedFontColor READ GetSelectedFontColor WRITE SetSelectedFontColor)   // $FFFFFFFF
    Q_PROPERTY(TAlphaColor SelectedBorderColor READ GetSelectedBorderColor WRITE SetSelectedBorderColor) // $FF2563EB
    Q_PROPERTY(double SelectedBorderWidth READ GetSelectedBorderWidth WRITE SetSelectedBorderWidth)  // 0

public:
    Q_INVOKABLE TVdProButtonSettings();
    Q_INVOKABLE void Assign(const TPersistent *source) override;

#define VD_BUTTON_COLOR(Name)                                                                        \
    TAlphaColor Get##Name() const { return F##Name; }                                                \
    void Set##Name(TAlphaColor value);
    VD_BUTTON_COLOR(HoverColor)
    VD_BUTTON_COLOR(PressedColor)
    VD_BUTTON_COLOR(DisabledColor)
    VD_BUTTON_COLOR(SelectedColor)
    VD_BUTTON_COLOR(SelectedHoverColor)
    VD_BUTTON_COLOR(SelectedPressedColor)
    VD_BUTTON_COLOR(SelectedFontColor)
    VD_BUTTON_COLOR(SelectedBorderColor)
#undef VD_BUTTON_COLOR
    double GetSelectedBorderWidth() const { return FSelectedBorderWidth; }
    void SetSelectedBorderWidth(double value);

private:
    TAlphaColor FHoverColor{0};
    TAlphaColor FPressedColor{0};
    TAlphaColor FDisabledColor{0xFF94A3B8};
    TAlphaColor FSelectedColor{0xFF2563EB};
    TAlphaColor FSelectedHoverColor{0xFF1D4ED8};
    TAlphaColor FSelectedPressedColor{0xFF1E40AF};
    TAlphaColor FSelectedFontColor{0xFFFFFFFF};
    TAlphaColor FSelectedBorderColor{0xFF2563EB};
    double FSelectedBorderWidth = 0;
};

// A list view's settings: a card look and layout fields of its own (the base ones stay unused).
class TVdProListViewSettings : public TVdProSettings {
    Q_OBJECT
    Q_PROPERTY(VdPro::TVdListViewType ViewType READ GetViewType WRITE SetViewType)  // lvList
    Q_PROPERTY(int ColCount READ GetColCount WRITE SetColCount)              // 1; 0 or less stores 1
    Q_PROPERTY(float ItemHeight READ GetItemHeight WRITE SetItemHeight)      // 64; at least 24
    Q_PROPERTY(float ItemWidth READ GetItemWidth WRITE SetItemWidth)         // 180; at least 40
    Q_PROPERTY(float ItemSpace READ GetItemSpace WRITE SetItemSpace)         // 12; at least 0

public:
    Q_INVOKABLE TVdProListViewSettings();
    // The base copy (one notification), then the layout fields one by one (one each).
    Q_INVOKABLE void Assign(const TPersistent *source) override;

    TVdListViewType GetViewType() const { return FListViewType; }
    void SetViewType(TVdListViewType value);
    int GetColCount() const { return FListColCount; }
    void SetColCount(int value);
    float GetItemHeight() const { return FListItemHeight; }
    void SetItemHeight(float value);
    float GetItemWidth() const { return FListItemWidth; }
    void SetItemWidth(float value);
    float GetItemSpace() const { return FListItemSpace; }
    void SetItemSpace(float value);

private:
    TVdListViewType FListViewType = TVdListViewType::lvList;
    int FListColCount = 1;
    float FListItemHeight = 64;
    float FListItemWidth = 180;
    float FListItemSpace = 12;
};

// The font fields of a settings object under the framework's names.
class TVdFontSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(float Size READ GetSize WRITE SetSize)
    Q_PROPERTY(QString Family READ GetFamily WRITE SetFamily)
    Q_PROPERTY(QString Name READ GetFamily WRITE SetFamily)

public:
    // A view of owner's font fields. Without an owner (nil, or freed since) it reads 0 and
    // empty texts and ignores writes.
    Q_INVOKABLE explicit TVdFontSettings(TVdProSettings *owner) : FOwner(owner) {}

    float GetSize() const { return FOwner ? FOwner->GetFontSize() : 0; }
    void SetSize(float value)
    {
        if (FOwner)
            FOwner->SetFontSize(value);
    }
    QString GetFamily() const { return FOwner ? FOwner->GetFontName() : QString(); }
    void SetFamily(const QString &value)
    {
        if (FOwner)
            FOwner->SetFontName(value);
    }

    void AssignStyleFromVariant(const Variant &value)
    {
        if (FOwner)
            FOwner->SetFontStyle(FontStylesFromVariant(value));
    }
    Q_INVOKABLE int StyleAsInt() const { return FOwner ? FontStylesToInt(FOwner->GetFontStyle()) : 0; }

private:
    QPointer<TVdProSettings> FOwner;
};

// The text fields of a settings object under the framework's names.
class TVdTextSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TVdFontSettings *Font READ Font)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(Fmx::TTextAlign HorzAlign READ GetHorzAlign WRITE SetHorzAlign)
    Q_PROPERTY(Fmx::TTextAlign VertAlign READ GetVertAlign WRITE SetVertAlign)

public:
    // A view of owner's text fields; without an owner (nil, or freed since) it reads the
    // defaults and ignores writes.
    Q_INVOKABLE explicit TVdTextSettings(TVdProSettings *owner);
    ~TVdTextSettings() override;

    TVdFontSettings *Font() const { return FFont; }
    bool GetWordWrap() const { return FOwner && FOwner->GetWordWrap(); }
    void SetWordWrap(bool value);
    TAlphaColor GetFontColor() const { return FOwner ? FOwner->GetFontColor() : TAlphaColor(0xFF000000); }
    void SetFontColor(TAlphaColor value);
    TTextAlign GetHorzAlign() const;
    void SetHorzAlign(TTextAlign value);
    TTextAlign GetVertAlign() const;
    void SetVertAlign(TTextAlign value);

private:
    QPointer<TVdProSettings> FOwner;
    TVdFontSettings *FFont;
};

// The script members the registry adds on top of the settings classes (variant properties a
// meta-object cannot state), supplied under the bridge's names.
namespace VdProSettingsScript {
void ProSettingsFontStyleGetProc(void *data, TdiVirtualMachine *machine);
void ProSettingsFontStyleSetProc(void *data, TdiVirtualMachine *machine);
void FontSettingsStyleGetProc(void *data, TdiVirtualMachine *machine);
void FontSettingsStyleSetProc(void *data, TdiVirtualMachine *machine);
// A pro label's settings object (its "ProSettings" property), nil for other objects.
void ProLabelPropertiesGetProc(void *data, TdiVirtualMachine *machine);
} // namespace VdProSettingsScript
