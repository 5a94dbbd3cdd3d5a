// Config/devices.conf with the real slatewick program: a line that maps new
// ids to work type 22 binds a board of those ids as a Zorvik, while the bad
// lines around it are reported with their line numbers and skipped.
#include "DriverWorld.h"

#include "BoardTypes.h"
#include "CompanionListeners.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const int kBindMs = 20000;

class DevicesConfEndToEnd : public DriverWorld {};

} // namespace

TEST_F(DevicesConfEndToEnd, NewIdsMappedToWorkType22BindAsAZorvikAndBadLinesAreReported)
{
    {
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        conf << "# boards of this desk\n"                 // 1
             << "\n"                                      // 2
             << "1234 5678 1 0\n"                         // 3: four fields
             << "0x1234\t0x5678  1 0 22\n"                // 4: the board
             << "12g4 5679 1 0 22\n"                      // 5: bad vendor id
             << "1234 567a 1 0 24\n"                      // 6: no class for 24
             << "1234 567b 2 0 22\n"                      // 7: serial without a speed
             << "1477 1224 1 0 22\n";                     // 8: a built-in board
    }
    testkit::UdpListener companion;
    ASSERT_TRUE(companion.Ok());

    vusb::BoardType type = vusb::Board("zorvik");
    type.vendorId = 0x1234;
    type.productId = 0x5678;
    vusb::VirtualBoard& board = m_bus->Plug(type, {1, false});
    ASSERT_TRUE(StartDriver());

    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs)) << m_driver.Output();
    ASSERT_TRUE(board.WaitForOutputs(1, 5000));
    const vusb::Bytes& start = type.startCommand;
    const vusb::Bytes first = board.Outputs()[0];
    ASSERT_GE(first.size(), start.size());
    EXPECT_EQ(start, vusb::Bytes(first.begin(), first.begin() + start.size()));

    // The companion hears of a Zorvik.
    bool connected = false;
    for (int i = 0; i < 50 && !connected; ++i)
        for (const std::string& d : companion.Collect(100))
            connected = connected || d == "#ZQ@Connect@StyleZorvik";
    EXPECT_TRUE(connected) << "no Connect datagram";

    // A touch moves the pointer.
    ScreenPoint p = m_conv->Convert(BoardPoint{8000, 8000});
    bool found = false;
    board.Down(8000, 8000);
    m_recorder.CollectUntil(p.x, p.y, 5000, &found);
    EXPECT_TRUE(found) << "no motion to " << p.x << "," << p.y << "\n" << m_driver.Output();
    board.Up();

    // Each bad line is reported once by its number; the good ones are not.
    const std::string out = m_driver.Output();
    for (int line : {3, 5, 6, 7, 8}) {
        const std::string prefix = "devices.conf:" + std::to_string(line) + ": ";
        EXPECT_EQ(1, m_driver.CountInOutput(prefix)) << prefix << "\n" << out;
    }
    for (int line : {1, 2, 4})
        EXPECT_EQ(0, m_driver.CountInOutput("devices.conf:" + std::to_string(line) + ":")) << line;
    EXPECT_NE(std::string::npos, out.find("devices.conf:6: work type 24 has no board class"));
    EXPECT_NE(std::string::npos, out.find("devices.conf:7: a serial board needs a speed"));
    EXPECT_TRUE(m_driver.Running());
    EXPECT_EQ(0, m_driver.Stop());
}
