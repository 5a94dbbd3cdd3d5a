// The application's main-thread events with the real event loop: posted
// codes, the two one-shot timers and the child-process starters.
#include "AppTestUtil.h"
#include "CPlexaApp.h"
#include "ToolkitEnv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using testsupport::RunEventLoop;
using testsupport::TempHome;

namespace {

int ElapsedMs(Clock::time_point from, Clock::time_point to)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

} // namespace

TEST(AppEvents, EachCodePostsItsCommand)
{
    struct {
        int code;
        int id; // 0: nothing posted
    } const cases[] = {
        {0, ID_START_SOFTWARE},      {1, ID_ORIENT_RUN},  {2, ID_START_TOUCHUP_TIMER},
        {3, ID_START_SIDEKEY_TIMER}, {4, ID_NOTTOUCH_RUN}, {5, 0}, {-1, 0}, {6001, 0},
    };
    CPlexaApp& app = wxGetApp();
    std::vector<int> seen;
    // Recorded and not passed on: the commands' own handlers stay out of this.
    auto record = [&](wxCommandEvent& e) { seen.push_back(e.GetId()); };
    app.Bind(wxEVT_MENU, record);
    for (const auto& c : cases) {
        seen.clear();
        app.PostAppEvent(c.code);
        RunEventLoop(100, [&] { return !seen.empty(); });
        if (c.id == 0) {
            EXPECT_TRUE(seen.empty()) << "code " << c.code;
        } else {
            ASSERT_EQ(1u, seen.size()) << "code " << c.code;
            EXPECT_EQ(c.id, seen[0]) << "code " << c.code;
        }
    }
    app.Unbind(wxEVT_MENU, record);
}

// Posting a timer's start again while it runs restarts its interval: one
// firing, a full interval after the last post. Without a board the firing
// reaches no worker and leaves the application as it was.
TEST(AppEvents, TimerRestartsOnRepost)
{
    struct {
        int code;
        int timerId;
        int intervalMs;
        int repostAfterMs;
    } const cases[] = {
        {3, ID_TIMER_SIDEKEY, 500, 300},
        {2, ID_TIMER_TOUCHUP, 100, 60},
    };
    CPlexaApp& app = wxGetApp();
    ASSERT_EQ(nullptr, app.GetWork());
    for (const auto& c : cases) {
        std::vector<Clock::time_point> fired;
        auto record = [&](wxTimerEvent& e) {
            fired.push_back(Clock::now());
            e.Skip(); // the application's own handler runs too
        };
        app.Bind(wxEVT_TIMER, record, c.timerId);
        app.PostAppEvent(c.code);
        RunEventLoop(c.repostAfterMs);
        EXPECT_TRUE(fired.empty()) << "fired before its interval, code " << c.code;
        Clock::time_point second = Clock::now();
        app.PostAppEvent(c.code);
        RunEventLoop(c.intervalMs * 4 + 500, [&] { return !fired.empty(); });
        RunEventLoop(c.intervalMs * 2); // a second firing would show up here
        app.Unbind(wxEVT_TIMER, record, c.timerId);

        ASSERT_EQ(1u, fired.size()) << "code " << c.code;
        EXPECT_GE(ElapsedMs(second, fired[0]), c.intervalMs - 20) << "code " << c.code;
        EXPECT_EQ(nullptr, app.GetWork());
        EXPECT_FALSE(app.IsWorkRunning());
    }
}

TEST(AppEvents, SideKeyTimerCanBeStopped)
{
    CPlexaApp& app = wxGetApp();
    int fired = 0;
    auto record = [&](wxTimerEvent& e) {
        ++fired;
        e.Skip();
    };
    app.Bind(wxEVT_TIMER, record, ID_TIMER_SIDEKEY);
    app.PostAppEvent(3);
    EXPECT_TRUE(RunEventLoop(200, [&] { return app.IsSideKeyTimerRunning(); }));
    app.StopSideKeyTimer();
    EXPECT_FALSE(app.IsSideKeyTimerRunning());
    RunEventLoop(800);
    app.Unbind(wxEVT_TIMER, record, ID_TIMER_SIDEKEY);
    EXPECT_EQ(0, fired);
}

// The run programs start only when their file exists in the driver's home.
TEST(AppEvents, RunProgramsStartOnlyWhenPresent)
{
    struct {
        int code;
        const char* present; // file put into the home, or null
        bool starts;
    } const cases[] = {
        {1, "Orient_Run", true},    {4, "NotTouch_Run", true},
        {1, "NotTouch_Run", false}, {4, "Orient_Run", false},
        {1, nullptr, false},        {4, nullptr, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        home.Enter();
        apptest::ScopedEnv env("SLATEWICK_HOME", home.Path());
        const std::string marker = home.Path() + "/ran";
        if (c.present)
            apptest::WriteScript(home.Path() + "/" + c.present, "echo \"$0\" > '" + marker + "'");
        wxGetApp().PostAppEvent(c.code);
        bool ran = RunEventLoop(c.starts ? 5000 : 1000,
                                [&] { return !testsupport::ReadFile(marker).empty(); });
        EXPECT_EQ(c.starts, ran) << "code " << c.code << " with " << (c.present ? c.present : "none");
        if (ran) {
            EXPECT_EQ(home.Path() + "/" + c.present + "\n", testsupport::ReadFile(marker));
        }
    }
}

TEST(AppEvents, ChildStarterNeedsTheFile)
{
    TempHome home;
    const std::string script = home.Path() + "/prog";
    EXPECT_EQ(0, CPlexaApp::StartChildProcess(script));
    apptest::WriteScript(script, "exit 0");
    EXPECT_GT(CPlexaApp::StartChildProcess(script), 0);
    RunEventLoop(200);
}

// The driver keeps the toolkit's OpenGL probe off for itself only: a program
// it starts gets GDK_GL as the user had it.
TEST(AppEvents, ChildrenDoNotInheritTheToolkitSetting)
{
    struct {
        const char* user;     // the user's GDK_GL, or null
        const char* inherit;  // what the child sees
    } const cases[] = {{nullptr, ""}, {"always", "always"}};
    for (const auto& c : cases) {
        if (c.user)
            setenv("GDK_GL", c.user, 1);
        else
            unsetenv("GDK_GL");
        KeepToolkitFromOpenGL();
        EXPECT_STREQ(c.user ? c.user : "disable", getenv("GDK_GL"));
        ReleaseToolkitSetting();
        TempHome home;
        const std::string marker = home.Path() + "/env";
        const std::string script = home.Path() + "/prog";
        apptest::WriteScript(script, "echo \"${GDK_GL:-}\" > '" + marker + "'");
        const long pid = CPlexaApp::StartChildProcess(script);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(RunEventLoop(5000, [&] { return !testsupport::ReadFile(marker).empty(); }));
        EXPECT_EQ(std::string(c.inherit) + "\n", testsupport::ReadFile(marker));
        // The main loop reaps the child and frees what the start kept for it.
        const std::string proc = "/proc/" + std::to_string(pid);
        EXPECT_TRUE(RunEventLoop(5000, [&] { return access(proc.c_str(), F_OK) != 0; }));
        unsetenv("GDK_GL");
    }
}
