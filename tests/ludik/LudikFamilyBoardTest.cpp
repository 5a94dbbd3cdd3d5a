// The six Ludik board classes on the kit's fake device: reports built by the
// virtual boards' own encoders (or by hand where a test needs bytes a board
// would not send) and fed to the worker as its loop would, pointer
// primitives recorded, codes and dual records received where the companion
// software listens.
#include "BoardBench.h"
#include "BoardTypes.h"
#include "CompanionListeners.h"
#include "ContactRecordBytes.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "CConversionBase.h"
#include "CPlexaApp.h"
#include "CPlexaWorkLudax.h"
#include "CPlexaWorkLudik.h"
#include "CPlexaWorkLudikFamily.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

using testkit::DualListener;
using testkit::FakeDevice;
using testkit::PutRecord;
using testkit::RecordingMouse;
using testkit::SetConfig;
using testkit::StatesOf;
using testkit::UdpListener;
using testsupport::TempHome;
using Events = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;
using Record = std::array<int, 5>;

namespace {

// A fake device that also keeps the feature reports it is sent (the
// Ludikel's start command goes that way).
class FeatureDevice : public FakeDevice {
public:
    // Takes a share of the fixture's list, so the recorded feature reports are still readable
    // after m_work has deleted this device.
    FeatureDevice(const vusb::BoardType& board, std::shared_ptr<std::vector<Bytes>> features)
        : FakeDevice(board), m_features(std::move(features))
    {
    }
    // Keeps a byte copy of each feature report and returns the full length, so the caller sees the
    // send as fully done.
    int SendFeatureReport(const void* buf, int len) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(buf);
        m_features->push_back(Bytes(b, b + len));
        return len;
    }

private:
    // The fixture holds the same vector and clears it before each case; this device only appends
    // to it.
    std::shared_ptr<std::vector<Bytes>> m_features;
};

// The virtual board of a work type.
const char* BoardOf(int workType)
{
    // Work types 10 and 12 to 15 have their own virtual boards; any other type, including 11 and
    // 27 in these tests, falls to the default board.
    switch (workType) {
    case 10: return "ludax";
    case 12: return "ludik";
    case 13: return "ludikot";
    case 14: return "ludikel";
    case 15: return "ludik16";
    default: return "ludobrin";
    }
}

// The distinct user slots among dual records (forwarded-pointer records,
// slot -1, left out).
std::set<int> Users(const std::vector<Record>& records)
{
    // A set, so a slot that sends many records counts once; records whose field 1 is zero or
    // negative are not counted at all.
    std::set<int> users;
    for (const Record& r : records)
        if (r[1] > 0)
            users.insert(r[1]);
    return users;
}

// Each test binds one or more work objects of the Ludik family to a fake board, feeds reports and
// checks the recorded pointer events and the packets the listeners receive.
class LudikBoard : public ::testing::Test {
protected:
    // The temporary home is entered first, so configuration written by SetConfig and read at Init
    // stays out of the real home; the connected flag is reset because some tests set it and later
    // code paths depend on it.
    void SetUp() override
    {
        m_home.Enter();
        g_bSoftConnected = false;
        for (const char* s : {"PlexaWorkLudik", "PlexaWorkLudax", "PlexaWorkLudobrin"})
            testkit::SetExactDrags(s);
    }
    // m_work owns the device and the mouse, so this one delete frees all three; tests that delete
    // it themselves set it to null, and deleting null does nothing.
    void TearDown() override
    {
        delete m_work;
        g_bSoftConnected = false;
    }

