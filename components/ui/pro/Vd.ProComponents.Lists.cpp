#include "Vd.ProComponents.Lists.h"

#include "Vd.ProComponents.CardLayout.h"
#include "Vd.ProComponents.Image.h"

#include "Data.DB.h"

#include <algorithm>

using namespace VdProCards;

// ---------------------------------------------------------------------------------------------
// Items

QString TVdProItems::Field(int n) const
{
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

void TVdProItems::SetField(int n, const QString &value)
{
    QString *fields[] = {&VdCaption, &VdText, &VdText1, &VdText2, &VdText3, &VdText4,
                         &VdText5, &VdText6, &VdImageSource1, &VdImageSource2, &RECORD_GUID};
    if (n >= 0 && n <= 10)
        *fields[n] = value;
}

void TVdProItems::CopyFrom(const TVdProItems &source)
{
    for (int n = 0; n <= 10; ++n)
        SetField(n, source.Field(n));
    VdImage1 = source.VdImage1;
    VdImage2 = source.VdImage2;
}

// ---------------------------------------------------------------------------------------------
// Designer panel

TVdProListViewDesignerPanel::TVdProListViewDesignerPanel(TComponent *owner) : TVdProVisualControl(owner)
{
}

TVdProListViewDesignerPanel::~TVdProListViewDesignerPanel() = default;

void TVdProListViewDesignerPanel::AddPanelObject(TFmxObject *component, int itemBindParam)
{
    if (!component)
        return;
    auto *control = dynamic_cast<TControl *>(component);
    if (control)
        control->SetHitTest(false);
    component->SetParent(this);
    if (control)
        FBindings.push_back({control, itemBindParam});
}

// ---------------------------------------------------------------------------------------------
// List view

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

    ApplySettings();
}

