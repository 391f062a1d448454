#pragma once
// Brushes, gradients, bitmaps, fonts, text settings, path data and the canvas, with the
// QPainter helpers that draw with them.

#include "FMX.Types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class TCanvas;
class TStream;

QColor AlphaColorToQColor(TAlphaColor c);
TAlphaColor QColorToAlphaColor(const QColor &c);

VD_DECLARE_EXCEPTION(EBitmapLoadingFailed, Exception)
VD_DECLARE_EXCEPTION(EBitmapSavingFailed, Exception)

// ---------------------------------------------------------------------------------------------
// Bitmaps

// A picture in memory (32-bit, premultiplied ARGB). Its canvas draws into it between
// BeginScene and EndScene; holders hear of every change through the change callback.
class TBitmap : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "CreateFromFile")
    Q_PROPERTY(int Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(int Height READ GetHeight WRITE SetHeight)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(float BitmapScale READ GetBitmapScale WRITE SetBitmapScale)

public:
    Q_INVOKABLE TBitmap() = default;
    Q_INVOKABLE TBitmap(int width, int height);
    explicit TBitmap(const QImage &image);
    ~TBitmap() override;
    void Assign(const TPersistent *source) override;

    int GetWidth() const { return m_image.width(); }
    void SetWidth(int w) { SetSize(w, GetHeight()); }
    int GetHeight() const { return m_image.height(); }
    void SetHeight(int h) { SetSize(GetWidth(), h); }
    bool IsEmpty() const { return m_image.isNull(); }
    float GetBitmapScale() const { return m_scale; }
    void SetBitmapScale(float scale) { m_scale = scale > 0 ? scale : 1; }

    // A new size clears the picture to transparent; 0 in either side empties it.
    Q_INVOKABLE void SetSize(int width, int height);
    Q_INVOKABLE void Clear(TAlphaColor color);
    Q_INVOKABLE void ClearRect(const TRectF &rect, TAlphaColor color);
    // Scales the picture to the new size.
    Q_INVOKABLE void Resize(int width, int height);
    Q_INVOKABLE void FlipHorizontal();
    Q_INVOKABLE void FlipVertical();
    // Turns the picture by Angle degrees clockwise; the picture grows to hold the turned one.
    Q_INVOKABLE void Rotate(float Angle);
    // Every pixel that is not fully transparent takes the colour, keeping its own opacity.
    Q_INVOKABLE void ReplaceOpaqueColor(TAlphaColor Color);
    // Copies the part SrcRect of Source (this picture too) to DestX, DestY, pixels replaced, not
    // blended; what falls outside either picture is left out; nil copies nothing.
    Q_INVOKABLE void CopyFromBitmap(TBitmap *Source, const TRectF &SrcRect, int DestX, int DestY);

    // The format follows the file's contents when loading and its extension when saving (PNG
    // when the extension names none). Failures raise EBitmapLoadingFailed / EBitmapSavingFailed.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    // TBitmap.CreateFromFile: a new bitmap (the caller's) with the file's picture; a file that
    // cannot be read raises as LoadFromFile does and makes nothing.
    Q_INVOKABLE static TBitmap *CreateFromFile(const QString &fileName);
    Q_INVOKABLE void SaveToFile(const QString &fileName) const;
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream, const char *format = "PNG") const;
    // The same on a stream object: loading reads the picture (any format the layer reads) from
    // the stream's position to its end, saving writes a PNG at the position; both leave the
    // position after what they read or wrote. A stream that holds no readable picture raises
    // EBitmapLoadingFailed and keeps its position; nil raises the loading or saving error.
    Q_INVOKABLE void LoadFromStream(TStream *S);
    Q_INVOKABLE void SaveToStream(TStream *S) const;
    // The picture scaled to fit inside width x height, keeping its proportions; a new bitmap
    // the caller owns.
    Q_INVOKABLE TBitmap *CreateThumbnail(int width, int height) const;
    Q_INVOKABLE void LoadThumbnailFromFile(const QString &fileName, float fitWidth, float fitHeight);

    // Pixels as colours; outside the picture reading gives 0 and writing does nothing.
    Q_INVOKABLE TAlphaColor GetPixel(int x, int y) const;
    Q_INVOKABLE void SetPixel(int x, int y, TAlphaColor color);

    // Made on first use; an accessor, as the canvas's brushes hold bitmaps in turn.
    Q_INVOKABLE TCanvas *Canvas();
    const QImage &Image() const { return m_image; }
    QImage &ImageForWriting() { return m_image; }
    void SetImage(const QImage &image);
    // Tells the holders the picture changed (the canvas calls it at EndScene).
    void Changed();
    // The holder's callback; one holder at a time.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void EndOpenScene();

    QImage m_image;
    float m_scale = 1;
    std::unique_ptr<TCanvas> m_canvas;
    std::function<void()> m_onChange;
};

