/*
 * Draws the pro controls from their settings objects: a shared base control, then a panel, a label
 * and a button built on it, with the picture loading the button uses. A change in a settings
 * object reaches SettingsChanged, and ApplySettings then sets fill, stroke, corners and shadow,
 * calls ApplyVisuals for the subclass's own parts, and finishes with ApplyBorder, which puts an
 * error colour over the normal one. The button adds a step after that, ApplyStateColors, which its
 * mouse handlers and SetSelected also call directly. Parts such as the caption are made in the
 * subclass constructors, after the base has applied the settings once, so the code that uses them
 * checks that they exist.
 */
#include "Vd.ProComponents.h"

#include "Vd.UrlDownload.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "System.SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr TAlphaColor kErrorColor{0xFFEF4444};
constexpr float kColorDuration = 0.12f;

// The alignments under which the parent decides the width; for these the stored width can be out
// of date while an update holds the layout back.
bool StretchesWidth(TAlignLayout align)
{
    switch (align) {
    case TAlignLayout::Top: case TAlignLayout::Bottom: case TAlignLayout::MostTop:
    case TAlignLayout::MostBottom: case TAlignLayout::Client: case TAlignLayout::Contents:
        return true;
    default:
        return false;
    }
}

bool StretchesHeight(TAlignLayout align)
{
    switch (align) {
    case TAlignLayout::Left: case TAlignLayout::Right: case TAlignLayout::MostLeft:
    case TAlignLayout::MostRight: case TAlignLayout::Client: case TAlignLayout::Contents:
        return true;
    default:
        return false;
    }
}

// Declared ahead because it and ContentSize call each other, climbing the parent chain until they
// meet a form, a control whose stored size counts, or a parent that is neither.
float ReportedSize(const TControl *control, bool horizontal);

// The width (or height) a parent offers its children: a form's client size, a control's
// reported size less its padding, 0 for anything else.
float ContentSize(const TFmxObject *parent, bool horizontal)
{
    if (const auto *form = dynamic_cast<const TCommonCustomForm *>(parent))
        return float(horizontal ? form->GetClientWidth() : form->GetClientHeight());
    if (const auto *control = dynamic_cast<const TControl *>(parent)) {
        const TBounds *pad = control->Padding();
        // With a form 800 wide, a client-aligned control in an update with margins of 10 on both
        // sides reports 780, and with a padding of 5 on both sides it offers its children 770.
        return ReportedSize(control, horizontal) -
               (horizontal ? pad->GetLeft() + pad->GetRight() : pad->GetTop() + pad->GetBottom());
    }
    return 0;
}

// The size rule of a control in an update with a stretching alignment, for any control.
float ReportedSize(const TControl *control, bool horizontal)
{
    // Pro controls apply the same rule in their own GetWidth and GetHeight, so asking them is
    // enough.
    if (qobject_cast<const TVdProVisualControl *>(control))
        return horizontal ? control->GetWidth() : control->GetHeight();
    if (control->IsUpdating() && control->Parent() &&
        (horizontal ? StretchesWidth(control->GetAlign()) : StretchesHeight(control->GetAlign()))) {
        const TBounds *m = control->Margins();
        return std::max(0.0f, ContentSize(control->Parent(), horizontal) -
                                  (horizontal ? m->GetLeft() + m->GetRight() : m->GetTop() + m->GetBottom()));
    }
    return horizontal ? control->GetWidth() : control->GetHeight();
}

