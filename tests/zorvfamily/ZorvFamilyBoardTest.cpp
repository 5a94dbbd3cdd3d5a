// The Zorvikan, Zorv and Zorvel board classes on the kit's fake device:
// reports built by the virtual boards' own encoders and fed to the worker as
// its loop would, pointer primitives recorded,
// codes and dual records received where the companion software listens.
#include "BoardBench.h"
#include "BoardTypes.h"
#include "CompanionListeners.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "CConversionBase.h"
#include "CPlexaApp.h"
#include "CPlexaWorkZorv.h"
#include "CPlexaWorkZorvel.h"
#include "CPlexaWorkZorvikan.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testkit::DualListener;
using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::SetConfig;
using testkit::StatesOf;
using testkit::UdpListener;
using testsupport::TempHome;
using Events = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

namespace {

// One contact record: status 0 is a contact lifted, any other one touching.
struct Rec {
    int status;
    int x;
    int y;
    // The default 300 x 200 contact has (w + h) = 500, so a case that sets no size gets v = 25
    // under the Zorv rule (w + h) / 20 used below, between the VALUE1 20 and VALUE2 60 thresholds.
    int w = 300;
    int h = 200;
};

// The reports of virtual board `board` (its own encoder) for one frame of
// contacts numbered 1, 2, ... in the order given; the Zorvikan's reports
// carry the frame's contact count.
std::vector<Bytes> Reports(const char* board, std::initializer_list<Rec> recs)
{
    // Contacts are numbered by their position: size() + 1 is read before each push, so three
    // records become ids 1, 2 and 3.
    std::vector<vusb::Contact> contacts;
    for (const Rec& r : recs)
        contacts.push_back(vusb::Contact{static_cast<int>(contacts.size() + 1), r.x, r.y, r.w, r.h,
                                         r.status != 0});
    // The encoder may split one frame over several reports; the Zorvikan's seven-contact frame
    // below comes back as two.
    return vusb::Board(board).encodeFrame(contacts);
}

// The one report of a frame that fits one report.
Bytes Rep(const char* board, std::initializer_list<Rec> recs)
{
    std::vector<Bytes> reports = Reports(board, recs);
    // This only expects one report, so a test goes on after a wrong count. The 64 zero bytes
    // returned for an empty result keep reports[0] from being read out of range.
    EXPECT_EQ(1u, reports.size());
    return reports.empty() ? Bytes(64, 0) : reports[0];
}

// A Zorvikan side-key report (16 bytes, id 0A), by the board's encoder.
Bytes KeyReport(int x, int y, bool down)
{
    // Like Rep, but for the side-key encoder; 16 zero bytes stand in when it returns nothing.
    std::vector<Bytes> reports = vusb::Board("zorvikan").encodeKey(x, y, down);
    EXPECT_EQ(1u, reports.size());
    return reports.empty() ? Bytes(16, 0) : reports[0];
}

// The virtual board each class is tested on.
template <class Board> const char* VirtualBoard();
// Bind uses these names to give each class a FakeDevice of the matching virtual board.
template <> const char* VirtualBoard<CPlexaWorkZorvikan>() { return "zorvikan"; }
template <> const char* VirtualBoard<CPlexaWorkZorv>() { return "zorv"; }
template <> const char* VirtualBoard<CPlexaWorkZorvel>() { return "zorvel"; }

template <class Board> class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary home is entered before any settings are written, so SetExactDrags and the
        // tests' SetConfig calls land in it.
        m_home.Enter();
        // The Zorvikan's last frame count is read through the class, not an instance, so it is
        // cleared here. Without this, a frame from an earlier test would break the -1 that the
        // seven-contact test expects.
        CPlexaWorkZorvikan::ResetLastFrameCount();
        // Tests set this global flag per case, so it is cleared before and after each test.
        g_bSoftConnected = false;
        // Both sections get exact drags: the Zorvikan reads PlexaWorkZorvik, and the Zorv and
        // Zorvel read PlexaWorkZorv. Recorded moves then match MoveTo of the report's own point.
        for (const char* s : {"PlexaWorkZorv", "PlexaWorkZorvik"})
            testkit::SetExactDrags(s);
    }
    void TearDown() override
    {
        // m_work owns the FakeDevice and the recording mouse, so this one delete frees all three;
        // it is a no-op when Bind never ran.
        delete m_work;
        g_bSoftConnected = false;
    }

    void Bind()
    {
        // Tests write their settings before calling Bind, so Init sees them.
        m_work = new Board();
        ASSERT_TRUE(m_work->Init(new FakeDevice(vusb::Board(VirtualBoard<Board>()))));
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::Untold);
    }

    void Feed(const Bytes& r) { testkit::FeedReport(*m_work, r); }

    ScreenPoint Screen(int bx, int by) const { return testkit::ScreenOf(*m_work, bx, by); }
    std::string MoveTo(int bx, int by) const { return testkit::MoveTo(*m_work, bx, by); }
    // The board was sent one write since it was bound: `head`, then zeros up
    // to 64 bytes.
    void ExpectOnlyWrite(const Bytes& head)
    {
        // m_pDev holds the FakeDevice that Bind passed to Init, which is what makes this cast
        // hold.
        FakeDevice* board = static_cast<FakeDevice*>(m_work->m_pDev.get());
        ASSERT_EQ(board->Writes().size(), 1u);
        // The expected write is 64 zero bytes with `head` copied over the front.
        Bytes expected(64, 0);
        std::copy(head.begin(), head.end(), expected.begin());
        EXPECT_EQ(board->Writes()[0], expected);
    }

    TempHome m_home;
    Board* m_work = nullptr;
    RecordingMouse* m_mouse = nullptr; // owned by m_work
};

