// The real slatewick program with a virtual Zorvik board on a virtual USB
// bus and a real X server: binding at start, the start command, the settings
// the worker writes, touches moving and clicking the X pointer, unplugging and
// plugging again.
#include "DriverProcess.h"
#include "DriverWorld.h"
#include "XEventRecorder.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "TestSupport.h"
#include "VirtualUsb.h"
#include "BoardTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

const int kBindMs = 20000;

std::vector<unsigned char> StartCommand()
{
    std::vector<unsigned char> c(64, 0);
    c[0] = 0x02;
    c[1] = 0x01;
    c[2] = 0x01;
    return c;
}

void Pace()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
}

class ZorvikEndToEnd : public DriverWorld {
protected:
    ScreenPoint Screen(int bx, int by) const { return m_conv->Convert(BoardPoint{(double)bx, (double)by}); }

    std::string Config(const char* item, const char* attr) const
    {
        return ReadConfigAttr(m_home.ConfigPath(), "Global", item, attr);
    }
};

} // namespace

TEST_F(ZorvikEndToEnd, BoardBindsDrivesTheXPointerAndRebindsAfterReplug)
{
    vusb::VirtualBoard* board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
    ASSERT_TRUE(StartDriver());

    // Bound during the start-up enumeration; the start command reaches the board.
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs)) << m_driver.Output();
    ASSERT_TRUE(board->WaitForOutputs(1, 5000));
    EXPECT_EQ(board->Outputs()[0], StartCommand());
    ASSERT_TRUE(WaitUntil(5000, [&] { return Config("CurrentRun", "TYPE") == "PlexaWorkZorvik"; }));
    EXPECT_EQ(Config("Device", "path"), board->InterfaceDevPath());

    // A touch moves the pointer to the converted point and presses button 1.
    ScreenPoint a = Screen(8000, 8000);
    bool found = false;
    board->Down(8000, 8000);
    m_recorder.CollectUntil(a.x, a.y, 5000, &found);
    ASSERT_TRUE(found) << "no motion to " << a.x << "," << a.y << "\n" << m_driver.Output();
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"});

    // A drag follows with smoothing: 40 % of the way from the last output.
    ScreenPoint b = Screen(16000, 16000);
    int sx = (int)(0.4 * b.x + 0.6 * a.x), sy = (int)(0.4 * b.y + 0.6 * a.y);
    board->Move(16000, 16000);
    auto events = m_recorder.CollectFor(500);
    ASSERT_FALSE(events.empty());
    const XRecordedEvent& step = events.back();
    EXPECT_EQ(step.type, XRecordedEvent::MOTION);
    EXPECT_NEAR(step.x, sx, 1);
    EXPECT_NEAR(step.y, sy, 1);
    EXPECT_TRUE(Buttons(events).empty()) << "dragging keeps the button down";

    // Lifting releases it.
    board->Up();
    EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), std::vector<std::string>{"R1"});

    // A long still press: after LIMIT_COUNT (120) still reports the left
    // button lets go and button 3 clicks.
    board->Down(20000, 8000);
    for (int i = 0; i < 130; ++i) {
        Pace();
        board->Move(20000, 8000);
    }
    ASSERT_TRUE(board->WaitUntilDelivered(5000));
    EXPECT_EQ(Buttons(m_recorder.CollectFor(1000)), (std::vector<std::string>{"P1", "R1", "P3", "R3"}));
    board->Up();
    m_recorder.CollectFor(300);

    // Unplugged: the worker goes and the settings say no board runs.
    m_bus->Unplug(*board);
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs)) << m_driver.Output();
    ASSERT_TRUE(WaitUntil(5000, [&] { return Config("CurrentRun", "TYPE").empty(); }))
        << Config("CurrentRun", "TYPE");
    m_bus->RemoveEntries(*board);

    // Plugged again: bound again, with a new start command.
    board = &m_bus->Plug(vusb::Board("zorvik"), {1, true});
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs, 2)) << m_driver.Output();
    ASSERT_TRUE(board->WaitForOutputs(1, 5000));
    EXPECT_EQ(board->Outputs()[0], StartCommand());
    ASSERT_TRUE(WaitUntil(5000, [&] { return Config("CurrentRun", "TYPE") == "PlexaWorkZorvik"; }));
    ScreenPoint c = Screen(24000, 24000);
    board->Down(24000, 24000);
    m_recorder.CollectUntil(c.x, c.y, 5000, &found);
    EXPECT_TRUE(found) << "the rebound board drives the pointer";
    board->Up();

    // Stopped (as at logout) while the board is bound: an orderly exit that
    // releases the board and records that no board runs.
    EXPECT_TRUE(m_driver.Running());
    EXPECT_EQ(0, m_driver.Stop());
    EXPECT_EQ("", Config("CurrentRun", "TYPE"));
    EXPECT_FALSE(board->IsClaimed()) << "the board's interface is let go";
}
