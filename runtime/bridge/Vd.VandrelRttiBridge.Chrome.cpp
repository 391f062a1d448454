// The phone-style chrome of script forms: the safe-area spacer, the 52-point top bar with its
// icon buttons, the form colour and the user profile panel that slides in from the right.
// Everything is found again by name, so applying the chrome twice changes nothing.

#include "Vd.VandrelRttiBridge.Forms.h"

#include "Vd.SystemGlobals.h"

#include "FMX.Ani.h"
#include "FMX.Platform.Device.h"

#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Colours are written as 0xAARRGGBB, so the backdrop's leading 59 is an alpha of 89 out of 255,
// which dims the form to about a third without hiding it, and the top bar's 00 makes its fill
// fully transparent.
const TAlphaColor kChromeInk{0xFF0F172A};
const TAlphaColor kTopBarFill{0x00000000};
const TAlphaColor kBackdropColor{0x59000000};
const TAlphaColor kProfilePanel{0xFFFFFFFF};
const TAlphaColor kAvatar{0xFF6C5CE7};
const TAlphaColor kGuidCaption{0xFF808080};
const TAlphaColor kDefaultFormColor{0xFFF6F8FC};
constexpr float kProfileWidth = 280;

// Only the address of this matters: it fills the data half of the event values made from the two
// thunks, and neither thunk reads that argument. The handlers therefore hold no pointer to a form
// that could go stale.
char g_handlerTag;

void SafeAreaThunk(void *, TObject *sender, const TRectF &insets)
{
    TVdFormBridge::ScriptFormSafeAreaChangedProc(sender, insets);
}
void DismissThunk(void *, TObject *sender)
{
    TVdFormBridge::UserProfilePanelDismissProc(sender);
}

// Gives null for a null owner, for an unknown name and for a component of another type, so callers
// need a single null test before they touch the piece.
template <typename T>
T *Named(const TComponent *owner, const char16_t *name)
{
    return owner ? dynamic_cast<T *>(owner->FindComponent(QString::fromUtf16(name))) : nullptr;
}

// The child or owned component of that name (ASCII case ignored).
TComponent *PieceNamed(const TFmxObject *holder, const QString &name)
{
    // Owned components are asked first. The child list then catches a piece that sits under holder
    // but belongs to another owner; only direct children are looked at, not their children.
    if (TComponent *owned = holder->FindComponent(name))
        return owned;
    for (TFmxObject *child : holder->ChildList())
        if (SameText(child->GetName(), name))
            return child;
    return nullptr;
}

void NoFillNoStroke(TShape *shape)
{
    shape->Fill()->SetKind(TBrushKind::None);
    shape->Stroke()->SetKind(TBrushKind::None);
}

void SolidFill(TShape *shape, TAlphaColor color)
{
    shape->Fill()->SetKind(TBrushKind::Solid);
    shape->Fill()->SetColor(color);
}

// A piece owned by and under holder: the one of that name when it has type T, else a new one.
template <typename T>
T *FindOrMakePiece(TFmxObject *holder, const QString &name)
{
    // The new piece gets holder as its owner as well as its parent: ownership is what lets
    // FindComponent meet it on the next call and what ends its life with holder, while the parent
    // is what puts it on screen.
    if (auto *existing = dynamic_cast<T *>(holder->FindComponent(name)))
        return existing;
    auto *made = new T(holder);
    made->SetName(name);
    made->SetParent(holder);
    return made;
}

// The glyphs of the chrome buttons, drawn at 64 x 64 in one colour.
template <typename Draw>
QImage Glyph(TAlphaColor color, Draw draw)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared before anything is drawn over
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, AlphaColorToQColor(color));
    return image;
}

QImage BackGlyph(TAlphaColor color)
{
    return Glyph(color, [](QPainter &p, const QColor &ink) {
        p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath chevron;
        // The pen goes from (38,14) to the tip at (20,32) and back to (38,50), 18 units each way,
        // which gives a right-angled arrow pointing left and centred vertically in the 64-unit
        // square.
        chevron.moveTo(38, 14);
        chevron.lineTo(20, 32);
        chevron.lineTo(38, 50);
        p.drawPath(chevron);
    });
}

