/*
 * Shows a scrolling list of cards by keeping one record per card and building controls just for
 * the records near the viewport. Items come in singly or from a data set; each becomes a record
 * with its search text and, when a designer panel has bindings, a shared copy of that panel's
 * design. LayoutCards gives visible records their bounds, then UpdateCardsInView binds spare or
 * new controls to those in the window and returns the rest to the spares. A record's Card, the
 * control's Index and FLive must agree, so cards change hands through ReleaseCard, CardGone and
 * UpdateCardsInView.
 */
#include "Vd.ProComponents.Lists.h"

#include "Vd.ProComponents.CardLayout.h"
#include "Vd.ProComponents.Image.h"

#include "Data.DB.h"

#include <QMetaObject>

#include <algorithm>

using namespace VdProCards;

// ---------------------------------------------------------------------------------------------
// Items

QString TVdProItems::Field(int n) const
{
    // The numbers are shared by SetField, CopyFrom, the bind parameters and the data set loader,
    // so an entry moved here must move in SetField's array too. 0 to 7 are texts, 8 and 9 image
    // sources, 10 the record's GUID; anything else answers empty.
    switch (n) {
    case 0: return VdCaption;
    case 1: return VdText;
    case 2: return VdText1;
    case 3: return VdText2;
    case 4: return VdText3;
    case 5: return VdText4;
    case 6: return VdText5;
    case 7: return VdText6;
    case 8: return VdImageSource1;
    case 9: return VdImageSource2;
    case 10: return RECORD_GUID;
    default: return QString();
    }
}

// Writes through a table of member addresses in the order Field reads them; a number outside 0 to
// 10 is ignored.
void TVdProItems::SetField(int n, const QString &value)
{
    QString *fields[] = {&VdCaption, &VdText, &VdText1, &VdText2, &VdText3, &VdText4,
                         &VdText5, &VdText6, &VdImageSource1, &VdImageSource2, &RECORD_GUID};
    if (n >= 0 && n <= 10)
        *fields[n] = value;
}

// Copies the eleven text fields by number and the two images by name, since Field and SetField do
// not reach the images. A new text field needs a number in both, and this bound raised, to be
// copied.
void TVdProItems::CopyFrom(const TVdProItems &source)
{
    for (int n = 0; n <= 10; ++n)
        SetField(n, source.Field(n));
    VdImage1 = source.VdImage1;
    VdImage2 = source.VdImage2;
}

// ---------------------------------------------------------------------------------------------
// Designer panel

TControl *TVdProBinding::Key() const
{
    // Reads the panel's list at the moment of the call, with no check of its own: GetItem has
    // checked the index before it hands out the wrapper, and AddPanelObject just appends.
    return FPanel->Bindings()[std::size_t(FIndex)].Control;
}

int TVdProBinding::Value() const
{
    return FPanel->Bindings()[std::size_t(FIndex)].Field;
}

int TVdProBindings::Count() const
{
    return int(FPanel->Bindings().size());
}

// Wrappers are made on demand, and each one's index is its position in FItems. GetItem(2) on an
// empty FItems makes wrappers 0, 1 and 2 and returns the last; a later call returns the same
// object. The list owns them, so callers must not free them.
TVdProBinding *TVdProBindings::GetItem(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    while (int(FItems.size()) <= Index)
        FItems.push_back(MakeHeld<TVdProBinding>(FPanel, int(FItems.size())));
    return FItems[std::size_t(Index)].get();
}

TVdProListViewDesignerPanel::TVdProListViewDesignerPanel(TComponent *owner)
    : TVdProVisualControl(owner), FBindingList(MakeHeld<TVdProBindings>(this))
{
}

TVdProListViewDesignerPanel::~TVdProListViewDesignerPanel() = default;

// Any object is parented to the panel, but a binding is recorded just for controls, so other
// objects stay out of the cards. The generation count goes up with each binding, which makes
// CurrentDesign drop its cached copy.
void TVdProListViewDesignerPanel::AddPanelObject(TFmxObject *component, int itemBindParam)
{
    if (!component)
        return;
    auto *control = dynamic_cast<TControl *>(component);
    // Hit testing is turned off so that the mouse reaches the panel behind the control.
    if (control)
        control->SetHitTest(false);
    component->SetParent(this);
    if (control) {
        FBindings.push_back({control, itemBindParam});
        ++FGeneration;
    }
}

// ---------------------------------------------------------------------------------------------
// List view

// A copy of a designer panel with its bound labels and images, taken once for the template
// cards added in one batch: the card controls are copied from it, not from the panel, so a panel
// changed or freed later leaves these cards as they were.
struct TVdProTemplateDesign {
    // Records and template cards share one design through shared pointers, and the last of them to
    // go frees the prototype. A copy of the struct would free the same prototype twice, hence the
    // deleted copy operations.
    TVdProTemplateDesign() = default;
    TVdProTemplateDesign(const TVdProTemplateDesign &) = delete;
    TVdProTemplateDesign &operator=(const TVdProTemplateDesign &) = delete;
    ~TVdProTemplateDesign() { TObject::Free(Prototype); }

    TVdProTemplateCard *Prototype = nullptr; // on no form; owns the copies in its Bound
    float Width = 0;
    std::vector<int> LabelFields; // the bound labels' item fields, in binding order (the search text)
};

