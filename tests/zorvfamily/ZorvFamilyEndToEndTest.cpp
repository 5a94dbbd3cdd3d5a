// The real slatewick program with virtual Zorvikan, Zorv and Zorvel boards:
// each binds with its work type (Zorvikan from the built-in table under both
// of its product ids, Zorv and Zorvel through devices.conf), takes its own
// start command, announces its style to the companion and drives the X
// pointer; Zorv's split mode streams the right-hand user to the companion.
#include "CompanionListeners.h"
#include "DriverProcess.h"
#include "DriverWorld.h"
#include "XEventRecorder.h"

#include "BoardTypes.h"
#include "CConversionBase.h"
#include "TestSupport.h"
#include "VirtualUsb.h"


#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// This is how long, in milliseconds, each wait for the driver to log a bind or an unbind may take.
const int kBindMs = 20000;

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    // Companion messages may carry text around the style, so any line that contains it counts.
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class ZorvFamilyEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        // devices.conf is written after the base SetUp has made the home. The last field of each
        // line, 20 and 21, matches the work types the Zorv and Zorvel cases expect in the bind
        // log.
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        conf << "# Zorv and Zorvel boards\n7a05 0020 1 0 20\n7a05 0021 1 0 21\n";
    }
};

} // namespace

TEST_F(ZorvFamilyEndToEnd, EachBoardBindsWithItsStartCommandAnnouncesItsStyleAndDrivesThePointer)
{
    testkit::UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    struct Case {
        const char* board;
        int workType;
        const char* section;
        const char* style;
    } cases[] = {
        {"zorvikan", 23, "PlexaWorkZorvik", "Connect@StyleZorvik"},
        {"zorvikan-b", 23, "PlexaWorkZorvik", "Connect@StyleZorvik"},
        {"zorv", 20, "PlexaWorkZorv", "Connect@StyleZorv"},
        {"zorvel", 21, "PlexaWorkZorv", "Connect@StyleZorv"},
    };
    // The driver starts before any board is plugged, so every board arrives as a hot-plug.
    ASSERT_TRUE(StartDriver());
    int bound = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        const vusb::BoardType type = vusb::Board(c.board);
        vusb::VirtualBoard& board = m_bus->Plug(type, {1, true});
        ++bound;
        // Both Zorvikan entries bind as work type 23, so the second one waits for the second
        // occurrence of that log line (bound is 2 then). The Zorv and Zorvel look for the first
        // occurrence of their own types.
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>" + std::to_string(c.workType),
                                           kBindMs, std::max(1, c.workType == 23 ? bound : 1)))
            << m_driver.Output();
        ASSERT_TRUE(board.WaitForOutputs(1, 5000));
        // The first write to each board must be its own start command, padded.
        EXPECT_EQ(board.Outputs()[0], Padded(type.startCommand));
        EXPECT_TRUE(Contains(companion.Collect(1000), c.style));

        // The expected screen point comes from the section's calibration; the Zorvel shares the
        // Zorv section.
        ScreenPoint p = Screen(c.section, 9000, 9000);
        bool found = false;
        board.Down(9000, 9000);
        auto events = m_recorder.CollectUntil(p.x, p.y, 5000, &found);
        EXPECT_TRUE(found) << "no motion to " << p.x << "," << p.y << ": "
                           << XEventRecorder::Format(events);
        board.Up();
        m_recorder.CollectFor(300);

        m_bus->Unplug(board);
        // Destroy log lines add up over the cases, so the wait is for the bound-th one.
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs, bound))
            << m_driver.Output();
        m_bus->RemoveEntries(board);
        // This drains the companion so the next case's style check sees only that board's
        // messages.
        companion.Collect(200);
    }
    EXPECT_EQ(0, m_driver.Stop());
}

TEST_F(ZorvFamilyEndToEnd, ZorvSplitModeStreamsTheRightHandUserToTheCompanion)
{
    testkit::DualListener dual;
    // This board is plugged before the driver starts, unlike in the test above.
    vusb::VirtualBoard& board = m_bus->Plug(vusb::Board("zorv"), {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>20", kBindMs)) << m_driver.Output();
    ASSERT_TRUE(board.WaitForOutputs(1, 5000));

    // The status socket opens just after the bind: repeat until it is read.
    const std::string start = "#ZQ@StartDualSplit@" + std::to_string(dual.Port());
    bool taken = false;
    // The command can arrive before the status socket is open, so it is sent up to ten times, each
    // followed by a 1 s wait for the driver to log that it received it.
    for (int i = 0; i < 10 && !taken; ++i) {
        testkit::UdpListener::Send(start);
        taken = m_driver.WaitForOutput("**Quendor**OnRecv>>" + start, 1000);
    }
    ASSERT_TRUE(taken) << m_driver.Output();

    // One finger on the right half: the forwarded pointer, not the X pointer.
    const int bx = 28000, by = 16000;
    ScreenPoint right = Screen("PlexaWorkZorv", bx, by);
    // The landing point must lie more than 3 pixels right of the screen's middle so that it falls
    // to the right-hand user.
    ASSERT_GT(right.x, m_conv->GetScreenWidth() / 2 + 3);
    // Four reports 50 board units apart, 5 ms between them, make one short stroke before the lift.
    for (int i = 0; i < 4; ++i) {
        board.Down(bx + 50 * i, by);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    board.Up();
    ASSERT_TRUE(board.WaitUntilDelivered(5000));
    auto records = dual.Collect(1500);
    ASSERT_FALSE(records.empty()) << m_driver.Output();
    // The first record lands within 2 pixels of the converted point, which allows for rounding.
    EXPECT_NEAR(records.front()[3], right.x, 2);
    EXPECT_NEAR(records.front()[4], right.y, 2);
    EXPECT_EQ(records.front()[1], -1) << "a pointer record, not a user's";
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0][2], 1) << "the forwarded pointer moves to the landing point";
    EXPECT_EQ(records[1][2], 0) << "and presses there";
    bool released = false;
    for (const auto& r : records)
        released = released || r[2] == 2; // the release
    EXPECT_TRUE(released) << "the lift ends the forwarded stroke";
    // Buttons picks the button events out of the X events; there must be none, because the stroke
    // went only to the companion.
    EXPECT_TRUE(Buttons(m_recorder.CollectFor(300)).empty()) << "the X pointer stays up";
    EXPECT_EQ(0, m_driver.Stop());
}