QImage ThreeDotGlyph(TAlphaColor color)
{
    return Glyph(color, [](QPainter &p, const QColor &ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // With a radius of 5 the dots cover 11 to 21, 27 to 37 and 43 to 53, in a horizontal row
        // with gaps of 6.
        for (int cx : {16, 32, 48})
            p.drawEllipse(QPointF(cx, 32), 5, 5);
    });
}

// A style's own parts are hidden: shapes lose fill and stroke, other controls are hidden, all
// the way down; the plate and the icon stay.
void Neutralise(TFmxObject *object)
{
    // Skipping the plate or the icon also skips everything below it. The shape test must precede
    // the control test, because a shape is a control too and hiding it would hide its children
    // with it, whereas clearing its brushes leaves them visible.
    for (TFmxObject *child : object->ChildList()) {
        const QString name = child->GetName();
        if (SameText(name, QStringLiteral("ChromeIcon")) || SameText(name, QStringLiteral("ChromePlate")))
            continue;
        if (auto *shape = dynamic_cast<TShape *>(child))
            NoFillNoStroke(shape);
        else if (auto *control = dynamic_cast<TControl *>(child))
            control->SetVisible(false);
        Neutralise(child);
    }
}

// The bounds are relative to panel, which also owns the label, so the text goes away when panel is
// freed. Hit testing is off so that the label takes no clicks from what lies under it.
TText *ProfileText(TFmxObject *panel, const TRectF &bounds, const QString &text, float size, TAlphaColor color)
{
    auto *label = new TText(panel);
    label->SetParent(panel);
    label->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    label->SetHitTest(false);
    label->SetText(text);
    label->TextSettings()->Font()->SetSize(size);
    label->TextSettings()->SetFontColor(color);
    label->TextSettings()->SetHorzAlign(TTextAlign::Center);
    label->TextSettings()->SetVertAlign(TTextAlign::Center);
    return label;
}

