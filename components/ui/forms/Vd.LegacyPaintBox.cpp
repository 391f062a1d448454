/*
 * A paint box that keeps its drawing in the bitmap fdrawbmp and lets the pointer draw on it. The
 * mouse methods keep the start and end of the current shape in pFrom and pTo; Commit draws it into
 * the bitmap, and Paint shows the bitmap with the unfinished shape on top as a preview. One
 * QPainter stays open on the bitmap through a stroke, so code that reads, replaces or paints the
 * bitmap by another way must call EndDrawingPainter first. Resize stretches the drawing from the
 * copy in forigbmp.
 */
#include "Vd.LegacyPaintBox.h"

#include "System.Classes.Streams.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {

constexpr TAlphaColor kClearBlack{0xFF000000};

// The picture encoded in format, written at the stream's position.
void WriteImage(const TBitmap &bitmap, TStream *stream, const char *format, int quality)
{
    if (!stream)
        return;
    // The picture is encoded in memory first, so a failed encoding raises before a byte reaches
    // the stream.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // JPEG has no alpha: the picture goes on black, as an opaque drawing would be anyway.
    const QImage image = qstrcmp(format, "JPEG") == 0 ? bitmap.Image().convertToFormat(QImage::Format_RGB32)
                                                       : bitmap.Image();
    if (bitmap.IsEmpty() || !writer.write(image))
        throw EBitmapSavingFailed(QStringLiteral("Saving bitmap failed (stream)"));
    stream->Write(bytes.constData(), bytes.size());
}

QByteArray RestOf(TStream *stream)
{
    QByteArray bytes;
    if (!stream)
        return bytes;
    // Only what lies after the current position counts: a stream of 100 bytes at position 40 gives
    // at most 60.
    const qint64 count = stream->GetSize() - stream->GetPosition();
    if (count <= 0)
        return bytes;
    bytes.resize(count);
    // The second resize cuts the buffer to what Read returned, so a short read leaves no filler at
    // the end.
    bytes.resize(stream->Read(bytes.data(), count));
    return bytes;
}

int Whole(float value)
{
    // Rounds to the nearest pixel and keeps bitmap sizes from going negative: 99.5 gives 100, -3
    // gives 0.
    return std::max(0, int(std::lround(value)));
}

} // namespace

TvdPaintBox::TvdPaintBox(TComponent *AOwner) : TPaintBox(AOwner)
{
    if (auto *parent = qobject_cast<TFmxObject *>(AOwner))
        SetParent(parent);
    SetAlign(TAlignLayout::Client);
    fdrawrect = TRectF(0, 0, GetWidth(), GetHeight());
    fdrawbmp = std::make_unique<TBitmap>(Whole(GetWidth()), Whole(GetHeight()));
    forigbmp = std::make_unique<TBitmap>(Whole(GetWidth()), Whole(GetHeight()));
    forigbmp->Clear(kClearBlack);
    // The colours are set before the fill, because FillColor paints with fbgColor and the setters
    // also make the brush and the stroke that drawing relies on.
    SetBackgroundColor(TAlphaColor{0xFFFFFFFF});
    SetForegroundColor(TAlphaColor{0xFF000000});
    FillColor(fbgColor);
    FFillerMod();
}

TvdPaintBox::~TvdPaintBox()
{
    // The painter must end while the bitmap it draws on still exists.
    EndDrawingPainter();
}

void TvdPaintBox::SetForegroundColor(TAlphaColor value)
{
    // The test of fcstroke lets the first call through even when the colour is unchanged;
    // otherwise no stroke would be made.
    if (value == ffgColor && fcstroke)
        return;
    ffgColor = value;
    NewStroke();
}

void TvdPaintBox::SetThickness(float value)
{
    if (value == fThickness)
        return;
    fThickness = value;
    NewStroke();
}

