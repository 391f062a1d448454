/*
 * Creates a session for each pick request and reports the outcome as an exception, with Pick and
 * Start sharing the duty of freeing the session.
 */
#include "Vd.ImagePicker.h"

#include "Vd.SystemGlobals.h"

#include "System.SysUtils.h"

TVdImagePickerSession::TVdImagePickerSession(TCommonCustomForm *owner, TImage *target)
    : TComponent(owner), FTarget(target)
{
}

void TVdImagePickerSession::Start()
{
    if (!FTarget)
        throw EArgumentNilException(QStringLiteral("ImageChooser: hedef görsel boş olamaz."));
    TObject::Free(this);
    throw ENotSupportedException(QStringLiteral("ImageChooser: bu platformda görsel seçici desteklenmiyor."));
}

void TVdImagePicker::Pick(TCommonCustomForm *ownerForm, TImage *target)
{
    if (!ownerForm)
        throw EArgumentNilException(QStringLiteral("ImageChooser: sahip form boş olamaz."));
    auto *session = new TVdImagePickerSession(ownerForm, target);
    try {
        // Start has already freed the session when it raises ENotSupportedException, so only the
        // nil-target exception is caught here. A wider catch would free it twice.
        session->Start();
    } catch (const EArgumentNilException &) {
        TObject::Free(session);
        throw;
    }
}

void TVdImagePicker::Install()
{
    TVdSystemGlobals::PickImageHandler = &Pick;
}
