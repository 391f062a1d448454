#pragma once
// The share-sheet and camera actions. Sharing and taking photos are the device's: both go
// through services installed here. This machine has neither, so by default the share action
// shares nothing (it answers False) and the camera action reports a cancelled photo. Tests
// install services to drive them.

#include "FMX.ActnList.h"
#include "FMX.Graphics.h"

#include <memory>

// What one share offers: files (paths), pictures and texts, in the order they were added.
struct TShareItems {
    QStringList Files;
    QList<QImage> Images;
    QStringList Texts;
};

class IShareSheetService {
public:
    // Defined in the layer (as is ShareItems), so that the interface's type information lives
    // there alone and a service of a higher layer refers down to it.
    virtual ~IShareSheetService();
    // Offers the text and the picture (either may be empty) to the user's share targets.
    virtual void Share(const QString &text, const QImage &picture) = 0;
    // Offers the items, the sheet anchored at the given rectangle of the screen (empty: no
    // anchor). A service without file sharing offers the texts, one a line, and the first picture.
    virtual void ShareItems(const TShareItems &items, const QRectF &anchor);
};

class ICameraService {
public:
    virtual ~ICameraService(); // defined in the layer, as the share service's
    // Takes a photo no larger than maxWidth x maxHeight (0 for no limit) and reports it to done
    // with a picture, or with an empty one when the user gave up. done may come later.
    virtual void TakePhoto(int maxWidth, int maxHeight, bool editable, std::function<void(const QImage &)> done) = 0;
};

// Installs the services (nullptr: none, as on this machine).
void SetShareSheetService(std::shared_ptr<IShareSheetService> service);
// The installed share service; nullptr when there is none.
std::shared_ptr<IShareSheetService> ShareSheetService();
void SetCameraService(std::shared_ptr<ICameraService> service);

class TShowShareSheetAction : public TAction {
    Q_OBJECT
    Q_PROPERTY(QString TextMessage READ GetTextMessage WRITE SetTextMessage)
    Q_PROPERTY(TBitmap *Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(TNotifyEvent OnBeforeExecute READ GetOnBeforeExecute WRITE SetOnBeforeExecute)

public:
    explicit TShowShareSheetAction(TComponent *owner = nullptr);
    ~TShowShareSheetAction() override;

    QString GetTextMessage() const { return m_text; }
    void SetTextMessage(const QString &text) { m_text = text; }
    TBitmap *Bitmap() const { return m_bitmap; }
    void SetBitmap(TBitmap *bitmap) { m_bitmap->Assign(bitmap); }
    TNotifyEvent GetOnBeforeExecute() const { return m_onBeforeExecute; }
    void SetOnBeforeExecute(TNotifyEvent e) { m_onBeforeExecute = e; }

protected:
    // OnBeforeExecute (which may fill in the text and picture), then the share sheet.
    bool DoExecute() override;

private:
    QString m_text;
    TBitmap *m_bitmap;
    TNotifyEvent m_onBeforeExecute;
};

VD_EVENT_TYPE(TOnDidFinishTaking, TBitmap *);
Q_DECLARE_METATYPE(TOnDidFinishTaking)

class TTakePhotoFromCameraAction : public TAction {
    Q_OBJECT
    Q_PROPERTY(bool Editable READ GetEditable WRITE SetEditable)
    Q_PROPERTY(int MaxWidth READ GetMaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MaxHeight READ GetMaxHeight WRITE SetMaxHeight)
    Q_PROPERTY(TOnDidFinishTaking OnDidFinishTaking READ GetOnDidFinishTaking WRITE SetOnDidFinishTaking)
    Q_PROPERTY(TNotifyEvent OnDidCancelTaking READ GetOnDidCancelTaking WRITE SetOnDidCancelTaking)

public:
    explicit TTakePhotoFromCameraAction(TComponent *owner = nullptr) : TAction(owner) {}
    ~TTakePhotoFromCameraAction() override;

    bool GetEditable() const { return m_editable; }
    void SetEditable(bool e) { m_editable = e; }
    int GetMaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int w) { m_maxWidth = std::max(0, w); }
    int GetMaxHeight() const { return m_maxHeight; }
    void SetMaxHeight(int h) { m_maxHeight = std::max(0, h); }
    TOnDidFinishTaking GetOnDidFinishTaking() const { return m_onFinish; }
    void SetOnDidFinishTaking(TOnDidFinishTaking e) { m_onFinish = e; }
    TNotifyEvent GetOnDidCancelTaking() const { return m_onCancel; }
    void SetOnDidCancelTaking(TNotifyEvent e) { m_onCancel = e; }

protected:
    bool DoExecute() override;

private:
    void PhotoTaken(const QImage &picture);

    bool m_editable = false;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a late photo finds us gone
    TOnDidFinishTaking m_onFinish;
    TNotifyEvent m_onCancel;
};
