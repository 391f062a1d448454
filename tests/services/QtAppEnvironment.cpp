// One QApplication for the whole test program, and the engine started once: the runtime's
// forms and machines need both. HOME is a temporary folder of the run's own.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Held by a global, not by the environment: a death test's child ends the process without the
// environment's TearDown, and must neither remove the parent's folder nor count it as a leak.
QTemporaryDir *g_home = nullptr;

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The runtime makes its folders under Documents: the test run gets a home of its own.
        g_home = new QTemporaryDir;
        qputenv("HOME", g_home->path().toUtf8());
        static int argc = 1;
        static char name[] = "test_services";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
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

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
