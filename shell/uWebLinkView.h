#pragma once
// A full-window page with a title bar and the framework's web browser, for the terms-of-service
// and privacy-policy pages. Leaving it always blanks and hides the page. The browser's engine is
// made with the first page opened here, not with the view.

#include "FMX.WebBrowser.h"
#include "uAppUi.h"

class TWebLinkView : public TAppView {
    Q_OBJECT

public:
    explicit TWebLinkView(TComponent *AOwner = nullptr);

    // False when the page could not be opened (reported through OnStatus, the browser hidden).
    bool Open(const QString &ATitle, const QString &AUrl);
    void DeactivateBrowser();

    TNotifyEvent OnBack;

    TLabel *Title() const { return FTitle; }
    TWebBrowser *Browser() const { return FBrowser; }
    QString Url() const { return FUrl; }
    void BackClick(TObject *Sender);

private:
    TLabel *FTitle = nullptr;
    TWebBrowser *FBrowser = nullptr;
    QString FUrl;
};
