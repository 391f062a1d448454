#pragma once
// Small helpers the pack's tests share: saving grabs where a person can look at them, and
// comparing colours.

#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QWheelEvent>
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

// Turns the mouse wheel over a point of the form (120 is one notch away from the user).
inline void SendWheel(TCommonCustomForm &form, QPointF at, int delta)
{
    QWidget *viewport = form.View()->viewport();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}
