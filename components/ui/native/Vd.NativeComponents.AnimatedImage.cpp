// TVdAnimatedImage: animations through Qt's image readers (QMovie). GIF and WebP come from Qt's
// own plugins and the image-formats plugins; Lottie and other vector animation files have no
// reader here and do not load.

#include "Vd.NativeComponents.h"

#include "FMX.Graphics.h"

#include <QFileInfo>
#include <QMovie>
#include <QPainter>

TVdAnimatedImage::TVdAnimatedImage(TComponent *owner) : TControl(owner) {}

TVdAnimatedImage::~TVdAnimatedImage()
{
    delete FMovie;
}

void TVdAnimatedImage::LoadFromFile(const QString &fileName)
{
    delete FMovie;
    FMovie = nullptr;
    auto movie = std::make_unique<QMovie>(fileName);
    if (!QFileInfo(fileName).isFile() || !movie->isValid()) {
        Repaint();
        throw EBitmapLoadingFailed(QStringLiteral("Loading bitmap failed (%1)").arg(fileName));
    }
    FMovie = movie.release();
    QObject::connect(FMovie, &QMovie::frameChanged, FMovie, [this](int frame) { FrameChanged(frame); });
    FMovie->start();
    Repaint();
}

void TVdAnimatedImage::FrameChanged(int frame)
{
    // A movie plays its file's own loop count; without Loop the last frame holds.
    if (!FLoop && FMovie && FMovie->frameCount() > 0 && frame == FMovie->frameCount() - 1)
        FMovie->setPaused(true);
    Repaint();
}

bool TVdAnimatedImage::FixedProgress() const
{
    return !RunningAnimation();
}

double TVdAnimatedImage::Progress() const
{
    if (!FMovie || FMovie->frameCount() <= 1)
        return 0.0;
    return double(FMovie->currentFrameNumber()) / double(FMovie->frameCount() - 1);
}

bool TVdAnimatedImage::RunningAnimation() const
{
    return FMovie && FMovie->state() == QMovie::Running && FMovie->frameCount() != 1;
}

int TVdAnimatedImage::FrameCount() const
{
    return FMovie ? FMovie->frameCount() : 0;
}

void TVdAnimatedImage::Paint(QPainter &painter)
{
    if (!FMovie)
        return;
    const QPixmap frame = FMovie->currentPixmap();
    if (frame.isNull())
        return;
    painter.drawPixmap(TImage::PlaceImage(TImageWrapMode::Fit, frame.size(), LocalRect()), frame, frame.rect());
}
