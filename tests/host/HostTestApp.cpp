// The host's tests run with an application object (the main-thread queue that delivers request
// results), English texts, and HOME in a private temporary folder, so the Documents folder with
// the device key file, the crash queue and the session file belongs to the test run alone.

#include "Vd.UiLan.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class EnglishLocale : public IVdLocaleService {
public:
    QString GetCurrentLangID() const override { return QStringLiteral("en-US"); }
};

class HostTestApp : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        static int argc = 1;
        static char name[] = "test_host";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        SetLocaleService(&m_locale);
        ForgetUiLanguage();
    }
    void TearDown() override
    {
        m_app.reset(); // waits for the request workers still running
        SetLocaleService(nullptr);
        m_home.reset();
    }

private:
    EnglishLocale m_locale;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QCoreApplication> m_app;
};

testing::Environment *const g_env = testing::AddGlobalTestEnvironment(new HostTestApp);

} // namespace