    // A failed ASSERT here only leaves Bind, not the calling test, so the test goes on with
    // whatever was set before the failure.
    void Bind(int workType)
    {
        // The cast gives null for a work type outside the Ludik family, which the next line
        // catches.
        m_work = dynamic_cast<CPlexaWorkLudikFamily*>(CPlexaWorkBase::CreateWorkThread(workType));
        ASSERT_NE(m_work, nullptr);
        // A new device is built for each bind, sharing the one feature list; ownership passes to
        // the work object through Init.
        m_device = new FeatureDevice(vusb::Board(BoardOf(workType)), m_features);
        ASSERT_TRUE(m_work->Init(m_device));
        // The recording mouse replaces the work object's pointer after Init; Take drains anything
        // recorded so far, so tests see only what their own reports cause.
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::Untold,
                                              m_work->m_strWorkType);
        m_mouse->Take();
    }

    // Goes through the kit's helper, so the report reaches the worker the way its read loop would
    // deliver it.
    void Feed(const Bytes& r) { testkit::FeedReport(*m_work, r); }
    void FeedAll(const std::vector<Bytes>& reports)
    {
        for (const Bytes& r : reports)
            Feed(r);
    }
    // The virtual board's reports of one frame; contacts numbered from 1.
    std::vector<Bytes> Frame(const std::vector<vusb::Contact>& contacts) const
    {
        // One frame can need several reports; the caller gets them all, in order.
        return m_device->Board().encodeFrame(contacts);
    }
    // Only the first report of a one-contact frame; at() throws if the encoder returned none.
    Bytes One(int x, int y, int w = 0, int h = 0, bool touching = true) const
    {
        return Frame({vusb::Contact{1, x, y, w, h, touching}}).at(0);
    }

    ScreenPoint Screen(int bx, int by) const { return testkit::ScreenOf(*m_work, bx, by); }
    std::string MoveTo(int bx, int by) const { return testkit::MoveTo(*m_work, bx, by); }
    // A board x whose screen x is `sx` (at board y `by`).
    int BoardXAt(int sx, int by) const
    {
        // Scans the whole 16-bit board range and returns the first board x that lands on the
        // wanted screen x; if the mapping skips that value, a failure is recorded and 0 is
        // returned.
        for (int bx = 0; bx < 65536; ++bx)
            if (Screen(bx, by).x == sx)
                return bx;
        ADD_FAILURE() << "no board x lands on screen x " << sx;
        return 0;
    }

    // Redirected home for the test's configuration; it lives as long as the fixture.
    TempHome m_home;
    CPlexaWorkLudikFamily* m_work = nullptr;
    FeatureDevice* m_device = nullptr;    // owned by m_work
    RecordingMouse* m_mouse = nullptr;    // owned by m_work
    // Created once per fixture and shared with every FeatureDevice built by Bind.
    std::shared_ptr<std::vector<Bytes>> m_features = std::make_shared<std::vector<Bytes>>();
};

} // namespace

// ------------------------------------------------------------ the members

TEST_F(LudikBoard, MembersDifferInStartCommandRecordsPerReportAndCountByte)
{
    // One report of six touching records, far apart, with 2 at byte 61 and
    // 6 at byte 62: each member reads as many as it takes from a report.
    Bytes six(64, 0);
    // Record i sits at board x 2000 + 5000 i and y 4000 + 4000 i, e.g. record 5 at (27000, 24000),
    // so no two contacts are close.
    for (int i = 0; i < 6; ++i)
        PutRecord(six, i, 7, i + 1, 2000 + 5000 * i, 4000 + 4000 * i);
    // Both count bytes are set in one report, so each member shows which one it reads through the
    // number of users it sends.
    six[61] = 2;
    six[62] = 6;
    // One row per work type: its configuration section, the four leading bytes of its start
    // command, whether that command goes as a feature report, and the users expected from the
    // six-record report.
    struct Case {
        int workType;
        const char* section;
        unsigned char start[4];
        bool feature;
        size_t users; // six records read: the primary and five users
    } cases[] = {
        {12, "PlexaWorkLudik", {0x06, 0x01, 0x01, 0x1F}, false, 3},
        {15, "PlexaWorkLudik", {0x06, 0x01, 0x01, 0x1F}, false, 1},
        {14, "PlexaWorkLudik", {0x05, 0x0B, 0x01, 0x1F}, true, 5},
        {13, "PlexaWorkLudik", {0x07, 0x01, 0x01, 0x1F}, false, 5},
        {10, "PlexaWorkLudax", {0x06, 0x01, 0x01, 0x1F}, false, 0},
        {11, "PlexaWorkLudax", {0x06, 0x01, 0x01, 0x1F}, false, 0},
        {27, "PlexaWorkLudobrin", {0x06, 0x01, 0x01, 0x1F}, false, 3},
    };
    // Each case builds its own listener and work object and deletes the object at the end, so no
    // state carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE("work type " + std::to_string(c.workType));
        DualListener dual;
        ASSERT_TRUE(dual.Ok());
        // The feature list outlives each device, so it is emptied here or the single-entry check
        // below would see earlier cases.
        m_features->clear();
        Bind(c.workType);
        EXPECT_EQ(std::string(m_work->m_strWorkType.utf8_str()), c.section);
        EXPECT_TRUE(m_device->Writes().empty()) << "Init sends no start command";
        // The start command is always 64 bytes: its first four bytes from the table, the rest
        // zero.
        EXPECT_EQ(m_work->SendStartCommand(), 64);
        Bytes expected(64, 0);
        std::copy(c.start, c.start + 4, expected.begin());
        // The command goes one way only: as a feature report with no plain write, or as one plain
        // write with no feature report.
        if (c.feature) {
            EXPECT_TRUE(m_device->Writes().empty());
            ASSERT_EQ(m_features->size(), 1u);
            EXPECT_EQ(m_features->at(0), expected);
        } else {
            EXPECT_TRUE(m_features->empty());
            ASSERT_EQ(m_device->Writes().size(), 1u);
            EXPECT_EQ(m_device->Writes()[0], expected);
        }

        // The listener's port is passed before any report, so the dual records of this report
        // reach it.
        ASSERT_TRUE(m_work->Control(8, dual.Port()));
        Bytes report = six;
        // Types up to 11 take report id 5, the others id 1.
        report[0] = c.workType <= 11 ? 5 : 1;
        Bytes fed = report;
        // The whole 64 bytes still go into the buffer below; only the length given to
        // ProcessReport is cut to 7.
        if (c.workType == 27)
            fed.resize(7); // its loop takes 7-byte reads; the records lie beyond
        // Writes straight into the worker's buffer and calls ProcessReport, bypassing Feed, so the
        // length can differ from the bytes present.
        std::copy(report.begin(), report.end(), m_work->m_pData.get());
        m_work->ProcessReport((int)fed.size());
        std::vector<Record> records = dual.Collect(400);
        EXPECT_EQ(Users(records).size(), c.users);
        // Only for types 10 and 11: record 0 moves the system pointer and presses, record 1 (7000,
        // 8000) comes out as a record in slot -1 at its screen x.
        if (c.workType <= 11) {
            // Two pointers: record 0 drives the system pointer, record 1 the
            // forwarded one.
            EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(2000, 4000), "down1"}));
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records[0][1], -1);
            EXPECT_EQ(records[0][3], Screen(7000, 8000).x);
        }
        // Control 10 is expected to succeed before the object is deleted.
        ASSERT_TRUE(m_work->Control(10, 0));
        // Deleted here and nulled, so the next Bind and TearDown do not free it twice.
        delete m_work;
        m_work = nullptr;
    }
}

