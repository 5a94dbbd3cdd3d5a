// The Ludik family's read loop on its own thread: the start command once and
// never again while the board is silent, reports taken as they come while the
// main thread switches modes and its touch-up timer releases the pointer,
// reads of another length left alone, and a clean stop.
#include "BoardBench.h"
#include "DriverProcess.h"
#include "BoardTypes.h"
#include "CompanionListeners.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "CPlexaWorkLudik16.h"
#include "CPlexaWorkLudobrin.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::StartLoop;
using testkit::WaitUntil;

TEST(LudikLoop, TakesReportsWhileTheMainThreadSwitchesModesAndReleases)
{
    testsupport::TempHome home;
    home.Enter();
    testkit::DualListener dual;
    ASSERT_TRUE(dual.Ok());
    auto* work = new CPlexaWorkLudik16();
    auto* board = new FakeDevice(vusb::Board("ludik16"));
    RecordingMouse* mouse = StartLoop(*work, board, work->m_strWorkType);
    ASSERT_NE(mouse, nullptr);

    // The start command, once: a silent board does not get it again.
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Writes().size() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(board->Writes().size(), 1u);

    std::atomic<bool> stop{false};
    std::thread main([&] {
        for (int i = 0; !stop; ++i) {
            work->OnAppEvent(0);
            switch (i % 5) {
            case 0: work->Control(8, dual.Port()); break;
            case 1: work->Control(6, 1); break;
            case 2: work->Control(11, 500 + i % 900); break;
            case 3: work->Control(6, 0); break;
            case 4: work->Control(10, 0); break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<vusb::Contact> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(vusb::Contact{i + 1, 2000 + 2000 * i, 9000, 20, 20, true});
    for (int i = 0; i < 40; ++i) {
        board->Frame({{1, 8000 + 10 * i, 8000, 300, 200}, {2, 20000, 9000 + 10 * i, 300, 200}});
        if (i % 8 == 0)
            board->Frame(thirteen);
    }
    bool drained = WaitUntil(10000, [&] { return board->Drained(); });
    stop = true;
    main.join();
    ASSERT_TRUE(drained);
    // The last frame lifts everything, in whatever mode the board is left.
    work->Control(10, 0);
    board->Frame({{1, 8000, 8000, 0, 0, false}});
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Drained(); }));
    auto events = mouse->Take();
    ASSERT_FALSE(events.empty());
    int downs = 0, ups = 0;
    for (const auto& e : events) {
        downs += e == "down1";
        ups += e == "up1";
    }
    EXPECT_GT(downs, 0);
    EXPECT_EQ(downs, ups) << "every press is released once";

    work->Delete();
    delete work;
}

TEST(LudikLoop, LudobrinTakesOnlySevenByteReads)
{
    testsupport::TempHome home;
    home.Enter();
    auto* work = new CPlexaWorkLudobrin();
    auto* board = new FakeDevice(vusb::Board("ludobrin"));
    RecordingMouse* mouse = StartLoop(*work, board, work->m_strWorkType);
    ASSERT_NE(mouse, nullptr);
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Writes().size() >= 1; }));

    // A 64-byte report of a contact is not its report; a 7-byte one is.
    vusb::Bytes wide(64, 0);
    wide[1] = 1;
    wide[2] = 0x40;
    wide[3] = 0x1F;
    wide[4] = 0x40;
    wide[5] = 0x1F;
    board->QueueReport(wide);
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Drained(); }));
    EXPECT_TRUE(mouse->Take().empty());
    board->Frame({{1, 8000, 8000, 0, 0, true}});
    board->Frame({{1, 8000, 8000, 0, 0, false}});
    ASSERT_TRUE(WaitUntil(5000, [&] { return board->Drained(); }));
    auto events = mouse->Take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "down1");
    EXPECT_EQ(events[2], "up1");

    work->Delete();
    delete work;
}
