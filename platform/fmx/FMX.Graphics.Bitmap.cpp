// TBitmap and the bitmap fill.

#include "FMX.Graphics.h"
#include "System.Classes.Streams.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QTransform>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

// Holds a picture in one premultiplied pixel format and changes, loads, saves and scales it, then
// fills painted shapes with such a picture. Code that replaces or edits the pixels first ends any
// scene still open on the bitmap's canvas, then changes the picture, then calls the change
// handler, so a listener sees a finished picture. New pictures pass through a conversion to the
// common format, which the direct pixel access relies on. The brush part owns one bitmap, forwards
// its changes to the brush's holder and paints it tiled, once or stretched inside a path.
VD_DECLARE_EXCEPTION(EBitmapSizeTooBig, Exception)

namespace {

constexpr QImage::Format pixelFormat = QImage::Format_ARGB32_Premultiplied;

// The largest picture a bitmap holds: a side of at most kMaxSide pixels and at most kMaxPixels
// in all (256 MB). A larger size raises before any memory is taken; the picture stays as it was.
constexpr int kMaxSide = 32768;
// 8192 x 8192 is 67,108,864 pixels, at 4 bytes each 256 MB. A long strip of 32768 x 2048 reaches
// exactly this number and still passes; one more row raises.
constexpr qint64 kMaxPixels = qint64(8192) * 8192;

void CheckSize(int width, int height)
{
    // An empty size is no error here: the callers treat it as an empty picture.
    if (width <= 0 || height <= 0)
        return;
    if (width > kMaxSide || height > kMaxSide || qint64(width) * height > kMaxPixels)
        throw EBitmapSizeTooBig(QStringLiteral("Bitmap size too big: %1 x %2 (at most %3 pixels a side, %4 in all)")
                                    .arg(width)
                                    .arg(height)
                                    .arg(kMaxSide)
                                    .arg(kMaxPixels));
}

QImage Blank(int width, int height)
{
    // Zero or negative sides give a null image, which is how an empty bitmap is represented.
    if (width <= 0 || height <= 0)
        return {};
    CheckSize(width, height);
    QImage image(width, height, pixelFormat);
    // QImage leaves new memory uninitialised, so without this fill the picture would show random
    // pixels.
    image.fill(Qt::transparent);
    return image;
}

QImage Decode(QImageReader &reader, const QString &what)
{
    // Applies the orientation stored in the file's metadata, so a photo taken sideways comes out
    // upright. It must be set before the read.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw EBitmapLoadingFailed(QStringLiteral("Loading bitmap failed (%1)").arg(what));
    return image.convertToFormat(pixelFormat);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap(int width, int height) : m_image(Blank(width, height)) {}

// Converts at the door, because the pixel loops and the premultiplied writes below work only on
// this format.
TBitmap::TBitmap(const QImage &image) : m_image(image.isNull() ? QImage() : image.convertToFormat(pixelFormat)) {}

TBitmap::~TBitmap()
{
    // The open painter works on m_image, so it has to finish while the picture still exists.
    EndOpenScene();
}

// A scene left open holds a painter on the picture: finish it before the picture changes.
void TBitmap::EndOpenScene()
{
    // Scenes nest and EndScene closes one level, hence the loop. Closing the last level commits,
    // which calls Changed for the bitmap, before the caller's own change is made.
    while (m_canvas && m_canvas->InScene())
        m_canvas->EndScene();
}

TCanvas *TBitmap::Canvas()
{
    // Made on first use; the bitmap keeps ownership and callers only borrow the pointer.
    if (!m_canvas)
        m_canvas = MakeHeld<TCanvas>(this);
    return m_canvas.get();
}

void TBitmap::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TBitmap::SetImage(const QImage &image)
{
    EndOpenScene();
    m_image = image.isNull() ? QImage() : image.convertToFormat(pixelFormat);
    Changed();
}

void TBitmap::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TBitmap *>(source)) {
        // Assigning a bitmap to itself changes nothing and notifies nobody.
        if (other == this)
            return;
        // The scale is set before the picture, so the change handler called by SetImage already
        // finds both values.
        m_scale = other->m_scale;
        SetImage(other->m_image);
        return;
    }
    if (!source) { // assigning nothing empties the picture
        SetImage({});
        return;
    }
    TPersistent::Assign(source);
}

void TBitmap::SetSize(int width, int height)
{
    // An equal size keeps the contents; a different one discards them for a transparent picture.
    // Use Resize to keep the picture and scale it.
    if (width == GetWidth() && height == GetHeight())
        return;
    EndOpenScene();
    // Blank raises for a size too big before the assignment happens, so the old picture survives.
    m_image = Blank(width, height);
    Changed();
}

void TBitmap::Clear(TAlphaColor color)
{
    if (IsEmpty())
        return;
    EndOpenScene();
    m_image.fill(AlphaColorToQColor(color));
    Changed();
}

