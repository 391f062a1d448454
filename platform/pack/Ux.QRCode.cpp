/*
 * Turns a text into a matrix of dark and light modules and paints it scaled to the control. A new
 * text or error level goes through Rebuild, which stores the result of Encode in m_modules; a new
 * colour only repaints, as the matrix holds no colours of its own choosing. Paint and ToImage both
 * read the stored matrix and add the quiet zone themselves.
 */
#include "Ux.QRCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

TUxQRCode::TUxQRCode(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 120, 120);
}

void TUxQRCode::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Rebuild();
}

void TUxQRCode::SetErrorLevel(TUxQRCodeErrorLevel level)
{
    if (level == m_level)
        return;
    m_level = level;
    Rebuild();
}

void TUxQRCode::SetColor(TAlphaColor c)
{
    m_color = c;
    Repaint();
}

void TUxQRCode::SetBackgroundColor(TAlphaColor c)
{
    m_background = c;
    Repaint();
}

void TUxQRCode::Rebuild()
{
    m_modules = Encode(m_text, m_level);
    Repaint();
}

QImage TUxQRCode::Encode(const QString &text, TUxQRCodeErrorLevel level)
{
    if (text.isEmpty())
        return {};
    // The level is used as an index, so the enumerators must keep this order, from least to most
    // error correction, starting at 0.
    static constexpr QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray bytes = text.toUtf8();
    // Encoded as bytes (version chosen by the library), so any text survives unchanged.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          levels[int(level)]),
        &QRcode_free);
    if (!code)
        return {}; // too long for any version
    const int n = code->width;
    QImage image(n, n, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // The library stores the modules row by row, one byte each; only the lowest bit says dark or
    // light, so the others are masked off.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image.setPixel(x, y, code->data[y * n + x] & 1);
    return image;
}

QImage TUxQRCode::ToImage(int scale) const
{
    if (m_modules.isNull() || scale < 1)
        return {};
    // The smallest QR code has 21 modules: with 4 more on each side and scale 4, the image is 29 *
    // 4 = 116 pixels wide.
    const int side = (ModuleCount() + 2 * QuietZone) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(AlphaColorToQColor(m_background));
    QPainter painter(&image);
    // Moves the origin past the quiet zone, so the loops can count modules from 0.
    painter.translate(QuietZone * scale, QuietZone * scale);
    for (int y = 0; y < ModuleCount(); ++y)
        for (int x = 0; x < ModuleCount(); ++x)
            if (m_modules.pixelIndex(x, y))
                painter.fillRect(x * scale, y * scale, scale, scale, AlphaColorToQColor(m_color));
    return image;
}

void TUxQRCode::Paint(QPainter &painter)
{
    if (m_modules.isNull())
        return;
    const int total = ModuleCount() + 2 * QuietZone;
    const float side = std::min(GetWidth(), GetHeight());
    // Whole pixels per module keep the edges sharp; a control too small for one per module
    // draws the code scaled down rather than not at all.
    const float scale = side >= total ? std::floor(side / total) : side / total;
    // For 21 modules in a 120 by 120 control, total is 29, scale floor(120 / 29) = 4 and size 116,
    // leaving 2 pixels on each side.
    const float size = scale * total;
    const QPointF origin((GetWidth() - size) / 2, (GetHeight() - size) / 2);
    painter.fillRect(QRectF(origin, QSizeF(size, size)), AlphaColorToQColor(m_background));
    const QColor ink = AlphaColorToQColor(m_color);
    for (int y = 0; y < ModuleCount(); ++y)
        for (int x = 0; x < ModuleCount(); ++x)
            if (m_modules.pixelIndex(x, y))
                painter.fillRect(QRectF(origin.x() + (x + QuietZone) * scale, origin.y() + (y + QuietZone) * scale, scale, scale), ink);
}
