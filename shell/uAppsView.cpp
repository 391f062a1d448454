/*
 * Shows a member's projects as a searchable grid of cards under an app bar, and hands taps on them
 * to the handlers of the main form. A project list becomes FEntries; RenderList marks in FShown
 * which of them pass the search text and the mode, RefreshLayout turns the marks into FOrder and
 * the grid's geometry, and PlaceVisibleTiles gives cards to the rows near the viewport. Cards are
 * pooled, so an entry far from view has none, and FTileOfEntry and the card's Entry must point at
 * each other while they are bound. Entries are known by their index in FEntries, which the
 * controls of a card carry as their tag, so a tap finds its entry without knowing the card.
 * Changes to the filter or mode have to pass through RenderList, changes of size or of the open
 * panel through RefreshLayout; scrolling needs the last step alone.
 */
#include "uAppsView.h"

#include "FMX.Ani.h"
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"
#include "Vd.ProjectService.h"
#include "Vd.UrlOpener.h"
#include "uAppIcons.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr TAlphaColor kNavy{0xFF102A56};
constexpr float kBannerTitleSize = 16;
constexpr float kBannerTitleMinSize = 12;

// The banner title is laid out for the design font; the fallback fonts of a desktop without it
// run wider and would wrap the title onto the text below. Step the size down until one line fits.
void FitBannerTitle(TLabel *title, float width)
{
    TFont *font = title->TextSettings()->Font();
    // The search starts from the full size on every layout, so a window that grows again gets the
    // larger title back. It goes 16, 15.5, 15 and so on, and stops at 12 even if the text is still
    // too wide; the label's word wrap then takes over.
    float size = kBannerTitleSize;
    font->SetSize(size);
    while (size > kBannerTitleMinSize
           && QFontMetricsF(font->ToQFont()).horizontalAdvance(title->GetText()) > width) {
        size -= 0.5f;
        font->SetSize(size);
    }
}
constexpr TAlphaColor kMuted{0xFF95A1B0};
constexpr TAlphaColor kSoftFill{0xFFF1F4F9};
constexpr TAlphaColor kBlue{0xFF3B82F6};
constexpr TAlphaColor kDanger{0xFFDD5745};
constexpr TAlphaColor kHeart{0xFFEF7E64};
constexpr float kGap = 8;
constexpr float kPanelHeight = 58;
// A project with a join code gets a code button in its panel: beside the leave button when
// each can be this wide, else above it in a row of its own.
constexpr float kCodeRowHeight = 44;
constexpr float kMinHalfButton = 130;
// A list this long leaves enough freed memory behind to hand back to the system when it goes.
constexpr size_t kLongList = 1000;

// Returns the free memory at the top of the heap to the system: the entries of a long list
// are many small blocks, which the allocator would otherwise keep for the process.
void GiveMemoryBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Either code is enough, and one of blanks counts as none. The panel's height and the code
// button's visibility both ask here, so the room reserved and the button shown agree.
bool HasJoinCode(const TAppEntry &AEntry)
{
    return !Trim(AEntry.Badge).isEmpty() || !Trim(AEntry.ProjectActivationCode).isEmpty();
}

bool CodeBesideLeave(float ACardWidth)
{
    // 28 is the margin of 14 on both sides and 8 the gap between the buttons. A card of 296 gives
    // (296 - 36) / 2 = 130, just wide enough; at 295 the buttons are stacked.
    return (ACardWidth - 28 - 8) / 2 >= kMinHalfButton;
}

float PanelHeightFor(const TAppEntry &AEntry, float ACardWidth)
{
    // Must give the height that LayoutTilePanel sets: 58 is 14 above a button, the button's 36 and
    // 8 below, and a code row of its own makes it 102.
    return kPanelHeight + (HasJoinCode(AEntry) && !CodeBesideLeave(ACardWidth) ? kCodeRowHeight : 0);
}

constexpr TAlphaColor kAccents[] = {TAlphaColor(0xFF3B82F6), TAlphaColor(0xFF16A34A), TAlphaColor(0xFFF59E0B),
                                    TAlphaColor(0xFF7C3AED), TAlphaColor(0xFF0891B2), TAlphaColor(0xFFDB2777)};

// The texts of each mode: headline, greeting, section title, and the empty state's text when
// there are entries but none passes the filter.
struct TModeTexts {
    const char *Headline;
    const char *Greeting;
    const char *Section;
    const char *NoneShown;
};
// TextsOf picks a row by the number of the mode, so the rows have to stand in the order of
// TAppsMode, and a new mode needs a row here.
constexpr TModeTexts kModeTexts[] = {
    {"Uygulamalarım", "Tekrar hoş geldiniz", "Tüm uygulamalar",
     "Farklı bir anahtar kelime deneyin ya da filtreyi değiştirin."},
    {"Favoriler", "Hızlı erişim listeniz", "Favorilerim", "Henüz favori projen yok."},
    {"Geçmiş", "Kaldığınız yerden devam edin", "Son kullanılanlar", "Henüz son kullanılan projen yok."},
};

const TModeTexts &TextsOf(TAppsMode mode)
{
    return kModeTexts[int(mode)];
}

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The product's name gives the avatar letter while no e-mail is known.
const QString kProductInitial = QStringLiteral("V");


// The height a wrapping label takes at a width to show all its lines (at least one line).
float WrappedHeight(TLabel *label, float width)
{
    // The rectangle is 1e6 high so that only the width limits the text. The height is rounded up
    // with 2 to spare: 33.2 becomes 36, and a single low line or an empty text still gets 22.
    const QFont font = label->TextSettings()->Font()->ToQFont();
    const QRectF lines = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, label->GetText());
    return std::max(22.0f, float(std::ceil(lines.height()) + 2));
}

QString LowerForUser(const QString &text)
{
    return QLocale().toLower(text);
}

