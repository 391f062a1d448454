// The shell's tests run with one QApplication (offscreen), animations that finish at once, the
// UI language pinned to Turkish and HOME in a private temporary folder, so the Documents folder
// and the session file belong to the test run alone.

#include "FMX.Ani.h"
#include "Vd.UiLan.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TurkishLocale : public IVdLocaleService {
public:
    QString GetCurrentLangID() const override { return QStringLiteral("tr-TR"); }
};

class ShellTestApp : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
        static int argc = 1;
        static char name[] = "test_shell";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        SetLocaleService(&m_locale);
        ForgetUiLanguage();
    }
    // The application object stays: forms may outlive the tests until the process ends.

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QApplication *m_app = nullptr;
    TurkishLocale m_locale;
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new ShellTestApp);

} // namespace
