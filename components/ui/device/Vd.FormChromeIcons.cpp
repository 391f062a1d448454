/*
 * Paints two small icons into bitmaps supplied by the caller and registers both painters with the
 * form bridge. The chevron is drawn once as a white mask and recoloured for each request, while
 * the dots are computed pixel by pixel.
 */
#include "Vd.FormChromeIcons.h"

#include "Vd.VandrelRttiBridge.Forms.h"

#include "FMX.Graphics.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconSize = 64;

// The back chevron in white: a rounded stroke from (38, 14) over (20, 32) to (38, 50).
const QImage &BackChevron()
{
    // Drawn on the first call and kept for later ones; callers get a const reference and must tint
    // a copy.
    static const QImage image = [] {
        QImage chevron(kIconSize, kIconSize, QImage::Format_ARGB32);
        chevron.fill(Qt::transparent);
        QPainter p(&chevron);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(38, 14);
        path.lineTo(20, 32);
        path.lineTo(38, 50);
        p.drawPath(path);
        return chevron;
    }();
    return image;
}

} // namespace

void LoadTintedChromeIcon(TBitmap *bitmap, TAlphaColor color)
{
    if (!bitmap)
        return;
    // The copy may share its pixels with the cached mask until scanLine detaches it, so the mask
    // stays white.
    QImage tinted = BackChevron().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x)
            if (const int alpha = qAlpha(line[x]); alpha != 0)
                line[x] = qRgba(color.R(), color.G(), color.B(), alpha);
    }
    bitmap->SetImage(tinted.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void DrawThreeDotIcon(TBitmap *bitmap, TAlphaColor color)
{
    if (!bitmap)
        return;
    constexpr double kRadius = 5.5;
    constexpr double kCentres[] = {16, 32, 48};
    // No fill is needed, because the loops below write each pixel of the new image.
    QImage dots(kIconSize, kIconSize, QImage::Format_ARGB32);
    for (int y = 0; y < kIconSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(dots.scanLine(y));
        for (int x = 0; x < kIconSize; ++x) {
            double coverage = 0;
            for (double cy : kCentres) {
                // Distance is measured from the pixel's centre. Pixel (36, 18) is about 5.15 from
                // the dot at (32, 16), which gives coverage 0.35 and, for an opaque colour, alpha
                // 90.
                const double d = std::hypot(x + 0.5 - 32, y + 0.5 - cy);
                coverage = std::max(coverage, std::clamp(kRadius - d, 0.0, 1.0));
            }
            const int alpha = int(std::lround(coverage * color.A()));
            line[x] = qRgba(color.R(), color.G(), color.B(), alpha);
        }
    }
    bitmap->SetImage(dots.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void InstallFormChromeIcons()
{
    TVdFormBridge::BackIconPainter = &LoadTintedChromeIcon;
    TVdFormBridge::MenuIconPainter = &DrawThreeDotIcon;
}