// Stops the opacity animations still running anywhere in a control's tree, so none of them
// reaches into a control that is about to go.
void StopOpacityAnimations(TFmxObject *root)
{
    // Goes down through the children depth first. An animation is a child object like the
    // controls, so it is recognised by its type; those that are idle or drive another property are
    // left as they are.
    for (int i = 0; i < root->ChildrenCount(); ++i) {
        TFmxObject *child = root->Children(i);
        if (auto *animation = dynamic_cast<TFloatAnimation *>(child)) {
            if (animation->GetRunning() && animation->GetPropertyName() == QLatin1String("Opacity"))
                animation->StopAtCurrent();
        } else {
            StopOpacityAnimations(child);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entries

TAlphaColor TAppsView::AccentForIndex(int AIndex)
{
    // The colours repeat after six: index 7 gives 7 % 6 = 1, the second one. The index must not be
    // negative, as the remainder would then point before the table.
    return kAccents[AIndex % int(std::size(kAccents))];
}

// The index serves for the accent alone, so a project's colour follows its place in the list and
// can change when the list comes back in another order.
TAppEntry TAppsView::EntryFromProject(const TMemberProject &AProject, int AIndex)
{
    TAppEntry entry;
    entry.Title = AProject.ProjectName;
    // The badge is the firm's activation code. RenderList searches it beside the title, and
    // HasJoinCode counts it as a join code.
    entry.Badge = AProject.FirmActivationCode;
    entry.FirmGuid = AProject.FirmGuid;
    entry.ProjectGuid = AProject.ProjectGuid;
    entry.ProjectActivationCode = AProject.ProjectActivationCode;
    entry.MemberProfile = AProject.MemberProfile;
    entry.MetaFileLink = AProject.ProjectMetaFileLink;
    entry.IconLink = AProject.ProjectIconLink;
    entry.Accent = AccentForIndex(AIndex);
    entry.Favorite = AProject.Favorite;
    entry.Recent = AProject.Recent;
    entry.LastAccess = AProject.LastAccess;
    return entry;
}

QString TAppsView::DocumentationUrl()
{
    return QStringLiteral("https://docs.vandrel.app");
}

qint64 TAppsView::DefaultTimeStamp()
{
    // Started once, at the first call, and shared by all later ones, so two stamps can be
    // subtracted from each other; a stamp alone says nothing about the time of day.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() + 1; // never 0, which means "no scroll yet"
}

// ---------------------------------------------------------------------------------------------
// Construction

TAppsView::TAppsView(TComponent *AOwner) : TLayout(AOwner)
{
    SetAlign(TAlignLayout::Client);
    SetCanFocus(true);
    BuildBar();
    BuildPage();
    // Bound after both build steps, since the handler lays out controls that they create.
    // RenderList then fills in the texts and runs the first layout, with no entries yet.
    SetOnResize(TNotifyEvent::Bind<&TAppsView::Resized>(this));
    RenderList();
}

TAppsView::~TAppsView() = default;

// The avatar and the refresh button are created at x 0; RefreshLayout moves them to the right edge
// of the page column whenever the width changes.
void TAppsView::BuildBar()
{
    FAppBar = MakeControl<TRectangle>(this, this);
    FAppBar->SetAlign(TAlignLayout::Top);
    FAppBar->SetHeight(64);
    SetPlainFill(FAppBar, ShellColors::White);
    FAppBar->SetCanFocus(true);
    FBarLine = MakeControl<TRectangle>(this, FAppBar);
    FBarLine->SetAlign(TAlignLayout::Bottom);
    FBarLine->SetHeight(1);
    SetPlainFill(FBarLine, ShellColors::CardOutline);
    // The line and the icons of the bar take no hits, so a tap on them reaches the control
    // underneath.
    FBarLine->SetHitTest(false);
    FBrandBadge = CreateLogoImage(this, FAppBar, TRectF(16, 10, 86, 54));
    FBrandBadge->SetHitTest(false);
    FBrandTitle = CreateLabel(this, FAppBar, QStringLiteral("Vandrel"), TRectF(16, 20, 200, 44), kNavy, true,
                              TTextAlign::Leading, 17);
    FBrandTitle->SetVisible(false);

    FAvatar = MakeControl<TRectangle>(this, FAppBar);
    FAvatar->SetBounds(0, 15, 36, 36);
    // A radius of half the 36 side makes the square a circle.
    SetCornerRadius(FAvatar, 18);
    ApplyGradient(FAvatar, kBlue, kNavy, false);
    FAvatar->Stroke()->SetKind(TBrushKind::None);
    AttachPressFeedback(FAvatar);
    FAvatar->SetOnClick(TNotifyEvent::Bind<&TAppsView::AvatarClick>(this));
    FAvatarText = CreateLabel(this, FAvatar, kProductInitial, TRectF(0, 9, 36, 29), ShellColors::White, true,
                              TTextAlign::Center, 14);

    FRefreshButton = MakeControl<TRectangle>(this, FAppBar);
    FRefreshButton->SetBounds(0, 15, 36, 36);
    SetCornerRadius(FRefreshButton, 18);
    SetPlainFill(FRefreshButton, kSoftFill);
    AttachPressFeedback(FRefreshButton);
    FRefreshButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::RefreshClick>(this));
    FRefreshIcon = CreateIcon(this, FRefreshButton, TAppIcon::aiRefresh, TRectF(8, 8, 28, 28), ShellColors::Muted, 1.8f);
    FRefreshIcon->SetHitTest(false);
}

// Three nested layers: the scroll host, FPage, whose height sets how far it scrolls, and FCanvas,
// the centred column that holds the content. The bounds given while building are starting values
// that RefreshLayout replaces.
void TAppsView::BuildPage()
{
    FScroll = CreateScrollHost(this, this);
    FScroll->SetOnViewportPositionChange(TNotifyEvent::Bind<&TAppsView::ViewportChanged>(this));
    FScroll->SetOnResize(TNotifyEvent::Bind<&TAppsView::ScrollResized>(this));
    FPage = MakeControl<TLayout>(this, FScroll);
    FPage->SetAlign(TAlignLayout::Top);
    FCanvas = MakeControl<TLayout>(this, FPage);

    FGreeting = CreateLabel(this, FCanvas, QString(), TRectF(0, 22, 240, 42), kMuted, false, TTextAlign::Leading, 13);
    FHeadline = CreateLabel(this, FCanvas, QString(), TRectF(0, 44, 240, 82), ShellColors::Ink, true,
                            TTextAlign::Leading, 28);
    BuildBanner();
    BuildSearch();
    FSectionTitle = CreateLabel(this, FCanvas, QString(), TRectF(0, 0, 110, 24), ShellColors::Ink, true,
                                TTextAlign::Leading, 15);
    FCountText = CreateLabel(this, FCanvas, QStringLiteral("0 uygulama"), TRectF(110, 0, 240, 24), kMuted, false,
                             TTextAlign::Trailing, 12);
    BuildEmptyState();
}

void TAppsView::BuildBanner()
{
    FBanner = MakeControl<TRectangle>(this, FCanvas);
    FBanner->SetBounds(0, 0, 240, 122);
    SetCornerRadius(FBanner, 22);
    ApplyGradient(FBanner, TAlphaColor(0xFF3478E5), TAlphaColor(0xFF17458E), false);
    FBanner->Stroke()->SetKind(TBrushKind::None);
    AddShadow(FBanner, kNavy, 0.16f, 6, 90, 0.42f);
    FBannerTitle = CreateLabel(this, FBanner, QStringLiteral("İşlerinize kaldığınız yerden devam edin"),
                               TRectF(22, 14, 298, 42), ShellColors::White, true, TTextAlign::Leading, 16);
    // Wrapping is the fallback for a title that FitBannerTitle cannot bring onto one line at its
    // smallest size.
    FBannerTitle->TextSettings()->SetWordWrap(true);
    FBannerText = CreateLabel(this, FBanner,
                              QStringLiteral("Tüm uygulamalarınız güvenli ve hızlı biçimde elinizin altında."),
                              TRectF(22, 42, 298, 70), TAlphaColor(0xFFD7E6FF), false, TTextAlign::Leading, 11.5f);
    FBannerText->TextSettings()->SetWordWrap(true);
    FBannerButton = MakeControl<TRectangle>(this, FBanner);
    FBannerButton->SetBounds(22, 80, 148, 30);
    SetCornerRadius(FBannerButton, 15);
    SetPlainFill(FBannerButton, ShellColors::White);
    AttachPressFeedback(FBannerButton);
    FBannerButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::BannerClick>(this));
    CreateLabel(this, FBannerButton, QStringLiteral("Uygulamaları keşfet"), TRectF(0, 5, 148, 25), ShellColors::Accent,
                true, TTextAlign::Center, 12);
}

void TAppsView::BuildSearch()
{
    FSearchBox = MakeControl<TRectangle>(this, FCanvas);
    FSearchBox->SetBounds(0, 0, 240, 50);
    SetCornerRadius(FSearchBox, 18);
    SetPlainFill(FSearchBox, kSoftFill);
    FSearchIcon = CreateIcon(this, FSearchBox, TAppIcon::aiSearch, TRectF(20, 15, 40, 35), kMuted, 1.7f);
    FSearchIcon->SetHitTest(false);
    FSearchEdit = MakeControl<TEdit>(this, FSearchBox);
    FSearchEdit->SetBounds(50, 2, 176, 46);
    MakeTransparentEdit(FSearchEdit);
    FSearchEdit->SetTextPrompt(QStringLiteral("Uygulama veya firma ara"));
    FSearchEdit->TextSettings()->Font()->SetFamily(ShellFontFamily);
    FSearchEdit->TextSettings()->Font()->SetSize(14);
    FSearchEdit->TextSettings()->SetFontColor(ShellColors::Ink);
    FSearchEdit->Padding()->SetTop(3);
    SetEditKeys(FSearchEdit, TVirtualKeyboardType::Default, TReturnKeyType::Search, true);
    // Bound to change tracking, so the list is filtered while the member types and not first when
    // the field is left.
    FSearchEdit->SetOnChangeTracking(TNotifyEvent::Bind<&TAppsView::SearchChanged>(this));
}

// One box serves both for an empty result and for a failed list. RenderList chooses the texts and
// whether the retry button shows, and RefreshLayout sizes the box to match.
void TAppsView::BuildEmptyState()
{
    FEmptyBox = MakeControl<TLayout>(this, FCanvas);
    FEmptyBox->SetBounds(0, 0, 240, 190);
    FEmptyBox->SetVisible(false);
    FEmptyDisc = MakeControl<TCircle>(this, FEmptyBox);
    FEmptyDisc->SetBounds(86, 12, 68, 68);
    FEmptyDisc->Fill()->SetColor(kSoftFill);
    FEmptyDisc->Stroke()->SetKind(TBrushKind::None);
    FEmptyIcon = CreateIcon(this, FEmptyDisc, TAppIcon::aiSearch, TRectF(23, 23, 45, 45), kMuted, 1.7f);
    FEmptyTitle = CreateLabel(this, FEmptyBox, QStringLiteral("Sonuç bulunamadı"), TRectF(0, 96, 240, 120),
                              ShellColors::Ink, true, TTextAlign::Center, 16);
    FEmptyText = CreateLabel(this, FEmptyBox, QString(), TRectF(0, 122, 240, 144), kMuted, false, TTextAlign::Center,
                             12.5f);
    // Retry runs the same handler as the refresh button in the bar, so both obey the same lock
    // while a list is being fetched.
    FRetryButton = CreateSecondaryButton(this, FEmptyBox, RetryCaption(), TRectF(0, 0, 160, 44),
                                         TNotifyEvent::Bind<&TAppsView::RefreshClick>(this));
    FRetryButton->SetVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Cards

int TAppsView::NewTile()
{
    // Builds a card with the look that all entries share and returns its index in FTiles. It is
    // hidden, bound to nothing and not in FFreeTiles: the caller must bind it at once, or no one
    // would find it again.
    TAppTile tile;
    // Every control of a card belongs to the card, so freeing the card frees the whole of it.
    TRectangle *card = CreateCard(nullptr, FCanvas, TRectF(0, 0, 240, 58), 18);
    tile.Card = card;
    // Keeps the panel, which starts at the card's lower edge, from painting outside the card.
    card->SetClipChildren(true);
    AttachPressFeedback(card);
    card->SetOnClick(TNotifyEvent::Bind<&TAppsView::CardClick>(this));

    tile.Cover = MakeControl<TRectangle>(card, card);
    tile.Cover->SetBounds(10, 9, 40, 40);
    SetCornerRadius(tile.Cover, 12);
    tile.Cover->SetClipChildren(true);
    // Lets a tap on the cover fall through to the card, so it opens the project like a tap beside
    // it.
    tile.Cover->SetHitTest(false);
    tile.Initial = CreateLabel(card, tile.Cover, QString(), TRectF(0, 10, 40, 30), ShellColors::White, true,
                               TTextAlign::Center, 13);

    tile.Title = CreateLabel(card, card, QString(), TRectF(62, 18, 122, 40), ShellColors::Ink, true,
                             TTextAlign::Leading, 14);
    MakeSingleLine(tile.Title);
    tile.When = CreateLabel(card, card, QString(), TRectF(62, 36, 122, 54), kMuted, false, TTextAlign::Leading, 11.5f);
    MakeSingleLine(tile.When);
    tile.When->SetVisible(false);

    tile.FavButton = MakeControl<TRectangle>(card, card);
    tile.FavButton->SetBounds(160, 13, 32, 32);
    SetCornerRadius(tile.FavButton, 16);
    SetPlainFill(tile.FavButton, kSoftFill);
    tile.FavButton->SetCursor(crHandPoint);
    tile.FavButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::FavoriteClick>(this));
    tile.FavIcon = CreateIcon(card, tile.FavButton, TAppIcon::aiHeart, TRectF(7, 7, 25, 25), kMuted, 1.6f);
    tile.FavIcon->SetHitTest(false);

    tile.MoreButton = MakeControl<TRectangle>(card, card);
    tile.MoreButton->SetBounds(196, 13, 32, 32);
    SetCornerRadius(tile.MoreButton, 16);
    SetPlainFill(tile.MoreButton, kSoftFill);
    AttachPressFeedback(tile.MoreButton);
    tile.MoreButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::MoreClick>(this));
    for (int d = 0; d < 3; ++d) {
        auto *dot = MakeControl<TCircle>(card, tile.MoreButton);
        // Centres the dots across the button of 32: (32 - 3.5) / 2 = 14.25. Their tops are at 9,
        // 15 and 21.
        dot->SetBounds(14.25f, 9 + 6 * d, 3.5f, 3.5f);
        dot->Stroke()->SetKind(TBrushKind::None);
        dot->SetHitTest(false);
        tile.MoreDots[d] = dot;
    }

    tile.Panel = MakeControl<TRectangle>(card, card);
    tile.Panel->SetBounds(0, 58, 240, kPanelHeight);
    tile.Panel->Fill()->SetKind(TBrushKind::None);
    tile.Panel->Stroke()->SetKind(TBrushKind::None);
    tile.Panel->SetVisible(false);
    tile.PanelDivider = MakeControl<TRectangle>(card, tile.Panel);
    tile.PanelDivider->SetBounds(14, 6, 212, 1);
    SetPlainFill(tile.PanelDivider, ShellColors::CardOutline);
    tile.PanelDivider->SetHitTest(false);
    // The join code of the project, for the member to pass on (the code dialog shows and copies it).
    tile.CodeButton = MakeControl<TRectangle>(card, tile.Panel);
    tile.CodeButton->SetBounds(14, 14, 212, 36);
    SetCornerRadius(tile.CodeButton, 12);
    SetPlainFill(tile.CodeButton, TAlphaColor(0xFFEFF6FF));
    AttachPressFeedback(tile.CodeButton);
    tile.CodeButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::CodeClick>(this));
    CreateIcon(card, tile.CodeButton, TAppIcon::aiKey, TRectF(14, 10, 30, 26), ShellColors::Accent, 1.7f)
        ->SetHitTest(false);
    tile.CodeLabel = CreateLabel(card, tile.CodeButton, QStringLiteral("Aktivasyon Kodu"), TRectF(34, 0, 206, 36),
                                 ShellColors::Accent, true, TTextAlign::Center, 11.5f);
    tile.LeaveButton = MakeControl<TRectangle>(card, tile.Panel);
    tile.LeaveButton->SetBounds(14, 14, 212, 36);
    SetCornerRadius(tile.LeaveButton, 12);
    SetPlainFill(tile.LeaveButton, TAlphaColor(0xFFFFECE9));
    AttachPressFeedback(tile.LeaveButton);
    tile.LeaveButton->SetOnClick(TNotifyEvent::Bind<&TAppsView::LeaveClick>(this));
    CreateIcon(card, tile.LeaveButton, TAppIcon::aiLogout, TRectF(14, 10, 30, 26), kDanger, 1.7f)->SetHitTest(false);
    tile.LeaveLabel = CreateLabel(card, tile.LeaveButton, QStringLiteral("Projeden Ayrıl"), TRectF(34, 0, 206, 36),
                                  kDanger, true, TTextAlign::Center, 11.5f);

    card->SetVisible(false);
    FTiles.push_back(tile);
    return int(FTiles.size()) - 1;
}

