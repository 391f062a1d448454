/*
 * Supplies the shell's line icons and its logo. CreateIcon and SetIconPath both draw from one path
 * table through IconPathData. For the logo, CreateLogoImage calls LoadBrandIcon, which tries the
 * embedded resource first and then a file found by FindLogoFile. Load failures come back as false
 * instead of exceptions, and LoadBrandIcon does not pass them on, so an image can end up without a
 * picture.
 */
#include "uAppIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Indexed by the numeric value of TAppIcon, so the entries must keep the enum's order: one
// inserted here but not there shifts every icon after it. Too many entries fail to compile, but a
// missing one leaves a null pointer at the end, which IconPathData turns into an empty path.
constexpr const char *kIconPaths[AppIconCount] = {
    // aiEye
    "M 2,12 C 6,5 18,5 22,12 C 18,19 6,19 2,12 Z M 9,12 C 9,8 15,8 15,12 C 15,16 9,16 9,12 Z",
    // aiEyeOff
    "M 3,3 L 21,21 M 5,7 C 3,9 2,12 2,12 C 6,19 18,19 22,12 C 21,10 19,8 17,7 M 10,6 C 14,5 19,7 22,12 "
    "M 9,10 C 8,14 12,17 16,15",
    // aiLock
    "M 7,10 L 7,7 C 7,2 17,2 17,7 L 17,10 M 5,10 L 19,10 L 19,21 L 5,21 Z M 12,14 L 12,17",
    // aiMail
    "M 3,5 L 21,5 L 21,19 L 3,19 Z M 3,7 L 12,14 L 21,7",
    // aiUser
    "M 12,12 C 7,12 7,4 12,4 C 17,4 17,12 12,12 Z M 3,22 C 3,15 21,15 21,22",
    // aiShield
    "M 12,2 L 21,6 L 20,14 C 19,19 15,22 12,23 C 9,22 5,19 4,14 L 3,6 Z M 8,12 L 11,15 L 17,9",
    // aiArrowLeft
    "M 20,12 L 4,12 M 10,6 L 4,12 L 10,18",
    // aiCheck
    "M 5,12 L 10,17 L 20,7",
    // aiGrid
    "M 3,3 L 10,3 L 10,10 L 3,10 Z M 14,3 L 21,3 L 21,10 L 14,10 Z M 3,14 L 10,14 L 10,21 L 3,21 Z "
    "M 14,14 L 21,14 L 21,21 L 14,21 Z",
    // aiHeart
    "M 12,21 C 10,19 3,15 3,9 C 3,3 10,2 12,7 C 14,2 21,3 21,9 C 21,15 14,19 12,21 Z",
    // aiBell
    "M 4,17 C 6,15 7,14 7,10 C 7,3 17,3 17,10 C 17,14 18,15 20,17 Z M 10,20 C 11,22 13,22 14,20",
    // aiClock
    "M 12,2 C 6.5,2 2,6.5 2,12 C 2,17.5 6.5,22 12,22 C 17.5,22 22,17.5 22,12 C 22,6.5 17.5,2 12,2 Z "
    "M 12,6 L 12,12 L 16,14",
    // aiSearch
    "M 10.5,3 C 6.4,3 3,6.4 3,10.5 C 3,14.6 6.4,18 10.5,18 C 14.6,18 18,14.6 18,10.5 C 18,6.4 14.6,3 10.5,3 Z "
    "M 16,16 L 21,21",
    // aiPlus
    "M 12,4 L 12,20 M 4,12 L 20,12",
    // aiChevron
    "M 9,4 L 17,12 L 9,20",
    // aiStar
    "M 12,3 L 14.9,9 L 21,9.9 L 16.5,14.3 L 17.6,20.5 L 12,17.6 L 6.4,20.5 L 7.5,14.3 L 3,9.9 L 9.1,9 Z",
    // aiLogout
    "M 13,4 L 20,4 L 20,20 L 13,20 M 3,12 L 15,12 M 11,8 L 15,12 L 11,16",
    // aiSparkle
    "M 12,3 L 14,10 L 21,12 L 14,14 L 12,21 L 10,14 L 3,12 L 10,10 Z",
    // aiRefresh
    "M 17.65,6.35 C 16.2,4.9 14.21,4 12,4 C 7.58,4 4.01,7.58 4.01,12 C 4.01,16.42 7.58,20 12,20 "
    "C 15.73,20 18.84,17.45 19.73,14 L 17.65,14 C 16.83,16.33 14.61,18 12,18 C 8.69,18 6,15.31 6,12 "
    "C 6,8.69 8.69,6 12,6 C 13.66,6 15.14,6.69 16.22,7.78 L 13,11 L 20,11 L 20,4 Z",
    // aiTrash
    "M 4,7 L 20,7 M 9,7 L 9,4 L 15,4 L 15,7 M 7,7 L 8,21 L 16,21 L 17,7 M 10,11 L 10,17 M 14,11 L 14,17",
    // aiKey
    "M 12.4,8 C 12.4,5.99 14.01,4.4 16,4.4 C 17.99,4.4 19.6,5.99 19.6,8 C 19.6,10.01 17.99,11.6 16,11.6 "
    "C 14.01,11.6 12.4,10.01 12.4,8 Z M 13.6,10.4 L 4.5,19.5 M 7.7,16.3 L 9.9,18.5 M 4.5,19.5 L 6.6,21.6",
};

