/*
 * Holds the state behind a control's look and tells the control when it changes. A write passes a
 * comparison, is corrected and stored, and ends in DoChanged, which fires OnChange or stays silent
 * while an update bracket is open. The button and list view classes add fields that follow the
 * same path, and the text and font views forward their writes to the settings object they were
 * created for. The script procedures at the end take the current object from the virtual machine
 * and reach the same setters. BeginUpdate and EndUpdate must be paired, as they share one counter.
 */
#include "Vd.ProSettings.h"

#include "Vd.VandrelRttiBridge.h"

#include "System.Math.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <algorithm>

namespace {

// Stores value in field and notifies when it differs; the comparison of the property's type.
template <typename T>
bool Changes(const T &field, const T &value)
{
    // Needs only operator== of the type, so colours, sets, enums, strings, bools and ints share
    // this one body.
    return !(field == value);
}
// For an exact double or float argument these overloads win over the template. A difference within
// SameValue's tolerance therefore counts as no change: the old value stays and nobody is notified.
bool Changes(double field, double value) { return !SystemMath::SameValue(field, value); }
bool Changes(float field, float value) { return !SystemMath::SameValue(double(field), double(value)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Conversions

TTextAlign VdFontAlignToTextAlign(TVdFontAlign align)
{
    // Used for both directions: on the vertical axis Leading stands for the top and Trailing for
    // the bottom.
    switch (align) {
    case TVdFontAlign::faCenter: return TTextAlign::Center;
    case TVdFontAlign::faTrailing: return TTextAlign::Trailing;
    default: return TTextAlign::Leading;
    }
}

TVdFontAlign VdTextAlignToFontAlign(TTextAlign align)
{
    switch (align) {
    case TTextAlign::Center: return TVdFontAlign::faCenter;
    case TTextAlign::Trailing: return TVdFontAlign::faTrailing;
    default: return TVdFontAlign::faLeading;
    }
}

int FontStylesToInt(TFontStyles styles)
{
    // Bold with underline, for example, gives 1 + 4 = 5. FontStylesFromVariant turns the same
    // number back into the same set.
    return int(styles.toInt());
}

TFontStyles FontStylesFromVariant(const Variant &value)
{
    // Tested before the bridge is asked for a mask, so a missing value clears the styles.
    if (value.IsEmpty() || value.IsNull())
        return {};
    // The set has four members; higher bits of a mask name nothing.
    return TFontStyles::fromInt(TVandrelRttiBridge::FontStyleMaskOf(value));
}

// ---------------------------------------------------------------------------------------------
// TVdProSettings

TVdProSettings::TVdProSettings() : FTextSettings(NewHeld<TVdTextSettings>(this)) {}

TVdProSettings::~TVdProSettings()
{
    // The text view deletes its font view in turn, so this one delete releases both.
    delete FTextSettings;
}

void TVdProSettings::DoChanged()
{
    // A change made inside a bracket is not recorded here; the EndUpdate that closes the outermost
    // bracket makes up for it. OnChange may be unset, as it is while the constructors run.
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TVdProSettings::EndUpdate()
{
    // An EndUpdate without a BeginUpdate leaves the counter at 0 and does nothing. Brackets nest:
    // with a count of 2 the first call only lowers it to 1, the second reaches 0 and notifies,
    // even if no value changed in between.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        DoChanged();
}

// Generates the setters that have neither a correction nor a side effect on another field. The
// property name must match its field without the leading F, as the macro builds both from it.
#define VD_PLAIN_SETTER(Type, Name)                                                                  \
    void TVdProSettings::Set##Name(Type value)                                                       \
    {                                                                                                \
        if (!Changes(F##Name, value))                                                                \
            return;                                                                                  \
        F##Name = value;                                                                             \
        DoChanged();                                                                                 \
    }

VD_PLAIN_SETTER(bool, IsTransparent)
VD_PLAIN_SETTER(bool, IsFill)
VD_PLAIN_SETTER(bool, IsRound)
VD_PLAIN_SETTER(TAlphaColor, FontColor)
VD_PLAIN_SETTER(const QString &, FontName)
VD_PLAIN_SETTER(TFontStyles, FontStyle)
VD_PLAIN_SETTER(TVdFontAlign, FontVertAlign)
VD_PLAIN_SETTER(TVdFontAlign, FontHorzAlign)
VD_PLAIN_SETTER(bool, AutoSize)
VD_PLAIN_SETTER(bool, WordWrap)
VD_PLAIN_SETTER(bool, PictureAutoFit)
VD_PLAIN_SETTER(bool, PictureStretch)
VD_PLAIN_SETTER(const QString &, PictureSource)
VD_PLAIN_SETTER(TVdListViewType, ViewType)
VD_PLAIN_SETTER(int, ColCount)
VD_PLAIN_SETTER(float, ItemHeight)
VD_PLAIN_SETTER(float, ItemWidth)
VD_PLAIN_SETTER(float, ItemSpace)
VD_PLAIN_SETTER(bool, ShadowEnabled)
VD_PLAIN_SETTER(TAlphaColor, ShadowColor)
#undef VD_PLAIN_SETTER

void TVdProSettings::SetBackgroundColor(TAlphaColor value)
{
    // Setting the colour already stored leaves the flags alone too: a new object has a white
    // background and is transparent, and writing white again keeps it transparent.
    if (!Changes(FBackgroundColor, value))
        return;
    FBackgroundColor = value;
    // The flags are written directly, not through their setters, so that the listener is called
    // once and sees colour and flags already in agreement.
    FIsTransparent = false;
    FIsFill = true;
    DoChanged();
}

void TVdProSettings::SetBorderColor(TAlphaColor value)
{
    if (!Changes(FBorderColor, value))
        return;
    FBorderColor = value;
    FIsTransparent = false;
    FIsFill = true;
    // Without a width the new colour would not show as a border. A width of 0 becomes 1, while a
    // width of 3 stays 3. To have a colour with no border, set the width to 0 after the colour.
    if (FBorderWidth <= 0)
        FBorderWidth = 1.0;
    DoChanged();
}

void TVdProSettings::SetRoundHeight(double value)
{
    if (!Changes(FRoundHeight, value))
        return;
    FRoundHeight = value;
    // Any changed size turns rounding on, so a caller that wants it off must set IsRound after the
    // sizes. The size itself is stored as given, without a lower limit.
    FIsRound = true;
    DoChanged();
}

void TVdProSettings::SetRoundWidth(double value)
{
    if (!Changes(FRoundWidth, value))
        return;
    FRoundWidth = value;
    FIsRound = true;
    DoChanged();
}

void TVdProSettings::SetBorderWidth(double value)
{
    // The comparison uses the value as passed, the store uses the corrected one: with 2 stored, -5
    // differs and is kept as 0.
    if (!Changes(FBorderWidth, value))
        return;
    FBorderWidth = std::max(0.0, value);
    DoChanged();
}

void TVdProSettings::SetFontSize(float value)
{
    if (!Changes(FFontSize, value))
        return;
    FFontSize = std::max(1.0f, value);
    DoChanged();
}

void TVdProSettings::SetFontWeight(int value)
{
    // Corrected before the comparison, unlike the other limited values here: with 900 stored, 1000
    // becomes 900, equals the field and causes no notification.
    value = std::clamp(value, 0, 900);
    if (!Changes(FFontWeight, value))
        return;
    FFontWeight = value;
    DoChanged();
}

void TVdProSettings::SetCornerRadius(float value)
{
    if (!Changes(FCornerRadius, value))
        return;
    FCornerRadius = std::max(0.0f, value);
    DoChanged();
}

void TVdProSettings::SetShadowOpacity(float value)
{
    if (!Changes(FShadowOpacity, value))
        return;
    // Kept within 0 to 1, so 1.5 is stored as 1.
    FShadowOpacity = std::clamp(value, 0.0f, 1.0f);
    DoChanged();
}

void TVdProSettings::SetShadowSoftness(float value)
{
    if (!Changes(FShadowSoftness, value))
        return;
    FShadowSoftness = std::clamp(value, 0.0f, 1.0f);
    DoChanged();
}

void TVdProSettings::SetShadowDistance(float value)
{
    if (!Changes(FShadowDistance, value))
        return;
    FShadowDistance = std::max(0.0f, value);
    DoChanged();
}

void TVdProSettings::Assign(const TPersistent *source)
{
    // A null source fails this cast as well and takes the same way as a foreign type.
    const auto *s = dynamic_cast<const TVdProSettings *>(source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    // The coupled setters' side effects are overwritten by the source's own flags that follow,
    // so the target ends with exactly the source's values. The base layout fields are copied.
    SetBackgroundColor(s->FBackgroundColor);
    SetBorderColor(s->FBorderColor);
    // Must follow both colours, since each of them may have made the target opaque and filled.
    SetIsTransparent(s->FIsTransparent);
    SetIsFill(s->FIsFill);
    SetRoundHeight(s->FRoundHeight);
    SetRoundWidth(s->FRoundWidth);
    // Must follow the two rounding sizes, which may have switched the flag on.
    SetIsRound(s->FIsRound);
    // Must follow the border colour: for a source with a coloured border of width 0, the colour
    // setter may have raised the target's width to 1, and this puts it back to 0.
    SetBorderWidth(s->FBorderWidth);
    SetCornerRadius(s->FCornerRadius);
    SetFontColor(s->FFontColor);
    SetFontName(s->FFontName);
    SetFontSize(s->FFontSize);
    SetFontStyle(s->FFontStyle);
    SetFontWeight(s->FFontWeight);
    SetFontVertAlign(s->FFontVertAlign);
    SetFontHorzAlign(s->FFontHorzAlign);
    SetAutoSize(s->FAutoSize);
    SetWordWrap(s->FWordWrap);
    SetPictureAutoFit(s->FPictureAutoFit);
    SetPictureStretch(s->FPictureStretch);
    SetPictureSource(s->FPictureSource);
    // The layout setters are not virtual, so these five calls reach the base fields even when the
    // target is a list view; its own layout fields are copied by its own Assign.
    TVdProSettings::SetViewType(s->FViewType);
    TVdProSettings::SetColCount(s->FColCount);
    TVdProSettings::SetItemHeight(s->FItemHeight);
    TVdProSettings::SetItemWidth(s->FItemWidth);
    TVdProSettings::SetItemSpace(s->FItemSpace);
    SetShadowEnabled(s->FShadowEnabled);
    SetShadowColor(s->FShadowColor);
    SetShadowOpacity(s->FShadowOpacity);
    SetShadowSoftness(s->FShadowSoftness);
    SetShadowDistance(s->FShadowDistance);
    // Notifies once, unless a caller such as the button's Assign still holds a bracket open.
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TVdProButtonSettings

TVdProButtonSettings::TVdProButtonSettings()
{
    // The base defaults again, through the setters, as the button's look starts from them.
    SetBorderWidth(0);
    SetCornerRadius(0);
    // These values equal the field defaults, so each call returns at its comparison; changing a
    // number here is what would give buttons a different start.
    SetFontColor(TAlphaColor(0xFF000000));
    SetFontSize(12);
    SetFontStyle({});
    SetFontWeight(0);
    SetFontHorzAlign(TVdFontAlign::faCenter);
    SetShadowEnabled(false);
}

// Fix is the expression that is stored, evaluated after the comparison: the plain value for
// colours, a lower limit of 0 for the width. Unlike the background colour, these colours leave the
// fill and transparency flags untouched.
#define VD_BUTTON_SETTER(Type, Name, Fix)                                                            \
    void TVdProButtonSettings::Set##Name(Type value)                                                 \
    {                                                                                                \
        if (!Changes(F##Name, value))                                                                \
            return;                                                                                  \
        F##Name = Fix;                                                                               \
        DoChanged();                                                                                 \
    }

VD_BUTTON_SETTER(TAlphaColor, HoverColor, value)
VD_BUTTON_SETTER(TAlphaColor, PressedColor, value)
VD_BUTTON_SETTER(TAlphaColor, DisabledColor, value)
VD_BUTTON_SETTER(TAlphaColor, SelectedColor, value)
VD_BUTTON_SETTER(TAlphaColor, SelectedHoverColor, value)
VD_BUTTON_SETTER(TAlphaColor, SelectedPressedColor, value)
VD_BUTTON_SETTER(TAlphaColor, SelectedFontColor, value)
VD_BUTTON_SETTER(TAlphaColor, SelectedBorderColor, value)
VD_BUTTON_SETTER(double, SelectedBorderWidth, std::max(0.0, value))
#undef VD_BUTTON_SETTER

void TVdProButtonSettings::Assign(const TPersistent *source)
{
    if (!dynamic_cast<const TVdProSettings *>(source)) {
        TPersistent::Assign(source); // raises before any bracket opens
        return;
    }
    // The outer bracket takes the counter to 1 and the base copy moves it to 2 and back to 1, so
    // only the last EndUpdate notifies, with base and state values both in place.
    BeginUpdate();
    TVdProSettings::Assign(source);
    // A source that is not a button's settings object has no state colours; the target then keeps
    // its own.
    if (const auto *s = dynamic_cast<const TVdProButtonSettings *>(source)) {
        SetHoverColor(s->FHoverColor);
        SetPressedColor(s->FPressedColor);
        SetDisabledColor(s->FDisabledColor);
        SetSelectedColor(s->FSelectedColor);
        SetSelectedHoverColor(s->FSelectedHoverColor);
        SetSelectedPressedColor(s->FSelectedPressedColor);
        SetSelectedFontColor(s->FSelectedFontColor);
        SetSelectedBorderColor(s->FSelectedBorderColor);
        SetSelectedBorderWidth(s->FSelectedBorderWidth);
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TVdProListViewSettings

TVdProListViewSettings::TVdProListViewSettings()
{
    SetBackgroundColor(TAlphaColor(0xFFF8FAFC));
    // Also raises the border width from 0 to 1, so a new list view starts with a visible border
    // although no width is set here.
    SetBorderColor(TAlphaColor(0xFFE2E8F0));
    SetIsTransparent(false);
    SetIsFill(true);
    SetCornerRadius(14);
}

// Hides the base setter without overriding it. A call through a TVdProSettings pointer writes the
// base field instead, while access by property name finds this class's property first.
void TVdProListViewSettings::SetViewType(TVdListViewType value)
{
    if (!Changes(FListViewType, value))
        return;
    FListViewType = value;
    DoChanged();
}

void TVdProListViewSettings::SetColCount(int value)
{
    // The equality test sees the value before its correction.
    if (!Changes(FListColCount, value))
        return;
    // A list always has at least one column: 0 and -1 are both stored as 1.
    FListColCount = value <= 0 ? 1 : value;
    DoChanged();
}

void TVdProListViewSettings::SetItemHeight(float value)
{
    if (!Changes(FListItemHeight, value))
        return;
    // A height of 10, for example, is stored as 24.
    FListItemHeight = std::max(24.0f, value);
    DoChanged();
}

void TVdProListViewSettings::SetItemWidth(float value)
{
    if (!Changes(FListItemWidth, value))
        return;
    FListItemWidth = std::max(40.0f, value);
    DoChanged();
}

void TVdProListViewSettings::SetItemSpace(float value)
{
    if (!Changes(FListItemSpace, value))
        return;
    FListItemSpace = std::max(0.0f, value);
    DoChanged();
}

void TVdProListViewSettings::Assign(const TPersistent *source)
{
    // For a source that is no settings object this raises, so the layout fields below are not
    // reached.
    TVdProSettings::Assign(source);
    if (const auto *s = dynamic_cast<const TVdProListViewSettings *>(source)) {
        // Outside any bracket: each changed value notifies on its own.
        SetViewType(s->FListViewType);
        // Together with the base copy, up to six notifications can result. A caller that wants one
        // can put the whole call between BeginUpdate and EndUpdate.
        SetColCount(s->FListColCount);
        SetItemHeight(s->FListItemHeight);
        SetItemWidth(s->FListItemWidth);
        SetItemSpace(s->FListItemSpace);
    }
}

// ---------------------------------------------------------------------------------------------
// The views

TVdTextSettings::TVdTextSettings(TVdProSettings *owner) : FOwner(owner), FFont(NewHeld<TVdFontSettings>(owner)) {}

TVdTextSettings::~TVdTextSettings()
{
    // The font view was given the settings object as its owner, not this text view, so its writes
    // go straight to the settings.
    delete FFont;
}

void TVdTextSettings::SetWordWrap(bool value)
{
    if (FOwner)
        FOwner->SetWordWrap(value);
}

void TVdTextSettings::SetFontColor(TAlphaColor value)
{
    if (FOwner)
        FOwner->SetFontColor(value);
}

TTextAlign TVdTextSettings::GetHorzAlign() const
{
    return FOwner ? VdFontAlignToTextAlign(FOwner->GetFontHorzAlign()) : TTextAlign::Leading;
}

void TVdTextSettings::SetHorzAlign(TTextAlign value)
{
    // The value is converted to the stored type first, so the setter compares like with like and
    // an unchanged alignment stays silent.
    if (FOwner)
        FOwner->SetFontHorzAlign(VdTextAlignToFontAlign(value));
}

TTextAlign TVdTextSettings::GetVertAlign() const
{
    return FOwner ? VdFontAlignToTextAlign(FOwner->GetFontVertAlign()) : TTextAlign::Leading;
}

void TVdTextSettings::SetVertAlign(TTextAlign value)
{
    if (FOwner)
        FOwner->SetFontVertAlign(VdTextAlignToFontAlign(value));
}

// ---------------------------------------------------------------------------------------------
// Script members

namespace VdProSettingsScript {

void ProSettingsFontStyleGetProc(void *, TdiVirtualMachine *machine)
{
    const auto *settings = dynamic_cast<TVdProSettings *>(machine->CurrentObject());
    // An object of another type, or none, reads as 0, the same number as an empty set.
    machine->ReturnOutputArg(Variant(settings ? FontStylesToInt(settings->GetFontStyle()) : 0));
}

void ProSettingsFontStyleSetProc(void *, TdiVirtualMachine *machine)
{
    // The set is replaced as a whole, not merged: passing 2 to a bold text leaves it italic only.
    if (auto *settings = dynamic_cast<TVdProSettings *>(machine->CurrentObject()))
        settings->SetFontStyle(FontStylesFromVariant(machine->GetInputArg(0)));
}

void FontSettingsStyleGetProc(void *, TdiVirtualMachine *machine)
{
    const auto *font = dynamic_cast<TVdFontSettings *>(machine->CurrentObject());
    machine->ReturnOutputArg(Variant(font ? font->StyleAsInt() : 0));
}

void FontSettingsStyleSetProc(void *, TdiVirtualMachine *machine)
{
    // Two conditions must hold for a write to arrive: the object is a font view, and the settings
    // behind it still exist.
    if (auto *font = dynamic_cast<TVdFontSettings *>(machine->CurrentObject()))
        font->AssignStyleFromVariant(machine->GetInputArg(0));
}

void ProLabelPropertiesGetProc(void *, TdiVirtualMachine *machine)
{
    TObject *self = machine->CurrentObject();
    auto *label = dynamic_cast<QObject *>(self);
    TObject *settings = nullptr;
    // The class is tested by name, which needs no header of the label and also accepts classes
    // derived from it. A property that yields no settings pointer leaves the result nil.
    if (label && label->inherits("TVdProLabel"))
        settings = dynamic_cast<TObject *>(label->property("ProSettings").value<TVdProSettings *>());
    machine->ReturnOutputArg(ObjectToVariant(settings)); // nil is the reference 0
}

} // namespace VdProSettingsScript