// ------------------------------------------------------------ Ludik16 frames

TEST_F(LudikBoard, Ludik16FramesOfThirteenAndTwelveContactsSpanThreeReports)
{
    DualListener dual;
    Bind(15);
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // 13 contacts split as 6 + 6 + 1 records; 12 contacts also take three reports by the encoder's
    // count, checked next.
    for (int n : {13, 12}) {
        SCOPED_TRACE(std::to_string(n) + " contacts");
        std::vector<vusb::Contact> contacts;
        for (int i = 0; i < n; ++i)
            contacts.push_back(vusb::Contact{i + 1, 1500 + 2300 * i, 3000 + 2000 * (i % 5), 10, 10, true});
        std::vector<Bytes> reports = Frame(contacts);
        ASSERT_EQ(reports.size(), 3u);
        Feed(reports[0]);
        // Pending contacts grow by six per report while the frame is open; nothing is sent until
        // it is complete.
        EXPECT_EQ(m_work->GetPendingContacts(), 6);
        Feed(reports[1]);
        EXPECT_EQ(m_work->GetPendingContacts(), 12);
        EXPECT_TRUE(m_mouse->Take().empty()) << "nothing moves before the frame is complete";
        EXPECT_TRUE(dual.Collect(100).empty());
        Feed(reports[2]);
        EXPECT_EQ(m_work->GetPendingContacts(), 0) << "the third report completes the frame";
        // Once the frame is done the chunk counter is -1, so the next report starts a new frame.
        EXPECT_EQ(m_work->GetChunksLeft(), -1);
        EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(1500, 3000), "down1"}));
        std::vector<Record> records = dual.Collect(500);
        // Contact 1 is the primary and drives the system pointer; each of the other n - 1 contacts
        // gets its own user slot.
        EXPECT_EQ(Users(records).size(), static_cast<size_t>(n - 1));
        // Lift everything before the next size.
        Bytes none(64, 0);
        // An all-zero report lifts every contact; the events and records it causes are drained so
        // the next size starts clean.
        Feed(none);
        m_mouse->Take();
        dual.Collect(300);
    }
}

TEST_F(LudikBoard, Ludik16ToolOfAFrameOverSeveralReportsComesFromItsFirstReport)
{
    // The companion listener is created before Bind, so it is already open for the first code
    // sent.
    UdpListener companion;
    DualListener dual;
    ASSERT_TRUE(companion.Ok());
    // Written before Bind because the settings are read at Init.
    SetConfig("PlexaWorkLudik", "DriverSet", "GESTURE_T", "1");
    Bind(15);
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // Thirteen contacts; the first report's record 0 presses 3 (a pen), the
    // third report's only record 12 (an eraser).
    std::vector<vusb::Contact> contacts;
    for (int i = 0; i < 13; ++i)
        contacts.push_back(vusb::Contact{i + 1, 1500 + 2300 * i, 6000, 3, 3, true});
    // Only the last contact, alone in the third report, is widened to 12; all others stay at 3, so
    // a single "pend" shows the tool came from the first report.
    contacts[12].width = contacts[12].height = 12;
    FeedAll(Frame(contacts));
    EXPECT_EQ(companion.Collect(400), Events{"pend"});
    // The same frame again: the tool stays decided, although the third
    // report's record 0 is no contact of its own.
    std::vector<vusb::Contact> twelve(contacts.begin(), contacts.begin() + 12);
    FeedAll(Frame(twelve));
    FeedAll(Frame(twelve));
    EXPECT_TRUE(companion.Collect(300).empty()) << "one decision per touch";
    // Everything lifts ("ssup" for the primary); the next touch is decided
    // again.
    Feed(Bytes(64, 0));
    EXPECT_EQ(companion.Collect(300), Events{"ssup"});
    FeedAll(Frame(contacts));
    EXPECT_EQ(companion.Collect(400), Events{"pend"});
}