// ---------------------------------------------------------------------------------------------
// Gradients

class TGradientPoint : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(float Offset READ GetOffset WRITE SetOffset)

public:
    TGradientPoint(TAlphaColor color, float offset, std::function<void()> onChange)
        : m_color(color), m_offset(offset), m_onChange(std::move(onChange)) {}
    TAlphaColor GetColor() const { return m_color; }
    void SetColor(TAlphaColor c);
    float GetOffset() const { return m_offset; }
    void SetOffset(float offset);

private:
    TAlphaColor m_color;
    float m_offset;
    std::function<void()> m_onChange;
};

// The colour stops of a gradient, in offset order of their adding.
class TGradientPoints : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Points", "GetPoint")
    Q_CLASSINFO("DefaultProperty", "Points")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TGradientPoints(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    void Assign(const TPersistent *source) override;

    int Count() const { return int(m_points.size()); }
    // Raises EListError out of range.
    Q_INVOKABLE TGradientPoint *GetPoint(int index) const;
    // A stop of the colour at the offset (black at 0 when left out), to set up after adding.
    Q_INVOKABLE TGradientPoint *Add(TAlphaColor color = TAlphaColor(0xFF000000), float offset = 0);
    // Removes (and frees) the stop at index; raises EListError out of range.
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();

private:
    std::vector<std::unique_ptr<TGradientPoint>> m_points;
    std::function<void()> m_onChange;
};

// A linear gradient runs from StartPosition to StopPosition, given as fractions of the filled
// box; a radial one spreads from the box's centre.
class TGradient : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Fmx::TGradientStyle Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(TGradientPoints *Points READ Points)
    Q_PROPERTY(TPosition *StartPosition READ StartPosition)
    Q_PROPERTY(TPosition *StopPosition READ StopPosition)
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(TAlphaColor Color1 READ GetColor1 WRITE SetColor1)

public:
    explicit TGradient(std::function<void()> onChange = {});
    ~TGradient() override;
    void Assign(const TPersistent *source) override;

    TGradientStyle GetStyle() const { return m_style; }
    void SetStyle(TGradientStyle style);
    TGradientPoints *Points() const { return m_points; }
    TPosition *StartPosition() const { return m_start; }
    TPosition *StopPosition() const { return m_stop; }
    // The first and the last stop's colours (a stop is added when missing).
    TAlphaColor GetColor() const;
    void SetColor(TAlphaColor c);
    TAlphaColor GetColor1() const;
    void SetColor1(TAlphaColor c);

    QBrush ToQBrush(const QRectF &box) const;

private:
    void Changed();

    TGradientStyle m_style = TGradientStyle::Linear;
    TGradientPoints *m_points;
    TPosition *m_start;
    TPosition *m_stop;
    std::function<void()> m_onChange;
};

// The picture of a bitmap fill and how it covers the shape.
class TBrushBitmap : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TBitmap *Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(Fmx::TWrapMode WrapMode READ GetWrapMode WRITE SetWrapMode)

public:
    explicit TBrushBitmap(std::function<void()> onChange = {});
    ~TBrushBitmap() override;
    void Assign(const TPersistent *source) override;

    TBitmap *Bitmap() const { return m_bitmap; }
    // Copies the picture (the brush keeps its own bitmap).
    void SetBitmap(TBitmap *bitmap);
    TWrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(TWrapMode mode);

    // Covers path, whose box is box, with the picture.
    void FillPath(QPainter &painter, const QPainterPath &path, const QRectF &box) const;

private:
    TBitmap *m_bitmap;
    TWrapMode m_wrapMode = TWrapMode::Tile;
    std::function<void()> m_onChange;
};

