// One QApplication for the whole test program (forms need it before the first one is made).

#include "FMX.Ani.h"
#include "FMX.Forms.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_corefmx";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
    }
    // The application object stays until the process ends: forms may outlive the tests.

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
