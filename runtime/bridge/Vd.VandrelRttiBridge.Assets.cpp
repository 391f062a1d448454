// Pictures and files that script forms fetch: project assets downloaded into the project's
// files folder, the form's background picture and the picture of an image control.
//
// A URL comes from a script and so from anyone: only http and https are fetched, the file name
// it gives is checked before it names anything on disk, and the file is replaced only by a
// complete download (a failed one keeps the asset that was there).

#include "Vd.VandrelRttiBridge.Forms.h"

#include "Vd.SystemGlobals.h"
#include "Vd.UrlDownload.h"
#include "Vd.VandrelRttiBridge.h"

#include "diVirtualMachine.h"

#include "System.DateUtils.Format.h"
#include "System.DateUtils.h"
#include "System.SysUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

bool IsWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString FilesFolder()
{
    return TVdFormBridge::ProjectFilesFolder ? TVdFormBridge::ProjectFilesFolder()
                                             : TVdSystemGlobals::CurrentAppFilesPath();
}

// One GET into target through the safe download (size cap, time-outs, replaced on success only).
bool Download(const QString &url, const QString &target, int &status, QString &error)
{
    if (TVdFormBridge::AssetDownloader)
        return TVdFormBridge::AssetDownloader(url, target, status, error);
    const TVdUrlDownloadResult result = TVdUrlDownload::ToFile(url, target);
    status = result.StatusCode;
    error = result.Error;
    return result.Ok;
}

// path inside folder (both canonical, the file itself may not exist yet).
bool IsInside(const QString &folder, const QString &path)
{
    const QString root = QDir(folder).canonicalPath();
    const QFileInfo info(path);
    const QString dir = QDir(info.absolutePath()).canonicalPath();
    if (root.isEmpty() || dir.isEmpty())
        return false;
    return dir == root || dir.startsWith(root + QLatin1Char('/'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

bool TVdFormBridge::LoadBitmapFromSource(const QString &source, TBitmap *bitmap)
{
    if (!bitmap)
        return false;
    if (BitmapLoader)
        return BitmapLoader(source, bitmap);
    if (source.isEmpty() || IsWebAddress(source) || !QFileInfo(source).isFile())
        return false;
    try {
        bitmap->LoadFromFile(source);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TVdFormBridge::FormSetImageProc(void *, TdiVirtualMachine *machine)
{
    if (!LiveForm(machine->CurrentObject()))
        return;
    auto *image = dynamic_cast<TImage *>(TVandrelRttiBridge::InputObject(machine, 0));
    if (!image)
        return;
    const QString source = Trim(machine->InputArgCount() > 1 ? TVandrelRttiBridge::InputString(machine, 1) : QString());
    if (source.isEmpty()) {
        if (!image->Bitmap()->IsEmpty())
            image->Bitmap()->Clear(TAlphaColor{0});
        return;
    }
    LoadBitmapFromSource(source, image->Bitmap());
}

void TVdFormBridge::SetFormBGImage(TCommonCustomForm *form, const QString &text)
{
    const QString source = Trim(text);
    if (!form || source.isEmpty())
        return;
    TBitmap picture;
    bool loaded = false;
    if (IsWebAddress(source)) {
        loaded = LoadBitmapFromSource(source, &picture);
    } else {
        QString path = source;
        const QString folder = FilesFolder();
        // A relative path names a file of the project: it may not climb out of its folder.
        if (QFileInfo(source).isRelative() && !folder.isEmpty()) {
            path = QDir(folder).filePath(source);
            if (!IsInside(folder, path))
                path.clear();
        }
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            try {
                picture.LoadFromFile(path);
                loaded = true;
            } catch (const Exception &) {
            }
        }
        if (!loaded && !source.contains(QLatin1String("..")))
            loaded = LoadBitmapFromSource(source, &picture);
    }
    if (!loaded || picture.IsEmpty())
        return;
    form->Fill()->Bitmap()->SetBitmap(&picture);
    form->Fill()->Bitmap()->SetWrapMode(TWrapMode::TileStretch);
    form->Fill()->SetKind(TBrushKind::Bitmap);
}

void TVdFormBridge::FormSetBGImageProc(void *, TdiVirtualMachine *machine)
{
    if (TCommonCustomForm *form = LiveForm(machine->CurrentObject()))
        SetFormBGImage(form, machine->InputArgCount() > 0 ? TVandrelRttiBridge::InputString(machine, 0) : QString());
}

// ---------------------------------------------------------------------------------------------
// Asset download

void TVdFormBridge::FormAddAssetFromUrlProc(void *, TdiVirtualMachine *machine)
{
    if (LiveForm(machine->CurrentObject()))
        AddAssetFromUrl(machine->InputArgCount() > 0 ? TVandrelRttiBridge::InputString(machine, 0) : QString());
}

// The file name an asset URL gives: its last path segment, decoded. Empty when the URL names
// none (then the caller makes one up); raises when the name could reach outside the folder or
// hide itself there.
QString TVdFormBridge::AssetFileNameOf(const QString &url)
{
    const QUrl parsed(url);
    const QString path = parsed.path(QUrl::FullyEncoded);
    const QString segment = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    if (segment.isEmpty())
        return QString();
    bool control = false;
    for (QChar c : segment)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (segment.startsWith(QLatin1Char('.')) || segment.contains(QLatin1Char('/')) ||
        segment.contains(QLatin1Char('\\')) || segment.contains(QLatin1String("..")) || control)
        throw Exception(QStringLiteral("Asset indirilemedi: gecersiz dosya adi '%1'").arg(segment));
    return segment;
}

void TVdFormBridge::AddAssetFromUrl(const QString &text)
{
    const QString url = Trim(text);
    if (url.isEmpty())
        return;
    if (!IsWebAddress(url) || !QUrl(url).isValid() || QUrl(url).host().isEmpty())
        throw Exception(QStringLiteral("Asset indirilemedi: yalnizca http ve https adresleri desteklenir"));
    const QString folder = FilesFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Exception(QStringLiteral("Asset indirilemedi: proje klasoru yok"));
    QString name = AssetFileNameOf(url);
    if (name.isEmpty())
        name = QStringLiteral("asset_") + FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), Now());
    const QString target = QDir(folder).filePath(name);
    if (!IsInside(folder, target))
        throw Exception(QStringLiteral("Asset indirilemedi: gecersiz dosya adi '%1'").arg(name));
    int status = 0;
    QString error;
    if (Download(url, target, status, error))
        return;
    if (status != 0 && (status < 200 || status > 299))
        throw Exception(QStringLiteral("Asset indirilemedi: HTTP %1").arg(status));
    throw Exception(QStringLiteral("Asset indirilemedi: %1").arg(error));
}
