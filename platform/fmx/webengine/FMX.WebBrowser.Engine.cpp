// The web view behind TWebBrowser: Qt WebEngine, in a module of its own that the layer loads
// when the first browser needs a page, so programs that show none never load the engine.
//
// One off-the-record profile serves every view (cache and cookies in memory, nothing on disk).
// A page must go before its profile: when the application object goes with pages still open (a
// project's forms closed after it), the views' pages are freed first and the views show
// nothing from then on.
// Each view keeps to http, https and about:blank; HTML given as text is local content that
// cannot load files or anything from the network (a content policy in the page and a request
// filter in front of it), and leaves it only through a link the member follows.

#include "FMX.WebBrowser.View.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <vector>

// Qt's context that every OpenGL user shares; the engine reads it when its first page is made.
// Qt makes one at start only when told to before the application object exists, which a module
// loaded later cannot do: it makes its own (Qt exports both routines, without a public header).
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Chromium reads its switches when the first page is made.
void PrepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // Chromium's sandbox cannot start under root; it then refuses to run at all.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Pages are drawn into the form's scene with QPainter: the software path end to end.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qt_gl_global_share_context()) {
        auto *context = new QOpenGLContext(qApp);
        context->create(); // without OpenGL it stays uncreated, which software drawing never minds
        qt_gl_set_global_share_context(context);
    }
}

class TEngineView;

// The views whose pages were made in the shared profile.
std::vector<TEngineView *> &LiveViews()
{
    static std::vector<TEngineView *> views;
    return views;
}

QPointer<QWebEngineProfile> &ProfileSlot()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

void ReleasePagesAndProfile();

// The pages must go while what shows them still works: before the clean-up routines that the
// engine and Qt Quick add as pages are made, shown and loaded. Routines run newest first, so
// ours moves to the front whenever a page may have added one.
void ReleasePagesFirst()
{
    qRemovePostRoutine(ReleasePagesAndProfile);
    qAddPostRoutine(ReleasePagesAndProfile);
}

QWebEngineProfile *SharedProfile()
{
    QPointer<QWebEngineProfile> &profile = ProfileSlot();
    if (!profile) {
        profile = new QWebEngineProfile(qApp); // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        QWebEngineSettings *settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }
    return profile;
}

bool IsWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What local content may load: only what it carries itself.
constexpr char localPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'unsafe-inline' 'unsafe-eval' data: blob:; style-src 'unsafe-inline' data:; "
    "img-src data: blob:; font-src data:; media-src data: blob:; connect-src 'none'; "
    "frame-src 'none'; form-action 'none'; base-uri 'none'\">";

// The policy goes first in the document (after a doctype, which must stay first).
QString WithLocalPolicy(const QString &html)
{
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = doctype.match(html);
    const qsizetype at = match.hasMatch() ? match.capturedEnd() : 0;
    return html.left(at) + QLatin1String(localPolicy) + html.mid(at);
}

// Chromium takes text content as a data address of at most 2 MB (in base64).
constexpr qsizetype maxLocalHtmlBytes = 2 * 1024 * 1024 / 4 * 3 - 4096;

class TRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    TRequestFilter(const bool &local, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), m_local(local) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // The main frame's own navigations are the page's to judge.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        const QString scheme = info.requestUrl().scheme().toLower();
        const bool carried = scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
                             scheme == QLatin1String("about");
        if (m_local) {
            info.block(!carried);
            return;
        }
        info.block(!carried && !IsWebScheme(scheme) && scheme != QLatin1String("ws") && scheme != QLatin1String("wss"));
    }

private:
    const bool &m_local;
};

