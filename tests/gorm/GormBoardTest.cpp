// The Gorm and Gormet board classes on an in-process board: pen packets into
// pointer actions, press values into the tool the companion is told, key
// packets of both pens, Gormet's pending release, split mode with pen 2 on
// the companion's pointer and the soft keys of zone 2, and the commands.
#include "GormTestBoard.h"
#include "BoardBench.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"
#include "CompanionListeners.h"

#include "CConversionBase.h"
#include "CPlexaApp.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace gormtest;
using testkit::DualListener;
using testkit::UdpListener;
using testkit::RecordingMouse;
using testkit::SetConfig;
using Events = std::vector<std::string>;

namespace {

const char* const kPath = "/devices/usb1/1-1/1-1:1.0";

// Each test gets a temporary home, a UDP listener standing in for the companion, and a counter of
// the ID_START_SOFTWARE menu events the board code posts to the application.
class GormBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home is entered before any settings are written, here or in the tests.
        m_home.Enter();
        // Drags move exactly to the report (the recording injector reads
        // the Zorvik section).
        for (const char* section : {"PlexaWorkGorm", "PlexaWorkGormet", "PlexaWorkZorvik"})
            testkit::SetExactDrags(section);
        // Stops in SetUp when the listener could not start, so no case runs without a companion to
        // collect codes.
        ASSERT_TRUE(m_companion.Ok());
        // The start event reaches this handler only through the event loop, which is why the tests
        // run the loop before they read m_starts.
        wxGetApp().Bind(wxEVT_MENU, &GormBoards::OnStartSoftware, this, ID_START_SOFTWARE);
    }

    void TearDown() override
    {
        // Unbound before anything is deleted, so no late menu event reaches a fixture that is
        // being torn down.
        wxGetApp().Unbind(wxEVT_MENU, &GormBoards::OnStartSoftware, this, ID_START_SOFTWARE);
        // Deleting the board class also frees m_board and m_mouse; a null m_work is fine when a
        // test has already deleted it.
        delete m_work;
        testsupport::RunEventLoop(20);
        // The application's touch-up timer is stopped so a release left pending by a Gormet test
        // does not carry into the next test.
        wxGetApp().StopTouchUpTimer();
    }

    void OnStartSoftware(wxCommandEvent&) { ++m_starts; }

    // Bind overwrites m_work without deleting the previous board, so a test that binds twice
    // deletes first. workType is 2 for Gorm and 4 for Gormet, and hasHand false gives a board
    // without keys.
    template <class Board> Board* Bind(int workType, bool hasHand = false)
    {
        Board* work = new Board();
        m_work = work;
        // The scripted board keeps the bytes the driver writes.
        m_board = new testkit::FakeDevice(std::make_shared<testkit::FakeDeviceState>(), kPath,
                                          workType, hasHand);
        // EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(work->Init(m_board));
        // The recording pointer is installed after Init, so every pointer action from here on
        // comes back through m_mouse->Take().
        m_mouse = testkit::GiveRecordingMouse(*work, testkit::KeyPointer::Screen);
        return work;
    }

    ScreenPoint Screen(int bx, int by) const { return testkit::ScreenOf(*m_work, bx, by); }

    std::string MoveTo(int bx, int by) const { return testkit::MoveTo(*m_work, bx, by); }

    // What the side-key timer does 500 ms after a key began; then the codes
    // the companion received.
    Events FinishKey()
    {
        // Sleeping 520 ms puts the key past the timer's 500 ms, and the timer handler is then
        // called directly instead of waiting for the application's timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(520));
        m_work->OnAppEvent(APP_TIMER_SIDEKEY);
        return m_companion.Collect(300);
    }

    testsupport::TempHome m_home;
    UdpListener m_companion;
    CPlexaWorkBase* m_work = nullptr;
    testkit::FakeDevice* m_board = nullptr; // owned by m_work
    RecordingMouse* m_mouse = nullptr; // owned by m_work
    int m_starts = 0;
};

// Gormet packets go in the way the read path delivers them: copied into the board's receive
// buffer, then processed.
void Feed(CPlexaWorkGormet* w, const Packet& p)
{
    std::memcpy(w->m_pData.get(), p.data(), p.size());
    w->ProcessPacket();
}

} // namespace

// ------------------------------------------------------------ Gorm

