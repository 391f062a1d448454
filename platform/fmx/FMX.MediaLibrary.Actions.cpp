/*
 * Runs the share and camera actions against services held in process-wide slots. Each action first
 * runs the inherited DoExecute, the share action after its own OnBeforeExecute, and then checks
 * that it still exists before it looks at its fields. Sharing ends within the call, while a photo
 * comes back through a callback that may run much later, even after the action is gone.
 */
#include "FMX.MediaLibrary.Actions.h"

#include <QPointer>

IShareSheetService::~IShareSheetService() = default;

void IShareSheetService::ShareItems(const TShareItems &items, const QRectF &anchor)
{
    (void)anchor;
    // Texts "a" and "b" go out as two lines; value(0) gives a null picture when there are no
    // images.
    Share(items.Texts.join(QLatin1Char('\n')), items.Images.value(0));
}

ICameraService::~ICameraService() = default;

namespace {

std::shared_ptr<IShareSheetService> &ShareService()
{
    static std::shared_ptr<IShareSheetService> service;
    return service;
}

std::shared_ptr<ICameraService> &CameraService()
{
    static std::shared_ptr<ICameraService> service;
    return service;
}

} // namespace

void SetShareSheetService(std::shared_ptr<IShareSheetService> service)
{
    ShareService() = std::move(service);
}

std::shared_ptr<IShareSheetService> ShareSheetService()
{
    return ShareService();
}

void SetCameraService(std::shared_ptr<ICameraService> service)
{
    CameraService() = std::move(service);
}

// ---------------------------------------------------------------------------------------------
// TShowShareSheetAction

TShowShareSheetAction::TShowShareSheetAction(TComponent *owner) : TAction(owner), m_bitmap(NewHeld<TBitmap>()) {}

TShowShareSheetAction::~TShowShareSheetAction()
{
    delete m_bitmap;
}

bool TShowShareSheetAction::DoExecute()
{
    // A handler may free the action, so self is tested after each step that can run one, before a
    // member is read.
    QPointer<TShowShareSheetAction> self(this);
    m_onBeforeExecute(this);
    if (!self || IsDestroying())
        return false;
    TAction::DoExecute();
    // The copy keeps the service alive through Share even if another is installed meanwhile.
    const std::shared_ptr<IShareSheetService> service = ShareService();
    if (!self || IsDestroying() || !service)
        return false;
    service->Share(m_text, m_bitmap->Image());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TTakePhotoFromCameraAction

TTakePhotoFromCameraAction::~TTakePhotoFromCameraAction()
{
    *m_alive = false;
}

bool TTakePhotoFromCameraAction::DoExecute()
{
    QPointer<TTakePhotoFromCameraAction> self(this);
    TAction::DoExecute();
    if (!self || IsDestroying())
        return false;
    const std::shared_ptr<ICameraService> service = CameraService();
    if (!service) {
        m_onCancel(this); // no camera: the photo is never taken
        return true;
    }
    // The callback holds its own share of the flag, so it can still read it after the destructor
    // has set it to false, and then leaves this alone.
    std::shared_ptr<bool> alive = m_alive;
    service->TakePhoto(m_maxWidth, m_maxHeight, m_editable, [this, alive](const QImage &picture) {
        if (*alive)
            GuardedCall([&] { PhotoTaken(picture); });
    });
    return true;
}

void TTakePhotoFromCameraAction::PhotoTaken(const QImage &picture)
{
    if (picture.isNull()) {
        m_onCancel(this);
        return;
    }
    QImage fitted = picture;
    // Pictures are only ever shrunk. A 4000 x 3000 picture with MaxWidth 1000 and no height limit
    // is fitted into 1000 x 3000 and comes out as 1000 x 750.
    if ((m_maxWidth > 0 && fitted.width() > m_maxWidth) || (m_maxHeight > 0 && fitted.height() > m_maxHeight))
        fitted = fitted.scaled(m_maxWidth > 0 ? m_maxWidth : fitted.width(), m_maxHeight > 0 ? m_maxHeight : fitted.height(),
                               Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The bitmap lives only until the handler returns, so a handler must copy what it wants to
    // keep.
    TBitmap bitmap(fitted);
    m_onFinish(&bitmap);
}
