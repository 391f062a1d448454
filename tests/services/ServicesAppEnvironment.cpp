// One QApplication for the whole test program and the engine started once, HOME a temporary
// folder of the run's own. Guarded, so another environment of this area may make them first.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QTemporaryDir *g_home = nullptr;

class ServicesAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        g_home = new QTemporaryDir;
        qputenv("HOME", g_home->path().toUtf8());
        static int argc = 1;
        static char name[] = "test_services";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv); // stays until the process ends: forms may outlive the tests
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
    }
    void TearDown() override
    {
        delete g_home;
        g_home = nullptr;
    }
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new ServicesAppEnvironment);

} // namespace