TEST_F(GormBoards, GormPenPacketsPressDragAndRelease)
{
    TestGorm* gorm = Bind<TestGorm>(2);
    // Bytes 3 to 6 carry the coordinates in six-bit halves, so x = 3*64+4 = 196 and y = 1*64+2 =
    // 66. The last byte is the XOR of the first seven.
    const Packet first = {0xAA, 0x00, 0x51, 0x01, 0x02, 0x03, 0x04, 0xAA ^ 0x51 ^ 0x01 ^ 0x02 ^ 0x03 ^ 0x04};
    gorm->Feed(first);
    EXPECT_EQ(196, gorm->m_ptBoard.x);
    EXPECT_EQ(66, gorm->m_ptBoard.y);
    // A first touch moves before it presses, so the click lands at the new point.
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(196, 66), "down1"}));

    // A second 'Q' while the pen is down only moves.
    gorm->Feed(Pen(0xAA, 'Q', 2000, 1500));
    EXPECT_EQ(m_mouse->Take(), Events{MoveTo(2000, 1500)});

    // Flipping one bit of the checksum byte, or using header 0x55, makes the packet malformed;
    // both must produce no pointer action.
    Packet badSum = Pen(0xAA, 'Q', 3000, 3000);
    badSum[7] ^= 1;
    Packet badHeader = Pen(0x55, 'Q', 3000, 3000);
    gorm->Feed(badSum);
    gorm->Feed(badHeader);
    EXPECT_TRUE(m_mouse->Take().empty()) << "malformed packets are dropped";

    // An 'a' packet lifts the pen whatever its coordinates.
    gorm->Feed(Pen(0xAA, 'a', 2000, 1500));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
}

TEST_F(GormBoards, GormPressValueNamesTheToolAndStartsTheCompanionForTheEraser)
{
    SetConfig("PlexaWorkGorm", "DriverSet", "GESTURE_T", "1");
    // An eraser threshold of 30 and a mouse threshold of 90 give the bands: 0 to 30 is the eraser,
    // 31 to 90 the mouse, and above 90 the pen.
    SetConfig("PlexaWorkGorm", "DriverSet", "VALUE1_T", "30");
    SetConfig("PlexaWorkGorm", "DriverSet", "VALUE2_T", "90");
    TestGorm* gorm = Bind<TestGorm>(2);
    ASSERT_EQ(30, gorm->GetEraserThreshold());
    ASSERT_EQ(90, gorm->GetMouseThreshold());
    const struct {
        int value;
        const char* code;
        int starts;
    } cases[] = {{30, "earh", 1}, {31, "moue", 0}, {90, "moue", 0}, {91, "pend", 0}, {0, "earh", 1}};
    for (const auto& c : cases) {
        m_starts = 0;
        gorm->Feed(GormPress(c.value));
        EXPECT_EQ(m_companion.Collect(300), Events{c.code}) << c.value;
        // Only the eraser posts a start event; the loop is run so that it is counted.
        testsupport::RunEventLoop(30);
        EXPECT_EQ(c.starts, m_starts) << c.value;
    }
    // Every press-value packet decides again.
    gorm->Feed(GormPress(91));
    gorm->Feed(GormPress(91));
    EXPECT_EQ(m_companion.Collect(300), (Events{"pend", "pend"}));

    // Reporting the value itself replaces the guess; calibration ignores it.
    testsupport::RunEventLoop(30);
    m_starts = 0;
    // While values are reported, and while calibration runs, a press value sends no code and
    // starts nothing; an argument of 2 is refused.
    ASSERT_TRUE(gorm->Control(CONTROL_SIZE_REPORT, 1));
    gorm->Feed(GormPress(30));
    ASSERT_TRUE(gorm->Control(CONTROL_SIZE_REPORT, 0));
    ASSERT_TRUE(gorm->Control(CONTROL_ORIENT_SCREEN, 4));
    gorm->Feed(GormPress(30));
    ASSERT_TRUE(gorm->Control(CONTROL_ORIENT_CANCEL, 0));
    EXPECT_TRUE(m_companion.Collect(200).empty());
    testsupport::RunEventLoop(30);
    EXPECT_EQ(0, m_starts) << "no start while reporting values or calibrating";
    EXPECT_FALSE(gorm->Control(CONTROL_SIZE_REPORT, 2));

    // Recognition switched off in the settings and reloaded.
    SetConfig("PlexaWorkGorm", "DriverSet", "GESTURE_T", "0");
    // The reload re-reads GESTURE_T as 0, after which a press value in the eraser band sends
    // nothing.
    ASSERT_TRUE(gorm->Control(CONTROL_RELOAD_SETTINGS, 0));
    gorm->Feed(GormPress(30));
    EXPECT_TRUE(m_companion.Collect(200).empty());
}

