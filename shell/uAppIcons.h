#pragma once
// The shell's stroke icons (one SVG path each, drawn in a 24 x 24 box, outlined with round
// ends, never filled) and the product logo.

#include "FMX.Objects.h"
#include "System.Types.h"

enum class TAppIcon {
    aiEye, aiEyeOff, aiLock, aiMail, aiUser, aiShield, aiArrowLeft, aiCheck, aiGrid, aiHeart, aiBell,
    aiClock, aiSearch, aiPlus, aiChevron, aiStar, aiLogout, aiSparkle, aiRefresh, aiTrash, aiKey
};
constexpr int AppIconCount = int(TAppIcon::aiKey) + 1;

enum class TAppBrandIcon { biGoogle, biApple, biVandrel };

QString IconPathData(TAppIcon AIcon);
// A path control at ABounds showing the icon, stretched to fill it.
TPath *CreateIcon(TComponent *AOwner, TFmxObject *AParent, TAppIcon AIcon, const TRectF &ABounds, TAlphaColor AColor,
                  float AThickness);
void SetIconPath(TPath *APathControl, TAppIcon AIcon);

// An image control at ABounds holding the product logo (empty when none can be found).
TImage *CreateLogoImage(TComponent *AOwner, TFmxObject *AParent, const TRectF &ABounds);
// Only the product's own brand has a picture; the others load nothing.
void LoadBrandIcon(TImage *AImage, TAppBrandIcon ABrand);
// The logo built into the program; false when missing or undecodable (never raises).
bool LoadLogoResource(TBitmap *ABitmap);
bool LoadLogoFile(TBitmap *ABitmap, const QString &AName);
// Where a logo file named AName (such as "Logos/logo.png") lies beside the program, in its
// bundle's resources or in the Documents folder; empty when nowhere. A project's own asset
// folder never stands in for the product logo.
QString FindLogoFile(const QString &AName);
// The same search with the program's folder and the Documents folder given (for tests).
QString FindLogoFile(const QString &AName, const QString &AExeDir, const QString &ADocumentsDir);