namespace {

void StyleCardText(TText *text, TAlphaColor color, bool bold, float size)
{
    text->SetHitTest(false);
    TTextSettings *ts = text->TextSettings();
    ts->Font()->SetFamily(QStringLiteral("Segoe UI"));
    ts->Font()->SetSize(size);
    ts->SetFontColor(color);
    ts->Font()->SetStyle(bold ? TFontStyles(TFontStyle::fsBold) : TFontStyles());
    ts->SetVertAlign(TTextAlign::Center);
}

// Copies the look of a designer panel (or of a copy of one) and its bound pro labels and pro
// images onto a template card, whose Bound list gets the copies with their item fields.
void CopyDesign(TRectangle *from, const std::vector<std::pair<TControl *, int>> &bindings, float panelHeight,
                TVdProTemplateCard *to)
{
    to->SetBounds(0, 0, from->GetWidth(), from->GetHeight());
    to->Fill()->Assign(from->Fill());
    to->Stroke()->Assign(from->Stroke());
    to->SetXRadius(from->GetXRadius());
    to->SetYRadius(from->GetYRadius());
    // Controls other than pro labels and pro images are skipped, so the target's Bound can be
    // shorter than the panel's bindings. Copying from a prototype skips nothing, because its Bound
    // already holds just these two kinds; the order is kept, which BindTemplateCard relies on.
    for (const auto &[source, field] : bindings) {
        if (auto *label = dynamic_cast<TVdProLabel *>(source)) {
            // The card owns the copy, so freeing the card frees its labels and images as well.
            auto *copy = new TVdProLabel(to);
            copy->SetParent(to);
            copy->SetAlign(label->GetAlign());
            copy->SetBounds(label->Position()->GetX(), label->Position()->GetY(), label->GetWidth(), label->GetHeight());
            copy->Margins()->Assign(label->Margins());
            copy->Padding()->Assign(label->Padding());
            copy->SetHitTest(false);
            copy->GetProSettings()->Assign(label->GetProSettings());
            to->Bound.emplace_back(copy, field);
        } else if (auto *image = dynamic_cast<TVdProImage *>(source)) {
            auto *copy = new TVdProImage(to);
            copy->SetParent(to);
            const TAlignLayout align = image->GetAlign();
            copy->SetAlign(align);
            float width = image->GetWidth();
            // With a panel 72 high, a left-aligned image 40 wide becomes 72 wide. Copying the
            // prototype afterwards gives the same result: 72 is above 50 and stays, and a width
            // that is still 50 or less is set to the same height again.
            if ((align == TAlignLayout::Left || align == TAlignLayout::Right) && width <= 50)
                width = panelHeight; // a square thumbnail beside the text
            copy->SetBounds(image->Position()->GetX(), image->Position()->GetY(), width, image->GetHeight());
            copy->Margins()->Assign(image->Margins());
            copy->Padding()->Assign(image->Padding());
            copy->SetHitTest(false);
            copy->SetPictureSourcePath(image->GetPictureSourcePath());
            copy->GetProSettings()->Assign(image->GetProSettings());
            // Placing the copy must not leave its sides marked as chosen by a script, or the image
            // would no longer adjust them to the picture's aspect ratio.
            copy->ResetSizeTracking();
            to->Bound.emplace_back(copy, field);
        }
    }
}

// The record index a card control stands for, or -1 for a spare and for any other rectangle. It
// counts all records of the card's kind, filtered ones included.
int CardIndex(const TRectangle *card)
{
    if (auto *standard = dynamic_cast<const TVdProListCard *>(card))
        return standard->Index;
    if (auto *copy = dynamic_cast<const TVdProTemplateCard *>(card))
        return copy->Index;
    return -1;
}

void SetCardIndex(TRectangle *card, int index)
{
    if (auto *standard = dynamic_cast<TVdProListCard *>(card))
        standard->Index = index;
    else if (auto *copy = dynamic_cast<TVdProTemplateCard *>(card))
        copy->Index = index;
}

} // namespace

TVdProListView::TVdProListView(TComponent *owner) : TVdProVisualControl(owner, new TVdProListViewSettings)
{
    FScrollBox = new TScrollBox(this);
    FScrollBox->SetParent(this);
    FScrollBox->SetAlign(TAlignLayout::Client);
    FScrollBox->Padding()->SetBounds(16, 16, 16, 16);
    FScrollBox->SetShowScrollBars(false);
    FScrollBox->SetAutoHide(true);
    // The cards follow the scroll box's size, which its alignment sets after the list view's.
    FScrollBox->SetOnResize(TNotifyEvent::Bind<&TVdProListView::ScrollBoxResized>(this));
    FScrollBox->SetOnViewportPositionChange(TNotifyEvent::Bind<&TVdProListView::ViewportMoved>(this));

    FItemsHost = new TLayout(this);
    FItemsHost->SetParent(FScrollBox->Content());
    FItemsHost->SetHitTest(false);

    FEmptyState = new TText(this);
    FEmptyState->SetParent(this);
    FEmptyState->SetAlign(TAlignLayout::Center);
    FEmptyState->SetBounds(0, 0, 260, 56);
    FEmptyState->TextSettings()->Font()->SetFamily(QStringLiteral("Segoe UI"));
    FEmptyState->TextSettings()->Font()->SetSize(15);
    FEmptyState->TextSettings()->SetFontColor(TAlphaColor(0xFF64748B));
    FEmptyState->SetHitTest(false);

    // Comes last, since applying the settings may lay the cards out and that needs the scroll box,
    // the items host and the empty-state text.
    ApplySettings();
}