TEST_F(GormBoards, KeyPacketsOfEachPenReachTheSoftKeysOfABoardWithKeys)
{
    const struct {
        const char* name;
        bool gormet, hand;
        unsigned char header, code;
        Events sent;
    } cases[] = {
        {"Gorm, pen 1's key", false, true, 0xAA, 0xC5, {"rpen"}},
        {"Gorm knows no pen 2 keys", false, true, 0xAA, 0xE5, {}},
        {"a board without keys", false, false, 0xAA, 0xC5, {}},
        {"Gormet, pen 2's key", true, true, 0xEE, 0xE5, {"rpen"}},
    };
    // Each case binds a fresh board. Header 0xAA with 0xC5 is pen 1's key; 0xEE with 0xE5 is pen
    // 2's, which only the Gormet maps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gormet)
            Feed(Bind<CPlexaWorkGormet>(4, c.hand), Key(c.header, c.code));
        else
            Bind<TestGorm>(2, c.hand)->Feed(Key(c.header, c.code));
        EXPECT_EQ(FinishKey(), c.sent);
        EXPECT_TRUE(m_mouse->Take().empty());
        // The pointer is nulled so the next Bind and TearDown do not delete the same board twice.
        delete m_work;
        m_work = nullptr;
    }
}

// ------------------------------------------------------------ Gormet

TEST_F(GormBoards, GormetBothPensDriveThePointerAndABPacketLeavesTheReleaseToTheTimer)
{
    // Header 0xEE marks pen 2, so its 'Q' is kind 1; it still drives the system pointer while
    // split mode is off.
    CPlexaWorkGormet* w = Bind<CPlexaWorkGormet>(4);
    Feed(w, Pen(0xEE, 'Q', 1000, 1000));
    EXPECT_EQ(1, w->GetKind());
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1000, 1000), "down1"}));
    Feed(w, Pen(0xEE, 'a', 1000, 1000));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});

    // A 'b' from pen 1 presses at once but marks the release as pending instead of waiting for a
    // lift.
    Feed(w, Pen(0xAA, 'b', 2000, 1200));
    EXPECT_TRUE(w->IsTailPending());
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(2000, 1200), "down1"}));
    Feed(w, Pen(0xAA, 'a', 2000, 1200));
    EXPECT_TRUE(m_mouse->Take().empty()) << "the timer releases, not the 'a' packet";
    // What the application's touch-up timer runs.
    w->OnAppEvent(APP_TIMER_TOUCHUP);
    EXPECT_EQ(m_mouse->Take(), (Events{"up1", MoveTo(2000, 1200)}));

    // A touch takes the pending release back; a late timer then does nothing.
    Feed(w, Pen(0xAA, 'b', 3000, 1200));
    Feed(w, Pen(0xAA, 'Q', 3000, 1200));
    EXPECT_FALSE(w->IsTailPending());
    m_mouse->Take();
    w->OnAppEvent(APP_TIMER_TOUCHUP);
    EXPECT_TRUE(m_mouse->Take().empty());
    Feed(w, Pen(0xAA, 'a', 3000, 1200));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
}

TEST_F(GormBoards, GormetCommands)
{
    DualListener dual;
    CPlexaWorkGormet* w = Bind<CPlexaWorkGormet>(4);
    // With all middle bytes zero, the XOR checksum equals the header, so the split-on and
    // split-off commands end in 0xDE and 0xDF.
    const Packet on = {0xDE, 0, 0, 0, 0, 0, 0, 0xDE};
    const Packet off = {0xDF, 0, 0, 0, 0, 0, 0, 0xDF};
    // The cases run in order on one board, so split mode persists from DUAL_SPLIT until DUAL_OFF.
    // Plain dual mode is refused and never set, and SIZE_REPORT takes 1 but refuses 3.
    const struct {
        int command, arg;
        bool result;
        bool split;
        std::vector<Packet> writes;
    } cases[] = {
        {CONTROL_DUAL, 5, false, false, {}},
        {CONTROL_DUAL_SPLIT, dual.Port(), true, true, {on}},
        {CONTROL_SPLIT_X, 960, true, true, {}},
        {CONTROL_DUAL_OFF, 0, true, false, {off}},
        {CONTROL_SIZE_REPORT, 1, true, false, {}},
        {CONTROL_SIZE_REPORT, 3, false, false, {}},
        {CONTROL_SPEED, 1, false, false, {}},
    };
    // Counts the writes already checked, so each case compares only the packets its own command
    // wrote.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.result, w->Control(c.command, c.arg));
        EXPECT_EQ(c.split, w->m_bDualSplit.load());
        EXPECT_FALSE(w->m_bDual.load());
        auto writes = m_board->Writes();
        EXPECT_EQ(c.writes, std::vector<Packet>(writes.begin() + seen, writes.end()));
        seen = writes.size();
    }
    // The 960 split point outlives DUAL_OFF, and the refused SIZE_REPORT 3 leaves reporting on.
    EXPECT_EQ(960, w->GetMid());
    EXPECT_TRUE(w->IsSendPress());
}

