#pragma once
// The in-app browser: a sheet over the active form with a top bar, a back button and a web
// view (the framework's web browser, whose engine loads with the first page). At most one sheet
// exists; opening another replaces it. Only http and https addresses open; anything else does
// nothing. The back button closes the sheet after its click is handled.
//
// Scripts reach it through the global object "InAppBrowser" (TVdInAppBrowserObject): Open(AUrl)
// and Close. Main thread only.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.WebBrowser.h"

#include <QPointer>

// The address to open: trimmed; a Markdown link "[label](address)" gives its address; a text
// without "://" gets "https://" in front. Empty stays empty.
QString NormalizeBrowserUrl(const QString &url);

class TVdInAppSheet : public TLayout {
    Q_OBJECT

public:
    explicit TVdInAppSheet(TComponent *owner = nullptr);
    ~TVdInAppSheet() override;

    TWebBrowser *Browser() const { return FBrowser; }
    // The back button: frees the sheet once the click is handled (when it is still current).
    void CloseClick(TObject *sender);

private:
    friend class TVdInAppBrowser;
    QPointer<TWebBrowser> FBrowser;
    // The sheet's failure page is showing (a failure of the page itself is not reported again).
    bool FShowingFailure = false;
    void LoadFailed(TObject *sender);
};

class TVdInAppBrowser {
public:
    TVdInAppBrowser() = delete;

    static void Open(const QString &url);
    static void Close();
    static TVdInAppSheet *CurrentSheet();
    // An authority (PEM) the sheet's pages may chain to besides the system's (a local stand-in
    // of the platform); empty for none.
    static void SetTrustedAuthority(const QByteArray &pem);
    // The page the sheet shows instead of the engine's own when an address cannot be opened, in
    // the member's language.
    static QString FailurePage(const QString &url, const QString &reason);
};

// The script object "InAppBrowser".
class TVdInAppBrowserObject : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Scriptable", "true")

public:
    // Open without an address opens nothing, as an empty address does.
    Q_INVOKABLE void Open(const QString &url = QString());
    Q_INVOKABLE void Close();

    // Hands the one instance to the system globals under "InAppBrowser" (once).
    static void Install();
};