// A card takes on an entry: its texts, colours, tags, heart, more button and panel.
void TAppsView::BindTile(int ATile, int AEntry)
{
    TAppTile &tile = FTiles[size_t(ATile)];
    const TAppEntry &entry = FEntries[size_t(AEntry)];
    // Both directions of the link are set before anything else is updated: UpdateFavoriteIcon and
    // UpdateMoreButton below look the card up through FTileOfEntry and would do nothing without
    // it.
    tile.Entry = AEntry;
    FTileOfEntry[size_t(AEntry)] = ATile;
    tile.Title->SetText(entry.Title);
    tile.Initial->SetText(entry.Title.left(1));
    SetBoxLook(tile.Cover, entry.Accent, ShellColors::CardOutline, 1);
    ApplyGradient(tile.Cover, entry.Accent, ScaleColor(entry.Accent, 0.68f), false);
    // A pooled card still carries the tags of its last entry, so all controls with a click handler
    // must be tagged anew, or a tap would act on the wrong project. A new button on the card
    // belongs in this list. The casts give the list one element type.
    for (TControl *button : {static_cast<TControl *>(tile.Card), static_cast<TControl *>(tile.FavButton),
                             static_cast<TControl *>(tile.MoreButton), static_cast<TControl *>(tile.CodeButton),
                             static_cast<TControl *>(tile.LeaveButton)})
        button->SetTag(AEntry);
    // LayoutTilePanel reads this visibility to decide whether the leave button has to share the
    // panel.
    tile.CodeButton->SetVisible(HasJoinCode(entry));
    // The open state lives in FExpandedIndex and not in the card, so an open card that was
    // scrolled away comes back open.
    tile.Panel->SetVisible(AEntry == FExpandedIndex);
    UpdateFavoriteIcon(AEntry);
    UpdateMoreButton(AEntry);
    tile.Card->SetVisible(true);
}

