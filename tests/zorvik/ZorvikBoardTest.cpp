// The Zorvik board class on an in-process board: report decoding, common and
// full mode, contact sizing, soft keys, calibration, commands and start-up.
// Pointer primitives are recorded; the codes and dual records the board sends
// arrive on real sockets where the companion software would listen.
#include "BoardBench.h"
#include "CompanionListeners.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"
#include "ZorvikReports.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CPlexaWorkZorvik.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace zorviktest;
using testkit::DualListener;
using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::UdpListener;
using testsupport::TempHome;
using Events = std::vector<std::string>;

namespace {

// This one section holds the Zorvik's settings and its saved calibration.
const char* const kSection = "PlexaWorkZorvik";

void SetConfig(const char* item, const char* attr, const char* value)
{
    testkit::SetConfig(kSection, item, attr, value);
}

class ZorvikBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        // Drags move exactly to the report, so replayed positions show.
        testkit::SetExactDrags(kSection);
    }

    void TearDown() override { delete m_work; }

    void Bind()
    {
        m_work = new CPlexaWorkZorvik();
        m_board = new FakeDevice(Zorvik());
        // Init takes ownership of m_board, which is why TearDown deletes only m_work.
        ASSERT_TRUE(m_work->Init(m_board));
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::Screen);
    }

    void Feed(const vusb::Bytes& r)
    {
        // The report is copied straight into the board's read buffer and processed. This skips the
        // device read, so a report must fit that buffer.
        std::copy(r.begin(), r.end(), m_work->m_pData.get());
        m_work->ProcessReport();
    }

    // Board points arrive as doubles because the "@x,y" strings below are parsed with stod.
    std::string MoveTo(double bx, double by) const { return testkit::MoveTo(*m_work, bx, by); }

    TempHome m_home;
    CPlexaWorkZorvik* m_work = nullptr;
    FakeDevice* m_board = nullptr; // owned by m_work
    RecordingMouse* m_mouse = nullptr; // owned by m_work
};

} // namespace

// ------------------------------------------------------------ common mode

struct CommonCase {
    const char* name;
    std::vector<vusb::Bytes> reports;
    // Presses and moves, as board points converted with the board's
    // calibration ("@x,y"), or primitives as recorded.
    std::vector<std::string> expected;
};

TEST_F(ZorvikBoard, CommonModeDecodesContactsIntoPointerEvents)
{
    vusb::Bytes otherId = Frame({Touch(8000, 8000)});
    // Byte 0 is the report id; 0x02 is not the Zorvik's.
    otherId[0] = 0x02;
    // The cases run in order on one bound board; each ends with a full lift so the next one starts
    // with no contact.
    const CommonCase cases[] = {
        {"one contact presses at its converted point",
         {Frame({Touch(8000, 8000), Lift(0, 0)})},
         {"move 475,279", "down1"}},
        {"two contacts press at their midpoint",
         {Frame({Touch(100, 1000), Touch(201, 1000)})},
         {"@150,1000", "down1"}},
        {"a moving contact drags",
         {Frame({Touch(8000, 8000)}), Frame({Touch(16000, 8000)})},
         {"@8000,8000", "down1", "@16000,8000"}},
        {"lifting contact 1 releases",
         {Frame({Touch(8000, 8000)}), Frame({Lift(8000, 8000)})},
         {"@8000,8000", "down1", "up1"}},
        {"contact 2 in another state releases",
         {Frame({Touch(8000, 8000)}), WithStatus(Frame({Touch(8000, 8000), Lift(9000, 9000)}), 1, 3)},
         {"@8000,8000", "down1", "up1"}},
        {"a report of another id is dropped", {otherId}, {}},
        {"contact 1 in a state other than touching presses nothing",
         {WithStatus(Frame({Touch(8000, 8000)}), 0, 3)},
         {}},
    };
    Bind();
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const vusb::Bytes& r : c.reports)
            Feed(r);
        Events expected;
        for (const std::string& e : c.expected) {
            if (e[0] == '@') {
                // stod stops at the comma, so this reads x; y is read from the text after it.
                double bx = std::stod(e.substr(1));
                double by = std::stod(e.substr(e.find(',') + 1));
                expected.push_back(MoveTo(bx, by));
            } else {
                expected.push_back(e);
            }
        }
        EXPECT_EQ(m_mouse->Take(), expected);
        // The lift's own events are discarded, so only the case's events are compared.
        Feed(Frame({Lift(0, 0)}));
        m_mouse->Take();
    }
}

