#pragma once
// The barcode scanner entry point (the forms' CallBarcodeReader and CallBarcodeReaderWithScript,
// and the join dialog). The desktop has no camera scanner: a scan tells the user so in the
// message dialog and delivers no code; no routine runs. It never raises.

#include "FMX.Forms.h"
#include "FMX.Graphics.h"

#include <QPointer>
#include <memory>

class TVdBarcodeScannerSession : public TComponent {
    Q_OBJECT

public:
    TVdBarcodeScannerSession(TCommonCustomForm *owner, TObject *target, const QString &afterScript);
    ~TVdBarcodeScannerSession() override;
    // Shows the unavailable message and frees the session.
    void Start();

    TObject *Target() const { return FTarget; }
    QString AfterScript() const { return FAfterScript; }

private:
    TObject *FTarget = nullptr;
    QString FAfterScript;
    QPointer<TCommonCustomForm> FHostForm;
    std::unique_ptr<TBitmap> FSection;
};

class TVdBarcodeScanner {
public:
    TVdBarcodeScanner() = delete;

    // A nil form or target does nothing.
    static void Scan(TCommonCustomForm *ownerForm, TObject *target, const QString &afterScript);
    static QString UnavailableText();
    // Fills TVdFormBridge::BarcodeScanner when nothing else does (once).
    static void Install();
};
