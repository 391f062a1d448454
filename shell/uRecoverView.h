#pragma once
// Password recovery in three stages on one view: the e-mail (a code is mailed), the
// five-character code, the new password. The platform checks the code only with the new
// password; a refused change returns to the code stage with the row in red.

#include "uLoginView.h"

class TRecoverView : public TAppView {
    Q_OBJECT

public:
    explicit TRecoverView(TComponent *AOwner = nullptr);

    void ResetState();
    void FindClick(TObject *Sender);
    void ContinueClick(TObject *Sender);
    void SaveClick(TObject *Sender);
    void TogglePassword(TObject *Sender);

    TNotifyEvent OnBack;

    enum class TStage { Email, Code, Password };
    TStage Stage() const;

    // For tests.
    TEdit *EmailEdit() const { return FEmail; }
    TEdit *PasswordEdit() const { return FPassword; }
    TEdit *ConfirmationEdit() const { return FConfirmation; }
    TVerificationCodeRow *CodeRow() const { return FCodeRow; }
    TRectangle *FindButton() const { return FFindButton; }
    TRectangle *SaveButton() const { return FSaveButton; }
    TRectangle *PasswordBox() const { return FPasswordBox; }
    TRectangle *ConfirmationBox() const { return FConfirmationBox; }
    TLabel *CodeSubtitle() const { return FCodeSubtitle; }

private:
    TLayout *NewStage();
    void IconTile(TLayout *AStage);
    TLabel *Link(TLayout *AStage, const QString &AText, float ATop, TNotifyEvent AOnClick);
    void ShowStage(TLayout *AStage);
    void OpenCodeStage();
    void OpenPasswordStage();
    void BackToEmail(TObject *) { ShowStage(FEmailStage); }
    void BackToCode(TObject *) { OpenCodeStage(); }
    void FireBack(TObject *) { OnBack(this); }

    TLayout *FEmailStage = nullptr, *FCodeStage = nullptr, *FPasswordStage = nullptr;
    TEdit *FEmail = nullptr, *FPassword = nullptr, *FConfirmation = nullptr;
    TVerificationCodeRow *FCodeRow = nullptr;
    TRectangle *FEmailBox = nullptr, *FPasswordBox = nullptr, *FConfirmationBox = nullptr;
    TRectangle *FFindButton = nullptr, *FContinueButton = nullptr, *FSaveButton = nullptr;
    TPath *FPasswordIcon = nullptr, *FConfirmationIcon = nullptr;
    TRectangle *FPasswordHitArea = nullptr, *FConfirmationHitArea = nullptr;
    TLabel *FCodeSubtitle = nullptr;
    bool FRecovering = false;
    bool FSavingPassword = false;
};

// The lock or mail tile at the top of the recovery and verification views.
void AddIconTile(TComponent *AOwner, TFmxObject *AParent, int AIcon);