using Record = std::array<int, 5>;

} // namespace

// ------------------------------------------------------------ Zorvikan

using ZorvikanBoard = BoardFixture<CPlexaWorkZorvikan>;

TEST_F(ZorvikanBoard, AFrameOfThreeIsTrackedAtOnceAndContactOneIsMeasured)
{
    UdpListener companion;
    DualListener dual;
    ASSERT_TRUE(companion.Ok());
    // VALUE1 20 and VALUE2 60 are the pen and eraser thresholds; GESTURE_T 1 turns on tool
    // measuring.
    SetConfig("PlexaWorkZorvik", "DriverSet", "VALUE1_T", "20");
    SetConfig("PlexaWorkZorvik", "DriverSet", "VALUE2_T", "60");
    SetConfig("PlexaWorkZorvik", "DriverSet", "GESTURE_T", "1");
    Bind();
    // Command 8 starts full dual mode toward the listener's port: contact 1 drives the pointer,
    // the others are streamed as users.
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // Contact 1 of size (100 + 200) / 2 = 150: v = 15, a pen.
    Feed(Rep("zorvikan", {{1, 4000, 4000, 100, 200}, {1, 16000, 8000}, {1, 28000, 20000}}));
    // All three contacts arrived in one report whose count was 3, so nothing is left waiting.
    EXPECT_EQ(m_work->GetPendingContacts(), 0) << "the frame was complete";
    EXPECT_EQ(companion.Collect(500), Events{"pend"});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(4000, 4000), "down1"}));
    auto records = dual.Collect(500);
    ASSERT_EQ(records.size(), 2u);
    // A dual record reads {-1, user slot, state, screen x, screen y}. State 0 is the press, so
    // contact 2 becomes user 1 and contact 3 user 2.
    EXPECT_EQ(records[0], (Record{-1, 1, 0, Screen(16000, 8000).x, Screen(16000, 8000).y}));
    EXPECT_EQ(records[1], (Record{-1, 2, 0, Screen(28000, 20000).x, Screen(28000, 20000).y}));

    // A count-0 report after that frame carries nothing: an empty frame,
    // every contact ends.
    Feed(Rep("zorvikan", {}));
    // The empty frame ends every contact: the pointer is released, "ssup" goes to the companion,
    // each user gets state 2 and the mouse id goes back to -1.
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_EQ(companion.Collect(500), Events{"ssup"});
    records = dual.Collect(500);
    EXPECT_EQ(StatesOf(records, 1), std::vector<int>{2});
    EXPECT_EQ(StatesOf(records, 2), std::vector<int>{2});
    EXPECT_EQ(m_work->GetMouseId(), -1);
}

