/*
 * Picks the half of a bilingual text to show: Localize asks IsTurkishUi, which reads the code that
 * CurrentUiLanguage caches on its first call. A service installed after that call changes nothing
 * there until ForgetUiLanguage clears the flag, whereas IsTurkishLocale bypasses the cache and
 * asks the service each time.
 */
#include "Vd.UiLan.h"

#include "System.SysUtils.h"

#include <QLocale>

namespace {

// The system's language id in the form "tr_TR".
class TSystemLocaleService final : public IVdLocaleService {
public:
    QString GetCurrentLangID() const override { return QLocale::system().name(); }
};

IVdLocaleService *g_localeService = nullptr;
QString g_languageCode = QStringLiteral("en");
bool g_resolved = false;

IVdLocaleService &LocaleService()
{
    static TSystemLocaleService system;
    return g_localeService ? *g_localeService : system;
}

} // namespace

void SetLocaleService(IVdLocaleService *service)
{
    g_localeService = service;
}

bool IsTurkishLanguageId(QStringView id)
{
    const QString trimmed = Trim(id.toString());
    if (SameText(trimmed, QStringLiteral("tr")) || SameText(trimmed, QStringLiteral("tu")))
        return true;
    // The bare "tr" has already matched, so a prefix needs three characters: "tr_TR" passes by its
    // head "tr_", "trk" does not.
    if (trimmed.size() < 3)
        return false;
    const QString head = trimmed.left(3);
    return SameText(head, QStringLiteral("tr-")) || SameText(head, QStringLiteral("tr_"));
}

bool IsTurkishLocale()
{
    return IsTurkishLanguageId(LocaleService().GetCurrentLangID());
}

QString CurrentUiLanguage()
{
    if (!g_resolved) {
        g_resolved = true;
        g_languageCode = IsTurkishLocale() ? QStringLiteral("tr") : QStringLiteral("en");
    }
    return g_languageCode;
}

bool IsTurkishUi()
{
    return SameText(CurrentUiLanguage(), QStringLiteral("tr"));
}

QString Localize(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return text;
    const qsizetype bar = text.indexOf(separator);
    if (bar < 0)
        return text;
    // For "Save|Kaydet" bar is 4: left(4) gives "Save", mid(5) gives "Kaydet".
    return IsTurkishUi() ? text.mid(bar + separator.size()) : text.left(bar);
}

void ForgetUiLanguage()
{
    g_resolved = false;
    g_languageCode = QStringLiteral("en");
}
