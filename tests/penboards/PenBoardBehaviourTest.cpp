// The Melkat, Melk and Sabu board classes on an in-process board: decoded
// packets go through the board's checks and dispatch, the pointer primitives
// are recorded, the soft-key process reports what it runs on the console and
// the codes sent to the companion arrive on its UDP port.
#include "BoardBench.h"
#include "BoardTypes.h"
#include "CompanionListeners.h"
#include "FakeDevice.h"
#include "PenBoards.h"
#include "RecordingMouse.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "CPlexaApp.h"
#include "CPlexaWorkMelkat.h"
#include "CPlexaWorkSabu.h"
#include "CSidekeyProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

using testkit::FakeDevice;
using testkit::RecordingMouse;
using testkit::SetConfig;
using testkit::UdpListener;
using Events = std::vector<std::string>;
using Packet = std::array<unsigned char, 8>;

namespace {

// The read loop's turn after a packet was read.
template <class Board> struct Testable : Board {
    void Feed(const Packet& p)
    {
        std::copy(p.begin(), p.end(), this->m_pData.get());
        if (this->CheckPacket() && this->ParsePacket())
            this->DispatchPacket(this->GetPacketKind());
    }
};

Packet Eight(const vusb::Bytes& b)
{
    Packet p{};
    EXPECT_EQ(b.size(), p.size());
    std::copy(b.begin(), b.begin() + std::min(b.size(), p.size()), p.begin());
    return p;
}

// A Melk/Melkat packet as the virtual pen boards build it.
Packet Pen(unsigned char head, unsigned char event, int x1, int x2, int y1, int y2)
{
    return Eight(vusb::PenPacket(head, event, (uint8_t)x1, (uint8_t)x2, (uint8_t)y1, (uint8_t)y2));
}

// A Melkat packet at board point (x, y), 1..16384.
Packet Melkat(unsigned char head, unsigned char event, int x, int y)
{
    const int vx = 0x4000 - x, vy = 0x4000 - y;
    return Pen(head, event, vx >> 7, vx & 0x7F, vy >> 7, vy & 0x7F);
}

// A Sabu report as the virtual Sabu builds it.
Packet Sabu(int a, int d, int event, int quality)
{
    return Eight(vusb::SabuPenReport(a, d, (uint8_t)event, (uint8_t)quality));
}

// The virtual board each class is tested on.
template <class Board> const char* VirtualBoard();
template <> const char* VirtualBoard<CPlexaWorkMelkat>() { return "melkat"; }
template <> const char* VirtualBoard<CPlexaWorkMelk>() { return "melk"; }
template <> const char* VirtualBoard<CPlexaWorkSabu>() { return "sabu"; }

template <class Board> class PenBoardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home.Enter();
        m_section = (const char*)Board().m_strWorkType.mb_str();
        g_bSoftConnected = false;
        g_bInBoardFrame = false;
    }
    void TearDown() override { delete m_work; }

    const char* Section() const { return m_section.c_str(); }

    void Bind(bool hasHand = false)
    {
        m_work = new Testable<Board>();
        FakeDevice* dev = new FakeDevice(vusb::Board(VirtualBoard<Board>()));
        dev->m_bHasHand = hasHand;
        ASSERT_TRUE(m_work->Init(dev));
        m_mouse = testkit::GiveRecordingMouse(*m_work, testkit::KeyPointer::NoPoint);
        // Drags move exactly to the report, so each position shows.
        m_mouse->SetSmoothing(1, 0);
    }

    std::string MoveTo(double bx, double by) const { return testkit::MoveTo(*m_work, bx, by); }

    // What the soft-key process ran while `feed` went on.
    template <class F> std::string KeysRun(F feed)
    {
        testing::internal::CaptureStdout();
        feed();
        std::string out = testing::internal::GetCapturedStdout();
        std::string keys;
        for (size_t at = out.find(">>>StartSoftKey:"); at != std::string::npos;
             at = out.find(">>>StartSoftKey:", at + 1)) {
            size_t from = at + 16;
            keys += out.substr(from, out.find('\n', from) - from) + ";";
        }
        return keys;
    }

    testsupport::TempHome m_home;
    std::string m_section;
    Testable<Board>* m_work = nullptr;
    RecordingMouse* m_mouse = nullptr; // owned by m_work
};

using MelkatBoard = PenBoardFixture<CPlexaWorkMelkat>;
using MelkBoard = PenBoardFixture<CPlexaWorkMelk>;
using SabuBoard = PenBoardFixture<CPlexaWorkSabu>;

} // namespace

