#pragma once
// The program's answers to the form bridge's service seams, installed once at start by the
// program entry and vdrun-runtime:
//   - pictures (TVdFormBridge::BitmapLoader): an http or https address is fetched (time-outs
//     and a size cap), a local file is read, and any other text is taken as the name of an
//     asset of the open project and loaded from the address the project host resolves it to;
//   - the image picker (TVdSystemGlobals::PickImageHandler), only when nothing filled it (the
//     component library's answer is that this platform has no picker): the user chooses a
//     picture file through the file dialog seam and it becomes the image's bitmap;
//   - the barcode scanner (TVdFormBridge::BarcodeScanner): the desktop has no camera scanner,
//     so it tells the user so and delivers no code.

#include <QString>

#include <functional>

class TBitmap;
class TCommonCustomForm;
class TComponent;
class TImage;

class TVdFormSeams {
public:
    TVdFormSeams() = delete;

    // The address of an asset name of the open project (http, https or a file URL), or empty.
    using TAssetResolver = std::function<QString(const QString &name)>;

    // Fills the three seams; resolver may be empty (no project host: asset names load nothing).
    static void Install(TAssetResolver resolver);

    // The seams' own procedures, for tests and for callers that want one directly.
    static bool LoadPicture(const QString &source, TBitmap *bitmap, const TAssetResolver &resolver);
    static void PickImage(TCommonCustomForm *form, TImage *image);
    static void ScanBarcode(TCommonCustomForm *form, TComponent *target, const QString &afterRoutine);

    // The text the scanner shows on this platform.
    static QString ScannerUnavailableText();
};
