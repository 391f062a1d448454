#pragma once
// The image picker entry point (the global object's ImageChooser). This desktop platform has no
// device image picker: a valid call ends in the not-supported exception. The program may put a
// picker of its own behind TVdSystemGlobals::PickImageHandler (a file dialog); Install leaves
// such a picker in place and only fills an empty seam.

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
    // Fills TVdSystemGlobals::PickImageHandler when nothing else does (once).
    static void Install();
};