// ------------------------------------------------------------ keys

TEST_F(LudikBoard, PenTrayKeysSendTheirCodesWithoutMovingThePointer)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    // Each status byte goes into byte 1 of an otherwise normal report; 0x0D sends a different code
    // depending on bKeyPen.
    struct Case {
        int status;
        const char* keyPen;
        const char* code;
    } cases[] = {
        {0x0A, "0", "bpen"}, {0x0B, "0", "rpen"}, {0x0C, "0", "gpen"},
        {0x0D, "0", "lpen"}, {0x0D, "1", "eare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Written before Bind because bKeyPen is read at Init.
        SetConfig("PlexaWorkLudik", "Flag", "bKeyPen", c.keyPen);
        Bind(15);
        Bytes r = One(9000, 9000);
        // Only the status byte changes; the contact data stays as the encoder built it.
        r[1] = (unsigned char)c.status;
        Feed(r);
        EXPECT_EQ(companion.Collect(300), Events{c.code});
        // A key report sends its code and records no pointer event.
        EXPECT_TRUE(m_mouse->Take().empty());
        delete m_work;
        m_work = nullptr;
    }
    // Ludik has no pen-tray keys: the status is a contact that is not
    // touching, so the pointer is released.
    Bind(12);
    // First a plain touch presses, so the key report below has a pointer to release.
    Bytes r = One(9000, 9000);
    Feed(r);
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(9000, 9000), "down1"}));
    // For Ludik the same byte reads as a contact that is not touching: no code, only the release.
    r[1] = 0x0C;
    Feed(r);
    EXPECT_TRUE(companion.Collect(200).empty());
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
}

TEST_F(LudikBoard, Control3RereadsTheFourthPenKey)
{
    UdpListener companion;
    Bind(15);
    // With no bKeyPen set yet, the value read at Init is 0.
    EXPECT_EQ(m_work->GetKeyPen(), 0);
    // Changed after Init, so it has no effect until Control 3 rereads it.
    SetConfig("PlexaWorkLudik", "Flag", "bKeyPen", "1");
    Bytes r = One(9000, 9000);
    r[1] = 0x0D;
    Feed(r);
    EXPECT_EQ(companion.Collect(300), Events{"lpen"}) << "read at Init only";
    EXPECT_TRUE(m_work->Control(3, 0));
    EXPECT_EQ(m_work->GetKeyPen(), 1);
    Feed(r);
    // After the reread, 0x0D sends the other code.
    EXPECT_EQ(companion.Collect(300), Events{"eare"});
}

// ------------------------------------------------------------ tool decision

TEST_F(LudikBoard, Ludik16GestureHoldsTwoReportsAndDecidesOnTheThird)
{
    UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    // Thresholds and the gesture switch are written before Bind so Init reads them.
    SetConfig("PlexaWorkLudik", "DriverSet", "VALUE1_T", "31");
    SetConfig("PlexaWorkLudik", "DriverSet", "VALUE2_T", "93");
    SetConfig("PlexaWorkLudik", "DriverSet", "GESTURE_T", "1");
    Bind(15);
    int started = 0;
    auto onStart = [&](wxCommandEvent&) { ++started; };
    // Counts the start-software menu events the worker posts; unbound at the end so later tests
    // are not affected.
    wxGetApp().Bind(wxEVT_MENU, onStart, ID_START_SOFTWARE);
    // Press 3 gives "pend", 12 gives "earh", and every press from 4 to 11 gives "moue".
    std::vector<std::pair<int, const char*>> cases = {{3, "pend"}, {12, "earh"}};
    for (int press = 4; press <= 11; ++press)
        cases.push_back({press, "moue"});
    for (const auto& c : cases) {
        SCOPED_TRACE("press " + std::to_string(c.first));
        started = 0;
        // Press = (a + b) >> 1 of the one contact.
        Feed(One(8000, 8000, c.first, c.first));
        Feed(One(8100, 8000, c.first, c.first));
        EXPECT_TRUE(m_mouse->Take().empty()) << "the first two reports are held";
        EXPECT_TRUE(companion.Collect(50).empty());
        Feed(One(8200, 8000, c.first, c.first));
        // The start event is queued, so pending events are processed before they are counted.
        wxGetApp().ProcessPendingEvents();
        EXPECT_EQ(companion.Collect(300), Events{c.second});
        // Only the "earh" case posts a start; the companion is not connected here, since SetUp
        // cleared the flag.
        EXPECT_EQ(started, std::string(c.second) == "earh" ? 1 : 0);
        // After the third report the two held reports are replayed with it: press at the first
        // position, then both moves.
        EXPECT_EQ(m_mouse->Take(),
                  (Events{MoveTo(8000, 8000), "down1", MoveTo(8100, 8000), MoveTo(8200, 8000)}));
        Feed(One(8300, 8000, c.first, c.first));
        EXPECT_EQ(m_mouse->Take(), Events{MoveTo(8300, 8000)});
        // The fourth report only moves; the tool was decided once for this touch.
        EXPECT_TRUE(companion.Collect(50).empty()) << "once per touch";
        // A lift before the next case, so each press starts a new touch.
        Feed(One(8300, 8000, 0, 0, false));
        EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    }
    wxGetApp().Unbind(wxEVT_MENU, onStart, ID_START_SOFTWARE);
}