void TvdPaintBox::NewStroke()
{
    fcstroke = std::make_unique<TStrokeBrush>(TBrushKind::Solid, ffgColor);
    fcstroke->SetThickness(fThickness);
    fcstroke->SetCap(TStrokeCap::Round);
    // The pen is worked out once per change of colour or thickness, so drawing a segment needs no
    // conversion.
    m_strokePen = fcstroke->ToQPen();
    FFillerMod();
}

void TvdPaintBox::SetBackgroundColor(TAlphaColor value)
{
    if (value == fbgColor && fcbrush)
        return;
    fbgColor = value;
    fcbrush = std::make_unique<TBrush>(TBrushKind::Solid, fbgColor);
}

void TvdPaintBox::SetBitmapStamp(TBitmap *value)
{
    if (!value)
        return;
    // The stamp is a copy owned by the paint box; the caller keeps its bitmap. A null value leaves
    // the earlier stamp in place.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(value);
    fbmpstamp = std::move(copy);
}

void TvdPaintBox::FFillerMod()
{
    if (!ffillBrush)
        ffillBrush = std::make_unique<TStrokeBrush>(TBrushKind::Solid, ffgColor);
    ffillBrush->SetThickness(fThickness);
    ffillBrush->SetCap(TStrokeCap::Round);
    ffillBrush->SetJoin(TStrokeJoin::Round);
    ffillBrush->SetColor(ffgColor);
}

// --- Drawing ---------------------------------------------------------------------------------

void TvdPaintBox::DrawShape(QPainter &painter, bool drawBitmapFirst)
{
    // Paint passes true to get the stored drawing, stretched to fdrawrect, under the preview.
    // Commit passes false, since it is already drawing into that bitmap.
    if (drawBitmapFirst)
        painter.drawImage(fdrawrect.ToQRectF(), fdrawbmp->Image());
    if (ffDraw == fdNone || !fDrawing)
        return;
    const QPointF from(pFrom.X, pFrom.Y);
    const QPointF to(pTo.X, pTo.Y);
    // Normalizing allows a drag in any direction: from (50, 40) to (10, 10) gives the box at (10,
    // 10), 40 wide and 30 high.
    const QRectF box = QRectF(from, to).normalized();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (ffDraw) {
    case fdPen:
    case fdLine:
        // The pen commits a segment at every move; a press and release on one point leaves a dot.
        painter.setPen(m_strokePen);
        painter.drawLine(from, to);
        break;
    case fdRectangle:
    case fdEllipse: {
        QPainterPath path;
        ffDraw == fdRectangle ? path.addRect(box) : path.addEllipse(box);
        // The fill goes first so that the outline stays whole on top of it.
        if (!fnofill)
            painter.fillPath(path, fcbrush->ToQBrush());
        if (fcstroke->Paints())
            painter.strokePath(path, m_strokePen);
        break;
    }
    case fdFillBgr:
        // Source mode replaces the pixels instead of blending, so a translucent background colour
        // does not let the old drawing show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()),
                         AlphaColorToQColor(fbgColor));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case fdBitmapStamp:
        if (fbmpstamp && !fbmpstamp->IsEmpty()) {
            const QImage &stamp = fbmpstamp->Image();
            // The pointer marks the middle of the stamp: a 20 by 10 stamp at (100, 50) is drawn
            // from (90, 45).
            painter.drawImage(QPointF(to.x() - stamp.width() / 2.0, to.y() - stamp.height() / 2.0), stamp);
        }
        break;
    case fdNone:
    case fdPolyLine:
        break;
    }
}

QPainter &TvdPaintBox::DrawingPainter()
{
    // Opened at the first commit and reused until EndDrawingPainter, which spares a new painter
    // for each segment of a stroke.
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&fdrawbmp->ImageForWriting());
        m_painter->setRenderHint(QPainter::Antialiasing);
    }
    return *m_painter;
}

void TvdPaintBox::EndDrawingPainter()
{
    m_painter.reset();
}

