#pragma once
// TWebBrowser: a control that shows a web page.
//
// The page itself comes from a web view behind the IWebBrowserView seam. The program's view is
// Qt WebEngine, built as a module of its own (vd_fmx_webengine) that is loaded the first time a
// browser needs a page: a program that never shows one never loads the engine. Tests install a
// light view of their own with SetWebBrowserViewFactory.
//
// What a browser may open: http and https addresses and "about:blank"; every other address is
// refused before it reaches the engine, and pages cannot lead to one either. HTML given as text
// (LoadFromStrings) is local content: it runs its own inline scripts and styles but cannot load
// files or anything from the network (links the member clicks still open).
//
// The view is embedded in the form's scene, so it is drawn, clipped and stacked like any other
// control. Script answers arrive later, on the event loop: EvaluateJavaScript takes a callback,
// and EvaluateJavaScriptAndWait runs the event loop until the answer comes.

#include "FMX.Controls.h"
#include "FMX.WebBrowser.View.h"
#include "System.SysUtils.h"

#include <QSizeF>

#include <functional>
#include <memory>

class QGraphicsProxyWidget;

using TWebBrowserViewFactory = std::function<std::unique_ptr<IWebBrowserView>(IWebBrowserViewHost &host)>;
// Installs the factory the browsers use from their next page on; an empty one restores the
// web engine.
void SetWebBrowserViewFactory(TWebBrowserViewFactory factory);
// True when the browser may open the address: http, https (with a host) or about:blank.
bool IsWebBrowserAddressAllowed(const QUrl &url);

VD_EVENT_TYPE(TWebBrowserShouldStartLoadWithRequest, TObject *, const QString &);
Q_DECLARE_METATYPE(TWebBrowserShouldStartLoadWithRequest)

// The browser cannot open what it was asked to.
VD_DECLARE_EXCEPTION(EWebBrowserException, Exception)

// Whether the certificate chain (DER, the server's certificate first) chains up to the authority
// (PEM) alone and names the host (a name or an IP address), with every certificate in its time.
bool ChainTrustedByAuthority(const QList<QByteArray> &derChain, const QByteArray &authorityPem, const QString &host);

// The page view draws into a frame buffer of its size, so the view is at most
// kWebBrowserViewMaxSide pixels a side and kWebBrowserViewMaxPixels in all (64 MB of pixels): a
// larger browser shows its page in the top left part of that size, white beyond it. The
// browser's own Width and Height stay what they were set to.
constexpr int kWebBrowserViewMaxSide = 8192;
constexpr qint64 kWebBrowserViewMaxPixels = qint64(4096) * 4096;
// The size of the view a browser of size shows its page in.
QSizeF WebBrowserViewSize(QSizeF size);

class TWebBrowser : public TControl {
    Q_OBJECT
    Q_PROPERTY(QString URL READ GetURL WRITE SetURL)
    Q_PROPERTY(bool EnableCaching READ GetEnableCaching WRITE SetEnableCaching)
    Q_PROPERTY(bool CanGoBack READ CanGoBack)
    Q_PROPERTY(bool CanGoForward READ CanGoForward)
    Q_PROPERTY(TNotifyEvent OnDidStartLoad READ GetOnDidStartLoad WRITE SetOnDidStartLoad)
    Q_PROPERTY(TNotifyEvent OnDidFinishLoad READ GetOnDidFinishLoad WRITE SetOnDidFinishLoad)
    Q_PROPERTY(TNotifyEvent OnDidFailLoadWithError READ GetOnDidFailLoadWithError WRITE SetOnDidFailLoadWithError)
    Q_PROPERTY(TWebBrowserShouldStartLoadWithRequest OnShouldStartLoadWithRequest READ GetOnShouldStartLoadWithRequest
                   WRITE SetOnShouldStartLoadWithRequest)

public:
    explicit TWebBrowser(TComponent *owner = nullptr);
    ~TWebBrowser() override;

