// Gormet bound through the application, its loop on its own thread and the
// application's touch-up timer on this one: the release a 'b' packet leaves
// to the timer, a touch that takes it back, and a pause after an eraser
// guess that does not hold up the worker's stop.
#include "GormTestBoard.h"
#include "BoardBench.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"
#include "CompanionListeners.h"

#include "CConversionBase.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace gormtest;
using testkit::RecordingMouse;
using Events = std::vector<std::string>;

namespace {

const char* const kPath = "/devices/usb1/1-1/1-1:1.0";

// The injector the bound Gormet records with (it owns it).
std::atomic<RecordingMouse*> g_mouse{nullptr};

class RecordingGormet : public CPlexaWorkGormet {
public:
    bool Init(CDeviceBase* dev) override
    {
        if (!CPlexaWorkGormet::Init(dev))
            return false;
        g_mouse = testkit::GiveRecordingMouse(*this, testkit::KeyPointer::Origin);
        return true;
    }
};

CPlexaWorkBase* MakeGormet(int type)
{
    return type == 4 ? new RecordingGormet() : nullptr;
}

testkit::ScriptedRead Read(const Packet& p)
{
    return testkit::ScriptedRead{GORM_PACKET_LEN, p};
}

class GormetLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        CPlexaWorkBase::SetFactoryHookForTests(MakeGormet);
        m_board = std::make_shared<testkit::FakeDeviceState>();
        ASSERT_TRUE(wxGetApp().CreateWorkThread(4, new testkit::FakeDevice(m_board, kPath, 4)));
        ASSERT_NE(nullptr, g_mouse.load());
        m_conv = CreateConversion("PlexaWorkGormet", "coordinate");
        m_conv->Init();
    }

    void TearDown() override
    {
        DeviceInfo gone{0, 0, 0, 0, const_cast<char*>(kPath), 0, 0};
        wxGetApp().DestroyWorkThread(&gone);
        CPlexaWorkBase::SetFactoryHookForTests(nullptr);
        g_mouse = nullptr;
        testsupport::RunEventLoop(20);
    }

    // Plays the packets and waits until the worker has read them all,
    // without running this thread's event loop (no timer can fire).
    void Play(const std::vector<Packet>& packets)
    {
        for (const Packet& p : packets)
            m_board->Push(Read(p));
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_board->ScriptDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(m_board->ScriptDone());
        // The last packet read is handled before the next (idle) read ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::string MoveTo(int bx, int by) const
    {
        ScreenPoint p = m_conv->Convert(BoardPoint{(double)bx, (double)by});
        return "move " + std::to_string(p.x) + "," + std::to_string(p.y);
    }

    Events Recorded() { return g_mouse.load()->Take(); }

    testsupport::TempHome m_home;
    std::shared_ptr<testkit::FakeDeviceState> m_board;
    std::unique_ptr<CConversionBase> m_conv;
};

} // namespace

TEST_F(GormetLoop, ABPacketThenSilenceIsReleasedByTheApplicationsTimer)
{
    ASSERT_NO_FATAL_FAILURE(Play({Pen(0xAA, 'b', 2000, 1500)}));
    EXPECT_EQ(Recorded(), (Events{MoveTo(2000, 1500), "down1"}));
    Events after;
    bool released = testsupport::RunEventLoop(2000, [&] {
        Events e = Recorded();
        after.insert(after.end(), e.begin(), e.end());
        return after.size() >= 2;
    });
    ASSERT_TRUE(released) << "the touch-up timer never released the pointer";
    EXPECT_EQ(after, (Events{"up1", MoveTo(2000, 1500)}));
}

TEST_F(GormetLoop, ATouchBeforeTheTimerFiresKeepsTheButtonDown)
{
    ASSERT_NO_FATAL_FAILURE(Play({Pen(0xAA, 'b', 2000, 1500), Pen(0xAA, 'Q', 2000, 1500)}));
    testsupport::RunEventLoop(400);
    Events e = Recorded();
    EXPECT_EQ(std::count(e.begin(), e.end(), "up1"), 0) << ::testing::PrintToString(e);

    // The timer already due when the touch arrives: its release is void too.
    ASSERT_NO_FATAL_FAILURE(Play({Pen(0xAA, 'b', 2100, 1500)}));
    testsupport::RunEventLoop(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_NO_FATAL_FAILURE(Play({Pen(0xAA, 'Q', 2100, 1500)}));
    testsupport::RunEventLoop(300);
    e = Recorded();
    EXPECT_EQ(std::count(e.begin(), e.end(), "up1"), 0) << ::testing::PrintToString(e);

    // Without a pending release, the 'a' packet releases at once.
    ASSERT_NO_FATAL_FAILURE(Play({Pen(0xAA, 'a', 2100, 1500)}));
    EXPECT_EQ(Recorded(), Events{"up1"});
}

TEST(GormetStop, ThePauseAfterAnEraserGuessEndsWhenTheWorkerIsStopped)
{
    testsupport::TempHome home;
    home.Enter();
    testkit::SetConfig("PlexaWorkGormet", "DriverSet", "GESTURE_T", 1);
    testkit::SetConfig("PlexaWorkGormet", "DriverSet", "VALUE1_T", 300);
    g_bSoftConnected = false;
    auto board = std::make_shared<testkit::FakeDeviceState>();
    auto* work = new CPlexaWorkGormet();
    ASSERT_TRUE(work->Init(new testkit::FakeDevice(board, kPath, 4)));
    ASSERT_EQ(wxTHREAD_NO_ERROR, work->Create());
    ASSERT_EQ(wxTHREAD_NO_ERROR, work->Run());
    board->Push(Read(GormetPress(0xAA, 10)));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!board->ScriptDone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(board->ScriptDone());
    // The worker sleeps in its second now; the timer's path, which takes
    // the touch lock, is not held up by it (a hang would end the test).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    work->OnAppEvent(APP_TIMER_TOUCHUP);
    auto t0 = std::chrono::steady_clock::now();
    work->Delete();
    auto waited = std::chrono::steady_clock::now() - t0;
    delete work;
    // A hang check, not a speed test: the full pause would be a second.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 900);
    testsupport::RunEventLoop(20);
}
