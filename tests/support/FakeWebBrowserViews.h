#pragma once
// A light web view for tests that need a TWebBrowser but no page: it records what the browser
// asks of it and lets the test play the engine's reports. TFakeWebBrowserViews installs the
// factory while it lives and keeps the views made meanwhile (the last one is Last()).

#include "FMX.WebBrowser.h"

#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class TFakeWebBrowserView : public IWebBrowserView {
public:
    // alive is shared with TFakeWebBrowserViews, so a view that outlives the recorder (freed
    // later by the event loop or its form) still has a flag to clear.
    explicit TFakeWebBrowserView(IWebBrowserViewHost &host, std::shared_ptr<bool> alive) : Host(host), m_alive(std::move(alive))
    {
        *m_alive = true;
    }
    ~TFakeWebBrowserView() override { *m_alive = false; }

    QWidget *Widget() const override { return nullptr; }
    void Navigate(const QUrl &url, bool bypassCache) override
    {
        Calls << QStringLiteral("Navigate %1%2").arg(url.toString(), bypassCache ? QStringLiteral(" (no cache)") : QString());
        Current = url;
    }
    void LoadLocalHtml(const QString &html, const QUrl &baseUrl) override
    {
        Calls << QStringLiteral("LoadLocalHtml %1").arg(baseUrl.toString());
        Html = html;
    }
    void Stop() override { Calls << QStringLiteral("Stop"); }
    void Reload(bool bypassCache) override
    {
        Calls << (bypassCache ? QStringLiteral("Reload (no cache)") : QStringLiteral("Reload"));
    }
    void GoBack() override { Calls << QStringLiteral("GoBack"); }
    void GoForward() override { Calls << QStringLiteral("GoForward"); }
    bool CanGoBack() const override { return BackAvailable; }
    bool CanGoForward() const override { return ForwardAvailable; }
    void RunJavaScript(const QString &script, std::function<void(const QVariant &)> answer) override
    {
        Calls << QStringLiteral("RunJavaScript %1").arg(script);
        // Answers come from the event loop, as the engine's do.
        if (answer && Answer.isValid())
            QTimer::singleShot(0, [answer, value = Answer] { answer(value); });
        else if (answer)
            PendingAnswers.push_back(std::move(answer));
    }
    void ClearCache() override { Calls << QStringLiteral("ClearCache"); }

    // The engine's reports for a whole load of the current address.
    void PlayLoad(bool ok, const QString &error = QString())
    {
        Host.ViewNavigating(Current);
        Host.ViewLoadStarted(Current);
        Host.ViewUrlChanged(Current);
        Host.ViewLoadFinished(Current, ok, error);
    }

    IWebBrowserViewHost &Host;
    QStringList Calls;
    QUrl Current;
    QString Html;
    // What scripts answer; while invalid they wait in PendingAnswers.
    QVariant Answer;
    std::vector<std::function<void(const QVariant &)>> PendingAnswers;
    bool BackAvailable = false;
    bool ForwardAvailable = false;

private:
    std::shared_ptr<bool> m_alive;
};

class TFakeWebBrowserViews {
public:
    TFakeWebBrowserViews()
    {
        SetWebBrowserViewFactory([this](IWebBrowserViewHost &host) -> std::unique_ptr<IWebBrowserView> {
            if (Unavailable)
                throw EWebBrowserException(QStringLiteral("The web engine is not available: switched off by the test"));
            m_alive.push_back(std::make_shared<bool>(false));
            auto view = std::make_unique<TFakeWebBrowserView>(host, m_alive.back());
            m_views.push_back(view.get());
            return view;
        });
    }
    ~TFakeWebBrowserViews() { SetWebBrowserViewFactory({}); }

    // True: browsers cannot make a view, as on a machine without the engine.
    bool Unavailable = false;

    int Count() const { return int(m_views.size()); }
    // The last view made, nullptr when none was or it is gone.
    TFakeWebBrowserView *Last() const { return m_views.empty() || !*m_alive.back() ? nullptr : m_views.back(); }
    bool Alive(int index) const { return *m_alive.at(index); }

private:
    std::vector<TFakeWebBrowserView *> m_views;
    std::vector<std::shared_ptr<bool>> m_alive;
};
