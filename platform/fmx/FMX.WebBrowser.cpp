/*
 * Hosts a page engine's view inside a control. The view is made when the first address or local
 * content is opened, by the installed factory or else by the engine module, and its widget is
 * shown through a graphics proxy. Commands go straight to the view, while its reports come back
 * through THost, which the destructor disconnects from the browser. Script answers check that same
 * host object before they are delivered.
 */
#include "FMX.WebBrowser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QLibrary>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The factory is constructed at the first call, so setting it during static initialisation does
// not depend on the order of source files.
TWebBrowserViewFactory &InstalledFactory()
{
    static TWebBrowserViewFactory factory;
    return factory;
}

// Where the engine module may be: beside the program, then where the build put it.
QStringList EngineModuleCandidates()
{
    QStringList candidates;
    // applicationDirPath needs an application object; without one only the build's path, if
    // defined, is a candidate.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/libvd_fmx_webengine.so");
#ifdef VD_WEBENGINE_MODULE
    candidates << QStringLiteral(VD_WEBENGINE_MODULE);
#endif
    return candidates;
}

// Loads the engine module the first time it is asked for and keeps it loaded; raises when the
// module cannot be found or loaded.
TCreateWebEngineView EngineEntry()
{
    static TCreateWebEngineView entry = nullptr;
    static QString failure;
    static bool tried = false;
    // The search runs once. After a failure later calls do not look again but raise with the
    // reasons kept from the first try.
    if (!tried) {
        tried = true;
        QStringList reasons;
        for (const QString &path : EngineModuleCandidates()) {
            auto *module = new QLibrary(path); // never unloaded: views made by it live on
            if (module->load()) {
                // A module that loads but lacks the entry symbol leaves entry null, and the next
                // candidate is tried.
                entry = reinterpret_cast<TCreateWebEngineView>(module->resolve(VD_WEB_ENGINE_ENTRY));
                if (entry) {
                    // Held for the process's life (its destructor leaves the module loaded).
                    static std::unique_ptr<QLibrary> loaded;
                    loaded.reset(module);
                    break;
                }
            }
            reasons << module->errorString();
            delete module;
        }
        if (!entry)
            failure = reasons.join(QStringLiteral("; "));
    }
    if (!entry)
        throw EWebBrowserException(QStringLiteral("The web engine is not available: %1").arg(failure));
    return entry;
}

// An installed factory takes precedence, and the engine module is then not loaded. The bare
// pointer from the module's entry point becomes owned here.
std::unique_ptr<IWebBrowserView> MakeView(IWebBrowserViewHost &host)
{
    if (InstalledFactory())
        return InstalledFactory()(host);
    return std::unique_ptr<IWebBrowserView>(EngineEntry()(&host));
}

// Raises for a refused address. Callers run it before they touch the view or m_url, so a bad
// address leaves the browser as it was.
QUrl CheckedAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!IsWebBrowserAddressAllowed(url))
        throw EWebBrowserException(
            QStringLiteral("Only http, https and about:blank addresses open in the web browser: %1").arg(text));
    return url;
}

} // namespace

// Affects only views made afterwards. An empty factory brings back the engine module.
void SetWebBrowserViewFactory(TWebBrowserViewFactory factory)
{
    InstalledFactory() = std::move(factory);
}

bool IsWebBrowserAddressAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return url.toString() == QLatin1String("about:blank");
}

// Passes the view's reports to the browser while it lives; the view may outlive it for a
// moment, its late reports then go nowhere.
class TWebBrowser::THost : public IWebBrowserViewHost {
public:
    explicit THost(TWebBrowser *browser) : Browser(browser) {}

    void ViewNavigating(const QUrl &url) override
    {
        if (Browser)
            GuardedCall([&] { Browser->Navigating(url); });
    }
    void ViewLoadStarted(const QUrl &) override
    {
        if (Browser)
            GuardedCall([&] { Browser->LoadStarted(); });
    }
    void ViewLoadFinished(const QUrl &url, bool ok, const QString &error) override
    {
        if (Browser)
            GuardedCall([&] { Browser->LoadFinished(url, ok, error); });
    }
    // This report and the title only store a value and run no event handler, so they go without
    // GuardedCall.
    void ViewUrlChanged(const QUrl &url) override
    {
        if (Browser)
            Browser->UrlChanged(url);
    }
    void ViewTitleChanged(const QString &title) override
    {
        if (Browser)
            Browser->m_title = title;
    }
    void ViewFocused() override
    {
        if (Browser && !Browser->IsFocused())
            GuardedCall([&] { Browser->SetFocus(); });
    }

