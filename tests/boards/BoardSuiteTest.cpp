// Every registered virtual board through the real slatewick program on a
// virtual USB bus and a real X server, with the features it declares: bound
// when present at start, its start command, a tap, a press that drags and
// releases, unplugged, and bound again when plugged while the driver runs.
// A board outside the built-in table is bound through a devices.conf line of
// its ids and table work type, as its user would add it. A board whose work
// type has no board class in this build is skipped by name when it is
// expected to be missing, and fails otherwise.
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

// Work types without a board class in this build; the table test holds the
// same list against the tables.
const std::set<int> kExpectedMissing = {3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 19, 24, 27, 28};

class BoardSuite : public DriverWorld, public ::testing::WithParamInterface<const vusb::BoardType*> {
protected:
    const vusb::BoardType& Type() const { return *GetParam(); }
    bool Has(unsigned feature) const { return (Type().features & feature) != 0; }

    std::string Created() const { return "**ZQLog**CreateWorkThread>>" + std::to_string(Type().workType); }

    ScreenPoint Screen(int bx, int by) const
    {
        return m_boardConv->Convert(BoardPoint{(double)bx, (double)by});
    }

    // Bound, and its first output is the start command when it takes one.
    void ExpectBound(vusb::VirtualBoard& board, int times)
    {
        ASSERT_TRUE(m_driver.WaitForOutput(Created(), kBindMs, times)) << m_driver.Output();
        if (!Has(vusb::FEATURE_START_COMMAND))
            return;
        ASSERT_TRUE(board.WaitForOutputs(1, 5000)) << "no start command";
        const vusb::Bytes first = board.Outputs()[0];
        const vusb::Bytes& start = Type().startCommand;
        ASSERT_GE(first.size(), start.size());
        EXPECT_EQ(start, vusb::Bytes(first.begin(), first.begin() + start.size()))
            << "the first output begins with the start command";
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
        board->Down(8000, 8000);
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(8000, 8000));
        board->Up();
        EXPECT_EQ(Buttons(m_recorder.CollectFor(500)), (std::vector<std::string>{"P1", "R1"}));

        // A press that drags to the right keeps button 1 down, then releases.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const ScreenPoint from = Screen(20000, 20000);
        board->Down(20000, 20000);
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(20000, 20000));
        for (int i = 1; i <= 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            board->Move(20000 + 600 * i, 20000);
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

    // Unplugged: the worker goes and the driver runs on.
    m_bus->Unplug(*board);
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs)) << m_driver.Output();
    m_bus->RemoveEntries(*board);
    EXPECT_TRUE(m_driver.Running());

    // Plugged while the driver runs: the hot-plug thread binds it again.
    board = &m_bus->Plug(Type(), {1, true});
    ASSERT_NO_FATAL_FAILURE(ExpectBound(*board, 2));
    if (Has(vusb::FEATURE_TOUCH)) {
        board->Down(24000, 12000);
        ASSERT_NO_FATAL_FAILURE(ExpectPointerAt(24000, 12000));
        board->Up();
    }
    EXPECT_EQ(0, m_driver.Stop());
}

INSTANTIATE_TEST_SUITE_P(Registered, BoardSuite, ::testing::ValuesIn(vusb::AllBoardTypes()),
                         [](const ::testing::TestParamInfo<const vusb::BoardType*>& info) {
                             return info.param->name;
                         });
