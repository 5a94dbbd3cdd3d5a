// The RandR monitors of the test X server (Xvfb): one screen split into two
// monitors with `xrandr --setmonitor`, the board's monitor chosen by name,
// and the watch following a monitor that goes away and comes back.
#include "CMonitorWatch.h"
#include "RandrMonitors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

using testsupport::RunEventLoop;

namespace {

const ScreenRect kLeft{0, 0, 960, 1080};
const ScreenRect kRight{960, 0, 960, 1080};
const ScreenRect kWhole{0, 0, 1920, 1080};

int Xrandr(const std::string& args)
{
    return std::system(("xrandr " + args + " >/dev/null 2>&1").c_str());
}

// A screen change, as when a monitor is plugged in or out: RandR tells its
// clients about the screen and its outputs, not about monitors defined by a
// client. Xvfb's one output is switched off and on again (switching it off
// fails to shrink the screen, which Xvfb cannot, but the output goes off).
void ScreenChange()
{
    Xrandr("--output screen --off");
    ASSERT_EQ(0, Xrandr("--output screen --auto"));
}

class Monitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test program's own connection keeps the server from resetting
        // (and forgetting the monitors) between the xrandr runs.
        ASSERT_EQ(0, Xrandr("--setmonitor SLW-LEFT 960/254x1080/286+0+0 none"));
        ASSERT_EQ(0, Xrandr("--setmonitor SLW-RIGHT 960/254x1080/286+960+0 none"));
        m_dpy = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, m_dpy);
    }
    void TearDown() override
    {
        Xrandr("--delmonitor SLW-LEFT");
        Xrandr("--delmonitor SLW-RIGHT");
        if (m_dpy)
            XCloseDisplay(m_dpy);
        PublishScreenGeometry(ScreenGeometry{1920, 1080, kWhole});
    }

    Display* m_dpy = nullptr;
};

} // namespace

TEST_F(Monitors, EveryMonitorIsReadWithItsOutputs)
{
    const std::vector<MonitorInfo> monitors = ReadRandrMonitors(m_dpy);
    bool left = false, right = false, screen = false;
    for (const MonitorInfo& m : monitors) {
        if (m.name == "SLW-LEFT")
            left = m.rect == kLeft && m.outputs.empty();
        else if (m.name == "SLW-RIGHT")
            right = m.rect == kRight;
        else if (m.name == "screen")
            screen = m.outputs == std::vector<std::string>{"screen"};
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    // Xvfb's one output shows as an automatic monitor named after it.
    EXPECT_TRUE(screen);
}

TEST_F(Monitors, TheSettingPicksTheBoardsMonitor)
{
    struct Case {
        std::string name;
        bool found;
        ScreenRect target;
    };
    const Case cases[] = {
        {"SLW-RIGHT", true, kRight}, {"SLW-LEFT", true, kLeft}, {"", false, kWhole},
        {"HDMI-9", false, kWhole},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        const ScreenGeometry g = ReadScreenGeometry(m_dpy, c.name, &found);
        EXPECT_EQ(c.found, found) << c.name;
        EXPECT_TRUE(g.rcTarget == c.target) << c.name;
        EXPECT_EQ(1920, g.nScreenWidth);
        EXPECT_EQ(1080, g.nScreenHeight);
    }
}

TEST_F(Monitors, TheWatchFollowsTheMonitorOutAndBackIn)
{
    CMonitorWatch watch("SLW-RIGHT");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(watch.Start());
    EXPECT_TRUE(CurrentScreenGeometry().rcTarget == kRight);
    const unsigned generation = ScreenGeometryGeneration();

    // The monitor goes: the whole screen, with its console line.
    ASSERT_EQ(0, Xrandr("--delmonitor SLW-RIGHT"));
    ScreenChange();
    EXPECT_TRUE(RunEventLoop(5000, [] { return CurrentScreenGeometry().rcTarget == kWhole; }));
    EXPECT_NE(generation, ScreenGeometryGeneration());

    // It comes back (somewhere else).
    ASSERT_EQ(0, Xrandr("--setmonitor SLW-RIGHT 640/254x480/286+1280+600 none"));
    ScreenChange();
    const ScreenRect moved{1280, 600, 640, 480};
    EXPECT_TRUE(RunEventLoop(5000, [&] { return CurrentScreenGeometry().rcTarget == moved; }));

    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("**ZQLog**Monitor SLW-RIGHT: the board maps to 960x1080+960+0\n"))
        << out;
    EXPECT_NE(std::string::npos,
              out.find("**ZQLog**Monitor SLW-RIGHT is not connected: the board maps to the whole "
                       "screen 1920x1080\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("**ZQLog**Monitor SLW-RIGHT: the board maps to 640x480+1280+600\n"))
        << out;
}

TEST_F(Monitors, ALayoutChangeThatKeepsTheMonitorSaysNothing)
{
    CMonitorWatch watch("SLW-LEFT");
    ASSERT_TRUE(watch.Start());
    testing::internal::CaptureStdout();
    ScreenChange();
    RunEventLoop(500);
    EXPECT_FALSE(watch.Refresh());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(CurrentScreenGeometry().rcTarget == kLeft);
}