TEST_F(LudikBoard, PressReportingWinsAndItsCommandsAnswerAsTheyMust)
{
    Bind(15);
    // Control 6 returns true only when it changes reporting; 0 while off and 2 in any state return
    // false and change nothing.
    EXPECT_FALSE(m_work->Control(6, 0)) << "reporting was off";
    EXPECT_FALSE(m_work->Control(6, 2));
    EXPECT_FALSE(m_work->IsSendPress()) << "6, 2 changes nothing";
    EXPECT_TRUE(m_work->Control(6, 1));
    EXPECT_TRUE(m_work->IsSendPress());
    EXPECT_FALSE(m_work->Control(6, 2));
    EXPECT_TRUE(m_work->IsSendPress()) << "6, 2 changes nothing";
    EXPECT_TRUE(m_work->Control(6, 0));
    EXPECT_FALSE(m_work->IsSendPress());
    EXPECT_FALSE(m_work->Control(6, 0));
    // A command this class does not handle goes to the base class, which refuses it here.
    EXPECT_FALSE(m_work->Control(99, 0)) << "an unknown command falls to the base";
}

TEST_F(LudikBoard, LudikCodesWaitForTheCompanionAndItsPressIsRecordZeroTimesTen)
{
    UdpListener companion;
    SetConfig("PlexaWorkLudik", "DriverSet", "GESTURE_T", "1");
    Bind(12);
    int started = 0;
    auto onStart = [&](wxCommandEvent&) { ++started; };
    wxGetApp().Bind(wxEVT_MENU, onStart, ID_START_SOFTWARE);
    struct Case {
        bool connected;
        int press;
        Events codes;
        int starts;
    } cases[] = {
        {false, 2, {}, 0}, {false, 5, {}, 0}, {false, 10, {}, 1},
        {true, 2, {"pend"}, 0}, {true, 5, {"moue"}, 0}, {true, 10, {"earh"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.press) + (c.connected ? " connected" : " alone"));
        // The global flag is read while the report is handled, so it is set before feeding.
        g_bSoftConnected = c.connected;
        started = 0;
        // Three reports, since the decision comes on the third; record 0 moves 100 board units
        // each time.
        for (int i = 0; i < 3; ++i) {
            // Record 1 touches with a large size: Ludik does not count it.
            Bytes r(64, 0);
            r[0] = 1;
            PutRecord(r, 0, 7, 1, 8000 + 100 * i, 8000, c.press, c.press);
            // A second touching record with a size of 500 far to the right; the pointer events
            // show only record 0 is followed.
            PutRecord(r, 1, 7, 2, 20000, 8000, 500, 500);
            Feed(r);
        }
        wxGetApp().ProcessPendingEvents();
        EXPECT_EQ(companion.Collect(300), c.codes);
        EXPECT_EQ(started, c.starts);
        EXPECT_EQ(m_mouse->Take(),
                  (Events{MoveTo(8000, 8000), "down1", MoveTo(8100, 8000), MoveTo(8200, 8000)}))
            << "Ludik follows contact 0 alone";
        // Lifts and drains the events so the next case begins with the pointer up.
        Feed(One(8200, 8000, 0, 0, false));
        m_mouse->Take();
    }
    wxGetApp().Unbind(wxEVT_MENU, onStart, ID_START_SOFTWARE);
}

TEST_F(LudikBoard, LudikKeepsSingleTouchesStrictlyInsideTheScreen)
{
    Bind(12);
    // BoardXAt finds the first board x landing exactly on the screen width, one past the last
    // pixel.
    const int width = m_work->m_pConversion->GetScreenWidth();
    int edge = BoardXAt(width, 8000);
    Feed(One(edge, 8000));
    // A touch mapping onto the screen width gives nothing; 30 board units further in, the touch
    // presses.
    EXPECT_TRUE(m_mouse->Take().empty()) << "the screen's edge is outside";
    Feed(One(edge - 30, 8000));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(edge - 30, 8000), "down1"}));
}

