// The host's tests run with one QApplication (request results, forms and modal loops need it),
// the engine started once, and HOME in a private temporary folder, so the Documents folder
// belongs to the test run alone.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class HostTestApp : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = new QTemporaryDir;
        qputenv("HOME", m_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        static int argc = 1;
        static char name[] = "test_host";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
    }
    // The application object stays until the process ends: forms may outlive the tests.

private:
    QTemporaryDir *m_home = nullptr;
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new HostTestApp);

} // namespace
