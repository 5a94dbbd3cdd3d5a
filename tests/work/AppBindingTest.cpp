// The application's binding of a worker: CreateWorkThread with the factory
// and the status socket, DestroyWorkThread by device path, the calls into the
// bound worker from the main thread, and the failures that must not leak the
// device.
#include "WorkTestSupport.h"

#include "CConfigXML.h"
#include "CPlexaApp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace worktest;
using namespace testkit;
using testsupport::RunEventLoop;
using testsupport::TempHome;

namespace {

const char* kPath = "/devices/pci0000:00/usb1/1-1/1-1:1.0";
const int kTestType = 99;

// DeviceInfo holds only a pointer into `path`, so the string must outlive the struct.
DeviceInfo PathInfo(std::string& path)
{
    return DeviceInfo{0, 0, 0, 0, &path[0], 0, 0};
}

std::string RunType()
{
    CConfigXML cfg;
    // The placeholder stays if the config cannot be read, so a failed read can be told apart from
    // an empty TYPE.
    char buf[64] = "<unreadable>";
    if (cfg.Open(CONFIG_XML_PATH))
        cfg.ReadAttr("Global", "CurrentRun", "TYPE", buf, sizeof buf);
    cfg.Close();
    return buf;
}

class AppBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.Enter();
        board = std::make_shared<FakeDeviceState>();
    }
    // Unbinding after every test keeps a failed assertion from leaving a worker bound for the next
    // test. On an unbound application the call returns false.
    void TearDown() override
    {
        std::string path(kPath);
        DeviceInfo info = PathInfo(path);
        wxGetApp().DestroyWorkThread(&info);
    }
    // The application takes over the FakeDevice. The tests check through `board` that it is closed
    // and destroyed once.
    bool Bind() { return wxGetApp().CreateWorkThread(kTestType, new FakeDevice(board, kPath)); }

    TempHome home;
    // Members are destroyed in reverse order, so this hook is torn down after `board` and before
    // `home`.
    ScopedTestWork hook{kTestType};
    std::shared_ptr<FakeDeviceState> board;
};

} // namespace

TEST_F(AppBindingTest, BindSteerAndUnbindByPath)
{
    CPlexaApp& app = wxGetApp();
    // Set beforehand so the test can see binding clear it.
    g_bSoftConnected = true;
    ASSERT_TRUE(Bind());
    EXPECT_FALSE(g_bSoftConnected.load()) << "a new binding waits for the companion";
    EXPECT_TRUE(app.IsWorkRunning());
    ASSERT_NE(app.GetWork(), nullptr);
    EXPECT_EQ(app.BoundWorkType(), 22);
    EXPECT_EQ(RunType(), "PlexaWorkZorvik");
    EXPECT_TRUE(app.ControlWork(1, 4));
    EXPECT_FALSE(app.ControlWork(42, 0));
    EXPECT_EQ(hook.Log()->Count("Control 1 4"), 1);

    std::string other = std::string(kPath) + "9";
    DeviceInfo otherInfo = PathInfo(other);
    // A path that differs by one extra character does not match, so the worker and device stay.
    EXPECT_FALSE(app.DestroyWorkThread(&otherInfo));
    EXPECT_TRUE(app.IsWorkRunning());
    EXPECT_EQ(board->closes, 0);

    std::string same(kPath);
    DeviceInfo sameInfo = PathInfo(same);
    // Stdout is captured to check the log lines printed while unbinding.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(app.DestroyWorkThread(&sameInfo));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SendConnectToSoft: 0"), std::string::npos);
    EXPECT_NE(out.find("**ZQLog**DestoryWorkThread\n"), std::string::npos);
    EXPECT_FALSE(app.IsWorkRunning());
    EXPECT_EQ(app.GetWork(), nullptr);
    EXPECT_EQ(app.BoundWorkType(), -1);
    EXPECT_FALSE(app.ControlWork(1, 4));
    EXPECT_EQ(board->closes, 1);
    EXPECT_EQ(board->destroyed, 1);
    EXPECT_EQ(RunType(), "");
    EXPECT_FALSE(app.DestroyWorkThread(&sameInfo)) << "nothing left to unbind";
}

