// The real slatewick program with the virtual Ludik boards, each bound
// through a devices.conf line: every member takes its start command, draws
// and releases on the X server; the Ludik's product ids 1104 and 1106 read
// four and six records a report; the dual-user full mode streams the second
// user to the companion stand-in.
#include "CompanionListeners.h"
#include "DriverWorld.h"

#include "BoardTypes.h"
#include "CConversionBase.h"
#include "VirtualUsb.h"


#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace {

// The time allowed for each awaited log line while the driver starts and binds.
const int kBindMs = 20000;

class LudikEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        // Each line names vendor 4c55 and a product id. The last number is the work type the
        // driver logs when it binds that product, matching the workType values in the tests.
        std::ofstream conf(m_home.Path() + "/Config/devices.conf");
        conf << "# the Ludik family\n"
             << "4c55 1104 1 0 12\n4c55 1106 1 0 12\n4c55 1115 1 0 15\n4c55 1114 1 0 14\n"
             << "4c55 1113 1 0 13\n4c55 1110 1 0 10\n4c55 1127 1 0 27\n";
    }

    // Plugged while the driver runs; bound as work type `workType` for the
    // `times`-th time.
    vusb::VirtualBoard& PlugBound(const char* name, int workType, int times)
    {
        // The board is plugged into the running driver, so it is bound on hotplug rather than at
        // startup.
        vusb::VirtualBoard& board = m_bus->Plug(vusb::Board(name), {1, true});
        // The log line is counted, because boards bound earlier in the same run have already
        // printed it.
        EXPECT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>" + std::to_string(workType),
                                           kBindMs, times))
            << m_driver.Output();
        return board;
    }

    // The companion turns the dual-user full mode on (repeated until the
    // status socket, made just after the bind, has read it).
    bool StartDual(int port, int times)
    {
        const std::string start = "#ZQ@StartDual@" + std::to_string(port);
        // Up to ten sends, each waiting a second for the driver to log the command it received.
        for (int i = 0; i < 10; ++i) {
            testkit::UdpListener::Send(start);
            if (m_driver.WaitForOutput("**Quendor**OnRecv>>" + start, 1000, times))
                return true;
        }
        return false;
    }

    void Unplug(vusb::VirtualBoard& board, int times)
    {
        // After the driver logs the work thread's teardown, the board's entries are removed from
        // the bus so the next board starts clean.
        m_bus->Unplug(board);
        EXPECT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs, times))
            << m_driver.Output();
        m_bus->RemoveEntries(board);
    }
};

} // namespace

TEST_F(LudikEndToEnd, EachMemberBoundThroughDevicesConfTakesItsStartAndDrawsAndReleases)
{
    struct Case {
        const char* board;
        int workType;
        const char* section;
        bool feature; // the start command comes as a feature report
    } cases[] = {
        {"ludik", 12, "PlexaWorkLudik", false},      {"ludik16", 15, "PlexaWorkLudik", false},
        {"ludikel", 14, "PlexaWorkLudik", true},     {"ludikot", 13, "PlexaWorkLudik", false},
        {"ludax", 10, "PlexaWorkLudax", false},      {"ludobrin", 27, "PlexaWorkLudobrin", false},
    };
    ASSERT_TRUE(StartDriver());
    int unplugged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        vusb::VirtualBoard& board = PlugBound(c.board, c.workType, 1);
        // The feature-report start bytes are spelled out here, while the other members use their
        // board type's own startCommand.
        const vusb::Bytes start = c.feature ? vusb::Bytes{0x05, 0x0B, 0x01, 0x1F}
                                            : vusb::Board(c.board).startCommand;
        ASSERT_TRUE(WaitUntil(5000, [&] {
            return !(c.feature ? board.FeatureReports() : board.Outputs()).empty();
        })) << "no start command";
        // The first report the board receives must be the start command, padded.
        EXPECT_EQ((c.feature ? board.FeatureReports() : board.Outputs())[0], Padded(start));

        // A stroke: pressed at its first point, dragged right, released.
        const ScreenPoint from = Screen(c.section, 9000, 9000);
        bool found = false;
        board.Down(9000, 9000);
        // Waits for pointer motion to the converted first point.
        std::vector<XRecordedEvent> events = m_recorder.CollectUntil(from.x, from.y, 5000, &found);
        EXPECT_TRUE(found) << "no motion to " << from.x << "," << from.y << ": "
                           << XEventRecorder::Format(events) << m_driver.Output();
        // Six moves, each 500 board units further right and 5 ms apart.
        for (int i = 1; i <= 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            board.Move(9000 + 500 * i, 9000);
        }
        ASSERT_TRUE(board.WaitUntilDelivered(5000));
        board.Up();
        ASSERT_TRUE(board.WaitUntilDelivered(5000));
        std::vector<XRecordedEvent> rest = m_recorder.CollectFor(500);
        events.insert(events.end(), rest.begin(), rest.end());
        // Exactly one press and one release of button 1.
        EXPECT_EQ(Buttons(events), (std::vector<std::string>{"P1", "R1"}))
            << XEventRecorder::Format(events);
        int rightmost = from.x;
        for (const XRecordedEvent& e : events)
            if (e.type == XRecordedEvent::MOTION)
                rightmost = std::max(rightmost, e.x);
        EXPECT_GT(rightmost, from.x) << "the drag moves the pointer";
        // The counter matches the number of teardown lines the driver has logged so far.
        Unplug(board, ++unplugged);
    }
    // A stop status of 0 means the driver exited cleanly.
    EXPECT_EQ(0, m_driver.Stop());
}