class TPage : public QWebEnginePage {
public:
    TPage(TEngineView &owner, QObject *parent) : QWebEnginePage(SharedProfile(), parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Pages' console lines stay in the page.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    TEngineView &m_owner;
};

class TEngineView : public QObject, public IWebBrowserView {
public:
    explicit TEngineView(IWebBrowserViewHost *host) : m_host(host)
    {
        LiveViews().push_back(this);
        m_view = new QWebEngineView;
        m_page = new TPage(*this, m_view);
        m_page->setUrlRequestInterceptor(new TRequestFilter(m_local, m_page));
        m_view->setPage(m_page);
        ReleasePagesFirst();
        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            ReleasePagesFirst();
            const QUrl url = info.url();
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                Post([url](IWebBrowserViewHost &host) { host.ViewLoadStarted(url); });
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                Post([url](IWebBrowserViewHost &host) { host.ViewLoadFinished(url, true, QString()); });
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus: {
                const QString error = info.errorString();
                Post([url, error](IWebBrowserViewHost &host) { host.ViewLoadFinished(url, false, error); });
                break;
            }
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                Post([url](IWebBrowserViewHost &host) {
                    host.ViewLoadFinished(url, false, QStringLiteral("The load was stopped."));
                });
                break;
            }
        });
        connect(m_page, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
            // Only an authority the browser was given to trust lifts an error, and only the
            // error of an unknown authority; everything else is refused (the load fails).
            QList<QByteArray> chain;
            for (const QSslCertificate &certificate : error.certificateChain())
                chain << certificate.toDer();
            const bool trusted = m_certificateCheck && error.isOverridable() &&
                                 error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                                 m_certificateCheck(chain, error.url().host());
            if (trusted)
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
        connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
            Post([url](IWebBrowserViewHost &host) { host.ViewUrlChanged(url); });
        });
        connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
            Post([title](IWebBrowserViewHost &host) { host.ViewTitleChanged(title); });
        });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && m_view && (now == m_view || m_view->isAncestorOf(now)))
                Post([](IWebBrowserViewHost &host) { host.ViewFocused(); });
        });
    }

    ~TEngineView() override
    {
        m_host = nullptr;
        ReleasePage();
        std::vector<TEngineView *> &views = LiveViews();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }

    // Frees the page with the widget that shows it; the view shows nothing from then on.
    void ReleasePage()
    {
        if (m_page)
            QObject::disconnect(m_page, nullptr, this, nullptr);
        if (qApp)
            QObject::disconnect(qApp, nullptr, this, nullptr);
        m_page = nullptr;
        delete m_view.data(); // the page with it
    }

    QWidget *Widget() const override { return m_view; }

    void Navigate(const QUrl &url, bool bypassCache) override
    {
        if (!m_page)
            return;
        ReleasePagesFirst();
        if (bypassCache) {
            QWebEngineHttpRequest request(url);
            request.setHeader("Cache-Control", "no-cache");
            m_page->load(request);
        } else {
            m_page->load(url);
        }
    }

    void LoadLocalHtml(const QString &html, const QUrl &baseUrl) override
    {
        const QString page = WithLocalPolicy(html);
        if (page.size() > maxLocalHtmlBytes && page.toUtf8().size() > maxLocalHtmlBytes) {
            Post([](IWebBrowserViewHost &host) {
                host.ViewLoadFinished(QUrl(), false,
                                      QStringLiteral("The page is too large to show from text (1.5 MB at most)."));
            });
            return;
        }
        if (!m_page)
            return;
        m_local = true;
        m_localPending = true;
        ReleasePagesFirst();
        m_page->setHtml(page, baseUrl);
    }

    void Stop() override { Trigger(QWebEnginePage::Stop); }
    void Reload(bool bypassCache) override
    {
        Trigger(bypassCache ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
    }
    void GoBack() override { Trigger(QWebEnginePage::Back); }
    void GoForward() override { Trigger(QWebEnginePage::Forward); }
    bool CanGoBack() const override { return m_page && m_page->history()->canGoBack(); }
    bool CanGoForward() const override { return m_page && m_page->history()->canGoForward(); }

    void RunJavaScript(const QString &script, std::function<void(const QVariant &)> answer) override
    {
        if (!m_page)
            return;
        QPointer<TEngineView> self(this);
        m_page->runJavaScript(script, [self, answer = std::move(answer)](const QVariant &value) {
            if (self && answer)
                self->Post([answer, value](IWebBrowserViewHost &) { answer(value); });
        });
    }

    void ClearCache() override
    {
        if (m_page)
            m_page->profile()->clearHttpCache();
    }
    void SetCertificateCheck(std::function<bool(const QList<QByteArray> &, const QString &)> check) override
    {
        m_certificateCheck = std::move(check);
    }

    // Whether the main frame or a frame of the page may go to url (see the file's comment).
    bool Accept(const QUrl &url, QWebEnginePage::NavigationType type, bool mainFrame)
    {
        const QString scheme = url.scheme().toLower();
        if (mainFrame && scheme == QLatin1String("data")) {
            // Only the content we put there: just given, or again from the history.
            const bool own = m_localPending || type == QWebEnginePage::NavigationTypeBackForward ||
                             type == QWebEnginePage::NavigationTypeReload;
            m_localPending = false;
            if (own) {
                m_local = true;
                return true;
            }
        }
        const bool web = IsWebScheme(scheme) && !url.host().isEmpty();
        bool allowed = web || url.toString() == QLatin1String("about:blank") ||
                       (!mainFrame && url.toString() == QLatin1String("about:srcdoc"));
        // Local content is left only by the member's own step.
        if (allowed && mainFrame && m_local && type != QWebEnginePage::NavigationTypeLinkClicked &&
            type != QWebEnginePage::NavigationTypeTyped && type != QWebEnginePage::NavigationTypeBackForward)
            allowed = false;
        if (!mainFrame)
            return allowed;
        if (!allowed) {
            Post([url](IWebBrowserViewHost &host) {
                host.ViewLoadFinished(url, false,
                                      QStringLiteral("The web browser does not open this address: %1")
                                          .arg(url.toDisplayString(QUrl::RemoveUserInfo).left(200)));
            });
            return false;
        }
        m_local = false;
        Post([url](IWebBrowserViewHost &host) { host.ViewNavigating(url); });
        return true;
    }

private:
    void Trigger(QWebEnginePage::WebAction action)
    {
        if (m_page)
            m_page->triggerAction(action);
    }

    // Reports reach the host from the event loop, never from inside the engine's own calls.
    template <typename F>
    void Post(F report)
    {
        QMetaObject::invokeMethod(
            qApp,
            [self = QPointer<TEngineView>(this), report = std::move(report)] {
                if (self && self->m_host)
                    report(*self->m_host);
            },
            Qt::QueuedConnection);
    }

    IWebBrowserViewHost *m_host;
    QPointer<QWebEngineView> m_view;
    QPointer<TPage> m_page;
    bool m_local = false;
    bool m_localPending = false;
    std::function<bool(const QList<QByteArray> &, const QString &)> m_certificateCheck;
};

bool TPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return m_owner.Accept(url, type, isMainFrame);
}

// The pages first, then the profile (Qt warns of a page that outlives its profile, and the
// engine's clean-up then frees what the page still uses).
void ReleasePagesAndProfile()
{
    for (TEngineView *view : LiveViews())
        view->ReleasePage();
    delete ProfileSlot().data();
}

} // namespace

extern "C" Q_DECL_EXPORT IWebBrowserView *VdCreateWebEngineView(IWebBrowserViewHost *host)
{
    PrepareEngine();
    return new TEngineView(host);
}