    // Not owned. It becomes null when the browser is destroyed, so each report tests it first.
    TWebBrowser *Browser;
};

TWebBrowser::TWebBrowser(TComponent *owner) : TControl(owner), m_host(std::make_shared<THost>(this))
{
    SetCanFocus(true);
    SetBounds(0, 0, 100, 100);
}

TWebBrowser::~TWebBrowser()
{
    // Cleared before the view goes, so a report sent during the view's destruction finds no
    // browser.
    m_host->Browser = nullptr;
    // The view's widget goes with the view, before the proxy that shows it.
    m_view.reset();
}

// Makes the view on first use. If that raises, m_view stays empty and the next call tries again.
IWebBrowserView &TWebBrowser::EnsureView()
{
    if (m_view)
        return *m_view;
    m_view = MakeView(*m_host);
    // An authority set before the view existed was only stored; calling the setter again now
    // installs its check.
    if (!m_trustedAuthority.isEmpty())
        SetTrustedAuthority(m_trustedAuthority);
    if (QWidget *widget = m_view->Widget()) {
        // The proxy takes the widget's minimum as a lower bound on its own size, so an explicit
        // one is dropped here.
        widget->setMinimumSize(0, 0);
        m_proxy = new QGraphicsProxyWidget(Item());
        m_proxy->setWidget(widget);
        // Earlier size changes found no proxy, so the current size has to be applied to the new
        // one.
        GeometryChanged();
        Repaint();
    }
    return *m_view;
}

// The check captures its own copy of the PEM text and does not refer to the browser. Without a
// view the text is only kept for EnsureView.
void TWebBrowser::SetTrustedAuthority(const QByteArray &pem)
{
    m_trustedAuthority = pem;
    if (!m_view)
        return;
    if (pem.isEmpty())
        m_view->SetCertificateCheck(nullptr);
    else
        m_view->SetCertificateCheck([pem](const QList<QByteArray> &chain, const QString &host) {
            return ChainTrustedByAuthority(chain, pem, host);
        });
}

bool TWebBrowser::CanGoBack() const
{
    return m_view && m_view->CanGoBack();
}

bool TWebBrowser::CanGoForward() const
{
    return m_view && m_view->CanGoForward();
}

void TWebBrowser::Navigate()
{
    Navigate(m_url);
}

void TWebBrowser::Navigate(const QString &url)
{
    // Both this check and EnsureView can raise, so m_url changes only after they have succeeded.
    const QUrl address = CheckedAddress(url);
    IWebBrowserView &view = EnsureView();
    m_url = address.toString();
    view.Navigate(address, !m_enableCaching);
}

void TWebBrowser::LoadFromStrings(const QString &content, const QString &baseUrl)
{
    const QUrl base = baseUrl.trimmed().isEmpty() ? QUrl() : CheckedAddress(baseUrl);
    IWebBrowserView &view = EnsureView();
    // Without a base this empties m_url, and Navigate() without an argument then raises until an
    // address is set.
    m_url = base.toString();
    view.LoadLocalHtml(content, base);
}

void TWebBrowser::Reload()
{
    if (m_view)
        m_view->Reload(!m_enableCaching);
}

void TWebBrowser::Stop()
{
    if (m_view)
        m_view->Stop();
}

void TWebBrowser::GoBack()
{
    if (m_view)
        m_view->GoBack();
}

void TWebBrowser::GoForward()
{
    if (m_view)
        m_view->GoForward();
}

void TWebBrowser::ClearCache()
{
    // A browser that never showed a page has put nothing in the cache.
    if (m_view)
        m_view->ClearCache();
}

void TWebBrowser::EvaluateJavaScript(const QString &script)
{
    EvaluateJavaScript(script, {});
}

void TWebBrowser::EvaluateJavaScript(const QString &script, std::function<void(const QVariant &)> answer)
{
    // Unlike Navigate, this does not create a view. The timer is bound to the browser, so the
    // answer is dropped if the browser is destroyed first.
    if (!m_view) {
        // No page, no value: the answer still comes, from the event loop as always.
        if (answer)
            QTimer::singleShot(0, this, [answer = std::move(answer)] { GuardedCall([&] { answer(QVariant()); }); });
        return;
    }
    // Held weakly, so a pending script does not extend the host's life. During the answer the lock
    // keeps the host alive, even if the handler frees the browser.
    std::weak_ptr<THost> host = m_host;
    m_view->RunJavaScript(script, [host, answer = std::move(answer)](const QVariant &value) {
        const auto alive = host.lock();
        if (answer && alive && alive->Browser)
            GuardedCall([&] { answer(value); });
    });
}

