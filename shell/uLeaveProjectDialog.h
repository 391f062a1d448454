#pragma once
// The leave dialog: confirms leaving one project and asks the platform to remove the member
// from it. While the request runs nothing closes the dialog; OnLeft fires after a success.

#include "uDialogOverlay.h"

VD_EVENT_TYPE(TLeaveLeftEvent, TObject *, const QString &);
Q_DECLARE_METATYPE(TLeaveLeftEvent)

// The project being left: what the dialog shows and sends.
struct TLeaveTarget {
    QString Title;
    QString FirmGuid;
    QString ProjectGuid;
};

class TLeaveProjectDialog : public TComponent {
    Q_OBJECT

public:
    explicit TLeaveProjectDialog(TForm *AHost);

    void Show(const TLeaveTarget &ATarget);
    void Close(TObject *Sender);
    // Closes the dialog even while its request runs (a sign-out); that request's reply is dropped.
    void Dismiss();
    bool IsOpen() const { return FOverlay != nullptr; }
    // Back closes the dialog when it is open and no request runs.
    bool TryHardwareBack();

    TNotifyEvent OnVisibilityChanged;
    TLeaveLeftEvent OnLeft;

    // For the main form's checks and tests.
    TLayout *Overlay() const { return FOverlay; }
    TLabel *ErrorLabel() const { return FErrorLabel; }
    TRectangle *SubmitButton() const { return FSubmitButton; }
    TLabel *SubmitLabel() const { return FSubmitLabel; }
    TLabel *TitleLabel() const { return FTitleLabel; }
    bool Busy() const { return FBusy; }
    const TLeaveTarget &Target() const { return FTarget; }

    void SubmitLeaveProject(TObject *Sender);

private:
    void BuildCard(TRectangle *ACard);

    TForm *FHost;
    TLayout *FOverlay = nullptr;
    TLabel *FErrorLabel = nullptr;
    TRectangle *FSubmitButton = nullptr;
    TLabel *FSubmitLabel = nullptr;
    TLabel *FTitleLabel = nullptr;
    bool FBusy = false;
    // Moves on with every Dismiss: replies to the requests sent before are stale.
    quint64 FRequestGeneration = 0;
    TLeaveTarget FTarget;
    QPointer<TLayout> FInertOverlay;
};
