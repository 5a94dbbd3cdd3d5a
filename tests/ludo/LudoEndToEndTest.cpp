// The real slatewick program with a virtual Ludo board added through
// Config/devices.conf: the configuration handshake with the board, touches
// through the filtered pointer on a real X server, and a board that never
// answers, which the driver gives up on and stays free for the next board.
#include "DriverProcess.h"
#include "DriverWorld.h"
#include "XEventRecorder.h"

#include "BoardTypes.h"
#include "CConversionBase.h"
#include "TestSupport.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

// Generous: a sanitizer build on a loaded machine starts slowly.
const int kBindMs = 60000;

class LudoEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        DriverWorld::SetUp();
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        conf << "# Ludo frames\n1d5c 1607 1 0 7\n1d5c 1608 1 0 7\n";
        ASSERT_TRUE(conf.good());
        m_ludoConv = CreateConversion("PlexaWorkLudo", "coordinate");
        m_ludoConv->Init();
    }

    ScreenPoint Screen(int bx, int by) const
    {
        return m_ludoConv->Convert(BoardPoint{(double)bx, (double)by});
    }

    std::string CurrentRun() const
    {
        return ReadConfigAttr(m_home.ConfigPath(), "Global", "CurrentRun", "TYPE");
    }

    std::unique_ptr<CConversionBase> m_ludoConv;
};

// An output report as the board receives it: report 02, framing byte 10,
// then the 16-byte command.
vusb::Bytes Output(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0)
{
    vusb::Bytes out(18, 0);
    out[0] = 0x02;
    out[1] = 0x10;
    out[2] = 0xEE;
    out[3] = 0xCC;
    out[4] = code;
    out[5] = p1;
    out[6] = p2;
    uint8_t sum = 0;
    for (int i = 2; i < 17; ++i)
        sum ^= out[i];
    out[17] = sum;
    return out;
}

std::string Hex(const std::vector<vusb::Bytes>& reports)
{
    std::string s;
    char b[4];
    for (const vusb::Bytes& r : reports) {
        for (uint8_t v : r) {
            std::snprintf(b, sizeof b, "%02X ", v);
            s += b;
        }
        s += "\n";
    }
    return s;
}

} // namespace

TEST_F(LudoEndToEnd, BoardCompletesTheHandshakeAndDrawsThroughTheFilteredPointer)
{
    vusb::VirtualBoard& board = m_bus->Plug(vusb::Board("ludo"), {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>7", kBindMs)) << m_driver.Output();
    // Bound once the handshake is over and the worker reads.
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**WorkBase::Entry()>>", kBindMs)) << m_driver.Output();
    EXPECT_EQ(CurrentRun(), "PlexaWorkLudo");

    // The handshake: opening, queries, the tuning of a type-20 board.
    std::vector<vusb::Bytes> outputs = board.Outputs();
    auto has = [&](const vusb::Bytes& o) {
        return std::find(outputs.begin(), outputs.end(), o) != outputs.end();
    };
    EXPECT_EQ(outputs.front(), Output(0xAC)) << "gesture off, as the settings say";
    EXPECT_TRUE(has(Output(0x40)));
    EXPECT_TRUE(has(Output(0xF0)));
    EXPECT_TRUE(has(Output(0xF5, 0x0D, 0x07))) << Hex(outputs);

    // A touch presses at the converted point.
    ScreenPoint a = Screen(8000, 8000);
    bool found = false;
    board.Down(8000, 8000);
    m_recorder.CollectUntil(a.x, a.y, 5000, &found);
    ASSERT_TRUE(found) << "no motion to " << a.x << "," << a.y << "\n" << m_driver.Output();
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"});

    // The filtered pointer takes the first drag report straight (the
    // standard one would go 40 % of the way).
    ScreenPoint b = Screen(16000, 12000);
    board.Move(16000, 12000);
    m_recorder.CollectUntil(b.x, b.y, 5000, &found);
    EXPECT_TRUE(found) << "no motion to " << b.x << "," << b.y;
    EXPECT_TRUE(Buttons(m_recorder.CollectFor(300)).empty()) << "dragging keeps the button down";

    board.Up();
    EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), std::vector<std::string>{"R1"});
    EXPECT_EQ(0, m_driver.Stop());
}

TEST_F(LudoEndToEnd, SilentBoardIsGivenUpAndTheNextBoardBinds)
{
    vusb::VirtualBoard& silent = m_bus->Plug(vusb::Board("ludo-silent"), {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**Ludo board did not finish its configuration", 30000))
        << m_driver.Output();
    EXPECT_TRUE(m_driver.Running());
    // The line comes before the worker is discarded and the setting cleared.
    EXPECT_TRUE(WaitUntil(5000, [&] { return CurrentRun().empty(); }))
        << "no board is bound, yet CurrentRun is " << CurrentRun();
    EXPECT_TRUE(silent.Outputs().size() >= 2) << "it was asked";

    // The hot-plug thread is free again: a board that answers binds.
    m_bus->Unplug(silent);
    m_bus->RemoveEntries(silent);
    vusb::VirtualBoard& board = m_bus->Plug(vusb::Board("ludo"), {1, true});
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**WorkBase::Entry()>>", kBindMs)) << m_driver.Output();
    EXPECT_EQ(CurrentRun(), "PlexaWorkLudo");
    ScreenPoint a = Screen(20000, 9000);
    bool found = false;
    board.Down(20000, 9000);
    m_recorder.CollectUntil(a.x, a.y, 5000, &found);
    EXPECT_TRUE(found) << m_driver.Output();
    board.Up();
    EXPECT_EQ(0, m_driver.Stop());
}
