// Zorv's read loop on its own thread: the start command repeated while the
// board stays silent, reports taken when they come, the main thread's
// touch-up timer releasing the pointer meanwhile, and a clean stop.
#include "BoardBench.h"
#include "DriverProcess.h"
#include "BoardTypes.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "CPlexaWorkZorv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::StartLoop;
using testkit::WaitUntil;

TEST(ZorvLoop, RepeatsTheStartCommandWhileSilentAndTakesReportsBesideTheTouchUpTimer)
{
    testsupport::TempHome home;
    home.Enter();
    auto* work = new CPlexaWorkZorv();
    auto* board = new FakeDevice(vusb::Board("zorv"));
    RecordingMouse* mouse = StartLoop(*work, board);
    ASSERT_NE(mouse, nullptr);
    // Init's command, the loop's, then repeats once more than N reads failed.
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Writes().size() >= 4; }));

    // Reports drive the pointer while the main thread's timer releases it.
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop) {
            work->OnAppEvent(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 50; ++i)
        board->Frame({{1, 8000 + 10 * i, 8000, 300, 200}});
    board->Frame({{1, 0, 0, 0, 0, false}});
    bool drained = WaitUntil(5000, [&] { return board->Drained(); });
    stop = true;
    timer.join();
    ASSERT_TRUE(drained);
    auto events = mouse->Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "up1");
    int downs = 0, ups = 0;
    for (const auto& e : events) {
        downs += e == "down1";
        ups += e == "up1";
    }
    EXPECT_EQ(downs, ups) << "every press is released once";

    work->Delete();
    delete work;
}