// ---------------------------------------------------------------- Melkat

TEST_F(MelkatBoard, PensDriveThePointerInsideTheScreen)
{
    // A calibration whose left column lies at board x 5000: the board's
    // smallest x values fall left of the screen.
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(CONFIG_XML_PATH));
        ASSERT_TRUE(cfg.WriteAttr(Section(), "coordinate", "dot0", "(5000.000000,500.000000)"));
        ASSERT_TRUE(cfg.WriteAttr(Section(), "coordinate", "dot1", "(5000.000000,32000.000000)"));
        ASSERT_TRUE(cfg.Save());
        cfg.Close();
    }
    ASSERT_NO_FATAL_FAILURE(Bind());
    ASSERT_LT(m_work->m_pConversion->Convert(BoardPoint{1, 8000}).x, 0);
    struct Case {
        const char* what;
        std::vector<Packet> packets;
        Events expected;
    };
    const Case cases[] = {
        {"first pen down, moves, up",
         {Melkat(0xEE, 0x81, 8000, 6000), Melkat(0xEE, 0x81, 9000, 6000), Melkat(0xEE, 0x83, 9000, 6000)},
         {MoveTo(8000, 6000), "down1", MoveTo(9000, 6000), "up1"}},
        {"second pen without dual mode drives the same pointer",
         {Melkat(0xAA, 0x81, 7000, 7000), Melkat(0xAA, 0x83, 7000, 7000)},
         {MoveTo(7000, 7000), "down1", "up1"}},
        {"a point left of the screen is dropped", {Melkat(0xEE, 0x81, 1, 8000)}, {}},
        {"a bad checksum is dropped",
         {[] { Packet p = Melkat(0xEE, 0x81, 8000, 8000); p[7] ^= 1; return p; }()}, {}},
    };
    for (const Case& c : cases) {
        for (const Packet& p : c.packets)
            m_work->Feed(p);
        EXPECT_EQ(c.expected, m_mouse->Take()) << c.what;
    }
}

TEST_F(MelkatBoard, FrontButtonClicksAtThePenOnceAndRunsFront)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    UdpListener udp;
    ASSERT_TRUE(udp.Ok());
    std::string keys = KeysRun([&] {
        m_work->Feed(Melkat(0xEE, 0x85, 8000, 6000));
        m_work->Feed(Melkat(0xEE, 0x85, 8000, 6000)); // held: nothing more
    });
    EXPECT_EQ("front;", keys);
    EXPECT_EQ((Events{"down1", "up1"}), m_mouse->Take());
    EXPECT_EQ(MoveTo(8000, 6000), "move " + std::to_string(m_work->m_ptScreen.x.load()) + "," +
                                      std::to_string(m_work->m_ptScreen.y.load()));
    EXPECT_EQ((std::vector<std::string>{"elfc"}), udp.Collect(200)) << "the shipped default pair";
    // The second pen's button and the back button while latched do nothing;
    // a pen up frees the latch for the back button.
    keys = KeysRun([&] {
        m_work->Feed(Melkat(0xAA, 0x85, 8000, 6000));
        m_work->Feed(Melkat(0xEE, 0x87, 8000, 6000));
        m_work->Feed(Melkat(0xEE, 0x83, 8000, 6000));
        m_work->Feed(Melkat(0xEE, 0x87, 8000, 6000));
    });
    EXPECT_EQ("back;", keys);
}

TEST_F(MelkatBoard, FrontButtonAsksTheCompanionFirstWhenItIsThere)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    UdpListener udp;
    ASSERT_TRUE(udp.Ok());
    g_bSoftConnected = true;
    m_work->Feed(Melkat(0xEE, 0x85, 8000, 6000));
    // The companion did not claim the pen within the wait: the click comes.
    EXPECT_EQ((Events{"down1", "up1"}), m_mouse->Take());
    EXPECT_EQ((std::vector<std::string>{"elfc", "bard"}), udp.Collect(200));
    g_bSoftConnected = false;
}

TEST_F(MelkatBoard, FrameKeysRunOnlyOnABoardWithKeys)
{
    for (bool hasHand : {true, false}) {
        delete m_work;
        ASSERT_NO_FATAL_FAILURE(Bind(hasHand));
        std::string keys = KeysRun([&] {
            m_work->Feed(Pen(0xEE, 0xF8, 0, 0, 0, 0));
            m_work->Feed(Pen(0xEE, 0xDB, 0, 0, 0, 0));
            m_work->Feed(Pen(0xEE, 0x90, 0, 0, 0, 0)); // not a key
        });
        EXPECT_EQ(hasHand ? "orient;save;" : "", keys) << hasHand;
        EXPECT_TRUE(m_mouse->Take().empty());
    }
}