// ------------------------------------------------------------ split mode

TEST_F(LudikBoard, SplitModeAtM960)
{
    DualListener dual;
    Bind(15);
    // Control 9 with the listener's port, then Control 11 puts the split line at 960.
    ASSERT_TRUE(m_work->Control(9, dual.Port()));
    ASSERT_TRUE(m_work->Control(11, 960));
    const int by = 9000;
    // Converts a wanted screen x into the board x that lands on it at this board y.
    auto at = [&](int sx) { return BoardXAt(sx, by); };

    // The first report of a frame with contacts 1 and 2 at the two screen x values.
    auto two = [&](int sx1, int sx2) {
        return Frame({{1, at(sx1), by, 0, 0, true}, {2, at(sx2), by, 0, 0, true}}).at(0);
    };

    // One contact (record 1 empty) in the dead band: nothing.
    Feed(One(at(955), by));
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_TRUE(dual.Collect(200).empty());
    // Left of the band: pointer 1 goes down (pointer 2, not down, has
    // nothing to release).
    Feed(One(at(949), by));
    // 949 is left of the band: only the system pointer presses; no dual record is sent.
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(at(949), by), "down1"}));
    EXPECT_TRUE(dual.Collect(200).empty());
    // Right of it: pointer 1 is released, pointer 2 goes down.
    Feed(One(at(970), by));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    // Two records for the right user: the first carries screen x 970, and field 2 of the second is
    // 0, the press.
    std::vector<Record> records = dual.Collect(300);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][3], 970);
    EXPECT_EQ(records[1][2], 0) << "pressed there";
    // Two contacts both right (1000 and 1200): only pointer 2 is released.
    Feed(two(1000, 1200));
    EXPECT_TRUE(m_mouse->Take().empty());
    records = dual.Collect(300);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][2], 2);
    // Both left (100 and 200): only pointer 1 is released.
    Feed(One(at(949), by));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(at(949), by), "down1"}));
    // Both contacts left of the band: the system pointer is released and no dual record is sent.
    Feed(two(100, 200));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_TRUE(dual.Collect(200).empty());
    // One each side: each user's pointer from its own contact, also when the
    // records come the other way round.
    Feed(two(400, 1500));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(at(400), by), "down1"}));
    records = dual.Collect(300);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][3], 1500);
    // Same split with the records swapped; each pointer still takes the contact on its own side.
    Feed(two(1510, 410));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(at(410), by)}));
    records = dual.Collect(300);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][3], 1510);
}

TEST_F(LudikBoard, SplitLineZeroFallsBackToHalfTheScreen)
{
    DualListener dual;
    Bind(15);
    ASSERT_TRUE(m_work->Control(9, dual.Port()));
    const int half = m_work->m_pConversion->GetScreenWidth() / 2;
    // A non-zero line is set first, so the fallback of 0 is seen as a change and not as the
    // default.
    ASSERT_TRUE(m_work->Control(11, 700));
    ASSERT_TRUE(m_work->Control(11, 0));
    // GetMid keeps 0; the split then uses half the screen width, not the earlier 700.
    EXPECT_EQ(m_work->GetMid(), 0);
    const int by = 9000;
    // Left of half the screen but right of 700: the left user's.
    Feed(One(BoardXAt(half - 20, by), by));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(BoardXAt(half - 20, by), by), "down1"}));
    Feed(One(BoardXAt(half + 20, by), by));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    std::vector<Record> records = dual.Collect(300);
    // Half plus 20 goes to the right user: the system pointer is released and pointer 2 moves
    // there and presses.
    ASSERT_EQ(records.size(), 2u) << "pointer 2 moves there and presses";
    EXPECT_EQ(records[0][3], half + 20);
}

// ------------------------------------------------------------ Ludax

TEST_F(LudikBoard, LudaxKeepsEachPointerOnItsContactWhenIdsSwapRecords)
{
    DualListener dual;
    Bind(10);
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // The cast reaches the Ludax accessors; the family pointer alone has no GetPointerId.
    auto* ludax = dynamic_cast<CPlexaWorkLudax*>(m_work);
    ASSERT_NE(ludax, nullptr);
    Bytes r(64, 0);
    r[0] = 5;
    // Contact ids 3 and 5: the first touching record becomes pointer 1, the second pointer 2.
    PutRecord(r, 0, 7, 3, 6000, 6000);
    PutRecord(r, 1, 7, 5, 24000, 20000);
    Feed(r);
    EXPECT_EQ(ludax->GetPointerId(1), 3);
    EXPECT_EQ(ludax->GetPointerId(2), 5);
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(6000, 6000), "down1"}));
    std::vector<Record> records = dual.Collect(300);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()[3], Screen(24000, 20000).x);

    // The board reports id 5 first now: each pointer stays on its contact.
    PutRecord(r, 0, 7, 5, 24300, 20000);
    PutRecord(r, 1, 7, 3, 6300, 6000);
    Feed(r);
    EXPECT_EQ(ludax->GetPointerId(1), 3);
    EXPECT_EQ(ludax->GetPointerId(2), 5);
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(6300, 6000)}));
    records = dual.Collect(300);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()[3], Screen(24300, 20000).x);
    EXPECT_EQ(records.back()[4], Screen(24300, 20000).y);

    // Both lift: both pointers are released and follow nothing.
    PutRecord(r, 0, 0, 5, 0, 0);
    PutRecord(r, 1, 0, 3, 0, 0);
    Feed(r);
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_EQ(ludax->GetPointerId(1), 0);
    EXPECT_EQ(ludax->GetPointerId(2), 0);
    // Another report id is dropped.
    r[0] = 1;
    PutRecord(r, 0, 7, 5, 9000, 9000);
    Feed(r);
    EXPECT_TRUE(m_mouse->Take().empty());
}

