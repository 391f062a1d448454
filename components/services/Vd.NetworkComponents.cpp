/*
 * Two components: an HTTP helper that returns replies and failures alike as text, and a web
 * browser that accepts loosely typed addresses and keeps links in its own view. After each
 * finished load, the browser's timer waits briefly and then rewrites the page's links.
 */
#include "Vd.NetworkComponents.h"

#include <QUrl>

// --- TVdHttp ------------------------------------------------------------------------------------

TVdHttp::TVdHttp(TComponent *owner) : TComponent(owner)
{
    m_http.ConnectionTimeout = 30000;
    m_http.ResponseTimeout = 60000;
}

QString TVdHttp::GetRequest(const QString &url)
{
    try {
        return m_http.Get(url).ContentAsString();
    } catch (const Exception &e) {
        // Callers get no exception, only this prefix.
        return QStringLiteral("Error: ") + e.Message;
    }
}

QString TVdHttp::PostRequest(const QString &url, const TStrings *params)
{
    QByteArray form;
    // Null params give an empty body. The entries "a=1" and "b=x y" become "a=1&b=x%20y".
    for (int i = 0; params && i < params->Count(); ++i) {
        if (!form.isEmpty())
            form += '&';
        form += QUrl::toPercentEncoding(params->Names(i)) + '=' + QUrl::toPercentEncoding(params->ValueFromIndex(i));
    }
    try {
        return m_http
            .Post(url, form, {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}})
            .ContentAsString();
    } catch (const Exception &e) {
        return QStringLiteral("Error: ") + e.Message;
    }
}

// --- TVdWebBrowser ------------------------------------------------------------------------------

TVdWebBrowser::TVdWebBrowser(TComponent *owner) : TWebBrowser(owner)
{
    SetHitTest(true);
    SetEnabled(true);
    m_fixTimer = new TTimer(this);
    m_fixTimer->SetEnabled(false);
    m_fixTimer->SetInterval(kFixDelayMs);
    m_fixTimer->SetOnTimer(TNotifyEvent::Bind<&TVdWebBrowser::FixTimerTick>(this));
    SetOnDidFinishLoad(TNotifyEvent::Bind<&TVdWebBrowser::FinishedLoading>(this));
}

void TVdWebBrowser::FinishedLoading(TObject *)
{
    // Switching off and on restarts the delay, so several loads in quick succession lead to one
    // fix.
    m_fixTimer->SetEnabled(false);
    m_fixTimer->SetEnabled(true);
}

void TVdWebBrowser::FixTimerTick(TObject *)
{
    // The timer repeats by itself; switching it off makes each start count once.
    m_fixTimer->SetEnabled(false);
    if (!IsDestroying())
        ApplyLegacyNavigationFix();
}

void TVdWebBrowser::ApplyLegacyNavigationFix()
{
    // Changes only links present now; ones a script adds later keep their target.
    EvaluateJavaScript(QStringLiteral("(function(){var a=document.querySelectorAll('a[target=\"_blank\"]');"
                                      "for(var i=0;i<a.length;i++){a[i].target='_self';}return true;})();"));
}

QString TVdWebBrowser::NavigationTarget(const QString &text)
{
    QString url = text.trimmed();
    if (url.isEmpty())
        return {};
    if (url.startsWith(QLatin1Char('[')) && url.indexOf(QStringLiteral("]("), 1) > 0 && url.endsWith(QLatin1Char(')'))) {
        const qsizetype at = url.indexOf(QStringLiteral("]("), 1);
        // For "[Site](example.com)", at is 5 and the size 19, so 11 characters from index 7
        // remain: "example.com". The scheme is added below.
        url = url.mid(at + 2, url.size() - at - 3);
    }
    if (!url.contains(QStringLiteral("://")))
        url = QStringLiteral("https://") + url;
    return url;
}

void TVdWebBrowser::NavigateText(const QString &text)
{
    const QString url = NavigationTarget(text);
    // Blank text leaves the current page in place.
    if (url.isEmpty())
        return;
    SetURL(url);
    Navigate();
}
