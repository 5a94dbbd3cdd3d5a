// A board behind a CP210x serial bridge with the real slatewick program: a
// devices.conf line of kind 2 binds the bridge through libkadmo, the line is
// set to the entry's speed, the board's start command goes out on the bulk
// endpoint, its pen packets move and press the X pointer, and unplugging the
// bridge unbinds the board.
#include "Cp210xBridge.h"
#include "DriverWorld.h"

#include "BoardTypes.h"
#include "CConversionBase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 5000;

class SerialEndToEnd : public DriverWorld {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::printf("--- driver ---\n%s\n", m_driver.Output().c_str());
        m_driver.Stop();
    }

    // The Melk board's packets as they come over the serial line: its own
    // encoder's report without the two bytes of the HID framing.
    vusb::Bytes PenPacket(int x, int y, bool touching) const
    {
        vusb::Contact c;
        c.x = x;
        c.y = y;
        c.touching = touching;
        const vusb::Bytes report = vusb::Board("melk").encodeFrame({c}).at(0);
        return vusb::Bytes(report.begin() + 2, report.end());
    }
};

} // namespace

TEST_F(SerialEndToEnd, AMelkBoardBehindABridgeBindsDrawsAndUnbinds)
{
    const vusb::BoardType& type = vusb::Cp210xBoard();
    {
        char line[64];
        std::snprintf(line, sizeof line, "%04x %04x 2 115200 0\n", type.vendorId, type.productId);
        std::ofstream(m_home.Path() + "/Config/devices.conf") << line;
    }
    m_conv = CreateConversion("PlexaWorkMelkat", "coordinate");
    m_conv->Init();
    vusb::VirtualBoard& board = m_bus->Plug(type, {1, false});
    vusb::Cp210xBridge bridge(board);
    vusb::Cp210xState line;
    line.lineControl = vusb::LineControl(7, 2, 2);
    bridge.SetState(line);
    bridge.SetRtsCts(true);
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>0", kBindMs));

    // The line is 8N1 at the entry's speed without flow control, and the
    // board's start command went out on the bulk endpoint.
    const vusb::Cp210xState set = bridge.State();
    EXPECT_TRUE(set.enabled);
    EXPECT_EQ(vusb::LineControl(8, 0, 0), set.lineControl);
    EXPECT_EQ(3686400 / 115200, set.divisor);
    EXPECT_EQ(0u, set.flow[0] & 0x08) << "RTS/CTS handshake still on";
    ASSERT_TRUE(WaitUntil(kWaitMs, [&] { return !bridge.Writes().empty(); }));
    const vusb::Bytes start = bridge.Writes().at(0);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(0xCE, start[0]);

    // Pen down moves and presses, pen up releases.
    const ScreenPoint a = m_conv->Convert(BoardPoint{3000, 2500});
    bool found = false;
    bridge.Queue(PenPacket(3000, 2500, true));
    auto events = m_recorder.CollectUntil(a.x, a.y, kWaitMs, &found);
    ASSERT_TRUE(found) << "no motion to " << a.x << "," << a.y << ": "
                       << XEventRecorder::Format(events);
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"});
    bridge.Queue(PenPacket(3000, 2500, false));
    EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), std::vector<std::string>{"R1"});

    // Unplugging the bridge unbinds the board and closes the port.
    m_bus->Unplug(board);
    EXPECT_TRUE(m_driver.WaitForOutput("[Server].........com closed!", kWaitMs));
    EXPECT_TRUE(m_driver.Running());
}
