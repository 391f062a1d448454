// The client's tests run with an application object (the main-thread queue that delivers
// request results) and with HOME in a private temporary folder, so the Documents folder and
// the session file belong to the test run alone.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ClientTestApp : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        static int argc = 1;
        static char name[] = "test_client";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_app.reset(); // waits for the request workers still running
        m_home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QCoreApplication> m_app;
};

testing::Environment *const g_env = testing::AddGlobalTestEnvironment(new ClientTestApp);

} // namespace