void TvdPaintBox::Commit()
{
    if (fdrawbmp->IsEmpty())
        return;
    QPainter &painter = DrawingPainter();
    if (ffDraw == fdPen) {
        // The hot path of a stroke: one segment on the open painter, nothing else set up.
        if (fcstroke->Paints()) {
            painter.setPen(m_strokePen);
            painter.drawLine(QPointF(pFrom.X, pFrom.Y), QPointF(pTo.X, pTo.Y));
        }
    } else {
        // Save and restore keep the shape's pen and composition mode from staying on the shared
        // painter.
        painter.save();
        DrawShape(painter, false);
        painter.restore();
    }
    DrawingChanged();
}

void TvdPaintBox::FillColor(TAlphaColor color)
{
    EndDrawingPainter();
    fdrawbmp->Clear(color);
    DrawingChanged();
    Repaint();
}

// --- Pointer ---------------------------------------------------------------------------------

void TvdPaintBox::StartShape(float x, float y)
{
    // A second button pressed during a shape does not move its start.
    if (fDrawing || ffDraw == fdNone)
        return;
    pFrom = pTo = TPointF(x, y);
    fDrawing = true;
}

void TvdPaintBox::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TPaintBox::MouseDown(button, shift, x, y);
    StartShape(x, y);
    MouseDowned = true;
}

void TvdPaintBox::MouseMove(TShiftState shift, float x, float y)
{
    TPaintBox::MouseMove(shift, x, y);
    // A background fill waits for the release; moving the pointer does nothing for it.
    if (!fDrawing || ffDraw == fdFillBgr)
        return;
    pTo = TPointF(x, y);
    if (ffDraw == fdBitmapStamp || ffDraw == fdPen) {
        Commit();
        // The next segment starts where this one ended: moves from (0, 0) to (5, 5) and (9, 5)
        // commit two joined lines. Other shapes keep pFrom and only stretch the preview.
        pFrom = pTo;
    }
    Repaint();
    MouseMoved = true;
}

void TvdPaintBox::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TPaintBox::MouseUp(button, shift, x, y);
    // A release without a press still starts a shape, with both ends on the release point, so the
    // code below can commit it.
    if (!MouseDowned && !fDrawing)
        StartShape(x, y);
    MouseMoved = false;
    MouseDowned = false;
    if (fDrawing) {
        pTo = TPointF(x, y);
        // Commit must run while fDrawing is still set, because DrawShape draws no shape without
        // it.
        Commit();
        EndDrawingPainter();
        fDrawing = false;
        pFrom = pTo = TPointF(-1, -1);
    }
    Repaint();
}

void TvdPaintBox::MouseLeave()
{
    // Leaving drops a shape that was only previewed, such as a half-drawn line; pen segments and
    // stamps already committed stay in the bitmap.
    EndDrawingPainter();
    MouseMoved = false;
    MouseDowned = false;
    fDrawing = false;
    pFrom = pTo = TPointF(-1, -1);
    Repaint();
}

void TvdPaintBox::DoMouseLeave()
{
    TPaintBox::DoMouseLeave();
    MouseLeave();
}

void TvdPaintBox::Paint(QPainter &painter)
{
    TPaintBox::Paint(painter);
    painter.save();
    DrawShape(painter, true);
    painter.restore();
}

void TvdPaintBox::Resize()
{
    TPaintBox::Resize();
    // A resize that arrives before the constructor has made the bitmap ends here.
    if (!fdrawbmp)
        return;
    EndDrawingPainter();
    // The copy is taken now rather than at every change, so a long stroke copies nothing; a
    // resize that follows another one stretches the same copy, without losing detail.
    if (m_origStale && !fdrawbmp->IsEmpty()) {
        forigbmp->SetImage(fdrawbmp->Image());
        m_origStale = false;
    }
    fdrawrect = TRectF(0, 0, GetWidth(), GetHeight());
    fdrawbmp->SetSize(Whole(GetWidth()), Whole(GetHeight()));
    fdrawbmp->Clear(kClearBlack);
    if (!fdrawbmp->IsEmpty() && !forigbmp->IsEmpty()) {
        QPainter painter(&fdrawbmp->ImageForWriting());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, fdrawbmp->GetWidth(), fdrawbmp->GetHeight()), forigbmp->Image());
    }
    Repaint();
}