// Waits in a nested event loop, so other handlers run meanwhile and may even destroy the browser;
// after the wait only locals and the shared state are used. An invalid value can mean a timeout or
// a script without a value, and answered tells them apart.
QVariant TWebBrowser::EvaluateJavaScriptAndWait(const QString &script, int timeoutMs, bool *answered)
{
    // The answer may come after the wait gave up: it then lands in the shared state alone.
    struct TWait {
        QVariant Value;
        bool Done = false;
        // Points to the loop on the waiting call's stack and is reset after the wait, so a late
        // answer does not reach a loop that is gone.
        QEventLoop *Loop = nullptr;
    };
    const auto wait = std::make_shared<TWait>();
    QEventLoop loop;
    wait->Loop = &loop;
    EvaluateJavaScript(script, [wait](const QVariant &value) {
        wait->Value = value;
        wait->Done = true;
        if (wait->Loop)
            wait->Loop->quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A destroyed browser delivers no answer, so without this the wait would last until the
    // timeout.
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A negative timeout counts as 0, so -5 ends the wait as soon as the loop reaches the timer.
    timer.start(std::max(0, timeoutMs));
    // A quit before exec is not remembered, so the loop must not start once the answer is in.
    if (!wait->Done)
        loop.exec();
    wait->Loop = nullptr;
    if (answered)
        *answered = wait->Done;
    return wait->Value;
}

void TWebBrowser::Navigating(const QUrl &url)
{
    m_onShouldStart(this, url.toString());
}

// The state is set before the event, so its handler already sees the browser loading with no
// error.
void TWebBrowser::LoadStarted()
{
    m_loading = true;
    m_lastError.clear();
    m_onDidStartLoad(this);
}

// The event comes last in both branches: its handler reads the final state, and no member is
// touched after it returns.
void TWebBrowser::LoadFinished(const QUrl &, bool ok, const QString &error)
{
    m_loading = false;
    if (ok) {
        m_lastError.clear();
        m_onDidFinishLoad(this);
    } else {
        m_lastError = error;
        m_onDidFailLoadWithError(this);
    }
}

void TWebBrowser::UrlChanged(const QUrl &url)
{
    // Local content keeps the base it was given; pages report where they really are.
    if (IsWebBrowserAddressAllowed(url)) {
        // A redirect to another http address replaces m_url, while a data: address leaves it
        // unchanged.
        m_url = url.toString();
    }
}

// True means the key was sent to the page's widget, not that the page used it.
bool TWebBrowser::ForwardKey(QKeyEvent *event)
{
    QWidget *widget = m_view ? m_view->Widget() : nullptr;
    if (!widget)
        return false;
    // sendEvent delivers to exactly the object it is given, so the focus proxy has to be looked up
    // here.
    QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
    QCoreApplication::sendEvent(target, event);
    return true;
}

void TWebBrowser::Paint(QPainter &painter)
{
    // The page area before the first page, and behind a page that is still empty.
    painter.fillRect(LocalRect(), Qt::white);
}

// Limits each side first, then cuts the height until the area fits the pixel limit; the width is
// not reduced for the area. Were that limit 1000, a width of 300 would allow a height of 3.
QSizeF WebBrowserViewSize(QSizeF size)
{
    const qreal width = std::clamp<qreal>(size.width(), 0, kWebBrowserViewMaxSide);
    qreal height = std::clamp<qreal>(size.height(), 0, kWebBrowserViewMaxSide);
    // Widths below 1 skip the division, which also keeps out zero. Rounding down keeps width times
    // height within the limit.
    if (width >= 1)
        height = std::min(height, std::floor(qreal(kWebBrowserViewMaxPixels) / width));
    return {width, height};
}

// The proxy is a child of the control's item, so its origin is the control's corner. Where the
// limits make it smaller than the control, the white fill from Paint shows.
void TWebBrowser::GeometryChanged()
{
    if (m_proxy)
        m_proxy->setGeometry(QRectF(QPointF(0, 0), WebBrowserViewSize(LocalRect().size())));
}

void TWebBrowser::DoEnter()
{
    // Focus is set on two levels: the proxy within the scene, then the widget inside it. A proxy
    // exists only once EnsureView has made the view.
    if (m_proxy) {
        m_proxy->setFocus(Qt::TabFocusReason);
        if (QWidget *widget = m_view->Widget())
            widget->setFocus(Qt::TabFocusReason);
    }
    TControl::DoEnter();
}

void TWebBrowser::DoExit()
{
    if (m_proxy)
        m_proxy->clearFocus();
    TControl::DoExit();
}
