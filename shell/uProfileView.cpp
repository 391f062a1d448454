/*
 * Builds the profile page once, in the constructor, and afterwards only changes texts, looks,
 * visibility and positions. The build methods give controls provisional places on a column 240
 * wide; RefreshLayout then works out the real ones from the view's width and runs again on every
 * resize and after new member data. SetEmail and SetProfile share the name and the initial through
 * FLoadedName, where a loaded display name wins over the e-mail. When the member changes, SetEmail
 * has to come before SetProfile, because a different e-mail clears what the profile had filled in.
 * Presses leave the view through its events, except that the version line opens the update address
 * itself.
 */
#include "uProfileView.h"

#include "System.SysUtils.h"
#include "uAppUi.h"
#include "uBottomNav.h"
#include "uUpdateService.h"

#include <QFontMetricsF>

namespace {

constexpr TAlphaColor kNavy{0xFF102A56};
constexpr TAlphaColor kMuted{0xFF95A1B0};
constexpr TAlphaColor kLink{0xFF1D4ED8};
constexpr TAlphaColor kDanger{0xFFDD5745};
constexpr TAlphaColor kIconBoxFill{0xFFEFF6FF};
// Fits the fixed rows inside the hero: the last one, the pill, runs from 114 to 140, which leaves
// 6 below it.
constexpr float kHeroHeight = 146;
constexpr float kPillWidth = 106;
// Less the margins of 11 above and below, 40 remain: the height of the square icon box and of the
// two text lines (21 + 19).
constexpr float kRowHeight = 62;
constexpr float kButtonHeight = 54;

// The product's name gives the initial shown while the member's is unknown.
const QString kProductInitial = QStringLiteral("V");


// The upper-cased first character of a text (already trimmed and not empty).
QString InitialOf(const QString &text)
{
    return text.left(1).toUpper();
}

} // namespace

TProfileView::TProfileView(TComponent *AOwner) : TLayout(AOwner)
{
    SetAlign(TAlignLayout::Client);
    BuildBar();
    BuildPage();
    // Bound only after both build methods, because RefreshLayout uses the controls without null
    // checks and a resize during the build would reach pointers that are still null.
    SetOnResize(TNotifyEvent::Bind<&TProfileView::Resized>(this));
    RefreshLayout();
}

QString TProfileView::PlaceholderEmail()
{
    return QStringLiteral("uye@vandrel.app");
}

QString TProfileView::DefaultName()
{
    return QStringLiteral("Vandrel Kullanıcısı");
}

void TProfileView::BuildBar()
{
    FAppBar = MakeControl<TRectangle>(this, this);
    FAppBar->SetAlign(TAlignLayout::Top);
    FAppBar->SetHeight(64);
    SetPlainFill(FAppBar, ShellColors::White);
    FBarLine = MakeControl<TRectangle>(this, FAppBar);
    FBarLine->SetAlign(TAlignLayout::Bottom);
    FBarLine->SetHeight(1);
    SetPlainFill(FBarLine, ShellColors::CardOutline);
    FBarLine->SetHitTest(false);
    FBarTitle = CreateLabel(this, FAppBar, QStringLiteral("Profil"), TRectF(16, 21, 236, 45), kNavy, true,
                            TTextAlign::Leading, 17);
    FBarLogo = CreateLogoImage(this, FAppBar, TRectF(0, 10, 48, 56));
    FBarLogo->SetVisible(false);
    FBarLogo->SetHitTest(false);
}

