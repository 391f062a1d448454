// One QApplication for the whole test program, and the engine started once: the runtime's
// forms and machines need both.

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_runtime";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
        InitializeScripterEngine();
    }
    // The application object stays until the process ends: forms may outlive the tests.

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
