/*
 * Provides a picture control, its script-facing helper objects and a web browser control.
 * ApplyVisuals drives the picture: when the source has changed it loads the bitmap, then updates
 * the placeholder, natural size, aspect ratio and position in that order. FAutoSizing is raised
 * around size changes the image makes itself, so that Resize and the size setters count only
 * outside ones as the script's. The helper objects hold a pointer to the image and forward to it.
 * The browser control hands calls to a child browser and raises that browser's events again with
 * itself as the sender.
 */
#include "Vd.ProComponents.Image.h"

#include "Vd.ProComponents.ViewSupport.h"
#include "Vd.SystemGlobals.h"

#include "FMX.Forms.h"

#include <QFile>

// ---------------------------------------------------------------------------------------------
// Companion objects

QString TVdProImagePicture::GetSource() const
{
    // No copy is kept here: FileName and Url both read the one source in the settings.
    return FOwner ? FOwner->GetProSettings()->GetPictureSource() : QString();
}

void TVdProImagePicture::SetSource(const QString &source)
{
    // Goes through vdSetImage rather than the settings, so assigning the same source loads it
    // again.
    if (FOwner)
        FOwner->vdSetImage(source);
}

TVdProImageProperties::TVdProImageProperties(TVdProImage *owner)
    : FOwner(owner), FPicture(NewHeld<TVdProImagePicture>(owner))
{
}

TVdProImageProperties::~TVdProImageProperties()
{
    delete FPicture;
}

void TVdProImageProperties::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    // Stored before the call below, because ApplyNaturalSize reads it and would return at once
    // otherwise. Turning it off keeps the present size.
    FAutoSize = value;
    if (FAutoSize && FOwner)
        FOwner->ApplyNaturalSize();
}

// ---------------------------------------------------------------------------------------------
// Image

TVdProImage::TVdProImage(TComponent *owner) : TVdProVisualControl(owner)
{
    // The starting height is the control's own choice and must not count as a side set by the
    // script.
    FAutoSizing = true;
    SetHeight(30);
    FAutoSizing = false;
    GetProSettings()->SetPictureAutoFit(true);

    FImage = new TImage(this);
    FImage->SetParent(this);
    FImage->SetAlign(TAlignLayout::Client);
    // With hit testing off, the mouse reaches the control itself and not its child.
    FImage->SetHitTest(false);

    FSun = new TCircle(this);
    FSun->SetParent(this);
    FSun->SetBounds(0, 0, 10, 10);
    FSun->SetHitTest(false);
    FSun->Fill()->SetKind(TBrushKind::Solid);
    FSun->Fill()->SetColor(TAlphaColor(0xFFCBD5E1));
    FSun->Stroke()->SetKind(TBrushKind::None);

    FMountain = new TPath(this);
    FMountain->SetParent(this);
    FMountain->SetBounds(0, 0, 44, 26);
    FMountain->SetHitTest(false);
    FMountain->SetWrapMode(TPathWrapMode::Fit);
    FMountain->Data()->SetData(QStringLiteral("M 2 24 L 16 8 L 26 18 L 34 6 L 42 24 Z"));
    FMountain->Fill()->SetKind(TBrushKind::Solid);
    FMountain->Fill()->SetColor(TAlphaColor(0xFFCBD5E1));
    FMountain->Stroke()->SetKind(TBrushKind::None);

    ApplySettings();
    // Called directly because ApplyVisuals returns early while the source is still empty, before
    // it gets to the placeholder.
    UpdatePlaceholder();
    ResetSizeTracking();
}

TVdProImage::~TVdProImage()
{
    delete FProperties;
    FProperties = nullptr;
}

TVdProImageProperties *TVdProImage::Properties()
{
    // Made on first use. Until then ApplyNaturalSize takes the null pointer to mean that AutoSize
    // is off.
    if (!FProperties)
        FProperties = NewHeld<TVdProImageProperties>(this); // the image's own: scripts never free it
    return FProperties;
}

void TVdProImage::ResetSizeTracking()
{
    FWidthSet = false;
    FHeightSet = false;
    FTrackedSize = QSizeF(GetWidth(), GetHeight());
}

void TVdProImage::SetWidth(float width)
{
    TVdProVisualControl::SetWidth(width);
    // Resize notices only a value that differs, so writing the current width again has to be
    // recorded here.
    if (!FAutoSizing)
        FWidthSet = true;
}

void TVdProImage::SetHeight(float height)
{
    TVdProVisualControl::SetHeight(height);
    if (!FAutoSizing)
        FHeightSet = true;
}

bool TVdProImage::BitmapEmpty() const
{
    // A missing image counts as empty, which lets callers run while the constructor is still
    // building the children.
    return !FImage || FImage->Bitmap()->IsEmpty();
}