TEST_F(MelkatBoard, PenSettingsPickTheButtonCodes)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    char front[5], back[5];
    struct Case {
        int isDefault, front, back;
        const char* frontCode;
        const char* backCode;
    };
    const Case cases[] = {
        {1, 0, 0, "elfc", "elbc"},
        {0, 4, 6, "moue", "earh"},
        {0, 6, 11, "moue", "earh"}, // BACK out of the list: codes stay
        {3, 0, 0, "moue", "earh"},  // neither 0 nor 1: codes stay
        {0, 0, 0, "anew", "anew"},
    };
    for (const Case& c : cases) {
        SetConfig(Section(), "MelkPANSET", "Is_Default", c.isDefault);
        SetConfig(Section(), "MelkPANSET", "FRONT", c.front);
        SetConfig(Section(), "MelkPANSET", "BACK", c.back);
        EXPECT_TRUE(m_work->Control(CONTROL_PEN_SETTINGS, 0));
        m_work->PenKeys().Front(front);
        m_work->PenKeys().Back(back);
        EXPECT_STREQ(c.frontCode, front) << c.isDefault << " " << c.front << " " << c.back;
        EXPECT_STREQ(c.backCode, back) << c.isDefault << " " << c.front << " " << c.back;
    }
}

TEST_F(MelkatBoard, SideKeysBelongToTheirPenInDualMode)
{
    testkit::EnableSoftKeyStrips(Section());
    ASSERT_NO_FATAL_FAILURE(Bind());
    struct Case {
        const char* what;
        bool dual;
        Packet packet;
        const char* keys;
    };
    // Key 3 (x 100, y 500) is in the first strip, key 17 (x 3000, y 500) in
    // the second; the strips' functions repeat, both are "next".
    const Case cases[] = {
        {"single: first pen, first strip", false, Melkat(0xEE, 0x81, 100, 500), "next;"},
        {"single: second pen, second strip", false, Melkat(0xAA, 0x81, 3000, 500), "next;"},
        {"dual: first pen, first strip", true, Melkat(0xEE, 0x81, 100, 500), "next;"},
        {"dual: first pen, second strip", true, Melkat(0xEE, 0x81, 3000, 500), ""},
        {"dual: second pen, second strip", true, Melkat(0xAA, 0x81, 3000, 500), "next;"},
        {"dual: second pen, first strip", true, Melkat(0xAA, 0x81, 100, 500), ""},
    };
    for (const Case& c : cases) {
        m_work->m_bDual = c.dual;
        m_work->m_bKeyDown1 = 0;
        m_work->m_bKeyDown2 = 0;
        std::string keys = KeysRun([&] {
            m_work->Feed(c.packet);
            m_work->Feed(c.packet); // once per pen-down
        });
        EXPECT_EQ(c.keys, keys) << c.what;
        EXPECT_TRUE(m_mouse->Take().empty()) << c.what << ": a key touch is not a pointer touch";
    }
    m_work->m_bDual = false;
}

// The companion changes the pen settings from the main thread while the
// worker waits for the companion after "bard": neither holds up the other.
TEST_F(MelkatBoard, PenSettingsChangeWhileTheButtonWaits)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    UdpListener udp;
    g_bSoftConnected = true;
    std::atomic<bool> stop{false};
    std::thread main([&] {
        for (int i = 0; !stop; ++i) {
            SetConfig(Section(), "MelkPANSET", "Is_Default", i % 2);
            m_work->Control(CONTROL_PEN_SETTINGS, 0);
        }
    });
    for (int i = 0; i < 10; ++i) {
        m_work->Feed(Melkat(0xEE, 0x85, 8000, 6000));
        m_work->Feed(Melkat(0xEE, 0x83, 8000, 6000));
    }
    stop = true;
    main.join();
    g_bSoftConnected = false;
    Events events = m_mouse->Take();
    EXPECT_EQ(20u, events.size()) << "one click (press, release) per button press";
    char front[5];
    m_work->PenKeys().Front(front);
    EXPECT_TRUE(std::string(front) == "elfc" || std::string(front) == "anew") << front;
}

// ---------------------------------------------------------------- Melk

