// Every registered virtual board through the real slatewick program on a
// virtual USB bus and a real X server, with the features it declares: bound
// when present at start, its start command, a tap, a press that drags and
// releases, unplugged, and bound again when plugged while the driver runs.
// A board outside the built-in table is bound through a devices.conf line of
// its ids and table work type, as its user would add it. A board whose work
// type has no board class in this build is skipped by name when it is
// expected to be missing, and fails otherwise.
#include "BoardBench.h"
#include "DriverWorld.h"

#include "BoardTraits.h"
#include "BoardTypes.h"
#include "CConversionBase.h"
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

namespace {

const int kBindMs = 20000;
const char* const kServed = "SendConnectToSoft: 1";

// Work types without a board class in this build; the table test holds the
// same list against the tables.
const std::set<int> kExpectedMissing = {3, 5, 6, 8, 9, 19, 24, 28};

class BoardSuite : public DriverWorld, public ::testing::WithParamInterface<const vusb::BoardType*> {
protected:
    const vusb::BoardType& Type() const { return *GetParam(); }
    bool Has(unsigned feature) const { return (Type().features & feature) != 0; }

    std::string Created() const { return "**ZQLog**CreateWorkThread>>" + std::to_string(Type().workType); }

    // A point given on a surface of 32768 units, on this board's surface.
    int X(int u) const { return static_cast<int>(static_cast<long>(u) * Type().surfaceWidth / 32768); }
    int Y(int u) const { return static_cast<int>(static_cast<long>(u) * Type().surfaceHeight / 32768); }

    ScreenPoint Screen(int bx, int by) const
    {
        return m_boardConv->Convert(BoardPoint{(double)bx, (double)by});
    }

    // Bound, and its first output is the start command when it takes one;
    // served once the companion is told the board is connected (after any
    // handshake of the board class).
    void ExpectBound(vusb::VirtualBoard& board, int times)
    {
        ASSERT_TRUE(m_driver.WaitForOutput(Created(), kBindMs, times)) << m_driver.Output();
        if (Has(vusb::FEATURE_START_COMMAND)) {
            ASSERT_TRUE(board.WaitForOutputs(1, 5000)) << "no start command";
            const vusb::Bytes first = board.Outputs()[0];
            const vusb::Bytes& start = Type().startCommand;
            ASSERT_GE(first.size(), start.size());
            EXPECT_EQ(start, vusb::Bytes(first.begin(), first.begin() + start.size()))
                << "the first output begins with the start command";
        }
        if (Type().givenUp)
            return;
        ASSERT_TRUE(m_driver.WaitForOutput(kServed, kBindMs, times)) << m_driver.Output();
    }

    // A touch at board (x, y) moves the X pointer to its converted point.
    void ExpectPointerAt(int bx, int by)
    {
        ScreenPoint p = Screen(bx, by);
        bool found = false;
        m_recorder.CollectUntil(p.x, p.y, 5000, &found);
        ASSERT_TRUE(found) << "no motion to " << p.x << "," << p.y << "\n" << m_driver.Output();
    }

    std::unique_ptr<CConversionBase> m_boardConv;
};

} // namespace

TEST_P(BoardSuite, PlugStartTapPressReleaseUnplugReplug)
{
    const BoardTraits* traits = FindBoardTraits(Type().workType);
    ASSERT_NE(nullptr, traits) << Type().name << ": work type " << Type().workType << " unknown";
    if (!HasBoardClass(Type().workType)) {
        ASSERT_EQ(1u, kExpectedMissing.count(Type().workType))
            << Type().name << ": work type " << Type().workType << " has no board class";
        GTEST_SKIP() << Type().name << " (work type " << Type().workType
                     << ") is expected-missing: no board class in this build yet";
    }
    ASSERT_NE(nullptr, traits->pszWorkTypeString);
    m_boardConv = CreateConversion(traits->pszWorkTypeString, "coordinate");
    m_boardConv->Init();

    if (!FindDeviceEntry(Type().vendorId, Type().productId)) {
        char line[64];
        std::snprintf(line, sizeof line, "%04x %04x 1 0 %d\n", Type().vendorId, Type().productId,
                      Type().TableWorkType());
        std::ofstream(m_home.Path() + "/Config/devices.conf") << line;
    }

    // Plugged before the driver starts: bound by the start-up walk.
    vusb::VirtualBoard* board = &m_bus->Plug(Type(), {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_NO_FATAL_FAILURE(ExpectBound(*board, 1));

    if (Has(vusb::FEATURE_TOUCH)) {
        // A tap: the pointer goes to the point, button 1 presses and releases.
        board->Down(X(8000), Y(8000));
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(X(8000), Y(8000)));
        board->Up();
        EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), (std::vector<std::string>{"P1", "R1"}));

        // A press that drags to the right keeps button 1 down, then releases.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const ScreenPoint from = Screen(X(20000), Y(20000));
        board->Down(X(20000), Y(20000));
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(X(20000), Y(20000)));
        for (int i = 1; i <= 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            board->Move(X(20000 + 600 * i), Y(20000));
        }
        ASSERT_TRUE(board->WaitUntilDelivered(5000));
        std::vector<XRecordedEvent> drag = m_recorder.CollectFor(500);
        EXPECT_EQ(Buttons(drag), std::vector<std::string>{"P1"}) << "held while dragging";
        int rightmost = from.x;
        for (const XRecordedEvent& e : drag)
            if (e.type == XRecordedEvent::MOTION)
                rightmost = std::max(rightmost, e.x);
        EXPECT_GT(rightmost, from.x) << "the drag moves the pointer";
        board->Up();
        EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), std::vector<std::string>{"R1"});
    }

    if (Type().givenUp) {
        // Never served: the companion hears of no board, the driver runs on.
        EXPECT_FALSE(m_driver.WaitForOutput(kServed, 3000)) << m_driver.Output();
        m_bus->Unplug(*board);
        EXPECT_TRUE(m_driver.Running());
        EXPECT_EQ(0, m_driver.Stop());
        return;
    }

    // Unplugged: the worker goes and the driver runs on.
    m_bus->Unplug(*board);
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs)) << m_driver.Output();
    m_bus->RemoveEntries(*board);
    EXPECT_TRUE(m_driver.Running());

    // Plugged while the driver runs: the hot-plug thread binds it again.
    board = &m_bus->Plug(Type(), {1, true});
    ASSERT_NO_FATAL_FAILURE(ExpectBound(*board, 2));
    if (Has(vusb::FEATURE_TOUCH)) {
        // Far from the last touch, and held: the contact reports again where
        // it is, as a held pen streams samples (a board whose driver drops a
        // lone sample after a jump, the Sabu, is served by the second).
        board->Down(X(24000), Y(12000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        board->Move(X(24000), Y(12000));
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(X(24000), Y(12000)));
        board->Up();
    }
    EXPECT_EQ(0, m_driver.Stop());
}

INSTANTIATE_TEST_SUITE_P(Registered, BoardSuite, ::testing::ValuesIn(vusb::AllBoardTypes()),
                         [](const ::testing::TestParamInfo<const vusb::BoardType*>& info) {
                             return testkit::AsTestName(info.param->name);
                         });
