// The real slatewick program with the Melk, Melkat and Sabu pen boards on a
// virtual USB bus, each bound through Config/devices.conf: a pen down moves
// the X pointer to the converted point and presses, a pen up releases, the
// front button clicks where the pen is; a Melkat board under placeholder 32
// answers the variant question and is served as work type 26, and with the
// dual-user mode on its second pen goes to the companion stand-in.
#include "CompanionFixtures.h"
#include "DriverProcess.h"
#include "DriverWorld.h"
#include "PenBoards.h"
#include "XEventRecorder.h"

#include "BoardTypes.h"
#include "CConversionBase.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 5000;
const int kDualPort = 6000;

struct PenCase {
    const char* board;
    int tableWorkType; // the work type of the devices.conf line
    int boundWorkType; // the work type the driver serves it with
    const char* section;
    // Board points of the pen's landing and its lift.
    int x, y;
};

class PenBoardEndToEnd : public DriverWorld {
protected:
    void TearDown() override
    {
        if (HasFailure())
            PrintDriverTail(4000);
        m_driver.Stop();
    }

    // The board plugged, bound through a devices.conf line, and served.
    void Bind(const PenCase& c)
    {
        const vusb::BoardType& t = vusb::Board(c.board);
        char line[64];
        std::snprintf(line, sizeof line, "%04x %04x 1 0 %d\n", t.vendorId, t.productId,
                      c.tableWorkType);
        std::ofstream(m_home.Path() + "/Config/devices.conf") << line;
        m_conv = CreateConversion(c.section, "coordinate");
        m_conv->Init();
        m_board = &m_bus->Plug(t, {1, false});
        ASSERT_TRUE(StartDriver());
        ASSERT_TRUE(m_driver.WaitForOutput(
            "**ZQLog**CreateWorkThread>>" + std::to_string(c.boundWorkType), kBindMs))
            << c.board;
        ASSERT_TRUE(WaitUntil(kWaitMs, [&] {
            return ReadConfigAttr(m_home.ConfigPath(), "Global", "CurrentRun", "TYPE") == c.section;
        }));
    }

    ScreenPoint Screen(int x, int y) const { return m_conv->Convert(BoardPoint{(double)x, (double)y}); }

    void Send(const vusb::Bytes& report)
    {
        m_board->QueueReport(report);
        ASSERT_TRUE(m_board->WaitUntilDelivered(kWaitMs));
    }

    // Pen down, pen up, then the front button: pointer and buttons as the
    // X server sees them.
    void DrawAndClick(const PenCase& c, const vusb::Bytes& frontButton)
    {
        const ScreenPoint a = Screen(c.x, c.y);
        bool found = false;
        m_board->Down(c.x, c.y);
        auto events = m_recorder.CollectUntil(a.x, a.y, kWaitMs, &found);
        ASSERT_TRUE(found) << c.board << ": no motion to " << a.x << "," << a.y << ": "
                           << XEventRecorder::Format(events);
        EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"}) << c.board;
        m_board->Up();
        EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), std::vector<std::string>{"R1"}) << c.board;

        // No companion has announced itself: the button clicks at once.
        Send(frontButton);
        events = m_recorder.CollectFor(500);
        EXPECT_EQ(Buttons(events), (std::vector<std::string>{"P1", "R1"}))
            << c.board << ": " << XEventRecorder::Format(events);
    }

    vusb::VirtualBoard* m_board = nullptr;
};

} // namespace

TEST_F(PenBoardEndToEnd, MelkDrawsAndItsFrontButtonClicks)
{
    const PenCase c = {"melk", 0, 0, "PlexaWorkMelkat", 3000, 2500};
    ASSERT_NO_FATAL_FAILURE(Bind(c));
    ASSERT_TRUE(m_board->WaitForOutputs(1, kWaitMs));
    const vusb::Bytes start = m_board->Outputs()[0];
    ASSERT_GE(start.size(), 3u);
    EXPECT_EQ((vusb::Bytes{start.begin(), start.begin() + 3}), (vusb::Bytes{0x02, 0x08, 0xCE}));
    DrawAndClick(c, vusb::PenFramedReport(vusb::PenPacket(0xEE, 0x85, 0x2E, 0x38, 0x27, 0x04)));
}

TEST_F(PenBoardEndToEnd, SabuDrawsAndItsFrontButtonClicks)
{
    // On the diagonal D is 0: the steadiness rules pass every sample.
    const PenCase c = {"sabu", 16, 16, "PlexaWorkSabu", 9000, 9000};
    ASSERT_NO_FATAL_FAILURE(Bind(c));
    const int a = (int)(9000 * 1.41421356 + 0.5);
    DrawAndClick(c, vusb::SabuPenReport(a, 0, 0x69, 0xFF));
    EXPECT_TRUE(m_board->Outputs().empty()) << "a Sabu board gets no start command";
}

TEST_F(PenBoardEndToEnd, MelkatUnderPlaceholderAnswersAndForwardsTheSecondPenInDualMode)
{
    auto companion = std::make_unique<StandIn>();
    companion->Command("udp-listen");
    ASSERT_NE(companion->WaitFor("udp listening 10000"), "");
    companion->Command("dual-listen " + std::to_string(kDualPort));
    ASSERT_NE(companion->WaitFor("dual listening " + std::to_string(kDualPort)), "");

    const PenCase c = {"melkat-detect", 32, 26, "PlexaWorkMelkat", 6000, 5000};
    ASSERT_NO_FATAL_FAILURE(Bind(c));
    EXPECT_NE(companion->WaitFor("udp: #ZQ@Connect@StyleMelkat"), "");
    EXPECT_NE(m_driver.Output().find("front:elfc back:elbc"), std::string::npos);

    // The first pen draws; the front button clicks while no companion said
    // "Start".
    // x 6000 -> 0x4000 - 6000 = 10384 = 81 * 128 + 16; y 5000 -> 11384 = 88 * 128 + 120.
    DrawAndClick(c, vusb::PenFramedReport(vusb::PenPacket(0xEE, 0x85, 81, 16, 88, 120)));

    // Dual mode on: the second pen is the companion's, the first still X's.
    companion->Command("udp #ZQ@StartDual@" + std::to_string(kDualPort));
    ASSERT_NE(companion->WaitFor("dual connected"), "");
    const int ux = 12000, uy = 9000;
    const ScreenPoint u = Screen(ux, uy);
    m_board->Frame({{1, c.x, c.y, 0, 0, false}, {2, ux, uy}});
    ASSERT_TRUE(m_board->WaitUntilDelivered(kWaitMs));
    const std::string coords = " " + std::to_string(u.x) + " " + std::to_string(u.y);
    const std::string record = companion->WaitFor("dual: ");
    ASSERT_NE(record, "") << "the second pen is not forwarded";
    EXPECT_EQ(record.substr(record.size() - coords.size()), coords) << record;
    auto events = m_recorder.CollectFor(300);
    EXPECT_TRUE(Buttons(events).empty()) << "the second pen leaves the X pointer alone: "
                                         << XEventRecorder::Format(events);
}