TEST_F(ZorvikanBoard, AFrameOfSevenWaitsForItsSecondReportAndIsNotMeasured)
{
    UdpListener companion;
    DualListener dual;
    SetConfig("PlexaWorkZorvik", "DriverSet", "GESTURE_T", "1");
    Bind();
    ASSERT_TRUE(m_work->Control(9, dual.Port()));
    // This checks the slot count the board reports after command 9.
    EXPECT_EQ(m_work->GetUserSlots(), 9);

    // A second report before any first is ignored: the second report of a
    // frame of six, alone.
    Feed(Reports("zorvikan", {{1, 1000, 1000}, {1, 1000, 3000}, {1, 1000, 5000}, {1, 1000, 7000},
                              {1, 1000, 9000}, {1, 1000, 11000}})
             .at(1));
    // A lone second report neither fills the pending count nor sets the last frame count, which
    // stays at the -1 from SetUp.
    EXPECT_EQ(m_work->GetPendingContacts(), 0);
    EXPECT_EQ(CPlexaWorkZorvikan::LastFrameCount(), -1);
    EXPECT_TRUE(m_mouse->Take().empty());

    const std::vector<Bytes> seven =
        Reports("zorvikan", {{1, 2000, 2000}, {1, 6000, 2000}, {1, 10000, 2000}, {1, 14000, 2000},
                             {1, 18000, 2000}, {1, 22000, 2000}, {1, 26000, 2000}});
    ASSERT_EQ(seven.size(), 2u) << "five contacts and the count 7, then two and the count 0";
    Feed(seven[0]);
    // The first report's five contacts are held until the rest of the frame comes.
    EXPECT_EQ(m_work->GetPendingContacts(), 5);
    EXPECT_TRUE(m_mouse->Take().empty()) << "nothing moves before the frame is complete";
    Feed(seven[1]);
    EXPECT_EQ(m_work->GetPendingContacts(), 0);
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(2000, 2000), "down1"}));
    auto records = dual.Collect(500);
    // Nine user slots are enough for contacts 2 to 7, so each of the six users gets exactly one
    // press record (state 0).
    ASSERT_EQ(records.size(), 6u) << "seven contacts: the pointer and six users";
    for (int u = 1; u <= 6; ++u)
        EXPECT_EQ(StatesOf(records, u), std::vector<int>{0}) << "user " << u;
    // The tool code is sent only for a frame that fits in one report.
    EXPECT_TRUE(companion.Collect(100).empty()) << "a two-report frame is not measured";
}