void TBitmap::ClearRect(const TRectF &rect, TAlphaColor color)
{
    if (IsEmpty())
        return;
    EndOpenScene();
    QPainter painter(&m_image);
    // Source mode replaces the pixels, alpha included. With the default blending, a transparent
    // colour would leave the area as it was instead of erasing it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect.ToQRectF(), AlphaColorToQColor(color));
    // The painter must end before the handler runs, as the handler may read the picture.
    painter.end();
    Changed();
}

void TBitmap::Resize(int width, int height)
{
    // With nothing to scale, or nothing to scale to, this becomes a plain SetSize: a blank or an
    // empty picture.
    if (IsEmpty() || width <= 0 || height <= 0) {
        SetSize(width, height);
        return;
    }
    // Checked before scaling, since scaled() would otherwise take the memory first.
    CheckSize(width, height);
    SetImage(m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TBitmap::FlipHorizontal()
{
    SetImage(m_image.mirrored(true, false));
}

void TBitmap::FlipVertical()
{
    SetImage(m_image.mirrored(false, true));
}

void TBitmap::Rotate(float Angle)
{
    // An infinite or NaN angle gives no usable transform, so the picture is left alone.
    if (m_image.isNull() || !std::isfinite(Angle))
        return;
    EndOpenScene();
    // The result is as large as the turned picture's bounding box: 100 x 50 turned by 90 degrees
    // becomes 50 x 100. At slanted angles the new corners are transparent.
    SetImage(m_image.transformed(QTransform().rotate(Angle), Qt::SmoothTransformation).convertToFormat(pixelFormat));
}

void TBitmap::ReplaceOpaqueColor(TAlphaColor Color)
{
    if (m_image.isNull())
        return;
    EndOpenScene();
    const QRgb color = Color.Value;
    for (int y = 0; y < m_image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int x = 0; x < m_image.width(); ++x)
            if (const int alpha = qAlpha(line[x]); alpha > 0)
                line[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), alpha));
    }
    Changed();
}

void TBitmap::CopyFromBitmap(TBitmap *Source, const TRectF &SrcRect, int DestX, int DestY)
{
    if (!Source || Source->m_image.isNull() || m_image.isNull())
        return;
    // Clamped while still floating point: a rectangle of huge or NaN sides converts to nothing.
    const auto clampTo = [](float v, int high) {
        // Rounds down and limits to the picture: in a picture 100 wide, -3 gives 0, 10.7 gives 10
        // and 500 gives 100.
        return std::isfinite(v) ? int(std::clamp(std::floor(double(v)), 0.0, double(high))) : 0;
    };
    const QImage &from = Source->m_image;
    const int left = clampTo(SrcRect.Left, from.width()), top = clampTo(SrcRect.Top, from.height());
    const int right = clampTo(SrcRect.Right, from.width()), bottom = clampTo(SrcRect.Bottom, from.height());
    if (right <= left || bottom <= top)
        return;
    // The right and bottom edges are exclusive, while QRect's corner points are inclusive, hence
    // the minus one. Left 2.5 and right 5.9 copy columns 2 to 4.
    const QRect part(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Both pictures may have a scene open; each is finished so the copy holds all that was drawn
    // and no second painter opens on the target.
    Source->EndOpenScene();
    EndOpenScene();
    const QImage piece = Source->m_image.copy(part); // a copy: the source may be this picture
    {
        QPainter painter(&m_image);
        // Transparent source pixels overwrite the target instead of letting it show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(DestX, DestY), piece);
    }
    Changed();
}

void TBitmap::LoadFromFile(const QString &fileName)
{
    QImageReader reader(fileName);
    SetImage(Decode(reader, fileName));
}

TBitmap *TBitmap::CreateFromFile(const QString &fileName)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(fileName);
    // Ownership passes to the caller. Until here the unique_ptr frees the bitmap if loading
    // raises.
    return bitmap.release();
}

void TBitmap::SaveToFile(const QString &fileName) const
{
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // A missing or unsupported suffix falls back to PNG data under the given name.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    QImageWriter writer(fileName, format);
    if (IsEmpty() || !writer.write(m_image))
        throw EBitmapSavingFailed(QStringLiteral("Saving bitmap failed (%1)").arg(fileName));
}

void TBitmap::LoadFromStream(QIODevice &stream)
{
    QImageReader reader(&stream);
    SetImage(Decode(reader, QStringLiteral("stream")));
}

void TBitmap::SaveToStream(QIODevice &stream, const char *format) const
{
    QImageWriter writer(&stream, format);
    if (IsEmpty() || !writer.write(m_image))
        throw EBitmapSavingFailed(QStringLiteral("Saving bitmap failed (stream)"));
}

