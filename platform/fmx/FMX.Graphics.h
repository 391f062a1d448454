#pragma once
// Brushes, fonts and text settings, and the QPainter helpers that draw with them.

#include "FMX.Types.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

QColor AlphaColorToQColor(TAlphaColor c);
TAlphaColor QColorToAlphaColor(const QColor &c);

// A fill: its kind and colour. Kinds other than None and Solid paint as Solid.
class TBrush : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Fmx::TBrushKind Kind READ GetKind WRITE SetKind)
    Q_PROPERTY(TAlphaColor Color READ GetColor WRITE SetColor)

public:
    TBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange = {});
    void Assign(const TPersistent *source) override;

    TBrushKind GetKind() const { return m_kind; }
    void SetKind(TBrushKind kind);
    TAlphaColor GetColor() const { return m_color; }
    void SetColor(TAlphaColor color);

    bool Paints() const { return m_kind != TBrushKind::None && m_color.A() != 0; }
    QBrush ToQBrush() const;

protected:
    void Changed();

private:
    TBrushKind m_kind;
    TAlphaColor m_color;
    std::function<void()> m_onChange;
};

// An outline: a brush with a thickness.
class TStrokeBrush : public TBrush {
    Q_OBJECT
    Q_PROPERTY(float Thickness READ GetThickness WRITE SetThickness)

public:
    TStrokeBrush(TBrushKind kind, TAlphaColor color, std::function<void()> onChange = {});
    void Assign(const TPersistent *source) override;

    float GetThickness() const { return m_thickness; }
    void SetThickness(float thickness);
    bool Paints() const { return TBrush::Paints() && m_thickness > 0; }
    QPen ToQPen() const;

private:
    float m_thickness = 1;
};

class TFont : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Family READ GetFamily WRITE SetFamily)
    Q_PROPERTY(float Size READ GetSize WRITE SetSize)
    Q_PROPERTY(Fmx::TFontStyles Style READ GetStyle WRITE SetStyle)

public:
    static constexpr float DefaultSize = 12;
    static QString DefaultFamily();

    explicit TFont(std::function<void()> onChange = {});
    void Assign(const TPersistent *source) override;

    QString GetFamily() const { return m_family; }
    void SetFamily(const QString &family);
    float GetSize() const { return m_size; }
    void SetSize(float size);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles style);

    // Size counts logical pixels.
    QFont ToQFont() const;

private:
    void Changed();

    QString m_family;
    float m_size = DefaultSize;
    TFontStyles m_style;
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
