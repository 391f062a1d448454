/*
 * Checks an address, remembers it and passes it to the system's browser, while the control itself
 * paints only the address as text. Navigate sets m_url and asks for a repaint, and Paint reads it.
 */
#include "uAppWebBrowser.h"

#include "System.SysUtils.h"
#include "Vd.UrlOpener.h"

#include <QPainter>
#include <QUrl>

TAppWebBrowser::TAppWebBrowser(TComponent *owner) : TControl(owner) {}

void TAppWebBrowser::Navigate(const QString &url)
{
    if (url == QStringLiteral("about:blank")) {
        m_url = url;
        Repaint();
        return;
    }
    const QUrl address(url, QUrl::StrictMode);
    // A refused address throws before m_url changes, so the control goes on showing the previous
    // one.
    if (!address.isValid() || address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Unsupported address: %1").arg(url));
    // Stored before the browser is asked, so the address stays visible even when opening fails and
    // the exception below is raised.
    m_url = url;
    Repaint();
    if (!TUrlOpener::OpenInBrowser(url))
        throw Exception(QStringLiteral("The page could not be opened: %1").arg(url));
}

void TAppWebBrowser::Paint(QPainter &painter)
{
    painter.fillRect(LocalRect(), Qt::white);
    if (m_url.isEmpty() || m_url == QStringLiteral("about:blank"))
        return;
    painter.setPen(QColor(0x6F, 0x7B, 0x84));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    painter.setFont(font);
    // Addresses rarely contain spaces, so lines may break at any character.
    painter.drawText(LocalRect().adjusted(16, 16, -16, -16), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                     m_url);
}