// A card goes back to the pool: hidden, its fades and press looks ended, bound to nothing.
void TAppsView::ReleaseTile(int ATile)
{
    TAppTile &tile = FTiles[size_t(ATile)];
    // A card that is already free must not enter FFreeTiles twice, as two entries would then share
    // it.
    if (tile.Entry < 0)
        return;
    FTileOfEntry[size_t(tile.Entry)] = -1;
    tile.Entry = -1;
    tile.Card->SetVisible(false);
    // The animations end before the opacities are reset below; one still running would write its
    // own value over the 1.
    StopOpacityAnimations(tile.Card);
    // These are the parts that a fade, a pulse or a press may have left half transparent. Without
    // the reset the next entry on this card would look faded.
    for (TControl *part : {static_cast<TControl *>(tile.Card), static_cast<TControl *>(tile.FavIcon),
                           static_cast<TControl *>(tile.MoreButton), static_cast<TControl *>(tile.Panel),
                           static_cast<TControl *>(tile.CodeButton), static_cast<TControl *>(tile.LeaveButton)})
        part->SetOpacity(1);
    tile.Panel->SetVisible(false);
    FFreeTiles.push_back(ATile);
}

// Returns null for an entry without a card, which is the normal case outside the view, and for an
// index out of range. Callers can therefore pass FExpandedIndex while it is -1, or ask after
// ClearTiles has emptied the table.
TAppTile *TAppsView::BoundTile(int AEntry)
{
    if (AEntry < 0 || size_t(AEntry) >= FTileOfEntry.size() || FTileOfEntry[size_t(AEntry)] < 0)
        return nullptr;
    return &FTiles[size_t(FTileOfEntry[size_t(AEntry)])];
}

const TAppTile *TAppsView::TileOf(int AEntryIndex) const
{
    return const_cast<TAppsView *>(this)->BoundTile(AEntryIndex);
}

// Tells whether the entry passes the current filter. It may still have no card because it is
// scrolled away; TileOf answers that.
bool TAppsView::EntryShown(int AEntryIndex) const
{
    return AEntryIndex >= 0 && size_t(AEntryIndex) < FShown.size() && FShown[size_t(AEntryIndex)] != 0;
}

void TAppsView::ClearTiles()
{
    // Comes first because it still needs the open entry's card, which is deleted below.
    CollapseExpanded();
    for (TAppTile &tile : FTiles) {
        // Deleting the card frees all its controls, so the animations that write to them are
        // stopped beforehand.
        StopOpacityAnimations(tile.Card);
        delete tile.Card;
    }
    // Fresh containers: a long list gives its memory back, not only its elements.
    FTiles = std::deque<TAppTile>();
    FFreeTiles = std::vector<int>();
    // Leaves this table empty although FEntries may not be. It has to be filled with one -1 per
    // entry before the next layout, as SetProjects does, because the placing code indexes it
    // without a range check.
    FTileOfEntry = std::vector<int>();
    FOrder = std::vector<int>();
}

void TAppsView::UpdateFavoriteIcon(int AIndex)
{
    // No card means nothing to paint: BindTile calls this again when the entry gets one and takes
    // the state from FEntries.
    const TAppTile *tile = BoundTile(AIndex);
    if (!tile)
        return;
    TPath *heart = tile->FavIcon;
    if (FEntries[AIndex].Favorite) {
        heart->Stroke()->SetColor(kHeart);
        heart->Fill()->SetKind(TBrushKind::Solid);
        heart->Fill()->SetColor(kHeart);
    } else {
        heart->Stroke()->SetColor(kMuted);
        heart->Fill()->SetKind(TBrushKind::None);
    }
}