// Blanks and control characters (everything up to U+0020) around the text are dropped.
QString TrimSource(const QString &text)
{
    // This differs from QString::trimmed: control characters such as U+0000 go as well, while a
    // no-break space (U+00A0) stays.
    int begin = 0;
    int end = int(text.size());
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Other schemes are not recognised here, so LoadBitmapFromSource goes on to treat such a text as a
// path and then as an asset name.
bool IsWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Picture loading

TVdPictureDownloadLimits &PictureDownloadLimits()
{
    // One set of limits for the whole process, handed out by reference: a caller that changes it
    // affects the downloads started afterwards.
    static TVdPictureDownloadLimits limits;
    return limits;
}

// Reports a failed download, an empty picture or a decoding error as false instead of raising, and
// writes to the target in the Assign at the end.
bool DownloadPicture(const QString &url, TBitmap *bitmap)
{
    if (!bitmap)
        return false;
    const TVdPictureDownloadLimits &limits = PictureDownloadLimits();
    TVdUrlDownloadOptions options;
    // The connection's time-out counts within the total one.
    options.ConnectTimeoutMs = std::min(limits.ConnectTimeoutMs, limits.TotalTimeoutMs);
    options.TotalTimeoutMs = limits.TotalTimeoutMs;
    options.MaxBytes = limits.MaxBytes;
    QByteArray content;
    if (!TVdUrlDownload::ToBytes(url, content, options).Ok)
        return false;
    // Decoded into a bitmap of its own first: a body that is no picture leaves the target as it was.
    try {
        QBuffer buffer(&content);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        TBitmap picture;
        picture.LoadFromStream(buffer);
        if (picture.IsEmpty())
            return false;
        bitmap->Assign(&picture);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Tries a web address, then a file on disk, then a project asset. False means that no picture was
// obtained; a file that exists but cannot be decoded raises instead, so callers must be ready for
// both.
bool LoadBitmapFromSource(const QString &source, const QString &baseFolder, TBitmap *bitmap)
{
    const QString text = TrimSource(source);
    if (text.isEmpty() || !bitmap)
        return false;
    if (IsWebAddress(text))
        return DownloadPicture(text, bitmap);
    QString path = text;
    // A name starting with a slash is taken as absolute and skips the base folder; with no base
    // folder, a relative name is looked up from the current directory.
    if (!baseFolder.isEmpty() && !path.startsWith(QLatin1Char('/'))) {
        if (path.contains(QChar(0)) || baseFolder.contains(QChar(0)))
            throw EArgumentException(QStringLiteral("Illegal characters in path."));
        path = QDir(baseFolder).filePath(path);
    }
    if (QFileInfo(path).isFile()) {
        bitmap->LoadFromFile(path); // a file that is no picture raises
        return true;
    }
    // A project asset by name: the bridge's picture hook resolves and fetches it.
    if (text.contains(QChar(0)) || !TVdFormBridge::BitmapLoader)
        return false;
    try {
        // The hook gets the trimmed text, not the path joined with baseFolder, so an asset is
        // found by the name as it was written.
        return TVdFormBridge::BitmapLoader(text, bitmap);
    } catch (const std::exception &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TVdProVisualControl

TVdProVisualControl::TVdProVisualControl(TComponent *owner) : TRectangle(owner)
{
    Construct(new TVdProSettings);
}

// Lets a subclass hand in its own kind of settings, because a virtual CreateSettings called from
// this constructor would not reach the subclass. The object must come from new and belong to
// nobody else, as the destructor deletes it.
TVdProVisualControl::TVdProVisualControl(TComponent *owner, TVdProSettings *settings) : TRectangle(owner)
{
    Construct(settings);
}

void TVdProVisualControl::Construct(TVdProSettings *settings)
{
    Fill()->SetKind(TBrushKind::None);
    Stroke()->SetKind(TBrushKind::None);
    Stroke()->SetThickness(0);
    FAnimationsEnabled = true;
    FSettings = settings;
    TLiveObjects::Hold(FSettings); // the control's own, handed out as ProSettings: never the script's to free
    // The shadow has to exist before the first ApplySettings below, which uses it without a check.
    FShadow = new TShadowEffect(this);
    FShadow->SetEnabled(false);
    FShadow->SetParent(this);
    FSettings->OnChange = TNotifyEvent::Bind<&TVdProVisualControl::SettingsChanged>(this);
    TVdProVisualControl::ApplySettings();
}

TVdProVisualControl::~TVdProVisualControl()
{
    // The handler is unhooked first, so nothing that happens while the settings are deleted can
    // call back into a control that is half gone.
    FSettings->OnChange = {};
    delete FSettings;
}

TVdProSettings *TVdProVisualControl::CreateSettings()
{
    return new TVdProSettings;
}

void TVdProVisualControl::SettingsChanged(TObject *)
{
    if (!IsDestroying())
        ApplySettings();
}

// While an update holds the layout back, the width of a stretched control is worked out from its
// parent: a parent offering 400 with margins of 10 and 20 gives 370. It stops at 0 when the
// margins exceed the room. Otherwise the stored width counts.
float TVdProVisualControl::GetWidth() const
{
    if (IsUpdating() && Parent() && StretchesWidth(GetAlign()))
        return std::max(0.0f, ContentSize(Parent(), true) - Margins()->GetLeft() - Margins()->GetRight());
    return TRectangle::GetWidth();
}

float TVdProVisualControl::GetHeight() const
{
    if (IsUpdating() && Parent() && StretchesHeight(GetAlign()))
        return std::max(0.0f, ContentSize(Parent(), false) - Margins()->GetTop() - Margins()->GetBottom());
    return TRectangle::GetHeight();
}

void TVdProVisualControl::ApplySettings()
{
    const TVdProSettings &s = *FSettings;
    // Fill.
    if (s.GetIsTransparent() || !s.GetIsFill()) {
        Fill()->SetKind(TBrushKind::None);
    } else {
        Fill()->SetKind(TBrushKind::Solid);
        Fill()->SetColor(s.GetBackgroundColor());
    }
    // Border.
    if (s.GetBorderWidth() <= 0) {
        Stroke()->SetKind(TBrushKind::None);
    } else {
        Stroke()->SetKind(TBrushKind::Solid);
        Stroke()->SetColor(s.GetBorderColor());
        Stroke()->SetThickness(float(s.GetBorderWidth()));
    }
    // Rounding.
    float radius = s.GetIsRound() ? float(std::max(s.GetRoundWidth(), s.GetRoundHeight())) : s.GetCornerRadius();
    // Both corners radii get one value: with rounding on, a RoundWidth of 8 and a RoundHeight of
    // 12 give 12, with rounding off CornerRadius counts, and a negative result becomes 0.
    radius = std::max(0.0f, radius);
    SetXRadius(radius);
    SetYRadius(radius);
    // Shadow, straight down.
    const bool shadowOn = s.GetShadowEnabled() && GetEnabled();
    // Each shadow value is compared before it is set, so applying unchanged settings does not
    // disturb the effect. A disabled control shows no shadow, whatever the settings say.
    if (FShadow->GetShadowColor() != s.GetShadowColor())
        FShadow->SetShadowColor(s.GetShadowColor());
    if (FShadow->GetOpacity() != s.GetShadowOpacity())
        FShadow->SetOpacity(s.GetShadowOpacity());
    if (FShadow->GetSoftness() != s.GetShadowSoftness())
        FShadow->SetSoftness(s.GetShadowSoftness());
    if (FShadow->GetDistance() != s.GetShadowDistance())
        FShadow->SetDistance(s.GetShadowDistance());
    if (FShadow->GetDirection() != 90)
        FShadow->SetDirection(90);
    if (FShadow->GetEnabled() != shadowOn)
        FShadow->SetEnabled(shadowOn);
    // The subclass hook runs once fill, stroke and corners are in place; ApplyBorder has to
    // follow, since the stroke colour set above would otherwise hide an error.
    ApplyVisuals();
    ApplyBorder();
    Repaint();
}

void TVdProVisualControl::ApplyVisuals() {}

// An error colour wins over the settings' border colour, and once the error is gone the stroke
// fades back if there is a border. The error caption is made the first time a text has to be
// shown, then hidden and reused.
void TVdProVisualControl::ApplyBorder()
{
    if (FHasError)
        AnimateStrokeColor(kErrorColor);
    else if (FSettings->GetBorderWidth() > 0)
        AnimateStrokeColor(FSettings->GetBorderColor());

    if (FHasError && !FErrorText.isEmpty()) {
        if (!FErrorCaption) {
            FErrorCaption = new TText(this);
            FErrorCaption->SetParent(this);
            FErrorCaption->SetAlign(TAlignLayout::None);
            FErrorCaption->SetHitTest(false);
            FErrorCaption->SetHeight(14);
            TTextSettings *ts = FErrorCaption->TextSettings();
            ts->Font()->SetSize(10.5f);
            ts->SetFontColor(kErrorColor);
            ts->SetHorzAlign(TTextAlign::Leading);
            ts->SetVertAlign(TTextAlign::Leading);
        }
        FErrorCaption->SetText(FErrorText);
        PlaceErrorCaption();
        FErrorCaption->SetVisible(true);
    } else if (FErrorCaption) {
        FErrorCaption->SetVisible(false);
    }
}

void TVdProVisualControl::PlaceErrorCaption()
{
    if (!FErrorCaption)
        return;
    // The caption sits just below the control, outside its own area: for a control of 200 by 30 it
    // starts at 2, 31 and is 196 wide. The stored size is read here, not the one worked out during
    // an update.
    FErrorCaption->SetBounds(2, TRectangle::GetHeight() + 1, std::max(0.0f, TRectangle::GetWidth() - 4), 14);
}

void TVdProVisualControl::Resize()
{
    TRectangle::Resize();
    // A hidden caption is left where it is, because ApplyBorder places it again before showing it.
    if (FErrorCaption && FErrorCaption->GetVisible())
        PlaceErrorCaption();
}

void TVdProVisualControl::SetHasError(bool value)
{
    if (FHasError == value)
        return;
    FHasError = value;
    ApplyBorder();
}

void TVdProVisualControl::SetErrorText(const QString &value)
{
    if (FErrorText == value)
        return;
    FErrorText = value;
    ApplyBorder();
}

void TVdProVisualControl::SetvdProSettings(TVdProSettings *settings)
{
    if (!settings || settings == FSettings)
        return;
    // The values are taken over and the control keeps its own settings object, so the change
    // handler stays connected and the caller still owns what it passed.
    FSettings->Assign(settings);
}

// As Position reads: the layout held back is caught up first.
float TVdProVisualControl::GetLeft() const
{
    return LaidOutPosition()->GetX();
}

float TVdProVisualControl::GetTop() const
{
    return LaidOutPosition()->GetY();
}

void TVdProVisualControl::SetLeft(float value)
{
    LaidOutPosition()->SetX(value);
}

void TVdProVisualControl::SetTop(float value)
{
    LaidOutPosition()->SetY(value);
}

void TVdProVisualControl::vdSetPosition(int posLeft, int posTop)
{
    SetLeft(float(posLeft));
    SetTop(float(posTop));
}

// The shadow stays the last child, whatever is added after it.
void TVdProVisualControl::ChildrenChanged()
{
    TRectangle::ChildrenChanged();
    // SetIndex below changes the children again and leads back here; the flag stops that from
    // recursing. The other tests cover a shadow that is not made yet, is being freed or has been
    // moved to another parent.
    if (FMovingShadow || !FShadow || FShadow->IsDestroying() || FShadow->Parent() != this)
        return;
    if (FShadow->Index() != ChildrenCount() - 1) {
        FMovingShadow = true;
        FShadow->SetIndex(ChildrenCount() - 1);
        FMovingShadow = false;
    }
}

// Resolves the path to the object and property it ends in, and does nothing when the path leads
// nowhere or the colour is already there. With animations off the colour is written at once.
void TVdProVisualControl::AnimateColorTo(TFmxObject *target, const QString &path, TAlphaColor color)
{
    if (!target)
        return;
    QObject *object = nullptr;
    QByteArray property;
    if (!ResolvePropertyPath(target, path, object, property))
        return;
    if (object->property(property.constData()).value<TAlphaColor>() == color)
        return;
    if (!FAnimationsEnabled) {
        object->setProperty(property.constData(), QVariant::fromValue(color));
        return;
    }
    TAnimator::AnimateColor(target, path, color, kColorDuration, TAnimationType::In, TInterpolationType::Linear);
}

void TVdProVisualControl::AnimateFloatTo(TFmxObject *target, const QString &path, float value, float duration)
{
    if (!target)
        return;
    QObject *object = nullptr;
    QByteArray property;
    if (!ResolvePropertyPath(target, path, object, property))
        return;
    // A duration of 0 or less also sets the value directly. Unlike the colour version, this one
    // does not compare with the current value first.
    if (!FAnimationsEnabled || duration <= 0) {
        object->setProperty(property.constData(), QVariant::fromValue(value));
        return;
    }
    TAnimator::AnimateFloat(target, path, value, duration, TAnimationType::In, TInterpolationType::Linear);
}

// Picks the border by rank: error, focus, pointer, then idle. The first three draw a solid line of
// thickness 1 whatever the settings say, so a border of 3 becomes 1 while focused and returns to 3
// when idle. The idle cases return early, which is why no colour is chosen for them.
TVdProVisualControl::TBorderState TVdProVisualControl::ApplyStateBorder(bool focused, bool pointerOver)
{
    TBorderState state = TBorderState::Idle;
    TAlphaColor color;
    if (FHasError) {
        state = TBorderState::Error;
        color = kErrorColor;
    } else if (focused) {
        state = TBorderState::Focused;
        color = TAlphaColor(0xFF4C6FFF);
    } else if (pointerOver) {
        state = TBorderState::PointerOver;
        color = TAlphaColor(0xFFC7D2FE);
    } else if (FSettings->GetBorderWidth() <= 0) {
        Stroke()->SetKind(TBrushKind::None);
        return state;
    } else {
        Stroke()->SetKind(TBrushKind::Solid);
        Stroke()->SetThickness(float(FSettings->GetBorderWidth()));
        AnimateStrokeColor(FSettings->GetBorderColor());
        return state;
    }
    Stroke()->SetKind(TBrushKind::Solid);
    Stroke()->SetThickness(1);
    AnimateStrokeColor(color);
    return state;
}

// Takes the caller's own pointer member by reference. The free notification of the old control is
// withdrawn before the new one is requested, so a replaced control no longer reports to this one;
// passing nil just ends the watch.
void TVdProVisualControl::SetWatchedControl(TControl *&field, TControl *control)
{
    if (field == control)
        return;
    if (field)
        field->RemoveFreeNotification(this);
    field = control;
    if (field)
        field->FreeNotification(this);
}

// Moves a free number to the nearest weight step, a value halfway between two steps going down:
// 450 gives 400 and 451 gives 500. Values of 1 or less give 0, since ApplyFontFromSettings does
// not treat them as numeric weights.
int TVdProVisualControl::FontWeightFor(int weight)
{
    if (weight <= 1)
        return 0;
    if (weight <= 150) return 100;  // thin
    if (weight <= 250) return 200;  // ultra-light
    if (weight <= 325) return 300;  // light
    if (weight <= 375) return 350;  // semi-light
    if (weight <= 450) return 400;  // regular
    if (weight <= 550) return 500;  // medium
    if (weight <= 650) return 600;  // semibold
    if (weight <= 750) return 700;  // bold
    if (weight <= 850) return 800;  // ultra-bold
    return 900;                     // black
}

void TVdProVisualControl::ApplyFontFromSettings(const TVdProSettings &settings, TFont &font)
{
    font.SetFamily(settings.GetFontName());
    font.SetSize(settings.GetFontSize());
    TFontStyles style = settings.GetFontStyle();
    const int weight = settings.GetFontWeight();
    // The setting has two meanings: 1 switches on the bold style, while 2 and above is a numeric
    // weight, so 600 becomes semibold and 2 becomes thin.
    if (weight == 1)
        style |= TFontStyle::fsBold;
    font.SetStyle(style);
    if (weight >= 2)
        font.SetWeight(FontWeightFor(weight));
}

// ---------------------------------------------------------------------------------------------
// TVdProPanel

TVdProPanel::TVdProPanel(TComponent *owner) : TVdProVisualControl(owner)
{
    SetWidth(200);
    // Children may draw beyond the panel's edges, as the error caption does below the bottom one.
    SetClipChildren(false);
}

void TVdProPanel::SetVisible(bool visible)
{
    // The layout is corrected while the panel is still hidden, so it appears at its final height
    // and place; showing a panel that is already visible changes nothing.
    if (visible && !GetVisible())
        RevealLayout();
    TVdProVisualControl::SetVisible(visible);
}

// Grows the panel to the stacked height of its visible top-aligned children, then moves a
// top-aligned panel below its earlier siblings. Children of 40 with margins of 5 and 5, and of 60
// without, need 110, so a panel of 80 grows to 110. One that is already taller is not shrunk.
void TVdProPanel::RevealLayout()
{
    const auto topAligned = [](const TControl *c) {
        return c->GetVisible() && (c->GetAlign() == TAlignLayout::Top || c->GetAlign() == TAlignLayout::MostTop);
    };
    const auto extent = [](const TControl *c) {
        return c->GetHeight() + c->Margins()->GetTop() + c->Margins()->GetBottom();
    };
    float sum = 0;
    for (TFmxObject *child : ChildList())
        if (const auto *c = qobject_cast<const TControl *>(child); c && topAligned(c))
            sum += extent(c);
    if (sum > TVdProVisualControl::GetHeight())
        SetHeight(sum);

    const auto *parent = qobject_cast<const TControl *>(Parent());
    if (!parent || (GetAlign() != TAlignLayout::Top && GetAlign() != TAlignLayout::MostTop))
        return;
    // Counts the visible siblings of the same alignment that come earlier in the child order. With
    // two of them, 30 and 50 high and without margins, and an own top margin of 8, the panel goes
    // to 88.
    float above = 0;
    for (TFmxObject *sibling : parent->ChildList()) {
        if (sibling == this)
            break;
        const auto *c = qobject_cast<const TControl *>(sibling);
        if (c && c->GetVisible() && c->GetAlign() == GetAlign())
            above += extent(c);
    }
    Position()->SetY(above + Margins()->GetTop());
}

// ---------------------------------------------------------------------------------------------
// TVdProLabel

TVdProLabel::TVdProLabel(TComponent *owner) : TVdProVisualControl(owner)
{
    SetHeight(25);
    SetWidth(200);
    SetHitTest(false);
    FCaption = new TText(this);
    FCaption->SetParent(this);
    FCaption->SetAlign(TAlignLayout::Client);
    FCaption->SetHitTest(false);
    GetProSettings()->SetFontHorzAlign(TVdFontAlign::faCenter);
    // The base constructor applied the settings before there was a caption; this run gives the
    // caption its font, colour and alignment.
    ApplySettings();
}

void TVdProLabel::SetText(const QString &text)
{
    if (FText == text)
        return;
    FText = text;
    FCaption->SetText(text);
    // The label's size follows from its text, so a new text has to be measured again; without auto
    // size the caption change is enough.
    if (GetProSettings()->GetAutoSize())
        ApplyVisuals();
}

void TVdProLabel::ApplyVisuals()
{
    if (!FCaption)
        return; // the base constructor's first apply, before the caption exists
    const TVdProSettings &s = *GetProSettings();
    TTextSettings *ts = FCaption->TextSettings();
    ts->SetFontColor(s.GetFontColor());
    ApplyFontFromSettings(s, *ts->Font());
    ts->SetWordWrap(s.GetWordWrap());
    ts->SetHorzAlign(VdFontAlignToTextAlign(s.GetFontHorzAlign()));
    ts->SetVertAlign(VdFontAlignToTextAlign(s.GetFontVertAlign()));
    // Auto size: the label takes its text's size while nothing stretches it.
    const TAlignLayout align = GetAlign();
    const bool free = align == TAlignLayout::None || align == TAlignLayout::Center ||
                      align == TAlignLayout::VertCenter || align == TAlignLayout::HorzCenter;
    // An empty text leaves the size alone, so the label does not collapse.
    if (s.GetAutoSize() && free && !FText.isEmpty()) {
        const QFontMetricsF metrics(ts->Font()->ToQFont());
        // With word wrap the width is fixed and the height is what gets measured; without it the
        // huge box keeps lines from wrapping. A text measuring 57.3 by 16 then gives a label of 62
        // by 20, the sides rounded up plus 4.
        const QRectF box = metrics.boundingRect(QRectF(0, 0, s.GetWordWrap() ? TRectangle::GetWidth() : 1e6, 1e6),
                                                s.GetWordWrap() ? Qt::TextWordWrap : 0, FText);
        const float width = s.GetWordWrap() ? TRectangle::GetWidth() : float(std::ceil(box.width())) + 4;
        SetBounds(Position()->GetX(), Position()->GetY(), width, float(std::ceil(box.height())) + 4);
    }
}

// ---------------------------------------------------------------------------------------------
// TVdProButton

TVdProButton::TVdProButton(TComponent *owner) : TVdProVisualControl(owner, new TVdProButtonSettings)
{
    SetHitTest(true);
    SetCursor(crHandPoint);
    SetWidth(100);
    SetHeight(30);
    // The image is added before the caption, so that the text is drawn over the picture.
    FImage = new TImage(this);
    FImage->SetParent(this);
    FImage->SetAlign(TAlignLayout::Client);
    FImage->SetHitTest(false);
    FImage->SetWrapMode(TImageWrapMode::Fit);
    FCaption = new TText(this);
    FCaption->SetParent(this);
    FCaption->SetAlign(TAlignLayout::Client);
    FCaption->SetHitTest(false);
    TVdProSettings *s = GetProSettings();
    s->BeginUpdate(); // one apply below, with every part in place
    s->SetIsFill(false);
    s->SetIsTransparent(true);
    s->SetFontColor(TAlphaColor(0xFF000000));
    s->EndUpdate(); // notifies: the one apply
}

TVdProSettings *TVdProButton::CreateSettings()
{
    return new TVdProButtonSettings;
}

TVdProButtonSettings *TVdProButton::ButtonSettings() const
{
    // The cast holds because the constructor passes in a TVdProButtonSettings and SetvdProSettings
    // copies values into that object without replacing it.
    return static_cast<TVdProButtonSettings *>(GetProSettings());
}

void TVdProButton::SetText(const QString &text)
{
    if (FText == text)
        return;
    FText = text;
    FCaption->SetText(text);
}

void TVdProButton::SetSelected(bool selected)
{
    if (FSelected == selected)
        return;
    FSelected = selected;
    ApplyStateColors();
}

TTextSettings *TVdProButton::GetVdTextSettings() const
{
    // This is the caption's live object: a change shows directly, but the next ApplyVisuals sets
    // font, colour, wrapping and alignment from the settings again.
    return FCaption ? FCaption->TextSettings() : nullptr;
}

void TVdProButton::SetVdTextSettings(TTextSettings *value)
{
    if (value && FCaption)
        FCaption->TextSettings()->Assign(value);
}

void TVdProButton::ApplySettings()
{
    TVdProVisualControl::ApplySettings();
    // The base has just put back the plain background and border, so the colours of a selected,
    // hovered or pressed button must be laid over them again.
    ApplyStateColors();
}

void TVdProButton::ApplyVisuals()
{
    if (!FCaption)
        return;
    const TVdProSettings &s = *GetProSettings();
    TTextSettings *ts = FCaption->TextSettings();
    ts->SetFontColor(s.GetFontColor());
    ApplyFontFromSettings(s, *ts->Font());
    ts->SetWordWrap(s.GetWordWrap());
    ts->SetHorzAlign(TTextAlign::Center);
    ts->SetVertAlign(TTextAlign::Center);
    ApplyPicture();
}

// Runs on every settings change, so it remembers the last source loaded and the last one that
// failed, and does no work for either. This keeps an unrelated change, such as a new colour, from
// starting another download.
void TVdProButton::ApplyPicture()
{
    const QString source = TrimSource(GetProSettings()->GetPictureSource());
    if (source.isEmpty()) {
        if (!FImage->Bitmap()->IsEmpty())
            FImage->Bitmap()->SetSize(0, 0);
        FLoadedSource.clear();
        FFailedSource.clear();
        return;
    }
    // If A loaded and B then failed, FLoadedSource is still A, so going back to A returns here
    // without loading. Sources that differ just in letter case count as the same.
    if (source.compare(FLoadedSource, Qt::CaseInsensitive) == 0 ||
        source.compare(FFailedSource, Qt::CaseInsensitive) == 0)
        return;
    // Marked failed first: a source that raises is not tried again until it changes either.
    FFailedSource = source;
    if (LoadBitmapFromSource(source, FPictureSourcePath, FImage->Bitmap())) {
        FFailedSource.clear();
        FLoadedSource = source;
        FImage->Repaint();
    }
}

void TVdProButton::vdSetImage(const QString &source)
{
    // Forgetting both sources makes even an unchanged one load again, for example after its file
    // has appeared.
    FLoadedSource.clear();
    FFailedSource.clear();
    GetProSettings()->SetPictureSource(source);
    // Covers a source equal to the current one, for which the setter may report no change. If the
    // setter has already led to a load, this call ends at the remembered source.
    ApplyVisuals();
}

// Chooses the colours by rank: disabled, then selected, then pressed, hover and plain. Mouse
// handlers set their flags first and then call this, so it must work from the flags alone.
void TVdProButton::ApplyStateColors()
{
    if (!FCaption)
        return;
    const TVdProButtonSettings &s = *ButtonSettings();
    // The background needs IsFill on and IsTransparent off. The constructor sets the opposite of
    // both, so the state colours show no fill until the settings are changed.
    const bool solid = !s.GetIsTransparent() && s.GetIsFill();
    Fill()->SetKind(solid ? TBrushKind::Solid : TBrushKind::None);
    // Back to the plain border first, so that a button leaving the selected state loses its
    // selected border.
    Stroke()->SetColor(s.GetBorderColor());
    Stroke()->SetThickness(float(s.GetBorderWidth()));
    TAlphaColor color = s.GetBackgroundColor();
    if (!GetEnabled()) {
        color = s.GetDisabledColor();
    } else if (FSelected) {
        color = FPressed ? s.GetSelectedPressedColor() : FPointerOver ? s.GetSelectedHoverColor() : s.GetSelectedColor();
        FCaption->TextSettings()->SetFontColor(s.GetSelectedFontColor());
        if (s.GetSelectedBorderWidth() > 0) {
            Stroke()->SetColor(s.GetSelectedBorderColor());
            Stroke()->SetThickness(float(s.GetSelectedBorderWidth()));
        }
    } else {
        // A colour value of 0 means not set and leaves the background colour. A pressed button
        // without a pressed colour shows that background, not the hover colour, as hover counts
        // just while nothing is pressed.
        if (FPressed && s.GetPressedColor().Value != 0)
            color = s.GetPressedColor();
        else if (!FPressed && FPointerOver && s.GetHoverColor().Value != 0)
            color = s.GetHoverColor();
        FCaption->TextSettings()->SetFontColor(s.GetFontColor());
        if (s.GetBorderWidth() > 0)
            Stroke()->SetColor(s.GetBorderColor());
    }
    if (solid)
        AnimateFillColor(color);
    Repaint();
}

void TVdProButton::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TVdProVisualControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !GetEnabled())
        return;
    FPressed = true;
    ApplyStateColors();
    // The test is needed because AnimateFloatTo would otherwise jump straight to the smaller
    // scale; with animations off the size stays as it is. A button 100 wide shrinks to 98.5.
    if (GetAnimationsEnabled()) {
        AnimateFloatTo(this, QStringLiteral("Scale.X"), 0.985f, 0.06f);
        AnimateFloatTo(this, QStringLiteral("Scale.Y"), 0.985f, 0.06f);
    }
}

void TVdProButton::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TVdProVisualControl::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft)
        return;
    // Unlike MouseDown, this does not ask whether the button is enabled, so one disabled while
    // held down is still released and gets its full size back.
    FPressed = false;
    ApplyStateColors();
    if (GetAnimationsEnabled()) {
        AnimateFloatTo(this, QStringLiteral("Scale.X"), 1, 0.1f);
        AnimateFloatTo(this, QStringLiteral("Scale.Y"), 1, 0.1f);
    }
}

void TVdProButton::DoMouseEnter()
{
    TVdProVisualControl::DoMouseEnter();
    FPointerOver = true;
    ApplyStateColors();
}

void TVdProButton::DoMouseLeave()
{
    TVdProVisualControl::DoMouseLeave();
    FPointerOver = false;
    // Leaving ends the press even while the mouse button is held, so the button does not stay
    // shrunken or in its pressed colour if the release happens elsewhere.
    FPressed = false;
    ApplyStateColors();
    if (GetAnimationsEnabled()) {
        AnimateFloatTo(this, QStringLiteral("Scale.X"), 1, 0.1f);
        AnimateFloatTo(this, QStringLiteral("Scale.Y"), 1, 0.1f);
    }
}
