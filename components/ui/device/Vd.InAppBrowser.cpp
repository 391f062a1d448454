/*
 * Shows a web page in a sheet built over a form, and replaces that page with a local one when
 * loading fails. Open checks the address, closes the previous sheet, builds the new one and queues
 * the navigation. A single weak pointer records the current sheet, and queued steps check their
 * weak pointers again before acting, because the sheet may have gone in the meantime. Closing by
 * script frees the sheet directly, while the back button goes through the queue.
 */
#include "Vd.InAppBrowser.h"

#include "Vd.NativeComponents.h"
#include "Vd.SystemGlobals.h"
#include "Vd.UiLan.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

const TAlphaColor kWhite{0xFFFFFFFF};

QByteArray &TrustedAuthority()
{
    static QByteArray pem;
    return pem;
}

// The pointer is weak, so it does not own the sheet; the form does, and destroying the form cannot
// leave a dangling pointer here.
QPointer<TVdInAppSheet> &Current()
{
    static QPointer<TVdInAppSheet> sheet;
    return sheet;
}

// Runs the step from the event loop, after the current handler has returned. Without an
// application object the step is dropped.
void Later(std::function<void()> step)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [step = std::move(step)] { GuardedCall(step); }, Qt::QueuedConnection);
}

bool Alive(const TObject *object)
{
    return object && !object->IsDestroying();
}

// Only web pages open in the sheet.
bool IsWebAddress(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

} // namespace

QString NormalizeBrowserUrl(const QString &url)
{
    QString text = Trim(url);
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(')'))) {
        const qsizetype split = text.indexOf(QStringLiteral("]("));
        if (split > 0)
            text = Trim(text.mid(split + 2, text.size() - split - 3));
    }
    if (!text.isEmpty() && !text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    return text;
}

// ---------------------------------------------------------------------------------------------
// The sheet

TVdInAppSheet::TVdInAppSheet(TComponent *owner) : TLayout(owner)
{
}

TVdInAppSheet::~TVdInAppSheet()
{
    // Clears the slot only if it still holds this sheet, so a late destruction cannot unregister a
    // replacement.
    if (Current() == this)
        Current() = nullptr;
}

void TVdInAppSheet::LoadFailed(TObject *)
{
    // The engine's own error page is in its own language: the sheet shows the program's page
    // instead, once (the page's own failure is not followed by another).
    if (!FBrowser || FShowingFailure)
        return;
    FShowingFailure = true;
    // The address and reason are read now, since the browser's state may have changed by the time
    // the queued step runs.
    const QString url = FBrowser->GetURL();
    const QString reason = FBrowser->LastError();
    QPointer<TVdInAppSheet> self(this);
    Later([self, url, reason] {
        if (self && self->FBrowser && Alive(self->FBrowser.data()))
            self->FBrowser->LoadFromStrings(TVdInAppBrowser::FailurePage(url, reason), QString());
    });
}

void TVdInAppSheet::CloseClick(TObject *)
{
    // Freeing the sheet directly would destroy the back button while its own click handler is
    // still running.
    QPointer<TVdInAppSheet> self(this);
    Later([self] {
        if (self && Current() == self && !self->IsDestroying())
            TObject::Free(self.data());
    });
}

// ---------------------------------------------------------------------------------------------
// The browser