// A fill: none, a solid colour, a gradient or a bitmap (a resource kind paints nothing).
class TBrush : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Fmx::TBrushKind Kind READ GetKind WRITE SetKind)
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)

public:
    TBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange = {});
    ~TBrush() override;
    void Assign(const TPersistent *source) override;

    TBrushKind GetKind() const { return m_kind; }
    void SetKind(TBrushKind kind);
    TAlphaColor GetColor() const { return m_color; }
    void SetColor(TAlphaColor color);
    // Accessors rather than properties: property walkers (text persistence) see a brush as its
    // kind and colour; scripts and property paths ("Fill.Bitmap.Bitmap") reach them all the same.
    Q_INVOKABLE TGradient *Gradient() const { return m_gradient; }
    Q_INVOKABLE TBrushBitmap *Bitmap() const { return m_bitmap; }

    bool Paints() const;
    // The solid colour as a Qt brush (no brush unless the kind is Solid).
    QBrush ToQBrush() const;
    // Any kind but Bitmap as a Qt brush laid over box.
    QBrush ToQBrush(const QRectF &box) const;
    // Fills path (whose box is box) with this brush, whatever its kind.
    void FillPath(QPainter &painter, const QPainterPath &path, const QRectF &box) const;

protected:
    void Changed();

private:
    TBrushKind m_kind;
    TAlphaColor m_color;
    TGradient *m_gradient;
    TBrushBitmap *m_bitmap;
    std::function<void()> m_onChange;
};

// An outline: a brush with a thickness.
class TStrokeBrush : public TBrush {
    Q_OBJECT
    Q_PROPERTY(float Thickness READ GetThickness WRITE SetThickness)
    Q_PROPERTY(Fmx::TStrokeCap Cap READ GetCap WRITE SetCap)
    Q_PROPERTY(Fmx::TStrokeJoin Join READ GetJoin WRITE SetJoin)
    Q_PROPERTY(Fmx::TStrokeDash Dash READ GetDash WRITE SetDash)

public:
    TStrokeBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange = {});
    void Assign(const TPersistent *source) override;

    float GetThickness() const { return m_thickness; }
    void SetThickness(float thickness);
    TStrokeCap GetCap() const { return m_cap; }
    void SetCap(TStrokeCap cap);
    TStrokeJoin GetJoin() const { return m_join; }
    void SetJoin(TStrokeJoin join);
    TStrokeDash GetDash() const { return m_dash; }
    void SetDash(TStrokeDash dash);
    bool Paints() const { return TBrush::Paints() && m_thickness > 0; }
    QPen ToQPen() const;

private:
    float m_thickness = 1;
    TStrokeCap m_cap = TStrokeCap::Flat;
    TStrokeJoin m_join = TStrokeJoin::Miter;
    TStrokeDash m_dash = TStrokeDash::Solid;
};

class TFont : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Family READ GetFamily WRITE SetFamily)
    Q_PROPERTY(float Size READ GetSize WRITE SetSize)
    Q_PROPERTY(Fmx::TFontStyles Style READ GetStyle WRITE SetStyle)

public:
    static constexpr float DefaultSize = 12;
    static QString DefaultFamily();

    // TFont.Create: a font of its own, which its maker frees.
    Q_INVOKABLE TFont() : TFont(std::function<void()>()) {}
    explicit TFont(std::function<void()> onChange);
    void Assign(const TPersistent *source) override;

    QString GetFamily() const { return m_family; }
    void SetFamily(const QString &family);
    float GetSize() const { return m_size; }
    void SetSize(float size);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles style);
    // The weight of the extended style on the 100..900 scale; 0 follows the bold style.
    int GetWeight() const { return m_weight; }
    void SetWeight(int weight);

    // Size counts logical pixels.
    QFont ToQFont() const;

private:
    void Changed();

    QString m_family;
    float m_size = DefaultSize;
    TFontStyles m_style;
    int m_weight = 0;
    std::function<void()> m_onChange;
};

class TTextSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TAlphaColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(Fmx::TTextAlign HorzAlign READ GetHorzAlign WRITE SetHorzAlign)
    Q_PROPERTY(Fmx::TTextAlign VertAlign READ GetVertAlign WRITE SetVertAlign)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(Fmx::TTextTrimming Trimming READ GetTrimming WRITE SetTrimming)

