#pragma once
// The join dialog: the member joins a project with a firm code and a project code (five
// characters of 0-9 and A-Z each), typed, pasted as one combined code, or scanned. The
// platform call goes through the project join service; the main form refreshes the project
// list when OnJoined fires.
//
// Its controls exist only while it is open: every Show builds a new overlay and Close forgets it.

#include "uDialogOverlay.h"

#include "FMX.Edit.h"

VD_EVENT_TYPE(TJoinJoinedEvent, TObject *, const QString &);
Q_DECLARE_METATYPE(TJoinJoinedEvent)

class TJoinProjectDialog : public TComponent {
    Q_OBJECT

public:
    explicit TJoinProjectDialog(TForm *AHost);

    void Show();
    void Close(TObject *Sender);
    // Closes the dialog even while its request runs (a sign-out); that request's reply is dropped.
    void Dismiss();
    bool IsOpen() const { return FOverlay != nullptr; }
    // The join dialog ignores the hardware-back key.
    bool TryHardwareBack() { return false; }
    TRectangle *Card() const { return FCard; }

    TNotifyEvent OnVisibilityChanged;
    TNotifyEvent OnPrepareClose;
    TJoinJoinedEvent OnJoined;

    // For the main form's checks and tests.
    TLayout *Overlay() const { return FOverlay; }
    TEdit *FirmEdit() const { return FFirmEdit; }
    TEdit *ProjectEdit() const { return FProjectEdit; }
    TRectangle *FirmBox() const { return FFirmBox; }
    TRectangle *ProjectBox() const { return FProjectBox; }
    TLabel *ErrorLabel() const { return FErrorLabel; }
    TRectangle *SubmitButton() const { return FSubmitButton; }
    TLabel *SubmitLabel() const { return FSubmitLabel; }
    bool Busy() const { return FBusy; }

    // The code filter: upper-cased ASCII letters, only 0-9 and A-Z kept.
    static QString FilterCode(const QString &AText);

    void SubmitJoinProject(TObject *Sender);
    void ScanCode(TObject *Sender);

private:
    void BuildCard();
    void JoinCodeChanged(TObject *Sender);
    void MarkBox(TRectangle *ABox, bool AError);
    void ForgetControls();

    TForm *FHost;
    TLayout *FOverlay = nullptr;
    TRectangle *FCard = nullptr;
    TRectangle *FFirmBox = nullptr;
    TEdit *FFirmEdit = nullptr;
    TRectangle *FProjectBox = nullptr;
    TEdit *FProjectEdit = nullptr;
    TLabel *FErrorLabel = nullptr;
    TRectangle *FSubmitButton = nullptr;
    TLabel *FSubmitLabel = nullptr;
    bool FBusy = false;
    // Moves on with every Dismiss: replies to the requests sent before are stale.
    quint64 FRequestGeneration = 0;
    // Setting a filtered text re-enters the change handler; the inner call has nothing to do.
    bool FApplyingCode = false;
    QPointer<TLayout> FInertOverlay;
};