void TVdInAppBrowser::Open(const QString &url)
{
    // The check comes before Close, so a refused address leaves an open sheet as it is.
    const QString address = NormalizeBrowserUrl(url);
    if (address.isEmpty() || !IsWebAddress(address))
        return;
    Close();
    TApplication *app = Application();
    TCommonCustomForm *form = app->ActiveForm();
    if (!Alive(form))
        form = app->MainForm();
    if (!Alive(form))
        return;
    // A form whose fill is not a solid colour, such as a gradient, gets a white sheet.
    const TAlphaColor color = form->Fill()->GetKind() == TBrushKind::Solid ? form->Fill()->GetColor() : kWhite;

    auto *sheet = new TVdInAppSheet(form);
    Current() = sheet;
    sheet->SetParent(form);
    sheet->SetAlign(TAlignLayout::Contents);
    sheet->Padding()->SetTop(form->Padding()->GetTop());
    sheet->SetHitTest(true); // the form under the sheet takes no clicks
    sheet->BringToFront();

    auto *background = new TvdRectangle(sheet);
    background->SetParent(sheet);
    background->SetAlign(TAlignLayout::Contents);
    background->SetHitTest(false);
    background->Fill()->SetKind(TBrushKind::Solid);
    background->Fill()->SetColor(color);
    background->Stroke()->SetKind(TBrushKind::None);
    background->SendToBack();

    auto *bar = new TvdRectangle(sheet);
    bar->SetName(QStringLiteral("LytTopBar"));
    bar->SetParent(sheet);
    auto *back = new TvdButton(sheet);
    back->SetName(QStringLiteral("BtnGoBack"));
    back->SetParent(bar);
    back->SetOnClick(TNotifyEvent::Bind<&TVdInAppSheet::CloseClick>(sheet));
    TVdFormBridge::ApplyFormTopBarChrome(bar, back, nullptr, nullptr);
    // Set after the chrome call so that the form's colour is the one that stays on the bar.
    bar->Fill()->SetKind(TBrushKind::Solid);
    bar->Fill()->SetColor(color);

    auto *browser = new TWebBrowser(sheet);
    sheet->FBrowser = browser;
    browser->SetAlign(TAlignLayout::Client);
    // The authority and the failure handler are in place before navigation starts, so the first
    // load already uses them.
    browser->SetTrustedAuthority(TrustedAuthority());
    browser->SetOnDidFailLoadWithError(TNotifyEvent::Bind<&TVdInAppSheet::LoadFailed>(sheet));
    browser->SetURL(address);
    browser->SetParent(sheet);
    sheet->Realign();

    QPointer<TVdInAppSheet> self(sheet);
    // If the sheet was closed or replaced before this step runs, nothing is loaded.
    Later([self] {
        if (!self || Current() != self || !self->FBrowser || !Alive(self->FBrowser.data()))
            return;
        self->FBrowser->Navigate();
    });
}

void TVdInAppBrowser::Close()
{
    // The slot is not cleared here; the sheet's destructor does that.
    if (TVdInAppSheet *sheet = Current())
        TObject::Free(sheet);
}

// Open reads this value while building a browser, so set it before opening the sheet that needs
// it.
void TVdInAppBrowser::SetTrustedAuthority(const QByteArray &pem)
{
    TrustedAuthority() = pem;
}

QString TVdInAppBrowser::FailurePage(const QString &url, const QString &reason)
{
    const QString title = Localize(QStringLiteral("The page could not be opened|Sayfa açılamadı"));
    const QString text = Localize(QStringLiteral(
        "The page's connection could not be made safely, or the page did not answer. Check your connection and "
        "try again later.|Sayfaya güvenli bir bağlantı kurulamadı ya da sayfa yanıt vermedi. Bağlantınızı "
        "kontrol edip daha sonra yeniden deneyin."));
    const QString detail = Localize(QStringLiteral("Technical detail|Teknik ayrıntı"));
    // All five values go into a single arg call, which substitutes them in one pass. With chained
    // calls, a "%2" inside an address could be taken for a placeholder. Each value is
    // HTML-escaped, so markup in the address or reason appears as plain text.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                          "body{font-family:'Segoe UI',Inter,sans-serif;color:#17212B;margin:0;padding:32px 24px}"
                          "h1{font-size:18px;margin:0 0 10px}p{font-size:14px;line-height:1.5;color:#6F7B84}"
                          "code{font-size:12px;color:#6F7B84;word-break:break-all}</style></head><body>"
                          "<h1>%1</h1><p>%2</p><p><code>%3</code></p><p><code>%4: %5</code></p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped(), url.toHtmlEscaped(), detail.toHtmlEscaped(),
             reason.toHtmlEscaped());
}

TVdInAppSheet *TVdInAppBrowser::CurrentSheet()
{
    return Current();
}

void TVdInAppBrowserObject::Open(const QString &url)
{
    TVdInAppBrowser::Open(url);
}

void TVdInAppBrowserObject::Close()
{
    TVdInAppBrowser::Close();
}

void TVdInAppBrowserObject::Install()
{
    // A static instance, so the pointer handed to the globals stays valid until the program's
    // static objects are destroyed.
    static TVdInAppBrowserObject instance;
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("InAppBrowser"), &instance);
}