    // The address of the page shown (or to be shown by Navigate()). Setting it loads nothing.
    QString GetURL() const { return m_url; }
    void SetURL(const QString &url) { m_url = url; }
    bool GetEnableCaching() const { return m_enableCaching; }
    // Off: loads and reloads go past the cache.
    void SetEnableCaching(bool enable) { m_enableCaching = enable; }
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The page's title ("" before the first page).
    QString Title() const { return m_title; }
    // The reason the last load failed ("" after a load that succeeded).
    QString LastError() const { return m_lastError; }
    // A load runs (started and not yet finished or failed).
    bool IsLoading() const { return m_loading; }

    // Opens URL, or the address given (which becomes URL). An address that is not http,
    // https or about:blank raises EWebBrowserException and loads nothing; so does a machine
    // without the web engine.
    Q_INVOKABLE void Navigate();
    Q_INVOKABLE void Navigate(const QString &url);
    // Shows HTML text as local content. baseUrl ("" or http(s)) resolves the page's links.
    Q_INVOKABLE void LoadFromStrings(const QString &content, const QString &baseUrl = QString());
    Q_INVOKABLE void Reload();
    Q_INVOKABLE void Stop();
    Q_INVOKABLE void GoBack();
    Q_INVOKABLE void GoForward();
    // Empties the engine's cache of pages and pictures.
    Q_INVOKABLE void ClearCache();
    // Runs a script in the page; the answer is dropped.
    Q_INVOKABLE void EvaluateJavaScript(const QString &script);
    // Runs a script in the page; answer gets its value later, unless the browser is freed first.
    void EvaluateJavaScript(const QString &script, std::function<void(const QVariant &)> answer);
    // Runs a script and runs the event loop until its answer comes or timeoutMs passes (then
    // the result is invalid and *answered false). Other events go on meanwhile, handlers that
    // free this browser included (the wait then ends at once).
    QVariant EvaluateJavaScriptAndWait(const QString &script, int timeoutMs = 10000, bool *answered = nullptr);

    TNotifyEvent GetOnDidStartLoad() const { return m_onDidStartLoad; }
    void SetOnDidStartLoad(TNotifyEvent e) { m_onDidStartLoad = e; }
    TNotifyEvent GetOnDidFinishLoad() const { return m_onDidFinishLoad; }
    void SetOnDidFinishLoad(TNotifyEvent e) { m_onDidFinishLoad = e; }
    TNotifyEvent GetOnDidFailLoadWithError() const { return m_onDidFailLoadWithError; }
    void SetOnDidFailLoadWithError(TNotifyEvent e) { m_onDidFailLoadWithError = e; }
    // The page is about to load an address (informational: the load goes on).
    TWebBrowserShouldStartLoadWithRequest GetOnShouldStartLoadWithRequest() const { return m_onShouldStart; }
    void SetOnShouldStartLoadWithRequest(TWebBrowserShouldStartLoadWithRequest e) { m_onShouldStart = e; }

    // An authority (PEM) the browser's pages may chain to besides the system's, for the
    // addresses of its host only: a program built for a local stand-in of its platform trusts
    // the stand-in's authority, and nothing else more.
    void SetTrustedAuthority(const QByteArray &pem);

    // The view in use (made with the first page); nullptr before.
    IWebBrowserView *View() const { return m_view.get(); }
    bool ForwardKey(QKeyEvent *event) override;

protected:
    void Paint(QPainter &painter) override;
    void GeometryChanged() override;
    void DoEnter() override;
    void DoExit() override;

private:
    class THost;
    friend class THost;

    IWebBrowserView &EnsureView();
    void Navigating(const QUrl &url);
    void LoadStarted();
    void LoadFinished(const QUrl &url, bool ok, const QString &error);
    void UrlChanged(const QUrl &url);

    // Hears the view for the browser; answers check it before they reach a browser that may be
    // gone.
    std::shared_ptr<THost> m_host;
    std::unique_ptr<IWebBrowserView> m_view;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QString m_url;
    QString m_title;
    QString m_lastError;
    bool m_enableCaching = true;
    bool m_loading = false;
    QByteArray m_trustedAuthority;
    TNotifyEvent m_onDidStartLoad, m_onDidFinishLoad, m_onDidFailLoadWithError;
    TWebBrowserShouldStartLoadWithRequest m_onShouldStart;
};
