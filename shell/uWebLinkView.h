#pragma once
// A full-window page with a title bar and the web page control, for the terms-of-service and
// privacy-policy pages. Leaving it always blanks and hides the page.

#include "uAppUi.h"
#include "uAppWebBrowser.h"

class TWebLinkView : public TAppView {
    Q_OBJECT

public:
    explicit TWebLinkView(TComponent *AOwner = nullptr);

    void Open(const QString &ATitle, const QString &AUrl);
    void DeactivateBrowser();

    TNotifyEvent OnBack;

    TLabel *Title() const { return FTitle; }
    TAppWebBrowser *Browser() const { return FBrowser; }
    QString Url() const { return FUrl; }
    void BackClick(TObject *Sender);

private:
    TLabel *FTitle = nullptr;
    TAppWebBrowser *FBrowser = nullptr;
    QString FUrl;
};