// ------------------------------------------------------------ full mode

TEST_F(LudikBoard, FullModeStreamsUsersAndTheLiftedPrimarySendsSsup)
{
    UdpListener companion;
    DualListener dual;
    Bind(15);
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // Contact 1 becomes the primary and drives the system pointer; contact 2 becomes user slot 1,
    // sent as {-1, 1, 0, screen x, screen y}.
    Feed(Frame({{1, 4000, 4000, 0, 0, true}, {2, 20000, 12000, 0, 0, true}}).at(0));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(4000, 4000), "down1"}));
    std::vector<Record> records = dual.Collect(400);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (Record{-1, 1, 0, Screen(20000, 12000).x, Screen(20000, 12000).y}));
    // The primary lifts: released, "ssup"; the user moves on.
    Feed(Frame({{2, 20000, 12000, 0, 0, true}}).at(0));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    EXPECT_EQ(companion.Collect(300), Events{"ssup"});
    EXPECT_EQ(StatesOf(dual.Collect(300), 1), std::vector<int>{1});
    // With the primary lifted, GetPrimaryId is -1.
    EXPECT_EQ(m_work->GetPrimaryId(), -1);
}

TEST_F(LudikBoard, LudikVariantSetsRecordsAndUsersAndRefusesWhatNoReportHolds)
{
    DualListener dual;
    Bind(12);
    auto* ludik = dynamic_cast<CPlexaWorkLudik*>(m_work);
    ASSERT_NE(ludik, nullptr);
    // By default four records per report and three user slots; variant 6 gives six and five.
    EXPECT_EQ(ludik->RecordsPerReport(), 4);
    EXPECT_EQ(ludik->GetUserSlots(), 3);
    ludik->SetBoardVariant(6);
    EXPECT_EQ(ludik->RecordsPerReport(), 6);
    EXPECT_EQ(ludik->GetUserSlots(), 5);
    // Zero, negative and too-large values are refused and leave the variant at 6.
    for (int bad : {0, 7, 64, -4}) {
        ludik->SetBoardVariant(bad);
        EXPECT_EQ(ludik->RecordsPerReport(), 6) << bad;
    }
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    Bytes six(64, 0);
    six[0] = 1;
    // Six touching records in one report: with variant 6 all are read, giving the primary and five
    // users.
    for (int i = 0; i < 6; ++i)
        PutRecord(six, i, 7, i + 1, 2000 + 5000 * i, 4000 + 4000 * i);
    Feed(six);
    EXPECT_EQ(Users(dual.Collect(400)).size(), 5u);
}

TEST_F(LudikBoard, SettingsFallBackWhenConfigCannotBeRead)
{
    // The configuration file is removed, so LoadDriverSettings must still succeed on defaults.
    std::remove(m_home.ConfigPath().c_str());
    struct Case {
        int workType;
        int v1, v2;
    } cases[] = {{12, 31, 93}, {15, 0, 0}, {10, 0, 0}, {27, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workType);
        // Owned by unique_ptr; no device is bound, as only settings are loaded.
        std::unique_ptr<CPlexaWorkBase> work(CPlexaWorkBase::CreateWorkThread(c.workType));
        auto* ludik = dynamic_cast<CPlexaWorkLudikFamily*>(work.get());
        ASSERT_NE(ludik, nullptr);
        EXPECT_TRUE(ludik->LoadDriverSettings());
        EXPECT_EQ(ludik->GetValue1(), c.v1);
        EXPECT_EQ(ludik->GetValue2(), c.v2);
        EXPECT_EQ(ludik->GetGesture(), 0);
    }
}

