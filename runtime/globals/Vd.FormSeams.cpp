/*
 * Plugs picture loading, an image picker and a barcode answer into hooks on the form bridge and
 * the system globals. Install stores the handlers, and the picture handler carries the resolver it
 * was given. A picture text is tried as a web address, then as an existing file, then as a name
 * for the resolver. Loading reports failure as false, whereas the picker raises when the chosen
 * file can't be read.
 */
#include "Vd.FormSeams.h"

#include "Vd.SystemGlobals.h"
#include "Vd.UrlDownload.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "FMX.Dialogs.h"
#include "FMX.Graphics.h"
#include "FMX.Objects.h"
#include "FMX.ScripterMachine.h"
#include "System.SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUrl>

namespace {

bool IsWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A picture is a few megabytes at most; the time-outs keep a slow server from holding the form.
TVdUrlDownloadOptions PictureDownload()
{
    TVdUrlDownloadOptions options;
    options.ConnectTimeoutMs = 10000;
    options.TotalTimeoutMs = 30000;
    options.MaxBytes = 16LL * 1024 * 1024;
    return options;
}

// An Exception from the load becomes false, and so does a bitmap that is still empty after a load
// that raised nothing.
bool LoadFile(const QString &path, TBitmap *bitmap)
{
    if (!QFileInfo(path).isFile())
        return false;
    try {
        bitmap->LoadFromFile(path);
        return !bitmap->IsEmpty();
    } catch (const Exception &) {
        return false;
    }
}

bool LoadAddress(const QString &url, TBitmap *bitmap)
{
    QByteArray content;
    if (!TVdUrlDownload::ToBytes(url, content, PictureDownload()).Ok)
        return false;
    // The buffer reads content in place, so content has to outlive it.
    QBuffer buffer(&content);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    try {
        bitmap->LoadFromStream(buffer);
        return !bitmap->IsEmpty();
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

bool TVdFormSeams::LoadPicture(const QString &source, TBitmap *bitmap, const TAssetResolver &resolver)
{
    const QString text = source.trimmed();
    if (!bitmap || text.isEmpty())
        return false;
    if (IsWebAddress(text))
        return LoadAddress(text, bitmap);
    // A file that exists and loads wins over an asset of the same name; a relative name is looked
    // up from the current directory.
    if (LoadFile(text, bitmap))
        return true;
    // An asset name: the project host answers only its own addresses (http, https, or a file
    // in the project's asset folder); anything else it answers is not loaded.
    const QString resolved = resolver ? resolver(text) : QString();
    if (IsWebAddress(resolved))
        return LoadAddress(resolved, bitmap);
    // An empty answer or a bare path without the file scheme is not a local file to QUrl, so the
    // result is false.
    const QUrl url(resolved);
    return url.isLocalFile() && LoadFile(url.toLocalFile(), bitmap);
}

void TVdFormSeams::PickImage(TCommonCustomForm *form, TImage *image)
{
    if (!form || !image)
        return;
    TSaveDialogRequest request;
    request.Title = QStringLiteral("Görsel seç");
    request.Filter = QStringLiteral("Görseller (*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.webp)|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.webp");
    const QString chosen = FileDialogs()->AskOpenFileName(request);
    if (chosen.isEmpty())
        return; // cancelled
    // Loaded into a local bitmap first, so a file that fails to load leaves the image's picture as
    // it was.
    TBitmap picture;
    if (!LoadFile(chosen, &picture))
        throw EInvalidOperation(QStringLiteral("ImageChooser: görsel okunamadı: ") + chosen);
    image->Bitmap()->Assign(&picture);
}

QString TVdFormSeams::ScannerUnavailableText()
{
    return QStringLiteral("Barkod okuyucu kamera destekli Android ve iOS cihazlarda kullanılabilir.");
}

void TVdFormSeams::ScanBarcode(TCommonCustomForm *form, TComponent *target, const QString &)
{
    if (!form || !target)
        return;
    ScripterDialogs().ShowMessage(ScannerUnavailableText());
}

void TVdFormSeams::Install(TAssetResolver resolver)
{
    // A second call replaces the loader and the scanner but keeps the picker already set.
    TVdFormBridge::BitmapLoader = [resolver = std::move(resolver)](const QString &source, TBitmap *bitmap) {
        return LoadPicture(source, bitmap, resolver);
    };
    if (!TVdSystemGlobals::PickImageHandler) // the component library's platform answer stands
        TVdSystemGlobals::PickImageHandler = &PickImage;
    TVdFormBridge::BarcodeScanner = &ScanBarcode;
}
