// The host's tests run with one QApplication (request results, forms and modal loops need it),
// the engine started once with the component families installed (projects construct the
// framework's classes, as in the program), and HOME in a private temporary folder, so the
// Documents folder belongs to the test run alone.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "Vd.ComponentFamilies.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Held by a global, not by the environment: a death test's child ends the process without the
// environment's TearDown, and must neither remove the parent's folder nor count it as a leak.
QTemporaryDir *g_home = nullptr;

class HostTestApp : public testing::Environment {
public:
    void SetUp() override
    {
        g_home = new QTemporaryDir;
        qputenv("HOME", g_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        static int argc = 1;
        static char name[] = "test_host";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
        VdInstallComponentFamilies();
    }
    void TearDown() override
    {
        delete g_home;
        g_home = nullptr;
    }
    // The application object stays until the process ends: forms may outlive the tests.

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new HostTestApp);

} // namespace