public:
    explicit TTextSettings(std::function<void()> onChange = {});
    ~TTextSettings() override;
    void Assign(const TPersistent *source) override;

    TFont *Font() const { return m_font; }
    TAlphaColor GetFontColor() const { return m_fontColor; }
    void SetFontColor(TAlphaColor c);
    TTextAlign GetHorzAlign() const { return m_horzAlign; }
    void SetHorzAlign(TTextAlign a);
    TTextAlign GetVertAlign() const { return m_vertAlign; }
    void SetVertAlign(TTextAlign a);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool w);
    TTextTrimming GetTrimming() const { return m_trimming; }
    void SetTrimming(TTextTrimming t);

    // Draws text inside rect with these settings.
    void DrawText(QPainter &painter, const QRectF &rect, const QString &text) const;

private:
    void Changed();

    TFont *m_font;
    TAlphaColor m_fontColor = TAlphaColors::Black;
    TTextAlign m_horzAlign = TTextAlign::Leading;
    TTextAlign m_vertAlign = TTextAlign::Center;
    bool m_wordWrap = false;
    TTextTrimming m_trimming = TTextTrimming::None;
    std::function<void()> m_onChange;
};

// Draws text in rect with a font, colour and alignments (the canvas and text settings share it).
// With rightToLeft the text runs from the right and a leading alignment is the right edge.
void DrawTextIn(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, TAlphaColor color,
                TTextAlign horz, TTextAlign vert, bool wordWrap, bool trim, bool rightToLeft = false);

// ---------------------------------------------------------------------------------------------
// Path data

// A figure made of lines and curves. Data reads and writes it as SVG path text (M, L, H, V,
// C, S, Q, T, A and Z, upper case absolute, lower case relative); a text it cannot read
// raises EArgumentException and leaves the figure as it was.
class TPathData : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Data READ GetData WRITE SetData)
    Q_PROPERTY(int Count READ Count)

public:
    explicit TPathData(std::function<void()> onChange = {}) : m_onChange(std::move(onChange)) {}
    void Assign(const TPersistent *source) override;

    QString GetData() const;
    void SetData(const QString &svg);
    int Count() const { return m_path.elementCount(); }
    Q_INVOKABLE bool IsEmpty() const { return m_path.isEmpty(); }
    // Where the path ends now ((0, 0) for an empty one); the relative steps go from there.
    Q_INVOKABLE TPointF LastPoint() const { return TPointF(m_path.currentPosition()); }

    Q_INVOKABLE void MoveTo(const TPointF &p);
    Q_INVOKABLE void LineTo(const TPointF &p);
    Q_INVOKABLE void QuadCurveTo(const TPointF &control, const TPointF &end);
    Q_INVOKABLE void CurveTo(const TPointF &control1, const TPointF &control2, const TPointF &end);
    Q_INVOKABLE void ClosePath();
    Q_INVOKABLE void AddEllipse(const TRectF &rect);
    Q_INVOKABLE void AddRectangle(const TRectF &rect, float xRadius, float yRadius);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE TRectF GetBounds() const;
    Q_INVOKABLE void MoveToRel(const TPointF &P);
    Q_INVOKABLE void LineToRel(const TPointF &P);
    Q_INVOKABLE void HLineTo(float X);
    Q_INVOKABLE void VLineTo(float Y);
    // An arc of the ellipse around Center with the radii, from StartAngle over SweepAngle
    // (degrees, clockwise on the screen), joined to the path by a line (an empty path starts at
    // the arc).
    Q_INVOKABLE void AddArc(const TPointF &Center, const TPointF &Radius, float StartAngle, float SweepAngle);
    // Appends another path's figures (nil adds nothing).
    Q_INVOKABLE void AddPath(TPathData *APath);
    Q_INVOKABLE void Translate(float dX, float dY);
    Q_INVOKABLE void Scale(float scaleX, float scaleY);
    // Moves and stretches the path so that its bounds fill the rectangle (a side of no extent
    // keeps its size).
    Q_INVOKABLE void FitToRect(const TRectF &ARect);

    const QPainterPath &Path() const { return m_path; }
    void SetPath(const QPainterPath &path);

