// The Zorvik read loop on its own thread: the start command, reports taken in
// order, short reads and foreign reports skipped, and a clean stop.
#include "BoardBench.h"
#include "DriverProcess.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"
#include "ZorvikReports.h"

#include "CPlexaWorkZorvik.h"
#include "TestSupport.h"

#include <gtest/gtest.h>


using namespace zorviktest;
using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::StartLoop;
using testkit::WaitUntil;

TEST(ZorvikLoop, ReadsReportsOnItsThreadUntilStopped)
{
    testsupport::TempHome home;
    home.Enter();
    auto* work = new CPlexaWorkZorvik();
    auto* board = new FakeDevice(Zorvik());
    RecordingMouse* mouse = StartLoop(*work, board);
    ASSERT_NE(mouse, nullptr);
    // The loop offers the start command again when it begins.
    ASSERT_TRUE(WaitUntil(2000, [&] { return board->Writes().size() == 2; }));
    EXPECT_EQ(board->Writes()[1], board->Writes()[0]);

    vusb::Bytes foreign = Frame({Touch(16000, 16000, 0, 0)});
    foreign[0] = 0x05;
    board->Frame({{1, 8000, 8000, 300, 200}});
    board->QueueReport(foreign);
    board->Frame({{1, 8000, 8000, 0, 0, false}});
    ASSERT_TRUE(WaitUntil(2000, [&] { return board->Drained(); }));
    EXPECT_EQ(mouse->Take(), (std::vector<std::string>{"move 475,279", "down1", "up1"}));

    work->Delete();
    delete work;
}
