// The real slatewick program with a virtual Zorvik board and the companion
// stand-in program (slatewick-companion) on the other end of the three
// companion channels: the status datagrams that follow the board in and out,
// a four-mark screen calibration run over the "Orient" IPC topic that ends in
// a new grid and a pointer that follows it, and the dual-user mode switched
// on by datagram, in which a second finger is streamed to the companion as a
// user while the first one drives the X pointer.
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

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 5000;
const char* const kSection = "PlexaWorkZorvik";
// What the stand-in prints for a "fin" advise on item "4" (the run's mark
// count is the item of the advise loop).
const char* const kFin = "advise 4: 66 69 6E 00";
const int kDualPort = 6000;

struct BoardXY {
    int x;
    int y;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

void Pace()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

// ---------------------------------------------------------------- calibration

// The marks the companion draws for a four-mark run, in capture order (top
// left, bottom left, top right, bottom right), and where this board sees
// them: a grid slightly rotated and skewed against the shipped calibration.
const BoardXY kMarks[4] = {{4000, 3000}, {4400, 28000}, {29000, 2600}, {28600, 28400}};

// Reports a touch on one mark is made of: ORIENT_RECV_DATA_SIZE (20) samples
// after the 8 landing reports the capture drops, and one more report that
// completes the mark.
const int kLanding = 8;
const int kSamples = 20;
const int kMarkReports = kLanding + kSamples + 1;

// Board position of report `n` of the touch on `mark`. The landing reports
// lie far off (they must not count); the samples scatter around the mark
// with one high outlier (+900) and one low one (-300) that the trimmed mean
// drops, the other 18 average to +1; the completing report lies on the mark
// itself (it is not a sample, but the pointer is shown there after the run).
BoardXY MarkReport(const BoardXY& mark, int n)
{
    if (n < kLanding)
        return {mark.x + 5000, mark.y + 4000};
    if (n >= kLanding + kSamples)
        return mark;
    int s = n - kLanding;
    int d = s == 3 ? 900 : s == 12 ? -300 : (s % 2 == 0 ? 3 : -1);
    return {mark.x + d, mark.y + d};
}

// The grid point the run must store for `mark`, as config.xml holds it.
std::string StoredDot(const BoardXY& mark)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%f,%f)", mark.x + 1.0, mark.y + 1.0);
    return text;
}

// ---------------------------------------------------------------- dual mode

// A user record as the stand-in prints it: -1, user slot, kind (0 down,
// 1 move, 2 up), screen x and y.
std::string UserRecord(int slot, int kind, int x, int y)
{
    return "dual: -1 " + std::to_string(slot) + " " + std::to_string(kind) + " " +
           std::to_string(x) + " " + std::to_string(y);
}

// A tracked contact's position weighed against the one before it (0.7 new,
// 0.3 previous), truncated as the records carry it.
int Weighed(int now, int before)
{
    return (int)(0.7 * now + (1.0 - 0.7) * before);
}

class CompanionEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        // The companion is up before the driver, listening for its datagrams.
        m_companion = std::make_unique<StandIn>();
        m_companion->Command("udp-listen");
        ASSERT_NE(m_companion->WaitFor("udp listening 10000"), "") << Joined(m_companion->Lines());
    }

    void TearDown() override
    {
        if (HasFailure() && m_companion) {
            std::printf("--- companion stand-in ---\n%s", Joined(m_companion->Lines()).c_str());
            PrintDriverTail(6000);
        }
        m_driver.Stop();
    }

    // A board present at start-up, the driver started, and the board's
    // announcement seen by the companion: the style first, then "IsStart".
    void StartWithBoard()
    {
        m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, false});
        ASSERT_TRUE(StartDriver());
        ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**CreateWorkThread>>22", kBindMs));
        ExpectAnnounced(kWaitMs);
    }

    void ExpectAnnounced(int ms)
    {
        ASSERT_EQ(Companion("udp: #ZQ@", ms), "udp: #ZQ@Connect@StyleZorvik");
        ASSERT_EQ(Companion("udp: #ZQ@"), "udp: #ZQ@IsStart");
    }

    // The next line of the stand-in holding `text` ("" when none came).
    std::string Companion(const std::string& text, int ms = kWaitMs)
    {
        return m_companion->WaitFor(text, ms);
    }

    void CompanionDoes(const std::string& command, const std::string& reply)
    {
        m_companion->Command(command);
        ASSERT_EQ(Companion(reply), reply) << command;
    }

    int CompanionCount(const std::string& text)
    {
        int n = 0;
        for (const std::string& l : m_companion->Lines())
            n += l.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> CompanionLines(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& l : m_companion->Lines())
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }

    ScreenPoint Screen(const CConversionBase& conv, const BoardXY& p) const
    {
        return conv.Convert(BoardPoint{(double)p.x, (double)p.y});
    }

    // One report of `contacts`, handed over only once the driver has handled
    // the previous ones (it prints `handled` for each): hidapi keeps few
    // unread reports.
    void SendFrame(const std::vector<vusb::Contact>& contacts, const char* handled)
    {
        int before = m_driver.CountInOutput(handled);
        m_board->Frame(contacts);
        ASSERT_TRUE(m_driver.WaitForOutput(handled, kWaitMs, before + 1)) << handled;
    }

    // The touch on mark `k`: all reports but the completing one, then a
    // pause in which no "fin" may come, then the completing report and its
    // "fin", then the lift.
    void TouchMark(int k)
    {
        const char* handled = "orient ing...";
        int before = m_driver.CountInOutput(handled);
        for (int n = 0; n < kMarkReports - 1; ++n) {
            BoardXY p = MarkReport(kMarks[k], n);
            m_board->Frame({{1, p.x, p.y}});
            Pace();
            if (n % 7 == 6) {
                ASSERT_TRUE(m_driver.WaitForOutput(handled, kWaitMs, before + n + 1))
                    << "mark " << k;
            }
        }
        ASSERT_TRUE(m_driver.WaitForOutput(handled, kWaitMs, before + kMarkReports - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_EQ(CompanionCount(kFin), k) << "mark " << k << " completed early";

        BoardXY last = MarkReport(kMarks[k], kMarkReports - 1);
        m_board->Frame({{1, last.x, last.y}});
        ASSERT_EQ(Companion(kFin), kFin) << "mark " << k;
        m_board->Frame({{1, last.x, last.y, 0, 0, false}});
    }

    std::string Dot(const char* attr) const
    {
        return ReadConfigAttr(m_home.ConfigPath(), kSection, "coordinate", attr);
    }

    vusb::VirtualBoard* m_board = nullptr;
    std::unique_ptr<StandIn> m_companion;
};

} // namespace