private:
    void Changed();

    QPainterPath m_path;
    std::function<void()> m_onChange;
};

// Parses SVG path text; false (path untouched) when the text is not valid path data.
bool ParseSvgPath(const QString &text, QPainterPath &path);

// ---------------------------------------------------------------------------------------------
// Canvas

// Draws with its Fill, Stroke and Font on a target: a bitmap (between BeginScene and EndScene,
// which commits the picture) or the painter of a control being painted. Without a scene and
// without a painter, drawing does nothing.
class TCanvas : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TBrush *Fill READ Fill)
    Q_PROPERTY(TStrokeBrush *Stroke READ Stroke)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(int Width READ GetWidth)
    Q_PROPERTY(int Height READ GetHeight)

public:
    // A canvas over a bitmap's picture.
    explicit TCanvas(TBitmap *bitmap);
    // A canvas over whatever device provides, committed with commit at the outermost EndScene.
    TCanvas(std::function<QPaintDevice *()> device, std::function<void()> commit);
    ~TCanvas() override;

    TBrush *Fill() const { return m_fill; }
    TStrokeBrush *Stroke() const { return m_stroke; }
    TFont *Font() const { return m_font; }
    int GetWidth() const;
    int GetHeight() const;

    // Scenes nest; true when drawing can begin.
    Q_INVOKABLE bool BeginScene();
    Q_INVOKABLE void EndScene();
    bool InScene() const { return m_sceneDepth > 0; }
    // Paint in progress: drawing goes to painter until DetachPainter.
    void AttachPainter(QPainter *painter);
    void DetachPainter();

    Q_INVOKABLE void Clear(TAlphaColor color);
    Q_INVOKABLE void ClearRect(const TRectF &rect, TAlphaColor color);
    Q_INVOKABLE void DrawLine(const TPointF &from, const TPointF &to, float opacity);
    Q_INVOKABLE void DrawRect(const TRectF &rect, float xRadius, float yRadius, Fmx::TCorners corners, float opacity);
    Q_INVOKABLE void FillRect(const TRectF &rect, float xRadius, float yRadius, Fmx::TCorners corners, float opacity);
    Q_INVOKABLE void DrawEllipse(const TRectF &rect, float opacity);
    Q_INVOKABLE void FillEllipse(const TRectF &rect, float opacity);
    // Angles in degrees, clockwise from the positive x axis, as the framework counts them.
    Q_INVOKABLE void DrawArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, float opacity);
    Q_INVOKABLE void FillArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, float opacity);
    Q_INVOKABLE void DrawPath(TPathData *path, float opacity);
    Q_INVOKABLE void FillPath(TPathData *path, float opacity);
    Q_INVOKABLE void DrawBitmap(TBitmap *bitmap, const TRectF &source, const TRectF &dest, float opacity, bool highSpeed = false);
    // The text in its rectangle with the fill's colour, the alignments and the flags.
    Q_INVOKABLE void FillText(const TRectF &ARect, const QString &AText, bool WordWrap, float AOpacity,
                              Fmx::TFillTextFlags Flags = {}, Fmx::TTextAlign ATextAlign = Fmx::TTextAlign::Leading,
                              Fmx::TTextAlign AVTextAlign = Fmx::TTextAlign::Center);
    Q_INVOKABLE float TextWidth(const QString &text) const;
    Q_INVOKABLE float TextHeight(const QString &text) const;

private:
    // The painter to draw with, or nullptr; prepared with the opacity.
    QPainter *Begin(float opacity);
    void End();
    void StrokePath(const QPainterPath &path, float opacity);
    void FillShape(const QPainterPath &path, float opacity);

    std::function<QPaintDevice *()> m_device;
    std::function<void()> m_commit;
    std::unique_ptr<QPainter> m_scenePainter;
    QPainter *m_attached = nullptr;
    int m_sceneDepth = 0;
    TBrush *m_fill;
    TStrokeBrush *m_stroke;
    TFont *m_font;
};

VD_EVENT_TYPE(TPaintEvent, TObject *, TCanvas *, const TRectF &);
Q_DECLARE_METATYPE(TPaintEvent)