TEST_F(MelkBoard, LiftedPenMovesThePointer)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    // x = (0x2E << 6) | 0x38 = 3000, y = (0x27 << 6) | 0x04 = 2500.
    m_work->Feed(Pen(0xEE, 0x51, 0x2E, 0x38, 0x27, 0x04));
    m_work->Feed(Pen(0xEE, 0x61, 0x30, 0x00, 0x27, 0x04));
    EXPECT_EQ((Events{MoveTo(3000, 2500), "down1", "up1", MoveTo(3072, 2500)}), m_mouse->Take());
    // Melkat's codes are keys to a Melk board.
    m_work->Feed(Melkat(0xEE, 0x81, 8000, 8000));
    EXPECT_TRUE(m_mouse->Take().empty());
}

// ---------------------------------------------------------------- Sabu

TEST_F(SabuBoard, SteadySamplesDriveThePointerWithTheirSmoothing)
{
    ASSERT_NO_FATAL_FAILURE(Bind());
    CPlexaWorkSabu::SetPreviousD(0);
    const double diag = 8000 / std::sqrt(2.0);
    m_work->Feed(Sabu(8000, 0, 0x60, 200));
    EXPECT_EQ((Events{MoveTo(diag, diag), "down1"}), m_mouse->Take());
    float rc1 = 0, rc2 = 0;
    m_mouse->GetSmoothing(rc1, rc2);
    EXPECT_FLOAT_EQ(0.4f, rc1);
    EXPECT_FLOAT_EQ(0.6f, rc2);

    // An unsteady sample (D jumps 600, quality 40) is dropped, but its D is
    // the one the next sample is measured against.
    m_work->Feed(Sabu(3000, 600, 0x60, 40));
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_EQ(600, CPlexaWorkSabu::PreviousD());
    // A sample without direction never reaches the pointer.
    m_work->Feed(Sabu(0, 0, 0x60, 255));
    EXPECT_TRUE(m_mouse->Take().empty());
    EXPECT_EQ(0, CPlexaWorkSabu::PreviousD());

    // Far off the middle line the newest point weighs less.
    CPlexaWorkSabu::SetPreviousD(9500);
    m_work->Feed(Sabu(1000, 9500, 0x60, 200));
    m_mouse->GetSmoothing(rc1, rc2);
    EXPECT_NEAR(0.1f, rc1, 1e-6);
    EXPECT_NEAR(0.9f, rc2, 1e-6);
    m_mouse->Take();

    m_work->Feed(Sabu(1000, 9500, 0x61, 200));
    EXPECT_EQ((Events{"up1"}), m_mouse->Take());
    // Events 0x62 to 0x68 other than the buttons do nothing.
    m_work->Feed(Sabu(1000, 9500, 0x62, 200));
    EXPECT_TRUE(m_mouse->Take().empty());
}

TEST_F(SabuBoard, FrontButtonSendsItsCodeAndClicks)
{
    SetConfig(Section(), "MelkPANSET", "Is_Default", 0);
    SetConfig(Section(), "MelkPANSET", "FRONT", 3);
    SetConfig(Section(), "MelkPANSET", "BACK", 1);
    ASSERT_NO_FATAL_FAILURE(Bind());
    UdpListener udp;
    ASSERT_TRUE(udp.Ok());
    CPlexaWorkSabu::SetPreviousD(0);
    const double diag = 8000 / std::sqrt(2.0);
    m_work->Feed(Sabu(8000, 0, 0x69, 200));
    m_work->Feed(Sabu(8000, 0, 0x69, 200)); // once per pen-down
    EXPECT_EQ((Events{MoveTo(diag, diag), "down1", "up1"}), m_mouse->Take());
    EXPECT_EQ((std::vector<std::string>{"next"}), udp.Collect(200));
}

TEST_F(SabuBoard, SpeedFirstFollowsConfigAndControl)
{
    SetConfig(Section(), "Flag", "Is_SpeedFirst", 1);
    ASSERT_NO_FATAL_FAILURE(Bind());
    EXPECT_TRUE(m_work->Is_SpeedFirst());
    const struct {
        int arg;
        bool after;
    } steps[] = {{0, false}, {5, false}, {1, true}, {5, true}, {-1, true}};
    for (const auto& s : steps) {
        EXPECT_TRUE(m_work->Control(CONTROL_SPEED, s.arg));
        EXPECT_EQ(s.after, m_work->Is_SpeedFirst()) << s.arg;
    }
    // Speed first takes an A of 2100 whatever the quality.
    CPlexaWorkSabu::SetPreviousD(5000);
    m_work->Feed(Sabu(2100, 0, 0x60, 0));
    EXPECT_EQ(2u, m_mouse->Take().size());
}
