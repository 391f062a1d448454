#pragma once
// The seam between TWebBrowser and the engine that shows its pages: what a view does and what
// it reports. Only Qt types cross it, so the engine module builds from this header alone.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

// What a web view tells the browser that hosts it.
class IWebBrowserViewHost {
public:
    // The main frame is about to load the address (it is allowed to).
    virtual void ViewNavigating(const QUrl &url) = 0;
    virtual void ViewLoadStarted(const QUrl &url) = 0;
    // ok false: the load failed or was refused; error says why.
    virtual void ViewLoadFinished(const QUrl &url, bool ok, const QString &error) = 0;
    virtual void ViewUrlChanged(const QUrl &url) = 0;
    virtual void ViewTitleChanged(const QString &title) = 0;
    // The member clicked into the page.
    virtual void ViewFocused() = 0;

protected:
    ~IWebBrowserViewHost() = default;
};

// A page engine. Everything runs on the main thread. Events and answers reach the host from
// the event loop, never from inside a call of the view or of the engine, so the host may free
// the view from any of its handlers.
class IWebBrowserView {
public:
    virtual ~IWebBrowserView() = default;
    // The widget that shows the page (the browser embeds and sizes it); nullptr when the view
    // draws nothing (a test's view).
    virtual QWidget *Widget() const = 0;
    // url is http, https or about:blank (the browser checks that first).
    virtual void Navigate(const QUrl &url, bool bypassCache) = 0;
    // Local content (see above); baseUrl is empty or http(s), for the page's links alone.
    virtual void LoadLocalHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void Stop() = 0;
    virtual void Reload(bool bypassCache) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    // Runs the script in the page; answer gets its value (invalid when there is none or the
    // script failed), unless the view is destroyed first.
    virtual void RunJavaScript(const QString &script, std::function<void(const QVariant &)> answer) = 0;
    virtual void ClearCache() = 0;
    // Decides the pages' certificate-authority errors: check(chain, host), the chain as DER from
    // the server's certificate on, answers whether to trust it. Without a check (and for every
    // other certificate error) the certificate is refused.
    virtual void SetCertificateCheck(std::function<bool(const QList<QByteArray> &chain, const QString &host)> check)
    {
        (void)check;
    }
};

// The engine module's entry point (a C symbol of that name): a new view reporting to host.
#define VD_WEB_ENGINE_ENTRY "VdCreateWebEngineView"
using TCreateWebEngineView = IWebBrowserView *(*)(IWebBrowserViewHost *host);