TVdProListView::~TVdProListView()
{
    // The card controls and items go with the list view's other components; the cards'
    // goodbyes find nothing to update.
    for (TRectangle *card : FLive)
        QObject::disconnect(card, &QObject::destroyed, this, nullptr);
    for (TRectangle *card : FSpare)
        QObject::disconnect(card, &QObject::destroyed, this, nullptr);
    FLive.clear();
    FSpare.clear();
    FCards.clear();
    FTemplateCards.clear();
    FDesign.reset();
    FItems.clear();
    // With these two null, the layout and viewport methods return at once if the scroll box still
    // sends events while the base classes tear down.
    FScrollBox = nullptr;
    FItemsHost = nullptr;
}

TVdProSettings *TVdProListView::CreateSettings()
{
    return new TVdProListViewSettings;
}

TVdProListViewSettings *TVdProListView::ListSettings() const
{
    return static_cast<TVdProListViewSettings *>(GetProSettings());
}

void TVdProListView::ApplyVisuals()
{
    LayoutCards();
}

void TVdProListView::Resize()
{
    TVdProVisualControl::Resize();
    LayoutCards();
}

void TVdProListView::ScrollBoxResized(TObject *)
{
    LayoutCards();
}

// Gathers many changes into one layout. A thousand items added in a row post one queued call: the
// first sets FLayoutQueued and the others return here. While FLayoutHold is above 0 nothing is
// posted, and whoever holds it lays out on release.
void TVdProListView::RequestLayout()
{
    FLayoutPending = true;
    if (FLayoutHold > 0 || FLayoutQueued)
        return;
    FLayoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call such as ShowRecord may have done the layout already; FLayoutPending is
            // then false and the queued call does no second one. Having this as its context
            // object, the call is dropped if the list view is destroyed first.
            FLayoutQueued = false;
            // The next batch copies the designer panel afresh.
            FDesign.reset();
            if (FLayoutPending)
                LayoutCards();
        },
        Qt::QueuedConnection);
}

void TVdProListView::SetupCard(TRectangle *card)
{
    // A card control freed by anyone else leaves the lists at once.
    QObject::connect(card, &QObject::destroyed, this, [this, card] { CardGone(card); });
    // Out of view until a layout gives it a card near the viewport: only then does it join the scene.
    card->SetOutOfView(true);
    card->SetParent(FItemsHost);
    card->SetCursor(crHandPoint);
    card->SetOnMouseEnter(TNotifyEvent::Bind<&TVdProListView::CardMouseEnter>(this));
    card->SetOnMouseLeave(TNotifyEvent::Bind<&TVdProListView::CardMouseLeave>(this));
    card->SetOnClick(TNotifyEvent::Bind<&TVdProListView::CardClick>(this));
}

// Runs from the destroyed signal, when the derived parts of the card are already gone, so the
// pointer may be compared but not used or cast. With its Card cleared, a record gets another
// control at the next UpdateCardsInView.
void TVdProListView::CardGone(TRectangle *card)
{
    std::erase(FLive, card);
    std::erase(FSpare, card);
    for (auto *records : {&FCards, &FTemplateCards})
        for (TVdProCardRecord &record : *records)
            if (record.Card == card)
                record.Card = nullptr;
}

void TVdProListView::AddItem(const QString &caption, const QString &detail, const QString &badge,
                             TAlphaColor accentColor)
{
    AddStandard(caption, detail, badge, accentColor, nullptr);
}

void TVdProListView::AddStandard(const QString &caption, const QString &detail, const QString &badge,
                                 TAlphaColor accentColor, TVdProItems *item)
{
    if (!FItemsHost)
        return;
    TVdProCardRecord record;
    record.Caption = caption;
    record.Detail = detail;
    record.Badge = badge;
    record.AccentColor = accentColor;
    // The three texts are joined with blanks, so a filter can match across them: "Ada", "Admin"
    // and "New" give "ada admin new", which contains "ada ad".
    record.SearchText = AsciiLower(caption + u' ' + detail + u' ' + badge);
    // Null for cards made by AddItem; otherwise a pointer to an item the list view owns, which has
    // to outlive the record.
    record.Item = item;
    FCards.push_back(std::move(record));
    RequestLayout();
    UpdateEmptyState();
}

// Builds the control tree and what is the same for every card. Texts and accent colours come from
// BindStandardCard, positions from ArrangeCard, so one control can serve many records in turn.
TVdProListCard *TVdProListView::NewStandardCard()
{
    auto *card = new TVdProListCard(this);
    card->Fill()->SetKind(TBrushKind::Solid);
    card->Stroke()->SetKind(TBrushKind::Solid);
    card->Stroke()->SetThickness(1);
    card->SetXRadius(12);
    card->SetYRadius(12);
    SetupCard(card);

    card->Accent = new TRectangle(card);
    card->Accent->SetParent(card);
    card->Accent->Fill()->SetKind(TBrushKind::Solid);
    card->Accent->Stroke()->SetKind(TBrushKind::None);
    card->Accent->SetXRadius(2);
    card->Accent->SetYRadius(2);
    card->Accent->SetHitTest(false);

    card->Avatar = new TCircle(card);
    card->Avatar->SetParent(card);
    card->Avatar->Fill()->SetKind(TBrushKind::Solid);
    card->Avatar->Stroke()->SetKind(TBrushKind::None);
    card->Avatar->SetHitTest(false);

    // Owned by the card but parented to the avatar, so it is placed within the circle and moves
    // with it; the badge text sits in the badge in the same way.
    card->AvatarText = new TText(card);
    card->AvatarText->SetParent(card->Avatar);
    StyleCardText(card->AvatarText, TAlphaColor(0xFF000000), true, 13);
    card->AvatarText->TextSettings()->SetHorzAlign(TTextAlign::Center);

    card->TitleText = new TText(card);
    card->TitleText->SetParent(card);
    StyleCardText(card->TitleText, TAlphaColor(0xFF1E293B), true, 14);
    card->TitleText->TextSettings()->SetTrimming(TTextTrimming::Character);

    card->DetailText = new TText(card);
    card->DetailText->SetParent(card);
    StyleCardText(card->DetailText, TAlphaColor(0xFF64748B), false, 12);
    card->DetailText->TextSettings()->SetTrimming(TTextTrimming::Character);

    card->Badge = new TRectangle(card);
    card->Badge->SetParent(card);
    card->Badge->Fill()->SetKind(TBrushKind::Solid);
    card->Badge->Stroke()->SetKind(TBrushKind::None);
    card->Badge->SetXRadius(10);
    card->Badge->SetYRadius(10);
    card->Badge->SetHitTest(false);

    card->BadgeText = new TText(card);
    card->BadgeText->SetParent(card->Badge);
    card->BadgeText->SetAlign(TAlignLayout::Client);
    StyleCardText(card->BadgeText, TAlphaColor(0xFF000000), true, 10);
    card->BadgeText->TextSettings()->SetHorzAlign(TTextAlign::Center);
    return card;
}

