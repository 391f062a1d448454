#pragma once
// TvdPaintBox: a paint box that keeps its drawing in an off-screen bitmap and lets the user draw
// on it with the mouse or a finger: free-hand strokes, lines, rectangles, ellipses, bitmap
// stamps, or a clear to the background colour, in the colours and line thickness the script
// sets. The drawing form is built around one; scripts may also make their own.
//
// A shape starts at the press, is previewed on the control while the pointer moves and is
// committed to the bitmap at the release (the pen and the stamp commit at every move, leaving
// a trail). A resize stretches the drawing, as it last was, over the new size.
//
// Defaults: FuncDraw fdPen, Thickness 1, ForegroundColor $FF000000, BackgroundColor $FFFFFFFF
// (the colour the drawing starts in), NoFill False, no stamp. Main thread only.

#include "FMX.Graphics.h"
#include "FMX.Objects.h"

#include <QPainter>

#include <memory>

class TStream;

class TvdPaintBox : public TPaintBox {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor ForegroundColor READ GetForegroundColor WRITE SetForegroundColor)
    Q_PROPERTY(TAlphaColor BackgroundColor READ GetBackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(float Thickness READ GetThickness WRITE SetThickness)
    Q_PROPERTY(TFunctionDraw FuncDraw MEMBER ffDraw)
    Q_PROPERTY(bool NoFill MEMBER fnofill)
    Q_PROPERTY(TBitmap *BitmapStamp READ GetBitmapStamp WRITE SetBitmapStamp)

public:
    // The tool.
    enum TFunctionDraw { fdNone, fdPen, fdLine, fdRectangle, fdEllipse, fdFillBgr, fdBitmapStamp, fdPolyLine };
    Q_ENUM(TFunctionDraw)

    Q_INVOKABLE explicit TvdPaintBox(TComponent *AOwner = nullptr);
    ~TvdPaintBox() override;

    TAlphaColor GetForegroundColor() const { return ffgColor; }
    void SetForegroundColor(TAlphaColor value);
    TAlphaColor GetBackgroundColor() const { return fbgColor; }
    void SetBackgroundColor(TAlphaColor value);
    float GetThickness() const { return fThickness; }
    void SetThickness(float value);
    TBitmap *GetBitmapStamp() const { return fbmpstamp.get(); }
    // Keeps a copy; nil changes nothing.
    void SetBitmapStamp(TBitmap *value);
    TFunctionDraw FuncDraw() const { return ffDraw; }
    void SetFuncDraw(TFunctionDraw tool) { ffDraw = tool; }
    bool NoFill() const { return fnofill; }
    void SetNoFill(bool noFill) { fnofill = noFill; }
    bool Drawing() const { return fDrawing; }

    // Clears the drawing to color.
    Q_INVOKABLE void FillColor(TAlphaColor color);
    // The drawing as JPEG at quality 93 / as PNG, written at the stream's position.
    Q_INVOKABLE void SaveToJPEGStream(TStream *Stream);
    Q_INVOKABLE void SaveToStream(TStream *Stream);
    // In the format the extension names (PNG when it names none); failures raise.
    Q_INVOKABLE void SaveToFile(const QString &AFileName);
    // B gets a copy of the drawing.
    Q_INVOKABLE void SaveToBitmap(TBitmap *B);
    // B gets a thumbnail of width x height, but only when B already has a width.
    Q_INVOKABLE void SaveToBitmap(TBitmap *B, int Width, int Height);
    // B drawn at its own size into the top-left corner of the drawing.
    Q_INVOKABLE void LoadFromBitmap(TBitmap *B);
    // The drawing from the stream's picture (from its position on) / from a picture file;
    // unreadable pictures raise and leave the drawing as it was.
    Q_INVOKABLE void LoadFromStream(TStream *Stream);
    Q_INVOKABLE void LoadFromFile(const QString &AFileName);
    // B drawn centred on (X, Y); nil draws nothing.
    Q_INVOKABLE void StampBitmap(float X, float Y, TBitmap *B);
    // Text in the foreground colour with font F (the default font when nil), centred in the
    // 1000 x 10 box whose top-left corner is (X - 525, Y - 25): around (X - 25, Y - 20).
    Q_INVOKABLE void StampText(float X, float Y, TFont *F, const QString &Text);
    // Ends the pointer state without committing the shape.
    Q_INVOKABLE void MouseLeave();

    // The drawing itself (read-only use: tests, the drawing form's screenshot).
    const TBitmap &DrawingBitmap() const { return *fdrawbmp; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void DoMouseLeave() override;
    void Paint(QPainter &painter) override;
    void Resize() override;

private:
    void FFillerMod();
    // fcstroke anew: a solid stroke in the foreground colour, the thickness, round caps.
    void NewStroke();
    void StartShape(float x, float y);
    // The shape from pFrom to pTo with the current tool: the commit (onto the drawing) or the
    // preview (onto the control, after the drawing).
    void DrawShape(QPainter &painter, bool drawBitmapFirst);
    void Commit();
    // The painter on the drawing, kept open from the first committed segment of a stroke to
    // its end so a long stroke opens one painter; ended before anything else touches the drawing.
    QPainter &DrawingPainter();
    void EndDrawingPainter();
    // The drawing changed: the copy that a resize stretches is out of date.
    void DrawingChanged() { m_origStale = true; }

    std::unique_ptr<TStrokeBrush> ffillBrush;
    bool fDrawing = false;
    std::unique_ptr<TBitmap> fbmpstamp;
    TFunctionDraw ffDraw = fdPen;
    std::unique_ptr<TBitmap> fdrawbmp;
    // The drawing at its own size as it was last changed; taken when a resize needs it.
    std::unique_ptr<TBitmap> forigbmp;
    bool m_origStale = true;
    std::unique_ptr<QPainter> m_painter;
    QPen m_strokePen; // fcstroke as a pen
    TRectF fdrawrect;
    TPointF pFrom{-1, -1};
    TPointF pTo{-1, -1};
    float fThickness = 1;
    TAlphaColor ffgColor{0};
    TAlphaColor fbgColor{0};
    bool fnofill = false;
    std::unique_ptr<TBrush> fcbrush;
    std::unique_ptr<TStrokeBrush> fcstroke;
    bool MouseMoved = false;
    bool MouseDowned = false;
};
