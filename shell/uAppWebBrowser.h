#pragma once
// The web page control of the shell's full-window page view.
//
// This desktop build carries no web engine of its own: a page the control is sent to opens in
// the member's browser (through the client's address opener, so tests see the address), while
// the control shows the page's address where the page would be. Only navigate, stop and
// visibility are used.

#include "FMX.Controls.h"

class TAppWebBrowser : public TControl {
    Q_OBJECT

public:
    explicit TAppWebBrowser(TComponent *owner = nullptr);

    QString URL() const { return m_url; }
    // "about:blank" clears the page; an https address opens. Anything else, or an address the
    // system could not open, raises an exception with the reason.
    void Navigate(const QString &url);
    void Stop() {}

protected:
    void Paint(QPainter &painter) override;

private:
    QString m_url;
};