// Must write everything that differs between records, because the control may be a spare that
// still shows another one. The fill and stroke are reset too: the card may have been released with
// its hover colours on.
void TVdProListView::BindStandardCard(TVdProListCard *card, const TVdProCardRecord &record)
{
    const TAlphaColor accent = record.AccentColor;
    card->SearchText = record.SearchText;
    card->AccentColor = accent;
    card->Item = record.Item;
    card->Fill()->SetColor(TAlphaColor(0xFFFFFFFF));
    card->Stroke()->SetColor(TAlphaColor(0xFFE2E8F0));
    card->Accent->Fill()->SetColor(accent);
    // At 224 a colour channel of 0 becomes 224 and one of 255 stays, which leaves a pale tint of
    // the accent behind the initials.
    card->Avatar->Fill()->SetColor(LightenColor(accent, 224));
    card->AvatarText->SetText(InitialsOf(record.Caption));
    card->AvatarText->TextSettings()->SetFontColor(accent);
    card->TitleText->SetText(record.Caption);
    card->DetailText->SetText(record.Detail);
    card->Badge->Fill()->SetColor(LightenColor(accent, 232));
    card->BadgeText->SetText(record.Badge);
    card->BadgeText->TextSettings()->SetFontColor(accent);
    // ArrangeCard returns early when size and style are unchanged, and the badge's visibility is
    // decided after that test. -1 equals neither style value, 0 or 1, so the next call runs in
    // full.
    card->ArrangedStyle = -1; // the badge may come or go
}

// Needs a record with a design, which BuildTemplateCard gives to each one it stores. The label and
// image controls are rebuilt just when the design differs, so a spare of the same design merely
// gets new texts and pictures.
void TVdProListView::BindTemplateCard(TVdProTemplateCard *card, const TVdProCardRecord &record)
{
    const TVdProTemplateDesign &design = *record.Design;
    if (card->Design != record.Design) {
        // The old copies have to be freed before the list is cleared, as Bound holds the pointers
        // to them; otherwise they would remain on the card beneath the new design.
        for (const auto &bound : card->Bound)
            TObject::Free(bound.first);
        card->Bound.clear();
        CopyDesign(design.Prototype, design.Prototype->Bound, design.Prototype->GetHeight(), card);
        card->Design = record.Design;
    }
    card->SearchText = record.SearchText;
    card->Item = record.Item;
    for (std::size_t i = 0; i < card->Bound.size(); ++i) {
        const auto &[control, field] = card->Bound[i];
        // Empty for a null item or a field outside 0 to 9; a label is then blanked instead of
        // keeping the text of the record shown before.
        const QString text = ItemFieldByBindParam(record.Item, field);
        if (auto *label = dynamic_cast<TVdProLabel *>(control)) {
            label->SetText(text);
        } else if (auto *image = dynamic_cast<TVdProImage *>(control)) {
            if (!text.isEmpty())
                image->vdSetImage(text);
            else if (auto *shape = dynamic_cast<TVdProImage *>(design.Prototype->Bound[i].first))
                image->GetProSettings()->SetPictureSource(shape->GetProSettings()->GetPictureSource());
        }
    }
}

void TVdProListView::ArrangeCard(TVdProListCard *card, bool gridStyle)
{
    const float w = card->GetWidth();
    const float h = card->GetHeight();
    // A card keeps its children's places until its size or style changes.
    if (card->ArrangedSize == QSizeF(w, h) && card->ArrangedStyle == int(gridStyle))
        return;
    card->ArrangedSize = QSizeF(w, h);
    card->ArrangedStyle = int(gridStyle);
    card->Accent->SetVisible(!gridStyle);
    card->Badge->SetVisible(!card->BadgeText->GetText().isEmpty());
    card->AvatarText->SetAlign(TAlignLayout::Client);
    if (!gridStyle) {
        // For a card of 400 by 64 the accent bar is 40 high, the avatar's top is at 11, the title
        // runs from 82 to 308 and the badge starts at 310. The widths are held at 0 or more for
        // very narrow cards.
        card->Accent->SetBounds(12, 12, 3, std::max(0.0f, h - 24));
        card->Avatar->SetBounds(24, (h - 42) / 2, 42, 42);
        card->TitleText->SetBounds(82, 13, std::max(0.0f, w - 174), 23);
        card->TitleText->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        card->DetailText->SetBounds(82, 37, std::max(0.0f, w - 174), 20);
        card->DetailText->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        card->Badge->SetBounds(w - 74 - 16, (h - 24) / 2, 74, 24);
    } else {
        // For a card 180 wide the avatar starts at 66, the title is 156 wide and the badge starts
        // at 106, in the top right corner.
        card->Avatar->SetBounds((w - 48) / 2, 16, 48, 48);
        card->TitleText->SetBounds(12, 72, std::max(0.0f, w - 24), 24);
        card->TitleText->TextSettings()->SetHorzAlign(TTextAlign::Center);
        card->DetailText->SetBounds(12, 96, std::max(0.0f, w - 24), 21);
        card->DetailText->TextSettings()->SetHorzAlign(TTextAlign::Center);
        card->Badge->SetBounds(w - 64 - 10, 10, 64, 22);
    }
    card->TitleText->TextSettings()->SetFontColor(TAlphaColor(0xFF1E293B));
    card->DetailText->TextSettings()->SetFontColor(TAlphaColor(0xFF64748B));
}

