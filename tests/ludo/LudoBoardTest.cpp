// The Ludo board class on the kit's fake device playing the virtual Ludo
// (16-byte packets behind two framing bytes): the configuration handshake (answered, silent, unplugged,
// stopped), touch reports through the filtered pointer, the B2 hold, tool
// recognition and the threshold measurement. Pointer primitives are
// recorded; what the companion would be told is recorded by the test class.
#include "LudoFrame.h"
#include "LudoPackets.h"
#include "BoardBench.h"
#include "BoardTypes.h"
#include "FakeDevice.h"
#include "RecordingMouse.h"

#include "CConversionBase.h"
#include "CPlexaWorkLudo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::TempHome;
using testkit::FakeDevice;
using testkit::RecordingMouse;
using Events = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

namespace {

const char* const kSection = "PlexaWorkLudo";

Bytes Packet(unsigned char kind, int x1, int ax, int x2, int bx, int y1, int ay, int y2, int by)
{
    ludotest::Packet p = ludotest::Report(kind, x1, ax, x2, bx, y1, ay, y2, by);
    return Bytes(p.begin(), p.end());
}

// A touch of kind `kind` at edges (x, y) with a span of `size` on x, so its
// diagonal is `size`.
Bytes Touch(unsigned char kind, int x, int y, int size = 4)
{
    return Packet(kind, x, 10, x + size, 10, y, 10, y, 10);
}

Bytes Reply(unsigned char kind, unsigned char b3 = 0, unsigned char b4 = 0, unsigned char b5 = 0)
{
    ludotest::Packet p = ludotest::Reply(kind, b3, b4, b5);
    return Bytes(p.begin(), p.end());
}

Bytes Command(unsigned char code, unsigned char p1 = 0, unsigned char p2 = 0)
{
    Bytes c(ludo::PACKET_LEN);
    ludo::MakeCommand(c.data(), code, p1, p2);
    return c;
}

// The release report as the virtual Ludo sends it, without its framing.
Bytes Release()
{
    vusb::Contact lifted;
    lifted.touching = false;
    std::vector<vusb::Bytes> reports = vusb::Board("ludo").encodeFrame({lifted});
    EXPECT_EQ(1u, reports.size());
    return reports.empty() ? Bytes() : Bytes(reports[0].begin() + 2, reports[0].end());
}

// A Ludo board on the kit's fake device: the virtual "ludo" (packets behind
// its framing bytes; writes recorded), its reads giving up after 500 ms.
FakeDevice* NewLudoDevice()
{
    auto* dev = new FakeDevice(vusb::Board("ludo"), std::make_shared<testkit::FakeDeviceState>(),
                               "/devices/test/ludo");
    dev->SetReadTimeout(500);
    return dev;
}

// The board class with what it tells the companion recorded.
class TestLudo : public CPlexaWorkLudo {
public:
    Events Told()
    {
        std::lock_guard<std::mutex> lock(m_toldMutex);
        Events t;
        t.swap(m_told);
        return t;
    }

protected:
    void AdviseValue(int value) override { Tell(std::to_string(value)); }
    void SendToolCode(ludo::Tool tool) override { Tell(ludo::ToolCode(tool)); }

private:
    void Tell(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_toldMutex);
        m_told.push_back(s);
    }
    std::mutex m_toldMutex;
    Events m_told;
};

CPlexaWorkLudo::HandshakeTiming FastTiming(int limitMs = 500)
{
    CPlexaWorkLudo::HandshakeTiming t;
    t.settleMs = 0;
    t.openMs = 0;
    t.doneMs = 0;
    t.limitMs = limitMs;
    return t;
}

class LudoBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        CPlexaWorkLudo::s_nHoldCount = 0;
    }

    void TearDown() override { delete m_work; }

    void SetConfig(const char* item, const char* attr, const char* value)
    {
        testkit::SetConfig(kSection, item, attr, value);
    }

    // A new worker and board; the board answers the handshake as the virtual
    // Ludo does (a type-20 board) unless told otherwise.
    void Create(bool answering = true, CPlexaWorkLudo::HandshakeTiming timing = FastTiming())
    {
        m_work = new TestLudo();
        m_work->SetHandshakeTiming(timing);
        m_board = NewLudoDevice();
        if (answering)
            m_board->AnswerAsBoard();
    }

    // Init with the recording pointer in place of the X one.
    void Bind()
    {
        Create();
        ASSERT_TRUE(m_work->Init(m_board));
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::Untold);
    }

    // One report through the base loop's checks and dispatch.
    void Feed(const Bytes& p)
    {
        std::copy(p.begin(), p.end(), m_work->m_pData.get());
        if (m_work->CheckPacket() && m_work->ParsePacket()) {
            int kind = m_work->GetPacketKind();
            if (kind == 0)
                m_work->OnTouchDown();
            else if (kind == 2)
                m_work->OnTouchUp();
        }
    }

    std::string MoveTo(double bx, double by) const { return testkit::MoveTo(*m_work, bx, by); }

    TempHome m_home;
    TestLudo* m_work = nullptr;
    FakeDevice* m_board = nullptr;     // owned by m_work after Init
    RecordingMouse* m_mouse = nullptr; // owned by m_work
};

