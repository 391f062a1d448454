#pragma once
// The user-interface language and bilingual texts.
//
// A bilingual text is the English text, a vertical bar and the Turkish text
// ("Save|Kaydet"); only the first bar separates the halves. The language is decided once per
// process from the locale service's language id, so a change of the system language while the
// program runs has no effect. Main thread only: the first call resolves without a lock.

#include <QString>
#include <QStringView>

// Where the current language id comes from ("tr-TR", "en_US", ...).
class IVdLocaleService {
public:
    virtual ~IVdLocaleService() = default;
    virtual QString GetCurrentLangID() const = 0;
};

// The service asked on the first resolution; nullptr restores the system's. Not owned.
void SetLocaleService(IVdLocaleService *service);

// True for "tr", "tu" and ids beginning "tr-" or "tr_", ignoring ASCII case and surrounding
// blanks; an empty id is English.
bool IsTurkishLanguageId(QStringView id);
bool IsTurkishLocale();
// "tr" or "en": resolved on the first call, cached afterwards.
QString CurrentUiLanguage();
bool IsTurkishUi();
// The half of text for the UI language; a text without the separator (or an empty separator)
// is returned whole. No trimming: a blank next to the bar stays with its half.
QString Localize(const QString &text, const QString &separator = QStringLiteral("|"));

// Forgets the resolved language so that the next call asks the locale service again. Only tests
// call it: a running program keeps the language it started with.
void ForgetUiLanguage();