// Keeps the position along the scrolling direction and puts the other one back to 0, so a list
// switched between strip and column is not left shifted sideways.
void TVdProListView::ApplyViewport(bool horizontal)
{
    const TPointF at = FScrollBox->GetViewportPosition();
    FScrollBox->SetViewportPosition(horizontal ? TPointF{at.X, 0} : TPointF{0, at.Y});
}

// Recomputes the bounds of all visible records, then brings the controls in line. While
// FLayoutHold is above 0 it just notes that a layout is due.
void TVdProListView::LayoutCards()
{
    if (FLayoutHold > 0) {
        FLayoutPending = true;
        return;
    }
    if (!FScrollBox || !FItemsHost || IsDestroying())
        return;
    TVdProListViewSettings *s = ListSettings();
    if (!s)
        return;
    // Cleared before the scroll box is touched: moving the viewport can call ViewportMoved, and
    // UpdateCardsInView would start this layout again while the flag is set.
    FLayoutPending = false;
    const float space = s->GetItemSpace();
    const bool horizontal = FListType == u"horizontal";
    FScrollBox->Padding()->SetBounds(space, space, space, space);
    FScrollBox->SetShowScrollBars(false);
    ApplyViewport(horizontal);

    TCardLayoutInput in;
    in.BoxWidth = FScrollBox->GetWidth();
    in.BoxHeight = FScrollBox->GetHeight();
    in.Space = space;
    in.Grid = s->GetViewType() != TVdListViewType::lvList;
    in.Horizontal = horizontal;
    in.ColCount = s->GetColCount();
    in.ItemWidth = s->GetItemWidth();
    in.ItemHeight = s->GetItemHeight();
    in.Templates = TemplatesShown();
    // Template cards are as wide as the panel they were copied from; without one, as the cards.
    in.TemplateWidth = FDesignerPanel ? FDesignerPanel->GetWidth() : FTemplateWidth;

    // Only the records move: the controls follow for the few cards in view.
    std::vector<TVdProCardRecord> &records = ShownRecords();
    const int n = int(std::count_if(records.begin(), records.end(), [](const TVdProCardRecord &r) { return r.Visible; }));
    const TCardLayout layout(in, n);
    int k = 0;
    // Hidden records take no slot: with the second of three filtered out, the first gets slot 0
    // and the third slot 1. The hidden one keeps its old bounds, so Bounds may be read just for
    // visible records.
    for (TVdProCardRecord &record : records)
        if (record.Visible)
            record.Bounds = layout.CardRect(k++);
    // Kept in a member because scrolling calls UpdateCardsInView without a new layout and its
    // cards still need the arrangement.
    FGridStyle = layout.GridStyle();
    const QRectF host = layout.HostRect();
    FItemsHost->SetBounds(float(host.x()), float(host.y()), float(host.width()), float(host.height()));
    FScrollBox->RealignContent();
    // Repeated for standard cards now that the content has its new size; template cards keep the
    // position the realignment left.
    if (!in.Templates)
        ApplyViewport(horizontal);
    UpdateCardsInView();
    UpdateEmptyState();
}

void TVdProListView::ViewportMoved(TObject *)
{
    UpdateCardsInView();
}

// Turns a control into a spare and unties it from its record. It leaves FLive alone, so callers
// can loop over that list and must replace or clear it afterwards. A template card keeps its
// design and children for quick reuse.
void TVdProListView::ReleaseCard(TRectangle *card)
{
    const int index = CardIndex(card);
    // Chosen by the card's own kind, not by the kind now shown, since a card may be released just
    // because the list changed from one kind to the other.
    std::vector<TVdProCardRecord> &records = dynamic_cast<TVdProTemplateCard *>(card) ? FTemplateCards : FCards;
    if (index >= 0 && index < int(records.size()) && records[std::size_t(index)].Card == card)
        records[std::size_t(index)].Card = nullptr;
    SetCardIndex(card, -1);
    card->SetOutOfView(true);
    FSpare.push_back(card);
}