// ------------------------------------------------------------ handshake

TEST_F(LudoBoard, HandshakeSendsTheTuningOfTheAnnouncedType)
{
    struct Case {
        const char* gesture;
        unsigned char settingsCommand;
        int gestureOnAtEnd;
    } cases[] = {{"0", ludo::CMD_GESTURE_OFF, 0}, {"1", ludo::CMD_GESTURE_ON, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        SetConfig("DriverSet", "GESTURE_T", c.gesture);
        Create();
        ASSERT_TRUE(m_work->Init(m_board));
        std::vector<Bytes> writes = m_board->Writes();
        ASSERT_GE(writes.size(), 5u);
        EXPECT_EQ(writes[0], Command(c.settingsCommand)) << "the settings set the gesture mode";
        EXPECT_EQ(writes[1], Command(ludo::CMD_OPEN)) << "an HID board's handshake opens with 40";
        EXPECT_EQ(writes[2], Command(ludo::CMD_START));
        const Bytes tuning = {0xEE, 0xCC, 0xF5, 0x0D, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              (unsigned char)(0xEE ^ 0xCC ^ 0xF5 ^ 0x0D ^ 0x07)};
        EXPECT_EQ(m_board->CountWrites(tuning), 1) << "the first row of type 20: F5 0D 07";
        EXPECT_EQ(m_board->CountWrites(Command(ludo::CMD_GESTURE_ON)), c.gestureOnAtEnd);
        delete m_work;
        m_work = nullptr;
    }
}

TEST_F(LudoBoard, ABoardThatNeverFinishesIsGivenUpWithinTheBound)
{
    struct Case {
        const char* what;
        std::function<void(FakeDevice&)> setup;
    } cases[] = {
        {"silent board", [](FakeDevice&) {}},
        {"board that refuses the opening command", [](FakeDevice& b) { b.SetAcceptWrites(false); }},
        {"board that only ever restarts the exchange",
         [](FakeDevice& b) {
             b.SetAnswer([](const Bytes& c) {
                 return c[2] == ludo::CMD_START ? std::vector<Bytes>{Reply(0xC0)} : std::vector<Bytes>{};
             });
         }},
        {"board that streams touches instead",
         [](FakeDevice& b) {
             b.SetAnswer([](const Bytes&) { return std::vector<Bytes>{Touch(0xB1, 100, 100)}; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Create(false, FastTiming(400));
        c.setup(*m_board);
        testing::internal::CaptureStdout();
        auto init = std::async(std::launch::async, [this] { return m_work->Init(m_board); });
        ASSERT_EQ(init.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "hangs";
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(init.get());
        EXPECT_NE(out.find("**ZQLog**Ludo board did not finish its configuration"), std::string::npos)
            << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
        delete m_work;
        m_work = nullptr;
    }
}

TEST_F(LudoBoard, UnplugDuringTheHandshakeEndsIt)
{
    // A bound far beyond the test's patience: only the unplug can end it.
    Create(false, FastTiming(600000));
    auto init = std::async(std::launch::async, [this] { return m_work->Init(m_board); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(init.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the silent board keeps the handshake asking";
    m_board->Unplug();
    ASSERT_EQ(init.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    init.get();
}

TEST_F(LudoBoard, StoppingTheWorkerEndsAHandshakeAfterAReconnection)
{
    Create(true, FastTiming(600000));
    ASSERT_TRUE(m_work->Init(m_board));
    // The reconnection's handshake would wait a minute before it asks.
    CPlexaWorkLudo::HandshakeTiming slow = FastTiming(600000);
    slow.settleMs = 60000;
    m_work->SetHandshakeTiming(slow);
    ASSERT_EQ(m_work->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(m_work->Run(), wxTHREAD_NO_ERROR);
    // Silent long enough to be reported gone (9 failed reads), then back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_board->QueuePacket(Touch(0xB0, 100, 100));
    // Taken, not handled: the handshake that follows pauses the worker.
    for (int i = 0; i < 200 && !m_board->Taken(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(m_board->Taken());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto stop = std::async(std::launch::async, [this] {
        m_work->Delete();
        m_work->Wait();
    });
    EXPECT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the handshake's pause held the worker";
    stop.wait();
}

// ------------------------------------------------------------ touches

TEST_F(LudoBoard, TouchReportsPressDragAndReleaseAtTheSubUnitPosition)
{
    Bind();
    // |dx| 5 odd, intensities 10 and 10: x = 258 * 256 + 127.
    Feed(Packet(0xB0, 0x100, 10, 0x105, 10, 0x200, 10, 0x204, 10));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(258 * 256 + 127, 0x202 * 256 + 127), "down1"}));
    // X1 = X2: no fraction, whatever the intensities.
    Feed(Packet(0xB0, 0x180, 200, 0x180, 3, 0x200, 10, 0x204, 10));
    EXPECT_EQ(m_mouse->Take(), (Events{MoveTo(0x180 * 256, 0x202 * 256 + 127)}))
        << "the first drag report moves straight there";
    Feed(Release());
    EXPECT_EQ(m_mouse->Take(), Events{"up1"});
    // A report with a wrong checksum is dropped.
    Bytes bad = Touch(0xB0, 0x300, 0x300);
    bad[15] ^= 0xFF;
    Feed(bad);
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(LudoBoard, TheFirstB2ReportOfARunAfterAServedRunIsHeldBack)
{
    Bind();
    const Bytes b2 = Touch(0xB2, 0x100, 0x100), b0 = Touch(0xB0, 0x100, 0x100);
    struct Step {
        const Bytes* report;
        bool moves;
    } steps[] = {
        {&b2, false}, {&b2, true}, {&b2, true}, // run 1: held once
        {&b0, true},                            // another kind ends the run
        {&b2, false}, {&b2, true},              // run 2: held once again
    };
    int i = 0;
    for (const Step& s : steps) {
        Feed(*s.report);
        EXPECT_EQ(!m_mouse->Take().empty(), s.moves) << "report " << i++;
    }
}

TEST_F(LudoBoard, TheFirstPressReportOfATouchNamesTheTool)
{
    SetConfig("DriverSet", "VALUE1_T", "30");
    SetConfig("DriverSet", "VALUE2_T", "60");
    SetConfig("DriverSet", "GESTURE_T", "1");
    Bind();
    struct Case {
        int diag;
        const char* code;
    } cases[] = {{6, "pend"}, {7, "moue"}, {12, "moue"}, {13, "earh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diag);
        Feed(Touch(0xB1, 0x100, 0x100, c.diag));
        Feed(Touch(0xB1, 0x100, 0x100, 30));
        EXPECT_EQ(m_work->Told(), Events{c.code}) << "once, on the first report";
        EXPECT_EQ(m_mouse->Take().size(), 3u) << "both reports still drive the pointer";
        Feed(Release());
        m_mouse->Take();
    }
    // Size reporting takes precedence: the size itself is advised.
    ASSERT_TRUE(m_work->Control(CONTROL_SIZE_REPORT, 1));
    Feed(Touch(0xB1, 0x100, 0x100, 9));
    EXPECT_EQ(m_work->Told(), Events{"9"});
    EXPECT_FALSE(m_work->Control(CONTROL_SIZE_REPORT, 2));
    // A touch that starts with another kind has had its first report.
    ASSERT_TRUE(m_work->Control(CONTROL_SIZE_REPORT, 0));
    Feed(Release());
    Feed(Touch(0xB0, 0x100, 0x100, 9));
    Feed(Touch(0xB1, 0x100, 0x100, 9));
    EXPECT_TRUE(m_work->Told().empty());
}

TEST_F(LudoBoard, MeasurementSendsTheMeanOfThirtySizesOfOneTouch)
{
    Bind();
    EXPECT_FALSE(m_work->Control(CONTROL_AUTO, 4));
    // A release before the 31st report discards the samples.
    ASSERT_TRUE(m_work->Control(CONTROL_AUTO, 2));
    for (int i = 0; i < 20; ++i)
        Feed(Touch(0xB1, 0x100, 0x100, 5 + i % 16));
    Feed(Release());
    EXPECT_EQ(m_work->GetAutoCount(), 0);

    int sum = 0;
    for (int i = 0; i < 30; ++i) {
        sum += 5 + i % 16;
        Feed(Touch(0xB1, 0x100, 0x100, 5 + i % 16));
    }
    EXPECT_TRUE(m_work->Told().empty()) << "no tool or size while measuring";
    Feed(Touch(0xB1, 0x100, 0x100, 2));
    EXPECT_EQ(m_work->Told(), Events{std::to_string(sum / 30)});
    EXPECT_EQ(m_work->GetAutoMode(), 0);
    Feed(Touch(0xB1, 0x100, 0x100, 10));
    EXPECT_TRUE(m_work->Told().empty()) << "sent once";
}

} // namespace
