// The program's tests run with the program's own application object (offscreen), animations
// that finish at once, the UI language pinned to Turkish, the global exception handler
// installed and HOME in a private temporary folder, so the Documents folder, the session file
// and the crash queue belong to the test run alone.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "Vd.UiLan.h"
#include "uGlobalExceptionHandler.h"
#include "uProgram.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TurkishLocale : public IVdLocaleService {
public:
    QString GetCurrentLangID() const override { return QStringLiteral("tr-TR"); }
};

class AppTestEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DOCUMENTS_DIR");
        StoreAppVersion();
        static int argc = 1;
        static char name[] = "test_app";
        static char *argv[] = {name, nullptr};
        m_app = new TVdApplication(argc, argv);
        Application()->SetOnException(&TGlobalExceptionHandler::HandleCaught);
        TAnimation::SetFinishAtOnce(true);
        SetLocaleService(&m_locale);
        ForgetUiLanguage();
    }
    // The application object stays: forms may outlive the tests until the process ends.

private:
    std::unique_ptr<QTemporaryDir> m_home;
    TVdApplication *m_app = nullptr;
    TurkishLocale m_locale;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new AppTestEnvironment);

} // namespace
