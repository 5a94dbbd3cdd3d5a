// The real slatewick program with virtual Gorm and Gormet pen boards bound
// through Config/devices.conf, by their work types (2, 4) and as the
// placeholders 30 and 31 that ask the board (answer C8): the pen draws on the
// X pointer, the tool a press value stands for reaches the companion
// stand-in, and on Gormet a 'b' packet followed by silence is released by
// the driver's touch-up timer.
#include "CompanionFixtures.h"
#include "DriverProcess.h"
#include "DriverWorld.h"
#include "XEventRecorder.h"

#include "BoardTypes.h"
#include "CConfigXML.h"
#include "CConversionBase.h"
#include "TestSupport.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 5000;

struct Case {
    const char* board;   // virtual board
    int boundAs;         // work type the driver serves it with
    const char* section; // its work-type string
    const char* style;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.board;
}

// An 8-byte packet behind the board's framing bytes.
vusb::Bytes Framed(unsigned char header, unsigned char kind, unsigned char b3, unsigned char b4,
                   unsigned char b5, unsigned char b6)
{
    vusb::Bytes p{header, 0, kind, b3, b4, b5, b6, 0};
    for (int i = 0; i < 7; ++i)
        p[7] ^= p[i];
    return vusb::FramedReport(0x02, 0x08, p);
}

class GormEndToEnd : public DriverWorld, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        m_companion = std::make_unique<StandIn>();
        m_companion->Command("udp-listen");
        ASSERT_NE(m_companion->WaitFor("udp listening 10000"), "");
    }

    void TearDown() override
    {
        if (HasFailure())
            PrintDriverTail(6000);
        m_driver.Stop();
    }

    bool Gormet() const { return GetParam().boundAs == 4; }

    // A press-value packet of `value`: one byte on Gorm, two on Gormet.
    vusb::Bytes Press(int value) const
    {
        if (Gormet())
            return Framed(0xAA, 'P', 0, (unsigned char)(value >> 8), (unsigned char)value, 0);
        return Framed(0xAA, 'P', 0, (unsigned char)value, 0, 0);
    }

    std::unique_ptr<StandIn> m_companion;
};

} // namespace

TEST_P(GormEndToEnd, BindsThroughDevicesConfDrawsReleasesAndNamesTheTool)
{
    const Case& c = GetParam();
    vusb::BoardType type = vusb::Board(c.board);
    {
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        char line[64];
        std::snprintf(line, sizeof line, "%04x %04x 1 0 %d\n", type.vendorId, type.productId,
                      type.TableWorkType());
        conf << "# a pen board added by its user\n" << line;
    }
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(m_home.ConfigPath().c_str()));
        cfg.WriteInt(c.section, "DriverSet", "GESTURE_T", 1);
        cfg.WriteInt(c.section, "DriverSet", "VALUE1_T", 30);
        cfg.WriteInt(c.section, "DriverSet", "VALUE2_T", 90);
        ASSERT_TRUE(cfg.Save());
        cfg.Close();
    }
    std::unique_ptr<CConversionBase> conv = CreateConversion(c.section, "coordinate");
    conv->Init();

    vusb::VirtualBoard* board = &m_bus->Plug(type, {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>" + std::to_string(c.boundAs), kBindMs))
        << m_driver.Output();
    EXPECT_EQ(m_companion->WaitFor("udp: #ZQ@Connect", kWaitMs), std::string("udp: #ZQ@Connect@") + c.style);
    ASSERT_TRUE(WaitUntil(kWaitMs, [&] {
        return ReadConfigAttr(m_home.ConfigPath(), "Global", "CurrentRun", "TYPE") == c.section;
    }));

    // The pen lands, drags and lifts.
    ScreenPoint a = conv->Convert(BoardPoint{1000, 1000});
    bool found = false;
    board->Down(1000, 1000);
    m_recorder.CollectUntil(a.x, a.y, kWaitMs, &found);
    ASSERT_TRUE(found) << "no motion to " << a.x << "," << a.y;
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"});
    board->Move(3000, 2500);
    auto drag = m_recorder.CollectFor(400);
    ASSERT_FALSE(drag.empty()) << "the drag moves the pointer";
    EXPECT_TRUE(Buttons(drag).empty());
    board->Up();
    EXPECT_EQ(Buttons(m_recorder.CollectFor(400)), std::vector<std::string>{"R1"});

    // Press values name the tool: at or below 30 the eraser, above 90 the pen.
    board->QueueReport(Press(30));
    EXPECT_EQ(m_companion->WaitFor("udp: earh", kWaitMs), "udp: earh");
    board->QueueReport(Press(91));
    EXPECT_EQ(m_companion->WaitFor("udp: pend", kWaitMs), "udp: pend");
    board->QueueReport(Press(50));
    EXPECT_EQ(m_companion->WaitFor("udp: moue", kWaitMs), "udp: moue");

    if (Gormet()) {
        // A 'b' packet and silence: the driver's timer lets the pen go.
        ScreenPoint b = conv->Convert(BoardPoint{2000, 2000});
        board->QueueReport(Framed(0xAA, 'b', 2000 >> 6, 2000 & 0x3F, 2000 >> 6, 2000 & 0x3F));
        m_recorder.CollectUntil(b.x, b.y, kWaitMs, &found);
        ASSERT_TRUE(found) << "no motion to " << b.x << "," << b.y;
        EXPECT_EQ(Buttons(m_recorder.CollectFor(1000)), (std::vector<std::string>{"P1", "R1"}));
    }

    EXPECT_TRUE(m_driver.Running());
    EXPECT_EQ(0, m_driver.Stop());
    EXPECT_FALSE(board->IsClaimed());
}

INSTANTIATE_TEST_SUITE_P(Boards, GormEndToEnd,
                         ::testing::Values(Case{"gorm", 2, "PlexaWorkGorm", "StyleGorm"},
                                           Case{"gormet", 4, "PlexaWorkGormet", "StyleGormet"},
                                           Case{"gorm-c8", 2, "PlexaWorkGorm", "StyleGorm"},
                                           Case{"gormet-c8", 4, "PlexaWorkGormet", "StyleGormet"}));