void TAppsView::UpdateMoreButton(int AIndex)
{
    const TAppTile *tile = BoundTile(AIndex);
    if (!tile)
        return;
    // Compares with FExpandedIndex, so that must be set or cleared before the call.
    const bool open = AIndex == FExpandedIndex;
    SetPlainFill(tile->MoreButton, open ? kBlue : kSoftFill);
    for (TCircle *dot : tile->MoreDots)
        dot->Fill()->SetColor(open ? ShellColors::White : kMuted);
}

// ---------------------------------------------------------------------------------------------
// Lists, modes and layout

void TAppsView::SetProjects(const QList<TMemberProject> &AProjects)
{
    // Taken before the old list is dropped, as its length and not the new one's decides whether
    // memory is handed back: 1000 entries do, 999 do not.
    const bool wasLong = FEntries.size() >= kLongList;
    // The cards go before the entries, so no card is ever bound to an index of a list that is
    // gone.
    ClearTiles();
    FEntries = std::vector<TAppEntry>();
    FEntries.reserve(size_t(AProjects.size()));
    for (int i = 0; i < AProjects.size(); ++i)
        FEntries.push_back(EntryFromProject(AProjects[i], i));
    // FShown and FTileOfEntry run parallel to FEntries and must have its length. The 1 is a
    // starting value that RenderList overwrites for each entry.
    FShown.assign(FEntries.size(), 1);
    FShown.shrink_to_fit();
    FTileOfEntry.assign(FEntries.size(), -1);
    // Set for an empty list too, so that the page can say there are no projects where it would
    // otherwise still be waiting.
    FListState = TListState::Loaded;
    FListError.clear();
    RenderList();
    if (wasLong)
        GiveMemoryBack();
}

void TAppsView::SetListFailed(const QString &AMessage)
{
    if (!FEntries.empty())
        return; // the list shown stays; the main form reports the failure in its banner
    FListState = TListState::Failed;
    FListError = AMessage;
    RenderList();
}

void TAppsView::Forget()
{
    // Replies to favourite requests sent before this carry the old number and are dropped. As they
    // no longer clear the busy flag, it is cleared here; otherwise the hearts and cards would stay
    // locked.
    ++FMemberGeneration;
    FFavoriteBusy = false;
    FSearchEdit->SetText(QString());
    SetProjects({});
    // SetProjects has just marked the empty list as loaded and shown the empty state. Going back
    // to waiting and rendering once more hides it until a list arrives.
    FListState = TListState::Waiting;
    RenderList();
    FScroll->ScrollToTop();
}

void TAppsView::RenderList()
{
    // The open entry may drop out of the result or move to another row, so its panel is closed
    // before filtering.
    CollapseExpanded();
    const QString query = LowerForUser(Trim(FSearchEdit->GetText()));
    int shown = 0;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TAppEntry &entry = FEntries[i];
        // A blank search matches everything; otherwise the title or the badge must contain the
        // text. The mode then narrows the result further, so a search among the favourites finds
        // favourites only.
        bool match = query.isEmpty() || LowerForUser(entry.Title).contains(query) ||
                     LowerForUser(entry.Badge).contains(query);
        if (FMode == TAppsMode::amFavorites)
            match = match && entry.Favorite;
        else if (FMode == TAppsMode::amRecent)
            match = match && entry.Recent;
        FShown[i] = match ? 1 : 0;
        shown += match ? 1 : 0;
    }

    const TModeTexts &texts = TextsOf(FMode);
    FHeadline->SetText(Utf8(texts.Headline));
    FGreeting->SetText(Utf8(texts.Greeting));
    FSectionTitle->SetText(Utf8(texts.Section));
    // Before the first list nothing is said; a failed list says so (and has no count), never
    // that there is none.
    const bool failed = FListState == TListState::Failed && FEntries.empty();
    FCountText->SetText(failed ? QString() : QString::number(shown) + QStringLiteral(" uygulama"));
    // The banner shows in the mode with all applications, without a search and with at least one
    // project; elsewhere its space goes to the list.
    FBanner->SetVisible(FMode == TAppsMode::amAll && query.isEmpty() && !FEntries.empty());
    FEmptyBox->SetVisible(shown == 0 && FListState != TListState::Waiting);
    FEmptyTitle->SetText(failed ? ListFailedTitle() : QStringLiteral("Sonuç bulunamadı"));
    FEmptyText->SetText(failed              ? FListError
                        : FEntries.empty() ? QStringLiteral("Henüz kayıtlı bir projen yok.")
                                           : Utf8(texts.NoneShown));
    // The failure message can be long and wraps, while the fixed texts stay on one line.
    // RefreshLayout makes room to match, going by the retry button's visibility.
    FEmptyText->TextSettings()->SetWordWrap(failed);
    FRetryButton->SetVisible(failed);
    // Comes last because it reads the marks in FShown and the visibility of the banner, the empty
    // box and the retry button, all set above.
    RefreshLayout();
}

void TAppsView::SwitchMode(TAppsMode AMode)
{
    // RenderList reads both the mode and the search text, so both are set before it runs. The text
    // is cleared so that the new page begins with its full list.
    FMode = AMode;
    FSearchEdit->SetText(QString());
    RenderList();
    FScroll->ScrollToTop();
    FadeIn(FCanvas, 0.18f);
}

void TAppsView::ShowApplications()
{
    SwitchMode(TAppsMode::amAll);
}

void TAppsView::ShowFavorites()
{
    SwitchMode(TAppsMode::amFavorites);
}

void TAppsView::ShowRecent()
{
    SwitchMode(TAppsMode::amRecent);
}

void TAppsView::Resized(TObject *)
{
    RefreshLayout();
}

// The viewport may now show more or fewer rows, but the grid itself is unchanged: columns and
// widths depend on the width of the whole view, which Resized handles.
void TAppsView::ScrollResized(TObject *)
{
    PlaceVisibleTiles();
}