void TVdProImage::Resize()
{
    TVdProVisualControl::Resize();
    const QSizeF size(GetWidth(), GetHeight());
    // A tracked width of -1 means that tracking has not begun. After that, going from 100 by 30 to
    // 120 by 30 marks only the width as set.
    if (!FAutoSizing && FTrackedSize.width() >= 0) {
        // A change that the image did not make itself was the script's (or its parent's).
        if (size.width() != FTrackedSize.width())
            FWidthSet = true;
        if (size.height() != FTrackedSize.height())
            FHeightSet = true;
    }
    // Updated for the image's own changes too, so the next outside change is compared with the
    // size the image last had.
    FTrackedSize = size;
    UpdatePlaceholder();
}

void TVdProImage::ApplyVisuals()
{
    if (!FImage)
        return;
    TVdProSettings *s = GetProSettings();
    // Stretch wins over auto fit, and with both off the picture is centred.
    FImage->SetWrapMode(s->GetPictureStretch()   ? TImageWrapMode::Stretch
                        : s->GetPictureAutoFit() ? TImageWrapMode::Fit
                                                 : TImageWrapMode::Center);
    const QString source = s->GetPictureSource();
    // A settings change that keeps the source ends here: the wrap mode is already applied, and
    // size and position stay untouched.
    if (source == FLoadedSource)
        return;
    // Recorded before loading, so a source that fails is not tried again at each settings change;
    // vdSetImage can still ask for it.
    FLoadedSource = source;
    if (!source.isEmpty())
        LoadBitmapFromSource(source, FPictureSourcePath, FImage->Bitmap());
    else if (!FImage->Bitmap()->IsEmpty())
        FImage->Bitmap()->Clear(TAlphaColor(0x00000000));
    FImage->Repaint();
    UpdatePlaceholder();
    // The order matters: the aspect ratio works on the natural size, and centring needs the final
    // size.
    ApplyNaturalSize();
    KeepAspectRatio();
    CenterInParent();
}

void TVdProImage::vdSetImage(const QString &source)
{
    if (source != GetProSettings()->GetPictureSource()) {
        GetProSettings()->SetPictureSource(source);
        return;
    }
    // Forgetting the loaded source makes ApplyVisuals see a change and load again. An empty source
    // still matches, so nothing is loaded for it.
    FLoadedSource = QString();
    ApplyVisuals();
}

void TVdProImage::UpdatePlaceholder()
{
    // Resizes can arrive before the constructor has made the shapes.
    if (!FMountain || !FSun)
        return;
    const bool empty = BitmapEmpty();
    FMountain->SetVisible(empty);
    FSun->SetVisible(empty);
    if (!empty)
        return;
    const QSizeF size(GetWidth(), GetHeight());
    const QPointF m = VdProPicture::MountainAt(size, QSizeF(FMountain->GetWidth(), FMountain->GetHeight()));
    const QPointF s = VdProPicture::SunAt(size, QSizeF(FSun->GetWidth(), FSun->GetHeight()));
    // The shapes keep their own size and are only moved to suit the control.
    FMountain->SetBounds(float(m.x()), float(m.y()), FMountain->GetWidth(), FMountain->GetHeight());
    FSun->SetBounds(float(s.x()), float(s.y()), FSun->GetWidth(), FSun->GetHeight());
}

void TVdProImage::ApplyNaturalSize()
{
    if (!FProperties || !FProperties->GetAutoSize() || BitmapEmpty())
        return;
    // SetBounds can lead to Resize; without the flag the picture's size would count as the
    // script's, and KeepAspectRatio would then hold to it.
    FAutoSizing = true;
    SetBounds(Position()->GetX(), Position()->GetY(), FImage->Bitmap()->GetWidth(), FImage->Bitmap()->GetHeight());
    FAutoSizing = false;
}

void TVdProImage::KeepAspectRatio()
{
    if (BitmapEmpty() || FImage->Bitmap()->GetHeight() == 0)
        return;
    // A bitmap of 300 by 200 gives 1.5; the cast keeps the fraction even for whole-number sizes.
    // Zero height was ruled out above, as it is the divisor.
    const double ratio = double(FImage->Bitmap()->GetWidth()) / FImage->Bitmap()->GetHeight();
    const QSizeF size = VdProPicture::KeepAspect(QSizeF(GetWidth(), GetHeight()), ratio, FWidthSet, FHeightSet);
    FAutoSizing = true;
    SetBounds(Position()->GetX(), Position()->GetY(), float(size.width()), float(size.height()));
    FAutoSizing = false;
}