void TProfileView::BuildPage()
{
    FScroll = CreateScrollHost(this, this);
    // The page is seen down to the top of the add button, which stands out above the bottom
    // bar: the last line (the version) is never under it, it scrolls into view instead.
    FScroll->Margins()->SetBottom(TBottomNav::AddButtonRise + 6);
    // FPage spans the scroll host and gives the scrolled height; FCanvas inside it is the centred
    // column that holds the content. RefreshLayout must give both the same height.
    FPage = MakeControl<TLayout>(this, FScroll);
    FPage->SetAlign(TAlignLayout::Top);
    FCanvas = MakeControl<TLayout>(this, FPage);
    BuildHero();

    FAccountCard = BuildSectionCard(QStringLiteral("HESAP"), FAccountTitle);
    // The dash stands until SetProfile fills the row. A divider is drawn under its own row, so the
    // last row of a card goes without one.
    FAccountValues[0] = AddAccountRow(FAccountCard, TAppIcon::aiUser, QStringLiteral("Ad soyad"), QStringLiteral("—"), true);
    FAccountValues[1] =
        AddAccountRow(FAccountCard, TAppIcon::aiShield, QStringLiteral("Kullanıcı Kodu"), QStringLiteral("—"), false);
    FPrefCard = BuildSectionCard(QStringLiteral("TERCİHLER"), FPrefTitle);
    AddAccountRow(FPrefCard, TAppIcon::aiGrid, QStringLiteral("Dil"), QStringLiteral("Türkçe · English"), false);

    FLogoutButton = BuildActionButton(QStringLiteral("Oturumu kapat"), TAppIcon::aiLogout, true,
                                      TNotifyEvent::Bind<&TProfileView::LogoutClick>(this), FLogoutIcon, FLogoutText);
    FDeleteButton = BuildActionButton(QStringLiteral("Hesabımı kalıcı olarak sil"), TAppIcon::aiTrash, false,
                                      TNotifyEvent::Bind<&TProfileView::DeleteClick>(this), FDeleteIcon, FDeleteText);
    FVersion = CreateLabel(this, FCanvas,
                           QStringLiteral("Vandrel App Mobile · Sürüm ") + TUpdateService::CurrentAppVersion(),
                           TRectF(0, 0, 240, 20), kMuted, false, TTextAlign::Center, 11.5f);
    // Bound from the start, although the line is a link only after SetUpdateAvailable:
    // VersionClick does nothing while FUpdateUrl is empty.
    FVersion->SetOnClick(TNotifyEvent::Bind<&TProfileView::VersionClick>(this));
}

void TProfileView::BuildHero()
{
    FHero = MakeControl<TRectangle>(this, FCanvas);
    FHero->SetBounds(0, 22, 240, kHeroHeight);
    SetCornerRadius(FHero, 20);
    ApplyGradient(FHero, TAlphaColor(0xFF3478E5), TAlphaColor(0xFF17458E), false);
    FHero->Stroke()->SetKind(TBrushKind::None);
    AddShadow(FHero, kNavy, 0.16f, 6, 90, 0.42f);
    FHeroGlow = MakeControl<TCircle>(this, FHero);
    FHeroGlow->SetBounds(0, 0, 120, 120);
    FHeroGlow->SetVisible(false);
    FHeroGlow->SetHitTest(false);

    FAvatar = MakeControl<TRectangle>(this, FHero);
    // The rows of the hero are fixed: avatar 14 to 68, name from 70, e-mail from 93, pill from
    // 114. RefreshLayout repeats the numbers for name and e-mail, so a change here must be made
    // there too.
    FAvatar->SetBounds(0, 14, 54, 54);
    SetCornerRadius(FAvatar, 18);
    // Colours are ARGB: alpha 0x26 is 38 of 255, about 15% white, so the gradient shows through;
    // the outline's 0x55 is about 33%.
    SetBoxLook(FAvatar, TAlphaColor(0x26FFFFFF), TAlphaColor(0x55FFFFFF), 1);
    FAvatar->SetHitTest(false);
    FInitial = CreateLabel(this, FAvatar, kProductInitial, TRectF(0, 15, 54, 39), ShellColors::White, true,
                           TTextAlign::Center, 21);
    FNameLabel = CreateLabel(this, FHero, DefaultName(), TRectF(20, 70, 220, 94), ShellColors::White, true,
                             TTextAlign::Center, 17);
    MakeSingleLine(FNameLabel);
    FEmailLabel = CreateLabel(this, FHero, PlaceholderEmail(), TRectF(20, 93, 220, 112), TAlphaColor(0xFFD7E6FF),
                              false, TTextAlign::Center, 12);
    MakeSingleLine(FEmailLabel);
    FStatusPill = MakeControl<TRectangle>(this, FHero);
    FStatusPill->SetBounds(0, 114, kPillWidth, 26);
    SetCornerRadius(FStatusPill, 13);
    SetPlainFill(FStatusPill, TAlphaColor(0x33FFFFFF));
    FStatusPill->SetHitTest(false);
    CreateLabel(this, FStatusPill, QStringLiteral("Doğrulanmış"), TRectF(0, 3, kPillWidth, 23), ShellColors::White,
                true, TTextAlign::Center, 11.5f);
}