const QString kLogoResource = QStringLiteral(":/VANDRELLOGO");
const QString kProjectAssets = QStringLiteral("/Assets/Projects/");

// A project's asset folder may hold a file of the same name; it must never pass for the logo.
bool InProjectAssets(const QString &path)
{
    // The constant has a slash at both ends, so "/Assets/ProjectsOld/" does not match. The
    // comparison is case-sensitive.
    return QDir::fromNativeSeparators(path).contains(kProjectAssets);
}

QString FindLogoIn(const QString &folder, const QString &name)
{
    // The added slash lets a folder that is itself ".../Assets/Projects" match the constant, which
    // ends in one.
    if (folder.isEmpty() || InProjectAssets(folder + QLatin1Char('/')))
        return {};
    // For "/app/Assets" and "Logos/logo.png" the order is /app/Assets/Logos/logo.png,
    // /app/Assets/logo.png, /app/Assets/Brand/logo.png.
    const QString bare = QFileInfo(name).fileName();
    const QString candidates[] = {folder + QLatin1Char('/') + name, folder + QLatin1Char('/') + bare,
                                  folder + QStringLiteral("/Brand/") + bare};
    // Each candidate is tested again because the name may lead into the project assets even when
    // the folder does not.
    for (const QString &candidate : candidates) {
        // QFileInfo::exists follows symbolic links: a dangling link counts as missing.
        if (!InProjectAssets(candidate) && QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace

QString IconPathData(TAppIcon AIcon)
{
    const int index = int(AIcon);
    // An enum value cast from an arbitrary int may lie outside the table; it yields empty path
    // data rather than a read past the end.
    if (index < 0 || index >= AppIconCount)
        return {};
    return QString::fromLatin1(kIconPaths[index]);
}

TPath *CreateIcon(TComponent *AOwner, TFmxObject *AParent, TAppIcon AIcon, const TRectF &ABounds, TAlphaColor AColor,
                  float AThickness)
{
    auto *path = new TPath(AOwner);
    path->SetParent(AParent);
    path->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    path->Data()->SetData(IconPathData(AIcon));
    path->Fill()->SetKind(TBrushKind::None);
    path->Stroke()->SetKind(TBrushKind::Solid);
    path->Stroke()->SetColor(AColor);
    path->Stroke()->SetThickness(AThickness);
    path->Stroke()->SetCap(TStrokeCap::Round);
    path->Stroke()->SetJoin(TStrokeJoin::Round);
    // Stretch fits the path's own extent to the bounds, not the square it was drawn in: aiChevron
    // spans 8 by 16, so bounds in the ratio 1:2 keep its shape.
    path->SetWrapMode(TPathWrapMode::Stretch);
    return path;
}

void SetIconPath(TPath *APathControl, TAppIcon AIcon)
{
    // Swaps the shape alone; colour, thickness and bounds stay as CreateIcon set them.
    if (APathControl)
        APathControl->Data()->SetData(IconPathData(AIcon));
}

TImage *CreateLogoImage(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds)
{
    auto *image = new TImage(AOwner);
    image->SetParent(AParent);
    image->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    image->SetWrapMode(TImageWrapMode::Fit);
    image->SetHitTest(false);
    LoadBrandIcon(image, TAppBrandIcon::biVandrel);
    return image;
}

void LoadBrandIcon(TImage *AImage, TAppBrandIcon ABrand)
{
    // For a null image or another brand nothing is touched, neither the bitmap nor the display
    // settings.
    if (!AImage || ABrand != TAppBrandIcon::biVandrel)
        return;
    if (!LoadLogoResource(AImage->Bitmap()))
        LoadLogoFile(AImage->Bitmap(), QStringLiteral("Logos/logo.png"));
    // Repeated from CreateLogoImage for images created elsewhere, and applied even if no logo was
    // loaded. With hit testing off, clicks go to the control behind.
    AImage->SetWrapMode(TImageWrapMode::Fit);
    AImage->SetHitTest(false);
}

bool LoadLogoResource(TBitmap *ABitmap)
{
    if (!ABitmap)
        return false;
    try {
        QFile resource(kLogoResource);
        if (!resource.open(QIODevice::ReadOnly))
            return false;
        ABitmap->LoadFromStream(resource);
        // A load can end without an exception and still leave no picture; an empty bitmap counts
        // as failure, so the caller goes on to the file.
        return !ABitmap->IsEmpty();
    } catch (...) {
        // An undecodable logo is no error: the file search follows.
        return false;
    }
}

bool LoadLogoFile(TBitmap *ABitmap, const QString &AName)
{
    if (!ABitmap)
        return false;
    const QString path = FindLogoFile(AName);
    if (path.isEmpty())
        return false;
    try {
        ABitmap->LoadFromFile(path);
        return true;
    } catch (...) {
        return false;
    }
}

QString FindLogoFile(const QString &AName, const QString &AExeDir, const QString &ADocumentsDir)
{
    // The trailing slash must go before the parent is taken: "/opt/app/bin" gives the bundle
    // "/opt/app", while "/opt/app/bin/" would give "/opt/app/bin" again.
    const QString exe = QDir::fromNativeSeparators(AExeDir).chopped(AExeDir.endsWith(QLatin1Char('/')) ? 1 : 0);
    const QString bundle = exe.isEmpty() ? QString() : QFileInfo(exe).path();
    // Searched in this order, first hit wins. An unknown directory becomes an empty entry, which
    // FindLogoIn rejects; joined regardless, it would point to "/Assets" at the file system's
    // root.
    const QString folders[] = {exe.isEmpty() ? QString() : exe + QStringLiteral("/Assets"),
                               bundle.isEmpty() ? QString() : bundle + QStringLiteral("/Resources/StartUp"),
                               bundle.isEmpty() ? QString() : bundle + QStringLiteral("/Resources"),
                               ADocumentsDir};
    for (const QString &folder : folders) {
        const QString hit = FindLogoIn(folder, AName);
        if (!hit.isEmpty())
            return hit;
    }
    return {};
}

QString FindLogoFile(const QString &AName)
{
    // applicationDirPath needs a living QCoreApplication; without one it is empty and the
    // documents folder alone remains.
    return FindLogoFile(AName, QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