// Matches the controls to the window in three steps: release those no longer wanted, bind controls
// to wanted records without one, then trim the spares. FUpdatingView turns away nested calls that
// moving or showing a card may cause.
void TVdProListView::UpdateCardsInView()
{
    if (!FScrollBox || !FItemsHost || IsDestroying() || FUpdatingView)
        return;
    if (FLayoutPending && FLayoutHold == 0) {
        // The recorded bounds are out of date, so the layout runs first. It clears the flag before
        // it calls this method again, which ends the recursion.
        LayoutCards(); // comes back here
        return;
    }
    FUpdatingView = true;
    // The viewport in the host's coordinates, grown by its own size on every side so a
    // scroll step finds the next cards ready.
    const TPointF at = FScrollBox->GetViewportPosition();
    const float w = FScrollBox->GetWidth(), h = FScrollBox->GetHeight();
    const QPointF host = FItemsHost->Position()->Point();
    // With a box of 300 by 600, the viewport at y 1000 and the host at y 12, the window runs from
    // 388 to 2188 in host coordinates: one box height above the view, the view itself and one
    // below.
    const QRectF window(at.X - host.x() - w, at.Y - host.y() - h, 3 * w, 3 * h);
    const bool templates = TemplatesShown();
    std::vector<TVdProCardRecord> &records = ShownRecords();
    // Filled in ascending order, which the binary search below depends on.
    std::vector<int> wanted;
    for (int i = 0; i < int(records.size()); ++i) {
        const TVdProCardRecord &record = records[std::size_t(i)];
        if (record.Visible && window.intersects(record.Bounds))
            wanted.push_back(i);
    }
    // Controls whose card left the window (or the list) wait as spares.
    std::vector<TRectangle *> live;
    live.reserve(FLive.size());
    for (TRectangle *card : FLive) {
        const int index = CardIndex(card);
        const bool sameKind = (dynamic_cast<TVdProTemplateCard *>(card) != nullptr) == templates;
        // The record must also point back at this card; an index alone could belong to another
        // record after the list was cleared and filled again.
        if (sameKind && index >= 0 && index < int(records.size()) && records[std::size_t(index)].Card == card
            && std::binary_search(wanted.begin(), wanted.end(), index))
            live.push_back(card);
        else
            ReleaseCard(card);
    }
    FLive = std::move(live);
    for (int index : wanted) {
        TVdProCardRecord &record = records[std::size_t(index)];
        if (!record.Card) {
            // A spare of the same kind (for template cards, of the same design when there is one).
            TRectangle *card = nullptr;
            // Searches from the most recently released card. A standard card takes the first of
            // its kind. A template card notes the first as a fallback and goes on for one of its
            // own design: with spares A, B, B and a record of design A, the last B is noted, then
            // A replaces it.
            for (auto it = FSpare.rbegin(); it != FSpare.rend(); ++it) {
                auto *copy = dynamic_cast<TVdProTemplateCard *>(*it);
                if ((copy != nullptr) != templates)
                    continue;
                if (!card || (copy && copy->Design == record.Design))
                    card = *it;
                if (!copy || copy->Design == record.Design)
                    break;
            }
            if (card) {
                // Taken off the spares before binding, so that no control is in both lists.
                FSpare.erase(std::find(FSpare.begin(), FSpare.end(), card));
            } else if (templates) {
                auto *copy = new TVdProTemplateCard(this);
                SetupCard(copy);
                card = copy;
            } else {
                card = NewStandardCard();
            }
            if (templates)
                BindTemplateCard(static_cast<TVdProTemplateCard *>(card), record);
            else
                BindStandardCard(static_cast<TVdProListCard *>(card), record);
            SetCardIndex(card, index);
            record.Card = card;
            FLive.push_back(card);
        }
        TRectangle *card = record.Card;
        const QRectF &r = record.Bounds;
        // Done for cards that kept their control as well, because a layout may have moved them.
        // The bounds come before ArrangeCard, which reads the card's size, and the card comes into
        // view last, when it is filled and placed.
        card->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
        if (!templates)
            ArrangeCard(static_cast<TVdProListCard *>(card), FGridStyle);
        card->SetVisible(true);
        card->SetOutOfView(false);
    }
    // Keep about a window's worth of spares; free the rest.
    const std::size_t keep = FLive.size() + 8;
    // With 30 live cards up to 38 spares stay. The front ones have waited longest and go first;
    // disconnecting them beforehand spares a search through all records for each card freed.
    while (FSpare.size() > keep) {
        TRectangle *card = FSpare.front();
        FSpare.erase(FSpare.begin());
        QObject::disconnect(card, &QObject::destroyed, this, nullptr);
        TObject::Free(card);
    }
    FUpdatingView = false;
}

// Scrolls to a record and returns the control bound to it, or null when the other kind of card is
// shown, the index is out of range or the record is filtered out. The index counts all records,
// not just visible ones. The control stays bound just while its record is near the viewport, so
// callers should not keep it.
TRectangle *TVdProListView::ShowRecord(bool templates, int index)
{
    // Without this the record's bounds could date from before the last additions, and the scroll
    // would go to the wrong place.
    if (FLayoutPending)
        LayoutCards();
    if (templates != TemplatesShown() || !FScrollBox || !FItemsHost)
        return nullptr;
    std::vector<TVdProCardRecord> &records = ShownRecords();
    if (index < 0 || index >= int(records.size()) || !records[std::size_t(index)].Visible)
        return nullptr;
    // The card's place in the scroll box's content; the viewport moves only when it is not in view.
    const QPointF host = FItemsHost->Position()->Point();
    const QRectF r = records[std::size_t(index)].Bounds.translated(host);
    const TPointF at = FScrollBox->GetViewportPosition();
    const QRectF view(at.X, at.Y, FScrollBox->GetWidth(), FScrollBox->GetHeight());
    if (!view.contains(r)) {
        const bool horizontal = FListType == u"horizontal";
        const float space = ListSettings() ? ListSettings()->GetItemSpace() : 0;
        // The card's leading edge ends up one item space inside the view: a card at y 900 with a
        // space of 12 scrolls to 888. The other direction keeps its position.
        const float x = horizontal ? std::max(0.0f, float(r.x()) - space) : at.X;
        const float y = horizontal ? at.Y : std::max(0.0f, float(r.y()) - space);
        FScrollBox->SetViewportPosition(TPointF{x, y});
    }
    // Needed even when the viewport did not move, since no move event comes then and the record
    // may still lack a control.
    UpdateCardsInView();
    return records[std::size_t(index)].Card;
}

