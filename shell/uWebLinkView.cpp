/*
 * Lays out a title bar above a web browser and takes the browser through showing, blanking and
 * hiding a page. The browser's visibility doubles as the state: Open turns it on, and
 * DeactivateBrowser does nothing while it is off. The back button deactivates the browser before
 * it fires OnBack.
 */
#include "uWebLinkView.h"

#include "uAppIcons.h"

TWebLinkView::TWebLinkView(TComponent *AOwner) : TAppView(AOwner)
{
    SetAlign(TAlignLayout::None);
    auto *background = new TRectangle(this);
    background->SetParent(this);
    background->SetAlign(TAlignLayout::Contents);
    SetBoxLook(background, ShellColors::White, ShellColors::White, 0);
    background->SetHitTest(true); // clicks never reach what lies below

    auto *bar = new TRectangle(this);
    bar->SetParent(this);
    bar->SetAlign(TAlignLayout::Top);
    bar->SetHeight(52);
    SetBoxLook(bar, ShellColors::White, ShellColors::White, 0);
    auto *back = new TRectangle(this);
    back->SetParent(bar);
    back->SetAlign(TAlignLayout::Left);
    back->SetWidth(48);
    back->Fill()->SetKind(TBrushKind::None);
    back->Stroke()->SetKind(TBrushKind::None);
    back->SetCursor(crHandPoint);
    back->SetOnClick(TNotifyEvent::Bind<&TWebLinkView::BackClick>(this));
    // The 20 by 20 icon is centred in the 48 by 52 back area: (48 - 20) / 2 = 14 and (52 - 20) / 2
    // = 16. With its hit test off, clicks on the arrow reach that area.
    CreateIcon(this, back, TAppIcon::aiArrowLeft, TRectF(14, 16, 34, 36), ShellColors::Ink, 1.8f)->SetHitTest(false);
    FTitle = CreateLabel(this, bar, QString(), TRectF(0, 0, 100, 52), ShellColors::Ink, true, TTextAlign::Leading, 16);
    // Client alignment replaces the 100-wide rectangle given above, so the title fills what the
    // back area leaves.
    FTitle->SetAlign(TAlignLayout::Client);
    FTitle->Margins()->SetLeft(4);
    FTitle->Margins()->SetRight(16);
    auto *rule = new TRectangle(this);
    rule->SetParent(bar);
    rule->SetAlign(TAlignLayout::Bottom);
    rule->SetHeight(1);
    SetBoxLook(rule, ShellColors::CardOutline, ShellColors::CardOutline, 0);

    FBrowser = new TWebBrowser(this);
    FBrowser->SetParent(this);
    FBrowser->SetAlign(TAlignLayout::Client);
    FBrowser->SetVisible(false);
}

// The title and FUrl are set before navigating, so they hold the new values even when this returns
// false.
bool TWebLinkView::Open(const QString &ATitle, const QString &AUrl)
{
    try {
        FTitle->SetText(ATitle);
        FUrl = AUrl;
        FBrowser->SetVisible(true);
        FBrowser->Navigate(AUrl);
        return true;
    } catch (...) {
        FBrowser->SetVisible(false);
        ReportStatus(PageNotOpenedMessage(), true);
        return false;
    }
}

void TWebLinkView::DeactivateBrowser()
{
    // A hidden browser shows no page; one that never showed a page has nothing to blank (and
    // no engine to start for it).
    if (!FBrowser || !FBrowser->GetVisible())
        return;
    if (FBrowser->View()) {
        try {
            FBrowser->Stop();
            // Hiding alone would leave the old page loaded behind the view. FUrl still names it
            // afterwards.
            FBrowser->Navigate(QStringLiteral("about:blank"));
        } catch (...) {
            // A page that will not stop is hidden all the same.
        }
    }
    FBrowser->SetVisible(false);
}

void TWebLinkView::BackClick(TObject *)
{
    DeactivateBrowser();
    OnBack(this);
}
