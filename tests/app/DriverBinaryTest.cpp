// The real driver program under Xvfb, each in a temporary home: start-up
// lines, the IPC port, the single-instance refusal and the stop on signals.
#include "AppTestUtil.h"
#include "DriverProcess.h"
#include "MessageBoxFinder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

using testkit::DriverProcess;
using testkit::WaitListening;
using testsupport::TempHome;

namespace {

const int kStartMs = 15000;
const int kStopMs = 5000;

std::string ConfigWithPort(int port)
{
    std::string text = testsupport::ReadFile(testsupport::SourceDir() + "/Config/config.xml");
    const std::string from = "<port num=\"4869\"/>";
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), "<port num=\"" + std::to_string(port) + "\"/>");
    return text;
}

class DriverBinary : public testing::Test {
protected:
    void SetUp() override { apptest::InstallCatalogs(m_home.Path(), "en_US zh_CN"); }
    TempHome m_home;
};

// Stops a driver with SIGTERM and expects the orderly end.
void ExpectOrderlyStop(DriverProcess& driver, int sig)
{
    ASSERT_TRUE(driver.Signal(sig));
    ASSERT_TRUE(driver.WaitExit(kStopMs)) << "still running after signal " << sig;
    EXPECT_TRUE(driver.ExitedNormally()) << "killed by signal " << sig << " instead of ending";
    EXPECT_EQ(0, driver.ExitCode());
}

} // namespace

TEST_F(DriverBinary, StartsUpOnTheConfiguredPort)
{
    m_home.WriteConfig(ConfigWithPort(4871));
    DriverProcess driver(m_home.Path(), "first");
    ASSERT_TRUE(WaitListening(4871, kStartMs)) << driver.Output();
    EXPECT_FALSE(WaitListening(4869, 0));
    const std::string out = driver.Output();
    const std::string lines = "**ZQLog**Successfully set the Program language\n"
                              "**ZQLog**Vek_Driver\n";
    EXPECT_EQ(0u, out.find(lines)) << out;
    EXPECT_NE(std::string::npos, out.find("**ZQLog**DriverIPCPortNum>> 4871\n")) << out;
    ExpectOrderlyStop(driver, SIGTERM);
}

TEST_F(DriverBinary, ListensOn4869WithoutUsableSettings)
{
    struct {
        const char* what;
        const char* config; // null: no file
    } const cases[] = {
        {"missing", nullptr},
        {"broken", "<PlexaConfig><Global><port num=\"4871\"></PlexaConfig"},
        {"without port", "<PlexaConfig><Global/></PlexaConfig>"},
    };
    for (const auto& c : cases) {
        if (c.config)
            m_home.WriteConfig(c.config);
        else
            std::remove(m_home.ConfigPath().c_str());
        DriverProcess driver(m_home.Path(), c.what);
        EXPECT_TRUE(WaitListening(4869, kStartMs)) << c.what << "\n" << driver.Output();
        EXPECT_NE(std::string::npos, driver.Output().find("**ZQLog**DriverIPCPortNum>> 4869\n"))
            << c.what;
        ExpectOrderlyStop(driver, SIGTERM);
    }
}

// The second driver shows its message box and waits there (it never reaches
// "Vek_Driver"); the test closes the box like a user and the second driver
// ends, while the first one keeps serving.
TEST_F(DriverBinary, SecondInstanceIsRefused)
{
    DriverProcess first(m_home.Path(), "first");
    ASSERT_TRUE(WaitListening(4869, kStartMs)) << first.Output();

    DriverProcess second(m_home.Path(), "second");
    ASSERT_TRUE(apptest::FindDialogOf(second.Pid(), kStartMs, false))
        << "no message box\n" << second.Output();
    EXPECT_TRUE(second.Running()) << "ended without waiting for the message box";
    EXPECT_TRUE(apptest::FindDialogOf(second.Pid(), 0, true));
    ASSERT_TRUE(second.WaitExit(kStopMs)) << "the closed box did not end the second driver";
    EXPECT_EQ(std::string::npos, second.Output().find("Vek_Driver")) << second.Output();

    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(WaitListening(4869, 0));
    ExpectOrderlyStop(first, SIGTERM);
}

// Each stop signal ends the main loop: the driver exits by itself (status
// 0) and releases its instance lock, so the next driver starts at once.
// (This test runs with a /tmp of its own: the lock file there is the
// driver's.)
TEST_F(DriverBinary, StopSignalsEndItInOrder)
{
    const char lock[] = "/tmp/CPlexaAppZorvik";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        DriverProcess driver(m_home.Path(), "run" + std::to_string(sig));
        ASSERT_TRUE(WaitListening(4869, kStartMs)) << "signal " << sig << "\n" << driver.Output();
        EXPECT_STREQ(std::to_string(driver.Pid()).c_str(), testsupport::ReadFile(lock).c_str())
            << "signal " << sig;
        ExpectOrderlyStop(driver, sig);
        EXPECT_FALSE(WaitListening(4869, 0));
        EXPECT_NE(0, access(lock, F_OK)) << "lock left behind after signal " << sig;
    }
}
