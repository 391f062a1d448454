/*
 * Collected items sit in FShareItems; Share leaves them there, so a later Share offers them again
 * unless Clear runs, while ShareText and ShareFile drop earlier items first.
 */
#include "Vd.LegacyShareService.h"

#include "FMX.Graphics.h"

#include <QDir>

QString TvdShareService::ResolvePath(const QString &fileName) const
{
    if (fileName.startsWith(QDir::separator()) || FAssetsRootPath.isEmpty())
        return fileName;
    // Root "/data" and name "a.png" give "/data/a.png", as does root "/data/".
    QString root = FAssetsRootPath;
    if (!root.endsWith(QDir::separator()))
        root += QDir::separator();
    return root + fileName;
}

void TvdShareService::AddFile(const QString &AFileName)
{
    // Resolved now, so changing AssetsRootPath later leaves files already added as they are.
    FShareItems.Files << ResolvePath(AFileName);
}

void TvdShareService::AddImage(TBitmap *AImage)
{
    if (AImage)
        FShareItems.Images << AImage->Image();
}

void TvdShareService::AddText(const QString &AText)
{
    FShareItems.Texts << AText;
}

void TvdShareService::Share()
{
    const std::shared_ptr<IShareSheetService> service = ShareSheetService();
    if (!service)
        return;
    QRectF anchor;
    // Without a control, or once it is freed, the anchor stays a null rectangle.
    if (FShareControl)
        anchor = QRectF(FShareControl->LocalToAbsolute(QPointF(0, 0)), FShareControl->LocalRect().size());
    service->ShareItems(FShareItems, anchor);
}

void TvdShareService::ShareText(const QString &AText)
{
    Clear();
    AddText(AText);
    Share();
}

void TvdShareService::ShareFile(const QString &AFilePath, const QString &)
{
    Clear();
    AddFile(AFilePath);
    Share();
}
