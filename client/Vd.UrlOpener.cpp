#include "Vd.UrlOpener.h"

#include <QProcess>
#include <QUrl>
#include <atomic>

namespace {

class SystemOpener : public IUrlOpener {
public:
    bool Open(const QString &url) override
    {
        // An address the system cannot parse opens nothing; the address is one argument, never
        // a command line.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.scheme().isEmpty())
            return false;
        return QProcess::startDetached(QStringLiteral("xdg-open"), {parsed.toString(QUrl::FullyEncoded)});
    }
};

std::atomic<IUrlOpener *> g_opener{nullptr};

} // namespace

void TUrlOpener::Set(IUrlOpener *opener)
{
    g_opener = opener;
}

bool TUrlOpener::OpenInBrowser(const QString &url)
{
    static SystemOpener system;
    IUrlOpener *opener = g_opener.load();
    return (opener ? opener : &system)->Open(url);
}