TEST_F(LudikBoard, LudobrinFollowsItsSevenByteContact)
{
    Bind(27);
    // One touch and one move record press, move and, on the lift, release.
    Feed(One(8000, 8000));
    Feed(One(9000, 8000));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(8000, 8000), "down1", MoveTo(9000, 8000)}));
    Feed(One(9000, 8000, 0, 0, false));
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    // A 64-byte read is not its report.
    Bytes long64 = One(8000, 8000);
    // The same bytes padded to 64 are a report length Ludobrin refuses, so no pointer event is
    // recorded.
    long64.resize(64);
    Feed(long64);
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(LudikBoard, ACountOf255IsBoundedByRecordsTrackerAndSlots)
{
    DualListener dual;
    Bind(15);
    ASSERT_TRUE(m_work->Control(8, dual.Port()));
    // A board that claims 255 contacts: 42 reports of six records, then one
    // of three. The frame keeps what the tracker follows; users get the
    // fifteen slots there are.
    Bytes r(64, 0);
    // Report id 1 and a count of 255: 42 reports give 252 records and the 43rd brings the last
    // three, so the count decides when the frame ends.
    r[0] = 1;
    r[61] = 255;
    for (int k = 0; k < 42; ++k) {
        for (int i = 0; i < 6; ++i)
            PutRecord(r, i, 7, i + 1, 1000 + 700 * ((6 * k + i) % 44), 2000 + 500 * ((6 * k + i) / 44));
        Feed(r);
        // The pending count is capped at MAX_FRAME_CONTACTS however many records arrive.
        EXPECT_LE(m_work->GetPendingContacts(), static_cast<int>(CPlexaWorkLudikFamily::MAX_FRAME_CONTACTS));
    }
    EXPECT_EQ(m_work->GetPendingContacts(), static_cast<int>(CPlexaWorkLudikFamily::MAX_FRAME_CONTACTS));
    EXPECT_TRUE(m_mouse->Take().empty());
    // The same six-record report is fed again; its first three records are enough to close the
    // frame.
    Feed(r);
    EXPECT_EQ(m_work->GetPendingContacts(), 0) << "the 43rd report completes the frame";
    // Two events: the primary's move and its press.
    EXPECT_EQ(m_mouse->Take().size(), 2u) << "the primary goes down";
    // Fifteen users are sent, matching the fifteen user slots reported afterwards.
    EXPECT_EQ(Users(dual.Collect(500)).size(), 15u);
    EXPECT_EQ(m_work->GetUserSlots(), 15);
}

TEST_F(LudikBoard, SoftKeysTakeTheReportBeforeTouchesAndLatchOncePerTouch)
{
    // Keys 0..13 at board x 100, 14..27 at x 3000, y 200, 300, ... 1500.
    struct Case {
        int workType;
        const char* section;
        bool keyUnderContact1; // the key lies under contact 1, contact 0 elsewhere
        bool taken;            // the report is the key's
    } cases[] = {
        {15, "PlexaWorkLudik", false, true},
        {15, "PlexaWorkLudik", true, false},
        {10, "PlexaWorkLudax", true, true},
        {27, "PlexaWorkLudobrin", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.workType) + (c.keyUnderContact1 ? " contact 1" : " contact 0"));
        // Turns on the soft-key strips for the section before Bind, so Init reads them.
        testkit::EnableSoftKeyStrips(c.section);
        Bind(c.workType);
        const bool ludax = c.workType == 10;
        // Ludobrin gets its encoder's report; the others a hand-built one whose id is 5 for Ludax
        // and 1 otherwise, with the key at (100, 800) under contact 0 or contact 1.
        auto report = [&](bool touching) {
            if (c.workType == 27)
                return One(100, 800, 0, 0, touching);
            Bytes r(64, 0);
            r[0] = ludax ? 5 : 1;
            // Status 7 marks a touching record and 0 a lifted one.
            const int s = touching ? 7 : 0;
            if (c.keyUnderContact1) {
                PutRecord(r, 0, s, 1, 9000, 9000);
                PutRecord(r, 1, s, 2, 100, 800);
            } else {
                PutRecord(r, 0, s, 1, 100, 800);
            }
            return r;
        };
        // Three touching reports, so a key that takes the touch has latched by the last.
        for (int i = 0; i < 3; ++i)
            Feed(report(true));
        // When the key takes the report the pointer stays put; the latch clears on the lift, once
        // per touch.
        if (c.taken) {
            EXPECT_EQ(m_work->m_bKeyDown1.load(), 1) << "key 6 pressed in zone 1";
            EXPECT_TRUE(m_mouse->Take().empty()) << "the pointer stays where it was";
            Feed(report(false));
            EXPECT_EQ(m_work->m_bKeyDown1.load(), 0) << "the lift ends the key's touch";
            EXPECT_TRUE(m_mouse->Take().empty());
        } else {
            EXPECT_EQ(m_work->m_bKeyDown1.load(), 0);
            EXPECT_FALSE(m_mouse->Take().empty()) << "contact 0 drives the pointer";
        }
        // Deleted and nulled so the next case binds a fresh object and TearDown frees nothing
        // twice.
        delete m_work;
        m_work = nullptr;
    }
}