// A worker that cannot start leaves the application unbound, and the
// device it was given is closed and deleted exactly once.
TEST_F(AppBindingTest, WorkerThatCannotStartReleasesTheDevice)
{
    struct Case {
        const char* what;
        int type;
        bool initOk;
    } cases[] = {
        {"no class for the work type", 98, true},
        {"Init refuses", kTestType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board = std::make_shared<FakeDeviceState>();
        // One case asks for type 98, which has no registered class. The other registers the test
        // type with a worker whose Init refuses.
        ScopedTestWork local(kTestType, "PlexaWorkZorvik", c.initOk);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(wxGetApp().CreateWorkThread(c.type, new FakeDevice(board, kPath)));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("**ZQLog**CreateWorkThread>>" + std::to_string(c.type) + "\n"),
                  std::string::npos);
        EXPECT_FALSE(wxGetApp().IsWorkRunning());
        EXPECT_EQ(wxGetApp().GetWork(), nullptr);
        // Both failure paths must close and delete the device exactly once.
        EXPECT_EQ(board->destroyed, 1);
        EXPECT_EQ(board->closes, 1);
    }
}

TEST_F(AppBindingTest, TouchUpTimerReachesTheWorkerOnlyWhileBound)
{
    ASSERT_TRUE(Bind());
    std::shared_ptr<TestWorkLog> log = hook.Log();
    // Posting application event 2 starts a timer whose firing reaches the worker's OnTouchUp.
    wxGetApp().PostAppEvent(2);
    EXPECT_TRUE(RunEventLoop(2000, [&] { return log->Count("OnTouchUp") == 1; }));

    wxGetApp().PostAppEvent(2);
    std::string path(kPath);
    DeviceInfo info = PathInfo(path);
    RunEventLoop(20); // the timer is started, not yet fired
    // Unbinding while the timer is pending must keep its later firing from reaching the worker, so
    // the count stays 1.
    ASSERT_TRUE(wxGetApp().DestroyWorkThread(&info));
    RunEventLoop(300);
    EXPECT_EQ(log->Count("OnTouchUp"), 1);
}

// The hot-plug thread unbinds while the main thread keeps steering the
// worker and its timers fire: no call reaches a deleted worker (the
// sanitizer builds check it).
TEST_F(AppBindingTest, UnbindWhileTheMainThreadCallsIn)
{
    for (int round = 0; round < 2; ++round) {
        board = std::make_shared<FakeDeviceState>();
        // A packet is queued on the board so the worker has input to handle during the race.
        board->Push(GoodPacket(0), 50);
        ASSERT_TRUE(Bind());
        std::atomic<bool> done{false};
        std::thread hotplug([&] {
            // The second round unbinds later, at 70 ms instead of 30 ms, so it hits a different
            // moment in the main thread's calls.
            wxMilliSleep(30 + 40 * round);
            std::string path(kPath);
            DeviceInfo info = PathInfo(path);
            EXPECT_TRUE(wxGetApp().DestroyWorkThread(&info));
            done = true;
        });
        int calls = 0;
        // The main thread keeps calling into the worker until the hot-plug thread has finished
        // unbinding.
        while (!done) {
            wxGetApp().ControlWork(3, 0);
            wxGetApp().ControlWork(0, 0);
            wxGetApp().PostAppEvent(2);
            RunEventLoop(1);
            ++calls;
        }
        hotplug.join();
        // Lets queued events and timers run after the unbind; none of them may reach the deleted
        // worker.
        RunEventLoop(200);
        EXPECT_GT(calls, 0);
        EXPECT_EQ(board->destroyed, 1);
        EXPECT_FALSE(wxGetApp().ControlWork(3, 0));
    }
}