void TAppsView::RefreshLayout()
{
    const float width = GetWidth();
    const float padding = PagePaddingForWidth(width);
    // The column stays between 240 and 1180 wide and is centred. With a width of 1500 and a
    // padding of 24 it is 1180 and starts at 160; in a view of 200 it is 240 and starts at -20,
    // cut equally on both sides.
    const float pw = std::clamp(width - 2 * padding, 240.0f, 1180.0f);
    const float left = (width - pw) / 2;

    FBrandBadge->Position()->SetX(left);
    FAvatar->Position()->SetX(left + pw - FAvatar->GetWidth());
    FRefreshButton->Position()->SetX(FAvatar->Position()->GetX() - 8 - FRefreshButton->GetWidth());

    // y runs down the page as each block is placed. The search box lands at 94 without the banner
    // and at 234 with it, and the cards at 200 or 340.
    float y = 22;
    FGreeting->SetBounds(0, y, pw, 20);
    y += 22;
    FHeadline->SetBounds(0, y, pw, 38);
    y += 50;
    if (FBanner->GetVisible()) {
        FBanner->SetBounds(0, y, pw, 122);
        const float textWidth = std::max(160.0f, pw - 48);
        FBannerTitle->SetWidth(textWidth);
        FitBannerTitle(FBannerTitle, textWidth);
        FBannerText->SetWidth(textWidth);
        y += 140;
    }
    FSearchBox->SetBounds(0, y, pw, 50);
    FSearchIcon->SetBounds(20, 15, 20, 20);
    FSearchEdit->SetBounds(50, 2, std::max(80.0f, pw - 64), 46);
    y += 72;
    FSectionTitle->SetBounds(0, y, std::max(100.0f, pw - 130), 24);
    FCountText->SetBounds(pw - 130, y, 130, 24);
    y += 34;

    // Must be at least 1, since the grid divides by it.
    FColumns = ColumnsForWidth(pw);
    // The gaps lie between the columns and not outside them: 3 columns in 1180 give (1180 - 16) /
    // 3 = 388 each.
    const float cw = (pw - (FColumns - 1) * kGap) / FColumns;

    // FOrder holds the indices of the shown entries in display order. A position in it gives the
    // row and column, while its value leads to the entry; the two must not be mixed up.
    FOrder.clear();
    for (size_t i = 0; i < FShown.size(); ++i)
        if (FShown[i])
            FOrder.push_back(int(i));
    const bool recent = FMode == TAppsMode::amRecent;
    if (recent) // the most recently used first; equal dates keep the list's order
        std::stable_sort(FOrder.begin(), FOrder.end(),
                         [this](int a, int b) { return FEntries[size_t(a)].LastAccess > FEntries[size_t(b)].LastAccess; });

    // The grid's geometry; only the cards in view are built and placed (PlaceVisibleTiles).
    FCardsTop = y;
    FColumnWidth = cw;
    // The mode with recent projects needs a taller card for the line with the date.
    FBaseHeight = recent ? 74 : 58;
    FRowPitch = FBaseHeight + kGap;
    // Rounds up, so a partly filled row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows.
    FRowCount = int((FOrder.size() + size_t(FColumns) - 1) / size_t(FColumns));
    FExpandedRow = -1;
    FExpandedExtra = 0;
    // The check guarantees that the search below finds the entry, because FOrder holds exactly the
    // shown ones. Position 4 in 3 columns is row 1.
    if (FExpandedIndex >= 0 && EntryShown(FExpandedIndex)) {
        const auto at = std::find(FOrder.begin(), FOrder.end(), FExpandedIndex);
        FExpandedRow = int((at - FOrder.begin()) / FColumns);
        FExpandedExtra = PanelHeightFor(FEntries[size_t(FExpandedIndex)], cw);
    }
    // A last row that is not full is centred under the full ones.
    const size_t lastRowCount = FOrder.size() % size_t(FColumns);
    // With 7 cards in 3 columns the last row starts at position 6 and moves right by 2 * (388 + 8)
    // / 2 = 396, which puts its one card in the middle column. When the last row is full, the
    // start lies past the end and the shift is not used.
    FLastRowStart = lastRowCount > 0 ? FOrder.size() - lastRowCount : FOrder.size();
    FLastRowShift = float(FColumns - int(lastRowCount)) * (cw + kGap) / 2;
    y += float(FRowCount) * FRowPitch + FExpandedExtra;

    if (FEmptyBox->GetVisible()) {
        FEmptyDisc->Position()->SetX((pw - FEmptyDisc->GetWidth()) / 2);
        FEmptyTitle->SetBounds(0, 96, pw, 24);
        float boxHeight = 190;
        if (FRetryButton->GetVisible()) { // the failure's text wraps, the retry below it
            const float textHeight = WrappedHeight(FEmptyText, pw);
            FEmptyText->SetBounds(0, 122, pw, textHeight);
            FRetryButton->SetBounds((pw - 160) / 2, 122 + textHeight + 14, 160, 44);
            // The parts added up: the top of the text, its height, a gap of 14, the button's 44
            // and 8 below. A text of 36 gives 224.
            boxHeight = 122 + textHeight + 14 + 44 + 8;
        } else {
            FEmptyText->SetBounds(0, 122, pw, 22);
        }
        FEmptyBox->SetBounds(0, y, pw, boxHeight);
        y += boxHeight + 10;
    }
    y += 48;
    FCanvas->SetBounds(left, 0, pw, y);
    FPage->SetHeight(y);
    // Placing comes last because it relies on the whole geometry above and on the page's new
    // height.
    PlaceVisibleTiles();
}

// Rows below the open one are pushed down by its panel. With the cards at 200, a pitch of 66 and
// row 1 open by 58, row 2 starts at 200 + 132 + 58 = 390.
float TAppsView::RowTop(int ARow) const
{
    return FCardsTop + float(ARow) * FRowPitch + (FExpandedRow >= 0 && ARow > FExpandedRow ? FExpandedExtra : 0);
}

// The reverse of RowTop; the two must treat the open row alike. In the same example 390 is an
// offset of 190, which loses the 58 and gives row 2, while 360 falls within the open row and gives
// 1. Positions above or below the grid give the first or last row.
int TAppsView::RowAt(float AY) const
{
    float offset = AY - FCardsTop;
    if (FExpandedRow >= 0) {
        // The rows after the open card's start its panel lower.
        if (offset >= float(FExpandedRow + 1) * FRowPitch + FExpandedExtra)
            offset -= FExpandedExtra;
        else if (offset >= float(FExpandedRow) * FRowPitch)
            return FExpandedRow;
    }
    const float row = std::floor(offset / FRowPitch);
    return int(std::clamp(row, 0.0f, float(std::max(0, FRowCount - 1))));
}

void TAppsView::PlaceVisibleTiles()
{
    // The page's new height may move the viewport while the cards are placed, which places
    // them again: that pass runs once this one is done.
    if (FPlacing) {
        FPlaceAgain = true;
        return;
    }
    FPlacing = true;
    do {
        // Cleared before the pass, so that a request made during it is still seen by the loop
        // condition.
        FPlaceAgain = false;
        PlaceVisibleTilesOnce();
    } while (FPlaceAgain);
    FPlacing = false;
}