TVdProListView::~TVdProListView()
{
    // The cards and items went with the list view's other components.
    FCards.clear();
    FTemplateCards.clear();
    FItems.clear();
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

void TVdProListView::SetupCard(TRectangle *card)
{
    // A card freed by anyone else leaves the lists at once; when the list view itself goes,
    // the lists are dropped whole rather than searched once per card.
    QObject::connect(card, &QObject::destroyed, this, [this](QObject *gone) {
        if (IsDestroying()) {
            FCards.clear();
            FTemplateCards.clear();
            return;
        }
        std::erase(FCards, static_cast<TVdProListCard *>(gone));
        std::erase(FTemplateCards, static_cast<TVdProTemplateCard *>(gone));
    });
    // Out of view until a layout puts it near the viewport: only then does it join the scene.
    card->SetOutOfView(true);
    card->SetParent(FItemsHost);
    card->SetCursor(crHandPoint);
    card->SetOnMouseEnter(TNotifyEvent::Bind<&TVdProListView::CardMouseEnter>(this));
    card->SetOnMouseLeave(TNotifyEvent::Bind<&TVdProListView::CardMouseLeave>(this));
    card->SetOnClick(TNotifyEvent::Bind<&TVdProListView::CardClick>(this));
}

void TVdProListView::AddItem(const QString &caption, const QString &detail, const QString &badge,
                             TAlphaColor accentColor)
{
    if (!FItemsHost)
        return;
    auto *card = new TVdProListCard(this);
    card->Fill()->SetKind(TBrushKind::Solid);
    card->Fill()->SetColor(TAlphaColor(0xFFFFFFFF));
    card->Stroke()->SetKind(TBrushKind::Solid);
    card->Stroke()->SetColor(TAlphaColor(0xFFE2E8F0));
    card->Stroke()->SetThickness(1);
    card->SetXRadius(12);
    card->SetYRadius(12);
    SetupCard(card);
    card->SearchText = AsciiLower(caption + u' ' + detail + u' ' + badge);
    card->AccentColor = accentColor;

    card->Accent = new TRectangle(card);
    card->Accent->SetParent(card);
    card->Accent->Fill()->SetKind(TBrushKind::Solid);
    card->Accent->Fill()->SetColor(accentColor);
    card->Accent->Stroke()->SetKind(TBrushKind::None);
    card->Accent->SetXRadius(2);
    card->Accent->SetYRadius(2);
    card->Accent->SetHitTest(false);

    card->Avatar = new TCircle(card);
    card->Avatar->SetParent(card);
    card->Avatar->Fill()->SetKind(TBrushKind::Solid);
    card->Avatar->Fill()->SetColor(LightenColor(accentColor, 224));
    card->Avatar->Stroke()->SetKind(TBrushKind::None);
    card->Avatar->SetHitTest(false);

    card->AvatarText = new TText(card);
    card->AvatarText->SetParent(card->Avatar);
    card->AvatarText->SetText(InitialsOf(caption));
    StyleCardText(card->AvatarText, accentColor, true, 13);
    card->AvatarText->TextSettings()->SetHorzAlign(TTextAlign::Center);

    card->TitleText = new TText(card);
    card->TitleText->SetParent(card);
    card->TitleText->SetText(caption);
    StyleCardText(card->TitleText, TAlphaColor(0xFF1E293B), true, 14);
    card->TitleText->TextSettings()->SetTrimming(TTextTrimming::Character);

    card->DetailText = new TText(card);
    card->DetailText->SetParent(card);
    card->DetailText->SetText(detail);
    StyleCardText(card->DetailText, TAlphaColor(0xFF64748B), false, 12);
    card->DetailText->TextSettings()->SetTrimming(TTextTrimming::Character);

    card->Badge = new TRectangle(card);
    card->Badge->SetParent(card);
    card->Badge->Fill()->SetKind(TBrushKind::Solid);
    card->Badge->Fill()->SetColor(LightenColor(accentColor, 232));
    card->Badge->Stroke()->SetKind(TBrushKind::None);
    card->Badge->SetXRadius(10);
    card->Badge->SetYRadius(10);
    card->Badge->SetHitTest(false);

    card->BadgeText = new TText(card);
    card->BadgeText->SetParent(card->Badge);
    card->BadgeText->SetAlign(TAlignLayout::Client);
    card->BadgeText->SetText(badge);
    StyleCardText(card->BadgeText, accentColor, true, 10);
    card->BadgeText->TextSettings()->SetHorzAlign(TTextAlign::Center);

    FCards.push_back(card);
    LayoutCards();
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
        card->Accent->SetBounds(12, 12, 3, std::max(0.0f, h - 24));
        card->Avatar->SetBounds(24, (h - 42) / 2, 42, 42);
        card->TitleText->SetBounds(82, 13, std::max(0.0f, w - 174), 23);
        card->TitleText->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        card->DetailText->SetBounds(82, 37, std::max(0.0f, w - 174), 20);
        card->DetailText->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        card->Badge->SetBounds(w - 74 - 16, (h - 24) / 2, 74, 24);
    } else {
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

void TVdProListView::ApplyViewport(bool horizontal)
{
    const TPointF at = FScrollBox->GetViewportPosition();
    FScrollBox->SetViewportPosition(horizontal ? TPointF{at.X, 0} : TPointF{0, at.Y});
}

void TVdProListView::LayoutCards()
{
    if (!FScrollBox || !FItemsHost || FLayoutHold > 0 || IsDestroying())
        return;
    TVdProListViewSettings *s = ListSettings();
    if (!s)
        return;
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
    in.Templates = !FTemplateCards.empty();
    // Template cards are as wide as the panel they were copied from; without one, as the cards.
    in.TemplateWidth = FDesignerPanel ? FDesignerPanel->GetWidth() : FTemplateWidth;

    if (!in.Templates) {
        int n = 0;
        for (TVdProListCard *card : FCards)
            n += card->GetVisible() ? 1 : 0;
        const TCardLayout layout(in, n);
        int k = 0;
        for (TVdProListCard *card : FCards) {
            if (!card->GetVisible())
                continue;
            const QRectF r = layout.CardRect(k++);
            card->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
            ArrangeCard(card, layout.GridStyle());
        }
        const QRectF host = layout.HostRect();
        FItemsHost->SetBounds(float(host.x()), float(host.y()), float(host.width()), float(host.height()));
    } else {
        int n = 0;
        for (TVdProTemplateCard *card : FTemplateCards)
            n += card->GetVisible() ? 1 : 0;
        const TCardLayout layout(in, n);
        int k = 0;
        for (TVdProTemplateCard *card : FTemplateCards) {
            if (!card->GetVisible())
                continue;
            const QRectF r = layout.CardRect(k++);
            card->SetBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
        }
        const QRectF host = layout.HostRect();
        FItemsHost->SetBounds(float(host.x()), float(host.y()), float(host.width()), float(host.height()));
    }
    FScrollBox->RealignContent();
    if (!in.Templates)
        ApplyViewport(horizontal);
    UpdateCardsInView();
    UpdateEmptyState();
}

void TVdProListView::ViewportMoved(TObject *)
{
    UpdateCardsInView();
}

void TVdProListView::UpdateCardsInView()
{
    if (!FScrollBox || !FItemsHost || IsDestroying())
        return;
    // The viewport in the host's coordinates, grown by its own size on every side so a
    // scroll step finds the next cards ready.
    const TPointF at = FScrollBox->GetViewportPosition();
    const float w = FScrollBox->GetWidth(), h = FScrollBox->GetHeight();
    const QPointF host = FItemsHost->Position()->Point();
    const QRectF window(at.X - host.x() - w, at.Y - host.y() - h, 3 * w, 3 * h);
    const auto place = [&window](TControl *card) {
        card->SetOutOfView(!card->GetVisible() || !window.intersects(card->BoundsRect()));
    };
    for (TVdProListCard *card : FCards)
        place(card);
    for (TVdProTemplateCard *card : FTemplateCards)
        place(card);
}

void TVdProListView::UpdateEmptyState()
{
    if (!FEmptyState)
        return;
    bool visible = std::any_of(FCards.begin(), FCards.end(), [](TControl *c) { return c->GetVisible(); });
    if (!visible)
        visible = std::any_of(FTemplateCards.begin(), FTemplateCards.end(), [](TControl *c) { return c->GetVisible(); });
    FEmptyState->SetVisible(!visible);
    if (FCards.empty() && FTemplateCards.empty())
        FEmptyState->SetText(QString());
    else if (!visible)
        FEmptyState->SetText(QStringLiteral("Eşleşen kayıt bulunamadı"));
}

void TVdProListView::Filter(const QString &text)
{
    const QString needle = FilterNeedle(text);
    for (TVdProListCard *card : FCards)
        card->SetVisible(MatchesFilter(card->SearchText, needle));
    for (TVdProTemplateCard *card : FTemplateCards)
        card->SetVisible(MatchesFilter(card->SearchText, needle));
    LayoutCards();
    UpdateEmptyState();
}

void TVdProListView::SetListType(const QString &value)
{
    FListType = value.compare(u"horizontal", Qt::CaseInsensitive) == 0 ? QStringLiteral("horizontal")
                                                                       : QStringLiteral("vertical");
    if (FScrollBox)
        FScrollBox->SetViewportPosition(TPointF{0, 0});
    LayoutCards();
}

void TVdProListView::SetDesignerPanel(TVdProListViewDesignerPanel *designerPanel)
{
    FDesignerPanel = designerPanel;
    if (designerPanel)
        designerPanel->SetVisible(false);
}

void TVdProListView::ClearList()
{
    FSelectedIndex = -1;
    FSelectedCard = nullptr;
    // The lists are emptied first, so a freed card finds nothing to search for.
    const auto freeAll = [](auto &list) {
        auto gone = std::move(list);
        list.clear();
        while (!gone.empty()) {
            TObject *object = gone.back();
            gone.pop_back();
            TObject::Free(object);
        }
    };
    freeAll(FCards);
    freeAll(FTemplateCards);
    freeAll(FItems);
    LayoutCards();
    UpdateEmptyState();
}

void TVdProListView::vdAddItem(TVdProItems *sourceItem)
{
    if (!sourceItem)
        return;
    auto *item = new TVdProItems(this);
    item->CopyFrom(*sourceItem);
    FItems.push_back(item);
    QObject::connect(item, &QObject::destroyed, this, [this](QObject *gone) {
        if (IsDestroying())
            FItems.clear();
        else
            std::erase(FItems, static_cast<TVdProItems *>(gone));
    });
    TVdProListViewDesignerPanel *panel = FDesignerPanel;
    if (panel && !panel->Bindings().empty()) {
        BuildTemplateCard(item);
        LayoutCards();
        return;
    }
    const TAlphaColor accent = ListSettings() ? ListSettings()->GetBorderColor() : TAlphaColor(0xFFE2E8F0);
    AddItem(item->VdCaption, item->VdText, item->VdText1, accent);
    if (!FCards.empty())
        FCards.back()->Item = item;
}

QString TVdProListView::ItemFieldByBindParam(const TVdProItems *item, int n)
{
    return (item && n >= 0 && n <= 9) ? item->Field(n) : QString();
}

void TVdProListView::BuildTemplateCard(TVdProItems *item)
{
    TVdProListViewDesignerPanel *panel = FDesignerPanel;
    if (!FItemsHost || !panel)
        return;
    auto *card = new TVdProTemplateCard(this);
    FTemplateWidth = panel->GetWidth();
    card->SetBounds(0, 0, panel->GetWidth(), panel->GetHeight());
    card->Fill()->Assign(panel->Fill());
    card->Stroke()->Assign(panel->Stroke());
    card->SetXRadius(panel->GetXRadius());
    card->SetYRadius(panel->GetYRadius());
    SetupCard(card);
    card->Item = item;
    QString search;
    for (const TVdProListViewDesignerPanel::TBinding &binding : panel->Bindings()) {
        TControl *source = binding.Control;
        if (auto *label = dynamic_cast<TVdProLabel *>(source)) {
            auto *copy = new TVdProLabel(this);
            copy->SetParent(card);
            copy->SetAlign(label->GetAlign());
            copy->SetBounds(label->Position()->GetX(), label->Position()->GetY(), label->GetWidth(), label->GetHeight());
            copy->Margins()->Assign(label->Margins());
            copy->Padding()->Assign(label->Padding());
            copy->SetHitTest(false);
            copy->GetProSettings()->Assign(label->GetProSettings());
            const QString text = ItemFieldByBindParam(item, binding.Field);
            copy->SetText(text);
            search += u' ' + text;
        } else if (auto *image = dynamic_cast<TVdProImage *>(source)) {
            auto *copy = new TVdProImage(this);
            copy->SetParent(card);
            const TAlignLayout align = image->GetAlign();
            copy->SetAlign(align);
            float width = image->GetWidth();
            if ((align == TAlignLayout::Left || align == TAlignLayout::Right) && width <= 50)
                width = panel->GetHeight(); // a square thumbnail beside the text
            copy->SetBounds(image->Position()->GetX(), image->Position()->GetY(), width, image->GetHeight());
            copy->Margins()->Assign(image->Margins());
            copy->Padding()->Assign(image->Padding());
            copy->SetHitTest(false);
            copy->SetPictureSourcePath(image->GetPictureSourcePath());
            copy->GetProSettings()->Assign(image->GetProSettings());
            copy->ResetSizeTracking();
            const QString source = ItemFieldByBindParam(item, binding.Field);
            if (!source.isEmpty())
                copy->vdSetImage(source);
        }
    }
    card->SearchText = AsciiLower(search);
    FTemplateCards.push_back(card);
    UpdateEmptyState();
}

void TVdProListView::vdLoadProListViewDataFromDataset(TDataSet *source)
{
    ClearList();
    if (!source || !source->Active())
        return;
    // One layout at the end instead of one per record.
    ++FLayoutHold;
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
        for (int n = 0; n <= 10; ++n)
            item.SetField(n, QString());
        if (guid)
            item.RECORD_GUID = guid->AsString();
        for (int f = 0; f < fieldCount; ++f)
            item.SetField(f, source->Fields(f)->AsString());
        for (const auto &[field, n] : bound)
            item.SetField(n, field->AsString());
        vdAddItem(&item);
    }
}

TVdProItems *TVdProListView::vdSelectedItem() const
{
    const TRectangle *card = FSelectedCard;
    if (!card)
        return nullptr;
    if (auto *standard = dynamic_cast<const TVdProListCard *>(card))
        return standard->Item;
    if (auto *copy = dynamic_cast<const TVdProTemplateCard *>(card))
        return copy->Item;
    return nullptr;
}

QString TVdProListView::vdSelectedItemData(int itemField) const
{
    const TVdProItems *item = vdSelectedItem();
    if (!item || !((itemField >= 0 && itemField <= 7) || itemField == 10))
        return QString();
    return item->Field(itemField);
}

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
    const auto standard = std::find(FCards.begin(), FCards.end(), card);
    if (standard != FCards.end()) {
        FSelectedIndex = int(standard - FCards.begin());
    } else {
        const auto copy = std::find(FTemplateCards.begin(), FTemplateCards.end(), card);
        FSelectedIndex = copy != FTemplateCards.end() ? int(copy - FTemplateCards.begin()) : -1;
    }
    FSelectedCard = FSelectedIndex >= 0 ? card : nullptr;
    if (FOnItemClick)
        FOnItemClick(this);
}