// ------------------------------------------------------------ sizing

struct SizeCase {
    int width, height;
    const char* code;
};

TEST_F(ZorvikBoard, GestureModeNamesTheToolOnTheThirdReportAndReplaysTheFirstTwo)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    SetConfig("DriverSet", "VALUE1_T", "20");
    SetConfig("DriverSet", "VALUE2_T", "60");
    SetConfig("DriverSet", "GESTURE_T", "1");
    Bind();
    // v = (width + height) / 2 / 10 against VALUE1 20 and VALUE2 60.
    const SizeCase cases[] = {
        {300, 200, "moue"}, // v = 25
        {100, 200, "pend"}, // v = 15
        {800, 600, "earh"}, // v = 70
        {200, 200, "moue"}, // v = 20: not below VALUE1
        {600, 600, "moue"}, // v = 60: not above VALUE2
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.code);
        Feed(Frame({Touch(4000, 4000, c.width, c.height)}));
        Feed(Frame({Touch(8000, 8000, c.width, c.height)}));
        // Gesture mode holds the first two reports of a contact until the tool is known.
        EXPECT_TRUE(m_mouse->Take().empty()) << "the first two reports are held back";
        EXPECT_TRUE(companion.Collect(50).empty());
        Feed(Frame({Touch(12000, 12000, c.width, c.height)}));
        EXPECT_EQ(companion.Collect(500), Events{c.code});
        // The third report names the tool, and the two held reports are replayed in front of it.
        EXPECT_EQ(m_mouse->Take(),
                  (Events{MoveTo(4000, 4000), "down1", MoveTo(8000, 8000), MoveTo(12000, 12000)}));
        Feed(Frame({Touch(13000, 12000, c.width, c.height)}));
        EXPECT_EQ(m_mouse->Take(), Events{MoveTo(13000, 12000)});
        // The tool is named once per contact; later reports only move.
        EXPECT_TRUE(companion.Collect(50).empty()) << "one verdict per contact";
        Feed(Frame({Lift(13000, 12000)}));
        EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    }
}

TEST_F(ZorvikBoard, GestureModeTapOfTwoReportsOnlyReleasesAndTheNextContactStartsAfresh)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    SetConfig("DriverSet", "GESTURE_T", "1");
    Bind();
    Feed(Frame({Touch(4000, 4000)}));
    Feed(Frame({Touch(4000, 4000)}));
    // The contact lifts before a third report, so it never pressed and no code is sent.
    Feed(Frame({Lift(4000, 4000)}));
    // The release of a contact that never pressed sends no button event.
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_TRUE(companion.Collect(50).empty());

    Feed(Frame({Touch(20000, 20000)}));
    // The held-report count starts again at one for the new contact, so its first report is held.
    EXPECT_TRUE(m_mouse->Take().empty()) << "the count starts again at the new contact";
    Feed(Frame({Touch(21000, 20000)}));
    Feed(Frame({Touch(22000, 20000)}));
    EXPECT_EQ(companion.Collect(500), Events{"moue"});
    EXPECT_EQ(m_mouse->Take(),
              (Events{MoveTo(20000, 20000), "down1", MoveTo(21000, 20000), MoveTo(22000, 20000)}));
}

// ------------------------------------------------------------ soft keys

struct KeyCase {
    const char* name;
    bool split;
    int x, y;
    const char* code;
    int zone;
};