// A null form gives null as well, so the result of LiveForm can be passed in directly without a
// test of its own.
IVdBasisFormChrome *BasisOf(TCommonCustomForm *form)
{
    return dynamic_cast<IVdBasisFormChrome *>(form);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Safe area

void TVdFormBridge::EnsureSafeAreaSpacer(TCommonCustomForm *form)
{
    if (!form)
        return;
    const QString name = QString::fromUtf16(kSafeAreaSpacer);
    // The spacer is made once, with height 0, and gets its real height from
    // ApplyScriptFormSafeAreaInsets below. The handler is set on each call, also when the spacer
    // was already there.
    if (!form->FindComponent(name)) {
        auto *spacer = new TRectangle(form);
        spacer->SetName(name);
        spacer->SetParent(form);
        spacer->SetAlign(TAlignLayout::MostTop);
        spacer->SetHeight(0);
        spacer->SetHitTest(false);
        SolidFill(spacer, kChromeInk);
        spacer->Stroke()->SetKind(TBrushKind::None);
    }
    form->SetOnSafeAreaChanged(TSafeAreaChangedEvent(&SafeAreaThunk, &g_handlerTag));
    IFMXWindowSafeAreaService *service = WindowSafeAreaService();
    // The current insets are applied at once, since the event only reports later changes. Without
    // a service a default rectangle takes their place.
    ApplyScriptFormSafeAreaInsets(form, service ? service->GetInsets(form) : TRectF());
}

void TVdFormBridge::ApplyScriptFormSafeAreaInsets(TCommonCustomForm *form, const TRectF &insets)
{
    if (!form)
        return;
    // Negative insets count as 0, so neither the spacer's height nor the padding can go below
    // zero.
    const float left = std::max(0.0f, insets.Left);
    const float top = std::max(0.0f, insets.Top);
    const float right = std::max(0.0f, insets.Right);
    const float bottom = std::max(0.0f, insets.Bottom);
    if (auto *spacer = Named<TRectangle>(form, kSafeAreaSpacer)) {
        spacer->SetAlign(TAlignLayout::MostTop);
        spacer->SetHeight(top);
        spacer->SetVisible(top > 0);
    }
    // The top inset is left out of the padding because the spacer already takes it up; giving it
    // to both would push the content down twice. Insets of 47 at the top and 34 at the bottom make
    // a spacer 47 high and a padding of 0, 0, 0, 34.
    form->Padding()->SetBounds(left, 0, right, bottom);
    PinFormChromeToTop(form);
}

// Arrives here through SafeAreaThunk. The sender goes through LiveForm first, and one that it does
// not accept is ignored.
void TVdFormBridge::ScriptFormSafeAreaChangedProc(TObject *sender, const TRectF &insets)
{
    if (auto *form = LiveForm(sender))
        ApplyScriptFormSafeAreaInsets(form, insets);
}

void TVdFormBridge::PinFormChromeToTop(TCommonCustomForm *form)
{
    if (!form)
        return;
    // A basis form with its top bar volume switched off lays out its own chrome, so none of the
    // positions below are set for it.
    if (IVdBasisFormChrome *basis = BasisOf(form); basis && !basis->TopBarVolume()) {
        basis->ApplyVolumeChrome();
        return;
    }
    auto *spacer = Named<TRectangle>(form, kSafeAreaSpacer);
    if (spacer) {
        spacer->SetAlign(TAlignLayout::MostTop);
        // Spacer and top bar are both aligned MostTop, and among such controls the Y position
        // decides the order. The spacer goes to 0 and the bar to the spacer's height, for example
        // 47, so that the bar comes second; a hidden spacer leaves the bar at 0.
        spacer->Position()->SetY(0);
    }
    auto *topBar = Named<TRectangle>(form, kTopBar);
    if (topBar) {
        topBar->SetAlign(TAlignLayout::MostTop);
        topBar->SetHeight(kTopBarHeight);
        topBar->Position()->SetY(spacer && spacer->GetVisible() ? spacer->GetHeight() : 0);
    }
    // The button is looked up among the form's components, so it may be sitting outside the bar.
    // It is moved into the bar if there is one, since MostLeft is relative to its parent; without
    // a bar it stays where it is.
    if (auto *back = Named<TControl>(form, kBackButton)) {
        if (topBar && back->Parent() != topBar)
            back->SetParent(topBar);
        back->SetAlign(TAlignLayout::MostLeft);
    }
}

// ---------------------------------------------------------------------------------------------
// Top bar and chrome buttons

void TVdFormBridge::ApplyFormTopBarChrome(TRectangle *topBar, TButton *back, TButton *menu, TText *title)
{
    // Each of the four pieces may be null and is then left out.
    if (topBar) {
        topBar->SetAlign(TAlignLayout::MostTop);
        topBar->SetHeight(kTopBarHeight);
        topBar->SetHitTest(false);
        SolidFill(topBar, kTopBarFill);
        topBar->Stroke()->SetKind(TBrushKind::None);
        topBar->Stroke()->SetThickness(1);
        topBar->SetXRadius(0);
        topBar->SetYRadius(0);
        topBar->SetSides(TSide::Bottom);
        // A ChromeShadow piece found in the bar is removed, and no new one is made here.
        TObject::Free(PieceNamed(topBar, QStringLiteral("ChromeShadow")));
    }
    if (back) {
        back->SetAlign(TAlignLayout::MostLeft);
        BuildChromeButton(back, true);
    }
    if (menu) {
        menu->SetAlign(TAlignLayout::MostRight);
        BuildChromeButton(menu, false);
        // Hiding the menu has to come after BuildChromeButton, which sets the width to 52 again.
        // Width 0 also gives its room back to the rest of the bar.
        menu->SetVisible(false);
        menu->SetWidth(0);
    }
    if (title) {
        title->SetAlign(TAlignLayout::Client);
        title->SetVisible(false);
        title->SetHitTest(false);
    }
}

void TVdFormBridge::BuildChromeButton(TButton *button, bool isBack)
{
    // Can be run again on the same button: the plate and the icon are found by name and reused,
    // and the remaining settings are simply written once more.
    if (!button)
        return;
    button->SetCanFocus(false);
    button->SetTabStop(false);
    button->SetWidth(52);
    // The bounds are left, top, right, bottom: 7 above and below, and 5 on the right for the menu
    // button only, which keeps it off the edge.
    button->Margins()->SetBounds(0, 7, isBack ? 0 : 5, 7);
    button->SetText(QString());
    TObject::Free(PieceNamed(button, QStringLiteral("ChromeGlyph")));

    // The plate has neither fill nor stroke, so it is present but draws nothing. With hit testing
    // off, clicks reach the button itself.
    auto *plate = FindOrMakePiece<TCircle>(button, QStringLiteral("ChromePlate"));
    plate->SetHitTest(false);
    plate->SetAlign(TAlignLayout::Center);
    plate->SetWidth(40);
    plate->SetHeight(40);
    NoFillNoStroke(plate);

    const QString iconName = QStringLiteral("ChromeIcon");
    auto *icon = dynamic_cast<TImage *>(button->FindComponent(iconName));
    // Size and placement are set only when the icon is new; a later call just repaints its bitmap.
    if (!icon) {
        icon = FindOrMakePiece<TImage>(button, iconName);
        icon->SetHitTest(false);
        icon->SetAlign(TAlignLayout::Center);
        icon->SetWidth(24);
        icon->SetHeight(24);
        icon->SetWrapMode(TImageWrapMode::Fit);
        icon->Margins()->SetBounds(0, 0, 0, 0);
    }
    // A painter that has been set draws straight into the icon's bitmap. Otherwise the built-in 64
    // x 64 glyph is used, which the Fit mode scales down to the 24-point icon.
    if (const auto &painter = isBack ? BackIconPainter : MenuIconPainter)
        painter(icon->Bitmap(), kChromeInk);
    else
        icon->Bitmap()->SetImage(isBack ? BackGlyph(kChromeInk) : ThreeDotGlyph(kChromeInk));
    icon->BringToFront();
    // Comes last, when the plate and the icon carry their names, because Neutralise recognises
    // them by name and would otherwise strip or hide them.
    ChromeButtonApplyStyleLookup(button);
}

void TVdFormBridge::ChromeButtonApplyStyleLookup(TObject *sender)
{
    if (auto *button = dynamic_cast<TButton *>(sender))
        Neutralise(button);
}

// ---------------------------------------------------------------------------------------------
// Form colour and the basis form's top bar

TAlphaColor TVdFormBridge::ColorFromText(const QString &text, TAlphaColor def)
{
    QString t = Trim(text);
    // A web colour gets full alpha in front: "#0F172A" becomes "$FF0F172A". Text without '#' is
    // read as the number it is, so its alpha must be part of it.
    if (t.startsWith(QLatin1Char('#')))
        t = QStringLiteral("$FF") + t.mid(1);
    qint64 value = 0;
    if (t.isEmpty() || !TryStrToInt64(t, value))
        return def;
    // Only the low 32 bits are kept. "#80112233" first becomes "$FF80112233", and the mask cuts
    // the added FF off again, leaving 0x80112233; -1 turns into 0xFFFFFFFF.
    return TAlphaColor(std::uint32_t(std::uint64_t(value) & 0xFFFFFFFFu));
}

void TVdFormBridge::SetFormColorProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = LiveForm(machine->CurrentObject());
    const int count = machine->InputArgCount();
    const QString colorText = count > 0 ? machine->GetInputArgAsString(0) : QString();
    if (!form || Trim(colorText).isEmpty())
        return;
    const QString borderText = count > 1 ? machine->GetInputArgAsString(1) : QString();
    const int kind = count > 2 ? machine->GetInputArgAsHostInteger(2) : 0;
    const TAlphaColor first = ColorFromText(colorText, kDefaultFormColor);
    // A second colour that cannot be read falls back to the first, which makes a gradient of one
    // even colour.
    const TAlphaColor second = ColorFromText(borderText, first);

    TBrush *fill = form->Fill();
    // A gradient needs both a kind other than 0 and a second colour; if either is missing the form
    // is filled with the first colour alone.
    if (kind != 0 && !Trim(borderText).isEmpty()) {
        TGradient *gradient = fill->Gradient();
        gradient->SetStyle(TGradientStyle::Linear);
        // The old points are removed first, otherwise each call would add two more to the same
        // gradient.
        gradient->Points()->Clear();
        gradient->Points()->Add(first, 0);
        gradient->Points()->Add(second, 1);
        // Start and stop are fractions of the form's size. Kind 2 runs from the middle of the left
        // edge to the middle of the right one; the other kinds that reach this run from top to
        // bottom.
        const bool leftToRight = kind == 2;
        gradient->StartPosition()->SetPoint(leftToRight ? QPointF(0, 0.5) : QPointF(0.5, 0));
        gradient->StopPosition()->SetPoint(leftToRight ? QPointF(1, 0.5) : QPointF(0.5, 1));
        fill->SetKind(TBrushKind::Gradient);
    } else {
        fill->SetKind(TBrushKind::Solid);
        fill->SetColor(first);
    }
    // The bar loses its own brushes so that the new form colour shows through it.
    if (auto *topBar = Named<TShape>(form, kTopBar))
        NoFillNoStroke(topBar);
    if (IVdBasisFormChrome *basis = BasisOf(form))
        basis->ApplyStatusBarStyle();
}