TEST_F(LudikEndToEnd, LudikProducts1104And1106ReadFourAndSixRecordsAReport)
{
    // One report of six touching contacts, far apart: the primary drives the
    // X pointer and every further record read is a user.
    vusb::Bytes six(64, 0);
    // Byte 0 is set to 0x01, and the records follow at 1 + 10i with status 7, ids 1 to 6 and
    // little-endian x and y spread across the board.
    six[0] = 0x01;
    for (int i = 0; i < 6; ++i) {
        const int at = 1 + 10 * i;
        six[at] = 7;
        six[at + 1] = (uint8_t)(i + 1);
        vusb::PutLe16(six, at + 2, 2000 + 5000 * i);
        vusb::PutLe16(six, at + 4, 4000 + 4000 * i);
    }
    struct Case {
        const char* board;
        size_t users;
    } cases[] = {{"ludik", 3}, {"ludik-6", 5}};
    ASSERT_TRUE(StartDriver());
    int bound = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        testkit::DualListener dual;
        ASSERT_TRUE(dual.Ok());
        vusb::VirtualBoard& board = PlugBound(c.board, 12, ++bound);
        // Each case has its own listener port, so its start command is a new string and its first
        // logged copy is awaited.
        ASSERT_TRUE(StartDual(dual.Port(), 1)) << m_driver.Output();
        board.QueueReport(six);
        ASSERT_TRUE(board.WaitUntilDelivered(5000));
        std::set<int> users;
        // Field 1 is the user number; the set counts distinct users.
        for (const testkit::DualRecord& r : dual.Collect(1500))
            if (r[1] > 0)
                users.insert(r[1]);
        EXPECT_EQ(users.size(), c.users) << m_driver.Output();
        Unplug(board, bound);
    }
    EXPECT_EQ(0, m_driver.Stop());
}

TEST_F(LudikEndToEnd, FullDualModeStreamsTheSecondUserToTheCompanion)
{
    testkit::DualListener dual;
    ASSERT_TRUE(dual.Ok());
    // Plugged before the driver starts, so it is bound at startup and the bind line is awaited
    // once.
    vusb::VirtualBoard& board = m_bus->Plug(vusb::Board("ludik16"), {1, false});
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>15", kBindMs)) << m_driver.Output();
    ASSERT_TRUE(StartDual(dual.Port(), 1)) << m_driver.Output();

    const ScreenPoint first = Screen("PlexaWorkLudik", 6000, 8000);
    const ScreenPoint second = Screen("PlexaWorkLudik", 24000, 20000);
    for (int i = 0; i < 4; ++i) {
        // Contact 1 stays still while contact 2 moves 40 board units per frame.
        board.Frame({{1, 6000, 8000, 0, 0, true}, {2, 24000 + 40 * i, 20000, 0, 0, true}});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An empty frame lifts both contacts.
    board.Frame({});
    ASSERT_TRUE(board.WaitUntilDelivered(5000));
    std::vector<testkit::DualRecord> records = dual.Collect(1500);
    ASSERT_FALSE(records.empty()) << m_driver.Output();
    // Field 2 is the record kind (0 on the first record here), and fields 3 and 4 are the second
    // contact's first point in screen pixels.
    EXPECT_EQ(records.front()[1], 1) << "the second contact is user 1";
    EXPECT_EQ(records.front()[2], 0) << "its down record";
    EXPECT_EQ(records.front()[3], second.x);
    EXPECT_EQ(records.front()[4], second.y);
    // The last record belongs to the same user and has kind 2, sent after the empty frame.
    EXPECT_EQ(records.back()[1], 1);
    EXPECT_EQ(records.back()[2], 2) << "the empty frame ends the user";
    // The first contact drives the X pointer.
    std::vector<XRecordedEvent> events = m_recorder.CollectFor(500);
    EXPECT_EQ(Buttons(events), (std::vector<std::string>{"P1", "R1"})) << XEventRecorder::Format(events);
    bool atFirst = false;
    // Some motion event must land exactly on the first contact's converted point.
    for (const XRecordedEvent& e : events)
        atFirst = atFirst || (e.type == XRecordedEvent::MOTION && e.x == first.x && e.y == first.y);
    EXPECT_TRUE(atFirst);
    EXPECT_EQ(0, m_driver.Stop());
}