// --- Pictures in and out ---------------------------------------------------------------------

void TvdPaintBox::SaveToJPEGStream(TStream *Stream)
{
    EndDrawingPainter();
    WriteImage(*fdrawbmp, Stream, "JPEG", 93);
}

void TvdPaintBox::SaveToStream(TStream *Stream)
{
    EndDrawingPainter();
    WriteImage(*fdrawbmp, Stream, "PNG", -1);
}

void TvdPaintBox::SaveToFile(const QString &AFileName)
{
    EndDrawingPainter();
    fdrawbmp->SaveToFile(AFileName);
}

void TvdPaintBox::SaveToBitmap(TBitmap *B)
{
    EndDrawingPainter();
    if (B)
        B->Assign(fdrawbmp.get());
}

void TvdPaintBox::SaveToBitmap(TBitmap *B, int Width, int Height)
{
    EndDrawingPainter();
    if (!B || B->GetWidth() == 0)
        return;
    // The thumbnail belongs to this method and is freed after B has taken its content.
    std::unique_ptr<TBitmap> thumbnail(fdrawbmp->CreateThumbnail(Width, Height));
    B->Assign(thumbnail.get());
}

void TvdPaintBox::LoadFromBitmap(TBitmap *B)
{
    EndDrawingPainter();
    if (!B || B->IsEmpty() || fdrawbmp->IsEmpty())
        return;
    {
        QPainter painter(&fdrawbmp->ImageForWriting());
        // Drawn unscaled from the top left corner over the present drawing: a larger picture is
        // cut off, and a smaller one leaves the rest as it was.
        painter.drawImage(QPointF(0, 0), B->Image());
    }
    DrawingChanged();
    Repaint();
}

void TvdPaintBox::LoadFromStream(TStream *Stream)
{
    EndDrawingPainter();
    // Loading starts at the stream's current position, so a picture stored behind other data can
    // be read.
    QByteArray bytes = RestOf(Stream);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fdrawbmp->LoadFromStream(buffer);
    DrawingChanged();
    Repaint();
}

void TvdPaintBox::LoadFromFile(const QString &AFileName)
{
    EndDrawingPainter();
    fdrawbmp->LoadFromFile(AFileName);
    DrawingChanged();
    Repaint();
}

void TvdPaintBox::StampBitmap(float X, float Y, TBitmap *B)
{
    EndDrawingPainter();
    if (B && !B->IsEmpty() && !fdrawbmp->IsEmpty()) {
        QPainter painter(&fdrawbmp->ImageForWriting());
        // X and Y are the centre of the picture, as with the pointer's stamp, but B is used
        // directly and fbmpstamp is left alone.
        painter.drawImage(QPointF(X - B->GetWidth() / 2.0, Y - B->GetHeight() / 2.0), B->Image());
    }
    DrawingChanged();
    Repaint();
}

void TvdPaintBox::StampText(float X, float Y, TFont *F, const QString &Text)
{
    EndDrawingPainter();
    if (!Text.isEmpty() && !fdrawbmp->IsEmpty()) {
        const TFont fallback;
        // A null font falls back to a default TFont; the text takes the foreground colour in
        // either case.
        const QFont font = (F ? F : &fallback)->ToQFont();
        QPainter painter(&fdrawbmp->ImageForWriting());
        painter.setRenderHint(QPainter::TextAntialiasing);
        DrawTextIn(painter, QRectF(X - 525, Y - 25, 1000, 10), Text, font, ffgColor, TTextAlign::Center,
                   TTextAlign::Center, false, false);
    }
    DrawingChanged();
    Repaint();
}