TEST_F(GormBoards, GormetSplitModePutsPen2OnTheCompanionsPointerAndItsKeysInZone2)
{
    DualListener dual;
    // The soft-key strips are enabled before Bind.
    testkit::EnableSoftKeyStrips("PlexaWorkGormet");
    CPlexaWorkGormet* w = Bind<CPlexaWorkGormet>(4);
    ASSERT_TRUE(w->Control(CONTROL_DUAL_SPLIT, dual.Port()));

    Feed(w, Pen(0xAA, 'Q', 1000, 1000));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1000, 1000), "down1"}));
    // In split mode pen 2 reaches only the companion's listener, as move, press and release
    // records at the converted point; the first two fields are -1.
    Feed(w, Pen(0xEE, 'b', 2500, 2000));
    Feed(w, Pen(0xEE, 'a', 2500, 2000));
    EXPECT_TRUE(m_mouse->Take().empty()) << "pen 2 leaves the system pointer alone";
    ScreenPoint b = Screen(2500, 2000);
    auto records = dual.Collect(500);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(records[0], (std::array<int, 5>{-1, -1, FORWARD_MOVE, b.x, b.y}));
    EXPECT_EQ(records[1], (std::array<int, 5>{-1, -1, FORWARD_PRESS, b.x, b.y}));
    EXPECT_EQ(records[2][2], FORWARD_RELEASE);
    Feed(w, Pen(0xAA, 'a', 1000, 1000));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});

    // Key 20 lies at (3000, 800): pen 2 on it presses zone 2 once a touch.
    for (int touch = 0; touch < 2; ++touch) {
        SCOPED_TRACE(touch);
        for (int i = 0; i < 3; ++i)
            Feed(w, Pen(0xEE, 'Q', 3000, 800));
        EXPECT_EQ(1, w->m_bKeyDown2.load());
        EXPECT_EQ(0, w->m_bKeyDown1.load());
        // A zone-2 key reaches the companion with the "#ZQ@S" prefix before its code.
        EXPECT_EQ(FinishKey(), Events{"#ZQ@Sturpen"});
        Feed(w, Pen(0xEE, 'a', 3000, 800));
        EXPECT_EQ(0, w->m_bKeyDown2.load());
    }
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_TRUE(dual.Collect(100).empty()) << "a key touch is no pointer input";
}

TEST_F(GormBoards, GormetPressValuesOfTwoBytes)
{
    SetConfig("PlexaWorkGormet", "DriverSet", "GESTURE_T", "1");
    // The Gormet thresholds are 300 and 900, beyond one byte, so both are read from two-byte press
    // values from either pen.
    SetConfig("PlexaWorkGormet", "DriverSet", "VALUE1_T", "300");
    SetConfig("PlexaWorkGormet", "DriverSet", "VALUE2_T", "900");
    CPlexaWorkGormet* w = Bind<CPlexaWorkGormet>(4);
    // With the companion marked as running, the eraser posts no start event; the flag is reset
    // afterwards so later tests see it off.
    g_bSoftConnected = true;
    const struct {
        unsigned char header;
        int value;
        const char* code;
    } cases[] = {{0xAA, 300, "earh"}, {0xEE, 301, "moue"}, {0xAA, 900, "moue"}, {0xEE, 901, "pend"}};
    for (const auto& c : cases) {
        Feed(w, GormetPress(c.header, c.value));
        EXPECT_EQ(m_companion.Collect(300), Events{c.code}) << c.value;
    }
    testsupport::RunEventLoop(30);
    EXPECT_EQ(0, m_starts) << "the companion runs: the eraser starts nothing";
    g_bSoftConnected = false;
    EXPECT_TRUE(m_mouse->Take().empty());
}