// The card starts with height 0 and grows with each AddAccountRow. Its title is a sibling on the
// canvas, not a child, so RefreshLayout has to place the two separately.
TRectangle *TProfileView::BuildSectionCard(const QString &ACaption, TLabel *&ATitle)
{
    ATitle = CreateLabel(this, FCanvas, ACaption, TRectF(6, 0, 234, 20), kMuted, true, TTextAlign::Leading, 11);
    TRectangle *card = CreateCard(this, FCanvas, TRectF(0, 0, 240, 0), 20);
    card->SetClipChildren(true);
    return card;
}

// Appends a row at the card's current bottom and returns the value label, so that a caller whose
// value changes later can keep it.
TLabel *TProfileView::AddAccountRow(TRectangle *ACard, TAppIcon AIcon, const QString &ATitle, const QString &AValue,
                                    bool ADivider)
{
    auto *row = MakeControl<TRectangle>(this, ACard);
    row->SetAlign(TAlignLayout::Top);
    row->SetHeight(kRowHeight);
    row->Position()->SetY(ACard->GetHeight()); // after the rows already there
    row->Fill()->SetKind(TBrushKind::None);
    row->Stroke()->SetKind(TBrushKind::None);
    AttachPressFeedback(row); // rows answer a press and do nothing else

    auto *iconBox = MakeControl<TRectangle>(this, row);
    iconBox->SetAlign(TAlignLayout::Left);
    iconBox->SetWidth(40);
    iconBox->Margins()->SetBounds(16, 11, 0, 11);
    SetCornerRadius(iconBox, 13);
    SetPlainFill(iconBox, kIconBoxFill);
    iconBox->SetHitTest(false);
    CreateIcon(this, iconBox, AIcon, TRectF(10, 10, 30, 30), kLink, 1.7f)->SetHitTest(false);

    auto *text = MakeControl<TLayout>(this, row);
    text->SetAlign(TAlignLayout::Client);
    text->Margins()->SetBounds(14, 11, 16, 11);
    text->SetHitTest(false);
    TLabel *title = CreateLabel(this, text, ATitle, TRectF(0, 0, 100, 21), ShellColors::Ink, true, TTextAlign::Leading, 14);
    title->SetAlign(TAlignLayout::Top);
    MakeSingleLine(title);
    TLabel *value = CreateLabel(this, text, AValue, TRectF(0, 21, 100, 40), kMuted, false, TTextAlign::Leading, 11.5f);
    value->SetAlign(TAlignLayout::Top);
    // Top-aligned siblings stack by their Y, so the value needs one below the title, which is 21
    // high.
    value->Position()->SetY(21);
    MakeSingleLine(value);

    if (ADivider) {
        auto *divider = MakeControl<TRectangle>(this, row);
        divider->SetAlign(TAlignLayout::Bottom);
        divider->SetHeight(1);
        // 16 + 40 + 14: the icon box with its left margin, then the text's left margin, so the
        // line starts where the text does.
        divider->Margins()->SetLeft(70);
        divider->Margins()->SetRight(16);
        SetPlainFill(divider, ShellColors::CardOutline);
        divider->SetHitTest(false);
    }
    // The height doubles as the next row's Y: the first row sits at 0 and makes the card 62 high,
    // the second sits at 62 and makes it 124. RefreshLayout reads this height, so a row added
    // later needs another layout run.
    ACard->SetHeight(ACard->GetHeight() + kRowHeight);
    return value;
}

TRectangle *TProfileView::BuildActionButton(const QString &ACaption, TAppIcon AIcon, bool AFilled,
                                            TNotifyEvent AOnClick, TPath *&AIconControl, TLabel *&AText)
{
    auto *button = MakeControl<TRectangle>(this, FCanvas);
    button->SetBounds(0, 0, 240, kButtonHeight);
    SetCornerRadius(button, 18);
    if (AFilled)
        SetPlainFill(button, TAlphaColor(0xFFFFECE9));
    else
        SetBoxLook(button, ShellColors::White, TAlphaColor(0xFFFFC9C2), 1);
    AttachPressFeedback(button);
    button->SetOnClick(AOnClick);
    // Only the vertical place is final: (54 - 20) / 2 = 17 centres the icon. PlaceIconAndCaption
    // sets its X.
    AIconControl = CreateIcon(this, button, AIcon, TRectF(0, 17, 20, 37), kDanger, 1.7f);
    AIconControl->SetHitTest(false);
    AText = CreateLabel(this, button, ACaption, TRectF(0, 16, 240, 38), kDanger, true, TTextAlign::Center, 14);
    return button;
}

