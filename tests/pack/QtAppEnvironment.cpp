// One QApplication for the whole test program (widgets need it before the first form).

#include "FMX.Ani.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_pack";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        TAnimation::SetFinishAtOnce(true);
    }
    // The application object stays: forms and the layer's application object may outlive
    // the tests until the process ends.

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