void TAppsView::PlaceVisibleTilesOnce()
{
    // A new number for each pass makes the stamps of all earlier passes stale at once, without
    // clearing them card by card.
    ++FPlaceStamp;
    // These values stand for no rows: with an empty grid the range below is empty and all bound
    // cards are released.
    int first = 0, last = -1;
    if (FRowCount > 0) {
        // The rows in view and one more screen's worth of margin split above and below, so a
        // scroll step finds its cards built.
        const float top = FScroll->GetViewportPosition().Y;
        const float height = std::max(1.0f, FScroll->GetHeight());
        // In a view of 800 with a pitch of 66 the margin is 400 above and 400 below. In a very low
        // view it is still two rows.
        const float margin = std::max(2 * FRowPitch, height / 2);
        first = RowAt(top - margin);
        last = RowAt(top + height + margin);
    }
    const size_t begin = size_t(first) * size_t(FColumns);
    // The last row may not be full, so the range is cut at the end of FOrder.
    const size_t end = std::min(FOrder.size(), size_t(last + 1) * size_t(FColumns));
    // Which bound cards stay: they are stamped; the others go back to the pool.
    for (size_t i = begin; i < end; ++i)
        if (TAppTile *tile = BoundTile(FOrder[i]))
            tile->Stamp = FPlaceStamp;
    // Released before new cards are bound, so that the rows scrolling in can reuse the cards of
    // those scrolling out.
    for (size_t t = 0; t < FTiles.size(); ++t)
        if (FTiles[t].Entry >= 0 && FTiles[t].Stamp != FPlaceStamp)
            ReleaseTile(int(t));
    for (size_t i = begin; i < end; ++i) {
        const int index = FOrder[i];
        if (FTileOfEntry[size_t(index)] < 0) {
            int t;
            if (FFreeTiles.empty()) {
                t = NewTile();
            } else {
                // The card released last is taken first. It still shows its old entry until
                // BindTile replaces the texts and tags.
                t = FFreeTiles.back();
                FFreeTiles.pop_back();
            }
            BindTile(t, index);
            FTiles[size_t(t)].Stamp = FPlaceStamp;
        }
        TAppTile &tile = FTiles[size_t(FTileOfEntry[size_t(index)])];
        const int row = int(i / size_t(FColumns));
        const int column = int(i % size_t(FColumns));
        const float height = FBaseHeight + (index == FExpandedIndex ? FExpandedExtra : 0);
        const float shift = i >= FLastRowStart ? FLastRowShift : 0;
        tile.Card->SetBounds(shift + float(column) * (FColumnWidth + kGap), RowTop(row), FColumnWidth, height);
        // Runs for cards that were already bound too, because the column width or the mode may
        // have changed since the last pass.
        LayoutTileContent(FEntries[size_t(index)], tile, FColumnWidth, FBaseHeight);
        if (tile.Panel->GetVisible())
            LayoutTilePanel(tile, FColumnWidth, FBaseHeight);
    }
    // A pool much larger than a screenful (the window was taller, or had more columns) gives
    // its extra cards back.
    const size_t inUse = end > begin ? end - begin : 0;
    // Cards are known by their index in FTiles, so only the last one can go without renumbering
    // the others; a bound card at the end stops the loop. With 20 in use up to 28 may lie idle,
    // which avoids deleting and rebuilding cards when the size varies a little.
    while (FFreeTiles.size() > inUse + 8 && !FTiles.empty() && FTiles.back().Entry < 0) {
        const int t = int(FTiles.size()) - 1;
        const auto at = std::find(FFreeTiles.begin(), FFreeTiles.end(), t);
        if (at == FFreeTiles.end())
            break;
        FFreeTiles.erase(at);
        StopOpacityAnimations(FTiles.back().Card);
        delete FTiles.back().Card;
        FTiles.pop_back();
    }
}

void TAppsView::LayoutTileContent(const TAppEntry &AEntry, TAppTile &ATile, float AWidth, float ABaseHeight)
{
    // The text starts at 62 and ends 8 before the heart button at AWidth - 80, which makes 150 to
    // subtract. A card of 240 leaves 90 for it.
    const float textWidth = std::max(60.0f, AWidth - 150);
    ATile.Cover->Position()->SetY((ABaseHeight - 40) / 2);
    ATile.FavButton->SetBounds(AWidth - 80, (ABaseHeight - 32) / 2, 32, 32);
    ATile.MoreButton->SetBounds(AWidth - 44, (ABaseHeight - 32) / 2, 32, 32);
    // An entry without a date gets the one-line form even among the recent ones. The else branch
    // must hide the date line, since a pooled card may have shown one before.
    if (FMode == TAppsMode::amRecent && AEntry.LastAccess > 0) {
        ATile.Title->SetBounds(62, 14, textWidth, 20);
        ATile.When->SetBounds(62, 36, textWidth, 18);
        // In this format nn stands for the minutes, as MM is the month.
        ATile.When->SetText(FormatDateTime(QStringLiteral("dd.MM.yyyy HH:nn"), AEntry.LastAccess));
        ATile.When->SetVisible(true);
    } else {
        ATile.Title->SetBounds(62, 18, textWidth, 22);
        ATile.When->SetVisible(false);
    }
}

void TAppsView::LayoutTilePanel(TAppTile &ATile, float AWidth, float ABaseHeight)
{
    // BindTile must have set the code button's visibility for this entry by now, as the layout
    // depends on it.
    ATile.PanelDivider->SetBounds(14, 6, AWidth - 28, 1);
    float leaveLeft = 14, leaveTop = 14;
    if (ATile.CodeButton->GetVisible()) {
        if (CodeBesideLeave(AWidth)) {
            // A card of 388 gives two buttons of 176, the second starting at 198. One of 240 would
            // give only 102 each, so the code button takes the full width and the leave button
            // moves down to 58.
            const float half = (AWidth - 28 - 8) / 2;
            ATile.CodeButton->SetBounds(14, 14, half, 36);
            leaveLeft = 14 + half + 8;
        } else {
            ATile.CodeButton->SetBounds(14, 14, AWidth - 28, 36);
            leaveTop = 14 + kCodeRowHeight;
        }
        ATile.CodeLabel->SetBounds(34, 0, ATile.CodeButton->GetWidth() - 40, 36);
    }
    ATile.LeaveButton->SetBounds(leaveLeft, leaveTop, AWidth - 14 - leaveLeft, 36);
    ATile.LeaveLabel->SetBounds(34, 0, ATile.LeaveButton->GetWidth() - 40, 36);
    // Has to equal PanelHeightFor, from which the card's own height is taken; otherwise the card
    // would cut the panel off or end with a blank strip.
    ATile.Panel->SetBounds(0, ABaseHeight, AWidth, leaveTop + 36 + 8);
}

void TAppsView::CollapseExpanded()
{
    const int open = FExpandedIndex;
    // Reset before UpdateMoreButton, which would still paint the button as open. The heights are
    // not recalculated here, so the caller has to run the layout afterwards. If the open card is
    // scrolled away there is nothing to repaint, as BindTile does that later.
    FExpandedIndex = -1;
    TAppTile *tile = BoundTile(open);
    if (!tile)
        return;
    tile->Panel->SetVisible(false);
    UpdateMoreButton(open);
}

// ---------------------------------------------------------------------------------------------
// Input

bool TAppsView::ValidTag(TObject *Sender, int &AIndex) const
{
    // The index is written only on success. A tag is checked against the present list because the
    // control may have been bound when the list was longer.
    const auto *component = dynamic_cast<TComponent *>(Sender);
    if (!component)
        return false;
    const qint64 tag = component->GetTag();
    if (tag < 0 || tag >= qint64(FEntries.size()))
        return false;
    AIndex = int(tag);
    return true;
}

void TAppsView::LeaveSearch()
{
    if (FSearchEdit->IsFocused())
        FSearchEdit->ResetFocus();
}

void TAppsView::CardClick(TObject *Sender)
{
    // While a favourite request is under way, a tap neither opens a project nor closes the panel.
    if (FFavoriteBusy)
        return;
    // An open panel on whichever card is closed first, and the tap then goes on to open the
    // project as usual.
    if (FExpandedIndex >= 0) {
        CollapseExpanded();
        RefreshLayout();
    }
    int index = -1;
    if (!ValidTag(Sender, index))
        return;
    // A tap that ends a flick scroll is not meant as a tap on the card under the finger.
    const qint64 now = (TimeStamp ? TimeStamp : DefaultTimeStamp)();
    // A tap within a fifth of TicksPerSecond after the last movement of the viewport is ignored.
    // The value 0 means that nothing has scrolled yet, and so blocks nothing.
    if (FLastScrollTick != 0 && now - FLastScrollTick < TicksPerSecond / 5)
        return;
    LeaveSearch();
    const TAppEntry entry = FEntries[index]; // the handler may replace the list
    if (OnOpenProject)
        OnOpenProject(entry);
}