void TProfileView::PlaceIconAndCaption(TPath *AIcon, TLabel *ACaption, float AWidth, float AIconX)
{
    // The icon keeps its place beside the centred caption while the caption leaves room; a
    // wider font (or a narrower button) moves the icon out of its way, and when even that does
    // not fit, the caption is centred in what is left right of the icon.
    constexpr float gap = 8, edge = 12;
    // Measured in the label's own font, so a larger font size moves the icon as a longer caption
    // would.
    const float textWidth =
        float(QFontMetricsF(ACaption->TextSettings()->Font()->ToQFont()).horizontalAdvance(ACaption->GetText()));
    const float iconWidth = AIcon->GetWidth();
    // With width 320, a wished X of 80 and an icon 20 wide, a text of 90 allows 87, so the icon
    // stays at 80; a text of 120 allows only 72, so it moves there and ends 8 before the text.
    const float x = std::min(AIconX, (AWidth - textWidth) / 2 - gap - iconWidth);
    if (x >= edge) {
        AIcon->Position()->SetX(x);
        ACaption->SetBounds(0, 16, AWidth, 22);
        return;
    }
    AIcon->Position()->SetX(edge);
    const float left = edge + iconWidth + gap;
    // At width 240 the caption gets 240 - 40 - 12 = 188. The lower bound of 0 keeps a very narrow
    // button from giving a negative width.
    ACaption->SetBounds(left, 16, std::max(0.0f, AWidth - left - edge), 22);
}

void TProfileView::ShowInitial(const QString &AText)
{
    FInitial->SetText(AText);
}

// Leaves the initial and the e-mail label alone and does not lay out: SetEmail does all three
// right after it. FStatusVisible would otherwise not reach the pill.
void TProfileView::ResetMemberTexts()
{
    FLoadedName.clear();
    FNameLabel->SetText(DefaultName());
    FAccountValues[0]->SetText(QStringLiteral("—"));
    FAccountValues[1]->SetText(QStringLiteral("—"));
    FStatusVisible = true;
}

void TProfileView::SetEmail(const QString &AEmail)
{
    // Compared and stored trimmed, so the same address with stray spaces does not count as another
    // member. The first e-mail finds FEmail empty and resets nothing, so a profile that arrived
    // earlier is kept; a change to an empty e-mail does reset.
    const QString email = Trim(AEmail);
    // Another member's e-mail: what the previous member's profile showed must go.
    if (!FEmail.isEmpty() && email != FEmail)
        ResetMemberTexts();
    FEmail = email;
    if (!email.isEmpty())
        FEmailLabel->SetText(AEmail);
    else
        FEmailLabel->SetText(PlaceholderEmail());
    // A display name the profile already loaded stays, with its initial.
    if (!FLoadedName.isEmpty()) {
        FNameLabel->SetText(FLoadedName);
        ShowInitial(InitialOf(FLoadedName));
    } else {
        FNameLabel->SetText(DefaultName());
        ShowInitial(email.isEmpty() ? kProductInitial : InitialOf(email));
    }
    RefreshLayout();
}

// An empty display name, user code or status leaves what is shown, while the full name row is
// rewritten on every call. The unnamed parameters are not shown on this page.
void TProfileView::SetProfile(const QString &ADisplayName, const QString &, const QString &AName,
                              const QString &ASurname, const QString &AUserCode, const QString &AMemberStatus,
                              const QString &, const QString &, const QString &)
{
    const QString display = Trim(ADisplayName);
    if (!display.isEmpty()) {
        FLoadedName = display;
        FNameLabel->SetText(display);
        ShowInitial(InitialOf(display));
    }
    // Trimming drops the joining space when one part is missing, and leaves an empty text when
    // both are, which starts the fallbacks below.
    const QString fullName = Trim(AName + QLatin1Char(' ') + ASurname);
    FAccountValues[0]->SetText(!fullName.isEmpty() ? fullName : !display.isEmpty() ? display : QStringLiteral("Belirtilmemiş"));
    const QString userCode = Trim(AUserCode);
    if (!userCode.isEmpty())
        FAccountValues[1]->SetText(userCode);
    const QString status = Trim(AMemberStatus);
    if (!status.isEmpty())
        FStatusVisible = status != QLatin1String("0");
    // Needed even when only the status changed, since the pill's visibility is set nowhere else.
    RefreshLayout();
}