TVdProListCard *TVdProListView::ShowCard(int index)
{
    // The cast holds because ShowRecord answers null unless the requested kind is the one shown,
    // and cards of that kind are all it binds.
    return static_cast<TVdProListCard *>(ShowRecord(false, index));
}

TVdProTemplateCard *TVdProListView::ShowTemplateCard(int index)
{
    return static_cast<TVdProTemplateCard *>(ShowRecord(true, index));
}

void TVdProListView::UpdateEmptyState()
{
    if (!FEmptyState)
        return;
    const auto anyVisible = [](const std::vector<TVdProCardRecord> &records) {
        return std::any_of(records.begin(), records.end(), [](const TVdProCardRecord &r) { return r.Visible; });
    };
    // The message appears just when records exist and the filter hides all of them. A list without
    // records shows the control with empty text.
    const bool visible = anyVisible(FCards) || anyVisible(FTemplateCards);
    FEmptyState->SetVisible(!visible);
    if (FCards.empty() && FTemplateCards.empty())
        FEmptyState->SetText(QString());
    else if (!visible)
        FEmptyState->SetText(QStringLiteral("Eşleşen kayıt bulunamadı"));
}

void TVdProListView::Filter(const QString &text)
{
    const QString needle = FilterNeedle(text);
    // Both kinds are filtered, so the result still stands if the list changes from one to the
    // other. An empty needle makes every record visible again.
    for (auto *records : {&FCards, &FTemplateCards})
        for (TVdProCardRecord &record : *records)
            record.Visible = MatchesFilter(record.SearchText, needle);
    LayoutCards();
    // LayoutCards may return early, for instance while a hold is on, so the empty state is brought
    // up to date here as well.
    UpdateEmptyState();
}

void TVdProListView::SetListType(const QString &value)
{
    // Stored in one of two exact spellings, so the other methods can compare without regard to
    // case; "Horizontal" is accepted, and any other text means vertical.
    FListType = value.compare(u"horizontal", Qt::CaseInsensitive) == 0 ? QStringLiteral("horizontal")
                                                                       : QStringLiteral("vertical");
    if (FScrollBox)
        FScrollBox->SetViewportPosition(TPointF{0, 0});
    LayoutCards();
}

// Affects items added from now on: existing template records hold their own design and keep their
// look. With null, new items become standard cards. The panel is hidden because it serves as a
// pattern.
void TVdProListView::SetDesignerPanel(TVdProListViewDesignerPanel *designerPanel)
{
    FDesignerPanel = designerPanel;
    FDesign.reset();
    if (designerPanel)
        designerPanel->SetVisible(false);
}

void TVdProListView::ClearList()
{
    // The steps depend on their order: cards are released while their records still exist for
    // ReleaseCard to look up, and the records go before the items they point to are freed.
    FSelectedIndex = -1;
    // The controls wait as spares for the next cards.
    for (TRectangle *card : FLive)
        ReleaseCard(card);
    FLive.clear();
    FCards.clear();
    FTemplateCards.clear();
    // The items from the last, each found at the end of the owner's list.
    auto items = std::move(FItems);
    FItems.clear();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        TObject::Free(it->data());
    LayoutCards();
    UpdateEmptyState();
}

// Stores a copy owned by the list view, so the caller may change or free its own item; the data
// set loader reuses one item for all records. A panel with bindings gives a template card,
// otherwise caption, first and second text become title, detail and badge.
void TVdProListView::vdAddItem(TVdProItems *sourceItem)
{
    if (!sourceItem)
        return;
    auto *item = new TVdProItems(this);
    item->CopyFrom(*sourceItem);
    FItems.emplace_back(item);
    TVdProListViewDesignerPanel *panel = FDesignerPanel;
    if (panel && !panel->Bindings().empty()) {
        BuildTemplateCard(item);
        // BuildTemplateCard stores the record without asking for a layout; the other path gets its
        // request from AddStandard.
        RequestLayout();
        return;
    }
    const TAlphaColor accent = ListSettings() ? ListSettings()->GetBorderColor() : TAlphaColor(0xFFE2E8F0);
    AddStandard(item->VdCaption, item->VdText, item->VdText1, accent, item);
}

// Bindings reach fields 0 to 9. The record's GUID, field 10, answers empty here, so a template
// card cannot show it.
QString TVdProListView::ItemFieldByBindParam(const TVdProItems *item, int n)
{
    return (item && n >= 0 && n <= 9) ? item->Field(n) : QString();
}

// Returns the cached copy while panel and generation are the same, so a batch of items shares one
// prototype. A change of colour or size does not raise the generation; it is picked up once the
// queued call in RequestLayout has dropped the copy.
std::shared_ptr<const TVdProTemplateDesign> TVdProListView::CurrentDesign()
{
    TVdProListViewDesignerPanel *panel = FDesignerPanel;
    if (!panel)
        return nullptr;
    if (FDesign && FDesignPanel == panel && FDesignGeneration == panel->Generation())
        return FDesign;
    auto design = std::make_shared<TVdProTemplateDesign>();
    design->Prototype = new TVdProTemplateCard(nullptr);
    std::vector<std::pair<TControl *, int>> bindings;
    for (const TVdProListViewDesignerPanel::TBinding &binding : panel->Bindings())
        if (TControl *control = binding.Control)
            bindings.emplace_back(control, binding.Field);
    CopyDesign(panel, bindings, panel->GetHeight(), design->Prototype);
    design->Width = panel->GetWidth();
    for (const auto &[control, field] : design->Prototype->Bound)
        if (dynamic_cast<TVdProLabel *>(control))
            design->LabelFields.push_back(field);
    FDesign = design;
    FDesignPanel = panel;
    FDesignGeneration = panel->Generation();
    return FDesign;
}

