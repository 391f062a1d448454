#pragma once
// Pins the UI language for the length of a test: a locale service that answers a fixed id, and
// the cached language forgotten on the way in and out.

#include "Vd.UiLan.h"

class TFixedLocale : public IVdLocaleService {
public:
    explicit TFixedLocale(QString id) : FId(std::move(id)) {}
    QString GetCurrentLangID() const override { return FId; }
    void SetId(const QString &id) { FId = id; }

private:
    QString FId;
};

class TPinnedUiLanguage {
public:
    explicit TPinnedUiLanguage(const QString &languageId) : FLocale(languageId)
    {
        SetLocaleService(&FLocale);
        ForgetUiLanguage();
    }
    ~TPinnedUiLanguage()
    {
        SetLocaleService(nullptr);
        ForgetUiLanguage();
    }
    TFixedLocale &Locale() { return FLocale; }

private:
    TFixedLocale FLocale;
};

inline QString English() { return QStringLiteral("en-US"); }
inline QString Turkish() { return QStringLiteral("tr-TR"); }