void TVdProImage::CenterInParent()
{
    // Position 0, 0 without alignment counts as never placed. Once centring has moved the image
    // away from there, later pictures do not move it again.
    if (GetAlign() != TAlignLayout::None || Position()->GetX() != 0 || Position()->GetY() != 0)
        return;
    QSizeF parent;
    // A form is measured by its client area, another control by its full size. With any other
    // parent, or none, the image stays where it is.
    if (auto *form = dynamic_cast<TCommonCustomForm *>(Parent()))
        parent = QSizeF(form->GetClientWidth(), form->GetClientHeight());
    else if (auto *control = dynamic_cast<TControl *>(Parent()))
        parent = QSizeF(control->GetWidth(), control->GetHeight());
    else
        return;
    const QPointF at = VdProPicture::Centered(QPointF(0, 0), QSizeF(GetWidth(), GetHeight()), parent);
    // Needs no FAutoSizing, since only the position changes and Resize would find the same size.
    SetBounds(float(at.x()), float(at.y()), GetWidth(), GetHeight());
}

// ---------------------------------------------------------------------------------------------
// Web browser

TVDProWebBrowser::TVDProWebBrowser(TComponent *owner) : TVdProVisualControl(owner)
{
    FBrowser = new TWebBrowser(this);
    FBrowser->SetParent(this);
    FBrowser->SetAlign(TAlignLayout::Client);
    FBrowser->Margins()->SetBounds(1, 1, 1, 1);
    FBrowser->SetOnDidStartLoad(TNotifyEvent::Bind<&TVDProWebBrowser::BrowserStarted>(this));
    FBrowser->SetOnDidFinishLoad(TNotifyEvent::Bind<&TVDProWebBrowser::BrowserFinished>(this));
    FBrowser->SetOnDidFailLoadWithError(TNotifyEvent::Bind<&TVDProWebBrowser::BrowserFailed>(this));
    FBrowser->SetOnShouldStartLoadWithRequest(
        TWebBrowserShouldStartLoadWithRequest::Bind<&TVDProWebBrowser::BrowserShouldStart>(this));
    ApplySettings();
}

void TVDProWebBrowser::BrowserStarted(TObject *)
{
    if (FOnDidStartLoad)
        FOnDidStartLoad(this);
}

void TVDProWebBrowser::BrowserFinished(TObject *)
{
    // One finished load raises two events, always in this order. BrowserFailed raises neither of
    // them.
    if (FOnDidFinishLoad)
        FOnDidFinishLoad(this);
    if (FOnNavigateComplete)
        FOnNavigateComplete(this);
}

void TVDProWebBrowser::BrowserFailed(TObject *)
{
    if (FOnDidFailLoadWithError)
        FOnDidFailLoadWithError(this);
}

void TVDProWebBrowser::BrowserShouldStart(TObject *, const QString &)
{
    // The requested address is dropped and the event returns nothing, so a handler learns only
    // that a load is about to start.
    if (FOnBeforeNavigate)
        FOnBeforeNavigate(this);
}

void TVDProWebBrowser::Navigate(const QString &url)
{
    FBrowser->Navigate(url);
}

void TVDProWebBrowser::GoBack()
{
    FBrowser->GoBack();
}

void TVDProWebBrowser::GoForward()
{
    FBrowser->GoForward();
}

void TVDProWebBrowser::Reload()
{
    FBrowser->Reload();
}

void TVDProWebBrowser::LoadHTML(const QString &html)
{
    FBrowser->LoadFromStrings(html, QString());
}

void TVDProWebBrowser::EvaluateJavaScript(const QString &script)
{
    FBrowser->EvaluateJavaScript(script);
}

void TVDProWebBrowser::ClearCache()
{
    // The order is the point: stop the running load, reload with caching off, then turn caching on
    // again for later pages.
    FBrowser->Stop();
    FBrowser->SetEnableCaching(false);
    // Without an address there is nothing to reload.
    if (!FBrowser->GetURL().trimmed().isEmpty())
        FBrowser->Reload();
    FBrowser->SetEnableCaching(true);
}

QString TVDProWebBrowser::PagesFolder() const
{
    // Worked out on each call, so an unset folder follows the current application path.
    return FPagesFolder.isEmpty() ? TVdSystemGlobals::CurrentAppFilesPath() : FPagesFolder;
}

void TVDProWebBrowser::LoadFile(const QString &fileName)
{
    const QString path = VdProWeb::ExpandFileName(fileName, PagesFolder());
    QFile file(path);
    // A failed open throws before the browser is touched, so the page on show stays. The message
    // names the expanded path, which tells where a relative name was looked for.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Decoding comes first, because escaping works on characters and not on bytes. The result is
    // plain ASCII, so the page does not depend on the encoding the browser assumes.
    FBrowser->LoadFromStrings(VdProWeb::EscapeNonAscii(VdProWeb::DecodeHtmlBytes(bytes)), QString());
}
