#pragma once
// The image picker entry point (the global object's ImageChooser). This desktop platform has no
// device image picker: a valid call ends at once in the not-supported exception, so nothing
// waits for a dialog. Install puts it behind TVdSystemGlobals::PickImageHandler before the
// program's other seams are filled.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QPointer>

class TVdImagePickerSession : public TComponent {
    Q_OBJECT

public:
    TVdImagePickerSession(TCommonCustomForm *owner, TImage *target);
    // Raises EArgumentNilException for a nil target; otherwise frees the session and raises
    // ENotSupportedException (no picker on this platform).
    void Start();

private:
    QPointer<TImage> FTarget;
    QPointer<TLayout> FOverlay; // the overlay of a device picker; none here
};

class TVdImagePicker {
public:
    TVdImagePicker() = delete;

    // Raises EArgumentNilException for a nil form; then starts a session owned by the form.
    static void Pick(TCommonCustomForm *ownerForm, TImage *target);
    // Fills TVdSystemGlobals::PickImageHandler (once).
    static void Install();
};