void TProfileView::SetUpdateAvailable(const QString &ANewVersion, const QString &AUrl)
{
    FUpdateUrl = AUrl;
    StyleLabel(FVersion, QStringLiteral("Yeni sürüm hazır: ") + ANewVersion + QStringLiteral(" — indir"), kLink, true,
               TTextAlign::Center, 11.5f);
    FVersion->SetHitTest(true);
    FVersion->SetCursor(crHandPoint);
}

void TProfileView::VersionClick(TObject *)
{
    // Opens https addresses only; without a browser to open it in, the member hears so at once.
    if (!FUpdateUrl.isEmpty() && !TUpdateService::OpenStoreUrl(FUpdateUrl))
        OnStatus(this, PageNotOpenedMessage(), true);
}

void TProfileView::LogoutClick(TObject *)
{
    // The pulse comes first, so the view touches none of its members after the owner's handler has
    // run.
    PulseOpacity(FLogoutButton, 0.6f, 0.08f, 0.16f);
    OnLogout(this);
}

// Deletes nothing itself: each press only raises the event, and the rest is up to its handler.
void TProfileView::DeleteClick(TObject *)
{
    PulseOpacity(FDeleteButton, 0.6f, 0.08f, 0.16f);
    OnDeleteAccount(this);
}

void TProfileView::Resized(TObject *)
{
    RefreshLayout();
}

void TProfileView::RefreshLayout()
{
    const float width = GetWidth();
    const float padding = PagePaddingForWidth(width);
    // A view 1000 wide with padding 40 gives 620 and left 190. Below 240 the column keeps its 240
    // and left turns negative, so it overhangs both sides equally.
    const float pw = std::clamp(width - 2 * padding, 240.0f, 620.0f);
    const float left = (width - pw) / 2;

    FBarTitle->Position()->SetX(left);
    FBarLogo->Position()->SetX(left + pw - FBarLogo->GetWidth());

    // Runs down the column as each block is placed. With two account rows and one preference row:
    // account title 196, card 222, preferences title 372, card 398, log-out 488, delete 554,
    // version 626.
    float y = 22;
    FHero->SetBounds(0, y, pw, kHeroHeight);
    FAvatar->Position()->SetX((pw - FAvatar->GetWidth()) / 2);
    FNameLabel->SetBounds(20, 70, pw - 40, 24);
    FEmailLabel->SetBounds(20, 93, pw - 40, 19);
    FStatusPill->Position()->SetX((pw - kPillWidth) / 2);
    FStatusPill->SetVisible(FStatusVisible && pw >= kPillWidth + 48);

    y += kHeroHeight + 28;
    FAccountTitle->SetBounds(6, y, pw - 12, 20);
    y += 26;
    FAccountCard->SetBounds(0, y, pw, FAccountCard->GetHeight());
    y += FAccountCard->GetHeight() + 26;
    FPrefTitle->SetBounds(6, y, pw - 12, 20);
    y += 26;
    FPrefCard->SetBounds(0, y, pw, FPrefCard->GetHeight());
    y += FPrefCard->GetHeight() + 28;
    FLogoutButton->SetBounds(0, y, pw, kButtonHeight);
    PlaceIconAndCaption(FLogoutIcon, FLogoutText, pw, pw / 2 - 80);
    y += 66;
    FDeleteButton->SetBounds(0, y, pw, kButtonHeight);
    // The longer caption needs its icon further from the centre. At pw 240 the wished X is 4,
    // under the edge of 12, so the icon goes to 12 and the caption is centred to its right.
    PlaceIconAndCaption(FDeleteIcon, FDeleteText, pw, pw / 2 - 116);
    y += 72;
    FVersion->SetBounds(0, y, pw, 20);

    FCanvas->SetBounds(left, 0, pw, y + 68);
    // The scrolled height must follow the column: 68 is the version line's 20 plus 48 of free
    // space, 694 in all for the rows built here.
    FPage->SetHeight(y + 68);
}
