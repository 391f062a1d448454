#pragma once
// The activation-code dialog: shows a project's combined join code (firm code, "-", project
// code) and copies it to the clipboard.

#include "uDialogOverlay.h"

class TActivationCodeDialog : public TComponent {
    Q_OBJECT

public:
    explicit TActivationCodeDialog(TForm *AHost);

    // ATitle is the project's name; the codes are taken trimmed.
    void Show(const QString &ATitle, const QString &AFirmCode, const QString &AProjectCode);
    void Close(TObject *Sender);
    bool IsOpen() const { return FOverlay != nullptr; }
    bool TryHardwareBack();

    TNotifyEvent OnVisibilityChanged;

    // The combined code: both parts joined by a hyphen, else the one present, else empty.
    static QString CombinedCode(const QString &AFirmCode, const QString &AProjectCode);

    // For the main form's checks and tests.
    TLayout *Overlay() const { return FOverlay; }
    QString Code() const { return FCode; }
    TLabel *CopyLabel() const { return FCopyLabel; }
    TLabel *CodeLabel() const { return FCodeLabel; }

    void CopyCode(TObject *Sender);

private:
    void BuildCard(TRectangle *ACard, const QString &ATitle);

    TForm *FHost;
    TLayout *FOverlay = nullptr;
    TLabel *FCopyLabel = nullptr;
    TLabel *FCodeLabel = nullptr;
    QString FCode;
    QPointer<TLayout> FInertOverlay;
};
