#pragma once
// Helpers of the shell's tests: where grabs go, reading colours off an image, and what a
// control's opacity went through.

#include "FMX.Ani.h"
#include "FMX.Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QImage>
#include <QRgb>

#include <algorithm>
#include <functional>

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

// What a control's opacity went through while an action's animations ran for real (the tests
// otherwise finish every animation at once, which would hide a dip or a fade that never ran).
struct TOpacityTrace {
    float Lowest = 1;
    float Final = 1;
    // Where the opacity animations the action started were going.
    QList<float> Targets;
    float LowestTarget() const { return Targets.isEmpty() ? 1 : *std::min_element(Targets.begin(), Targets.end()); }
};

// Samples for at least AMs and on until the control's animations have ended (a loaded machine
// may start them late), at most 5 s.
inline TOpacityTrace TraceOpacity(TControl *AControl, const std::function<void()> &AAction, int AMs = 600)
{
    TAnimation::SetFinishAtOnce(false);
    TOpacityTrace trace;
    const QPointer<TControl> control(AControl);
    const auto animating = [&control] {
        for (TFmxObject *child : control->ChildList())
            if (auto *animation = qobject_cast<TAnimation *>(child); animation && animation->GetRunning())
                return true;
        return false;
    };
    AAction();
    if (control)
        for (TFmxObject *child : control->ChildList())
            if (auto *animation = qobject_cast<TFloatAnimation *>(child);
                animation && animation->GetRunning() && animation->GetPropertyName() == QLatin1String("Opacity"))
                trace.Targets << animation->GetStopValue();
    QElapsedTimer clock;
    clock.start();
    while (control && (clock.elapsed() < AMs || animating()) && clock.elapsed() < 5000) {
        trace.Lowest = std::min(trace.Lowest, control->GetOpacity());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (control)
        trace.Final = control->GetOpacity();
    TAnimation::SetFinishAtOnce(true);
    return trace;
}

// A rectangle for a failure message: "x,y w×h".
inline std::string RectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