TEST_F(ZorvikBoard, SoftKeyUnderContactOneFiresOncePerTouchInItsZone)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    DualListener dual;
    // EnableSoftKeyStrips writes the strip settings before Bind so the board loads them at Init.
    testkit::EnableSoftKeyStrips(kSection);
    Bind();
    const KeyCase cases[] = {
        {"key 6 outside split mode", false, 100, 800, "rpen", 1},
        {"key 20 in split mode belongs to zone 2", true, 3000, 800, "#ZQ@Sturpen", 2},
        {"key 6 in split mode belongs to zone 1", true, 100, 800, "rpen", 1},
        {"key 20 outside split mode counts as zone 1", false, 3000, 800, "rpen", 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Command 9 turns on split mode; command 10 leaves dual mode, as the commands test shows.
        ASSERT_TRUE(m_work->Control(c.split ? 9 : 10, dual.Port()));
        // Each zone has its own latch. The other zone's latch is set to 1 beforehand so the test
        // can show it is left alone.
        std::atomic<int>& latch = c.zone == 2 ? m_work->m_bKeyDown2 : m_work->m_bKeyDown1;
        std::atomic<int>& other = c.zone == 2 ? m_work->m_bKeyDown1 : m_work->m_bKeyDown2;
        other = 1;
        for (int i = 0; i < 3; ++i)
            Feed(Frame({Touch(c.x, c.y)}));
        // Three reports on the key set the zone's latch once.
        EXPECT_EQ(latch.load(), 1);
        // What the side-key timer does 500 ms after the press.
        std::this_thread::sleep_for(std::chrono::milliseconds(520));
        // OnAppEvent(1) stands for the side-key timer firing. With the 520 ms wait past the 500 ms
        // interval, it sends the single-press code.
        m_work->OnAppEvent(1);
        // A second press within the interval would have sent the pen's
        // double-press code instead.
        EXPECT_EQ(companion.Collect(300), Events{c.code});
        Feed(Frame({Lift(c.x, c.y)}));
        // Lifting clears only the latch of the zone that was touched.
        EXPECT_EQ(latch.load(), 0);
        EXPECT_EQ(other.load(), 1) << "the other zone's latch stays";
        EXPECT_TRUE(m_mouse->Take().empty()) << "a key touch is not pointer input";
        other = 0;
    }
}

// ------------------------------------------------------------ full mode

TEST_F(ZorvikBoard, FullModeDrivesThePointerWithTheFirstFingerAndStreamsTheSecondAsUser1)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    DualListener dual;
    Bind();
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // Two fingers far apart, moving right together, then the second lifts,
    // then the first.
    for (int step = 0; step < 3; ++step)
        Feed(Frame({Touch(8000 + 100 * step, 8000), Touch(24000 + 100 * step, 20000)}));
    Feed(Frame({Touch(8300, 8000), Lift(24300, 20000)}));
    Events pointer = m_mouse->Take();
    ASSERT_GE(pointer.size(), 3u);
    EXPECT_EQ(pointer[0], MoveTo(8000, 8000));
    EXPECT_EQ(pointer[1], "down1");
    for (size_t i = 2; i < pointer.size(); ++i)
        EXPECT_EQ(pointer[i].rfind("move ", 0), 0u) << pointer[i];

    auto records = dual.Collect(500);
    // User 1's records are a press at the second finger's landing point, two moves and a release
    // (state 2).
    ASSERT_EQ(records.size(), 4u);
    ScreenPoint second = m_work->m_pConversion->Convert(BoardPoint{24000, 20000});
    EXPECT_EQ(records[0], (std::array<int, 5>{-1, 1, 0, second.x, second.y}));
    EXPECT_EQ(records[1][2], 1);
    EXPECT_EQ(records[2][2], 1);
    EXPECT_EQ(records[3][2], 2);
    for (const auto& r : records)
        EXPECT_EQ(r[1], 1) << "user slot 1";
    // Streaming a user sends no code to the companion; "ssup" comes only when the pointer finger
    // lifts.
    EXPECT_TRUE(companion.Collect(50).empty());

    Feed(Frame({Lift(8300, 8000)}));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_EQ(companion.Collect(500), Events{"ssup"});
    EXPECT_TRUE(dual.Collect(100).empty());
    EXPECT_EQ(m_work->GetMouseId(), -1);
    // Both the pointer id and user slot 0's id are back to -1 once every finger is gone.
    EXPECT_EQ(m_work->GetUserId(0), -1);
}