TEST_F(ZorvikanBoard, CommonModeFollowsContactOneAloneAndTwoContactsRelease)
{
    // No Control call is made, so the board stays in common mode.
    Bind();
    Feed(Rep("zorvikan", {{1, 4000, 4000}}));
    Feed(Rep("zorvikan", {{1, 5000, 4000}}));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(4000, 4000), "down1", MoveTo(5000, 4000)}));
    Feed(Rep("zorvikan", {{1, 5000, 4000}, {1, 9000, 4000}}));
    // Unlike the Zorvik, which presses at the midpoint of two contacts, this board releases when a
    // second contact appears.
    EXPECT_EQ(m_mouse->Take(), Events{"up1"}) << "no midpoint on this board";
    // Other ids and lengths are dropped.
    Feed(Rep("zorv", {{7, 4000, 4000}}));
    // A read cut to 32 bytes is dropped even though its id is right.
    Bytes shortRead = Rep("zorvikan", {{1, 4000, 4000}});
    shortRead.resize(32);
    Feed(shortRead);
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(ZorvikanBoard, CalibrationTakesScreenMarksFromTouchesAndSideKeyMarksFromKeyReports)
{
    Bind();
    struct Case {
        const char* name;
        int command;
        Bytes ignored;
        Bytes taken;
    } cases[] = {
        {"screen", 1, KeyReport(9000, 9000, true), Rep("zorvikan", {{1, 9000, 9000}})},
        {"side keys", 2, Rep("zorvikan", {{1, 9000, 9000}}), KeyReport(9000, 9000, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Command 1 captures screen marks and command 2 captures side-key marks. Forty reports of
        // the wrong kind leave the mark index at 0, and forty of the right kind advance it by one.
        ASSERT_TRUE(m_work->Control(c.command, 4));
        for (int i = 0; i < 40; ++i)
            Feed(c.ignored);
        EXPECT_EQ(m_work->m_pOrient->GetCurDot(), 0);
        for (int i = 0; i < 40; ++i)
            Feed(c.taken);
        EXPECT_EQ(m_work->m_pOrient->GetCurDot(), 1) << "one mark captured";
        // Command 0 ends calibration before the next case starts.
        ASSERT_TRUE(m_work->Control(0, 0));
    }
    // No calibration report reaches the pointer.
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(ZorvikanBoard, StartCommandIsItsOwn)
{
    Bind();
    // The ten-byte head is the Zorvikan's own start command; the rest of the 64 bytes are zeros.
    ExpectOnlyWrite({0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20});
}

// ------------------------------------------------------------ Zorv

using ZorvBoard = BoardFixture<CPlexaWorkZorv>;

TEST_F(ZorvBoard, CommonModeFollowsContactOneDropsTheScreenEdgeAndReleasesOnContactTwoAlone)
{
    Bind();
    // Any nonzero status means touching, so status 7 presses contact 1.
    Feed(Rep("zorv", {{7, 8000, 8000}}));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(8000, 8000), "down1"}));
    // Contact 1 is lifted (status 0) while contact 2 still touches, and contact 2 alone releases
    // the pointer.
    Feed(Rep("zorv", {{0, 0, 0}, {7, 9000, 9000}}));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"}) << "contact 2 alone releases";

    // A touch that converts onto the screen's edge (x = 0 or the width) is
    // dropped, not pressed there.
    const int width = m_work->m_pConversion->GetScreenWidth();
    // This scans upward for the smallest board x that converts to exactly the screen width. The
    // assert checks that the scan stopped on such a point and not on the 65535 limit.
    int edge = 0;
    while (edge < 65535 && Screen(edge, 8000).x < width)
        ++edge;
    ASSERT_EQ(Screen(edge, 8000).x, width);
    Feed(Rep("zorv", {{7, edge, 8000}}));
    EXPECT_TRUE(m_mouse->Take().empty());
    // One board unit inside the edge presses normally, which shows that only the edge itself is
    // dropped.
    Feed(Rep("zorv", {{7, edge - 1, 8000}}));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(edge - 1, 8000), "down1"}));
}