TEST_F(CompanionEndToEnd, StatusDatagramsFollowTheBoardInAndOut)
{
    ASSERT_NO_FATAL_FAILURE(StartWithBoard());

    // The companion announcing itself is answered with the board's style.
    m_companion->Command("udp #ZQ@Start");
    EXPECT_EQ(Companion("udp: #ZQ@"), "udp: #ZQ@Connect@StyleZorvik");

    // Unplugged: the board's style goes with the farewell.
    m_bus->Unplug(*m_board);
    EXPECT_EQ(Companion("udp: #ZQ@", kBindMs), "udp: #ZQ@DisConnect@StyleZorvik");
    ASSERT_TRUE(m_driver.WaitForOutput("**ZQLog**DestoryWorkThread", kBindMs));
    m_bus->RemoveEntries(*m_board);

    // Plugged again: announced again, from a new status socket.
    m_board = &m_bus->Plug(vusb::Board("zorvik"), {1, true});
    ASSERT_NO_FATAL_FAILURE(ExpectAnnounced(kBindMs));
    EXPECT_EQ(CompanionLines("udp: ").size(), 6u) << Joined(CompanionLines("udp: "));
    EXPECT_TRUE(m_driver.Running());
}

TEST_F(CompanionEndToEnd, FourMarkCalibrationOverTheOrientTopicMovesThePointerToTheNewGrid)
{
    ASSERT_NO_FATAL_FAILURE(StartWithBoard());
    ASSERT_NO_FATAL_FAILURE(CompanionDoes("connect Orient", "ipc connected Orient"));
    ASSERT_NO_FATAL_FAILURE(CompanionDoes("advise 4", "advise started 4"));

    for (int k = 0; k < 4; ++k)
        ASSERT_NO_FATAL_FAILURE(TouchMark(k)) << "mark " << k;

    // The run is stored: four dots, each the trimmed mean of its samples.
    ASSERT_TRUE(WaitUntil(kWaitMs, [&] { return Dot("dot3") == StoredDot(kMarks[3]); }))
        << Dot("dot3");
    EXPECT_EQ(Dot("dotNum"), "4");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Dot(("dot" + std::to_string(k)).c_str()), StoredDot(kMarks[k])) << "dot" << k;

    // The driver shows where the last mark lands with the new grid, without
    // pressing anything.
    std::unique_ptr<CConversionBase> fresh = CreateConversion(kSection, "coordinate");
    fresh->Init();
    ScreenPoint shown = Screen(*fresh, kMarks[3]);
    bool found = false;
    std::vector<XRecordedEvent> before = m_recorder.CollectUntil(shown.x, shown.y, kWaitMs, &found);
    ASSERT_TRUE(found) << "no motion to " << shown.x << "," << shown.y << ": "
                       << XEventRecorder::Format(before);
    EXPECT_TRUE(Buttons(before).empty()) << XEventRecorder::Format(before);
    ASSERT_NO_FATAL_FAILURE(CompanionDoes("unadvise 4", "advise stopped 4"));

    // A later touch lands where the new grid puts it, not where the shipped
    // one would.
    const BoardXY touch = {16000, 16000};
    ScreenPoint expected = Screen(*fresh, touch);
    ScreenPoint old = Screen(*m_conv, touch);
    ASSERT_GT(std::abs(expected.x - old.x) + std::abs(expected.y - old.y), 20)
        << "the new grid must map the touch elsewhere";
    m_board->Frame({{1, touch.x, touch.y}});
    std::vector<XRecordedEvent> events =
        m_recorder.CollectUntil(expected.x, expected.y, kWaitMs, &found);
    ASSERT_TRUE(found) << "no motion to " << expected.x << "," << expected.y << " (shipped grid: "
                       << old.x << "," << old.y << "): " << XEventRecorder::Format(events);
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"P1"});
    m_board->Frame({{1, touch.x, touch.y, 0, 0, false}});
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), std::vector<std::string>{"R1"});
    EXPECT_EQ(CompanionCount(kFin), 4);
}