TEST_F(ZorvikBoard, FullModeStreamsThreeUsersBesideThePointerAndDropsOffScreenContacts)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    DualListener dual;
    Bind();
    ASSERT_TRUE(m_work->Control(9, dual.Port()));
    const int xs[4] = {4000, 12000, 20000, 28000};
    for (int step = 0; step < 2; ++step)
        Feed(Frame({Touch(xs[0], 8000 + 50 * step), Touch(xs[1], 8000 + 50 * step),
                         Touch(xs[2], 8000 + 50 * step), Touch(xs[3], 8000 + 50 * step)}));
    auto records = dual.Collect(500);
    // Users 1 to 3 send down, then move; the pointer finger is not streamed.
    ASSERT_EQ(records.size(), 6u);
    for (int slot = 1; slot <= 3; ++slot) {
        ScreenPoint p = m_work->m_pConversion->Convert(BoardPoint{(double)xs[slot], 8000});
        EXPECT_EQ(records[slot - 1], (std::array<int, 5>{-1, slot, 0, p.x, p.y}));
        // records[slot + 2] is the move of that slot: indices 3 to 5 for users 1 to 3.
        EXPECT_EQ(records[slot + 2][1], slot);
        EXPECT_EQ(records[slot + 2][2], 1);
    }
    EXPECT_EQ(m_mouse->Take().front(), MoveTo(xs[0], 8000));

    // All fingers lift: the users end, the pointer is released.
    Feed(Frame({Lift(0, 0)}));
    records = dual.Collect(300);
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records)
        EXPECT_EQ(r[2], 2);
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_EQ(companion.Collect(300), Events{"ssup"});

    // A contact that converts outside the screen never enters tracking.
    Feed(Frame({Touch(60000, 60000)}));
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_TRUE(dual.Collect(100).empty());
    EXPECT_EQ(m_work->GetMouseId(), -1);
}

// ------------------------------------------------------------ calibration

TEST_F(ZorvikBoard, CalibrationCapturesFourMarksSavesThemAndTakesTheNewGrid)
{
    Bind();
    // Command 1 with argument 4 starts screen calibration for four marks.
    ASSERT_TRUE(m_work->Control(1, 4));
    // A touch lifted before its mark is full leaves no trace.
    for (int i = 0; i < 15; ++i)
        Feed(Frame({Touch(9000, 9000)}));
    // Fifteen reports do not fill a mark, so this lift throws them away.
    Feed(Frame({Lift(9000, 9000)}));
    const int marks[4][2] = {{2000, 3000}, {2000, 30000}, {30000, 3000}, {30000, 30000}};
    for (const auto& m : marks) {
        // 8 reports dropped, 20 averaged (the extremes of each axis left
        // out), the 29th completes the mark; later ones are ignored. After
        // the last mark the board is back to pointer input.
        int reports = &m == &marks[3] ? 29 : 32;
        for (int i = 0; i < reports; ++i)
            Feed(Frame({Touch(m[0] + (i % 3) - 1, m[1])}));
        Feed(Frame({Lift(m[0], m[1])}));
    }
    // Finishing the fourth mark puts the board back in WORK_NORMAL.
    EXPECT_EQ(m_work->m_state.load(), (unsigned)WORK_NORMAL);
    Events moved = m_mouse->Take();
    ASSERT_EQ(moved.size(), 1u) << "only the pointer showing where the last mark landed";
    EXPECT_EQ(moved[0].rfind("move ", 0), 0u);

    CConfigXML cfg;
    // The four marks must have been saved to the settings file as dotNum 4, with the dot pairs in
    // capture order.
    ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
    int dotNum = 0;
    cfg.ReadInt(kSection, "coordinate", "dotNum", &dotNum, 0);
    double dots[8] = {};
    cfg.ReadDoublePairs(kSection, "coordinate", "dot", 4, dots);
    cfg.Close();
    EXPECT_EQ(dotNum, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(dots[2 * k], marks[k][0]);
        EXPECT_DOUBLE_EQ(dots[2 * k + 1], marks[k][1]);
    }
    // The first mark is now the top-left target at 4 % of a 1920 x 1080 screen.
    Feed(Frame({Touch(2000, 3000)}));
    // 4 % of 1920 is 76.8 and 4 % of 1080 is 43.2, which give screen point 76,43.
    EXPECT_EQ(m_mouse->Take(), (Events{"move 76,43", "down1"}));
}

