#pragma once
// Small helpers the pack's tests share: saving grabs where a person can look at them, and
// comparing colours.

#include "FMX.Forms.h"

#include <QDir>
#include <QImage>

#include <cstdlib>

// Writes into the build folder (or the temporary folder) so the image can be looked at.
inline QString SaveGrab(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariableIsSet("VD_BINARY_DIR") ? qEnvironmentVariable("VD_BINARY_DIR") : QDir::tempPath();
    const QString path = dir + "/" + name;
    image.save(path);
    return path;
}

inline int ColourDistance(QRgb a, TAlphaColor b)
{
    return std::abs(qRed(a) - b.R()) + std::abs(qGreen(a) - b.G()) + std::abs(qBlue(a) - b.B());
}