void TVdProListView::BuildTemplateCard(TVdProItems *item)
{
    if (!FItemsHost)
        return;
    std::shared_ptr<const TVdProTemplateDesign> design = CurrentDesign();
    if (!design)
        return;
    // Remembered so that a horizontal strip keeps its card width after the panel is gone.
    FTemplateWidth = design->Width;
    TVdProCardRecord record;
    record.Item = item;
    record.Design = design;
    QString search;
    // Bound labels alone make up the search text, so a filter finds what the card shows as text,
    // not image sources or unbound fields.
    for (int field : design->LabelFields)
        search += u' ' + ItemFieldByBindParam(item, field);
    record.SearchText = AsciiLower(search);
    FTemplateCards.push_back(std::move(record));
    UpdateEmptyState();
}

// Replaces the whole list with the data set's records. The list is emptied even when the source is
// null or not active. The loop moves the data set's cursor and leaves it past the last record.
void TVdProListView::vdLoadProListViewDataFromDataset(TDataSet *source)
{
    ClearList();
    if (!source || !source->Active())
        return;
    // One layout at the end instead of one per record.
    ++FLayoutHold;
    // Releasing in a destructor lowers the hold even if reading a field raises; otherwise the list
    // would stay without layouts from then on.
    struct TRelease {
        TVdProListView *view;
        ~TRelease()
        {
            --view->FLayoutHold;
            view->LayoutCards();
        }
    } release{this};
    TVdProListViewDesignerPanel *panel = FDesignerPanel;
    TField *guid = source->FindField(QStringLiteral("RECORD_GUID"));
    // Columns fill fields by position and stop at 8, so they reach the texts 0 to 7. The image
    // sources, 8 and 9, are filled through bound names.
    const int fieldCount = std::min(source->FieldCount(), 8);
    // Bound fields by name, looked up once.
    std::vector<std::pair<TField *, int>> bound;
    if (panel)
        for (const TVdProListViewDesignerPanel::TBinding &binding : panel->Bindings())
            if (binding.Control && binding.Field >= 0 && binding.Field <= 9)
                if (TField *f = source->FindField(binding.Control->GetName()))
                    bound.emplace_back(f, binding.Field);
    TVdProItems item;
    for (source->First(); !source->Eof(); source->Next()) {
        // The one item serves all records, so it is emptied first; a data set of three columns
        // would otherwise carry old values along in the remaining fields.
        for (int n = 0; n <= 10; ++n)
            item.SetField(n, QString());
        if (guid)
            item.RECORD_GUID = guid->AsString();
        for (int f = 0; f < fieldCount; ++f)
            item.SetField(f, source->Fields(f)->AsString());
        // Runs after the copy by position so that a bound column wins over the one that happened
        // to land in the same field.
        for (const auto &[field, n] : bound)
            item.SetField(n, field->AsString());
        vdAddItem(&item);
    }
}

TVdProItems *TVdProListView::vdSelectedItem() const
{
    // The clicked card's own item; otherwise (nothing clicked, or a card AddItem made) the first.
    const std::vector<TVdProCardRecord> &records = TemplatesShown() ? FTemplateCards : FCards;
    if (FSelectedIndex >= 0 && FSelectedIndex < int(records.size()))
        if (TVdProItems *item = records[std::size_t(FSelectedIndex)].Item)
            return item;
    for (const QPointer<TVdProItems> &item : FItems)
        if (item)
            return item;
    return nullptr;
}

QString TVdProListView::vdSelectedItemData(int itemField) const
{
    const TVdProItems *item = vdSelectedItem();
    // Image sources, 8 and 9, answer empty here although Field knows them; so does a list without
    // items.
    if (!item || !((itemField >= 0 && itemField <= 7) || itemField == 10))
        return QString();
    return item->Field(itemField);
}

// Hover colours are for standard cards; a template card keeps the look of its design.
// CardMouseLeave puts back the same two colours BindStandardCard sets, so the three places must be
// changed together.
void TVdProListView::CardMouseEnter(TObject *sender)
{
    if (auto *card = dynamic_cast<TVdProListCard *>(sender)) {
        card->Fill()->SetColor(TAlphaColor(0xFFFAFBFF));
        card->Stroke()->SetColor(LightenColor(card->AccentColor, 112));
    }
}

void TVdProListView::CardMouseLeave(TObject *sender)
{
    if (auto *card = dynamic_cast<TVdProListCard *>(sender)) {
        card->Fill()->SetColor(TAlphaColor(0xFFFFFFFF));
        card->Stroke()->SetColor(TAlphaColor(0xFFE2E8F0));
    }
}

void TVdProListView::CardClick(TObject *sender)
{
    auto *card = dynamic_cast<TRectangle *>(sender);
    if (!card)
        return;
    // Set before the handler runs, so that a script can ask for vdSelectedItem inside it. It is a
    // record index and stays valid when the card scrolls away and its control is given to another
    // record.
    FSelectedIndex = CardIndex(card);
    if (FOnItemClick)
        FOnItemClick(this);
}