void TAppsView::FavoriteClick(TObject *Sender)
{
    LeaveSearch();
    int index = -1;
    // One request at a time: a second tap is dropped until the reply clears the flag. An entry
    // with a blank project id cannot be named to the service and is skipped before the flag is
    // set.
    if (FFavoriteBusy || !ValidTag(Sender, index) || Trim(FEntries[index].ProjectGuid).isEmpty())
        return;
    const QString guid = FEntries[index].ProjectGuid;
    const bool newValue = !FEntries[index].Favorite;
    FFavoriteBusy = true;
    OnQuietRequest(this);
    // The reply may come after the view has been destroyed, when this pointer reads null, or after
    // Forget, when the number no longer matches. In both cases the reply is ignored.
    const QPointer<TAppsView> self(this);
    const quint64 generation = FMemberGeneration;
    // The heart keeps its old look until the service confirms, so a failure has nothing to undo.
    TProjectService::ToggleFavorite(
        guid, newValue,
        [self, generation, index, guid, newValue] {
            if (self && self->FMemberGeneration == generation)
                self->FavoriteReplied(index, guid, newValue);
        },
        [self, generation](const QString &message) {
            if (self && self->FMemberGeneration == generation)
                self->FavoriteFailed(message);
        });
}

void TAppsView::FavoriteReplied(int AIndex, const QString &AProjectGuid, bool ANewValue)
{
    // Cleared before the check below, so that a list replaced in the meantime does not leave the
    // view locked.
    FFavoriteBusy = false;
    // A new list may have come while the reply was on its way: only the same project changes.
    if (AIndex >= int(FEntries.size()) || FEntries[AIndex].ProjectGuid != AProjectGuid)
        return;
    FEntries[AIndex].Favorite = ANewValue;
    UpdateFavoriteIcon(AIndex);
    if (const TAppTile *tile = BoundTile(AIndex))
        PulseOpacity(tile->FavIcon, 0.35f, 0.08f, 0.16f);
    // In the mode with favourites the entry may now have to leave the list, so the filter runs
    // again; this also closes an open panel.
    RenderList();
}

void TAppsView::FavoriteFailed(const QString &AMessage)
{
    // Lets the member try again; the entry was not changed, so reporting the message is all that
    // remains.
    FFavoriteBusy = false;
    OnStatus(this, AMessage, true);
}

void TAppsView::MoreClick(TObject *Sender)
{
    LeaveSearch();
    int index = -1;
    if (!ValidTag(Sender, index))
        return;
    // Read before CollapseExpanded resets the index. Since that closes whichever panel is open, at
    // most one is open at a time, and a second tap on the same button just closes it.
    const bool wasOpen = FExpandedIndex == index;
    CollapseExpanded();
    if (wasOpen) {
        RefreshLayout();
        return;
    }
    FExpandedIndex = index;
    if (TAppTile *tile = BoundTile(index)) {
        tile->Panel->SetVisible(true);
        // Transparent until the layout has made room for it; the fade below starts once the card
        // has its new height.
        tile->Panel->SetOpacity(0);
    }
    UpdateMoreButton(index);
    RefreshLayout();
    // Looked up again because the layout may have released cards or bound them to other entries.
    if (TAppTile *tile = BoundTile(index))
        FadeIn(tile->Panel, 0.14f);
}

// The shared start of both panel buttons: closes the panel, then copies the entry out, because the
// handler that receives it may replace the list. The panel closes even if the tag turns out to be
// invalid, and false then keeps the handler from being called.
bool TAppsView::TakePanelEntry(TObject *Sender, TAppEntry &AEntry)
{
    CollapseExpanded();
    RefreshLayout();
    int index = -1;
    if (!ValidTag(Sender, index))
        return false;
    AEntry = FEntries[index];
    return true;
}

void TAppsView::LeaveClick(TObject *Sender)
{
    TAppEntry entry;
    // The card stays where it is; it goes when SetProjects brings a list without the project.
    if (TakePanelEntry(Sender, entry) && OnLeaveProject)
        OnLeaveProject(entry);
}

void TAppsView::CodeClick(TObject *Sender)
{
    TAppEntry entry;
    if (TakePanelEntry(Sender, entry) && OnActivationCode)
        OnActivationCode(entry);
}

void TAppsView::AvatarClick(TObject *)
{
    LeaveSearch();
    OnProfile(this);
}

void TAppsView::RefreshClick(TObject *)
{
    LeaveSearch();
    // Guards the retry button too, which also ends up here: while the button in the bar is
    // disabled, neither starts another request.
    if (!FRefreshButton->GetEnabled() || !OnRefresh)
        return;
    SetRefreshEnabled(false); // the main form enables it again when the list request ends
    OnRefresh(this);
}

void TAppsView::BannerClick(TObject *)
{
    // Without a browser to open it in, the member hears so at once.
    if (!TUrlOpener::OpenInBrowser(DocumentationUrl()))
        OnStatus(this, PageNotOpenedMessage(), true);
}

void TAppsView::SearchChanged(TObject *)
{
    RenderList();
}

void TAppsView::ViewportChanged(TObject *)
{
    const float y = FScroll->GetViewportPosition().Y;
    // A report without vertical movement is not a scroll. Treating it as one would take the focus
    // from the search field and make CardClick ignore the next tap.
    if (y == FLastViewportY)
        return;
    FLastViewportY = y;
    // CardClick compares with this, so both must read the same clock; tests or other callers that
    // set TimeStamp replace it in both places.
    FLastScrollTick = (TimeStamp ? TimeStamp : DefaultTimeStamp)();
    LeaveSearch();
    PlaceVisibleTiles();
}

// ---------------------------------------------------------------------------------------------
// The main form's switches

void TAppsView::SetUser(const QString &AEmail)
{
    if (AEmail == FUserEmail)
        return;
    FUserEmail = AEmail;
    // The avatar shows the first letter of the address in upper case, so ayse@ gives A. Without an
    // address it returns to the product's letter.
    FAvatarText->SetText(AEmail.isEmpty() ? kProductInitial : AEmail.left(1).toUpper());
}

void TAppsView::SetSearchEditReachable(bool AReachable)
{
    // The text stays in view under what covers the list; only the focus (and so the keys) is
    // kept from the field.
    if (!AReachable)
        LeaveSearch();
    // The field is a control with a Qt editor inside, and each has its own focus setting; both are
    // switched, so that neither a tap nor the Tab key brings the keys back to it.
    FSearchEdit->SetCanFocus(AReachable);
    FSearchEdit->Editor()->setFocusPolicy(AReachable ? Qt::StrongFocus : Qt::NoFocus);
}

void TAppsView::SetRefreshEnabled(bool AEnabled)
{
    // Concerns the button in the bar, whose state RefreshClick also checks for the retry button.
    SetButtonBusy(FRefreshButton, !AEnabled);
}

void TAppsView::SetListEnabled(bool AEnabled)
{
    // Acts on the whole scroll host, so the search field and the cards in it are switched
    // together, while the app bar stays usable.
    FScroll->SetEnabled(AEnabled);
}