TEST_F(CompanionEndToEnd, DualUserModeStreamsTheSecondFingerAsAUser)
{
    ASSERT_NO_FATAL_FAILURE(
        CompanionDoes("dual-listen " + std::to_string(kDualPort),
                      "dual listening " + std::to_string(kDualPort)));
    ASSERT_NO_FATAL_FAILURE(StartWithBoard());
    m_companion->Command("udp #ZQ@StartDual@" + std::to_string(kDualPort));
    ASSERT_EQ(Companion("dual connected"), "dual connected");

    // The first finger stays at `pointer`; the second lands at user[0], stays,
    // moves a little and stays again, then lifts; then the first lifts.
    const BoardXY pointer = {8000, 12000};
    const std::vector<BoardXY> user = {{24000, 20000}, {24000, 20000}, {24000, 20000},
                                       {24500, 20300}, {24500, 20300}};
    const vusb::Contact first = {1, pointer.x, pointer.y};
    const vusb::Contact firstLifted = {1, pointer.x, pointer.y, 0, 0, false};
    const char* full = "onfull................";
    const char* common = "oncommon................";
    std::vector<std::string> expected;
    ScreenPoint before{0, 0};
    for (size_t f = 0; f < user.size(); ++f) {
        ASSERT_NO_FATAL_FAILURE(SendFrame({first, {2, user[f].x, user[f].y}}, full));
        ScreenPoint now = Screen(*m_conv, user[f]);
        if (f == 0)
            expected.push_back(UserRecord(1, 0, now.x, now.y));
        else
            expected.push_back(
                UserRecord(1, 1, Weighed(now.x, before.x), Weighed(now.y, before.y)));
        before = now;
    }
    ScreenPoint a = Screen(*m_conv, pointer);
    bool found = false;
    std::vector<XRecordedEvent> events = m_recorder.CollectUntil(a.x, a.y, kWaitMs, &found);
    ASSERT_TRUE(found) << "the first finger drives the pointer: " << XEventRecorder::Format(events);

    // The second finger lifts: its user ends where its last record was.
    ScreenPoint last = Screen(*m_conv, user.back());
    ScreenPoint prior = Screen(*m_conv, user[user.size() - 2]);
    expected.push_back(UserRecord(1, 2, Weighed(last.x, prior.x), Weighed(last.y, prior.y)));
    const vusb::Contact secondLifted = {2, user.back().x, user.back().y, 0, 0, false};
    ASSERT_NO_FATAL_FAILURE(SendFrame({first, secondLifted}, full));
    ASSERT_NE(Companion("dual: -1 1 2"), "");

    // The first finger lifts: the button goes up and the companion hears of it.
    ASSERT_NO_FATAL_FAILURE(SendFrame({firstLifted}, full));
    EXPECT_EQ(Companion("udp: ssup"), "udp: ssup");
    events = m_recorder.CollectFor(300);
    EXPECT_EQ(Buttons(events), (std::vector<std::string>{"P1", "R1"}));
    for (const XRecordedEvent& e : events) {
        if (e.type == XRecordedEvent::MOTION) {
            EXPECT_TRUE(std::abs(e.x - a.x) <= 2 && std::abs(e.y - a.y) <= 2)
                << "only the first finger moves the pointer: " << XEventRecorder::Format(events);
        }
    }
    EXPECT_EQ(CompanionLines("dual: "), expected);

    // Dual mode off: the stream closes and two fingers are one pointer again,
    // at their midpoint.
    m_companion->Command("udp #ZQ@ShutDownDual");
    ASSERT_EQ(Companion("dual closed"), "dual closed");
    const BoardXY b = user.front();
    ScreenPoint mid = Screen(*m_conv, {(pointer.x + b.x) / 2, (pointer.y + b.y) / 2});
    ASSERT_NO_FATAL_FAILURE(SendFrame({first, {2, b.x, b.y}}, common));
    events = m_recorder.CollectUntil(mid.x, mid.y, kWaitMs, &found);
    EXPECT_TRUE(found) << "no motion to the midpoint " << mid.x << "," << mid.y << ": "
                       << XEventRecorder::Format(events);
    ASSERT_NO_FATAL_FAILURE(SendFrame({firstLifted}, common));
    EXPECT_EQ(Buttons(m_recorder.CollectFor(300)), (std::vector<std::string>{"P1", "R1"}));
}
