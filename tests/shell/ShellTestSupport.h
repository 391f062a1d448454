#pragma once
// Helpers of the shell's tests: where grabs go, and reading colours off an image.

#include "FMX.Forms.h"

#include <QDir>
#include <QImage>
#include <QRgb>

// Grabs go to <build>/shell-grabs for a look by eye; they are not part of the tree.
inline QString GrabFolder()
{
    const QString base = qEnvironmentVariableIsSet("VD_BINARY_DIR") ? qEnvironmentVariable("VD_BINARY_DIR")
                                                                    : QDir::tempPath();
    const QString dir = base + QStringLiteral("/shell-grabs");
    QDir().mkpath(dir);
    return dir;
}

inline QImage GrabForm(TCommonCustomForm &form, const QString &name)
{
    const QImage image = form.MakeScreenshot();
    image.save(GrabFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// Sum of the channel differences between a pixel and a colour (alpha ignored).
inline int ColorDistance(QRgb pixel, TAlphaColor color)
{
    return std::abs(qRed(pixel) - color.R()) + std::abs(qGreen(pixel) - color.G()) +
           std::abs(qBlue(pixel) - color.B());
}

// How many pixels of a region are within tolerance of a colour.
inline int CountNear(const QImage &image, const QRect &region, TAlphaColor color, int tolerance = 60)
{
    int count = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ColorDistance(image.pixel(x, y), color) <= tolerance)
                ++count;
    return count;
}
