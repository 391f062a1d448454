#pragma once
// TUxQRCode: draws its text as a QR code (encoded with libqrencode, as UTF-8 bytes).
//
// The code is drawn square and centred, as large as the control allows in whole pixels per
// module, with the four-module quiet zone readers expect. An empty text, or one too long for a
// QR code, draws nothing.

#include "Ux.Types.h"
#include "FMX.Controls.h"

#include <QImage>


class TUxQRCode : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(Ux::TUxQRCodeErrorLevel ErrorLevel READ ErrorLevel WRITE SetErrorLevel)
    Q_PROPERTY(TAlphaColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TAlphaColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)

public:
    static constexpr int QuietZone = 4;

    explicit TUxQRCode(TComponent *owner = nullptr);

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    TUxQRCodeErrorLevel ErrorLevel() const { return m_level; }
    void SetErrorLevel(TUxQRCodeErrorLevel level);
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor c);
    TAlphaColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(TAlphaColor c);

    // Modules per side of the current code; 0 when there is none.
    int ModuleCount() const { return m_modules.isNull() ? 0 : m_modules.width(); }
    // The code with its quiet zone, each module scale pixels square; a null image when none.
    QImage ToImage(int scale) const;

    // One pixel per module, dark modules 1 (a null image for an empty or too long text).
    static QImage Encode(const QString &text, TUxQRCodeErrorLevel level);

protected:
    void Paint(QPainter &painter) override;

private:
    void Rebuild();

    QString m_text;
    TUxQRCodeErrorLevel m_level = TUxQRCodeErrorLevel::qrlMedium;
    TAlphaColor m_color = TAlphaColors::Black;
    TAlphaColor m_background = TAlphaColors::White;
    QImage m_modules; // Format_Mono, one pixel per module
};