void TVdFormBridge::FormTopBarVolumeGetProc(void *, TdiVirtualMachine *machine)
{
    TCommonCustomForm *form = LiveForm(machine->CurrentObject());
    IVdBasisFormChrome *basis = BasisOf(form);
    // A form that is no basis form reports true, a basis form reports its own setting, and no live
    // form gives false.
    machine->ReturnOutputArg(Variant(form != nullptr && (!basis || basis->TopBarVolume())));
}

// A call without an argument switches the volume off.
void TVdFormBridge::FormTopBarVolumeSetProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = BasisOf(LiveForm(machine->CurrentObject())))
        basis->SetTopBarVolume(machine->InputArgCount() > 0 && machine->GetInputArgAsBoolean(0));
}

void TVdFormBridge::FormStatusBarStyleGetProc(void *, TdiVirtualMachine *machine)
{
    IVdBasisFormChrome *basis = BasisOf(LiveForm(machine->CurrentObject()));
    machine->ReturnOutputArg(Variant(basis ? basis->StatusBarStyle() : QString()));
}

void TVdFormBridge::FormStatusBarStyleSetProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = BasisOf(LiveForm(machine->CurrentObject())))
        basis->SetStatusBarStyle(machine->InputArgCount() > 0 ? machine->GetInputArgAsString(0) : QString());
}