// ------------------------------------------------------------ commands

struct ControlCase {
    int command, arg;
    bool result;
};

TEST_F(ZorvikBoard, ControlCommandsSwitchModesAndReportTheirResult)
{
    DualListener dual;
    Bind();
    // Command 6 returns true only when it changes the size-reporting switch: a repeated 0 fails,
    // and 2 is refused.
    const ControlCase sizeCases[] = {
        {6, 0, false}, // size reporting already off
        {6, 1, true},
        {6, 1, true},
        {6, 0, true},
        {6, 0, false},
        {6, 2, false},
        {7, 0, false}, // not a Zorvik command
        {11, 960, true},
    };
    for (const ControlCase& c : sizeCases)
        EXPECT_EQ(m_work->Control(c.command, c.arg), c.result) << c.command << "," << c.arg;
    // Command 11 sets the middle line that GetMid returns.
    EXPECT_EQ(m_work->GetMid(), 960);

    EXPECT_TRUE(m_work->Control(8, dual.Port()));
    EXPECT_TRUE(m_work->m_bDual.load());
    EXPECT_TRUE(m_work->Control(9, dual.Port()));
    EXPECT_TRUE(m_work->Control(10, 0));
    // Command 10 clears both the dual flag and the split flag.
    EXPECT_FALSE(m_work->m_bDual.load());
    EXPECT_FALSE(m_work->m_bDualSplit.load());

    // Size reporting holds the first reports of a contact back.
    EXPECT_TRUE(m_work->Control(6, 1));
    Feed(Frame({Touch(8000, 8000)}));
    // With size reporting on, a contact's first report is held back, as in gesture mode.
    EXPECT_TRUE(m_mouse->Take().empty());
    Feed(Frame({Lift(8000, 8000)}));
    EXPECT_TRUE(m_work->Control(6, 0));

    // Command 5 reloads the gesture switch from the settings file.
    SetConfig("DriverSet", "GESTURE_T", "1");
    Feed(Frame({Touch(8000, 8000)}));
    // With gesture off, a touch gives one move and one press right away.
    EXPECT_EQ(m_mouse->Take().size(), 2u) << "gesture still off";
    Feed(Frame({Lift(8000, 8000)}));
    m_mouse->Take();
    EXPECT_TRUE(m_work->Control(5, 0));
    Feed(Frame({Touch(8000, 8000)}));
    // After the reload the first report is held, which shows gesture mode is on.
    EXPECT_TRUE(m_mouse->Take().empty()) << "gesture now on";
}

// ------------------------------------------------------------ start-up

TEST_F(ZorvikBoard, InitSendsTheStartCommand)
{
    Bind();
    auto writes = m_board->Writes();
    ASSERT_EQ(writes.size(), 1u);
    std::vector<unsigned char> start(64, 0);
    // The Zorvik's start command is 02 01 01, followed by zeros up to 64 bytes.
    start[0] = 0x02;
    start[1] = 0x01;
    start[2] = 0x01;
    EXPECT_EQ(writes[0], start);
    // Init records the board's type in the settings file.
    EXPECT_NE(m_home.ReadConfig().find("TYPE=\"PlexaWorkZorvik\""), std::string::npos);
}

TEST_F(ZorvikBoard, InitGivesUpOnABoardThatRefusesTheStartCommand)
{
    m_work = new CPlexaWorkZorvik();
    m_board = new FakeDevice(Zorvik());
    // A board that accepts no writes makes every start attempt fail.
    m_board->SetAcceptWrites(false);
    EXPECT_FALSE(m_work->Init(m_board));
    // Init gives up after exactly START_COMMAND_TRIES writes.
    EXPECT_EQ(m_board->Writes().size(), (size_t)CPlexaWorkZorvik::START_COMMAND_TRIES);
}