TEST_F(ZorvBoard, GestureCodesWaitForTheCompanionAndAnEraserStartsIt)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    SetConfig("PlexaWorkZorv", "DriverSet", "VALUE1_T", "20");
    SetConfig("PlexaWorkZorv", "DriverSet", "VALUE2_T", "60");
    SetConfig("PlexaWorkZorv", "DriverSet", "GESTURE_T", "1");
    Bind();
    int started = 0;
    auto onStart = [&](wxCommandEvent&) { ++started; };
    // An eraser seen while the companion is not connected posts ID_START_SOFTWARE, so this handler
    // counts those requests.
    wxGetApp().Bind(wxEVT_MENU, onStart, ID_START_SOFTWARE);

    struct Case {
        const char* name;
        bool connected;
        // With VALUE1 20 and VALUE2 60: 800 + 800 gives v = 80, an eraser; 100 + 100 gives 10, a
        // pen; 400 + 400 gives 40, the mouse.
        int w, h; // v = (w + h) / 20
        Events codes;
        int starts;
    } cases[] = {
        {"eraser, no companion", false, 800, 800, {}, 1},
        {"pen, no companion", false, 100, 100, {}, 0},
        {"mouse, no companion", false, 400, 400, {}, 0},
        {"eraser, companion", true, 800, 800, {"earh"}, 0},
        {"pen, companion", true, 100, 100, {"pend"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the companion no code is sent, and only an eraser asks for the software to
        // start.
        g_bSoftConnected = c.connected;
        started = 0;
        // The verdict comes on the third report of a contact, so three reports are fed for each
        // case.
        for (int i = 0; i < 3; ++i)
            Feed(Rep("zorv", {{7, 8000 + 100 * i, 8000, c.w, c.h}}));
        // The start request arrives as a queued menu event, so the counter sees it only after the
        // pending events are processed.
        wxGetApp().ProcessPendingEvents();
        EXPECT_EQ(companion.Collect(300), c.codes);
        EXPECT_EQ(started, c.starts);
        EXPECT_EQ(m_mouse->Take(),
                  (Events{MoveTo(8000, 8000), "down1", MoveTo(8100, 8000), MoveTo(8200, 8000)}))
            << "the held reports are replayed all the same";
        // A full lift between cases releases the pointer, so the next case's first report starts a
        // new contact.
        Feed(Rep("zorv", {{0, 0, 0}}));
        m_mouse->Take();
    }
    wxGetApp().Unbind(wxEVT_MENU, onStart, ID_START_SOFTWARE);
}

// ------------------------------------------------------------ Zorvel

using ZorvelBoard = BoardFixture<CPlexaWorkZorvel>;

TEST_F(ZorvelBoard, FullModeDrivesOnePointerAndOneUserAndMeasuresOneAndAHalfTimes)
{
    UdpListener companion;
    DualListener dual;
    // The Zorvel reads the Zorv section. Its thresholds here are 50 and 80 because it scales the
    // size by one and a half.
    SetConfig("PlexaWorkZorv", "DriverSet", "VALUE1_T", "50");
    SetConfig("PlexaWorkZorv", "DriverSet", "VALUE2_T", "80");
    SetConfig("PlexaWorkZorv", "DriverSet", "GESTURE_T", "1");
    Bind();
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // Size (30 + 50) / 2 = 40, v = 60: between the thresholds.
    Feed(Rep("zorvel", {{7, 4000, 4000, 30, 50}, {7, 20000, 20000}}));
    EXPECT_EQ(companion.Collect(500), Events{"moue"});
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(4000, 4000), "down1"}));
    auto records = dual.Collect(500);
    ASSERT_EQ(records.size(), 1u);
    // Contact 2 is streamed as user 1, so there is one record for the one extra contact.
    EXPECT_EQ(records[0], (Record{-1, 1, 0, Screen(20000, 20000).x, Screen(20000, 20000).y}));

    // The pointer contact lifts: released without "ssup".
    Feed(Rep("zorvel", {{0, 0, 0}, {7, 20000, 20000}}));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_TRUE(companion.Collect(200).empty());
    // User 1 still touches, so it gets only a move record (state 1).
    EXPECT_EQ(StatesOf(dual.Collect(500), 1), std::vector<int>{1});
    // Zorv's report id is not Zorvel's.
    Feed(Rep("zorv", {{7, 4000, 4000}}));
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(ZorvelBoard, StartCommandIsItsOwn)
{
    Bind();
    // The Zorvel's start head has four bytes, padded with zeros to 64.
    ExpectOnlyWrite({0x05, 0x01, 0x01, 0x1F});
}
