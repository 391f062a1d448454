/*
 * Turns a scan request into a one-shot session. Install fills the form bridge's slot with a lambda
 * that forwards to Scan, and Scan creates a session on the heap that shows one text and frees
 * itself before control returns to the form.
 */
#include "Vd.BarcodeScanner.h"

#include "Vd.VandrelRttiBridge.Forms.h"

#include "FMX.ScripterMachine.h"
#include "System.SysUtils.h"

TVdBarcodeScannerSession::TVdBarcodeScannerSession(TCommonCustomForm *owner, TObject *target, const QString &afterScript)
    : TComponent(owner), FTarget(target), FAfterScript(Trim(afterScript)), FHostForm(owner),
      FSection(std::make_unique<TBitmap>())
{
}

TVdBarcodeScannerSession::~TVdBarcodeScannerSession() = default;

// Needs a session made with new, and the caller must not touch it afterwards: the guard frees it
// when ShowMessage returns and also when it throws.
void TVdBarcodeScannerSession::Start()
{
    // Freed whatever the dialog does.
    std::unique_ptr<TVdBarcodeScannerSession, void (*)(TVdBarcodeScannerSession *)> self(
        this, [](TVdBarcodeScannerSession *s) { TObject::Free(s); });
    ScripterDialogs().ShowMessage(TVdBarcodeScanner::UnavailableText());
}

QString TVdBarcodeScanner::UnavailableText()
{
    return QStringLiteral("Barkod okuyucu kamera destekli Android ve iOS cihazlarda kullanılabilir.");
}

void TVdBarcodeScanner::Scan(TCommonCustomForm *ownerForm, TObject *target, const QString &afterScript)
{
    if (!ownerForm || !target)
        return;
    (new TVdBarcodeScannerSession(ownerForm, target, afterScript))->Start();
}

void TVdBarcodeScanner::Install()
{
    if (!TVdFormBridge::BarcodeScanner)
        TVdFormBridge::BarcodeScanner = [](TCommonCustomForm *form, TComponent *target, const QString &routine) {
            Scan(form, target, routine);
        };
}
