// One QApplication for the whole test program, and the engine started once: the runtime's
// forms and machines need both. HOME is a temporary folder of the run's own.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // The runtime makes its folders under Documents: the test run gets a home of its own.
        m_home = new QTemporaryDir;
        qputenv("HOME", m_home->path().toUtf8());
        static int argc = 1;
        static char name[] = "test_runtime";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
    }
    void TearDown() override { delete m_home; }
    // The application object stays until the process ends: forms may outlive the tests.

private:
    QApplication *m_app = nullptr;
    QTemporaryDir *m_home = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
