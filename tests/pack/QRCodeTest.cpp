// The QR code: what it draws decodes back to its text (read with zbar), on screen too.

#include "PackTestSupport.h"
#include "Ux.QRCode.h"

#include <gtest/gtest.h>
#include <zbar.h>

namespace {

// The texts of every QR code zbar finds in the image.
using namespace zbar; // the library's C interface lives in this namespace under C++

// Renders texts as QR codes and reads the pictures back with zbar, so a test passes only if an
// independent reader gets the same text. Decode turns any image into 8-bit gray, scans it and
// returns the texts found, for codes drawn straight to an image and for a grab of a form.
QStringList Decode(const QImage &source)
{
    const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(gray.width() * gray.height());
    // Rows are copied one at a time because QImage may pad its scan lines, while zbar expects the
    // pixels packed at exactly the given width.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // Every symbology is switched off first and QR then on; the other order would leave nothing
    // enabled.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // No cleanup handler is passed, so zbar does not free the pixels; the byte array must outlive
    // the image.
    zbar_image_set_data(image, pixels.constData(), unsigned(pixels.size()), nullptr);
    QStringList texts;
    if (zbar_scan_image(scanner, image) > 0)
        for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            texts << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

TEST(QRCode, DecodesBackToItsText)
{
    const QString texts[] = {"abc", QString::fromUtf8("Çağrı merkezi: +90 212 555 00 00"),
                             "https://example.org/a?b=1&c=2"};
    for (const QString &text : texts) {
        TUxQRCode code;
        code.SetText(text);
        ASSERT_GT(code.ModuleCount(), 0);
        // Comparing with a list of one makes a missed code and an extra one fail alike.
        EXPECT_EQ(Decode(code.ToImage(4)), QStringList{text});
    }
}

TEST(QRCode, OnAFormTheGrabDecodes)
{
    TForm form;
    form.SetClientSize(200, 160);
    auto *code = new TUxQRCode(&form);
    code->SetParent(&form);
    code->SetBounds(20, 10, 150, 140);
    code->SetText("abc");
    form.Show();
    const QImage image = form.MakeScreenshot();
    SaveGrab(image, "pack-qrcode-grab.png");
    EXPECT_EQ(Decode(image), QStringList{"abc"});
}

TEST(QRCode, EmptyOrTooLongDrawsNothing)
{
    TUxQRCode code;
    EXPECT_EQ(code.ModuleCount(), 0);
    EXPECT_TRUE(code.ToImage(4).isNull());
    code.SetText(QString(8000, 'x')); // beyond the largest version
    EXPECT_EQ(code.ModuleCount(), 0);
    code.SetText("abc");
    const int small = code.ModuleCount();
    code.SetErrorLevel(TUxQRCodeErrorLevel::qrlHigh);
    // A higher error level needs more room, but a short text may still fit the same size, so equal
    // counts are accepted.
    EXPECT_GE(code.ModuleCount(), small);
    EXPECT_EQ(Decode(code.ToImage(3)), QStringList{"abc"});
}

} // namespace