void TVdFormBridge::FormApplyVolumeChromeProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = BasisOf(LiveForm(machine->CurrentObject())))
        basis->ApplyVolumeChrome();
}

void TVdFormBridge::FormApplyStatusBarStyleProc(void *, TdiVirtualMachine *machine)
{
    if (IVdBasisFormChrome *basis = BasisOf(LiveForm(machine->CurrentObject())))
        basis->ApplyStatusBarStyle();
}

// ---------------------------------------------------------------------------------------------
// The user profile panel

void TVdFormBridge::ShowUserProfilePanel(TCommonCustomForm *form, const QString &displayName, const QString &userGuid)
{
    if (!form)
        return;
    const QString backdropName = QString::fromUtf16(kProfileBackdrop);
    // An open panel is removed first, so a second call replaces it instead of stacking another,
    // and the backdrop's name is free for the new one.
    TObject::Free(form->FindComponent(backdropName));
    QString name = Trim(displayName);
    // The replacement also guarantees a first character for the avatar's initial, which is read
    // below without a length check.
    if (name.isEmpty())
        name = QStringLiteral("Kullanıcı");
    const float width = float(form->GetClientWidth());
    const float height = float(form->GetClientHeight());
    const TNotifyEvent dismiss(&DismissThunk, &g_handlerTag);

    auto *backdrop = new TRectangle(form);
    backdrop->SetName(backdropName);
    backdrop->SetParent(form);
    backdrop->SetAlign(TAlignLayout::Contents);
    SolidFill(backdrop, kBackdropColor);
    backdrop->Stroke()->SetKind(TBrushKind::None);
    backdrop->SetOnClick(dismiss);
    backdrop->BringToFront();

    // The panel is owned by the backdrop, and its parts by the panel, so freeing the backdrop
    // takes the whole display away.
    auto *panel = new TRectangle(backdrop);
    panel->SetParent(backdrop);
    panel->SetBounds(width, 0, kProfileWidth, height); // just outside the right edge
    SolidFill(panel, kProfilePanel);
    panel->SetXRadius(0);
    panel->SetYRadius(0);

    auto *close = new TButton(panel);
    close->SetParent(panel);
    close->SetBounds(230, 10, 40, 40);
    close->SetText(QStringLiteral("X"));
    close->SetCursor(crHandPoint);
    close->SetOnClick(dismiss);

    auto *avatar = new TRectangle(panel);
    avatar->SetParent(panel);
    // 104 on either side of 72 adds up to the panel's 280, and a corner radius of half the side
    // turns the square into a circle.
    avatar->SetBounds(104, 70, 72, 72);
    avatar->SetXRadius(36);
    avatar->SetYRadius(36);
    SolidFill(avatar, kAvatar);
    avatar->Stroke()->SetKind(TBrushKind::None);
    avatar->SetHitTest(false);
    QChar initial = name.at(0);
    // Only a to z are raised to capitals; another first letter, such as a Turkish one, is shown as
    // it was given.
    if (initial >= QLatin1Char('a') && initial <= QLatin1Char('z'))
        initial = QChar(initial.unicode() - 'a' + 'A');
    TText *letter = ProfileText(avatar, TRectF(0, 0, 72, 72), QString(initial), 28, TAlphaColor{0xFFFFFFFF});
    letter->SetAlign(TAlignLayout::Client);

    TText *nameText = ProfileText(panel, TRectF(16, 152, 16 + 248, 152 + 26), name, 16, TAlphaColor{0xFF000000});
    nameText->TextSettings()->Font()->SetStyle(TFontStyle::fsBold);
    ProfileText(panel, TRectF(16, 182, 16 + 248, 182 + 18), QStringLiteral("Kullanıcı GUID"), 10.5f, kGuidCaption);
    TText *guid = ProfileText(panel, TRectF(16, 202, 16 + 248, 202 + 34), userGuid, 10.5f, TAlphaColor{0xFF000000});
    guid->TextSettings()->SetWordWrap(true);

    // The panel slides by its own width: on a client width of 390 it starts at 390 and stops at
    // 110 after 0.22 seconds. The width and height are those measured when it was opened.
    TAnimator::AnimateFloat(panel, QStringLiteral("Position.X"), width - kProfileWidth, 0.22f);
}

void TVdFormBridge::UserProfilePanelDismissProc(TObject *sender)
{
    const QString backdropName = QString::fromUtf16(kProfileBackdrop);
    // The sender is the backdrop itself or the close button inside the panel, so the search climbs
    // the parents until it meets the backdrop's name.
    for (auto *object = dynamic_cast<TFmxObject *>(sender); object; object = object->Parent())
        if (SameText(object->GetName(), backdropName)) {
            // This frees the sender too, so neither pointer may be used afterwards and the loop
            // must not go on to its next step.
            TObject::Free(object);
            return;
        }
}

void TVdFormBridge::InstallUserProfilePanel()
{
    // A handler that is already installed is kept, which also makes a second call harmless.
    if (TVdSystemGlobals::ShowUserProfilePanel)
        return;
    TVdSystemGlobals::ShowUserProfilePanel = [](TObject *form, const QString &displayName, const QString &userGuid) {
        if (TCommonCustomForm *live = LiveForm(form))
            ShowUserProfilePanel(live, displayName, userGuid);
    };
}