void TBitmap::LoadFromStream(TStream *S)
{
    if (!S)
        throw EBitmapLoadingFailed(QStringLiteral("Loading bitmap failed (nil stream)"));
    // Remembered so a failed load can put the stream back where the caller had it.
    const qint64 start = S->GetPosition();
    // Takes everything from the position to the stream's end, so after success the position is not
    // necessarily right behind the picture. A position past the end gives an empty buffer, which
    // fails to decode.
    QByteArray bytes(qsizetype(std::max<qint64>(0, S->GetSize() - start)), Qt::Uninitialized);
    bytes.resize(qsizetype(S->Read(bytes.data(), bytes.size())));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        LoadFromStream(buffer);
    } catch (...) {
        S->SetPosition(start);
        throw;
    }
}

void TBitmap::SaveToStream(TStream *S) const
{
    if (!S)
        throw EBitmapSavingFailed(QStringLiteral("Saving bitmap failed (nil stream)"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded completely in memory first, so a failure to encode writes nothing to the stream.
    SaveToStream(buffer);
    if (S->Write(bytes.constData(), bytes.size()) != bytes.size())
        throw EBitmapSavingFailed(QStringLiteral("Saving bitmap failed (stream)"));
}

TBitmap *TBitmap::CreateThumbnail(int width, int height) const
{
    if (IsEmpty() || width <= 0 || height <= 0)
        return new TBitmap;
    // Fits inside the given box with the proportions kept: 400 x 200 into 100 x 100 gives 100 x
    // 50. The caller owns the new bitmap.
    return new TBitmap(m_image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TBitmap::LoadThumbnailFromFile(const QString &fileName, float fitWidth, float fitHeight)
{
    QImageReader reader(fileName);
    const QImage full = Decode(reader, fileName);
    // Fractions are cut off, and a side below one pixel counts as one, because scaling to zero
    // would give an empty picture.
    const int w = std::max(1, int(fitWidth)), h = std::max(1, int(fitHeight));
    SetImage(full.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TAlphaColor TBitmap::GetPixel(int x, int y) const
{
    if (!m_image.valid(x, y))
        return TAlphaColors::Null;
    // Pixels are stored premultiplied; this turns them back into a plain colour, with small
    // rounding losses at low alpha.
    return TAlphaColor(qUnpremultiply(m_image.pixel(x, y)));
}

void TBitmap::SetPixel(int x, int y, TAlphaColor color)
{
    if (!m_image.valid(x, y))
        return;
    EndOpenScene();
    m_image.setPixel(x, y, qPremultiply(color.Value));
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TBrushBitmap

TBrushBitmap::TBrushBitmap(std::function<void()> onChange) : m_bitmap(NewHeld<TBitmap>()), m_onChange(std::move(onChange))
{
    // The handler captures this object's address and reads m_onChange at call time. The bitmap is
    // owned here and deleted with the brush, so the address stays valid as long as the bitmap.
    m_bitmap->SetOnChange([this] {
        if (m_onChange)
            m_onChange();
    });
}

TBrushBitmap::~TBrushBitmap()
{
    delete m_bitmap;
}

void TBrushBitmap::SetBitmap(TBitmap *bitmap)
{
    // Copies the picture into the owned bitmap and takes no ownership; null empties it.
    m_bitmap->Assign(bitmap);
}

void TBrushBitmap::SetWrapMode(TWrapMode mode)
{
    if (mode == m_wrapMode)
        return;
    m_wrapMode = mode;
    if (m_onChange)
        m_onChange();
}

void TBrushBitmap::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TBrushBitmap *>(source)) {
        m_wrapMode = other->m_wrapMode;
        m_bitmap->Assign(other->m_bitmap); // tells the holder
        return;
    }
    TPersistent::Assign(source);
}

void TBrushBitmap::FillPath(QPainter &painter, const QPainterPath &path, const QRectF &box) const
{
    const QImage &image = m_bitmap->Image();
    if (image.isNull())
        return;
    if (m_wrapMode == TWrapMode::Tile) {
        // Filling the path is its own clip: no clip mask to build (costly for a turned shape).
        QBrush brush(image);
        // A texture brush starts its pattern at the painter's origin; the shift ties it to the
        // corner of the box, so the tiles move along with the shape.
        brush.setTransform(QTransform::fromTranslate(box.left(), box.top()));
        painter.fillPath(path, brush);
        return;
    }
    painter.save();
    // Intersecting keeps a clip already set by the caller; the restore below brings that clip
    // back.
    painter.setClipPath(path, Qt::IntersectClip);
    switch (m_wrapMode) {
    case TWrapMode::Tile:
        break;
    case TWrapMode::TileOriginal:
        painter.drawImage(box.topLeft(), image);
        break;
    case TWrapMode::TileStretch:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, image);
        break;
    }
    painter.restore();
}
