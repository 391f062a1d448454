// One QApplication for the whole test program, the engine started once and the component
// families installed, as the program does at start. HOME is a temporary folder of the run's own.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "Vd.ComponentFamilies.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QTemporaryDir *g_home = nullptr;

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        g_home = new QTemporaryDir;
        qputenv("HOME", g_home->path().toUtf8());
        static int argc = 1;
        static char name[] = "test_ui";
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

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
