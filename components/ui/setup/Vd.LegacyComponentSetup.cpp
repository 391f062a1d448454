/*
 * Applies a JSON object of layout, text, colour and image values to an existing control.
 * SetupComponent parses the text, wraps the object in TSetupValues and runs its steps in a fixed
 * order: layout, button centring, caption or prompt, pro settings, list settings, image. Later
 * steps can overwrite earlier ones, so this order decides which value wins when keys overlap.
 * Unreadable numbers and colours fall back to the control's current value.
 */
#include "Vd.LegacyComponentSetup.h"

#include "Vd.ProSettings.h"

#include "FMX.Controls.h"
#include "System.JSON.h"
#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QMetaObject>

#include <cmath>
#include <optional>

namespace {

bool SameAscii(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The alignment names accepted in JSON. Each name occurs once, so the loop in ApplyLayout, which
// has no break, sets the alignment at most once.
const struct {
    const char16_t *Name;
    TAlignLayout Align;
} kAlignNames[] = {
    {u"None", TAlignLayout::None},           {u"Left", TAlignLayout::Left},
    {u"Right", TAlignLayout::Right},         {u"Top", TAlignLayout::Top},
    {u"Bottom", TAlignLayout::Bottom},       {u"Client", TAlignLayout::Client},
    {u"Center", TAlignLayout::Center},       {u"MostTop", TAlignLayout::MostTop},
    {u"MostBottom", TAlignLayout::MostBottom}, {u"MostLeft", TAlignLayout::MostLeft},
    {u"MostRight", TAlignLayout::MostRight}, {u"Contents", TAlignLayout::Contents},
    {u"Scale", TAlignLayout::Scale},         {u"Fit", TAlignLayout::Fit},
    {u"FitLeft", TAlignLayout::FitLeft},     {u"FitRight", TAlignLayout::FitRight},
    {u"VertCenter", TAlignLayout::VertCenter}, {u"HorzCenter", TAlignLayout::HorzCenter},
    {u"Horizontal", TAlignLayout::Horizontal}, {u"Vertical", TAlignLayout::Vertical},
};

// The parsed object and the readings of its values.
class TSetupValues {
public:
    // Keeps only a reference: the parsed JSON must outlive this object, as it does in
    // SetupComponent.
    explicit TSetupValues(const TJSONObject &object) : m_object(object) {}

    const TJSONValue *Find(const QString &key) const
    {
        // An exact spelling wins over one that differs in case. With {"width": 10, "Width": 20},
        // looking for "Width" gives 20, although "width" comes first.
        if (const TJSONMember exact = m_object.Get(key))
            return exact.JsonValue();
        // Without an exact match, the first member in document order that matches regardless of
        // case is taken.
        for (int i = 0; i < m_object.Count(); ++i) {
            const TJSONMember pair = m_object.Pairs(i);
            if (SameAscii(pair.JsonString(), key))
                return pair.JsonValue();
        }
        return nullptr;
    }
    // A key whose value is JSON null counts as present, which lets IsTransparent treat null as a
    // value of its own.
    bool Has(const QString &key) const { return Find(key) != nullptr; }
    // A string's content, a number's or literal's text; empty when absent.
    QString Text(const QString &key) const
    {
        const TJSONValue *value = Find(key);
        return value ? value->Value() : QString();
    }
    // An absent key reads as empty text and so matches none of the words asked for.
    bool Is(const QString &key, QStringView word) const { return SameAscii(Trim(Text(key)), word); }

    // The number, "." as decimal separator; current when absent or unreadable.
    double Number(const QString &key, double current) const
    {
        double value = 0;
        // Works on the text, so 12.5 and "12.5" read alike. Infinity and NaN are refused, which
        // keeps them out of sizes and out of the clamp in ApplyListLayout.
        if (!Has(key) || !TryStrToFloat(Text(key), value, TFormatSettings::Invariant()) || !std::isfinite(value))
            return current;
        return value;
    }
    // "#" removed; six digits get alpha FF; current when empty or unreadable.
    TAlphaColor Color(const QString &key, TAlphaColor current) const
    {
        QString text = Trim(Text(key));
        text.remove(u'#');
        if (text.isEmpty())
            return current;
        // "#4C6FFF" becomes "FF4C6FFF" and is opaque; eight digits such as "804C6FFF" bring their
        // own alpha, here $80.
        if (text.size() == 6)
            text.prepend(QStringLiteral("FF"));
        bool ok = false;
        // More than eight digits would not fit 32 bits; ok then stays false and the current colour
        // is returned.
        const quint64 value = text.size() <= 8 ? text.toULongLong(&ok, 16) : 0;
        // The number parser accepts a leading sign, which has no meaning in a colour, so signed
        // text is refused here.
        return ok && !text.startsWith(u'+') && !text.startsWith(u'-') ? TAlphaColor(std::uint32_t(value)) : current;
    }
    bool IsTransparent(const QString &key) const
    {
        const TJSONValue *value = Find(key);
        // An absent key is not transparent, while an explicit null is: leaving a colour out
        // changes nothing, null removes it.
        if (!value)
            return false;
        if (value->IsNull())
            return true;
        const QString text = Trim(value->Value());
        return SameAscii(text, u"null") || SameAscii(text, u"transparent") || SameAscii(text, u"none");
    }

private:
    const TJSONObject &m_object;
};

TVdFontAlign FontAlignOf(const QString &name, TVdFontAlign current)
{
    // One word list serves both directions, so "Left" and "Top" both mean leading, and "Right" and
    // "Bottom" both mean trailing. An unknown word keeps the current alignment.
    const QString text = Trim(name);
    for (const char16_t *word : {u"Left", u"Top", u"Leading"})
        if (SameAscii(text, word))
            return TVdFontAlign::faLeading;
    if (SameAscii(text, u"Center"))
        return TVdFontAlign::faCenter;
    for (const char16_t *word : {u"Right", u"Bottom", u"Trailing"})
        if (SameAscii(text, word))
            return TVdFontAlign::faTrailing;
    return current;
}

bool IsA(const QObject *object, const char *className)
{
    // Tests by class name through the meta-object, so derived classes match too; a null object
    // gives false.
    return object && object->inherits(className);
}

TVdProSettings *OwnSettings(QObject *control)
{
    // A control without this property, or with another kind of object in it, gives nullptr, as the
    // variant then converts to a null pointer.
    return qobject_cast<TVdProSettings *>(control->property("ProSettings").value<QObject *>());
}

void SetCaption(QObject *control, const QString &caption)
{
    // Prefers "Caption" and uses "Text" only when the class declares no such property.
    control->setProperty(control->metaObject()->indexOfProperty("Caption") >= 0 ? "Caption" : "Text", caption);
}

void SetImage(QObject *control, const QString &url)
{
    // Called by name, so this code needs no knowledge of the control's class; the callers pick the
    // classes that get an image.
    QMetaObject::invokeMethod(control, "vdSetImage", Q_ARG(QString, url));
}

void ApplyLayout(TControl &control, const TSetupValues &v)
{
    // The key is tested first so that no setter runs for an absent one. A present but unreadable
    // number sets the current value again.
    if (v.Has(QStringLiteral("Width")))
        control.SetWidth(float(v.Number(QStringLiteral("Width"), control.GetWidth())));
    if (v.Has(QStringLiteral("Height")))
        control.SetHeight(float(v.Number(QStringLiteral("Height"), control.GetHeight())));
    TPosition *position = control.Position();
    if (v.Has(QStringLiteral("PositionX")))
        position->SetX(float(v.Number(QStringLiteral("PositionX"), position->GetX())));
    if (v.Has(QStringLiteral("PositionY")))
        position->SetY(float(v.Number(QStringLiteral("PositionY"), position->GetY())));
    if (v.Has(QStringLiteral("Align"))) {
        // An unknown alignment name matches no row and leaves the alignment as it was.
        const QString name = Trim(v.Text(QStringLiteral("Align")));
        for (const auto &row : kAlignNames)
            if (SameAscii(name, row.Name))
                control.SetAlign(row.Align);
    }
    TBounds *margins = control.Margins();
    if (v.Has(QStringLiteral("MarginTop")))
        margins->SetTop(float(v.Number(QStringLiteral("MarginTop"), margins->GetTop())));
    if (v.Has(QStringLiteral("MarginBottom")))
        margins->SetBottom(float(v.Number(QStringLiteral("MarginBottom"), margins->GetBottom())));
    if (v.Has(QStringLiteral("MarginLeft")))
        margins->SetLeft(float(v.Number(QStringLiteral("MarginLeft"), margins->GetLeft())));
    if (v.Has(QStringLiteral("MarginRight")))
        margins->SetRight(float(v.Number(QStringLiteral("MarginRight"), margins->GetRight())));
}

// A pro button docked to a side is centred vertically in its parent by equal margins.
void CentreSideButton(TControl &button, const TSetupValues &v)
{
    // Reads the alignment that ApplyLayout has just set, so it must run after it.
    const TAlignLayout align = button.GetAlign();
    const bool side = align == TAlignLayout::Left || align == TAlignLayout::Right || align == TAlignLayout::MostLeft ||
                      align == TAlignLayout::MostRight;
    TControl *parent = button.ParentControl();
    // Centring happens only when the JSON gives a height and the button already has a parent
    // control.
    if (!v.Has(QStringLiteral("Height")) || !side || !parent)
        return;
    const double height = v.Number(QStringLiteral("Height"), button.GetHeight());
    // The space left inside the parent's padding. With a parent height of 100, padding of 10 above
    // and below and a button height of 30, it is 50, so each margin becomes 25.
    const double free = parent->GetHeight() - parent->Padding()->GetTop() - parent->Padding()->GetBottom() - height;
    // A button taller than its parent would give a negative margin; 0 is used instead.
    const float margin = float(std::max(0.0, free / 2));
    // Replaces any MarginTop and MarginBottom that ApplyLayout took from the same JSON.
    button.Margins()->SetTop(margin);
    button.Margins()->SetBottom(margin);
}

void ApplySettings(QObject &control, TVdProSettings &s, const TSetupValues &v)
{
    if (v.Has(QStringLiteral("TextSize")))
        s.SetFontSize(float(v.Number(QStringLiteral("TextSize"), s.GetFontSize())));
    // Adds bold to the styles already set; a value other than "yes" does not take bold away.
    if (v.Is(QStringLiteral("TextBold"), u"yes"))
        s.SetFontStyle(s.GetFontStyle() | TFontStyle::fsBold);
    if (v.Has(QStringLiteral("TextHorizontalAlign")))
        s.SetFontHorzAlign(FontAlignOf(v.Text(QStringLiteral("TextHorizontalAlign")), s.GetFontHorzAlign()));
    if (v.Has(QStringLiteral("TextVerticalAlign")))
        s.SetFontVertAlign(FontAlignOf(v.Text(QStringLiteral("TextVerticalAlign")), s.GetFontVertAlign()));
    if (v.Has(QStringLiteral("TextColor")))
        s.SetFontColor(v.Color(QStringLiteral("TextColor"), s.GetFontColor()));
    if (IsA(&control, "TVdProLabel") && v.Has(QStringLiteral("AutoSize"))) {
        // Only these two words have an effect, and neither turns automatic sizing off. "Vertical"
        // also switches on word wrap, so that the text can grow downwards.
        if (v.Is(QStringLiteral("AutoSize"), u"Horizontal")) {
            s.SetAutoSize(true);
        } else if (v.Is(QStringLiteral("AutoSize"), u"Vertical")) {
            s.SetAutoSize(true);
            s.SetWordWrap(true);
        }
    }
    // Worked out once because it is needed twice: here for the background, and at the end to
    // restore the transparency that a border colour clears.
    const bool transparent = v.IsTransparent(QStringLiteral("BackgroundColor"));
    if (v.Has(QStringLiteral("BackgroundColor"))) {
        if (transparent) {
            s.SetBackgroundColor(TAlphaColor{0});
            s.SetIsFill(false);
            s.SetIsTransparent(true);
        } else {
            s.SetBackgroundColor(v.Color(QStringLiteral("BackgroundColor"), s.GetBackgroundColor()));
            s.SetIsFill(true);
            s.SetIsTransparent(false);
        }
    }
    // Giving either radius turns rounding on, even when its number is unreadable and the old
    // radius stays.
    if (v.Has(QStringLiteral("RoundWidth"))) {
        s.SetRoundWidth(v.Number(QStringLiteral("RoundWidth"), s.GetRoundWidth()));
        s.SetIsRound(true);
    }
    if (v.Has(QStringLiteral("RoundHeight"))) {
        s.SetRoundHeight(v.Number(QStringLiteral("RoundHeight"), s.GetRoundHeight()));
        s.SetIsRound(true);
    }
    // With {"BackgroundColor": "none", "BorderColor": "#FF0000"}, this step clears the
    // transparency and the last step sets it again, leaving a red border on a see-through control.
    if (v.Has(QStringLiteral("BorderColor"))) {
        if (v.IsTransparent(QStringLiteral("BorderColor"))) {
            s.SetBorderColor(TAlphaColor{0});
            s.SetBorderWidth(0);
        } else {
            s.SetBorderColor(v.Color(QStringLiteral("BorderColor"), s.GetBorderColor()));
            s.SetIsTransparent(false);
        }
    }
    // Comes after the border colour, so an explicit width replaces the 0 that a transparent border
    // sets.
    if (v.Has(QStringLiteral("BorderWidth")))
        s.SetBorderWidth(v.Number(QStringLiteral("BorderWidth"), s.GetBorderWidth()));
    // Fit and stretch exclude each other; when both are "yes", stretch wins because it is applied
    // second.
    if (v.Is(QStringLiteral("ImgFit"), u"yes")) {
        s.SetPictureAutoFit(true);
        s.SetPictureStretch(false);
    }
    if (v.Is(QStringLiteral("ImgStretch"), u"yes")) {
        s.SetPictureAutoFit(false);
        s.SetPictureStretch(true);
    }
    // A border colour clears the transparency; a transparent background keeps it all the same.
    if (transparent) {
        s.SetIsFill(false);
        s.SetIsTransparent(true);
    }
    // The settings are the control's own: every change above has already re-applied it.
}

void ApplyListLayout(TVdProListViewSettings &list, const TSetupValues &v)
{
    if (v.Has(QStringLiteral("ItemSpace")))
        list.SetItemSpace(float(v.Number(QStringLiteral("ItemSpace"), list.GetItemSpace())));
    if (v.Has(QStringLiteral("ItemHeight")))
        list.SetItemHeight(float(v.Number(QStringLiteral("ItemHeight"), list.GetItemHeight())));
    if (v.Has(QStringLiteral("ItemWidth")))
        list.SetItemWidth(float(v.Number(QStringLiteral("ItemWidth"), list.GetItemWidth())));
    if (v.Has(QStringLiteral("ItemColumnCount"))) {
        // The fraction is dropped and the result limited to the int range before the cast: 2.9
        // gives 2, and 3000000000 gives 2147483647.
        const double count = std::trunc(v.Number(QStringLiteral("ItemColumnCount"), list.GetColCount()));
        list.SetColCount(int(std::clamp(count, -2147483648.0, 2147483647.0)));
    }
    if (v.Has(QStringLiteral("ListType"))) {
        // Any word other than "Cart" and "Fluid" selects the plain list, unlike Align, where an
        // unknown word changes nothing.
        list.SetViewType(v.Is(QStringLiteral("ListType"), u"Cart")    ? TVdListViewType::lvIcon
                         : v.Is(QStringLiteral("ListType"), u"Fluid") ? TVdListViewType::lvWaterFall
                                                                      : TVdListViewType::lvList);
    }
}

} // namespace

void TvdComponentSetup::SetupComponent(TComponent *AComponent, const QString &AJSONProperties)
{
    // A null component or one that is no control ends the call without an error, as does text that
    // is not a JSON object.
    auto *control = dynamic_cast<TControl *>(AComponent);
    if (!control)
        return;
    // Owns the JSON tree for the whole call, since the values object below only refers into it.
    const std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(AJSONProperties);
    if (!parsed || !parsed->IsObject())
        return;
    const TSetupValues v(*parsed->AsObject());

    ApplyLayout(*control, v);
    const bool proButton = IsA(control, "TVdProButton");
    if (proButton) {
        CentreSideButton(*control, v);
        // Written before the image step, so a caption in the same JSON is lost when ImgUrl is
        // present too.
        if (v.Has(QStringLiteral("caption")))
            SetCaption(control, v.Text(QStringLiteral("caption")));
    }
    if (IsA(control, "TVdProEdit") && v.Has(QStringLiteral("PromptText")))
        control->setProperty("TextPrompt", v.Text(QStringLiteral("PromptText"))); // the edit's prompt
    // Only pro controls are asked for settings; others get the layout and nothing of the text,
    // colour or border keys.
    TVdProSettings *settings = IsA(control, "TVdProVisualControl") ? OwnSettings(control) : nullptr;
    if (settings)
        ApplySettings(*control, *settings, v);
    if (IsA(control, "TVdProListView"))
        if (auto *list = qobject_cast<TVdProListViewSettings *>(settings))
            ApplyListLayout(*list, v);
    if (v.Has(QStringLiteral("ImgUrl"))) {
        const QString url = v.Text(QStringLiteral("ImgUrl"));
        if (proButton) {
            // On a button the image takes the place of the text, so the caption is emptied first.
            SetCaption(control, QString());
            SetImage(control, url);
        } else if (IsA(control, "TVdProImage")) {
            SetImage(control, url);
        }
    }
}
