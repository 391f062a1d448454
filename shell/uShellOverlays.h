#pragma once
// The four full-window overlays of the shell: project loading, service loading, project
// running and the project-error card with its copy button. Each overlay exists only while it
// is shown: showing builds it, hiding frees it.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.StdCtrls.h"

#include <QPointer>

class TShellOverlays : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnVisibilityChanged READ GetOnVisibilityChanged WRITE SetOnVisibilityChanged)

public:
    explicit TShellOverlays(TForm *AHost);

    void ShowProjectLoading(const QString &AProjectName);
    void HideProjectLoading();
    void ShowServiceLoading();
    void HideServiceLoading();
    void ShowProjectRunning();
    void HideProjectRunning();
    // The error card. AMessage is explained (through the error translator when asked) and
    // never shown raw when it is a platform reply; the copy button copies ACopyText, or
    // AMessage when that is blank.
    void ShowProjectError(const QString &AProjectName, const QString &AMessage, const QString &ACopyText,
                          bool AUseScriptTranslator);
    void ShowRuntimeError(const QString &AFriendlyMessage, const QString &ATechnicalDetail, const QString &APosition);
    // The card of a project that compiled and then failed while it ran: the explanation of the
    // engine's text first, the text itself below; ACopyText (else the engine's text) is copied.
    void ShowProjectRunError(const QString &AProjectName, const QString &AEngineText, const QString &ACopyText);

    bool IsProjectLoading() const { return FProjectLoading != nullptr; }
    bool IsServiceLoading() const { return FServiceLoading != nullptr; }
    bool IsProjectRunning() const { return FProjectRunning != nullptr; }

    // Fired after each show or hide of the loading, service and running overlays that changed
    // something (not for the error card).
    TNotifyEvent GetOnVisibilityChanged() const { return FOnVisibilityChanged; }
    void SetOnVisibilityChanged(TNotifyEvent e) { FOnVisibilityChanged = e; }

    // What the error card shows and copies (for the shell's own checks and tests).
    TLayout *ProjectErrorCard() const { return FProjectError; }
    // The card itself in the dimmed layout (centred, scaled down when the window is too small).
    TControl *ProjectErrorBox() const { return FProjectError ? FProjectErrorBox.data() : nullptr; }
    QString ProjectErrorText() const { return FProjectErrorText; }
    TLabel *ProjectErrorCopyLabel() const { return FProjectErrorCopyLabel; }
    TLayout *ProjectLoadingOverlay() const { return FProjectLoading; }
    TLayout *ServiceLoadingOverlay() const { return FServiceLoading; }
    TLayout *ProjectRunningOverlay() const { return FProjectRunning; }
    TControl *ProjectRunningPill() const { return FProjectRunning ? FProjectRunningPill.data() : nullptr; }

    // A press on the running overlay (its pill or the dimmed window) brings the project's
    // forms forward.
    void BringProjectForward(TObject *Sender);

    // The card's two buttons.
    void CopyProjectError(TObject *Sender);
    void CloseProjectError(TObject *Sender);

    // The explanation the card shows for a message (the detail rules of the card).
    static QString ProjectErrorDetail(const QString &AMessage, bool AUseScriptTranslator);

protected:
    void Notification(TComponent *AComponent, TOperation AOperation) override;

private:
    TLayout *NewOverlay(TFmxObject *AParent);
    void Hide(TLayout *&AField);
    void VisibilityChanged();
    // Keeps the running pill centred at the top of the window as the window changes size.
    void PlaceRunningPill(TObject *Sender);
    // Keeps the error card centred and within the window as the window changes size.
    void PlaceProjectErrorCard(TObject *Sender);

    TForm *FHost;
    TLayout *FProjectLoading = nullptr;
    TLayout *FServiceLoading = nullptr;
    TLayout *FProjectRunning = nullptr;
    QPointer<TControl> FProjectRunningPill;
    TLayout *FProjectError = nullptr;
    QPointer<TControl> FProjectErrorBox;
    QPointer<TControl> FProjectErrorShade; // beneath the card, with its shadow
    QString FProjectErrorText;
    TLabel *FProjectErrorCopyLabel = nullptr;
    bool FNextCardWhileRunning = false;
    TNotifyEvent FOnVisibilityChanged;
};
